/*
 * Gives audio clips their sound: SampleClip makes it from a stored resource, while AudioClip can
 * also make it from a download or from PCM data pushed by the program. The result is held in
 * m_Sound, which CreateChannel plays from and ReloadSound replaces. InitFromWWW attaches a
 * download, and the WWWFile functions present its bytes as a file while they are still arriving.
 * Pushed data goes through a locked queue that QueueAudioData fills and pcmread drains. A locked
 * list of all clips lets their sounds be released and made again together. A sound must be
 * released before the download it reads.
 */
#include "Runtime/Audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Web/WWW.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(SampleClip)
VELTO_IMPLEMENT_OBJECT_TRANSFER(SampleClip)
VELTO_IMPLEMENT_CLASS(AudioClip)
VELTO_IMPLEMENT_OBJECT_TRANSFER(AudioClip)

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioClip";

// One lock for the queues of all clips, held wherever queuedAudioData is touched. It is allocated
// and never deleted, so it stays usable while other statics are being destroyed.
std::mutex& LegacyAudioQueueMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// Every access needs AllClipsMutex. The list holds the m_AllLink of each clip, which is why
// AllClipsNow can cast an element to ClipLink.
ListHead& AllClips()
{
    static ListHead* list = new ListHead();
    return *list;
}

// Clips are made on the loading thread too, while the main thread makes and destroys others.
std::mutex& AllClipsMutex()
{
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

// The clips as they stand, taken under the lock; only the main thread destroys them.
std::vector<SampleClip*> AllClipsNow()
{
    std::lock_guard<std::mutex> lock(AllClipsMutex());
    // Copied so that callers can work on the clips without the lock. The mutex is not recursive: a
    // clip made or destroyed during such work would otherwise block on it.
    std::vector<SampleClip*> clips;
    for (ListElement* e = AllClips().First(); e != AllClips().End(); e = e->GetNext())
        clips.push_back(static_cast<ClipLink*>(e)->clip);
    return clips;
}

// No manager, or its settings disable audio: clip operations answer neutral values.
bool AudioDisabled()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager == nullptr || manager->IsAudioDisabled();
}
} // namespace

// ---- SampleClip

SampleClip::SampleClip(MemoryLabel label) : NamedObject(label)
{
    // The back pointers are set before the clip is listed, since another thread may walk the list
    // as soon as the lock is free.
    m_ModifiedLink.clip = this;
    m_AllLink.clip = this;
    std::lock_guard<std::mutex> lock(AllClipsMutex());
    AllClips().PushBack(m_AllLink);
}

SampleClip::~SampleClip()
{
    // CleanupOnDestroy normally did this already; the repeat covers a clip deleted without it,
    // whose link would otherwise dangle in the list.
    m_ModifiedLink.RemoveFromList();
    std::lock_guard<std::mutex> lock(AllClipsMutex());
    m_AllLink.RemoveFromList();
}

// Drops the sounds but keeps the clips, so that ReloadAllClipSounds can make sounds for them
// again.
void ReleaseAllClipSounds()
{
    for (SampleClip* clip : AllClipsNow())
        clip->ReleaseSound();
}

// The class ID test is what makes the cast to AudioClip valid. Clips for which IsPreloaded is
// false are passed over and stay without a sound.
void ReloadAllClipSounds()
{
    // Clips made at run time have no file to revert from: each makes its sound again.
    for (SampleClip* clip : AllClipsNow())
        if (clip->GetClassID() == AudioClip::kClassID && clip->IsPreloaded())
            static_cast<AudioClip*>(clip)->ReloadSound();
}

void SampleClip::CleanupOnDestroy()
{
    m_ModifiedLink.RemoveFromList();
    Super::CleanupOnDestroy();
}

// Brings stored values into the range the rest of the class counts on: a load type from 0 to 2,
// and a channel count, rate and length that are not negative.
void SampleClip::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LoadType < 0 || m_LoadType > 2)
    {
        ErrorStringObject(FormatString("AudioClip load type %d is out of range; the clip is decompressed on load.", m_LoadType),
                          GetInstanceID());
        m_LoadType = 0;
    }
    if (m_Channels < 0 || m_Frequency < 0 || !std::isfinite(m_Length) || m_Length < 0.0f)
    {
        ErrorStringObject("AudioClip: a negative channel count, rate or length, or a length that is no number, is read as 0.",
                          GetInstanceID());
        m_Channels = std::max(m_Channels, 0);
        m_Frequency = std::max(m_Frequency, 0);
        // Tested again because the block is also entered for a bad channel count or rate: a clip
        // with -1 channels and a length of 2.5 keeps its length. The explicit test also catches
        // NaN, which a plain maximum does not handle reliably.
        if (!std::isfinite(m_Length) || m_Length < 0.0f)
            m_Length = 0.0f;
    }
}

int SampleClip::GetLoadState() const
{
    if (AudioDisabled())
        return SoundHandle::kLoadStateUnloaded;
    return m_Sound.GetLoadState();
}

// Turns the clip's settings into the mode and flags for the sound manager. It returns false for an
// unknown load type and then leaves both outputs unwritten. logRefusals controls the message
// alone, not the result.
bool SampleClip::GetResourceMode(uint32_t* modeOut, uint32_t* flagsOut, bool logRefusals)
{
    uint32_t mode = AudioKit::kModeLoopNormal | AudioKit::kMode3D |
                    ((m_CompressionFormat == 4 || m_CompressionFormat == 5) ? AudioKit::kModeHardware
                                                                            : AudioKit::kModeSoftware);
    uint32_t flags = 0;
    // Tracker music never gets the non-blocking mode, even when background loading is asked for;
    // it loads on the calling thread.
    if (m_IsTrackerFormat)
    {
        mode |= AudioKit::kModeAccurateTime;
        flags = m_LoadType == 1 ? uint32_t(kSoundFlagInstancePerChannel) : 0u;
        if (m_LoadInBackground && logRefusals)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore "
                              "block the system. Consider changing the load type of the AudioClip such that it is loaded "
                              "when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= AudioKit::kModeNonBlocking;
    // A local copy, so the stored setting stays as it was. Compressed samples with more than two
    // channels are streamed: six channels with load type 1 become type 2, unless the compression
    // format is 0.
    int loadType = m_LoadType;
    if (m_Channels > 2 && loadType == 1 && m_CompressionFormat != 0)
        loadType = 2;
    switch (loadType)
    {
    case 0: mode |= AudioKit::kModeCreateSample; break;
    case 1: mode |= AudioKit::kModeCreateCompressedSample; break;
    case 2:
        mode |= AudioKit::kModeCreateStream;
        // Replaces whatever the tracker branch chose: a stream always gets an instance per
        // channel.
        flags = kSoundFlagInstancePerChannel;
        break;
    default: return false;
    }
    *modeOut = mode;
    *flagsOut = flags;
    return true;
}

// Each early return leaves m_Sound as it was. Callers learn the outcome from the handle, since
// nothing is returned.
void SampleClip::CreateSoundFromResource()
{
    // A clip that is neither preloaded nor dynamically loaded gets no sound here, which keeps
    // CreateChannel from loading it unasked.
    if (AudioDisabled() || !(m_PreloadAudioData || m_DynamicallyLoaded) || m_Resource.m_Source.empty())
        return;
    uint32_t mode = 0, flags = 0;
    if (!GetResourceMode(&mode, &flags, true))
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, flags, GetInstanceID(), this);
    // A sound still loading in the background is skipped, so its loop points are not applied by
    // this call.
    if (m_Sound.GetLoadState() == SoundHandle::kLoadStateLoaded)
        SoundManager::ApplyFormatLoopPoints(m_CompressionFormat, m_Length, m_Frequency, m_Sound.GetSound());
}

// Returns false when the clip is preloaded or already dynamically loaded. True means the request
// was accepted, not that a sound exists: it is also the answer with audio disabled.
bool SampleClip::StartDynamicLoad()
{
    if (AudioDisabled())
        return true;
    if (m_PreloadAudioData || m_DynamicallyLoaded)
        return false;
    // Must be set before the call below, which otherwise returns at once for a clip that is not
    // preloaded.
    m_DynamicallyLoaded = true;
    CreateSoundFromResource();
    if (SoundManager* manager = GetSoundManager())
        manager->RegisterModifiedClip(*this);
    return true;
}

// Undoes StartDynamicLoad. With audio disabled it reports success without doing anything; a
// preloaded clip is refused with an error, and a clip that was not loaded gives a plain false.
bool SampleClip::UnloadAudioData()
{
    if (AudioDisabled())
        return true;
    if (m_PreloadAudioData)
    {
        ErrorStringObject("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().", GetInstanceID());
        return false;
    }
    if (!m_DynamicallyLoaded)
        return false;
    // A warning only: the unload goes ahead even in the middle of a load.
    if (!m_Sound.IsFinishedLoading())
        WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, "
                            "some scripts may be doing too many dynamic load/unload operations which will negatively "
                            "affect performance.",
                            GetInstanceID());
    // Once this is cleared, CreateChannel can no longer bring the sound back through
    // CreateSoundFromResource.
    m_DynamicallyLoaded = false;
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadDynamicClip(*this);
    m_Sound.Release();
    return true;
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (AudioDisabled())
        return SoundChannel();
    // A clip whose sound is gone gets another try here. If that makes none, the instance below is
    // null and an empty channel is returned.
    if (!m_Sound.IsValid())
        CreateSoundFromResource();
    SoundHandle::Instance* instance = m_Sound.GetInstance();
    if (instance == nullptr)
        return SoundChannel();
    SoundChannel channel = instance->CreateChannel(m_Sound, paused);
    // A start time of 0 means no delay. Otherwise the 64-bit clock value is passed as two halves,
    // high first: 0x100000002 goes out as 1 and 2.
    if (channel.IsValid() && startTime != 0)
        LogSoundKitCall(channel->setDelay(AudioKit::kDelayDSPClockStart, uint32_t(startTime >> 32), uint32_t(startTime)),
                        kSourceFile, __LINE__,
                        "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Velto_HiWord(startTime), Velto_LoWord(startTime))");
    return channel;
}

void SampleClip::RevertFromDisk()
{
    // Unlinked first, so the clip no longer counts as modified once its stored state is read back.
    m_ModifiedLink.RemoveFromList();
    GetPersistentManager().ReloadObjectFromDisk(this);
}

// ---- AudioClip

AudioClip::AudioClip(MemoryLabel label) : SampleClip(label) {}

AudioClip::~AudioClip()
{
    // Normally gone in CleanupOnDestroy; a clip deleted without it must not keep its download.
    ReleaseDownload();
    // Must follow ReleaseDownload, which finds the download through this object.
    delete m_LegacyData;
    m_LegacyData = nullptr;
}

// Gives up the reference taken in InitFromWWW. Calling it again does nothing.
void AudioClip::ReleaseDownload()
{
    if (m_LegacyData == nullptr || m_LegacyData->download == nullptr)
        return;
    WWW* download = m_LegacyData->download;
    // Cleared before the release, so nothing reached from the calls below finds a pointer that is
    // about to lose its reference.
    m_LegacyData->download = nullptr;
    // The download may have been given to another clip since; that clip's link must stay.
    if (download->GetAudioClip() == this)
        download->SetAudioClip(nullptr);
    download->Release();
}

void AudioClip::CleanupOnDestroy()
{
    // The sound reads the download: it goes first.
    m_Sound.Release();
    ReleaseDownload();
    Super::CleanupOnDestroy();
}

void AudioClip::Awake(int awakeMode)
{
    // With this bit set the clip keeps the sound it has.
    if (awakeMode & 0x20)
        return;
    ReloadSound();
}

bool AudioClip::ReloadSound()
{
    // CreateSoundHandle returns m_Sound itself on several paths. Releasing first means that a path
    // which makes nothing does not hand the old sound back.
    m_Sound.Release();
    m_Sound = CreateSoundHandle();
    return !AudioDisabled() && m_Sound.IsValid();
}

// Picks the source in a fixed order: the resource for a clip without legacy data, then an attached
// download, then pushed PCM data, and the resource again when legacy data exists but no source was
// set.
SoundHandle AudioClip::CreateSoundHandle()
{
    if (AudioDisabled())
        return SoundHandle();
    if (m_LegacyData == nullptr)
    {
        CreateSoundFromResource();
        return m_Sound;
    }
    SoundManager* sounds = GetSoundManager();
    if (m_LegacyData->hasSource && m_LegacyData->download)
    {
        // A sample needs every byte: it is made once the download is complete.
        WWW* download = m_LegacyData->download;
        if (sounds == nullptr || (!m_LegacyData->streamedDownload && download->GetProgress() != 1.0f))
            return SoundHandle();
        AudioManager& manager = GetAudioManager();
        AudioKit::Sound* sound = manager.CreateSoundFromWWW(
            download, m_LegacyData->audioType, m_LegacyData->sampleFormat, m_Frequency, m_Channels,
            m_LegacyData->streamedDownload, m_LegacyData->secondDownloadFlag);
        // Every byte is there and still no sound: the data is damaged or of another kind. The clip
        // stays, silent, as its caller expects; the reason is told once here.
        if (sound == nullptr && download->GetProgress() == 1.0f)
            ErrorStringObject(FormatString("The downloaded audio of %s cannot be played: %s", download->GetUrl().c_str(),
                                           manager.GetLastErrorString().c_str()),
                              GetInstanceID());
        return sounds->GetHandleFromFMODSound(sound, 0, GetInstanceID(), this);
    }
    if (m_LegacyData->hasSource)
    {
        // A source was announced but is not there now: the handle is returned as ReloadSound left
        // it.
        if (m_LegacyData->externalSource == nullptr || sounds == nullptr)
            return m_Sound;
        AudioKit::Sound* sound = GetAudioManager().CreateSoundFromPCMSource(this);
        return sounds->GetHandleFromFMODSound(sound, 0, GetInstanceID(), this);
    }
    CreateSoundFromResource();
    return m_Sound;
}

// The stored length serves clips without legacy data. A clip fed by an external source has no
// known end and reports 0. Others ask the sound: 2500 ms gives 2.5, and no sound gives 0.
float AudioClip::GetLengthSeconds()
{
    if (AudioDisabled() || m_LegacyData == nullptr)
        return m_Length;
    if (m_LegacyData->externalSource)
        return 0.0f;
    unsigned int ms = 0;
    if (AudioKit::Sound* sound = m_Sound.GetSound())
        sound->getLength(&ms, AudioKit::kTimeUnitMS);
    return float(ms) * 0.001f;
}

void* AudioClip::GetExternalSource() const
{
    if (AudioDisabled() || m_LegacyData == nullptr)
        return nullptr;
    return m_LegacyData->externalSource;
}

// Created on first need and deleted in the destructor. Its existence alone changes behaviour:
// GetLengthSeconds then stops using the stored length.
AudioClip::LegacyData& AudioClip::EnsureLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = new LegacyData();
    return *m_LegacyData;
}

// Attaches a download, an external source or both, and makes the sound. Every refusal comes before
// ReleaseDownload, so a failed call leaves the former download attached.
bool AudioClip::InitFromWWW(WWW* download, void* externalSource, bool stream, bool secondDownloadFlag, int audioType)
{
    LegacyData& data = EnsureLegacyData();
    if (download == nullptr)
    {
        data.externalSource = externalSource;
        if (externalSource)
        {
            data.hasSource = true;
            ReloadSound();
        }
        return true;
    }
    const std::string& url = download->GetUrl();
    std::string extension = GetExtension(GetFileName(url));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    // A type given by the caller wins; the extension decides only when the type is unknown.
    if (audioType == AudioKit::kSoundTypeUnknown)
        audioType = GetAudioTypeFromExtension(extension.c_str());
    data.audioType = audioType;
    if (audioType == AudioKit::kSoundTypeUnknown)
    {
        ErrorStringObject(
            FormatString("Unable to determine the audio type from the URL (%s) . Please specify the type.", url.c_str()),
            GetInstanceID());
        return false;
    }
    // Tracker files are accepted when fully downloaded; only the combination with streaming is
    // refused.
    const bool tracker = audioType == AudioKit::kSoundTypeIT || audioType == AudioKit::kSoundTypeMOD ||
                         audioType == AudioKit::kSoundTypeS3M || audioType == AudioKit::kSoundTypeXM;
    if (stream && tracker)
    {
        ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                          "before they can play.",
                          GetInstanceID());
        return false;
    }
    // Refused whether or not the caller asked to stream.
    if (audioType == AudioKit::kSoundTypeOggVorbis)
    {
        ErrorStringObject(FormatString("Streaming of '%s' on this platform is not supported", extension.c_str()),
                          GetInstanceID());
        return false;
    }
    ReleaseDownload();
    data.download = download;
    download->SetAudioClip(this);
    // Paired with the Release in ReleaseDownload: the clip holds a reference of its own for as
    // long as it keeps the pointer.
    download->Retain();
    data.hasSource = true;
    data.streamedDownload = stream;
    data.secondDownloadFlag = secondDownloadFlag;
    {
        // Reserving may move the buffer, so it needs the same lock as the reading and writing of
        // the queue.
        std::lock_guard<std::mutex> lock(LegacyAudioQueueMutex());
        data.queuedAudioData.reserve(65536);
    }
    ReloadSound();
    data.externalSource = externalSource;
    // CreateSoundHandle prefers the download to the external source, so this second reload builds
    // from the download too.
    if (externalSource)
        ReloadSound();
    return true;
}

namespace
{
// What the kit reads a download through: where it stands and the size it was told.
struct WWWFileState
{
    // Borrowed, with no reference taken here, so the download must outlive the open file. That is
    // why CleanupOnDestroy releases the sound first.
    WWW* download;
    uint32_t position;
    // Estimated once at open and not updated as more data arrives.
    uint32_t size;
};

// Brackets the reading of a download that may still be arriving.
struct DownloadAccess
{
    explicit DownloadAccess(WWW& d) : download(d) { download.BeginDataAccess(); }
    // Ending in the destructor keeps the calls paired on the early returns of the functions below.
    ~DownloadAccess() { download.EndDataAccess(); }
    WWW& download;
};
} // namespace

AudioKit::Result WWWFileOpen(const char* name, int, unsigned int* fileSize, void** handle, void** userData)
{
    if (name == nullptr)
        return AudioKit::kErrInvalidParam;
    // The name is not text: the caller passes the address of the WWW object in its place.
    WWW* download = reinterpret_cast<WWW*>(const_cast<char*>(name));
    DownloadAccess access(*download);
    const size_t received = download->GetReceivedBytes();
    // With nothing received there is no basis for an estimate, and the caller is told to try
    // again.
    if (received == 0)
        return AudioKit::kErrNotReady;
    // The whole size is estimated from what arrived and how far the download has come.
    const double estimate = double(received) * (1.0 / double(download->GetProgress()));
    // 1000 bytes at progress 0.25 give 4000. The negated comparison also catches infinity, from a
    // progress of 0, and NaN, whose conversion to an integer would be undefined.
    const uint32_t size = !(estimate < 4294967295.0) ? 0xFFFFFFFFu : estimate < 0.0 ? 0u : uint32_t(estimate);
    if (fileSize)
        *fileSize = size;
    if (handle)
        *handle = download;
    // Owned by the open file and deleted in WWWFileClose. When the caller offers nowhere to keep
    // it, it is deleted here.
    WWWFileState* state = new WWWFileState{download, 0, size};
    if (userData)
        *userData = state;
    else
        delete state;
    return AudioKit::kOK;
}

AudioKit::Result WWWFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidParam;
    delete static_cast<WWWFileState*>(userData);
    return AudioKit::kOK;
}

AudioKit::Result WWWFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData)
{
    WWWFileState* state = static_cast<WWWFileState*>(userData);
    if (handle == nullptr || state == nullptr)
        return AudioKit::kErrInvalidParam;
    DownloadAccess access(*state->download);
    const size_t received = state->download->GetReceivedBytes();
    // Keeps the unsigned subtraction below from wrapping round.
    if (received < state->position)
        return AudioKit::kErrNotReady;
    const size_t count = std::min<size_t>(size, received - state->position);
    if (count > 0)
        std::memcpy(buffer, state->download->GetData() + state->position, count);
    state->position += uint32_t(count);
    if (bytesRead)
        *bytesRead = unsigned(count);
    // A short read reports end of file and still delivers what there was: with 1000 bytes
    // received, position 900 and a request for 256, it copies 100.
    return count < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

AudioKit::Result WWWFileSeek(void* handle, unsigned int position, void* userData)
{
    WWWFileState* state = static_cast<WWWFileState*>(userData);
    if (handle == nullptr || state == nullptr)
        return AudioKit::kErrInvalidParam;
    DownloadAccess access(*state->download);
    // A seek cannot go beyond what has arrived, even within the estimated size. The position just
    // after the last received byte is allowed.
    if (position > state->download->GetReceivedBytes() || position > state->size)
        return AudioKit::kErrFileCouldNotSeek;
    state->position = position;
    return AudioKit::kOK;
}

void AudioClip::SetExternalSource(void* source)
{
    LegacyData& data = EnsureLegacyData();
    data.externalSource = source;
    // A null source clears the pointer but neither resets hasSource nor rebuilds the sound.
    if (source)
    {
        data.hasSource = true;
        ReloadSound();
    }
}

// Appends a copy, so the caller may reuse its buffer at once. The queue has no upper limit.
void AudioClip::QueueAudioData(const void* data, size_t size)
{
    LegacyData& legacy = EnsureLegacyData();
    std::lock_guard<std::mutex> lock(LegacyAudioQueueMutex());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    legacy.queuedAudioData.insert(legacy.queuedAudioData.end(), bytes, bytes + size);
}

// All or nothing: it fills the whole request or takes no bytes. destination points to the caller's
// buffer pointer, which is read but not changed.
bool AudioClip::GetQueuedAudioData(void** destination, unsigned int length)
{
    if (AudioDisabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        ErrorString(FormatString("Trying to call %s on non-legacy AudioClip!",
                                 "bool AudioClip::GetQueuedAudioData(void **, unsigned int)"));
        return false;
    }
    std::lock_guard<std::mutex> lock(LegacyAudioQueueMutex());
    std::vector<uint8_t>& queue = m_LegacyData->queuedAudioData;
    // With 3000 bytes queued and 4096 wanted the queue stays whole, and a later call can succeed
    // once more has been added.
    if (queue.size() < length)
        return false;
    std::memcpy(*destination, queue.data(), length);
    // Moves the remaining bytes to the front, so the cost grows with what is still queued.
    queue.erase(queue.begin(), queue.begin() + length);
    return true;
}

// Called with a sound and no clip, so it finds the clip through the sound's user data. A queue
// that is too short gives kErrNotReady and leaves the buffer unwritten.
AudioKit::Result AudioClip::pcmread(AudioKit::Sound* sound, void* data, unsigned int length)
{
    void* userData = nullptr;
    if (sound)
        sound->getUserData(&userData);
    AudioClip* clip = static_cast<AudioClip*>(userData);
    if (clip == nullptr)
        return AudioKit::kErrFileNotFound;
    if (clip->m_LegacyData == nullptr)
    {
        ErrorString(FormatString("Trying to call %s on non-legacy AudioClip!",
                                 "static FMOD_RESULT AudioClip::pcmread(FMOD_SOUND *, void *, unsigned int)"));
        return AudioKit::kErrNotReady;
    }
    return clip->GetQueuedAudioData(&data, length) ? AudioKit::kOK : AudioKit::kErrNotReady;
}

// Expects the extension without its dot and ignores ASCII case. Null, empty or unlisted text gives
// 0.
int GetAudioTypeFromExtension(const char* extension)
{
    std::string lower = extension ? extension : "";
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    // InitFromWWW compares these numbers with the AudioKit::kSoundType constants, so the two must
    // agree.
    static const struct
    {
        const char* extension;
        int type;
    } kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10},
                  {"xm", 21},  {"s3m", 17}, {"mod", 12}};
    for (const auto& entry : kTypes)
        if (lower == entry.extension)
            return entry.type;
    return 0;
}

bool IsSupportedAudioExtension(const char* extension)
{
    const int type = GetAudioTypeFromExtension(extension);
    // 14 is the table's number for ogg, which is recognised but not supported: "MP3" gives true,
    // "ogg" and "txt" false.
    return type != 0 && type != 14;
}

void RegisterClass_SampleClip()
{
    Object::RegisterClassCallbacks(SampleClip::kClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
}

void RegisterClass_AudioClip()
{
    Object::RegisterClassCallbacks(AudioClip::kClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
}
