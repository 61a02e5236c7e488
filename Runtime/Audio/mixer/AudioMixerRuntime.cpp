/*
 * Turns a compiled mixer block into a live tree of kit channel groups and effect units, drives it
 * each frame and takes it down. CheckConstant validates the block and writes absolute addresses
 * into it; CreateMemory relies on that check and builds groups, sidechain buffers, effects,
 * faders, dry paths and the send plan in that order. Update blends snapshot values, overlays
 * exposed parameters and sends just the values that changed. The process callbacks at the end
 * share the fader and effect slots with Update, so those tables must stay in place until
 * DestroyMemory.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Audio/AudioEffectPluginAdapter.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
const char* kSourceFile = "Runtime/Audio/mixer/audiomixerruntime";

// Logs a failed kit call and carries on. The caller learns nothing of the failure, so code after a
// MIXER_CHECK has to test the pointers the call was meant to fill.
void Check(AudioKit::Result result, int line)
{
    if (result != AudioKit::kOK)
        PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", kSourceFile, line, AudioKit::ResultText(result),
                     result);
}
#define MIXER_CHECK(call) Check((call), __LINE__)

// Copies through memcpy because nothing in the block's check promises that a record is aligned for
// its type.
template <typename T> T Read(const uint8_t* p)
{
    T value;
    memcpy(&value, p, sizeof(T));
    return value;
}

// Group record: parent, volume index, pitch index, mute, solo, bypass.
int32_t GroupParent(const MixerLayout& l, uint32_t g) { return Read<int32_t>(l.groups + g * 16); }
uint32_t GroupVolume(const MixerLayout& l, uint32_t g) { return Read<uint32_t>(l.groups + g * 16 + 4); }
uint32_t GroupPitch(const MixerLayout& l, uint32_t g) { return Read<uint32_t>(l.groups + g * 16 + 8); }
// Byte 14 follows mute at 12 and solo at 13, which the mixer's ApplyGroupMuteSolo reads straight
// from the block.
bool GroupBypass(const MixerLayout& l, uint32_t g) { return l.groups[g * 16 + 14] != 0; }

// A decoded copy of one 48-byte effect record. In sendTarget, wetIndex and linked, -1 means none.
// wetIndex and the parameter entries index the value table; sendTarget and linked index the effect
// table.
struct EffectRecord
{
    int32_t type;
    uint32_t group;
    int32_t sendTarget;
    int32_t wetIndex;
    int32_t linked;
    bool bypass;
    uint32_t parameterCount;
    const uint8_t* parameters; // resolved during the check
};

// Resolves a reference at a block offset to a range of `length` bytes inside the block, storing
// the address in the reference's slot (or, on the checking pass, requiring it there). Null when
// the range is outside the block.
bool s_WriteSlots = true;
const uint8_t* Resolve(const AudioMixerConstant& c, size_t at, uint64_t length)
{
    if (at > c.size || c.size - at < 16)
        return nullptr;
    // A reference is 16 bytes: a signed offset counted from the reference itself, then a slot for
    // the address. A reference at 8 that holds 232 points at byte 240, just past the header, and
    // its address is stored at byte 16.
    int64_t offset = Read<int64_t>(c.data + at);
    // Target in [0, size] with length fitting, computed without overflow.
    if (offset < -static_cast<int64_t>(at) || offset > static_cast<int64_t>(c.size - at))
        return nullptr;
    size_t target = at + offset;
    // A length of 0 may resolve to the very end of the block, so callers that pass 0 must bound
    // their own reads.
    if (length > c.size - target)
        return nullptr;
    uint8_t* address = c.data + target;
    if (s_WriteSlots)
        memcpy(c.data + at + 8, &address, sizeof(address));
    else if (memcmp(c.data + at + 8, &address, sizeof(address)) != 0)
        return nullptr;
    return address;
}

// A run of `count` NUL-terminated texts starting at `text`, all inside [text, end).
bool TextsFit(const uint8_t* text, const uint8_t* end, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
    {
        // Once text has reached end, this zero-length search finds nothing, so a missing
        // terminator and too few texts both fail here.
        const void* nul = memchr(text, 0, end - text);
        if (!nul)
            return false;
        text = static_cast<const uint8_t*>(nul) + 1;
    }
    return true;
}

// Walks from terminator to terminator with no bound of its own; n must be below the count that
// TextsFit accepted.
const char* NthText(const char* texts, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        texts += strlen(texts) + 1;
    return texts;
}

// Decodes from the block on each call, so edits to the type and bypass bytes show up at once. The
// parameter address at byte 40 is the one Resolve stored for the reference at byte 32, so this is
// usable only after CheckConstant.
EffectRecord Effect(const MixerLayout& l, uint32_t e)
{
    const uint8_t* r = l.effects + e * 48;
    EffectRecord record;
    record.type = Read<int32_t>(r);
    record.group = Read<uint32_t>(r + 4);
    record.sendTarget = Read<int32_t>(r + 8);
    record.wetIndex = Read<int32_t>(r + 12);
    record.linked = Read<int32_t>(r + 16);
    record.bypass = r[20] != 0;
    record.parameterCount = Read<uint32_t>(r + 24);
    uint8_t* resolved;
    memcpy(&resolved, r + 40, sizeof(resolved));
    record.parameters = resolved;
    return record;
}

// Decides who owns a sidechain buffer: duck volume (-5), receive (-4) and plug-ins whose
// definition has the sidechain flag. For a plug-in the answer depends on the effects registered at
// the time. Sends (-3) are left out because they borrow the buffer of their target.
bool TakesSidechain(const MixerLayout& l, int type)
{
    if (type == -5 || type == -4)
        return true;
    if (type >= 1000)
    {
        EffectDefinitionEntry* entry = FindPluginEffect(l, type);
        return entry && entry->GetDescription() && (entry->GetDescription()->definition.flags & kNativeEffectReadsSidechain);
    }
    return false;
}

template <typename T> T* AllocateZeroed(AudioMixerAllocator& allocator, uint64_t count)
{
    // A count of zero still gets one element, so an empty table has a real allocation that is
    // freed like the others.
    size_t bytes = count ? count * sizeof(T) : sizeof(T);
    void* p = allocator.Allocate(bytes, alignof(T) < 16 ? 16 : alignof(T));
    if (p)
        memset(p, 0, bytes);
    return static_cast<T*>(p);
}

// The zero fill leaves unset callbacks null and supplies the terminator that strncpy omits when
// the name fills its limit.
NativeEffectDefinition EngineDefinition(const char* name, uint32_t flags, EffectProcessCallback process)
{
    NativeEffectDefinition d;
    memset(&d, 0, sizeof(d));
    d.structSize = sizeof(NativeEffectDefinition);
    d.parameterSize = sizeof(NativeEffectParameterDefinition);
    d.flags = flags;
    strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = process;
    return d;
}

// The position in this table is the index that DuckVolumeSetParameter receives. That function
// stores values as they come, without clamping them to the ranges listed here.
NativeEffectParameterDefinition s_DuckParameters[7] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, {}},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, {}},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, {}},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, {}},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, {}},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, {}},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
     1.0f, {}},
};

// Puts a duck state of its own in effectData, where a send keeps its EffectSlot. DuckVolumeRelease
// deletes it, so the state belongs to the unit's instance and not to the mixer's memory.
int DuckVolumeCreate(EffectInstanceState* state)
{
    state->effectData = new DuckVolumeState{};
    return 0;
}
int DuckVolumeRelease(EffectInstanceState* state)
{
    delete static_cast<DuckVolumeState*>(state->effectData);
    state->effectData = nullptr;
    return 0;
}
// Treats the floats from threshold onwards as an array, so the seven fields must lie side by side
// in the order of s_DuckParameters: index 1 has to be the ratio. An index outside 0 to 6 or a
// missing state changes nothing and returns 0 as well.
int DuckVolumeSetParameter(EffectInstanceState* state, int index, float value)
{
    DuckVolumeState* duck = static_cast<DuckVolumeState*>(state->effectData);
    if (!duck || index < 0 || index >= 7)
        return 0;
    (&duck->threshold)[index] = value;
    return 0;
}

// Bypassed: a kit or plug-in effect, or a silent "Send", that is silent or switched off.
bool BypassRule(const MixerLayout& l, const EffectRecord& r, float wetLevel)
{
    // An audible send ignores both bypass flags, since a send is a candidate only at level 0. Duck
    // volume, receive and the embedded fader (-5, -4, -2) are no candidates, so a receive keeps
    // adding its buffer even in a bypassed group.
    bool candidate = r.type >= 0 || (r.type == -3 && wetLevel == 0.0f);
    return candidate && (wetLevel == 0.0f || GroupBypass(l, r.group) || r.bypass);
}

// Encodes the state last given to a unit so that the zero of a fresh slot can mean nothing sent
// yet; 1 is processing, 2 is bypassed.
uint8_t BypassSent(bool bypass) { return bypass ? 2 : 1; }

void ApplyBypass(AudioKit::DSP* dsp, bool bypass)
{
    bool current = false;
    dsp->getBypass(&current);
    if (current != bypass)
        MIXER_CHECK(dsp->setBypass(bypass));
}

// Moves from a to b by curve type as f goes from 0 to 1. From -80 to 0 at f = 0.25, type 0 gives
// -60, type 1 (weight 0.15625) gives -67.5, type 2 gives -75 and type 3 gives -40. Type 4 jumps to
// b as soon as f leaves 0, and type 5 holds a until f reaches 1. Another type yields 0.
float Blend(int type, float a, float b, float f)
{
    switch (type)
    {
    case 0: return a + f * (b - a);
    case 1:
    {
        float g = f > 0.0f ? f : 0.0f;
        return a + (3 * g * g - 2 * g * g * g) * (b - a);
    }
    case 2: return a + f * f * (b - a);
    case 3: return a + std::sqrt(f) * (b - a);
    case 4: return f > 1e-9f ? b : a;
    case 5: return f < 1.0f ? a : b;
    default: return 0.0f;
    }
}

// Takes the exponent bits as the whole part and fits the rest with a cubic that is 0 at m = 0 and
// 1 at m = 1, so neighbouring pieces join. 8 gives exactly 3, and 0.01 gives about -6.643. The
// sign bit is ignored, so the input has to be positive.
float ApproxLog2(float y)
{
    uint32_t bits;
    memcpy(&bits, &y, sizeof(bits));
    int e = static_cast<int>((bits >> 23) & 0xff) - 127;
    uint32_t mantissaBits = (bits & 0x7fffff) | 0x3f800000;
    float m;
    memcpy(&m, &mantissaBits, sizeof(m));
    m -= 1.0f;
    return e + m * 1.4379071f + m * m * (m * 0.19438113f - 0.6322882f);
}
} // namespace

// Splits x into a whole part, written straight into the exponent bits, and a remainder r in [0, 1)
// for a quadratic that runs from 1 to 2, so neighbouring powers join. 0.5 gives about 1.4206,
// where the true value is 1.4142.
float FastExp2(float x)
{
    // At the lower bound the exponent field becomes 0, so -127 and below come out as 0. A NaN
    // fails this comparison too and ends at the same 0.
    float clamped = x > -127.0f ? x : -127.0f;
    if (!(clamped < 128.0f)) // NaN or overflow: the largest finite power
        clamped = 127.0f;
    int i = static_cast<int>(clamped);
    // The cast rounds towards zero, so a negative fraction needs one step down: -3.32 becomes -3
    // and then -4, which leaves r = 0.68 and not a negative remainder.
    if (static_cast<float>(i) > clamped)
        --i;
    float r = clamped - i;
    uint32_t bits = static_cast<uint32_t>(i + 127) << 23;
    float power;
    memcpy(&power, &bits, sizeof(power));
    return (1.0f + 0.6822701f * r + 0.31772992f * r * r) * power;
}

// Amplitude gain from decibels. -80 and below are cut to an exact 0, which is the value BypassRule
// tests for. -20 becomes an exponent of about -3.323 and a gain of about 0.1005; 0 gives exactly
// 1.
float DecibelToLinear(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return FastExp2(decibels * 0.05f * 3.322996f);
}

// Gives the factor c for steps of the form s += (x - s) * c that closes the fraction a of a gap in
// n steps, so that (1 - c) to the power n is 1 - a. With a = 0.99 and n = 14400, which is 0.3 s at
// 48000 Hz, c is about 0.0003. Without any steps to spread over, the factor is 1 and the value
// jumps.
float SmoothingCoefficient(float a, float n)
{
    if (n <= 0.0f)
        return 1.0f;
    float l = ApproxLog2(1.0f - a) / n;
    return 1.0f - FastExp2(l > -127.0f ? l : -127.0f);
}

// Maps type 1000 + n to name n of the block, counted from 0, and then to the registered effect of
// that name, or null when there is none. The block refers to effects by text, so the order of
// registration does not matter.
EffectDefinitionEntry* FindPluginEffect(const MixerLayout& layout, int effectType)
{
    if (effectType < 1000 || !layout.pluginNames)
        return nullptr;
    const char* name = NthText(layout.pluginNames, effectType - 1000);
    int count = 0;
    EffectDefinitionEntry** entries = GetRegisteredEffectDefinitions(&count);
    for (int i = 0; i < count; ++i)
        if (entries[i] && entries[i]->GetName() && strcmp(entries[i]->GetName(), name) == 0)
            return entries[i];
    return nullptr;
}

namespace
{
bool CheckPass(const AudioMixerConstant& c, MixerLayout& l, const char** reason);
}

// Writing the slots can change bytes a table had already been checked with, when a table covers
// another reference's slot; a second pass that only reads checks the bytes as they now stand.
bool AudioMixerRuntime::CheckConstant(const AudioMixerConstant& c, MixerLayout& l, const char** reason)
{
    s_WriteSlots = true;
    if (!CheckPass(c, l, reason))
        return false;
    // The switch is shared by all callers, so two checks must not overlap in time.
    s_WriteSlots = false;
    bool stable = CheckPass(c, l, reason);
    s_WriteSlots = true;
    // On the reading pass, Resolve reports an address that no longer matches in the same way as a
    // bad range. The ranges have already passed once, so the message is reworded.
    if (!stable && strstr(*reason, "outside"))
        *reason = "its references overlap its tables";
    return stable;
}

namespace
{
// Fills the layout and refuses whatever later code would index without a test: table ranges,
// value, group and effect indices, and parent chains. The order of the steps matters, since each
// reads through tables that an earlier one resolved. After a failure the layout is only partly
// filled and must not be used.
bool CheckPass(const AudioMixerConstant& c, MixerLayout& l, const char** reason)
{
    auto fail = [&](const char* why) {
        *reason = why;
        return false;
    };
    memset(&l, 0, sizeof(l));
    // The last header reference starts at 224 and takes 16 bytes, so 240 covers the fixed header
    // reads below.
    if (!c.data || c.size < 240)
        return fail("the block is shorter than its header");
    const uint8_t* end = c.data + c.size;
    l.groupCount = Read<uint32_t>(c.data + 0);
    l.effectCount = Read<uint32_t>(c.data + 40);
    l.sidechainCount = Read<uint32_t>(c.data + 80);
    l.snapshotCount = Read<uint32_t>(c.data + 88);
    l.exposedCount = Read<uint32_t>(c.data + 200);
    // Group 0 and snapshot 0 are used later without a count test, and the value count itself is
    // read from snapshot 0.
    if (l.groupCount == 0)
        return fail("it has no master group");
    if (l.snapshotCount == 0)
        return fail("it has no snapshot");
    if (!(l.groups = Resolve(c, 8, uint64_t(l.groupCount) * 16)))
        return fail("the group records lie outside the block");
    if (!(l.guids = Resolve(c, 24, uint64_t(l.groupCount) * 16)))
        return fail("the group GUIDs lie outside the block");
    if (!(l.effects = Resolve(c, 48, uint64_t(l.effectCount) * 48)))
        return fail("the effect records lie outside the block");
    if (!(l.snapshots = Resolve(c, 96, uint64_t(l.snapshotCount) * 64)))
        return fail("the snapshot records lie outside the block");
    // The names are packed texts with no stored length, so the reference is resolved with length 0
    // and the terminators are counted instead.
    const uint8_t* names = Resolve(c, 136, 0);
    if (!names || !TextsFit(names, end, l.groupCount))
        return fail("the group names lie outside the block");
    l.groupNames = reinterpret_cast<const char*>(names);
    if (!(l.exposed = Resolve(c, 224, uint64_t(l.exposedCount) * 4)))
        return fail("the exposed parameters lie outside the block");

    // Snapshots: each holds V values (V from snapshot 0) and its overrides.
    l.valueCount = Read<uint32_t>(l.snapshots + 4);
    const size_t snapshotsAt = l.snapshots - c.data;
    for (uint32_t s = 0; s < l.snapshotCount; ++s)
    {
        // A 64-byte snapshot record has its references at 8, 32 and 48, for values, override types
        // and override indices. Their addresses land at 16, 40 and 56, where the blend picks them
        // up.
        const size_t at = snapshotsAt + size_t(s) * 64;
        if (!Resolve(c, at + 8, uint64_t(l.valueCount) * 4))
            return fail("snapshot values lie outside the block");
        uint32_t overrides = Read<uint32_t>(c.data + at + 28);
        if (!Resolve(c, at + 32, uint64_t(overrides) * 4))
            return fail("snapshot override types lie outside the block");
        const uint8_t* indices = Resolve(c, at + 48, uint64_t(overrides) * 4);
        if (!indices)
            return fail("snapshot override indices lie outside the block");
        // BlendTowardsSnapshot writes through these indices, so one past the table would land
        // outside currentValues.
        for (uint32_t o = 0; o < overrides; ++o)
            if (Read<uint32_t>(indices + o * 4) >= l.valueCount)
                return fail("a snapshot override names a value past the value table");
    }
    for (uint32_t x = 0; x < l.exposedCount; ++x)
    {
        int32_t index = Read<int32_t>(l.exposed + x * 4);
        if (index < 0 || uint32_t(index) >= l.valueCount)
            return fail("an exposed parameter names a value past the value table");
    }

    // Groups: the master is the only root, every parent exists and no parent chain loops.
    for (uint32_t g = 0; g < l.groupCount; ++g)
    {
        int32_t parent = GroupParent(l, g);
        // Group 0 must have a negative parent and no other group may. Parents -1, 0, 1 pass; -1,
        // -1 would make a second root and fails.
        if ((g == 0) != (parent < 0) || (parent >= 0 && uint32_t(parent) >= l.groupCount))
            return fail("a group's parent is not a group of the tree");
        if (GroupVolume(l, g) >= l.valueCount || GroupPitch(l, g) >= l.valueCount)
            return fail("a group names a value past the value table");
    }
    // Every parent is known to be a group before any chain is walked.
    for (uint32_t g = 0; g < l.groupCount; ++g)
    {
        // A chain without a loop visits at most groupCount groups. Parents -1, 2, 1 pass the range
        // test, but from group 1 the walk goes 1, 2, 1, 2, and the fourth step exceeds 3.
        uint32_t steps = 0;
        for (int32_t a = g; a >= 0; a = GroupParent(l, a))
            if (++steps > l.groupCount)
                return fail("the group parents form a loop");
    }

    // Effects.
    uint32_t pluginNamesNeeded = 0;
    const size_t effectsAt = l.effects - c.data;
    for (uint32_t e = 0; e < l.effectCount; ++e)
    {
        const uint8_t* r = l.effects + e * 48;
        int32_t type = Read<int32_t>(r);
        // What remains is -5 to -2 for the engine's own effects, 1 to 999 for kit types and 1000
        // upwards for plug-ins, the split CreateEffect works by.
        if (type == 0 || type == -1 || type < -5)
            return fail("an effect has an unknown type");
        if (Read<uint32_t>(r + 4) >= l.groupCount)
            return fail("an effect names a group past the group table");
        int32_t send = Read<int32_t>(r + 8), wet = Read<int32_t>(r + 12), linked = Read<int32_t>(r + 16);
        if (send < -1 || (send >= 0 && uint32_t(send) >= l.effectCount) || linked < -1 ||
            (linked >= 0 && uint32_t(linked) >= l.effectCount))
            return fail("an effect names an effect past the effect table");
        if (wet < -1 || (wet >= 0 && uint32_t(wet) >= l.valueCount))
            return fail("an effect's wet level names a value past the value table");
        uint32_t parameters = Read<uint32_t>(r + 24);
        const uint8_t* indices = Resolve(c, effectsAt + size_t(e) * 48 + 32, uint64_t(parameters) * 4);
        if (!indices)
            return fail("effect parameters lie outside the block");
        for (uint32_t k = 0; k < parameters; ++k)
            if (Read<uint32_t>(indices + k * 4) >= l.valueCount)
                return fail("an effect parameter names a value past the value table");
        // Type 1002 uses name 2 and so needs three names, 1002 - 999. The highest need sets how
        // many texts have to fit.
        if (type >= 1000 && uint32_t(type - 999) > pluginNamesNeeded)
            pluginNamesNeeded = uint32_t(type - 999);
    }
    // A block without plug-in effects needs no name table; pluginNames then stays null, and
    // FindPluginEffect answers null.
    if (pluginNamesNeeded)
    {
        const uint8_t* plugins = Resolve(c, 184, 0);
        if (!plugins || !TextsFit(plugins, end, pluginNamesNeeded))
            return fail("the plug-in effect names lie outside the block");
        l.pluginNames = reinterpret_cast<const char*>(plugins);
    }
    // Counted in a loop of its own because looking up a plug-in reads the names resolved just
    // above.
    uint32_t sidechainUsers = 0;
    for (uint32_t e = 0; e < l.effectCount; ++e)
        sidechainUsers += TakesSidechain(l, Read<int32_t>(l.effects + e * 48));
    if (sidechainUsers > l.sidechainCount)
        return fail("more effects take a sidechain than it has sidechain buffers");
    return true;
}

// The runtime's record and its per-group and per-effect tables, zeroed.
AudioMixerMemory* AllocateMixerMemory(const AudioMixerConstant& constant, const MixerLayout& layout,
                                      AudioMixerAllocator& allocator)
{
    const uint32_t groupCount = layout.groupCount;
    AudioMixerMemory* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    memory->layout = layout;
    // Keeps the address of the constant and, through the layout, addresses inside its block; both
    // must outlive the runtime.
    memory->constant = &constant;
    // Each table is an allocation of its own that DestroyMemory lists by name, so a new one has to
    // be added there too. Units are given pointers into embeddedFaders, vuFaders and effects, so
    // these tables cannot be moved once effects exist.
    memory->embeddedFaders = AllocateZeroed<FaderState>(allocator, groupCount);
    memory->vuFaders = AllocateZeroed<FaderState>(allocator, groupCount);
    memory->groups = AllocateZeroed<AudioKit::ChannelGroup*>(allocator, groupCount);
    memory->vuUnits = AllocateZeroed<AudioKit::DSP*>(allocator, groupCount);
    memory->effects = AllocateZeroed<EffectSlot>(allocator, layout.effectCount);
    memory->muted = AllocateZeroed<uint8_t>(allocator, groupCount);
    return memory;
}

// The kit's mixing format, with defaults where it reports none.
struct KitFormat
{
    float sampleRate;
    int channels;
    unsigned int bufferLength;
};

KitFormat ReadKitFormat(AudioKit::System* system)
{
    int rate = 0, channels = 0;
    MIXER_CHECK(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr));
    // Rate and channel count get fallbacks because meter coefficients and buffer sizes are
    // computed from them. A buffer length of 0 is passed on as it is and means no sidechain
    // buffers.
    if (rate == 0)
        rate = 48000;
    if (channels == 0)
        channels = 8;
    unsigned int bufferLength = 0;
    int bufferCount = 0;
    MIXER_CHECK(system->getDSPBufferSize(&bufferLength, &bufferCount));
    return KitFormat{static_cast<float>(rate), channels, bufferLength};
}

// The group that silences the whole tree when the mixer is muted.
void CreateMuteGroup(AudioKit::System* system, AudioMixerMemory& memory)
{
    // The tree hangs here until ConnectOutput moves the master group, so a mixer with no output
    // makes no sound. GetGroupChannelGroup also hands this group out in place of a muted one.
    MIXER_CHECK(system->createChannelGroup("MuteGroup", &memory.muteGroup));
    if (memory.muteGroup)
        MIXER_CHECK(memory.muteGroup->setMute(true));
}

// One channel group per mixer group under the muted group, each under its parent.
void CreateGroupTree(AudioKit::System* system, AudioMixerMemory& memory)
{
    const MixerLayout& layout = memory.layout;
    const char* name = layout.groupNames;
    for (uint32_t g = 0; g < layout.groupCount; ++g, name += strlen(name) + 1)
    {
        // Each group starts with its gain on the VU fader; AddEmbeddedFader takes it over where
        // the group has such an effect.
        memory.vuFaders[g].flags |= kFaderApplyGain;
        MIXER_CHECK(system->createChannelGroup(name, &memory.groups[g]));
    }
    if (memory.muteGroup && memory.groups[0])
        MIXER_CHECK(memory.muteGroup->addGroup(memory.groups[0]));
    // A second loop, because a parent may have a higher index than its child and must exist before
    // the child can be added to it.
    for (uint32_t g = 1; g < layout.groupCount; ++g)
        if (memory.groups[g] && memory.groups[GroupParent(layout, g)])
            MIXER_CHECK(memory.groups[GroupParent(layout, g)]->addGroup(memory.groups[g]));
}

// Sidechain buffers, only as many as effects take (the check bounds that by the count).
void AssignSidechainBuffers(AudioMixerMemory& memory, AudioMixerAllocator& allocator, const KitFormat& format)
{
    const MixerLayout& layout = memory.layout;
    // Floats for one block over the kit's channels. 1024 frames of 2 channels make 2048, so the
    // third user's buffer starts at float 4096 of the shared allocation.
    const uint64_t bufferFloats = uint64_t(format.bufferLength) * format.channels;
    uint32_t users = 0;
    for (uint32_t e = 0; e < layout.effectCount; ++e)
        users += TakesSidechain(layout, Effect(layout, e).type);
    memory.sidechainMemory = AllocateZeroed<float>(allocator, bufferFloats * users);
    // No buffer length from the kit: no buffers, which the processes read as silence.
    for (uint32_t e = 0, next = 0; bufferFloats && e < layout.effectCount; ++e)
        if (TakesSidechain(layout, Effect(layout, e).type))
            memory.effects[e].sidechain = memory.sidechainMemory + bufferFloats * next++;
}

// An effect of the engine's own, bypassed until the whole mixer is built.
AudioKit::DSP* AddEngineEffect(AudioKit::System* system, const NativeEffectDefinition& definition, void* data,
                               float* sidechain, AudioKit::ChannelGroup* group)
{
    EffectDefinitionEntry entry(definition, false);
    AudioKit::DSP* dsp = entry.CreateDSP(system, data, sidechain);
    if (dsp)
    {
        // Set before addDSP, so the unit does not start processing on the group while the rest of
        // the mixer is still being built.
        MIXER_CHECK(dsp->setBypass(true));
        if (group)
            MIXER_CHECK(group->addDSP(dsp, nullptr));
    }
    return dsp;
}

// The embedded fader's meter constants at the kit's rate; the group's gain moves from its VU fader to it.
AudioKit::DSP* AddEmbeddedFader(AudioKit::System* system, AudioMixerMemory& memory, uint32_t group, float sampleRate)
{
    FaderState& fader = memory.embeddedFaders[group];
    // The RMS closes 99% of a gap in 0.3 s, and a falling peak is down to a tenth after 1.7 s. A
    // held maximum stays put for holdLength samples, 96000 at 48000 Hz, and then falls tenfold
    // every 2 s.
    fader.rmsCoefficient = SmoothingCoefficient(0.99f, 0.3f * sampleRate);
    fader.peakDecay = 1.0f - SmoothingCoefficient(0.9f, 1.7f * sampleRate);
    fader.holdRelease = FastExp2(3.322996f * (-0.5f / sampleRate));
    fader.holdLength = static_cast<int32_t>(2.0f * sampleRate);
    fader.flags |= kFaderApplyGain;
    // With both flags set the group's gain would be applied twice. The cleared flag also tells
    // AddVUFaders to make no VU unit for this group unless it meters, so effects have to be
    // created before the VU faders.
    memory.vuFaders[group].flags &= ~kFaderApplyGain;
    return AddEngineEffect(system, EngineDefinition("EmbeddedFader", 0, &FaderProcess), &fader, nullptr,
                           memory.groups[group]);
}

// A kit effect by its type, or a registered plug-in effect by its name; null (logged) when missing.
AudioKit::DSP* AddKitOrPluginEffect(AudioKit::System* system, const MixerLayout& layout, const EffectRecord& record,
                                    EffectSlot& slot, AudioKit::ChannelGroup* group)
{
    AudioKit::DSP* dsp = nullptr;
    if (record.type < 1000)
    {
        if (system->createDSPByType(record.type, &dsp) != AudioKit::kOK || !dsp)
        {
            ErrorString("Could not initialise internal audio effect");
            return nullptr;
        }
    }
    else
    {
        EffectDefinitionEntry* entry = FindPluginEffect(layout, record.type);
        const char* missing = NthText(layout.pluginNames, record.type - 1000);
        dsp = entry ? entry->CreateDSP(system, &slot, slot.sidechain) : nullptr;
        // The message shows the name from the block when nothing is registered under it, and the
        // entry's own name when it exists but makes no unit.
        if (entry && !dsp)
            missing = entry->GetName();
        if (!dsp)
        {
            ErrorString(FormatString("Audio effect %s could not be found. Check that the project contains the "
                               "correct native audio plugin libraries and that the importer settings are set "
                               "up correctly.",
                               missing)
                            .c_str());
            return nullptr;
        }
    }
    if (group)
        MIXER_CHECK(group->addDSP(dsp, nullptr));
    return dsp;
}

// The effect's unit on its group; a send without a receiving buffer has none and no error.
void CreateEffect(AudioKit::System* system, AudioMixerMemory& memory, uint32_t e, float sampleRate)
{
    const MixerLayout& layout = memory.layout;
    EffectRecord r = Effect(layout, e);
    EffectSlot& s = memory.effects[e];
    s.wetIndex = r.wetIndex;
    s.linked = r.linked;
    s.parameterCount = r.parameterCount;
    s.parameters = r.parameters;
    AudioKit::ChannelGroup* group = memory.groups[r.group];
    // Serves the failure message alone: 0 for a plug-in, 1 for an engine effect, otherwise the
    // kit's type number.
    int kitType = r.type >= 1000 ? 0 : (r.type > 0 ? r.type : 1);
    switch (r.type)
    {
    case -5:
    {
        NativeEffectDefinition d = EngineDefinition("Duck Volume", kNativeEffectReadsSidechain, &DuckVolumeProcess);
        d.parameterCount = 7;
        d.parameters = s_DuckParameters;
        d.create = &DuckVolumeCreate;
        d.release = &DuckVolumeRelease;
        d.setFloatParameter = &DuckVolumeSetParameter;
        s.dsp = AddEngineEffect(system, d, &s, s.sidechain, group);
        break;
    }
    case -4:
        s.dsp = AddEngineEffect(system, EngineDefinition("Receive", kNativeEffectReadsSidechain, &ReceiveProcess), &s,
                                s.sidechain, group);
        break;
    case -3:
        // AssignSidechainBuffers has already handed out the buffers, so a send may stand before
        // its receiver in the effect table.
        if (r.sendTarget < 0 || !memory.effects[r.sendTarget].sidechain)
            return;
        s.sidechain = memory.effects[r.sendTarget].sidechain;
        s.dsp = AddEngineEffect(system, EngineDefinition("Send", 0, &SendProcess), &s, s.sidechain, group);
        break;
    case -2:
        s.dsp = AddEmbeddedFader(system, memory, r.group, sampleRate);
        break;
    default:
        s.dsp = AddKitOrPluginEffect(system, layout, r, s, group);
        break;
    }
    if (!s.dsp)
        ErrorString(FormatString("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does "
                           "not seem to support it.\n",
                           kitType)
                        .c_str());
}

// A VU fader on every group that applies gain or meters.
void AddVUFaders(AudioKit::System* system, AudioMixerMemory& memory)
{
    for (uint32_t g = 0; g < memory.layout.groupCount; ++g)
        if (memory.vuFaders[g].flags & (kFaderApplyGain | kFaderMeter))
            memory.vuUnits[g] = AddEngineEffect(system, EngineDefinition("VUFader", 0, &FaderProcess),
                                                &memory.vuFaders[g], nullptr, memory.groups[g]);
}

// An effect with a wet level gets a dry path around it: its input feeds what it feeds.
void ConnectDryPaths(AudioMixerMemory& memory)
{
    const MixerLayout& layout = memory.layout;
    for (uint32_t e = 0; e < layout.effectCount; ++e)
    {
        EffectRecord r = Effect(layout, e);
        EffectSlot& s = memory.effects[e];
        s.wetConnection = s.dryConnection = nullptr;
        // Full level until the first Update sends the real one. An effect without a unit counts as
        // silent.
        s.wetLevel = s.dsp ? 1.0f : 0.0f;
        // A send takes its level from the slot inside SendProcess and not from a connection, so it
        // needs no second path.
        if (r.type == -5 || r.type == -4 || r.type == -3 || !s.dsp || r.wetIndex < 0)
            continue;
        AudioKit::DSP* feeding = nullptr;
        AudioKit::DSP* fed = nullptr;
        // Neighbours are read once the chains are complete, since a unit added later could change
        // what input 0 and output 0 name. With A feeding the effect and the effect feeding B, this
        // lets A feed B directly as well, and SendWet then divides the sound between the two
        // connections.
        MIXER_CHECK(s.dsp->getInput(0, &feeding, nullptr));
        MIXER_CHECK(s.dsp->getOutput(0, &fed, &s.wetConnection));
        if (fed && feeding)
            MIXER_CHECK(fed->addInput(feeding, &s.dryConnection));
    }
}

// The value tables: the start values are the first snapshot's; no value has been sent yet.
void InitialiseValues(AudioMixerMemory& memory, AudioMixerAllocator& allocator, int32_t startSnapshot)
{
    const MixerLayout& layout = memory.layout;
    const uint32_t valueCount = layout.valueCount;
    memory.snapshotIndex = startSnapshot;
    memory.valueCount = valueCount;
    memory.startValues = AllocateZeroed<float>(allocator, valueCount);
    memory.currentValues = AllocateZeroed<float>(allocator, valueCount);
    memory.lastValues = AllocateZeroed<float>(allocator, valueCount);
    memory.manualTargetValues = AllocateZeroed<float>(allocator, valueCount);
    memory.changed = AllocateZeroed<uint8_t>(allocator, valueCount);
    memory.exposedValues = AllocateZeroed<float>(allocator, layout.exposedCount);
    // Minus infinity serves as a mark. In lastValues it differs from any finite value, so the
    // first Update sends those; in exposedValues it means that the parameter has not been set.
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    for (uint32_t v = 0; v < valueCount; ++v)
        memory.lastValues[v] = minusInfinity;
    for (uint32_t x = 0; x < layout.exposedCount; ++x)
        memory.exposedValues[x] = minusInfinity;
    // With no transition time the first Update works out a fraction of 1, so the mixer lands
    // directly on the start snapshot although startValues come from snapshot 0.
    memory.transitionFraction = 1.0f;
    memory.transitionTime = 0.0f;
    memory.manualBlend = false;
    const uint8_t* firstValues;
    memcpy(&firstValues, layout.snapshots + 16, sizeof(firstValues));
    memcpy(memory.startValues, firstValues, size_t(valueCount) * 4);
}

// The built mixer's effects and VU faders start processing.
void EnableEffects(AudioMixerMemory& memory)
{
    for (uint32_t e = 0; e < memory.layout.effectCount; ++e)
        if (memory.effects[e].dsp)
        {
            MIXER_CHECK(memory.effects[e].dsp->setBypass(false));
            // Recorded as sent, so SendWet queues a write only when the rule asks for a bypass.
            memory.effects[e].bypassSent = BypassSent(false);
        }
    for (uint32_t g = 0; g < memory.layout.groupCount; ++g)
        if (memory.vuUnits[g])
            MIXER_CHECK(memory.vuUnits[g]->setBypass(false));
}

void PlanSends(AudioMixerMemory& memory, AudioKit::System* system, AudioMixerAllocator& allocator);
} // namespace

AudioMixerMemory* AudioMixerRuntime::CreateMemory(const AudioMixerConstant& constant, AudioKit::System* system,
                                                  AudioMixerAllocator& allocator, int32_t startSnapshot, bool suspend)
{
    MixerLayout layout;
    const char* reason = "";
    if (!CheckConstant(constant, layout, &reason))
    {
        ErrorString(FormatString("AudioMixer: the mixer constant is malformed (%s); no runtime was built.", reason).c_str());
        return nullptr;
    }
    if (!system)
        return nullptr;
    // Clamped to the table: with 3 snapshots, -1 becomes 0 and 5 becomes 2.
    const int32_t start = startSnapshot < 0 ? 0
                          : (uint32_t(startSnapshot) < layout.snapshotCount ? startSnapshot
                                                                             : layout.snapshotCount - 1);

    AudioMixerMemory* memory = AllocateMixerMemory(constant, layout, allocator);
    CreateMuteGroup(system, *memory);
    const KitFormat format = ReadKitFormat(system);
    CreateGroupTree(system, *memory);
    AssignSidechainBuffers(*memory, allocator, format);
    for (uint32_t e = 0; e < layout.effectCount; ++e)
        CreateEffect(system, *memory, e, format.sampleRate);
    AddVUFaders(system, *memory);
    ConnectDryPaths(*memory);
    InitialiseValues(*memory, allocator, start);
    EnableEffects(*memory);
    // The plan stores units, connections and places inside the kit, so nothing in it may be
    // created anew or reconnected afterwards without planning again.
    PlanSends(*memory, system, allocator);
    // Set before the first Update, which passes a huge threshold. With no channel playing, the
    // fresh level and countdown of 0 then suspend the mixer at once, after its values have been
    // sent.
    if (suspend)
        memory->vuFaders[0].flags |= kFaderDetectSuspend;
    Update(constant, *memory, system, 0.0f, 10000.0f);
    return memory;
}

namespace
{
// The snapshot transition's fraction after the frame; 1 when there is no transition time.
float AdvanceTransitionFraction(AudioMixerMemory& memory, float deltaTime)
{
    // With a transition of 2 s, a fraction of 0.5 and a frame of 0.1 s, the result is 0.55.
    // Testing the time first also keeps the division away from zero.
    float fraction = memory.transitionTime <= 0.0f ? 1.0f : memory.transitionFraction + deltaTime / memory.transitionTime;
    if (fraction > 1.0f)
        fraction = 1.0f;
    memory.transitionFraction = fraction;
    return fraction;
}

// Linear from the start values towards the manual blend's targets.
void BlendTowardsManualTargets(AudioMixerMemory& memory, float fraction)
{
    const uint32_t valueCount = static_cast<uint32_t>(memory.valueCount);
    for (uint32_t v = 0; v < valueCount; ++v)
    {
        float a = memory.startValues[v], b = memory.manualTargetValues[v];
        // Equal ends are taken as they are, because two equal infinities would otherwise blend to
        // NaN.
        memory.currentValues[v] = a == b ? b : a + fraction * (b - a);
    }
}

// From the start values towards the current snapshot's, by its transition type; its overrides by their own.
void BlendTowardsSnapshot(AudioMixerMemory& memory, float fraction)
{
    const MixerLayout& layout = memory.layout;
    const uint32_t valueCount = static_cast<uint32_t>(memory.valueCount);
    // The index is brought into the table here as well, so a later change of snapshotIndex cannot
    // read past the records.
    uint32_t index = memory.snapshotIndex < 0 ? 0 : uint32_t(memory.snapshotIndex);
    if (index >= layout.snapshotCount)
        index = layout.snapshotCount - 1;
    const uint8_t* snapshot = layout.snapshots + index * 64;
    const uint8_t *values, *types, *indices;
    // These are the addresses Resolve wrote, not the offsets stored beside them.
    memcpy(&values, snapshot + 16, sizeof(values));
    memcpy(&types, snapshot + 40, sizeof(types));
    memcpy(&indices, snapshot + 56, sizeof(indices));
    const int32_t type = Read<int32_t>(snapshot + 24);
    if (type == 0) // the common linear blend, kept inline; the arrays are separate allocations
    {
        const float* __restrict start = memory.startValues;
        const uint8_t* __restrict targets = values;
        float* __restrict current = memory.currentValues;
        for (size_t v = 0; v < valueCount; ++v)
        {
            // Equal ends keep the end exactly. Blended unconditionally and picked by a bit mask,
            // so the loop has no branch and vectorises.
            const float a = start[v], b = Read<float>(targets + v * 4), blended = a + fraction * (b - a);
            // All ones when the ends are equal, otherwise zero, so exactly one of the two bit
            // patterns below survives.
            const uint32_t keep = 0u - uint32_t(a == b);
            current[v] = std::bit_cast<float>((std::bit_cast<uint32_t>(b) & keep) |
                                              (std::bit_cast<uint32_t>(blended) & ~keep));
        }
    }
    else
        for (uint32_t v = 0; v < valueCount; ++v)
        {
            float a = memory.startValues[v], b = Read<float>(values + v * 4);
            memory.currentValues[v] = a == b ? b : Blend(type, a, b, fraction);
        }
    const uint32_t overrides = Read<uint32_t>(snapshot + 28);
    // An override starts again from the start value and replaces what the loops above stored, so
    // only its own curve counts. If two overrides name the same value, the later one stands.
    for (uint32_t o = 0; o < overrides; ++o)
    {
        uint32_t v = Read<uint32_t>(indices + o * 4);
        float a = memory.startValues[v], b = Read<float>(values + v * 4);
        memory.currentValues[v] = a == b ? b : Blend(Read<int32_t>(types + o * 4), a, b, fraction);
    }
}

// Exposed parameters set from script win over the blend; then which values differ from the last
// sent. True when any does.
bool ApplyExposedAndMarkChanged(AudioMixerMemory& memory)
{
    const MixerLayout& layout = memory.layout;
    const float minusInfinity = -std::numeric_limits<float>::infinity();
    for (uint32_t x = 0; x < layout.exposedCount; ++x)
        if (memory.exposedValues[x] != minusInfinity)
            memory.currentValues[Read<int32_t>(layout.exposed + x * 4)] = memory.exposedValues[x];
    const float* __restrict current = memory.currentValues;
    const float* __restrict last = memory.lastValues;
    uint8_t* __restrict changed = memory.changed;
    const size_t valueCount = static_cast<uint32_t>(memory.valueCount);
    // Gathered without leaving the loop early, since each flag has to be rewritten for this frame.
    uint8_t any = 0;
    for (size_t v = 0; v < valueCount; ++v)
    {
        // A NaN is unequal even to its own copy, so it is marked and sent again on each frame.
        changed[v] = current[v] != last[v];
        any |= changed[v];
    }
    return any != 0;
}

// Carves the next `count` elements of T out of a block being laid out (sizes only when base is null).
template <typename T> T* Carve(uint8_t* base, size_t& at, uint64_t count)
{
    // Rounds the position up to the type's alignment: for 8 bytes, 13 becomes 16. The address is
    // aligned as well only if the base is, which AllocateZeroed ensures for up to 16.
    at = (at + alignof(T) - 1) & ~(alignof(T) - 1);
    T* p = base ? reinterpret_cast<T*>(base + at) : nullptr;
    at += size_t(count) * sizeof(T);
    return p;
}

// Runs twice with equal counts: a null base only adds up the size, then the real block is handed
// out in parts. One function for both keeps size and layout in step. The mix arrays have two
// entries for each wet level, one for the wet and one for the dry connection, and the write arrays
// have room for the case that all planned values are queued.
MixerSends* LayOutSends(uint8_t* base, size_t& at, uint32_t pitches, uint32_t wets, uint32_t parameters)
{
    MixerSends* sends = Carve<MixerSends>(base, at, 1);
    MixerSends::Pitch* pitchPlan = Carve<MixerSends::Pitch>(base, at, pitches);
    MixerSends::Wet* wetPlan = Carve<MixerSends::Wet>(base, at, wets);
    MixerSends::Parameter* parameterPlan = Carve<MixerSends::Parameter>(base, at, parameters);
    AudioKit::PitchWrite* pitchWrites = Carve<AudioKit::PitchWrite>(base, at, pitches);
    AudioKit::MixWrite* mixWrites = Carve<AudioKit::MixWrite>(base, at, 2 * uint64_t(wets));
    AudioKit::BypassWrite* bypassWrites = Carve<AudioKit::BypassWrite>(base, at, wets);
    AudioKit::ParameterWrite* parameterWrites = Carve<AudioKit::ParameterWrite>(base, at, parameters);
    AudioKit::Result* mixResults = Carve<AudioKit::Result>(base, at, 2 * uint64_t(wets));
    AudioKit::Result* parameterResults = Carve<AudioKit::Result>(base, at, parameters);
    if (sends)
        *sends = {pitches, wets, parameters, pitchPlan, wetPlan, parameterPlan, pitchWrites, mixWrites, bypassWrites,
                  parameterWrites, mixResults, parameterResults};
    return sends;
}

// Which values feed which kit targets, in the order the writes have always been made: the groups'
// pitches, then each effect's wet level and its parameters.
void PlanSends(AudioMixerMemory& memory, AudioKit::System* system, AudioMixerAllocator& allocator)
{
    const MixerLayout& layout = memory.layout;
    uint32_t pitches = 0, wets = 0, parameters = 0;
    for (uint32_t g = 0; g < layout.groupCount; ++g)
        pitches += memory.groups[g] ? 1 : 0;
    // The conditions here must match those of the filling loops below, or these would run past the
    // arrays sized by the counts.
    for (uint32_t e = 0; e < layout.effectCount; ++e)
        if (const EffectSlot& s = memory.effects[e]; s.dsp)
        {
            wets += s.wetIndex >= 0 ? 1 : 0;
            parameters += s.parameterCount;
        }
    size_t bytes = 0;
    LayOutSends(nullptr, bytes, pitches, wets, parameters);
    uint8_t* block = AllocateZeroed<uint8_t>(allocator, bytes);
    size_t at = 0;
    MixerSends& sends = *LayOutSends(block, at, pitches, wets, parameters);
    memory.sends = &sends;
    uint32_t p = 0, w = 0, k = 0;
    // The slot is where the kit keeps the group's pitch, so SendPitches can store a value there
    // without a call.
    for (uint32_t g = 0; g < layout.groupCount; ++g)
        if (memory.groups[g])
            sends.pitches[p++] = {memory.groups[g], system->pitchSlot(memory.groups[g]), GroupPitch(layout, g)};
    for (uint32_t e = 0; e < layout.effectCount; ++e)
    {
        const EffectSlot& s = memory.effects[e];
        if (!s.dsp)
            continue;
        if (s.wetIndex >= 0)
            sends.wets[w++] = {system->mixSlot(s.wetConnection), system->mixSlot(s.dryConnection), e,
                               uint32_t(s.wetIndex)};
        // Position i in the effect's list of value indices is also the unit's parameter number.
        for (uint32_t i = 0; i < s.parameterCount; ++i)
            sends.parameters[k++] = {s.dsp, system->parameterSlot(s.dsp, int(i)), int32_t(i),
                                     Read<uint32_t>(s.parameters + i * 4)};
    }
}

// What the kit's setters take: a finite value.
bool Finite(float value)
{
    // Infinities and NaN have all eight exponent bits set, which no finite value has.
    return (std::bit_cast<uint32_t>(value) & 0x7f800000u) != 0x7f800000u;
}

// Changed group volumes to the faders that apply them; the kit's group level is left at 1 so the
// gain is not applied twice.
void SendGroupVolumes(AudioMixerMemory& memory)
{
    const MixerLayout& layout = memory.layout;
    // Groups may share a value index, so each one looks at the flag of its own value. Only the
    // target is written here; currentGain belongs to FaderProcess.
    for (uint32_t g = 0; g < layout.groupCount; ++g)
    {
        const uint32_t volume = GroupVolume(layout, g);
        if (!memory.changed[volume])
            continue;
        const float gain = DecibelToLinear(memory.currentValues[volume]);
        if (memory.vuFaders[g].flags & kFaderApplyGain)
            memory.vuFaders[g].targetGain = gain;
        if (memory.embeddedFaders[g].flags & kFaderApplyGain)
            memory.embeddedFaders[g].targetGain = gain;
    }
}

// An empty batch over the plan's write arrays.
AudioKit::ValueBatch EmptyBatch(const MixerSends& sends)
{
    // The batch borrows the plan's arrays and does not copy them, so one mixer can fill only one
    // batch at a time.
    AudioKit::ValueBatch batch;
    batch.pitches = sends.pitchWrites;
    batch.mixes = sends.mixWrites;
    batch.bypasses = sends.bypassWrites;
    batch.parameters = sends.parameterWrites;
    batch.mixResults = sends.mixResults;
    batch.parameterResults = sends.parameterResults;
    return batch;
}

// Changed group pitches: stored in the kit's slot, or queued when the kit would refuse them.
void SendPitches(const AudioMixerMemory& memory, const MixerSends& sends, AudioKit::ValueBatch& batch)
{
    for (uint32_t i = 0; i < sends.pitchCount; ++i)
    {
        const MixerSends::Pitch p = sends.pitches[i];
        if (!memory.changed[p.value])
            continue;
        const float pitch = memory.currentValues[p.value];
        // Infinite, NaN and negative pitches fail this test and go through the kit's own call, so
        // they are not written directly into its memory.
        if (Finite(pitch) && pitch >= 0.0f)
            *p.slot = pitch;
        else
            sends.pitchWrites[batch.pitchCount++] = {p.group, pitch};
    }
}

// A connection's mix level: stored in the kit's slot, or queued when it is not finite.
void SendMix(const MixerSends& sends, AudioKit::ValueBatch& batch, AudioKit::DSPConnection* connection, float* slot,
             float value)
{
    if (Finite(value))
        *slot = value;
    else
        sends.mixWrites[batch.mixCount++] = {connection, value};
}

// One effect's changed wet level, the dry path beside it, and its bypass when that changes.
void SendWet(AudioMixerMemory& memory, const MixerSends& sends, const MixerSends::Wet& wet, AudioKit::ValueBatch& batch)
{
    EffectSlot& s = memory.effects[wet.effect];
    const float w = DecibelToLinear(memory.currentValues[wet.value]);
    // Stored even without a connection, because BypassRule, SendProcess and linked effects read
    // the level from the slot.
    s.wetLevel = w;
    if (s.wetConnection)
    {
        SendMix(sends, batch, s.wetConnection, wet.wetSlot, w);
        if (s.dryConnection)
        {
            // The dry path carries what the wet level leaves out; a linked effect's own wet level
            // scales it further.
            float dry = 1.0f;
            // With w = 0.25 and a linked level of 0.5, the dry path gets 0.75 * 0.5 = 0.375. A
            // linked effect without a dry path leaves the factor at 1.
            if (s.linked >= 0 && memory.effects[s.linked].dryConnection)
                dry = memory.effects[s.linked].wetLevel;
            SendMix(sends, batch, s.dryConnection, wet.drySlot, (1.0f - w) * dry);
        }
    }
    // Read from the block each time: the type and bypass flags may be edited while playing.
    const bool bypass = BypassRule(memory.layout, Effect(memory.layout, wet.effect), w);
    // Compared with the state last sent, so a level that moves without crossing the rule costs no
    // write. UpdateBypass keeps bypassSent in step when the flags change outside a frame.
    if (s.bypassSent != BypassSent(bypass))
    {
        sends.bypassWrites[batch.bypassCount++] = {s.dsp, bypass};
        s.bypassSent = BypassSent(bypass);
    }
}

// Changed effect parameters: stored in the kit's slot, or queued for the unit's setter.
void SendParameters(const AudioMixerMemory& memory, const MixerSends& sends, AudioKit::ValueBatch& batch)
{
    for (uint32_t i = 0; i < sends.parameterCount; ++i)
    {
        const MixerSends::Parameter p = sends.parameters[i];
        if (!memory.changed[p.value])
            continue;
        const float value = memory.currentValues[p.value];
        // A parameter for which the unit offers no slot takes each change through the queue.
        if (p.slot && Finite(value))
            *p.slot = value;
        else
            sends.parameterWrites[batch.parameterCount++] = {p.unit, p.index, value};
    }
}

// The queued writes in one kit call; a failed mix or parameter write is logged. Refused pitches go
// unlogged, as they always have.
void ApplyQueued(AudioKit::System* owner, const AudioKit::ValueBatch& batch)
{
    // When the values all went into slots, the queues are empty and the kit call is skipped.
    if ((batch.pitchCount | batch.mixCount | batch.bypassCount | batch.parameterCount) == 0)
        return;
    if (owner->applyValues(batch) == AudioKit::kOK)
        return;
    for (unsigned i = 0; i < batch.mixCount; ++i)
        MIXER_CHECK(batch.mixResults[i]);
    for (unsigned i = 0; i < batch.parameterCount; ++i)
        MIXER_CHECK(batch.parameterResults[i]);
}

// Changed group volumes to the faders; the frame's changed pitches, wet levels (with their dry
// paths and bypass) and parameters to the kit, whose lock the caller holds: stored where the kit
// keeps them when they pass its check, the rest in one call.
void SendValues(AudioMixerMemory& memory, AudioKit::System* owner)
{
    SendGroupVolumes(memory);
    // The faders are this mixer's own memory and need no system; the rest lives in the kit and
    // cannot be sent without one.
    if (!owner)
        return;
    const MixerSends& sends = *memory.sends;
    AudioKit::ValueBatch batch = EmptyBatch(sends);
    SendPitches(memory, sends, batch);
    for (uint32_t i = 0; i < sends.wetCount; ++i)
        if (memory.changed[sends.wets[i].value])
            SendWet(memory, sends, sends.wets[i], batch);
    SendParameters(memory, sends, batch);
    ApplyQueued(owner, batch);
}
} // namespace

void AudioMixerRuntime::Update(const AudioMixerConstant&, AudioMixerMemory& memory, AudioKit::System* system,
                               float deltaTime, float threshold)
{
    const float fraction = AdvanceTransitionFraction(memory, deltaTime);
    if (memory.manualBlend)
        BlendTowardsManualTargets(memory, fraction);
    else
        BlendTowardsSnapshot(memory, fraction);
    const bool anyChanged = ApplyExposedAndMarkChanged(memory);
    // Every unit and group of the memory belongs to the system its master group reports.
    AudioKit::System* owner = system;
    if (!owner && memory.groups[0])
        memory.groups[0]->getSystemObject(&owner);
    // One lock acquisition for all the kit calls and stores below.
    AudioKit::CallBatch batch(owner);
    if (anyChanged)
    {
        SendValues(memory, owner);
        // Copied whether or not the kit accepted a write, so a refused value is not tried again
        // until it differs from this copy.
        memcpy(memory.lastValues, memory.currentValues, size_t(static_cast<uint32_t>(memory.valueCount)) * 4);
    }

    // A playing channel wakes the mix; the master group quiet below the threshold suspends it.
    FaderState& master = memory.vuFaders[0];
    // While a channel plays, this restarts the countdown on each frame. FaderProcess must first
    // count one second of samples down to 0 before the branch below can suspend the mix.
    if (IsAnyChannelPlaying(memory.groups[0]))
        SetSuspended(memory, false);
    else if ((master.flags & kFaderDetectSuspend) && master.level < threshold && master.countdown == 0)
    {
        // -1 is not 0 and is not counted down, so a mix that has been put to sleep is not
        // suspended anew on each frame.
        master.countdown = -1;
        SetSuspended(memory, true);
    }
}

bool AudioMixerRuntime::IsAnyChannelPlaying(AudioKit::ChannelGroup* group)
{
    // One kit call walks the whole tree instead of three for every group.
    bool playing = false;
    return group && group->isAnyChannelPlaying(&playing) == AudioKit::kOK && playing;
}

// Switches the head unit of the master group on or off. Without a master group or a head there is
// nothing to switch, and the call ends quietly.
void AudioMixerRuntime::SetSuspended(AudioMixerMemory& m, bool suspend)
{
    AudioKit::DSP* head = nullptr;
    if (!m.groups[0] || m.groups[0]->getDSPHead(&head) != AudioKit::kOK || !head)
        return;
    bool active = false;
    head->getActive(&active);
    // A head that is already active and stays so gets a fresh countdown of one second in samples.
    // A head that is only now being woken keeps its -1 and gets the countdown on the next call
    // that finds it active.
    if (active && !suspend)
    {
        AudioKit::System* system = nullptr;
        int rate = 0;
        if (head->getSystemObject(&system) == AudioKit::kOK && system)
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        m.vuFaders[0].countdown = rate;
    }
    head->setActive(!suspend);
}

void AudioMixerRuntime::UpdateBypass(const AudioMixerConstant&, AudioMixerMemory& m)
{
    for (uint32_t e = 0; e < m.layout.effectCount; ++e)
        if (m.effects[e].dsp)
        {
            // Uses the wet level last sent, so an effect faded to silence stays bypassed even
            // after its flags are cleared.
            const bool bypass = BypassRule(m.layout, Effect(m.layout, e), m.effects[e].wetLevel);
            ApplyBypass(m.effects[e].dsp, bypass);
            m.effects[e].bypassSent = BypassSent(bypass);
        }
}

void AudioMixerRuntime::SetGroupMuted(const AudioMixerConstant&, AudioMixerMemory& m, int group, bool muted)
{
    if (group < 0 || uint32_t(group) >= m.layout.groupCount)
        return;
    // This flag silences nothing by itself. GetGroupChannelGroup reads it to choose the group it
    // hands out, so callers have to look the group up again after a change.
    m.muted[group] = muted;
    for (uint32_t e = 0; e < m.layout.effectCount; ++e)
    {
        EffectRecord r = Effect(m.layout, e);
        // Tells only the kit and plug-in effects of this very group. Mutes inherited from a parent
        // are worked out by the caller, which calls once for each group.
        if (r.group != uint32_t(group) || r.type < 0 || !m.effects[e].dsp)
            continue;
        void* data = nullptr;
        m.effects[e].dsp->getUserData(&data);
        // A unit without instance state as its user data has no flags to set.
        if (!data)
            continue;
        EffectInstanceState* state = static_cast<EffectInstanceState*>(data);
        if (muted)
            state->flags |= kEffectStateMuted;
        else
            state->flags &= ~uint32_t(kEffectStateMuted);
    }
}

int AudioMixerRuntime::FindGroupIndex(const AudioMixerConstant&, const AudioMixerMemory& m, const MixerGroupGUID& guid)
{
    // The GUIDs are 16-byte entries parallel to the group records. With duplicates the lowest
    // index wins.
    for (uint32_t g = 0; g < m.layout.groupCount; ++g)
        if (memcmp(m.layout.guids + g * 16, guid.words, 16) == 0)
            return int(g);
    return -1;
}

AudioKit::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const AudioMixerConstant& c, AudioMixerMemory& m,
                                                                const MixerGroupGUID& guid)
{
    int g = FindGroupIndex(c, m, guid);
    if (g < 0)
        return nullptr;
    // Even for a known GUID the result can be null, when the kit failed to make the group.
    return m.muted[g] ? m.muteGroup : m.groups[g];
}

void AudioMixerRuntime::ConnectOutput(const AudioMixerConstant&, AudioMixerMemory& m, AudioKit::ChannelGroup* output)
{
    // Moves the master group, with the tree below it, from the mute group or an earlier output to
    // the new one. A null output leaves it where it is.
    if (output && m.groups[0])
        MIXER_CHECK(output->addGroup(m.groups[0]));
}

void AudioMixerRuntime::DestroyMemory(AudioMixerMemory* m, const AudioMixerConstant&, AudioKit::System* system,
                                      AudioMixerAllocator& allocator)
{
    if (!m)
        return;
    for (uint32_t e = 0; e < m->layout.effectCount; ++e)
        if (m->effects[e].dsp)
            MIXER_CHECK(m->effects[e].dsp->release());
    for (uint32_t g = 0; g < m->layout.groupCount; ++g)
    {
        if (m->vuUnits[g])
            MIXER_CHECK(m->vuUnits[g]->release());
        if (m->groups[g])
            MIXER_CHECK(m->groups[g]->release());
    }
    if (m->muteGroup)
        MIXER_CHECK(m->muteGroup->release());
    // The tables are freed only after the units are released and the system has run an update,
    // because the process callbacks read faders and slots inside them.
    if (system)
        MIXER_CHECK(system->update());
    for (void* p : {(void*)m->muted, (void*)m->vuFaders, (void*)m->embeddedFaders, (void*)m->groups,
                    (void*)m->vuUnits, (void*)m->effects, (void*)m->startValues, (void*)m->currentValues,
                    (void*)m->lastValues, (void*)m->changed, (void*)m->manualTargetValues, (void*)m->exposedValues,
                    (void*)m->sidechainMemory, (void*)m->sends})
        allocator.Free(p);
    allocator.Free(m);
}

int FaderProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int, int n)
{
    FaderState& f = *static_cast<FaderState*>(state->effectData);
    const size_t samples = size_t(frames) * n;
    // The gain runs in a straight line over the block and is the same for all channels of a frame:
    // from 1 to 0.5 in 100 frames it drops by 0.005 per frame. A target within 0.001 of 1 takes
    // the copy instead. An empty block gets a step of 0, which avoids a division by zero.
    if ((f.flags & kFaderApplyGain) && std::fabs(f.targetGain - 1.0f) >= 0.001f)
    {
        const float c0 = f.currentGain, step = frames ? (f.targetGain - c0) / frames : 0.0f;
        float g = c0;
        for (unsigned i = 0; i < frames; ++i, g += step)
            for (int j = 0; j < n; ++j)
                output[size_t(i) * n + j] = g * input[size_t(i) * n + j];
        f.currentGain = g;
    }
    else if (input != output)
        memcpy(output, input, samples * sizeof(float));

    // Channels past the eighth are still scaled but not metered.
    const int metered = n < 8 ? n : 8;
    if (f.flags & kFaderMeter)
    {
        // Reads the output, so the meters show the level after the gain. Each frame overwrites rms
        // and rmsHold, so the block leaves behind the loudest channel's values at its last frame.
        for (unsigned i = 0; i < frames; ++i)
        {
            float rms = 0, rmsHold = 0;
            for (int j = 0; j < metered; ++j)
            {
                FaderChannelMeter& c = f.channels[j];
                float x = output[size_t(i) * n + j];
                c.rms += (x * x - c.rms) * f.rmsCoefficient + 1e-16f;
                // A new maximum restarts the hold. After holdLength samples without one, the held
                // value shrinks by holdRelease per sample; the tiny addition keeps it from
                // decaying into denormal numbers.
                if (c.rms > c.rmsHold)
                {
                    c.rmsHold = c.rms;
                    c.rmsHoldCounter = f.holdLength;
                }
                else if (c.rmsHoldCounter-- <= 0)
                    c.rmsHold = c.rmsHold * f.holdRelease + 1e-16f;
                rms = std::max(rms, c.rms);
                rmsHold = std::max(rmsHold, c.rmsHold);
            }
            f.rms = rms;
            f.rmsHold = rmsHold;
        }
        for (unsigned i = 0; i < frames; ++i)
        {
            float peak = 0, peakHold = 0;
            for (int j = 0; j < metered; ++j)
            {
                FaderChannelMeter& c = f.channels[j];
                float x = std::fabs(output[size_t(i) * n + j]);
                // The peak rises at once and falls by peakDecay per sample, unlike the RMS, which
                // is smoothed both ways.
                c.peak = x >= c.peak ? x : c.peak * f.peakDecay + 1e-16f;
                if (c.peak > c.peakHold)
                {
                    c.peakHold = c.peak;
                    c.peakHoldCounter = f.holdLength;
                }
                else if (c.peakHoldCounter-- <= 0)
                    c.peakHold = c.peakHold * f.holdRelease + 1e-16f;
                peak = std::max(peak, c.peak);
                peakHold = std::max(peakHold, c.peakHold);
            }
            f.peak = peak;
            f.peakHold = peakHold;
        }
    }
    if (f.flags & kFaderDetectSuspend)
    {
        // Looks at all n channels, not just the metered ones, and keeps a squared level, the form
        // in which Update receives its threshold.
        for (unsigned i = 0; i < frames; ++i)
        {
            float largest = 0;
            for (int j = 0; j < n; ++j)
                largest = std::max(largest, std::fabs(output[size_t(i) * n + j]));
            f.level += (largest * largest - f.level) * f.rmsCoefficient + 1e-16f;
        }
        // Stops at 0 and leaves -1 alone: 300 left and a block of 512 frames give 0. Update
        // suspends only at exactly 0.
        if (f.countdown > 0)
            f.countdown = f.countdown > int32_t(frames) ? f.countdown - int32_t(frames) : 0;
    }
    return 0;
}

// A compressor whose detector listens to a blend of input and sidechain, while the resulting gain
// is applied to the input alone. Without a state or a sidechain buffer the input passes unchanged.
int DuckVolumeProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int n, int)
{
    DuckVolumeState* d = static_cast<DuckVolumeState*>(state->effectData);
    const size_t samples = size_t(frames) * n;
    if (!d || !state->sidechainBuffer)
    {
        if (input != output)
            memcpy(output, input, samples * sizeof(float));
        return 0;
    }
    const float R = float(state->sampleRate);
    // The envelope advances once per interleaved sample, so the times count those: 0.1 s at 48000
    // Hz in stereo is 9600 steps. After that many, about 1% of the gap is left. A time of 0 gives
    // a factor of 1 and an immediate jump.
    const float ta = d->attackTime * R * n, tr = d->releaseTime * R * n;
    const float attack = ta > 0 ? 1.0f - std::pow(0.00999999f, 1.0f / ta) : 1.0f;
    const float release = tr > 0 ? 1.0f - std::pow(0.00999999f, 1.0f / tr) : 1.0f;
    const float makeup = std::pow(10.0f, 0.05f * d->makeupGain);
    // The envelope is a power, hence 0.1 per decibel. T * envelope is 1 at the threshold, and the
    // knee spans K to 1 / K around it: with 10 dB, 0.1 to 10.
    const float T = std::pow(10.0f, -0.1f * d->threshold);
    const float K = std::pow(10.0f, -0.1f * d->knee);
    // Keeps the divisor above 0. With a knee of 0, K is 1 and the two outer cases cover the range
    // between them.
    const float kneeDivisor = d->knee > 0 ? d->knee : 1.0f;
    // A ratio of 2 gives p = -0.25. At 20 dB above the threshold y is 100, and the gain is 100 to
    // the power -0.25, about 0.316 or -10 dB, so half of the excess remains.
    const float p = (1.0f / d->ratio - 1.0f) * 0.5f;
    const float* sidechain = state->sidechainBuffer;
    for (size_t i = 0; i < samples; ++i)
    {
        float x = input[i];
        // A mix of 1 listens to the sidechain alone, a mix of 0 to the input alone.
        float detector = x + (sidechain[i] - x) * d->sidechainMix;
        float q = detector * detector + 1e-11f;
        d->envelope += (q - d->envelope) * (q > d->envelope ? attack : release) + 1e-16f;
        float y = T * d->envelope;
        float gain;
        if (y < K)
            gain = makeup;
        else if (y >= 1.0f / K)
            gain = makeup * std::pow(y, p);
        else
        {
            // w runs from 0 at the knee's lower edge to twice the knee at its upper one. The
            // exponent grows with the square of w, so the curve meets the plain make-up gain at
            // one end and the power law at the other. At the threshold, with a knee of 10 dB and a
            // ratio of 2, w is 10 and the factor beside the make-up gain is about 0.866.
            float w = 10.0f * std::log10(y) + d->knee;
            gain = makeup * std::pow(10.0f, w * w * p * 0.025f / kneeDivisor);
        }
        d->gain = gain;
        output[i] = x * gain;
    }
    return 0;
}

int SendProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int n, int)
{
    const EffectSlot* slot = static_cast<const EffectSlot*>(state->effectData);
    const size_t samples = size_t(frames) * n;
    float* sidechain = state->sidechainBuffer;
    // Read once per block, so a new level starts with the next block and without a ramp. A missing
    // slot sends nothing.
    const float wet = slot ? slot->wetLevel : 0.0f;
    // Adds to the buffer and does not overwrite it, so several sends into one receiver sum up. The
    // group's own sound passes unchanged whatever the level.
    for (size_t i = 0; i < samples; ++i)
    {
        output[i] = input[i];
        if (sidechain)
            sidechain[i] += wet * input[i];
    }
    return 0;
}

// Mixes what the sends put into the buffer with the group's own sound. Without a buffer the input
// passes unchanged.
int ReceiveProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int n, int)
{
    const size_t samples = size_t(frames) * n;
    const float* sidechain = state->sidechainBuffer;
    for (size_t i = 0; i < samples; ++i)
        output[i] = input[i] + (sidechain ? sidechain[i] : 0.0f);
    return 0;
}
