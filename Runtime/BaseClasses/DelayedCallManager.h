// DelayedCallManager: callbacks run later on behalf of an object (coroutine waits, invoked script
// methods, download polling, delayed destruction), in the passes of the frame their mode allows.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/FixedBlockPoolAllocator.h"

typedef void DelayedCall(Object* target, void* userData);
typedef void CleanupUserData(void* userData);
// Non-zero when the call with this user data is the one to cancel.
typedef int ShouldCancelCall(void* userData, void* argument);

// Mode bits of a delayed call.
enum DelayedCallMode
{
    kRunFixedFrameRate = 1,
    kRunDynamicFrameRate = 2,
    kRunStartupFrame = 4,
    kWaitForNextFrame = 8,
    kEndOfFrame = 32,
    kRunOnClearAll = 64,
    // The caller cancels the call before its target goes (a coroutine's continuation): the pass
    // does not look the target up and calls with a null target. Not for repeating calls.
    kTargetKeptByCaller = 128,
};

// The clocks the manager schedules against; the player installs its time manager's.
struct DelayedCallClock
{
    double (*currentTime)();
    double (*fixedTime)();
    double (*frameTime)();
    int (*frameCount)();
};
// Null restores clocks that stand at 0.
void SetDelayedCallClock(const DelayedCallClock* clock);

class DelayedCallManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(DelayedCallManager, 98, GlobalGameManager)
public:
    explicit DelayedCallManager(MemoryLabel label);

    virtual void Update(int mask);

    void CallDelayed(DelayedCall* callback, PPtr<Object> target, void* userData, CleanupUserData* cleanup, int flags,
                     float delay, float repeatRate);
    // CallDelayed(callback, target, userData, cleanup, kRunDynamicFrameRate | kWaitForNextFrame |
    // kTargetKeptByCaller, 0, 0) without its choices: what a coroutine waiting one frame asks for,
    // thousands of times a frame.
    void CallNextFrame(DelayedCall* callback, int32_t target, void* userData, CleanupUserData* cleanup);
    // Removes every call of the target and callback that match accepts (every one without match).
    void CancelCallDelayed(PPtr<Object> target, DelayedCall* callback, ShouldCancelCall* match = nullptr,
                           void* argument = nullptr);
    void CancelCallDelayedEither(PPtr<Object> target, DelayedCall* callbackA, DelayedCall* callbackB);
    // Runs the calls marked kRunOnClearAll whose target still exists and every clean-up.
    void ClearAll();

    void CleanupOnDestroy() override;

    int GetCallCount() const { return int(m_Calls.size()) + m_QueueLive; }

private:
    struct Callback
    {
        double time;
        int32_t earliestFrame;
        float repeatRate;
        bool repeating;
        void* userData;
        DelayedCall* call;
        CleanupUserData* cleanup;
        int32_t target;
        int32_t flags;
        int32_t passStamp;
        // Order of scheduling: calls due together run in the order they were made.
        uint64_t sequence;
    };
    // Every frame's continuations are erased and made again: their nodes come back from a pool.
    struct NodePoolTag;
    typedef std::multimap<double, Callback, std::less<double>,
                          FixedBlockPoolAllocator<std::pair<const double, Callback>, NodePoolTag>>
        Container;

    // Calls without a delay are made in the order they fall due (a frame's coroutine
    // continuations): they queue in that order, apart from the map, and a pass merges the two by
    // due time and sequence. A taken or cancelled queue entry keeps its place with no call.
    void Schedule(DelayedCall* callback, int32_t target, void* userData, CleanupUserData* cleanup, int flags,
                  double time, int32_t earliestFrame, float delay, float repeatRate);
    void Insert(const Callback& record);
    static bool QueueFirst(const Callback& queued, Container::const_iterator mapCall);
    static void SkipTaken(const dynamic_array<Callback>& queue, size_t& index);
    // Past the taken entries: whether the queue's next entry runs before the map's next call (also
    // when the map has none left), for the walks that take both in order.
    static bool QueueAhead(const dynamic_array<Callback>& queue, size_t& index, Container::const_iterator call,
                           Container::const_iterator end);
    void CompactQueue();
    // Takes the call out, keeping the running pass's next position valid.
    void Remove(Container::iterator call);
    void RemoveQueued(size_t index);
    template<class Match>
    void CancelMatching(Match match);

    Container m_Calls;
    Container::iterator m_Next;
    dynamic_array<Callback> m_Queue;
    size_t m_QueueHead = 0;
    size_t m_QueueNext = 0;
    int m_QueueLive = 0;
    uint64_t m_Sequence = 0;
    int32_t m_PassCounter;
};

DelayedCallManager& GetDelayedCallManager();
DelayedCallManager* GetDelayedCallManagerPtr();

// Destroys the object after the delay through the checked destroy; run at shutdown when still due.
void ScheduleDelayedDestroy(Object* object, float delay);

void RegisterClass_DelayedCallManager();
