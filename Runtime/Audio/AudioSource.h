// AudioSource (class 82): makes sound at its object's position. It plays its clip (or, without
// one, a script filter's unit) on one main channel and further clips once each on one-shot
// channels, all under its own dry and wet channel groups; it keeps the channels' 3D attributes
// in step with its transform and gives the kit the distance gain of its rolloff.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Serialize/MathTransfers.h"

// Names the stored mixer-group reference; the mixer's groups are not among the linked classes.
struct AudioMixerGroupReference
{
    static const char* GetClassStringStatic() { return "AudioMixerGroup"; }
    static int GetClassIDStatic() { return 243; }
};

class AudioSource : public AudioBehaviour
{
    VELTO_DECLARE_OBJECT_CLASS(AudioSource, 82, AudioBehaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    enum RolloffMode
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    struct OneShot : ListElement
    {
        SoundChannel channel;
    };

    explicit AudioSource(MemoryLabel label);
    ~AudioSource() override;

    static void InitializeClass();
    // Leaves the engine's source lists on the main thread: the memory may go later, on the
    // batch-delete thread, while the main thread walks them.
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void Play(double delay = 0.0);
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const { return m_AudioClip; }

    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPriority(int priority);
    int GetPriority() const { return m_Priority; }
    void SetDopplerLevel(float level);
    float GetDopplerLevel() const { return m_DopplerLevel; }
    void SetMinDistance(float distance);
    float GetMinDistance() const { return m_MinDistance; }
    void SetMaxDistance(float distance);
    float GetMaxDistance() const { return m_MaxDistance; }
    void SetPan(float pan);
    float GetPan() const { return m_Pan2D; }
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    void SetMute(bool mute);
    bool GetMute() const { return m_Mute; }
    void SetConeInsideAngle(float angle);
    void SetConeOutsideAngle(float angle);
    void SetConeOutsideVolume(float volume);
    void SetBypassEffects(bool bypass);
    void SetBypassListenerEffects(bool bypass);
    void SetBypassReverbZones(bool bypass) { m_BypassReverbZones = bypass; }
    void SetIgnoreListenerVolume(bool ignore);
    void SetIgnoreListenerPause(bool ignore);
    void SetRolloffMode(int mode) { m_RolloffMode = mode; }
    int GetRolloffMode() const { return m_RolloffMode; }

    void ApplyParameters();
    void UpdatePauseState();
    void OnChannelDestroyed(SoundChannel::SharedData* channel);
    void NoteChannelsChanged() { m_SpatialChannelsStale = true; }
    void Cleanup();
    void CreateGroups();
    void SetupGroups();
    bool GetFilterDSPs(bool create, AudioKit::DSP** units, int maxUnits, int* count);
    void ApplyFilters();
    void ScheduleStart(uint64_t dspClock);

    // What every channel of the source is given in one spatial update: worked out once per source.
    typedef SoundChannelInstance::SpatialValues SpatialValues;
    void UpdateAllChannels();
    bool UpdateChannelAttributes(SoundChannel& channel);
    bool ComputeSpatialValues(SpatialValues& values, Vector3f& position);
    static bool ApplySpatialValues(SoundChannel& channel, const SpatialValues& values);
    // The gain at a distance with the audio manager's rolloff scale, or with the given one.
    float GetRolloffAttenuation(float distance);
    float GetRolloffAttenuation(float distance, float rolloffScale);
    static float RolloffCallback(AudioKit::Channel* channel, float distance);
    static int ReverbRoomFromMix(float mix);
    // The rolloff curve version-1 data is given (rolloff factor, min and max volume).
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    const ListHead& GetOneShots() const { return m_OneShots; }
    AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    bool IsUserPaused() const { return m_UserPaused; }
    bool HasScheduledStartDelay() const { return m_HasScheduledStartDelay; }
    bool NeedsLegacy3DUpgrade() const { return m_NeedsLegacy3DUpgrade; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }

    PPtr<AudioMixerGroupReference> m_OutputAudioMixerGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake;
    float m_Volume;
    float m_Pitch;
    bool m_Loop;
    bool m_Mute;
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    int32_t m_RolloffMode;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

private:
    void ForEachChannel(void (*apply)(SoundChannelInstance& channel, AudioSource& source));
    void ApplyCone();
    void StopChannelOf(SoundChannel& channel);
    bool PlayFilterDSP();
    void StartMainChannel();
    template<class TransferFunction>
    void TransferVersionOne(TransferFunction& transfer);
    void ScaleCurveTimes(float factor);
    // The live channels a spatial update walks, in its order (one-shots, then the main channel),
    // kept flat so a frame does not go through each one-shot node and handle. The next update
    // rebuilds it from the handles after a channel started, ended or took a new kit channel.
    struct SpatialChannel
    {
        SoundChannelInstance* instance;
        AudioKit::Channel* kitChannel; // only a hint of what to load early
    };
    const std::vector<SpatialChannel>& SpatialChannels();

    float m_ConeInsideAngle;
    float m_ConeOutsideAngle;
    float m_ConeOutsideVolume;
    bool m_IgnoreListenerVolume;
    bool m_IgnoreListenerPause;
    SoundChannel m_Channel;
    ListHead m_OneShots;
    AudioKit::ChannelGroup* m_dryGroup;
    AudioKit::ChannelGroup* m_wetGroup;
    AudioKit::DSP* m_PlayingDSP;
    bool m_HasScheduledStartDelay;
    double m_ScheduledDelay;
    int32_t m_VelocityUpdateMode;
    Vector3f m_LastPosition;
    uint64_t m_PauseDSPClock;
    bool m_UserPaused;
    bool m_NeedsLegacy3DUpgrade;
    AudioListEntry m_SourceLink;
    AudioListEntry m_ScheduledLink;
    std::vector<SpatialChannel> m_SpatialChannels;
    bool m_SpatialChannelsStale = true;
    // The normalised forward of the rotation it was worked out from.
    Quaternionf m_ForwardRotation;
    Vector3f m_Forward;
    bool m_ForwardKnown = false;
    // The reverb room of the last mix worked out: the mix seldom changes and its logarithm is dear.
    float m_ReverbMix = 1.0f;
    int m_ReverbRoom = 0;

public:
    // The source in the audio manager's list of every source.
    AudioManager::SourceLink m_AllLink;
};

void RegisterClass_AudioSource();
// Run by the audio manager before the kit closes and after it restarted: every source lets go
// of its channels and clip sounds, then takes them again.
void CloseAllAudioSources();
void ReloadAllAudioSources();

template<class TransferFunction>
void AudioSource::TransferVersionOne(TransferFunction& transfer)
{
    float minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f;
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(minVolume, "m_MinVolume");
    transfer.Transfer(maxVolume, "m_MaxVolume");
    transfer.Transfer(rolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
    BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
    m_RolloffMode = kRolloffCustom;
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    if (transfer.IsConvertingRead() && !transfer.IsOldVersion(4))
        m_NeedsLegacy3DUpgrade = true;
    if (transfer.IsConvertingRead() && transfer.IsOldVersion(1))
    {
        TransferVersionOne(transfer);
        return;
    }
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake", 0x800);
    transfer.Align();
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    int32_t rolloffMode = m_RolloffMode;
    transfer.Transfer(rolloffMode, "rolloffMode");
    m_RolloffMode = rolloffMode;
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if (transfer.IsConvertingRead() && transfer.IsOldVersion(2))
    {
        // A stored distance of 0 (or not a number) would scale by 1/0: the times stay as read.
        if (std::isfinite(m_MaxDistance) && m_MaxDistance > 0.0f)
            ScaleCurveTimes(1.0f / m_MaxDistance);
        else
            ErrorStringObject("AudioSource: a stored MaxDistance of 0 leaves the curves' times unscaled.", GetInstanceID());
    }
}
