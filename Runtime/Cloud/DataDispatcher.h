// Posts blocks of events to the analytics server in requests of at most the configured number
// of events, removing what each answered request carried, then deleting the emptied block's
// folder; works through the archive so blocks of earlier runs are sent too.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Cloud/EventBlock.h"
#include "Runtime/Cloud/SessionEventHandler.h"
#include "Runtime/Cloud/WebRequestRunner.h"

namespace VeltoEngine
{
namespace CloudWebService
{
struct ServiceConfiguration
{
    int32_t maxEventsPerRequest = 1;
    std::string headerKey = "header";
    std::string eventsKey = "events";
    std::string uploadUrl;
    std::vector<int32_t> retrySchedule;
};

// "<decimal id>.<8 hex digits>", as blocks name their folders.
bool IsBlockFolderName(const std::string& name);

// The "data_block_id" of an upload body: its SpookyHash128 with seeds 0, as 32 hex digits.
std::string DataBlockId(const std::string& body);

class DataDispatcher : public IDataProducerListener, public IWebRequestJobListener
{
public:
    enum State
    {
        kNotInitialized = 0,
        kRunning = 1,
        kPaused = 2,
        kReady = 3,
    };

    bool Init(const std::string& archiveFolder, WebRequestRunner* runner, char* buffer, size_t bufferSize,
              ICloudJobScheduler* scheduler);
    bool Start(const ServiceConfiguration& configuration, const HeaderMap& extraHeaders);
    bool Stop();
    bool Shutdown();

    void OnBlockStarted(EventBlock& block) override;
    void OnBlockReady(EventBlock& block) override;
    void OnJobCompleted(WebRequestJob& job) override;

    int GetState() const { return m_State.load(std::memory_order_acquire); }
    // File queue (or a test with both queues idle).
    bool IsIdle() const { return m_Idle.load(); }

private:
    static void DispatchNextJob(void* dispatcher);
    static void ChunkSentJob(void* dispatcher);
    static void ChunkFailedJob(void* dispatcher);
    void DispatchNext();
    // A start's configuration into the job; false when none is waiting.
    bool ApplyPendingStart();
    EventBlock* NextArchivedBlock();
    bool BeginSending(EventBlock& block);
    size_t SendChunk(EventBlock& block);
    void FinishBlock(EventBlock& block);
    void ReleaseInFlight(EventBlock& block);
    bool IsActive() const
    {
        const int state = GetState();
        return state == kRunning || state == kPaused;
    }

    std::atomic<int32_t> m_State{kNotInitialized};
    // File queue: the configuration in use, and a start's that waits for the chunk in flight.
    ServiceConfiguration m_Configuration;
    ServiceConfiguration m_PendingConfiguration;
    HeaderMap m_PendingHeaders;
    bool m_StartPending = false;
    // No block is sent before a start's configuration is in.
    bool m_Configured = false;
    std::string m_ArchiveFolder;
    ICloudJobScheduler* m_Scheduler = nullptr;
    std::string m_ProducingName;
    std::atomic<bool> m_Idle{true};
    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    size_t m_RequestEvents = 0;
    size_t m_RequestFlagged = 0;
    WebRequestRunner* m_Runner = nullptr;
    WebRequestJob m_Job;
    std::string m_Body;
    HeaderMap m_Headers;
    bool m_RunRefused = false;
    EventBlock* m_InFlight = nullptr;
    EventBlock m_LoadBlock;
    // Damaged blocks the file system would not delete: skipped until the next start of the process.
    std::set<std::string> m_Unremovable;
};
} // namespace CloudWebService
} // namespace VeltoEngine
