// Vector rotation helpers: spherical interpolation of vectors and orthonormalisation.
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// Interpolates direction by angle and length linearly; t is not clamped.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
// Makes a unit length and b a unit vector perpendicular to it.
void OrthoNormalize(Vector3f& a, Vector3f& b);
Vector3f AnyPerpendicularUnitVector(const Vector3f& n);
// Unit vector of v computed without overflow; inverseLength is 1/|v| (0 for a near-zero v).
Vector3f NormalizeByLargestComponent(const Vector3f& v, float& inverseLength);
