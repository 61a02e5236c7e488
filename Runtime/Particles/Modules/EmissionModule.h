// The emission module: a continuous rate over time or distance plus up to four bursts per cycle.
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemTypes.h"

class EmissionModule : public ParticleSystemModule
{
public:
    static const char* GetTypeString() { return "EmissionModule"; }
    enum { kMaxBursts = 4 };
    enum { kEmissionTypeTime = 0, kEmissionTypeDistance = 1 };

    EmissionModule();

    // Particles to emit in the step from cycle time t0 to t1 (total), and how many of them come
    // from the continuous rate (rateCount); updates the state's fraction and interval.
    static void CalculateEmission(ParticleEmissionState& state, EmissionModule& module, const Vector3f& emitterVelocity,
                                  float t0, float t1, float dt, float duration, int64_t& total, int64_t& rateCount);

    void CheckConsistency();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kCounts[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kTimes[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        TransferBase(transfer);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstParticleCount[i], kCounts[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(burstTime[i], kTimes[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
    }

    int GetBurstCount() const { return burstCount > int(kMaxBursts) ? int(kMaxBursts) : int(burstCount); }

    int32_t type = kEmissionTypeTime;
    MinMaxCurve rate;
    uint16_t burstParticleCount[kMaxBursts] = {30, 30, 30, 30};
    float burstTime[kMaxBursts] = {0, 0, 0, 0};
    uint8_t burstCount = 0;
};
