// Throughput of the engine CRC and the Murmur and Spooky hashes over 64 MiB, beside zlib's crc32.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

#include "Runtime/Foundation/Utilities/Crc.h"
#include "Runtime/Foundation/Utilities/MurmurHash.h"
#include "Runtime/Foundation/Utilities/SpookyHash.h"

namespace
{
// 67,108,864 bytes, which fits the 32-bit length that the Murmur calls below cast to.
const size_t kBenchBytes = 64u << 20;

// Filled on the first call and shared afterwards. The benchmarks fetch it before their loops, so
// filling it is not timed.
const std::vector<uint8_t>& BenchData()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(kBenchBytes);
        // A fixed seed gives the same bytes in every run. It must not be zero, since xorshift
        // would then produce only zeros.
        uint64_t state = 0x9E3779B97F4A7C15ull;
        for (uint8_t& b : bytes)
        {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            // Only the low byte of each 64-bit state is kept.
            b = (uint8_t)state;
        }
        return bytes;
    }();
    return data;
}

void Finish(benchmark::State& state)
{
    // Turns the timing into bytes per second: 10 iterations count as 671,088,640 bytes.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kBenchBytes);
}
}

static void BM_EngineCrc(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(CrcFinalize(CrcUpdate(CrcInit(), data.data(), data.size())));
    Finish(state);
}
BENCHMARK(BM_EngineCrc)->Unit(benchmark::kMillisecond);

static void BM_ZlibCrc32(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    // The inner call with a null buffer returns zlib's starting value. crc32_z takes a size_t
    // length, so no cast is needed.
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32_z(crc32(0, nullptr, 0), data.data(), data.size()));
    Finish(state);
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

// Both CRCs in every iteration, so their ratio holds while the machine's speed drifts.
static void BM_EngineCrcPairedWithZlib(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    // Both lambdas hash the same buffer. The benchmark is registered with manual time because the
    // pair's timing comes from within RunPaired.
    RunPaired(
        state, "vs_zlib",
        [&] { benchmark::DoNotOptimize(CrcFinalize(CrcUpdate(CrcInit(), data.data(), data.size()))); },
        [&] { benchmark::DoNotOptimize(crc32_z(crc32(0, nullptr, 0), data.data(), data.size())); });
    Finish(state);
}
BENCHMARK(BM_EngineCrcPairedWithZlib)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_MurmurHash64A(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash64A(data.data(), (uint32_t)data.size(), 0));
    Finish(state);
}
BENCHMARK(BM_MurmurHash64A)->Unit(benchmark::kMillisecond);

static void BM_MurmurHash2A(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2A(data.data(), (uint32_t)data.size(), 0x9747b28cu));
    Finish(state);
}
BENCHMARK(BM_MurmurHash2A)->Unit(benchmark::kMillisecond);

static void BM_SpookyHash128(benchmark::State& state)
{
    const std::vector<uint8_t>& data = BenchData();
    for (auto _ : state)
    {
        // Reset in each iteration, so every hash starts from the same two values and not from the
        // previous result.
        uint64_t a = 0, b = 0;
        SpookyHash128(data.data(), data.size(), &a, &b);
        // Both halves are marked as used, so neither can be optimised away.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    Finish(state);
}
BENCHMARK(BM_SpookyHash128)->Unit(benchmark::kMillisecond);
