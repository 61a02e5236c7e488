// Test entry of the 3D physics library: job workers for the kit's tasks, then the class system and
// the modules started in engine order (the kit starts with the manager's class).
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Jobs/JobQueue.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Physics/PhysicsStartup.h"
#include "Runtime/Physics2D/Physics2DStartup.h"
#include "Runtime/Particles/ParticlesStartup.h"
#include "Runtime/Physics/PhysicsTestSupport.h"
#include "Runtime/Filters/Renderer/SkinnedMeshRenderer.h"

// Runs the physics tests inside one started class system, and gives them a fixture, helper
// components and a log capture. main registers the classes and starts the modules once; each
// PhysicsTest then puts a fresh time manager and physics manager into the global slots and removes
// them in TearDown. Messages sent to a TEventRecorder arrive in RecordEvent, which appends them to
// that component's list for a test to count. Log lines take a similar path through a hook into one
// static list, so LogRecorder objects share their entries.
VELTO_IMPLEMENT_CLASS(TTestCollider)
VELTO_IMPLEMENT_CLASS(TMessageReceiver)
VELTO_IMPLEMENT_CLASS(TEventRecorder)

namespace
{
// The payload type picks the member to fill: a collision record goes to pair, a float to value,
// and everything else is read as an object into collider. The members not picked keep their
// defaults.
void RecordEvent(Object* receiver, int messageID, MessageData& data)
{
    TEventRecorder::Event event;
    event.message = GetMessageHandler().GetMessageName(messageID);
    if (data.type == kMessageDataCollision)
        event.pair = *data.GetData<const CollisionPairRecord*>();
    else if (data.type == kMessageDataFloat)
        event.value = data.GetData<float>();
    else
        event.collider = data.GetObject();
    // The cast holds because InitializeClass registers this handler under the recorder's own class
    // ID.
    static_cast<TEventRecorder*>(receiver)->events.push_back(event);
}
} // namespace

void TEventRecorder::InitializeClass()
{
    for (const MessageIdentifier* message : {&kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit, &kOnCollisionEnter,
                                             &kOnCollisionStay, &kOnCollisionExit})
        GameObject::RegisterMessageHandler(kClassID, *message, &RecordEvent, message->parameterType);
    GameObject::RegisterMessageHandler(kClassID, kOnJointBreak, &RecordEvent, kMessageDataFloat);
}

int TEventRecorder::Count(const char* message) const
{
    int count = 0;
    for (const Event& event : events)
        count += event.message == message;
    return count;
}

// The shape goes first, since one built by the mesh path of Create refers to m_Mesh. A collider
// that stayed a box has no mesh to release.
TTestCollider::~TTestCollider()
{
    Cleanup();
    if (m_Mesh)
        m_Mesh->release();
}

void TTestCollider::Create(Rigidbody* ignore)
{
    Cleanup();
    // Counted ahead of the null check, so the number tells how often Create was called, even when
    // no shape came of it.
    ++createCount;
    PhysicsKit::Physics* physics = GetPhysicsSDK();
    if (physics == nullptr)
        return;
    const Vector3f scale = GetGameObject().GetTransform().GetLocalScale();
    if (useMesh)
    {
        // The mesh is built on first use and kept for later calls. Scale is passed with the
        // geometry instead, so a changed scale needs a new shape but no new mesh: the square from
        // -1 to 1 spans -3 to 3 at scale 3.
        if (m_Mesh == nullptr)
        {
            const PhysicsKit::Vec3 points[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
            const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
            m_Mesh = physics->createTriangleMesh(points, 4, indices, 2);
        }
        AttachToActor(PhysicsKit::Geometry::Mesh(*m_Mesh, PhysicsKit::Vec3(scale.x, scale.y, scale.z)), ignore);
        return;
    }
    // Half the scale on each axis, so a scale of (2, 1, 4) passes (1, 0.5, 2).
    AttachToActor(PhysicsKit::Geometry::Box(PhysicsKit::Vec3(0.5f * scale.x, 0.5f * scale.y, 0.5f * scale.z)), ignore);
}

void RegisterPhysicsTestClasses()
{
    Object::RegisterClassCallbacks(TTestCollider::kClassID, &TTestCollider::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterClassCallbacks(TMessageReceiver::kClassID, &TMessageReceiver::RegisterClass, nullptr, nullptr,
                                   nullptr);
    // Unlike the two classes above, this one passes an InitializeClass, which connects its message
    // handlers.
    Object::RegisterClassCallbacks(TEventRecorder::kClassID, &TEventRecorder::RegisterClass,
                                   &TEventRecorder::InitializeClass, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------

namespace
{
bool g_Recording = false;

void RecordLog(const char* message, std::string&, std::string&, int, std::string& file, int& line, uint32_t mode,
               int32_t)
{
    // A null message is stored as an empty string, because a std::string must not be built from
    // null.
    if (g_Recording)
        LogRecorder::Entries().push_back({message ? message : "", file, line, mode});
}
} // namespace

std::vector<LogRecorder::Entry>& LogRecorder::Entries()
{
    static std::vector<Entry> s_Entries;
    return s_Entries;
}

LogRecorder::LogRecorder()
{
    // Cleared here and not in the destructor, so old entries stay in the list until the next
    // recorder starts.
    Entries().clear();
    SetLogPreprocessHook(&RecordLog);
    g_Recording = true;
}

LogRecorder::~LogRecorder()
{
    g_Recording = false;
    SetLogPreprocessHook(nullptr);
}

int LogRecorder::Count(const char* text) const
{
    int count = 0;
    // Counts entries, not occurrences: one message holding the text twice adds 1.
    for (const Entry& entry : Entries())
        count += entry.message.find(text) != std::string::npos;
    return count;
}

const LogRecorder::Entry* LogRecorder::Find(const char* text) const
{
    // The first match in logging order wins. The pointer leads into the vector, so it may dangle
    // once another line is recorded or a new recorder clears the list.
    for (const Entry& entry : Entries())
        if (entry.message.find(text) != std::string::npos)
            return &entry;
    return nullptr;
}

void PhysicsTest::SetUp()
{
    ASSERT_NE(nullptr, GetPhysicsSDK());
    m_Time = Object::Produce<TimeManager>();
    m_Time->Reset();
    m_Time->Awake(0);
    SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
    m_Manager = Object::Produce<PhysicsManager>();
    m_Manager->Reset();
    // The slot is filled before Awake, so a lookup through it during Awake already finds this
    // manager.
    SetManagerPtrByIndex(kPhysicsManagerSlot, m_Manager);
    m_Manager->Awake(0);
}

void PhysicsTest::TearDown()
{
    DestroyCreatedRoots(m_Created);
    // Assets are kept by ID, so one that no longer resolves to an object is skipped. They go after
    // the game objects, whose components may still refer to them.
    for (int32_t id : m_Assets)
        if (Object* object = PPtrToObject(id))
            DeleteObject(object);
    // Every actor a test made went with its game object.
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        EXPECT_EQ(0u, scene->getNbActors(PhysicsKit::kSelectRigidDynamic | PhysicsKit::kSelectRigidStatic));
    }
    // Both slots are emptied before the deletes, so neither is left pointing at a deleted manager.
    SetManagerPtrByIndex(kPhysicsManagerSlot, nullptr);
    SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
    DeleteObject(m_Manager);
    DeleteObject(m_Time);
}

GameObject& PhysicsTest::Make(const char* name, Transform* parent, const Vector3f& position)
{
    GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    m_Created.push_back(gameObject.GetInstanceID());
    if (parent)
        gameObject.GetTransform().SetParent(parent, SetParentMode::LocalPositionStays);
    // Set after the parent, so the position is relative to it.
    gameObject.GetTransform().SetLocalPosition(position);
    return gameObject;
}

PhysicMaterial& PhysicsTest::MakeMaterial()
{
    PhysicMaterial* material = Object::Produce<PhysicMaterial>();
    material->Reset();
    material->Awake(0);
    m_Assets.push_back(material->GetInstanceID());
    return *material;
}

void PhysicsTest::Step(int count)
{
    // A failed ASSERT leaves Step but not the calling test. Step(50) simulates one second.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(SimulateAndFetch(*GetPhysicsScene(), 0.02f));
}

int main(int argc, char** argv)
{
    // The network manager keeps a rigid body in step in one test.
    KeepRegistrationsLinked({&RegisterClass_TimeManager, &RegisterClass_SkinnedMeshRenderer, &RegisterClass_NetworkManager});
    LinkPhysicsClasses();
    // The ray interface's callers: particle world collision.
    LinkParticleClasses();
    RegisterPhysicsTestClasses();
    StartClassSystemWithModules();
    // After the memory manager's start, which the workers read.
    CreateJobQueueWithWorkers(2);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The result is held back until the modules have stopped; the job queue goes last.
    StopClassSystemWithModules();
    DestroyJobQueue();
    return result;
}
