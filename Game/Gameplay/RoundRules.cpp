/*
 * Holds the rules that need more than a one-line body: the dotted path, the failure counters and
 * the shake turns. State lives with the caller, so samples must arrive in time order.
 */
#include "Game/Gameplay/RoundRules.h"
#include "Game/GameUnit.h"

#include <cmath>

namespace RoundRules
{
PathDirection PathDirectionOf(float angle) { return {std::cos(angle), std::sin(angle)}; }

Point2 TrajectoryPoint(Point2 origin, float speed, float angle, float t, float g, bool pushAim)
{
    return TrajectoryPoint(origin, speed, PathDirectionOf(angle), t, g, pushAim);
}

void FailSample(FailCounters& c, float distance, float x, float y, float z, float vx, float vy)
{
    if (c.lastDistance < distance)
        ++c.awayCount;
    else
        c.awayCount = 0;
    c.lastDistance = distance;
    // Still counts only on a sample whose distance has just grown, so a ball at an unchanged
    // distance stays at 0.
    if (c.awayCount >= 1 && std::fabs(vx) < 0.1f && std::fabs(vy) < 0.1f)
        ++c.stillCount;
    else
        c.stillCount = 0;
    const float dx = x - c.lastX, dy = y - c.lastY, dz = z - c.lastZ;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.1f)
        ++c.stuckCount;
    else
    {
        c.stuckCount = 0;
        // The reference moves only after a step of 0.1 or more, so slow drift adds up.
        c.lastX = x;
        c.lastY = y;
        c.lastZ = z;
    }
}
void ShakeTurn(int32_t& direction, float& sample, float& time, int32_t& count, float y)
{
    if (direction == 1)
    {
        if (y <= sample - 0.15f)
        {
            sample = y;
            direction = 0;
            time = 0.0f;
        }
    }
    else if (direction == 0)
    {
        if (y >= sample + 0.15f)
        {
            sample = y;
            direction = 1;
            time = 0.0f;
            count += 1;
        }
    }
}

} // namespace RoundRules

VELTO_GAME_UNIT(RoundRules)
