// Vertex welding: one vertex per distinct position, the indices rewritten to match.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"

// Merges vertices with equal positions (first occurrence order) and rewrites the indices; false,
// with nothing changed, when every vertex is distinct.
bool WeldVertices(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices, std::vector<uint16_t>& remap);
