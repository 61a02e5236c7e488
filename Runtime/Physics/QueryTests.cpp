/*
 * Builds small scenes of boxes and a mesh quad and checks what rays and segments report about
 * them. Single rays go mostly through the manager, while the all-hits and batch queries go through
 * the module's ray interface, so both entrances are exercised. Expected numbers follow from boxes
 * one unit wide, whose faces lie 0.5 from their centres. The last test also runs queries from four
 * threads against a scene that no longer changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/PhysicsTestSupport.h"

namespace
{
class QueryTest : public PhysicsTest
{
protected:
    // The box is centred on the position, so one at z = 5 spans 4.5 to 5.5.
    TTestCollider& Box(const char* name, const Vector3f& position, bool trigger = false)
    {
        GameObject& gameObject = Make(name, nullptr, position);
        TTestCollider& collider = Add<TTestCollider>(gameObject);
        if (trigger)
            collider.SetIsTrigger(true);
        return collider;
    }
    // The defaults are all layers and a reach of 100 units.
    bool Cast(const Vector3f& origin, const Vector3f& direction, RaycastHit& hit, int mask = -1,
              float distance = 100.0f)
    {
        return m_Manager->Raycast(Ray(origin, direction), hit, mask, distance);
    }
};

const Vector3f kForward(0, 0, 1);
} // namespace

TEST_F(QueryTest, TheClosestHitAtAPositiveDistanceIsReported)
{
    Box("inside", Vector3f(0, 0, 0));
    TTestCollider& behind = Box("behind", Vector3f(0, 0, 5));
    RaycastHit hit;
    // Starting inside the first box, the ray reports the one behind it.
    ASSERT_TRUE(Cast(Vector3f(0, 0, 0), kForward, hit));
    EXPECT_EQ(&behind, hit.collider);
    // The front face of the box at 5 lies at 5 - 0.5 = 4.5, and its normal points back at the ray,
    // hence -1. The reach of 4 tried below falls short of that face.
    EXPECT_NEAR(4.5f, hit.distance, 1e-3f);
    EXPECT_NEAR(4.5f, hit.point.z, 1e-3f);
    EXPECT_NEAR(-1.0f, hit.normal.z, 1e-3f);
    // A box has no triangles to name, so the index is -1.
    EXPECT_EQ(-1, hit.faceIndex);
    // Too short, and an infinite distance taken as the longest.
    EXPECT_FALSE(Cast(Vector3f(0, 0, 0), kForward, hit, -1, 4.0f));
    EXPECT_TRUE(Cast(Vector3f(0, 0, 0), kForward, hit, -1, std::numeric_limits<float>::infinity()));
    // The box has no Rigidbody, so the hit leads to the collider's own game object.
    EXPECT_EQ(behind.GetGameObjectPtr(), GetIRaycast()->GetHitGameObject(hit));
}

TEST_F(QueryTest, TriggersAndLayersFilterTheHits)
{
    TTestCollider& trigger = Box("trigger", Vector3f(0, 0, 3), true);
    TTestCollider& solid = Box("solid", Vector3f(0, 0, 6));
    // Layer 31 is the sign bit of the int mask, the layer most easily lost in a signed conversion.
    solid.GetGameObject().SetLayer(31);
    struct Case
    {
        bool hitTriggers;
        int mask;
        // Null means that the ray should find nothing.
        const Collider* expected;
    };
    // From z = -5 the trigger is met first and the solid box after it. The fourth case loses both:
    // the trigger by the setting, and the solid box because its mask, 0x7FFFFFFF, lacks layer 31.
    for (const Case& c : {Case{true, -1, &trigger}, Case{false, -1, &solid}, Case{true, int(1u << 31), &solid},
                          Case{false, ~int(1u << 31), nullptr}, Case{true, 0, nullptr}})
    {
        m_Manager->m_RaycastsHitTriggers = c.hitTriggers;
        RaycastHit hit;
        const bool found = Cast(Vector3f(0, 0, -5), kForward, hit, c.mask);
        EXPECT_EQ(c.expected != nullptr, found) << c.hitTriggers << " " << c.mask;
        if (found)
        {
            EXPECT_EQ(c.expected, hit.collider) << c.hitTriggers << " " << c.mask;
        }
    }
}

TEST_F(QueryTest, MeshHitsNameTheirTriangleAndPointAndAllHitsListEveryCollider)
{
    GameObject& floor = Make("floor");
    TTestCollider& mesh = Add<TTestCollider>(floor);
    mesh.useMesh = true;
    // Adding the component came before useMesh was set, so the shape has to be made again as a
    // mesh.
    mesh.ReCreate();
    RaycastHit hit;
    ASSERT_TRUE(Cast(Vector3f(0.5f, 1, -0.5f), Vector3f(0, -1, 0), hit));
    EXPECT_EQ(0, hit.faceIndex);
    // The weights 0.5 and 0.25 differ, so a swapped u and v would fail here; the centroid below,
    // with equal weights, could not show that.
    EXPECT_NEAR(0.5f, hit.barycentric.x, 1e-4f);
    EXPECT_NEAR(0.25f, hit.barycentric.y, 1e-4f);
    // Through triangle 0's centroid.
    ASSERT_TRUE(Cast(Vector3f(1.0f / 3.0f, 1, -1.0f / 3.0f), Vector3f(0, -1, 0), hit));
    EXPECT_EQ(0, hit.faceIndex);
    EXPECT_NEAR(1.0f / 3.0f, hit.barycentric.x, 1e-4f);
    EXPECT_NEAR(1.0f / 3.0f, hit.barycentric.y, 1e-4f);
    ASSERT_TRUE(Cast(Vector3f(-0.5f, 1, 0.5f), Vector3f(0, -1, 0), hit));
    EXPECT_EQ(1, hit.faceIndex);
    EXPECT_NEAR(1.0f, hit.distance, 1e-4f);

    // The boxes are centred at y = 0.6, 2.6 and 4.6 with gaps between them, so the ray coming down
    // from y = 10 enters each one separately.
    for (int i = 0; i < 3; ++i)
        Box("stacked", Vector3f(5, 0.6f + 2.0f * float(i), 0));
    dynamic_array<RaycastHit> hits;
    GetIRaycast()->RaycastAll(Ray(Vector3f(5, 10, 0), Vector3f(0, -1, 0)), 100.0f, -1, hits);
    EXPECT_EQ(3u, hits.size());
}

TEST_F(QueryTest, BatchSegmentsReportTheirNearestSolidHit)
{
    IRaycast* raycast = GetIRaycast();
    ASSERT_NE(nullptr, raycast);
    ParticleRaySegment segments[3];
    ParticleRayHit hits[3];
    segments[0].start = Vector3f(0, 0, -3);
    segments[0].end = Vector3f(0, 0, 3);
    // Nothing in the scene: no segment is tested.
    EXPECT_EQ(0, raycast->Intersect(segments, 1, hits, ~0u, false));

    // Along the first segment the sensor spans z from -2 to -1 and is met first, but as a trigger
    // it must not count. The nearest solid face is that of the near box, at -0.5.
    Box("near", Vector3f(0, 0, 0));
    Box("far", Vector3f(0, 0, 2));
    Box("sensor", Vector3f(0, 0, -1.5f), true);
    GameObject& dynamicBox = Make("dynamic", nullptr, Vector3f(0, 5, 0));
    Rigidbody& body = Add<Rigidbody>(dynamicBox);
    Add<TTestCollider>(dynamicBox);
    // About 1e-7 long and in the gap between the near and far boxes, so this segment must yield no
    // hit.
    segments[1].start = Vector3f(0, 0.2f, 0.7f);
    segments[1].end = Vector3f(0, 0.2f, 0.7f + 1e-7f);
    segments[2].start = Vector3f(0, 8, 0);
    segments[2].end = Vector3f(0, 2, 0);
    const int count = raycast->Intersect(segments, 3, hits, ~0u, false);
    ASSERT_EQ(2, count);
    EXPECT_EQ(0, hits[0].segmentIndex);
    EXPECT_NEAR(-0.5f, hits[0].point.z, 1e-3f);
    // The second entry carries index 2, showing that the segment without a hit leaves no gap in
    // the results.
    EXPECT_EQ(2, hits[1].segmentIndex);
    EXPECT_EQ(body.GetInstanceID(), hits[1].rigidBodyOrColliderInstanceID);
    // With staticOnly the box on the Rigidbody drops out, which leaves the first segment's hit
    // alone.
    EXPECT_EQ(1, raycast->Intersect(segments, 3, hits, ~0u, true));

    // Job workers ask at once while no step runs, batches and single rays alike.
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> counts(4, 0), rays(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ParticleRayHit local[3];
            for (int i = 0; i < 200; ++i)
            {
                counts[size_t(t)] += raycast->Intersect(segments, 3, local, ~0u, false);
                RaycastHit single;
                // The && is evaluated before the +=, so each round adds 1 or 0.
                rays[size_t(t)] += raycast->Raycast(Ray(Vector3f(0, 0, -3), Vector3f(0, 0, 1)), 10.0f, -1, single) &&
                                   single.distance > 0.0f;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
    {
        // 200 rounds with 2 hits each make 400; the single ray adds 1 per round, making 200.
        EXPECT_EQ(400, counts[size_t(t)]);
        EXPECT_EQ(200, rays[size_t(t)]);
    }
}
