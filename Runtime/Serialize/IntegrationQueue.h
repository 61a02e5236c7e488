// IntegrationQueue: the instance identifiers that the loading thread has finished reading, handed
// to the main thread through a chain of ring blocks. One writer and one reader; positions and
// counts change only through atomic additions.
#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

struct IntegrationQueueBlock
{
    uint8_t* data;
    bool ownsData;
    MemoryLabel memoryLabel;
    // A power of two; a value lives at (position & (size - 1)).
    uint32_t size;
    // Monotonic byte counts since the block was created.
    std::atomic<uint32_t> readPos;
    std::atomic<uint32_t> writePos;
    // Null for the newest block; set once, by the writer, after which it never touches this block.
    std::atomic<IntegrationQueueBlock*> next;
};

class IntegrationQueue
{
public:
    enum { kFirstBlockSize = 4096, kValueSize = 4 };

    // maxBytes -1: no limit. The first block is created with the queue.
    explicit IntegrationQueue(MemoryLabel label = MemoryLabel::Serialization, int32_t blockSize = kFirstBlockSize,
                              int32_t maxBytes = -1);
    ~IntegrationQueue();
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Writer (loading thread). False only when maxBytes is reached.
    bool Write(int32_t value);
    // Reader (main thread). False when nothing is ready.
    bool Read(int32_t& value);
    // Reader: the value that the read after the next `ahead` reads would return, looking only into
    // the current read block; false when it is not there yet. Nothing is taken out.
    bool Peek(uint32_t ahead, int32_t& value) const;

    bool IsEmpty() const { return m_UsedBytes.load(std::memory_order_acquire) == 0; }
    int32_t GetUsedBytes() const { return m_UsedBytes.load(std::memory_order_acquire); }
    int32_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }
    int32_t GetMaxBytes() const { return m_MaxBytes; }
    // Number of blocks in the chain; the reader's view, for tests.
    int GetBlockCount() const;

    // Frees every block; the queue is unusable afterwards (a load operation's completion step).
    void FreeBlocks();

private:
    IntegrationQueueBlock* CreateBlock(uint32_t size);
    void DestroyBlock(IntegrationQueueBlock* block);
    // Reader: moves past drained blocks that have a successor.
    void AdvanceReadBlock();

    int32_t m_MaxBytes;
    int32_t m_BlockSize;
    MemoryLabel m_MemoryLabel;
    std::atomic<int32_t> m_Capacity;
    std::atomic<int32_t> m_UsedBytes;
    IntegrationQueueBlock* m_ReadBlock;
    IntegrationQueueBlock* m_WriteBlock;
};
