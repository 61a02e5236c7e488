// IParticleSystem: the particle module's interface in slot 12 of the module table. Code that reads
// or changes particle data outside the particle frame update waits for the particle jobs first.
#pragma once

class IParticleSystem
{
public:
    virtual ~IParticleSystem() {}
    virtual void SyncJobs() = 0;
};
