// DSP units, their connections and the pull of one block through the graph.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
// Single precision suffices here: the oscillator widens it to double before multiplying by the
// phase, and the filters need it only for a coefficient.
const float kPi = 3.14159265358979f;

// Float capacity of one unit buffer. It is sized for the largest channel count rather than the
// current one, so a block of 1024 frames at two output channels touches 2048 floats at the front
// and leaves the rest idle. ProcessUnit must not be asked for more frames than blockLength.
uint32_t BlockFloats(System::Impl* system)
{
    return system->blockLength * uint32_t(kMaxOutputChannels);
}

// Frees the memory only. The connection must already be out of both end units' lists, as
// DisconnectUnits arranges, or they would keep a dangling pointer.
void FreeConnection(DSPConnection::Impl* connection)
{
    KitDelete(connection, kMemoryNormal);
}

// Removes every element equal to value and does nothing if there is none. The value is taken by
// copy, so passing an element of the same vector stays correct while remove shifts the contents.
template<class Vector, class T>
void EraseValue(Vector& vector, T value)
{
    vector.erase(std::remove(vector.begin(), vector.end(), value), vector.end());
}

// Runs one built-in effect over interleaved samples, reading in and writing out. Phase, filter
// state and echo ring live in the unit and carry on from block to block, so the sound has no seam
// at block borders.
void ProcessBuiltin(DSP::Impl* unit, const float* in, float* out, uint32_t length, int channels)
{
    const size_t count = size_t(length) * size_t(channels);
    const float rate = float(unit->system->rate);
    switch (unit->type)
    {
    case kDSPTypeOscillator:
    {
        // Phase is counted in cycles, not radians. At 220 Hz and a rate of 48000 the step is about
        // 0.00458, so one cycle takes about 218 frames.
        const double step = double(unit->parameters[1]) / double(rate);
        for (uint32_t f = 0; f < length; ++f)
        {
            // Parameter 0 picks the waveform: 1 or more gives a square wave that is high for the
            // first half of the cycle, anything lower gives a sine. The input is ignored.
            float v = unit->parameters[0] >= 1.0f ? (unit->phase < 0.5 ? 1.0f : -1.0f)
                                                  : std::sin(float(2.0 * double(kPi) * unit->phase));
            for (int c = 0; c < channels; ++c)
                out[size_t(f) * size_t(channels) + size_t(c)] = v;
            unit->phase += step;
            // Keeps the phase within one cycle so precision does not decay over a long run. Using
            // floor also wraps correctly when a negative frequency drives the phase below zero.
            unit->phase -= std::floor(unit->phase);
        }
        break;
    }
    case kDSPTypeLowPass:
    case kDSPTypeHighPass:
    {
        // One pole: y += a (x - y); the high pass keeps what the low pass removes.
        const float cutoff = std::clamp(unit->parameters[0], 10.0f, rate * 0.5f);
        // The cutoff clamp keeps a above 0 and at most about 0.957, reached at half the rate, so
        // the filter cannot overshoot. For 5000 Hz at 48000 the exponent is about -0.654 and a is
        // about 0.48.
        const float a = 1.0f - std::exp(-2.0f * kPi * cutoff / rate);
        for (uint32_t f = 0; f < length; ++f)
            for (int c = 0; c < channels; ++c)
            {
                const size_t i = size_t(f) * size_t(channels) + size_t(c);
                // Each channel has its own state, held by reference so the update survives into
                // the next block.
                float& y = unit->filterState[c];
                y += a * (in[i] - y);
                out[i] = unit->type == kDSPTypeLowPass ? y : in[i] - y;
            }
        break;
    }
    case kDSPTypeEcho:
    {
        // Milliseconds become whole frames: 500 ms at 48000 gives 24000. The lower clamp of 1 ms
        // keeps the ring from being empty at ordinary rates.
        const uint32_t delay = uint32_t(std::clamp(unit->parameters[0], 1.0f, 5000.0f) * rate / 1000.0f);
        // The ring is built on first use and rebuilt whenever the delay changes, which discards
        // echoes still waiting in the old one.
        if (unit->echo == nullptr || unit->echoFrames != delay)
        {
            KitFree(unit->echo, kMemoryDSPBuffer, "echo");
            unit->echo = static_cast<float*>(KitAlloc(size_t(delay) * size_t(channels) * sizeof(float), kMemoryDSPBuffer, "echo"));
            if (unit->echo == nullptr)
            {
                // Without a ring the input passes through unchanged. Since echo stays null, the
                // next block tries the allocation again.
                memcpy(out, in, count * sizeof(float));
                return;
            }
            memset(unit->echo, 0, size_t(delay) * size_t(channels) * sizeof(float));
            unit->echoFrames = delay;
            unit->echoPosition = 0;
        }
        const float decay = unit->parameters[1], dry = unit->parameters[3], wet = unit->parameters[4];
        for (uint32_t f = 0; f < length; ++f)
        {
            // The slot about to be overwritten was written exactly echoFrames frames ago, so it
            // holds the delayed sample.
            float* tap = unit->echo + size_t(unit->echoPosition) * size_t(channels);
            for (int c = 0; c < channels; ++c)
            {
                const size_t i = size_t(f) * size_t(channels) + size_t(c);
                const float delayed = tap[c];
                out[i] = in[i] * dry + delayed * wet;
                // The tap must be read before this store. With the defaults (decay 0.5, dry 1, wet
                // 1) a single sample of 1.0 comes out as 1.0 at once, 1.0 after one delay, then
                // 0.5, then 0.25.
                tap[c] = in[i] + delayed * decay;
            }
            if (++unit->echoPosition == unit->echoFrames)
                unit->echoPosition = 0;
        }
        break;
    }
    default:
        memcpy(out, in, count * sizeof(float));
        break;
    }
}

// Must agree with the indices ProcessBuiltin reads: for the echo, 0 is the delay in milliseconds,
// 1 the decay, 3 the dry level and 4 the wet level.
void SetBuiltinDefaults(DSP::Impl* unit)
{
    switch (unit->type)
    {
    case kDSPTypeOscillator:
        unit->parameters[0] = 0.0f;
        unit->parameters[1] = 220.0f;
        break;
    case kDSPTypeLowPass: unit->parameters[0] = 5000.0f; break;
    case kDSPTypeHighPass: unit->parameters[0] = 5000.0f; break;
    case kDSPTypeEcho:
        unit->parameters[0] = 500.0f;
        unit->parameters[1] = 0.5f;
        unit->parameters[2] = 0.0f;
        unit->parameters[3] = 1.0f;
        unit->parameters[4] = 1.0f;
        break;
    default: break;
    }
}

// Upper bound for the index checks on built-in parameters. A type that returns 0 rejects every
// index, so a new effect needs an entry here before its parameters can be reached.
int BuiltinParameterCount(int type)
{
    switch (type)
    {
    case kDSPTypeOscillator: return 2;
    case kDSPTypeLowPass:
    case kDSPTypeHighPass: return 1;
    case kDSPTypeEcho: return 5;
    default: return 0;
    }
}

const char* BuiltinName(int type)
{
    switch (type)
    {
    case kDSPTypeMixer: return "Mixer";
    case kDSPTypeOscillator: return "Oscillator";
    case kDSPTypeLowPass: return "Lowpass";
    case kDSPTypeHighPass: return "Highpass";
    case kDSPTypeEcho: return "Echo";
    case kDSPTypeSFXReverb: return "SFX Reverb";
    default: return "";
    }
}
} // namespace

// Builds a unit and registers it with the system, or returns null with nothing left behind. The
// description is copied member by member, so a paramDesc table it points to must outlive the unit.
DSP::Impl* NewUnit(System::Impl* system, DSPRole role, int type, const DSPDescription* description)
{
    DSP::Impl* unit = KitNew<DSP::Impl>(kMemoryNormal);
    if (unit == nullptr)
        return nullptr;
    unit->system = system;
    unit->role = role;
    unit->type = type;
    // Lets a user callback, which receives only the state, be tied back to its unit.
    unit->state.instance = unit;
    if (description)
        unit->description = *description;
    else if (role == kRoleGroupHead)
        strcpy(unit->description.name, "ChannelGroup");
    else if (role == kRoleSoundcard)
        strcpy(unit->description.name, "Soundcard Unit");
    else
        strncpy(unit->description.name, BuiltinName(type), sizeof(unit->description.name) - 1);
    unit->buffer = static_cast<float*>(KitAlloc(BlockFloats(system) * sizeof(float), kMemoryDSPBuffer, "unit"));
    unit->scratch = static_cast<float*>(KitAlloc(BlockFloats(system) * sizeof(float), kMemoryDSPBuffer, "unit"));
    if (unit->buffer == nullptr || unit->scratch == nullptr)
    {
        // One of the two allocations may have succeeded, so both pointers are handed back,
        // whichever is null.
        KitFree(unit->buffer, kMemoryDSPBuffer, "unit");
        KitFree(unit->scratch, kMemoryDSPBuffer, "unit");
        KitDelete(unit, kMemoryNormal);
        return nullptr;
    }
    memset(unit->buffer, 0, BlockFloats(system) * sizeof(float));
    // Until the first block is processed, the result points at the zeroed buffer, so reading it
    // gives silence.
    unit->result = unit->buffer;
    if (role == kRoleBuiltin)
        SetBuiltinDefaults(unit);
    // Registration comes last, so a unit that failed to allocate never appears in the system's
    // list.
    system->units.push_back(unit);
    return unit;
}

// Linear search of the system's live units. Null and units of another system give false.
bool IsUnitOf(System::Impl* system, DSP* dsp)
{
    return dsp != nullptr && std::find(system->units.begin(), system->units.end(), ImplOf(dsp)) != system->units.end();
}

// Links input into output and records the connection in both units' lists, which must always
// mirror each other. Linking the same pair twice is allowed and makes two connections, so that
// input is then summed twice. A unit cannot feed itself directly.
Result ConnectUnits(DSP::Impl* output, DSP::Impl* input, DSPConnection::Impl** connection)
{
    if (output == input)
        return kErrDSPConnection;
    DSPConnection::Impl* made = KitNew<DSPConnection::Impl>(kMemoryNormal);
    if (made == nullptr)
        return kErrMemory;
    made->input = input;
    made->output = output;
    output->inputs.push_back(made);
    input->outputs.push_back(made);
    if (connection)
        *connection = made;
    return kOK;
}

// Removes all connections from input to output, including duplicates, and frees them, so
// DSPConnection handles to them end here. Links in the opposite direction stay.
void DisconnectUnits(DSP::Impl* output, DSP::Impl* input)
{
    for (size_t i = 0; i < output->inputs.size();)
    {
        DSPConnection::Impl* connection = output->inputs[i];
        if (connection->input != input)
        {
            ++i;
            continue;
        }
        // The index is not advanced after an erase, because the next connection has just moved
        // into this slot.
        output->inputs.erase(output->inputs.begin() + long(i));
        EraseValue(input->outputs, connection);
        FreeConnection(connection);
    }
}

// Each pass removes at least the last connection, and possibly its duplicates, so the loops end.
// Working from the back and re-reading the list avoids holding an iterator across the erase.
void DisconnectAllOf(DSP::Impl* unit, bool inputs, bool outputs)
{
    while (inputs && !unit->inputs.empty())
        DisconnectUnits(unit, unit->inputs.back()->input);
    while (outputs && !unit->outputs.empty())
        DisconnectUnits(unit->outputs.back()->output, unit);
}

// Takes the unit out of its group's chain and bridges the gap, so the signal still flows. If A and
// B feed the unit and it feeds C, the result is A to C and B to C. The bridging connections are
// new, so mixes set on the old ones are not carried over.
void RemoveFromChain(DSP::Impl* unit)
{
    if (ChannelGroup::Impl* group = unit->group)
    {
        auto where = std::find(group->chain.begin(), group->chain.end(), unit);
        if (where != group->chain.end())
            group->chain.erase(where);
        unit->group = nullptr;
    }
    // Every unit that fed it now feeds every unit it fed.
    KitVector<DSP::Impl*> feeders, fed;
    // The neighbours are copied first because disconnecting destroys the lists they are read from.
    for (DSPConnection::Impl* c : unit->inputs)
        feeders.push_back(c->input);
    for (DSPConnection::Impl* c : unit->outputs)
        fed.push_back(c->output);
    DisconnectAllOf(unit, true, true);
    for (DSP::Impl* output : fed)
        for (DSP::Impl* input : feeders)
            ConnectUnits(output, input, nullptr);
}

// Order matters: the channel is stopped while the unit is still whole, then the unit leaves the
// graph, then user code releases its own state, and only after that are the buffers freed. The
// caller must hold the system lock.
void DestroyUnit(DSP::Impl* unit)
{
    System::Impl* system = unit->system;
    if (unit->sourceOf)
        StopChannel(unit->sourceOf);
    if (unit->role == kRoleUser || unit->role == kRoleBuiltin)
        RemoveFromChain(unit);
    // Covers group heads and the soundcard unit, which skip the bridging above. For the other
    // roles the lists are normally empty by now.
    DisconnectAllOf(unit, true, true);
    if (unit->role == kRoleUser && unit->description.release)
        unit->description.release(&unit->state);
    EraseValue(system->units, unit);
    KitFree(unit->buffer, kMemoryDSPBuffer, "unit");
    KitFree(unit->scratch, kMemoryDSPBuffer, "unit");
    KitFree(unit->echo, kMemoryDSPBuffer, "echo");
    KitDelete(unit, kMemoryNormal);
}

// Pulls one block through the graph by recursing into the inputs, and returns a pointer to the
// unit's own scratch or buffer. The samples stay valid until the unit is processed for another
// block.
float* ProcessUnit(DSP::Impl* unit, uint32_t length)
{
    System::Impl* system = unit->system;
    // A unit feeding several outputs is rendered once per block and its result shared; otherwise
    // its phase or echo would advance twice.
    if (unit->processedBlock == system->block)
        return unit->result;
    // Marked before the recursion below, so a loop in the graph ends here: the unit met a second
    // time returns its current result instead of recursing forever.
    unit->processedBlock = system->block;
    const int channels = system->outputChannels;
    const size_t count = size_t(length) * size_t(channels);
    // An inactive unit is silent and does not pull its inputs, so units reachable only through it
    // stand still.
    if (!unit->active)
    {
        memset(unit->buffer, 0, count * sizeof(float));
        unit->result = unit->buffer;
        return unit->result;
    }
    float* in = unit->scratch;
    memset(in, 0, count * sizeof(float));
    // The group's own channels go into the cleared scratch first, and the connected inputs are
    // added on top, so the group gain below scales both.
    if (unit->role == kRoleGroupHead)
        RenderGroupChannels(unit->group, in, length);
    for (DSPConnection::Impl* connection : unit->inputs)
    {
        // The input is processed even when its mix is 0, so its oscillators and echoes keep time
        // while muted.
        const float* source = ProcessUnit(connection->input, length);
        const float mix = connection->mix;
        if (mix == 1.0f)
            for (size_t i = 0; i < count; ++i)
                in[i] += source[i];
        else if (mix != 0.0f)
            for (size_t i = 0; i < count; ++i)
                in[i] += source[i] * mix;
    }
    if (unit->role == kRoleGroupHead)
    {
        ChannelGroup::Impl* group = unit->group;
        // For example, volume 0.5 and level 0.8 give a gain of 0.4; mute overrides both.
        const float gain = group->mute ? 0.0f : group->volume * group->level;
        if (gain != 1.0f)
            for (size_t i = 0; i < count; ++i)
                in[i] *= gain;
    }
    unit->result = in;
    // Bypass skips only the effect. Inputs were still pulled and group gain applied, so the mixed
    // signal passes on.
    if (unit->bypass)
        return unit->result;
    if (unit->role == kRoleUser && unit->description.read)
    {
        // If the callback reports an error its output is ignored and the result stays on the mixed
        // input.
        if (unit->description.read(&unit->state, in, unit->buffer, length, channels, channels) == kOK)
            unit->result = unit->buffer;
    }
    else if (unit->role == kRoleBuiltin && unit->type != kDSPTypeMixer && unit->type != kDSPTypeSFXReverb)
    {
        ProcessBuiltin(unit, in, unit->buffer, length, channels);
        unit->result = unit->buffer;
    }
    return unit->result;
}

// ---- DSP

Result DSP::release()
{
    Impl* unit = ImplOf(this);
    // The lock belongs to the system, not the unit, so it still exists when the guard lets go
    // after the unit is destroyed.
    KitLock lock(unit->system->lock);
    if (unit->role != kRoleUser && unit->role != kRoleBuiltin)
        return kErrInvalidParam;
    DestroyUnit(unit);
    return kOK;
}

Result DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = ImplOf(this)->system->owner;
    return kOK;
}

// On a failed link the caller's connection pointer is set to null; when the input is not a unit of
// this system it is left untouched.
Result DSP::addInput(DSP* input, DSPConnection** connection)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (!IsUnitOf(unit->system, input))
        return kErrInvalidParam;
    DSPConnection::Impl* made = nullptr;
    Result result = ConnectUnits(unit, ImplOf(input), &made);
    if (connection)
        *connection = made;
    return result;
}

// Cuts the link in both directions, so it does not matter which of the two units feeds the other.
Result DSP::disconnectFrom(DSP* target)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (!IsUnitOf(unit->system, target))
        return kErrInvalidParam;
    DisconnectUnits(unit, ImplOf(target));
    DisconnectUnits(ImplOf(target), unit);
    return kOK;
}

// Unlike remove, this does not join the neighbours to each other, so the signal path through the
// unit is broken.
Result DSP::disconnectAll(bool inputs, bool outputs)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    DisconnectAllOf(unit, inputs, outputs);
    return kOK;
}

// The unit leaves the graph but stays allocated and registered, so it can be connected again.
Result DSP::remove()
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (unit->role != kRoleUser && unit->role != kRoleBuiltin)
        return kErrInvalidParam;
    RemoveFromChain(unit);
    return kOK;
}

Result DSP::getNumInputs(int* count)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (count == nullptr)
        return kErrInvalidParam;
    *count = int(unit->inputs.size());
    return kOK;
}

Result DSP::getNumOutputs(int* count)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (count == nullptr)
        return kErrInvalidParam;
    *count = int(unit->outputs.size());
    return kOK;
}

// Indices follow the order of connection and shift down when an earlier one is removed. Either out
// pointer may be null.
Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (index < 0 || size_t(index) >= unit->inputs.size())
        return kErrInvalidParam;
    if (input)
        *input = unit->inputs[size_t(index)]->input;
    if (connection)
        *connection = unit->inputs[size_t(index)];
    return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (index < 0 || size_t(index) >= unit->outputs.size())
        return kErrInvalidParam;
    if (output)
        *output = unit->outputs[size_t(index)]->output;
    if (connection)
        *connection = unit->outputs[size_t(index)];
    return kOK;
}

Result DSP::setActive(bool active)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    unit->active = active;
    return kOK;
}

Result DSP::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    *active = unit->active;
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    unit->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    *bypass = unit->bypass;
    return kOK;
}

namespace
{
// Shared by setParameter and applyValues, both of which hold the lock. Built-in values are stored
// as given and limited only when used: a cutoff of 5 reads back as 5 while the filter runs at 10.
Result SetUnitParameter(DSP::Impl* unit, int index, float value)
{
    // A NaN reaching the filter state or echo ring would feed back into itself and persist until a
    // reset.
    if (!std::isfinite(value))
        return kErrInvalidFloat;
    if (unit->role == kRoleUser)
    {
        if (index < 0 || index >= unit->description.numParameters)
            return kErrInvalidParam;
        if (unit->description.paramDesc)
        {
            const DSPParameterDesc& desc = unit->description.paramDesc[index];
            // With a declared range of 0 to 1, a value of 3 reaches the callback as 1.
            value = std::clamp(value, desc.min, desc.max);
        }
        return unit->description.setParameter ? unit->description.setParameter(&unit->state, index, value) : kOK;
    }
    if (index < 0 || index >= BuiltinParameterCount(unit->type))
        return kErrInvalidParam;
    unit->parameters[index] = value;
    return kOK;
}

} // namespace

Result DSP::setParameter(int index, float value)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    return SetUnitParameter(unit, index, value);
}

// Applies many writes under one lock. A bad entry is skipped and the rest still apply; the return
// value is the first error in the order pitches, mixes, bypasses, parameters. Handles are
// dereferenced without a null check, so each must refer to a live object.
Result System::applyValues(const ValueBatch& batch)
{
    KitLock lock(m_Impl->lock);
    // The lists by value: the stores below could otherwise alias the counts and pointers.
    const ValueBatch b = batch;
    Result first = kOK;
    for (unsigned i = 0; i < b.pitchCount; ++i)
    {
        const float pitch = b.pitches[i].pitch;
        if (std::isfinite(pitch) && pitch >= 0.0f)
            ImplOf(b.pitches[i].group)->pitch = pitch;
        else if (first == kOK)
            first = kErrInvalidParam;
    }
    for (unsigned i = 0; i < b.mixCount; ++i)
    {
        const MixWrite write = b.mixes[i];
        Result result = kOK;
        if (std::isfinite(write.mix))
            ImplOf(write.connection)->mix = write.mix;
        else
            result = kErrInvalidFloat;
        // Per-entry results are optional; when present, the array needs one element for each
        // write, successes included.
        if (b.mixResults)
            b.mixResults[i] = result;
        if (result != kOK && first == kOK)
            first = result;
    }
    for (unsigned i = 0; i < b.bypassCount; ++i)
        ImplOf(b.bypasses[i].unit)->bypass = b.bypasses[i].bypass;
    for (unsigned i = 0; i < b.parameterCount; ++i)
    {
        const ParameterWrite write = b.parameters[i];
        const Result result = SetUnitParameter(ImplOf(write.unit), write.index, write.value);
        if (b.parameterResults)
            b.parameterResults[i] = result;
        if (result != kOK && first == kOK)
            first = result;
    }
    return first;
}

// Gives the address of the stored value itself, so the pointer is good only while the group
// exists.
float* System::pitchSlot(ChannelGroup* group)
{
    return group ? &ImplOf(group)->pitch : nullptr;
}

float* System::mixSlot(DSPConnection* connection)
{
    return connection ? &ImplOf(connection)->mix : nullptr;
}

// User units have no slot because their values sit behind callbacks. A built-in slot is bounded by
// the same count as setParameter.
float* System::parameterSlot(DSP* unit, int index)
{
    if (!unit)
        return nullptr;
    DSP::Impl* impl = ImplOf(unit);
    if (impl->role == kRoleUser || index < 0 || index >= BuiltinParameterCount(impl->type))
        return nullptr;
    return &impl->parameters[index];
}

Result DSP::getParameter(int index, float* value, char* valueText, int valueTextLength)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    if (unit->role == kRoleUser)
    {
        if (index < 0 || index >= unit->description.numParameters)
            return kErrInvalidParam;
        // The callback writes into this fixed zeroed buffer, and the caller's own length is
        // applied afterwards.
        char text[32] = {};
        float stored = 0.0f;
        Result result = unit->description.getParameter ? unit->description.getParameter(&unit->state, index, &stored, text) : kOK;
        if (value)
            *value = stored;
        if (valueText && valueTextLength > 0)
        {
            strncpy(valueText, text, size_t(valueTextLength) - 1);
            // strncpy adds no terminator when the text fills the space. With a length of 4,
            // "12345" becomes "123".
            valueText[valueTextLength - 1] = 0;
        }
        return result;
    }
    if (index < 0 || index >= BuiltinParameterCount(unit->type))
        return kErrInvalidParam;
    if (value)
        *value = unit->parameters[index];
    // Built-in parameters have no text form, so the caller gets an empty string.
    if (valueText && valueTextLength > 0)
        valueText[0] = 0;
    return kOK;
}

Result DSP::getNumParameters(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    Impl* unit = ImplOf(this);
    *count = unit->role == kRoleUser ? unit->description.numParameters : BuiltinParameterCount(unit->type);
    return kOK;
}

// Works only for user units that supply a parameter table. Every out pointer is optional.
Result DSP::getParameterInfo(int index, char* name, char* label, char* description, int descriptionLength,
                             float* min, float* max)
{
    Impl* unit = ImplOf(this);
    if (unit->role != kRoleUser || index < 0 || index >= unit->description.numParameters ||
        unit->description.paramDesc == nullptr)
        return kErrInvalidParam;
    const DSPParameterDesc& desc = unit->description.paramDesc[index];
    if (name)
    {
        // Copies the whole fixed array, so the caller's name buffer must be at least as large as
        // the descriptor's field; the same holds for label. Only description takes a length.
        memcpy(name, desc.name, sizeof(desc.name));
        name[sizeof(desc.name) - 1] = 0;
    }
    if (label)
    {
        memcpy(label, desc.label, sizeof(desc.label));
        label[sizeof(desc.label) - 1] = 0;
    }
    if (description && descriptionLength > 0)
    {
        strncpy(description, desc.description ? desc.description : "", size_t(descriptionLength) - 1);
        description[descriptionLength - 1] = 0;
    }
    if (min)
        *min = desc.min;
    if (max)
        *max = desc.max;
    return kOK;
}

Result DSP::getInfo(char* name, unsigned int* version, int* channels, int* configWidth, int* configHeight)
{
    Impl* unit = ImplOf(this);
    if (name)
    {
        // The caller's name buffer must hold 32 bytes, terminator included.
        memcpy(name, unit->description.name, 32);
        name[31] = 0;
    }
    if (version)
        *version = unit->description.version;
    if (channels)
        *channels = unit->description.channels;
    if (configWidth)
        *configWidth = unit->description.configWidth;
    if (configHeight)
        *configHeight = unit->description.configHeight;
    return kOK;
}

Result DSP::getType(int* type)
{
    if (type == nullptr)
        return kErrInvalidParam;
    *type = ImplOf(this)->type;
    return kOK;
}

// Clears the running state but keeps the parameters. The echo position can stay where it is,
// because a ring full of zeros sounds the same from any slot.
Result DSP::reset()
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    memset(unit->filterState, 0, sizeof(unit->filterState));
    unit->phase = 0.0;
    if (unit->echo)
        memset(unit->echo, 0, size_t(unit->echoFrames) * size_t(unit->system->outputChannels) * sizeof(float));
    if (unit->role == kRoleUser && unit->description.reset)
        return unit->description.reset(&unit->state);
    return kOK;
}

Result DSP::setUserData(void* data)
{
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    unit->userData = data;
    return kOK;
}

Result DSP::getUserData(void** data)
{
    if (data == nullptr)
        return kErrInvalidParam;
    Impl* unit = ImplOf(this);
    KitLock lock(unit->system->lock);
    *data = unit->userData;
    return kOK;
}

// ---- DSPConnection

Result DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return kErrInvalidParam;
    *input = ImplOf(this)->input;
    return kOK;
}

Result DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    *output = ImplOf(this)->output;
    return kOK;
}

// Any finite value is accepted: above 1 amplifies, and a negative one inverts the signal. The lock
// is reached through the output unit, since a connection holds no system of its own here.
Result DSPConnection::setMix(float volume)
{
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    Impl* connection = ImplOf(this);
    KitLock lock(connection->output->system->lock);
    connection->mix = volume;
    return kOK;
}

Result DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = ImplOf(this)->mix;
    return kOK;
}

} // namespace AudioKit
