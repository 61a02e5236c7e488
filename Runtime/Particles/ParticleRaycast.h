// The raycast service of the 3D physics module as the particle collision asks it: batches of
// segments in, the nearest hit of each segment out. The physics module publishes its
// implementation in the raycast slot of the module-interface table.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"

struct ParticleRaySegment
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f end;
};

struct ParticleRayHit
{
    int32_t segmentIndex;
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t rigidBodyOrColliderInstanceID; // the collider's rigidbody, or the collider itself
};

class IRaycast
{
public:
    virtual ~IRaycast() {}
    // At most one hit per segment into hits (room for count); returns the hits written.
    virtual int Intersect(const ParticleRaySegment* segments, int count, ParticleRayHit* hits, uint32_t layerMask,
                          bool staticOnly) = 0;
};
