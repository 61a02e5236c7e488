// Vector kernel throughput: stream transform against memcpy of the same bytes, 4-bone skinning and
// matrix products, for every kernel set this processor runs.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

namespace
{
constexpr int kStreamVertices = 1000000;
constexpr int kPNTSize = 40;
constexpr int kSkinVertices = 100000;
constexpr int kBones = 64;

std::vector<float> RandomFloats(size_t count, float lo, float hi)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(engine);
    return v;
}

Matrix4x4f SomeMatrix()
{
    Matrix4x4f m;
    const std::vector<float> f = RandomFloats(16, -1.0f, 1.0f);
    std::memcpy(m.m_Data, f.data(), 64);
    return m;
}

void BM_MemcpyPNTStream(benchmark::State& state)
{
    const size_t bytes = size_t(kStreamVertices) * kPNTSize;
    std::vector<uint8_t> in(bytes, 1), out(bytes, 0);
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_TransformVertexStreamPNT(benchmark::State& state, const VectorKernelSet* set)
{
    const size_t bytes = size_t(kStreamVertices) * kPNTSize;
    const std::vector<float> in = RandomFloats(bytes / 4, -2.0f, 2.0f);
    std::vector<uint8_t> out(bytes, 0);
    const Matrix4x4f matrix = SomeMatrix();
    TransformVertexStreamFunc* kernel =
        set->m_TransformVertexStream[TransformVertexStreamIndex(kVertexKernelPositionNormalTangent, 0)];
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        kernel(begin, begin + bytes, nullptr, &matrix, out.data(), kPNTSize, begin + 24);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_SkinVertices4Bones(benchmark::State& state, const VectorKernelSet* set, VertexKernelChannels channels)
{
    const int recordSize = channels == kVertexKernelPosition ? 12 : (channels == kVertexKernelPositionNormal ? 24 : 40);
    const std::vector<float> in = RandomFloats(size_t(kSkinVertices) * recordSize / 4, -2.0f, 2.0f);
    std::vector<uint8_t> out(size_t(kSkinVertices) * recordSize, 0);
    std::vector<Matrix4x4f> bones(kBones);
    for (Matrix4x4f& m : bones)
        m = SomeMatrix();
    std::vector<SkinInfluence4> influences(kSkinVertices);
    std::mt19937 engine(3);
    for (SkinInfluence4& influence : influences)
        for (int k = 0; k < 4; ++k)
        {
            influence.weight[k] = 0.25f;
            influence.boneIndex[k] = engine() % kBones;
        }
    SkinVerticesFunc* kernel = set->m_SkinVertices[SkinVerticesIndex(4, channels)];
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        kernel(bones.data(), begin, begin + size_t(kSkinVertices) * recordSize, influences.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}

void BM_MultiplyMatrixArrayPairs(benchmark::State& state, const VectorKernelSet* set)
{
    constexpr size_t kCount = 256;
    std::vector<Matrix4x4f> a(kCount), b(kCount), out(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = SomeMatrix();
        b[i] = SomeMatrix();
    }
    for (auto _ : state)
    {
        set->m_MultiplyMatrixArrayPairs4x4(a.data(), b.data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

void BM_MultiplyMatrixArrayWithBase(benchmark::State& state, const VectorKernelSet* set)
{
    constexpr size_t kCount = 256;
    std::vector<Matrix4x4f> a(kCount), b(kCount), out(kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        a[i] = SomeMatrix();
        b[i] = SomeMatrix();
    }
    const Matrix4x4f base = SomeMatrix();
    for (auto _ : state)
    {
        set->m_MultiplyMatrixArrayWithBase4x4(&base, a.data(), b.data(), out.data(), kCount);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kCount));
}

bool RegisterKernelBenchmarks()
{
    std::vector<const VectorKernelSet*> sets = {&GetScalarVectorKernels()};
    if (const VectorKernelSet* sse = GetSSEVectorKernels())
        sets.push_back(sse);
    if (const VectorKernelSet* avx2 = GetAVX2VectorKernels())
        sets.push_back(avx2);

    benchmark::RegisterBenchmark("MemcpyPNTStream/1M", BM_MemcpyPNTStream)->Unit(benchmark::kMillisecond);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("TransformVertexStreamPNT/1M/") + set->m_Name).c_str(),
                                     BM_TransformVertexStreamPNT, set)
            ->Unit(benchmark::kMillisecond);
    const char* const channelNames[] = {"P", "PN", "PNT"};
    for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
        for (const VectorKernelSet* set : sets)
            benchmark::RegisterBenchmark(
                (std::string("SkinVertices4Bones") + channelNames[channels] + "/100k/" + set->m_Name).c_str(),
                BM_SkinVertices4Bones, set, VertexKernelChannels(channels))
                ->Unit(benchmark::kMicrosecond);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("MultiplyMatrixArrayPairs4x4/256/") + set->m_Name).c_str(),
                                     BM_MultiplyMatrixArrayPairs, set);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("MultiplyMatrixArrayWithBase4x4/256/") + set->m_Name).c_str(),
                                     BM_MultiplyMatrixArrayWithBase, set);
    return true;
}

const bool s_Registered = RegisterKernelBenchmarks();
} // namespace
