// Per-frame built-in values: time, delta time and the colour-space constants.
#pragma once

// The time manager's values as the frame set-up reads them.
struct FrameTimeValues
{
    double frameTime;
    double levelLoadOffset;
    float deltaTime;
    float smoothDeltaTime;
};
// The player installs the reader of its time manager; without one every value is 0.
typedef void (*FrameTimeProvider)(FrameTimeValues& out);
void SetFrameTimeProvider(FrameTimeProvider provider);

// A negative t takes the time since the last level load from the time manager.
void SetFrameShaderParams(float t);
