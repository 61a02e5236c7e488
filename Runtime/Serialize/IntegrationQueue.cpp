// IntegrationQueue: writer and reader of the block chain.
#include "Runtime/Serialize/IntegrationQueue.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Passes 4-byte values from one writing thread to one reading thread through a linked chain of
// power-of-two ring blocks. Write fills the newest block and links another behind it once it is
// full; Read empties the oldest, and AdvanceReadBlock frees it when it has a successor. Write
// alone follows m_WriteBlock and the reader's methods alone follow m_ReadBlock, so the threads
// meet only in atomic positions, links and byte counts. FreeBlocks ends the exchange and must not
// overlap a call from either side.
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t size = IntegrationQueue::kValueSize;
    // The second test stops the doubling before the shift could overflow to 0 and loop forever.
    // The result is at least 4: 1 gives 4, 100 gives 128 and 12288 gives 16384.
    while (size < value && size < 0x80000000u)
        size <<= 1;
    return size;
}
} // namespace

IntegrationQueue::IntegrationQueue(MemoryLabel label, int32_t blockSize, int32_t maxBytes)
    : m_MaxBytes(maxBytes), m_BlockSize(blockSize), m_MemoryLabel(label), m_Capacity(0), m_UsedBytes(0),
      m_ReadBlock(nullptr), m_WriteBlock(nullptr)
{
    IntegrationQueueBlock* first = CreateBlock(RoundUpToPowerOfTwo(m_BlockSize > 0 ? uint32_t(m_BlockSize) : 1u));
    m_ReadBlock = first;
    m_WriteBlock = first;
    if (first)
        m_Capacity.fetch_add(int32_t(first->size), std::memory_order_acq_rel);
}

IntegrationQueue::~IntegrationQueue()
{
    FreeBlocks();
}

IntegrationQueueBlock* IntegrationQueue::CreateBlock(uint32_t size)
{
    void* memory = AllocateWithLabel(sizeof(IntegrationQueueBlock), 16, m_MemoryLabel, 0, "", __LINE__);
    void* data = AllocateWithLabel(size, 16, m_MemoryLabel, 0, "", __LINE__);
    if (memory == nullptr || data == nullptr)
    {
        if (memory)
            FreeWithLabel(memory, m_MemoryLabel);
        if (data)
            FreeWithLabel(data, m_MemoryLabel);
        return nullptr;
    }
    IntegrationQueueBlock* block = new (memory) IntegrationQueueBlock;
    block->data = static_cast<uint8_t*>(data);
    block->ownsData = true;
    block->memoryLabel = m_MemoryLabel;
    block->size = size;
    // Relaxed stores are enough, because no other thread can reach the block until Write links it
    // with a release store.
    block->readPos.store(0, std::memory_order_relaxed);
    block->writePos.store(0, std::memory_order_relaxed);
    block->next.store(nullptr, std::memory_order_relaxed);
    return block;
}

void IntegrationQueue::DestroyBlock(IntegrationQueueBlock* block)
{
    if (block->ownsData && block->data)
        FreeWithLabel(block->data, block->memoryLabel);
    MemoryLabel label = block->memoryLabel;
    block->~IntegrationQueueBlock();
    FreeWithLabel(block, label);
}

void IntegrationQueue::FreeBlocks()
{
    IntegrationQueueBlock* block = m_ReadBlock;
    while (block)
    {
        IntegrationQueueBlock* next = block->next.load(std::memory_order_acquire);
        DestroyBlock(block);
        block = next;
    }
    // With both pointers null, later Write, Read and Peek calls return false, and another call
    // here, such as the destructor's, finds nothing to free.
    m_ReadBlock = nullptr;
    m_WriteBlock = nullptr;
    m_Capacity.store(0, std::memory_order_release);
    m_UsedBytes.store(0, std::memory_order_release);
}

bool IntegrationQueue::Write(int32_t value)
{
    IntegrationQueueBlock* block = m_WriteBlock;
    if (block == nullptr)
        return false;
    const uint32_t writePos = block->writePos.load(std::memory_order_relaxed);
    const uint32_t readPos = block->readPos.load(std::memory_order_acquire);
    const uint32_t offset = writePos & (block->size - 1);
    const uint32_t toEnd = block->size - offset;
    // Positions only grow and may wrap at 2^32, but their unsigned difference is still the number
    // of bytes held. With size 16, writePos 20 and readPos 8, 12 bytes are held and 4 are free.
    const uint32_t free = block->size - (writePos - readPos);
    const uint32_t room = toEnd < free ? toEnd : free;
    // With m_MaxBytes -1 the difference becomes a huge unsigned number, so only the block limits
    // the write. With a limit of 12 and 12 bytes used it is 0 and the write is refused.
    uint32_t allowed = uint32_t(m_MaxBytes - m_UsedBytes.load(std::memory_order_acquire));
    if (allowed > uint32_t(kValueSize))
        allowed = kValueSize;
    if ((room < allowed ? room : allowed) != uint32_t(kValueSize))
        return false;

    memcpy(block->data + offset, &value, kValueSize);
    // The value is published before the positions that make it visible.
    block->writePos.fetch_add(kValueSize, std::memory_order_acq_rel);
    // Counted after writePos has moved, so a reader that sees the new count also finds the value.
    m_UsedBytes.fetch_add(kValueSize, std::memory_order_acq_rel);

    // A full block is followed at once by a new one, so the next write always finds room.
    const uint32_t newWritePos = writePos + kValueSize;
    if (block->readPos.load(std::memory_order_acquire) + block->size == newWritePos &&
        m_UsedBytes.load(std::memory_order_acquire) != m_MaxBytes)
    {
        // The new block is as large as the whole chain, so an undrained queue doubles: 4096, 8192,
        // 16384. If the allocation fails, the writer stays on the full block and writes are
        // refused until the reader makes room.
        IntegrationQueueBlock* grown =
            CreateBlock(RoundUpToPowerOfTwo(uint32_t(m_Capacity.load(std::memory_order_acquire))));
        if (grown)
        {
            m_WriteBlock = grown;
            m_Capacity.fetch_add(int32_t(grown->size), std::memory_order_acq_rel);
            // Linked last: once the reader sees the link it may free the full block.
            block->next.store(grown, std::memory_order_release);
        }
    }
    return true;
}

void IntegrationQueue::AdvanceReadBlock()
{
    for (;;)
    {
        IntegrationQueueBlock* block = m_ReadBlock;
        // The link must be loaded before writePos. Once it is seen, the writePos read next is
        // final; in the other order an old writePos could make a block look drained while it still
        // holds values.
        IntegrationQueueBlock* next = block->next.load(std::memory_order_acquire);
        // The writer links a successor only after its last write to this block, so a drained
        // block with a successor gets nothing more.
        if (next == nullptr ||
            block->readPos.load(std::memory_order_relaxed) != block->writePos.load(std::memory_order_acquire))
            return;
        m_Capacity.fetch_sub(int32_t(block->size), std::memory_order_acq_rel);
        m_ReadBlock = next;
        DestroyBlock(block);
    }
}

bool IntegrationQueue::Read(int32_t& value)
{
    if (m_ReadBlock == nullptr || m_UsedBytes.load(std::memory_order_acquire) == 0)
        return false;
    // The writer may have linked a successor after the last read drained this block.
    AdvanceReadBlock();
    IntegrationQueueBlock* block = m_ReadBlock;
    const uint32_t readPos = block->readPos.load(std::memory_order_relaxed);
    const uint32_t writePos = block->writePos.load(std::memory_order_acquire);
    const uint32_t offset = readPos & (block->size - 1);
    const uint32_t toEnd = block->size - offset;
    const uint32_t ready = writePos - readPos;
    if ((toEnd < ready ? toEnd : ready) < uint32_t(kValueSize))
        return false;
    memcpy(&value, block->data + offset, kValueSize);
    // Moved only after the copy, since the writer may overwrite the slot as soon as it sees the
    // new position.
    block->readPos.fetch_add(kValueSize, std::memory_order_acq_rel);
    m_UsedBytes.fetch_sub(kValueSize, std::memory_order_acq_rel);
    AdvanceReadBlock();
    return true;
}

bool IntegrationQueue::Peek(uint32_t ahead, int32_t& value) const
{
    const IntegrationQueueBlock* block = m_ReadBlock;
    if (block == nullptr)
        return false;
    // This bound also keeps the multiplication below from overflowing: 0x40000000 times 4 would
    // wrap to 0 and pass for the very next value.
    if (ahead >= block->size / uint32_t(kValueSize))
        return false;
    const uint32_t readPos = block->readPos.load(std::memory_order_relaxed);
    const uint32_t writePos = block->writePos.load(std::memory_order_acquire);
    const uint32_t distance = ahead * uint32_t(kValueSize);
    if (writePos - readPos < distance + uint32_t(kValueSize))
        return false;
    memcpy(&value, block->data + ((readPos + distance) & (block->size - 1)), kValueSize);
    return true;
}

int IntegrationQueue::GetBlockCount() const
{
    int count = 0;
    for (IntegrationQueueBlock* block = m_ReadBlock; block; block = block->next.load(std::memory_order_acquire))
        ++count;
    return count;
}
