// ParticleRaySegment: one particle's movement this step, as exchanged with the raycast service.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"

struct ParticleRaySegment
{
    int32_t particleIndex = 0;
    Vector3f start;
    Vector3f end;
};
