// ParticlesModule: the particle module's IParticleSystem object, made at engine start-up through
// the module table; it installs the player loop's two particle hooks and the after-load update.
#pragma once

#include "Runtime/Particles/IParticleSystem.h"

class ParticlesModule : public IParticleSystem
{
public:
    static void Create();
    static void Destroy();
    void SyncJobs() override;
};

void RegisterParticlesModule();
void RegisterModule_ParticleSystem();
void RegisterBindings_ParticleSystem();
