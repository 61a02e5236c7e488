// Conversions between the engine's vectors and poses and the physics kit's.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The components are copied as they stand, with no change of axis, sign or scale, so a value sent
// through ToKit and back through FromKit returns unchanged.
inline PhysicsKit::Vec3 ToKit(const Vector3f& v) { return PhysicsKit::Vec3(v.x, v.y, v.z); }
inline PhysicsKit::Quat ToKit(const Quaternionf& q) { return PhysicsKit::Quat(q.x, q.y, q.z, q.w); }
inline PhysicsKit::Pose ToKit(const Vector3f& p, const Quaternionf& q) { return PhysicsKit::Pose(ToKit(p), ToKit(q)); }
inline Vector3f FromKit(const PhysicsKit::Vec3& v) { return Vector3f(v.x, v.y, v.z); }
// Both quaternion types take x, y, z first and w last.
inline Quaternionf FromKit(const PhysicsKit::Quat& q) { return Quaternionf(q.x, q.y, q.z, q.w); }
