// Animation curves: sorted keys joined by cubic Hermite segments, evaluated through a one-segment cache.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Keyframe.h"

// Behaviour of a curve before its first and after its last key. Any other stored value repeats.
enum class CurveWrapMode : int32_t
{
    PingPong = 0,
    Repeat = 1,
    Clamp = 2,
};

template<typename T>
class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef dynamic_array<Keyframe> KeyframeContainer;
    typedef CurveValueTraits<T> Traits;

    // The polynomial of the segment evaluated last, in (t - time); covers [time, timeEnd).
    struct Cache
    {
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4]; // cubic, quadratic, linear, constant

        Cache() { Invalidate(); }
        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
            timeEnd = -std::numeric_limits<float>::infinity();
            for (int i = 0; i < 4; ++i)
                coeff[i] = CurveZeroValue<T>();
        }
    };

    AnimationCurveTpl() : m_Curve(MemoryLabel::Animation) {}

    void InvalidateCaches()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    // (first key time, last key time); (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    // Wrapping evaluation by the pre- and post-infinity modes; 0 for an empty curve.
    T Evaluate(float t)
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        if (m_Cache.time <= t && t < m_Cache.timeEnd)
            return EvaluateCache(m_Cache, t);
        return EvaluateMissed(t);
    }

    // Clamped evaluation; an empty curve gives 0 (the identity for rotations).
    T EvaluateClamped(float t)
    {
        if (m_Curve.size() == 1)
            return m_Curve[0].value;
        if (m_ClampCache.time <= t && t < m_ClampCache.timeEnd)
            return EvaluateCache(m_ClampCache, t);
        return EvaluateClampedMissed(t);
    }

    // Evaluates outside any cache: wraps the time, then the Hermite segment.
    T EvaluateUncached(float t) const;
    float WrapEvaluationTime(float t) const;

    // Inserts in time order; -1 when a key with exactly this time exists.
    int AddKey(const Keyframe& key);
    // Removes the keys [first, last).
    void RemoveKeys(int first, int last);
    // Stretches the curve in time by factor without changing its shape.
    void ScaleTimeAxis(float factor);
    // Replaces all keys by a copy of [first, last), which must be sorted with unique times.
    void Assign(const Keyframe* first, const Keyframe* last);

    void LocateSegment(const Cache& cache, float t, int& lhs, int& rhs) const;
    void BuildSegmentCache(Cache& cache, int lhs, int rhs, float timeOffset) const;

    static T EvaluateCache(const Cache& cache, float t)
    {
        const float dt = t - cache.time;
        T result;
        for (int c = 0; c < Traits::kComponentCount; ++c)
        {
            const float c0 = Traits::Get(cache.coeff[0], c);
            const float c1 = Traits::Get(cache.coeff[1], c);
            const float c2 = Traits::Get(cache.coeff[2], c);
            const float c3 = Traits::Get(cache.coeff[3], c);
            Traits::Set(result, c, c3 + dt * (c2 + dt * (dt * c0 + c1)));
        }
        return result;
    }

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const { return m_Curve[index]; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }
    // Direct access for bulk edits; the caller keeps the keys sorted and calls InvalidateCaches.
    KeyframeContainer& GetKeys() { return m_Curve; }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; InvalidateCaches(); }
    void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; InvalidateCaches(); }
    void SetPreInfinity(CurveWrapMode mode) { SetPreInfinity(static_cast<int32_t>(mode)); }
    void SetPostInfinity(CurveWrapMode mode) { SetPostInfinity(static_cast<int32_t>(mode)); }

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    T EvaluateMissed(float t);
    T EvaluateClampedMissed(float t);
    static void SetConstantCache(Cache& cache, float start, float end, const T& value);

    // Fields in stored order; the caches are never stored.
    Cache m_Cache;
    Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int32_t m_PreInfinity = static_cast<int32_t>(CurveWrapMode::Clamp);
    int32_t m_PostInfinity = static_cast<int32_t>(CurveWrapMode::Clamp);
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVector3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuaternion;
