// Random: the global generator state, seeded from the clock at program load.
#include "Runtime/Foundation/Math/Random.h"

#include <ctime>

RandomState& GetGlobalRandom()
{
    // Seeded on first use, so a static initialiser elsewhere never draws from an unseeded state.
    static RandomState& s_State = [] () -> RandomState& {
        static RandomState state;
        state.Seed(uint32_t(std::time(nullptr)));
        return state;
    }();
    return s_State;
}

void SeedGlobalRandomFromTime()
{
    GetGlobalRandom().Seed(uint32_t(std::time(nullptr)));
}

namespace
{
struct GlobalRandomSeeder
{
    GlobalRandomSeeder() { GetGlobalRandom(); }
};
GlobalRandomSeeder g_GlobalRandomSeeder;
}
