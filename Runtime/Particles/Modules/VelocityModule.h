// The velocity-over-lifetime module: a velocity added per axis over the particle's life.
#pragma once

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// Holds one curve per axis and a flag for world space, and transfers them after the base's enabled
// flag.
class VelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "VelocityModule"; }
    VelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        // Pads after the single-byte flag, as TransferBase does after its own.
        transfer.Align();
    }
    MinMaxCurve x, y, z;
    bool inWorldSpace = false;
};
