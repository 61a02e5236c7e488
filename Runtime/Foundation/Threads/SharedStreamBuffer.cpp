// SharedStreamBuffer: positions and published totals are byte counts that wrap with 32-bit
// arithmetic; each side reads the other's total and writes only its own.
#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Platform/PlatformSemaphore.h"
#include "Runtime/Foundation/Platform/PlatformShell.h"
#include "Runtime/Foundation/Threads/AtomicOps.h"
#include "Runtime/Foundation/Threads/SpinWait.h"

namespace
{
const uint32_t kDefaultGrowStep = 8192;
const int32_t kDefaultSpinCount = 10000;
const int32_t kStreamingChunkMarker = 1234;

int32_t AlignUp(int32_t value, uint32_t alignment)
{
    return (int32_t)RoundUpToMultiple((uint32_t)value, alignment);
}

// Compare-and-swap, so a reset from the other side is never written over with an old total.
void AddWaitTime(std::atomic<double>& total, double seconds)
{
    double seen = total.load(std::memory_order_relaxed);
    while (!total.compare_exchange_weak(seen, seen + seconds, std::memory_order_relaxed))
    {
    }
}

// Difference of two wrapping totals.
int32_t TotalDifference(int32_t later, int32_t earlier)
{
    return (int32_t)((uint32_t)later - (uint32_t)earlier);
}
} // namespace

SharedStreamBuffer::SharedStreamBuffer()
{
    ClearFields();
}

SharedStreamBuffer::SharedStreamBuffer(const void* data, uint32_t size)
{
    ClearFields();
    CreateReadOnly(data, size);
}

void SharedStreamBuffer::CreateReadOnly(const void* data, uint32_t size)
{
    ReleaseStorage();
    m_Mode = kModeReadOnly;
    m_Buffer = (char*)data;
    m_Size = size;
    m_Reader.limit = (int32_t)size;
    // No room to write: every write reaches the overflow handler, which refuses it.
    m_Writer.limit = 0;
    m_WriterSubmittedTotal = (int32_t)size;
}

SharedStreamBuffer::~SharedStreamBuffer()
{
    ReleaseStorage();
}

void SharedStreamBuffer::ClearFields()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowStep = kDefaultGrowStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterWaiting = 0;
    m_ReaderWaiting = 0;
    m_WriterWaitTime = 0.0;
    m_ReaderWaitTime = 0.0;
    m_ReaderReleasedTotal = 0;
    m_WriterSubmittedTotal = 0;
    m_Reader = Cursor{0, 0, 0};
    m_Writer = Cursor{0, 0, 0};
    m_WriterWaitCallback = nullptr;
    m_ReaderWaitCallback = nullptr;
    m_OwnsBuffer = false;
}

void SharedStreamBuffer::ReleaseStorage()
{
    if (m_OwnsBuffer && m_Buffer)
        FreeWithLabel(m_Buffer, MemoryLabel::Utility);
    VELTO_DELETE(m_WriterSemaphore, MemoryLabel::Utility);
    VELTO_DELETE(m_ReaderSemaphore, MemoryLabel::Utility);
    ClearFields();
}

void SharedStreamBuffer::Create(Mode mode, uint32_t size)
{
    ReleaseStorage();
    m_Mode = mode;
    m_Size = size;
    if (size != 0)
    {
        m_Buffer = (char*)AllocateWithLabel(size, 64, MemoryLabel::Utility);
        m_OwnsBuffer = true;
    }
    m_Writer.limit = (int32_t)size;
    if (mode == kModeThreaded)
    {
        m_WriterSemaphore = VELTO_NEW(PlatformSemaphore, MemoryLabel::Utility)();
        m_ReaderSemaphore = VELTO_NEW(PlatformSemaphore, MemoryLabel::Utility)();
    }
    else if (mode == kModeGrowable)
        m_OwnsBuffer = true;
}

void SharedStreamBuffer::Reset()
{
    m_Reader = Cursor{0, 0, 0};
    m_Writer = Cursor{0, (int32_t)m_Size, 0};
    m_ReaderReleasedTotal = 0;
    m_WriterSubmittedTotal = m_Mode == kModeReadOnly ? (int32_t)m_Size : 0;
    if (m_Mode == kModeReadOnly)
    {
        m_Reader.limit = (int32_t)m_Size;
        m_Writer.limit = 0;
    }
}

uint32_t SharedStreamBuffer::GetDataSize() const
{
    return m_Mode == kModeGrowable ? (uint32_t)m_Writer.position : m_Size;
}

int32_t SharedStreamBuffer::GetWriterSubmittedTotal() const
{
    return AtomicLoad(&m_WriterSubmittedTotal);
}

bool SharedStreamBuffer::IsWriterWaiting() const
{
    return AtomicLoad(&m_WriterWaiting) != 0;
}

bool SharedStreamBuffer::IsReaderWaiting() const
{
    return AtomicLoad(&m_ReaderWaiting) != 0;
}

int32_t SharedStreamBuffer::ComputeWriterRoom() const
{
    int32_t room = TotalDifference(AtomicLoad(&m_ReaderReleasedTotal) + (int32_t)m_Size, m_Writer.base);
    return std::max(0, std::min((int32_t)m_Size, room));
}

int32_t SharedStreamBuffer::ComputeReaderAvailable() const
{
    int32_t available = TotalDifference(AtomicLoad(&m_WriterSubmittedTotal), m_Reader.base);
    return std::min((int32_t)m_Size, std::max(0, available));
}

double SharedStreamBuffer::Sleep(volatile int32_t* waitingMark, PlatformSemaphore* semaphore,
                                 volatile int32_t* otherMark, PlatformSemaphore* otherSemaphore,
                                 bool (SharedStreamBuffer::*ready)(int32_t) const, int32_t end)
{
    AtomicStore(waitingMark, 1);
    // The other side may be asleep waiting for us.
    if (AtomicCompareExchange(otherMark, 0, 1))
        otherSemaphore->Signal();
    // The other side may have published just before the mark went up and never signal.
    // Taking the mark back means no signal is coming; failing means one is.
    if ((this->*ready)(end) && AtomicCompareExchange(waitingMark, 0, 1))
        return 0.0;
    uint64_t started = GetPlatformTicks();
    semaphore->Wait();
    return (double)TicksToNanoseconds(GetPlatformTicks() - started) * 1e-9;
}

void SharedStreamBuffer::HandleWriteOverflow(int32_t& start, int32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        uint32_t newSize = m_Size + std::max(m_GrowStep, (uint32_t)(end - start));
        if (newSize < (uint32_t)end)
            newSize = (uint32_t)end;
        m_Buffer = (char*)(m_Buffer ? ReallocateWithLabel(m_Buffer, newSize, 16, MemoryLabel::Utility)
                                    : AllocateWithLabel(newSize, 16, MemoryLabel::Utility));
        m_Size = newSize;
        m_Writer.limit = (int32_t)newSize;
        return;
    }
    if (m_Mode == kModeReadOnly)
    {
        ErrorString("SharedStreamBuffer: writing to a read-only buffer");
        return;
    }
    // What was written so far is published before any wait: a reader that waits for it while the
    // writer waits for room would otherwise never move again.
    WriteSubmitData();
    WrapAndWait(kWriterSide, start, end);
}

void SharedStreamBuffer::HandleReadOverflow(int32_t& start, int32_t& end)
{
    if (m_Mode != kModeThreaded)
    {
        // Nothing will arrive later: what is not there is a caller error.
        m_Reader.limit = ComputeReaderAvailable();
        if (end > m_Reader.limit)
            ErrorString("SharedStreamBuffer: reading past the end of the data");
        return;
    }
    WrapAndWait(kReaderSide, start, end);
}

void SharedStreamBuffer::WrapAndWait(WaitingSide side, int32_t& start, int32_t& end)
{
    const bool writer = side == kWriterSide;
    Cursor& cursor = writer ? m_Writer : m_Reader;
    if (end > (int32_t)m_Size)
    {
        // Skip the bytes left at the end of the ring; the other side skips them the same way.
        end -= start;
        start = 0;
        cursor.position = 0;
        cursor.base += (int32_t)m_Size;
    }
    volatile int32_t* otherTotal = writer ? &m_ReaderReleasedTotal : &m_WriterSubmittedTotal;
    for (int32_t spin = 0;; ++spin)
    {
        const int32_t available = writer ? ComputeWriterRoom() : ComputeReaderAvailable();
        cursor.limit = available;
        if (available >= end)
            return;
        if (spin < m_SpinCount)
        {
            SpinPause();
            continue;
        }
        const SharedStreamWaitCallback callback = writer ? m_WriterWaitCallback : m_ReaderWaitCallback;
        const int32_t previousTotal = AtomicLoad(otherTotal);
        if (callback)
            callback(true, previousTotal, previousTotal);
        if (writer)
            AddWaitTime(m_WriterWaitTime, Sleep(&m_WriterWaiting, m_WriterSemaphore, &m_ReaderWaiting, m_ReaderSemaphore,
                                      &SharedStreamBuffer::WriterHasRoom, end));
        else
            AddWaitTime(m_ReaderWaitTime, Sleep(&m_ReaderWaiting, m_ReaderSemaphore, &m_WriterWaiting, m_WriterSemaphore,
                                      &SharedStreamBuffer::ReaderHasData, end));
        if (callback)
            callback(false, AtomicLoad(otherTotal), previousTotal);
        spin = 0;
    }
}

void SharedStreamBuffer::WriteSubmitData()
{
    AtomicMemoryBarrier();
    AtomicStore(&m_WriterSubmittedTotal, m_Writer.base + m_Writer.position);
    AtomicMemoryBarrier();
    if (m_ReaderSemaphore && AtomicLoad(&m_ReaderWaiting) == 1 && AtomicCompareExchange(&m_ReaderWaiting, 0, 1))
        m_ReaderSemaphore->Signal();
}

void SharedStreamBuffer::ReadReleaseData()
{
    AtomicMemoryBarrier();
    AtomicStore(&m_ReaderReleasedTotal, m_Reader.base + m_Reader.position);
    AtomicMemoryBarrier();
    if (m_WriterSemaphore && AtomicLoad(&m_WriterWaiting) == 1 && AtomicCompareExchange(&m_WriterWaiting, 0, 1))
        m_WriterSemaphore->Signal();
}

void* SharedStreamBuffer::GetWritePointer(uint32_t size, uint32_t alignment)
{
    int32_t start = AlignUp(m_Writer.position, alignment);
    int32_t end = start + (int32_t)size;
    if (end > m_Writer.limit)
        HandleWriteOverflow(start, end);
    if (m_Mode == kModeReadOnly)
        return nullptr;
    m_Writer.position = end;
    return m_Buffer + start;
}

const void* SharedStreamBuffer::GetReadPointer(uint32_t size, uint32_t alignment)
{
    int32_t start = AlignUp(m_Reader.position, alignment);
    int32_t end = start + (int32_t)size;
    if (end > m_Reader.limit)
    {
        HandleReadOverflow(start, end);
        if (end > m_Reader.limit)
            return nullptr;
    }
    m_Reader.position = end;
    return m_Buffer + start;
}

namespace
{
// Chunks start on the alignment when it is above 4 and always fill whole words.
uint32_t ChunkAlignment(uint32_t alignment) { return alignment < 5 ? 1 : alignment; }
uint32_t ChunkLength(uint32_t bytes, uint32_t alignment)
{
    return (uint32_t)RoundUpToMultiple(bytes, std::max<uint32_t>(4, alignment));
}
}

void SharedStreamBuffer::WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    // A chunk must fit the ring with its marker, or the writer would wait forever.
    if (m_Mode == kModeThreaded && (chunkSize == 0 || chunkSize > GetHalfSize()))
        chunkSize = GetHalfSize();
    if (chunkSize == 0)
        chunkSize = size;
    WriteValue<int32_t>((int32_t)size);
    const char* bytes = (const char*)source;
    for (uint32_t done = 0; done < size;)
    {
        uint32_t bytesInChunk = std::min(chunkSize, size - done);
        void* destination = GetWritePointer(ChunkLength(bytesInChunk, alignment), ChunkAlignment(alignment));
        if (destination == nullptr)
            return;
        memcpy(destination, bytes + done, bytesInChunk);
        WriteValue<int32_t>(kStreamingChunkMarker);
        WriteSubmitData();
        done += bytesInChunk;
    }
    WriteSubmitData();
}

void SharedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (m_Mode == kModeThreaded && (chunkSize == 0 || chunkSize > GetHalfSize()))
        chunkSize = GetHalfSize();
    if (chunkSize == 0)
        chunkSize = size;
    GetReadPointer(sizeof(int32_t));
    char* bytes = (char*)destination;
    for (uint32_t done = 0; done < size;)
    {
        uint32_t bytesInChunk = std::min(chunkSize, size - done);
        const void* source = GetReadPointer(ChunkLength(bytesInChunk, alignment), ChunkAlignment(alignment));
        if (source == nullptr)
        {
            memset(bytes + done, 0, size - done);
            return;
        }
        memcpy(bytes + done, source, bytesInChunk);
        GetReadPointer(sizeof(int32_t));
        ReadReleaseData();
        done += bytesInChunk;
    }
}
