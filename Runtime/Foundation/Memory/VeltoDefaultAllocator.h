// VeltoDefaultAllocator: the general heap allocator: system-heap blocks with a size header,
// and an ownership map so the manager can find the owner of any pointer.
#pragma once

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/AllocationHeader.h"
#include "Runtime/Foundation/Memory/AllocationOwnershipMap.h"
#include "Runtime/Foundation/Memory/AllocatorSpinLock.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"

template<typename LLAlloc>
class VeltoDefaultAllocator : public BaseAllocator
{
public:
    // Fixed per-block cost counted in reserved and bookkeeping bytes.
    static constexpr uint64_t kBlockOverhead = 23;

    explicit VeltoDefaultAllocator(const char* name) : BaseAllocator(name) {}

    void* Allocate(uint64_t size, int32_t alignment) override
    {
        if (size > kMaxAllocationSize)
            return nullptr;
        void* block = LLAlloc::Malloc(AllocationHeader::SystemBlockSize(size, alignment));
        if (!block)
            return nullptr;
        void* user = AllocationHeader::Write(block, size, alignment);
        if (!Register(user, size))
        {
            LLAlloc::Free(block);
            return nullptr;
        }
        return user;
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
        Unregister(pointer, oldSize);
        void* block = LLAlloc::Realloc(oldBlock, AllocationHeader::SystemBlockSize(size, alignment));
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
        Unregister(pointer, AllocationHeader::ReadSize(pointer));
        LLAlloc::Free(AllocationHeader::SystemBlock(pointer));
    }

    // One lock for the ownership test and the release: frees under another label come here first.
    bool TryDeallocate(void* pointer) override
    {
        if (!pointer)
            return true;
        {
            AllocatorSpinLock::AutoLock lock(m_Lock);
            if (!m_Map.Test(pointer))
                return false;
            RegisterDeallocation(AllocationHeader::ReadSize(pointer), AllocationHeader::ReadSize(pointer) + kBlockOverhead,
                                 kBlockOverhead);
            m_Map.Clear(pointer);
        }
        LLAlloc::Free(AllocationHeader::SystemBlock(pointer));
        return true;
    }

    bool Contains(const void* pointer) override
    {
        AllocatorSpinLock::AutoLock lock(m_Lock);
        return m_Map.Test(pointer);
    }

    uint64_t GetPtrSize(const void* pointer) override { return AllocationHeader::ReadSize(pointer); }

    uint64_t GetBookKeepingMemorySize() const override { return m_BookKeepingBytes + m_Map.GetBookKeepingBytes(); }

private:
    bool Register(void* user, uint64_t size)
    {
        AllocationOwnershipMap::SetResult result;
        {
            AllocatorSpinLock::AutoLock lock(m_Lock);
            result = m_Map.Set(user);
            if (result != AllocationOwnershipMap::kSetFailed)
                RegisterAllocation(size, size + kBlockOverhead, kBlockOverhead);
        }
        if (result == AllocationOwnershipMap::kSetNewExtraRegion)
            ErrorString("Using memoryadresses from more that 16GB of memory");
        return result != AllocationOwnershipMap::kSetFailed;
    }

    void Unregister(void* user, uint64_t size)
    {
        AllocatorSpinLock::AutoLock lock(m_Lock);
        RegisterDeallocation(size, size + kBlockOverhead, kBlockOverhead);
        m_Map.Clear(user);
    }

    AllocationOwnershipMap m_Map;
    AllocatorSpinLock m_Lock;
};
