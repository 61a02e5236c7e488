// Tests of animation curves: segment polynomials, wrap modes, the segment caches and key edits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Foundation/Math/AnimationCurve.h"

namespace
{
// Checks animation curves by comparing the cached evaluators, Evaluate and EvaluateClamped, with
// hand-worked values or with EvaluateUncached on the same keys. Many tests turn on the caches: a
// curve is evaluated to fill them, then moved to another time or edited, and asked again, so that
// a stale segment shows as a wrong value. The last tests cover the growth of the key array and the
// vector and quaternion curves.
const float kInf = std::numeric_limits<float>::infinity();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}

AnimationCurve SmoothStep()
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f));
    curve.AddKey(Key(1.0f, 1.0f));
    return curve;
}

// Uneven keys with non-zero slopes, so that a wrong segment or offset shows in the value.
AnimationCurve Uneven(CurveWrapMode pre, CurveWrapMode post)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 1.0f, 0.0f, 2.0f));
    curve.AddKey(Key(0.4f, -0.5f, -1.0f, 3.0f));
    curve.AddKey(Key(0.9f, 0.25f, 0.5f, -2.0f));
    curve.AddKey(Key(1.5f, 2.0f, 1.0f, 0.0f));
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}
}

TEST(AnimationCurve, SmoothStepSegment)
{
    AnimationCurve curve = SmoothStep();
    const struct { float t, expected; } cases[] = {{0.0f, 0.0f}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(curve.Evaluate(c.t), c.expected) << c.t;
        EXPECT_FLOAT_EQ(curve.EvaluateClamped(c.t), c.expected) << c.t;
        EXPECT_FLOAT_EQ(curve.EvaluateUncached(c.t), c.expected) << c.t;
    }
    EXPECT_FLOAT_EQ(curve.EvaluateClamped(1.0f), 1.0f);
}

TEST(AnimationCurve, InfiniteSlopeStepsTheSegment)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f, 0.0f, kInf));
    curve.AddKey(Key(1.0f, 1.0f));
    // The infinite out slope holds the left value up to the next key; a smooth segment would
    // already be at about 0.9997 here.
    EXPECT_EQ(curve.Evaluate(0.99f), 0.0f);
    EXPECT_EQ(curve.EvaluateUncached(0.99f), 0.0f);

    AnimationCurve arriving;
    arriving.AddKey(Key(0.0f, 3.0f));
    // An infinite in slope on the right key steps the segment too: halfway the value is still 3,
    // where a smooth blend gives 2.
    arriving.AddKey(Key(1.0f, 1.0f, kInf, 0.0f));
    EXPECT_EQ(arriving.EvaluateClamped(0.5f), 3.0f);
    EXPECT_EQ(arriving.EvaluateClamped(1.0f), 1.0f);
}

TEST(AnimationCurve, WrapModesOutsideTheKeys)
{
    const float inside25 = SmoothStep().EvaluateUncached(0.25f);
    const float inside75 = SmoothStep().EvaluateUncached(0.75f);
    // Modes are raw integers so that an unknown one, 7, can be tried. The results show 2 clamping,
    // 1 repeating and 0 mirroring: 1.25 repeats as 0.25 but mirrors as 2 - 1.25 = 0.75.
    const struct { int32_t pre, post; float t, expected; } cases[] = {
        {2, 2, 5.0f, 1.0f},
        {2, 2, -3.0f, 0.0f},
        {2, 1, 1.25f, inside25},
        {2, 1, 3.25f, inside25},
        {2, 0, 1.25f, inside75},
        {2, 0, 2.25f, inside25},
        {2, 1, 1.0f, 0.0f}, // repeating: the last key's time starts the next copy
        {2, 0, 1.0f, 1.0f},
        {1, 2, -0.75f, inside25},
        {0, 2, -0.25f, inside25},
        {0, 2, -1.25f, inside75},
        {2, 7, 1.25f, inside25}, // unknown modes repeat
        {7, 2, -0.75f, inside25},
    };
    for (const auto& c : cases)
    {
        AnimationCurve curve = SmoothStep();
        curve.SetPreInfinity(c.pre);
        curve.SetPostInfinity(c.post);
        EXPECT_NEAR(curve.Evaluate(c.t), c.expected, 1e-5f) << c.pre << " " << c.post << " t=" << c.t;
    }
}

TEST(AnimationCurve, ClampedCacheBeforeFirstKeyReachesBack)
{
    AnimationCurve curve = SmoothStep();
    EXPECT_EQ(curve.Evaluate(-3.0f), 0.0f);
    // The cached constant segment starts 1000 before the requested time, -3 - 1000 = -1003, and
    // ends at the first key.
    EXPECT_FLOAT_EQ(curve.GetCache().time, -1003.0f);
    EXPECT_FLOAT_EQ(curve.GetCache().timeEnd, 0.0f);

    EXPECT_EQ(curve.Evaluate(5.0f), 1.0f);
    EXPECT_EQ(curve.GetCache().time, 1.0f);
    EXPECT_EQ(curve.GetCache().timeEnd, kInf);
}

TEST(AnimationCurve, CachedEvaluationMatchesUncachedInBothDirections)
{
    const CurveWrapMode modes[] = {CurveWrapMode::PingPong, CurveWrapMode::Repeat, CurveWrapMode::Clamp};
    for (CurveWrapMode pre : modes)
        for (CurveWrapMode post : modes)
        {
            AnimationCurve curve = Uneven(pre, post);
            const AnimationCurve reference = Uneven(pre, post);
            for (int i = 0; i <= 700; ++i)
            {
                // The sweep runs from -3.1 to about 6.49, more than two curve lengths of 1.5
                // before the keys and three after them.
                const float t = -3.1f + i * 0.0137f;
                EXPECT_NEAR(curve.Evaluate(t), reference.EvaluateUncached(t), 2e-4f) << int(pre) << int(post) << " t=" << t;
            }
            // Going backwards leaves a cached segment through its start, which a check of the
            // segment's end time alone would miss.
            for (int i = 700; i >= 0; --i)
            {
                const float t = -3.1f + i * 0.0137f;
                EXPECT_NEAR(curve.Evaluate(t), reference.EvaluateUncached(t), 2e-4f) << int(pre) << int(post) << " t=" << t;
                // EvaluateClamped does not wrap, so it is compared inside the keys. No step lands
                // on 1.5 itself (i = 335 gives about 1.4895, 336 about 1.5032), where a repeating
                // curve starts over but the clamped one gives the last key.
                if (t >= 0.0f && t <= 1.5f)
                {
                    EXPECT_NEAR(curve.EvaluateClamped(t), reference.EvaluateUncached(t), 2e-4f) << " t=" << t;
                }
            }
        }
}

TEST(AnimationCurve, SegmentSearchJumpsAnywhere)
{
    AnimationCurve curve;
    for (int i = 0; i < 64; ++i)
        curve.AddKey(Key(float(i), float(i % 5), 0.5f, -0.5f));
    const AnimationCurve reference = curve;
    const float times[] = {0.5f, 63.0f, 31.2f, 30.9f, 2.0f, 62.5f, 1.0f, 40.0f, 39.99f, 36.5f, 0.0f};
    for (float t : times)
    {
        EXPECT_NEAR(curve.EvaluateClamped(t), reference.EvaluateUncached(t), 1e-5f) << t;
        // Close to a key the wrong neighbouring segment can give almost the same value, so the
        // start of the cached segment is checked as well.
        EXPECT_LE(curve.GetClampCache().time, t);
    }
}

TEST(AnimationCurve, SingleAndEmptyCurves)
{
    AnimationCurve single;
    single.AddKey(Key(2.0f, 7.0f));
    for (float t : {-kInf, -5.0f, 2.0f, 9.0f, kInf})
    {
        EXPECT_EQ(single.Evaluate(t), 7.0f);
        EXPECT_EQ(single.EvaluateClamped(t), 7.0f);
        EXPECT_EQ(single.EvaluateUncached(t), 7.0f);
    }
    single.SetPostInfinity(CurveWrapMode::PingPong);
    EXPECT_EQ(single.WrapEvaluationTime(5.0f), 2.0f);

    AnimationCurve empty;
    EXPECT_EQ(empty.Evaluate(1.0f), 0.0f);
    EXPECT_EQ(empty.EvaluateClamped(1.0f), 0.0f);
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);
    EXPECT_EQ(empty.GetPreInfinity(), int32_t(CurveWrapMode::Clamp));
    EXPECT_EQ(empty.GetPostInfinity(), int32_t(CurveWrapMode::Clamp));
}

TEST(AnimationCurve, KeysAtOneTimeWrapWithoutDividingByZero)
{
    // Assign takes keys as given, so two may share a time.
    const Keyframe keys[] = {Key(1.0f, 3.0f), Key(1.0f, 5.0f)};
    for (CurveWrapMode mode : {CurveWrapMode::Repeat, CurveWrapMode::PingPong})
    {
        AnimationCurve curve;
        curve.Assign(keys, keys + 2);
        curve.SetPreInfinity(mode);
        curve.SetPostInfinity(mode);
        for (float t : {-3.0f, 4.0f})
        {
            // The range from 1 to 1 has zero length, and a remainder by zero would be NaN; times
            // on both sides must come back as 1.
            EXPECT_EQ(curve.WrapEvaluationTime(t), 1.0f);
            EXPECT_TRUE(std::isfinite(curve.Evaluate(t)));
            EXPECT_TRUE(std::isfinite(curve.EvaluateUncached(t)));
        }
    }
}

TEST(AnimationCurve, KeysCloseTogetherUseTheShortestSegment)
{
    AnimationCurve curve;
    curve.AddKey(Key(0.0f, 0.0f));
    curve.AddKey(Key(0.00001f, 1.0f));
    AnimationCurve::Cache cache;
    curve.BuildSegmentCache(cache, 0, 1, 0.0f);
    // Built over dx = 0.0001, not the true 0.00001: c0 = -2/dx^3, c1 = 3/dx^2.
    EXPECT_NEAR(cache.coeff[0] / -2e12f, 1.0f, 1e-3f);
    // Dividing by the expected value makes the tolerance relative. 3 / 0.0001² is 3e8, while the
    // true spacing would give 3e10.
    EXPECT_NEAR(cache.coeff[1] / 3e8f, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cache.timeEnd, 0.00001f);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(0.000005f)));
}

TEST(AnimationCurve, AddKeyKeepsTimeOrderAndRefusesDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(curve.AddKey(Key(1.0f, 1.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(0.0f, 0.0f)), 0);
    EXPECT_EQ(curve.AddKey(Key(0.5f, 4.0f)), 1);
    EXPECT_EQ(curve.AddKey(Key(2.0f, 2.0f)), 3);
    EXPECT_EQ(curve.AddKey(Key(0.5f, 9.0f)), -1);
    ASSERT_EQ(curve.GetKeyCount(), 4);
    const float times[] = {0.0f, 0.5f, 1.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve.GetKey(i).time, times[i]);
    EXPECT_EQ(curve.GetKey(1).value, 4.0f);
    EXPECT_EQ(curve.GetKeys().label(), MemoryLabel::Animation);
}

TEST(AnimationCurve, EditsInvalidateTheCaches)
{
    AnimationCurve curve = SmoothStep();
    // Both caches must hold the old segment before the edit, otherwise the checks after it would
    // pass without any invalidation.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamped(0.5f), 0.5f);

    curve.AddKey(Key(0.5f, 3.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(curve.EvaluateClamped(0.5f), 3.0f);

    // The range is half open: 1 to 2 removes index 1 alone, which restores the smooth step.
    curve.RemoveKeys(1, 2);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);

    curve.ScaleTimeAxis(2.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(curve.GetRange().second, 2.0f);

    // The keys now end at 2. Clamped, 2.5 gives the constant after the end; once repeating, it
    // must become 2.5 - 2 = 0.5, so a change of mode has to drop the cache as well.
    curve.SetPostInfinity(CurveWrapMode::Clamp);
    EXPECT_EQ(curve.Evaluate(2.5f), 1.0f);
    curve.SetPostInfinity(CurveWrapMode::Repeat);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.5f), curve.EvaluateUncached(0.5f));

    AnimationCurve replaced;
    replaced.Evaluate(0.5f);
    replaced.Assign(curve.GetKeys().begin(), curve.GetKeys().end());
    EXPECT_FLOAT_EQ(replaced.Evaluate(1.0f), 0.5f);
}

TEST(AnimationCurve, ScaleTimeAxisKeepsSlopeShape)
{
    AnimationCurve curve = Uneven(CurveWrapMode::Clamp, CurveWrapMode::Clamp);
    const AnimationCurve original = curve;
    // Stretching time by 2.5 means that slopes must shrink by the same factor, 2 becoming 0.8, or
    // the shape between the keys would change. The samples below reach each of the three segments.
    curve.ScaleTimeAxis(2.5f);
    for (float t : {0.1f, 0.3f, 0.7f, 1.2f})
        EXPECT_NEAR(curve.Evaluate(t * 2.5f), original.EvaluateUncached(t), 1e-5f) << t;
}

TEST(AnimationCurve, BadEditsLeaveTheKeys)
{
    AnimationCurve curve = SmoothStep();
    // Zero would merge the keys, a negative factor would reverse their order, and infinity or NaN
    // would ruin the times, so each is ignored.
    for (float factor : {0.0f, -1.0f, kInf, std::numeric_limits<float>::quiet_NaN()})
        curve.ScaleTimeAxis(factor);
    // A range that runs outside the keys is refused whole, not trimmed: trimming 1 to 5 would have
    // removed the second key.
    curve.RemoveKeys(1, 5);
    curve.RemoveKeys(-1, 1);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 0.5f);
}

TEST(KeyframeArrayInsert, GrowsToTwiceOrTheNewSizeAndAcceptsItsOwnKeys)
{
    dynamic_array<Keyframe> keys(MemoryLabel::Animation);
    keys.reserve(2);
    const Keyframe two[2] = {Key(1.0f, 1.0f), Key(3.0f, 3.0f)};
    KeyframeArrayInsert(keys, 0, two, 2);
    EXPECT_EQ(keys.capacity(), 2u);

    const Keyframe middle = Key(2.0f, 2.0f);
    // Three keys exceed the capacity of 2, so it doubles to 4. The later insert of six needs 9,
    // more than twice 4, and gets exactly 9.
    Keyframe* inserted = KeyframeArrayInsert(keys, 1, &middle, 1);
    EXPECT_EQ(keys.capacity(), 4u);
    EXPECT_EQ(inserted, keys.data() + 1);

    Keyframe many[6];
    for (int i = 0; i < 6; ++i)
        many[i] = Key(10.0f + i, 0.0f);
    KeyframeArrayInsert(keys, 3, many, 6);
    EXPECT_EQ(keys.capacity(), 9u);

    // Insert a copy of the array's own first key at its front.
    KeyframeArrayInsert(keys, 0, keys.data(), 1);
    // The array was full at 9, so this insert had to grow the storage that its source pointed
    // into; the key must be read before the old block goes.
    ASSERT_EQ(keys.size(), 10u);
    const float times[] = {1, 1, 2, 3, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(keys[i].time, times[i]) << i;
}

TEST(AnimationCurveVector3, SteppedComponentHoldsWhileOthersInterpolate)
{
    AnimationCurveVector3 curve;
    AnimationCurveVector3::Keyframe left(0.0f, Vector3f(0.0f, 5.0f, 0.0f));
    // The infinite slope is on y alone, so y holds 5 while x and z follow the smooth step, 0.15625
    // times 1 and 2.
    left.outSlope = Vector3f(0.0f, kInf, 0.0f);
    AnimationCurveVector3::Keyframe right(1.0f, Vector3f(1.0f, 9.0f, 2.0f));
    curve.AddKey(left);
    curve.AddKey(right);

    const Vector3f mid = curve.EvaluateClamped(0.25f);
    EXPECT_FLOAT_EQ(mid.x, 0.15625f);
    EXPECT_FLOAT_EQ(mid.y, 5.0f);
    EXPECT_FLOAT_EQ(mid.z, 0.3125f);

    const Vector3f after = curve.EvaluateClamped(4.0f);
    EXPECT_EQ(after, Vector3f(1.0f, 9.0f, 2.0f));
    const Vector3f before = curve.EvaluateClamped(-4.0f);
    EXPECT_EQ(before, Vector3f(0.0f, 5.0f, 0.0f));
}

TEST(AnimationCurveQuaternion, OneInfiniteComponentStepsTheRotation)
{
    const float h = 0.70710677f;
    AnimationCurveQuaternion curve;
    AnimationCurveQuaternion::Keyframe left(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    AnimationCurveQuaternion::Keyframe right(1.0f, Quaternionf(0.0f, h, 0.0f, h));
    curve.AddKey(left);
    curve.AddKey(right);

    // Smooth: each component follows the smooth step, and the result is left unnormalised.
    const Quaternionf mid = curve.EvaluateClamped(0.5f);
    EXPECT_FLOAT_EQ(mid.y, 0.5f * h);
    EXPECT_FLOAT_EQ(mid.w, 1.0f + 0.5f * (h - 1.0f));
    // The squared length is about 0.125 + 0.729 = 0.854, so a caller that needs a unit rotation
    // has to normalise.
    EXPECT_LT(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 0.99f);

    AnimationCurveQuaternion stepped;
    // z is 0 in both keys, yet its infinite slope holds the whole rotation; stepping one component
    // alone would mix two rotations.
    left.outSlope = Quaternionf(0.0f, 0.0f, kInf, 0.0f);
    stepped.AddKey(left);
    stepped.AddKey(right);
    EXPECT_EQ(stepped.EvaluateClamped(0.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(stepped.EvaluateClamped(1.0f), Quaternionf(0.0f, h, 0.0f, h));
}

TEST(AnimationCurveQuaternion, EmptyCurveGivesTheIdentity)
{
    AnimationCurveQuaternion rotations;
    // A quaternion of zeros would not be a rotation, so w is 1 here, while the vector curve falls
    // back to zero.
    EXPECT_EQ(rotations.EvaluateClamped(0.5f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    AnimationCurveVector3 positions;
    EXPECT_EQ(positions.EvaluateClamped(0.5f), Vector3f(0.0f, 0.0f, 0.0f));
}
