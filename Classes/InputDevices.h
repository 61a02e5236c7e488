// The per-frame input poll of the shell: replays the recorded input script of "-inputScript"
// (headless runs), reads the motion sensors and publishes the frame's touches.
#pragma once

#include <string>

#include "Classes/MotionSensors.h"

class InputScript;
class VeltoView;

// Loads the script; false (with the reason logged) when it cannot be read.
bool LoadInputScript(const std::string& path);
// Uses a parsed script (tests).
void SetInputScript(const InputScript& script);
void ClearInputScript();
// The main view touches are delivered to (a full-screen default view when none is given).
void SetInputMainView(VeltoView* view);
// The tilt and motion of back ends without a script (SDL sensors, controllers, arrow keys).
MotionReading& GetLiveMotionReading();

// One frame: script events of this frame, motion read, touch publication.
void PollShellInputDevices();
int GetInputFrameIndex();
void ResetInputDevicesForTests();

// Start-up wiring: the screen manager's player-loop services and the orientation settings (after
// the player settings are loaded), then the touch table and sensors (when graphics start), and
// their shutdown.
void InstallScreenAndOrientationServices();
void InitTouchAndSensorInput();
void ShutdownTouchAndScreen();
