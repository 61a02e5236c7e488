// The per-particle behaviour of the modules that change motion (rotation, velocity, force, wind,
// velocity limit) and of the render-time modules (colour, size, texture sheet), each over an index
// range of a system's particle arrays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/Modules/ClampVelocityModule.h"
#include "Runtime/Particles/Modules/ColorModules.h"
#include "Runtime/Particles/Modules/ForceModules.h"
#include "Runtime/Particles/Modules/SizeRotationModules.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/Modules/VelocityModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

// Random offsets of the modules' per-particle values.
constexpr uint32_t kColorRandomOffset = 0x591BC05Cu;
constexpr uint32_t kColorBySpeedRandomOffset = 0x40EB95E4u;
constexpr uint32_t kRotationRandomOffset = 1793934638u;
constexpr uint32_t kRotationBySpeedRandomOffset = 0xDEC4AEA1u;
constexpr uint32_t kSizeRandomOffset = 0x8D2C8431u;
constexpr uint32_t kSizeBySpeedRandomOffset = 0xF3857F6Fu;
constexpr uint32_t kUVRandomOffset = 0x13740583u;
constexpr uint32_t kUVRowRandomOffset = 0xAF502044u;
constexpr uint32_t kVelocityRandomOffset = 0xE0FBD834u;
constexpr uint32_t kForceRandomOffset = 0x12460F3Bu;
constexpr uint32_t kClampVelocityRandomOffset = 0x13371337u;

// A curve value for one particle: constant, the curves times the scalar, or the prepared polynomials.
float EvaluateModuleCurve(MinMaxCurve& curve, float t, float r);
// The 8-bit random weight of a colour module.
uint32_t ParticleRandom8(uint32_t seed, uint32_t offset);
// Per channel (c * (g + 1)) >> 8.
Color32 TintColor32(Color32 c, Color32 g);
// The gradient colour of one particle at x in the five cases of a MinMaxGradient.
struct PreparedGradient
{
    void Prepare(const MinMaxGradient& gradient);
    // False when the particle stays untinted (a prepared gradient with fewer than two entries).
    bool Evaluate(const MinMaxGradient& gradient, float x, uint32_t r8, Color32& out) const;
    PackedGradientTable tables[2];
};

void UpdateColorModule(const ColorModule& module, const ParticleSystemParticles& particles, Color32* colors,
                       size_t first, size_t end);
void UpdateColorBySpeedModule(const ColorBySpeedModule& module, const ParticleSystemParticles& particles,
                              Color32* colors, size_t first, size_t end);
void EvaluateSizeModule(SizeModule& module, const ParticleSystemParticles& particles, float* sizes, size_t first,
                        size_t end);
void EvaluateSizeBySpeedModule(SizeBySpeedModule& module, const ParticleSystemParticles& particles, float* sizes,
                               size_t first, size_t end);
void UpdateUVModule(UVModule& module, const ParticleSystemParticles& particles, float* frames, size_t first,
                    size_t end);

void UpdateRotationModule(RotationModule& module, ParticleSystemParticles& particles, size_t first, size_t end);
void UpdateRotationBySpeedModule(RotationBySpeedModule& module, ParticleSystemParticles& particles, size_t first,
                                 size_t end);
void UpdateVelocityModule(VelocityModule& module, const ParticleSystemSettings& settings,
                          const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                          size_t end);
void UpdateForceModule(ForceModule& module, const ParticleSystemSettings& settings,
                       const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                       size_t end, float dt);
void UpdateClampVelocityModule(ClampVelocityModule& module, const ParticleSystemSettings& settings,
                               const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                               size_t end);

// One wind zone as the scene describes it; the scene's list comes from the provider the wind
// zones' owner installs (none: no zones).
struct ParticleWindZoneSource
{
    Vector3f position;
    Vector3f direction; // third column of the zone's local-to-world matrix
    int32_t mode;       // 0 directional, 1 spherical
    float radius;
    float windMain;
    float windPulseMagnitude;
    float windPulseFrequency;
};

// A zone as one frame's forces use it.
struct ParticleWindZone
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};
// The zones of the scene with their pulsing strength at timeSinceLevelLoad.
void PrepareWindZones(dynamic_array<ParticleWindZone>& out, double timeSinceLevelLoad);
void UpdateExternalForcesModule(const ExternalForcesModule& module, const ParticleSystemSettings& settings,
                                const ParticleSystemRuntime& runtime, const dynamic_array<ParticleWindZone>& zones,
                                ParticleSystemParticles& particles, size_t first, size_t end, float dt);

// Closed forms for procedural systems: what the incremental updates add up to since birth.
void UpdateVelocityModuleClosedForm(VelocityModule& module, const ParticleSystemSettings& settings,
                                    const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles);
void UpdateForceModuleClosedForm(ForceModule& module, const ParticleSystemSettings& settings,
                                 const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles);
void UpdateRotationModuleClosedForm(RotationModule& module, ParticleSystemParticles& particles);
// The displacement box of three axis curves over time (twice: forces, integrated twice), moved by
// the inverse of localToWorld when the curves are in world space.
void CalculateAxesProceduralBounds(MinMaxCurve* const curves[3], bool twice, bool inWorldSpace,
                                   const Matrix4x4f& localToWorld, float time, Vector3f& lo, Vector3f& hi);
