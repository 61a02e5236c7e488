#include "Runtime/Physics/PhysicsManager.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Physics/CollisionFilter.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsAdapters.h"
#include "Runtime/Physics/PhysicsMath.h"
#include "Runtime/Physics/Rigidbody.h"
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
PhysicsKit::Foundation* g_Foundation = nullptr;
PhysicsKit::Physics* g_Physics = nullptr;
PhysicsKit::Scene* g_Scene = nullptr;
// The kit's first material: the default of every shape without a PhysicMaterial.
PhysicsKit::Material* g_DefaultMaterial = nullptr;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

void LogCouldNotLoad(const char* text) { LogMessage(text, 0, "", 0, kLogModeFatal, 0, 0, 0); }
} // namespace

PhysicsKit::Physics* GetPhysicsSDK() { return g_Physics; }
PhysicsKit::Scene* GetPhysicsScene() { return g_Scene; }
PhysicsKit::Foundation* GetPhysicsFoundation() { return g_Foundation; }

PhysicsManager::PhysicsManager(MemoryLabel label)
    : GlobalGameManager(label), m_Gravity(kDefaultGravity), m_SleepThreshold(0.005f), m_DefaultContactOffset(0.01f),
      m_BounceThreshold(2.0f), m_RaycastsHitTriggers(true), m_EnableAdaptiveForce(false),
      m_TransformMessagesEnabled(true), m_CachedDefaultMaterial(nullptr), m_SolverIterationCount(6),
      m_LayerCollisionMatrix(MemoryLabel::Physics), m_RigidbodyRegistered(false)
{
    m_LayerCollisionMatrix.resize_initialized(kLayerCount, 0xFFFFFFFFu);
    if (g_Physics == nullptr)
        return;
    ApplyDefaultMaterial();
    if (g_Scene)
    {
        g_Scene->setSimulationEventCallback(nullptr, 0);
        g_Scene->setSimulationEventCallback(this, 0);
    }
    Object::FindAllDerivedClasses(Collider::kClassID, m_ColliderClassIDs, true);
    m_RigidbodyRegistered = Object::GetClassInfo(Rigidbody::kClassID) != nullptr;
}

PhysicsManager::~PhysicsManager()
{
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
        PhysicsKit::TolerancesScale scale;
        scale.length = 1.0f;
        scale.mass = 1000.0f;
        scale.speed = 10.0f;
        g_Physics = PhysicsKit::CreateBasePhysics(PhysicsKit::kVersion, *g_Foundation, scale, false, nullptr);
        if (g_Physics == nullptr)
            LogCouldNotLoad("Couldn't load physics");
        else
        {
            PhysicsKit::RegisterArticulations(*g_Physics);
            PhysicsKit::RegisterHeightFields(*g_Physics);
            PhysicsKit::RegisterCloth(*g_Physics);
            PhysicsKit::RegisterParticles(*g_Physics);
            if (!PhysicsKit::InitExtensions(*g_Physics))
                LogCouldNotLoad("PxInitExtensions failed!");
            CreateScene(false);
        }
    }
    GlobalCallbacks::Get().didUnloadScene.Register(&PhysicsManager::RecreateScene);
}

void PhysicsManager::CleanupClass()
{
    GlobalCallbacks::Get().didUnloadScene.Unregister(&PhysicsManager::RecreateScene);
    if (g_Physics)
    {
        std::vector<PhysicMaterial*> materials;
        CollectPhysicMaterials(materials);
        if (g_Scene)
            g_Scene->setSimulationEventCallback(nullptr, 0);
        ReleaseScene();
        if (g_DefaultMaterial)
            g_DefaultMaterial->release();
        g_DefaultMaterial = nullptr;
        PhysicsKit::CloseExtensions();
        g_Physics->release();
        g_Physics = nullptr;
    }
    if (g_Foundation)
        g_Foundation->release();
    g_Foundation = nullptr;
}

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
    volatile float stepLength = 0.02f;
    desc.wakeCounterResetValue = wakeCounterSteps * stepLength;
    g_Scene = g_Physics->createScene(desc);
    if (g_Scene == nullptr)
        return;
    g_Scene->setGravity(ToKit(kDefaultGravity));
    if (g_DefaultMaterial == nullptr)
        g_DefaultMaterial = g_Physics->createMaterial(1.0f, 1.0f, 0.01f);
    else
    {
        g_DefaultMaterial->setStaticFriction(1.0f);
        g_DefaultMaterial->setDynamicFriction(1.0f);
        g_DefaultMaterial->setRestitution(0.01f);
    }
}

void PhysicsManager::ReleaseScene()
{
    if (g_Scene == nullptr)
        return;
    g_Scene->release();
    g_Scene = nullptr;
}

void PhysicsManager::RecreateScene()
{
    if (g_Physics == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager)
    {
        manager->m_TriggerStayMap.clear();
        manager->m_TriggerMap.clear();
    }
    if (g_Scene == nullptr)
        return;
    WaitForSimulation(*g_Scene);
    g_Scene->fetchResults(true);
    // Only an empty scene is made anew.
    if (g_Scene->getNbActors(PhysicsKit::kSelectRigidDynamic) != 0 ||
        g_Scene->getNbActors(PhysicsKit::kSelectRigidStatic) != 0)
        return;
    std::vector<PhysicMaterial*> materials;
    CollectPhysicMaterials(materials);
    g_Scene->setSimulationEventCallback(nullptr, 0);
    const bool adaptive = manager ? manager->m_EnableAdaptiveForce : false;
    ReleaseScene();
    CreateScene(adaptive);
    if (g_Scene)
    {
        g_Scene->setSimulationEventCallback(nullptr, 0);
        g_Scene->setSimulationEventCallback(manager, 0);
    }
    for (PhysicMaterial* material : materials)
        material->Awake(0);
    if (manager)
        manager->Awake(0);
}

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
    g_Scene->setGravity(ToKit(m_Gravity));
    g_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    if (GetManagerByIndexPtr(kPhysicsManagerSlot) != nullptr)
        ApplyDefaultMaterial();
}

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
    if (!(offset > 0.0f))
    {
        ErrorString("The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

bool PhysicsManager::ReportLayersOutOfRange()
{
    ErrorString(FormatString("layer numbers must be between 0 and %d", kLayerCount - 1));
    return false;
}

template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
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
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", 1);
    if (!transfer.IsReading())
        return;
    if (g_Physics)
    {
        m_SleepThreshold = sleepThreshold;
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
    node.RemoveFromList();
    depth = depth < 0 ? 0 : (depth > kDepthListCount - 1 ? kDepthListCount - 1 : depth);
    m_RigidbodiesByDepth[depth].PushBack(node);
}

template<class Match>
void PhysicsManager::RemoveTriggerPairsWhere(Match match)
{
    for (auto* map : {&m_TriggerMap, &m_TriggerStayMap})
        for (auto it = map->begin(); it != map->end();)
            it = match(it->first.first) || match(it->first.second) ? map->erase(it) : std::next(it);
}

template<class Match>
void PhysicsManager::MoveTriggerPairsWhere(Match match)
{
    for (auto it = m_TriggerMap.begin(); it != m_TriggerMap.end();)
    {
        if (!match(it->first.first) && !match(it->first.second))
        {
            ++it;
            continue;
        }
        m_TriggerStayMap[it->first] = it->second;
        it = m_TriggerMap.erase(it);
    }
}

void PhysicsManager::RemoveTriggerPairs(const Collider* collider)
{
    RemoveTriggerPairsWhere([collider](const Collider* c) { return c == collider; });
}

void PhysicsManager::RemoveTriggerPairs(const Rigidbody* body)
{
    RemoveTriggerPairsWhere([body](const Collider* c) { return c->GetRigidbody() == body; });
}

void PhysicsManager::MoveTriggerPairsToStayMap(const Collider* collider)
{
    MoveTriggerPairsWhere([collider](const Collider* c) { return c == collider; });
}

void PhysicsManager::MoveTriggerPairsToStayMap(const Rigidbody* body)
{
    MoveTriggerPairsWhere([body](const Collider* c) { return c->GetRigidbody() == body; });
}

void PhysicsManager::AddTriggerPair(Collider* trigger, Collider* other) { m_TriggerMap[{trigger, other}] = 1; }

// ---------------------------------------------------------------------------------------------
// Kit events. Nothing keeps them yet: the records they fill are the message delivery's, and a
// record kept with nobody to deliver and clear it would hold colliders that may go.

void PhysicsManager::onTrigger(PhysicsKit::TriggerPair*, uint32_t) {}
void PhysicsManager::onContact(const PhysicsKit::ContactPairHeader&, const PhysicsKit::ContactPair*, uint32_t) {}
void PhysicsManager::onConstraintBreak(PhysicsKit::ConstraintInfo*, uint32_t) {}
void PhysicsManager::onWake(PhysicsKit::Actor**, uint32_t) {}
void PhysicsManager::onSleep(PhysicsKit::Actor**, uint32_t) {}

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
