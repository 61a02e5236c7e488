// Vector rotation helpers: slerp of vectors, orthonormalisation and perpendiculars.
#include "Runtime/Foundation/Math/VectorRotation.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"

// Interpolates and orthogonalises 3D vectors, with a fallback for each degenerate input.
// SlerpVector3 rotates a's direction towards b and scales it by the blended length: (2, 0, 0) and
// (0, 4, 0) at 0.5 give length 3 at 45 degrees. It and OrthoNormalize share
// AnyPerpendicularUnitVector when the inputs fix no direction.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t)
{
    float la = Magnitude(a);
    float lb = Magnitude(b);
    if (la < kEpsilon || lb < kEpsilon)
        return (1.0f - t) * a + t * b;

    float c = Dot(a, b) / (la * lb);
    // Nearly parallel vectors have a cross product too small to give a reliable axis.
    if (c > 0.99999f)
        return (1.0f - t) * a + t * b;

    Vector3f u = a / la;
    Vector3f axis;
    float angle;
    if (c < -0.99999f)
    {
        axis = AnyPerpendicularUnitVector(u);
        angle = t * kPI;
    }
    else
    {
        axis = Normalize(Cross(a, b));
        angle = std::acos(c) * t;
    }
    Matrix3x3f rotation = Matrix3x3f::AxisAngle(axis, angle);
    return rotation.MultiplyVector3(u) * ((1.0f - t) * la + t * lb);
}

void OrthoNormalize(Vector3f& a, Vector3f& b)
{
    float la = Magnitude(a);
    a = la > kEpsilon ? a / la : Vector3f::xAxis;

    // Subtracting the projection relies on a already being unit length.
    b -= a * Dot(a, b);
    float lb = Magnitude(b);
    b = lb < kEpsilon ? AnyPerpendicularUnitVector(a) : b / lb;
}

Vector3f AnyPerpendicularUnitVector(const Vector3f& n)
{
    // For unit n, the chosen pair's squares sum to at least about 0.5, keeping the root away from
    // zero.
    if (std::fabs(n.z) > 0.70710677f)
    {
        float k = 1.0f / std::sqrt(n.y * n.y + n.z * n.z);
        return Vector3f(0.0f, -n.z * k, n.y * k);
    }
    float k = 1.0f / std::sqrt(n.x * n.x + n.y * n.y);
    return Vector3f(-n.y * k, n.x * k, 0.0f);
}

Vector3f NormalizeByLargestComponent(const Vector3f& v, float& inverseLength)
{
    Vector3f c = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(c[i]) <= kEpsilon)
            c[i] = 0.0f;

    int m = 0;
    if (std::fabs(c.y) > std::fabs(c.x))
        m = 1;
    if (std::fabs(c.z) > std::fabs(c[m]))
        m = 2;

    float largest = std::fabs(c[m]);
    if (largest == 0.0f)
    {
        inverseLength = 0.0f;
        return Vector3f::yAxis;
    }

    int i1 = (m + 1) % 3;
    int i2 = (m + 2) % 3;
    // Both ratios lie within -1 to 1, so their squares cannot overflow.
    float p = c[i1] / largest;
    float q = c[i2] / largest;
    float r = float(1.0 / std::sqrt(1.0 + double(p) * p + double(q) * q));

    Vector3f result;
    result[m] = c[m] < 0.0f ? -r : r;
    result[i1] = p * r;
    result[i2] = q * r;
    inverseLength = r / largest;
    return result;
}
