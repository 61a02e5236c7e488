// ShellApplication: the application object: its delegate's life cycle (launch, activation,
// resigning, background and foreground, memory warnings, termination, notifications and opened
// URLs), the main run loop, and the back end that supplies the clock, the window and the events:
// SDL2 for a real window, or headless with a fixed-step clock and events scripted in advance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Shell/ShellNotifications.h"
#include "Platform/Shell/ShellRunLoop.h"

class ShellApplication;
class ShellWindow;

struct ShellLaunchOptions
{
    bool hasLocalNotification = false;
    ShellValue localNotification;
    bool hasRemoteNotification = false;
    ShellValue remoteNotification;
};

// A local notification of the platform: a dictionary with "alertBody" (a string, absent when it
// has none) and "userInfo" (a dictionary). From a flat map: "alertBody", and every other key as
// user information.
ShellValue ShellLocalNotificationFromDictionary(const ShellDictionary& fields);

class ShellApplicationDelegate
{
public:
    virtual ~ShellApplicationDelegate() {}
    virtual bool WillFinishLaunching(const ShellLaunchOptions&) { return true; }
    virtual bool DidFinishLaunching(const ShellLaunchOptions&) { return true; }
    virtual void DidBecomeActive() {}
    virtual void WillResignActive() {}
    virtual void DidEnterBackground() {}
    virtual void WillEnterForeground() {}
    virtual void DidReceiveMemoryWarning() {}
    virtual void WillTerminate() {}
    virtual void DidReceiveLocalNotification(const ShellValue&) {}
    virtual void DidReceiveRemoteNotification(const ShellValue&) {}
    virtual void DidRegisterForRemoteNotifications(const std::vector<uint8_t>&) {}
    virtual void DidFailToRegisterForRemoteNotifications(const std::string&) {}
    // Null pointers stand for values the platform did not give.
    virtual bool OpenURL(const std::string&, const std::string*, const std::string*) { return false; }
};

enum class ShellEvent
{
    Activate,
    ResignActive,
    EnterBackground,
    EnterForeground,
    MemoryWarning,
    Terminate,
};

enum class ShellAppState
{
    NotLaunched,
    Inactive,
    Active,
    Background,
    Terminated,
};

class ShellBackend
{
public:
    virtual ~ShellBackend() {}
    virtual const char* GetName() const = 0;
    virtual ShellClock& GetClock() = 0;
    // Gives the window a native counterpart; false when none can be made.
    virtual bool OpenWindow(ShellWindow& window, const char* title) = 0;
    virtual void CloseWindow() = 0;
    virtual bool HasNativeWindow() const = 0;
    // Reads pending platform events and hands them to the application.
    virtual void PumpEvents(ShellApplication&) {}
    // True when the back end delivers events of its own (the run loop keeps turning while idle).
    virtual bool HasEventSource() const { return false; }
    // Shows a rendered frame (RGBA bytes, bottom row first) in the native window, scaled to it;
    // false without one.
    virtual bool PresentPixels(const uint8_t*, int, int) { return false; }
};

// Fixed-step clock, no window of its own, no events but the scripted ones.
std::unique_ptr<ShellBackend> CreateHeadlessBackend();
// A real window through SDL2; null when SDL cannot reach a display, with the reason in whyNot
// when given.
std::unique_ptr<ShellBackend> CreateSDLBackend(std::string* whyNot = nullptr);

class ShellApplication
{
public:
    ShellApplication(ShellBackend& backend, ShellApplicationDelegate& delegate);
    ~ShellApplication();
    ShellApplication(const ShellApplication&) = delete;
    ShellApplication& operator=(const ShellApplication&) = delete;

    // The application being run; null outside one.
    static ShellApplication* Shared();

    ShellRunLoop& GetRunLoop() { return m_RunLoop; }
    ShellBackend& GetBackend() { return *m_Backend; }
    ShellApplicationDelegate& GetDelegate() { return *m_Delegate; }
    ShellAppState GetState() const { return m_State; }

    // Will-finish and did-finish launching now; the first activation on the next turn.
    bool Launch(const ShellLaunchOptions& options = ShellLaunchOptions());
    // Delivers an event now, as the platform would: activation only from inactive, resigning
    // only from active, background from inactive (resigning first when active), foreground only
    // from background, termination once.
    void Send(ShellEvent event);
    // Delivers the event when the run loop's clock reaches the time.
    void ScheduleEvent(double time, ShellEvent event);
    // Turns the run loop until termination (or until nothing can happen any more, which
    // terminates). Returns 0.
    int Run();

    // Notifications of the platform forwarded to the delegate.
    void ReceiveLocalNotification(const ShellValue& notification);
    void ReceiveLocalNotification(const ShellDictionary& fields)
    {
        ReceiveLocalNotification(ShellLocalNotificationFromDictionary(fields));
    }
    void ReceiveRemoteNotification(const ShellValue& payload);
    void RegisterDeviceToken(const std::vector<uint8_t>& token);
    void FailRemoteRegistration(const std::string& error);
    bool OpenURL(const std::string& url, const std::string* source, const std::string* annotation);

    bool idleTimerDisabled = false;

private:
    void PostPlatformNotification(const char* name);

    ShellBackend* m_Backend;
    ShellApplicationDelegate* m_Delegate;
    ShellRunLoop m_RunLoop;
    ShellAppState m_State = ShellAppState::NotLaunched;
    ShellApplication* m_Previous;
};

// Parses a script of life-cycle events, "resign@1.5,activate@2,terminate@3" (names: activate,
// resign, background, foreground, memorywarning, terminate; times in seconds of the run loop's
// clock). False, with nothing added, when an item is malformed.
bool ParseShellEventScript(const std::string& script, std::vector<std::pair<double, ShellEvent>>& events);

// Main-thread queue of the running application (nothing happens outside one).
void ShellPostToMain(std::function<void()> task);

// The program's application loop: chooses the back end ("-headless" or "-batchmode" give the
// headless one; otherwise SDL2, or headless when no display can be opened), schedules the
// events of "-shellEvents <script>", launches and runs until termination. Returns 0, or 1 when
// the event script is malformed.
int ShellApplicationMain(int argc, char** argv, ShellApplicationDelegate& delegate);
