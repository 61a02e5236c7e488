// Vector kernel throughput: stream transform against memcpy of the same bytes, 4-bone skinning (alone and
// paired with the scalar peer) and matrix products, for every kernel set this processor runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Simd/VectorKernels.h"

// bench/peers/UnvectorizedScalarKernels.cpp: the scalar reference built without the vectorizers.
const VectorKernelSet& GetUnvectorizedScalarVectorKernels();

namespace
{
// At 40 bytes a vertex the input and the output of the stream benchmarks take 40 MB each.
constexpr int kStreamVertices = 1000000;
// Bytes of one vertex: position at 0 (12 bytes), normal at 12 (12 bytes), tangent at 24 (16
// bytes).
constexpr int kPNTSize = 40;
constexpr int kSkinVertices = 100000;
// Few enough vertices that their streams stay in a core's cache: the kernels' arithmetic alone, which a
// shared machine's memory traffic does not blur.
constexpr int kSkinVerticesInCache = 2000;
// Palette size and also the bound of the random bone indices, so a larger palette widens both
// together.
constexpr int kBones = 64;

// Reseeds with the same constant on every call, so equal arguments give equal values: each kernel
// set works on identical input, and runs can be compared.
std::vector<float> RandomFloats(size_t count, float lo, float hi)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> dist(lo, hi);
    std::vector<float> v(count);
    for (float& f : v)
        f = dist(engine);
    return v;
}

// Takes no argument and draws from a reseeded generator, so every call returns the same matrix.
// The 64 bytes copied are its 16 floats.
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
    // Filling both vectors writes to their pages before the timing starts, so first-touch page
    // faults stay out of the loop.
    std::vector<uint8_t> in(bytes, 1), out(bytes, 0);
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), bytes);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler assume the output is read, so it can't drop a copy whose result the
        // next iteration overwrites.
        benchmark::ClobberMemory();
    }
    // Counts the bytes once, not once read and once written. The stream transform counts the same
    // way, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_TransformVertexStreamPNT(benchmark::State& state, const VectorKernelSet* set)
{
    const size_t bytes = size_t(kStreamVertices) * kPNTSize;
    const std::vector<float> in = RandomFloats(bytes / 4, -2.0f, 2.0f);
    std::vector<uint8_t> out(bytes, 0);
    const Matrix4x4f matrix = SomeMatrix();
    // Looked up once ahead of the loop, so only the call through the pointer is timed.
    TransformVertexStreamFunc* kernel =
        set->m_TransformVertexStream[TransformVertexStreamIndex(kVertexKernelPositionNormalTangent, 0)];
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(in.data());
    for (auto _ : state)
    {
        // The input is given as a begin and an exclusive end. The last argument points at the
        // first vertex's tangent, 24 bytes in, after position and normal.
        kernel(begin, begin + bytes, nullptr, &matrix, out.data(), kPNTSize, begin + 24);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// Vertices of one layout (100k unless said) skinned with 4 bones from a 64-bone palette.
struct SkinWork
{
    // The initialisers run in the order the fields are declared, and m_In and m_Out are sized from
    // m_RecordSize, so that field must stay declared ahead of them. For 2,000 vertices of
    // position, normal and tangent, m_In gets 2000 * 40 / 4 = 20,000 floats and m_Out 80,000
    // bytes.
    explicit SkinWork(VertexKernelChannels channels, int count = kSkinVertices)
        : m_Count(count), m_RecordSize(channels == kVertexKernelPosition ? 12 : (channels == kVertexKernelPositionNormal ? 24 : 40)),
          m_In(RandomFloats(size_t(count) * m_RecordSize / 4, -2.0f, 2.0f)),
          m_Out(size_t(count) * m_RecordSize, 0), m_Bones(kBones), m_Influences(size_t(count)),
          m_Index(SkinVerticesIndex(4, channels))
    {
        // All 64 bones hold the same matrix; the random indices vary which palette entries are
        // read, not the values found there.
        for (Matrix4x4f& m : m_Bones)
            m = SomeMatrix();
        std::mt19937 engine(3);
        for (SkinInfluence4& influence : m_Influences)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 sum to 1.
                influence.weight[k] = 0.25f;
                // The generator's value is unsigned, so the remainder lies in 0 to 63 and stays
                // inside m_Bones. One vertex may draw the same bone twice.
                influence.boneIndex[k] = engine() % kBones;
            }
    }

    // Reads the input and overwrites m_Out from its start, so repeated runs, with whichever set,
    // do the same work on the same buffers.
    void Run(const VectorKernelSet& set)
    {
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(m_In.data());
        set.m_SkinVertices[m_Index](m_Bones.data(), begin, begin + size_t(m_Count) * m_RecordSize,
                                    m_Influences.data(), m_Out.data());
        benchmark::DoNotOptimize(m_Out.data());
        benchmark::ClobberMemory();
    }

    int m_Count;
    // Bytes per vertex, the same for input and output.
    int m_RecordSize;
    std::vector<float> m_In;
    std::vector<uint8_t> m_Out;
    std::vector<Matrix4x4f> m_Bones;
    std::vector<SkinInfluence4> m_Influences;
    // Slot in a set's m_SkinVertices table for four bones and this layout; it holds for every set,
    // so one SkinWork can serve both sides of a pair.
    int m_Index;
};

void BM_SkinVertices4Bones(benchmark::State& state, const VectorKernelSet* set, VertexKernelChannels channels)
{
    // Uses the default count, which the item counter below relies on.
    SkinWork work(channels);
    for (auto _ : state)
        work.Run(*set);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}

// The set and a scalar peer skin the same work back to back in every iteration, so the ratio
// (vs_scalar, peer time over set time) holds when a shared machine's speed drifts between benchmarks.
// The reported time is the set's alone.
void BM_SkinVertices4BonesPaired(benchmark::State& state, const VectorKernelSet* set, VertexKernelChannels channels,
                                 const VectorKernelSet* peerSet, int count)
{
    SkinWork work(channels, count);
    const VectorKernelSet& peer = *peerSet;
    double peerSeconds = 0.0, setSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        work.Run(peer);
        // One clock reading ends the peer's span and begins the set's, so nothing falls between
        // them.
        const auto middle = std::chrono::steady_clock::now();
        work.Run(*set);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - middle).count();
        peerSeconds += std::chrono::duration<double>(middle - start).count();
        setSeconds += seconds;
        // Feeds the manual time that the registration asks for. The peer's share is left out, so
        // the minimum time is filled by the set alone and a row takes longer on the wall clock.
        state.SetIterationTime(seconds);
    }
    // A ratio of totals, not a mean of per-iteration ratios: 0.6 s for the peer and 0.2 s for the
    // set give 3. A zero total reports 0 instead of dividing by it.
    state.counters["vs_scalar"] = setSeconds > 0.0 ? peerSeconds / setSeconds : 0.0;
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_MultiplyMatrixArrayPairs(benchmark::State& state, const VectorKernelSet* set)
{
    // 256 matrices of 64 bytes make 16 KB an array, 48 KB for the three.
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
    // The scalar set must stay first, because the paired loop below starts at index 1 to skip it.
    // With all three sets the rows are 1 memcpy + 3 stream + 9 skinning + 24 paired + 6 matrix =
    // 43; a missing set gives fewer.
    std::vector<const VectorKernelSet*> sets = {&GetScalarVectorKernels()};
    if (const VectorKernelSet* sse = GetSSEVectorKernels())
        sets.push_back(sse);
    if (const VectorKernelSet* avx2 = GetAVX2VectorKernels())
        sets.push_back(avx2);

    // 43 rows: a tenth of a second each keeps five repetitions of the program within two minutes,
    // and still runs every row over a hundred times.
    benchmark::RegisterBenchmark("MemcpyPNTStream/1M", BM_MemcpyPNTStream)->Unit(benchmark::kMillisecond)->MinTime(0.1);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("TransformVertexStreamPNT/1M/") + set->m_Name).c_str(),
                                     BM_TransformVertexStreamPNT, set)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.1);
    // Indexed by the numeric value of VertexKernelChannels, so it needs one name per kind, in the
    // enum's order.
    const char* const channelNames[] = {"P", "PN", "PNT"};
    for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
        for (const VectorKernelSet* set : sets)
            benchmark::RegisterBenchmark(
                (std::string("SkinVertices4Bones") + channelNames[channels] + "/100k/" + set->m_Name).c_str(),
                BM_SkinVertices4Bones, set, VertexKernelChannels(channels))
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.1);
    // Paired with the shipped reference, and with that reference built without the vectorizers
    // (float-at-a-time work); over 100k vertices and over a run that stays in cache.
    const struct
    {
        const VectorKernelSet* set;
        // Keeps the rows of the two peers apart, since the rest of their names is the same.
        const char* suffix;
    } peers[] = {{&GetScalarVectorKernels(), "/paired"}, {&GetUnvectorizedScalarVectorKernels(), "/paired-unvectorized"}};
    const struct
    {
        int count;
        const char* label;
    } runs[] = {{kSkinVertices, "/100k/"}, {kSkinVerticesInCache, "/2k/"}};
    // Starting at set 1 avoids pairing the scalar set with itself; if it is the only set, no
    // paired row is registered. Two runs, two peers, three layouts and two vector sets make 24
    // rows.
    for (const auto& run : runs)
        for (const auto& peer : peers)
            for (int channels = 0; channels < kVertexKernelChannelKinds; ++channels)
                for (size_t i = 1; i < sets.size(); ++i)
                    benchmark::RegisterBenchmark((std::string("SkinVertices4Bones") + channelNames[channels] +
                                                  run.label + sets[i]->m_Name + peer.suffix)
                                                     .c_str(),
                                                 BM_SkinVertices4BonesPaired, sets[i], VertexKernelChannels(channels),
                                                 peer.set, run.count)
                        ->UseManualTime()
                        ->Unit(benchmark::kMicrosecond)
                        ->MinTime(0.1);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("MultiplyMatrixArrayPairs4x4/256/") + set->m_Name).c_str(),
                                     BM_MultiplyMatrixArrayPairs, set)
            ->MinTime(0.1);
    for (const VectorKernelSet* set : sets)
        benchmark::RegisterBenchmark((std::string("MultiplyMatrixArrayWithBase4x4/256/") + set->m_Name).c_str(),
                                     BM_MultiplyMatrixArrayWithBase, set)
            ->MinTime(0.1);
    // The value carries no result; it lets the call serve as an initialiser.
    return true;
}

// Runs the registration during static initialisation, before main, so the kernel getters are
// called that early too and must not rely on globals of other source files being constructed.
const bool s_Registered = RegisterKernelBenchmarks();
} // namespace
