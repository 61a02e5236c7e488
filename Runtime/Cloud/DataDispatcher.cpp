#include "Runtime/Cloud/DataDispatcher.h"

#include <cctype>
#include <cstring>
#include <set>

#include "Runtime/Cloud/CloudJobScheduler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

namespace VeltoEngine
{
namespace CloudWebService
{
std::string DataBlockId(const std::string& body)
{
    uint64_t hash[2] = {0, 0};
    SpookyHash128(body.data(), body.size(), &hash[0], &hash[1]);
    uint8_t bytes[16];
    memcpy(bytes, hash, sizeof(bytes));
    return Hash16ToHexString(bytes);
}

bool DataDispatcher::Init(const std::string& archiveFolder, WebRequestRunner* runner, char* buffer, size_t bufferSize,
                          ICloudJobScheduler* scheduler)
{
    if (GetState() != kNotInitialized)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_Runner = runner;
    m_Buffer = buffer;
    m_BufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_Job.runner = runner;
    m_Job.listener = this;
    m_InFlight = nullptr;
    m_LoadBlock.Reset();
    m_LoadBlock.folder = archiveFolder;
    m_ProducingName.clear();
    m_Configured = false;
    m_StartPending = false;
    m_Idle.store(true);
    m_State.store(kReady, std::memory_order_release);
    return true;
}

bool DataDispatcher::Start(const ServiceConfiguration& configuration, const HeaderMap& extraHeaders)
{
    const int state = GetState();
    if (state == kNotInitialized)
        return false;
    if (state == kRunning)
        return true;
    HeaderMap headers = extraHeaders;
    headers["Accept"] = "*/*";
    headers["Content-Type"] = "application/json";
    // Running before the job is queued: it looks at the state first.
    m_State.store(kRunning, std::memory_order_release);
    // The job and the configuration belong to the file queue, and a chunk on the web queue reads
    // them until its answer is in: a start made while one is out takes effect when it comes back.
    ScheduleCall(*m_Scheduler, kFileSystemQueue, [this, configuration, headers] {
        m_PendingConfiguration = configuration;
        m_PendingHeaders = headers;
        m_StartPending = true;
        if (!m_InFlight)
        {
            ApplyPendingStart();
            DispatchNext();
        }
    });
    return true;
}

bool DataDispatcher::ApplyPendingStart()
{
    if (!m_StartPending)
        return false;
    m_StartPending = false;
    m_Configuration = m_PendingConfiguration;
    m_Headers = m_PendingHeaders;
    m_Job.url = m_Configuration.uploadUrl;
    m_Job.retrySchedule = &m_Configuration.retrySchedule;
    m_Configured = true;
    return true;
}

bool DataDispatcher::Stop()
{
    if (!IsActive())
        return false;
    m_State.store(kReady, std::memory_order_release);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (GetState() == kNotInitialized)
        return false;
    m_State.store(kNotInitialized, std::memory_order_release);
    return true;
}

void DataDispatcher::OnBlockStarted(EventBlock& block) { m_ProducingName = block.name; }

void DataDispatcher::OnBlockReady(EventBlock& block)
{
    m_ProducingName.clear();
    if (m_Idle.load() && !m_InFlight)
        BeginSending(block);
}

void DataDispatcher::OnJobCompleted(WebRequestJob& job)
{
    // Also after a stop: the block in flight is then kept on disk and its slot freed.
    if (GetState() == kNotInitialized)
        return;
    m_Scheduler->ScheduleJob(kFileSystemQueue, job.failed ? &ChunkFailedJob : &ChunkSentJob, this);
}

void DataDispatcher::DispatchNextJob(void* dispatcher) { static_cast<DataDispatcher*>(dispatcher)->DispatchNext(); }

void DataDispatcher::DispatchNext()
{
    while (!m_InFlight)
    {
        if (!IsActive())
            break;
        EventBlock* block = NextArchivedBlock();
        if (!block)
            break;
        BeginSending(*block);
    }
    if (!m_InFlight)
        m_Idle.store(true);
}

bool IsBlockFolderName(const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == 0 || dot == std::string::npos || dot > 20 || name.size() != dot + 9)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (i != dot && !(isdigit((unsigned char)name[i]) || (i > dot && isxdigit((unsigned char)name[i]))))
            return false;
    return true;
}

EventBlock* DataDispatcher::NextArchivedBlock()
{
    std::set<std::string> contents;
    if (!GetFolderContents(m_ArchiveFolder.c_str(), contents))
        return nullptr;
    for (const std::string& entry : contents)
    {
        if (!IsActive())
            return nullptr;
        const std::string name = entry.substr(entry.rfind('/') + 1);
        // Only folders of our own naming are blocks; anything else is left alone.
        if (!IsBlockFolderName(name) || m_Unremovable.count(name))
            continue;
        if (name == m_ProducingName)
            return nullptr;
        m_LoadBlock.Reset();
        if (m_LoadBlock.Load(name, m_Buffer, m_BufferSize))
            return &m_LoadBlock;
        ErrorString("Cloud archive: the block " + entry + " cannot be read and is deleted");
        m_LoadBlock.Reset();
        if (!DeleteFileOrDirectory(entry.c_str()))
            m_Unremovable.insert(name);
    }
    return nullptr;
}

bool DataDispatcher::BeginSending(EventBlock& block)
{
    // The main thread marks a start running before its configuration reaches this queue: a block
    // made ready in between stays in the archive, and the start's own dispatch sends it.
    if (!IsActive() || !m_Configured)
        return false;
    m_Idle.store(false);
    block.inUse = true;
    block.claimed = true;
    m_InFlight = &block;
    if (SendChunk(block) > 0)
        return true;
    if (m_RunRefused)
        ReleaseInFlight(block);
    else
        FinishBlock(block);
    return false;
}

size_t DataDispatcher::SendChunk(EventBlock& block)
{
    const size_t limit = size_t(std::max<int32_t>(m_Configuration.maxEventsPerRequest, 1));
    size_t count = std::min(limit, block.GetEventCount());
    m_RequestEvents = count;
    m_RunRefused = false;
    if (count == 0)
        return 0;
    // Events whose text is empty are skipped in the body; a chunk of only such events is dropped.
    while (block.WriteJson(m_RequestEvents, m_Configuration.headerKey, m_Configuration.eventsKey, m_Body,
                           m_RequestFlagged) == 0)
    {
        block.RemoveFirst(m_RequestEvents);
        m_RequestEvents = count = std::min(limit, block.GetEventCount());
        if (count == 0)
            return 0;
    }
    m_Job.body = m_Body.data();
    m_Job.bodyLength = m_Body.size();
    m_Job.requestHeaders = m_Headers;
    m_Job.requestHeaders["data_block_id"] = DataBlockId(m_Body);
    if (!m_Runner->Run(m_Job))
    {
        m_RunRefused = true;
        return 0;
    }
    return count;
}

void DataDispatcher::FinishBlock(EventBlock& block)
{
    if (!block.name.empty())
        DeleteFileOrDirectory(block.FolderPath().c_str());
    block.Reset();
    m_InFlight = nullptr;
    m_Idle.store(true);
}

void DataDispatcher::ReleaseInFlight(EventBlock& block)
{
    // Kept on disk for a later run or the next start; the pool slot is free again.
    if (block.dirty && block.GetEventCount() > 0)
        block.Save();
    block.Reset();
    m_InFlight = nullptr;
    m_Idle.store(true);
}

void DataDispatcher::ChunkSentJob(void* argument)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(argument);
    dispatcher.ApplyPendingStart();
    if (EventBlock* block = dispatcher.m_InFlight)
    {
        block->RemoveFirst(dispatcher.m_RequestEvents);
        // Written down before the next chunk goes out: a run that ends before the next answer is
        // taken (a stop, a crash) must not post the taken events again.
        if (block->GetEventCount() > 0 && !block->Save())
            ErrorString("Cloud archive: the block " + block->FolderPath() + " cannot be rewritten after a sent chunk");
        if (!dispatcher.IsActive())
        {
            if (block->GetEventCount() == 0)
                dispatcher.FinishBlock(*block);
            else
                dispatcher.ReleaseInFlight(*block);
            return;
        }
        if (block->GetEventCount() > 0 && dispatcher.SendChunk(*block) > 0)
            return;
        if (dispatcher.m_RunRefused)
        {
            dispatcher.ReleaseInFlight(*block);
            return;
        }
        dispatcher.FinishBlock(*block);
    }
    dispatcher.DispatchNext();
}

void DataDispatcher::ChunkFailedJob(void* argument)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(argument);
    const bool started = dispatcher.ApplyPendingStart();
    if (EventBlock* block = dispatcher.m_InFlight)
        dispatcher.ReleaseInFlight(*block);
    // A start made while the chunk was out dispatches now, as it would have at once.
    if (started)
        dispatcher.DispatchNext();
}
} // namespace CloudWebService
} // namespace VeltoEngine
