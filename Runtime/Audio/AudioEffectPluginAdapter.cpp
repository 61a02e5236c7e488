/*
 * Turns the effect definitions that native plug-ins offer into kit units.
 * GetRegisteredEffectDefinitions polls the plug-in registry, checks each definition and keeps one
 * entry per effect name; an entry's CreateDSP allocates a state and hands it to the kit as the
 * unit's user data. Each kit callback fetches that state again and forwards to the definition's
 * own callback. The wrapped description is reference counted, with one reference for the entry and
 * one for each state, so it lasts until the last of them is gone.
 */
#include "Runtime/Audio/AudioEffectPluginAdapter.h"

#include <cstring>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Player/Loop/NativePluginRegistry.h"

using AudioKit::DSPState;
using AudioKit::Result;

namespace
{
// Upper bound for the count a plug-in may state: 256 parameters pass, 257 make the definition
// malformed.
const uint32_t kMaxEffectParameters = 256;

// Null stays null. The copy includes the terminator, so "Gain" takes 5 bytes, and FreeDescription
// frees it under the same memory label.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = strlen(text) + 1;
    char* copy = static_cast<char*>(VELTO_MALLOC(MemoryLabel::Audio, length));
    memcpy(copy, text, length);
    return copy;
}


// Reached through Release when the count falls to 0. The texts go before the array that holds
// their pointers, and the destructor is called by hand because the object was built in raw memory.
void FreeDescription(EffectDSPDescription* description)
{
    for (int i = 0; i < description->kit.numParameters; ++i)
        VELTO_FREE(MemoryLabel::Audio, const_cast<char*>(description->kit.paramDesc[i].description));
    VELTO_FREE(MemoryLabel::Audio, description->kit.paramDesc);
    VELTO_FREE(MemoryLabel::Audio, description->definition.parameters);
    description->~EffectDSPDescription();
    VELTO_FREE(MemoryLabel::Audio, description);
}

void Release(EffectDSPDescription* description)
{
    // Null is accepted: the list sentinel and entries of a built-in kit type have no description.
    if (description && --description->referenceCount == 0)
        FreeDescription(description);
}

// The unit's state, through the unit's user data.
Result StateOf(DSPState* dspState, EffectInstanceState** state)
{
    void* data = nullptr;
    Result result = dspState->instance->getUserData(&data);
    if (result != AudioKit::kOK)
        return result;
    *state = static_cast<EffectInstanceState*>(data);
    // Null user data is a normal case: the release callback and the entry's destructor clear it,
    // and later callbacks on that unit then end here with an error.
    return *state ? AudioKit::kOK : AudioKit::kErrInvalidHandle;
}

// Replaces the two host bits and keeps the state's own: flags of 8 (sidechain) with host flags of
// 1 become 9. The relaxed loads are independent of each other, so the three values need not stem
// from the same moment.
void Refresh(EffectInstanceState* state)
{
    EffectHostInfo& host = GetEffectHostInfo();
    state->flags = (state->flags & ~uint32_t(kEffectStateHostFlags)) | (host.flags.load(std::memory_order_relaxed) & kEffectStateHostFlags);
    state->currentDSPClock = host.dspClock.load(std::memory_order_relaxed);
    state->sampleRate = host.sampleRate.load(std::memory_order_relaxed);
}

// Plug-in callbacks report success as 0; any other number becomes the same kit error and its value
// is lost.
Result FromDefinition(int result)
{
    return result == 0 ? AudioKit::kOK : AudioKit::kErrUnsupported;
}

// Needs no special case for the first state, whose previous is the sentinel. In an entry without a
// list both links are null and nothing happens; clearing them makes a repeated call harmless.
void Unlink(EffectInstanceState* state)
{
    if (state->previous)
        state->previous->next = state->next;
    if (state->next)
        state->next->previous = state->previous;
    state->previous = state->next = nullptr;
}

Result EffectCreateCallback(DSPState* dspState)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    // Done before the plug-in's create, so that it already sees the host's sample rate, clock and
    // flags.
    Refresh(state);
    const NativeEffectDefinition& definition = state->description->definition;
    if (definition.create)
    {
        result = FromDefinition(definition.create(state));
        if (result != AudioKit::kOK)
            return result;
    }
    dspState->pluginData = state;
    return AudioKit::kOK;
}

Result EffectReleaseCallback(DSPState* dspState)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    // Cleared first, so that a later callback on this unit gets an error from StateOf instead of a
    // freed state.
    dspState->instance->setUserData(nullptr);
    const NativeEffectDefinition& definition = state->description->definition;
    // Must precede the Release below, which can free the description that the definition lives in.
    // A plug-in error is returned to the kit, but the state is freed regardless.
    result = definition.release ? FromDefinition(definition.release(state)) : AudioKit::kOK;
    Unlink(state);
    Release(state->description);
    VELTO_FREE(MemoryLabel::Audio, state);
    return result;
}

Result EffectResetCallback(DSPState* dspState)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    const NativeEffectDefinition& definition = state->description->definition;
    // An absent callback counts as success, here and in the position and parameter callbacks.
    return definition.reset ? FromDefinition(definition.reset(state)) : AudioKit::kOK;
}

Result EffectProcessCallback(DSPState* dspState, float* input, float* output, unsigned int length, int inChannels,
                             int outChannels)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    Refresh(state);
    // Each block of sidechain data is used once: a skipped block means what is there is stale.
    bool freshSidechain = false;
    if (state->sidechainBuffer && (state->flags & kEffectStateSidechain))
    {
        // The clock must have moved by exactly one block since the last call. With a length of
        // 1024, going from 4096 to 5120 is fresh; going to 6144 means a block was skipped, and the
        // plug-in gets silence. The previous clock of a new state is 0.
        if (state->currentDSPClock - state->previousDSPClock != length)
            memset(state->sidechainBuffer, 0, sizeof(float) * size_t(length) * size_t(inChannels));
        else
            freshSidechain = true;
    }
    const NativeEffectDefinition& definition = state->description->definition;
    result = definition.process ? FromDefinition(definition.process(state, input, output, length, inChannels, outChannels))
                                : AudioKit::kOK;
    // An effect without a process callback passes its input through.
    if (definition.process == nullptr)
        memcpy(output, input, sizeof(float) * size_t(length) * size_t(outChannels));
    // Stored after the call, so that during processing the plug-in can compare the current clock
    // with that of its previous block.
    state->previousDSPClock = state->currentDSPClock;
    if (freshSidechain)
        memset(state->sidechainBuffer, 0, sizeof(float) * size_t(length) * size_t(inChannels));
    return result;
}

Result EffectSetPositionCallback(DSPState* dspState, unsigned int position)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    const NativeEffectDefinition& definition = state->description->definition;
    return definition.setPosition ? FromDefinition(definition.setPosition(state, position)) : AudioKit::kOK;
}

Result EffectSetParameterCallback(DSPState* dspState, int index, float value)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    const NativeEffectDefinition& definition = state->description->definition;
    return definition.setFloatParameter ? FromDefinition(definition.setFloatParameter(state, index, value)) : AudioKit::kOK;
}

Result EffectGetParameterCallback(DSPState* dspState, int index, float* value, char* valueText)
{
    EffectInstanceState* state = nullptr;
    Result result = StateOf(dspState, &state);
    if (result != AudioKit::kOK)
        return result;
    const NativeEffectDefinition& definition = state->description->definition;
    // Without a callback the result is kOK and neither the value nor the text is written.
    return definition.getFloatParameter ? FromDefinition(definition.getFloatParameter(state, index, value, valueText))
                                        : AudioKit::kOK;
}

// Copies the definition and its parameter array, so neither record of the plug-in is needed
// afterwards; the callbacks still point into plug-in code. Expects a definition that passed
// ValidDefinition, and leaves the reference count at 0 for the caller to set.
EffectDSPDescription* NewDescription(const NativeEffectDefinition& definition)
{
    void* memory = VELTO_MALLOC(MemoryLabel::Audio, sizeof(EffectDSPDescription));
    EffectDSPDescription* description = new (memory) EffectDSPDescription();
    memset(description, 0, sizeof(*description));
    description->definition = definition;
    memcpy(description->kit.name, definition.name, sizeof(description->kit.name));
    description->kit.name[sizeof(description->kit.name) - 1] = 0;
    description->definition.name[sizeof(definition.name) - 1] = 0;
    const uint32_t count = definition.parameterCount;
    description->kit.numParameters = int(count);
    // Drops the plug-in's pointer taken over by the struct copy. With no parameters it stays null,
    // and FreeDescription does not free memory the plug-in owns.
    description->definition.parameters = nullptr;
    if (count > 0)
    {
        auto* kitParameters = static_cast<AudioKit::DSPParameterDesc*>(VELTO_MALLOC(MemoryLabel::Audio, sizeof(AudioKit::DSPParameterDesc) * count));
        auto* copies = static_cast<NativeEffectParameterDefinition*>(VELTO_MALLOC(MemoryLabel::Audio, sizeof(NativeEffectParameterDefinition) * count));
        for (uint32_t i = 0; i < count; ++i)
        {
            const NativeEffectParameterDefinition& source = definition.parameters[i];
            // The description text of this copy remains the plug-in's own string; the kit record
            // gets a duplicate, and just that one is freed later.
            copies[i] = source;
            AudioKit::DSPParameterDesc& kit = kitParameters[i];
            memset(&kit, 0, sizeof(kit));
            kit.min = source.min;
            kit.max = source.max;
            kit.defaultValue = source.defaultValue;
            memcpy(kit.name, source.name, sizeof(kit.name));
            // ValidDefinition checks the effect's name but not the parameter texts, so the
            // terminator is forced: a name that fills the field loses its last character.
            kit.name[sizeof(kit.name) - 1] = 0;
            memcpy(kit.label, source.unit, sizeof(kit.label));
            kit.label[sizeof(kit.label) - 1] = 0;
            kit.description = CopyText(source.description);
        }
        description->kit.paramDesc = kitParameters;
        description->definition.parameters = copies;
    }
    description->kit.create = &EffectCreateCallback;
    description->kit.release = &EffectReleaseCallback;
    description->kit.reset = &EffectResetCallback;
    description->kit.read = &EffectProcessCallback;
    description->kit.setPosition = &EffectSetPositionCallback;
    description->kit.setParameter = &EffectSetParameterCallback;
    description->kit.getParameter = &EffectGetParameterCallback;
    return description;
}

// Plug-in bytes are checked before they are trusted: sizes, the parameter count and array.
bool ValidDefinition(const NativeEffectDefinition* definition)
{
    // A null slot is skipped without a message; a malformed definition is logged.
    if (definition == nullptr)
        return false;
    // Both sizes must match this build's layout exactly, since the array is indexed with that
    // stride. The name needs a zero within its 32 bytes because strcmp later reads it as a string.
    // A null parameter array is fine when the count is 0.
    if (definition->structSize != sizeof(NativeEffectDefinition) ||
        definition->parameterSize != sizeof(NativeEffectParameterDefinition) ||
        definition->parameterCount > kMaxEffectParameters ||
        (definition->parameterCount > 0 && definition->parameters == nullptr) ||
        memchr(definition->name, 0, sizeof(definition->name)) == nullptr)
    {
        ErrorString("An audio effect definition of a native plug-in is malformed and was skipped.");
        return false;
    }
    return true;
}

struct EffectEntryList
{
    dynamic_array<EffectDefinitionEntry*> entries{MemoryLabel::DynamicArray};
    ~EffectEntryList()
    {
        for (EffectDefinitionEntry* entry : entries)
            VELTO_DELETE(entry, MemoryLabel::Audio);
    }
};

EffectEntryList& Entries()
{
    // Built on first use and destroyed at exit, when it deletes the entries still in it; after
    // ClearRegisteredEffectDefinitions it has none left.
    static EffectEntryList list;
    return list;
}
} // namespace

EffectHostInfo& GetEffectHostInfo()
{
    static EffectHostInfo info;
    return info;
}

EffectDefinitionEntry::EffectDefinitionEntry(const NativeEffectDefinition& definition, bool withInstanceList)
{
    m_Description = NewDescription(definition);
    // The entry's own reference. Units add theirs in CreateDSP, so those of an entry without a
    // list can outlive it.
    m_Description->referenceCount = 1;
    if (withInstanceList)
    {
        // A sentinel, not a unit: zeroed, with the live states hanging from its next pointer.
        m_Instances = static_cast<EffectInstanceState*>(VELTO_MALLOC(MemoryLabel::Audio, sizeof(EffectInstanceState)));
        memset(m_Instances, 0, sizeof(EffectInstanceState));
    }
}

// The type must not be 0, which marks an entry made from a definition. Such an entry has no
// description and no list, and its name is empty.
EffectDefinitionEntry::EffectDefinitionEntry(int builtinType) : m_BuiltinType(builtinType) {}

EffectDefinitionEntry::~EffectDefinitionEntry()
{
    if (m_Instances)
    {
        // Each release runs the release callback, which unlinks and frees that state.
        while (EffectInstanceState* live = m_Instances->next)
        {
            // Read out before the release, because a release that works frees the state.
            AudioKit::DSP* dsp = live->dsp;
            const bool released = dsp && dsp->release() == AudioKit::kOK;
            // Success is judged by the list as well: the release callback has run if this state is
            // no longer first.
            if (released && m_Instances->next != live)
                continue;
            // The kit kept the unit (which then forgets the state, its callbacks answering 36), or
            // its release did not reach the state: the state goes here.
            if (dsp && !released)
                dsp->setUserData(nullptr);
            Unlink(live);
            Release(live->description);
            VELTO_FREE(MemoryLabel::Audio, live);
        }
        Release(m_Instances->description);
        VELTO_FREE(MemoryLabel::Audio, m_Instances);
    }
    // Frees the description unless a state outside a list still refers to it.
    Release(m_Description);
}

const char* EffectDefinitionEntry::GetName() const
{
    return m_Description ? m_Description->definition.name : "";
}

AudioKit::DSP* EffectDefinitionEntry::CreateDSP(AudioKit::System* system, void* effectData, float* sidechainBuffer)
{
    if (system == nullptr)
        return nullptr;
    AudioKit::DSP* dsp = nullptr;
    // Built-in kit units carry no state of the adapter, so the effect data and the sidechain
    // buffer are ignored for them.
    if (m_BuiltinType != 0)
        return system->createDSPByType(m_BuiltinType, &dsp) == AudioKit::kOK ? dsp : nullptr;
    auto* state = static_cast<EffectInstanceState*>(VELTO_MALLOC(MemoryLabel::Audio, sizeof(EffectInstanceState)));
    memset(state, 0, sizeof(*state));
    // Bytes of the part the plug-in sees, up to but not including the previous link; the whole
    // state is 96 bytes. Moving fields across that border changes the binary contract with
    // plug-ins.
    state->structSize = 64;
    state->effectData = effectData;
    state->sidechainBuffer = sidechainBuffer;
    state->description = m_Description;
    ++m_Description->referenceCount;
    state->hostInfo = &GetEffectHostInfo();
    // Translates the definition's flag 1 into the state's flag 8; without it the process callback
    // leaves the sidechain buffer alone.
    if (m_Description->definition.flags & kNativeEffectReadsSidechain)
        state->flags |= kEffectStateSidechain;
    if (m_Instances)
    {
        // Inserted directly behind the sentinel, so the newest unit comes first and is the first
        // one released by the destructor.
        state->next = m_Instances->next;
        state->previous = m_Instances;
        if (m_Instances->next)
            m_Instances->next->previous = state;
        m_Instances->next = state;
    }
    // The description is shared by the units of this entry, so the field holds the state of the
    // latest one and must be set right before each createDSP.
    m_Description->kit.userData = state;
    const Result result = system->createDSP(&m_Description->kit, &dsp);
    if (result != AudioKit::kOK || dsp == nullptr)
    {
        // Undoes the steps above: out of the list, reference given back, memory freed.
        Unlink(state);
        Release(state->description);
        VELTO_FREE(MemoryLabel::Audio, state);
        return nullptr;
    }
    // Known only once createDSP has returned; a create callback that runs inside that call still
    // finds null here.
    state->dsp = dsp;
    return dsp;
}

EffectDefinitionEntry** GetRegisteredEffectDefinitions(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerIfExists();
    // Existing entries are left as they are while audio is disabled. A manager that does not exist
    // yet does not count as disabled.
    if (manager && manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<EffectDefinitionEntry*>& entries = Entries().entries;
    if (entries.capacity() == 0)
        entries.reserve(1024);
    // First step of a mark and sweep: definition entries must be offered again below to survive,
    // built-in ones start out marked.
    for (EffectDefinitionEntry* entry : entries)
        entry->inUse = entry->GetBuiltinType() != 0;
    NativePluginRegistry& registry = GetNativePluginRegistry();
    for (int p = 0; p < registry.GetSize(); ++p)
    {
        const NativePlugin& plugin = registry.Get(p);
        if (plugin.getAudioEffectDefinitions == nullptr)
            continue;
        NativeEffectDefinition** definitions = nullptr;
        const int offered = plugin.getAudioEffectDefinitions(&definitions);
        // Also covers a plug-in that returns a count without an array, and a count of 0 or less.
        for (int d = 0; d < offered && definitions; ++d)
        {
            const NativeEffectDefinition* definition = definitions[d];
            if (!ValidDefinition(definition))
                continue;
            bool found = false;
            // Entries are matched by name alone. One that is found keeps the description it was
            // made with, and two plug-ins offering the same name share the entry of the first.
            for (EffectDefinitionEntry* entry : entries)
                if (entry->GetBuiltinType() == 0 && strcmp(entry->GetName(), definition->name) == 0)
                {
                    entry->inUse = found = true;
                    break;
                }
            // A new entry is born with inUse true, so the sweep keeps it and a duplicate later in
            // the same pass finds it.
            if (!found)
                entries.push_back(VELTO_NEW(EffectDefinitionEntry, MemoryLabel::Audio)(*definition, true));
        }
    }
    for (size_t i = 0; i < entries.size();)
    {
        if (entries[i]->inUse)
        {
            ++i;
            continue;
        }
        // Also releases the live units of the effect, through the entry's destructor.
        VELTO_DELETE(entries[i], MemoryLabel::Audio);
        // The last entry fills the gap and the index stays put: removing B from A, B, C gives A,
        // C, and C is examined next. The order of the list is therefore not stable.
        entries[i] = entries[entries.size() - 1];
        entries.pop_back();
    }
    *count = int(entries.size());
    // Points into the list's own storage, so it holds until the next refresh or clear.
    return entries.empty() ? nullptr : entries.data();
}

// Built-in entries go too, and a refresh brings back just those that plug-ins offer. Entry
// pointers handed out earlier are invalid afterwards.
void ClearRegisteredEffectDefinitions()
{
    dynamic_array<EffectDefinitionEntry*>& entries = Entries().entries;
    for (EffectDefinitionEntry* entry : entries)
        VELTO_DELETE(entry, MemoryLabel::Audio);
    entries.clear();
}
