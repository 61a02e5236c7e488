/*
 * Owns the physics kit's global objects and drives them from four player-loop hooks. A fixed step
 * saves old poses, updates vehicles, steps the scene, copies the poses of awake bodies to their
 * transforms and then delivers events. While results are fetched the kit calls back into the
 * manager, which records triggers, contacts and broken joints; DispatchSimulationEvents sends the
 * messages once transforms are current. Between steps InterpolateRigidbodies writes smoothed
 * poses, and ResetInterpolatedPoses puts the simulated ones back. The kit objects are not tied to
 * one manager: a new manager attaches itself to the existing scene as its event callback.
 */
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Modules/IRaycast.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsExtensions.h"

#include <cmath>
#include <functional>

#include "Runtime/ObjectCore/ObjectCast.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/Loading/ComponentRules.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/MathTransfers.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(PhysicsManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(PhysicsManager)

namespace
{
// Created in InitializeClass in this order and released in CleanupClass in reverse. Each stays
// null if its creation failed, so the other methods test g_Physics or g_Scene before using the
// kit.
PhysicsKit::Foundation* g_Foundation = nullptr;
PhysicsKit::Physics* g_Physics = nullptr;
PhysicsKit::Scene* g_Scene = nullptr;
// Made on the first request by GetClothScene and released again once it holds no cloth, so null is
// a normal state here.
PhysicsKit::Scene* g_ClothScene = nullptr;
// The kit's first material: the default of every shape without a PhysicMaterial.
PhysicsKit::Material* g_DefaultMaterial = nullptr;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

// Logs in fatal mode and returns to the caller if the log call does, so start-up code still has to
// branch around the failed object.
void LogCouldNotLoad(const char* text) { LogMessage(text, 0, "", 0, kLogModeFatal, 0, 0, 0); }
} // namespace

PhysicsKit::Physics* GetPhysicsSDK() { return g_Physics; }
PhysicsKit::Scene* GetPhysicsScene() { return g_Scene; }
PhysicsKit::Foundation* GetPhysicsFoundation() { return g_Foundation; }

// The kit may already be running when a manager is constructed, so the constructor hooks itself
// into the existing scene. Without a physics object it only sets the fields, and the class lists
// stay empty.
PhysicsManager::PhysicsManager(MemoryLabel label)
    : GlobalGameManager(label), m_Gravity(kDefaultGravity), m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f),
      m_BounceThreshold(2.0f), m_RaycastsHitTriggers(true), m_EnableAdaptiveForce(false),
      m_TransformMessagesEnabled(true), m_CachedDefaultMaterial(nullptr), m_SolverIterationCount(6),
      m_LayerCollisionMatrix(MemoryLabel::Physics), m_RigidbodyRegistered(false)
{
    // One word per layer with all bits set, so no pair of layers starts out excluded.
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    if (g_Physics == nullptr)
        return;
    ApplyDefaultMaterial();
    if (g_Scene)
    {
        // The event callback has a single holder: the manager constructed last takes it from any
        // earlier one.
        g_Scene->setSimulationEventCallback(nullptr, 0);
        g_Scene->setSimulationEventCallback(this, 0);
    }
    // The collider classes are gathered once, so they must be registered before the manager is
    // constructed. SetColliderTransformMessages walks this list on every step.
    Object::FindAllDerivedClasses(Collider::kClassID, m_ColliderClassIDs, true);
    m_RigidbodyRegistered = Object::GetClassInfo(Rigidbody::kClassID) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
    // A later manager may have taken over the callback; clearing it without this test would cut
    // that manager off from its events.
    if (g_Scene && g_Scene->getSimulationEventCallback(0) == this)
        g_Scene->setSimulationEventCallback(nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Kit start-up and shut-down

void PhysicsManager::InitializeClass()
{
    // The former name "m_BounceTreshold" is in the engine's renamed-field table.
    g_Foundation = PhysicsKit::CreateFoundation(PhysicsKit::kVersion, GetNovodexAllocator(), GetErrorStream());
    if (g_Foundation == nullptr)
        LogCouldNotLoad("Couldn't load physics");
    else
    {
        // CreateScene multiplies its thresholds by this scale. With length 1 and speed 10, the
        // contact margin becomes 0.01 and the bounce threshold 0.2 * 10 = 2, which equals the
        // default of m_BounceThreshold.
        PhysicsKit::TolerancesScale scale;
        scale.length = 1.0f;
        scale.mass = 1000.0f;
        scale.speed = 10.0f;
        g_Physics = PhysicsKit::CreateBasePhysics(PhysicsKit::kVersion, *g_Foundation, scale, false, nullptr);
        if (g_Physics == nullptr)
            LogCouldNotLoad("Couldn't load physics");
        else
        {
            // The base physics object comes without the optional features, so each one is
            // registered here, before the first scene is made.
            PhysicsKit::RegisterArticulations(*g_Physics);
            PhysicsKit::RegisterHeightFields(*g_Physics);
            PhysicsKit::RegisterCloth(*g_Physics);
            PhysicsKit::RegisterParticles(*g_Physics);
            SetPhysicsCooking(PhysicsKit::CreateCooking(PhysicsKit::kVersion, *g_Foundation, PhysicsKit::CookingParams()));
            if (!PhysicsKit::InitExtensions(*g_Physics))
                LogCouldNotLoad("PxInitExtensions failed!");
            // The first scene uses the defaults because no stored settings have been read yet; the
            // manager's Awake passes on its own gravity and bounce threshold later.
            CreateScene(false);
            CreateControllerManager();
            InstallPlayerLoopHooks(true);
            CreateRaycastInterface();
        }
    }
    // Registered even when start-up failed, which does no harm because RecreateScene returns at
    // once without a physics object.
    GlobalCallbacks::Get().didUnloadScene.Register(&PhysicsManager::RecreateScene);
}

void PhysicsManager::CleanupClass()
{
    // The unload callback and the loop hooks go first, so nothing can step or rebuild the scene
    // while it is being taken down.
    GlobalCallbacks::Get().didUnloadScene.Unregister(&PhysicsManager::RecreateScene);
    InstallPlayerLoopHooks(false);
    DestroyRaycastInterface();
    if (g_Physics)
    {
        std::vector<PhysicMaterial*> materials;
        // Called for its side effect: each PhysicMaterial lets go of its kit material while the
        // physics object still exists. The list itself is not needed here.
        CollectPhysicMaterials(materials);
        if (g_Scene)
            g_Scene->setSimulationEventCallback(nullptr, 0);
        // Order matters from here on: the controller manager before its scene, the scene and
        // default material before the physics object, and the foundation last, since everything
        // else was built on it.
        ReleaseControllerManager();
        ReleaseScene();
        if (g_DefaultMaterial)
            g_DefaultMaterial->release();
        g_DefaultMaterial = nullptr;
        PhysicsKit::CloseExtensions();
        if (PhysicsKit::Cooking* cooking = GetPhysicsCooking())
            cooking->release();
        SetPhysicsCooking(nullptr);
        g_Physics->release();
        g_Physics = nullptr;
    }
    if (g_Foundation)
        g_Foundation->release();
    g_Foundation = nullptr;
}

// Builds the main scene and puts the shared default material into its start state. It overwrites
// g_Scene without releasing it, so callers run ReleaseScene first. The event callback is left
// empty; a manager attaches itself afterwards.
void PhysicsManager::CreateScene(bool enableAdaptiveForce)
{
    if (g_Physics == nullptr)
        return;
    const PhysicsKit::TolerancesScale& scale = g_Physics->getTolerancesScale();
    PhysicsKit::SceneDesc desc(scale);
    desc.gravity = ToKit(kDefaultGravity);
    desc.simulationEventCallback = nullptr;
    desc.contactModifyCallback = nullptr;
    desc.ccdContactModifyCallback = nullptr;
    desc.filterShaderData = nullptr;
    desc.filterShaderDataSize = 0;
    desc.filterShader = &CollisionFilterShader;
    desc.filterCallback = nullptr;
    desc.broadPhaseType = 0;
    desc.broadPhaseCallback = nullptr;
    desc.limits = PhysicsKit::SceneLimits();
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = 0;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    // Continuous collision is on for every main scene, while adaptive force follows the argument.
    // RecreateScene passes the manager's setting, so a changed value takes effect when the scene
    // is next made anew.
    desc.flags = PhysicsKit::kSceneEnableCCD | (enableAdaptiveForce ? PhysicsKit::kSceneAdaptiveForce : 0u);
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    desc.gpuDispatcher = nullptr;
    desc.spuDispatcher = nullptr;
    desc.staticStructure = 1;
    desc.dynamicStructure = 1;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.userData = nullptr;
    desc.solverBatchSize = 128;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.simulationOrder = 0;
    // Computed in single precision on purpose: the product is one unit in the last place below 0.4.
    volatile float wakeCounterSteps = 20.0f;
    // The volatile operands keep the compiler from folding the product at another precision, which
    // could give a slightly different reset value.
    volatile float stepLength = 0.02f;
    desc.wakeCounterResetValue = wakeCounterSteps * stepLength;
    g_Scene = g_Physics->createScene(desc);
    if (g_Scene == nullptr)
        return;
    g_Scene->setGravity(ToKit(kDefaultGravity));
    // The default material outlives the scene, so a second scene resets the existing object
    // instead of making a new one. These values are provisional: ApplyDefaultMaterial replaces
    // them with the project's material or with 0.6 friction and no bounce.
    if (g_DefaultMaterial == nullptr)
        g_DefaultMaterial = g_Physics->createMaterial(1.0f, 1.0f, 0.01f);
    else
    {
        g_DefaultMaterial->setStaticFriction(1.0f);
        g_DefaultMaterial->setDynamicFriction(1.0f);
        g_DefaultMaterial->setRestitution(0.01f);
    }
}

// Releases the cloth scene too, even when there is no main scene. The controller manager must
// already be gone, and callers have to see to that themselves.
void PhysicsManager::ReleaseScene()
{
    ReleaseClothScene();
    if (g_Scene == nullptr)
        return;
    // The vehicles' bodies go with the scene: their lists, buffers and results too.
    GetVehicleState() = VehicleState();
    g_Scene->release();
    g_Scene = nullptr;
}

// Runs after a scene has been unloaded. It clears the trigger pairs in any case, but replaces the
// kit scene only when no dynamic or static body is left, so objects that survive the unload keep
// their actors.
void PhysicsManager::RecreateScene()
{
    if (g_Physics == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager)
    {
        // The pairs are keyed by shape pointers, which could be reused by new shapes once the old
        // ones are gone.
        manager->m_TriggerStayMap.clear();
        manager->m_TriggerMap.clear();
    }
    if (g_Scene == nullptr)
        return;
    // A running step has to finish and its results have to be fetched before the scene may be
    // queried or released.
    WaitForSimulation(*g_Scene);
    g_Scene->fetchResults(true);
    // Only an empty scene is made anew.
    if (g_Scene->getNbActors(PhysicsKit::kSelectRigidDynamic) != 0 ||
        g_Scene->getNbActors(PhysicsKit::kSelectRigidStatic) != 0)
        return;
    std::vector<PhysicMaterial*> materials;
    CollectPhysicMaterials(materials);
    // Detached before the release, so tearing down the scene cannot send events to the manager.
    g_Scene->setSimulationEventCallback(nullptr, 0);
    const bool adaptive = manager ? manager->m_EnableAdaptiveForce : false;
    // The controller manager goes before the scene it is bound to.
    const bool hadControllerManager = GetControllerManager() != nullptr;
    ReleaseControllerManager();
    ReleaseScene();
    CreateScene(adaptive);
    // Restored only if there was one before, and only now because it binds to the new scene.
    if (hadControllerManager)
        CreateControllerManager();
    if (g_Scene)
    {
        g_Scene->setSimulationEventCallback(nullptr, 0);
        g_Scene->setSimulationEventCallback(manager, 0);
    }
    // Each material gave up its kit material in CollectPhysicMaterials, so each is awakened again
    // to set itself up. This precedes the manager's Awake, which may copy from one of them as the
    // default material.
    for (PhysicMaterial* material : materials)
        material->Awake(0);
    // Brings the stored gravity, bounce threshold and default material back, since CreateScene has
    // just applied its built-in values.
    if (manager)
        manager->Awake(0);
}

// More than a search: every material found also releases its kit material. A caller that keeps the
// physics running must awaken the returned materials afterwards, as RecreateScene does.
void PhysicsManager::CollectPhysicMaterials(std::vector<PhysicMaterial*>& materials)
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(PhysicMaterial::kClassID, &objects, false);
    materials.clear();
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        material->ReleaseKitMaterial();
        materials.push_back(material);
    }
}

// Edits the one kit material shared by shapes without a PhysicMaterial, so those shapes follow the
// change without being touched. The resolved pointer is kept in m_CachedDefaultMaterial.
void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (m_CachedDefaultMaterial)
    {
        m_CachedDefaultMaterial->CopyToDefaultMaterial();
        return;
    }
    if (PhysicsKit::Material* material = GetDefaultKitMaterial())
    {
        material->setDynamicFriction(0.6f);
        material->setStaticFriction(0.6f);
        material->setRestitution(0.0f);
        // A former default material may have left its modes behind.
        material->setFrictionCombineMode(PhysicsKit::kCombineAverage);
        material->setRestitutionCombineMode(PhysicsKit::kCombineAverage);
    }
}

// ---------------------------------------------------------------------------------------------
// Lifetime

void PhysicsManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    if (g_Physics == nullptr || g_Scene == nullptr)
        return;
    // The fields are only storage until this point; this is where loaded or reset values reach the
    // scene.
    g_Scene->setGravity(ToKit(m_Gravity));
    g_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    // While the manager's slot in the table is still empty, the default material is left alone.
    if (GetManagerByIndexPtr(kPhysicsManagerSlot) != nullptr)
        ApplyDefaultMaterial();
}

// Resets fields only. The scene gets the new gravity and bounce threshold when Awake runs.
void PhysicsManager::Reset()
{
    Super::Reset();
    if (g_Physics == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = 6;
    m_TriggerStayMap.clear();
    m_TriggerMap.clear();
}

void PhysicsManager::CleanupOnDestroy()
{
    // The list heads live inside this manager, while the nodes belong to bodies and messages that
    // may outlive it. Each node is unlinked so that none keeps pointing into freed memory. The
    // loops end because every pass removes the first element.
    while (!m_InterpolatedBodies.empty())
        m_InterpolatedBodies.First()->RemoveFromList();
    for (ListHead& list : m_RigidbodiesByDepth)
        while (!list.empty())
            list.First()->RemoveFromList();
    while (!m_PendingMeshErrors.empty())
        m_PendingMeshErrors.First()->RemoveFromList();
    if (g_Scene && g_Scene->getSimulationEventCallback(0) == this)
        g_Scene->setSimulationEventCallback(nullptr, 0);
    Super::CleanupOnDestroy();
}

// ---------------------------------------------------------------------------------------------
// Settings

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (g_Physics == nullptr)
        return;
    // Written as a negated comparison so that NaN is rejected along with zero and negative values.
    // The old offset stays in force after the error.
    if (!(offset > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

// Always returns false, so a failed range check can log and return in one statement.
bool PhysicsManager::ReportLayersOutOfRange()
{
    ErrorString(FormatString("layer numbers must be between 0 and %d", kLayerCount - 1));
    return false;
}

// The order of the calls is the stored layout, so fields must not be swapped. Three values go
// through local copies, because what is read has to be checked or clamped before it reaches the
// members.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap pass is concerned with object references alone, and the default material is the only
    // one transferred here.
    if (transfer.IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
        return;
    }
    transfer.Transfer(m_Gravity, "m_Gravity", 0x200800);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", 0x800);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", 0x800);
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float contactOffset = m_DefaultContactOffset;
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    int32_t solverIterations = m_SolverIterationCount;
    transfer.Transfer(solverIterations, "m_SolverIterationCount");
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // Pads after the flags so that the matrix which follows starts at an aligned position. Reading
    // and writing both pass here, which keeps them in step.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (!transfer.IsReading())
        return;
    if (g_Physics)
    {
        m_SleepThreshold = sleepThreshold;
        // Clamped to 1 to 100: a stored 0 becomes 1, 6 stays 6 and 250 becomes 100.
        m_SolverIterationCount = solverIterations <= 0 ? 1 : (solverIterations > 100 ? 100 : solverIterations);
    }
    // A field the stored data lacks keeps the current value, which this passes back unchanged.
    if (contactOffset != m_DefaultContactOffset)
        SetDefaultContactOffset(contactOffset);
}

// ---------------------------------------------------------------------------------------------
// Depth lists and trigger pairs

void PhysicsManager::SetRigidbodyDepth(OwnedListNode<Rigidbody>& node, int depth)
{
    // The last list also takes everything deeper. A body exactly at the last index is reported as
    // well, because it shares that list with deeper ones and their order among themselves is no
    // longer assured.
    if (depth >= kDepthListCount - 1)
    {
        if (depth > kDepthListCount - 1)
            depth = kDepthListCount - 1;
        LogMessage("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0, "",
                   0, kLogModeError, 0, 0, 0);
    }
    if (depth < 0)
        depth = 0;
    // A node can sit in only one list, so it leaves the old depth before joining the new one.
    node.RemoveFromList();
    m_RigidbodiesByDepth[depth].PushBack(node);
}

// Turns the transform-changed message off or on for every collider class. Writing simulated poses
// would otherwise reach the colliders as if the objects had been moved from outside. Every call
// with false needs a matching call with true.
void PhysicsManager::SetColliderTransformMessages(bool enabled)
{
    if (HasMessageHandler())
        for (int classID : m_ColliderClassIDs)
            GetMessageHandler().SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessagesEnabled = enabled;
}

namespace
{
// Every element of the list must be an OwnedListNode of this Owner, because the cast is not
// checked. The function may unlink the element it is given, but not the one after it, whose
// address is already held.
template<class Owner, class Function>
void ForEachOwner(const ListHead& list, Function function)
{
    // The next link is read first, so the element itself may leave the list.
    for (ListElement* element = list.First(); element != list.End();)
    {
        ListElement* next = element->GetNext();
        function(*static_cast<OwnedListNode<Owner>*>(element)->GetOwner());
        element = next;
    }
}

// The supported-messages bit of "OnTriggerStay".
constexpr uint32_t kSupportsTriggerStay = 0x200;

// A body without an actor counts as sleeping, so after a false result the caller may use
// GetActor() without a test of its own.
bool ActorSleeps(const Rigidbody& body) { return body.GetActor() == nullptr || body.GetActor()->isSleeping(); }

// The separator appears only between two non-empty parts: "a", ", " and "b" give "a, b", while "a"
// and "" give just "a".
std::string JoinNonEmpty(const std::string& a, const char* separator, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return a + separator + b;
}

// Set from outside through SetJointConstraintForceFunction. While it is null, broken joints report
// a force of zero.
PhysicsManager::JointForceFunction g_JointForce = nullptr;
} // namespace

void PhysicsManager::SetJointConstraintForceFunction(JointForceFunction function) { g_JointForce = function; }

// Links the caller's own message object rather than a copy. Unlinking first means that a message
// queued twice is logged once, at its latest position.
void PhysicsManager::QueueColliderMessage(PendingColliderMessage& message)
{
    message.node.RemoveFromList();
    m_PendingMeshErrors.PushBack(message.node);
}

// Messages wait here until the next step, or until someone calls this. With text "Bad mesh", path
// "A/B" and a mesh named "Rock", the log reads: Bad mesh Scene hierarchy path "A/B", Mesh asset
// path "" Mesh name "Rock".
void PhysicsManager::LogPendingColliderMessages()
{
    while (!m_PendingMeshErrors.empty())
    {
        PendingColliderMessage& message =
            *static_cast<OwnedListNode<PendingColliderMessage>*>(m_PendingMeshErrors.First())->GetOwner();
        // Unlinked before anything is logged, so the loop moves on and the message may be queued
        // again meanwhile.
        message.node.RemoveFromList();
        Collider* collider = message.collider;
        std::string description;
        int32_t instanceID = 0;
        if (collider)
        {
            instanceID = collider->GetInstanceID();
            const std::string path = GetHierarchyPath(collider);
            if (!path.empty())
                description = "Scene hierarchy path \"" + path + "\"";
            if (const Object* mesh = collider->GetSharedMeshObject())
            {
                // The player keeps no asset paths.
                description = JoinNonEmpty(description, ", ", "Mesh asset path \"\"");
                description = JoinNonEmpty(description, " ", std::string("Mesh name \"") + mesh->GetName() + "\"");
            }
        }
        const std::string text = JoinNonEmpty(message.text, " ", description);
        LogMessage(text.c_str(), 0, "", 0, kLogModeError, instanceID, 0, 0);
    }
}

// Replaces the smoothed poses with the actors' real ones, so that code reading transforms around a
// fixed step sees simulated positions. No notification is sent, since the body did not move in the
// simulation.
void PhysicsManager::ResetInterpolatedPoses()
{
    ForEachOwner<InterpolationInfo>(m_InterpolatedBodies, [](InterpolationInfo& info) {
        Rigidbody& body = *info.owner;
        if (ActorSleeps(body))
            return;
        const PhysicsKit::Pose pose = body.GetActor()->getGlobalPose();
        body.GetGameObject().GetTransform().SetPositionAndRotationWithoutNotification(FromKit(pose.p),
                                                                                      FromKit(pose.q));
    });
}

// One fixed step. The order is essential: old poses are saved before the step, transforms are
// written after it, and messages go out last so that handlers see every body in its new place.
void PhysicsManager::Simulate()
{
    LogPendingColliderMessages();
    if (g_Physics == nullptr || g_Scene == nullptr)
        return;
    ForEachOwner<InterpolationInfo>(m_InterpolatedBodies, [](InterpolationInfo& info) {
        // A set flag stops the smoothing of a body only until the next step, which clears it here.
        info.disabled = 0;
        const Rigidbody& body = *info.owner;
        // Only mode 1 blends between two poses and therefore needs the one from before the step.
        // Mode 2 extrapolates from the current pose and velocity.
        if (body.GetInterpolation() == 1 && body.GetActor())
        {
            const PhysicsKit::Pose pose = body.GetActor()->getGlobalPose();
            info.position = FromKit(pose.p);
            info.rotation = FromKit(pose.q);
        }
    });
    const TimeManager* time = GetTimeManagerPtr();
    const float fixedDeltaTime = time ? time->fixedTime.deltaTime : 0.02f;
    // Runs before the solver, so that what the vehicles do to their bodies counts in this same
    // step.
    UpdateVehicles(fixedDeltaTime);
    if (!SimulateAndFetch(*g_Scene, fixedDeltaTime))
        return;

    SetColliderTransformMessages(false);
    // Lists are walked from the shallowest depth. Writing a parent's transform carries its
    // children along, so a nested body must be written after its parent to end up at its own
    // simulated pose.
    for (ListHead& list : m_RigidbodiesByDepth)
        ForEachOwner<Rigidbody>(list, [](Rigidbody& body) {
            if (ActorSleeps(body))
                return;
            // Applied before the pose is read, so that the transform receives the constrained
            // result.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            if (body.GetPoseFlags() & Rigidbody::kPoseFromTransform)
                return;
            const PhysicsKit::Pose pose = body.GetActor()->getGlobalPose();
            body.GetGameObject().GetTransform().SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
        });
    SetColliderTransformMessages(true);
    DispatchSimulationEvents();
}

// Places awake bodies between or beyond fixed steps for display. Only transforms change; the
// actors keep their simulated poses.
void PhysicsManager::InterpolateRigidbodies()
{
    if (!m_RigidbodyRegistered)
        return;
    SetColliderTransformMessages(false);
    // Bodies are silenced as well as colliders here: a smoothed pose must not be taken for a real
    // move and fed back into the simulation.
    if (HasMessageHandler())
        GetMessageHandler().SetMessageEnabled(Rigidbody::kClassID, kOnTransformChanged.messageID, false);

    const TimeManager* time = GetTimeManagerPtr();
    const float fixedDeltaTime = time ? time->fixedTime.deltaTime : 0.02f;
    // Time passed since the last fixed step. With dynamic time 1.03, fixed time 1.02 and a step of
    // 0.02, dt is 0.01 and t is 0.5, halfway between the saved and the current pose.
    const float dt = time ? float(time->dynamicTime.currentTime) - float(time->fixedTime.currentTime) : 0.0f;
    float t = fixedDeltaTime > 0.0f ? dt / fixedDeltaTime : 1.0f;
    // The negated test also turns NaN into 0. Only t is clamped; extrapolation below uses dt as it
    // is.
    t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);

    ForEachOwner<InterpolationInfo>(m_InterpolatedBodies, [dt, t](InterpolationInfo& info) {
        Rigidbody& body = *info.owner;
        if (info.disabled || ActorSleeps(body))
            return;
        const PhysicsKit::Pose pose = body.GetActor()->getGlobalPose();
        const Vector3f current = FromKit(pose.p);
        const Quaternionf currentRotation = FromKit(pose.q);
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == 2)
        {
            // Mode 2 goes forward from the current pose: at 5 units per second and dt 0.01 the
            // body is shown 0.05 ahead.
            position = current + FromKit(body.GetActor()->getLinearVelocity()) * dt;
            const Vector3f w = FromKit(body.GetActor()->getAngularVelocity());
            const float speed = Magnitude(w);
            Quaternionf delta(0.0f, 0.0f, 0.0f, 1.0f);
            // A nearly still body keeps the identity rotation, which avoids dividing by a speed
            // close to zero.
            if (speed > 1e-5f)
            {
                // A quaternion holds half the angle. Turning at 2 radians per second for 0.01
                // seconds gives a half angle of 0.01, thus a turn of 0.02 radians about the axis w
                // / speed.
                const float half = 0.5f * dt * speed;
                const Vector3f axis = w / speed * std::sin(half);
                Quaternionf q(axis.x, axis.y, axis.z, std::cos(half));
                const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                if (length >= 1e-5f)
                    delta = Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
            }
            rotation = delta * currentRotation;
        }
        else
        {
            // At t = 0 this is the pose from before the step, at t = 1 the current one, so the
            // display runs up to one fixed step behind.
            position = current * t + info.position * (1.0f - t);
            rotation = Slerp(info.rotation, currentRotation, t);
        }
        body.GetGameObject().GetTransform().SetPositionAndRotation(position, rotation);
    });

    SetColliderTransformMessages(true);
    if (HasMessageHandler())
        GetMessageHandler().SetMessageEnabled(Rigidbody::kClassID, kOnTransformChanged.messageID, true);
}

// Creates the cloth scene on first use and returns the same one afterwards. The result is null
// without a physics object or when the creation fails.
PhysicsKit::Scene* PhysicsManager::GetClothScene()
{
    if (g_ClothScene || g_Physics == nullptr)
        return g_ClothScene;
    PhysicsKit::SceneDesc desc(g_Physics->getTolerancesScale());
    desc.gravity = PhysicsKit::Vec3(0.0f, 0.0f, 0.0f);
    desc.flags = 0;
    desc.filterShader = &PhysicsKit::DefaultSimulationFilterShader;
    desc.cpuDispatcher = &GetPhysxJobDispatcher();
    g_ClothScene = g_Physics->createScene(desc);
    if (g_ClothScene)
    {
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        g_ClothScene->setGravity(ToKit(manager ? manager->m_Gravity : kDefaultGravity));
    }
    return g_ClothScene;
}

PhysicsKit::Scene* PhysicsManager::GetClothSceneIfAny() { return g_ClothScene; }

void PhysicsManager::ReleaseClothScene()
{
    if (g_ClothScene == nullptr)
        return;
    // A scene must not be released in the middle of a step.
    WaitForSimulation(*g_ClothScene);
    g_ClothScene->release();
    g_ClothScene = nullptr;
}

namespace
{
// Copies the actor pointers before calling the function, so the walk does not depend on the
// scene's own list. Actors without a Cloth in their user data are passed over.
template<class Function>
void ForEachClothOfScene(PhysicsKit::Scene& scene, Function function)
{
    const uint32_t count = scene.getNbActors(PhysicsKit::kSelectCloth);
    std::vector<PhysicsKit::Actor*> actors(count);
    scene.getActors(PhysicsKit::kSelectCloth, actors.data(), count);
    for (PhysicsKit::Actor* actor : actors)
        if (Cloth* cloth = static_cast<Cloth*>(actor->userData))
            function(*cloth);
}
} // namespace

// Prepares skinning for every cloth that has a renderer, then steps the scene. A scene without
// cloth is released instead, and GetClothScene makes a new one when it is needed.
void PhysicsManager::UpdateClothScene()
{
    if (g_ClothScene == nullptr)
        return;
    ForEachClothOfScene(*g_ClothScene, [this](Cloth& cloth) {
        if (ClothRenderer* renderer = cloth.GetRenderer())
        {
            renderer->PrepareClothSkinning();
            // Remembered so that FinishClothSkinning can upload the result after the step. The
            // pointers are plain, so the list must be drained before a renderer can go away;
            // LateUpdateHook does both in one call.
            m_ClothSkinningResults.push_back(renderer);
        }
    });
    if (g_ClothScene->getNbActors(PhysicsKit::kSelectCloth) != 0)
        StepClothScene();
    else
        ReleaseClothScene();
}

// Needs an existing cloth scene. Outside play mode, or with no time passed, nothing is simulated,
// but the cloths still fetch their current results.
void PhysicsManager::StepClothScene()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float deltaTime = time ? time->dynamicTime.deltaTime : 0.0f;
    if (IsInPlayMode() && deltaTime > 0.0f)
        SimulateAndFetch(*g_ClothScene, deltaTime);
    else
        g_ClothScene->fetchResults(true);
    ForEachClothOfScene(*g_ClothScene, [](Cloth& cloth) { cloth.FetchResults(); });
}

void PhysicsManager::FinishClothSkinning()
{
    for (ClothRenderer* renderer : m_ClothSkinningResults)
        renderer->UploadClothSkinning();
    // Swapping with an empty vector gives the memory back too, which clear() would keep.
    std::vector<ClothRenderer*>().swap(m_ClothSkinningResults);
}

namespace
{
// The hooks are plain functions and look the manager up on each call, since it may be absent or
// replaced while they stay installed.
void ResetPosesHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedPoses();
}

void SimulateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Simulate();
}

void InterpolateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->InterpolateRigidbodies();
}

void LateUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->UpdateClothScene();
        manager->FinishClothSkinning();
    }
}
} // namespace

void PhysicsManager::InstallPlayerLoopHooks(bool install)
{
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (install)
    {
        INSTALL_PLAYER_LOOP_HOOK(PhysicsResetInterpolatedPoses, &ResetPosesHook);
        INSTALL_PLAYER_LOOP_HOOK(PhysicsSimulate, &SimulateHook);
        INSTALL_PLAYER_LOOP_HOOK(PhysicsInterpolate, &InterpolateHook);
        INSTALL_PLAYER_LOOP_HOOK(PhysicsLateUpdate, &LateUpdateHook);
        return;
    }
    // Only the steps this module filled are emptied.
    if (hooks.PhysicsResetInterpolatedPoses == &ResetPosesHook)
        INSTALL_PLAYER_LOOP_HOOK(PhysicsResetInterpolatedPoses, nullptr);
    if (hooks.PhysicsSimulate == &SimulateHook)
        INSTALL_PLAYER_LOOP_HOOK(PhysicsSimulate, nullptr);
    if (hooks.PhysicsInterpolate == &InterpolateHook)
        INSTALL_PLAYER_LOOP_HOOK(PhysicsInterpolate, nullptr);
    if (hooks.PhysicsLateUpdate == &LateUpdateHook)
        INSTALL_PLAYER_LOOP_HOOK(PhysicsLateUpdate, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Trigger pairs

void PhysicsManager::RemoveTriggerPairsWhereAny(const std::function<bool(const Collider*)>& match)
{
    // Both maps: a pair never names a collider that has gone.
    for (TriggerPairMap* map : {&m_TriggerMap, &m_TriggerStayMap})
        for (auto it = map->begin(); it != map->end();)
            it = match(it->second.trigger) || match(it->second.other) ? map->erase(it) : std::next(it);
}

// Moves pairs into the map that gets stay messages, for a collider or body whose object now wants
// them. Null entries are filtered out first, so the match function may use its argument without a
// test.
void PhysicsManager::MoveTriggerPairsWhereAny(const std::function<bool(const Collider*)>& match)
{
    for (auto it = m_TriggerMap.begin(); it != m_TriggerMap.end();)
    {
        const TriggerPairInfo& info = it->second;
        if (info.trigger == nullptr || info.other == nullptr || (!match(info.trigger) && !match(info.other)))
        {
            ++it;
            continue;
        }
        // Copied before the erase, because info refers into the element that is about to go.
        m_TriggerStayMap[it->first] = info;
        it = m_TriggerMap.erase(it);
    }
}

void PhysicsManager::RemoveTriggerPairs(const Collider* collider)
{
    RemoveTriggerPairsWhereAny([collider](const Collider* c) { return c == collider; });
}

void PhysicsManager::RemoveTriggerPairs(const Rigidbody* body)
{
    // The null test is needed because the removal hands over both colliders of a pair unchecked.
    RemoveTriggerPairsWhereAny([body](const Collider* c) { return c && c->GetRigidbody() == body; });
}

void PhysicsManager::MoveTriggerPairsToStayMap(const Collider* collider)
{
    MoveTriggerPairsWhereAny([collider](const Collider* c) { return c == collider; });
}

void PhysicsManager::MoveTriggerPairsToStayMap(const Rigidbody* body)
{
    MoveTriggerPairsWhereAny([body](const Collider* c) { return c->GetRigidbody() == body; });
}

namespace
{
// A collider without a game object cannot receive messages and counts as not interested.
bool ReceivesTriggerStay(const Collider* collider)
{
    return collider && collider->GetGameObjectPtr() &&
           (collider->GetGameObject().GetSupportedMessages() & kSupportsTriggerStay) != 0;
}
} // namespace

// Enters a pair without sending an enter message. If either side handles "OnTriggerStay" the pair
// goes to the stay map, otherwise to the plain map, which keeps the walk in
// SendTriggerStayMessages short. Both shapes are needed, since they form the key.
void PhysicsManager::AddTriggerPair(Collider* trigger, Collider* other)
{
    if (trigger->GetShape() == nullptr || other->GetShape() == nullptr)
        return;
    TriggerPairMap& map = ReceivesTriggerStay(trigger) || ReceivesTriggerStay(other) ? m_TriggerStayMap : m_TriggerMap;
    map[{trigger->GetShape(), other->GetShape()}] = TriggerPairInfo{trigger, other};
}

// ---------------------------------------------------------------------------------------------
// Kit events: recorded inside the fetch, delivered at the end of the step.

void PhysicsManager::onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        // With a shape removed, the pair is dropped without an exit message, and the user data of
        // the shapes is not read.
        if (pair.flags & (PhysicsKit::kRemovedTriggerShape | PhysicsKit::kRemovedOtherShape))
        {
            m_TriggerStayMap.erase({pair.triggerShape, pair.otherShape});
            m_TriggerMap.erase({pair.triggerShape, pair.otherShape});
            continue;
        }
        TriggerPairRecord record;
        record.status = pair.status;
        record.trigger = pair.triggerShape ? static_cast<Collider*>(pair.triggerShape->userData) : nullptr;
        record.other = pair.otherShape ? static_cast<Collider*>(pair.otherShape->userData) : nullptr;
        // Runs inside the fetch, where scripts must not run, so the event is stored and
        // ProcessTriggerPairs handles it afterwards.
        m_TriggerPairs.push_back(record);
    }
}

void PhysicsManager::onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs,
                               uint32_t count)
{
    // The actors' user data is read while recording, so a header that reports a removed actor is
    // skipped as a whole.
    if ((header.flags & (PhysicsKit::kRemovedActor0 | PhysicsKit::kRemovedActor1)) || count == 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if ((pairs[i].flags & (PhysicsKit::kRemovedShape0 | PhysicsKit::kRemovedShape1)) == 0)
            RecordContactPair(header, pairs[i]);
}

void PhysicsManager::RecordContactPair(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair& pair)
{
    PhysicsKit::ContactPairPoint points[ContactRecord::kMaxContacts];
    // The contact stream is valid only during the callback, so the points are copied out now, at
    // most kMaxContacts of them. A pair without contacts, such as one that has just separated,
    // gets none.
    const uint32_t pointCount = pair.contactCount > 0 ? pair.extractContacts(points, ContactRecord::kMaxContacts) : 0;
    RecordContactPair(header, pair, points, pointCount);
}

void PhysicsManager::RecordContactPair(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair& pair,
                                       const PhysicsKit::ContactPairPoint* points, uint32_t pointCount)
{
    m_ContactRecords.emplace_back();
    ContactRecord& record = m_ContactRecords.back();
    record.events = pair.events;
    CollisionPairRecord& out = record.pair;
    out.reportForB = 0;
    PhysicsKit::RigidDynamic* dynamic[2] = {nullptr, nullptr};
    Object* bodies[2] = {nullptr, nullptr};
    for (int side = 0; side < 2; ++side)
        if (PhysicsKit::RigidActor* actor = header.actors[side])
        {
            // The user data is a void pointer and must first become the type it was stored as;
            // only then is the conversion to the base class correct.
            bodies[side] = static_cast<Object*>(static_cast<Rigidbody*>(actor->userData));
            dynamic[side] = actor->isRigidDynamic();
        }
    out.rigidbodyA = bodies[0];
    out.rigidbodyB = bodies[1];
    Collider* colliderA = pair.shapes[0] ? static_cast<Collider*>(pair.shapes[0]->userData) : nullptr;
    Collider* colliderB = pair.shapes[1] ? static_cast<Collider*>(pair.shapes[1]->userData) : nullptr;
    out.colliderA = colliderA;
    out.colliderB = colliderB;
    // The other overload already keeps within the limit; this covers callers that bring their own
    // points.
    if (pointCount > ContactRecord::kMaxContacts)
        pointCount = ContactRecord::kMaxContacts;
    out.contacts.reserve(pointCount);
    for (uint32_t i = 0; i < pointCount; ++i)
        out.contacts.push_back({colliderA, colliderB, FromKit(points[i].position), FromKit(points[i].normal)});
    // A side that is not dynamic counts as standing still. A at (3, 0, 0) against a wall gives (3,
    // 0, 0); against a body moving at (1, 0, 0) it gives (2, 0, 0).
    const Vector3f velocityA = dynamic[0] ? FromKit(dynamic[0]->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f velocityB = dynamic[1] ? FromKit(dynamic[1]->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
    out.relativeVelocity = velocityA - velocityB;
}

void PhysicsManager::onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count)
{
    // A broken joint's external reference is its engine object.
    for (uint32_t i = 0; i < count; ++i)
        if (Object* joint = static_cast<Object*>(constraints[i].externalReference))
            if (PPtrToObject(joint->GetInstanceID()) == joint)
                m_BrokenJoints.push_back(joint->GetInstanceID());
}

void PhysicsManager::onWake(PhysicsKit::Actor**, uint32_t) {}
void PhysicsManager::onSleep(PhysicsKit::Actor**, uint32_t) {}

// ---------------------------------------------------------------------------------------------
// Delivery

namespace
{
// A receiver that is null or no longer attached to a game object is passed over.
void SendToComponent(Component* receiver, const MessageIdentifier& message, MessageData& data)
{
    if (receiver && receiver->GetGameObjectPtr())
        receiver->SendEngineMessage(message, data);
}

void SendColliderArgument(Component* receiver, const MessageIdentifier& message, Collider* argument)
{
    MessageData data;
    // Converted to Object before the type is lost in a void pointer, so the receiver has to read
    // it back as an Object.
    data.SetData(static_cast<const void*>(static_cast<Object*>(argument)), Collider::kClassID);
    SendToComponent(receiver, message, data);
}
} // namespace

// The order decides what scripts see: ended pairs leave the maps before stay messages are sent,
// and a new pair gets its enter message and then its first stay message in the same step.
void PhysicsManager::DispatchSimulationEvents()
{
    const bool disallowed = IsImmediateDestroyDisallowed();
    // The records hold plain pointers, so handlers must not destroy objects at once while they are
    // being walked. The earlier setting is restored at the end.
    SetImmediateDestroyDisallowed(true);
    ProcessTriggerPairs();
    SendTriggerStayMessages();
    SendCollisionMessages();
    ProcessBrokenJoints();
    SetImmediateDestroyDisallowed(disallowed);
}

void PhysicsManager::ProcessTriggerPairs()
{
    std::vector<TriggerPairRecord> records;
    // Taken out of the member so that handlers cannot change the vector being walked. What is
    // recorded meanwhile is dropped by the clear at the end.
    records.swap(m_TriggerPairs);
    for (const TriggerPairRecord& record : records)
    {
        if (record.trigger == nullptr || record.other == nullptr)
            continue;
        // The shapes are looked up again because an earlier handler may have taken a collider's
        // shape away; such a record is skipped.
        PhysicsKit::Shape* triggerShape = record.trigger->GetShape();
        PhysicsKit::Shape* otherShape = record.other->GetShape();
        if (triggerShape == nullptr || otherShape == nullptr)
            continue;
        const std::pair<PhysicsKit::Shape*, PhysicsKit::Shape*> key(triggerShape, otherShape);
        const MessageIdentifier* message = nullptr;
        if (record.status == PhysicsKit::kPairNotifyTouchLost)
        {
            m_TriggerStayMap.erase(key);
            m_TriggerMap.erase(key);
            message = &kOnTriggerExit;
        }
        else if (record.status == PhysicsKit::kPairNotifyTouchFound)
        {
            TriggerPairMap& map =
                ReceivesTriggerStay(record.trigger) || ReceivesTriggerStay(record.other) ? m_TriggerStayMap : m_TriggerMap;
            map[key] = TriggerPairInfo{record.trigger, record.other};
            message = &kOnTriggerEnter;
        }
        if (message)
            SendTriggerMessage(record.trigger, record.other, *message);
    }
    m_TriggerPairs.clear();
}

// Tells both sides, each with the other's collider as argument. If a car body has its collider on
// a child object, the trigger hears of the collider and the car body hears of the trigger. The
// child hears of it too only if its collider is itself a trigger. A body above the trigger's own
// object is told last.
void PhysicsManager::SendTriggerMessage(Collider* trigger, Collider* other, const MessageIdentifier& message)
{
    SendColliderArgument(trigger, message, other);
    Rigidbody* otherBody = other->GetRigidbody();
    Component* target = otherBody ? static_cast<Component*>(otherBody) : static_cast<Component*>(other);
    SendColliderArgument(target, message, trigger);
    if (target->GetGameObjectPtr() != other->GetGameObjectPtr() && other->GetIsTrigger())
        SendColliderArgument(other, message, trigger);
    Rigidbody* triggerBody = trigger->GetRigidbody();
    if (triggerBody && triggerBody->GetGameObjectPtr() != trigger->GetGameObjectPtr())
        SendColliderArgument(triggerBody, message, other);
}

void PhysicsManager::SendTriggerStayMessages()
{
    for (auto it = m_TriggerStayMap.begin(); it != m_TriggerStayMap.end();)
    {
        // A copy, since a handler may erase the element during the send.
        const TriggerPairInfo info = it->second;
        // An entry whose colliders no longer own the shapes in its key is stale and is removed
        // without an exit message.
        if (info.trigger == nullptr || info.other == nullptr || info.trigger->GetShape() != it->first.first ||
            info.other->GetShape() != it->first.second || it->first.first == nullptr || it->first.second == nullptr)
        {
            it = m_TriggerStayMap.erase(it);
            continue;
        }
        // A handler may end pairs (a deactivated collider): the next key is looked up again.
        const auto key = it->first;
        SendTriggerMessage(info.trigger, info.other, kOnTriggerStay);
        // upper_bound finds the first key after this one even if this pair was erased by the
        // handler, so no surviving pair is visited twice.
        it = m_TriggerStayMap.upper_bound(key);
    }
}

void PhysicsManager::SendCollisionMessages()
{
    std::vector<ContactRecord> records;
    records.swap(m_ContactRecords);
    // The array fixes the order for a record with several bits set: enter, then exit, then stay.
    static const struct
    {
        int bit;
        const MessageIdentifier* message;
    } kEvents[] = {{PhysicsKit::kPairNotifyTouchFound, &kOnCollisionEnter},
                   {PhysicsKit::kPairNotifyTouchLost, &kOnCollisionExit},
                   {PhysicsKit::kPairNotifyTouchPersists, &kOnCollisionStay}};
    for (ContactRecord& record : records)
        for (const auto& event : kEvents)
        {
            if ((record.events & event.bit) == 0)
                continue;
            CollisionPairRecord& pair = record.pair;
            for (uint8_t side = 0; side < 2; ++side)
            {
                // Both sides receive the same record, and this flag says whose view it is. A
                // handler therefore has to read it during the call, before the second side is
                // served.
                pair.reportForB = side;
                Object* body = side ? pair.rigidbodyB : pair.rigidbodyA;
                Object* collider = side ? pair.colliderB : pair.colliderA;
                // Messages go to the rigid body if there is one, else to the collider itself.
                Object* receiver = body ? body : collider;
                if (receiver == nullptr)
                    continue;
                MessageData data;
                data.SetData(static_cast<const void*>(&pair), kMessageDataCollision);
                SendToComponent(static_cast<Component*>(receiver), *event.message, data);
            }
        }
    m_ContactRecords.clear();
}

// Works with instance IDs rather than pointers, since a handler may destroy any joint still
// waiting in the list; an ID that no longer resolves is skipped.
void PhysicsManager::ProcessBrokenJoints()
{
    std::vector<int32_t> broken;
    broken.swap(m_BrokenJoints);
    for (int32_t id : broken)
    {
        Component* joint = ObjectCast<Component>(PPtrToObject(id));
        if (joint == nullptr)
            continue;
        GameObject* gameObject = joint->GetGameObjectPtr();
        if (gameObject && gameObject->IsActive())
        {
            const Vector3f force = g_JointForce ? g_JointForce(*joint) : Vector3f(0.0f, 0.0f, 0.0f);
            MessageData data;
            // Handlers receive only the strength: a force of (3, 0, 4) arrives as 5.
            data.SetData(Magnitude(force));
            joint->SendEngineMessage(kOnJointBreak, data);
        }
        // A handler may have destroyed it.
        joint = ObjectCast<Component>(PPtrToObject(id));
        if (joint && joint->GetGameObjectPtr())
        {
            // Lifted just for this one call, so that the joint can go at once. It is set back to
            // true rather than to a saved value, which relies on DispatchSimulationEvents having
            // set it.
            SetImmediateDestroyDisallowed(false);
            DestroyObjectChecked(joint, 0);
            SetImmediateDestroyDisallowed(true);
        }
    }
    m_BrokenJoints.clear();
}

// For callers that know the manager exists; where the slot may be empty, use GetPhysicsManagerPtr
// and test the result.
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerTable().managers[kPhysicsManagerSlot]);
}

void RegisterClass_PhysicsManager()
{
    Object::RegisterClassCallbacks(PhysicsManager::kClassID, &PhysicsManager::RegisterClass,
                                   &PhysicsManager::InitializeClass, nullptr, &PhysicsManager::CleanupClass);
}
