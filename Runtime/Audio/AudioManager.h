// AudioManager (class 11, manager slot 3): the project's audio settings, the audio kit's system
// and the fixed tree of channel groups every sound is mixed through, the lists of sources,
// listeners and reverb zones, the frame and fixed-step updates and the two pause flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioListEntry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Utilities/EngineString.h"

class AudioClip;
class AudioSource;
class SoundManager;
class ScriptAudioBuffers;
class WWW;

struct AudioOutputSettings
{
    int32_t speakerMode = 2;
    int32_t sampleRate = 0;
    int32_t dspBufferSize = 0;
    int32_t virtualVoiceCount = 512;
    int32_t realVoiceCount = 32;
    bool operator==(const AudioOutputSettings&) const = default;
};

class AudioManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(AudioManager, 11, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioManager(MemoryLabel label);
    ~AudioManager() override;

    void Awake(int awakeMode) override;
    void CheckConsistency() override;
    void CleanupOnDestroy() override;

    void Update();
    void FixedUpdate();

    void SetListenerPaused(bool paused);
    void SetPlayerPaused(bool paused);
    bool IsPaused(bool ignoreListenerPause) const { return m_IsPlayerPaused || (m_IsListenerPaused && !ignoreListenerPause); }

    AudioKit::System* GetFMODSystem() const { return m_FMODSystem; }
    AudioKit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetAudioDisabled(bool disabled) { m_DisableAudio = disabled; }

    // The kit's clock of mixed frames, 0 without a system.
    uint64_t GetDSPClock() const;
    uint64_t GetPausedDSPTicks() const { return m_PausedDSPTicks; }

    void AddSource(AudioListEntry& source);
    void RemoveSource(AudioListEntry& source, AudioListEntry* scheduled);

    // Every source, playing or not, from its construction until it is destroyed: the kit's close
    // and reload reach the stopped ones too, which still hold their groups. Kept for the process
    // rather than per manager, since the loading thread makes sources and a source may be made
    // before the manager; a lock of its own guards it.
    struct SourceLink : ListElement
    {
        AudioSource* source = nullptr;
    };
    static void AddToAllSources(SourceLink& link);
    // A source leaves on the main thread (CleanupOnDestroy), before its memory may go on the
    // batch-delete thread while the main thread walks the list.
    static void RemoveFromAllSources(SourceLink& link);
    // The sources as they stand, taken under the lock.
    static std::vector<AudioSource*> AllSourcesNow();
    void AddScheduledSource(AudioListEntry& scheduled, double startTime);
    void RemoveScheduledSource(AudioListEntry& scheduled);
    // Running mixers: updated first in every frame (they read the frame's delta time themselves).
    void AddMixer(AudioListEntry& mixer);
    void RemoveMixer(AudioListEntry& mixer);
    // Every active source sets up its groups again, then every mixer connects to its output.
    void UpdateOutputRouting();
    void AddListener(AudioListEntry& listener);
    void RemoveListener(AudioListEntry& listener);
    // The owner of the listener added last, or null.
    void* GetActiveListener() const;
    AudioKit::Result SetListenerAttributes(const AudioKit::Vector& position, const AudioKit::Vector& velocity,
                                           const AudioKit::Vector& up, const AudioKit::Vector& forward);

    // Sounds for clips, with the default loop mode off; null without a system or on a kit
    // failure, whose text and code are kept in the last error without a log.
    AudioKit::Sound* CreateSoundFromWWW(WWW* download, int audioType, int format, int frequency, int channels,
                                        bool stream, bool compressedSample);
    AudioKit::Sound* CreateSoundFromPCMSource(AudioClip* clip);

    // The listener volume on the two volume-following groups.
    void SetVolume(float volume);
    float GetVolume() const { return m_ListenerVolume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    const EngineString& GetLastErrorString() const { return m_LastErrorString; }
    int32_t GetLastError() const { return m_LastError; }
    const AudioOutputSettings& GetActiveSettings() const { return m_ActiveSettings; }
    bool IsProfilerEnabled() const { return m_ProfilerEnabled; }
    bool IsConfigurationChangePending() const { return m_ConfigurationChangePending; }

    // Kit start-up, shutdown and reload.
    bool InitFMOD();
    bool SetupFMODOutput();
    // The start-up line that names the output opened (or why none opened).
    void ReportAudioOutput();
    static std::string DescribeAudioOutput(const AudioKit::OutputInfo& info);
    bool CheckFMODResult(AudioKit::Result result, const char* prefix);
    void CloseFMOD();
    void ReloadFMOD();
    void RerouteSFXReverb();
    void SendConfigurationChanged();
    static AudioKit::Result SystemCallback(AudioKit::System* system, int type, void* data1, void* data2);

    // The serialized settings (public for the readers of the project's settings and for tests).
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int32_t m_DefaultSpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    bool m_DisableAudio;

private:
    AudioOutputSettings RequestedSettings() const;
    void UpdatePauseState();
    void ProcessScheduledSources();
    void ReleaseGroups();
    void LogKitCall(AudioKit::Result result, int line, const char* callText);
    AudioKit::Sound* FinishClipSound(AudioKit::Result result, AudioKit::Sound* sound);

    float m_ListenerVolume;
    bool m_IsListenerPaused;
    bool m_IsPlayerPaused;
    bool m_ProfilerEnabled;
    std::string m_ReportedOutput; // the output line printed last
    ListHead m_Sources;
    ListHead m_Listeners;
    ListHead m_ScheduledSources;
    ListHead m_Mixers;
    ListHead m_ReverbZones;
    AudioKit::System* m_FMODSystem;
    AudioKit::ChannelGroup* m_ChannelGroup_FMODMaster;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVolume;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume;
    uint32_t m_DriverCaps;
    int32_t m_DriverSpeakerMode;
    AudioOutputSettings m_ActiveSettings;
    EngineString m_LastErrorString;
    int32_t m_LastError;
    uint64_t m_PausedDSPTicks;
    uint64_t m_PauseStartDSPClock;
    bool m_PauseActive;
    SoundManager* m_SoundManager;
    bool m_ConfigurationChangePending;
    bool m_DeviceWasChanged;
    bool m_ResetRequested;
    int32_t m_ConfigurationCallDepth;
};

AudioManager& GetAudioManager();
AudioManager* GetAudioManagerIfExists();

class GameObject;
// How a listener or source follows its object's motion: 1 (fixed steps) when the object or an
// ancestor carries a rigid body (class 54), else 2 (every frame).
int GetVelocityUpdateMode(const GameObject& gameObject);
void RegisterClass_AudioManager();

// The kit's memory and file callbacks over the engine's allocator and file system.
void* FMODMemoryAlloc(unsigned int size, uint32_t type, const char* source);
void* FMODMemoryRealloc(void* pointer, unsigned int size, uint32_t type, const char* source);
void FMODMemoryFree(void* pointer, uint32_t type, const char* source);
AudioKit::Result FMODFileOpen(const char* name, int unicode, unsigned int* size, void** handle, void** userData);
AudioKit::Result FMODFileClose(void* handle, void* userData);
AudioKit::Result FMODFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
AudioKit::Result FMODFileSeek(void* handle, unsigned int position, void* userData);
