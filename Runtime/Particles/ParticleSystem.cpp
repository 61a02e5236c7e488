// The particle system component: construction, life cycle, the stored layout, the active list
// and the class registration.
#include "Runtime/Particles/ParticleSystem.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(ParticleSystem)
VELTO_IMPLEMENT_OBJECT_TRANSFER(ParticleSystem)

namespace
{
// Lives from InitializeClass to CleanupClass and is null outside that span, which is why the list
// functions test it.
ParticleSystemManager* g_Manager = nullptr;
constexpr int kParticleSystemRendererClassID = 199;

// The cast has no type check; it relies on the handler being registered for this class id alone.
void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().DidDeleteMesh();
}

void OnMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().RebuildMeshCache();
}
} // namespace

ParticleSystemManager::ParticleSystemManager() : activeEmitters(MemoryLabel::Particles)
{
    activeEmitters.reserve(32);
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return g_Manager;
}

// The accessors dereference these pointers without a null test, so each one has to be allocated
// here.
ParticleSystem::ParticleSystem(MemoryLabel label)
    : Component(label), m_Settings(new ParticleSystemSettings()), m_Runtime(new ParticleSystemRuntime()),
      m_SizeModule(new SizeModule()), m_RotationModule(new RotationModule()), m_ColorModule(new ColorModule()),
      m_UVModule(new UVModule()), m_VelocityModule(new VelocityModule()), m_ForceModule(new ForceModule()),
      m_ExternalForcesModule(new ExternalForcesModule()), m_ClampVelocityModule(new ClampVelocityModule()),
      m_SizeBySpeedModule(new SizeBySpeedModule()), m_RotationBySpeedModule(new RotationBySpeedModule()),
      m_ColorBySpeedModule(new ColorBySpeedModule()), m_CollisionModule(new CollisionModule()),
      m_SubModule(new SubModule())
{
}

// CleanupOnDestroy also leaves the list and sets the index to -1, so this branch acts only on a
// system that is still listed. The wait comes first because a job may still be using the system.
ParticleSystem::~ParticleSystem()
{
    // A listed system must not outlive its slot in the active list.
    if (m_ActiveIndex >= 0)
    {
        SyncJobs();
        RemoveFromActiveList();
    }
}

// The null test keeps an existing manager, and with it the active list, if this runs again.
void ParticleSystem::InitializeClass()
{
    if (g_Manager == nullptr)
        g_Manager = VELTO_NEW(ParticleSystemManager, MemoryLabel::Particles)();
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, &OnMeshDeleted, 0);
    GameObject::RegisterMessageHandler(kClassID, kOnDidModifyMesh, &OnMeshModified, 0);
}

void ParticleSystem::CleanupClass()
{
    if (g_Manager == nullptr)
        return;
    SyncJobs();
    // Systems may outlive the manager. With the index at -1 their destructors skip both the wait
    // and the removal, and they no longer claim a slot in a deleted list.
    for (ParticleSystem* system : g_Manager->activeEmitters)
        system->m_ActiveIndex = -1;
    VELTO_DELETE(g_Manager, MemoryLabel::Particles);
    g_Manager = nullptr;
}

bool ParticleSystem::IsGameObjectActive() const
{
    return GetGameObjectPtr() != nullptr && GetGameObjectPtr()->IsActive();
}

// Waiting comes first, since the later steps take away things a running job could be using. The
// shape module leaves the mesh users so that mesh messages stop concerning this system.
void ParticleSystem::CleanupOnDestroy()
{
    SyncJobs();
    RemoveFromActiveList();
    m_ShapeModule.LeaveMeshUsers();
    Super::CleanupOnDestroy();
}

// The initial and shape modules are set up even on an inactive object; the matrices, playback and
// the active list are left for an awake with the object active.
void ParticleSystem::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    SyncJobs();
    m_InitialModule.AwakeFromLoad(*m_Settings);
    m_ShapeModule.AwakeFromLoad(this, *m_Settings);
    if (!IsGameObjectActive())
        return;
    // A default awake keeps the current matrices, the largest size seen and the closed-form block,
    // and does not start playback.
    if (awakeMode != kDefaultAwake)
    {
        if (Transform* transform = GetGameObjectPtr()->QueryComponent<Transform>())
        {
            // Only position and rotation enter the matrix, not scale. The inverse is stored beside
            // it and must be renewed with it, because sub-emissions use it to go from world to
            // local space.
            m_Runtime->localToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
            InvertMatrix4x4General3D(m_Runtime->localToWorld, m_Runtime->worldToLocal);
        }
        m_Runtime->maxSizeSeen = 0.0f;
        m_Runtime->proceduralBlocked = false;
        // Mode 16 refreshes the state above but does not start playback.
        if (m_Settings->playOnAwake && awakeMode != 16)
            Play(true);
    }
    // Reached in every mode on an active object. AddToActiveList ignores a system that is already
    // listed, so a second call does no harm.
    if (GetParticleCount() > 0 || m_Runtime->playing)
        AddToActiveList();
}

// Makes sure the object also has the renderer component. Nothing is added when there is no game
// object, when the renderer class is not registered, or when one is already present; a refusal by
// the component rules is logged.
void ParticleSystem::SmartReset()
{
    Super::SmartReset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || Object::GetClassInfo(kParticleSystemRendererClassID) == nullptr)
        return;
    if (gameObject->FindComponentExact(kParticleSystemRendererClassID) != nullptr)
        return;
    std::string error;
    GameObject::AddComponentWithRules(*gameObject, kParticleSystemRendererClassID, &error);
    if (!error.empty())
        VELTO_LOG_CALL(FormatString("%s", error.c_str()), kLogModeLog, 0);
}

// The wait must come before the particle lists are emptied, as a job could be walking them. The
// playing flag is not changed here, and Awake reads it when deciding whether to list the system
// again.
void ParticleSystem::Deactivate(int deactivateMode)
{
    SyncJobs();
    m_Runtime->needsRestart = true;
    m_Runtime->stopEmitting = true;
    m_Particles.SetParticleCount(0);
    m_NewParticles.SetParticleCount(0);
    RemoveFromActiveList();
    Super::Deactivate(deactivateMode);
}

// The system remembers its own slot, so removal needs no search. An index of -1 means not listed,
// and a second call changes nothing.
void ParticleSystem::AddToActiveList()
{
    if (m_ActiveIndex >= 0 || g_Manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = g_Manager->activeEmitters;
    m_ActiveIndex = int32_t(list.size());
    list.push_back(this);
}

// Removes in constant time by moving the last system into the freed slot. In the list A, B, C, D,
// removing B leaves A, D, C and gives D index 1. Order is not kept, so a loop that removes while
// walking finds another system at the same index.
void ParticleSystem::RemoveFromActiveList()
{
    if (m_ActiveIndex < 0 || g_Manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& list = g_Manager->activeEmitters;
    const int32_t index = m_ActiveIndex;
    m_ActiveIndex = -1;
    ParticleSystem* last = list.back();
    list.pop_back();
    // When this system was the last entry, the pop has already removed it, and index now lies just
    // past the end.
    if (last != this)
    {
        list[size_t(index)] = last;
        last->m_ActiveIndex = index;
    }
}

// A false result means the matrix is identity and the caller can skip the conversion. World
// simulation with local module values uses localToWorld; local simulation with world values uses
// its inverse.
bool ParticleSystem::GetModuleSpaceMatrix(bool simulationInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld,
                                          Matrix4x4f& matrix)
{
    if (simulationInWorld == moduleInWorld)
    {
        matrix.SetIdentity();
        return false;
    }
    if (simulationInWorld)
        matrix = localToWorld;
    else
        InvertMatrix4x4General3D(localToWorld, matrix);
    return true;
}

// One body serves every transfer function, so names and order here are the stored layout for
// reading and writing alike. The consistency checks have no reading test, so they run on each kind
// of transfer and can adjust live values during a write as well.
template<class TransferFunction>
void ParticleSystem::TransferModules(TransferFunction& transfer)
{
    transfer.Transfer(m_InitialModule, "InitialModule");
    m_InitialModule.CheckConsistency();
    transfer.Transfer(m_ShapeModule, "ShapeModule");
    m_ShapeModule.CheckConsistency();
    transfer.Transfer(m_EmissionModule, "EmissionModule");
    m_EmissionModule.CheckConsistency();
    transfer.Transfer(*m_SizeModule, "SizeModule");
    transfer.Transfer(*m_RotationModule, "RotationModule");
    transfer.Transfer(*m_ColorModule, "ColorModule");
    transfer.Transfer(*m_UVModule, "UVModule");
    m_UVModule->CheckConsistency();
    transfer.Transfer(*m_VelocityModule, "VelocityModule");
    transfer.Transfer(*m_ForceModule, "ForceModule");
    transfer.Transfer(*m_ExternalForcesModule, "ExternalForcesModule");
    transfer.Transfer(*m_ClampVelocityModule, "ClampVelocityModule");
    m_ClampVelocityModule->CheckConsistency();
    transfer.Transfer(*m_SizeBySpeedModule, "SizeBySpeedModule");
    m_SizeBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_RotationBySpeedModule, "RotationBySpeedModule");
    m_RotationBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_ColorBySpeedModule, "ColorBySpeedModule");
    m_ColorBySpeedModule->CheckConsistency();
    transfer.Transfer(*m_CollisionModule, "CollisionModule");
    m_CollisionModule->CheckConsistency();
    transfer.Transfer(*m_SubModule, "SubModule");
}

template<class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    // A read must not change a system its job is advancing. The loading thread reads only objects
    // not yet integrated, which no job advances, and the jobs are the main thread's to wait for.
    if (transfer.IsReading() && Thread::CurrentThreadIsMainThread())
        SyncJobs();
    Super::Transfer(transfer);
    ParticleSystemSettings& s = *m_Settings;
    transfer.Transfer(s.lengthInSec, "lengthInSec");
    transfer.Transfer(s.startDelay, "startDelay");
    transfer.Transfer(s.speed, "speed");
    transfer.Transfer(s.randomSeed, "randomSeed");
    transfer.Transfer(s.looping, "looping");
    transfer.Transfer(s.prewarm, "prewarm");
    transfer.Transfer(s.playOnAwake, "playOnAwake");
    transfer.Transfer(s.moveWithTransform, "moveWithTransform");
    // The settings are checked before any module is transferred.
    s.CheckConsistency();
    TransferModules(transfer);
    if (transfer.IsReading())
    {
        // This flag is not stored but worked out from the modules, so it has to wait until all of
        // them have been read.
        m_Runtime->supportsProcedural = ComputeSupportsProcedural();
        // Particles that already exist were made with the old values, so the closed form stays
        // off. Awake clears the block on an active object in any mode but the default.
        m_Runtime->proceduralBlocked = true;
    }
}

void RegisterClass_ParticleSystem()
{
    Object::RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClass,
                                   &ParticleSystem::InitializeClass, nullptr, &ParticleSystem::CleanupClass);
}
