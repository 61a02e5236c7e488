// VeltoDefaultAllocator: the general heap allocator: system-heap blocks with a size header,
// and an ownership map so the manager can find the owner of any pointer.
#pragma once

#include <cstring>

#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"
#include "Runtime/Foundation/Memory/AllocatorSpinLock.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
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
        Unregister(pointer, oldSize);
        void* block = LLAlloc::Realloc(oldBlock, systemSize);
        if (!block)
        {
            Register(pointer, oldSize);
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
        ReleaseToSystem(pointer, size);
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
        }
        if (size > kMaxAllocationSize)
            return nullptr;
        uint64_t systemSize;
        bool cacheLayout = IsCacheable(size, alignment);
        if (cacheLayout)
        {
            alignment = kCacheAlignment;
            systemSize = AllocationHeader::SystemBlockSize(uint64_t(CacheClass(size)) * ThreadBlockCache::kClassBytes, alignment);
        }
        else
            systemSize = AllocationHeader::SystemBlockSize(size, alignment);
        void* block = LLAlloc::Malloc(systemSize);
        if (!block)
            return nullptr;
        void* user = AllocationHeader::Write(block, size, alignment);
        if (cacheLayout)
            AllocationHeader::WriteCacheLayoutHeader(user, size, CacheClass(size));
        if (!Register(user, size))
        {
            LLAlloc::Free(block);
            return nullptr;
        }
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

    __attribute__((noinline)) void ReleaseToSystem(void* pointer, uint64_t size)
    {
        Unregister(pointer, size);
        LLAlloc::Free(AllocationHeader::SystemBlock(pointer));
    }

    static void ReleaseCached(BaseAllocator* owner, void* user)
    {
        VeltoDefaultAllocator* self = static_cast<VeltoDefaultAllocator*>(owner);
        {
            AllocatorSpinLock::AutoLock lock(self->m_Lock);
            self->m_Map.Clear(user);
        }
        LLAlloc::Free(AllocationHeader::SystemBlock(user));
    }

    bool Register(void* user, uint64_t size)
    {
        AllocationOwnershipMap::SetResult result;
        {
            AllocatorSpinLock::AutoLock lock(m_Lock);
            result = m_Map.Set(user);
            if (result != AllocationOwnershipMap::kSetFailed)
                RegisterAllocation(size, size + kBlockOverhead, kBlockOverhead);
        }
        return AllocationOwnershipMap::AcceptSetResult(result);
    }

    void Unregister(void* user, uint64_t size)
    {
        AllocatorSpinLock::AutoLock lock(m_Lock);
        RegisterDeallocation(size, size + kBlockOverhead, kBlockOverhead);
        m_Map.Clear(user);
    }

    AllocationOwnershipMap m_Map;
    AllocatorSpinLock m_Lock;
    int32_t m_CacheSlot;
};
