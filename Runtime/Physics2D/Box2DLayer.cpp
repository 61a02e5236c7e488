#include "Runtime/Physics2D/Box2DLayer.h"

#include "Runtime/Physics2D/Physics2DShapes.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/TriggerOverlaps2D.h"

namespace Box2D
{
namespace
{
float s_VelocityThreshold = 1.0f;

void ApplyMassRule(b2Body* body)
{
    if (Rigidbody2D* rigidbody = GetRigidbody(body))
        rigidbody->UpdateMassData();
}
} // namespace

void CreateFixtures(b2Body* body, const b2FixtureDef* definitions, int count, b2Fixture** created)
{
    for (int i = 0; i < count; ++i)
    {
        b2FixtureDef definition = definitions[i];
        definition.density = 0.0f;
        definition.restitutionThreshold = s_VelocityThreshold;
        created[i] = body->CreateFixture(&definition);
    }
    if (count > 0)
        ApplyMassRule(body);
}

void DestroyFixtures(b2Body* body, b2Fixture* const* fixtures, int count)
{
    TriggerOverlaps2D* overlaps = Physics2DWorld::GetTriggerOverlaps();
    for (int i = 0; i < count; ++i)
        if (fixtures[i])
        {
            // Box2D ends the fixture's own contacts inside DestroyFixture; the engine's trigger
            // pairs end at the same moment.
            if (overlaps)
                overlaps->FixtureDestroyed(fixtures[i], Physics2DWorld::GetListener());
            body->DestroyFixture(fixtures[i]);
        }
    if (count > 0)
        ApplyMassRule(body);
}

void SetBodyType(b2Body* body, b2BodyType type)
{
    if (body->GetType() == type)
        return;
    // Box2D ends the body's contacts here; trigger pairs with bodies that are not dynamic go on
    // in the engine's own pass.
    if (type != b2_dynamicBody)
        if (TriggerOverlaps2D* overlaps = Physics2DWorld::GetTriggerOverlaps())
            if (CollisionListener2D* listener = Physics2DWorld::GetListener())
                overlaps->BodyLeavesDynamic(*body, *listener);
    body->SetType(type);
    ApplyMassRule(body);
}

void SetFixedRotation(b2Body* body, bool fixedRotation)
{
    if (body->IsFixedRotation() == fixedRotation)
        return;
    body->SetFixedRotation(fixedRotation);
    ApplyMassRule(body);
}

b2Joint* CreateLockJoint(b2World& world, b2Body& ground, b2Body& body, const b2Vec2& axis)
{
    b2WheelJointDef definition;
    definition.Initialize(&ground, &body, body.GetWorldCenter(), axis);
    definition.collideConnected = true;
    definition.stiffness = 0.0f;
    definition.damping = 0.0f;
    definition.enableMotor = false;
    definition.maxMotorTorque = 0.0f;
    definition.motorSpeed = 0.0f;
    return world.CreateJoint(&definition);
}

void SetVelocityThreshold(b2World* world, float threshold)
{
    s_VelocityThreshold = threshold;
    if (world == nullptr)
        return;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            fixture->SetRestitutionThreshold(threshold);
}

float GetVelocityThreshold()
{
    return s_VelocityThreshold;
}

int MakeEdgeChain(const b2Vec2* points, int count, b2EdgeShape* edges)
{
    for (int i = 0; i + 1 < count; ++i)
        edges[i].SetTwoSided(points[i], points[i + 1]);
    return count < 2 ? 0 : count - 1;
}

bool MakePolygon(const Vector2f* points, int count, b2PolygonShape& polygon)
{
    if (!IsShapeValidForBox2D(points, count))
        return false;
    // Box2D welds only within 0.0025 and builds its hull from what is left: it is given the
    // corners the validity test built its hull from, so both hulls are the same.
    Vector2f kept[b2_maxPolygonVertices];
    const int keptCount = WeldPolygonCorners(points, count, kept);
    b2Vec2 corners[b2_maxPolygonVertices];
    for (int i = 0; i < keptCount; ++i)
        corners[i] = ToB2(kept[i]);
    polygon.Set(corners, keptCount);
    return true;
}
} // namespace Box2D
