/*
 * Opens kit sounds, hands them out through counted handles and destroys them in a separate, later
 * step. An instance normally sits on one of the manager's three lists, loading, loaded or
 * disposed, and Update moves it along and starts the channels that waited for its sound. Dropping
 * the last handle, an explicit unload or a load that fails during Update queues the instance as
 * disposed, and Update deletes it there once its state is loaded or failed. Nothing advances or is
 * freed from these lists unless Update keeps being called. The lists have no locks and rely on the
 * main-thread checks.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <zlib.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

namespace
{
// A stored resource names its file relative to the data folder, as a bundle is moved whole.
std::string ResourceFilePath(const EngineString& source)
{
    // An empty or absolute name is passed on as it stands. A relative one is joined to the data
    // folder, or left relative when there is no local file handler.
    if (source.empty() || source[0] == '/')
        return std::string(source.c_str());
    LocalFileSystemHandler* local = GetFileSystem().GetLocalHandler();
    return local ? JoinPath(local->GetDataFolder(), source.c_str()) : std::string(source.c_str());
}
} // namespace

namespace
{
const char* const kSourceFile = "Runtime/Audio/sound/SoundManager";
// Shared by the watched loops in this code, in seconds. A loop may run for exactly this long; it
// is ended only beyond it.
double s_LoopTimeoutSeconds = 15.0;

// Hashes the text with zlib's crc32, so the tag follows from the string alone and any edit of the
// string changes it. The cast keeps all 32 bits, so a tag may be negative.
int32_t TagOf(const char* text)
{
    return int32_t(crc32(0L, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

inline void Log(AudioKit::Result result, int line, const char* text)
{
    LogSoundKitCall(result, kSourceFile, line, text);
}

// The cast holds because an instance is itself the list element and the three instance lists hold
// nothing else. Channels sit on several lists at once through member links, so they need the
// From...Link functions instead.
SoundHandle::Instance* InstanceOf(ListElement* element)
{
    return static_cast<SoundHandle::Instance*>(element);
}

// Null without an audio manager. Callers turn that into kErrUninitialized or skip the kit call, so
// it must be tested before each use.
AudioKit::System* KitSystem()
{
    AudioManager* manager = GetAudioManagerIfExists();
    return manager ? manager->GetFMODSystem() : nullptr;
}

// The channel messages of a failed start: 10 and 54 warn, the rest are errors.
void LogPlayFailure(AudioKit::Result result, int32_t clipID)
{
    if (result == AudioKit::kErrChannelAlloc)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clipID);
    else if (result == AudioKit::kErrNotReady)
        WarningStringObject(FormatString("Streaming system overload -- deferring playback. FMOD Error: %s",
                                         AudioKit::ResultText(result)),
                            clipID);
    else
        ErrorStringObject(FormatString("Sound could not be played. FMOD Error: %s", AudioKit::ResultText(result)), clipID);
}
} // namespace

void AssertAudioMainThread(const char* function)
{
    // Runs before every channel call: the calling thread's id is read once per thread.
    static thread_local const ThreadID s_Self = Thread::GetCurrentThreadID();
    // pthread_equal returns non-zero for equal ids, so this is the normal way out on the main
    // thread.
    if (pthread_equal(Thread::GetMainThreadID(), s_Self) != 0)
        return;
    const std::string text = FormatString("Function %s may only be called from main thread!", function);
    FatalErrorString(text);
    std::fprintf(stderr, "%s\n", text.c_str());
    // Ends the process even if the fatal error call above returns, so code after this check can
    // count on being on the main thread.
    std::abort();
}

void SetLoopTimeoutSeconds(double seconds)
{
    s_LoopTimeoutSeconds = seconds;
}

double GetLoopTimeoutSeconds()
{
    return s_LoopTimeoutSeconds;
}

void CheckLoopTimeout(double startTime, const char* file, int line)
{
    // With a start of 100 and the limit at 15, a check at 115 still returns and one at 115.5 ends
    // the process. The caller must take startTime once before its loop; taken inside the loop, the
    // limit would never be reached.
    if (GetTimeSinceStartup() - startTime <= s_LoopTimeoutSeconds)
        return;
    const std::string text = FormatString("Stuck in loop at %s line %d", file, line);
    std::printf("%s\n", text.c_str());
    ErrorString(text);
    std::exit(1);
}

const char* SoundInstanceUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

const char* ChannelInstanceUserDataString()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
}

int32_t SoundInstanceUserDataTag()
{
    // Hashed on the first call and kept, so later calls only read it. The same string goes into
    // the user data as typeName, so tag and name stay in step.
    static const int32_t tag = TagOf(SoundInstanceUserDataString());
    return tag;
}

int32_t ChannelInstanceUserDataTag()
{
    static const int32_t tag = TagOf(ChannelInstanceUserDataString());
    return tag;
}

void LogSoundKitCall(AudioKit::Result result, const char* file, int line, const char* callText)
{
    // Success is silent, which lets callers wrap a kit call directly. A failure is only logged:
    // the caller goes on as if the call had returned normally.
    if (result == AudioKit::kOK)
        return;
    ErrorString(FormatString("%s(%d) : Error executing %s (%s)", file, line, callText, AudioKit::ResultText(result)));
}

// ---- handle

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance ? instance->m_SharedData : nullptr)
{
    if (m_Data)
        m_Data->AddRef();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data)
        m_Data->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    // Assigning a handle of the same record changes no count. Without this exit, the two would
    // still balance, but the shared count would move for nothing.
    if (other.m_Data == m_Data)
        return *this;
    // The new record is counted before the old one is let go, so it cannot run out of references
    // while Release does its work.
    if (other.m_Data)
        other.m_Data->AddRef();
    Release();
    m_Data = other.m_Data;
    return *this;
}

// Empties the handle first, then reads the instance before giving up the reference, because that
// may free the record. With two handles the count is 3, as the instance holds one itself: the
// first release leaves 2 and nothing happens, the second leaves 1 and ReleaseIfNotReferenced
// queues the instance. If the instance is already gone, only the record's count drops.
void SoundHandle::Release()
{
    SharedData* data = m_Data;
    if (data == nullptr)
        return;
    m_Data = nullptr;
    Instance* instance = data->Get();
    data->Release(MemoryLabel::Audio);
    if (instance)
        instance->ReleaseIfNotReferenced();
}

AudioKit::Sound* SoundHandle::GetSound() const
{
    Instance* instance = GetInstance();
    return instance ? instance->m_Sound : nullptr;
}

int SoundHandle::GetLoadState() const
{
    Instance* instance = GetInstance();
    return instance ? instance->m_LoadState : kLoadStateUnloaded;
}

// Finished does not mean playable: a failed load counts too. An empty handle reports the unloaded
// state and so is not finished.
bool SoundHandle::IsFinishedLoading() const
{
    const int state = GetLoadState();
    return state == kLoadStateLoaded || state == kLoadStateFailed;
}

// ---- instance

SoundHandle::Instance::Instance()
    : m_UserData{SoundInstanceUserDataTag(), this, SoundInstanceUserDataString()},
      m_PrevClone(this),
      m_NextClone(this),
      m_SharedData(SharedData::Create(this, MemoryLabel::Audio))
{
}

// Clears the target before releasing, so handles that outlive the instance read null rather than a
// dead pointer; the record itself lives on until the last of them goes. Both Dispose and the
// destructor call this, and the null check makes the second call harmless.
void SoundHandle::Instance::DropOwnReference()
{
    if (m_SharedData == nullptr)
        return;
    m_SharedData->ClearTarget();
    m_SharedData->Release(MemoryLabel::Audio);
    m_SharedData = nullptr;
}

// Joins the two neighbours and leaves this instance as a ring of one. In a ring A, B, C, unlinking
// B leaves A and C pointing at each other. On a ring of one it changes nothing, so it can run in
// Dispose and again in the destructor.
void SoundHandle::Instance::UnlinkClone()
{
    m_PrevClone->m_NextClone = m_NextClone;
    m_NextClone->m_PrevClone = m_PrevClone;
    m_PrevClone = m_NextClone = this;
}

SoundHandle::Instance::~Instance()
{
    AssertAudioMainThread("SoundHandle::Instance::~Instance()");
    // Handles dropped by the channels below must not queue this instance again.
    m_Disposed = true;
    // Each pass has to take the first channel off the list, by deleting it, by stopping it or by
    // unlinking it by hand. A change that lets one pass leave it in place turns this into an
    // endless loop that ends the process.
    const double start = GetTimeSinceStartup();
    while (!m_ChannelList.empty())
    {
        CheckLoopTimeout(start, kSourceFile, __LINE__);
        SoundChannelInstance* channel = SoundChannelInstance::FromChannelLink(m_ChannelList.First());
        if (channel->m_StopRequested || channel->GetFMODChannel() == nullptr)
        {
            // A channel that never got a kit channel has no end callback to free it.
            VELTO_DELETE(channel, MemoryLabel::Audio);
        }
        else
        {
            channel->Stop();
            // A kit that did not end the channel must not leave it here forever.
            if (!m_ChannelList.empty() && SoundChannelInstance::FromChannelLink(m_ChannelList.First()) == channel)
                channel->m_ChannelLink.RemoveFromList();
        }
    }
    // Comes after the channels, so that while they are torn down their handles still resolve to
    // this instance.
    DropOwnReference();
    UnlinkClone();
    // With a container, m_Sound is one of its subsounds and goes with it, so only the container is
    // released. A sound without a container is held in m_Sound alone and released directly.
    if (m_FSB)
        Log(m_FSB->release(), __LINE__, "m_FSB->release()");
    else if (m_Sound)
        Log(m_Sound->release(), __LINE__, "m_Sound->release()");
    m_FSB = m_Sound = nullptr;
    // The instance may still be on a manager list, as when GetHandle deletes one whose open failed
    // after it was queued.
    RemoveFromList();
}

// Moves the load on by one stage at most per call: container to subsound, then subsound to loaded.
// It never waits; if the kit reports an error from the query or is still busy, the state stays and
// the next call asks again. In the unloaded, loaded and failed states it does nothing.
void SoundHandle::Instance::UpdateLoadState()
{
    AssertAudioMainThread("void SoundHandle::Instance::UpdateLoadState()");
    int openState = 0;
    unsigned int percent = 0;
    bool starving = false, diskBusy = false;
    if (m_LoadState == kLoadStateLoadingSubsound)
    {
        if (m_Sound == nullptr || m_Sound->getOpenState(&openState, &percent, &starving, &diskBusy) != AudioKit::kOK)
            return;
        if (openState == AudioKit::kOpenStateReady)
        {
            // Set once the subsound is ready, as the user data given when the container was opened
            // is set for the container.
            Log(m_Sound->setUserData(&m_UserData), __LINE__, "m_Sound->setUserData(&m_UserData)");
            m_LoadState = kLoadStateLoaded;
        }
        else if (openState == AudioKit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingContainer)
    {
        if (m_FSB == nullptr || m_FSB->getOpenState(&openState, &percent, &starving, &diskBusy) != AudioKit::kOK)
            return;
        if (openState == AudioKit::kOpenStateError)
            m_LoadState = kLoadStateFailed;
        // Also the way out after an error: the state is already failed by then, and the container
        // must not be asked for subsounds.
        if (openState != AudioKit::kOpenStateReady)
            return;
        Log(m_FSB->setUserData(&m_UserData), __LINE__, "m_FSB->setUserData(&m_UserData)");
        int numSubSounds = 0;
        Log(m_FSB->getNumSubSounds(&numSubSounds), __LINE__, "m_FSB->getNumSubSounds(&numSubSounds)");
        // A file without subsounds is itself the sound. The pointer moves from m_FSB to m_Sound,
        // so the destructor releases it once, and the subsound stage is skipped.
        if (numSubSounds < 1)
        {
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = kLoadStateLoaded;
            return;
        }
        AudioKit::Sound* sound = nullptr;
        // A refused subsound leaves the state at loading the container, so the next call tries
        // again from here.
        if (m_FSB->getSubSound(m_SubsoundIndex, &sound) != AudioKit::kOK || sound == nullptr)
            return;
        m_Sound = sound;
        m_LoadState = kLoadStateLoadingSubsound;
    }
}

// Returns a playing channel, a waiting one or an empty one. A waiting channel goes on two lists:
// m_WaitingChannels, which makes Update try to start it, and m_ChannelList, through which Dispose
// and the destructor reach it. The handle is passed by reference because a clone may replace it.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    // Such an instance carries one channel at a time: the first uses this instance, and a further
    // one gets a clone with its own kit sound.
    if ((m_Flags & kSoundFlagInstancePerChannel) && !m_ChannelList.empty() && manager)
    {
        // The last argument forces a new instance; otherwise the search could hand back this very
        // one.
        SoundHandle clone = manager->GetHandle(m_Resource, m_SubsoundIndex, m_Mode, m_Flags, m_ClipID, m_Clip, true);
        Instance* instance = clone.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        // Puts the clone right after this instance in the ring. The order matters: the old
        // m_NextClone must be used before it is overwritten. In a ring of one, m_NextClone is
        // this, so the two end up pointing at each other both ways. DynamicUnload follows this
        // ring to reach the clones.
        instance->m_NextClone = m_NextClone;
        instance->m_PrevClone = this;
        m_NextClone->m_PrevClone = instance;
        m_NextClone = instance;
        if (instance->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // The caller's handle now refers to the clone, so it matches the sound that the returned
        // channel plays.
        handle = clone;
        // This call goes no deeper than one level, since the clone has no channels yet and so does
        // not clone again.
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        instance->m_WaitingChannels.PushBack(channel->m_WaitingLink);
        instance->m_ChannelList.PushBack(channel->m_ChannelLink);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState != kLoadStateLoaded)
    {
        m_WaitingChannels.PushBack(channel->m_WaitingLink);
        m_ChannelList.PushBack(channel->m_ChannelLink);
        return channel;
    }
    AudioKit::System* system = KitSystem();
    AudioKit::Channel* kitChannel = nullptr;
    AudioKit::Result result =
        system ? system->playSound(AudioKit::kChannelFree, m_Sound, paused, &kitChannel) : AudioKit::kErrUninitialized;
    // A null channel counts as a failed start even when the result is kOK.
    if (result == AudioKit::kOK && kitChannel)
    {
        channel->SetFMODChannel(kitChannel);
        m_ChannelList.PushBack(channel->m_ChannelLink);
        return channel;
    }
    LogPlayFailure(result, m_ClipID);
    // Only this failure is deferred: the sound is loaded, so Update's pass over the loaded list
    // tries the channel again. Other failures give it up.
    if (result == AudioKit::kErrNotReady)
    {
        m_WaitingChannels.PushBack(channel->m_WaitingLink);
        m_ChannelList.PushBack(channel->m_ChannelLink);
        return channel;
    }
    // The wrapper made for the failed start goes with its handle.
    SoundChannelInstance* instance = channel.GetInstance();
    channel.Release();
    VELTO_DELETE(instance, MemoryLabel::Audio);
    return SoundChannel();
}

// A count of 1 is the instance's own reference, so no handle is left. An instance still loading is
// left alone here, and one whose own reference is already dropped has been disposed or is being
// destroyed.
void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AssertAudioMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() != 1)
        return;
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    AssertAudioMainThread("void SoundHandle::Instance::Dispose()");
    // Raises the count by one for the length of this method. Stopping channels may drop the last
    // outside handles, and without this one the count could fall to 1 and queue the instance
    // halfway through.
    SoundHandle self(this);
    for (ListElement* element = m_ChannelList.First(); element != m_ChannelList.End();)
    {
        // Read before Stop, which may take the channel off the list.
        ListElement* next = element->GetNext();
        SoundChannelInstance::FromChannelLink(element)->Stop();
        element = next;
    }
    // With the target cleared, the self handle's release sees no instance to dispose again.
    DropOwnReference();
    UnlinkClone();
    // Only queues the instance. It stays allocated until Update destroys it, so the caller may
    // still hold the pointer for now.
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

// ---- manager

SoundManager::SoundManager() = default;

// Works in stages: loads are driven to an end first, since only then can their instances be
// destroyed, then the loaded ones are queued, and the queue is flushed. Last, channels and clips,
// which the manager does not own, are only unlinked, so that none keeps a link into a list head
// that is going away.
SoundManager::~SoundManager()
{
    const double start = GetTimeSinceStartup();
    AudioKit::System* system = KitSystem();
    while (!m_LoadingInstances.empty())
    {
        CheckLoopTimeout(start, kSourceFile, __LINE__);
        Update();
        if (system)
            system->update();
        if (!m_LoadingInstances.empty())
            usleep(10000);
    }
    while (!m_LoadedInstances.empty())
        DisposeSound(InstanceOf(m_LoadedInstances.First()));
    FlushDisposedSounds();
    while (!m_AllChannels.empty())
        m_AllChannels.First()->RemoveFromList();
    while (!m_PositionRetries.empty())
        m_PositionRetries.First()->RemoveFromList();
    while (!m_ModifiedClips.empty())
        m_ModifiedClips.First()->RemoveFromList();
}

// Returns a handle to a matching loaded instance or opens the resource anew; any failure gives an
// empty handle. Only the loaded list is searched, so a second request made while the first is
// still loading opens the resource again.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subsoundIndex, uint32_t mode, uint32_t flags,
                                    int32_t clipID, SampleClip* clip, bool forceNewInstance)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, "
                          "PPtr<SampleClip>, bool)");
    if (!forceNewInstance)
    {
        for (ListElement* element = m_LoadedInstances.First(); element != m_LoadedInstances.End();
             element = element->GetNext())
        {
            SoundHandle::Instance* instance = InstanceOf(element);
            // A different mode or subsound index makes a separate instance even for the same
            // resource. The flag is tested on the stored instance, not on the flags of this
            // request.
            if ((instance->m_Flags & kSoundFlagShareable) && instance->m_Resource == resource &&
                instance->m_SubsoundIndex == subsoundIndex && instance->m_Mode == mode)
                return SoundHandle(instance);
        }
    }
    SoundHandle::Instance* instance = VELTO_NEW(SoundHandle::Instance, MemoryLabel::Audio)();
    instance->m_SubsoundIndex = subsoundIndex;
    instance->m_LoadState = SoundHandle::kLoadStateLoadingContainer;
    instance->m_Mode = mode;
    instance->m_Flags = flags;
    instance->m_Resource = resource;
    instance->m_ClipID = clipID;
    instance->m_Clip = clip;
    // A blocking open goes straight to the loaded list, because AwaitLoading below advances it and
    // Update's loading pass is not needed.
    const bool nonBlocking = (mode & AudioKit::kModeNonBlocking) != 0;
    (nonBlocking ? m_LoadingInstances : m_LoadedInstances).PushBack(*instance);

    AudioKit::CreateSoundExInfo info;
    std::memset(&info, 0, sizeof(info));
    info.cbsize = sizeof(info);
    // Lets the kit's callbacks find their way back to this instance from the sound.
    info.userData = &instance->m_UserData;
    info.fileOffset = uint32_t(resource.m_Offset);
    info.length = uint32_t(resource.m_Size);
    if (!nonBlocking)
        info.suggestedSoundType = AudioKit::kSoundTypeContainer;
    AudioKit::System* system = KitSystem();
    const std::string path = ResourceFilePath(resource.m_Source);
    AudioKit::Result result = system ? system->createSound(path.c_str(), mode, &info, &instance->m_FSB)
                                     : AudioKit::kErrUninitialized;
    // The suggested type may not fit the file, so the open is tried once more with the type left
    // to the kit. A null system cannot get here, as it gives kErrUninitialized.
    if (result == AudioKit::kErrFormat)
    {
        info.suggestedSoundType = AudioKit::kSoundTypeUnknown;
        result = system->createSound(path.c_str(), mode, &info, &instance->m_FSB);
    }
    if (result != AudioKit::kOK)
    {
        ErrorString(FormatString("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                                 resource.m_Source.c_str(), AudioKit::ResultText(result)));
        VELTO_DELETE(instance, MemoryLabel::Audio);
        return SoundHandle();
    }
    if (!nonBlocking && !AwaitLoading(instance))
    {
        VELTO_DELETE(instance, MemoryLabel::Audio);
        return SoundHandle();
    }
    return SoundHandle(instance);
}

// Opens a sound directly into m_Sound, with no container or subsound stage, so the destructor
// releases that pointer. The caller's handle is replaced on every path and is empty after a
// failure. Any userData in exInfo is overwritten.
AudioKit::Result SoundManager::createSound(SoundHandle& handle, const char* nameOrData, uint32_t mode,
                                           AudioKit::CreateSoundExInfo* exInfo, uint32_t flags, int32_t clipID,
                                           SampleClip* clip)
{
    AssertAudioMainThread("FMOD_RESULT SoundManager::createSound(SoundHandle &, const char *, FMOD_MODE, "
                          "FMOD_CREATESOUNDEXINFO *, UInt32, PPtr<SampleClip>)");
    SoundHandle::Instance* instance = VELTO_NEW(SoundHandle::Instance, MemoryLabel::Audio)();
    instance->m_LoadState = SoundHandle::kLoadStateLoaded;
    instance->m_Flags = flags;
    instance->m_Mode = mode;
    instance->m_ClipID = clipID;
    instance->m_Clip = clip;
    const bool nonBlocking = (mode & AudioKit::kModeNonBlocking) != 0;
    (nonBlocking ? m_LoadingInstances : m_LoadedInstances).PushBack(*instance);
    if (exInfo)
        exInfo->userData = &instance->m_UserData;
    AudioKit::System* system = KitSystem();
    AudioKit::Result result =
        system ? system->createSound(nameOrData, mode, exInfo, &instance->m_Sound) : AudioKit::kErrUninitialized;
    if (result != AudioKit::kOK)
    {
        // Nothing refers to an instance without a sound: it goes at once.
        VELTO_DELETE(instance, MemoryLabel::Audio);
        handle = SoundHandle();
        return result;
    }
    if (!nonBlocking && !AwaitLoading(instance))
    {
        VELTO_DELETE(instance, MemoryLabel::Audio);
        handle = SoundHandle();
        return AudioKit::kErrFileNotFound;
    }
    handle = SoundHandle(instance);
    return AudioKit::kOK;
}

// Wraps a sound that already exists and takes over its release. The search by pointer keeps one
// sound from getting two instances, which would each release it. The flags and clip of a match are
// left as they were.
SoundHandle SoundManager::GetHandleFromFMODSound(AudioKit::Sound* sound, uint32_t flags, int32_t clipID, SampleClip* clip)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound *, UInt32, PPtr<SampleClip>)");
    if (sound == nullptr)
        return SoundHandle();
    for (ListElement* element = m_LoadedInstances.First(); element != m_LoadedInstances.End(); element = element->GetNext())
    {
        SoundHandle::Instance* instance = InstanceOf(element);
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded && instance->m_Sound == sound)
            return SoundHandle(instance);
    }
    SoundHandle::Instance* instance = VELTO_NEW(SoundHandle::Instance, MemoryLabel::Audio)();
    instance->m_Sound = sound;
    instance->m_Flags = flags;
    instance->m_ClipID = clipID;
    instance->m_Clip = clip;
    Log(sound->getMode(&instance->m_Mode), __LINE__, "sound->getMode(&instance->m_Mode)");
    instance->m_LoadState = SoundHandle::kLoadStateLoaded;
    m_LoadedInstances.PushBack(*instance);
    return SoundHandle(instance);
}

// Gives a blocking open its two steps, without sleeping. With subsounds, the first update goes
// from container to subsound and the second to loaded; without them, the first already reaches
// loaded and the next pass returns. Only a failed state gives false.
bool SoundManager::AwaitLoading(SoundHandle::Instance* instance)
{
    AssertAudioMainThread("bool SoundManager::AwaitLoading(SoundHandle::Instance *)");
    for (int step = 0; step < 2; ++step)
    {
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
            return true;
        if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            return false;
        instance->UpdateLoadState();
    }
    return instance->m_LoadState != SoundHandle::kLoadStateFailed;
}

// Moves the instance to the disposed list and marks it, but deletes nothing, so it can be called
// while a list is being walked or from the instance's own methods. Null and repeated calls are
// ignored.
void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AssertAudioMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    if (instance == nullptr || instance->m_Disposed)
        return;
    instance->RemoveFromList();
    m_DisposedInstances.PushBack(*instance);
    instance->m_Disposed = true;
}

void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    AssertAudioMainThread("void SoundManager::DynamicUnload(SoundHandle::Instance *)");
    SoundHandle::Instance* current = instance;
    while (current)
    {
        // Read before Dispose, which unlinks the instance and points it at itself. From A in a
        // ring A, B, C: A goes and B and C remain, B goes and C is left alone, so after C the walk
        // ends.
        SoundHandle::Instance* next = current->m_NextClone;
        const bool alone = next == current;
        current->Dispose();
        current = alone ? nullptr : next;
    }
}

void SoundManager::RegisterModifiedClip(SampleClip& clip)
{
    AssertAudioMainThread("void SoundManager::RegisterModifiedClip(SampleClip &)");
    // Unlinking first keeps a clip on the list once; registering it again moves it to the end.
    clip.m_ModifiedLink.RemoveFromList();
    m_ModifiedClips.PushBack(clip.m_ModifiedLink);
}

void SoundManager::UnloadDynamicClip(SampleClip& clip)
{
    AssertAudioMainThread("void SoundManager::UnloadDynamicClip(SampleClip &)");
    if (SoundHandle::Instance* instance = clip.GetSoundHandle().GetInstance())
        DynamicUnload(instance);
    clip.m_ModifiedLink.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    AssertAudioMainThread("void SoundManager::OnExitPlayMode()");
    for (ListElement* element = m_ModifiedClips.First(); element != m_ModifiedClips.End();)
    {
        ListElement* next = element->GetNext();
        SampleClip* clip = static_cast<ClipLink*>(element)->clip;
        // Only a clip that is loaded on demand and not preloaded has its data unloaded. The others
        // are reverted from disk.
        if (clip->IsPreloaded() || !clip->IsDynamicallyLoaded())
            clip->RevertFromDisk();
        else
            clip->UnloadAudioData();
        element = next;
    }
}

void SoundManager::UpdateChannels()
{
    AssertAudioMainThread("void SoundManager::UpdateChannels()");
    // Only a channel with a waiting position does anything in its update.
    for (ListElement* element = m_PositionRetries.First(); element != m_PositionRetries.End();)
    {
        ListElement* next = element->GetNext();
        SoundChannelInstance* channel = SoundChannelInstance::FromRetryLink(element);
        channel->Update();
        // The flag still being set means the position has not been applied yet, so the channel
        // stays listed for the next update.
        if (!(channel->m_ParameterBuffer.flags[0] & SoundChannelInstance::ParameterBuffer::kPositionPCM))
            element->RemoveFromList();
        element = next;
    }
}

// Keeps the list in rising order of m_Serial. With 3, 5 and 9 listed, adding 7 steps back over 9,
// stops at 5 and inserts before 9. On an empty list the search stops at the head at once. A
// channel already listed is left where it is.
void SoundManager::AddPositionRetry(SoundChannelInstance& channel)
{
    if (channel.m_RetryLink.IsInList())
        return;
    // Usually the newest channel: searched from the back.
    ListElement* after = m_PositionRetries.GetPrev();
    while (after != &m_PositionRetries && SoundChannelInstance::FromRetryLink(after)->m_Serial > channel.m_Serial)
        after = after->GetPrev();
    channel.m_RetryLink.InsertBefore(*after->GetNext());
}

// Callers must pass an instance that has waiting channels and is loaded. With an empty list
// allStopped would stay true and the instance would be disposed.
void SoundManager::StartWaitingChannels(SoundHandle::Instance* instance)
{
    AudioKit::System* system = KitSystem();
    bool allStopped = true;
    for (ListElement* element = instance->m_WaitingChannels.First(); element != instance->m_WaitingChannels.End();)
    {
        ListElement* next = element->GetNext();
        SoundChannelInstance* channel = SoundChannelInstance::FromWaitingLink(element);
        if (channel->m_StopRequested)
        {
            // It never gets a kit channel, so no end callback frees it: it goes here.
            VELTO_DELETE(channel, MemoryLabel::Audio);
            element = next;
            continue;
        }
        allStopped = false;
        AudioKit::Channel* kitChannel = nullptr;
        // Started paused whatever the channel asked for, so nothing is heard before its buffered
        // parameters and volume are set. UpdatePauseState comes last for that reason.
        AudioKit::Result result = system ? system->playSound(AudioKit::kChannelFree, instance->m_Sound, true, &kitChannel)
                                         : AudioKit::kErrUninitialized;
        if (result == AudioKit::kOK && kitChannel)
        {
            channel->SetFMODChannel(kitChannel);
            channel->ApplyBufferedParameters();
            channel->UpdateVolume();
            channel->UpdatePauseState();
            // Leaves only the waiting list; the channel has been on m_ChannelList since it was
            // made. After a failed start it stays here and is tried again.
            element->RemoveFromList();
        }
        else
            LogPlayFailure(result, instance->m_ClipID);
        element = next;
    }
    if (allStopped)
        DisposeSound(instance);
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    VELTO_DELETE(instance, MemoryLabel::Audio);
}

// Order matters. Loading instances come first, so one that finishes joins the loaded list and a
// channel that failed to start gets a second try in this same call. The disposed pass is last, so
// instances queued by the earlier passes are destroyed now if their load has ended.
void SoundManager::Update()
{
    AssertAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    int loadingVisited = 0;
    for (ListElement* element = m_LoadingInstances.First(); element != m_LoadingInstances.End();)
    {
        ListElement* next = element->GetNext();
        SoundHandle::Instance* instance = InstanceOf(element);
        ++loadingVisited;
        ++instance->m_UpdateCount;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            if (!instance->m_WaitingChannels.empty())
                StartWaitingChannels(instance);
            // StartWaitingChannels may just have queued it as disposed; moving it to the loaded
            // list would take it out of that queue.
            if (!instance->m_Disposed)
            {
                instance->RemoveFromList();
                m_LoadedInstances.PushBack(*instance);
            }
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
        element = next;
    }
    // Channels deferred by a busy stream (or whose start failed) are retried once their sound
    // is loaded, as well.
    for (ListElement* element = m_LoadedInstances.First(); element != m_LoadedInstances.End();)
    {
        ListElement* next = element->GetNext();
        SoundHandle::Instance* instance = InstanceOf(element);
        if (!instance->m_WaitingChannels.empty() && instance->m_LoadState == SoundHandle::kLoadStateLoaded)
            StartWaitingChannels(instance);
        element = next;
    }
    int disposedVisited = 0, disposedLoading = 0;
    for (ListElement* element = m_DisposedInstances.First(); element != m_DisposedInstances.End();)
    {
        ListElement* next = element->GetNext();
        SoundHandle::Instance* instance = InstanceOf(element);
        ++disposedVisited;
        // One disposed while loading keeps advancing here and goes once it has loaded.
        if (instance->m_LoadState != SoundHandle::kLoadStateLoaded && instance->m_LoadState != SoundHandle::kLoadStateFailed)
            instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            DestroyInstance(instance);
        else
            ++disposedLoading;
        element = next;
    }
    // The loading and disposed figures count what the passes visited, while the loaded count is
    // taken afterwards. With three loading and one of them finishing, the first reads 3 and the
    // finished one is also in the loaded count.
    m_LoadingVisited = loadingVisited;
    int loaded = 0;
    for (ListElement* element = m_LoadedInstances.First(); element != m_LoadedInstances.End(); element = element->GetNext())
        ++loaded;
    m_LoadedCount = loaded;
    m_DisposedVisited = disposedVisited;
    m_DisposedLoading = disposedLoading;
}

// Blocks until the disposed list is empty. Instances caught in mid-load need the kit to make
// progress, so each round also updates the kit and runs its pending opens, then sleeps 10 ms.
// Update does its full work here, so waiting channels of other sounds may start too.
void SoundManager::FlushDisposedSounds()
{
    AssertAudioMainThread("void SoundManager::FlushDisposedSounds()");
    const double start = GetTimeSinceStartup();
    AudioKit::System* system = KitSystem();
    while (!m_DisposedInstances.empty())
    {
        CheckLoopTimeout(start, kSourceFile, __LINE__);
        Update();
        if (system)
        {
            system->update();
            if (system->isThreadFree())
                system->runPendingOpens();
        }
        if (!m_DisposedInstances.empty())
            usleep(10000);
    }
}

void SoundManager::ApplyFormatLoopPoints(int compressionFormat, float length, int frequency, AudioKit::Sound* sound)
{
    if (compressionFormat != 7 || sound == nullptr)
        return;
    const unsigned int start = 2112;
    // Both ends are shifted by the same 2112 samples, so the loop keeps the clip's length. For 2
    // seconds at 44100 Hz the end is 88200 + 2112 = 90312. The cast drops any fraction.
    const unsigned int end = (unsigned int)(length * float(frequency) + 2112.0f);
    sound->setLoopPoints(start, AudioKit::kTimeUnitPCM, end, AudioKit::kTimeUnitPCM);
}

// Null when there is no audio manager, so callers test the result.
SoundManager* GetSoundManager()
{
    AssertAudioMainThread("SoundManager &GetSoundManager()");
    AudioManager* manager = GetAudioManagerIfExists();
    return manager ? manager->GetSoundManager() : nullptr;
}
