// The script API's value types beside glm on the same data: matrix products, rotating vectors by
// quaternions and normalising vectors, over arrays of 1024.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <random>
#include <vector>

#include "Runtime/ScriptMath/ValueTypes.h"

namespace
{
constexpr int kCount = 1024;

// Index i holds the same value in the engine's array and in its glm twin, so both sides of a pair
// work on equal numbers.
struct Data
{
    std::vector<VeltoEngine::Matrix4x4> matrices;
    std::vector<glm::mat4> glmMatrices;
    std::vector<VeltoEngine::Quaternion> rotations;
    std::vector<glm::quat> glmRotations;
    std::vector<VeltoEngine::Vector3> vectors;
    std::vector<glm::vec3> glmVectors;

    Data()
    {
        // The fixed seed gives the same data on each run, which keeps results comparable between
        // runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        for (int i = 0; i < kCount; ++i)
        {
            VeltoEngine::Matrix4x4 m;
            glm::mat4 g;
            // glm indexes by column and then row, and its columns lie one after another, so k = 6
            // goes to g[1][2] and both matrices hold the 16 floats in the same memory order.
            for (int k = 0; k < 16; ++k)
                g[k / 4][k % 4] = m.m[k] = value(random);
            matrices.push_back(m);
            glmMatrices.push_back(g);
            VeltoEngine::Quaternion q(value(random), value(random), value(random), value(random));
            // Scaling to unit length makes the random quaternion a rotation. glm's product with a
            // vector relies on that.
            const float length = std::sqrt(VeltoEngine::Quaternion::Dot(q, q));
            q = VeltoEngine::Quaternion(q.x / length, q.y / length, q.z / length, q.w / length);
            rotations.push_back(q);
            // glm's constructor takes w first, while the engine's takes it last.
            glmRotations.push_back(glm::quat(q.w, q.x, q.y, q.z));
            const VeltoEngine::Vector3 v(value(random), value(random), value(random));
            vectors.push_back(v);
            glmVectors.push_back(glm::vec3(v.x, v.y, v.z));
        }
    }
};

// Each benchmark calls this before its loop, so filling the arrays falls outside the measured
// time.
const Data& TheData()
{
    static const Data data;
    return data;
}

void MatrixProducts(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<VeltoEngine::Matrix4x4> out(kCount);
    for (auto _ : state)
    {
        // Each matrix is multiplied by its neighbour. The remainder pairs the last one, 1023, with
        // 0 and keeps the index in range.
        for (int i = 0; i < kCount; ++i)
            out[i] = data.matrices[i] * data.matrices[(i + 1) % kCount];
        // The results are never read, so the compiler could drop the products. Passing out the
        // pointer and then clobbering memory forces the stores to happen in each pass.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One item is one product, not one pass over the array, so the rate compares directly with the
    // glm benchmark's.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(MatrixProducts);

void GlmMatrixProducts(benchmark::State& state)
{
    const Data& data = TheData();
    // The output is allocated once before the loop, so the passes measure arithmetic and stores
    // without allocation.
    std::vector<glm::mat4> out(kCount);
    for (auto _ : state)
    {
        for (int i = 0; i < kCount; ++i)
            out[i] = data.glmMatrices[i] * data.glmMatrices[(i + 1) % kCount];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(GlmMatrixProducts);

void QuaternionTimesVector(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<VeltoEngine::Vector3> out(kCount);
    for (auto _ : state)
    {
        // Rotation i meets vector i, and the glm benchmark uses the same pairs.
        for (int i = 0; i < kCount; ++i)
            out[i] = data.rotations[i] * data.vectors[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(QuaternionTimesVector);

void GlmQuaternionTimesVector(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state)
    {
        // glm gets the rotated vector from two cross products instead of a full product with the
        // conjugate, a shortcut that holds for unit quaternions.
        for (int i = 0; i < kCount; ++i)
            out[i] = data.glmRotations[i] * data.glmVectors[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(GlmQuaternionTimesVector);

void NormalizeVectors(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<VeltoEngine::Vector3> out(kCount);
    for (auto _ : state)
    {
        // The inputs stay untouched and the results go to out, so each pass normalises the same
        // vectors rather than ones already at unit length.
        for (int i = 0; i < kCount; ++i)
            out[i] = VeltoEngine::Vector3::Normalize(data.vectors[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(NormalizeVectors);

void GlmNormalizeVectors(benchmark::State& state)
{
    const Data& data = TheData();
    std::vector<glm::vec3> out(kCount);
    for (auto _ : state)
    {
        // glm::normalize multiplies by the reciprocal square root of the squared length and makes
        // no test for a zero vector.
        for (int i = 0; i < kCount; ++i)
            out[i] = glm::normalize(data.glmVectors[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(GlmNormalizeVectors);
}
