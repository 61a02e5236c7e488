// The sub-emitter module: up to two systems each that emit at a particle's birth, collision and death.
#pragma once

#include "Runtime/BaseClasses/Core/PPtr.h"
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
    // Birth, birth 1, collision, collision 1, death, death 1.
    PPtr<ParticleSystem> subEmitters[kSubEmitterCount];
};
