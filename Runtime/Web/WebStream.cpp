// Web streams: the block pipeline, the decompression thread and level progress.
#include "Runtime/Web/WebStream.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"
#include "Runtime/Web/WWW.h"

namespace
{
struct LiveStreams
{
    Mutex mutex;
    WebStream* head = nullptr;
    WebStream* tail = nullptr;
};

LiveStreams& GetLiveStreams()
{
    static LiveStreams streams;
    return streams;
}

// Free download blocks, the most recently returned first.
struct CacheDownloadBuffer
{
    Mutex mutex;
    std::vector<uint8_t*> free;

    ~CacheDownloadBuffer() { Clear(); }
    void Clear()
    {
        Mutex::AutoLock lock(mutex);
        for (uint8_t* block : free)
            VELTO_FREE(MemoryLabel::File, block);
        free.clear();
    }
};

CacheDownloadBuffer& GetCacheDownloadBuffer()
{
    static CacheDownloadBuffer pool;
    return pool;
}

void ShutdownWebStreams(void*)
{
    WebStream::StopAllWebStreams();
    GetCacheDownloadBuffer().Clear();
}

StaticSetupRegistration g_WebStreamShutdown(nullptr, &ShutdownWebStreams, 0, nullptr);

const char kHeaderError[] = "Invalid Velto Web File (Can't parse header).";
} // namespace


WebStream::WebStream(const char* cacheUrl, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t crc)
    : m_CacheUrl(cacheUrl ? cacheUrl : ""), m_CacheVersion{cacheVersionLow, cacheVersionHigh}, m_ExpectedCrc(crc)
{
    m_Thread.SetName("WebStreamDecompression");
    m_Thread.Run(&DecompressionThread, this);
    LiveStreams& live = GetLiveStreams();
    Mutex::AutoLock lock(live.mutex);
    m_Previous = live.tail;
    if (live.tail)
        live.tail->m_Next = this;
    else
        live.head = this;
    live.tail = this;
    m_Linked = true;
}

WebStream::~WebStream()
{
    m_StopRequested = true;
    m_QueueChanged.notify_all();
    m_Thread.WaitForExit(false);
    // A pumped stream left unfinished is stopped as its thread would have stopped it.
    if (m_Pumped && !m_DecodingEnded && m_Reader)
        m_Reader->Cancel();
    m_Reader.reset();
    for (const Block& block : m_BlockQueue)
        ReleaseDownloadBlock(block.buffer);
    m_BlockQueue.clear();
}

void WebStream::Unlink()
{
    if (!m_Linked)
        return;
    LiveStreams& live = GetLiveStreams();
    if (m_Previous)
        m_Previous->m_Next = m_Next;
    else
        live.head = m_Next;
    if (m_Next)
        m_Next->m_Previous = m_Previous;
    else
        live.tail = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Linked = false;
}

void WebStream::Retain()
{
    Mutex::AutoLock lock(GetLiveStreams().mutex);
    ++m_RefCount;
}

void WebStream::Release()
{
    {
        Mutex::AutoLock lock(GetLiveStreams().mutex);
        if (--m_RefCount > 0)
            return;
        Unlink();
    }
    this->~WebStream();
    DeleteWithLabel(this, MemoryLabel::File);
}

void WebStream::StopAllWebStreams()
{
    LiveStreams& live = GetLiveStreams();
    Mutex::AutoLock lock(live.mutex);
    for (WebStream* stream = live.head; stream;)
    {
        WebStream* next = stream->m_Next;
        stream->m_StopRequested = true;
        stream->m_QueueChanged.notify_all();
        stream->m_Thread.WaitForExit(false);
        stream->m_Previous = stream->m_Next = nullptr;
        stream->m_Linked = false;
        stream = next;
    }
    live.head = live.tail = nullptr;
}

int32_t WebStream::CountPooledBlocks()
{
    CacheDownloadBuffer& pool = GetCacheDownloadBuffer();
    Mutex::AutoLock lock(pool.mutex);
    return int32_t(pool.free.size());
}

uint8_t* WebStream::AcquireDownloadBlock()
{
    // Without the thread nobody else gives blocks back: decode here until there is room.
    while (m_Pumped && m_BlocksInFlight.load() >= kMaxWebStreamBlocksInFlight && DecodeStep())
    {
    }
    {
        std::unique_lock<std::mutex> lock(m_QueueMutex);
        // The thread gives blocks back as it processes them; a failed stream never will.
        m_QueueChanged.wait(lock, [&] {
            return m_Failed || m_StopRequested || m_Pumped || m_BlocksInFlight.load() < kMaxWebStreamBlocksInFlight;
        });
        if (m_Failed || m_StopRequested)
            return nullptr;
        m_BlocksInFlight.fetch_add(1);
    }
    CacheDownloadBuffer& pool = GetCacheDownloadBuffer();
    {
        Mutex::AutoLock lock(pool.mutex);
        if (!pool.free.empty())
        {
            uint8_t* block = pool.free.back();
            pool.free.pop_back();
            return block;
        }
    }
    return static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(MemoryLabel::File, kWebStreamBlockSize, 16));
}

void WebStream::ReleaseDownloadBlock(uint8_t* block)
{
    m_BlocksInFlight.fetch_sub(1);
    {
        CacheDownloadBuffer& pool = GetCacheDownloadBuffer();
        Mutex::AutoLock lock(pool.mutex);
        if (int32_t(pool.free.size()) >= kMaxPooledWebStreamBlocks)
            VELTO_FREE(MemoryLabel::File, block);
        else
            pool.free.push_back(block);
    }
    std::lock_guard<std::mutex> lock(m_QueueMutex);
    m_QueueChanged.notify_all();
}

void WebStream::Feed(const uint8_t* data, int32_t size, bool finished)
{
    if (size < 0)
        size = 0;
    // Only a first piece can hold the header; a later one that happens to look like one is body.
    if (finished && m_BytesFed == 0 && size > 0)
    {
        WebStreamHeader header;
        if (ParseWebStreamHeader(header, data, data + size) == kWebStreamHeaderParsed && !header.compressed)
        {
            m_BytesFed = uint64_t(size);
            {
                // Both under the lock: the thread sees the stream as taken over, or not at all.
                std::lock_guard<std::mutex> lock(m_QueueMutex);
                m_ProcessedInFeed = true;
                m_AllDataReceived = true;
                m_QueueChanged.notify_all();
            }
            if (ProcessBlock(data, uint64_t(size)) && !CheckLength())
                Complete();
            return;
        }
    }
    m_BytesFed += uint64_t(size);
    uint64_t left = uint64_t(size);
    while (left)
    {
        Block block = {0, nullptr};
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (!m_BlockQueue.empty() && m_BlockQueue.back().fill < kWebStreamBlockSize)
            {
                block = m_BlockQueue.back();
                m_BlockQueue.pop_back();
            }
        }
        if (!block.buffer)
        {
            block.buffer = AcquireDownloadBlock();
            if (!block.buffer)
                break;
        }
        uint64_t count = std::min(kWebStreamBlockSize - block.fill, left);
        memcpy(block.buffer + block.fill, data, count);
        block.fill += count;
        data += count;
        left -= count;
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_BlockQueue.push_back(block);
        m_QueueChanged.notify_all();
    }
    if (finished)
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        m_AllDataReceived = true;
        m_QueueChanged.notify_all();
    }
}

void* WebStream::DecompressionThread(void* self)
{
    WebStream* stream = static_cast<WebStream*>(self);
    if (stream->RunDecompression())
        stream->m_DecodingEnded = true;
    return nullptr;
}

bool WebStream::RunDecompression()
{
    while (!m_StopRequested && !m_Pumped)
    {
        Block block = {0, nullptr};
        bool finish = false;
        {
            std::unique_lock<std::mutex> lock(m_QueueMutex);
            if (m_ProcessedInFeed)
                return true;
            bool all = m_AllDataReceived;
            if (!m_BlockQueue.empty() && (m_BlockQueue.front().fill == kWebStreamBlockSize || all))
            {
                block = m_BlockQueue.front();
                m_BlockQueue.pop_front();
            }
            else if (m_BlockQueue.empty() && all)
                finish = true;
            else
            {
                // Woken by a new or topped-up block, the end of the download or a stop; the
                // timeout keeps the old polling as a fallback.
                m_QueueChanged.wait_for(lock, std::chrono::milliseconds(50));
                continue;
            }
        }
        if (finish)
        {
            if (!CheckLength())
                Complete();
            return true;
        }
        bool ok = ProcessBlock(block.buffer, block.fill);
        ReleaseDownloadBlock(block.buffer);
        if (!ok)
            return true;
    }
    // A pumped stream goes on on the main thread; a stopped one is abandoned.
    if (!m_Pumped && m_Reader)
        m_Reader->Cancel();
    return false;
}

bool WebStream::PumpStream()
{
    if (!m_Pumped)
    {
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            m_Pumped = true;
            m_QueueChanged.notify_all();
        }
        m_Thread.WaitForExit(false);
    }
    const bool moved = DecodeStep();
    UpdateLevels();
    return moved;
}

bool WebStream::DecodeStep()
{
    if (m_DecodingEnded || m_StopRequested)
        return false;
    Block block = {0, nullptr};
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        if (m_ProcessedInFeed)
        {
            m_DecodingEnded = true;
            return false;
        }
        const bool all = m_AllDataReceived;
        if (!m_BlockQueue.empty() && (m_BlockQueue.front().fill == kWebStreamBlockSize || all))
        {
            block = m_BlockQueue.front();
            m_BlockQueue.pop_front();
        }
        else if (!(m_BlockQueue.empty() && all))
            return false;
    }
    if (!block.buffer)
    {
        if (!CheckLength())
            Complete();
        m_DecodingEnded = true;
        return true;
    }
    if (!ProcessBlock(block.buffer, block.fill))
        m_DecodingEnded = true;
    ReleaseDownloadBlock(block.buffer);
    return true;
}

void WebStream::Fail(const std::string& error)
{
    {
        std::lock_guard<std::mutex> lock(m_QueueMutex);
        // The first failure is the stream's error; what follows from it says nothing new.
        if (m_Failed)
            return;
        m_Error = error;
        m_Failed = true;
        m_QueueChanged.notify_all();
    }
    // A download that nobody asks about still leaves its reason in the log, once.
    ErrorString(FormatString("The web stream%s%s failed: %s", m_CacheUrl.empty() ? "" : " of ",
                             RedactUrl(m_CacheUrl).c_str(), error.c_str()));
}

const uint8_t* WebStream::ProcessHeader(const uint8_t* data, uint64_t& size)
{
    // Sizes that do not add up would make the raw payload's length wrap to about 4 GiB.
    if (ParseWebStreamHeader(m_Header, data, data + size) != kWebStreamHeaderParsed ||
        !WebStreamHeaderSizesAddUp(m_Header))
    {
        m_Header.parsed = false;
        m_StopRequested = true;
        Fail(kHeaderError);
        return nullptr;
    }
    size -= m_Header.headerSize;
    m_HeaderParsed = true;
    return data + m_Header.headerSize;
}

void WebStream::CreateReader()
{
    if (!m_Header.parsed)
        return;
    Mutex::AutoLock lock(GetLiveStreams().mutex);
    const bool toDisk = !m_CacheUrl.empty() && !m_DiskCacheRefused && GetWebStreamDiskCache().folderForUrl != nullptr;
    m_DiskCached = toDisk;
    if (m_Header.compressed)
    {
        if (toDisk)
            m_Reader = std::make_unique<CompressedFileStreamDiskCache>(m_CacheUrl, m_CacheVersion[0], m_CacheVersion[1]);
        else
            m_Reader = std::make_unique<CompressedFileStreamMemory>();
    }
    else
    {
        std::unique_ptr<UncompressedFileStream> raw;
        if (toDisk)
            raw = std::make_unique<UncompressedFileStreamDiskCache>(m_CacheUrl, m_CacheVersion[0], m_CacheVersion[1]);
        else
            raw = std::make_unique<UncompressedFileStream>();
        raw->SetTotalSize(WebStreamRawPayloadLength(m_Header));
        m_Reader = std::move(raw);
    }
    m_Reader->SetExpectedCrc(m_ExpectedCrc);
    m_ReaderFed = false;
}

bool WebStream::ProcessBlock(const uint8_t* data, uint64_t size)
{
    if (!m_HeaderParsed)
    {
        data = ProcessHeader(data, size);
        if (!data)
            return false;
    }
    if (!m_Reader)
        CreateReader();
    if (!m_Reader)
        return false;
    const bool first = !m_ReaderFed;
    m_ReaderFed = true;
    m_Reader->FeedData(data, size);
    if (m_Reader->GetError().empty())
        return true;
    // The disk cache could not take the archive on its first block: it unpacks into memory.
    const int32_t kind = m_Reader->GetStreamKind();
    if (first && (kind == 1 || kind == 3))
    {
        {
            Mutex::AutoLock lock(GetLiveStreams().mutex);
            m_Reader.reset();
            m_DiskCacheRefused = true;
        }
        CreateReader();
        m_ReaderFed = true;
        m_Reader->FeedData(data, size);
        if (m_Reader->GetError().empty())
            return true;
    }
    Fail(m_Reader->GetError());
    m_Reader->Cancel();
    return false;
}

bool WebStream::CheckLength()
{
    if (m_Failed)
        return false;
    if (!m_Reader)
    {
        // Nothing, or not even a whole header, arrived.
        Fail(kHeaderError);
        m_Completed = true;
        return true;
    }
    if (m_Reader->GetProcessedSize() == m_Reader->GetTotalSize())
        return false;
    Fail("Bad file length.");
    m_Completed = true;
    m_Reader->Cancel();
    return true;
}

void WebStream::Complete()
{
    m_Reader->OnDownloadFinished();
    if (!m_Reader->GetError().empty())
        Fail(m_Reader->GetError());
    m_Completed = true;
}

bool WebStream::IsDone() const
{
    if (m_Failed)
        return true;
    // A download into the disk cache is done once it is committed there.
    if ((m_ExpectedCrc == 0 && !m_DiskCached) || m_Completed)
        return m_Ready;
    return false;
}

void WebStream::WaitForThread()
{
    m_Thread.WaitForExit(false);
    // Pumped: what the thread would have done is done here.
    while (m_Pumped && DecodeStep())
    {
    }
    UpdateLevels();
}

void WebStream::UpdateLevels()
{
    if (m_Failed || !m_Reader || m_LevelsDone == int32_t(m_Header.levels.size()))
        return;
    int32_t counter = m_LevelsDone;
    uint64_t processed = m_Reader->GetProcessedSize();
    while (counter < int32_t(m_Header.levels.size()) &&
           int64_t(processed) >= int64_t(int32_t(m_Header.levels[counter].second)))
        ++counter;
    if (counter == m_LevelsDone)
        return;
    m_LevelsDone = counter;
    m_Ready = uint32_t(m_LevelsDone) >= m_Header.levelsBeforeStreaming;
    if (m_LevelsDone == int32_t(m_Header.levels.size()))
        Unlink();
}

void WebStream::UpdateAllWebStreams()
{
    LiveStreams& live = GetLiveStreams();
    Mutex::AutoLock lock(live.mutex);
    for (WebStream* stream = live.head; stream;)
    {
        // Updating may unlink the stream.
        WebStream* next = stream->m_Next;
        stream->UpdateLevels();
        stream = next;
    }
}
