// Emission counts per step: the continuous rate with its carried fraction, and the bursts.
#include "Runtime/Particles/Modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

namespace
{
// More than this per step is not a count the storage could take; it also keeps the
// conversion to an integer defined for any stored rate.
constexpr float kMaxEmissionPerStep = 1e9f;

float RateAt(MinMaxCurve& rate, float x)
{
    const float v = rate.Evaluate(x, 1.0f);
    return v > 0.0f ? v : 0.0f; // negative and not-a-number emit nothing
}
} // namespace

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
}

void EmissionModule::CalculateEmission(ParticleEmissionState& state, EmissionModule& module,
                                       const Vector3f& emitterVelocity, float t0, float t1, float dt, float duration,
                                       int64_t& total, int64_t& rateCount)
{
    float amount;
    const float a0 = std::max(t0, 0.0f);
    const float a1 = std::max(t1, 0.0f);
    const bool wrapped = a1 < a0;
    if (module.type != kEmissionTypeTime)
        amount = Magnitude(emitterVelocity) * RateAt(module.rate, t1 / duration) * dt;
    else if (wrapped)
        amount = a1 * RateAt(module.rate, a1 / duration) + (duration - a0) * RateAt(module.rate, 1.0f);
    else
        amount = (a1 - a0) * RateAt(module.rate, a1 / duration);
    if (!(amount > 0.0f))
        amount = 0.0f;

    state.m_EmitInterval = amount >= 1e-4f ? 1.0f / amount : 1.0f;
    float sum = std::min(amount + state.m_ToEmitAccumulator, kMaxEmissionPerStep);
    if (!(sum >= 0.0f))
        sum = 0.0f;
    const int32_t n = int32_t(sum);
    state.m_ToEmitAccumulator = sum - float(n);
    rateCount = n;
    total = n;

    if (module.type != kEmissionTypeTime)
        return;
    const int bursts = module.GetBurstCount();
    float upper = a1;
    if (wrapped)
    {
        for (int i = 0; i < bursts; ++i)
            if (module.burstTime[i] >= 0.0f && module.burstTime[i] < a1)
                total += module.burstParticleCount[i];
        upper = duration + 1e-4f;
    }
    for (int i = 0; i < bursts; ++i)
        if (module.burstTime[i] >= a0 && module.burstTime[i] < upper)
            total += module.burstParticleCount[i];
}

void EmissionModule::CheckConsistency()
{
    rate.scalar = ClampParticleValue(rate.scalar, 0.0f, 3.4e38f);
    rate.isOptimized = rate.BuildPolynomials();
    for (int i = 0; i < GetBurstCount(); ++i)
        burstTime[i] = ClampParticleValue(burstTime[i], 0.0f, 3.4e38f);
}
