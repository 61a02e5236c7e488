// A recorded input script: timed touch, key, tilt, motion and location events that the headless
// back end replays frame by frame (format in docs/InputScript.md). Reads outside bytes: every
// line is checked and a bad one fails the whole script with its line number.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Platform/Shell/ShellValue.h"

struct InputScriptEvent
{
    enum Kind
    {
        kTouch,
        kKey,
        kTilt,
        kGyro,
        kGravity,
        kUserAcceleration,
        kAttitude,
        kLocation,
        kHeading,
        // Platform notifications and requests: text is the rest of the line.
        kLocalNotification,
        kRemoteNotification,
        kDeviceToken,
        kRegistrationFailed,
        kOpenURL,
        // The on-screen keyboard: typed text, Done, Cancel.
        kKeyboardText,
        kKeyboardDone,
        kKeyboardCancel,
        // A screenshot request: text the file name, taps the super-size factor.
        kScreenshot,
    };
    int frame = 0;
    Kind kind = kTouch;
    // Touches: finger 0-9, phase 0-4, taps; keys: down.
    int finger = 0;
    int phase = 0;
    int taps = 1;
    bool down = false;
    std::string key;
    // Touch x, y in view points; vectors x, y, z (w); location latitude, longitude, altitude,
    // horizontal and vertical accuracy; heading magnetic, true.
    double values[5] = {};
    // Notification JSON, token bytes (from hex), error text, URL, typed text, file name.
    std::string text;
    // The notification's JSON read into platform objects.
    ShellValue payload;
};

class InputScript
{
public:
    enum { kMaxEvents = 100000, kMaxLineLength = 256, kMaxFrame = 100000000 };

    // Replaces the events; on failure the script is empty and error says which line failed.
    bool Parse(const char* text, size_t size, std::string& error);
    bool LoadFromFile(const std::string& path, std::string& error);

    const std::vector<InputScriptEvent>& GetEvents() const { return m_Events; }
    // The events of one frame, in file order (the events are kept ordered by frame).
    void GetEventsForFrame(int frame, std::vector<const InputScriptEvent*>& out) const;
    int GetLastFrame() const { return m_Events.empty() ? -1 : m_Events.back().frame; }

private:
    std::vector<InputScriptEvent> m_Events;
};
