// Random: the global generator state, seeded from the clock at program load.
#include "Runtime/Foundation/Math/Random.h"

#include <ctime>

namespace
{
RandomState g_GlobalRandom;

struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { SeedGlobalRandomFromTime(); }
};
GlobalRandomSeeder g_GlobalRandomSeeder;
}

RandomState& GetGlobalRandom()
{
    return g_GlobalRandom;
}

void SeedGlobalRandomFromTime()
{
    g_GlobalRandom.Seed(uint32_t(std::time(nullptr)));
}
