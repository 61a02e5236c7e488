// The shell's calls into the engine (prefix Engine) and the engine's into the shell (prefix Shell)
// that the player program has: life cycle, frames, player-setting queries and notifications.
// Main thread only.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

#include "Platform/Shell/ShellNotifications.h"

void EngineParseCommandLine(int argc, const char* const* argv);
// Starts the script runtime and the engine without graphics; ends the process with code 1 when
// either fails.
void EngineInitWithoutGraphics(const char* bundlePath);
// Creates the device for the chosen rendering API (none for API 0, or when no OpenGL ES device
// can be made) and loads the global managers; ends the process with code 1 on failure.
void EngineInitGraphics();
void EngineStartPlayer();
void EngineShutdown();
void EngineSetFocus(bool focus);
void EngineSetPaused(bool paused);
bool EngineIsPaused();
void EngineWillResignActive();
void EngineDidBecomeActive();
void EngineStopFullScreenMovie();
// One player-loop step; a quit requested by scripts posts the application's termination, which
// comes before the next frame (without an application, it cleans up and ends the process).
void EngineRunFrame();
void EnginePollInputDevices();
void EngineOnRepaint();
// The main display's present: a screenshot request is pending; capture it from the frame.
bool EngineIsScreenshotPending();
void EngineCaptureScreenshot();
int EngineGetTargetFrameRate();
// The script target frame rate (-1 until a script sets one).
void EngineSetScriptTargetFrameRate(int rate);

// Player settings the shell reads. Without player settings the defaults hold: background
// behaviour 0, accelerometer 60 per second, target resolution 0, OS autorotation on, depth and
// stencil on.
struct ShellPlayerSettingValues
{
    int appInBackgroundBehavior = 0;
    int accelerometerFrequency = 60;
    int targetResolution = 0;
    bool useOSAutorotation = true;
    bool disableDepthAndStencil = false;
};
// Tests put values of their own in place; null returns to the player settings.
void SetShellPlayerSettingsOverride(const ShellPlayerSettingValues* values);
int EngineGetAppInBackgroundBehavior();
int EngineGetAccelerometerFrequency();
int EngineGetTargetResolutionSetting();
bool EngineGetUseOSAutorotation();
bool EngineGetDisableDepthAndStencil();
const char* EngineGetLaunchStoryboardName();
// Anti-aliasing samples of the current quality level, else the default; 0 to 4. The quality
// settings of this build hold no levels, so the default answers.
int EngineGetSurfaceMSAASamples(int defaultSamples);
bool EngineIsLinearColorSpace();
// API codes 2, 3, 4 from the build's graphics-API list (device types 8, 11, 16), at most
// maximum of them; {2} when the list names none.
int EngineGetRenderingAPIs(int maximum, int* apis);
void EngineFinishRendering();

// Keys and joysticks from the shell.
void EngineSetKeyState(int key, bool pressed);
int EngineStringToKey(const char* name);
void EngineSetJoystickAxis(int joystick, int axis, float value);

// Notifications of the platform, kept for scripts (Classes/NotificationStore.h).
void EngineOnLocalNotification(const ShellValue& notification);
void EngineOnRemoteNotification(const ShellValue& payload);
void EngineOnDeviceToken(const std::string& token);
void EngineOnRemoteRegistrationFailed(const std::string& error);

// Events that reach scripts at the next player-loop step (Classes/PendingShellEvents.h).
void EngineUpdateDisplayList();
void EngineOnBannerEvent();
void EngineOnBannerLoaded();
void EngineOnInterstitialEvent();

typedef int (*EngineConsolePrintHook)(int level, const char* format, va_list args);
void EngineSetConsolePrintHook(EngineConsolePrintHook hook);

// The rendering API the shell chose: 2 OpenGL ES 2.0, 3 OpenGL ES 3.0, 4 Metal, 0 none.
int ShellGetSelectedRenderingAPI();
void ShellSetSelectedRenderingAPI(int api);
void ShellOnGfxInited();

// How the process ends after a fatal start-up failure, or a quit requested by scripts outside an
// application: at once.
void EngineExit(int code);
