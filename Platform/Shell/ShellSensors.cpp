/*
 * Holds the process's one sensor state and lets the arrow keys write a tilt into it, where
 * opposite keys held together cancel to zero.
 */
#include "Platform/Shell/ShellSensors.h"

ShellSensorState& ShellGetSensorState()
{
    static ShellSensorState state;
    return state;
}

void ShellSetArrowKeyTilt(bool left, bool right, bool up, bool down)
{
    ShellSensorState& s = ShellGetSensorState();
    const float x = (right ? 0.5f : 0.0f) - (left ? 0.5f : 0.0f);
    const float y = (up ? 0.5f : 0.0f) - (down ? 0.5f : 0.0f);
    s.hasAccelerometer = true;
    s.acceleration[0] = x;
    s.acceleration[1] = y;
    s.acceleration[2] = -1.0f;
}
