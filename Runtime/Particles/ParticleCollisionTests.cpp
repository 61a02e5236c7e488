// Particle collision: the voxel plane cache, plane responses, the world raycast through a fake
// raycast service with its budget windows, sub-emitters and the collision messages.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Particles/CollisionCache.h"
#include "Runtime/Particles/ParticleRaycast.h"
#include "Runtime/Particles/ParticleTestSupport.h"

// Checks particle collision from the plane cache up to whole systems stepped frame by frame. The
// cache tests call CollisionCache directly. The others use a fixture that installs FakeRaycast,
// write particles straight into a system's arrays, advance with Frame and read the arrays back.
// Collision messages go to the global g_Messages through a registered handler, so a test that
// counts them clears the list first.
TEST(ParticleCollisionCache, KeysByVoxelAndDirection)
{
    const float s = 0.5f;
    const Vector3f x(1, 0, 0);
    EXPECT_EQ(CollisionCache::MakeKey(Vector3f(0.2f, 1.9f, 0.2f), x, s),
              CollisionCache::MakeKey(Vector3f(0.4f, 0.1f, 0.49f), x, s))
        << "voxels are four times taller";
    // A coordinate of -0.1 must round down to voxel -1; cutting towards zero would merge it with
    // voxel 0. Moving along +x has face code 0, which leaves the hash unchanged.
    EXPECT_EQ(CollisionCache::MakeKey(Vector3f(-0.1f, 0, 0), x, s), CollisionCache::HashVoxel(-1, 0, 0) ^ 0u);
    // The codes run in pairs per axis, positive before negative. On a tie x wins over y and y over
    // z. A zero vector ends at 1, the negative x side, and not-a-number at 5, the last code.
    struct Face
    {
        Vector3f d;
        uint32_t code;
    } faces[] = {{Vector3f(1, 1, 0), 0}, {Vector3f(0, 1, 1), 2}, {Vector3f(0, -1, 1), 3}, {Vector3f(0, 0, 0), 1},
                 {Vector3f(0, 0, -2), 5}, {Vector3f(NAN, NAN, NAN), 5}};
    for (const Face& f : faces)
        EXPECT_EQ(CollisionCache::FaceCode(f.d), f.code);
    // Converting a float outside the range of int is undefined in C++, so the coordinate has to
    // stop at the limits and map not-a-number to 0.
    EXPECT_EQ(CollisionCache::VoxelCoordinate(FLT_MAX), INT_MAX);
    EXPECT_EQ(CollisionCache::VoxelCoordinate(-FLT_MAX), INT_MIN);
    EXPECT_EQ(CollisionCache::VoxelCoordinate(NAN), 0);
}

TEST(ParticleCollisionCache, StoresReplacesAndFinds)
{
    CollisionCache cache;
    // Marker values: a failed Find must leave the plane and both numbers as they were.
    float plane[4] = {9, 9, 9, 9};
    int32_t a = 7, b = 8;
    EXPECT_FALSE(cache.Find(Vector3f(0, 0, 0), Vector3f(1, 0, 0), plane, a, b, 0.5f));
    EXPECT_EQ(plane[0], 9.0f);
    EXPECT_EQ(a, 7);

    const float up[4] = {0, 1, 0, -1};
    const float down[4] = {0, -1, 0, 2};
    EXPECT_TRUE(cache.Store(Vector3f(0.1f, 0, 0), Vector3f(1, 0, 0), up, 1, 2, 0.5f));
    EXPECT_TRUE(cache.Store(Vector3f(0.1f, 0, 0), Vector3f(-1, 0, 0), down, 3, 4, 0.5f));
    EXPECT_EQ(cache.GetEntryCount(), 2u) << "opposite directions are two entries";
    // The same voxel and direction as the first store, so this replaces that entry and the count
    // stays at 2.
    EXPECT_TRUE(cache.Store(Vector3f(0.2f, 0, 0), Vector3f(1, 0, 0), down, 5, 6, 0.5f));
    EXPECT_EQ(cache.GetEntryCount(), 2u);
    // A direction of length 2 finds the entry stored with length 1, since the key depends on the
    // facing alone.
    ASSERT_TRUE(cache.Find(Vector3f(0.3f, 0, 0), Vector3f(2, 0, 0), plane, a, b, 0.5f));
    EXPECT_EQ(plane[1], -1.0f) << "the second store under one key wins";
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);

    // The far corner of the float range moving along +x is the map's empty marker: refused.
    EXPECT_FALSE(cache.Store(Vector3f(FLT_MAX, FLT_MAX, FLT_MAX), Vector3f(1, 0, 0), up, 1, 2, 0.5f));
    EXPECT_TRUE(cache.Store(Vector3f(0, 0, 0), Vector3f(1, 0, 0), up, 1, 2, 0.5f)) << "voxel (0, 0, 0) stores";
}

namespace
{
// The world: one plane y = 0 facing up, hit by every segment that crosses it.
class FakeRaycast : public IRaycast
{
public:
    // Writes hits without gaps and returns their number, so each hit carries the index of its
    // segment. A segment that ends exactly on the plane counts, one that starts on it does not.
    int Intersect(const ParticleRaySegment* segments, int count, ParticleRayHit* hits, uint32_t, bool staticOnly) override
    {
        firstParticles.push_back(count ? segments[0].particleIndex : -1);
        lastStaticOnly = staticOnly;
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            const ParticleRaySegment& s = segments[i];
            if (!(s.start.y > 0.0f && s.end.y <= 0.0f))
                continue;
            // The share of the segment above the plane: from 0.1 down to -0.1 it is 0.5.
            const float t = s.start.y / (s.start.y - s.end.y);
            const int32_t id = splitCollider && s.start.x >= 5.0f ? splitCollider : collider;
            hits[n++] = ParticleRayHit{i, s.start + (s.end - s.start) * t, normal, id, id};
        }
        return n;
    }
    // One entry per call, -1 for a call without segments, so its size is also the number of calls.
    std::vector<int32_t> firstParticles;
    bool lastStaticOnly = false;
    Vector3f normal = Vector3f(0, 1, 0);
    int32_t collider = 0;
    int32_t splitCollider = 0; // particles from x = 5 on hit this one instead
};

// Global because the handler is a plain function and has no test object to write to.
std::vector<std::pair<int32_t, int32_t>> g_Messages; // receiving game object, parameter game object

// The cast to Component holds because the handler is registered for the Transform class.
void RecordCollisionMessage(Object* receiver, int, MessageData& data)
{
    Component* c = static_cast<Component*>(receiver);
    g_Messages.push_back({c->GetGameObject().GetInstanceID(), data.GetObject()->GetInstanceID()});
}

} // namespace

// Placed outside the unnamed namespaces so that other source files can call it.
void RegisterParticleTestMessageHandlers()
{
    GameObject::RegisterMessageHandler(Transform::kClassID, kOnParticleCollision, &RecordCollisionMessage,
                                       GameObject::kClassID);
}

namespace
{
class ParticleCollisionTest : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        SetIRaycast(&m_Raycast);
    }
    void TearDown() override
    {
        // Removes the fake before the fixture, which owns it, is destroyed; otherwise the global
        // pointer would outlive the object.
        SetIRaycast(nullptr);
        ParticleTest::TearDown();
    }

    // One particle per entry, at the given position and velocity, 10 s of life left.
    static void Place(ParticleSystem& system, std::initializer_list<std::pair<Vector3f, Vector3f>> particles)
    {
        ParticleSystemParticles& p = system.GetParticles();
        p.SetParticleCount(particles.size());
        size_t i = 0;
        for (const auto& pv : particles)
        {
            p.position[i] = pv.first;
            p.velocity[i] = pv.second;
            p.moduleVelocity[i] = Vector3f(0, 0, 0);
            p.size[i] = 1.0f;
            p.rotation[i] = 0.0f;
            p.color[i] = Color32(255, 255, 255, 255);
            p.particleSeed[i] = uint32_t(i);
            p.startLifetime[i] = 10.0f;
            p.lifetime[i] = 10.0f;
            ++i;
        }
    }

    // Returns a playing system with one collision plane and hands back the plane's transform so a
    // test can move it. Gravity is off, so the expected speeds follow from the given velocities
    // alone.
    ParticleSystem& PlaneSystem(Transform*& plane)
    {
        ParticleSystem& system = MakeSystem();
        system.GetSettings().moveWithTransform = false;
        system.GetInitialModule().gravityModifier = 0.0f;
        GameObject& floor = CreateGameObjectWithComponents("floor", "Transform", nullptr);
        m_Created.push_back(floor.GetInstanceID());
        plane = &floor.GetTransform();
        CollisionModule& c = system.GetCollisionModule();
        c.enabled = true;
        c.planes[0] = PPtr<Transform>(plane->GetInstanceID());
        system.Play();
        return system;
    }

    FakeRaycast m_Raycast;
};
} // namespace

TEST_F(ParticleCollisionTest, PlanesMirrorDampAndKillWithoutEvents)
{
    Transform* plane = nullptr;
    ParticleSystem& system = PlaneSystem(plane);
    CollisionModule& c = system.GetCollisionModule();
    c.collisionMessages = true;
    // Below the plane at birth, moving down at 1 / s: mirrored exactly by bounce 1, dampen 0.
    Place(system, {{Vector3f(0, 0.5f, 0), Vector3f(0, -20, 0)}});
    // At 20 per second the particle covers 0.6 in this frame, enough to cross the plane from 0.5.
    Frame(0.03f);
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.GetParticleCount(), 1u);
    EXPECT_NEAR(p.velocity[0].y, 20.0f, 1e-3f);
    EXPECT_GT(p.position[0].y, 0.0f);
    EXPECT_TRUE(p.collisionEvents[0].empty() && p.collisionEvents[1].empty()) << "plane hits make no events";

    // Dampen 1 stops it; a kill speed above 0 then kills it.
    c.dampen = 1.0f;
    c.minKillSpeed = 0.01f;
    // The first particle hits and is killed; the second rises by 0.1 * 0.03 = 0.003 and takes
    // index 0 once the first is gone.
    Place(system, {{Vector3f(0, 0.1f, 0), Vector3f(0, -20, 0)}, {Vector3f(0, 5, 0), Vector3f(0, 0.1f, 0)}});
    Frame(0.03f);
    EXPECT_EQ(p.GetParticleCount(), 1u);
    EXPECT_NEAR(p.position[0].y, 5.003f, 1e-3f) << "the particle away from the plane is left alone";

    // A plane turned upside down: particles above it collide.
    plane->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 3.1415927f));
    c.dampen = 0.0f;
    c.minKillSpeed = 0.0f;
    Place(system, {{Vector3f(0, 1, 0), Vector3f(0, 1, 0)}});
    Frame(0.03f);
    EXPECT_LT(p.velocity[0].y, 0.0f);
    system.Stop();
    system.Clear();
    Frame(0.03f);
}

TEST_F(ParticleCollisionTest, WorldBudgetWindowsWalkTheParticles)
{
    SetRaycastBudget(10);
    ParticleSystem& system = MakeSystem();
    system.GetSettings().moveWithTransform = false;
    system.GetInitialModule().gravityModifier = 0.0f;
    CollisionModule& c = system.GetCollisionModule();
    c.enabled = true;
    c.type = CollisionModule::kTypeWorld;
    c.quality = 1;
    system.Play();
    ParticleSystemParticles& p = system.GetParticles();
    Place(system, {});
    // The particles stand still and live for 100 s, so the count stays at 25 over the four frames
    // and the windows can be predicted.
    p.SetParticleCount(25);
    for (size_t i = 0; i < 25; ++i)
    {
        p.position[i] = Vector3f(float(i), 5, 0);
        p.velocity[i] = p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.startLifetime[i] = p.lifetime[i] = 100.0f;
        p.size[i] = 1.0f;
        p.particleSeed[i] = uint32_t(i);
    }
    for (int frame = 0; frame < 4; ++frame)
        Frame(0.02f);
    // With a budget of 10 the windows start at 0, 10 and 20. The third covers the five that are
    // left, and the fourth frame starts again at 0 instead of filling up the third.
    EXPECT_EQ(m_Raycast.firstParticles, (std::vector<int32_t>{0, 10, 20, 0}));
    EXPECT_TRUE(m_Raycast.lastStaticOnly) << "budgeted raycasts ask static colliders only";
    system.Stop();
    system.Clear();
    Frame(0.02f);
}

TEST_F(ParticleCollisionTest, WorldHitsBounceSendMessagesAndFireCollisionSubEmitters)
{
    // The hit objects: two game objects whose transforms stand in for the colliders.
    g_Messages.clear();
    GameObject& first = CreateGameObjectWithComponents("first", "Transform", nullptr);
    GameObject& second = CreateGameObjectWithComponents("second", "Transform", nullptr);
    m_Created.push_back(first.GetInstanceID());
    m_Created.push_back(second.GetInstanceID());
    // The order of creation does not settle which identifier is smaller, so the two are sorted
    // here.
    const int32_t lowID = std::min(first.GetTransform().GetInstanceID(), second.GetTransform().GetInstanceID());
    const int32_t highID = std::max(first.GetTransform().GetInstanceID(), second.GetTransform().GetInstanceID());

    ParticleSystem& system = MakeSystem();
    system.GetSettings().moveWithTransform = false;
    system.GetInitialModule().gravityModifier = 0.0f;
    CollisionModule& c = system.GetCollisionModule();
    c.enabled = true;
    c.type = CollisionModule::kTypeWorld;
    c.collisionMessages = true;
    ParticleSystem& sparks = MakeSystem("sparks");
    sparks.GetEmissionModule().burstCount = 1;
    sparks.GetEmissionModule().burstParticleCount[0] = 2;
    sparks.GetEmissionModule().burstTime[0] = 0.0f;
    system.GetSubModule().enabled = true;
    // Slot 2 is the first collision emitter, after the two for birth.
    system.GetSubModule().subEmitters[2] = PPtr<ParticleSystem>(sparks.GetInstanceID());
    system.Play();

    // Ten particles crossing onto collider "high", then ten onto "low": one pair each, low first.
    m_Raycast.collider = highID;
    Place(system, {{Vector3f(0, 0.1f, 0), Vector3f(0, -10, 0)}});
    ParticleSystemParticles& p = system.GetParticles();
    p.SetParticleCount(10);
    for (size_t i = 0; i < 10; ++i)
    {
        // Moving at 10 per second for 0.02 s takes each particle from 0.1 to -0.1, through the
        // plane in a single frame.
        p.position[i] = Vector3f(float(i), 0.1f, 0);
        p.velocity[i] = Vector3f(0, -10, 0);
        p.moduleVelocity[i] = Vector3f(0, 0, 0);
        p.startLifetime[i] = p.lifetime[i] = 10.0f;
        p.size[i] = 1.0f;
        p.particleSeed[i] = uint32_t(i);
    }
    Frame(0.02f);
    EXPECT_EQ(p.GetParticleCount(), 10u);
    EXPECT_GT(p.velocity[0].y, 0.0f) << "bounced";
    // Ten collisions with a burst of two each.
    EXPECT_EQ(sparks.GetParticleCount(), 20u) << "two sparks per collision";
    Frame(0.02f); // swap: the events of the first frame are delivered
    // Ten hits on one collider make one pair of messages: the first goes to the system's game
    // object, the second to the object that was hit, with the system's game object as its
    // parameter.
    ASSERT_EQ(g_Messages.size(), 2u);
    EXPECT_EQ(g_Messages[0].first, system.GetGameObject().GetInstanceID());
    EXPECT_EQ(g_Messages[1].second, system.GetGameObject().GetInstanceID());

    // In one frame, half the particles hit the high collider and half the low one: two pairs,
    // the lower identifier first.
    g_Messages.clear();
    m_Raycast.collider = highID;
    m_Raycast.splitCollider = lowID;
    // The particles bounced away, so they are put back above the plane. Those from x = 5 on hit
    // the low collider and the earlier ones the high one, so the order of the hits is the reverse
    // of the expected order of the messages.
    for (size_t i = 0; i < 10; ++i)
    {
        p.position[i] = Vector3f(float(i), 0.1f, 0);
        p.velocity[i] = Vector3f(0, -10, 0);
    }
    Frame(0.02f);
    Frame(0.02f);
    ASSERT_EQ(g_Messages.size(), 4u);
    // The colliders are known by their transforms, but messages carry game objects, so the
    // identifier is mapped back.
    const int32_t low = (lowID == first.GetTransform().GetInstanceID() ? first : second).GetInstanceID();
    EXPECT_EQ(g_Messages[0].second, low);
    EXPECT_EQ(g_Messages[1].first, low);
    system.Stop();
    system.Clear();
    sparks.Stop();
    sparks.Clear();
    Frame(0.02f);
}

TEST_F(ParticleCollisionTest, ExactHitAlongTheSurfaceIsSkipped)
{
    ParticleSystem& system = MakeSystem();
    system.GetSettings().moveWithTransform = false;
    system.GetInitialModule().gravityModifier = 0.0f;
    CollisionModule& c = system.GetCollisionModule();
    c.enabled = true;
    c.type = CollisionModule::kTypeWorld;
    system.Play();
    // The service reports a normal across the motion: no contact time, no change.
    m_Raycast.normal = Vector3f(1, 0, 0);
    Place(system, {{Vector3f(0, 0.1f, 0), Vector3f(0, -10, 0)}});
    Frame(0.02f);
    ParticleSystemParticles& p = system.GetParticles();
    ASSERT_EQ(p.GetParticleCount(), 1u);
    EXPECT_TRUE(std::isfinite(p.position[0].y));
    EXPECT_FLOAT_EQ(p.velocity[0].y, -10.0f);
    system.Stop();
    system.Clear();
    Frame(0.02f);
}

TEST_F(ParticleCollisionTest, DeathSubEmitterBurstsAtEachDyingParticle)
{
    ParticleSystem& parent = MakeSystem("parent");
    parent.GetSettings().moveWithTransform = false;
    parent.GetInitialModule().gravityModifier = 0.0f;
    ParticleSystem& child = MakeSystem("child");
    child.GetSettings().moveWithTransform = false;
    child.GetInitialModule().gravityModifier = 0.0f;
    // Without start speed the new particles stay where they are born, so their positions show
    // which death caused them.
    child.GetInitialModule().startSpeed.scalar = 0.0f;
    EmissionModule& e = child.GetEmissionModule();
    e.burstCount = 1;
    e.burstParticleCount[0] = 5;
    e.burstTime[0] = 0.0f;
    parent.GetSubModule().enabled = true;
    // Slot 4 is the first death emitter.
    parent.GetSubModule().subEmitters[4] = PPtr<ParticleSystem>(child.GetInstanceID());
    parent.Play();
    Place(parent, {{Vector3f(1, 2, 3), Vector3f(0, 0, 0)}, {Vector3f(-4, 0, 0), Vector3f(0, 0, 0)}});
    // A lifetime of 0.005 s ends within the 0.02 s frame, so both particles die in it.
    parent.GetParticles().lifetime[0] = parent.GetParticles().lifetime[1] = 0.005f;
    Frame(0.02f);
    EXPECT_EQ(parent.GetParticleCount(), 0u);
    ASSERT_EQ(child.GetParticleCount(), 10u);
    int atFirst = 0;
    for (size_t i = 0; i < 10; ++i)
        atFirst += Magnitude(child.GetParticles().position[i] - Vector3f(1, 2, 3)) < 1e-3f;
    EXPECT_EQ(atFirst, 5);
    EXPECT_TRUE(child.GetRuntime().stopEmitting) << "a sub-emitter emits only when triggered";

    // A pending buffer of three: of five deaths in one frame, three sub-emissions happen.
    child.Clear();
    // Five particles die below but three requests fit, so the child gets 3 * 5 = 15 particles
    // instead of 25. The Clear before this keeps the first ten out of the count.
    parent.SetPendingSubEmissionCapacity(3);
    Place(parent, {{Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                   {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                   {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                   {Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
                   {Vector3f(0, 0, 0), Vector3f(0, 0, 0)}});
    for (size_t i = 0; i < 5; ++i)
        parent.GetParticles().lifetime[i] = 0.005f;
    Frame(0.02f);
    EXPECT_EQ(child.GetParticleCount(), 15u);
    parent.Stop();
    parent.Clear();
    child.Stop();
    child.Clear();
    Frame(0.02f);
}
