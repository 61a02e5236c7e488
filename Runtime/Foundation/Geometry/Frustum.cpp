// Geometry: view-frustum corners and slices, their bounding spheres, and the spot-light pyramid.
#include "Runtime/Foundation/Geometry/Frustum.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// Builds the eight world corners of a view frustum, cuts slices from them, fits spheres around
// them and places the five points of a spot light's pyramid. The functions share the
// FrustumCorners order, near face 0 to 3 and far face 4 to 7, where i and i + 4 end the same side
// edge. Slicing and sphere fitting rely on that pairing. The sphere fit tries two cheap spheres
// before it falls back to the general four-point solution.
void GetFrustumCorners(const Matrix4x4f& clipToWorld, FrustumCorners& out)
{
    static const float kClipXY[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 8; ++i)
    {
        Vector4f clip(kClipXY[i & 3][0], kClipXY[i & 3][1], i < 4 ? -1.0f : 1.0f, 1.0f);
        Vector4f world = clipToWorld.MultiplyVector4(clip);
        // The divide by w turns the homogeneous result into a position; a w this close to 0 would
        // give huge or infinite coordinates.
        out[i] = std::fabs(world.w) <= 1e-7f ? Vector3f::zero : world.xyz() / world.w;
    }
}

void GetFrustumSlice(const FrustumCorners& corners, float nearFraction, float farFraction, FrustumCorners& out)
{
    for (int i = 0; i < 4; ++i)
    {
        // Both the near corner and the edge are copied before anything is written, so a frustum
        // can be sliced in place.
        Vector3f nearCorner = corners[i];
        Vector3f edge = corners[i + 4] - nearCorner;
        out[i] = nearCorner + edge * nearFraction;
        out[i + 4] = nearCorner + edge * farFraction;
    }
}

void CalculateFrustumBoundingSphere(const FrustumCorners& corners, Vector3f& outCenter, float& outRadius)
{
    // Two near corners on one side and a far diagonal stand in for all eight; the other four
    // follow by mirror symmetry, so this expects a symmetric frustum.
    const Vector3f& p0 = corners[0];
    const Vector3f& p1 = corners[3];
    const Vector3f& p2 = corners[5];
    const Vector3f& p3 = corners[7];

    // A wide slice is held by the sphere on its far diagonal, a thin one by the sphere on the near edge.
    Vector3f center = (p2 + p3) * 0.5f;
    float radiusSquared = SqrMagnitude(p2 - center);
    if (SqrMagnitude(p0 - center) <= radiusSquared && SqrMagnitude(p1 - center) <= radiusSquared)
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSquared);
        return;
    }

    center = (p0 + p1) * 0.5f;
    radiusSquared = SqrMagnitude(p0 - center);
    if (SqrMagnitude(p2 - center) <= radiusSquared && SqrMagnitude(p3 - center) <= radiusSquared)
    {
        outCenter = center;
        outRadius = std::sqrt(radiusSquared);
        return;
    }

    CircumscribedSphere(p0, p1, p2, p3, outCenter, outRadius);
}

void CircumscribedSphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                         Vector3f& outCenter, float& outRadius)
{
    const Vector3f* points[4] = {&p0, &p1, &p2, &p3};
    // A point on the sphere satisfies |p|² = 2p·c + (r² − |c|²), which is linear in the centre c
    // and the bracket. Cramer's rule solves it from four points: dx, dy and dz put |p|² in place
    // of one coordinate column.
    Matrix4x4f a, dx, dy, dz, c;
    for (int r = 0; r < 4; ++r)
    {
        const Vector3f& p = *points[r];
        float lengthSquared = SqrMagnitude(p);
        a.SetRow(r, Vector4f(p.x, p.y, p.z, 1.0f));
        dx.SetRow(r, Vector4f(lengthSquared, p.y, p.z, 1.0f));
        dy.SetRow(r, Vector4f(p.x, lengthSquared, p.z, 1.0f));
        dz.SetRow(r, Vector4f(p.x, p.y, lengthSquared, 1.0f));
        c.SetRow(r, Vector4f(lengthSquared, p.x, p.y, p.z));
    }
    // Zero when the four points lie in one plane, so callers must pass points that do not.
    double detA = a.GetDeterminant();
    Vector3f center(float(0.5 * dx.GetDeterminant() / detA), float(0.5 * dy.GetDeterminant() / detA),
                    float(0.5 * dz.GetDeterminant() / detA));
    outCenter = center;
    // The last unknown is r² − |c|². Its determinant has |p|² in the first column instead of the
    // fourth, which flips the sign, hence the subtraction.
    outRadius = std::sqrt(SqrMagnitude(center) - float(c.GetDeterminant() / detA));
}

void GetSpotLightPyramid(const Matrix4x4f& m, float depth, float cotangent, Vector3f outPoints[5])
{
    // Half the width of the base: depth 4 with cotangent 2 gives 2. The cotangent must not be 0.
    float h = depth / cotangent;
    outPoints[0] = m.GetPosition();
    outPoints[1] = m.MultiplyPoint3(Vector3f(-h, -h, depth));
    outPoints[2] = m.MultiplyPoint3(Vector3f(h, -h, depth));
    outPoints[3] = m.MultiplyPoint3(Vector3f(h, h, depth));
    outPoints[4] = m.MultiplyPoint3(Vector3f(-h, h, depth));
}
