// The geometry of the deferred light pass's volume meshes: a sphere whose faces all lie on or
// outside the unit sphere (so a light's range is never cut), from the icosahedron subdivided, and
// the spot pyramid with its apex at the origin and its square base at z = 1, corners (+-1, +-1, 1).
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

// Triangle lists, counter-clockwise seen from outside; 0 subdivisions is the icosahedron.
void MakeLightVolumeSphere(int subdivisions, std::vector<Vector3f>& vertices, std::vector<int32_t>& indices);
void MakeLightVolumePyramid(std::vector<Vector3f>& vertices, std::vector<int32_t>& indices);
