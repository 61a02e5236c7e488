// Script API bindings: what the bindings need from the application shell above them (the touch
// table, motion sensors and location, the screen manager), as one table of functions that the
// shell installs at start-up. An entry left empty reads as absent: the binding answers its
// neutral value (0, false, nothing) and changes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Platform/Shell/ShellValue.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The records the shell hands over, in the layouts the script side's value types use.
struct BindingTouch
{
    int32_t fingerId = 0;
    Vector2f position{0, 0};       // screen pixels, origin bottom-left
    Vector2f rawPosition{0, 0};    // view points
    Vector2f positionDelta{0, 0};
    float timeDelta = 0;
    int32_t tapCount = 0;
    int32_t phase = 0;             // 0 began, 1 moved, 2 stationary, 3 ended, 4 canceled
};

struct BindingAcceleration
{
    Vector3f acceleration{0, 0, 0};
    float deltaTime = 0;
};

struct BindingLocation
{
    double timestamp = 0;
    float latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0;
};

struct BindingHeading
{
    float magneticHeading = 0, trueHeading = 0;
    Vector3f raw{0, 0, 0};
    double timestamp = 0;
};

struct BindingResolution
{
    int32_t width = 0, height = 0, refreshRate = 0;
};

struct BindingServices
{
    // Touches: the frame's snapshot.
    int (*getTouchCount)() = nullptr;
    bool (*getTouch)(int index, BindingTouch& touch) = nullptr;
    bool (*isMousePresent)() = nullptr;

    // Motion sensors: the latest sample, and this frame's accelerometer events (written up to
    // capacity; the result is how many the frame holds).
    Vector3f (*getAcceleration)() = nullptr;
    int (*getAccelerationEvents)(BindingAcceleration* events, int capacity) = nullptr;
    Vector3f (*getGyroRotationRate)() = nullptr;
    Vector3f (*getGyroRotationRateUnbiased)() = nullptr;
    Vector3f (*getGyroGravity)() = nullptr;
    Vector3f (*getGyroUserAcceleration)() = nullptr;
    Quaternionf (*getGyroAttitude)() = nullptr;

    // Location and compass; status 0 stopped, 2 running, 3 failed.
    BindingLocation (*getLastLocation)() = nullptr;
    int (*getLocationStatus)() = nullptr;
    void (*setLocationStatus)(int status) = nullptr;
    BindingHeading (*getLastHeading)() = nullptr;
    int (*getHeadingStatus)() = nullptr;
    void (*setHeadingStatus)(int status) = nullptr;

    // Screen: size, density, full-screen state, resolutions, orientation, sleep and cursor.
    int (*getScreenWidth)() = nullptr;
    int (*getScreenHeight)() = nullptr;
    // Pixel size of connected display `index` (1 and up; 0 is the screen above); false when none.
    bool (*getDisplayPixelSize)(int index, int& width, int& height) = nullptr;
    float (*getScreenDPI)() = nullptr;
    bool (*isFullScreen)() = nullptr;
    void (*setFullScreen)(bool fullScreen) = nullptr;
    void (*requestResolution)(int width, int height, bool fullScreen, int refreshRate) = nullptr;
    BindingResolution (*getCurrentResolution)() = nullptr;
    // Written up to capacity; the result is how many there are.
    int (*getResolutions)(BindingResolution* resolutions, int capacity) = nullptr;
    int (*getScreenOrientation)() = nullptr;
    void (*requestOrientation)(int orientation) = nullptr;
    bool (*isOrientationEnabled)(int orientation) = nullptr;
    void (*setOrientationEnabled)(int orientation, bool enabled) = nullptr;
    int (*getSleepTimeout)() = nullptr;
    void (*setSleepTimeout)(int timeout) = nullptr;
    bool (*getShowCursor)() = nullptr;
    void (*setShowCursor)(bool show) = nullptr;
    bool (*isCursorLocked)() = nullptr;
    void (*setCursorLocked)(bool locked) = nullptr;

    // Local notifications the application received, in arrival order: a copy of one (a
    // dictionary: "alertBody" its alert text, "userInfo" its user information), false past the end.
    int (*getLocalNotificationCount)() = nullptr;
    bool (*getLocalNotification)(int index, ShellValue& notification) = nullptr;
};

// The one table; the shell fills it at start-up (Classes/BindingServices.cpp), tests fill their own.
BindingServices& GetBindingServices();
