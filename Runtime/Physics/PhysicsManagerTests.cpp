/*
 * Tests the physics manager against a running kit, through the scene it owns, the settings it
 * stores and the log. The fixture supplies m_Manager, and helpers such as Make, Add and Step build
 * objects and advance the simulation. Many tests write the manager's public fields directly, so a
 * new value reaches the scene only through a later Awake, RecreateScene or callback, and that
 * hand-over is often what is being checked. The kit and its scene are process-wide: a test that
 * shuts them down has to start them again and reattach the manager. Stored settings are checked by
 * writing one manager to bytes and reading these into a fresh one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

namespace
{
// Gives a float's exact bit pattern, for checks where a tolerance would hide a difference. Copying
// the bytes avoids reading the float through a pointer of another type.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Reads source's stored form into target through the converting read, one field renamed first.
void ConvertWithRenamedField(Object& source, Object& target, const char* from, const char* to)
{
    // The bytes are written before the rename and hold values only; the names live in the type
    // tree. Changing the tree alone therefore makes the same data look as if it had been stored
    // under the other name.
    const std::vector<uint8_t> bytes = FuzzWriteObject(source);
    TypeTree tree;
    GenerateTypeTreeOfObject(source, tree, 0);
    TypeTreeIterator field = FindChildNode(tree.Root(), from);
    ASSERT_FALSE(field.IsNull());
    EditableNode(field).m_NameStrOffset = tree.InternString(to);
    FuzzConvertInto(target, tree, bytes.data(), bytes.size());
}

// Restarts the kit with a creation made to fail, runs body, and starts it again as it was.
template<class Body>
void WithoutKit(PhysicsKit::CreationFailure failure, Body body)
{
    // The running kit has to go first, as the failure can only show in a creation that happens
    // after it is set.
    PhysicsManager::CleanupClass();
    PhysicsKit::SetCreationFailure(failure);
    {
        // The recorder's scope ends with start-up, so messages logged by body are not mixed with
        // the one expected here.
        LogRecorder log;
        PhysicsManager::InitializeClass();
        const LogRecorder::Entry* entry = log.Find("Couldn't load physics");
        ASSERT_NE(nullptr, entry);
        EXPECT_EQ(0x8011u, entry->mode);
        EXPECT_EQ("", entry->file);
    }
    // Cleared before body runs, and so also before the final InitializeClass, which has to succeed
    // for the tests that follow.
    PhysicsKit::SetCreationFailure(PhysicsKit::kFailNothing);
    body();
    PhysicsManager::CleanupClass();
    PhysicsManager::InitializeClass();
}
} // namespace

typedef PhysicsTest PhysicsManagerTest;

TEST_F(PhysicsManagerTest, KitReportsBecomeLogMessagesByCode)
{
    struct Case
    {
        int code;
        int entries;
        uint32_t mode;
        const char* file;
    };
    // Both warning codes leave no entry, information is logged without a file, and the two error
    // codes keep the file they were reported with.
    const Case cases[] = {
        {PhysicsKit::kDebugWarning, 0, 0, ""}, {PhysicsKit::kPerfWarning, 0, 0, ""},
        {PhysicsKit::kDebugInfo, 1, kLogModeLog, ""}, {PhysicsKit::kInvalidParameter, 1, kLogModeError, "kit.cpp"},
        {PhysicsKit::kInvalidOperation, 1, kLogModeError, "kit.cpp"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        GetErrorStream().reportError(c.code, "kit says", "kit.cpp", 42);
        ASSERT_EQ(size_t(c.entries), LogRecorder::Entries().size()) << c.code;
        // With no entry recorded, the reads of Entries()[0] below would be out of range.
        if (c.entries == 0)
            continue;
        EXPECT_EQ(c.mode, LogRecorder::Entries()[0].mode) << c.code;
        EXPECT_EQ(c.file, LogRecorder::Entries()[0].file) << c.code;
        // The expected line follows from the file: "kit.cpp" has a length, so 42 is expected,
        // while an empty name gives 0.
        EXPECT_EQ(std::strlen(c.file) ? 42 : 0, LogRecorder::Entries()[0].line) << c.code;
    }
    // The kit's own reports take the same way: a pose that is not finite.
    LogRecorder log;
    GetPhysicsSDK()->createRigidStatic(PhysicsKit::Pose(PhysicsKit::Vec3(NAN, 0, 0), PhysicsKit::Quat()));
    ASSERT_EQ(1u, LogRecorder::Entries().size());
    EXPECT_EQ(uint32_t(kLogModeError), LogRecorder::Entries()[0].mode);
    EXPECT_NE("", LogRecorder::Entries()[0].file);
}

TEST_F(PhysicsManagerTest, KitMemoryIsAlignedAndUnderThePhysicsLabel)
{
    BaseAllocator* physicsAllocator = GetMemoryManager().GetAllocator(MemoryLabel::Physics);
    for (size_t size : {1u, 24u, 100u, 4096u})
    {
        void* block = GetNovodexAllocator().allocate(size, "t", "f", 1);
        // The low four bits of an address are its remainder by 16, so zero means 16-byte
        // alignment. Sizes 1, 24 and 100 are not multiples of 16, so alignment cannot come from
        // the size alone.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) & 15u) << size;
        EXPECT_EQ(physicsAllocator, GetMemoryManager().GetAllocatorContainingPtr(block)) << size;
        GetNovodexAllocator().deallocate(block);
    }
    // The kit's own objects are aligned the same way.
    PhysicsKit::Material* material = GetPhysicsSDK()->createMaterial(1, 1, 0);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(material) & 15u);
    material->release();
}

TEST_F(PhysicsManagerTest, StepsRunOnTheJobWorkersAndTheMainThreadHelpsWhileItWaits)
{
    EXPECT_EQ(uint32_t(GetJobWorkerCount()), GetPhysxJobDispatcher().getWorkerCount());
    GameObject& ball = Make("ball", nullptr, Vector3f(0, 5, 0));
    Add<Rigidbody>(ball);
    Add<TTestCollider>(ball);
    // Every worker busy: the step's task still runs, on the main thread, while it waits.
    struct Blockers
    {
        std::atomic<bool> release{false};
        std::atomic<int> started{0};
    } state;
    std::atomic<bool>& release = state.release;
    std::vector<JobGroupRef> blockers(static_cast<size_t>(GetJobWorkerCount()));
    // The lambda captures nothing, so it can be passed as a plain function pointer; the shared
    // state reaches it through data.
    auto block = [](void* data) {
        Blockers& s = *static_cast<Blockers*>(data);
        // Counted before the spin starts, so that the main thread can tell a running blocker from
        // one still queued.
        s.started.fetch_add(1);
        while (!s.release.load())
            std::this_thread::yield();
    };
    for (JobGroupRef& handle : blockers)
        ScheduleJob(handle, block, &state);
    // A blocker still queued when the step waits would be taken by the helping main thread, which
    // would then spin on a flag only it can set.
    while (state.started.load() < int(blockers.size()))
        std::this_thread::yield();
    // Every worker is spinning at this point, so these steps can finish only if the waiting main
    // thread runs their tasks itself.
    Step(5);
    // Checked before release is set, which shows that the step completed without a free worker.
    EXPECT_TRUE(GetSceneCompletionTask().IsDone());
    EXPECT_STREQ("Completion Task", GetSceneCompletionTask().getName());
    release = true;
    // The jobs read state, a local of this test, so they must have ended before it goes out of
    // scope.
    for (JobGroupRef& handle : blockers)
        WaitForJobGroup(handle);
    EXPECT_LT(ball.QueryComponent<Rigidbody>()->GetPosition().y, 5.0f);
}

TEST_F(PhysicsManagerTest, SceneIsMadeWithTheManagersDescriptor)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    EXPECT_EQ(uint32_t(PhysicsKit::kSceneEnableCCD), scene->getFlags());
    // Compared by bits because this value is one step below 0.4f, which is 0x3ECCCCCD;
    // EXPECT_FLOAT_EQ would accept either.
    EXPECT_EQ(0x3ECCCCCCu, Bits(scene->getWakeCounterResetValue()));
    EXPECT_EQ(&GetPhysxJobDispatcher(), scene->getCpuDispatcher());
    EXPECT_EQ(&CollisionFilterShader, scene->getDesc().filterShader);
    EXPECT_FLOAT_EQ(2.0f, scene->getDesc().bounceThresholdVelocity);
    EXPECT_EQ(m_Manager, scene->getSimulationEventCallback());
    // Awake gave the scene the settings' gravity and bounce threshold.
    EXPECT_FLOAT_EQ(-9.81f, scene->getGravity().y);
    EXPECT_FLOAT_EQ(2.0f, scene->getBounceThresholdVelocity());

    // Setting the fields does not touch the existing scene; RecreateScene makes one that takes
    // them up.
    m_Manager->m_EnableAdaptiveForce = true;
    m_Manager->m_Gravity = Vector3f(0, -3, 0);
    PhysicsManager::RecreateScene();
    scene = GetPhysicsScene();
    // 20 is 16 + 4: the 4 is the flag expected of the scene with adaptive force off, and the 16
    // comes with turning it on.
    EXPECT_EQ(20u, scene->getFlags());
    EXPECT_FLOAT_EQ(-3.0f, scene->getGravity().y);
    EXPECT_EQ(m_Manager, scene->getSimulationEventCallback());
    m_Manager->m_EnableAdaptiveForce = false;
    PhysicsManager::RecreateScene();
    EXPECT_EQ(4u, GetPhysicsScene()->getFlags());
}

TEST_F(PhysicsManagerTest, RecreatingLeavesAnOccupiedSceneAndRestoresTheDefaultMaterial)
{
    PhysicMaterial& material = MakeMaterial();
    GameObject& wall = Make("wall");
    Add<TTestCollider>(wall);
    PhysicsKit::Scene* before = GetPhysicsScene();
    // One collider on both sides is enough here, as only the number of pairs is read. The pair
    // must be gone after RecreateScene even though the scene itself stays.
    m_Manager->AddTriggerPair(wall.QueryComponent<Collider>(), wall.QueryComponent<Collider>());
    PhysicsManager::RecreateScene();
    EXPECT_EQ(before, GetPhysicsScene());
    EXPECT_NE(nullptr, material.GetKitMaterial());
    EXPECT_EQ(0u, m_Manager->GetTriggerPairCount());
    // The wall's shape is what kept the scene in place; with it destroyed, the next RecreateScene
    // can replace the scene.
    DestroyGameObjectHierarchy(wall);

    // The default material takes the settings' material, else 0.6, 0.6 and 0.
    material.dynamicFriction = 0.2f;
    material.bounciness = 0.5f;
    m_Manager->m_DefaultMaterial = &material;
    PhysicsManager::RecreateScene();
    EXPECT_NE(before, GetPhysicsScene());
    ASSERT_NE(nullptr, material.GetKitMaterial());
    EXPECT_FLOAT_EQ(0.2f, GetDefaultKitMaterial()->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.5f, GetDefaultKitMaterial()->getRestitution());
    m_Manager->m_DefaultMaterial = nullptr;
    PhysicsManager::RecreateScene();
    EXPECT_FLOAT_EQ(0.6f, GetDefaultKitMaterial()->getDynamicFriction());
    EXPECT_FLOAT_EQ(0.6f, GetDefaultKitMaterial()->getStaticFriction());
    EXPECT_FLOAT_EQ(0.0f, GetDefaultKitMaterial()->getRestitution());
    // New shapes go into the new scene.
    GameObject& box = Make("box");
    Add<TTestCollider>(box);
    // A collider without a body counts as a static actor. The wall is gone, so the box is the only
    // one.
    EXPECT_EQ(1u, GetPhysicsScene()->getNbActors(PhysicsKit::kSelectRigidStatic));
}

TEST_F(PhysicsManagerTest, WithoutTheKitEveryOperationDoesNothing)
{
    // Start-up is broken at two depths, at the foundation and at the physics object made after it;
    // both must leave the same null kit.
    for (PhysicsKit::CreationFailure failure : {PhysicsKit::kFailFoundation, PhysicsKit::kFailPhysics})
        WithoutKit(failure, [] {
            EXPECT_EQ(nullptr, GetPhysicsSDK());
            EXPECT_EQ(nullptr, GetPhysicsScene());
            PhysicsManager* manager = Object::Produce<PhysicsManager>();
            EXPECT_TRUE(manager->GetColliderClassIDs().empty());
            EXPECT_FALSE(manager->IsRigidbodyRegistered());
            manager->Reset();
            manager->Awake(0);
            manager->SetDefaultContactOffset(5.0f);
            // The 5.0 set above is not taken without the kit, so the offset keeps its 0.01.
            EXPECT_FLOAT_EQ(0.01f, manager->GetDefaultContactOffset());
            PhysicsManager::RecreateScene();
            GameObject& body = CreateGameObjectWithComponents("body", "Transform", nullptr);
            std::string error;
            GameObject::AddComponentByClassID(body, Rigidbody::kClassID, &error);
            GameObject::AddComponentByClassID(body, TTestCollider::kClassID, &error);
            // The collider component is still added, but has no shape; the calls that follow must
            // cope with that.
            EXPECT_EQ(nullptr, body.QueryComponent<Collider>()->GetShape());
            body.QueryComponent<Rigidbody>()->AddForce(Vector3f(1, 0, 0), 0);
            DestroyGameObjectHierarchy(body);
            DeleteObject(manager);
        });
    EXPECT_NE(nullptr, GetPhysicsScene());
    // The test's manager is the callback of the scene made anew.
    m_Manager->Awake(0);
}

TEST_F(PhysicsManagerTest, ModuleFillsTheDoorsOfTheLibrariesBelow)
{
    ASSERT_NE(nullptr, GetSceneLoadingCallbacks().reawakePhysics);
    // Only the field changes here, so the scene can show -2 only if the callback really wakes the
    // manager again.
    m_Manager->m_Gravity = Vector3f(0, -2, 0);
    GetSceneLoadingCallbacks().reawakePhysics();
    EXPECT_FLOAT_EQ(-2.0f, GetPhysicsScene()->getGravity().y);
}

TEST_F(PhysicsManagerTest, ParticlesTakeTheManagersGravityThroughTheModuleInterface)
{
    ASSERT_NE(nullptr, GetIPhysics());
    LogRecorder log;
    InitialModule initial;
    initial.gravityModifier = 2.0f;
    ParticleSystemSettings settings;
    ParticleSystemRuntime runtime;
    m_Manager->m_Gravity = Vector3f(1, -3, 0);
    // The manager's gravity times the modifier: (1, -3, 0) * 2 = (2, -6, 0).
    EXPECT_EQ(Vector3f(2, -6, 0), initial.GetGravity(settings, runtime));
    // Gravity that is not a number would spread through every particle.
    m_Manager->m_Gravity = Vector3f(0, std::numeric_limits<float>::quiet_NaN(), 0);
    // With a NaN component the manager's vector is replaced by the standard gravity, still scaled:
    // -9.81 * 2 = -19.62.
    EXPECT_EQ(Vector3f(0, -19.62f, 0), initial.GetGravity(settings, runtime));
    EXPECT_EQ(0, log.Count("Physics Module is stripped"));
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST_F(PhysicsManagerTest, StoredSettingsAreCheckedAsTheyAreRead)
{
    struct Case
    {
        int32_t solver;
        float contactOffset;
        int32_t expectedSolver;
        float expectedOffset;
        int offsetErrors;
    };
    // The solver count is clamped to 1-100, so 250 reads as 100 and -3 as 1. An offset of zero or
    // less becomes 0.01 and logs one error; 0.05 is kept silently.
    const Case cases[] = {
        {0, 0.0f, 1, 0.01f, 1}, {250, 0.05f, 100, 0.05f, 0}, {-3, -1.0f, 1, 0.01f, 1}, {7, 0.01f, 7, 0.01f, 0}};
    for (const Case& c : cases)
    {
        PhysicsManager* source = Object::Produce<PhysicsManager>();
        source->m_SolverIterationCount = c.solver;
        // Written to the field and not through the setter, so that an invalid value reaches the
        // stored bytes and the read has to deal with it.
        source->m_DefaultContactOffset = c.contactOffset;
        source->m_SleepThreshold = 0.5f;
        const std::vector<uint8_t> bytes = FuzzWriteObject(*source);
        PhysicsManager* read = Object::Produce<PhysicsManager>();
        LogRecorder log;
        FuzzReadInto(*read, 0, bytes.data(), bytes.size());
        EXPECT_EQ(c.expectedSolver, read->m_SolverIterationCount) << c.solver;
        EXPECT_FLOAT_EQ(c.expectedOffset, read->GetDefaultContactOffset()) << c.solver;
        EXPECT_FLOAT_EQ(0.5f, read->GetSleepThreshold());
        EXPECT_EQ(c.offsetErrors, log.Count("The default contact offset must be greater than zero")) << c.solver;
        DeleteObject(read);
        DeleteObject(source);
    }
}

TEST_F(PhysicsManagerTest, StoredFormRoundTripsAndReadsTheFormerThresholdName)
{
    PhysicMaterial& material = MakeMaterial();
    m_Manager->m_Gravity = Vector3f(1, -20, 3);
    m_Manager->m_DefaultMaterial = &material;
    m_Manager->m_BounceThreshold = 1.5f;
    m_Manager->m_RaycastsHitTriggers = false;
    m_Manager->m_EnableAdaptiveForce = true;
    // 0xFFFFFEFF has only bit 8 clear, so row 3 ignores layer 8 and collides with the rest; the
    // check of (3, 8) below relies on it.
    m_Manager->m_LayerCollisionMatrix[3] = 0xFFFFFEFFu;
    const std::vector<uint8_t> bytes = FuzzWriteObject(*m_Manager);
    TypeTree tree;
    GenerateTypeTreeOfObject(*m_Manager, tree, 0);
    // The same settings go through each of the three read kinds, with the bytes first put in the
    // form that kind expects.
    for (int kind = 0; kind < 3; ++kind)
    {
        const std::vector<uint8_t> stored = StoredBytesForReadKind(tree, bytes, kind);
        PhysicsManager* read = Object::Produce<PhysicsManager>();
        FuzzReadInto(*read, kind, stored.data(), stored.size());
        EXPECT_EQ(Vector3f(1, -20, 3), read->m_Gravity) << kind;
        EXPECT_EQ(material.GetInstanceID(), read->m_DefaultMaterial.GetInstanceID()) << kind;
        EXPECT_FLOAT_EQ(1.5f, read->m_BounceThreshold) << kind;
        EXPECT_FALSE(read->m_RaycastsHitTriggers) << kind;
        EXPECT_TRUE(read->m_EnableAdaptiveForce) << kind;
        EXPECT_TRUE(read->GetIgnoreLayerCollision(3, 8)) << kind;
        DeleteObject(read);
    }
    PhysicsManager* read = Object::Produce<PhysicsManager>();
    // The older spelling lacks an "h". The value 1.5 differs from the 2.0 the manager starts with,
    // so it can only arrive if the old name is recognised.
    ConvertWithRenamedField(*m_Manager, *read, "m_BounceThreshold", "m_BounceTreshold");
    EXPECT_FLOAT_EQ(1.5f, read->m_BounceThreshold);
    DeleteObject(read);
}

TEST_F(PhysicsManagerTest, LayerMatrixQueriesAndShortStoredMatrices)
{
    m_Manager->m_LayerCollisionMatrix[8] &= ~(1u << 8);
    m_Manager->m_LayerCollisionMatrix[3] &= ~(1u << 8);
    // Row 8 has bit 8 cleared, so the masked value is 0 and the pair is ignored.
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(8, 8));
    // Rows are read in the order asked: row 8 still has bit 3.
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 8));
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(8, 3));
    {
        LogRecorder log;
        EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(5, 32));
        // Cast to unsigned, -1 becomes 4294967295, so the single upper-bound check rejects
        // negative layers as well as 32.
        EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(-1, 0));
        EXPECT_EQ(2, log.Count("layer numbers must be between 0 and 31"));
    }
    // A stored matrix of 8 rows keeps 8; rows past it collide; Reset extends it to 32.
    m_Manager->m_LayerCollisionMatrix.resize_uninitialized(8);
    const std::vector<uint8_t> bytes = FuzzWriteObject(*m_Manager);
    PhysicsManager* read = Object::Produce<PhysicsManager>();
    FuzzReadInto(*read, 0, bytes.data(), bytes.size());
    ASSERT_EQ(8u, read->m_LayerCollisionMatrix.size());
    EXPECT_TRUE(read->GetIgnoreLayerCollision(3, 8));
    // Row 20 lies past the eight rows, so the query answers before it would index the matrix.
    EXPECT_FALSE(read->GetIgnoreLayerCollision(20, 20));
    // Reset fills in only the missing rows: row 31 comes back with all bits set, while row 3 keeps
    // its cleared bit.
    read->Reset();
    ASSERT_EQ(32u, read->m_LayerCollisionMatrix.size());
    EXPECT_EQ(0xFFFFFFFFu, read->m_LayerCollisionMatrix[31]);
    EXPECT_TRUE(read->GetIgnoreLayerCollision(3, 8));
    DeleteObject(read);
}

TEST_F(PhysicsManagerTest, BodiesOnLayersThatDoNotCollidePassThroughEachOther)
{
    // Only the pair (8, 8) is switched off, so the pass on layer 0 is the control in which the box
    // must be stopped.
    m_Manager->m_LayerCollisionMatrix[8] &= ~(1u << 8);
    for (int layer : {0, 8})
    {
        GameObject& floor = Make("floor", nullptr, Vector3f(0, -0.5f, 0));
        floor.GetTransform().SetLocalScale(Vector3f(20, 1, 20));
        floor.SetLayer(layer);
        Add<TTestCollider>(floor);
        GameObject& box = Make("box", nullptr, Vector3f(0, 1, 0));
        box.SetLayer(layer);
        Add<Rigidbody>(box);
        Add<TTestCollider>(box);
        Step(80);
        // The box starts at 1 above a floor centred at -0.5. Above 0.3 it is resting on the floor;
        // below -1 it has fallen through.
        const float y = box.QueryComponent<Rigidbody>()->GetPosition().y;
        if (layer == 0)
            EXPECT_GT(y, 0.3f);
        else
            EXPECT_LT(y, -1.0f);
        // Both objects go before the next pass, so the floor on layer 0 cannot hold up the box on
        // layer 8.
        DestroyGameObjectHierarchy(box);
        DestroyGameObjectHierarchy(floor);
    }
}
