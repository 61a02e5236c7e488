// The particle storage, the module curve and gradient values and the random numbers: kills,
// growth, optional arrays, curve evaluation in every mode, the polynomial forms and their
// integrals, the colour lerp, and the generator's sequence.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"
#include "Runtime/Particles/ParticleSystemParticles.h"

namespace
{
// Each pair is a time and a value. Slopes stay as the two-argument Keyframe constructor leaves
// them, so a test that depends on a slope writes it into the keys afterwards.
AnimationCurve CurveOf(std::initializer_list<std::pair<float, float>> keys)
{
    std::vector<Keyframe> frames;
    for (const auto& key : keys)
        frames.push_back(Keyframe(key.first, key.second));
    AnimationCurve curve;
    curve.Assign(frames.data(), frames.data() + frames.size());
    return curve;
}

TEST(ParticleStorage, KillMovesTheLastParticleIntoTheFreedIndex)
{
    ParticleSystemParticles particles;
    particles.SetParticleCount(5);
    for (size_t i = 0; i < 5; ++i)
        particles.position[i] = Vector3f(float(i), 0.0f, 0.0f);
    // The last particle, x 4, fills index 3 and index 2 keeps its own. Particle order is not
    // preserved, so a loop that kills while walking upwards must look at the same index again.
    particles.KillParticle(3);
    ASSERT_EQ(4u, particles.GetParticleCount());
    EXPECT_EQ(4.0f, particles.position[3].x);
    EXPECT_EQ(2.0f, particles.position[2].x);
}

TEST(ParticleStorage, ShrinkingKeepsStorageAndOptionalArraysFollowTheCount)
{
    ParticleSystemParticles particles;
    particles.SetParticleCount(16);
    // Taken while 16 particles are held. An equal pointer after going to 0 and back to 10 shows
    // that neither step reallocated, so capacity stays at 16.
    const Vector3f* storage = particles.position.data();
    particles.SetParticleCount(0);
    particles.SetParticleCount(10);
    EXPECT_EQ(storage, particles.position.data());
    EXPECT_EQ(16u, particles.position.capacity());

    particles.SetParticleCount(7);
    for (size_t i = 0; i < 7; ++i)
        particles.rotation[i] = 1.0f;
    // The array is enabled with 7 particles already alive, so it must be sized and zeroed at once.
    // Rotation holds 1 here, so the zeros cannot be values read from that array.
    particles.EnableAngularVelocity();
    ASSERT_EQ(7u, particles.angularVelocity.size());
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(0.0f, particles.angularVelocity[i]);
    // 40 exceeds the capacity of 16, so this step has to reallocate, and the enabled optional
    // array must grow along with the fixed ones.
    particles.SetParticleCount(40);
    EXPECT_EQ(40u, particles.angularVelocity.size());
    EXPECT_EQ(40u, particles.position.capacity()) << "growth reserves exactly the count";
    particles.EnableRotationAxis();
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), particles.rotationAxis[39]);
}

TEST(ParticleStorage, AppendFillsTheArraysTheSourceLacks)
{
    ParticleSystemParticles target, source;
    target.SetParticleCount(1);
    target.EnableAngularVelocity();
    target.SetSubEmitterAccumulatorCount(1);
    source.SetParticleCount(2);
    source.lifetime[0] = 3.0f;
    source.lifetime[1] = 4.0f;
    // The target is sized for its own particle plus the source's two before the append. Source
    // particle 1 then lands at index 1 + 1 = 2, and the two arrays only the target has must read 0
    // there.
    target.SetParticleCount(3);
    target.Append(source, 1, false, true);
    EXPECT_EQ(4.0f, target.lifetime[2]);
    EXPECT_EQ(0.0f, target.angularVelocity[2]);
    EXPECT_EQ(0.0f, target.subEmitterAccumulators[0][2]);
}

TEST(MinMaxCurveValue, DefaultIsOneEverywhere)
{
    MinMaxCurve curve;
    for (float t : {0.0f, 0.5f, 1.0f, 3.0f})
        for (float r : {0.0f, 0.7f, 1.0f})
            EXPECT_EQ(1.0f, curve.Evaluate(t, r));
    EXPECT_EQ(std::make_pair(1.0f, 1.0f), curve.GetMinMax());
    for (short mode : {kMMCCurve, kMMCTwoCurves})
    {
        // Switching the mode does not rebuild anything by itself: the polynomials are built again
        // for each mode, and the caller stores the result in isOptimized.
        curve.minMaxState = mode;
        curve.minCurve = CurveOf({{0.0f, 1.0f}, {1.0f, 1.0f}});
        curve.isOptimized = curve.BuildPolynomials();
        EXPECT_TRUE(curve.isOptimized);
        EXPECT_FLOAT_EQ(1.0f, curve.Evaluate(0.4f, 0.3f));
    }
}

TEST(MinMaxCurveValue, RandomBetweenTwoConstantsLerpsTheFirstKeys)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCTwoConstants;
    curve.minCurve = CurveOf({{0.0f, 2.0f}, {1.0f, 0.0f}});
    curve.maxCurve = CurveOf({{0.0f, 6.0f}, {1.0f, 0.0f}});
    // Only the first keys count: 2 and 6 times 0.5 give 1 at random 0 and 3 at random 1. The
    // second keys, both 0, have no effect even at time 0.3.
    curve.scalar = 0.5f;
    EXPECT_FLOAT_EQ(1.0f, curve.Evaluate(0.3f, 0.0f));
    EXPECT_FLOAT_EQ(3.0f, curve.Evaluate(0.3f, 1.0f));
}

TEST(MinMaxCurveValue, ThreeKeysSplitAndALateLastKeyFallsBackToTheCurve)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCCurve;
    curve.maxCurve = CurveOf({{0.0f, 0.0f}, {0.3f, 2.0f}, {1.0f, 1.0f}});
    // Set before BuildPolynomials, because the scalar is multiplied into the polynomial
    // coefficients; a later change needs a rebuild.
    curve.scalar = 2.0f;
    ASSERT_TRUE(curve.BuildPolynomials());
    curve.isOptimized = true;
    EXPECT_FLOAT_EQ(0.3f, curve.polyMax.splitTime);
    for (float t : {0.0f, 0.1f, 0.3f, 0.55f, 0.9f, 1.0f})
        EXPECT_NEAR(2.0f * curve.maxCurve.Evaluate(t), curve.Evaluate(t, 1.0f), 1e-5f) << t;

    // The last key now lies at 0.9 instead of 1, which the two-segment form refuses. Evaluation
    // then goes through the animation curve, whose end value 1 times 2 gives 2.
    curve.maxCurve = CurveOf({{0.0f, 0.0f}, {0.3f, 2.0f}, {0.9f, 1.0f}});
    curve.isOptimized = curve.BuildPolynomials();
    EXPECT_FALSE(curve.isOptimized);
    EXPECT_FLOAT_EQ(2.0f, curve.Evaluate(0.95f, 1.0f)) << "the curve's clamped end, times the scalar";
}

TEST(MinMaxCurveValue, GeneralFormSegmentsAndKeyLimit)
{
    PolynomialCurve general;
    // Two keys inside the range need three segments: the lead-in up to 0.2, the span between the
    // keys, and the tail after 0.8. The final end lies slightly past 1.
    ASSERT_TRUE(general.BuildFrom(CurveOf({{0.2f, 1.0f}, {0.8f, 3.0f}}), 1.0f));
    EXPECT_EQ(3, general.segmentCount);
    EXPECT_FLOAT_EQ(0.2f, general.segmentEnd[0]);
    EXPECT_FLOAT_EQ(1.01f, general.segmentEnd[2]);

    // Nine keys from 0 to 1 make eight spans, which still fit; the ten below make nine and are
    // refused.
    std::initializer_list<std::pair<float, float>> nine = {{0.0f, 0}, {0.125f, 1}, {0.25f, 0}, {0.375f, 1}, {0.5f, 0},
                                                           {0.625f, 1}, {0.75f, 0}, {0.875f, 1}, {1.0f, 0}};
    EXPECT_TRUE(PolynomialCurve::IsCompatible(CurveOf(nine)));
    std::initializer_list<std::pair<float, float>> ten = {{0.0f, 0}, {0.1f, 1}, {0.2f, 0}, {0.3f, 1}, {0.4f, 0},
                                                          {0.5f, 1}, {0.6f, 0}, {0.7f, 1}, {0.8f, 0}, {1.0f, 0}};
    EXPECT_FALSE(PolynomialCurve::IsCompatible(CurveOf(ten)));
}

TEST(MinMaxCurveValue, IntegralsOfTheDefaultCurve)
{
    MinMaxCurve curve;
    curve.scalar = 2.0f;
    curve.isOptimized = curve.BuildPolynomials();
    // Integration rewrites the coefficients in place, so each order starts from its own copy of
    // the plain polynomial, and curve.polyMax stays unintegrated for the range queries below.
    TwoSegmentPolynomial once = curve.polyMax;
    once.Integrate();
    TwoSegmentPolynomial twice = curve.polyMax;
    twice.DoubleIntegrate();
    PolynomialCurve general;
    general.BuildFrom(curve.maxCurve, 2.0f);
    PolynomialCurve generalTwice = general;
    general.Integrate();
    generalTwice.DoubleIntegrate();
    // For a constant 2 the first integral is 2t and the second is t squared, so t 0.5 gives 1 and
    // 0.25.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        EXPECT_FLOAT_EQ(2.0f * t, once.EvaluateIntegrated(t));
        EXPECT_FLOAT_EQ(t * t, twice.EvaluateDoubleIntegrated(t));
        EXPECT_FLOAT_EQ(2.0f * t, general.EvaluateIntegrated(t));
        EXPECT_FLOAT_EQ(t * t, generalTwice.EvaluateDoubleIntegrated(t));
    }
    EXPECT_FLOAT_EQ(0.0f, curve.GetIntegratedMinMax().first);
    // The last segment ends at 1.01, and its end is one of the evaluated extremes.
    EXPECT_FLOAT_EQ(2.02f, curve.GetIntegratedMinMax().second);
    // This maximum is the value at time 1; taken at 1.01 it would be 1.0201.
    EXPECT_FLOAT_EQ(1.0f, curve.GetDoubleIntegratedMinMax().second);
}

TEST(MinMaxCurveValue, CurveExtremesIncludeTheSegmentPeak)
{
    // With end values 0 and slopes 4 and -4 the segment is 4t(1 - t), which peaks at 1 for t 0.5.
    // Looking at the keys alone would report a maximum of 0.
    AnimationCurve curve = CurveOf({{0.0f, 0.0f}, {1.0f, 0.0f}});
    curve.GetKeys()[0].outSlope = 4.0f;
    curve.GetKeys()[1].inSlope = -4.0f;
    // The slopes were edited in place, so anything cached from the old keys must be dropped before
    // the curve is read.
    curve.InvalidateCaches();
    const std::pair<float, float> range = GetCurveMinMax(curve);
    EXPECT_FLOAT_EQ(0.0f, range.first);
    EXPECT_NEAR(1.0f, range.second, 1e-5f);
}

TEST(MinMaxGradientValue, ModesAndTheIntegerLerp)
{
    MinMaxGradient gradient;
    gradient.minMaxState = kMMGRandomBetweenTwoColors;
    gradient.minColor = Color32(0, 0, 0, 255);
    gradient.maxColor = Color32(255, 255, 255, 255);
    // The weight is a fraction of 256: 255 * 128 / 256 is 127.5, cut to 127. Dividing by 255 would
    // give 128.
    EXPECT_EQ(Color32(127, 127, 127, 255), gradient.Evaluate(0.5f, 128));
    gradient.minMaxState = kMMGColor;
    gradient.maxColor = Color32(1, 2, 3, 4);
    EXPECT_EQ(Color32(1, 2, 3, 4), gradient.Evaluate(0.5f, 0));
    // Times outside 0 to 1 are clamped rather than wrapped into the 16-bit range.
    EXPECT_EQ(0u, ParticleTime16(-1.0f));
    EXPECT_EQ(0xFFFFu, ParticleTime16(2.0f));
    EXPECT_EQ(32768u, ParticleTime16(0.5f));
}

TEST(ParticleRandom, SeedingSequenceAndFloatRange)
{
    // Each state word is the previous one times 1812433253 plus 1, modulo 2^32. The added 1 keeps
    // a zero seed from producing an all-zero state.
    Rand zero(0);
    EXPECT_EQ(0u, zero.x);
    EXPECT_EQ(1u, zero.y);
    EXPECT_EQ(1812433254u, zero.z);
    EXPECT_EQ(1900727103u, zero.w);
    Rand a(77), b(77);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.Get(), b.Get());
    // Only the low 23 bits count. All of them set gives exactly 1, so the range includes its upper
    // end, while bit 23 alone is masked away and gives 0.
    EXPECT_FLOAT_EQ(1.0f, Rand::GetFloatFromInt(0x7FFFFFu));
    EXPECT_EQ(0.0f, Rand::GetFloatFromInt(0x800000u));
    // Swapping the arguments gives the same number, so such pairs are not independent random
    // values.
    EXPECT_EQ(ParticleRandom01(5, 10), ParticleRandom01(10, 5));
}
} // namespace
