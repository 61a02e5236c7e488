// The player figure's animator triggers by the id PlayerManager::SetAnimTrigger takes (the order
// of GameLiterals::kPlayerTriggers); the call log records the number.
#pragma once

#include <cstdint>

namespace Golf
{
enum class PlayerTrigger : int32_t
{
    Normal = 0,
    Enter = 1,
    Walk = 2,
    SwingSoft = 3,
    SwingMedium = 4,
    SwingHard = 5,
    Cheer = 6,
    GameOver = 7,
};
} // namespace Golf
