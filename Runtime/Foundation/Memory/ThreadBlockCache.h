// ThreadBlockCache: per-thread free lists of small blocks, in front of the general allocators.
// A freed small block waits here for the next request of its class on the same thread, so the
// common allocate/free pair takes no lock and makes no system-heap call. Blocks stay owned by
// their allocator (its ownership bit stays set) while they wait. Counter changes of the fast
// path are kept per thread and summed when an allocator is asked.
#pragma once

#include <atomic>
#include <cstdint>

class BaseAllocator;

class ThreadBlockCache
{
public:
    enum
    {
        kClassBytes = 16,
        kClassCount = 16,   // blocks up to 256 bytes
        kMaxPerClass = 32,
        kSlotCount = 8,     // allocators that may use the cache at once
    };
    // Gives a cached block back to the system for its allocator (at thread exit).
    typedef void (*ReleaseFunction)(BaseAllocator* owner, void* block);

    // An allocator takes a slot at construction and gives it back when destroyed; -1 when all
    // slots are taken (that allocator then never caches).
    static int32_t AcquireSlot(BaseAllocator* owner, ReleaseFunction release);
    static void ReleaseSlot(int32_t slot);

    static inline uint32_t ClassOf(uint64_t size) { return uint32_t((size + kClassBytes - 1) / kClassBytes); }

    // The calling thread's waiting block of that class (1..kClassCount), or null. Counts the
    // allocation of size bytes when it answers a block.
    static void* Pop(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated);
    // False when the calling thread's list for that class is full; counts the release of size bytes otherwise.
    static bool Push(int32_t slot, uint32_t sizeClass, void* block, uint64_t size);
    // Pop and Push without any call: null / false also when the thread's data is not set up yet
    // or the slot changed hands, and the caller then takes its slow path through Pop or Push.
    static inline void* TryPop(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated);
    static inline bool TryPush(int32_t slot, uint32_t sizeClass, void* block, uint64_t size);
    // Releases the calling thread's waiting blocks of the slot.
    static void Flush(int32_t slot);
    // Takes the older half of the calling thread's list of that class off the list, as a chain
    // linked through the blocks' first words (null when the list is empty). A full list gives
    // back half at once, so a thread whose frees outrun its requests does not pay one release
    // per free at the limit.
    static void* TakeHalf(int32_t slot, uint32_t sizeClass);
    // Counts a block the allocator made or released itself in the calling thread's counters, so
    // the allocator's shared counters need no lock; false when the thread has no data (the
    // caller counts it itself then).
    static bool CountAllocation(int32_t slot, uint64_t size, uint64_t globalAllocated);
    static bool CountRelease(int32_t slot, uint64_t size);

    // Counter changes of the fast path, summed over live threads plus those folded in by threads that ended.
    struct Totals
    {
        int64_t allocatedBytes;
        int64_t allocations;
        uint64_t peakAllocatedBytes;
    };
    static Totals GetTotals(int32_t slot);

    struct ClassList
    {
        void* head;
        uint32_t count;
    };
    // One slot's lists and counters side by side, so a cache hit touches one place.
    struct SlotData
    {
        ClassList lists[kClassCount + 1];
        std::atomic<int64_t> allocatedBytes;
        std::atomic<int64_t> allocations;
        std::atomic<uint64_t> peakAllocatedBytes;
        uint32_t generation;
        // A power-of-two size keeps the slot's address one shift away.
        char padding[512 - (kClassCount + 1) * 16 - 3 * 8 - 4];
    };
    static_assert(sizeof(SlotData) == 512, "slot data is padded to 512 bytes");
    // Written only by its own thread; others read the counters when an allocator is asked.
    struct ThreadData
    {
        SlotData slots[kSlotCount];
        ThreadData* previous;
        ThreadData* next;
    };

private:
    static ThreadData* CreateThreadData();
    static void ResetSlot(ThreadData* data, int32_t slot);
    static inline bool IsReady(ThreadData* data, int32_t slot);
    // Makes the thread's data and brings the slot up to date, then does the operation.
    static __attribute__((noinline)) ThreadData* Prepare(int32_t slot);
    static __attribute__((noinline)) void* PopSlow(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated);
    static __attribute__((noinline)) bool PushSlow(int32_t slot, uint32_t sizeClass, void* block, uint64_t size);
    static inline void* PopReady(ThreadData* data, int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated);
    static inline bool PushReady(ThreadData* data, int32_t slot, uint32_t sizeClass, void* block, uint64_t size);
    static inline void CountIn(SlotData& slot, int64_t size, int64_t allocations, uint64_t globalAllocated);

public:
    // Raised each time a slot changes hands.
    static std::atomic<uint32_t> s_SlotGenerations[kSlotCount];
};

inline constinit thread_local ThreadBlockCache::ThreadData* t_ThreadBlockCacheData = nullptr;

// The fast paths below make no calls: a thread without data yet, or a slot that changed hands,
// takes the out-of-line path, so the callers need no saved registers.
inline bool ThreadBlockCache::IsReady(ThreadData* data, int32_t slot)
{
    return __builtin_expect(data != nullptr, 1) &&
           __builtin_expect(data->slots[slot].generation == s_SlotGenerations[slot].load(std::memory_order_relaxed), 1);
}

inline void* ThreadBlockCache::Pop(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated)
{
    ThreadData* data = t_ThreadBlockCacheData;
    if (!IsReady(data, slot))
        return PopSlow(slot, sizeClass, size, globalAllocated);
    return PopReady(data, slot, sizeClass, size, globalAllocated);
}

inline void ThreadBlockCache::CountIn(SlotData& slot, int64_t size, int64_t allocations, uint64_t globalAllocated)
{
    // Only this thread writes its counters: relaxed loads and stores, no read-modify-write.
    int64_t allocated = slot.allocatedBytes.load(std::memory_order_relaxed) + size;
    slot.allocatedBytes.store(allocated, std::memory_order_relaxed);
    slot.allocations.store(slot.allocations.load(std::memory_order_relaxed) + allocations, std::memory_order_relaxed);
    if (size > 0)
    {
        uint64_t seen = uint64_t(int64_t(globalAllocated) + allocated);
        if (seen > slot.peakAllocatedBytes.load(std::memory_order_relaxed))
            slot.peakAllocatedBytes.store(seen, std::memory_order_relaxed);
    }
}

inline void* ThreadBlockCache::PopReady(ThreadData* data, int32_t slot, uint32_t sizeClass, uint64_t size,
                                        uint64_t globalAllocated)
{
    ClassList& list = data->slots[slot].lists[sizeClass];
    void* block = list.head;
    if (!block)
        return nullptr;
    list.head = *static_cast<void**>(block);
    --list.count;
    CountIn(data->slots[slot], int64_t(size), 1, globalAllocated);
    return block;
}

inline void* ThreadBlockCache::TryPop(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated)
{
    ThreadData* data = t_ThreadBlockCacheData;
    return IsReady(data, slot) ? PopReady(data, slot, sizeClass, size, globalAllocated) : nullptr;
}

inline bool ThreadBlockCache::TryPush(int32_t slot, uint32_t sizeClass, void* block, uint64_t size)
{
    ThreadData* data = t_ThreadBlockCacheData;
    return IsReady(data, slot) && PushReady(data, slot, sizeClass, block, size);
}

inline bool ThreadBlockCache::Push(int32_t slot, uint32_t sizeClass, void* block, uint64_t size)
{
    ThreadData* data = t_ThreadBlockCacheData;
    if (!IsReady(data, slot))
        return PushSlow(slot, sizeClass, block, size);
    return PushReady(data, slot, sizeClass, block, size);
}

inline bool ThreadBlockCache::PushReady(ThreadData* data, int32_t slot, uint32_t sizeClass, void* block, uint64_t size)
{
    ClassList& list = data->slots[slot].lists[sizeClass];
    if (list.count >= kMaxPerClass)
        return false;
    *static_cast<void**>(block) = list.head;
    list.head = block;
    ++list.count;
    CountIn(data->slots[slot], -int64_t(size), -1, 0);
    return true;
}
