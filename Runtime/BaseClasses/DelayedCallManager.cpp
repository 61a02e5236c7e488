// DelayedCallManager: scheduling by time base, the passes with their stamps, repeats, cancels and
// the clearing at shutdown.
#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/ObjectCore/ClassRegistry.h"
#include "Runtime/ObjectCore/InstanceIDMap.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

// Stores callbacks with a due time and runs them in Update passes that select them by mode bits.
// One-shot calls without a delay normally go to a queue that is already in time order, the others
// to a multimap, and passes, cancels and clearing merge the two by due time and then by sequence
// number. The pass keeps its positions in m_Next and m_QueueNext, so callbacks may schedule and
// cancel while it runs. Due times come from a replaceable clock table.
VELTO_IMPLEMENT_CLASS(DelayedCallManager)

namespace
{
double ZeroTime() { return 0.0; }
int ZeroFrame() { return 0; }
// How many times the live queue's size the spent entries before it grow before they are dropped.
constexpr size_t kQueueSpentShare = 4;
// Real functions rather than null pointers, so calls can be scheduled before a clock is installed.
const DelayedCallClock kStoppedClock = {&ZeroTime, &ZeroTime, &ZeroTime, &ZeroFrame};
DelayedCallClock g_Clock = kStoppedClock;

// Null stands for identifier 0, for a missing instance map and for an object that is gone; the
// callers treat all three as a lost target.
Object* FindTarget(int32_t instanceID)
{
    InstanceIDMap* map = GetInstanceIDMap();
    return map && instanceID != 0 ? FindObjectInInstanceIDMap(map, instanceID) : nullptr;
}

void RegisterDelayedCallManager()
{
    DelayedCallManager::RegisterClass();
    // No fields of its own: stored and read as its base class.
    SetClassTransfersAsBaseClass(DelayedCallManager::kClassID);
}
} // namespace

void SetDelayedCallClock(const DelayedCallClock* clock)
{
    // The table is copied, so the caller's struct may go away, but the functions it points to must
    // stay callable.
    g_Clock = clock ? *clock : kStoppedClock;
}

void RegisterClass_DelayedCallManager()
{
    Object::RegisterClassCallbacks(DelayedCallManager::kClassID, &RegisterDelayedCallManager, nullptr, nullptr,
                                   nullptr);
}

// m_Next is initialized from m_Calls, so m_Calls has to stay declared ahead of it in the class.
DelayedCallManager::DelayedCallManager(MemoryLabel label)
    : GlobalGameManager(label), m_Next(m_Calls.end()), m_Queue(label), m_PassCounter(0)
{
}

void DelayedCallManager::CallDelayed(DelayedCall* callback, PPtr<Object> target, void* userData,
                                     CleanupUserData* cleanup, int flags, float delay, float repeatRate)
{
    // The largest double is a neutral start for the minimum below. With both frame-rate bits the
    // earlier clock wins: fixed time 1.0 and frame time 1.02 with a delay of 0.5 give a due time
    // of 1.5.
    double time = std::numeric_limits<double>::max();
    if (flags & kRunFixedFrameRate)
        time = g_Clock.fixedTime();
    if (flags & kRunDynamicFrameRate)
        time = std::min(time, g_Clock.frameTime());
    if ((flags & (kRunFixedFrameRate | kRunDynamicFrameRate)) == 0)
        time = g_Clock.currentTime();
    // Update compares this with the frame count, and -1 holds back no frame counted from 0 up.
    const int32_t earliestFrame = (flags & kWaitForNextFrame) ? g_Clock.frameCount() + 1 : -1;
    Schedule(callback, target.GetInstanceID(), userData, cleanup, flags, time, earliestFrame, delay, repeatRate);
}

void DelayedCallManager::CallNextFrame(DelayedCall* callback, int32_t target, void* userData, CleanupUserData* cleanup)
{
    const double time = std::min(std::numeric_limits<double>::max(), g_Clock.frameTime());
    Schedule(callback, target, userData, cleanup, kRunDynamicFrameRate | kWaitForNextFrame | kTargetKeptByCaller, time,
             g_Clock.frameCount() + 1, 0.0f, 0.0f);
}

inline void DelayedCallManager::Schedule(DelayedCall* callback, int32_t target, void* userData, CleanupUserData* cleanup,
                                         int flags, double time, int32_t earliestFrame, float delay, float repeatRate)
{
    const double due = time + double(delay);
    const bool repeating = repeatRate != 0.0f;
    // Sets every field of Callback, because the queue slot it fills comes uninitialized; a field
    // added to the struct has to be set here too.
    auto fill = [&](Callback& record) {
        record.time = due;
        record.earliestFrame = earliestFrame;
        record.repeatRate = repeatRate;
        record.repeating = repeating;
        record.userData = userData;
        record.call = callback;
        record.cleanup = cleanup;
        record.target = target;
        record.flags = flags;
        // A call made during pass 7 is stamped 7 and that pass skips it; pass 8 may run it.
        // Without the stamp, a callback that schedules itself with no delay could keep one pass
        // going forever.
        record.passStamp = m_PassCounter;
        record.sequence = m_Sequence++;
    };
    // A call without a delay falls due no earlier than the queue's last (the clocks only move
    // on); one that would, a delayed or a repeating one goes in the map.
    if (delay == 0.0f && !repeating && callback && (m_Queue.empty() || due >= m_Queue.back().time))
    {
        // The queue takes no null callback, since a null call there marks a taken entry. Taken
        // entries keep their time, so comparing with the last one still keeps the queue sorted.
        fill(m_Queue.push_back_uninitialized());
        ++m_QueueLive;
        return;
    }
    Callback record;
    fill(record);
    Insert(record);
}

void DelayedCallManager::Insert(const Callback& record)
{
    // A multimap inserts after every element of an equal key; most calls are due last, where the
    // hint makes the insert constant time (a wrong hint costs an ordinary insert).
    m_Calls.insert(m_Calls.end(), std::make_pair(record.time, record));
}

// Equal times are settled by sequence: a queued call due at 1.5 with sequence 1 runs after a map
// call due at 1.5 with sequence 0 and before one with sequence 3.
bool DelayedCallManager::QueueFirst(const Callback& queued, Container::const_iterator mapCall)
{
    return queued.time < mapCall->first || (queued.time == mapCall->first && queued.sequence < mapCall->second.sequence);
}

void DelayedCallManager::SkipTaken(const dynamic_array<Callback>& queue, size_t& index)
{
    while (index < queue.size() && !queue[index].call)
        ++index;
}

// The index is moved past taken entries even when the answer is false, so the caller may read the
// entry at it whenever the answer is true.
bool DelayedCallManager::QueueAhead(const dynamic_array<Callback>& queue, size_t& index, Container::const_iterator call,
                                    Container::const_iterator end)
{
    SkipTaken(queue, index);
    return index < queue.size() && (call == end || QueueFirst(queue[index], call));
}

void DelayedCallManager::Remove(Container::iterator call)
{
    // Erasing invalidates iterators to the element, so a pass about to visit this call is moved on
    // first. Outside a pass m_Next is the end and never equals a call.
    if (call == m_Next)
        ++m_Next;
    m_Calls.erase(call);
}

void DelayedCallManager::RemoveQueued(size_t index)
{
    // The entry stays in place because a running pass and the cancel walk hold indexes into the
    // queue. It must still be live, or the count would drop twice.
    m_Queue[index].call = nullptr;
    --m_QueueLive;
}

// Moves entries and so changes their indexes, which is why Update calls it only after its loop is
// done.
void DelayedCallManager::CompactQueue()
{
    // Everything before the head is taken, so the kept count covers the live entries and the taken
    // ones between them.
    SkipTaken(m_Queue, m_QueueHead);
    const size_t kept = m_Queue.size() - m_QueueHead;
    if (kept == 0)
    {
        m_Queue.clear();
        m_QueueHead = 0;
    }
    else if (kept > size_t(m_QueueLive) * 2 + 16)
    {
        // Reached when taken entries crowd the rest: with 10 live calls, from 37 kept entries on.
        // remove_if preserves the order of what stays, so the queue remains sorted by due time.
        m_Queue.erase(std::remove_if(m_Queue.begin(), m_Queue.end(), [](const Callback& record) { return !record.call; }),
                      m_Queue.end());
        m_QueueHead = 0;
    }
    else if (m_QueueHead >= kept * kQueueSpentShare)
    {
        // Mostly live past the head (a frame's new continuations): one move of them to the front,
        // once the spent part is a few times their size, so that a steady set of continuations
        // is moved every few frames, not every frame.
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + m_QueueHead);
        m_QueueHead = 0;
    }
}

void DelayedCallManager::Update(int mask)
{
    // Raised before the loop, so calls made since the last pass carry an older stamp and are
    // eligible.
    ++m_PassCounter;
    // Time and frame are read once, so a callback that moves the clock does not change what is due
    // in this pass.
    const double time = g_Clock.currentTime();
    const int frame = g_Clock.frameCount();

    m_Next = m_Calls.begin();
    m_QueueNext = m_QueueHead;
    for (;;)
    {
        SkipTaken(m_Queue, m_QueueNext);
        const bool mapDue = m_Next != m_Calls.end() && time >= m_Next->first;
        const bool queueDue = m_QueueNext < m_Queue.size() && time >= m_Queue[m_QueueNext].time;
        // Both stores are sorted by time, so once neither next call is due, nothing behind them is
        // either.
        if (!mapDue && !queueDue)
            break;
        if (queueDue && (!mapDue || QueueFirst(m_Queue[m_QueueNext], m_Next)))
        {
            const size_t index = m_QueueNext++;
            const Callback& queued = m_Queue[index];
            // A call that this pass may not run keeps its place and its order for a later one.
            if ((mask & queued.flags) == 0 || queued.passStamp == m_PassCounter || frame < queued.earliestFrame)
                continue;
            // What the call needs, read out: the callbacks may grow the queue.
            DelayedCall* const callback = queued.call;
            CleanupUserData* const cleanup = queued.cleanup;
            void* const userData = queued.userData;
            const bool kept = (queued.flags & kTargetKeptByCaller) != 0;
            Object* target = kept ? nullptr : FindTarget(queued.target);
            // Taken out before the callback runs, so a callback that cancels its own kind of call
            // does not find this one and its clean-up cannot run twice.
            RemoveQueued(index);
            if (target || kept)
                callback(target, userData);
            if (cleanup)
                cleanup(userData);
            continue;
        }

        Container::iterator call = m_Next;
        // Stepped before the call is removed or run; if the callback then cancels the following
        // call, Remove moves m_Next on again.
        ++m_Next;
        Callback& record = call->second;
        if ((mask & record.flags) == 0 || record.passStamp == m_PassCounter || frame < record.earliestFrame)
            continue;

        // A repeating call always looks its target up, since a lost target is what ends the
        // repetition here.
        const bool kept = (record.flags & kTargetKeptByCaller) != 0 && !record.repeating;
        Object* target = kept ? nullptr : FindTarget(record.target);
        if (target && record.repeating)
        {
            Callback copy = record;
            // Counted from the old due time, not from now, so lateness does not add up: due at 1.5
            // with rate 0.5 and run at 1.6, the next is due at 2.0. A negative rate puts the copy
            // behind the pass's position, so it runs once in each pass that allows it.
            copy.time += double(copy.repeatRate);
            if (copy.flags & kWaitForNextFrame)
                copy.earliestFrame = frame + 1;
            // A rate too small to move the due time would run again and again in this pass.
            if (copy.time == record.time)
                copy.passStamp = m_PassCounter;
            // The map places the copy after calls of equal time, and a new number keeps the
            // sequence in agreement with that place.
            copy.sequence = m_Sequence++;
            m_Calls.insert(std::make_pair(copy.time, copy));
            // The copy is already in the map when the callback runs, so the callback can cancel
            // its own repetition. The clean-up is not run here, as the copy still uses the user
            // data.
            Remove(call);
            copy.call(target, copy.userData);
        }
        else
        {
            // Read out first, because Remove destroys the record.
            DelayedCall* callback = record.call;
            CleanupUserData* cleanup = record.cleanup;
            void* userData = record.userData;
            Remove(call);
            if (target || kept)
                callback(target, userData);
            if (cleanup)
                cleanup(userData);
        }
    }
    // Back to the resting value that Remove relies on between passes.
    m_Next = m_Calls.end();
    m_QueueNext = m_Queue.size();
    CompactQueue();
}

template<class Match>
void DelayedCallManager::CancelMatching(Match match)
{
    // Clean-ups run once every match is out, so one that cancels or schedules sees a whole list.
    std::vector<Callback> removed;
    Container::iterator call = m_Calls.begin();
    // Starts at the head rather than at m_QueueNext, so calls that a running pass has stepped over
    // are cancelled as well.
    size_t queued = m_QueueHead;
    for (;;)
    {
        if (QueueAhead(m_Queue, queued, call, m_Calls.end()))
        {
            const size_t index = queued++;
            if (!match(m_Queue[index]))
                continue;
            // Copied before RemoveQueued clears the call; the clean-up loop below then works on
            // records that no callback can change.
            removed.push_back(m_Queue[index]);
            RemoveQueued(index);
            continue;
        }
        if (call == m_Calls.end())
            break;
        Container::iterator current = call++;
        if (!match(current->second))
            continue;
        removed.push_back(current->second);
        Remove(current);
    }
    for (const Callback& record : removed)
        if (record.cleanup)
            record.cleanup(record.userData);
}

void DelayedCallManager::CancelCallDelayed(PPtr<Object> target, DelayedCall* callback, ShouldCancelCall* match,
                                           void* argument)
{
    // Calls are matched by identifier, and the match function sees only user data of calls with
    // this target and callback.
    const int32_t instanceID = target.GetInstanceID();
    CancelMatching([&](const Callback& record) {
        return record.target == instanceID && record.call == callback &&
               (match == nullptr || match(record.userData, argument) != 0);
    });
}

void DelayedCallManager::CancelCallDelayedEither(PPtr<Object> target, DelayedCall* callbackA,
                                                 DelayedCall* callbackB)
{
    const int32_t instanceID = target.GetInstanceID();
    CancelMatching([&](const Callback& record) {
        return record.target == instanceID && (record.call == callbackA || record.call == callbackB);
    });
}

void DelayedCallManager::ClearAll()
{
    // Calls made while clearing are cleared too; a few rounds, then only their clean-ups run.
    for (int round = 0; !m_Calls.empty() || m_QueueLive > 0; ++round)
    {
        Container calls;
        // Swapping leaves empty members behind, so a call made by a callback lands there and is
        // met in the next round instead of changing the containers being walked.
        calls.swap(m_Calls);
        dynamic_array<Callback> queue(m_Queue.label());
        queue.swap(m_Queue);
        size_t queued = m_QueueHead;
        m_QueueHead = m_QueueNext = 0;
        m_QueueLive = 0;
        // The old position belonged to the map that was swapped out.
        m_Next = m_Calls.end();
        Container::iterator call = calls.begin();
        for (;;)
        {
            const bool fromQueue = QueueAhead(queue, queued, call, calls.end());
            if (!fromQueue && call == calls.end())
                break;
            Callback& record = fromQueue ? queue[queued++] : (call++)->second;
            // Due times are ignored. Rounds 0 to 7 run callbacks, so a call that schedules itself
            // again runs eight times and its ninth record gets only its clean-up.
            if (round < 8 && (record.flags & kRunOnClearAll))
                if (Object* target = FindTarget(record.target))
                    record.call(target, record.userData);
            if (record.cleanup)
                record.cleanup(record.userData);
        }
    }
    // The loop ends on the live count, so entries already taken may still be left here.
    m_Queue.clear();
    m_QueueHead = m_QueueNext = 0;
}

void DelayedCallManager::CleanupOnDestroy()
{
    ClearAll();
    GameManager::CleanupOnDestroy();
}

DelayedCallManager* GetDelayedCallManagerPtr()
{
    return static_cast<DelayedCallManager*>(GetManagerByIndex(kDelayedCallManagerSlot));
}

DelayedCallManager& GetDelayedCallManager()
{
    // Requires the manager's slot to be filled; callers that cannot be sure of that use the
    // pointer form.
    return *GetDelayedCallManagerPtr();
}

namespace
{
void DestroyDelayed(Object* target, void*)
{
    DestroyObjectChecked(target, 0);
}
} // namespace

void ScheduleDelayedDestroy(Object* object, float delay)
{
    // With both frame-rate bits the delay counts from the earlier of the two clocks, and whichever
    // fixed or dynamic pass first finds the call due destroys the object. An object already gone
    // by then is not found, and nothing happens.
    GetDelayedCallManager().CallDelayed(&DestroyDelayed, PPtr<Object>(object), nullptr, nullptr,
                                        kRunOnClearAll | kRunDynamicFrameRate | kRunFixedFrameRate,
                                        delay, 0.0f);
}
