// Cost of one curve evaluation over 10 million sequential calls, per variant and wrap mode.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/Gradient.h"

namespace
{
// Measures a single evaluation of animation curves and gradients, with key data and times that are
// the same on each run. FillKeys builds a curve from a value function, and most benchmarks then
// feed it SequentialTime with a rising call number. As the fixed iteration count equals kCalls, a
// run makes exactly one sweep from the start of the span to its end. The scattered variant draws
// its times from a small generator instead, and the gradient pair compares direct evaluation with
// a table packed beforehand.
const int64_t kCalls = 10000000;
const int kKeys = 16;
const float kDuration = 10.0f;

// Works for any curve type whose Keyframe takes a time and a value. Slopes borrow the values of
// the next two indices, so valueAt is called up to kKeys + 1 and must accept that. For floats, key
// 0 has value -2, in-slope 0 and out-slope 2.
template<typename Curve, typename Value>
void FillKeys(Curve& curve, Value (*valueAt)(int))
{
    for (int i = 0; i < kKeys; ++i)
    {
        // kDuration is a float, so the division isn't cut to whole numbers. Key 3 lies at 10 * 3 /
        // 15 = 2 and the last key exactly at 10.
        typename Curve::Keyframe key(kDuration * i / (kKeys - 1), valueAt(i));
        key.inSlope = valueAt(i + 1);
        key.outSlope = valueAt(i + 2);
        curve.AddKey(key);
    }
}

// Cycles through -2, 0, 2, -1, 1, so neighbouring keys differ and no segment is flat from end to
// end.
float FloatAt(int i) { return float((i * 7) % 5) - 2.0f; }
Vector3f Vector3At(int i) { return Vector3f(FloatAt(i), FloatAt(i + 1), FloatAt(i + 3)); }
// x and y stay within 0.2 of zero beside a w of 1, so neighbouring keys have a positive dot
// product and are a small rotation apart.
Quaternionf QuaternionAt(int i) { return Quaternionf(FloatAt(i) * 0.1f, FloatAt(i + 1) * 0.1f, 0.0f, 1.0f); }

// Times step through the keys so that each segment is hit many times in a row, as playback does.
inline float SequentialTime(int64_t call, float span) { return span * float(call % kCalls) / float(kCalls); }
}

// Sixteen keys make 15 segments, so about 666,667 calls in a row fall into each one and a cached
// segment is reused nearly every time.
static void BM_CurveEvaluateSequential(benchmark::State& state)
{
    AnimationCurve curve;
    FillKeys(curve, FloatAt);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.Evaluate(SequentialTime(call++, kDuration)));
}
BENCHMARK(BM_CurveEvaluateSequential)->Iterations(kCalls);

static void BM_CurveEvaluateClampedSequential(benchmark::State& state)
{
    AnimationCurve curve;
    FillKeys(curve, FloatAt);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.EvaluateClamped(SequentialTime(call++, kDuration)));
}
BENCHMARK(BM_CurveEvaluateClampedSequential)->Iterations(kCalls);

// Eight repeats of the curve: every copy rebuilds its segments at an offset.
static void BM_CurveEvaluateRepeatSequential(benchmark::State& state)
{
    AnimationCurve curve;
    FillKeys(curve, FloatAt);
    // Times run up to 80 while the keys end at 10, so seven eighths of the calls lie past the last
    // key and depend on this mode.
    curve.SetPostInfinity(CurveWrapMode::Repeat);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.Evaluate(SequentialTime(call++, 8.0f * kDuration)));
}
BENCHMARK(BM_CurveEvaluateRepeatSequential)->Iterations(kCalls);

// Scattered times: nearly every call misses the cache and searches.
static void BM_CurveEvaluateScattered(benchmark::State& state)
{
    AnimationCurve curve;
    FillKeys(curve, FloatAt);
    // The fixed seed gives the same series of times on every run, so results can be compared.
    uint32_t seed = 12345;
    for (auto _ : state)
    {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, and dividing by 2^24
        // gives a fraction below 1. The times therefore cover 0 up to, but not including, 10. Low
        // bits are also the least random ones in a generator of this kind.
        benchmark::DoNotOptimize(curve.Evaluate(kDuration * float(seed >> 8) / float(1 << 24)));
    }
}
BENCHMARK(BM_CurveEvaluateScattered)->Iterations(kCalls);

// Uses the same keys and times as BM_CurveEvaluateSequential, so the gap between the two is what
// the cache saves.
static void BM_CurveUncachedSequential(benchmark::State& state)
{
    AnimationCurve curve;
    FillKeys(curve, FloatAt);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.EvaluateUncached(SequentialTime(call++, kDuration)));
}
BENCHMARK(BM_CurveUncachedSequential)->Iterations(kCalls);

// Calls EvaluateClamped, as the quaternion version does, so the scalar figure to set beside both
// is the clamped one.
static void BM_CurveVector3Sequential(benchmark::State& state)
{
    AnimationCurveVector3 curve;
    FillKeys(curve, Vector3At);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.EvaluateClamped(SequentialTime(call++, kDuration)));
}
BENCHMARK(BM_CurveVector3Sequential)->Iterations(kCalls);

static void BM_CurveQuaternionSequential(benchmark::State& state)
{
    AnimationCurveQuaternion curve;
    FillKeys(curve, QuaternionAt);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(curve.EvaluateClamped(SequentialTime(call++, kDuration)));
}
BENCHMARK(BM_CurveQuaternionSequential)->Iterations(kCalls);

static Gradient BenchGradient()
{
    Gradient gradient;
    gradient.SetNumColorKeys(4);
    gradient.SetNumAlphaKeys(3);
    for (int i = 0; i < 4; ++i)
    {
        gradient.SetKey(i, Color32(uint8_t(60 * i), uint8_t(255 - 50 * i), uint8_t(90 * (i % 2)), uint8_t(255 - 80 * i)));
        // The product is an int and reaches 196,605 before the division, so the narrowing to 16
        // bits comes last. The times are 0, 21845, 43690 and 65535.
        gradient.SetColorTime(i, uint16_t(65535 * i / 3));
    }
    gradient.SetAlphaTime(0, 0);
    // 20000 matches none of the colour key times, so the inner boundaries of the alpha and colour
    // segments don't coincide.
    gradient.SetAlphaTime(1, 20000);
    gradient.SetAlphaTime(2, 65535);
    return gradient;
}

static void BM_GradientEvaluateColor32(benchmark::State& state)
{
    const Gradient gradient = BenchGradient();
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gradient.EvaluateColor32(SequentialTime(call++, 1.0f)));
}
BENCHMARK(BM_GradientEvaluateColor32)->Iterations(kCalls);

static void BM_GradientPackedTable(benchmark::State& state)
{
    PackedGradientTable table;
    // The table is built once before the loop, so the figure covers lookups and leaves out the
    // cost of packing.
    BenchGradient().BuildPackedTable(table);
    int64_t call = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluatePackedGradientTable(table, SequentialTime(call++, 1.0f)));
}
BENCHMARK(BM_GradientPackedTable)->Iterations(kCalls);
