// SharedStreamBuffer: a byte stream between one writer thread and one reader thread (a ring that
// blocks when full or empty), or a caller's buffer to read, or a growable single-threaded buffer.
#pragma once

#include <atomic>
#include <cstdint>

class PlatformSemaphore;

// Told when a side starts waiting (true) and stops (false, with the totals after and before).
typedef void (*SharedStreamWaitCallback)(bool waiting, int32_t total, int32_t previousTotal);

class SharedStreamBuffer
{
public:
    enum Mode
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    SharedStreamBuffer();
    // Reads a buffer the caller filled; all of it is readable at once.
    SharedStreamBuffer(const void* data, uint32_t size);
    ~SharedStreamBuffer();

    SharedStreamBuffer(const SharedStreamBuffer&) = delete;
    SharedStreamBuffer& operator=(const SharedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    // Reads a buffer the caller filled (not owned); all of it is readable at once.
    void CreateReadOnly(const void* data, uint32_t size);
    void Reset();

    // The writer's side.
    // Room for size bytes at the writer position rounded up to alignment; advances the position.
    // Null on a read-only buffer (logged).
    void* GetWritePointer(uint32_t size, uint32_t alignment = 1);
    template<typename T>
    void WriteValue(const T& value)
    {
        if (void* data = GetWritePointer(sizeof(T), 1))
            *(T*)data = value;
    }
    void HandleWriteOverflow(int32_t& start, int32_t& end);
    void WriteSubmitData();
    void WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    // The reader's side; null when a single-threaded buffer holds too little (logged).
    const void* GetReadPointer(uint32_t size, uint32_t alignment = 1);
    template<typename T>
    T ReadValue()
    {
        const void* data = GetReadPointer(sizeof(T), 1);
        return data ? *(const T*)data : T();
    }
    void HandleReadOverflow(int32_t& start, int32_t& end);
    void ReadReleaseData();
    void ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    Mode GetMode() const { return (Mode)m_Mode; }
    // The writer position in growable mode, else the buffer size.
    uint32_t GetDataSize() const;
    uint32_t GetCurrentSize() const { return GetDataSize(); }
    const void* GetBuffer() const { return m_Buffer; }
    uint32_t GetSize() const { return m_Size; }
    uint32_t GetHalfSize() const { return m_Size / 2; }

    // Cursors for writers and readers that lay out their own data: advance the position by what
    // was written or read, call the overflow handler when the end would pass the limit.
    int32_t GetWriterPosition() const { return m_Writer.position; }
    void SetWriterPosition(int32_t position) { m_Writer.position = position; }
    int32_t GetWriterLimit() const { return m_Writer.limit; }
    int32_t GetWriterBase() const { return m_Writer.base; }
    int32_t GetReaderPosition() const { return m_Reader.position; }
    void SetReaderPosition(int32_t position) { m_Reader.position = position; }
    int32_t GetReaderLimit() const { return m_Reader.limit; }
    int32_t GetReaderBase() const { return m_Reader.base; }
    int32_t GetWriterSubmittedTotal() const;
    // Each side adds to its own total while either side may read or reset both between frames.
    double GetWriterWaitTime() const { return m_WriterWaitTime.load(std::memory_order_relaxed); }
    double GetReaderWaitTime() const { return m_ReaderWaitTime.load(std::memory_order_relaxed); }
    void ResetWaitTimes()
    {
        m_WriterWaitTime.store(0.0, std::memory_order_relaxed);
        m_ReaderWaitTime.store(0.0, std::memory_order_relaxed);
    }
    bool IsWriterWaiting() const;
    bool IsReaderWaiting() const;

    void SetSpinCount(int32_t spinCount) { m_SpinCount = spinCount; }
    void SetWaitCallbacks(SharedStreamWaitCallback writer, SharedStreamWaitCallback reader)
    {
        m_WriterWaitCallback = writer;
        m_ReaderWaitCallback = reader;
    }

private:
    // One side's cursor; each side sits on its own cache line.
    struct alignas(64) Cursor
    {
        int32_t position;
        int32_t limit;
        int32_t base;
    };

    void ReleaseStorage();
    void ClearFields();
    int32_t ComputeWriterRoom() const;
    int32_t ComputeReaderAvailable() const;
    // Sleeps until the other side signals or the condition already holds; answers seconds slept.
    double Sleep(volatile int32_t* waitingMark, PlatformSemaphore* semaphore, volatile int32_t* otherMark,
                 PlatformSemaphore* otherSemaphore, bool (SharedStreamBuffer::*ready)(int32_t) const, int32_t end);
    bool WriterHasRoom(int32_t end) const { return ComputeWriterRoom() >= end; }
    bool ReaderHasData(int32_t end) const { return ComputeReaderAvailable() >= end; }
    enum WaitingSide
    {
        kWriterSide,
        kReaderSide,
    };
    // The one wait of both sides for [start, end) of their next access: past the ring's end the
    // access moves to its start, then the side spins, and sleeps until the other side signals,
    // until the range is free (writer) or filled (reader).
    void WrapAndWait(WaitingSide side, int32_t& start, int32_t& end);

    int32_t m_Mode;
    char* m_Buffer;
    uint32_t m_Size;
    uint32_t m_GrowStep;
    int32_t m_SpinCount;
    PlatformSemaphore* m_WriterSemaphore;
    PlatformSemaphore* m_ReaderSemaphore;
    volatile int32_t m_WriterWaiting;
    volatile int32_t m_ReaderWaiting;
    std::atomic<double> m_WriterWaitTime;
    std::atomic<double> m_ReaderWaitTime;
    alignas(64) volatile int32_t m_ReaderReleasedTotal;
    alignas(64) volatile int32_t m_WriterSubmittedTotal;
    Cursor m_Reader;
    Cursor m_Writer;
    SharedStreamWaitCallback m_WriterWaitCallback;
    SharedStreamWaitCallback m_ReaderWaitCallback;
    bool m_OwnsBuffer;
};
