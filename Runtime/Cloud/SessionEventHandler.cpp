/*
 * Moves events from the calling thread into blocks on the file queue and hands complete blocks to
 * the listener. QueueEvent retains an event and schedules a job; the job adds it to the current
 * block, opening a free one if needed, and flushes when a rule says so. The main thread merely
 * watches the age timer and schedules the flush. Init comes first, then Start; a current index of
 * kBlockCount means that no block is open.
 */
#include "Runtime/Cloud/SessionEventHandler.h"

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"

namespace VeltoEngine
{
namespace CloudWebService
{
SessionEventHandler::SessionEventHandler() : m_Clock([] { return GetTimeSinceStartup(); }) {}

// Works only on a new handler or after Shutdown. Each block is told its index because FlushBlock
// and the timer token identify it by that.
bool SessionEventHandler::Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (GetState() != kNotInitialized)
        return false;
    m_Scheduler = scheduler;
    m_Current.store(kBlockCount);
    for (int i = 0; i < kBlockCount; ++i)
    {
        m_Blocks[i].Reset();
        m_Blocks[i].index = uint16_t(i);
        m_Blocks[i].owner = this;
        m_Blocks[i].folder = archiveFolder;
    }
    m_State.store(kReady, std::memory_order_release);
    return true;
}

// While running it answers true and ignores the new arguments. After a pause, a block still open
// keeps the header it was opened with.
bool SessionEventHandler::Start(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t maxEventAgeSeconds)
{
    const int state = GetState();
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    // Blocks opened from now on take the new header; the file queue reads it there.
    ScheduleCall(*m_Scheduler, kFileSystemQueue, [this, sessionHeader] { m_Header = sessionHeader; });
    m_MaxEvents.store(maxEventsPerBlock, std::memory_order_relaxed);
    m_MaxAge = maxEventAgeSeconds;
    m_TimerArmed.store(0);
    m_TimerToken.store(0);
    // A block that is armed again after a pause gets its old token; with 0 here Update takes it as
    // new and starts its age over.
    m_SeenToken = 0;
    m_State.store(kRunning, std::memory_order_release);
    return true;
}

// Events are still accepted while paused, but Update no longer starts an age flush. Without flush
// the current block stays open for a later start.
bool SessionEventHandler::Pause(bool flush)
{
    if (GetState() != kRunning)
        return false;
    m_State.store(kPaused, std::memory_order_release);
    if (flush)
        m_Scheduler->ScheduleJob(kFileSystemQueue, &FlushCurrentJob, this);
    return true;
}

bool SessionEventHandler::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kReady, std::memory_order_release);
    m_TimerArmed.store(0);
    // Queued after every event taken before the stop, so it sees them all: a job that was adding
    // the last one when the state changed may have missed the stop, and the pending count alone
    // cannot tell.
    ScheduleCall(*m_Scheduler, kFileSystemQueue, [this] {
        // Read when the job runs, since the events queued before it may have opened or closed a
        // block.
        const int current = m_Current.load();
        if (current < kBlockCount)
        {
            m_TimerArmed.store(0);
            FlushBlock(m_Blocks[current]);
        }
    });
    return true;
}

// Changes nothing but the state and flushes no block; call Stop first to have the open one
// delivered.
bool SessionEventHandler::Shutdown()
{
    if (GetState() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized, std::memory_order_release);
    return true;
}

bool SessionEventHandler::QueueEvent(CloudEvent* event)
{
    if (!event || !IsActive())
        return false;
    // The count, the owner and the reference are all set before scheduling, because the job may
    // run at once and uses all three. A refused job undoes the count and the reference.
    m_Pending.fetch_add(1);
    event->owner = this;
    event->Retain();
    if (!m_Scheduler->ScheduleJob(kFileSystemQueue, &AddEventJob, event))
    {
        m_Pending.fetch_sub(1);
        event->Release();
        return false;
    }
    return true;
}

// The handler is fetched before the release, which may delete the event. The pending count drops
// last, so during AddEvent it still includes this event.
void SessionEventHandler::AddEventJob(void* argument)
{
    CloudEvent* event = static_cast<CloudEvent*>(argument);
    SessionEventHandler& handler = *event->owner;
    handler.AddEvent(event);
    event->Release();
    handler.m_Pending.fetch_sub(1);
}

void SessionEventHandler::AddEvent(CloudEvent* event)
{
    int current = m_Current.load();
    if (current >= kBlockCount)
    {
        for (int i = 0; i < kBlockCount; ++i)
            if (!m_Blocks[i].inUse)
            {
                current = i;
                break;
            }
        if (current >= kBlockCount)
            return; // every block is being filled or sent: the event is lost
        m_Blocks[current].inUse = true;
        // Copied at opening, so a later Start does not change the header of this block.
        m_Blocks[current].header = m_Header;
        m_Current.store(current);
    }
    EventBlock& block = m_Blocks[current];
    block.AddEvent(event);
    bool flushNow = false;
    if (IsActive())
    {
        // A flush wins over a save: with flags 3 the block is not saved here, as FlushBlock saves
        // it while dirty.
        if (event->GetFlags() & kCloudEventFlush)
            flushNow = true;
        else
        {
            if (event->GetFlags() & kCloudEventSave)
            {
                block.Save();
                // Announced only when the saved event is the block's first; a save later in the
                // block stays silent.
                if (m_Listener && block.GetEventCount() == 1)
                    m_Listener->OnBlockStarted(block);
            }
            // A start after a pause cleared the handler's timer: the block arms it again.
            if (!block.timerArmed || m_TimerArmed.load() == 0)
            {
                // The low 16 bits hold the index and the high 32 the creation time, so a reused
                // slot gets a new token when its second differs. Stored before the timer is armed,
                // because Update reads them in the opposite order.
                m_TimerToken.store(uint64_t(block.index) | (uint64_t(block.creationTime) << 32));
                block.timerArmed = true;
                block.timerExpired = false;
                m_TimerArmed.store(1);
            }
        }
    }
    else
        flushNow = m_Pending.load() == 1;
    // Signed 64-bit on both sides, or a negative limit would turn into a huge unsigned one. With a
    // limit of 3 the third event flushes; 0 or less flushes at every event.
    if (flushNow || int64_t(block.GetEventCount()) >= int64_t(m_MaxEvents.load(std::memory_order_relaxed)))
    {
        m_TimerArmed.store(0);
        FlushBlock(block);
    }
}

void SessionEventHandler::FlushBlock(EventBlock& block)
{
    int expected = block.index;
    // Closes the block only if it is still the current one, so flushing another block leaves the
    // open one in place.
    m_Current.compare_exchange_strong(expected, kBlockCount);
    block.timerArmed = false;
    block.timerExpired = false;
    if (block.dirty)
        block.Save();
    // Also while stopping: the dispatcher forgets a block it was told is being filled, or it
    // would wait for it until the next start.
    if (m_Listener)
        m_Listener->OnBlockReady(block);
    // A block nobody has claimed after the listener call is emptied here; a claimed one keeps its
    // events for whoever claimed it.
    if (!block.claimed)
        block.Reset();
}

void SessionEventHandler::FlushCurrentJob(void* argument)
{
    SessionEventHandler& handler = *static_cast<SessionEventHandler*>(argument);
    const int current = handler.m_Current.load();
    if (current < kBlockCount)
    {
        handler.m_TimerArmed.store(0);
        handler.FlushBlock(handler.m_Blocks[current]);
    }
}

void SessionEventHandler::Update()
{
    if (GetState() != kRunning || m_TimerArmed.load() == 0)
        return;
    const double now = m_Clock();
    const uint64_t token = m_TimerToken.load();
    // Age counts from the first frame that sees the token, not from the block's creation time.
    if (m_SeenToken != token)
    {
        m_AgeClockStart = now;
        m_SeenToken = token;
    }
    // Whole seconds count: with a limit of 10, an age of 9.9 becomes 9 and waits.
    if (int64_t(now - m_AgeClockStart) < m_MaxAge)
        return;
    // Disarmed before scheduling, or each following frame would queue another flush.
    m_TimerArmed.store(0);
    ScheduleCall(*m_Scheduler, kFileSystemQueue, [this, token] {
        EventBlock& block = m_Blocks[token & 0xFFFF];
        // The block may have been flushed and reused before this job runs; a different creation
        // time shows that, and the new contents are left alone.
        if (uint32_t(token >> 32) != block.creationTime)
            return;
        block.timerExpired = true;
        if (block.timerArmed && block.timerExpired && IsActive())
            FlushBlock(block);
    });
}
} // namespace CloudWebService
} // namespace VeltoEngine
