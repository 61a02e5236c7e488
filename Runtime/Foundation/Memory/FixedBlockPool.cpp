// FixedBlockPool: bubbles, the free list, and the registry of process-wide pools.
#include "Runtime/Foundation/Memory/FixedBlockPool.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"
#include "Runtime/Foundation/Utilities/StaticSetup.h"

namespace
{
// Hands out blocks of one size from a free list and takes more memory in whole bubbles when the
// list runs dry. Allocate pops the list head, Deallocate pushes a block back, and AddBubble
// threads a new bubble's blocks into the list. Bubbles are held until the destructor runs. A
// second part keeps a lazily made registry of pools that the static clean-up destroys. The minimum
// below exists because a free block stores the 8-byte link in its own first bytes.
constexpr uint32_t kMinimumBlockSize = 8;
constexpr uint32_t kBubbleGranularity = 4096;
}

// Rounds the bubble up to whole 4096-byte units: 24-byte blocks with a requested 10000 give a
// 12288-byte bubble of 512 blocks. Blocks lie m_BlockSize apart, so each one is aligned only if
// the block size is a multiple of the alignment.
FixedBlockPool::FixedBlockPool(uint32_t blockSize, uint32_t bubbleSize, MemoryLabel label, int32_t alignment,
                               const char*)
    : m_BlockSize(blockSize < kMinimumBlockSize ? kMinimumBlockSize : blockSize),
      m_BubbleSize((bubbleSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity),
      m_Bubbles(label), m_Alignment(alignment), m_Label(label)
{
    // Guarantees at least one block per bubble; a 5000-byte block with a 4096-byte bubble gets
    // 8192.
    if (m_BubbleSize < m_BlockSize)
        m_BubbleSize = (m_BlockSize + kBubbleGranularity - 1) / kBubbleGranularity * kBubbleGranularity;
    m_BlocksPerBubble = m_BubbleSize / m_BlockSize;
}

FixedBlockPool::~FixedBlockPool()
{
    for (void* bubble : m_Bubbles)
    {
        // An owner may have poisoned the blocks it got back.
        UnpoisonMemory(bubble, m_BubbleSize);
        FreeWithLabel(bubble, m_Label);
    }
    m_Bubbles.clear();
    m_FreeList = nullptr;
}

void FixedBlockPool::AddBubble()
{
    if (!m_MayGrow)
        return;
    char* bubble = static_cast<char*>(AllocateWithLabel(m_BubbleSize, m_Alignment, m_Label, 0, "", __LINE__));
    if (!bubble)
    {
        ErrorString("out of memory!");
        return;
    }
    // Contains needs ascending order, and std::less orders even unrelated pointers.
    m_Bubbles.insert(std::upper_bound(m_Bubbles.begin(), m_Bubbles.end(), static_cast<void*>(bubble), std::less<void*>()),
                     bubble);
    // Links each block to its neighbour and the last one to the old list, so blocks come out in
    // address order.
    for (uint32_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        *reinterpret_cast<void**>(bubble + uint64_t(i) * m_BlockSize) = bubble + uint64_t(i + 1) * m_BlockSize;
    *reinterpret_cast<void**>(bubble + uint64_t(m_BlocksPerBubble - 1) * m_BlockSize) = m_FreeList;
    m_FreeList = bubble;
}

void* FixedBlockPool::Allocate(uint32_t size)
{
    if (size > m_BlockSize)
    {
        char text[128];
        snprintf(text, sizeof(text), "requested larger amount than block size! requested: %d, blocksize: %d", int(size),
                 int(m_BlockSize));
        ErrorString(text);
        return nullptr;
    }
    if (!m_FreeList)
        AddBubble();
    // Still null if growth is off or the heap refused; the caller then gets null.
    void* block = m_FreeList;
    if (block)
        m_FreeList = *static_cast<void**>(block);
    return block;
}

// The link overwrites the block's first 8 bytes. The block must belong to this pool and be given
// back once, as neither is checked.
void FixedBlockPool::Deallocate(void* block)
{
    if (!block)
        return;
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
}

// Tests the address range only, so a free block or an address inside a block also counts.
bool FixedBlockPool::Contains(const void* block) const
{
    const char* address = static_cast<const char*>(block);
    // The last bubble starting at or before the address.
    const void* const* after = std::upper_bound(m_Bubbles.begin(), m_Bubbles.end(), block, std::less<const void*>());
    if (after == m_Bubbles.begin())
        return false;
    const char* bubble = static_cast<const char*>(*(after - 1));
    return std::less<const char*>()(address, bubble + m_BubbleSize);
}

namespace
{
typedef dynamic_array<FixedBlockPool*> FixedBlockPoolList;

FixedBlockPoolList* g_FixedBlockPools = nullptr;

void CreatePoolRegistry(void*)
{
    if (!g_FixedBlockPools)
    {
        void* memory = AllocateWithLabel(sizeof(FixedBlockPoolList), 16, MemoryLabel::PoolAlloc);
        if (memory)
            g_FixedBlockPools = new (memory) FixedBlockPoolList(MemoryLabel::PoolAlloc);
    }
}

void DestroyPoolRegistry(void*)
{
    FixedBlockPoolList* pools = g_FixedBlockPools;
    if (!pools)
        return;
    for (FixedBlockPool* pool : *pools)
    {
        pool->~FixedBlockPool();
        FreeWithLabel(pool, MemoryLabel::PoolAlloc);
    }
    // The list goes last because the loop above reads it.
    pools->~FixedBlockPoolList();
    FreeWithLabel(pools, MemoryLabel::PoolAlloc);
    g_FixedBlockPools = nullptr;
}

StaticSetupRegistration g_PoolRegistrySetup(&CreatePoolRegistry, &DestroyPoolRegistry, 0, nullptr);
}

void RegisterFixedBlockPool(FixedBlockPool* pool)
{
    // A pool registered before the set-ups ran still finds a registry.
    CreatePoolRegistry(nullptr);
    if (g_FixedBlockPools)
        g_FixedBlockPools->push_back(pool);
}
