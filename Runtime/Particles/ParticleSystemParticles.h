// The per-particle storage of a particle system: parallel arrays, one element per live particle,
// with the optional rotation axis, angular velocity and sub-emitter accumulators.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    int32_t colliderInstanceID;
    int32_t rigidBodyOrColliderInstanceID;
};

class ParticleSystemParticles
{
public:
    enum { kMaxSubEmitterAccumulators = 2 };
    // Bytes per particle with every optional array and both accumulators.
    static constexpr int kBytesPerParticleFull = 84;

    size_t GetParticleCount() const { return size_t(position.size()); }
    void SetParticleCount(size_t n);

    void EnableRotationAxis();
    void EnableAngularVelocity();
    bool HasRotationAxis() const { return hasRotationAxis; }
    bool HasAngularVelocity() const { return hasAngularVelocity; }
    void SetCollisionEventsEnabled(bool enabled);
    void SetSubEmitterAccumulatorCount(int n);
    int GetSubEmitterAccumulatorCount() const { return numSubEmitterAccumulators; }

    void Swap(size_t i, size_t j);
    void CopyParticle(size_t dst, size_t src);
    // The last particle moves into index; the count drops by one.
    void KillParticle(size_t index)
    {
        const size_t last = GetParticleCount() - 1;
        if (index != last)
            CopyParticle(index, last);
        SetParticleCount(last);
    }
    void Append(const ParticleSystemParticles& source, size_t at, bool withRotationAxis, bool withAccumulators);
    // Every array a view of n elements inside block (GetViewBlockSize(n) bytes, 16-byte aligned).
    void AssignViews(void* block, size_t n);
    size_t GetViewBlockSize(size_t n) const;

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> moduleVelocity;
    dynamic_array<Vector3f> rotationAxis;
    dynamic_array<float> rotation;
    dynamic_array<float> angularVelocity;
    dynamic_array<float> size;
    dynamic_array<Color32> color;
    dynamic_array<uint32_t> particleSeed;
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> subEmitterAccumulators[kMaxSubEmitterAccumulators];

    bool hasRotationAxis = false;
    bool hasAngularVelocity = false;
    bool collisionEventsEnabled = false;
    int32_t numSubEmitterAccumulators = 0;
    dynamic_array<ParticleCollisionEvent> collisionEvents[2];
    int32_t currentCollisionEventList = 0;

private:
    template<class F>
    void ForEachArray(F f);
};
