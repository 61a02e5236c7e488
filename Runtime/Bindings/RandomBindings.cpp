// Script API bindings of VeltoEngine.Random over the engine's one generator (main thread only).
#include "Runtime/Mono/BindingsUtility.h"
#include "Runtime/Foundation/Math/Random.h"

namespace
{
int32_t GetSeed() { return int32_t(GetGlobalRandom().GetSeed()); }
void SetSeed(int32_t seed) { GetGlobalRandom().Seed(uint32_t(seed)); }
float GetValue() { return GetGlobalRandom().GetFloat(); }

// A draw of 0 gives max, of 1 min.
float RangeFloat(float min, float max)
{
    const float f = GetGlobalRandom().GetFloat();
    return f * min + (1.0f - f) * max;
}

// [min, max) upwards, (max, min] downwards; equal bounds draw nothing.
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    const uint32_t w = GetGlobalRandom().Get();
    if (min < max)
        return int32_t(uint32_t(min) + w % (uint32_t(max) - uint32_t(min)));
    return int32_t(uint32_t(min) - w % (uint32_t(min) - uint32_t(max)));
}
}

void RegisterBindings_Random()
{
    const InternalCallEntry calls[] = {
        VELTO_INTERNAL_CALL("VeltoEngine.Random::get_seed", &GetSeed),
        VELTO_INTERNAL_CALL("VeltoEngine.Random::set_seed", &SetSeed),
        VELTO_INTERNAL_CALL("VeltoEngine.Random::get_value", &GetValue),
        VELTO_INTERNAL_CALL("VeltoEngine.Random::Range", &RangeFloat),
        VELTO_INTERNAL_CALL("VeltoEngine.Random::RandomRangeInt", &RandomRangeInt),
    };
    RegisterInternalCallList(calls);
}
