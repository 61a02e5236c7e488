// The per-particle behaviour of the motion and render-time modules.
#include "Runtime/Particles/Modules/ModuleUpdates.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Geometry/Intersection.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"

namespace
{
// Evaluates the module curves for a range of particles and adds, multiplies or writes the result
// into parallel arrays that share one index. Motion passes change velocity, moduleVelocity or
// angularVelocity, while colour, size and sheet passes leave the particles alone and write to an
// array the caller supplies. Velocity is kept in two parts, and speed-based passes and the limiter
// work on their sum, so they see whatever the velocity and force passes have stored by then.
// Random weights come from the particle's seed plus a module offset, apart from per-frame forces,
// so the closed forms at the end repeat the draws of the stepwise passes.
float NormalizedAge(const ParticleSystemParticles& p, size_t i)
{
    return (p.startLifetime[i] - p.lifetime[i]) / p.startLifetime[i];
}

// Turns the current total speed into a curve position. With scaleOffset (0.125, -0.25), speed 6
// gives 0.5, and speed 12 gives 1.25, which is clamped to 1.
float SpeedTime(const ParticleSystemParticles& p, size_t i, const Vector2f& scaleOffset)
{
    const float speed = Magnitude(p.velocity[i] + p.moduleVelocity[i]);
    return std::clamp(speed * scaleOffset.x + scaleOffset.y, 0.0f, 1.0f);
}

// Three randoms of one generator run from a particle's seed.
void ThreeRandoms(uint32_t seed, uint32_t offset, float r[3])
{
    // A fresh generator per call makes the three values depend on seed and offset alone, so a
    // particle keeps its weights for life without storing them. The unsigned sum may wrap, which
    // is harmless here.
    Rand rand(seed + offset);
    for (int a = 0; a < 3; ++a)
        r[a] = Rand::GetFloatFromInt(rand.Get());
}

// How three axis curves are evaluated, chosen once per call.
enum AxisMode
{
    kAxesConstant,
    kAxesPreparedTwo,
    kAxesPreparedOne,
    kAxesGeneric,
};

// Picks one mode for all three axes, so a single axis that fails a test clears that flag for the
// whole set. Constant is tested first because it needs neither curves nor polynomials.
AxisMode ChooseAxisMode(MinMaxCurve* const c[3])
{
    bool constant = true, prepared = true, two = true;
    for (int a = 0; a < 3; ++a)
    {
        constant &= c[a]->minMaxState == kMMCScalar;
        prepared &= c[a]->isOptimized;
        two &= c[a]->minMaxState == kMMCTwoCurves || c[a]->minMaxState == kMMCTwoConstants;
    }
    if (constant)
        return kAxesConstant;
    if (prepared)
        return two ? kAxesPreparedTwo : kAxesPreparedOne;
    return kAxesGeneric;
}

// The mode must come from ChooseAxisMode on the same curves, since the state of each curve is
// mostly not checked again here. A weight of 0 selects the lower curve and 1 the upper.
Vector3f EvaluateAxes(MinMaxCurve* const c[3], AxisMode mode, float t, const float r[3])
{
    Vector3f v;
    for (int a = 0; a < 3; ++a)
    {
        MinMaxCurve& curve = *c[a];
        switch (mode)
        {
            case kAxesConstant: v[a] = curve.scalar; break;
            case kAxesPreparedTwo: v[a] = (1.0f - r[a]) * curve.polyMin.Evaluate(t) + r[a] * curve.polyMax.Evaluate(t); break;
            case kAxesPreparedOne: v[a] = curve.polyMax.Evaluate(t); break;
            default:
            {
                // The scalar multiplies both curves. With scalar 2, upper value 1, lower value 0.5
                // and r 0.25, the result is 0.25 * 2 + 0.75 * 2 * 0.5 = 1.25.
                float value = curve.scalar * curve.maxCurve.Evaluate(t);
                if (curve.minMaxState == kMMCTwoCurves)
                    value = r[a] * value + (1.0f - r[a]) * curve.scalar * curve.minCurve.Evaluate(t);
                v[a] = value;
            }
        }
    }
    return v;
}

// The module-to-particle matrix when the two spaces differ.
bool ModuleMatrix(const ParticleSystemSettings& settings, const ParticleSystemRuntime& runtime, bool moduleInWorld,
                  Matrix4x4f& matrix)
{
    // Particles count as living in world space when the system does not move with its transform,
    // hence the negation. The callers apply the matrix only when this returns true.
    return ParticleSystem::GetModuleSpaceMatrix(!settings.moveWithTransform, moduleInWorld, runtime.localToWorld,
                                                matrix);
}

// Moves a value above the limit part of the way back and leaves others alone. Value 10 with limit
// 4 and dampen 0.25 becomes 1 + 7.5 = 8.5, and a second call gives 7.375. Dampen 1 lands on the
// limit at once. No time step enters, so the effect depends on how often it is called.
float Dampen(float value, float limit, float dampen)
{
    return value > limit ? limit * dampen + (1.0f - dampen) * value : value;
}
} // namespace

float EvaluateModuleCurve(MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMMCScalar)
        return curve.scalar;
    if (!curve.isOptimized)
    {
        float v = curve.maxCurve.Evaluate(t) * curve.scalar;
        if (curve.minMaxState == kMMCTwoCurves)
            v = r * v + (1.0f - r) * curve.minCurve.Evaluate(t) * curve.scalar;
        return v;
    }
    // The prepared polynomials are used without the scalar, so they must already contain it.
    if (curve.minMaxState == kMMCCurve)
        return curve.polyMax.Evaluate(t);
    return (1.0f - r) * curve.polyMin.Evaluate(t) + r * curve.polyMax.Evaluate(t);
}

uint32_t ParticleRandom8(uint32_t seed, uint32_t offset)
{
    Rand rand(seed + offset);
    // Takes bits 15 to 22 of the draw, giving a weight from 0 to 255.
    return (rand.Get() >> 15) & 0xFFu;
}

// Adding 1 to the tint makes 255 neutral: c * 256 >> 8 is c again. With c 200 and g 127 the result
// is 200 * 128 >> 8 = 100. The largest product is 255 * 256, so the shifted value always fits a
// byte.
Color32 TintColor32(Color32 c, Color32 g)
{
    return Color32(uint8_t((uint32_t(c.r) * (uint32_t(g.r) + 1)) >> 8), uint8_t((uint32_t(c.g) * (uint32_t(g.g) + 1)) >> 8),
                   uint8_t((uint32_t(c.b) * (uint32_t(g.b) + 1)) >> 8), uint8_t((uint32_t(c.a) * (uint32_t(g.a) + 1)) >> 8));
}

void PreparedGradient::Prepare(const MinMaxGradient& gradient)
{
    // Clearing the counts first makes a table that PrepareOptimized leaves untouched read as
    // empty, which Evaluate then rejects.
    tables[0].count = tables[1].count = 0;
    gradient.PrepareOptimized(tables);
}

// Needs a Prepare call with the same gradient first, as the table cases read what it stored. On
// false, out is not written, so the caller must not use it.
bool PreparedGradient::Evaluate(const MinMaxGradient& gradient, float x, uint32_t r8, Color32& out) const
{
    switch (gradient.minMaxState)
    {
        case kMMGGradient:
            if (tables[0].count < 2)
                return false;
            out = EvaluatePackedGradientTable(tables[0], x);
            return true;
        case kMMGRandomBetweenTwoGradients:
            if (tables[0].count < 2 || tables[1].count < 2)
                return false;
            // Table 0 stands where maxColor stands in the two-colour case, so the tables are
            // passed in reverse index order. Swapping them would invert the random weight.
            out = LerpColor32(EvaluatePackedGradientTable(tables[1], x), EvaluatePackedGradientTable(tables[0], x), r8);
            return true;
        case kMMGRandomBetweenTwoColors: out = LerpColor32(gradient.minColor, gradient.maxColor, r8); return true;
        case kMMGColor: out = gradient.maxColor; return true;
        // Remaining states evaluate both gradients directly, without the prepared tables.
        default:
            out = LerpColor32(gradient.minGradient.EvaluateColor32(x), gradient.maxGradient.EvaluateColor32(x), r8);
            return true;
    }
}

// Multiplies into colors, so the caller must have filled the range with base colours before the
// call. Tints of several modules then stack.
void UpdateColorModule(const ColorModule& module, const ParticleSystemParticles& particles, Color32* colors,
                       size_t first, size_t end)
{
    PreparedGradient prepared;
    prepared.Prepare(module.gradient);
    for (size_t i = first; i < end; ++i)
    {
        Color32 g;
        if (prepared.Evaluate(module.gradient, NormalizedAge(particles, i),
                              ParticleRandom8(particles.particleSeed[i], kColorRandomOffset), g))
            colors[i] = TintColor32(colors[i], g);
    }
}

void UpdateColorBySpeedModule(const ColorBySpeedModule& module, const ParticleSystemParticles& particles,
                              Color32* colors, size_t first, size_t end)
{
    PreparedGradient prepared;
    prepared.Prepare(module.gradient);
    // The range is turned into a scale and offset once, outside the loop, because it is the same
    // for every particle of the call.
    const Vector2f so = SpeedRangeToCurveTime(module.range);
    for (size_t i = first; i < end; ++i)
    {
        Color32 g;
        if (prepared.Evaluate(module.gradient, SpeedTime(particles, i, so),
                              ParticleRandom8(particles.particleSeed[i], kColorBySpeedRandomOffset), g))
            colors[i] = TintColor32(colors[i], g);
    }
}

void EvaluateSizeModule(SizeModule& module, const ParticleSystemParticles& particles, float* sizes, size_t first,
                        size_t end)
{
    for (size_t i = first; i < end; ++i)
    {
        const float r = ParticleRandom01(particles.particleSeed[i], kSizeRandomOffset);
        // A negative curve value is raised to 0, so the particle shrinks to nothing instead of
        // getting a negative factor. Since the result is multiplied in, this and the by-speed
        // factor combine: size 2 with factors 0.5 and 1.5 ends at 1.5.
        sizes[i] *= std::max(EvaluateModuleCurve(module.curve, NormalizedAge(particles, i), r), 0.0f);
    }
}

void EvaluateSizeBySpeedModule(SizeBySpeedModule& module, const ParticleSystemParticles& particles, float* sizes,
                               size_t first, size_t end)
{
    const Vector2f so = SpeedRangeToCurveTime(module.range);
    for (size_t i = first; i < end; ++i)
    {
        const float r = ParticleRandom01(particles.particleSeed[i], kSizeBySpeedRandomOffset);
        sizes[i] *= std::max(EvaluateModuleCurve(module.curve, SpeedTime(particles, i, so), r), 0.0f);
    }
}

// Overwrites frames rather than scaling them, so no earlier contents are needed for animation
// types 0 and 1. Any other type leaves the array as it was.
void UpdateUVModule(UVModule& module, const ParticleSystemParticles& particles, float* frames, size_t first,
                    size_t end)
{
    // One row's share of the sheet, in float as the renderer maps frames back to tiles.
    const float h = (1.0f / (float(module.tilesX) * float(module.tilesY))) * float(module.tilesX);
    const float fixedRowStart = h * std::floor(float(module.tilesY) * (h * float(module.rowIndex)));
    for (size_t i = first; i < end; ++i)
    {
        const float t = NormalizedAge(particles, i);
        const float r = ParticleRandom01(particles.particleSeed[i], kUVRandomOffset);
        const float c = module.frameOverTime.Evaluate(t, r) * module.cycles;
        // Keeps the fraction of the cycle count so the animation repeats. A curve value of 0.75
        // with 3 cycles gives 2.25, so u is 0.25. A whole number wraps to 0, the start of the
        // animation.
        const float u = c - std::floor(c);
        if (module.animationType == 0)
            frames[i] = u;
        else if (module.animationType == 1)
        {
            float s = fixedRowStart;
            // The row has its own offset, so it is independent of the frame weight and stays the
            // same for the particle's life. With 4 rows h is 0.25; a random value of 0.6 gives row
            // 2 and s = 0.5, and u = 0.5 then yields frame 0.625.
            if (module.randomRow)
                s = h * std::floor(float(module.tilesY) * ParticleRandom01(particles.particleSeed[i], kUVRowRandomOffset));
            frames[i] = (1.0f - u) * s + u * (s + h);
        }
    }
}

void UpdateRotationModule(RotationModule& module, ParticleSystemParticles& particles, size_t first, size_t end)
{
    // The flag is tested before angularVelocity is touched; without it the module has no effect.
    if (!particles.hasAngularVelocity)
        return;
    for (size_t i = first; i < end; ++i)
    {
        const float r = ParticleRandom01(particles.particleSeed[i], kRotationRandomOffset);
        particles.angularVelocity[i] += EvaluateModuleCurve(module.curve, NormalizedAge(particles, i), r);
    }
}

// Adds to the same array as the rotation module, so the two contributions sum. Speed is read at
// the time of the call, which makes the result depend on the velocity passes that ran before.
void UpdateRotationBySpeedModule(RotationBySpeedModule& module, ParticleSystemParticles& particles, size_t first,
                                 size_t end)
{
    if (!particles.hasAngularVelocity)
        return;
    const Vector2f so = SpeedRangeToCurveTime(module.range);
    for (size_t i = first; i < end; ++i)
    {
        const float r = ParticleRandom01(particles.particleSeed[i], kRotationBySpeedRandomOffset);
        particles.angularVelocity[i] += EvaluateModuleCurve(module.curve, SpeedTime(particles, i, so), r);
    }
}

// Adds to moduleVelocity and leaves velocity alone, so the animated part can be told apart from
// the velocity that forces build up.
void UpdateVelocityModule(VelocityModule& module, const ParticleSystemSettings& settings,
                          const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                          size_t end)
{
    MinMaxCurve* const curves[3] = {&module.x, &module.y, &module.z};
    const AxisMode mode = ChooseAxisMode(curves);
    Matrix4x4f m;
    // The matrix is fetched once per call and read only when convert is true.
    const bool convert = ModuleMatrix(settings, runtime, module.inWorldSpace, m);
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        ThreeRandoms(particles.particleSeed[i], kVelocityRandomOffset, r);
        Vector3f v = EvaluateAxes(curves, mode, NormalizedAge(particles, i), r);
        if (convert)
            v = m.MultiplyVector3(v);
        particles.moduleVelocity[i] += v;
    }
}

void UpdateForceModule(ForceModule& module, const ParticleSystemSettings& settings,
                       const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                       size_t end, float dt)
{
    MinMaxCurve* const curves[3] = {&module.x, &module.y, &module.z};
    // With per-frame randomness the mode is not used, so the curves need not be examined.
    const AxisMode mode = module.randomizePerFrame ? kAxesGeneric : ChooseAxisMode(curves);
    Matrix4x4f m;
    const bool convert = ModuleMatrix(settings, runtime, module.inWorldSpace, m);
    for (size_t i = first; i < end; ++i)
    {
        const float age = NormalizedAge(particles, i);
        Vector3f f;
        if (module.randomizePerFrame)
        {
            // Takes three draws per particle from the module's shared generator. The outcome
            // therefore depends on particle order and on earlier calls, unlike the seed-based
            // branch below; reordering either loop changes the results.
            for (int a = 0; a < 3; ++a)
                f[a] = curves[a]->Evaluate(age, module.random.GetFloat());
        }
        else
        {
            float r[3];
            ThreeRandoms(particles.particleSeed[i], kForceRandomOffset, r);
            f = EvaluateAxes(curves, mode, age, r);
        }
        if (convert)
            f = m.MultiplyVector3(f);
        // The curve value acts as an acceleration, with no mass involved: 10 over a step of 0.02
        // adds 0.2 to the velocity.
        particles.velocity[i] += f * dt;
    }
}

// Limits the sum of both velocity parts but stores the correction in velocity alone. The velocity
// module must have filled moduleVelocity beforehand, or the limit is applied to an incomplete sum.
void UpdateClampVelocityModule(ClampVelocityModule& module, const ParticleSystemSettings& settings,
                               const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles, size_t first,
                               size_t end)
{
    const float dampen = module.dampen;
    if (module.separateAxis)
    {
        // The limits are compared in the module's space and the result taken back, so the
        // subtraction of the animated velocity happens in the particles' own space.
        Matrix4x4f toParticles, toModule;
        const bool convert = ModuleMatrix(settings, runtime, module.inWorldSpace, toParticles);
        // The inverse is needed only when the spaces differ; it takes the velocity into the
        // module's space, and toParticles brings it back.
        if (convert)
            InvertMatrix4x4General3D(toParticles, toModule);
        MinMaxCurve* const curves[3] = {&module.x, &module.y, &module.z};
        for (size_t i = first; i < end; ++i)
        {
            const float age = NormalizedAge(particles, i);
            float r[3];
            ThreeRandoms(particles.particleSeed[i], kClampVelocityRandomOffset, r);
            Vector3f t = particles.velocity[i] + particles.moduleVelocity[i];
            if (convert)
                t = toModule.MultiplyVector3(t);
            for (int a = 0; a < 3; ++a)
            {
                const float limit = curves[a]->Evaluate(age, r[a]);
                // The limit applies to the size of the component, and the sign is put back
                // afterwards. A component of -10 with limit 4 and dampen 1 becomes -4.
                const float magnitude = Dampen(std::fabs(t[a]), limit, dampen);
                t[a] = t[a] < 0.0f ? -magnitude : magnitude;
            }
            if (convert)
                t = toParticles.MultiplyVector3(t);
            // Subtracting the animated part keeps the total at the limited value. With velocity 3,
            // moduleVelocity 5, limit 4 and dampen 1, the total 8 becomes 4 and velocity becomes
            // -1, so the parts again add up to 4.
            particles.velocity[i] = t - particles.moduleVelocity[i];
        }
        return;
    }
    for (size_t i = first; i < end; ++i)
    {
        const Vector3f total = particles.velocity[i] + particles.moduleVelocity[i];
        const float s = Magnitude(total);
        // Guards the division by s below. Written as a negated comparison, it also catches NaN.
        // The stored velocity cancels the animated part, so the total becomes zero.
        if (!(s > 1e-5f))
        {
            particles.velocity[i] = -particles.moduleVelocity[i];
            continue;
        }
        // A constant limit needs no random weight, which saves seeding a generator per particle.
        const float r = module.magnitude.minMaxState == kMMCScalar
                            ? 1.0f
                            : ParticleRandom01(particles.particleSeed[i], kClampVelocityRandomOffset);
        const float limit = module.magnitude.Evaluate(NormalizedAge(particles, i), r);
        // Scaling the whole vector by limited speed over speed shortens it without turning it.
        particles.velocity[i] = total * (Dampen(s, limit, dampen) / s) - particles.moduleVelocity[i];
    }
}

void PrepareWindZones(dynamic_array<ParticleWindZone>& out, double timeSinceLevelLoad)
{
    out.clear();
    dynamic_array<ParticleWindZoneSource> sources(MemoryLabel::TempAlloc);
    ProvideSceneWindSources(sources);
    for (const ParticleWindZoneSource& zone : sources)
    {
        const float theta = float(timeSinceLevelLoad) * 3.1415927f * zone.windPulseFrequency;
        // Three cosines at unrelated rates make the gusts look irregular. Their sum peaks at 3,
        // and the factor 0.333 brings that to about 1. At time 0, windMain 2 with pulse magnitude
        // 0.5 gives 2 * (1 + 0.5 * 3 * 0.333), about 3.
        const float pulse = std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta);
        out.push_back(ParticleWindZone{zone.position, zone.direction, zone.mode, zone.radius,
                                       zone.windMain * (1.0f + zone.windPulseMagnitude * pulse * 0.333f)});
    }
}

void UpdateExternalForcesModule(const ExternalForcesModule& module, const ParticleSystemSettings& settings,
                                const ParticleSystemRuntime& runtime, const dynamic_array<ParticleWindZone>& zones,
                                ParticleSystemParticles& particles, size_t first, size_t end, float dt)
{
    Matrix4x4f m;
    // Zones are given in world space, so a system whose particles are stored relative to its
    // transform needs them brought into local space.
    if (settings.moveWithTransform)
        m = runtime.worldToLocal;
    // Built from centre and half size. The bounds must be in the particles' space, as the sphere
    // centre below is, and must cover the particles, or a zone that reaches them could be skipped.
    const AABB box((runtime.boundsMin + runtime.boundsMax) * 0.5f, (runtime.boundsMax - runtime.boundsMin) * 0.5f);
    for (const ParticleWindZone& zone : zones)
    {
        const float s = zone.strength * module.multiplier;
        if (zone.mode == 0)
        {
            // A directional zone acts equally everywhere, so one velocity change is computed and
            // added to the whole range.
            const Vector3f push = m.MultiplyVector3(zone.direction) * (s * dt);
            for (size_t i = first; i < end; ++i)
                particles.velocity[i] += push;
        }
        else if (zone.mode == 1)
        {
            const Vector3f c = m.MultiplyPoint3(zone.position);
            if (!IntersectAABBSphere(box, Sphere(c, zone.radius)))
                continue;
            for (size_t i = first; i < end; ++i)
            {
                const Vector3f d = c - particles.position[i];
                const float L = Magnitude(d);
                // Near the centre there is no usable direction, so a zero vector replaces the
                // division by a tiny length.
                const Vector3f n = L > 1e-5f ? d / L : Vector3f(0.0f, 0.0f, 0.0f);
                const float q = std::clamp(L / zone.radius, 0.0f, 1.0f);
                // Strength falls off with the square of the distance: halfway out q is 0.5 and 75
                // percent remains, and at the radius or beyond it is zero.
                particles.velocity[i] += n * (s * (1.0f - q * q) * dt);
            }
        }
    }
}

namespace
{
// A curve's lower and upper polynomials integrated once (or twice) since birth: copies of the
// prepared two-segment forms when every axis has them, else general forms built from the curves.
struct IntegratedCurve
{
    // Records which pair of polynomials Build filled; Max and Min choose by it, so Build has to
    // run before either is called.
    bool prepared = false;
    bool twice = false;
    TwoSegmentPolynomial preparedMax, preparedMin;
    PolynomialCurve generalMax, generalMin;

    // Integrates copies in place, leaving the module's curve unchanged for direct evaluation. The
    // twice flag is kept because the evaluator must match the integration that was done.
    void Build(const MinMaxCurve& curve, bool usePrepared, bool twiceIntegrated)
    {
        prepared = usePrepared;
        twice = twiceIntegrated;
        if (prepared)
        {
            preparedMax = curve.polyMax;
            preparedMin = curve.polyMin;
            if (twice)
            {
                preparedMax.DoubleIntegrate();
                preparedMin.DoubleIntegrate();
            }
            else
            {
                preparedMax.Integrate();
                preparedMin.Integrate();
            }
            return;
        }
        generalMax.BuildFrom(curve.maxCurve, curve.scalar);
        // Without a lower curve the upper one fills both forms, so Blend gives the same value for
        // any weight.
        generalMin.BuildFrom(curve.UsesMinCurve() ? curve.minCurve : curve.maxCurve, curve.scalar);
        if (twice)
        {
            generalMax.DoubleIntegrate();
            generalMin.DoubleIntegrate();
        }
        else
        {
            generalMax.Integrate();
            generalMin.Integrate();
        }
    }
    float Max(float t) const
    {
        if (prepared)
            return twice ? preparedMax.EvaluateDoubleIntegrated(t) : preparedMax.EvaluateIntegrated(t);
        return twice ? generalMax.EvaluateDoubleIntegrated(t) : generalMax.EvaluateIntegrated(t);
    }
    float Min(float t) const
    {
        if (prepared)
            return twice ? preparedMin.EvaluateDoubleIntegrated(t) : preparedMin.EvaluateIntegrated(t);
        return twice ? generalMin.EvaluateDoubleIntegrated(t) : generalMin.EvaluateIntegrated(t);
    }
    float Blend(float t, float r) const { return (1.0f - r) * Min(t) + r * Max(t); }
};

bool AllPrepared(MinMaxCurve* const c[3])
{
    return c[0]->isOptimized && c[1]->isOptimized && c[2]->isOptimized;
}
} // namespace

// Adds the whole displacement since birth in one go, so position must not already contain this
// module's share; a second call on the same arrays would count it twice.
void UpdateVelocityModuleClosedForm(VelocityModule& module, const ParticleSystemSettings& settings,
                                    const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles)
{
    MinMaxCurve* const curves[3] = {&module.x, &module.y, &module.z};
    const bool prepared = AllPrepared(curves);
    IntegratedCurve integrated[3];
    for (int a = 0; a < 3; ++a)
        integrated[a].Build(*curves[a], prepared, false);
    Matrix4x4f m;
    const bool convert = ModuleMatrix(settings, runtime, module.inWorldSpace, m);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        const float t = NormalizedAge(particles, i);
        const float L = particles.startLifetime[i];
        float r[3];
        ThreeRandoms(particles.particleSeed[i], kVelocityRandomOffset, r);
        Vector3f displacement, value;
        for (int a = 0; a < 3; ++a)
        {
            // The integral runs over normalized age, and the lifetime turns it back into seconds.
            // A constant velocity of 3 with lifetime 4 at t = 0.5 integrates to 1.5, and 4 * 1.5 =
            // 6 equals 3 over two seconds.
            displacement[a] = L * integrated[a].Blend(t, r[a]);
            // The velocity of this moment comes from the plain curve, so that speed-based modules
            // find it in moduleVelocity.
            value[a] = curves[a]->Evaluate(t, r[a]);
        }
        if (convert)
        {
            displacement = m.MultiplyVector3(displacement);
            value = m.MultiplyVector3(value);
        }
        particles.position[i] += displacement;
        particles.moduleVelocity[i] += value;
    }
}

// Supplies both the velocity gained and the distance covered since birth, each with its own
// integrated set of curves.
void UpdateForceModuleClosedForm(ForceModule& module, const ParticleSystemSettings& settings,
                                 const ParticleSystemRuntime& runtime, ParticleSystemParticles& particles)
{
    MinMaxCurve* const curves[3] = {&module.x, &module.y, &module.z};
    const bool prepared = AllPrepared(curves);
    IntegratedCurve once[3], twice[3];
    for (int a = 0; a < 3; ++a)
    {
        once[a].Build(*curves[a], prepared, false);
        twice[a].Build(*curves[a], prepared, true);
    }
    Matrix4x4f m;
    const bool convert = ModuleMatrix(settings, runtime, module.inWorldSpace, m);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        const float t = NormalizedAge(particles, i);
        const float T = particles.startLifetime[i];
        float r[3];
        ThreeRandoms(particles.particleSeed[i], kForceRandomOffset, r);
        Vector3f dv, dp;
        for (int a = 0; a < 3; ++a)
        {
            dv[a] = T * once[a].Blend(t, r[a]);
            // Integrating twice over normalized age calls for the lifetime squared. A force of 2
            // with T = 4 at t = 0.5 gives 16 * 0.25 = 4, the same as half of 2 times two seconds
            // squared; the velocity gain is 4 * 1 = 4.
            dp[a] = T * T * twice[a].Blend(t, r[a]);
        }
        if (convert)
        {
            // Converted after integration, so the current matrix is applied to the particle's
            // whole past.
            dv = m.MultiplyVector3(dv);
            dp = m.MultiplyVector3(dp);
        }
        particles.position[i] += dp;
        particles.velocity[i] += dv;
    }
}

void UpdateRotationModuleClosedForm(RotationModule& module, ParticleSystemParticles& particles)
{
    IntegratedCurve integrated;
    integrated.Build(module.curve, module.curve.isOptimized, false);
    for (size_t i = 0; i < particles.GetParticleCount(); ++i)
    {
        const float r = ParticleRandom01(particles.particleSeed[i], kRotationRandomOffset);
        // Goes straight into rotation, bypassing angularVelocity, because the integral is already
        // an angle.
        particles.rotation[i] +=
            particles.startLifetime[i] * (r * integrated.Max(NormalizedAge(particles, i)) +
                                          (1.0f - r) * integrated.Min(NormalizedAge(particles, i)));
    }
}

void CalculateAxesProceduralBounds(MinMaxCurve* const curves[3], bool twice, bool inWorldSpace,
                                   const Matrix4x4f& localToWorld, float time, Vector3f& lo, Vector3f& hi)
{
    // Ranges scale with time, or with its square for forces: a range of -1 to 0.5 at time 4
    // becomes -4 to 2, or -16 to 8 when integrated twice.
    const float scale = twice ? time * time : time;
    for (int a = 0; a < 3; ++a)
    {
        const std::pair<float, float> range =
            twice ? curves[a]->GetDoubleIntegratedMinMax() : curves[a]->GetIntegratedMinMax();
        lo[a] = range.first * scale;
        hi[a] = range.second * scale;
    }
    if (!inWorldSpace)
        return;
    Matrix4x4f inverse;
    InvertMatrix4x4General3D(localToWorld, inverse);
    if (twice)
        inverse.Get(0, 3) = inverse.Get(1, 3) = inverse.Get(2, 3) = 0.0f;
    const float inf = 3.4028235e38f;
    // Starting from an inverted box lets the first corner replace both ends.
    Vector3f newLo(inf, inf, inf), newHi(-inf, -inf, -inf);
    for (int corner = 0; corner < 8; ++corner)
    {
        // The bits of corner choose low or high per axis; corner 5 is high x, low y, high z. All
        // eight are needed because after a rotation any of them may become an extreme.
        const Vector3f p(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z);
        const Vector3f q = inverse.MultiplyPoint3(p);
        for (int a = 0; a < 3; ++a)
        {
            newLo[a] = std::min(newLo[a], q[a]);
            newHi[a] = std::max(newHi[a], q[a]);
        }
    }
    // Written back only after the loop, since every corner is still built from the old lo and hi.
    lo = newLo;
    hi = newHi;
}
