// DynamicHeapAllocator: pool lists, pool creation and large blocks.
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/AllocationHeader.h"

// Serves requests from TLSF heaps laid over big blocks of system memory, called pools, and gives a
// request no pool can take a system block of its own. Allocate picks one of two pool lists by
// rounded size, tries its pools, then perhaps a new pool, then AllocateLarge. Freeing and resizing
// get only an address, so FindPool and FindLarge look for the owner by linear search. A pool
// counts as reserved in full from creation to release. The helpers take no lock and rely on their
// caller for it.
template<typename LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(uint64_t poolSize, uint64_t smallPoolThreshold, bool useLocking,
                                                     const char* name)
    : BaseAllocator(name), m_SmallPoolThreshold(smallPoolThreshold), m_UseLocking(useLocking), m_PoolSize(poolSize)
{
    InitList(m_SmallPools);
    InitList(m_LargePools);
}

template<typename LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    Lock lock(m_Mutex, true);
    PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    for (PoolList* list : lists)
    {
        while (list->head.next != &list->head)
        {
            // The record is read for the links and for the memory pointer, so it is freed last.
            PoolRecord* pool = list->head.next;
            Unlink(pool);
            LLAlloc::Free(pool->memory);
            LLAlloc::Free(pool);
        }
    }
}

// An empty list is a ring whose head points at itself, so Unlink and PushFront need no null checks
// and a walk ends on reaching the head again. The head's own address is stored, so a PoolList must
// stay where it is.
template<typename LLAlloc>
void DynamicHeapAllocator<LLAlloc>::InitList(PoolList& list)
{
    memset(&list.head, 0, sizeof(list.head));
    list.head.previous = &list.head;
    list.head.next = &list.head;
}

template<typename LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolRecord* pool)
{
    pool->previous->next = pool->next;
    pool->next->previous = pool->previous;
    // Pointing at itself, the record can be unlinked again without changing any other record.
    pool->previous = pool->next = pool;
}

template<typename LLAlloc>
void DynamicHeapAllocator<LLAlloc>::PushFront(PoolList& list, PoolRecord* pool)
{
    pool->next = list.head.next;
    pool->previous = &list.head;
    list.head.next->previous = pool;
    list.head.next = pool;
}

template<typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::TryPool(PoolRecord* pool, uint64_t size, int32_t alignment)
{
    // An alignment of 24 is passed on as 48, the first multiple that 16 also divides.
    void* p = alignment > 8 ? Tlsf::Memalign(pool->tlsf, AlignmentWithHeaders(uint64_t(alignment)), size)
                            : Tlsf::Malloc(pool->tlsf, size);
    if (!p)
        return nullptr;
    ++pool->liveAllocations;
    // Records the size of the TLSF block, not of the request, so that TryDeallocate can subtract
    // the same figure without having the request stored. Reserved gets 0 because CreatePool has
    // counted the whole pool.
    RegisterAllocation(Tlsf::BlockSize(p), 0, 0);
    return p;
}

template<typename LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolRecord* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolList& list,
                                                                                             uint64_t size)
{
    // With 1 MiB pools and a 100 KiB request this tries 1 MiB, 512 KiB and 256 KiB, then gives up,
    // as 128 KiB is not above 200 KiB.
    uint64_t amount = m_PoolSize;
    void* memory = nullptr;
    // Take less when the system is short, as long as the pool still holds the request twice.
    while (!(memory = LLAlloc::Malloc(amount)))
    {
        amount /= 2;
        if (amount <= 2 * size)
            return nullptr;
    }
    TlsfHandle tlsf = Tlsf::Create(memory, amount);
    PoolRecord* pool = tlsf ? static_cast<PoolRecord*>(LLAlloc::Malloc(sizeof(PoolRecord))) : nullptr;
    // Reached with no pool when the heap could not be set up or the record could not be had. The
    // memory is returned and no counter has changed yet.
    if (!pool)
    {
        LLAlloc::Free(memory);
        return nullptr;
    }
    pool->tlsf = tlsf;
    pool->memory = memory;
    pool->size = uint32_t(amount);
    pool->liveAllocations = 0;
    Write(m_ReservedBytes, Read(m_ReservedBytes) + amount);
    PushFront(list, pool);
    return pool;
}

template<typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLarge(uint64_t size, int32_t alignment)
{
    uint64_t systemSize = AllocationHeader::SystemBlockSize(size, alignment);
    // The record is a block of its own, so FindLarge can compare addresses without reading in
    // front of a pointer that may not be ours.
    LargeRecord* record = static_cast<LargeRecord*>(LLAlloc::Malloc(sizeof(LargeRecord)));
    void* block = record ? LLAlloc::Malloc(systemSize) : nullptr;
    if (!block)
    {
        LLAlloc::Free(record);
        PrintConsole("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
        return nullptr;
    }
    record->systemBlock = block;
    record->user = AllocationHeader::Write(block, size, alignment);
    record->systemSize = systemSize;
    record->size = size;
    record->next = m_LargeAllocations;
    m_LargeAllocations = record;
    // Reserved takes the requested bytes and bookkeeping the rest, so together they make up
    // systemSize. TryDeallocate subtracts the same split.
    RegisterAllocation(size, size, systemSize - size);
    return record->user;
}

template<typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(uint64_t size, int32_t alignment)
{
    if (size > kMaxAllocationSize)
        return nullptr;
    Lock lock(m_Mutex, m_UseLocking);

    uint64_t rounded = RoundUpToMultiple(size, alignment > 0 ? uint64_t(alignment) : 1);
    if (rounded > 32)
    {
        // The size-class granule of a TLSF class with 32 subdivisions.
        uint64_t granule = uint64_t(1) << (63 - __builtin_clzll(rounded >> 5));
        rounded = RoundUpToMultiple(rounded, granule);
    }
    PoolList& list = rounded < m_SmallPoolThreshold ? m_SmallPools : m_LargePools;

    // The front pool is the one last created or last found to have room, so it is tried before any
    // search.
    if (size < m_PoolSize && list.head.next != &list.head)
    {
        if (void* p = TryPool(list.head.next, size, alignment))
            return p;
    }
    // Only requests below a quarter of the pool size may search the other pools or open a new one.
    // Larger ones that miss the front pool go straight to a system block.
    if (size < m_PoolSize / 4)
    {
        for (PoolRecord* pool = list.head.previous; pool != &list.head; pool = pool->previous)
        {
            if (void* p = TryPool(pool, size, alignment))
            {
                // Relinking changes the ring being walked, which is fine only because the loop is
                // left at once.
                Unlink(pool);
                PushFront(list, pool);
                return p;
            }
        }
        if (PoolRecord* pool = CreatePool(list, size))
        {
            if (void* p = TryPool(pool, size, alignment))
                return p;
        }
    }
    return AllocateLarge(size, alignment);
}

// The pointer does not tell which list its pool is in, so both are searched. The end of a pool is
// exclusive, so an adjoining pool is not mistaken for it.
template<typename LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolRecord* DynamicHeapAllocator<LLAlloc>::FindPool(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    const PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    for (const PoolList* list : lists)
    {
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
        {
            const char* start = static_cast<const char*>(pool->memory);
            if (p >= start && p < start + pool->size)
                return pool;
        }
    }
    return nullptr;
}

template<typename LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeRecord* DynamicHeapAllocator<LLAlloc>::FindLarge(
    const void* pointer, LargeRecord** previous) const
{
    // The list is singly linked, so the predecessor is remembered for the caller that unlinks the
    // record; it is null when the record comes first.
    LargeRecord* before = nullptr;
    for (LargeRecord* record = m_LargeAllocations; record; before = record, record = record->next)
    {
        if (record->user == pointer)
        {
            if (previous)
                *previous = before;
            return record;
        }
    }
    return nullptr;
}

template<typename LLAlloc>
void DynamicHeapAllocator<LLAlloc>::FreePool(PoolRecord* pool)
{
    Unlink(pool);
    Write(m_ReservedBytes, Read(m_ReservedBytes) - uint64_t(pool->size));
    LLAlloc::Free(pool->memory);
    LLAlloc::Free(pool);
}

template<typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* pointer)
{
    if (!pointer)
        return true;
    Lock lock(m_Mutex, m_UseLocking);
    if (PoolRecord* pool = FindPool(pointer))
    {
        // The block size has to be read before the block is given back to TLSF.
        RegisterDeallocation(Tlsf::BlockSize(pointer), 0, 0);
        Tlsf::Free(pool->tlsf, pointer);
        // The last block to go takes its pool with it, so no empty pool is kept and the record
        // must not be used afterwards.
        if (--pool->liveAllocations == 0)
            FreePool(pool);
        return true;
    }
    LargeRecord* previous = nullptr;
    LargeRecord* record = FindLarge(pointer, &previous);
    if (!record)
        return false;
    if (previous)
        previous->next = record->next;
    else
        m_LargeAllocations = record->next;
    RegisterDeallocation(record->size, record->size, record->systemSize - record->size);
    LLAlloc::Free(record->systemBlock);
    LLAlloc::Free(record);
    return true;
}

template<typename LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* pointer, uint64_t size, int32_t alignment)
{
    if (!pointer)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(pointer);
        return nullptr;
    }
    if (size > kMaxAllocationSize)
        return nullptr;
    Lock lock(m_Mutex, m_UseLocking);
    uint64_t oldSize = 0;
    if (PoolRecord* pool = FindPool(pointer))
    {
        oldSize = Tlsf::BlockSize(pointer);
        bool aligned = alignment <= 1 || reinterpret_cast<uintptr_t>(pointer) % uint64_t(alignment) == 0;
        // Growing or shrinking in place is tried only if the address already suits the requested
        // alignment; otherwise the block has to move.
        if (aligned && Tlsf::ResizeInPlace(pool->tlsf, pointer, RoundUpToMultiple(size, alignment > 0 ? alignment : 1)))
        {
            uint64_t newSize = Tlsf::BlockSize(pointer);
            RegisterResize(oldSize, newSize);
            return pointer;
        }
    }
    else if (LargeRecord* record = FindLarge(pointer, nullptr))
        oldSize = record->size;
    else
        return nullptr;

    // Runs with the lock already held, and both Allocate and TryDeallocate lock again, so m_Mutex
    // must allow the same thread to do so. If this fails, the old block is untouched and still
    // belongs to the caller.
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    // The shorter length bounds the copy on both sides. The old block is freed only afterwards,
    // and its pool is looked up afresh.
    memcpy(fresh, pointer, oldSize < size ? oldSize : size);
    TryDeallocate(pointer);
    return fresh;
}

template<typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* pointer)
{
    Lock lock(m_Mutex, true);
    return FindPool(pointer) || FindLarge(pointer, nullptr);
}

template<typename LLAlloc>
uint64_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* pointer)
{
    Lock lock(m_Mutex, true);
    // A pool block reports its TLSF block size, which can exceed the request; a large block
    // reports exactly what was requested. An address not owned gives 0.
    if (FindPool(pointer))
        return Tlsf::BlockSize(pointer);
    if (LargeRecord* record = FindLarge(pointer, nullptr))
        return record->size;
    return 0;
}

template<typename LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    Lock lock(m_Mutex, true);
    int32_t faults = 0;
    const PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    // Adds up what TLSF finds in each pool; large blocks are not examined.
    for (const PoolList* list : lists)
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
            faults += Tlsf::Check(pool->tlsf);
    return faults == 0;
}

template<typename LLAlloc>
int32_t DynamicHeapAllocator<LLAlloc>::GetPoolCount() const
{
    Lock lock(m_Mutex, true);
    int32_t count = 0;
    const PoolList* lists[] = {&m_SmallPools, &m_LargePools};
    for (const PoolList* list : lists)
        for (PoolRecord* pool = list->head.next; pool != &list->head; pool = pool->next)
            ++count;
    return count;
}

template<typename LLAlloc>
int32_t DynamicHeapAllocator<LLAlloc>::GetLargeAllocationCount() const
{
    Lock lock(m_Mutex, true);
    int32_t count = 0;
    for (LargeRecord* record = m_LargeAllocations; record; record = record->next)
        ++count;
    return count;
}

// The member functions are defined in this source file and not in the header, so each heap type in
// use needs an explicit instantiation here, or its users would fail to link.
template class DynamicHeapAllocator<LowLevelAllocator>;
