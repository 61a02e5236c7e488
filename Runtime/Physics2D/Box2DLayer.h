// The one door to Box2D: the module includes Box2D only through this header, and every call whose
// behaviour the engine changes (mass data, lock joints, edges, polygons, the restitution threshold,
// user data) goes through the functions here.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

class Collider2D;
class Rigidbody2D;

namespace Box2D
{
// The density every collider fixture stands for. Box2D itself is given 0, so its own mass reset
// (which asserts when a huge shape's inertia overflows) never reads shapes; the engine's mass rule
// (Rigidbody2D::UpdateMassData) computes the shapes' masses at this density instead.
constexpr float kColliderDensity = 1.0f;

// Build-time tolerances of the Box2D library in use. Three of them differ from the defaults the
// 2D settings store (0.01, 100 and 360 degrees) and cannot be changed at run time.
constexpr float kLinearSlop = b2_linearSlop;
constexpr float kMaxTranslationPerStep = b2_maxTranslation;
constexpr float kMaxRotationPerStep = b2_maxRotation;
constexpr float kPolygonRadius = b2_polygonRadius;

inline b2Vec2 ToB2(const Vector2f& v) { return b2Vec2(v.x, v.y); }
inline Vector2f FromB2(const b2Vec2& v) { return Vector2f(v.x, v.y); }

// User data: a body's is its Rigidbody2D (none for the ground body), a fixture's its Collider2D.
inline Rigidbody2D* GetRigidbody(const b2Body* body)
{
    return body ? reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
}
inline Collider2D* GetCollider(const b2Fixture* fixture)
{
    return fixture ? reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer) : nullptr;
}
inline void SetUserData(b2BodyDef& def, Rigidbody2D* rigidbody) { def.userData.pointer = uintptr_t(rigidbody); }
inline void SetUserData(b2FixtureDef& def, Collider2D* collider) { def.userData.pointer = uintptr_t(collider); }
// The older Box2D's "active" flag.
inline bool IsBodyActive(const b2Body* body) { return body && body->IsEnabled(); }

// The four calls in which Box2D resets a body's mass data from its fixtures. Each is followed by
// the engine's mass rule when the body belongs to a Rigidbody2D. Fixtures are made and destroyed
// in batches, so a collider of many pieces costs one mass recomputation.
void CreateFixtures(b2Body* body, const b2FixtureDef* definitions, int count, b2Fixture** created);
void DestroyFixtures(b2Body* body, b2Fixture* const* fixtures, int count);
void SetBodyType(b2Body* body, b2BodyType type);
void SetFixedRotation(b2Body* body, bool fixedRotation);

// A wheel joint from the ground body that keeps the body's centre on the line through its world
// centre of mass along axis: no spring (stiffness and damping 0), no motor, connected bodies still
// collide.
b2Joint* CreateLockJoint(b2World& world, b2Body& ground, b2Body& body, const b2Vec2& axis);

// Restitution below this relative speed is dropped: the settings' velocity threshold, which this
// Box2D keeps per fixture. New fixtures take the current value; a change refreshes every fixture.
void SetVelocityThreshold(b2World* world, float threshold);
float GetVelocityThreshold();

// One two-sided edge per segment of an open chain (this Box2D's chains collide from one side
// only). edges holds count - 1 shapes, each made an edge here. Returns the number of segments
// (count - 1, or 0 below two points).
int MakeEdgeChain(const b2Vec2* points, int count, b2EdgeShape* edges);

// A convex polygon of the given corners; false, and nothing made, unless IsShapeValidForBox2D
// passed (this Box2D turns a degenerate hull into a 2 x 2 box after an assertion).
bool MakePolygon(const Vector2f* points, int count, b2PolygonShape& polygon);
} // namespace Box2D
