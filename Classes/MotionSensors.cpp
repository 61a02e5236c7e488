/*
 * Stores the latest motion, location and heading readings in file-level variables and passes game
 * controller state to the engine as keys and axes. The shell-facing functions take device values
 * with an orientation code, turn directions to match the content and store the result through the
 * setters. Acceleration samples are queued per touch frame behind a mutex instead of replacing one
 * value. Controllers are polled: callers edit the list returned by ShellGetGameControllers, and
 * ShellPollGameControllers sends its state on.
 */
#include "Classes/MotionSensors.h"

#include <cmath>
#include <cstdio>

#include "Classes/EngineBridge.h"
#include "Classes/TouchTable.h"
#include "Runtime/Foundation/Threads/Mutex.h"

namespace
{
Vector3f g_RotationRate, g_RotationRateUnbiased, g_Gravity, g_UserAcceleration;
Quaternion4 g_Attitude;
Mutex g_AccelerationMutex;
Vector3f g_LastAcceleration;
// A negative value means no sample has arrived yet, so the first one gets a deltaTime of zero.
double g_LastAccelerationTimestamp = -1.0;
std::vector<Acceleration> g_AccelerationEvents;
uint32_t g_AccelerationFrame = 0;
LocationInfo g_LastLocation;
HeadingInfo g_LastHeading;
int g_LocationStatus = 0;
int g_HeadingStatus = 0;
// Pause presses waiting for the next poll, indexed by controller position from 0 to 3.
bool g_ControllerPaused[4] = {};
std::vector<ShellGameController> g_Controllers;

// The caller must hold g_AccelerationMutex. The timestamp is left alone, so deltaTime still spans
// the gap between the last sample of one frame and the first of the next.
void ClearAccelerationEventsLocked()
{
    g_AccelerationEvents.clear();
    g_LastAcceleration = Vector3f(0, 0, 0);
}
} // namespace

void SetGyroRotationRate(const Vector3f& v) { g_RotationRate = v; }
void SetGyroRotationRateUnbiased(const Vector3f& v) { g_RotationRateUnbiased = v; }
void SetGyroGravity(const Vector3f& v) { g_Gravity = v; }
void SetGyroUserAcceleration(const Vector3f& v) { g_UserAcceleration = v; }
void SetGyroAttitude(const Quaternion4& q) { g_Attitude = q; }
Vector3f GetGyroRotationRate() { return g_RotationRate; }
Vector3f GetGyroRotationRateUnbiased() { return g_RotationRateUnbiased; }
Vector3f GetGyroGravity() { return g_Gravity; }
Vector3f GetGyroUserAcceleration() { return g_UserAcceleration; }
Quaternion4 GetGyroAttitude() { return g_Attitude; }

void AddAccelerationEvent(const Vector3f& v, double t)
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    const uint32_t stamp = GetTouchFrameStamp();
    // The first sample of a new touch frame throws out the samples of the earlier one.
    if (stamp != g_AccelerationFrame)
        ClearAccelerationEventsLocked();
    Acceleration a;
    a.x = v.x;
    a.y = v.y;
    a.z = v.z;
    // Samples at 2.00 and 2.02 seconds give the second a deltaTime of 0.02.
    a.deltaTime = g_LastAccelerationTimestamp > 0 ? float(t - g_LastAccelerationTimestamp) : 0.0f;
    // A sample over the limit is not queued, but it still updates the last value and timestamp
    // below, so the next deltaTime is measured from it.
    if (g_AccelerationEvents.size() < kMaxAccelerationEventsPerFrame)
        g_AccelerationEvents.push_back(a);
    g_LastAcceleration = v;
    g_LastAccelerationTimestamp = t;
    g_AccelerationFrame = stamp;
}

void ClearAccelerationEvents()
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    ClearAccelerationEventsLocked();
}

std::vector<Acceleration> GetAccelerationEvents()
{
    Mutex::AutoLock lock(g_AccelerationMutex);
    // Returns a copy made under the lock, so the caller can walk it while new samples arrive.
    return g_AccelerationEvents;
}

Vector3f GetLastAcceleration() { return g_LastAcceleration; }
void SetLastLocation(const LocationInfo& l) { g_LastLocation = l; }
LocationInfo GetLastLocation() { return g_LastLocation; }
void SetLastHeading(const HeadingInfo& h) { g_LastHeading = h; }
HeadingInfo GetLastHeading() { return g_LastHeading; }
int GetLocationStatus() { return g_LocationStatus; }
int GetHeadingStatus() { return g_HeadingStatus; }
void SetLocationStatus(int s) { g_LocationStatus = s; }
void SetHeadingStatus(int s) { g_HeadingStatus = s; }
// This engine's shell sends no device orientation notifications.
void StopDeviceOrientationNotifications() {}

void ResetMotionStateForTests()
{
    g_RotationRate = g_RotationRateUnbiased = g_Gravity = g_UserAcceleration = Vector3f(0, 0, 0);
    g_Attitude = Quaternion4();
    ClearAccelerationEvents();
    g_LastAccelerationTimestamp = -1.0;
    g_LastLocation = LocationInfo();
    g_LastHeading = HeadingInfo();
    g_LocationStatus = g_HeadingStatus = 0;
}

void EngineSetGyroRotationRate(float x, float y, float z) { SetGyroRotationRate(Vector3f(x, y, z)); }
void EngineSetGyroRotationRateUnbiased(float x, float y, float z) { SetGyroRotationRateUnbiased(Vector3f(x, y, z)); }
void EngineSetGyroGravity(float x, float y, float z) { SetGyroGravity(Vector3f(x, y, z)); }
void EngineSetGyroUserAcceleration(float x, float y, float z) { SetGyroUserAcceleration(Vector3f(x, y, z)); }
void EngineSetGyroAttitude(float x, float y, float z, float w) { SetGyroAttitude(Quaternion4{x, y, z, w}); }
void EngineAddAccelerationEvent(float x, float y, float z, double t) { AddAccelerationEvent(Vector3f(x, y, z), t); }

// Turns the vector about the z axis, which leaves z unchanged. For (1, 0, 0), code 2 gives (-1, 0,
// 0), code 3 gives (0, 1, 0) and code 4 gives (0, -1, 0); other codes return the input.
Vector3f RotateToContentOrientation(const Vector3f& v, int o)
{
    switch (o)
    {
    case 2: return Vector3f(-v.x, -v.y, v.z);
    case 3: return Vector3f(-v.y, v.x, v.z);
    case 4: return Vector3f(v.y, -v.x, v.z);
    default: return v;
    }
}

Quaternion4 CorrectAttitude(const Quaternion4& q, int o)
{
    // The factors are turns about z in x, y, z, w order: a half turn for code 2 and quarter turns
    // in opposite directions for codes 3 and 4, 0.70710677 being the sine and cosine of 45
    // degrees. The order of the product matters, since quaternion multiplication does not commute.
    Quaternion4 r;
    if (o == 2)
        r = Quaternion4{0, 0, 1, 0};
    else if (o == 3)
        r = Quaternion4{0, 0, 0.70710677f, -0.70710677f};
    else if (o == 4)
        r = Quaternion4{0, 0, -0.70710677f, -0.70710677f};
    else
        return q;
    return q * r;
}

float CorrectHeading(float heading, int o)
{
    const float offset = o == 2 ? -180.0f : o == 3 ? -270.0f : o == 4 ? -90.0f : 0.0f;
    // Adding 360 first keeps the sum from going negative for headings of 0 and up, as fmod keeps
    // the sign of its dividend. A heading of 10 with code 3 gives 10 + 360 - 270 = 100; 300 with
    // code 4 gives 570, which wraps to 210.
    return std::fmod(heading + 360.0f + offset, 360.0f);
}

void ShellReadMotionSensors(const MotionReading& m, int o)
{
    Vector3f rate, rateUnbiased, user, gravity;
    Quaternion4 attitude;
    // The plain rotation rate depends on the gyro alone; the other four readings need device
    // motion. All five are sent on even when a source is absent.
    if (m.hasGyro)
        rate = RotateToContentOrientation(m.rotationRate, o);
    if (m.hasDeviceMotion)
    {
        rateUnbiased = RotateToContentOrientation(m.rotationRateUnbiased, o);
        user = RotateToContentOrientation(m.userAcceleration, o);
        gravity = RotateToContentOrientation(m.gravity, o);
        attitude = m.attitude;
    }
    attitude = CorrectAttitude(attitude, o);
    EngineSetGyroRotationRate(rate.x, rate.y, rate.z);
    EngineSetGyroRotationRateUnbiased(rateUnbiased.x, rateUnbiased.y, rateUnbiased.z);
    EngineSetGyroUserAcceleration(user.x, user.y, user.z);
    EngineSetGyroGravity(gravity.x, gravity.y, gravity.z);
    EngineSetGyroAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

void ShellOnAccelerometerData(float x, float y, float z, double timestamp, int o)
{
    const Vector3f v = RotateToContentOrientation(Vector3f(x, y, z), o);
    EngineAddAccelerationEvent(v.x, v.y, v.z, timestamp);
}

void ShellOnLocationUpdate(const LocationInfo& location)
{
    g_LocationStatus = 2;
    SetLastLocation(location);
}

void ShellOnLocationFailed()
{
    // A location failure marks the heading as failed too; a later heading update sets its status
    // back to 2.
    g_LocationStatus = 3;
    g_HeadingStatus = 3;
}

void ShellOnHeadingUpdate(float magnetic, float trueHeading, const Vector3f& raw, double timestamp, int o)
{
    g_HeadingStatus = 2;
    HeadingInfo h;
    h.raw = RotateToContentOrientation(raw, o);
    h.magneticHeading = CorrectHeading(magnetic, o);
    h.trueHeading = CorrectHeading(trueHeading, o);
    h.timestamp = timestamp;
    SetLastHeading(h);
}

std::vector<ShellGameController>& ShellGetGameControllers()
{
    return g_Controllers;
}

void ShellOnControllerPaused(int position)
{
    // Positions outside the four flags are ignored. The flag is only noted here and reaches the
    // engine as button 0 at the next poll.
    if (position >= 0 && position < 4)
        g_ControllerPaused[position] = !g_ControllerPaused[position];
}

// Sets two keys per button, one for this joystick and one for any joystick: joystick 1, button 4
// sets "joystick 1 button 4" and "joystick button 4". Even two 11-character numbers make a name of
// 39 characters, which fits the buffer.
void ShellSetJoystickButton(int joystick, int button, bool pressed)
{
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    EngineSetKeyState(EngineStringToKey(name), pressed);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    EngineSetKeyState(EngineStringToKey(name), pressed);
}

void ShellPollGameControllers()
{
    // Maps a position in the controller's buttons array to an engine button number. The same
    // number is used as an axis below, and as the smallest is 4 it cannot collide with stick axes
    // 0 to 3.
    static const int kButtonNumbers[12] = {4, 5, 6, 7, 14, 13, 12, 15, 8, 9, 10, 11};
    for (size_t i = 0; i < g_Controllers.size(); ++i)
    {
        ShellGameController& c = g_Controllers[i];
        // Engine joystick numbers start at 1, while the list and the pause flags start at 0.
        const int j = int(i) + 1;
        c.hasPauseHandler = true;
        if (c.extended)
        {
            EngineSetJoystickAxis(j, 0, c.leftX);
            // Vertical axes are negated, so a stick value of 1 reaches the engine as -1.
            EngineSetJoystickAxis(j, 1, -c.leftY);
            EngineSetJoystickAxis(j, 2, c.rightX);
            EngineSetJoystickAxis(j, 3, -c.rightY);
        }
        else
        {
            EngineSetJoystickAxis(j, 0, c.dpadX);
            EngineSetJoystickAxis(j, 1, -c.dpadY);
        }
        // A controller that is not extended has no use for the last two table entries, buttons 10
        // and 11.
        const int buttonCount = c.extended ? 12 : 10;
        for (int b = 0; b < buttonCount; ++b)
        {
            ShellSetJoystickButton(j, kButtonNumbers[b], c.buttons[b] != 0.0f);
            EngineSetJoystickAxis(j, kButtonNumbers[b], c.buttons[b] != 0.0f ? 1.0f : 0.0f);
        }
        const bool paused = i < 4 && g_ControllerPaused[i];
        ShellSetJoystickButton(j, 0, paused);
        // Clearing the flag makes a pause a press that lasts one poll: the next poll sends button
        // 0 as released. Controllers after the fourth have no flag, so their button 0 is sent as
        // released.
        if (i < 4)
            g_ControllerPaused[i] = false;
    }
}

void ResetGameControllersForTests()
{
    g_Controllers.clear();
    for (bool& p : g_ControllerPaused)
        p = false;
}
