/*
 * Gives a mixer its runtime on first use and takes it down again, doing nothing while audio is off
 * or no FMOD system exists. Operations that need the runtime go through Ready, which builds it on
 * demand; applying mute, solo and bypass only touches a runtime that is already there. Mute and
 * solo flags are read from the compiled block and turned into one muted state per group, which
 * then decides the channel group that lookups hand out. Mixers can feed groups of other mixers, so
 * connecting or waking one may build the runtimes of those it outputs to.
 */
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <cstring>
#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"

namespace
{
AudioManager* EnabledAudio()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager && !manager->IsAudioDisabled() && manager->GetFMODSystem() ? manager : nullptr;
}

// Audio on and the runtime built; otherwise the operation ends (with its message when the build failed).
bool Ready(AudioMixer& mixer)
{
    if (!EnabledAudio())
        return false;
    if (mixer.EnsureRuntime())
        return true;
    ErrorString("Mixer is not initialized");
    return false;
}
} // namespace

bool AudioMixer::EnsureRuntime()
{
    AudioManager* manager = EnabledAudio();
    if (!manager)
        return false;
    if (m_Runtime)
        return true;
    m_Runtime = AudioMixerRuntime::CreateMemory(m_Constant, manager->GetFMODSystem(), m_Allocator, startSnapshot,
                                                enableSuspend);
    if (!m_Runtime)
        return false;
    // m_Runtime is set before these two calls because each returns early without it.
    ApplyGroupMuteSolo();
    ApplyEffectBypass();
    return true;
}

void AudioMixer::DestroyRuntime()
{
    if (!m_Runtime)
        return;
    // A manager that is already gone gives a null system; the units are still released, but no
    // final kit update runs.
    AudioManager* manager = GetAudioManagerIfExists();
    AudioMixerRuntime::DestroyMemory(m_Runtime, m_Constant, manager ? manager->GetFMODSystem() : nullptr,
                                     m_Allocator);
    m_Runtime = nullptr;
}

void AudioMixer::ApplyGroupMuteSolo()
{
    if (!m_Runtime || !EnabledAudio())
        return;
    const MixerLayout& l = m_Runtime->layout;
    auto record = [&](uint32_t g) { return l.groups + g * 16; };
    auto parentOf = [&](uint32_t g) {
        int32_t parent;
        memcpy(&parent, record(g), 4);
        return parent;
    };
    // The constant's check guarantees every parent chain ends at the master group.
    auto anyInChain = [&](uint32_t g, int flagOffset) {
        for (int32_t a = int32_t(g); a >= 0; a = parentOf(a))
            if (record(a)[flagOffset])
                return true;
        return false;
    };
    bool anySolo = false;
    for (uint32_t g = 0; g < l.groupCount; ++g)
        anySolo |= record(g)[13] != 0;
    for (uint32_t g = 0; g < l.groupCount; ++g)
    {
        // With any solo, a group stays on only if it or an ancestor is soloed, and the mute flags
        // are ignored. With parents -1, 0, 1 and a solo on group 1, groups 1 and 2 stay on and the
        // master is marked muted.
        bool muted = anySolo ? !anyInChain(g, 13) : anyInChain(g, 12);
        AudioMixerRuntime::SetGroupMuted(m_Constant, *m_Runtime, int(g), muted);
    }
    UpdateAudioOutputRouting();
}

void AudioMixer::ApplyEffectBypass()
{
    if (m_Runtime && EnabledAudio())
        AudioMixerRuntime::UpdateBypass(m_Constant, *m_Runtime);
}

void AudioMixer::ConnectToOutput()
{
    if (!Ready(*this))
        return;
    AudioKit::ChannelGroup* target = GetAudioManager().GetChannelGroup_FX_UseVolume();
    if (outputMixer)
    {
        // A chain leading back into this mixer would hang its master group under itself.
        AudioKit::ChannelGroup* group = outputMixer != this ? outputMixer->GetGroupChannelGroup(outputGroup) : nullptr;
        if (group)
            target = group;
        else
            ErrorString(FormatString("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                                     name.c_str())
                            .c_str());
    }
    AudioMixerRuntime::ConnectOutput(m_Constant, *m_Runtime, target);
}

AudioKit::ChannelGroup* AudioMixer::GetGroupChannelGroup(const MixerGroupGUID& guid)
{
    if (!Ready(*this))
        return nullptr;
    return AudioMixerRuntime::GetGroupChannelGroup(m_Constant, *m_Runtime, guid);
}

void AudioMixer::WakeUp()
{
    // Each mixer once: an output chain that loops ends the walk.
    std::vector<AudioMixer*> seen;
    for (AudioMixer* mixer = this; mixer; mixer = mixer->outputMixer)
    {
        for (AudioMixer* visited : seen)
            if (visited == mixer)
                return;
        seen.push_back(mixer);
        if (!Ready(*mixer))
            return;
        AudioMixerRuntime::SetSuspended(*mixer->m_Runtime, false);
    }
}

void AudioMixer::Update(float deltaTime)
{
    if (!Ready(*this))
        return;
    // The level compared with this is built from squared samples, hence 0.1 per decibel rather
    // than 0.05: -80 gives about 1e-8.
    float threshold = enableSuspend ? FastExp2(0.1f * suspendThresholdDecibels * 3.322996f) : 0.0f;
    AudioMixerRuntime::Update(m_Constant, *m_Runtime, GetAudioManager().GetFMODSystem(), deltaTime, threshold);
}

void UpdateAudioOutputRouting()
{
    if (AudioManager* manager = EnabledAudio())
        manager->UpdateOutputRouting();
}
