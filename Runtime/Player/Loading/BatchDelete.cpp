// Batch deletion: records of (count, padding to 8, count object pointers) in a 1 MiB ring
// between the main thread and the deletion thread; a count of 0 stops the thread.
#include "Runtime/Player/Loading/BatchDelete.h"

#include <atomic>

#include "Runtime/ObjectCore/Object.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/SharedStreamBuffer.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace
{
// Frees objects in batches, on a low-priority thread when it runs and inside the commit otherwise.
// CreateBatchDelete reserves a record in the ring, the caller fills its slots in place, and
// CommitBatchDelete prepares the objects and submits the record. The thread then frees each object
// and releases the record. Records are read in the order written, which lets a final zero count
// act as the stop signal after pending work. Two counters, committed and destroyed, let a caller
// wait for the thread to catch up.
const uint32_t kStreamSize = 0x100000;

struct BatchDeleter
{
    Thread thread;
    SharedStreamBuffer stream;
    std::atomic<uint64_t> committed{0};
    std::atomic<uint64_t> destroyed{0};
};

BatchDeleter* g_Deleter = nullptr;
BatchCommitObserver g_Observer = nullptr;

void* BatchDeleteThreadMain(void* data)
{
    BatchDeleter& deleter = *static_cast<BatchDeleter*>(data);
    SharedStreamBuffer& stream = deleter.stream;
    for (;;)
    {
        const uint32_t count = *static_cast<const uint32_t*>(stream.GetReadPointer(sizeof(uint32_t), 4));
        if (count == 0)
            break;
        // The count read here is the capacity written at creation, not the number of slots filled,
        // so unused slots must be null.
        Object* const* objects = static_cast<Object* const*>(stream.GetReadPointer(count * sizeof(Object*), 8));
        for (uint32_t i = 0; i < count; ++i)
            if (objects[i])
                FreeObjectMemory(objects[i]);
        // The pointer array lies inside the ring, so the record is released after the loop has
        // finished with it; earlier, the writer could reuse that space.
        stream.ReadReleaseData();
        // The release order pairs with the acquire load in WaitForBatchDeleteIdle, so a waiter
        // that sees the new count also sees the effects of the destructors.
        deleter.destroyed.fetch_add(1, std::memory_order_release);
    }
    stream.ReadReleaseData();
    return nullptr;
}
} // namespace

void InitializeBatchDelete()
{
    if (g_Deleter)
        return;
    g_Deleter = VELTO_NEW(BatchDeleter, MemoryLabel::GarbageCollector)();
    g_Deleter->stream.Create(SharedStreamBuffer::kModeThreaded, kStreamSize);
    g_Deleter->thread.SetName("BatchDeleteObjects");
    g_Deleter->thread.SetPriority(Thread::kBelowNormalPriority);
    // Started last, because the thread reads from the stream at once and the stream has to exist
    // by then.
    g_Deleter->thread.Run(&BatchDeleteThreadMain, g_Deleter);
}

void CleanupBatchDelete()
{
    if (g_Deleter == nullptr)
        return;
    *static_cast<uint32_t*>(g_Deleter->stream.GetWritePointer(sizeof(uint32_t), 4)) = 0;
    g_Deleter->stream.WriteSubmitData();
    // The thread uses the stream and counters inside g_Deleter until it exits, so the join has to
    // come before the delete.
    g_Deleter->thread.WaitForExit(false);
    VELTO_DELETE(g_Deleter, MemoryLabel::GarbageCollector);
    g_Deleter = nullptr;
}

bool IsBatchDeleteRunning()
{
    return g_Deleter != nullptr;
}

void CreateBatchDelete(DeletionBatch& batch, uint32_t wanted)
{
    batch.capacity = wanted < uint32_t(DeletionBatch::kMaxBatchSize) ? wanted : uint32_t(DeletionBatch::kMaxBatchSize);
    batch.count = 0;
    if (g_Deleter == nullptr)
    {
        batch.slots = static_cast<Object**>(AllocateWithLabel(batch.capacity * sizeof(Object*) + 8, 8,
                                                              MemoryLabel::GarbageCollector));
        return;
    }
    SharedStreamBuffer& stream = g_Deleter->stream;
    *static_cast<uint32_t*>(stream.GetWritePointer(sizeof(uint32_t), 4)) = batch.capacity;
    // The slots point straight into the ring, so the batch must be filled and committed before
    // another record is written.
    batch.slots = static_cast<Object**>(stream.GetWritePointer(batch.capacity * sizeof(Object*), 8));
}

void CommitBatchDelete(DeletionBatch& batch)
{
    if (batch.slots == nullptr)
        return;
    LockObjectCreation();
    for (uint32_t i = 0; i < batch.count; ++i)
        if (batch.slots[i])
            PrepareObjectForDelete(batch.slots[i]);
    // The record already announces capacity slots. With capacity 256 and count 100, slots 100 to
    // 255 are cleared here so the thread skips them instead of reading leftover ring bytes.
    for (uint32_t i = batch.count; i < batch.capacity; ++i)
        batch.slots[i] = nullptr;
    UnlockObjectCreation();
    if (g_Observer)
        g_Observer(batch.count, batch.capacity);

    if (g_Deleter == nullptr)
    {
        for (uint32_t i = 0; i < batch.count; ++i)
            if (batch.slots[i])
                FreeObjectMemory(batch.slots[i]);
        FreeWithLabel(batch.slots, MemoryLabel::GarbageCollector);
    }
    else
    {
        g_Deleter->committed.fetch_add(1, std::memory_order_relaxed);
        g_Deleter->stream.WriteSubmitData();
    }
    // Resetting clears slots, so committing the same batch again returns at the null check.
    batch = DeletionBatch();
}

void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, uint64_t count)
{
    uint64_t next = 0;
    // A count of 0 never enters the loop, so no record with capacity 0 is written, which the
    // thread would take for the stop signal.
    while (next < count)
    {
        const uint64_t left = count - next;
        DeletionBatch batch;
        CreateBatchDelete(batch, left > DeletionBatch::kMaxBatchSize ? uint32_t(DeletionBatch::kMaxBatchSize)
                                                                     : uint32_t(left));
        // Capacity equals the number taken from the list, so the batch fills exactly: 600
        // identifiers give 256, 256 and 88. A missing object still uses a slot, as null, and
        // counts towards the batch.
        while (!batch.IsFull())
            batch.Add(FindObjectFromInstanceIDThreadSafe(instanceIDs[next++]));
        CommitBatchDelete(batch);
    }
}

void WaitForBatchDeleteIdle()
{
    if (g_Deleter == nullptr)
        return;
    // The target is read once, so batches committed by others during the wait do not extend it.
    const uint64_t committed = g_Deleter->committed.load(std::memory_order_relaxed);
    while (g_Deleter->destroyed.load(std::memory_order_acquire) < committed)
        Thread::Sleep(0.0005);
}

void SetBatchCommitObserver(BatchCommitObserver observer)
{
    g_Observer = observer;
}
