// The velocity limit module: per-axis or overall speed limits over the particle's life.
#pragma once

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

// Holds and stores the settings of a velocity limit, three axis curves and one overall curve, but
// does no limiting itself. Transfer fixes the stored field order, and CheckConsistency brings
// dampen and the curve scalars back into range.
class ClampVelocityModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ClampVelocityModule"; }
    ClampVelocityModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }
    void CheckConsistency()
    {
        dampen = ClampParticleValue(dampen, 0.0f, 1.0f);
        // Pointers let one loop repair the members themselves. A curve added to this module must
        // join the list too, or its scalar stays unclamped and its isOptimized flag is not
        // refreshed.
        for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
        {
            curve->scalar = ClampParticleValue(curve->scalar, 0.0f, 3.4e38f);
            curve->isOptimized = curve->BuildPolynomials();
        }
    }
    MinMaxCurve x, y, z, magnitude;
    bool separateAxis = false;
    bool inWorldSpace = false;
    float dampen = 1.0f;
};
