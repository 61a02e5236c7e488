// Emission counts per step: the rate's carried fraction, wrapped cycles, bursts and the distance type.
#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Particles/Modules/EmissionModule.h"

namespace
{
// Drives EmissionModule::CalculateEmission through the helper Calc and checks the counts it
// returns and the state it leaves. Calc passes a fixed cycle of 5 seconds, so a step whose end
// time lies below its start time has wrapped. Tests that make several calls reuse one
// ParticleEmissionState, so the order of calls matters where a fraction is carried over.
struct Emitted
{
    int64_t total;
    int64_t rateCount;
};

Emitted Calc(EmissionModule& module, ParticleEmissionState& state, float t0, float t1, float dt,
             Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f))
{
    Emitted e{0, 0};
    EmissionModule::CalculateEmission(state, module, velocity, t0, t1, dt, 5.0f, e.total, e.rateCount);
    return e;
}

TEST(EmissionModule, RateCarriesItsFractionUntilAParticleIsDue)
{
    EmissionModule module;
    module.rate.scalar = 10.0f;
    ParticleEmissionState state;
    float t = 0.0f;
    int64_t emitted[4];
    // Each step adds 10 * 0.033 = 0.33: three steps reach 0.99 and emit nothing, the fourth
    // reaches 1.32, emits 1 and leaves 0.32.
    for (int i = 0; i < 4; ++i, t += 0.033f)
        emitted[i] = Calc(module, state, t, t + 0.033f, 0.033f).total;
    EXPECT_EQ(0, emitted[0]);
    EXPECT_EQ(0, emitted[2]);
    EXPECT_EQ(1, emitted[3]);
    EXPECT_NEAR(0.32f, state.m_ToEmitAccumulator, 1e-4f);
}

TEST(EmissionModule, TinyAndNegativeRates)
{
    EmissionModule module;
    ParticleEmissionState state;
    module.rate.scalar = 0.001f;
    Calc(module, state, 0.0f, 0.05f, 0.05f);
    EXPECT_EQ(1.0f, state.m_EmitInterval);
    EXPECT_FLOAT_EQ(0.00005f, state.m_ToEmitAccumulator);
    // A negative rate must neither emit nor drain the fraction already gathered.
    module.rate.scalar = -3.0f;
    const Emitted e = Calc(module, state, 0.05f, 0.1f, 0.05f);
    EXPECT_EQ(0, e.total);
    EXPECT_FLOAT_EQ(0.00005f, state.m_ToEmitAccumulator);
}

TEST(EmissionModule, BurstsFireInTheStepHoldingTheirTime)
{
    EmissionModule module;
    module.rate.scalar = 0.0f;
    module.burstCount = 2;
    module.burstTime[0] = 0.0f;
    module.burstParticleCount[0] = 3;
    module.burstTime[1] = 2.0f;
    module.burstParticleCount[1] = 7;
    ParticleEmissionState state;
    EXPECT_EQ(3, Calc(module, state, 4.99f, 0.02f, 0.03f).total) << "a wrapped step fires only the burst at 0";
    EXPECT_EQ(7, Calc(module, state, 1.99f, 2.01f, 0.02f).total);
    // The step starts past 2.0, so the burst fired by the previous call must not repeat.
    EXPECT_EQ(0, Calc(module, state, 2.01f, 2.03f, 0.02f).total);

    module.burstTime[0] = 5.0f;
    EXPECT_EQ(3, Calc(module, state, 4.99f, 0.01f, 0.02f).total) << "a burst at the cycle's end fires on the wrap";
    // A count beyond the limit is expected to read as 4.
    module.burstCount = 9;
    EXPECT_EQ(4, module.GetBurstCount());
}

TEST(EmissionModule, WrappedStepCountsBothSidesOfTheRate)
{
    EmissionModule module;
    module.rate.scalar = 100.0f;
    ParticleEmissionState state;
    // 0.01 s before the wrap and 0.02 s after it, at 100 per second, make 3 particles.
    const Emitted e = Calc(module, state, 4.99f, 0.02f, 0.03f);
    EXPECT_EQ(3, e.total);
    EXPECT_EQ(3, e.rateCount);
}

TEST(EmissionModule, DistanceTypeNeedsAMovingEmitterAndIgnoresBursts)
{
    EmissionModule module;
    module.type = EmissionModule::kEmissionTypeDistance;
    module.rate.scalar = 10.0f;
    module.burstCount = 1;
    ParticleEmissionState state;
    EXPECT_EQ(0, Calc(module, state, 0.0f, 0.1f, 0.1f).total);
    // Speed 2 for 0.1 s covers 0.2 units, and 10 per unit gives 2.
    EXPECT_EQ(2, Calc(module, state, 0.1f, 0.2f, 0.1f, Vector3f(2.0f, 0.0f, 0.0f)).total);
}

TEST(EmissionModule, RandomBetweenConstantsUsesTheUpperRate)
{
    EmissionModule module;
    module.rate.minMaxState = kMMCTwoConstants;
    // EvaluateTwoConstants reads key 0 alone, so the later keys need no change.
    module.rate.minCurve.GetKeys()[0].value = 5.0f;
    module.rate.maxCurve.GetKeys()[0].value = 20.0f;
    ParticleEmissionState state;
    EXPECT_EQ(20, Calc(module, state, 0.0f, 1.0f, 1.0f).total);
}

TEST(EmissionModule, NotANumberAndHugeRatesStayDefined)
{
    EmissionModule module;
    ParticleEmissionState state;
    module.rate.scalar = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(0, Calc(module, state, 0.0f, 1.0f, 1.0f).total);
    // Over 5 s this product exceeds the float range, yet the count must stay positive.
    module.rate.scalar = 3e38f;
    EXPECT_GT(Calc(module, state, 0.0f, 5.0f, 5.0f).total, 0);
    module.CheckConsistency();
    module.rate.scalar = -1.0f;
    module.CheckConsistency();
    EXPECT_EQ(0.0f, module.rate.scalar);
}
} // namespace
