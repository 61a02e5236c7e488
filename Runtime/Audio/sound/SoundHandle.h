// Sounds shared through counted handles. A SoundHandle::Instance owns the kit's container and
// playable sound, its load state and the channels made for it; users hold SoundHandles, and the
// instance is disposed when the last one goes once it has loaded or failed.
#pragma once

#include <cstdint>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Foundation/Containers/LinkedList.h"
#include "Runtime/Foundation/Containers/WeakPtr.h"
#include "Runtime/Foundation/Utilities/EngineString.h"
#include "Runtime/Serialize/StreamedResource.h"

class SampleClip;

// Kills the process with "Function %s may only be called from main thread!" off the main thread.
void AssertAudioMainThread(const char* function);
// Ends the process with "Stuck in loop at %s line %d" when a loop begun at startTime runs longer
// than the watchdog (15 s; tests may shorten it).
void CheckLoopTimeout(double startTime, const char* file, int line);
void SetLoopTimeoutSeconds(double seconds);
double GetLoopTimeoutSeconds();

// The user data set on the kit's sounds and channels; callbacks accept it only with their tag.
struct SoundUserDataGeneric
{
    int32_t tag;
    void* owner;
    const char* typeName;
};
const char* SoundInstanceUserDataString();
const char* ChannelInstanceUserDataString();
int32_t SoundInstanceUserDataTag();
int32_t ChannelInstanceUserDataTag();

class SoundChannelInstance;
class SoundChannel;

// A clip's membership in the sound manager's list of clips loaded on demand.
struct ClipLink : ListElement
{
    SampleClip* clip = nullptr;
};

enum SoundFlags : uint32_t
{
    kSoundFlagShareable = 1u << 0,
    kSoundFlagInstancePerChannel = 1u << 1,
};

class SoundHandle
{
public:
    class Instance;
    // The record every handle of one instance shares; the instance clears it when it goes.
    typedef WeakPtr<Instance>::SharedData SharedData;
    enum LoadState
    {
        kLoadStateUnloaded = 0,
        kLoadStateLoadingContainer = 1,
        kLoadStateLoadingSubsound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle() { Release(); }

    void Release();
    Instance* GetInstance() const { return m_Data ? m_Data->Get() : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    SharedData* GetSharedData() const { return m_Data; }

    // Plain accessors of the instance; neutral values on an empty handle.
    AudioKit::Sound* GetSound() const;
    int GetLoadState() const;
    bool IsFinishedLoading() const;

private:
    SharedData* m_Data = nullptr;
};

class SoundHandle::Instance : public ListElement
{
public:
    Instance();
    ~Instance();

    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void ReleaseIfNotReferenced();
    void Dispose();

    SoundUserDataGeneric m_UserData;
    int32_t m_SubsoundIndex = -1;
    ListHead m_ChannelList;
    AudioKit::Sound* m_FSB = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
    int32_t m_LoadState = kLoadStateUnloaded;
    uint32_t m_Mode = 0;
    int32_t m_ClipID = 0;
    SampleClip* m_Clip = nullptr;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    ListHead m_WaitingChannels;
    Instance* m_PrevClone;
    Instance* m_NextClone;
    int32_t m_UpdateCount = 0;
    bool m_Disposed = false;
    SharedData* m_SharedData;

private:
    void DropOwnReference();
    void UnlinkClone();
};
