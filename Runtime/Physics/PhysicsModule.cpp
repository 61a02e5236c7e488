// The 3D module's entry: its three callbacks in the module arrays, which fill the doors other
// libraries left for it (the wake after a scene load, the particles' gravity) and empty them again.
#include <cmath>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Filters/Scene/GlobalCallbacks.h"
#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRegistration.h"
#include "Runtime/Player/Loading/SceneLoading.h"

namespace
{
void ReawakePhysicsManager()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Awake(0);
}

Vector3f ManagerGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const Vector3f gravity = manager ? manager->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    // Stored gravity that is not a number would spread through every particle.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return Vector3f(0.0f, -9.81f, 0.0f);
    return gravity;
}

void AfterPhysicsRegistration(ModuleCallbackArrays&) {}

} // namespace

void CreatePhysicsModule()
{
    GetSceneLoadingCallbacks().reawakePhysics = &ReawakePhysicsManager;
    SetParticleGravityProvider(&ManagerGravity);
}

void DestroyPhysicsModule()
{
    if (GetSceneLoadingCallbacks().reawakePhysics == &ReawakePhysicsManager)
        GetSceneLoadingCallbacks().reawakePhysics = nullptr;
    SetParticleGravityProvider(nullptr);
}

void RegisterModule_Physics()
{
    ModuleCallbackArrays& modules = GetModuleCallbackArrays();
    modules.initialize.RegisterOnce(&CreatePhysicsModule);
    modules.afterRegistration.RegisterOnce(&AfterPhysicsRegistration);
    modules.cleanup.RegisterOnce(&DestroyPhysicsModule);
}
