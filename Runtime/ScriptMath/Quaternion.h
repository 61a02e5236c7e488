// Script API: Quaternion and Matrix4x4, with the bytes of the engine's Quaternionf and the
// column-major Matrix4x4f. Conversions, look and from-to rotations, interpolation, inversion and
// the projection matrices are internal calls into the engine's math.
#pragma once

#include "Runtime/ScriptMath/Vector.h"

namespace VeltoEngine
{
// Represents rotations as quaternions and transforms as 4x4 matrices. Products, element access,
// comparison and text are computed here, while conversions, interpolation and inversion go to the
// engine through internal calls. Angles are degrees in the public methods and radians in the
// Internal_ ones. Matrix access by row and column passes through CombinedIndex into the checked
// single-index accessors, whereas operator() reads the array directly.
struct Quaternion
{
    float x, y, z, w;

    Quaternion() = default;
    constexpr Quaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    static Quaternion get_identity() { return {0, 0, 0, 1}; }
    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Twice the half angle between the rotations, in degrees; q and -q are 0 apart.
    static float Angle(const Quaternion& a, const Quaternion& b)
    {
        // Rounding can push the dot product slightly above 1, where acos gives NaN, hence the cap.
        // Identity against a quarter turn has a dot product of about 0.7071, so acos gives 45
        // degrees and the result is 90.
        return float(std::acos(Mathf::Min(Mathf::Abs(Dot(a, b)), 1.0f))) * 2.0f * Mathf::Rad2Deg;
    }
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegreesDelta)
    {
        const float angle = Angle(from, to);
        // Avoids dividing by zero below.
        if (angle == 0.0f)
            return to;
        // Turns the step into a fraction of the way: 90 degrees apart with a step of 30 gives t =
        // 1/3. The cap stops at to; a negative step gives a negative t, which is passed on.
        return UnclampedSlerp(from, to, Mathf::Min(maxDegreesDelta / angle, 1.0f));
    }
    static Quaternion Euler(float x, float y, float z)
    {
        // The internal call takes radians.
        return Internal_FromEulerRad(Vector3(x, y, z) * Mathf::Deg2Rad);
    }
    static Quaternion Euler(const Vector3& euler) { return Internal_FromEulerRad(euler * Mathf::Deg2Rad); }
    // Goes from radians back to degrees, mirroring Euler.
    Vector3 get_eulerAngles() const { return Internal_ToEulerRad(*this) * Mathf::Rad2Deg; }

    static Quaternion FromToRotation(const Vector3& from, const Vector3& to)
    {
        // The text and the function pointer type describe the same parameters: Vector3& stands for
        // a const reference, and elsewhere System.Single for a float. Change both together.
        static ManagedInternalCall<Quaternion (*)(const Vector3&, const Vector3&)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_FromToRotation(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
        return s_Call(from, to);
    }
    // Uses the up axis of Vector3 as the second direction.
    static Quaternion LookRotation(const Vector3& forward) { return LookRotation(forward, Vector3::get_up()); }
    static Quaternion LookRotation(const Vector3& forward, const Vector3& upwards)
    {
        static ManagedInternalCall<Quaternion (*)(const Vector3&, const Vector3&)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_LookRotation(VeltoEngine.Vector3&,VeltoEngine.Vector3&)");
        return s_Call(forward, upwards);
    }
    // t is handed over without a clamp, so a caller wanting to stay between a and b must limit it,
    // as RotateTowards does at the upper end.
    static Quaternion UnclampedSlerp(const Quaternion& a, const Quaternion& b, float t)
    {
        static ManagedInternalCall<Quaternion (*)(const Quaternion&, const Quaternion&, float)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp(VeltoEngine.Quaternion&,VeltoEngine.Quaternion&,"
            "System.Single)");
        return s_Call(a, b, t);
    }
    // The conjugate, also of a quaternion that is not of unit length.
    static Quaternion Inverse(const Quaternion& rotation)
    {
        static ManagedInternalCall<Quaternion (*)(const Quaternion&)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_Inverse(VeltoEngine.Quaternion&)");
        return s_Call(rotation);
    }
    static Vector3 Internal_ToEulerRad(const Quaternion& rotation)
    {
        static ManagedInternalCall<Vector3 (*)(const Quaternion&)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(VeltoEngine.Quaternion&)");
        return s_Call(rotation);
    }
    static Quaternion Internal_FromEulerRad(const Vector3& euler)
    {
        static ManagedInternalCall<Quaternion (*)(const Vector3&)> s_Call(
            "VeltoEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(VeltoEngine.Vector3&)");
        return s_Call(euler);
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        // Compares component by component, so q and -q differ, and so do quaternions that
        // operator!= accepts as the same. NaN components equal each other.
        const Quaternion* q = UnboxedValueOf<Quaternion>(other);
        return q && FloatEquals(x, q->x) && FloatEquals(y, q->y) && FloatEquals(z, q->z) && FloatEquals(w, q->w);
    }
    int32_t GetHashCode() const
    {
        // Unequal shifts make the hash depend on the order of the components.
        return FloatHash(x) ^ (FloatHash(y) << 2) ^ (FloatHash(z) >> 2) ^ (FloatHash(w) >> 1);
    }
    // Reads four floats starting at x, which relies on the field order x, y, z, w.
    Ref<ManagedString> ToString() const { return FormatComponents(&x, 4, nullptr); }
};

// The rotation b followed by a.
inline Quaternion operator*(const Quaternion& a, const Quaternion& b)
{
    // Order matters: (1, 0, 0, 0) times (0, 1, 0, 0) is (0, 0, 1, 0), and swapping them gives (0,
    // 0, -1, 0). With the identity on either side the other operand comes back.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// p rotated by q through the rotation-matrix form; q is not normalised first.
inline Vector3 operator*(const Quaternion& q, const Vector3& p)
{
    // Doubling here supplies the factor 2 found in every product term of the rotation matrix.
    const float X = q.x * 2.0f, Y = q.y * 2.0f, Z = q.z * 2.0f;
    const float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
    const float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
    const float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
    // Column by column, each row summed left to right as the formula reads.
    const Vector3 column0(1.0f - (yy + zz), xy + wz, xz - wy);
    const Vector3 column1(xy - wz, 1.0f - (xx + zz), yz + wx);
    const Vector3 column2(xz + wy, yz - wx, 1.0f - (xx + yy));
    // For a quarter turn about z, zz and wz are both about 1, so column0 is (0, 1, 0) and the
    // point (1, 0, 0) lands on (0, 1, 0). An all-zero quaternion leaves p unchanged, as the
    // columns are then those of the identity.
    return {column0.x * p.x + column1.x * p.y + column2.x * p.z, column0.y * p.x + column1.y * p.y + column2.y * p.z,
            column0.z * p.x + column1.z * p.y + column2.z * p.z};
}

// No equality operator: q and -q are unequal, as is anything at a dot product of 0.999999 or less.
inline bool operator!=(const Quaternion& a, const Quaternion& b) { return Quaternion::Dot(a, b) <= 0.999999f; }
// Deleted so that using == fails to compile; callers choose between operator!= and Equals. For
// unit quaternions the threshold of operator!= corresponds to roughly 0.16 degrees of rotation.
inline bool operator==(const Quaternion& a, const Quaternion& b) = delete;

// Sixteen floats column by column: row r, column c is element r + 4c.
struct Matrix4x4
{
    // Elements 12 to 14 are the translation that MultiplyPoint3x4 adds. Code that indexes m
    // directly depends on this column order.
    float m[16];

    static Matrix4x4 get_zero()
    {
        // The empty braces zero all sixteen elements; a plain declaration would leave them unset.
        Matrix4x4 result{};
        return result;
    }
    static Matrix4x4 get_identity()
    {
        Matrix4x4 result{};
        // Row and column are equal on the diagonal, so its indices are multiples of 5.
        result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0f;
        return result;
    }
    static Matrix4x4 Scale(const Vector3& v)
    {
        Matrix4x4 result{};
        result.m[0] = v.x;
        result.m[5] = v.y;
        result.m[10] = v.z;
        result.m[15] = 1.0f;
        return result;
    }

    float get_Item(int32_t index) const
    {
        // RaiseVectorIndex must not return, as the access below has no check of its own.
        if (index < 0 || index > 15)
            RaiseVectorIndex("matrix");
        return m[index];
    }
    void set_Item(int32_t index, float value)
    {
        if (index < 0 || index > 15)
            RaiseVectorIndex("matrix");
        m[index] = value;
    }
    // Only the combined index is checked: row 4 of column 0 is row 0 of column 1. It is formed
    // wide, so that large rows or columns raise instead of overflowing into the matrix.
    float get_Item(int32_t row, int32_t column) const { return get_Item(CombinedIndex(row, column)); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(CombinedIndex(row, column), value); }
    // Unchecked, unlike get_Item: the caller must keep row and column within 0 to 3.
    float operator()(int row, int column) const { return m[row + column * 4]; }
    static int32_t CombinedIndex(int32_t row, int32_t column)
    {
        // Column 1073741824 times 4 would wrap to 0 in 32 bits and look valid; in 64 bits it stays
        // out of range. Row -1 of column 1 gives 3 and is accepted.
        const int64_t index = int64_t(row) + int64_t(column) * 4;
        // -1 stands for everything out of range, so that the check in get_Item or set_Item raises.
        return index < 0 || index > 15 ? -1 : int32_t(index);
    }

    Vector4 GetColumn(int32_t i) const
    {
        // A column outside 0 to 3 already fails on its first element: column 4 starts at index 16.
        return {get_Item(0, i), get_Item(1, i), get_Item(2, i), get_Item(3, i)};
    }
    void SetColumn(int32_t i, const Vector4& v)
    {
        // For a bad column this first write raises, before an element has changed.
        set_Item(0, i, v.x);
        set_Item(1, i, v.y);
        set_Item(2, i, v.z);
        set_Item(3, i, v.w);
    }
    // Row 4 passes the check for its first three elements, 4, 8 and 12, and raises on the fourth,
    // 16.
    Vector4 GetRow(int32_t i) const { return {get_Item(i, 0), get_Item(i, 1), get_Item(i, 2), get_Item(i, 3)}; }
    void SetRow(int32_t i, const Vector4& v)
    {
        set_Item(i, 0, v.x);
        set_Item(i, 1, v.y);
        set_Item(i, 2, v.z);
        set_Item(i, 3, v.w);
    }

    Vector3 MultiplyPoint(const Vector3& p) const
    {
        const Matrix4x4& a = *this;
        // The bottom row gives the homogeneous w. With a bottom row of (0, 0, 0, 1) it is 1 and
        // the result equals that of MultiplyPoint3x4.
        const float w = a(3, 0) * p.x + a(3, 1) * p.y + a(3, 2) * p.z + a(3, 3);
        // Divides by w to return from homogeneous coordinates, as projection matrices need. A w of
        // 0 gives infinite or NaN components.
        return MultiplyPoint3x4(p) * (1.0f / w);
    }
    Vector3 MultiplyPoint3x4(const Vector3& p) const
    {
        const Matrix4x4& a = *this;
        // Column 3 is added whole, which moves the point, and the bottom row is ignored. A
        // translation by (5, 0, 0) takes (1, 2, 3) to (6, 2, 3).
        return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2) * p.z + a(0, 3),
                a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2) * p.z + a(1, 3),
                a(2, 0) * p.x + a(2, 1) * p.y + a(2, 2) * p.z + a(2, 3)};
    }
    Vector3 MultiplyVector(const Vector3& v) const
    {
        const Matrix4x4& a = *this;
        // Leaves out column 3, so directions are rotated and scaled but not moved: the same
        // translation keeps (1, 2, 3) as it is.
        return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
                a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
    }

    static Matrix4x4 Inverse(const Matrix4x4& matrix)
    {
        static ManagedInternalCall<Matrix4x4 (*)(const Matrix4x4&)> s_Call(
            "VeltoEngine.Matrix4x4::INTERNAL_CALL_Inverse(VeltoEngine.Matrix4x4&)");
        return s_Call(matrix);
    }
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 Transpose(const Matrix4x4& matrix)
    {
        static ManagedInternalCall<Matrix4x4 (*)(const Matrix4x4&)> s_Call(
            "VeltoEngine.Matrix4x4::INTERNAL_CALL_Transpose(VeltoEngine.Matrix4x4&)");
        return s_Call(matrix);
    }
    Matrix4x4 get_transpose() const { return Transpose(*this); }
    // False, with the zero matrix in result, for a singular matrix.
    static bool Invert(const Matrix4x4& in, Matrix4x4& result)
    {
        static ManagedInternalCall<int32_t (*)(const Matrix4x4&, Matrix4x4&)> s_Call(
            "VeltoEngine.Matrix4x4::INTERNAL_CALL_Invert(VeltoEngine.Matrix4x4&,VeltoEngine.Matrix4x4&)");
        // The call reports success as an integer and writes the matrix through its second
        // parameter.
        return s_Call(in, result) != 0;
    }
    bool get_isIdentity() const
    {
        static ManagedInternalCall<int32_t (*)(const Matrix4x4&)> s_Call("VeltoEngine.Matrix4x4::get_isIdentity()");
        return s_Call(*this) != 0;
    }
    static Matrix4x4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
    {
        static ManagedInternalCall<Matrix4x4 (*)(const Vector3&, const Quaternion&, const Vector3&)> s_Call(
            "VeltoEngine.Matrix4x4::INTERNAL_CALL_TRS(VeltoEngine.Vector3&,VeltoEngine.Quaternion&,VeltoEngine.Vector3&)");
        return s_Call(position, rotation, scale);
    }
    // Replaces all sixteen elements; nothing of the former matrix is kept.
    void SetTRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
    {
        *this = TRS(position, rotation, scale);
    }
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
    {
        // These parameters travel by value, so neither the text nor the pointer type has
        // references here.
        static ManagedInternalCall<Matrix4x4 (*)(float, float, float, float, float, float)> s_Call(
            "VeltoEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,System.Single,"
            "System.Single)");
        return s_Call(left, right, bottom, top, zNear, zFar);
    }
    static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar)
    {
        static ManagedInternalCall<Matrix4x4 (*)(float, float, float, float)> s_Call(
            "VeltoEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)");
        return s_Call(fov, aspect, zNear, zFar);
    }

    bool Equals(Ref<ManagedObject> other) const
    {
        const Matrix4x4* b = UnboxedValueOf<Matrix4x4>(other);
        if (!b)
            return false;
        // Uses FloatEquals, so NaN elements match each other; operator== goes through the equality
        // of Vector4 instead.
        for (int i = 0; i < 16; ++i)
            if (!FloatEquals(m[i], b->m[i]))
                return false;
        return true;
    }
    int32_t GetHashCode() const
    {
        // Shifting the column hashes by different amounts makes the result depend on the column
        // order.
        return GetColumn(0).GetHashCode() ^ (GetColumn(1).GetHashCode() << 2) ^ (GetColumn(2).GetHashCode() >> 2) ^
               (GetColumn(3).GetHashCode() >> 1);
    }
    // Row by row.
    Ref<ManagedString> ToString() const { return ToString(nullptr); }
    Ref<ManagedString> ToString(Ref<ManagedString> format) const
    {
        // Without a format the text has five decimals. An empty format is passed on, and
        // FormatFloat then prints one.
        const EngineString numeric = format ? ManagedStringToCpp(format.Get()) : EngineString("F5");
        // Sixteen elements of at most 63 characters, each with a separator, make 1024, one too
        // many beside the terminator. The clamp in the loop covers that case.
        char text[1024];
        size_t length = 0;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
            {
                char element[64];
                FormatFloat(element, sizeof(element), (*this)(row, column), numeric.c_str());
                // snprintf returns the length the text would have needed, not what it wrote, so
                // length can pass the end of the buffer.
                length += size_t(snprintf(text + length, sizeof(text) - length, "%s%s", element, column == 3 ? "\n" : "\t"));
                // Pulls length back onto the terminator. Otherwise sizeof(text) - length would
                // wrap around to a huge size on the next pass.
                if (length >= sizeof(text))
                    length = sizeof(text) - 1;
            }
        // Tabs separate the columns, and each row ends in a newline, the last one included.
        return ManagedStringNew(text);
    }
};

// Element (r, c) sums a(r, k) b(k, c) for k = 0 to 3 in that order.
inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    // Left unset because the loops write all sixteen elements. A separate result lets a caller
    // assign the product to one of its operands.
    Matrix4x4 result;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            result.m[r + 4 * c] =
                a.m[r] * b.m[4 * c] + a.m[r + 4] * b.m[4 * c + 1] + a.m[r + 8] * b.m[4 * c + 2] + a.m[r + 12] * b.m[4 * c + 3];
    return result;
}
inline Vector4 operator*(const Matrix4x4& a, const Vector4& v)
{
    // A w of 1 adds the translation and a w of 0 drops it. The result is not divided by its own w,
    // unlike in MultiplyPoint.
    return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
            a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
            a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
            a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}
// Column by column, stopping at the first difference.
inline bool operator==(const Matrix4x4& a, const Matrix4x4& b)
{
    for (int i = 0; i < 4; ++i)
        if (!(a.GetColumn(i) == b.GetColumn(i)))
            return false;
    return true;
}
// Defined as the negation, so the two operators cannot disagree.
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }
}
