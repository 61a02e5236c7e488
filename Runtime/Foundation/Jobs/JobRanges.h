// Splitting a parallel loop into batches for the job queue.
#pragma once

#include <cstdint>

// At most this many ranges come out of SplitJobRanges.
constexpr int32_t kMaxJobRanges = 16;

struct JobRange
{
    uint64_t start;
    uint64_t count;
    uint64_t rangeCount;
};

// Batches for a loop of elementCount with at least minimumBatchSize per batch, on the global queue.
int32_t GetJobBatchCount(int32_t elementCount, int32_t minimumBatchSize);
// The same for a queue with workerCount workers.
int32_t ComputeJobBatchCount(int32_t elementCount, int32_t minimumBatchSize, int32_t workerCount);

// Fills ranges (room for kMaxJobRanges) and answers their number.
int32_t SplitJobRanges(JobRange* ranges, int32_t elementCount, int32_t minimumBatchSize);
int32_t SplitJobRangesForWorkers(JobRange* ranges, int32_t elementCount, int32_t minimumBatchSize,
                                 int32_t workerCount);
