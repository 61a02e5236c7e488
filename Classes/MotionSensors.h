// Motion sensors, location and joysticks: the engine keeps the last values for the script API
// and one frame's acceleration events; the shell side rotates platform vectors into the content
// orientation and polls game controllers into joystick axes and buttons.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct Acceleration
{
    float x = 0, y = 0, z = 0, deltaTime = 0;
};

using Quaternion4 = Quaternionf;

struct LocationInfo
{
    double timestamp = 0;
    float latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0;
};

struct HeadingInfo
{
    float magneticHeading = 0, trueHeading = 0;
    Vector3f raw{0, 0, 0};
    double timestamp = 0;
};

enum { kMaxAccelerationEventsPerFrame = 120 };

// Engine side.
void SetGyroRotationRate(const Vector3f& v);
void SetGyroRotationRateUnbiased(const Vector3f& v);
void SetGyroGravity(const Vector3f& v);
void SetGyroUserAcceleration(const Vector3f& v);
void SetGyroAttitude(const Quaternion4& q);
Vector3f GetGyroRotationRate();
Vector3f GetGyroRotationRateUnbiased();
Vector3f GetGyroGravity();
Vector3f GetGyroUserAcceleration();
Quaternion4 GetGyroAttitude();
// Any thread.
void AddAccelerationEvent(const Vector3f& acceleration, double timestamp);
void ClearAccelerationEvents();
std::vector<Acceleration> GetAccelerationEvents();
Vector3f GetLastAcceleration();
void SetLastLocation(const LocationInfo& location);
LocationInfo GetLastLocation();
void SetLastHeading(const HeadingInfo& heading);
HeadingInfo GetLastHeading();
// 0 stopped, 2 running, 3 failed.
int GetLocationStatus();
int GetHeadingStatus();
void SetLocationStatus(int status);
void SetHeadingStatus(int status);
void StopDeviceOrientationNotifications();
void ResetMotionStateForTests();

// Bridge.
void EngineSetGyroRotationRate(float x, float y, float z);
void EngineSetGyroRotationRateUnbiased(float x, float y, float z);
void EngineSetGyroGravity(float x, float y, float z);
void EngineSetGyroUserAcceleration(float x, float y, float z);
void EngineSetGyroAttitude(float x, float y, float z, float w);
void EngineAddAccelerationEvent(float x, float y, float z, double timestamp);

// Shell side.
// (x, y) turned into the content orientation; z unchanged.
Vector3f RotateToContentOrientation(const Vector3f& v, int contentOrientation);
// The attitude correction of the content orientation applied on the right (identity for 1).
Quaternion4 CorrectAttitude(const Quaternion4& q, int contentOrientation);
float CorrectHeading(float heading, int contentOrientation);

// One reading of the device's motion: what the sensor back end (script, SDL sensors or the
// arrow keys) last saw; a field set false reads as absent.
struct MotionReading
{
    bool hasGyro = false, hasDeviceMotion = false;
    Vector3f rotationRate{0, 0, 0}, rotationRateUnbiased{0, 0, 0}, userAcceleration{0, 0, 0}, gravity{0, 0, 0};
    Quaternion4 attitude;
};
void ShellReadMotionSensors(const MotionReading& reading, int contentOrientation);
// An accelerometer delivery from the platform.
void ShellOnAccelerometerData(float x, float y, float z, double timestamp, int contentOrientation);
void ShellOnLocationUpdate(const LocationInfo& location);
void ShellOnLocationFailed();
void ShellOnHeadingUpdate(float magnetic, float trueHeading, const Vector3f& raw, double timestamp,
                          int contentOrientation);

// A game controller as the shell polls it.
struct ShellGameController
{
    bool extended = true;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0, dpadX = 0, dpadY = 0;
    // up, right, down, left, A, B, Y, X, left shoulder, right shoulder, left trigger, right trigger
    float buttons[12] = {};
    bool hasPauseHandler = false;
};
std::vector<ShellGameController>& ShellGetGameControllers();
void ShellOnControllerPaused(int position);
void ShellPollGameControllers();
void ShellSetJoystickButton(int joystick, int button, bool pressed);
void ResetGameControllersForTests();
