// Collects queued events into the blocks of a pool of four that share the session header and
// decides when a block is complete: full, asked for by an event, old enough, or at a pause or
// stop. Block work runs on the file queue; queueing only takes a reference and schedules a job.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "Runtime/Cloud/EventBlock.h"

namespace VeltoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;

class IDataProducerListener
{
public:
    virtual void OnBlockStarted(EventBlock& block) = 0;
    virtual void OnBlockReady(EventBlock& block) = 0;
    virtual ~IDataProducerListener() {}
};

class SessionEventHandler
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kReady = 3,
    };
    static constexpr int kBlockCount = 4;

    SessionEventHandler();

    bool Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Start(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t maxEventAgeSeconds);
    bool Pause(bool flush);
    bool Stop();
    bool Shutdown();
    // Takes its own reference; the caller keeps and drops its one.
    bool QueueEvent(CloudEvent* event);
    // Main thread, each frame: flushes the timed block once it is old enough.
    void Update();

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    // Seconds since start-up; tests step it.
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }
    int GetState() const { return m_State.load(std::memory_order_acquire); }
    int GetPendingCount() const { return m_Pending.load(); }
    // File queue (or a test with the queue idle).
    EventBlock& GetBlock(int index) { return m_Blocks[index]; }
    int GetCurrentBlock() const { return m_Current.load(); }

private:
    static void AddEventJob(void* event);
    static void FlushCurrentJob(void* handler);
    void AddEvent(CloudEvent* event);
    void FlushBlock(EventBlock& block);
    bool IsActive() const
    {
        const int state = GetState();
        return state == kRunning || state == kPaused;
    }

    std::atomic<int32_t> m_State{kNotInitialized};
    // Set by a start on the main thread while the file queue may still be adding paused events.
    std::atomic<int32_t> m_MaxEvents{0};
    int32_t m_MaxAge = 0;
    std::string m_Header;
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    EventBlock m_Blocks[kBlockCount];
    std::atomic<int32_t> m_Current{kBlockCount};
    std::atomic<int32_t> m_Pending{0};
    std::atomic<int32_t> m_TimerArmed{0};
    std::atomic<uint64_t> m_TimerToken{0};
    uint64_t m_SeenToken = 0;
    double m_AgeClockStart = 0.0;
    std::function<double()> m_Clock;
};
} // namespace CloudWebService
} // namespace VeltoEngine
