// Batch counts and ranges: enough batches to keep every worker busy, at most 16.
#include "Runtime/Foundation/Jobs/JobRanges.h"

#include <algorithm>

#include "Runtime/Foundation/Jobs/JobQueue.h"

// Decides how many batches a parallel loop is cut into and fills in the start and count of each
// range. The split takes the batch count as an upper limit, rounds the range size up and then
// counts the ranges anew. The variants without a worker count ask the global queue for it.
int32_t ComputeJobBatchCount(int32_t elementCount, int32_t minimumBatchSize, int32_t workerCount)
{
    if (workerCount <= 0)
        return 1;
    int32_t perMinimum = minimumBatchSize == 0 ? 0 : (elementCount + minimumBatchSize - 1) / minimumBatchSize;
    return std::min(std::min(2 * workerCount + 2, perMinimum), kMaxJobRanges);
}

int32_t GetJobBatchCount(int32_t elementCount, int32_t minimumBatchSize)
{
    return ComputeJobBatchCount(elementCount, minimumBatchSize, GetJobWorkerCount());
}

int32_t SplitJobRangesForWorkers(JobRange* ranges, int32_t elementCount, int32_t minimumBatchSize,
                                 int32_t workerCount)
{
    if (elementCount <= 0)
        return 0;
    // A batch count of 0 (minimum batch size 0) still needs one range.
    int32_t batches = std::max(1, ComputeJobBatchCount(elementCount, minimumBatchSize, workerCount));
    int32_t perRange = (elementCount + batches - 1) / batches;
    // Recounted because rounding up can leave fewer ranges than batches: 17 elements in 8 batches
    // give 3 per range, so 6 ranges, the last with 17 - 15 = 2.
    int32_t rangeCount = (elementCount + perRange - 1) / perRange;
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        ranges[i].start = (uint64_t)i * perRange;
        ranges[i].count = i == rangeCount - 1 ? (uint64_t)(elementCount - (rangeCount - 1) * perRange) : perRange;
        ranges[i].rangeCount = rangeCount;
    }
    return rangeCount;
}

int32_t SplitJobRanges(JobRange* ranges, int32_t elementCount, int32_t minimumBatchSize)
{
    return SplitJobRangesForWorkers(ranges, elementCount, minimumBatchSize, GetJobWorkerCount());
}
