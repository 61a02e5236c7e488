// The texture-sheet animation module: which tile of a sheet each particle shows over its life.
#pragma once

#include <algorithm>
#include <cmath>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// Stores how a sheet is split into tiles and how a curve runs through them. Transfer reads or
// writes the settings after the base's flag, and CheckConsistency brings them into range, with the
// tile counts first because the row limit depends on them.
class UVModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "UVModule"; }
    UVModule() : ParticleSystemModule(false) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    void CheckConsistency()
    {
        animationType = std::clamp(animationType, 0, 1);
        tilesX = std::max(tilesX, 1);
        tilesY = std::max(tilesY, 1);
        // Whole cycles only, at least one (not-a-number included).
        const float whole = std::trunc(cycles);
        // Cuts 2.9 to 2 and raises 0.5 to 1.
        cycles = whole >= 2.0f ? std::min(whole, 1e9f) : 1.0f;
        // With tilesY below 1 the upper bound would fall under the lower one, which std::clamp
        // does not allow.
        rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
        frameOverTime.scalar = ClampParticleScalar(frameOverTime.scalar);
        // Runs after the clamp, so it works on the limited scalar.
        frameOverTime.isOptimized = frameOverTime.BuildPolynomials();
    }
    MinMaxCurve frameOverTime;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = 0;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    bool randomRow = true;

private:
    // Not-a-number fails the comparison and gives 0.
    static float ClampParticleScalar(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
};
