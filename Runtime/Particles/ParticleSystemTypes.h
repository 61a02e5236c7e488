// A particle system's own serialized settings and its run-time record of timing, play state,
// matrices, bounds and pending work.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

// Emission by more than this many live particles is refused: stored data can ask for any count.
constexpr int32_t kMaxParticleCount = 1000000;

// The limits a particle value is kept to; not-a-number takes the lower bound.
inline float ClampParticleValue(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float startDelay = 0.0f;
    float speed = 1.0f;
    uint32_t randomSeed = 0;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;

    // The clamps after every transfer.
    void CheckConsistency()
    {
        lengthInSec = ClampParticleValue(lengthInSec, 0.1f, 100000.0f);
        startDelay = ClampParticleValue(startDelay, 0.0f, 3.4e38f);
        speed = ClampParticleValue(speed, 0.0f, 3.4e38f);
    }
};

// The not yet emitted remainder of the continuous rate, and the spacing of the last step's particles.
struct ParticleEmissionState
{
    float m_ToEmitAccumulator = 0.0f; // fraction
    float m_EmitInterval = 0.0f;      // interval

    void Clear() { m_ToEmitAccumulator = m_EmitInterval = 0.0f; }
};

// One emission step recorded by the closed-form path.
struct PendingEmission
{
    float time;
    float age;
    float fraction;
    float spacing;
    int32_t count;
    int64_t rateCount;
    uint32_t reserved;
};

struct ParticleSystemRuntime
{
    float accumulatedTime = 0.0f;
    float delayRemaining = 0.0f;
    bool playing = false;
    bool needsRestart = true;
    bool stopEmitting = false;
    int64_t collisionBudget = 0;
    int64_t collisionCursor = 0;
    bool isSubEmitter = false;
    bool deferSubEmissions = false;
    bool supportsProcedural = true;
    bool proceduralBlocked = false;
    bool culled = false;
    double cullTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float maxSizeSeen = 0.0f;
    float time = 0.0f;
    dynamic_array<PendingEmission> pendingEmissions;
    ParticleEmissionState emissionState;
    // The collision planes of the frame (normal, distance), in simulation space.
    dynamic_array<Vector4f> collisionPlanes;
};
