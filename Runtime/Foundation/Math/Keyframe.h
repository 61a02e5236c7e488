// Curve keys: one key record per value type, the per-component access curves use, and key insertion.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Component access for the value types a curve can hold. Curves work component by component;
// kStepAllComponents says whether one infinite slope steps the whole value or only its own component;
// EmptyCurveValue is what a curve without keys evaluates to.
template<typename T>
struct CurveValueTraits;

template<>
struct CurveValueTraits<float>
{
    static constexpr int kComponentCount = 1;
    static constexpr bool kStepAllComponents = false;
    static float Get(const float& value, int) { return value; }
    static void Set(float& value, int, float component) { value = component; }
    static float EmptyCurveValue() { return 0.0f; }
};

template<>
struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponentCount = 3;
    static constexpr bool kStepAllComponents = false;
    static float Get(const Vector3f& value, int c) { return value[c]; }
    static void Set(Vector3f& value, int c, float component) { value[c] = component; }
    static Vector3f EmptyCurveValue() { return Vector3f(0.0f, 0.0f, 0.0f); }
};

// A rotation is stepped as a whole: stepping some components alone would not be a rotation.
template<>
struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponentCount = 4;
    static constexpr bool kStepAllComponents = true;
    static float Get(const Quaternionf& value, int c) { return value[c]; }
    static void Set(Quaternionf& value, int c, float component) { value[c] = component; }
    static Quaternionf EmptyCurveValue() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

template<typename T>
inline T CurveZeroValue()
{
    T value;
    for (int c = 0; c < CurveValueTraits<T>::kComponentCount; ++c)
        CurveValueTraits<T>::Set(value, c, 0.0f);
    return value;
}

// A key: time, value and the slopes arriving at and leaving it. A slope of +infinity marks a stepped segment.
template<typename T>
struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    KeyframeTpl() : time(0.0f), value(CurveZeroValue<T>()), inSlope(CurveZeroValue<T>()), outSlope(CurveZeroValue<T>()) {}
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(CurveZeroValue<T>()), outSlope(CurveZeroValue<T>()) {}
};

typedef KeyframeTpl<float> Keyframe;

static_assert(sizeof(Keyframe) == 16, "the stored key is four floats");

// Inserts count keys before position; capacity grows to the larger of twice the old capacity and the
// new size. Returns the first inserted slot.
template<typename Key>
Key* KeyframeArrayInsert(dynamic_array<Key>& keys, uint64_t position, const Key* inserted, uint64_t count)
{
    if (inserted >= keys.begin() && inserted < keys.end())
    {
        // The source lies inside the array that is about to move.
        dynamic_array<Key> copy(MemoryLabel::TempAlloc);
        copy.assign(inserted, inserted + count);
        return KeyframeArrayInsert(keys, position, copy.data(), count);
    }
    const uint64_t oldSize = keys.size();
    const uint64_t newSize = oldSize + count;
    if (newSize > keys.capacity())
        keys.reserve(keys.capacity() * 2 > newSize ? keys.capacity() * 2 : newSize);
    keys.resize_uninitialized(newSize);
    if (oldSize > position)
        memmove(static_cast<void*>(keys.data() + position + count), keys.data() + position, (oldSize - position) * sizeof(Key));
    memcpy(static_cast<void*>(keys.data() + position), inserted, count * sizeof(Key));
    return keys.data() + position;
}
