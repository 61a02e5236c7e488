// The script-side report of one 3D collision (VeltoEngine.Collision) built from the pair record
// the 3D physics module fills, for either body of the pair.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

class Object;

struct CollisionContactRecord
{
    Object* colliderA = nullptr;
    Object* colliderB = nullptr;
    Vector3f point;
    Vector3f normal;
};

struct CollisionPairRecord
{
    Object* rigidbodyA = nullptr;
    Object* rigidbodyB = nullptr;
    Object* colliderA = nullptr;
    Object* colliderB = nullptr;
    // Set: the report is for B.
    uint8_t reportForB = 0;
    Vector3f relativeVelocity;
    std::vector<CollisionContactRecord> contacts;
};

// The VeltoEngine.ContactPoint value: 32 bytes.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
};
static_assert(sizeof(ScriptContactPoint) == 32, "VeltoEngine.ContactPoint is 32 bytes");

// The report describes the other body; for B's report the normals are negated and this and other
// collider swap. Null without the script classes.
ScriptingObjectPtr BuildCollisionReport(const CollisionPairRecord& pair);
