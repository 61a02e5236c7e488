// Animation: reading a generated 1 MB clip beside the cached reader's raw read of the same bytes;
// name hashes beside zlib's crc32 of the same names; streamed clip sampling beside a bare Hermite
// loop over the same keys; 1,000 controllers' state machines stepped (time per layer); and the
// blend of 8 value arrays beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/Assets/AnimationSamples.h"
#include "Runtime/Animation/Assets/ControllerSamples.h"
#include "Runtime/Animation/Evaluation/ClipSampling.h"
#include "Runtime/Animation/Evaluation/ControllerEvaluation.h"
#include "Runtime/Animation/movarin/NameHash.h"
#include "Runtime/BaseClasses/ClassSystemStartup.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// The batch of reads timed as one iteration. Both read benchmarks loop this many times and Finish
// multiplies by it, so a loop with another count would report a wrong byte rate.
constexpr int kReadsPerIteration = 100;

// The stored bytes of a clip of about 1 MB: 40 float curves of 200 keys, and a muscle clip of
// 180,000 streamed words and 30,000 dense samples.
const Bytes& ClipBytes()
{
    // Built on the first call and kept. The benchmarks call this before their timed loop, so
    // building the clip is not measured, and both of them read the very same bytes.
    static Bytes bytes = [] {
        // Taking the addresses makes the linker keep the units that define these registrations,
        // and the volatile elements stop the compiler from dropping the reads below.
        static void (*volatile s_Linked[])() = {&RegisterClass_Motion, &RegisterClass_AnimationClip};
        for (auto registration : s_Linked)
            if (!registration)
                abort();
        // Must run before the first Object::Produce. BM_ReadClip makes clips too and relies on its
        // call to ClipBytes for this.
        StartClassSystem();
        AnimationClip& clip = *Object::Produce<AnimationClip>();
        // The streamed words make up most of the size: 180,000 words of 4 bytes are 720,000 bytes.
        animsamples::FillLargeClip(clip, 40, 200, 180000, 30000);
        const std::vector<uint8_t> written = FuzzWriteObject(clip);
        Bytes stored(MemoryLabel::TempAlloc);
        stored.assign(written.data(), written.data() + written.size());
        return stored;
    }();
    return bytes;
}

// Only for benchmarks that do kReadsPerIteration reads of the given size in each iteration: 10
// iterations over 1,000,000 bytes count as 1,000,000,000 bytes.
void Finish(benchmark::State& state, uint64_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes) * kReadsPerIteration);
}

const std::vector<std::string>& Names()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> list;
        list.reserve(1000000);
        const char* parts[] = {"Hips", "Spine", "Chest", "Neck", "Head", "LeftHand", "Base Layer", "Swing"};
        // The number's last digits and the two parts repeat together every 8,000 names (the least
        // common multiple of 64 and 1,000), so each distinct name occurs 125 times. For example, i
        // = 1235 gives parts 3 and 2 and the number 235: "Neck/Chest.235".
        for (int i = 0; i < 1000000; ++i)
            list.push_back(std::string(parts[i % 8]) + "/" + parts[(i / 8) % 8] + "." + std::to_string(i % 1000));
        return list;
    }();
    return names;
}
} // namespace

static void BM_ReadClip(benchmark::State& state)
{
    const Bytes& bytes = ClipBytes();
    // The peer passes the same block argument, so the two differ in what is done with the bytes
    // and not in how they are supplied.
    BlockedByteStream stream(bytes, 4096);
    for (auto _ : state)
        for (int i = 0; i < kReadsPerIteration; ++i)
        {
            // Making and deleting the object lies inside the timed loop, so the result is the cost
            // of a whole clip load, beyond what the raw read pays.
            AnimationClip* clip = Object::Produce<AnimationClip>();
            StreamRead transfer(0);
            transfer.GetCachedReader().InitRead(stream.cacher, 0, bytes.size());
            clip->Transfer(transfer);
            transfer.GetCachedReader().End();
            benchmark::DoNotOptimize(clip->GetMuscleClip());
            DeleteObject(clip);
        }
    Finish(state, bytes.size());
}
BENCHMARK(BM_ReadClip)->Unit(benchmark::kMillisecond);

// The peer: the same bytes through the same cached reader, one read of the whole window.
static void BM_CachedReaderRawRead(benchmark::State& state)
{
    const Bytes& bytes = ClipBytes();
    BlockedByteStream stream(bytes, 4096);
    // Allocated once outside the loop, so the peer's time holds the read and no allocation.
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state)
        for (int i = 0; i < kReadsPerIteration; ++i)
        {
            CachedReader reader;
            reader.InitRead(stream.cacher, 0, bytes.size());
            reader.Read(out.data(), bytes.size());
            reader.End();
            benchmark::DoNotOptimize(out.data());
        }
    Finish(state, bytes.size());
}
BENCHMARK(BM_CachedReaderRawRead)->Unit(benchmark::kMillisecond);

static void BM_StringToHash(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    // Done ahead of the loop to keep the table's construction out of the timing.
    movarin::BuildCrcTable();
    for (auto _ : state)
    {
        // Adding up the hashes keeps each call's result in use, so none can be optimized away. The
        // unsigned sum may wrap without harm.
        uint32_t sum = 0;
        for (const std::string& name : names)
            sum += movarin::StringToHash(name.c_str());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_StringToHash)->Unit(benchmark::kMillisecond);

// The peer: zlib's crc32 of the same names (their lengths taken the same way).
static void BM_ZlibCrc32Names(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        // strlen is used although the string knows its size: StringToHash gets only a pointer and
        // has to find the end itself, so the peer pays for that as well.
        for (const std::string& name : names)
            sum += uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name.c_str()), uInt(strlen(name.c_str()))));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(names.size()));
}
BENCHMARK(BM_ZlibCrc32Names)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Clip sampling: 1,000 curves of 30 keys, sampled at 1,000 times in order.

namespace
{
constexpr int kCurves = 1000;
constexpr int kKeys = 30;
constexpr int kSampleTimes = 1000;

struct Key
{
    // The slopes are in value per unit of time. Both users multiply them by the segment's length
    // to get Hermite tangents.
    float time, value, inSlope, outSlope;
};

struct SamplingData
{
    // Key k of curve c is at c * kKeys + k, so curve 2's key 5 is element 65.
    std::vector<Key> keys; // curve-major
    // Owns the memory of the clip's stream words, so it has to live as long as the clip. Being
    // declared first, it would also be destroyed after it.
    movarin::memory::ChainedAllocator allocator{1 << 20};
    movarin::Clip clip;
    std::vector<float> times;
};

SamplingData& Sampling()
{
    static SamplingData* data = [] {
        SamplingData* d = new SamplingData();
        // A fixed seed for a linear congruential generator, so every run samples the same curves.
        uint32_t state = 12345;
        auto next = [&] {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly. Divided by 2^24 they lie in [0, 1), and the
            // scaling moves them to [-1, 1): 4,194,304 becomes 0.25 and then -0.5.
            return float(state >> 8) / float(1 << 24) * 2.0f - 1.0f;
        };
        d->keys.resize(size_t(kCurves) * kKeys);
        for (int c = 0; c < kCurves; ++c)
            for (int k = 0; k < kKeys; ++k)
                d->keys[size_t(c) * kKeys + k] = Key{float(k) / 10.0f, next(), next(), next()};
        // The same curves as cubic segments in a key stream: one frame per key time, one key per curve.
        std::vector<uint32_t> words;
        auto push = [&](float f) { words.push_back(animsamples::FloatBits(f)); };
        // Each frame is its time, its key count and then five words per curve: the curve's index
        // and the cubic, quadratic, linear and constant coefficients.
        for (int k = 0; k < kKeys; ++k)
        {
            push(float(k) / 10.0f);
            words.push_back(kCurves);
            for (int c = 0; c < kCurves; ++c)
            {
                const Key& a = d->keys[size_t(c) * kKeys + k];
                // The last key has no successor and is paired with itself. The length of 1 below
                // then avoids a division by zero, and the sample times stop before this key, so
                // its segment is never sampled.
                const Key& b = d->keys[size_t(c) * kKeys + (k + 1 < kKeys ? k + 1 : k)];
                const float dt = k + 1 < kKeys ? b.time - a.time : 1.0f;
                const float m0 = a.outSlope * dt, m1 = b.inSlope * dt, dp = k + 1 < kKeys ? b.value - a.value : 0.0f;
                words.push_back(uint32_t(c));
                // The Hermite form expanded into powers of the time since key a, so it describes
                // the same curve as Hermite below. With dt = 0.1, flat slopes and a rise of 1, the
                // cubic term is -2000 and the quadratic 300; at 0.05 they give -0.25 + 0.75 = 0.5,
                // half the rise.
                push((m0 + m1 - 2 * dp) / (dt * dt * dt));
                push((3 * dp - 2 * m0 - m1) / (dt * dt));
                push(a.outSlope);
                push(a.value);
            }
        }
        // A closing frame without keys, at a time that no sample reaches.
        push(std::numeric_limits<float>::infinity());
        words.push_back(0);
        d->clip.m_StreamedClip.curveCount = kCurves;
        // Counted in 32-bit words, not bytes: 30 frames of 2 + 1,000 * 5 words and the closing 2
        // make 150,062. The copy below multiplies by 4 for this reason.
        d->clip.m_StreamedClip.dataSize = uint32_t(words.size());
        d->clip.m_StreamedClip.data.Set(movarin::NewBlobArray<uint32_t>(d->allocator, words.size()));
        memcpy(d->clip.m_StreamedClip.data.Get(), words.data(), words.size() * 4);
        // Ascending times from 0 in steps of 0.0029, ending at 2.8971, just short of the last key
        // at 2.9. About 34 samples fall between two keys.
        for (int i = 0; i < kSampleTimes; ++i)
            d->times.push_back(float(i) * (float(kKeys - 1) / 10.0f) / float(kSampleTimes));
        return d;
    }();
    return *data;
}

// The textbook Hermite segment between two keys.
inline float Hermite(const Key& a, const Key& b, float t)
{
    // The keys must have different times, or the next line divides by zero. For t between them, s
    // runs from 0 to 1.
    const float dt = b.time - a.time;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outSlope + (-2 * s3 + 3 * s2) * b.value +
           (s3 - s2) * dt * b.inSlope;
}
} // namespace

static void BM_SampleStreamedClip(benchmark::State& state)
{
    SamplingData& d = Sampling();
    movarin::memory::MovarinAllocator allocator(MemoryLabel::TempAlloc);
    // Kept across samples and iterations. Within an iteration time only moves forward; each new
    // iteration jumps back from 2.8971 to 0.
    movarin::ClipMemory* memory = movarin::CreateClipMemory(d.clip, kCurves, allocator);
    movarin::ClipOutput* output = movarin::CreateClipOutput(kCurves, allocator);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float t : d.times)
        {
            movarin::EvaluateClip(d.clip, t, *memory, *output);
            // One curve's value is enough to keep the output in use; the peer sums the same curve.
            sum += output->m_Values[kCurves / 2];
        }
        benchmark::DoNotOptimize(sum);
    }
    // An item is one curve at one time, so an iteration counts 1,000,000 items here and in the
    // peer.
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves * kSampleTimes);
    movarin::DestroyClipOutput(output, allocator);
    movarin::DestroyClipMemory(memory, allocator);
}
BENCHMARK(BM_SampleStreamedClip)->Unit(benchmark::kMillisecond);

// The peer: the same keys through a bare Hermite loop with one cursor per curve.
static void BM_HermiteLoop(benchmark::State& state)
{
    SamplingData& d = Sampling();
    std::vector<int> cursor(kCurves);
    std::vector<float> out(kCurves);
    for (auto _ : state)
    {
        // The cursors only move forward, so they must return to the first key when the times start
        // again at 0.
        std::fill(cursor.begin(), cursor.end(), 0);
        float sum = 0.0f;
        for (float t : d.times)
        {
            for (int c = 0; c < kCurves; ++c)
            {
                const Key* keys = &d.keys[size_t(c) * kKeys];
                int& i = cursor[size_t(c)];
                // Stops at kKeys - 2 at the latest, so keys[i + 1] below stays inside the curve.
                // At t = 0.25 it passes the keys at 0.1 and 0.2 and ends on i = 2, the segment
                // from 0.2 to 0.3.
                while (i + 2 < kKeys && keys[i + 1].time <= t)
                    ++i;
                out[size_t(c)] = Hermite(keys[i], keys[i + 1], t);
            }
            sum += out[kCurves / 2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCurves * kSampleTimes);
}
BENCHMARK(BM_HermiteLoop)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// State machines: 1,000 controllers of two layers, each state machine with ten conditioned
// transitions and a state playing a nine-child freeform tree.

namespace
{
constexpr int kControllers = 1000;

struct MachineData
{
    // The controller and all its evaluations are allocated here, so it must outlive them.
    movarin::memory::ChainedAllocator allocator{1 << 20};
    movarin::ControllerConstant* constant = nullptr;
    std::vector<movarin::ControllerEvaluation*> evaluations;
};

movarin::StateMachineConstant* BenchMachine(animsamples::ControllerBuilder& b)
{
    using namespace movarin;
    // A nine-child cartesian tree: a 3 x 3 grid, every child neighbour of every other.
    std::vector<BlendTreeNodeConstant*> nodes{b.Node()};
    // Refers to the node itself and not to the vector's slot, so it stays valid when the leaves
    // are pushed below.
    BlendTreeNodeConstant& root = *nodes[0];
    root.m_BlendType = kBlendCartesianFreeform;
    root.m_BlendEventID = StringToHash("X");
    root.m_BlendEventYID = StringToHash("Y");
    // These are positions in nodes, where the root is 0. The loop below must therefore push the
    // leaves in order, child i at i + 1.
    b.Children(root, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Blend2dDataConstant& data = *root.m_Blend2dData;
    data.m_ChildPositionCount = 9;
    data.m_ChildPositionArray.Set(b.Array<Vector2f>(9));
    // One entry for each ordered pair of the 9 children, at i + j * 9.
    data.m_ChildPairVectorCount = data.m_ChildPairAvgMagInvCount = 81;
    data.m_ChildPairVectorArray.Set(b.Array<Vector2f>(81));
    data.m_ChildPairAvgMagInvArray.Set(b.Array<float>(81));
    data.m_ChildNeighborListCount = 9;
    data.m_ChildNeighborListArray.Set(b.Array<MotionNeighborList>(9));
    for (uint32_t i = 0; i < 9; ++i)
        data.m_ChildPositionArray[i] = Vector2f(float(i % 3) - 1.0f, float(i / 3) - 1.0f);
    // Needs the positions of all children, so the loop that sets them has to finish first.
    for (uint32_t i = 0; i < 9; ++i)
    {
        MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        list.m_Count = 8;
        list.m_NeighborArray.Set(b.Array<uint32_t>(8));
        // Skipping the child itself leaves exactly 8 neighbours, which is the size of the list.
        uint32_t at = 0;
        for (uint32_t j = 0; j < 9; ++j)
        {
            const Vector2f& pi = data.m_ChildPositionArray[i];
            const Vector2f& pj = data.m_ChildPositionArray[j];
            const Vector2f v(pj.x - pi.x, pj.y - pi.y);
            // The vector from child i to child j. For i = 0 at (-1, -1) and j = 5 at (1, 0) it is
            // (2, 1), stored at 45, and the inverse of its squared length is 0.2. A child paired
            // with itself would divide by zero and gets 0.
            data.m_ChildPairVectorArray[i + j * 9] = v;
            data.m_ChildPairAvgMagInvArray[i + j * 9] = i == j ? 0.0f : 1.0f / (v.x * v.x + v.y * v.y);
            if (j != i)
                list.m_NeighborArray[at++] = j;
        }
        BlendTreeNodeConstant* leaf = b.Node();
        leaf->m_ClipID = i;
        leaf->m_Duration = 1.0f;
        nodes.push_back(leaf);
    }
    BlendTreeConstant* tree = b.Tree(nodes);
    std::vector<TransitionConstant*> transitions;
    // The thresholds run from 5 to 14 while Machines sets Speed to 1, so no condition holds and
    // the step's cost stays that of testing transitions, not of running one.
    for (int t = 0; t < 10; ++t)
        transitions.push_back(b.Transition(1, {b.Condition(kConditionAboveThreshold, "Speed", 5.0f + float(t))}, 0.25f));
    StateConstant* move = b.State({"Move", {tree}, transitions});
    StateConstant* idle = b.State({"Idle", {b.Leaf(0)}, {}});
    return b.StateMachine({move, idle});
}

MachineData& Machines()
{
    static MachineData* data = [] {
        MachineData* d = new MachineData();
        animsamples::ControllerBuilder b(d->allocator);
        // Each layer gets a machine of its own, built separately, so the two share no nodes or
        // transitions.
        d->constant = b.Controller({b.Layer(0), b.Layer(1)}, {BenchMachine(b), BenchMachine(b)});
        // X and Y fall inside a grid cell, between children 1, 2, 4 and 5, and not on a child, so
        // the tree has a real blend to work out.
        b.Parameters(*d->constant, {{"Speed", movarin::kFloatValue, 1}, {"X", movarin::kFloatValue, 0.3f},
                                    {"Y", movarin::kFloatValue, -0.4f}});
        // Null means the constant is valid. Stopping here keeps a malformed controller from being
        // evaluated and timed.
        if (movarin::ValidateControllerConstant(*d->constant) != nullptr)
            abort();
        for (int i = 0; i < kControllers; ++i)
            d->evaluations.push_back(movarin::CreateControllerEvaluation(*d->constant, d->allocator));
        return d;
    }();
    return *data;
}
} // namespace

static void BM_StateMachineLayers(benchmark::State& state)
{
    // The evaluations are shared and never reset, so every iteration steps them on by another
    // 0.016 from where the last one left them.
    MachineData& d = Machines();
    for (auto _ : state)
        for (movarin::ControllerEvaluation* evaluation : d.evaluations)
            movarin::EvaluateControllerStateMachines(*evaluation, 0.016f, movarin::ClipMuscleList(), nullptr);
    // Items are layers: the per-item time is the time per layer.
    state.SetItemsProcessed(int64_t(state.iterations()) * kControllers * 2);
}
BENCHMARK(BM_StateMachineLayers)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Blending 8 value arrays of 2,000 floats.

namespace
{
constexpr int kSlots = 8;
constexpr uint32_t kFloats = 2000;

struct BlendData
{
    movarin::memory::ChainedAllocator allocator{1 << 20};
    movarin::ValueArrayConstant* constant = nullptr;
    std::vector<movarin::ValueArray*> inputs;
    movarin::ValueArray* output = nullptr;
    movarin::ValueArrayMask* mask = nullptr;
    float weights[kSlots];
};

BlendData& Blend()
{
    static BlendData* data = [] {
        BlendData* d = new BlendData();
        d->constant = movarin::CreateValueArrayConstant(movarin::kFloatValue, kFloats, d->allocator);
        for (int s = 0; s < kSlots; ++s)
        {
            movarin::ValueArray* values = movarin::CreateValueArray(*d->constant, d->allocator);
            // Each input is the one before it plus 1, so a plain weighted sum at equal weights is
            // i + 3.5: element 10 averages 10 to 17 and gives 13.5.
            for (uint32_t i = 0; i < kFloats; ++i)
                values->m_FloatValues[i] = float(i + s);
            d->inputs.push_back(values);
            // An eighth is exact in a float, so the eight weights add up to exactly 1.
            d->weights[s] = 1.0f / kSlots;
        }
        d->output = movarin::CreateValueArray(*d->constant, d->allocator);
        d->mask = movarin::CreateValueArrayMask(*d->constant, d->allocator);
        // Sets the whole mask, as the benchmark's byte count takes all 2,000 floats of every input
        // to be blended.
        movarin::ValueArrayMaskFill(*d->mask, 1);
        return d;
    }();
    return *data;
}
} // namespace

static void BM_BlendValueArrays(benchmark::State& state)
{
    BlendData& d = Blend();
    for (auto _ : state)
    {
        movarin::ValueArrayBlend(nullptr, *d.output, d.inputs.data(), d.weights, kSlots, *d.mask);
        benchmark::DoNotOptimize(d.output->m_FloatValues[0]);
    }
    // Counts the bytes of the inputs, 8 * 2,000 * 4 = 64,000 per iteration, and not those of the
    // one output. The peer counts the same, so the two rates compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSlots * kFloats * 4);
}
BENCHMARK(BM_BlendValueArrays);

// The peer: memcpy of the same bytes (the eight inputs' floats) into one buffer.
static void BM_MemcpyValueArrays(benchmark::State& state)
{
    BlendData& d = Blend();
    // Room for all eight inputs one after another, so no copy overwrites an earlier one.
    std::vector<float> out(size_t(kSlots) * kFloats);
    for (auto _ : state)
    {
        for (int s = 0; s < kSlots; ++s)
            memcpy(out.data() + size_t(s) * kFloats, d.inputs[size_t(s)]->m_FloatValues.Get(), kFloats * 4);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSlots * kFloats * 4);
}
BENCHMARK(BM_MemcpyValueArrays);
