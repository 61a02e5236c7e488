// FixedBlockPool: many small records of one size, carved from page-sized bubbles and reused
// last-in, first-out through a free list threaded through the free blocks. No lock.
#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

class FixedBlockPool
{
public:
    FixedBlockPool(uint32_t blockSize, uint32_t bubbleSize, MemoryLabel label, int32_t alignment = 16,
                   const char* name = nullptr);
    ~FixedBlockPool();

    FixedBlockPool(const FixedBlockPool&) = delete;
    FixedBlockPool& operator=(const FixedBlockPool&) = delete;

    void* Allocate(uint32_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    void Deallocate(void* block);
    // Whether the block lies in one of the pool's bubbles.
    bool Contains(const void* block) const;

    uint32_t GetBlockSize() const { return m_BlockSize; }
    uint32_t GetBubbleSize() const { return m_BubbleSize; }
    uint32_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    uint64_t GetBubbleCount() const { return m_Bubbles.size(); }
    void SetMayGrow(bool mayGrow) { m_MayGrow = mayGrow; }

private:
    void AddBubble();

    uint32_t m_BlockSize;
    uint32_t m_BubbleSize;
    uint32_t m_BlocksPerBubble;
    // In address order, so that Contains is a binary search.
    dynamic_array<void*> m_Bubbles;
    void* m_FreeList = nullptr;
    bool m_MayGrow = true;
    int32_t m_Alignment;
    MemoryLabel m_Label;
};

// Hands a pool to the process-wide registry, which destroys it at static clean-up and frees it
// under MemoryLabel::PoolAlloc, so make it with VELTO_NEW(FixedBlockPool, MemoryLabel::PoolAlloc).
void RegisterFixedBlockPool(FixedBlockPool* pool);
