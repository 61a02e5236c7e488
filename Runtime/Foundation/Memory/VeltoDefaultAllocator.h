// VeltoDefaultAllocator: the general heap allocator: system-heap blocks with a size header,
// and an ownership map so the manager can find the owner of any pointer.
#pragma once

#include <cstring>

#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"
#include "Runtime/Foundation/Memory/AllocatorSpinLock.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryPoisoning.h"
#include "Runtime/Foundation/Memory/ThreadBlockCache.h"

template<typename LLAlloc>
class VeltoDefaultAllocator final : public BaseAllocator
{
public:
    // Fixed per-block cost counted in reserved and bookkeeping bytes.
    static constexpr uint64_t kBlockOverhead = 23;

    explicit VeltoDefaultAllocator(const char* name)
        : BaseAllocator(name), m_CacheSlot(ThreadBlockCache::AcquireSlot(this, &ReleaseCached))
    {
    }
    ~VeltoDefaultAllocator() override { ThreadBlockCache::ReleaseSlot(m_CacheSlot); }

    // The cache hit makes no call, so it needs no saved registers; everything else is a tail call.
    void* Allocate(uint64_t size, int32_t alignment) override
    {
        if (__builtin_expect(IsCacheable(size, alignment), 1))
        {
            // Small blocks share one layout (16-aligned, capacity of their class), so a waiting
            // block of the class can serve the request.
            uint32_t sizeClass = CacheClass(size);
            if (void* user = ThreadBlockCache::TryPop(m_CacheSlot, sizeClass, size, Read(m_AllocatedBytes)))
            {
                AllocationHeader::WriteCacheLayoutHeader(user, size, sizeClass);
                return user;
            }
        }
        return AllocateSlow(size, alignment);
    }

    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override
    {
        if (!pointer)
            return Allocate(size, alignment);
        if (size > kMaxAllocationSize)
            return nullptr;
        uint64_t oldSize = AllocationHeader::ReadSize(pointer);
        uint64_t oldPadding = AllocationHeader::ReadPadding(pointer);
        void* oldBlock = static_cast<char*>(pointer) - AllocationHeader::kHeaderSize - oldPadding;

        // The old bit goes first: once realloc has moved the block, its old address may be handed
        // to another thread at once.
        // The contents stay at the old padding until moved below, so a block shrunk under a smaller
        // alignment than it was made with keeps room for that padding.
        uint64_t systemSize = AllocationHeader::SystemBlockSize(size, alignment);
        if (systemSize < oldPadding + AllocationHeader::kHeaderSize + size)
            systemSize = oldPadding + AllocationHeader::kHeaderSize + size;
        uint32_t oldClass = AllocationHeader::CacheClass(pointer);
        m_Map.Clear(pointer);
        CountRelease(oldSize, oldClass);
        void* block = LLAlloc::Realloc(oldBlock, systemSize);
        if (!block)
        {
            // Still ours, counted where it was before.
            m_Map.Set(pointer);
            CountAllocation(oldSize, oldClass);
            return nullptr;
        }
        uint64_t padding = AllocationHeader::PaddingFor(block, alignment);
        if (padding != oldPadding)
        {
            char* base = static_cast<char*>(block);
            memmove(base + padding + AllocationHeader::kHeaderSize, base + oldPadding + AllocationHeader::kHeaderSize,
                    oldSize < size ? oldSize : size);
        }
        void* user = AllocationHeader::Write(block, size, alignment);
        if (!Register(user, size))
        {
            LLAlloc::Free(block);
            return nullptr;
        }
        PoisonTail(block, user, size, systemSize);
        return user;
    }

    void Deallocate(void* pointer) override
    {
        if (!pointer)
            return;
        uint64_t header = AllocationHeader::ReadHeader(pointer);
        uint64_t size = (header & ~AllocationHeader::kCacheClassMask) >> 1;
        uint32_t sizeClass = uint32_t((header & AllocationHeader::kCacheClassMask) >> AllocationHeader::kCacheClassShift);
        if (sizeClass != 0 && m_CacheSlot >= 0 && ThreadBlockCache::Push(m_CacheSlot, sizeClass, pointer, size))
            return;
        ReleaseToSystem(pointer, size, sizeClass);
    }

    bool TryDeallocate(void* pointer) override
    {
        int32_t owned = m_Map.TestInHotRegion(pointer);
        if (__builtin_expect(owned <= 0, 0))
            return owned == 0 ? pointer == nullptr : TryDeallocateSlow(pointer);
        uint64_t header = AllocationHeader::ReadHeader(pointer);
        uint32_t sizeClass = uint32_t((header & AllocationHeader::kCacheClassMask) >> AllocationHeader::kCacheClassShift);
        if (__builtin_expect(sizeClass != 0 && m_CacheSlot >= 0, 1) &&
            ThreadBlockCache::TryPush(m_CacheSlot, sizeClass, pointer, (header & ~AllocationHeader::kCacheClassMask) >> 1))
            return true;
        return TryDeallocateSlow(pointer);
    }

    // No lock: the ownership map can be read while others change it.
    bool Contains(const void* pointer) override { return m_Map.Test(pointer); }

    uint64_t GetPtrSize(const void* pointer) override { return AllocationHeader::ReadSize(pointer); }

    uint64_t GetAllocatedMemorySize() const override
    {
        return Read(m_AllocatedBytes) + uint64_t(ThreadBlockCache::GetTotals(m_CacheSlot).allocatedBytes);
    }
    int32_t GetNumberOfAllocations() const override
    {
        return Read(m_NumAllocations) + int32_t(ThreadBlockCache::GetTotals(m_CacheSlot).allocations);
    }
    uint64_t GetReservedMemorySize() const override
    {
        ThreadBlockCache::Totals totals = ThreadBlockCache::GetTotals(m_CacheSlot);
        return Read(m_ReservedBytes) + uint64_t(totals.allocatedBytes + totals.allocations * int64_t(kBlockOverhead));
    }
    uint64_t GetPeakAllocatedMemorySize() const override
    {
        uint64_t peak = ThreadBlockCache::GetTotals(m_CacheSlot).peakAllocatedBytes;
        uint64_t slowPeak = Read(m_PeakAllocatedBytes);
        return peak > slowPeak ? peak : slowPeak;
    }
    uint64_t GetBookKeepingMemorySize() const override
    {
        ThreadBlockCache::Totals totals = ThreadBlockCache::GetTotals(m_CacheSlot);
        return Read(m_BookKeepingBytes) + uint64_t(totals.allocations * int64_t(kBlockOverhead)) + m_Map.GetBookKeepingBytes();
    }

private:
    static constexpr uint64_t kMaxCachedSize = uint64_t(ThreadBlockCache::kClassBytes) * ThreadBlockCache::kClassCount;
    static constexpr int32_t kCacheAlignment = 16;
    // The system heap's blocks are 16-aligned, so a 16-aligned user pointer follows 8 bytes of padding.
    static constexpr uint64_t kCachePadding = 8;

    bool IsCacheable(uint64_t size, int32_t alignment) const
    {
        return m_CacheSlot >= 0 && size <= kMaxCachedSize && alignment <= kCacheAlignment;
    }
    static uint32_t CacheClass(uint64_t size) { return size ? ThreadBlockCache::ClassOf(size) : 1; }

    __attribute__((noinline)) void* AllocateSlow(uint64_t size, int32_t alignment)
    {
        if (IsCacheable(size, alignment))
        {
            uint32_t sizeClass = CacheClass(size);
            if (void* user = ThreadBlockCache::Pop(m_CacheSlot, sizeClass, size, Read(m_AllocatedBytes)))
            {
                AllocationHeader::WriteCacheLayoutHeader(user, size, sizeClass);
                return user;
            }
            return AllocateCacheLayout(size, sizeClass);
        }
        if (size > kMaxAllocationSize)
            return nullptr;
        uint64_t systemSize = AllocationHeader::SystemBlockSize(size, alignment);
        void* block = LLAlloc::Malloc(systemSize);
        if (!block)
            return nullptr;
        void* user = AllocationHeader::Write(block, size, alignment);
        if (!Register(user, size))
        {
            LLAlloc::Free(block);
            return nullptr;
        }
        PoisonTail(block, user, size, systemSize);
        return user;
    }

    // A new small block with the layout the caches reuse. Neither the map nor the thread's
    // counters take a lock, so threads that miss their caches do not queue on each other.
    void* AllocateCacheLayout(uint64_t size, uint32_t sizeClass)
    {
        void* block = LLAlloc::Malloc(AllocationHeader::SystemBlockSize(uint64_t(sizeClass) * ThreadBlockCache::kClassBytes, kCacheAlignment));
        if (!block)
            return nullptr;
        void* user = AllocationHeader::Write(block, size, kCacheAlignment);
        AllocationHeader::WriteCacheLayoutHeader(user, size, sizeClass);
        AllocationOwnershipMap::SetResult result = m_Map.Set(user);
        if (result == AllocationOwnershipMap::kSetFailed)
        {
            LLAlloc::Free(block);
            return nullptr;
        }
        CountAllocation(size, sizeClass);
        m_Map.AcceptSetResult(result);
        return user;
    }

    __attribute__((noinline)) bool TryDeallocateSlow(void* pointer)
    {
        if (!pointer)
            return true;
        if (!m_Map.Test(pointer))
            return false;
        Deallocate(pointer);
        return true;
    }

    __attribute__((noinline)) void ReleaseToSystem(void* pointer, uint64_t size, uint32_t sizeClass)
    {
        if (sizeClass != 0 && m_CacheSlot >= 0)
        {
            // The thread's list of the class is full: half of it goes back in one go, and the
            // block waits in the room that leaves.
            void* chain = ThreadBlockCache::TakeHalf(m_CacheSlot, sizeClass);
            while (chain)
            {
                void* next = *static_cast<void**>(chain);
                ReleaseCached(this, chain);
                chain = next;
            }
            if (ThreadBlockCache::Push(m_CacheSlot, sizeClass, pointer, size))
                return;
            m_Map.Clear(pointer);
            CountRelease(size, sizeClass);
            LLAlloc::Free(AllocationHeader::SystemBlock(pointer));
            return;
        }
        Unregister(pointer, size);
        LLAlloc::Free(AllocationHeader::SystemBlock(pointer));
    }

    static void ReleaseCached(BaseAllocator* owner, void* user)
    {
        static_cast<VeltoDefaultAllocator*>(owner)->m_Map.Clear(user);
        LLAlloc::Free(AllocationHeader::SystemBlock(user));
    }

    // The bytes of the system block past the request are not the caller's: under the address
    // sanitizer, reading them is reported like reading past a system-heap block.
    static void PoisonTail(void* block, void* user, uint64_t size, uint64_t systemSize)
    {
        char* end = static_cast<char*>(block) + systemSize;
        char* tail = static_cast<char*>(user) + size;
        if (tail < end)
            PoisonMemory(tail, size_t(end - tail));
    }

    // Blocks of the cache layout are counted by the calling thread, like its cache hits; the
    // others (and every block when the thread has no cache data) in the shared counters.
    void CountAllocation(uint64_t size, uint32_t sizeClass)
    {
        if (sizeClass != 0 && m_CacheSlot >= 0 && ThreadBlockCache::CountAllocation(m_CacheSlot, size, Read(m_AllocatedBytes)))
            return;
        AllocatorSpinLock::AutoLock lock(m_Lock);
        RegisterAllocation(size, size + kBlockOverhead, kBlockOverhead);
    }
    void CountRelease(uint64_t size, uint32_t sizeClass)
    {
        if (sizeClass != 0 && m_CacheSlot >= 0 && ThreadBlockCache::CountRelease(m_CacheSlot, size))
            return;
        AllocatorSpinLock::AutoLock lock(m_Lock);
        RegisterDeallocation(size, size + kBlockOverhead, kBlockOverhead);
    }

    bool Register(void* user, uint64_t size)
    {
        AllocationOwnershipMap::SetResult result = m_Map.Set(user);
        if (result != AllocationOwnershipMap::kSetFailed)
        {
            AllocatorSpinLock::AutoLock lock(m_Lock);
            RegisterAllocation(size, size + kBlockOverhead, kBlockOverhead);
        }
        return m_Map.AcceptSetResult(result);
    }

    void Unregister(void* user, uint64_t size)
    {
        m_Map.Clear(user);
        AllocatorSpinLock::AutoLock lock(m_Lock);
        RegisterDeallocation(size, size + kBlockOverhead, kBlockOverhead);
    }

    AllocationOwnershipMap m_Map;
    AllocatorSpinLock m_Lock;
    int32_t m_CacheSlot;
};
