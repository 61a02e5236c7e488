// Fuzz target of stored light probe sets. Input: byte 0 picks the read (byte % 3: native stream,
// byte-swapped stream, converting read over the class's own tree); the rest is the stored object.
// After the read the object is woken (which refuses indices outside its arrays) and interpolated
// at positions spread over its probes' bounds, each walk starting where the last one ended.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/RegisterLinkedClasses.h"
#include "Runtime/Foundation/fuzz/FuzzSupport.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KeepRegistrationsLinked({&RegisterClass_LightProbes});
    StartFuzzObjectClasses();
    QuietFuzzLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    GuardedBuffer stored(data + 1, size - 1, GuardedBuffer::kGuardEnd);
    LightProbes* probes = Object::Produce<LightProbes>();
    VELTO_FUZZ_CHECK(probes != nullptr, "the object is produced");
    FuzzReadInto(*probes, kind, stored.Data(), stored.Size());
    probes->Awake(kDidLoadFromDisk);

    // Positions from a small generator seeded by the input, around the probes' bounds.
    Vector3f lo(-1, -1, -1), hi(1, 1, 1);
    for (const Vector3f& p : probes->GetPositions())
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            lo = Min(lo, p);
            hi = Max(hi, p);
        }
    uint32_t state = 2166136261u;
    for (size_t i = 0; i < size && i < 64; ++i)
        state = (state ^ data[i]) * 16777619u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24) * 1.4f - 0.2f;
    };
    std::vector<RealtimeProbeEntry> realtime(size_t(probes->GetProbeCount()));
    for (RealtimeProbeEntry& e : realtime)
        for (float& v : e.values)
            v = 0.1f;
    probes->SetRealtimeProbeData(&realtime);
    int index = -1;
    for (int i = 0; i < 16; ++i)
    {
        const Vector3f p(lo.x + (hi.x - lo.x) * next(), lo.y + (hi.y - lo.y) * next(), lo.z + (hi.z - lo.z) * next());
        float weights[4];
        float t = 0.0f;
        SphericalHarmonicsL2 sh;
        probes->GetInterpolatedProbe(p, index, weights, t, sh, 1.0f);
        VELTO_FUZZ_CHECK(index >= -1 && index < probes->GetTetrahedronCount(), "the walk ends on a cell or on none");
        SphericalHarmonicsL2 one;
        probes->GetProbeSH(i, one, 0.5f);
    }
    probes->RebuildProbeSetMap();
    for (const LightProbeSetIndex& set : probes->m_ProbeSets)
        probes->GetProbeSetOffset(set.hash.value);
    probes->SetRealtimeProbeData(nullptr);
    DeleteObject(probes);
    return 0;
}
