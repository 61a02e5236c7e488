// 10 million delta floats through the network state stream beside a bare loop doing the same work
// (the previous-state read, the delta test, the 1- or 33-bit write into the same bit stream and the
// new-state append); the stream must take exactly one bit per unchanged value.
#include <benchmark/benchmark.h>

#include "BenchPaired.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Network/NetworkStateStream.h"

namespace
{
const size_t kValues = 10000000;
const float kMaxDelta = 0.001f;

struct Data
{
    std::vector<float> previous;
    std::vector<float> current;
    size_t unchanged = 0;
};

const Data& BenchData()
{
    static Data data = [] {
        Data d;
        d.previous.resize(kValues);
        d.current.resize(kValues);
        uint32_t state = 0x12345678u;
        for (size_t i = 0; i < kValues; ++i)
        {
            state = state * 1664525u + 1013904223u;
            d.previous[i] = float(state >> 8) * (1.0f / 65536.0f);
            // Most values stay within the delta, as a resting object's do; the rest move.
            const bool moves = (state & 0xF) < 5;
            d.current[i] = d.previous[i] + (moves ? 0.5f : 0.0004f);
            d.unchanged += moves ? 0 : 1;
        }
        return d;
    }();
    return data;
}

void EngineWrite(const Data& data, BitStream& stream, dynamic_array<uint8_t>& newState)
{
    stream.Reset();
    NetworkStateStream writer(stream, &newState, reinterpret_cast<const uint8_t*>(data.previous.data()),
                              int32_t(data.previous.size() * 4), false);
    for (size_t i = 0; i < kValues; ++i)
    {
        float value = data.current[i];
        writer.SerializeFloat(value, kMaxDelta);
    }
    // A copy: handing the member itself to DoNotOptimize would make the whole stream escape.
    bool written = writer.dataWritten;
    benchmark::DoNotOptimize(written);
}

void BareWrite(const Data& data, BitStream& stream, dynamic_array<uint8_t>& newState)
{
    stream.Reset();
    const uint8_t* previous = reinterpret_cast<const uint8_t*>(data.previous.data());
    const int64_t previousSize = int64_t(data.previous.size() * 4);
    int64_t readPosition = 0;
    uint64_t position = 0;
    bool written = false;
    for (size_t i = 0; i < kValues; ++i)
    {
        float value = data.current[i];
        float last = 0.0f;
        if (readPosition + 4 <= previousSize)
            memcpy(&last, previous + readPosition, 4);
        readPosition += 4;
        const float* stored = &value;
        if (std::fabs(value - last) <= kMaxDelta)
        {
            stream.Write0();
            stored = &last;
        }
        else
        {
            stream.Write1();
            uint32_t bits;
            memcpy(&bits, &value, 4);
            bits = __builtin_bswap32(bits);
            stream.WriteBits(reinterpret_cast<const uint8_t*>(&bits), 32);
            written = true;
        }
        if (position + 4 > newState.capacity())
            newState.reserve(position + 4 > 2 * newState.capacity() ? position + 4 : 2 * newState.capacity());
        newState.resize_uninitialized(position + 4);
        memcpy(newState.data() + position, stored, 4);
        position += 4;
    }
    benchmark::DoNotOptimize(written);
}
} // namespace

static void BM_NetworkStateStreamDeltaFloatsPairedWithBareLoop(benchmark::State& state)
{
    const Data& data = BenchData();
    BitStream engineStream, bareStream;
    dynamic_array<uint8_t> engineState(MemoryLabel::Network), bareState(MemoryLabel::Network);
    RunPaired(
        state, "vs_bare", [&] { EngineWrite(data, engineStream, engineState); },
        [&] { BareWrite(data, bareStream, bareState); });
    // The same bits and the same new state, one bit per unchanged value.
    const uint64_t changed = kValues - data.unchanged;
    if (engineStream.GetNumberOfBitsUsed() != data.unchanged + 33 * changed ||
        engineStream.GetNumberOfBitsUsed() != bareStream.GetNumberOfBitsUsed() ||
        memcmp(engineStream.GetData(), bareStream.GetData(), engineStream.GetNumberOfBytesUsed()) != 0 ||
        engineState.size() != bareState.size() || memcmp(engineState.data(), bareState.data(), engineState.size()) != 0)
        state.SkipWithError("the stream and the bare loop disagree");
    state.counters["bits_per_unchanged"] =
        double(engineStream.GetNumberOfBitsUsed() - 33 * changed) / double(data.unchanged);
    state.counters["unchanged_share"] = double(data.unchanged) / double(kValues);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kValues));
}
BENCHMARK(BM_NetworkStateStreamDeltaFloatsPairedWithBareLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
