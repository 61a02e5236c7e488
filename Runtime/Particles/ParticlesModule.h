// ParticlesModule: the particle module's IParticleSystem object, made at engine start-up through
// the module table; it installs the player loop's two particle hooks and the after-load update.
#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Modules/IParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleUpdates.h"

class ParticlesModule : public IParticleSystem
{
public:
    static void Create();
    static void Destroy();
    void SyncJobs() override;
};

// The scene's wind sources (the list the trees' wind reads) as the external forces see them; the
// module installs it as the wind zone provider.
void ProvideSceneWindSources(dynamic_array<ParticleWindZoneSource>& out);

void RegisterParticlesModule();
void RegisterModule_ParticleSystem();
void RegisterBindings_ParticleSystem();
