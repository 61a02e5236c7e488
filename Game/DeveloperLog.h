// The game's developer log: the saved tables as they are read and written and the reward clocks'
// ticks, printed only when VELTO_GAME_DEVELOPER_LOG is set to 1, so a player's log stays short.
#pragma once

#include <cstdlib>
#include <cstring>

namespace Golf
{
inline constexpr const char* kDeveloperLogVariable = "VELTO_GAME_DEVELOPER_LOG";

// Read on each call, so a test may turn it on and off.
inline bool DeveloperLogWanted()
{
    const char* value = std::getenv(kDeveloperLogVariable);
    return value && std::strcmp(value, "1") == 0;
}
} // namespace Golf
