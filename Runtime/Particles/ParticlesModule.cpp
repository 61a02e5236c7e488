/*
 * Ties the particle system into the engine's start-up, frame loop and level loading. Registration
 * places Create and Destroy in the module table; Create publishes one module object through
 * SetIParticleSystem and hooks the two halves of the particle update, and Destroy takes them out
 * again. The static update calls do the work, so the object itself only forwards SyncJobs. A
 * separate function copies the scene's wind sources into the form the particle forces read.
 */
#include "Runtime/Particles/ParticlesModule.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Wind/WindManager.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/ModuleInterface.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Player/Loop/PlayerLoop.h"

namespace
{
void BeginUpdateHook() { ParticleSystem::BeginUpdateAll(); }
void EndUpdateHook() { ParticleSystem::EndUpdateAll(); }

// A loaded level's systems get their first frame of preparation at once.
void AfterLevelLoaded()
{
    ParticleSystem::BeginUpdateAll();
    ParticleSystem::EndUpdateAll();
}

void ParticlesRegistered(ModuleCallbackArrays&) {}

} // namespace

void ProvideSceneWindSources(dynamic_array<ParticleWindZoneSource>& out)
{
    // Clearing first lets a caller reuse one array between calls.
    out.clear();
    ListHead& sources = GetWindSources();
    for (ListElement* e = sources.First(); e != sources.End(); e = e->GetNext())
    {
        const WindSource& source = *static_cast<const WindSource*>(e);
        // A source without a game object or transform has no place in the world and is skipped, so
        // out can be shorter than the list.
        Transform* transform = source.gameObject ? source.gameObject->FindTransform() : nullptr;
        if (!transform)
            continue;
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        out.push_back(ParticleWindZoneSource{transform->GetPosition(), m.GetAxisZ(), source.mode, source.radius,
                                             source.windMain, source.windPulseMagnitude, source.windPulseFrequency});
    }
}

void ParticlesModule::Create()
{
    // A second call leaves the existing object and its hooks in place instead of replacing and
    // leaking it.
    if (GetIParticleSystem() != nullptr)
        return;
    SetIParticleSystem(VELTO_NEW(ParticlesModule, MemoryLabel::Particles)());
    INSTALL_PLAYER_LOOP_HOOK(ParticlesBeginUpdate, &BeginUpdateHook);
    INSTALL_PLAYER_LOOP_HOOK(ParticlesEndUpdate, &EndUpdateHook);
    GlobalCallbacks::Get().didAwakeLoadedObjects.RegisterOnce(&AfterLevelLoaded);
}

void ParticlesModule::Destroy()
{
    // Each hook is cleared only while it still holds this module's function, so a hook installed
    // by other code survives.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    if (hooks.ParticlesBeginUpdate == &BeginUpdateHook)
        INSTALL_PLAYER_LOOP_HOOK(ParticlesBeginUpdate, nullptr);
    if (hooks.ParticlesEndUpdate == &EndUpdateHook)
        INSTALL_PLAYER_LOOP_HOOK(ParticlesEndUpdate, nullptr);
    GlobalCallbacks::Get().didAwakeLoadedObjects.Unregister(&AfterLevelLoaded);
    IParticleSystem* module = GetIParticleSystem();
    // The published pointer is cleared before the delete, so GetIParticleSystem does not hand out
    // a destroyed object.
    SetIParticleSystem(nullptr);
    if (module)
        VELTO_DELETE(module, MemoryLabel::Particles);
}

void ParticlesModule::SyncJobs()
{
    ParticleSystem::SyncJobs();
}

void RegisterParticlesModule()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&ParticlesModule::Create);
    modules.afterRegistration.RegisterOnce(&ParticlesRegistered);
    modules.cleanup.RegisterOnce(&ParticlesModule::Destroy);
}

void RegisterModule_ParticleSystem()
{
    // The module's binding unit is linked with the module; RegisterInternalCalls runs it.
    KeepRegistrationsLinked({&RegisterBindings_ParticleSystem});
    RegisterParticlesModule();
}
