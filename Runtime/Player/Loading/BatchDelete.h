// Batch deletion: objects leave the registry on the main thread; their destructors and the
// release of their memory run on the "BatchDeleteObjects" thread.
#pragma once

#include <cstdint>

class Object;

struct DeletionBatch
{
    enum { kMaxBatchSize = 256 };

    uint32_t capacity = 0;
    uint32_t count = 0;
    Object** slots = nullptr;

    void Add(Object* object) { slots[count++] = object; }
    bool IsFull() const { return count == capacity; }
};

void InitializeBatchDelete();
// Pending batches are destroyed before the thread exits.
void CleanupBatchDelete();
bool IsBatchDeleteRunning();

// capacity = min(wanted, 256). Without the deletion thread the batch is deleted at commit.
void CreateBatchDelete(DeletionBatch& batch, uint32_t wanted);
void CommitBatchDelete(DeletionBatch& batch);
// Identifiers without an object are skipped.
void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, uint64_t count);

// Blocks until the deletion thread has destroyed everything committed so far.
void WaitForBatchDeleteIdle();
// Told the size of every committed batch (main thread); for tests.
typedef void (*BatchCommitObserver)(uint32_t count, uint32_t capacity);
void SetBatchCommitObserver(BatchCommitObserver observer);
