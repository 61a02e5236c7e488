// Sizing, copying and viewing the parallel particle arrays.
#include "Runtime/Particles/ParticleSystemParticles.h"

#include <algorithm>

namespace
{
// Grow to exactly n, never doubling; shrinking keeps the storage.
template<class T>
void SetArrayCount(dynamic_array<T>& array, size_t n)
{
    // The explicit reserve is what makes growth exact: a resize past the capacity would otherwise
    // choose its own growth.
    if (n > array.capacity())
        array.reserve(n);
    // Elements added here hold garbage, so whoever raised the count must write them before they
    // are read.
    array.resize_uninitialized(n);
}

// Points the array at the memory under the cursor, then moves the cursor past it, rounded up to 16
// bytes so that the next array starts aligned. Five floats take 20 bytes and advance it by 32.
template<class T>
void View(dynamic_array<T>& array, uint8_t*& at, size_t n)
{
    T* first = reinterpret_cast<T*>(at);
    array.assign_external(first, first + n);
    at += (n * sizeof(T) + 15) & ~size_t(15);
}

// Must round exactly as View does, or the views would run past a block sized with
// GetViewBlockSize.
size_t ViewBytes(size_t n, size_t elementSize)
{
    return (n * elementSize + 15) & ~size_t(15);
}
} // namespace

// The functor has to be generic because element types differ. Optional arrays are visited only
// while enabled. A new per-particle array belongs here and also in Append, GetViewBlockSize and
// AssignViews, which list the arrays themselves.
template<class F>
void ParticleSystemParticles::ForEachArray(F f)
{
    f(position);
    f(velocity);
    f(moduleVelocity);
    if (hasRotationAxis)
        f(rotationAxis);
    f(rotation);
    if (hasAngularVelocity)
        f(angularVelocity);
    f(size);
    f(color);
    f(particleSeed);
    f(lifetime);
    f(startLifetime);
    for (int i = 0; i < numSubEmitterAccumulators; ++i)
        f(subEmitterAccumulators[i]);
}

// Disabled optional arrays are skipped and keep a stale length, which is why the Enable methods
// clear and size them afresh.
void ParticleSystemParticles::SetParticleCount(size_t n)
{
    ForEachArray([n](auto& array) { SetArrayCount(array, n); });
}

void ParticleSystemParticles::EnableRotationAxis()
{
    if (hasRotationAxis)
        return;
    hasRotationAxis = true;
    // Emptying first makes the resize write the default axis to all elements, not just to those
    // beyond an old length.
    rotationAxis.clear();
    rotationAxis.resize_initialized(GetParticleCount(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleSystemParticles::EnableAngularVelocity()
{
    if (hasAngularVelocity)
        return;
    hasAngularVelocity = true;
    angularVelocity.clear();
    angularVelocity.resize_initialized(GetParticleCount(), 0.0f);
}

void ParticleSystemParticles::SetCollisionEventsEnabled(bool enabled)
{
    collisionEventsEnabled = enabled;
    if (!enabled)
    {
        collisionEvents[0].clear();
        collisionEvents[1].clear();
    }
}

void ParticleSystemParticles::SetSubEmitterAccumulatorCount(int n)
{
    // Accumulators already in use keep their values; only newly added ones are zeroed. Going from
    // 1 to 2 touches index 1 alone.
    n = std::clamp(n, 0, int(kMaxSubEmitterAccumulators));
    for (int i = numSubEmitterAccumulators; i < n; ++i)
    {
        subEmitterAccumulators[i].clear();
        subEmitterAccumulators[i].resize_initialized(GetParticleCount(), 0.0f);
    }
    numSubEmitterAccumulators = n;
}

void ParticleSystemParticles::Swap(size_t i, size_t j)
{
    ForEachArray([i, j](auto& array) { std::swap(array[i], array[j]); });
}

void ParticleSystemParticles::CopyParticle(size_t dst, size_t src)
{
    ForEachArray([dst, src](auto& array) { array[dst] = array[src]; });
}

// Overwrites elements at to at + n and does not grow anything, so the caller must already have
// raised the count to at least at + n.
void ParticleSystemParticles::Append(const ParticleSystemParticles& source, size_t at, bool withRotationAxis,
                                     bool withAccumulators)
{
    const size_t n = source.GetParticleCount();
    auto copy = [n, at](auto& to, const auto& from) {
        if (n && from.size() >= n && to.size() >= at + n)
            std::copy(from.begin(), from.begin() + n, to.begin() + at);
    };
    copy(position, source.position);
    copy(velocity, source.velocity);
    copy(moduleVelocity, source.moduleVelocity);
    copy(rotation, source.rotation);
    copy(size, source.size);
    copy(color, source.color);
    copy(particleSeed, source.particleSeed);
    copy(lifetime, source.lifetime);
    copy(startLifetime, source.startLifetime);
    // An optional array the source lacks gets its default instead, since the new elements may
    // still be uninitialized.
    if (hasAngularVelocity)
    {
        if (source.hasAngularVelocity)
            copy(angularVelocity, source.angularVelocity);
        else
            std::fill(angularVelocity.begin() + at, angularVelocity.begin() + at + n, 0.0f);
    }
    if (withRotationAxis && hasRotationAxis)
    {
        if (source.hasRotationAxis)
            copy(rotationAxis, source.rotationAxis);
        else
            std::fill(rotationAxis.begin() + at, rotationAxis.begin() + at + n, Vector3f(0.0f, 1.0f, 0.0f));
    }
    if (withAccumulators)
        for (int i = 0; i < numSubEmitterAccumulators; ++i)
        {
            if (i < source.numSubEmitterAccumulators)
                copy(subEmitterAccumulators[i], source.subEmitterAccumulators[i]);
            else
                std::fill(subEmitterAccumulators[i].begin() + at, subEmitterAccumulators[i].begin() + at + n, 0.0f);
        }
}

// For 10 particles without optional data, three vector arrays take 128 bytes each, and four float
// arrays, the colors and the seeds take 48 each: 672 in total.
size_t ParticleSystemParticles::GetViewBlockSize(size_t n) const
{
    size_t bytes = 3 * ViewBytes(n, sizeof(Vector3f)) + 4 * ViewBytes(n, sizeof(float)) +
                   ViewBytes(n, sizeof(Color32)) + ViewBytes(n, sizeof(uint32_t));
    if (hasAngularVelocity)
        bytes += ViewBytes(n, sizeof(float));
    if (hasRotationAxis)
        bytes += ViewBytes(n, sizeof(Vector3f));
    return bytes + size_t(numSubEmitterAccumulators) * ViewBytes(n, sizeof(float));
}

// The optional flags and accumulator count must be the same as when GetViewBlockSize was called,
// as they decide how many arrays share the block. The block has to outlive the views.
void ParticleSystemParticles::AssignViews(void* block, size_t n)
{
    uint8_t* at = static_cast<uint8_t*>(block);
    View(position, at, n);
    View(velocity, at, n);
    View(moduleVelocity, at, n);
    View(rotation, at, n);
    if (hasAngularVelocity)
        View(angularVelocity, at, n);
    View(size, at, n);
    View(color, at, n);
    View(particleSeed, at, n);
    View(lifetime, at, n);
    View(startLifetime, at, n);
    if (hasRotationAxis)
        View(rotationAxis, at, n);
    for (int i = 0; i < numSubEmitterAccumulators; ++i)
        View(subEmitterAccumulators[i], at, n);
}
