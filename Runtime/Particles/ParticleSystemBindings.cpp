// The native bodies of VeltoEngine.ParticleSystem: the module's own binding unit, which
// RegisterInternalCalls reaches by its weak reference. Every body waits for the particle jobs
// before it reads or changes the system.
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticlesModule.h"

namespace
{
// The system of a wrapper, after every particle job has finished; a null or destroyed system
// raises System.NullReferenceException before anything waits or changes.
ParticleSystem& GetNativeParticleSystem(ScriptingObjectPtr self)
{
    ScriptingObjectToNative<ParticleSystem>(self);
    ParticleSystem::SyncJobs();
    return ScriptingObjectToNative<ParticleSystem>(self);
}

float GetEmissionRate(ScriptingObjectPtr self) { return GetNativeParticleSystem(self).GetEmissionRate(); }
void SetEmissionRate(ScriptingObjectPtr self, float rate) { GetNativeParticleSystem(self).SetEmissionRate(rate); }
void SetStartSpeed(ScriptingObjectPtr self, float speed) { GetNativeParticleSystem(self).SetStartSpeed(speed); }
void SetStartColor(ScriptingObjectPtr self, const ColorRGBA& color)
{
    GetNativeParticleSystem(self).SetStartColor(color);
}
void SetGravityModifier(ScriptingObjectPtr self, float modifier)
{
    GetNativeParticleSystem(self).SetGravityModifier(modifier);
}
void InternalPlay(ScriptingObjectPtr self) { GetNativeParticleSystem(self).Play(true); }
void InternalStop(ScriptingObjectPtr self) { GetNativeParticleSystem(self).Stop(); }
void InternalClear(ScriptingObjectPtr self) { GetNativeParticleSystem(self).Clear(true); }
} // namespace

void RegisterBindings_ParticleSystem()
{
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::get_emissionRate", &GetEmissionRate),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::set_emissionRate", &SetEmissionRate),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::set_startSpeed", &SetStartSpeed),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::INTERNAL_set_startColor", &SetStartColor),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::set_gravityModifier", &SetGravityModifier),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::Internal_Play", &InternalPlay),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::Internal_Stop", &InternalStop),
        VELTO_INTERNAL_CALL("VeltoEngine.ParticleSystem::Internal_Clear", &InternalClear),
    };
    RegisterInternalCallList(calls);
}
