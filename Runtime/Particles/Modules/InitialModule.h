// The initial module: the start values of every new particle (lifetime, speed, colour, size,
// rotation), the gravity factor, the inherited emitter velocity and the particle cap.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

// Holds the settings that new particles start from, together with a random generator of its own.
// Start and StartPendingEmission write into a particle container the caller passes in, so the
// module keeps settings and generator state but no particles. Seeding goes through ResetSeed,
// which AwakeFromLoad repeats after loading. StartValues is the parcel between the two private
// steps: DrawStartValues returns one and WriteParticle takes it.
class InitialModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "InitialModule"; }
    InitialModule();

    void Start(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
               ParticleSystemParticles& particles, size_t first, const Matrix4x4f& emissionMatrix, float t);
    // Appends the surviving particles of one recorded emission; returns how many were made.
    size_t StartPendingEmission(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                                ParticleSystemParticles& particles, const PendingEmission& emission,
                                const Matrix4x4f& emissionMatrix);
    void Update(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime,
                ParticleSystemParticles& particles, size_t first, size_t end, float dt);
    Vector3f GetGravity(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime) const;
    void ResetSeed(const ParticleSystemSettings& settings) { random.SetSeed(ResolveParticleSeed(settings.randomSeed)); }
    void AwakeFromLoad(const ParticleSystemSettings& settings) { ResetSeed(settings); }
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set before TransferBase runs, so whatever the base does with the flag starts from true.
        enabled = true;
        TransferBase(transfer);
        // These strings name the fields to the transfer function, so renaming one changes the name
        // its data is matched by. The generator is left out of the transfer and gets its state
        // from ResetSeed instead.
        transfer.Transfer(startLifetime, "startLifetime");
        transfer.Transfer(startSpeed, "startSpeed");
        transfer.Transfer(startColor, "startColor");
        transfer.Transfer(startSize, "startSize");
        transfer.Transfer(startRotation, "startRotation");
        transfer.Transfer(gravityModifier, "gravityModifier");
        transfer.Transfer(inheritVelocity, "inheritVelocity");
        transfer.Transfer(maxNumParticles, "maxNumParticles");
    }

    // Whether the once-per-process warning about the missing physics gravity was given.
    static bool HasWarnedAboutGravity();

    MinMaxCurve startLifetime;
    MinMaxCurve startSpeed;
    MinMaxGradient startColor;
    MinMaxCurve startSize;
    MinMaxCurve startRotation;
    float gravityModifier = 0.0f;
    float inheritVelocity = 0.0f;
    int32_t maxNumParticles = 1000;
    // Drawing advances this state, so results depend on how many values were drawn since the last
    // ResetSeed.
    Rand random;

private:
    struct StartValues
    {
        // Start speed is not among these values; code that needs it has to get it separately.
        Color32 color;
        float size;
        float lifetime;
        float rotation;
    };
    StartValues DrawStartValues(float n, bool pendingLifetime);
    void WriteParticle(ParticleSystemParticles& particles, size_t i, const Matrix4x4f& emissionMatrix,
                       const StartValues& values);
};
