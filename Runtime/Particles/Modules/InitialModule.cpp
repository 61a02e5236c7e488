// Start values of new particles, gravity, and the seed of the start-value generator.
#include "Runtime/Particles/Modules/InitialModule.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IPhysics.h"

namespace
{
// Read and set from the update jobs of every system.
std::atomic<bool> g_GravityWarningGiven(false);
// Atomic because systems may ask for seeds from several threads at once.
std::atomic<uint32_t> g_AutomaticSeed(4919);

float GravityThresholdSquared()
{
    const uint32_t bits = 0x322BCC76u;
    float value;
    // Copying the bytes gives exactly this bit pattern, with no rounding from a decimal literal
    // and no aliasing violation from a pointer cast.
    memcpy(&value, &bits, sizeof(value));
    return value;
}
} // namespace

uint32_t NextAutomaticParticleSeed()
{
    // fetch_add returns the value before the increment, so adding 1 yields the new one: the first
    // call returns 4920. Concurrent callers get different seeds until the 32-bit counter wraps.
    return g_AutomaticSeed.fetch_add(1) + 1;
}

bool InitialModule::HasWarnedAboutGravity()
{
    return g_GravityWarningGiven.load();
}

InitialModule::InitialModule() : ParticleSystemModule(true)
{
}

// One draw serves all the values, so size, lifetime and rotation share the same f and vary
// together, while colour takes eight bits of the same number. An extra draw here would shift the
// sequence for every later particle.
InitialModule::StartValues InitialModule::DrawStartValues(float n, bool pendingLifetime)
{
    const uint32_t r = random.Get();
    const float f = Rand::GetFloatFromInt(r);
    StartValues values;
    values.color = startColor.Evaluate(n, (r >> 15) & 0xFFu);
    values.size = std::max(startSize.Evaluate(n, f), 0.0f);
    const float lifetime = startLifetime.Evaluate(n, f);
    // A normal start keeps the lifetime above zero. A pending one may be 0, because
    // StartPendingEmission takes the age off and drops whatever falls below zero.
    values.lifetime = pendingLifetime ? std::max(lifetime, 0.0f) : std::max(lifetime, 1e-5f);
    values.rotation = startRotation.Evaluate(n, f);
    return values;
}

void InitialModule::WriteParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& emissionMatrix,
                                  const StartValues& values)
{
    particles.position[i] = emissionMatrix.GetPosition();
    // The third column is the matrix's z axis, so its length becomes the starting speed.
    particles.velocity[i] = Vector3f(emissionMatrix.Get(0, 2), emissionMatrix.Get(1, 2), emissionMatrix.Get(2, 2));
    particles.color[i] = values.color;
    particles.size[i] = values.size;
    particles.lifetime[i] = values.lifetime;
    particles.startLifetime[i] = values.lifetime;
    particles.rotation[i] = values.rotation;
    if (particles.hasAngularVelocity)
        particles.angularVelocity[i] = 0.0f;
    particles.moduleVelocity[i] = Vector3f(0.0f, 0.0f, 0.0f);
    // A second draw, made after the one in DrawStartValues, gives each particle its own seed.
    particles.particleSeed[i] = random.Get();
    if (particles.hasRotationAxis)
        particles.rotationAxis[i] = Vector3f(0.0f, 0.0f, 1.0f);
    for (int a = 0; a < particles.numSubEmitterAccumulators; ++a)
        particles.subEmitterAccumulators[a][i] = 0.0f;
}

void InitialModule::Start(const ParticleSystemSettings& settings, const ParticleSystemRuntime&,
                          ParticleSystemParticles& particles, size_t first, const Matrix4x4f& emissionMatrix, float t)
{
    const float n = t / settings.lengthInSec;
    const size_t count = particles.GetParticleCount();
    for (size_t i = first; i < count; ++i)
        WriteParticle(particles, i, emissionMatrix, DrawStartValues(n, false));
}

size_t InitialModule::StartPendingEmission(const ParticleSystemSettings& settings, const ParticleSystemRuntime&,
                                           ParticleSystemParticles& particles, const PendingEmission& emission,
                                           const Matrix4x4f& emissionMatrix)
{
    const float n = emission.time / settings.lengthInSec;
    const float kSpread[2] = {0.0f, 1.0f};
    size_t made = 0;
    for (int32_t i = 0; i < emission.count; ++i)
    {
        StartValues values = DrawStartValues(n, true);
        // The comparison picks the spread: 1 for particles of the continuous rate, 0 for the rest.
        // With count 5, rateCount 3, fraction 0.5, spacing 0.1 and age 0, the ages are 0.05, 0.15,
        // 0.25, 0 and 0.
        const float age = emission.age + (float(i) + emission.fraction) * emission.spacing * kSpread[i < emission.rateCount];
        const float remaining = values.lifetime - age;
        // Particles that would already be dead never take a slot, so the returned number can be
        // less than emission.count.
        if (remaining < 0.0f)
            continue;
        const size_t at = particles.GetParticleCount();
        particles.SetParticleCount(at + 1);
        const float start = values.lifetime;
        WriteParticle(particles, at, emissionMatrix, values);
        particles.startLifetime[at] = start;
        // Must follow WriteParticle, which sets lifetime to the full starting value and would wipe
        // out the age.
        particles.lifetime[at] = remaining;
        ++made;
    }
    return made;
}

void InitialModule::Update(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                           ParticleSystemParticles& particles, size_t first, size_t end, float dt)
{
    const Vector3f g = GetGravity(settings, runtime) * dt;
    if (SqrMagnitude(g) > GravityThresholdSquared())
        for (size_t i = first; i < end; ++i)
            particles.velocity[i] += g;
    // Module velocity is cleared on each update so that it does not build up from step to step,
    // unlike velocity, which keeps the gravity added above.
    std::fill(particles.moduleVelocity.begin() + first, particles.moduleVelocity.begin() + end, Vector3f(0.0f, 0.0f, 0.0f));
    if (particles.hasAngularVelocity)
        std::fill(particles.angularVelocity.begin() + first, particles.angularVelocity.begin() + end, 0.0f);
}

Vector3f InitialModule::GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime) const
{
    Vector3f gravity(0.0f, -9.81f, 0.0f);
    // Without physics the default stands. exchange returns the old flag, so only the first caller
    // warns, and a zero modifier skips it and leaves the flag unset.
    if (IPhysics* physics = GetIPhysics())
        gravity = physics->GetGravity();
    else if (gravityModifier != 0.0f && !g_GravityWarningGiven.exchange(true))
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a "
                      "default value for gravity. Disable stripping in Player Settings to fix this.");
    gravity *= gravityModifier;
    // Local particles keep their velocity in the system's own space, so world gravity is turned
    // into that space before it is added.
    if (settings.moveWithTransform)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4General3D(runtime.localToWorld, inverse);
        gravity = inverse.MultiplyVector3(gravity);
    }
    return gravity;
}

void InitialModule::CheckConsistency()
{
    // This limits only the scalar. The evaluated lifetime can still come out lower, which is why
    // DrawStartValues has its own minimum.
    startLifetime.scalar = ClampParticleValue(startLifetime.scalar, 0.05f, 100000.0f);
    startLifetime.isOptimized = startLifetime.BuildPolynomials();
    startSize.scalar = ClampParticleValue(startSize.scalar, 0.0f, 3.4e38f);
    startSize.isOptimized = startSize.BuildPolynomials();
    maxNumParticles = std::clamp(maxNumParticles, 0, kMaxParticleCount);
}
