// The adapter between native audio effect definitions (a fixed binary record shared with plug-in
// code) and the kit's DSP units: each definition becomes a unit description whose callbacks
// forward to the definition's, with one state per unit.
#pragma once

#include <atomic>
#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"

struct EffectInstanceState;
typedef int (*EffectCallback)(EffectInstanceState* state);
typedef int (*EffectProcessCallback)(EffectInstanceState* state, float* input, float* output, unsigned int length,
                                     int inChannels, int outChannels);
typedef int (*EffectSetPositionCallback)(EffectInstanceState* state, unsigned int position);
typedef int (*EffectSetFloatParameterCallback)(EffectInstanceState* state, int index, float value);
typedef int (*EffectGetFloatParameterCallback)(EffectInstanceState* state, int index, float* value, char* valueText);

struct NativeEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(NativeEffectParameterDefinition) == 64, "plug-in parameter layout");

enum NativeEffectFlags : uint32_t
{
    kNativeEffectReadsSidechain = 1,
};

struct NativeEffectDefinition
{
    uint32_t structSize;    // 136
    uint32_t parameterSize; // 64
    uint8_t header[12];
    uint32_t parameterCount;
    uint32_t flags;
    uint8_t reserved0[4];
    char name[32];
    EffectCallback create;
    EffectCallback release;
    EffectCallback reset;
    EffectProcessCallback process;
    EffectSetPositionCallback setPosition;
    NativeEffectParameterDefinition* parameters;
    EffectSetFloatParameterCallback setFloatParameter;
    EffectGetFloatParameterCallback getFloatParameter;
    uint8_t reserved1[8];
};
static_assert(sizeof(NativeEffectDefinition) == 136, "plug-in definition layout");

// What every wrapped effect reads of the host: the DSP clock (advanced by the master unit on the
// mixer thread), the flags (bit 0 set, bit 1 the player is paused) and the output rate. Atomic:
// the main thread and the mixer thread both write it.
struct EffectHostInfo
{
    std::atomic<uint64_t> dspClock{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
};
static_assert(sizeof(EffectHostInfo) == 16, "host record layout");
EffectHostInfo& GetEffectHostInfo();

enum EffectStateFlags : uint32_t
{
    kEffectStateHostFlags = 3,
    kEffectStateMuted = 4,
    kEffectStateSidechain = 8,
};

struct EffectDSPDescription;
struct EffectInstanceState
{
    // What the plug-in callbacks see.
    uint32_t structSize; // 64
    uint32_t sampleRate;
    uint64_t currentDSPClock;
    uint64_t previousDSPClock;
    float* sidechainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t reserved0;
    EffectHostInfo* hostInfo;
    uint64_t reserved1;
    // The adapter's own.
    EffectInstanceState* previous;
    EffectInstanceState* next;
    EffectDSPDescription* description;
    AudioKit::DSP* dsp;
};
static_assert(sizeof(EffectInstanceState) == 96, "effect state layout");

struct EffectDSPDescription
{
    AudioKit::DSPDescription kit;
    NativeEffectDefinition definition;
    int32_t referenceCount;
};
static_assert(sizeof(EffectDSPDescription) == 280, "wrapped description layout");

class EffectDefinitionEntry
{
public:
    // The definition is copied; a list of live states is kept when asked.
    EffectDefinitionEntry(const NativeEffectDefinition& definition, bool withInstanceList);
    // A kit unit type instead of a definition; such an entry survives every refresh.
    explicit EffectDefinitionEntry(int builtinType);
    // Releases the unit of every live state (when the entry keeps the list), then its description.
    ~EffectDefinitionEntry();
    EffectDefinitionEntry(const EffectDefinitionEntry&) = delete;
    EffectDefinitionEntry& operator=(const EffectDefinitionEntry&) = delete;

    // A unit on the system, or null; effect data and the sidechain buffer go into its state.
    AudioKit::DSP* CreateDSP(AudioKit::System* system, void* effectData, float* sidechainBuffer);

    const char* GetName() const;
    EffectDSPDescription* GetDescription() const { return m_Description; }
    int GetBuiltinType() const { return m_BuiltinType; }
    bool inUse = true;

private:
    EffectDSPDescription* m_Description = nullptr;
    int m_BuiltinType = 0;
    EffectInstanceState* m_Instances = nullptr; // sentinel of the live states, or null
};

// The entries of the effects every registered plug-in offers, refreshed on each call; null and a
// count of 0 when there are none or audio is disabled.
EffectDefinitionEntry** GetRegisteredEffectDefinitions(int* count);
// Destroys every entry of the list (at exit, and by tests).
void ClearRegisteredEffectDefinitions();
