// Script API: Vector2, Vector3 and Vector4, the script side's float vectors, with the bytes of the
// engine's Vector2f, Vector3f and Vector4f. Lengths of 1e-5 or less normalise to zero; == holds
// while the squared difference stays below 9.9999994e-11.
#pragma once

#include "Runtime/ScriptMath/Mathf.h"

namespace VeltoEngine
{
// Holds the script-side float vectors and the helpers they share for unboxing, index errors and
// text. Each struct keeps its floats in declaration order with nothing else, so FormatComponents
// can read them as an array starting at x. Normalising and Distance build on get_magnitude, which
// builds on get_sqrMagnitude. Equality has two forms: the operators test the squared difference
// against a tolerance, while Equals unboxes its argument and compares component by component.
// Slerp and OrthoNormalize hand their work to the engine through internal calls.
constexpr float kVectorNormalizeEpsilon = 1e-5f;
// Compared with a squared length, so it amounts to a distance of about 1e-5. A difference of
// 0.000005 in x squares to 2.5e-11 and counts as equal; 0.00002 squares to 4e-10 and does not.
constexpr float kVectorEqualityEpsilon = 9.99999944e-11f;

// A boxed value of the type T, else null.
template<typename T>
const T* UnboxedValueOf(const Ref<ManagedObject>& object)
{
    // The class must match exactly and nothing is converted: a boxed Vector3 passed to
    // Vector2::Equals yields null here, and so false there.
    if (!object || object->m_Class != ManagedClassOf<T>())
        return nullptr;
    // No copy is made here; the Equals methods read through the pointer at once and do not keep
    // it.
    return static_cast<const T*>(ManagedUnbox(object.Get()));
}

// Being noreturn lets the get_Item methods end in this call without a return value after it.
[[noreturn]] inline void RaiseVectorIndex(const char* type)
{
    ManagedRaiseFormat("System", "IndexOutOfRangeException", "Invalid %s index!", type);
}

// Reads count consecutive floats from values and joins them as "(a, b, c)". Callers pass &x, so a
// member placed before or between the components would end up in the text.
inline Ref<ManagedString> FormatComponents(const float* values, int count, const char* format)
{
    char text[256] = "(";
    size_t length = 1;
    for (int i = 0; i < count; ++i)
    {
        char component[64];
        FormatFloat(component, sizeof(component), values[i], format);
        // snprintf returns the length the full text needs, not what it wrote, so length may pass
        // the end of the buffer here.
        length += size_t(snprintf(text + length, sizeof(text) - length, "%s%s", i ? ", " : "", component));
        // Without this clamp the next sizeof(text) - length would wrap round to a huge size. Four
        // components of 63 characters with three separators and the opening bracket come to 259,
        // more than the 256 bytes hold.
        if (length >= sizeof(text))
            length = sizeof(text) - 1;
    }
    // After a clamp only one byte is left, which takes the terminator, so a cut text has no
    // closing bracket.
    snprintf(text + length, sizeof(text) - length, ")");
    return ManagedStringNew(text);
}

// Declared early because a Vector2 constructor takes a Vector3 by reference; its body has to wait
// until Vector3 is complete.
struct Vector3;

struct Vector2
{
    float x, y;

    // Defaulted, so a plain "Vector2 v;" leaves x and y unset. Use get_zero where a known value is
    // needed.
    Vector2() = default;
    constexpr Vector2(float inX, float inY) : x(inX), y(inY) {}
    // Vector3 to Vector2: drops z.
    inline Vector2(const Vector3& v);

    float get_Item(int32_t index) const
    {
        if (index == 0) return x;
        if (index == 1) return y;
        RaiseVectorIndex("Vector2");
    }
    void set_Item(int32_t index, float value)
    {
        // A bad index raises with both components unchanged.
        if (index == 0) x = value;
        else if (index == 1) y = value;
        else RaiseVectorIndex("Vector2");
    }

    static Vector2 get_zero() { return {0, 0}; }
    static Vector2 get_one() { return {1, 1}; }
    static Vector2 get_up() { return {0, 1}; }
    static Vector2 get_left() { return {-1, 0}; }
    static Vector2 get_right() { return {1, 0}; }

    static Vector2 Scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
    static float Dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
    float get_sqrMagnitude() const { return x * x + y * y; }
    float SqrMagnitude() const { return get_sqrMagnitude(); }
    static float SqrMagnitude(const Vector2& a) { return a.get_sqrMagnitude(); }
    float get_magnitude() const { return Mathf::Sqrt(get_sqrMagnitude()); }
    static float Distance(const Vector2& a, const Vector2& b) { return Vector2(a.x - b.x, a.y - b.y).get_magnitude(); }
    void Normalize()
    {
        // Taken once before the divisions, since dividing x changes the length. (3, 4) has length
        // 5 and becomes (0.6, 0.8).
        const float m = get_magnitude();
        // A NaN length fails this test as well, so a vector with a NaN component becomes zero.
        if (m > kVectorNormalizeEpsilon)
        {
            x /= m;
            y /= m;
        }
        else
            *this = get_zero();
    }
    Vector2 get_normalized() const
    {
        Vector2 copy = *this;
        copy.Normalize();
        return copy;
    }
    static Vector2 Lerp(const Vector2& a, const Vector2& b, float t)
    {
        // Keeps the result between a and b: a t of 1.5 gives the same as 1, and a negative t gives
        // a.
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        // Null and boxes of another type compare unequal. The tolerance of operator== plays no
        // part here, so the two can disagree on nearly equal vectors.
        const Vector2* v = UnboxedValueOf<Vector2>(other);
        return v && FloatEquals(x, v->x) && FloatEquals(y, v->y);
    }
    // Without the shift every vector with x equal to y would hash to 0, and (1, 2) would collide
    // with (2, 1).
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2); }
    Ref<ManagedString> ToString() const { return FormatComponents(&x, 2, nullptr); }
};

inline Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(const Vector2& a) { return {-a.x, -a.y}; }
inline Vector2 operator*(const Vector2& a, float d) { return {a.x * d, a.y * d}; }
inline Vector2 operator*(float d, const Vector2& a) { return {a.x * d, a.y * d}; }
inline Vector2 operator/(const Vector2& a, float d) { return {a.x / d, a.y / d}; }
// The tolerance makes this relation non-transitive. With x at 0, 0.000008 and 0.000016, neighbours
// differ by 6.4e-11 squared and are equal, but the two ends differ by 2.56e-10 and are not.
inline bool operator==(const Vector2& a, const Vector2& b) { return (a - b).get_sqrMagnitude() < kVectorEqualityEpsilon; }
// A comparison of its own, so that NaN is neither equal nor unequal.
inline bool operator!=(const Vector2& a, const Vector2& b) { return (a - b).get_sqrMagnitude() >= kVectorEqualityEpsilon; }

struct Quaternion;

// Converts implicitly to and from Vector2, so a Vector3 that passes through a Vector2 comes back
// with z = 0.
struct Vector3
{
    float x, y, z;

    Vector3() = default;
    constexpr Vector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    constexpr Vector3(float inX, float inY) : x(inX), y(inY), z(0) {}
    // Vector2 to Vector3: z = 0.
    constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0) {}

    float get_Item(int32_t index) const
    {
        if (index == 0) return x;
        if (index == 1) return y;
        if (index == 2) return z;
        RaiseVectorIndex("Vector3");
    }
    void set_Item(int32_t index, float value)
    {
        if (index == 0) x = value;
        else if (index == 1) y = value;
        else if (index == 2) z = value;
        else RaiseVectorIndex("Vector3");
    }

    static Vector3 get_zero() { return {0, 0, 0}; }
    static Vector3 get_one() { return {1, 1, 1}; }
    static Vector3 get_forward() { return {0, 0, 1}; }
    static Vector3 get_back() { return {0, 0, -1}; }
    static Vector3 get_up() { return {0, 1, 0}; }
    static Vector3 get_down() { return {0, -1, 0}; }
    static Vector3 get_left() { return {-1, 0, 0}; }
    static Vector3 get_right() { return {1, 0, 0}; }

    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Order matters, as swapping the arguments negates the result. get_right() crossed with
    // get_up() gives (0, 0, 1), which is get_forward().
    static Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    float get_sqrMagnitude() const { return x * x + y * y + z * z; }
    static float SqrMagnitude(const Vector3& a) { return a.get_sqrMagnitude(); }
    float get_magnitude() const { return Mathf::Sqrt(get_sqrMagnitude()); }
    static float Magnitude(const Vector3& a) { return a.get_magnitude(); }
    static float Distance(const Vector3& a, const Vector3& b)
    {
        return Vector3(a.x - b.x, a.y - b.y, a.z - b.z).get_magnitude();
    }
    // The one place where Vector3 applies the length threshold; the instance Normalize,
    // get_normalized and Angle all go through it.
    static Vector3 Normalize(const Vector3& value)
    {
        const float m = value.get_magnitude();
        if (m > kVectorNormalizeEpsilon)
            return {value.x / m, value.y / m, value.z / m};
        return get_zero();
    }
    // The static overload returns a finished value before the assignment, so passing *this as its
    // own source does no harm.
    void Normalize() { *this = Normalize(*this); }
    Vector3 get_normalized() const { return Normalize(*this); }
    // In degrees, 0 to 180; against a zero vector 90.
    static float Angle(const Vector3& from, const Vector3& to)
    {
        // Rounding can put the dot product of two unit vectors just above 1, where acos would
        // return NaN, hence the clamp. (1, 0, 0) and (1, 1, 0) give about 0.7071, which is 45
        // degrees.
        return float(std::acos(Mathf::Clamp(Dot(Normalize(from), Normalize(to)), -1.0f, 1.0f))) * Mathf::Rad2Deg;
    }
    // A false comparison (equal or NaN) takes the second argument's component.
    static Vector3 Min(const Vector3& a, const Vector3& b)
    {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    // Works per component, so the result may be neither input: (1, 5, 0) and (3, 2, 0) give (3, 5,
    // 0). Ties and NaN fall to b, as in Min.
    static Vector3 Max(const Vector3& a, const Vector3& b)
    {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t)
    {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Slerp(const Vector3& a, const Vector3& b, float t)
    {
        // Constructed once, on the first call. The function pointer type and the signature string
        // have to describe the same parameters: two vectors by reference, then a float by value.
        static ManagedInternalCall<Vector3 (*)(const Vector3&, const Vector3&, float)> s_Call(
            "VeltoEngine.Vector3::INTERNAL_CALL_Slerp(VeltoEngine.Vector3&,VeltoEngine.Vector3&,System.Single)");
        return s_Call(a, b, t);
    }
    static void OrthoNormalize(Vector3& normal, Vector3& tangent)
    {
        // Both vectors go by non-const reference, so the engine can write its results straight
        // into the caller's variables.
        static ManagedInternalCall<void (*)(Vector3&, Vector3&)> s_Call(
            "VeltoEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize2(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
        s_Call(normal, tangent);
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        const Vector3* v = UnboxedValueOf<Vector3>(other);
        return v && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z);
    }
    int32_t GetHashCode() const { return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2); }
    Ref<ManagedString> ToString() const { return FormatComponents(&x, 3, nullptr); }
    Ref<ManagedString> ToString(Ref<ManagedString> format) const
    {
        // The converted string is a temporary that lives until the end of this full expression.
        // Keeping its c_str() in a variable for a later statement could leave it dangling.
        return FormatComponents(&x, 3, ManagedStringToCpp(format.Get()).c_str());
    }
};

// Defined here because it reads members of Vector3, and inline because several source files may
// include the header.
inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(const Vector3& a) { return {-a.x, -a.y, -a.z}; }
inline Vector3 operator*(const Vector3& a, float d) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator*(float d, const Vector3& a) { return {a.x * d, a.y * d, a.z * d}; }
inline Vector3 operator/(const Vector3& a, float d) { return {a.x / d, a.y / d, a.z / d}; }
inline bool operator==(const Vector3& a, const Vector3& b) { return (a - b).get_sqrMagnitude() < kVectorEqualityEpsilon; }
inline bool operator!=(const Vector3& a, const Vector3& b) { return (a - b).get_sqrMagnitude() >= kVectorEqualityEpsilon; }

// Takes either smaller vector implicitly and converts back to Vector3, a round trip that loses w:
// (1, 2, 3, 4) returns as (1, 2, 3, 0).
struct Vector4
{
    float x, y, z, w;

    Vector4() = default;
    constexpr Vector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    // Vector3 and Vector2 to Vector4: the missing components are 0.
    constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(0) {}
    // Needed alongside the Vector3 constructor, since C++ will not chain two user-defined
    // conversions to get from Vector2 to Vector4 implicitly.
    constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0), w(0) {}
    // Vector4 to Vector3: drops w.
    constexpr operator Vector3() const { return {x, y, z}; }

    float get_Item(int32_t index) const
    {
        switch (index)
        {
        case 0: return x;
        case 1: return y;
        case 2: return z;
        case 3: return w;
        default: RaiseVectorIndex("Vector4");
        }
    }
    void set_Item(int32_t index, float value)
    {
        switch (index)
        {
        case 0: x = value; break;
        case 1: y = value; break;
        case 2: z = value; break;
        case 3: w = value; break;
        default: RaiseVectorIndex("Vector4");
        }
    }

    static Vector4 get_zero() { return {0, 0, 0, 0}; }
    static Vector4 get_one() { return {1, 1, 1, 1}; }
    static float Dot(const Vector4& a, const Vector4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    float get_sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    static float SqrMagnitude(const Vector4& a) { return a.get_sqrMagnitude(); }

    bool Equals(Ref<ManagedObject> other) const
    {
        const Vector4* v = UnboxedValueOf<Vector4>(other);
        return v && FloatEquals(x, v->x) && FloatEquals(y, v->y) && FloatEquals(z, v->z) && FloatEquals(w, v->w);
    }
    int32_t GetHashCode() const
    {
        // Four different shifts keep equal components from cancelling out: a plain XOR would hash
        // (1, 1, 1, 1) to 0.
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    Ref<ManagedString> ToString() const { return FormatComponents(&x, 4, nullptr); }
};

inline Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vector4 operator*(const Vector4& a, float d) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 operator*(float d, const Vector4& a) { return {a.x * d, a.y * d, a.z * d, a.w * d}; }
inline Vector4 operator/(const Vector4& a, float d) { return {a.x / d, a.y / d, a.z / d, a.w / d}; }
inline bool operator==(const Vector4& a, const Vector4& b) { return (a - b).get_sqrMagnitude() < kVectorEqualityEpsilon; }
}
