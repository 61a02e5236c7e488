// Geometry: the shared zero box.
#include "Runtime/Foundation/Geometry/AABB.h"

const AABB ZeroAABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
