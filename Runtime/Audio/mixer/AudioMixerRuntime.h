// The mixer runtime: from a compiled mixer constant (a position-independent little-endian block)
// it builds one kit channel group per mixer group and one unit per effect, and each frame pushes
// the snapshot values that changed to the kit. The block comes from outside, so every offset and
// count in it is checked against the block before anything is built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"

// A view of the constant's bytes. The reference slots in it are written (resolved addresses).
struct AudioMixerConstant
{
    uint8_t* data = nullptr;
    size_t size = 0;
};

// The asset's allocator: every array of the runtime is a separate allocation through it.
class AudioMixerAllocator
{
public:
    virtual ~AudioMixerAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* pointer) = 0;
};

enum FaderFlags : uint32_t
{
    kFaderApplyGain = 1,
    kFaderMeter = 2,
    kFaderDetectSuspend = 4,
};

struct FaderChannelMeter
{
    float peak, peakHold, rms, rmsHold;
    int32_t peakHoldCounter, rmsHoldCounter;
};

struct FaderState
{
    float targetGain;
    float currentGain;
    float rmsCoefficient;
    float peakDecay;
    float holdRelease;
    float level;
    int32_t holdLength;
    uint32_t flags;
    int32_t countdown;
    FaderChannelMeter channels[8];
    float peak, peakHold, rms, rmsHold;
};

struct DuckVolumeState
{
    float envelope;
    float gain;
    float threshold, ratio, attackTime, releaseTime, makeupGain, knee, sidechainMix;
};

struct EffectSlot
{
    AudioKit::DSP* dsp;
    AudioKit::DSPConnection* wetConnection;
    AudioKit::DSPConnection* dryConnection;
    float wetLevel;
    float* sidechain;
    // The bypass the unit was last given by the runtime (0 before any): an unchanged one is not sent again.
    uint8_t bypassSent;
    // The record's fields a frame reads, decoded once when the unit is made.
    int32_t wetIndex;
    int32_t linked;
    uint32_t parameterCount;
    const uint8_t* parameters;
};

// The checked layout of a constant: addresses inside its block.
struct MixerLayout
{
    uint32_t groupCount;
    const uint8_t* groups;   // 16 bytes each
    const uint8_t* guids;    // 16 bytes each
    uint32_t effectCount;
    const uint8_t* effects;  // 48 bytes each
    uint32_t sidechainCount;
    uint32_t snapshotCount;
    const uint8_t* snapshots; // 64 bytes each
    uint32_t valueCount;
    const char* groupNames;
    const char* pluginNames;
    uint32_t exposedCount;
    const uint8_t* exposed;
};

// A frame's kit writes, laid out when the units are made: which values feed which targets and
// where the kit keeps each target's value, so an update stores the values that pass the kit's
// check there under its lock. The rest (refused values, user units' parameters, bypasses) go
// through the lists, long enough for every write a frame can make, in one call. One allocation.
struct MixerSends
{
    struct Pitch
    {
        AudioKit::ChannelGroup* group;
        float* slot;
        uint32_t value;
    };
    struct Wet
    {
        float* wetSlot;
        float* drySlot;
        uint32_t effect;
        uint32_t value;
    };
    struct Parameter
    {
        AudioKit::DSP* unit;
        float* slot; // null: through the unit's setter
        int32_t index;
        uint32_t value;
    };
    uint32_t pitchCount, wetCount, parameterCount;
    Pitch* pitches;
    Wet* wets;
    Parameter* parameters;
    AudioKit::PitchWrite* pitchWrites;         // pitchCount
    AudioKit::MixWrite* mixWrites;             // 2 * wetCount
    AudioKit::BypassWrite* bypassWrites;       // wetCount
    AudioKit::ParameterWrite* parameterWrites; // parameterCount
    AudioKit::Result* mixResults;
    AudioKit::Result* parameterResults;
};

struct AudioMixerMemory
{
    AudioKit::ChannelGroup** groups;
    AudioKit::DSP** vuUnits;
    FaderState* embeddedFaders;
    FaderState* vuFaders;
    EffectSlot* effects;
    uint64_t valueCount;
    float* startValues;
    float* currentValues;
    float* lastValues;
    uint8_t* changed;
    float* exposedValues;
    float transitionFraction;
    float transitionTime;
    float* manualTargetValues;
    bool manualBlend;
    int32_t snapshotIndex;
    uint8_t* muted;
    AudioKit::ChannelGroup* muteGroup;
    float* sidechainMemory;
    const AudioMixerConstant* constant;
    MixerLayout layout;
    MixerSends* sends;
};

struct MixerGroupGUID
{
    uint32_t words[4];
};

class EffectDefinitionEntry;

namespace AudioMixerRuntime
{
// Checks every offset, count and index of the block; false with a short reason when one is bad.
bool CheckConstant(const AudioMixerConstant& constant, MixerLayout& layout, const char** reason);

// Null (after one logged error) when the constant is malformed.
AudioMixerMemory* CreateMemory(const AudioMixerConstant& constant, AudioKit::System* system,
                               AudioMixerAllocator& allocator, int32_t startSnapshot, bool suspend);
void Update(const AudioMixerConstant& constant, AudioMixerMemory& memory, AudioKit::System* system, float deltaTime,
            float suspendThreshold);
void DestroyMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, AudioKit::System* system,
                   AudioMixerAllocator& allocator);
void SetSuspended(AudioMixerMemory& memory, bool suspend);
bool IsAnyChannelPlaying(AudioKit::ChannelGroup* group);
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
void SetGroupMuted(const AudioMixerConstant& constant, AudioMixerMemory& memory, int group, bool muted);
int FindGroupIndex(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const MixerGroupGUID& guid);
AudioKit::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory,
                                             const MixerGroupGUID& guid);
void ConnectOutput(const AudioMixerConstant& constant, AudioMixerMemory& memory, AudioKit::ChannelGroup* output);
} // namespace AudioMixerRuntime

EffectDefinitionEntry* FindPluginEffect(const MixerLayout& layout, int effectType);

float FastExp2(float x);
float DecibelToLinear(float decibels);
float SmoothingCoefficient(float a, float n);

// Effect processing on the kit's mixer thread.
struct EffectInstanceState;
int FaderProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int inChannels,
                 int outChannels);
int DuckVolumeProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int inChannels,
                      int outChannels);
int SendProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int inChannels,
                int outChannels);
int ReceiveProcess(EffectInstanceState* state, float* input, float* output, unsigned int frames, int inChannels,
                   int outChannels);
