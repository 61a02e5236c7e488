// What the window back end's sensors last read: the accelerometer (a real sensor, a game
// controller's, or the arrow keys as a tilt), the gyroscope and the game controllers. The shell's
// per-frame input poll turns these into the engine's sensor values.
#pragma once

#include <vector>

struct ShellControllerState
{
    int id = -1;
    bool extended = true;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0, dpadX = 0, dpadY = 0;
    // up, right, down, left, A, B, Y, X, left shoulder, right shoulder, left trigger, right trigger
    float buttons[12] = {};
    bool pausePressed = false;
};

struct ShellSensorState
{
    bool hasAccelerometer = false;
    float acceleration[3] = {0, 0, -1};
    bool hasGyro = false;
    float rotationRate[3] = {};
    std::vector<ShellControllerState> controllers;
};

ShellSensorState& ShellGetSensorState();

// The arrow keys as a tilt of about 0.5 g per key held.
void ShellSetArrowKeyTilt(bool left, bool right, bool up, bool down);
