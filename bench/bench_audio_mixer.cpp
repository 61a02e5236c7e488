// Mixer runtime update of 8 groups with 3 effects each (a kit low-pass with a wet level and a
// cutoff) during a snapshot transition, so every value changes every frame, beside a bare loop
// computing the same interpolated values and gains. Both run 60 frames per 1 s transition and
// then turn back to the other snapshot.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/MixerConstantBuilder.h"

namespace
{
const int kGroups = 8;
const int kEffectsPerGroup = 3;
const float kDelta = 1.0f / 60.0f;

// Values: per group volume and pitch, then per effect wet level and cutoff.
MixerConstantBuilder EightGroups()
{
    MixerConstantBuilder b;
    std::vector<float> quiet, loud;
    for (int g = 0; g < kGroups; ++g)
    {
        uint32_t volume = uint32_t(quiet.size());
        b.groups.push_back({g == 0 ? -1 : 0, volume, volume + 1, 0, 0, 0, "Group"});
        quiet.insert(quiet.end(), {-30.0f - g, 0.9f});
        loud.insert(loud.end(), {-2.0f, 1.1f});
    }
    for (int g = 0; g < kGroups; ++g)
        for (int e = 0; e < kEffectsPerGroup; ++e)
        {
            uint32_t wet = uint32_t(quiet.size());
            b.effects.push_back({AudioKit::kDSPTypeLowPass, uint32_t(g), -1, int32_t(wet), -1, 0, {wet + 1}});
            quiet.insert(quiet.end(), {-12.0f, 800.0f + 100 * e});
            loud.insert(loud.end(), {-1.0f, 5000.0f + 100 * e});
        }
    b.snapshots = {{quiet}, {loud}};
    return b;
}

AudioKit::System* MakeSystem()
{
    AudioKit::GetKitSettings().threadFree = true;
    AudioKit::GetKitSettings().preferredOutput = AudioKit::kOutputNoSound;
    AudioKit::System* system = nullptr;
    AudioKit::System_Create(&system);
    system->init(64, 0, nullptr);
    return system;
}

void MixerRuntimeUpdate(benchmark::State& state)
{
    AudioKit::System* system = MakeSystem();
    std::vector<uint8_t> block = EightGroups().Build();
    AudioMixerConstant constant{block.data(), block.size()};
    CountingMixerAllocator allocator;
    AudioMixerMemory* memory = AudioMixerRuntime::CreateMemory(constant, system, allocator, 0, false);
    if (!memory)
    {
        state.SkipWithError("the mixer constant was refused");
        return;
    }
    const size_t V = memory->valueCount;
    for (auto _ : state)
    {
        if (memory->transitionFraction >= 1.0f)
        {
            memcpy(memory->startValues, memory->currentValues, V * sizeof(float));
            memory->snapshotIndex = 1 - memory->snapshotIndex;
            memory->transitionTime = 1.0f;
            memory->transitionFraction = 0.0f;
        }
        AudioMixerRuntime::Update(constant, *memory, system, kDelta, 0.0f);
        benchmark::DoNotOptimize(memory->currentValues[0]);
    }
    AudioMixerRuntime::DestroyMemory(memory, constant, system, allocator);
    system->release();
}
BENCHMARK(MixerRuntimeUpdate);

// The same values: linear blend from the start values to the snapshot, the volumes and wet
// levels turned into gains.
void BareInterpolationLoop(benchmark::State& state)
{
    MixerConstantBuilder builder = EightGroups();
    const size_t V = builder.snapshots[0].values.size();
    std::vector<float> start(builder.snapshots[0].values), current(start), gains(V);
    int snapshot = 0;
    float fraction = 1.0f;
    for (auto _ : state)
    {
        if (fraction >= 1.0f)
        {
            start = current;
            snapshot = 1 - snapshot;
            fraction = 0.0f;
        }
        fraction = std::min(1.0f, fraction + kDelta);
        const std::vector<float>& target = builder.snapshots[snapshot].values;
        for (size_t v = 0; v < V; ++v)
        {
            const float a = start[v], b = target[v];
            current[v] = a == b ? b : a + fraction * (b - a);
        }
        for (size_t v = 0; v < V; v += 2)
            gains[v] = DecibelToLinear(current[v]);
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(current.data());
    }
}
BENCHMARK(BareInterpolationLoop);
} // namespace
