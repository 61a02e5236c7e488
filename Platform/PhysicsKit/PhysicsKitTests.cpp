/*
 * Exercises a physics library through its public interface with GoogleTest and compares the
 * results with numbers worked out by hand. Most tests share a fixture that brings up the library
 * on counting and recording callbacks; a test then makes a scene, adds actors and advances time in
 * fixed steps of 0.02 s. Simulation tasks run inline on the test's own thread, so a step is
 * finished when the helper returns, and contact, trigger and break events have been copied into
 * vectors for the test to read. Refused input is checked through the recorded error reports.
 * Teardown releases what the fixture holds and then expects a count of zero live blocks, so a test
 * must give back by hand whatever it made outside a scene.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/PhysicsKit.h"

using namespace PhysicsKit;

namespace
{
// Counts live blocks and checks their alignment.
struct CountingAllocator : AllocatorCallback
{
    // Blocks handed out and not yet returned; unlike `total`, which only grows, this must be back
    // at 0 once the foundation is released.
    long live = 0;
    long total = 0;
    bool misaligned = false;
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // aligned_alloc is given a size that is a multiple of the alignment, so the request is
        // rounded up: 20 bytes become (20 + 15) / 16 * 16 = 32.
        void* block = std::aligned_alloc(16, (size + 15) / 16 * 16);
        // The flag is sticky: one block off a 16-byte boundary keeps it set until teardown looks
        // at it, however many good blocks follow.
        misaligned |= (reinterpret_cast<uintptr_t>(block) & 15) != 0;
        ++live;
        ++total;
        return block;
    }
    void deallocate(void* pointer) override
    {
        // A null pointer never counted as a live block, so it must not lower the count; free
        // accepts null by itself.
        if (pointer)
            --live;
        std::free(pointer);
    }
};

// Keeps each report as its code and a copy of the text, so tests can count reports and search the
// wording after the reporting call has returned.
struct RecordingErrors : ErrorCallback
{
    std::vector<std::pair<int, std::string>> reports;
    void reportError(int code, const char* message, const char*, int) override { reports.emplace_back(code, message); }
};

// Runs every task at once on the submitting thread.
struct InlineDispatcher : CpuDispatcher
{
    int submitted = 0;
    void submitTask(BaseTask& task) override
    {
        // The task is not touched after release(), so run() has to come first. With no queue in
        // between, a task that submits another one from inside run() simply nests on the same
        // stack.
        ++submitted;
        task.run();
        task.release();
    }
    // Zero workers: there are no threads behind this dispatcher, only the caller's.
    uint32_t getWorkerCount() const override { return 0; }
};

// Serves as the last task of a step. It lives on the stack of Step(), so it must have run before
// that loop iteration ends.
struct DoneTask : LightCpuTask
{
    bool done = false;
    void run() override { done = true; }
    const char* getName() const override { return "done"; }
};

// The arrays passed to these callbacks are copied at once, which lets tests read them after the
// step. Only the entries are copied: shape and actor pointers inside them still refer to the
// library's objects and may be stale once those are released.
struct RecordingEvents : SimulationEventCallback
{
    std::vector<ContactPair> contacts;
    std::vector<TriggerPair> triggers;
    std::vector<ConstraintInfo> breaks;
    void onConstraintBreak(ConstraintInfo* constraints, uint32_t count) override
    {
        breaks.insert(breaks.end(), constraints, constraints + count);
    }
    void onWake(Actor**, uint32_t) override {}
    void onSleep(Actor**, uint32_t) override {}
    void onContact(const ContactPairHeader&, const ContactPair* pairs, uint32_t count) override
    {
        contacts.insert(contacts.end(), pairs, pairs + count);
    }
    void onTrigger(TriggerPair* pairs, uint32_t count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
    // Compares the whole event word instead of testing a bit, so a pair that carries two events at
    // once is counted under neither of them.
    int Count(uint16_t event) const
    {
        int n = 0;
        for (const ContactPair& pair : contacts)
            n += pair.events == event;
        return n;
    }
};

// Gives the same answer for any pair and leaves the pair flags untouched, so bodies in such a
// scene fall through the ground.
uint16_t SuppressEverything(uint32_t, FilterData, uint32_t, FilterData, uint16_t&, const void*, uint32_t)
{
    return kFilterSuppress;
}

// Reports touches of every pair, as the engine's shader asks for receivers of "Stay".
uint16_t ReportEverything(uint32_t a0, FilterData, uint32_t a1, FilterData, uint16_t& flags, const void*, uint32_t)
{
    // Or-ing the two attribute words makes one trigger on either side enough. Such a pair gets the
    // trigger flags alone; the additional contact bits are for pairs in which neither shape is a
    // trigger.
    flags = ((a0 | a1) & kFilterTrigger) ? uint16_t(kPairTriggerDefault)
                                          : uint16_t(kPairContactDefault | 0x21C);
    return kFilterDefault;
}

// GoogleTest builds a new fixture object for each test, so counts, reports and events start empty.
// The four helpers are held by value and outlive TearDown(), which matters because the releases
// there still hand blocks back to the allocator.
class PhysicsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here skips the test body but not TearDown(), which is why the pointers
        // start as null and are tested before release.
        foundation = CreateFoundation(kVersion, allocator, errors);
        ASSERT_NE(nullptr, foundation);
        physics = CreateBasePhysics(kVersion, *foundation, TolerancesScale());
        ASSERT_NE(nullptr, physics);
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
    }

    void TearDown() override
    {
        // Release runs in reverse order of creation, with the foundation last. Tests may leave
        // actors in the scene without releasing them; these calls are then what returns their
        // memory.
        if (scene)
            scene->release();
        if (material)
            material->release();
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
        // Checked after the last release, so this is a leak check for every test built on the
        // fixture.
        EXPECT_EQ(0, allocator.live);
        EXPECT_FALSE(allocator.misaligned);
    }

    // Overwrites `scene` without releasing the previous one, so a test that loops must release it
    // first. A failed ASSERT in here leaves only this helper; the calling test carries on.
    void MakeScene(SimulationFilterShader shader)
    {
        SceneDesc desc(physics->getTolerancesScale());
        desc.gravity = Vec3(0.0f, -9.81f, 0.0f);
        desc.filterShader = shader;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        ASSERT_NE(nullptr, scene);
        scene->setSimulationEventCallback(&events);
    }

    // Box extents are half sizes: centred at y = -0.5 with a half height of 0.5, the top face lies
    // exactly at y = 0, the level the other tests measure from.
    RigidStatic* Ground()
    {
        RigidStatic* ground = physics->createRigidStatic(Pose(Vec3(0.0f, -0.5f, 0.0f), Quat()));
        ground->createShape(Geometry::Box(Vec3(10.0f, 0.5f, 10.0f)), *material);
        scene->addActor(*ground);
        return ground;
    }

    // `y` is the height of the centre. The box has sides of 1, so it rests on the ground at y =
    // 0.5, and its lower face starts at y - 0.5. Shape and mass are set before the box enters the
    // scene.
    RigidDynamic* FallingBox(float y)
    {
        RigidDynamic* box = physics->createRigidDynamic(Pose(Vec3(0.0f, y, 0.0f), Quat()));
        box->createShape(Geometry::Box(Vec3(0.5f, 0.5f, 0.5f)), *material);
        RigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
        scene->addActor(*box);
        return box;
    }

    // Time passes at 0.02 s per step, so Step(100) is two seconds. An ASSERT that fails ends this
    // loop only, not the test that called it.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            DoneTask completion;
            completion.setContinuation(*scene->getTaskManager(), nullptr);
            ASSERT_TRUE(scene->simulate(0.02f, &completion));
            // The test gives up its own reference only after simulate() has been called with the
            // task as completion. As the dispatcher works inline, the completion must have run by
            // the time this returns, and `done` can be checked without waiting.
            completion.removeReference();
            ASSERT_TRUE(completion.done);
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }

    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    RecordingEvents events;
    Foundation* foundation = nullptr;
    Physics* physics = nullptr;
    Material* material = nullptr;
    Scene* scene = nullptr;
};
} // namespace

// Does without the fixture because it needs a state with no foundation: the fixture would already
// hold one, and a second is refused while the first lives.
TEST(PhysicsKitCreation, RefusesWrongVersionsSecondFoundationsAndAskedFailures)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    // No foundation exists yet, so the refusal has to reach the error callback passed in with this
    // very call.
    EXPECT_EQ(nullptr, CreateFoundation(0x03030000, allocator, errors));
    ASSERT_EQ(1u, errors.reports.size());
    EXPECT_EQ(kInvalidParameter, errors.reports[0].first);

    // The version is right this time, so the null result comes from the requested failure alone.
    SetCreationFailure(kFailFoundation);
    EXPECT_EQ(nullptr, CreateFoundation(kVersion, allocator, errors));
    // The new setting replaces the old one: the foundation can be made again, while
    // CreateBasePhysics further down is the call that fails.
    SetCreationFailure(kFailPhysics);
    Foundation* foundation = CreateFoundation(kVersion, allocator, errors);
    ASSERT_NE(nullptr, foundation);
    EXPECT_EQ(nullptr, CreateFoundation(kVersion, allocator, errors));
    EXPECT_EQ(nullptr, CreateBasePhysics(kVersion, *foundation, TolerancesScale()));
    // The setting belongs to no object, so it must be reset here; left in place it would make the
    // fixture's SetUp() fail in later tests of the same process.
    SetCreationFailure(kFailNothing);
    foundation->release();
    EXPECT_EQ(0, allocator.live);
}

TEST_F(PhysicsKitTest, EveryBlockComesFromTheAllocatorAndGoesBack)
{
    // Taken after SetUp(), so the blocks for foundation, physics and material are not part of the
    // difference.
    const long before = allocator.total;
    MakeScene(&DefaultSimulationFilterShader);
    Ground();
    FallingBox(2.0f);
    Step(5);
    // The library's world, bodies and shapes were all made through the callback.
    EXPECT_GT(allocator.total - before, 20);
}

// Runs the same drop under two filter shaders, so the filter is the only thing that can change the
// outcome.
TEST_F(PhysicsKitTest, SuppressedPairsPassThroughEachOther)
{
    struct Case
    {
        SimulationFilterShader shader;
        bool rests;
    };
    for (const Case& c : {Case{&DefaultSimulationFilterShader, true}, Case{&SuppressEverything, false}})
    {
        MakeScene(c.shader);
        Ground();
        RigidDynamic* box = FallingBox(1.0f);
        Step(100);
        // After two seconds a box that is stopped sits near y = 0.5, while one in free fall has
        // dropped about 0.5 * 9.81 * 2 * 2 = 19.6 and is near -18.6. The limit of 0.3 separates
        // the two with room for some sinking.
        EXPECT_EQ(c.rests, box->getGlobalPose().p.y > 0.3f) << box->getGlobalPose().p.y;
        // The next round makes a new scene, and TearDown() must not release this one a second time
        // after the last round, hence the null.
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PhysicsKitTest, ContactEventsFollowThePairFlagsAndRemovedShapesAreFlagged)
{
    MakeScene(&ReportEverything);
    Ground();
    // The lower face starts 0.1 above the ground and needs about 0.14 s, some 7 or 8 steps, to
    // land. That leaves around 20 of the 30 steps for persisting touches, well over the 5 asked
    // for.
    RigidDynamic* box = FallingBox(0.6f);
    box->userData = this;
    Step(30);
    EXPECT_EQ(1, events.Count(kPairNotifyTouchFound));
    EXPECT_GT(events.Count(kPairNotifyTouchPersists), 5);
    // Refers into the vector, so it is dead as soon as the list is cleared below; its last use has
    // to come before that.
    const ContactPair& found = events.contacts[0];
    EXPECT_GT(found.contactCount, 0u);
    ContactPairPoint points[ContactPair::kMaxPoints];
    // The buffer holds as many points as a pair can have, so extraction must return the full count
    // and not a truncated one.
    EXPECT_EQ(found.contactCount, found.extractContacts(points, ContactPair::kMaxPoints));

    // Detaching the touching shape ends the pair at the next fetch, named as removed.
    events.contacts.clear();
    Shape* shape = nullptr;
    // The box has a single shape, so room for one pointer is enough.
    box->getShapes(&shape, 1);
    shape->userData = this;
    box->detachShape(*shape);
    Step(1);
    ASSERT_EQ(1, events.Count(kPairNotifyTouchLost));
    const ContactPair& lost = events.contacts.back();
    // The box's shape may be on either side of the pair, so a removal mark on one of the two sides
    // is accepted.
    EXPECT_TRUE(lost.flags & (kRemovedShape0 | kRemovedShape1));
    EXPECT_EQ(0u, box->getNbShapes());
}

TEST_F(PhysicsKitTest, TriggerShapesReportEntryAndExitWithoutStoppingBodies)
{
    MakeScene(&ReportEverything);
    RigidStatic* zone = physics->createRigidStatic(Pose(Vec3(0.0f, 0.0f, 0.0f), Quat()));
    // The given flags contain no simulation flag: the zone detects overlap but does not push back.
    // Its half height of 0.2 makes it span y from -0.2 to 0.2.
    zone->createShape(Geometry::Box(Vec3(1.0f, 0.2f, 1.0f)), *material, kShapeTrigger | kShapeSceneQuery);
    scene->addActor(*zone);
    RigidDynamic* box = FallingBox(1.0f);
    // The box touches the zone once its centre is at 0.2 + 0.5 = 0.7 and leaves it at -0.7. In 1.2
    // s it falls about 7, so both moments lie well inside the run.
    Step(60);
    EXPECT_LT(box->getGlobalPose().p.y, -1.0f);
    // Exactly two entries: the steps spent inside the zone must not add events of their own,
    // although the shader asks for persisting touches on contact pairs.
    ASSERT_EQ(2u, events.triggers.size());
    EXPECT_EQ(kPairNotifyTouchFound, events.triggers[0].status);
    EXPECT_EQ(kPairNotifyTouchLost, events.triggers[1].status);
    EXPECT_EQ(zone, events.triggers[0].triggerActor);
    EXPECT_EQ(box, events.triggers[0].otherActor);
}

TEST_F(PhysicsKitTest, MaterialsStopAtTheLimitAndCombineByTheHigherMode)
{
    std::vector<Material*> made;
    // Runs until creation returns null, so it ends only if the library enforces a limit. The
    // refused attempt is also the one that leaves the last error report.
    while (Material* m = physics->createMaterial(0.1f, 0.1f, 0.1f))
        made.push_back(m);
    // The fixture's own material counts towards the limit, so `made` holds one fewer than
    // kMaxMaterials.
    EXPECT_EQ(kMaxMaterials, physics->getNbMaterials());
    ASSERT_FALSE(errors.reports.empty());
    EXPECT_EQ(kInvalidOperation, errors.reports.back().first);
    for (Material* m : made)
        m->release();
    // With the others released, the list must have shrunk to the fixture's material, which shows
    // that released ones leave it.
    Material* first = nullptr;
    ASSERT_EQ(1u, physics->getMaterials(&first, 1));
    EXPECT_EQ(material, first);

    struct Case
    {
        CombineMode a, b;
        float expected;
    };
    // With 0.2 and 0.8 the modes give clearly different results: average 0.5, minimum 0.2, product
    // 0.16, maximum 0.8. The mixed cases show which mode wins, and the winner stands first in two
    // of them and second in the other, so argument order cannot be what decides.
    for (const Case& c : {Case{kCombineAverage, kCombineAverage, 0.5f}, Case{kCombineMin, kCombineAverage, 0.2f},
                          Case{kCombineAverage, kCombineMultiply, 0.16f}, Case{kCombineMax, kCombineMin, 0.8f}})
        EXPECT_FLOAT_EQ(c.expected, CombineMaterialValues(0.2f, c.a, 0.8f, c.b));
}

TEST_F(PhysicsKitTest, BadValuesAreReportedAndChangeNothing)
{
    MakeScene(&DefaultSimulationFilterShader);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nullptr, physics->createRigidDynamic(Pose(Vec3(nan, 0.0f, 0.0f), Quat())));
    RigidDynamic* box = FallingBox(1.0f);
    // Read after the refused creation above, so that report is not among the four expected below.
    const size_t before = errors.reports.size();
    box->setGlobalPose(Pose(Vec3(0.0f, nan, 0.0f), Quat()));
    box->setMass(0.0f);
    box->setLinearVelocity(Vec3(nan, 0.0f, 0.0f));
    // One half extent of zero is enough to have the box refused, even though the other two are
    // fine.
    EXPECT_EQ(nullptr, box->createShape(Geometry::Box(Vec3(0.0f, 1.0f, 1.0f)), *material));
    // Four bad calls, four reports: none may pass silently and none may report twice.
    EXPECT_EQ(before + 4, errors.reports.size());
    // No step has run since the box was made, so pose and mass must still be the values given at
    // creation.
    EXPECT_FLOAT_EQ(1.0f, box->getGlobalPose().p.y);
    EXPECT_FLOAT_EQ(1.0f, box->getMass());
}

TEST_F(PhysicsKitTest, MassPropertiesComeFromTheSimulationShapes)
{
    MakeScene(&DefaultSimulationFilterShader);
    RigidDynamic* body = physics->createRigidDynamic(Pose());
    Shape* box = body->createShape(Geometry::Box(Vec3(1.0f, 1.0f, 1.0f)), *material);
    // The offset is applied after the shape was created but before the mass is computed, so the
    // centre of mass has to follow the shape's current local pose.
    box->setLocalPose(Pose(Vec3(2.0f, 0.0f, 0.0f), Quat()));
    // A decoy that must be left out. Weighed by volume, the sphere's 524 against the box's 8 would
    // pull the centre of mass from x = 2 down to about 0.03.
    body->createShape(Geometry::Sphere(5.0f), *material, kShapeTrigger);
    ASSERT_TRUE(RigidBodyExt::setMassAndUpdateInertia(*body, 6.0f));
    EXPECT_FLOAT_EQ(6.0f, body->getMass());
    EXPECT_NEAR(2.0f, body->getCMassLocalPose().p.x, 1e-5f);
    // A cube of side 2 and mass 6: 6 * (1 + 1) / 3 about every axis.
    const Vec3 inertia = body->getMassSpaceInertiaTensor();
    EXPECT_NEAR(4.0f, inertia.x, 1e-3f);
    EXPECT_NEAR(4.0f, inertia.z, 1e-3f);
    // The actor pose stays where it was.
    EXPECT_NEAR(0.0f, body->getGlobalPose().p.x, 1e-5f);

    // Moving the position alone keeps the rotation, whatever the centre-of-mass pose.
    body->setCMassLocalPose(Pose(Vec3(1.0f, 0.5f, 0.0f), Quat(0.0f, 0.3826834f, 0.0f, 0.9238795f)));
    // The centre-of-mass frame is offset by (1, 0.5, 0) and turned 45 degrees about y, the actor
    // 90 degrees about x. With frames this different, confusing the mass centre with the actor's
    // origin would show in the position or rotation read back.
    body->setGlobalPose(Pose(Vec3(0.0f, 0.0f, 0.0f), Quat(0.7071068f, 0.0f, 0.0f, 0.7071068f)));
    body->setGlobalPosition(Vec3(3.0f, -2.0f, 1.0f));
    const Pose moved = body->getGlobalPose();
    EXPECT_NEAR(3.0f, moved.p.x, 1e-5f);
    EXPECT_NEAR(-2.0f, moved.p.y, 1e-5f);
    EXPECT_NEAR(1.0f, moved.p.z, 1e-5f);
    EXPECT_NEAR(0.7071068f, moved.q.x, 1e-5f);
    EXPECT_NEAR(-2.0f, body->getGlobalPosition().y, 1e-5f);
    // The body was never added to the scene, so the scene cannot clean it up.
    body->release();
}

namespace
{
// An n x n sheet in the x-y plane hanging down from its top row (the fixed row when asked).
struct Sheet
{
    std::vector<ClothParticle> particles;
    std::vector<uint16_t> triangles;
    // Particle (row, column) has index row * n + column, which the tests use directly: with n = 3,
    // index 4 is the middle and 8 the last of the bottom row. An inverse weight of 0 marks a fixed
    // particle.
    Sheet(int n, float spacing, bool fixTopRow)
    {
        for (int row = 0; row < n; ++row)
            for (int column = 0; column < n; ++column)
                particles.emplace_back(Vec3(column * spacing, -row * spacing, 0.0f), fixTopRow && row == 0 ? 0.0f : 1.0f);
        for (int row = 0; row + 1 < n; ++row)
            for (int column = 0; column + 1 < n; ++column)
            {
                // Each cell becomes two triangles that share the diagonal from b to c: for n = 3
                // the first cell is 0, 1, 3 and 1, 4, 3. Indices are 16 bits wide, which limits n
                // to 256, where the last index is 65535.
                const uint16_t a = uint16_t(row * n + column), b = uint16_t(a + 1), c = uint16_t(a + n), d = uint16_t(c + 1);
                triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
    }
    // The descriptor only points into the vectors, so the sheet must stay alive and keep its size
    // while the descriptor is in use.
    ClothMeshDesc Desc() const
    {
        ClothMeshDesc desc;
        desc.points = particles.data();
        desc.pointCount = uint32_t(particles.size());
        desc.triangles = triangles.data();
        desc.triangleCount = uint32_t(triangles.size() / 3);
        return desc;
    }
};

class PhysicsKitClothTest : public PhysicsKitTest
{
protected:
    // Makes a fresh scene on each call, so a test that needs a second cloth this way has to
    // release the first scene beforehand.
    Cloth* MakeCloth(const Sheet& sheet, const Pose& pose = Pose())
    {
        MakeScene(&DefaultSimulationFilterShader);
        fabric = ClothFabricCreate(*physics, sheet.Desc(), Vec3(0.0f, -9.81f, 0.0f), true);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(nullptr, fabric);
        Cloth* cloth = physics->createCloth(pose, *fabric, sheet.particles.data(), 0);
        EXPECT_NE(nullptr, cloth);
        scene->addActor(*cloth);
        // The cloth goes on working after this, so the creator's reference is not needed any
        // longer. The `fabric` member still holds the address and must not be used from here on.
        fabric->release();
        return cloth;
    }
    // Positions are relative to the cloth's own frame, not the world. The value is copied out
    // before unlocking, and the lock must be given back because a second lock is refused while one
    // is held; do not call this with the data already locked.
    static Vec3 ParticleAt(Cloth& cloth, uint32_t index)
    {
        ClothParticleData* data = cloth.lockParticleData();
        const Vec3 position = data->particles[index].pos;
        data->unlock();
        return position;
    }
    ClothFabric* fabric = nullptr;
};

float Distance(const Vec3& a, const Vec3& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}
} // namespace

TEST_F(PhysicsKitClothTest, FabricsSortEdgesIntoPhasesAndRefuseBadMeshes)
{
    // The 3 x 3 grid has 12 grid edges and 4 diagonals, 16 in all. Eight of them form the outline,
    // which leaves 8 inner edges shared by two triangles, the number of bending pairs.
    Sheet sheet(3, 1.0f, true);
    ClothFabric* fabric = ClothFabricCreate(*physics, sheet.Desc(), Vec3(0.0f, -9.81f, 0.0f), true);
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(9u, fabric->getNbParticles());
    EXPECT_EQ(8u, fabric->getNbTriangles());
    // 6 vertical and 6 horizontal grid edges; the 4 diagonals lie at 45 degrees, horizontal.
    EXPECT_EQ(6u, fabric->getNbPhaseEdges(kClothPhaseVertical));
    EXPECT_EQ(10u, fabric->getNbPhaseEdges(kClothPhaseHorizontal));
    // One bending pair across each inner edge.
    EXPECT_EQ(8u, fabric->getNbPhaseEdges(kClothPhaseBending));
    // Nine tethers for nine particles, although the three in the top row are fixed themselves.
    EXPECT_EQ(9u, fabric->getNbTethers());
    fabric->release();

    Sheet loose(3, 1.0f, false);
    fabric = ClothFabricCreate(*physics, loose.Desc(), Vec3(), false);
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(0u, fabric->getNbTethers());
    fabric->release();

    // The sheet has particles 0 to 8, so 9 is the first index out of range and tests the boundary
    // itself.
    loose.triangles[4] = 9;
    // Cleared so that exactly one report can be expected from the refused mesh.
    errors.reports.clear();
    EXPECT_EQ(nullptr, ClothFabricCreate(*physics, loose.Desc(), Vec3(), true));
    ASSERT_EQ(1u, errors.reports.size());
    EXPECT_NE(std::string::npos, errors.reports[0].second.find("past the 9 points"));
    loose.triangles[4] = 1;
    loose.particles[2].pos.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(nullptr, ClothFabricCreate(*physics, loose.Desc(), Vec3(), true));
}

TEST_F(PhysicsKitClothTest, AHangingSheetKeepsItsFixedRowAndItsTethers)
{
    Sheet sheet(6, 0.2f, true);
    Cloth* cloth = MakeCloth(sheet);
    EXPECT_EQ(1u, scene->getNbActors(kSelectCloth));
    // A cloth must not turn up under the rigid selections, so code that walks bodies by these
    // flags does not meet it.
    EXPECT_EQ(0u, scene->getNbActors(kSelectRigidDynamic | kSelectRigidStatic));
    Actor* listed = nullptr;
    EXPECT_EQ(1u, scene->getActors(kSelectCloth, &listed, 1));
    EXPECT_EQ(cloth, listed);
    cloth->setTetherConfig(ClothTetherConfig{1.0f, 1.0f});
    Step(150);
    // Fixed particles have to keep their places to float precision after three seconds, not just
    // stay close.
    for (int column = 0; column < 6; ++column)
    {
        const Vec3 p = ParticleAt(*cloth, uint32_t(column));
        EXPECT_FLOAT_EQ(column * 0.2f, p.x);
        EXPECT_FLOAT_EQ(0.0f, p.y);
    }
    // The bottom row hangs straight down, never farther than its tether.
    const Vec3 bottom = ParticleAt(*cloth, 33);
    // Particle 33 is row 5, column 3, and particle 3 is the fixed one above it. Five gaps of 0.2
    // give a tether length of 1, so the bottom has to hang lower than -0.9 but no farther than
    // 1.001 from its anchor.
    EXPECT_LT(bottom.y, -0.9f);
    EXPECT_LE(Distance(bottom, ParticleAt(*cloth, 3)), 1.0f + 1e-3f);
    const Bounds3 bounds = cloth->getWorldBounds(1.0f);
    // The highest point of the box is the fixed row at y = 0, and its right edge is the last
    // column at 5 * 0.2 = 1.
    EXPECT_NEAR(0.0f, bounds.maximum.y, 1e-4f);
    EXPECT_NEAR(1.0f, bounds.maximum.x, 0.01f);
    cloth->release();
    // The cloth leaves the scene on release itself, without a further step.
    EXPECT_EQ(0u, scene->getNbActors(kSelectCloth));
}

TEST_F(PhysicsKitClothTest, ParticlesStayOutOfSpheresCapsulesAndInsideMotionSpheres)
{
    // A loose sheet above a sphere and beside a capsule falls onto them and drapes.
    Sheet sheet(7, 0.2f, false);
    // Lays the hanging sheet flat at height 1 by moving its old y into z. It then covers -0.6 to
    // 0.6 in both directions, with particle 24 (row 3, column 3) directly over the sphere's
    // centre. The fabric is built from these moved positions.
    for (ClothParticle& p : sheet.particles)
        p.pos = Vec3(p.pos.x - 0.6f, 1.0f, p.pos.y + 0.6f);
    Cloth* cloth = MakeCloth(sheet);
    const ClothSphere spheres[3] = {ClothSphere(Vec3(0.0f, 0.0f, 0.0f), 0.5f), ClothSphere(Vec3(-2.0f, 0.0f, 0.0f), 0.3f),
                                    ClothSphere(Vec3(-2.0f, 0.0f, 2.0f), 0.3f)};
    cloth->setCollisionSpheres(spheres, 3);
    EXPECT_TRUE(cloth->addCollisionCapsule(1, 2));
    // Capsules name their two ends by sphere index. With three spheres the valid indices are 0 to
    // 2, so this one is refused and the count below stays at 1.
    EXPECT_FALSE(cloth->addCollisionCapsule(1, 3));
    EXPECT_EQ(1u, cloth->getNbCollisionCapsules());
    cloth->setFrictionCoefficient(0.5f);
    Step(60);
    // The centre particle rests on top of the sphere.
    const Vec3 centre = ParticleAt(*cloth, 24);
    EXPECT_GE(Distance(centre, spheres[0].pos), 0.5f - 1e-3f);
    EXPECT_GT(centre.y, 0.4f);

    // Motion spheres of radius 0 hold particles where they are.
    std::vector<ClothSphere> motion(49);
    for (uint32_t i = 0; i < 49; ++i)
        motion[i] = ClothSphere(ParticleAt(*cloth, i), i == 0 ? 0.0f : 3.4028235e38f);
    // Recorded before the constraints are set, as the place particle 0 has to keep.
    const Vec3 held = ParticleAt(*cloth, 0);
    cloth->setMotionConstraints(motion.data());
    EXPECT_EQ(49u, cloth->getNbMotionConstraints());
    // Capsules are built on the spheres, so clearing the spheres must take the capsule away too.
    // It also removes the support under the sheet, which lets the centre fall.
    cloth->setCollisionSpheres(nullptr, 0);
    EXPECT_EQ(0u, cloth->getNbCollisionCapsules());
    Step(20);
    // Only particle 0 has a motion sphere of radius 0; the others have one as large as a float
    // allows, which is no limit in practice. So the corner stays while the centre drops by more
    // than 0.2 in the same 20 steps.
    EXPECT_LT(Distance(held, ParticleAt(*cloth, 0)), 1e-4f);
    EXPECT_LT(ParticleAt(*cloth, 24).y, centre.y - 0.2f);
}

TEST_F(PhysicsKitClothTest, TheFrameCarriesTheParticlesByItsInertiaShare)
{
    Sheet sheet(3, 0.5f, false);
    for (float inertia : {0.0f, 1.0f})
    {
        Cloth* cloth = MakeCloth(sheet);
        // Without gravity the motion of the frame is the only thing that can shift the particles
        // in this step.
        cloth->setActorFlag(kActorDisableGravity, true);
        cloth->setLinearInertiaScale(Vec3(inertia, inertia, inertia));
        const Vec3 before = ParticleAt(*cloth, 4);
        cloth->setTargetPose(Pose(Vec3(1.0f, 0.0f, 0.0f), Quat()));
        // Particle 4 starts at x = 0.5 and the frame moves by 1. With a scale of 0 it still reads
        // 0.5 afterwards; with a scale of 1 it reads 0.5 - 1 = -0.5.
        Step(1);
        EXPECT_FLOAT_EQ(1.0f, cloth->getGlobalPose().p.x);
        // Without inertia the particles ride along in the frame; with all of it they stay put in
        // the world, so they move back by the frame's step.
        EXPECT_NEAR(before.x - inertia, ParticleAt(*cloth, 4).x, 1e-4f) << inertia;
        // The cloth is left to the scene's release; the next round builds a new pair of scene and
        // cloth.
        scene->release();
        scene = nullptr;
    }
}

TEST_F(PhysicsKitClothTest, AStillClothSleepsUntilItIsMovedAndGravityCanBeOff)
{
    Sheet sheet(3, 0.5f, false);
    Cloth* cloth = MakeCloth(sheet);
    // With gravity on, the loose sheet would start to fall at once and could not count as still.
    cloth->setActorFlag(kActorDisableGravity, true);
    cloth->setSleepLinearVelocity(0.01f);
    Step(1);
    EXPECT_TRUE(cloth->isSleeping());
    EXPECT_FLOAT_EQ(0.0f, ParticleAt(*cloth, 8).y + 1.0f);
    // Setting a target must wake the cloth by itself, before a step has run; otherwise a sleeping
    // cloth would miss its move.
    cloth->setTargetPose(Pose(Vec3(0.0f, 1.0f, 0.0f), Quat()));
    EXPECT_FALSE(cloth->isSleeping());
    // Finishes the pending move at once: the pose jumps to the target height of 1 with no step in
    // between.
    cloth->clearInterpolation();
    EXPECT_FLOAT_EQ(1.0f, cloth->getGlobalPose().p.y);
    ClothParticleData* data = cloth->lockParticleData();
    // The first lock is still held, so a second request gets null instead of a second view of the
    // same data.
    EXPECT_EQ(nullptr, cloth->lockParticleData());
    data->unlock();
    // Particles set by hand keep their weights: a fixed one stays.
    std::vector<ClothParticle> moved(sheet.particles);
    // The sheet was made without a fixed row, so only this weight, passed on by setParticles(),
    // can keep particle 0 in place once gravity is back.
    moved[0].invWeight = 0.0f;
    cloth->setParticles(moved.data(), nullptr);
    cloth->setActorFlag(kActorDisableGravity, false);
    cloth->setSleepLinearVelocity(0.0f);
    // In 0.2 s the free corner, particle 8, falls below its starting height of -1, while the fixed
    // one stays at exactly 0.
    Step(10);
    EXPECT_FLOAT_EQ(0.0f, ParticleAt(*cloth, 0).y);
    EXPECT_LT(ParticleAt(*cloth, 8).y, -1.0f);
}

TEST_F(PhysicsKitTest, AJointHoldsItsLoadReportsItsForceAndBreaksPastItsLimit)
{
    MakeScene(&DefaultSimulationFilterShader);
    // There is no ground in this scene, so the joint alone keeps the box up. Its mass is raised
    // from 1 to 10 in the next line.
    RigidDynamic* held = FallingBox(2.0f);
    RigidBodyExt::setMassAndUpdateInertia(*held, 10.0f);
    // A null second actor ties the box to the world, and the second pose is then the anchor in
    // world space, here the box's own starting position.
    Joint* strong = FixedJointCreate(*physics, held, Pose(), nullptr, Pose(Vec3(0.0f, 2.0f, 0.0f), Quat()));
    ASSERT_NE(nullptr, strong);
    EXPECT_EQ(held, strong->getActor(0));
    EXPECT_EQ(nullptr, strong->getActor(1));
    Step(20);
    EXPECT_NEAR(2.0f, held->getGlobalPosition().y, 0.01f);
    Vec3 linear, angular;
    // The load is 10 * 9.81 = 98.1. The sign depends on which side the force is stated for, so
    // only its size is compared.
    strong->getConstraintForce(linear, angular);
    // The joint carries the box's weight.
    EXPECT_NEAR(98.1f, std::fabs(linear.y), 5.0f);
    EXPECT_FALSE(strong->isBroken());
    EXPECT_TRUE(events.breaks.empty());

    // A limit below the weight: broken in the first step, reported once, and the box falls.
    strong->setBreakForce(50.0f, FLT_MAX);
    int marker = 0;
    // The event is expected to carry this address as its external reference, which lets a listener
    // get from the break back to its own object. The value behind it plays no part.
    strong->userData = &marker;
    Step(1);
    EXPECT_TRUE(strong->isBroken());
    ASSERT_EQ(1u, events.breaks.size());
    EXPECT_EQ(&marker, events.breaks[0].externalReference);
    EXPECT_EQ(strong, events.breaks[0].constraint);
    // Ten more steps must not repeat the report. Eleven steps of free fall are about 0.22 s, or
    // 0.24 downwards, enough to get below 1.9.
    Step(10);
    EXPECT_EQ(1u, events.breaks.size());
    EXPECT_LT(held->getGlobalPosition().y, 1.9f);
    strong->release();

    // Two refusals follow: a joint between an actor and itself, and one whose actor is in no
    // scene.
    EXPECT_EQ(nullptr, FixedJointCreate(*physics, held, Pose(), held, Pose()));
    RigidDynamic* outside = physics->createRigidDynamic(Pose());
    EXPECT_EQ(nullptr, FixedJointCreate(*physics, outside, Pose(), nullptr, Pose()));
    // A joint whose actor goes leaves the solver and can still be released.
    Joint* orphan = FixedJointCreate(*physics, held, Pose(), nullptr, Pose());
    ASSERT_NE(nullptr, orphan);
    // Deliberately released before its joint, so the following step runs with a joint that has
    // lost its body.
    held->release();
    Step(1);
    orphan->release();
    outside->release();
}

TEST_F(PhysicsKitTest, AVehicleRestsOnItsSpringsAndItsRaysSkipItsOwnShapes)
{
    MakeScene(&DefaultSimulationFilterShader);
    Ground();
    RigidDynamic* car = physics->createRigidDynamic(Pose(Vec3(0.0f, 1.2f, 0.0f), Quat()));
    Shape* chassis = car->createShape(Geometry::Box(Vec3(1.0f, 0.25f, 2.0f)), *material);
    // A thin shape for queries only, just below the wheel mounts: it spans y from -0.45 to -0.35
    // while the mounts are at -0.25. Downward rays from the wheels therefore meet the car itself
    // before the ground unless they are told to skip it.
    Shape* plate = car->createShape(Geometry::Box(Vec3(1.0f, 0.05f, 2.0f)), *material, kShapeSceneQuery);
    plate->setLocalPose(Pose(Vec3(0.0f, -0.4f, 0.0f), Quat()));
    RigidBodyExt::setMassAndUpdateInertia(*car, 1000.0f);
    scene->addActor(*car);
    // Marks what belongs to this car. The same bit goes into word2 of its shapes' query data and
    // of the wheels' filters, and a wheel ray passes over shapes that share the bit.
    const uint32_t tag = 1u << 16;
    for (Shape* shape : {chassis, plate})
        shape->setQueryFilterData(FilterData(0, 0, tag, 0));
    VehicleWheel wheels[4];
    const float corners[4][2] = {{-1, -1.5f}, {1, -1.5f}, {-1, 1.5f}, {1, 1.5f}};
    for (int i = 0; i < 4; ++i)
    {
        // Each mount lies at the underside of the chassis, whose half height is 0.25; the corner
        // table gives x and z only.
        wheels[i].mount = Vec3(corners[i][0], -0.25f, corners[i][1]);
        wheels[i].radius = 0.3f;
        wheels[i].restLength = 0.4f;
        wheels[i].springStrength = 40000.0f;
        wheels[i].springDamper = 6000.0f;
        wheels[i].sceneQueryFilter.word2 = tag;
    }
    Vehicle vehicle;
    vehicle.actor = car;
    vehicle.wheels = wheels;
    vehicle.wheelCount = 4;
    Vehicle* list[1] = {&vehicle};
    TireFrictionPairs* friction = TireFrictionPairs::allocate(1, 1);
    friction->setup(1, 1, nullptr, nullptr);
    // One slot per wheel. The raycast writes this buffer and the vehicle update reads it, so both
    // calls must be given the same wheel order and count.
    QueryHit hits[4];
    VehicleWheelQueryResult results[4];
    // The order within a step matters: rays find the ground for the current pose, the update turns
    // them into forces, and only then does the simulation move the car. The 0.02 passed to the
    // update is the same time step that Step() uses.
    for (int step = 0; step < 150; ++step)
    {
        ASSERT_EQ(4u, VehicleSuspensionRaycasts(*scene, 1, list, 4, hits));
        VehicleUpdates(0.02f, scene->getGravity(), *friction, 1, list, hits, 4, results);
        Step(1);
    }
    // Resting on the ground (top at 0): each spring carries a quarter of the weight.
    for (const VehicleWheelQueryResult& result : results)
    {
        EXPECT_FALSE(result.inAir);
        EXPECT_NEAR(1000.0f * 9.81f / 4.0f, result.suspensionForce, 300.0f);
        EXPECT_GT(result.jounce, 0.0f);
    }
    // Each spring carries 9810 / 4 = 2452.5, and at a strength of 40000 that compresses it by
    // about 0.061.
    const float expectedJounce = 1000.0f * 9.81f / 4.0f / 40000.0f;
    // Height of the actor above the ground: mount depth, wheel radius and rest length less the
    // compression, 0.25 + 0.3 + 0.4 - 0.061 = 0.889. The car starts higher, at 1.2, and has to
    // settle.
    EXPECT_NEAR(0.25f + 0.3f + 0.4f - expectedJounce, car->getGlobalPosition().y, 0.03f);
    EXPECT_LT(std::fabs(car->getLinearVelocity().y), 0.05f);

    // Without the tag the rays stop on the car's own plate.
    for (VehicleWheel& wheel : wheels)
        wheel.sceneQueryFilter.word2 = 0;
    // The vehicle points at the `wheels` array itself, so the cleared filters take effect without
    // another setup.
    VehicleSuspensionRaycasts(*scene, 1, list, 4, hits);
    EXPECT_EQ(plate, hits[0].shape);
    // A buffer too small takes what fits.
    EXPECT_EQ(2u, VehicleSuspensionRaycasts(*scene, 1, list, 2, hits));
    // The friction table belongs to no scene and has to be returned before the leak check.
    friction->release();
}

namespace
{
// Lets the rays be decided by geometry alone; the tests pick targets by ray position and by the
// static-only query flag.
struct AcceptEveryShape : QueryFilterCallback
{
    bool preFilter(const Shape&) override { return true; }
};

// A grid of heights (raw sample units) with every cell's tessellation bit chosen by split.
std::vector<HeightFieldSample> Samples(uint32_t rows, uint32_t columns, int16_t (*height)(uint32_t, uint32_t),
                                       bool (*split)(uint32_t, uint32_t))
{
    // Widened before multiplying, so the product of two 32-bit counts cannot wrap.
    std::vector<HeightFieldSample> samples(size_t(rows) * columns);
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
        {
            HeightFieldSample& s = samples[size_t(r) * columns + c];
            s.height = height(r, c);
            // The top bit of the first material index is the tessellation bit, which leaves the
            // lower seven for the material. Materials run 0, 1, 2 along rows and columns: sample
            // (1, 0) holds 1 and 2.
            s.materialIndex0 = uint8_t((r + c) % 3) | (split(r, c) ? 0x80 : 0);
            s.materialIndex1 = uint8_t((r + c + 1) % 3);
        }
    return samples;
}

// The descriptor borrows the samples, so the vector must outlive its use. A field made from it
// needs rows * columns samples, which are stored row by row.
HeightFieldDesc DescOf(uint32_t rows, uint32_t columns, const std::vector<HeightFieldSample>& samples)
{
    HeightFieldDesc desc;
    desc.nbRows = rows;
    desc.nbColumns = columns;
    desc.samples = samples.data();
    desc.sampleCount = uint32_t(samples.size());
    return desc;
}
} // namespace

TEST_F(PhysicsKitTest, BadHeightFieldDescriptorsAndGeometriesAreRefusedWithAReport)
{
    MakeScene(&DefaultSimulationFilterShader);
    const std::vector<HeightFieldSample> samples = Samples(
        3, 4, [](uint32_t, uint32_t) { return int16_t(0); }, [](uint32_t, uint32_t) { return false; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        // Spoils one aspect of an otherwise valid 3 x 4 descriptor. The subtle case is 0x10000
        // rows by 0x10000 columns: the product is 2^32, which wraps to 0 in 32 bits and would then
        // agree with the sample count of 0.
        void (*spoil)(HeightFieldDesc&);
    } cases[] = {
        {"zero rows", [](HeightFieldDesc& d) { d.nbRows = 0; }},
        {"one column", [](HeightFieldDesc& d) { d.nbColumns = 1; }},
        {"count short of rows x columns", [](HeightFieldDesc& d) { d.sampleCount -= 1; }},
        {"count past rows x columns", [](HeightFieldDesc& d) { d.nbRows = 2; }},
        {"rows x columns past 32 bits", [](HeightFieldDesc& d) { d.nbRows = d.nbColumns = 0x10000; d.sampleCount = 0; }},
        {"no samples", [](HeightFieldDesc& d) { d.samples = nullptr; }},
        {"stride under a sample", [](HeightFieldDesc& d) { d.sampleStride = 2; }},
        {"unknown format", [](HeightFieldDesc& d) { d.format = HeightFieldFormat(7); }},
        {"unknown flags", [](HeightFieldDesc& d) { d.flags = 0x10; }},
        {"thickness not finite", [](HeightFieldDesc& d) { d.thickness = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases)
    {
        HeightFieldDesc desc = DescOf(3, 4, samples);
        c.spoil(desc);
        // Together isValid() and createHeightField() may add one report only, so the validity
        // check has to stay silent.
        const size_t before = errors.reports.size();
        EXPECT_FALSE(desc.isValid()) << c.name;
        EXPECT_EQ(nullptr, physics->createHeightField(desc)) << c.name;
        ASSERT_EQ(before + 1, errors.reports.size()) << c.name;
        EXPECT_EQ(kInvalidParameter, errors.reports.back().first) << c.name;
        EXPECT_NE(std::string::npos, errors.reports.back().second.find("createHeightField")) << c.name;
    }

    HeightField* field = physics->createHeightField(DescOf(3, 4, samples));
    ASSERT_NE(nullptr, field);
    RigidStatic* ground = physics->createRigidStatic(Pose());
    // The order is height, row and column scale. Besides NaN, infinity, zero and a negative value,
    // the list holds one finite scale that is too small and one that is too large.
    const float scales[][3] = {{nan, 1, 1}, {1, inf, 1}, {1, 1, 0}, {-1, 1, 1}, {1, 1e-7f, 1}, {2e6f, 1, 1}};
    for (const auto& s : scales)
    {
        const size_t before = errors.reports.size();
        EXPECT_EQ(nullptr, ground->createShape(Geometry::HeightFieldGeometry(*field, s[0], s[1], s[2]), *material));
        EXPECT_EQ(before + 1, errors.reports.size());
    }
    // Only the creator's reference is left: the refused shapes must not have kept one, or the
    // field would outlive its release below.
    EXPECT_EQ(1u, field->getReferenceCount());
    ground->release();
    field->release();
}

TEST_F(PhysicsKitTest, ABallFallsOntoAHeightFieldAndRestsAtTheSampledHeight)
{
    MakeScene(&ReportEverything);
    // A plateau 40 samples high with a low first row, so the grid's box is not centred on 0.
    const std::vector<HeightFieldSample> samples = Samples(
        6, 5, [](uint32_t r, uint32_t) { return int16_t(r == 0 ? -20 : 40); }, [](uint32_t, uint32_t) { return true; });
    HeightField* field = physics->createHeightField(DescOf(6, 5, samples));
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(6u, field->getNbRows());
    EXPECT_EQ(5u, field->getNbColumns());
    // Heights are returned in raw sample units; the 0.05 scale belongs to the geometry and not to
    // the field.
    EXPECT_FLOAT_EQ(40.0f, field->getHeight(3u, 2u));
    RigidStatic* ground = physics->createRigidStatic(Pose(Vec3(-4.0f, 0.25f, 1.0f), Quat()));
    Shape* surface =
        ground->createShape(Geometry::HeightFieldGeometry(*field, 0.05f, 2.0f, 1.5f), *material);
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(kGeometryHeightField, surface->getGeometryType());
    // One reference for the creator and one for the shape, so the field can be shared between
    // shapes.
    EXPECT_EQ(2u, field->getReferenceCount());
    scene->addActor(*ground);

    // Over sample (3, 2): x = -4 + 3 x 2, z = 1 + 2 x 1.5; the surface at 0.25 + 40 x 0.05.
    RigidDynamic* ball = physics->createRigidDynamic(Pose(Vec3(2.0f, 5.0f, 4.0f), Quat()));
    ball->createShape(Geometry::Sphere(0.5f), *material);
    RigidBodyExt::setMassAndUpdateInertia(*ball, 1.0f);
    scene->addActor(*ball);
    Step(150);
    const Vec3 rest = ball->getGlobalPose().p;
    EXPECT_NEAR(2.25f + 0.5f, rest.y, 0.05f);
    EXPECT_NEAR(2.0f, rest.x, 0.05f);
    EXPECT_NEAR(4.0f, rest.z, 0.05f);
    // The ball must land once: several triangles meet at the sample under it, yet they count as a
    // single touch of the pair.
    EXPECT_EQ(1, events.Count(kPairNotifyTouchFound));
    ASSERT_FALSE(events.contacts.empty());
    const ContactPair& touch = events.contacts.front();
    EXPECT_TRUE(touch.shapes[0] == surface || touch.shapes[1] == surface);
    ball->release();
    ground->release();
    field->release();
}

TEST_F(PhysicsKitTest, RaysHitAHeightFieldOnTheTrianglesItsCellsSplitInto)
{
    MakeScene(&DefaultSimulationFilterShader);
    // Heights are multiples of 10 from -30 to 70 and jump between neighbours: sample (0, 0) is
    // -30, sample (1, 0) is 40, and sample (1, 2), with 33 % 11 = 0, is -30 again.
    auto bumpy = [](uint32_t r, uint32_t c) { return int16_t(((r * 7 + c * 13) % 11) * 10 - 30); };
    struct Split
    {
        const char* name;
        bool (*bit)(uint32_t, uint32_t);
    } splits[] = {
        {"every cell first", [](uint32_t, uint32_t) { return true; }},
        {"every cell other", [](uint32_t, uint32_t) { return false; }},
        // Most cells split the first way, one the other: it takes the first too (warned).
        {"mostly first", [](uint32_t r, uint32_t c) { return r != 1 || c != 2; }},
    };
    AcceptEveryShape filter;
    for (const Split& split : splits)
    {
        const std::vector<HeightFieldSample> samples = Samples(5, 6, bumpy, split.bit);
        const size_t before = errors.reports.size();
        HeightField* field = physics->createHeightField(DescOf(5, 6, samples));
        ASSERT_NE(nullptr, field) << split.name;
        // Only the mixed case, told by the first letter of its name, may add a report, and exactly
        // one.
        EXPECT_EQ(before + (split.name[0] == 'm'), errors.reports.size()) << split.name;
        RigidStatic* ground = physics->createRigidStatic(Pose(Vec3(1.0f, -2.0f, 3.0f), Quat()));
        Shape* surface = ground->createShape(Geometry::HeightFieldGeometry(*field, 0.1f, 0.5f, 0.75f), *material);
        ASSERT_NE(nullptr, surface);
        scene->addActor(*ground);
        const float points[][2] = {{0.2f, 0.7f}, {0.7f, 0.2f}, {1.5f, 2.5f}, {3.9f, 4.1f}, {2.3f, 0.6f}, {3.6f, 3.5f}};
        for (const auto& p : points)
        {
            // Each point is a row and a column in grid units. With the actor at (1, -2, 3), the
            // point (1.5, 2.5) becomes x = 1 + 0.75 and z = 3 + 1.875.
            const Vec3 origin(1.0f + p[0] * 0.5f, 20.0f, 3.0f + p[1] * 0.75f);
            QueryHit hit;
            ASSERT_TRUE(scene->raycast(origin, Vec3(0, -1, 0), 100.0f, kQueryStatic, filter, hit))
                << split.name << " at " << p[0] << ", " << p[1];
            EXPECT_EQ(surface, hit.shape);
            EXPECT_EQ(-1, hit.faceIndex);
            EXPECT_NEAR(-2.0f + 0.1f * field->getHeight(p[0], p[1]), hit.position.y, 1e-3f)
                << split.name << " at " << p[0] << ", " << p[1];
            EXPECT_NEAR(20.0f - hit.position.y, hit.distance, 1e-3f);
            EXPECT_GT(hit.normal.y, 0.0f);
            // The weights of the hit in the cell's triangle under it, its corners taken from the
            // cell's first sample round the triangle: (r, c), then (r + 1, c) or (r, c + 1), then
            // (r + 1, c + 1) for the first diagonal; (r, c), (r + 1, c), (r, c + 1) or
            // (r + 1, c + 1), (r, c + 1), (r + 1, c) for the other.
            const float fr = p[0] - float(int(p[0])), fc = p[1] - float(int(p[1]));
            // For the point (0.2, 0.7) the first diagonal gives u = 0.5 and v = 0.2, the other u =
            // 0.2 and v = 0.7. The mixed case is computed like the first, because one diagonal is
            // used for the whole field.
            float u, v;
            if (split.bit != splits[1].bit)
                u = std::fabs(fr - fc), v = fr >= fc ? fc : fr;
            else if (fr + fc <= 1.0f)
                u = fr, v = fc;
            else
                u = 1.0f - fr, v = 1.0f - fc;
            EXPECT_NEAR(u, hit.u, 1e-3f) << split.name << " at " << p[0] << ", " << p[1];
            EXPECT_NEAR(v, hit.v, 1e-3f) << split.name << " at " << p[0] << ", " << p[1];
        }
        // Beside the grid and past the ray's reach there is nothing.
        QueryHit miss;
        EXPECT_FALSE(scene->raycast(Vec3(-1.0f, 20.0f, 4.0f), Vec3(0, -1, 0), 100.0f, kQueryStatic, filter, miss));
        // From y = 20 a reach of 5 ends at 15, and the surface is never higher than -2 + 0.1 * 70
        // = 5.
        EXPECT_FALSE(scene->raycast(Vec3(2.0f, 20.0f, 4.0f), Vec3(0, -1, 0), 5.0f, kQueryStatic, filter, miss));
        // Removed in each round, so that the next rays cannot hit the old surface at the same
        // place.
        ground->release();
        field->release();
    }

    // Turned a quarter about y, rows run along -z and columns along +x. A slanting ray aimed at one
    // surface point meets the surface there or at a bump before it.
    const std::vector<HeightFieldSample> samples = Samples(5, 6, bumpy, splits[0].bit);
    HeightField* field = physics->createHeightField(DescOf(5, 6, samples));
    ASSERT_NE(nullptr, field);
    RigidStatic* turned = physics->createRigidStatic(Pose(Vec3(1.0f, -2.0f, 3.0f), Quat(0.0f, 0.70710678f, 0.0f, 0.70710678f)));
    ASSERT_NE(nullptr, turned->createShape(Geometry::HeightFieldGeometry(*field, 0.1f, 0.5f, 0.75f), *material));
    scene->addActor(*turned);
    const float row = 0.6f, column = 1.3f;
    const Vec3 surface(1.0f + column * 0.75f, -2.0f + 0.1f * field->getHeight(row, column), 3.0f - row * 0.5f);
    // The start is 10 units back along the direction (0.6, -0.8, 0): 6 in x and 8 in y. The ray
    // can therefore not travel more than 10 before it meets the surface.
    const Vec3 origin(surface.x - 6.0f, surface.y + 8.0f, surface.z);
    QueryHit hit;
    ASSERT_TRUE(scene->raycast(origin, Vec3(0.6f, -0.8f, 0.0f), 100.0f, kQueryStatic, filter, hit));
    EXPECT_LE(hit.distance, 10.0f + 2e-3f);
    // Turns the world position back into grid coordinates, so the height can be looked up wherever
    // the ray ended, even at an earlier bump.
    const float hitRow = (3.0f - hit.position.z) / 0.5f, hitColumn = (hit.position.x - 1.0f) / 0.75f;
    EXPECT_NEAR(-2.0f + 0.1f * field->getHeight(hitRow, hitColumn), hit.position.y, 2e-3f);
    EXPECT_NEAR(origin.y - 0.8f * hit.distance, hit.position.y, 2e-3f);
    EXPECT_NEAR(surface.z, hit.position.z, 1e-4f);
    turned->release();
    field->release();
}

TEST_F(PhysicsKitTest, MeshHitsGiveTheHitPointsBarycentricWeights)
{
    // One triangle scaled, turned a quarter about y and moved: the weights are of its posed
    // corners, the hit point being (1 - u - v) c0 + u c1 + v c2.
    MakeScene(&DefaultSimulationFilterShader);
    // With these corners the local hit point is simply x = 2u and z = v, which makes the expected
    // weights easy to place.
    const Vec3 corners[] = {Vec3(0, 0, 0), Vec3(2, 0, 0), Vec3(0, 0, 1)};
    const uint32_t indices[] = {0, 1, 2};
    TriangleMesh* mesh = physics->createTriangleMesh(corners, 3, indices, 1);
    ASSERT_NE(nullptr, mesh);
    const Vec3 scale(1.5f, 1.0f, 3.0f);
    const Pose pose(Vec3(4, -1, 2), Quat(0.0f, 0.70710678f, 0.0f, 0.70710678f));
    RigidStatic* ground = physics->createRigidStatic(pose);
    ASSERT_NE(nullptr, ground->createShape(Geometry::Mesh(*mesh, scale), *material));
    scene->addActor(*ground);
    // A quarter about y takes (x, z) to (z, -x).
    auto world = [&](float x, float z) { return Vec3(4.0f + z * scale.z, -1.0f, 2.0f - x * scale.x); };
    struct Case
    {
        float u, v;
    } cases[] = {{1.0f / 3.0f, 1.0f / 3.0f}, {0.5f, 0.0f}, {0.1f, 0.7f}, {0.25f, 0.25f}};
    AcceptEveryShape filter;
    for (const Case& c : cases)
    {
        // The local point of those weights, then a ray down onto it from either side.
        const float x = 2.0f * c.u, z = 1.0f * c.v;
        // For u = v = 1/3 the local point is (0.667, 0.333), which scale and turn take to (5, -1,
        // 1).
        const Vec3 target = world(x, z);
        // From above and from below, so a triangle must be hit on both faces and give the same
        // weights from either one.
        for (const float from : {5.0f, -5.0f})
        {
            QueryHit hit;
            ASSERT_TRUE(scene->raycast(Vec3(target.x, target.y + from, target.z), Vec3(0, from > 0 ? -1.0f : 1.0f, 0),
                                       100.0f, kQueryStatic, filter, hit))
                << c.u << " " << c.v;
            EXPECT_EQ(0, hit.faceIndex);
            EXPECT_NEAR(c.u, hit.u, 1e-4f) << c.u << " " << c.v;
            EXPECT_NEAR(c.v, hit.v, 1e-4f) << c.u << " " << c.v;
        }
    }
    // Shapes without triangles answer 0, 0.
    RigidStatic* block = physics->createRigidStatic(Pose(Vec3(20, 0, 0), Quat()));
    block->createShape(Geometry::Box(Vec3(1, 1, 1)), *material);
    scene->addActor(*block);
    QueryHit hit;
    ASSERT_TRUE(scene->raycast(Vec3(20.3f, 5, 0.4f), Vec3(0, -1, 0), 100.0f, kQueryStatic, filter, hit));
    EXPECT_EQ(-1, hit.faceIndex);
    EXPECT_EQ(0.0f, hit.u);
    EXPECT_EQ(0.0f, hit.v);
    block->release();
    ground->release();
    mesh->release();
}

TEST_F(PhysicsKitTest, HeightFieldsKeepTheirSamplesAndNameTriangleMaterials)
{
    std::vector<HeightFieldSample> samples = Samples(
        3, 3, [](uint32_t r, uint32_t c) { return int16_t(r * 3 + c); }, [](uint32_t r, uint32_t) { return r == 0; });
    // A stride wider than a sample: each sample followed by four bytes that are not read.
    std::vector<unsigned char> wide(samples.size() * 8, 0xEE);
    for (size_t i = 0; i < samples.size(); ++i)
        std::memcpy(&wide[i * 8], &samples[i], sizeof(HeightFieldSample));
    HeightFieldDesc desc = DescOf(3, 3, samples);
    desc.samples = wide.data();
    desc.sampleStride = 8;
    desc.flags = kHeightFieldNoBoundaryEdges;
    desc.thickness = -2.0f;
    const size_t before = errors.reports.size();
    HeightField* field = physics->createHeightField(desc);
    ASSERT_NE(nullptr, field);
    // Row 0's cells split one way and row 1's the other: a warning, and one diagonal for all.
    ASSERT_EQ(before + 1, errors.reports.size());
    EXPECT_EQ(kDebugWarning, errors.reports.back().first);
    EXPECT_EQ(kHeightFieldNoBoundaryEdges, field->getFlags());
    EXPECT_FLOAT_EQ(-2.0f, field->getThickness());
    std::vector<HeightFieldSample> back(9);
    EXPECT_EQ(9u, field->saveCells(back.data(), 9));
    // The samples come back tightly packed and byte for byte as given, diagonal bits included, so
    // settling on one diagonal must not rewrite the stored data.
    EXPECT_EQ(0, std::memcmp(back.data(), samples.data(), 9 * sizeof(HeightFieldSample)));
    EXPECT_FLOAT_EQ(5.0f, field->getHeight(1u, 2u));
    // Row 3 lies past the last row, 2, and reads as height 0.
    EXPECT_FLOAT_EQ(0.0f, field->getHeight(3u, 0u));
    // Cell (1, 0) is triangles 4 and 5; its first sample (1, 0) holds materials 1 and 2.
    EXPECT_EQ(1, field->getTriangleMaterialIndex(4));
    EXPECT_EQ(2, field->getTriangleMaterialIndex(5));
    // Four cells give triangles 0 to 7; an index past the end answers as a hole.
    EXPECT_EQ(kHeightFieldMaterialHole, field->getTriangleMaterialIndex(8));
    field->release();
}

TEST_F(PhysicsKitTest, AContactNamesTheConcaveShapeItTouchesAmongItsActorsShapes)
{
    // Bullet writes a concave child's triangle over the child index a contact point keeps: the
    // shape touched must still be found among the actor's others, a height field's or a mesh's.
    MakeScene(&ReportEverything);
    const std::vector<HeightFieldSample> samples = Samples(
        6, 5, [](uint32_t, uint32_t) { return int16_t(0); }, [](uint32_t, uint32_t) { return true; });
    HeightField* field = physics->createHeightField(DescOf(6, 5, samples));
    const Vec3 corners[] = {Vec3(-2, 0, 20), Vec3(2, 0, 20), Vec3(2, 0, 24), Vec3(-2, 0, 24)};
    const uint32_t indices[] = {0, 2, 1, 0, 3, 2};
    TriangleMesh* mesh = physics->createTriangleMesh(corners, 4, indices, 2);
    ASSERT_NE(nullptr, mesh);
    RigidStatic* ground = physics->createRigidStatic(Pose());
    Shape* box = ground->createShape(Geometry::Box(Vec3(1, 1, 1)), *material);
    // Moved far out of reach, the box is there only as the actor's first shape, which a wrong
    // shape lookup could return by mistake.
    box->setLocalPose(Pose(Vec3(100, 0, 0), Quat()));
    Shape* plate = ground->createShape(Geometry::Mesh(*mesh, Vec3(1, 1, 1)), *material);
    Shape* surface = ground->createShape(Geometry::HeightFieldGeometry(*field, 1, 1, 1), *material);
    scene->addActor(*ground);
    Shape* touched[2] = {nullptr, nullptr};
    // The first drop lands on the height field, which covers x from 0 to 5 and z from 0 to 4, the
    // second on the mesh between z = 20 and 24.
    const Vec3 drops[] = {Vec3(2.5f, 2.0f, 3.5f), Vec3(0.0f, 2.0f, 22.0f)};
    for (int i = 0; i < 2; ++i)
    {
        events.contacts.clear();
        RigidDynamic* ball = physics->createRigidDynamic(Pose(drops[i], Quat()));
        ball->createShape(Geometry::Sphere(0.5f), *material);
        RigidBodyExt::setMassAndUpdateInertia(*ball, 1.0f);
        scene->addActor(*ball);
        Step(60);
        // Takes the first new touch of the drop. The ground's shape may be on either side of the
        // pair, so it is recognised by its actor.
        for (const ContactPair& touch : events.contacts)
            if (touch.events == kPairNotifyTouchFound && touched[i] == nullptr)
                touched[i] = touch.shapes[0]->getActor() == ground ? touch.shapes[0] : touch.shapes[1];
        // Gone before the next drop, so that the next round's events come from the new ball alone.
        ball->release();
    }
    EXPECT_EQ(surface, touched[0]);
    EXPECT_EQ(plate, touched[1]);
    EXPECT_NE(box, touched[0]);
    ground->release();
    field->release();
    mesh->release();
}

TEST_F(PhysicsKitTest, AnActorThatNeverMetASceneIsFreedWhenReleased)
{
    // No step follows to empty the released actors: one that no event can name goes at once.
    const long before = allocator.live;
    for (int i = 0; i < 3; ++i)
    {
        RigidStatic* actor = physics->createRigidStatic(Pose());
        actor->createShape(Geometry::Box(Vec3(1, 1, 1)), *material);
        actor->release();
    }
    // Compared right after the releases: the fixture's own leak check comes only after everything
    // is torn down and would not notice memory that was freed late.
    EXPECT_EQ(before, allocator.live);
}
