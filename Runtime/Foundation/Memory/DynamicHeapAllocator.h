// DynamicHeapAllocator: a heap of TLSF pools taken from the system, with large requests served
// straight from the system. The memory manager's fallback heap before its allocators exist.
#pragma once

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Runtime/Foundation/Threads/Mutex.h"

template<typename LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(uint64_t poolSize, uint64_t smallPoolThreshold, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(uint64_t size, int32_t alignment) override;
    void* Reallocate(void* pointer, uint64_t size, int32_t alignment) override;
    void Deallocate(void* pointer) override { TryDeallocate(pointer); }
    bool TryDeallocate(void* pointer) override;
    bool Contains(const void* pointer) override;
    uint64_t GetPtrSize(const void* pointer) override;
    bool CheckIntegrity() override;

    // For tests and the overview: pools and large blocks live now.
    int32_t GetPoolCount() const;
    int32_t GetLargeAllocationCount() const;

private:
    struct PoolRecord
    {
        PoolRecord* previous;
        PoolRecord* next;
        TlsfHandle tlsf;
        void* memory;
        uint32_t size;
        int32_t liveAllocations;
    };
    struct LargeRecord
    {
        LargeRecord* next;
        void* systemBlock;
        void* user;
        uint64_t systemSize;
        uint64_t size;
    };
    // A circular list with a sentinel head; the first real pool is the most recently successful.
    struct PoolList
    {
        PoolRecord head;
    };

    class Lock
    {
    public:
        Lock(Mutex& mutex, bool use) : m_Mutex(mutex), m_Use(use) { if (m_Use) m_Mutex.Lock(); }
        ~Lock() { if (m_Use) m_Mutex.Unlock(); }
    private:
        Mutex& m_Mutex;
        bool m_Use;
    };

    static void InitList(PoolList& list);
    static void Unlink(PoolRecord* pool);
    static void PushFront(PoolList& list, PoolRecord* pool);
    void* TryPool(PoolRecord* pool, uint64_t size, int32_t alignment);
    PoolRecord* CreatePool(PoolList& list, uint64_t size);
    void* AllocateLarge(uint64_t size, int32_t alignment);
    PoolRecord* FindPool(const void* pointer) const;
    LargeRecord* FindLarge(const void* pointer, LargeRecord** previous) const;
    void FreePool(PoolRecord* pool);

    uint64_t m_SmallPoolThreshold;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    mutable Mutex m_Mutex;
    bool m_UseLocking;
    uint64_t m_PoolSize;
    LargeRecord* m_LargeAllocations = nullptr;
};

extern template class DynamicHeapAllocator<LowLevelAllocator>;
