// Audio clips: SampleClip (class 271) stores what the asset says about its sound and how it is
// to be loaded, and owns one handle to the kit's sound made from it; AudioClip (class 83) adds
// the record of clips fed otherwise than from a resource file (queued PCM, script readers).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/StreamedResource.h"

class WWW;

class SampleClip : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(SampleClip, 271, NamedObject)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit SampleClip(MemoryLabel label);
    ~SampleClip() override;
    void CleanupOnDestroy() override;
    void CheckConsistency() override;

    virtual int GetLoadState() const;

    void CreateSoundFromResource();
    bool StartDynamicLoad();
    bool UnloadAudioData();
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);
    int GetCompressionFormat() const { return m_CompressionFormat; }
    void RevertFromDisk();
    void ReleaseSound() { m_Sound.Release(); }
    bool IsPreloaded() const { return m_PreloadAudioData; }
    bool IsDynamicallyLoaded() const { return m_DynamicallyLoaded; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    SoundHandle& GetSoundHandle() { return m_Sound; }
    float GetStoredLength() const { return m_Length; }
    // The mode and handle flags the resource's sound is opened with; false when none is made.
    bool GetResourceMode(uint32_t* mode, uint32_t* flags, bool logRefusals);

    ClipLink m_ModifiedLink;
    // Every clip, for the kit's close and reload.
    ClipLink m_AllLink;

    int32_t m_Frequency = 0;
    int32_t m_Channels = 0;
    int32_t m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int32_t m_LoadType = 0;
    SoundHandle m_Sound;
    int32_t m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int32_t m_CompressionFormat = 0;
    bool m_DynamicallyLoaded = false;
};

class AudioClip : public SampleClip
{
    VELTO_DECLARE_OBJECT_CLASS(AudioClip, 83, SampleClip)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    struct LegacyData
    {
        int32_t audioType = 0;
        int32_t sampleFormat = 0;
        std::vector<uint8_t> queuedAudioData;
        bool scriptReader = false;
        int32_t readerLength = 0;
        bool readerStreams = true;
        bool hasSource = false;
        void* externalSource = nullptr;
        bool streamedDownload = false;
        bool secondDownloadFlag = false;
        // Held (retained) while the clip lives; the clip's sound reads it through the kit.
        WWW* download = nullptr;
    };

    explicit AudioClip(MemoryLabel label);
    ~AudioClip() override;
    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    void AwakeOnLoadingThread() override {}

    bool ReloadSound();
    SoundHandle CreateSoundHandle();
    float GetLengthSeconds();
    void* GetExternalSource() const;
    LegacyData& EnsureLegacyData();
    LegacyData* GetLegacyData() const { return m_LegacyData; }
    // Makes this a clip of a download (or, without one, of the external source). False, with the
    // refusal logged, when the download's type is unknown or cannot be played as asked; the
    // caller then destroys the clip.
    bool InitFromWWW(WWW* download, void* externalSource, bool stream, bool secondDownloadFlag, int audioType);
    // Attaches (or, with null, detaches) an external PCM producer; playback then reads the queue.
    void SetExternalSource(void* source);
    // Appends bytes the PCM reader hands out (under the queue's mutex).
    void QueueAudioData(const void* data, size_t size);
    bool GetQueuedAudioData(void** destination, unsigned int length);
    static AudioKit::Result pcmread(AudioKit::Sound* sound, void* data, unsigned int length);

private:
    void ReleaseDownload();

    LegacyData* m_LegacyData = nullptr;
};

// Every clip gives up its sound before the kit closes, and makes it again after a reload.
void ReleaseAllClipSounds();
void ReloadAllClipSounds();

// The kit's file callbacks for a sound made from a download: the name they open is the WWW itself;
// a download still arriving answers "not ready" until the bytes asked for are there.
AudioKit::Result WWWFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
AudioKit::Result WWWFileClose(void* handle, void* userData);
AudioKit::Result WWWFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
AudioKit::Result WWWFileSeek(void* handle, unsigned int position, void* userData);

int GetAudioTypeFromExtension(const char* extension);
bool IsSupportedAudioExtension(const char* extension);
void RegisterClass_SampleClip();
void RegisterClass_AudioClip();

template<class TransferFunction>
void SampleClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
