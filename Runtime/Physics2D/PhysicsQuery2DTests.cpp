// 2D queries: ray casts, their order and scaling, the start-inside pass, triggers, depth ranges
// and camera rays.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Physics2D/Physics2DTestSupport.h"
#include "Runtime/Physics2D/PhysicsQuery2D.h"

namespace
{
// -1 has all bits set, so the mask lets every layer through.
const int kAll = -1;
}

class PhysicsQuery2DTest : public Physics2DTest
{
protected:
    // A unit box at (x, y, z).
    BoxCollider2D& MakeBox(float x, float y, float z = 0.0f, Transform* parent = nullptr)
    {
        GameObject& object = Make("box", parent, x, y);
        // Make takes only x and y, so the depth that the range and camera tests rely on is set
        // here.
        object.GetTransform().SetLocalPosition(Vector3f(x, y, z));
        return Add<BoxCollider2D>(object);
    }

    int CastAll(const Vector2f& origin, const Vector2f& direction, float distance, int mask = kAll, float minDepth = -INFINITY,
                float maxDepth = INFINITY)
    {
        return PhysicsQuery2D::RaycastAll(origin, direction, mask, m_Hits, distance, minDepth, maxDepth);
    }

    // Holds the result of the latest CastAll only, because RaycastAll clears it first.
    dynamic_array<RaycastHit2D> m_Hits{MemoryLabel::Physics2D};
};

TEST_F(PhysicsQuery2DTest, HitsComeInOrderAlongTheRayAndInfiniteRaysReadFractionsAsDistances)
{
    BoxCollider2D& near = MakeBox(3.5f, 0.0f);
    BoxCollider2D& far = MakeBox(7.5f, 0.0f);
    // The direction has length 2 to show that it is normalized. The unit box at 3.5 has its near
    // face at x = 3, and the one at 7.5 at x = 7.
    ASSERT_EQ(2, CastAll(Vector2f(0, 0), Vector2f(2, 0), INFINITY));
    EXPECT_EQ(&near, m_Hits[0].collider);
    EXPECT_EQ(&far, m_Hits[1].collider);
    EXPECT_NEAR(3.0f, m_Hits[0].distance, 1e-4f);
    // The tolerance is wider than for the distance because the fraction, about 0.00003, is
    // multiplied by 100000 and its rounding error grows with it.
    EXPECT_NEAR(3.0f, m_Hits[0].fraction, 1e-2f);
    EXPECT_NEAR(3.0f, m_Hits[0].point.x, 1e-4f);
    EXPECT_EQ(Vector2f(-1, 0), m_Hits[0].normal);
    EXPECT_EQ(m_Hits[0].point, m_Hits[0].centroid);

    // Six units end short of the second box's face at 7, and the first face lies at 3 / 6 = 0.5 of
    // the way.
    ASSERT_EQ(1, CastAll(Vector2f(0, 0), Vector2f(1, 0), 6.0f));
    EXPECT_NEAR(3.0f, m_Hits[0].distance, 1e-4f);
    EXPECT_NEAR(0.5f, m_Hits[0].fraction, 1e-4f);

    RaycastHit2D first;
    // Both boxes lie on this ray, but there is room for one hit, which must be the nearer: 3 / 20
    // = 0.15.
    ASSERT_EQ(1, PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(1, 0), kAll, &first, 1, 20.0f, -INFINITY, INFINITY));
    EXPECT_EQ(&near, first.collider);
    EXPECT_NEAR(0.15f, first.fraction, 1e-4f);
    EXPECT_EQ(0, PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(1, 0), kAll, &first, 0, 20.0f, -INFINITY, INFINITY));
    EXPECT_EQ(0, CastAll(Vector2f(0, 0), Vector2f(-1, 0), INFINITY));
}

TEST_F(PhysicsQuery2DTest, ARayFromInsideABoxReportsItFirstUnlessTheSettingsSayOtherwise)
{
    BoxCollider2D& box = MakeBox(0.0f, 0.0f);
    BoxCollider2D& wall = MakeBox(5.5f, 0.0f);
    // The origin lies within the first box, which spans -0.5 to 0.5, so it comes first with exact
    // zeros. The wall's face at x = 5 follows.
    ASSERT_EQ(2, CastAll(Vector2f(0.1f, 0.2f), Vector2f(3, 0), 10.0f));
    EXPECT_EQ(&box, m_Hits[0].collider);
    EXPECT_EQ(0.0f, m_Hits[0].fraction);
    EXPECT_EQ(0.0f, m_Hits[0].distance);
    EXPECT_EQ(Vector2f(0.1f, 0.2f), m_Hits[0].point);
    EXPECT_EQ(Vector2f(-1, 0), m_Hits[0].normal);
    EXPECT_EQ(&wall, m_Hits[1].collider);

    // A zero direction finds only what contains the origin, with no normal.
    ASSERT_EQ(1, CastAll(Vector2f(0.1f, 0.2f), Vector2f(0, 0), 10.0f));
    EXPECT_EQ(Vector2f(0, 0), m_Hits[0].normal);

    // Box2D reports no crossing for a ray that starts inside a convex polygon, so without the
    // start pass only the wall is left.
    m_Settings->m_RaycastsStartInColliders = false;
    ASSERT_EQ(1, CastAll(Vector2f(0.1f, 0.2f), Vector2f(1, 0), 10.0f));
    EXPECT_EQ(&wall, m_Hits[0].collider);
}

TEST_F(PhysicsQuery2DTest, TriggersLayersAndDepthsFilterTheHits)
{
    BoxCollider2D& trigger = MakeBox(2.5f, 0.0f);
    trigger.SetIsTrigger(true);
    BoxCollider2D& ignored = MakeBox(4.5f, 0.0f);
    ignored.GetGameObject().SetLayer(2);
    BoxCollider2D& deep = MakeBox(6.5f, 0.0f, 6.0f);
    ASSERT_EQ(3, CastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f));
    // -5 has only the bit of layer 2 clear, which removes the second box and keeps the trigger and
    // the deep one.
    EXPECT_EQ(2, CastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, -5));
    // The range 5 to -5 is taken as -5 to 5: the collider at z = 6 is outside it.
    EXPECT_EQ(2, CastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, kAll, 5.0f, -5.0f));
    // Only the box at z = 6 lies between 5 and 7.
    EXPECT_EQ(1, CastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f, kAll, 5.0f, 7.0f));
    EXPECT_EQ(&deep, m_Hits[0].collider);

    m_Settings->m_RaycastsHitTriggers = false;
    ASSERT_EQ(2, CastAll(Vector2f(0, 0), Vector2f(1, 0), 10.0f));
    EXPECT_EQ(&ignored, m_Hits[0].collider);
    // Not from the inside either.
    EXPECT_EQ(2, CastAll(Vector2f(2.5f, 0), Vector2f(1, 0), 10.0f));
}

TEST_F(PhysicsQuery2DTest, APolygonOfManyPiecesGivesOneHitAtItsNearestPiece)
{
    PolygonCollider2D& polygon = Add<PolygonCollider2D>(Make("u", nullptr, 5.0f, 0.0f));
    // An arch whose notch spans x from -1 to 1 below y = 0. The outline is concave, so it takes at
    // least two convex pieces.
    polygon.GetPolygon().SetPath(0, Polygon2D::Path{{-2, -1}, {-1, -1}, {-1, 0}, {1, 0}, {1, -1}, {2, -1}, {2, 1}, {-2, 1}});
    polygon.Recreate();
    ASSERT_GE(polygon.GetFixtures().size(), 2u);
    // At y = 0.5 the ray runs above the notch through the solid bar. The left edge is at 5 - 2 =
    // 3, and any further pieces on the way must merge into that hit.
    ASSERT_EQ(1, CastAll(Vector2f(0, 0.5f), Vector2f(1, 0), 20.0f));
    EXPECT_NEAR(3.0f, m_Hits[0].point.x, 1e-4f);
}

TEST_F(PhysicsQuery2DTest, CameraRaysPickTheNearestColliderAlongTheRay)
{
    BoxCollider2D& front = MakeBox(0.0f, 0.0f, 0.0f);
    BoxCollider2D& back = MakeBox(0.2f, 0.0f, 2.0f);
    BoxCollider2D& far = MakeBox(0.1f, 0.0f, 5.0f);
    far.SetSize(Vector2f(3.0f, 3.0f));
    BoxCollider2D& deeper = MakeBox(0.0f, 0.0f, 3.0f);
    Physics2DManager& manager = *GetPhysics2DManager();
    // The boxes lie at depths 0, 2, 3 and 5. Starting outside them picks 0 going forward and 5
    // going back; starting at 2.5 picks 3 or 2, so what lies behind the origin is ignored.
    const struct
    {
        float z, dz;
        BoxCollider2D* expected;
    } cases[] = {{-10.0f, 1.0f, &front}, {10.0f, -1.0f, &far}, {2.5f, 1.0f, &deeper}, {2.5f, -1.0f, &back}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.z);
        RaycastHit2D hit;
        ASSERT_TRUE(manager.GetRayIntersection(Ray(Vector3f(0.1f, 0.1f, c.z), Vector3f(0, 0, c.dz)), kAll, hit, INFINITY));
        EXPECT_EQ(c.expected, hit.collider);
        EXPECT_EQ(Vector2f(0.1f, 0.1f), hit.point);
    }
    RaycastHit2D hit;
    // This ray stays at z = -10 and never reaches the plane of a box.
    EXPECT_FALSE(manager.GetRayIntersection(Ray(Vector3f(0, 0, -10), Vector3f(1, 0, 0)), kAll, hit, INFINITY));
    // A finite distance scales the distance by its inverse.
    ASSERT_TRUE(manager.GetRayIntersection(Ray(Vector3f(0.1f, 0.1f, -10), Vector3f(0, 0, 1)), kAll, hit, 20.0f));
    // The front box is 10 units from the origin, and 10 / 20 = 0.5.
    EXPECT_NEAR(0.5f, hit.distance, 1e-5f);
}

TEST_F(PhysicsQuery2DTest, TheHitGameObjectIsTheRigidbodysWhenThereIsOne)
{
    GameObject& parent = Make("parent");
    Add<Rigidbody2D>(parent).SetGravityScale(0.0f);
    BoxCollider2D& child = MakeBox(0.0f, 0.0f, 0.0f, &parent.GetTransform());
    BoxCollider2D& alone = MakeBox(4.0f, 0.0f);
    RaycastHit2D hit;
    Physics2DManager& manager = *GetPhysics2DManager();
    // A hit without a collider has no game object to name.
    EXPECT_EQ(nullptr, manager.GetHitGameObject(hit));
    hit.collider = &child;
    // The child has no rigidbody of its own, so its hit resolves to the parent that carries one,
    // while the lone box below resolves to itself.
    EXPECT_EQ(&parent, manager.GetHitGameObject(hit));
    hit.collider = &alone;
    EXPECT_EQ(alone.GetGameObjectPtr(), manager.GetHitGameObject(hit));

    dynamic_array<Collider2D*> colliders(MemoryLabel::Physics2D);
    EXPECT_EQ(1, PhysicsQuery2D::OverlapPointAll(Vector2f(0.2f, 0.2f), kAll, colliders, -INFINITY, INFINITY));
    EXPECT_EQ(&child, colliders[0]);
    // x = 2 falls in the gap between the child, which ends at 0.5, and the other box, which starts
    // at 3.5.
    EXPECT_EQ(0, PhysicsQuery2D::OverlapPointAll(Vector2f(2.0f, 0.2f), kAll, colliders, -INFINITY, INFINITY));
}
