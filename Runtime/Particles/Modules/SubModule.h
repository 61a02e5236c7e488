// The sub-emitter module: up to two systems each that emit at a particle's birth, collision and death.
#pragma once

#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

class ParticleSystem;

class SubModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "SubModule"; }
    enum { kSubEmitterCount = 6 };
    SubModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kSubEmitterCount] = {"subEmitterBirth",     "subEmitterBirth1",
                                                             "subEmitterCollision", "subEmitterCollision1",
                                                             "subEmitterDeath",     "subEmitterDeath1"};
        TransferBase(transfer);
        for (int i = 0; i < kSubEmitterCount; ++i)
            transfer.Transfer(subEmitters[i], kNames[i]);
    }
    // The existing systems of a kind (0 birth, 1 collision, 2 death), first before second, gaps
    // closed; main thread only, as the references are resolved.
    int GetEmitters(int kind, ParticleSystem* out[2]) const;
    int GetBirthEmitters(ParticleSystem* out[2]) const { return GetEmitters(0, out); }
    int GetCollisionEmitters(ParticleSystem* out[2]) const { return GetEmitters(1, out); }
    int GetDeathEmitters(ParticleSystem* out[2]) const { return GetEmitters(2, out); }
    int GetAllEmitters(ParticleSystem* out[kSubEmitterCount]) const;
    int GetEmitterCount(int kind) const
    {
        ParticleSystem* out[2];
        return GetEmitters(kind, out);
    }

    // Birth, birth 1, collision, collision 1, death, death 1.
    PPtr<ParticleSystem> subEmitters[kSubEmitterCount];
};
