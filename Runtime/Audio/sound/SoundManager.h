// SoundManager: opens the kit's sounds for clips and keeps them exactly as long as handles refer
// to them. Non-blocking opens are advanced once per frame, channels that waited for a load are
// started, and disposed instances are destroyed once they have loaded or failed.
#pragma once

#include <cstdint>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"

class SoundManager
{
public:
    SoundManager();
    ~SoundManager();

    SoundHandle GetHandle(const StreamedResource& resource, int subsoundIndex, uint32_t mode, uint32_t flags,
                          int32_t clipID, SampleClip* clip = nullptr, bool forceNewInstance = false);
    // A sound made from a name or memory (the extended info may carry callbacks).
    AudioKit::Result createSound(SoundHandle& handle, const char* nameOrData, uint32_t mode,
                                 AudioKit::CreateSoundExInfo* exInfo, uint32_t flags, int32_t clipID,
                                 SampleClip* clip = nullptr);
    SoundHandle GetHandleFromFMODSound(AudioKit::Sound* sound, uint32_t flags, int32_t clipID, SampleClip* clip = nullptr);
    bool AwaitLoading(SoundHandle::Instance* instance);
    void DisposeSound(SoundHandle::Instance* instance);
    void DynamicUnload(SoundHandle::Instance* instance);
    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();
    // Compression format 7 loops past the encoder's lead-in.
    static void ApplyFormatLoopPoints(int compressionFormat, float length, int frequency, AudioKit::Sound* sound);

    void AddChannel(ListElement& link) { m_AllChannels.PushBack(link); }
    // A channel of the list of every channel whose PCM position waits: the frame's update retries
    // only these, in the order of that list.
    void AddPositionRetry(SoundChannelInstance& channel);
    // Clips loaded on demand: reverted or unloaded when play mode ends.
    void RegisterModifiedClip(SampleClip& clip);
    void UnloadDynamicClip(SampleClip& clip);
    void OnExitPlayMode();
    const ListHead& GetModifiedClips() const { return m_ModifiedClips; }

    int GetLoadingVisited() const { return m_LoadingVisited; }
    int GetLoadedCount() const { return m_LoadedCount; }
    int GetDisposedVisited() const { return m_DisposedVisited; }
    int GetDisposedLoading() const { return m_DisposedLoading; }
    const ListHead& GetLoadingInstances() const { return m_LoadingInstances; }
    const ListHead& GetLoadedInstances() const { return m_LoadedInstances; }
    const ListHead& GetDisposedInstances() const { return m_DisposedInstances; }
    const ListHead& GetAllChannels() const { return m_AllChannels; }
    const ListHead& GetPositionRetries() const { return m_PositionRetries; }

private:
    void StartWaitingChannels(SoundHandle::Instance* instance);
    void DestroyInstance(SoundHandle::Instance* instance);

    ListHead m_AllChannels;
    ListHead m_PositionRetries;
    ListHead m_LoadingInstances;
    ListHead m_LoadedInstances;
    ListHead m_DisposedInstances;
    int32_t m_LoadingVisited = 0;
    int32_t m_LoadedCount = 0;
    int32_t m_DisposedVisited = 0;
    int32_t m_DisposedLoading = 0;
    ListHead m_ModifiedClips;
};

// The audio manager's sound manager; asserts the main thread. Null while the kit is closed.
SoundManager* GetSoundManager();
// Logs a failing kit call as "%s(%d) : Error executing %s (%s)".
void LogSoundKitCall(AudioKit::Result result, const char* file, int line, const char* callText);
