// Geometry: view-frustum corners and slices, their bounding spheres, and the spot-light pyramid.
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

class Matrix4x4f;

// Corners 0..3 on the near face at clip (x, y) = (−1, −1), (+1, −1), (+1, +1), (−1, +1); 4..7 the same on the far face.
struct FrustumCorners
{
    Vector3f m_Corners[8];

    Vector3f& operator[](int i) { return m_Corners[i]; }
    const Vector3f& operator[](int i) const { return m_Corners[i]; }
};

// Clip-cube corners taken through the clip-to-world matrix; a corner at w ≈ 0 becomes the origin.
void GetFrustumCorners(const Matrix4x4f& clipToWorld, FrustumCorners& out);
// The part of the frustum between the fractions nearFraction and farFraction of each edge.
void GetFrustumSlice(const FrustumCorners& corners, float nearFraction, float farFraction, FrustumCorners& out);
void CalculateFrustumBoundingSphere(const FrustumCorners& corners, Vector3f& outCenter, float& outRadius);
// The sphere through four points, in double precision.
void CircumscribedSphere(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                         Vector3f& outCenter, float& outRadius);
// The apex (the matrix's translation), then the four corners of the base at depth d.
void GetSpotLightPyramid(const Matrix4x4f& m, float depth, float cotangent, Vector3f outPoints[5]);
