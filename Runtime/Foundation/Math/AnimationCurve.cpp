// Animation curves: segment search, segment polynomials, wrap modes and key edits.
#include "Runtime/Foundation/Math/AnimationCurve.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Evaluates curves by keeping the polynomial of one segment in a cache and rebuilding it on a
// miss. A missed time is wrapped into the key range, LocateSegment finds the keys around it, and
// BuildSegmentCache derives the coefficients that EvaluateCache applies. Modes that are neither
// clamp nor repeat are computed straight from the keys outside the range. The searches need keys
// sorted by time, and key edits invalidate both caches because these hold values copied from the
// keys.
const float kInfinity = std::numeric_limits<float>::infinity();

// Shortest segment a polynomial is built over; keeps 1/dx^3 finite for keys very close together.
const float kMinSegmentLength = 0.0001f;

// How far back a clamped cache before the first key reaches.
const float kClampCacheLeadIn = 1000.0f;

// Keys that share one time leave no span to wrap over: every time maps to the first key.
float RepeatTime(float t, float first, float span)
{
    if (!(span > 0.0f))
        return first;
    const float d = t - first;
    // floor rounds down, so times before the first key wrap as well. With first 1 and span 2, t =
    // 6 gives 1 + (5 - 4) = 2, and t = 0 gives 1 + (-1 + 2) = 2.
    return first + (d - span * std::floor(d / span));
}

float PingPongTime(float t, float first, float span)
{
    if (!(span > 0.0f))
        return first;
    const float d = t - first;
    // The pattern repeats every two spans, forwards and then backwards. With first 0 and span 2, t
    // = 3 gives x = 3 and the result 2 - |3 - 2| = 1.
    const float x = d - 2.0f * span * std::floor(d / (2.0f * span));
    return first + (span - std::fabs(x - span));
}

// Bit c is set when component c of the segment holds its left value: an infinite slope on either side
// steps it, and a kind that steps as a whole steps every component at once.
template<typename Traits, typename Key>
unsigned SteppedComponents(const Key& left, const Key& right)
{
    unsigned mask = 0;
    for (int c = 0; c < Traits::kComponentCount; ++c)
        if (Traits::Get(left.outSlope, c) == kInfinity || Traits::Get(right.inSlope, c) == kInfinity)
            mask |= 1u << c;
    // With four components, one stepped component turns the mask into 15.
    if (Traits::kStepAllComponents && mask != 0)
        mask = (1u << Traits::kComponentCount) - 1;
    return mask;
}
}

template<typename T>
std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range contains no time, so a test of t against it fails for an empty curve.
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

// With the higher coefficients at zero, EvaluateCache returns value wherever t lies in the
// interval, so start and end only decide which times hit.
template<typename T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value)
{
    cache.index = 0;
    cache.time = start;
    cache.timeEnd = end;
    cache.coeff[0] = CurveZeroValue<T>();
    cache.coeff[1] = CurveZeroValue<T>();
    cache.coeff[2] = CurveZeroValue<T>();
    cache.coeff[3] = value;
}

template<typename T>
T AnimationCurveTpl<T>::EvaluateMissed(float t)
{
    if (m_Curve.empty())
        return Traits::EmptyCurveValue();

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float span = last - first;
    float wrapped;

    // The last key's own time belongs here because cached segments exclude their end. Under repeat
    // it therefore wraps to the first key.
    if (t >= last)
    {
        if (m_PostInfinity == static_cast<int32_t>(CurveWrapMode::Clamp))
        {
            SetConstantCache(m_Cache, last, kInfinity, m_Curve.back().value);
            return EvaluateCache(m_Cache, t);
        }
        // A cache can shift a segment in time but not mirror it, so ping-pong is evaluated from
        // the keys on each call.
        if (m_PostInfinity != static_cast<int32_t>(CurveWrapMode::Repeat))
            return EvaluateUncached(t);
        wrapped = RepeatTime(t, first, span);
        // Rounding may leave the repeated time a hair outside the range.
        if (wrapped < first)
            wrapped = first;
        else if (wrapped > last)
            wrapped = last;
    }
    else if (t < first)
    {
        if (m_PreInfinity == static_cast<int32_t>(CurveWrapMode::Clamp))
        {
            // The interval starts well before t so that times somewhat earlier, as in backward
            // playback, hit it too.
            SetConstantCache(m_Cache, t - kClampCacheLeadIn, first, m_Curve.front().value);
            return EvaluateCache(m_Cache, t);
        }
        if (m_PreInfinity != static_cast<int32_t>(CurveWrapMode::Repeat))
            return EvaluateUncached(t);
        wrapped = RepeatTime(t, first, span);
    }
    else
    {
        int lhs, rhs;
        LocateSegment(m_Cache, t, lhs, rhs);
        BuildSegmentCache(m_Cache, lhs, rhs, 0.0f);
        return EvaluateCache(m_Cache, t);
    }

    // Cache the repeated copy of the segment that holds t, so that the next times hit it.
    int lhs, rhs;
    LocateSegment(m_Cache, wrapped, lhs, rhs);
    // The offset moves the segment to the repetition that holds t. With keys at 0 and 2, t = 5
    // wraps to 1, the offset is 4 and the cache covers [4, 6).
    BuildSegmentCache(m_Cache, lhs, rhs, t - wrapped);
    return EvaluateCache(m_Cache, t);
}

// Ignores the wrap modes and fills only m_ClampCache, so mixing both kinds of evaluation does not
// evict the other's segment.
template<typename T>
T AnimationCurveTpl<T>::EvaluateClampedMissed(float t)
{
    if (m_Curve.empty())
        return Traits::EmptyCurveValue();

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // A time equal to last takes the final branch, where both keys are the last one and its value
    // results.
    if (t > last)
        SetConstantCache(m_ClampCache, last, kInfinity, m_Curve.back().value);
    else if (t < first)
        SetConstantCache(m_ClampCache, t - kClampCacheLeadIn, first, m_Curve.front().value);
    else
    {
        int lhs, rhs;
        LocateSegment(m_ClampCache, t, lhs, rhs);
        BuildSegmentCache(m_ClampCache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(m_ClampCache, t);
}

// Needs at least one key. Inside the range it yields neighbours with left time <= t < right time;
// before the first key both indices are 0, and from the last key on both are n - 1. The cached
// index is only a hint, and the full search takes over when it does not help.
template<typename T>
void AnimationCurveTpl<T>::LocateSegment(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    int i = cache.index;

    // Sequential playback moves at most a few keys between evaluations: look there first.
    if (i != -1 && i < n)
    {
        if (t > m_Curve[i].time)
        {
            // From index 4 this tests keys 5, 6 and 7, so it finds the segments starting at 4, 5
            // or 6.
            for (int j = 0; j < 3; ++j)
            {
                const int c = i + j + 1;
                if (c < n && t < m_Curve[c].time)
                {
                    lhs = i + j;
                    rhs = c < n - 1 ? c : n - 1;
                    return;
                }
            }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
            {
                if (i >= 0 && t >= m_Curve[i].time)
                {
                    lhs = i;
                    rhs = i + 1 < n - 1 ? i + 1 : n - 1;
                    return;
                }
                --i;
            }
        }
    }

    // First key later than t.
    int low = 0;
    int count = n;
    while (count > 0)
    {
        const int half = count / 2;
        // Equal times move right, so a time exactly on a key starts that key's segment. For times
        // 0, 1, 2, 3 and t = 1, low ends at 2, giving keys 1 and 2.
        if (m_Curve[low + half].time <= t)
        {
            low += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    lhs = low - 1;
    rhs = low < n - 1 ? low : n - 1;
    if (lhs < 0)
        lhs = 0;
}

template<typename T>
void AnimationCurveTpl<T>::BuildSegmentCache(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];

    cache.index = lhs;
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    float dx = right.time - left.time;
    // Only the coefficients use the lengthened dx; timeEnd keeps the real key time.
    if (dx < kMinSegmentLength)
        dx = kMinSegmentLength;
    const float invDx2 = 1.0f / (dx * dx);

    const unsigned stepped = SteppedComponents<Traits>(left, right);
    for (int c = 0; c < Traits::kComponentCount; ++c)
    {
        const float m1 = Traits::Get(left.outSlope, c);
        const float m2 = Traits::Get(right.inSlope, c);
        const float value = Traits::Get(left.value, c);
        // Keeps infinite slopes out of the arithmetic below; zero coefficients hold the left value
        // across the segment.
        if ((stepped >> c) & 1u)
        {
            Traits::Set(cache.coeff[0], c, 0.0f);
            Traits::Set(cache.coeff[1], c, 0.0f);
            Traits::Set(cache.coeff[2], c, 0.0f);
        }
        else
        {
            const float dy = Traits::Get(right.value, c) - value;
            // The coefficients match value and slope at both keys. For dx = 2, values 0 and 4 and
            // flat slopes they are -1, 3 and 0, and dt = 2 gives -8 + 12 = 4.
            Traits::Set(cache.coeff[0], c, invDx2 * (dx * m1 + dx * m2 - 2.0f * dy) / dx);
            Traits::Set(cache.coeff[1], c, invDx2 * (3.0f * dy - 2.0f * dx * m1 - dx * m2));
            Traits::Set(cache.coeff[2], c, m1);
        }
        Traits::Set(cache.coeff[3], c, value);
    }
}

template<typename T>
float AnimationCurveTpl<T>::WrapEvaluationTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float span = last - first;
    // Both ends count as inside, so the last key's time is returned unchanged here even under
    // repeat.
    if (t < first || t > last)
    {
        // A single key has no span to repeat over.
        if (span <= 0.0f)
            return first;
        const int32_t mode = t < first ? m_PreInfinity : m_PostInfinity;
        if (mode == static_cast<int32_t>(CurveWrapMode::Clamp))
            return t < first ? first : last;
        if (mode == static_cast<int32_t>(CurveWrapMode::PingPong))
            return PingPongTime(t, first, span);
        return RepeatTime(t, first, span);
    }
    return t;
}

template<typename T>
T AnimationCurveTpl<T>::EvaluateUncached(float t) const
{
    if (m_Curve.empty())
        return Traits::EmptyCurveValue();
    if (m_Curve.size() == 1)
        return m_Curve[0].value;

    const float w = WrapEvaluationTime(t);
    int lhs, rhs;
    // Only the index of m_Cache is read, as a starting point for the search; the cache itself
    // stays unchanged.
    LocateSegment(m_Cache, w, lhs, rhs);
    const Keyframe& left = m_Curve[lhs];
    const Keyframe& right = m_Curve[rhs];

    const float dx = right.time - left.time;
    // dx is 0 when both indices name the last key; s = 0 then yields its value without a division
    // by zero.
    const float s = dx != 0.0f ? (w - left.time) / dx : 0.0f;
    const float s2 = s * s;
    const float s3 = s2 * s;
    // The Hermite weights: at s = 0 only h00 is 1 and at s = 1 only h01 is 1, the others being 0,
    // so the curve passes through both keys.
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h11 = s3 - s2;

    const unsigned stepped = SteppedComponents<Traits>(left, right);
    T result;
    for (int c = 0; c < Traits::kComponentCount; ++c)
    {
        const float m1 = Traits::Get(left.outSlope, c);
        const float m2 = Traits::Get(right.inSlope, c);
        const float l = Traits::Get(left.value, c);
        if ((stepped >> c) & 1u)
        {
            Traits::Set(result, c, l);
            continue;
        }
        // Slopes are per unit of time while s runs from 0 to 1, so they are scaled by the segment
        // length.
        const float t1 = dx != 0.0f ? dx * m1 : 0.0f;
        const float t2 = dx != 0.0f ? dx * m2 : 0.0f;
        Traits::Set(result, c, l * h00 + t1 * h10 + t2 * h11 + Traits::Get(right.value, c) * h01);
    }
    return result;
}

template<typename T>
int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCaches();

    // First key whose time is not less than the new one.
    int low = 0;
    int count = static_cast<int>(m_Curve.size());
    while (count > 0)
    {
        const int half = count / 2;
        if (m_Curve[low + half].time < key.time)
        {
            low += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    // The search stops at the first time not less than the new one, so only this key can have an
    // equal time.
    if (low < static_cast<int>(m_Curve.size()) && m_Curve[low].time == key.time)
        return -1;
    // A failed insertion gives the same -1 as a duplicate time; otherwise the caller gets the new
    // key's index.
    if (!KeyframeArrayInsert(m_Curve, static_cast<uint64_t>(low), &key, 1))
        return -1;
    return low;
}

template<typename T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCaches();
    // first == last passes the check and removes nothing. A rejected range leaves the keys alone
    // and only costs a cache rebuild.
    if (first < 0 || last > static_cast<int>(m_Curve.size()) || first > last)
    {
        ErrorString("AnimationCurve::RemoveKeys: key range out of bounds");
        return;
    }
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template<typename T>
void AnimationCurveTpl<T>::ScaleTimeAxis(float factor)
{
    InvalidateCaches();
    // A zero, negative or non-finite factor would merge or reverse the keys.
    if (!(factor > 0.0f) || factor == kInfinity)
    {
        ErrorString("AnimationCurve::ScaleTimeAxis: the factor must be positive and finite");
        return;
    }
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        for (int c = 0; c < Traits::kComponentCount; ++c)
        {
            // Slopes are value per time, so they shrink as time stretches: factor 2 moves a key
            // from 3 to 6 and turns slope 4 into 2. Infinite slopes stay infinite, so steps remain
            // steps.
            Traits::Set(key.inSlope, c, Traits::Get(key.inSlope, c) / factor);
            Traits::Set(key.outSlope, c, Traits::Get(key.outSlope, c) / factor);
        }
    }
}

template<typename T>
void AnimationCurveTpl<T>::Assign(const Keyframe* first, const Keyframe* last)
{
    InvalidateCaches();
    // Order and uniqueness of the times are not checked here; the searches rely on the caller for
    // both.
    m_Curve.assign(first, last);
}

// The member bodies are visible only in this source file, so a curve of another value type needs
// its own line here to link.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
