// Benchmarks of the job queue beside oneTBB: scheduling overhead of many empty jobs (called one
// index at a time, and a run of indices at a time through ParallelForEach), and a
// parallel sum over 100 million floats, cut into blocks of TBB's grain and, for reference, into
// the few ranges SplitJobRanges makes. The sum also runs over 1 million floats, which stay in the
// caches, so the schedulers' own costs show. The paired sum runs the engine's and TBB's back to back
// in every iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Jobs/JobRanges.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "bench/BenchPaired.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

namespace
{
constexpr int32_t kEmptyJobs = 100000;
constexpr int32_t kSumElements = 100000000;
constexpr int32_t kSumMinimumBatch = 1 << 16;
constexpr int32_t kSumElementsInCache = 1000000;

// The engine's allocators and job queue exist before any benchmark runs, as after start-up.
struct StartEngine
{
    StartEngine()
    {
        GetMemoryManager().ThreadInitialize(0);
        CreateJobQueue();
    }
} g_StartEngine;

const std::vector<float>& SumInput()
{
    static const std::vector<float> values = [] {
        std::vector<float> v(kSumElements);
        for (int32_t i = 0; i < kSumElements; ++i)
            v[i] = (float)(i % 1000) * 0.001f;
        return v;
    }();
    return values;
}

void EmptyJob(void*, uint32_t) {}

void BM_JobsEmptyForEach(benchmark::State& state)
{
    for (auto _ : state)
    {
        JobGroupRef handle;
        ScheduleJobForEach(handle, EmptyJob, nullptr, kEmptyJobs, nullptr);
        WaitForJobGroup(handle);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    state.counters["workers"] = GetJobWorkerCount();
}
BENCHMARK(BM_JobsEmptyForEach)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The loop as a user of the queue writes it with a body: runs of indices a call, the body inlined.
void BM_JobsEmptyParallelForEach(benchmark::State& state)
{
    for (auto _ : state)
        ParallelForEach(kEmptyJobs, [](uint32_t) {});
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
    state.counters["workers"] = GetJobWorkerCount();
}
BENCHMARK(BM_JobsEmptyParallelForEach)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same on a queue without workers: the cost of the job records alone, without contention.
void BM_JobsEmptyForEachOnWaiterOnly(benchmark::State& state)
{
    JobQueue queue(0);
    for (auto _ : state)
    {
        JobGroupRef handle;
        queue.ScheduleJobForEach(handle, EmptyJob, nullptr, (int32_t)state.range(0), nullptr, JobGroupRef(), 0);
        queue.WaitForGroup(handle);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JobsEmptyForEachOnWaiterOnly)->Arg(10000)->Arg(kEmptyJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

struct SumJob
{
    const float* values;
    JobRange ranges[kMaxJobRanges];
    double partial[kMaxJobRanges];
};

void SumRange(void* data, uint32_t index)
{
    SumJob* job = (SumJob*)data;
    const float* values = job->values + job->ranges[index].start;
    uint64_t count = job->ranges[index].count;
    // Four running sums let the loop vectorise without reordering a single float chain.
    double sums[4] = {0, 0, 0, 0};
    uint64_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[lane] += values[i + lane];
    for (; i < count; ++i)
        sums[0] += values[i];
    job->partial[index] = sums[0] + sums[1] + sums[2] + sums[3];
}

double SerialSum(const float* values, uint64_t count)
{
    SumJob job;
    job.values = values;
    job.ranges[0] = JobRange{0, count, 1};
    SumRange(&job, 0);
    return job.partial[0];
}

void BM_SerialSum(benchmark::State& state)
{
    const std::vector<float>& values = SumInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(SerialSum(values.data(), values.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)values.size() * 4);
}
BENCHMARK(BM_SerialSum)->Unit(benchmark::kMillisecond)->UseRealTime();

// The loop as the engine's range callers cut it: at most 16 ranges, about two per thread, so a
// thread that is descheduled or slowed by another process holds up the whole sum.
void BM_JobsParallelSumSplitRanges(benchmark::State& state)
{
    const std::vector<float>& values = SumInput();
    SumJob job;
    job.values = values.data();
    for (auto _ : state)
    {
        int32_t rangeCount = SplitJobRanges(job.ranges, kSumElements, kSumMinimumBatch);
        JobGroupRef handle;
        ScheduleJobForEach(handle, SumRange, &job, rangeCount, nullptr);
        WaitForJobGroup(handle);
        double total = 0;
        for (int32_t i = 0; i < rangeCount; ++i)
            total += job.partial[i];
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)values.size() * 4);
}
BENCHMARK(BM_JobsParallelSumSplitRanges)->Unit(benchmark::kMillisecond)->UseRealTime();

// One index per block of the minimum batch size, the grain TBB gets below: the queue's threads
// claim blocks as they go, so the fast ones take more.
struct BlockSumJob
{
    const float* values;
    uint64_t count;
    std::vector<double> partial;
};

void SumBlock(void* data, uint32_t index)
{
    BlockSumJob* job = (BlockSumJob*)data;
    uint64_t start = (uint64_t)index * kSumMinimumBatch;
    uint64_t count = std::min<uint64_t>(kSumMinimumBatch, job->count - start);
    job->partial[index] = SerialSum(job->values + start, count);
}

BlockSumJob MakeBlockSumJob(uint64_t count)
{
    BlockSumJob job;
    job.values = SumInput().data();
    job.count = count;
    job.partial.resize((count + kSumMinimumBatch - 1) / kSumMinimumBatch);
    return job;
}

double JobsParallelSum(BlockSumJob& job)
{
    JobGroupRef handle;
    ScheduleJobForEach(handle, SumBlock, &job, (int32_t)job.partial.size(), nullptr);
    WaitForJobGroup(handle);
    double total = 0;
    for (double partial : job.partial)
        total += partial;
    return total;
}

void BM_JobsParallelSum(benchmark::State& state)
{
    BlockSumJob job = MakeBlockSumJob((uint64_t)state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(JobsParallelSum(job));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_JobsParallelSum)->Arg(kSumElements)->Arg(kSumElementsInCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// TBB with the same number of threads as the job queue (its workers plus the caller).
tbb::global_control& TbbThreads()
{
    static tbb::global_control control(tbb::global_control::max_allowed_parallelism,
                                       (size_t)GetJobWorkerCount() + 1);
    return control;
}

// As a user writes it: the default (auto) partitioner, which cuts the loop into a few ranges per
// thread and splits them further only when threads steal.
void BM_TbbEmptyParallelForDefault(benchmark::State& state)
{
    TbbThreads();
    for (auto _ : state)
        tbb::parallel_for(0, kEmptyJobs, [](int32_t) {});
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TbbEmptyParallelForDefault)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One task per index (simple partitioner, grain 1): the old, restated peer.
void BM_TbbEmptyParallelFor(benchmark::State& state)
{
    TbbThreads();
    for (auto _ : state)
        tbb::parallel_for(0, kEmptyJobs, 1, [](int32_t) {}, tbb::simple_partitioner());
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TbbEmptyParallelFor)->Unit(benchmark::kMicrosecond)->UseRealTime();

double TbbParallelSum(uint64_t count)
{
    const float* values = SumInput().data();
    return tbb::parallel_reduce(
        tbb::blocked_range<uint64_t>(0, count, kSumMinimumBatch), 0.0,
        [&](const tbb::blocked_range<uint64_t>& range, double sum) {
            return sum + SerialSum(values + range.begin(), range.size());
        },
        [](double a, double b) { return a + b; });
}

void BM_TbbParallelSum(benchmark::State& state)
{
    TbbThreads();
    for (auto _ : state)
        benchmark::DoNotOptimize(TbbParallelSum((uint64_t)state.range(0)));
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_TbbParallelSum)->Arg(kSumElements)->Arg(kSumElementsInCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both sums in every iteration, so their ratio holds while the machine's memory bandwidth drifts.
void BM_JobsParallelSumPairedWithTbb(benchmark::State& state)
{
    TbbThreads();
    BlockSumJob job = MakeBlockSumJob((uint64_t)state.range(0));
    RunPaired(
        state, "vs_tbb", [&] { benchmark::DoNotOptimize(JobsParallelSum(job)); },
        [&] { benchmark::DoNotOptimize(TbbParallelSum(job.count)); });
    state.SetBytesProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_JobsParallelSumPairedWithTbb)
    ->Arg(kSumElements)
    ->Arg(kSumElementsInCache)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}
