// ThreadBlockCache: the per-thread lists, the slot table and the thread-exit flush.
#include "Runtime/Foundation/Memory/ThreadBlockCache.h"

#include <cstdlib>
#include <new>
#include <pthread.h>

#include "Runtime/Foundation/Memory/MemoryPoisoning.h"

namespace
{
// What DropList needs to give a waiting block back: the allocator that owns it and the function to
// call. Both are meaningful only while used is true.
struct SlotEntry
{
    BaseAllocator* owner;
    ThreadBlockCache::ReleaseFunction release;
    uint32_t generation;
    bool used;
};

typedef ThreadBlockCache::ThreadData ThreadData;

// Held while slots change hands, while the thread list is linked, unlinked or walked, and while
// the totals of ended threads are updated. The lists themselves need no lock, as only their own
// thread touches them.
pthread_mutex_t g_Mutex = PTHREAD_MUTEX_INITIALIZER;
SlotEntry g_Slots[ThreadBlockCache::kSlotCount];
ThreadData* g_Threads = nullptr;
// Counters of threads that ended.
int64_t g_EndedAllocatedBytes[ThreadBlockCache::kSlotCount];
int64_t g_EndedAllocations[ThreadBlockCache::kSlotCount];
// Holds the highest peak of any ended thread, where the two arrays above hold sums.
uint64_t g_EndedPeak[ThreadBlockCache::kSlotCount];

pthread_key_t g_ExitKey;
pthread_once_t g_ExitKeyOnce = PTHREAD_ONCE_INIT;

// Empties all of the thread's lists for the slot. With release set, each block goes back to its
// allocator, provided the slot has not changed hands since; otherwise the blocks are just
// forgotten.
void DropList(ThreadData* data, int32_t slot, bool release)
{
    SlotEntry entry = g_Slots[slot];
    // A differing generation means that these blocks were cached for an earlier owner, and the
    // entry's owner and function must not be applied to them.
    bool current = entry.used && data->slots[slot].generation == ThreadBlockCache::s_SlotGenerations[slot].load(std::memory_order_relaxed);
    for (ThreadBlockCache::ClassList& list : data->slots[slot].lists)
    {
        while (list.head)
        {
            void* block = list.head;
            // The link lives in the block's first word, so it has to be read before the block is
            // released.
            list.head = *static_cast<void**>(block);
            // Blocks of an allocator that is gone are left alone: nothing can free them now.
            if (release && current)
                entry.release(entry.owner, block);
        }
        list.count = 0;
    }
}

// Runs at the end of a thread that has cache data. The release functions are called with g_Mutex
// held, so they must not enter a function here that locks it.
void ThreadExit(void* value)
{
    ThreadData* data = static_cast<ThreadData*>(value);
    // Cleared first, so that nothing running later on this thread reaches data that is about to be
    // freed.
    t_ThreadBlockCacheData = nullptr;
    pthread_mutex_lock(&g_Mutex);
    for (int32_t slot = 0; slot < ThreadBlockCache::kSlotCount; ++slot)
    {
        DropList(data, slot, true);
        if (data->slots[slot].generation == ThreadBlockCache::s_SlotGenerations[slot].load())
        {
            // A thread's counters may be negative when it frees what others allocated: +64 on one
            // thread and -64 on another add up to 0.
            g_EndedAllocatedBytes[slot] += data->slots[slot].allocatedBytes.load(std::memory_order_relaxed);
            g_EndedAllocations[slot] += data->slots[slot].allocations.load(std::memory_order_relaxed);
            uint64_t peak = data->slots[slot].peakAllocatedBytes.load(std::memory_order_relaxed);
            if (peak > g_EndedPeak[slot])
                g_EndedPeak[slot] = peak;
        }
    }
    if (data->previous)
        data->previous->next = data->next;
    else
        g_Threads = data->next;
    if (data->next)
        data->next->previous = data->previous;
    pthread_mutex_unlock(&g_Mutex);
    // Only after unlinking under the lock, so GetTotals cannot be walking over this data.
    free(data);
}

void CreateExitKey()
{
    pthread_key_create(&g_ExitKey, &ThreadExit);
}

}

// Starts at 0 and rises on both acquire and release: 1 while the first owner has the slot, 2 once
// it is free, 3 for the next owner. Thread data with an older number is recognised as stale.
std::atomic<uint32_t> ThreadBlockCache::s_SlotGenerations[ThreadBlockCache::kSlotCount];

ThreadBlockCache::ThreadData* ThreadBlockCache::CreateThreadData()
{
    pthread_once(&g_ExitKeyOnce, &CreateExitKey);
    // Zeroed memory gives empty lists, zero counters and null links. On failure the callers get
    // null and the cache is simply not used.
    ThreadData* data = static_cast<ThreadData*>(calloc(1, sizeof(ThreadData)));
    if (!data)
        return nullptr;
    pthread_mutex_lock(&g_Mutex);
    // Copying the current generations makes every slot ready at once, without a ResetSlot on first
    // use.
    for (int32_t slot = 0; slot < ThreadBlockCache::kSlotCount; ++slot)
        data->slots[slot].generation = ThreadBlockCache::s_SlotGenerations[slot].load();
    data->next = g_Threads;
    if (g_Threads)
        g_Threads->previous = data;
    g_Threads = data;
    pthread_mutex_unlock(&g_Mutex);
    // The exit key calls ThreadExit only for a thread whose value is not null, so this line is
    // what gets the data flushed and freed.
    pthread_setspecific(g_ExitKey, data);
    t_ThreadBlockCacheData = data;
    return data;
}

// A slot handed to a new allocator starts over: the thread's old counters and blocks belonged
// to its previous owner.
ThreadBlockCache::ThreadData* ThreadBlockCache::Prepare(int32_t slot)
{
    ThreadData* data = t_ThreadBlockCacheData;
    if (!data)
        data = CreateThreadData();
    if (data && data->slots[slot].generation != s_SlotGenerations[slot].load(std::memory_order_relaxed))
        ResetSlot(data, slot);
    return data;
}

// Null means either that there is no thread data or that the list is empty; the caller has to
// provide a block itself in both cases.
void* ThreadBlockCache::PopSlow(int32_t slot, uint32_t sizeClass, uint64_t size, uint64_t globalAllocated)
{
    ThreadData* data = Prepare(slot);
    return data ? PopReady(data, slot, sizeClass, size, globalAllocated) : nullptr;
}

bool ThreadBlockCache::PushSlow(int32_t slot, uint32_t sizeClass, void* block, uint64_t size)
{
    ThreadData* data = Prepare(slot);
    return data ? PushReady(data, slot, sizeClass, block, size) : false;
}

void ThreadBlockCache::ResetSlot(ThreadData* data, int32_t slot)
{
    // The blocks are dropped without release because they belonged to the slot's previous owner.
    DropList(data, slot, false);
    data->slots[slot].allocatedBytes.store(0, std::memory_order_relaxed);
    data->slots[slot].allocations.store(0, std::memory_order_relaxed);
    data->slots[slot].peakAllocatedBytes.store(0, std::memory_order_relaxed);
    data->slots[slot].generation = s_SlotGenerations[slot].load(std::memory_order_relaxed);
}

int32_t ThreadBlockCache::AcquireSlot(BaseAllocator* owner, ReleaseFunction release)
{
    // Under the address sanitizer every block goes straight back to its heap, so the sanitizer
    // sees each use after free and each read past a block's size.
    if (kMemoryPoisoning)
        return -1;
    pthread_mutex_lock(&g_Mutex);
    int32_t found = -1;
    for (int32_t slot = 0; slot < kSlotCount && found < 0; ++slot)
    {
        if (!g_Slots[slot].used)
        {
            g_Slots[slot] = {owner, release, ThreadBlockCache::s_SlotGenerations[slot].load() + 1, true};
            // Raising the number makes every thread's data for this slot stale, so each thread
            // resets its own part on its next use and no thread has to touch another's lists.
            ThreadBlockCache::s_SlotGenerations[slot].fetch_add(1);
            g_EndedAllocatedBytes[slot] = 0;
            g_EndedAllocations[slot] = 0;
            g_EndedPeak[slot] = 0;
            found = slot;
        }
    }
    pthread_mutex_unlock(&g_Mutex);
    return found;
}

void ThreadBlockCache::ReleaseSlot(int32_t slot)
{
    if (slot < 0)
        return;
    // Has to come before the generation is raised; afterwards DropList would take the blocks for
    // stale and forget them. It reaches the calling thread's lists only.
    Flush(slot);
    pthread_mutex_lock(&g_Mutex);
    g_Slots[slot].used = false;
    ThreadBlockCache::s_SlotGenerations[slot].fetch_add(1);
    pthread_mutex_unlock(&g_Mutex);
}

// With 32 blocks waiting, 16 stay and a chain of 16 is returned; with 5, 2 stay and 3 go. The
// counters are left alone, since each block was already counted as released when it was pushed.
void* ThreadBlockCache::TakeHalf(int32_t slot, uint32_t sizeClass)
{
    ThreadData* data = Prepare(slot);
    if (!data)
        return nullptr;
    ClassList& list = data->slots[slot].lists[sizeClass];
    uint32_t keep = list.count / 2;
    // Half equals the whole only for an empty list.
    if (keep == list.count)
        return nullptr;
    // A single block halves to 0, so there is no block to cut after and the whole list is handed
    // over.
    if (keep == 0)
    {
        void* all = list.head;
        list.head = nullptr;
        list.count = 0;
        return all;
    }
    // The most recently freed blocks stay: they are the likeliest to be in the cache.
    void* last = list.head;
    // Walks from the head to the last block that stays, 15 steps for a keep of 16, and the list is
    // cut behind it.
    for (uint32_t i = 1; i < keep; ++i)
        last = *static_cast<void**>(last);
    void* taken = *static_cast<void**>(last);
    *static_cast<void**>(last) = nullptr;
    list.count = keep;
    return taken;
}

bool ThreadBlockCache::CountAllocation(int32_t slot, uint64_t size, uint64_t globalAllocated)
{
    ThreadData* data = t_ThreadBlockCacheData;
    if (!IsReady(data, slot) && !(data = Prepare(slot)))
        return false;
    // The peak is judged on the shared total plus this thread's own: with 1000 shared and 200
    // here, a request of 64 gives 1264.
    CountIn(data->slots[slot], int64_t(size), 1, globalAllocated);
    return true;
}

bool ThreadBlockCache::CountRelease(int32_t slot, uint64_t size)
{
    ThreadData* data = t_ThreadBlockCacheData;
    if (!IsReady(data, slot) && !(data = Prepare(slot)))
        return false;
    // The shared total is passed as 0 because a negative size never raises the peak.
    CountIn(data->slots[slot], -int64_t(size), -1, 0);
    return true;
}

void ThreadBlockCache::Flush(int32_t slot)
{
    ThreadData* data = t_ThreadBlockCacheData;
    // A thread without data has nothing waiting, so none is created here, and a slot of -1 is
    // accepted for allocators that never cache.
    if (data && slot >= 0)
        DropList(data, slot, true);
}

ThreadBlockCache::Totals ThreadBlockCache::GetTotals(int32_t slot)
{
    Totals totals = {0, 0, 0};
    if (slot < 0)
        return totals;
    pthread_mutex_lock(&g_Mutex);
    uint32_t generation = ThreadBlockCache::s_SlotGenerations[slot].load();
    totals.allocatedBytes = g_EndedAllocatedBytes[slot];
    totals.allocations = g_EndedAllocations[slot];
    totals.peakAllocatedBytes = g_EndedPeak[slot];
    for (ThreadData* data = g_Threads; data; data = data->next)
    {
        // This thread has not used the slot since it changed hands, so its numbers still belong to
        // the earlier owner.
        if (data->slots[slot].generation != generation)
            continue;
        // The owning threads may keep counting during the walk, so the sum is exact only while
        // they are quiet.
        totals.allocatedBytes += data->slots[slot].allocatedBytes.load(std::memory_order_relaxed);
        totals.allocations += data->slots[slot].allocations.load(std::memory_order_relaxed);
        uint64_t peak = data->slots[slot].peakAllocatedBytes.load(std::memory_order_relaxed);
        // The largest is taken rather than a sum, because each thread's peak already includes the
        // shared total.
        if (peak > totals.peakAllocatedBytes)
            totals.peakAllocatedBytes = peak;
    }
    pthread_mutex_unlock(&g_Mutex);
    return totals;
}
