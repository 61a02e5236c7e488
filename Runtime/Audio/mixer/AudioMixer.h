// A mixer's life with its runtime: built on first use from the compiled constant, torn down with
// the kit, and the groups' mute and solo flags and the effects' bypass applied to it. The mixer
// asset class is not registered in the player, so this holds what the asset would give: the
// constant, the allocator, the start snapshot, the suspend settings and the output group.
#pragma once

#include <string>

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

class AudioMixer
{
public:
    AudioMixer(const AudioMixerConstant& constant, AudioMixerAllocator& allocator)
        : m_Constant(constant), m_Allocator(allocator)
    {
    }
    ~AudioMixer() { DestroyRuntime(); }
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    bool EnsureRuntime();
    void DestroyRuntime();
    void ApplyGroupMuteSolo();
    void ApplyEffectBypass();

    void ConnectToOutput();
    AudioKit::ChannelGroup* GetGroupChannelGroup(const MixerGroupGUID& guid);
    void WakeUp();
    void Update(float deltaTime);

    AudioMixerMemory* GetRuntime() const { return m_Runtime; }
    const AudioMixerConstant& GetConstant() const { return m_Constant; }

    std::string name;
    int32_t startSnapshot = 0;
    bool enableSuspend = false;
    float suspendThresholdDecibels = -80.0f;
    // The output group: a group of another mixer, by GUID; none routes to "FX_UseVol".
    AudioMixer* outputMixer = nullptr;
    MixerGroupGUID outputGroup{};

private:
    AudioMixerConstant m_Constant;
    AudioMixerAllocator& m_Allocator;
    AudioMixerMemory* m_Runtime = nullptr;
};

void UpdateAudioOutputRouting();
