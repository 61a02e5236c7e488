// The colour and colour-by-speed modules: a gradient over the particle's life or its speed.
#pragma once

#include <algorithm>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// Holds and stores the gradients for colouring particles by age and by speed; the evaluation is
// not done here. The speed variant adds the range of speeds to map and keeps its ends in order.
class ColorModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorModule"; }
    ColorModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
    }
    MinMaxGradient gradient;
};

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    ColorBySpeedModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
    }
    // The lower end gives way and the upper one stays: a range of (3, 1) becomes (0.999, 1). This
    // keeps a reversed or empty range from reaching code that divides by its width.
    void CheckConsistency() { range.x = std::min(range.x, range.y - 0.001f); }
    MinMaxGradient gradient;
    Vector2f range = Vector2f(0.0f, 1.0f);
};
