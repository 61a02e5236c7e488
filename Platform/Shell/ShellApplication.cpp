/*
 * Runs the application's life cycle as a small state machine driven through one run loop.
 * ShellApplicationMain reads the switches, picks a back end, queues scripted events as timers,
 * then launches and runs. Each event, whether from a timer, the back end or Launch, goes through
 * Send, which changes the state, calls the delegate and then posts the matching notification. The
 * back end owns the clock that the loop reads, so it must outlive the application.
 */
#include "Platform/Shell/ShellApplication.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "Platform/Shell/ShellListeners.h"
#include "Platform/Shell/ShellURLOpener.h"
#include "Platform/Shell/ShellViews.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// The innermost living application; each one remembers the one it replaced.
ShellApplication* g_Shared;

// Opening a window succeeds without making one, so callers carry on as usual while HasNativeWindow
// tells the truth. It keeps the default HasEventSource, false, so the run loop can run dry and end
// the program.
class HeadlessBackend : public ShellBackend
{
public:
    const char* GetName() const override { return "headless"; }
    ShellClock& GetClock() override { return m_Clock; }
    bool OpenWindow(ShellWindow&, const char*) override { return true; }
    void CloseWindow() override {}
    bool HasNativeWindow() const override { return false; }

private:
    FixedStepClock m_Clock;
};

// Finds the first argument that is one dash followed by the name, ignoring case. With wantValue it
// answers the next argument as it stands, even one that starts with a dash, or null when the
// switch comes last. Otherwise the switch itself is returned, as a plain sign that it was found.
const char* FindSwitch(int argc, char** argv, const char* name, bool wantValue)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] == '-' && strcasecmp(argv[i] + 1, name) == 0)
        {
            if (!wantValue)
                return argv[i];
            return i + 1 < argc ? argv[i + 1] : nullptr;
        }
    return nullptr;
}
} // namespace

std::unique_ptr<ShellBackend> CreateHeadlessBackend()
{
    return std::make_unique<HeadlessBackend>();
}

ShellApplication::ShellApplication(ShellBackend& backend, ShellApplicationDelegate& delegate)
    : m_Backend(&backend), m_Delegate(&delegate), m_RunLoop(backend.GetClock()), m_Previous(g_Shared)
{
    // The initialiser list has already saved the old pointer in m_Previous. The destructor puts it
    // back, so nested applications must be destroyed in reverse order of creation.
    g_Shared = this;
}

ShellApplication::~ShellApplication()
{
    g_Shared = m_Previous;
}

ShellApplication* ShellApplication::Shared()
{
    return g_Shared;
}

// After the delegate, as the platform posts them: listeners see the delegate's work done.
void ShellApplication::PostPlatformNotification(const char* name)
{
    ShellNotificationCenter::Default().Post(name, this);
}

bool ShellApplication::Launch(const ShellLaunchOptions& options)
{
    if (m_State != ShellAppState::NotLaunched)
        return false;
    // Left before the delegate is called, since Send ignores events while the state is
    // NotLaunched. It also makes a second Launch answer false.
    m_State = ShellAppState::Inactive;
    // A refusal here ends the launch early: no notification is posted and no activation is queued.
    if (!m_Delegate->WillFinishLaunching(options))
        return false;
    const bool launched = m_Delegate->DidFinishLaunching(options);
    PostPlatformNotification(kShellDidFinishLaunchingNotification);
    // Queued even when DidFinishLaunching answered false; that answer goes to the caller and does
    // not stop the activation.
    m_RunLoop.Post([this] { Send(ShellEvent::Activate); });
    return launched;
}

// Each transition sets the new state before calling the delegate, so an event sent from inside a
// callback is judged against the new state. Events that do not fit the current state are dropped
// silently.
void ShellApplication::Send(ShellEvent event)
{
    if (m_State == ShellAppState::NotLaunched || m_State == ShellAppState::Terminated)
        return;
    switch (event)
    {
    case ShellEvent::Activate:
        // An application in the background must pass through Inactive first, so the delegate sees
        // WillEnterForeground and then DidBecomeActive.
        if (m_State == ShellAppState::Background)
            Send(ShellEvent::EnterForeground);
        // Tested after the nested Send, because the delegate may have changed the state during it,
        // for instance by terminating.
        if (m_State != ShellAppState::Inactive)
            return;
        m_State = ShellAppState::Active;
        m_Delegate->DidBecomeActive();
        PostPlatformNotification(kShellDidBecomeActiveNotification);
        return;
    case ShellEvent::ResignActive:
        if (m_State != ShellAppState::Active)
            return;
        m_State = ShellAppState::Inactive;
        m_Delegate->WillResignActive();
        PostPlatformNotification(kShellWillResignActiveNotification);
        return;
    case ShellEvent::EnterBackground:
        // From Active the delegate gets WillResignActive and then DidEnterBackground; from
        // Inactive just the second.
        if (m_State == ShellAppState::Active)
            Send(ShellEvent::ResignActive);
        if (m_State != ShellAppState::Inactive)
            return;
        m_State = ShellAppState::Background;
        m_Delegate->DidEnterBackground();
        PostPlatformNotification(kShellDidEnterBackgroundNotification);
        return;
    case ShellEvent::EnterForeground:
        if (m_State != ShellAppState::Background)
            return;
        m_State = ShellAppState::Inactive;
        m_Delegate->WillEnterForeground();
        PostPlatformNotification(kShellWillEnterForegroundNotification);
        return;
    case ShellEvent::MemoryWarning:
        m_Delegate->DidReceiveMemoryWarning();
        PostPlatformNotification(kShellDidReceiveMemoryWarningNotification);
        return;
    case ShellEvent::Terminate:
        // Terminates directly from any launched state, with no resigning or background step.
        // Setting the state first makes a second Terminate from within WillTerminate return at the
        // top.
        m_State = ShellAppState::Terminated;
        m_Delegate->WillTerminate();
        PostPlatformNotification(kShellWillTerminateNotification);
        m_RunLoop.Stop();
        return;
    }
}

void ShellApplication::ScheduleEvent(double time, ShellEvent event)
{
    // The time is absolute on the loop's clock, while timers take a delay: at 1.5, an event for 2
    // waits 0.5. A time already reached gets a tiny positive delay, so it still goes through the
    // loop instead of being sent here.
    const double delay = time - m_RunLoop.Now();
    // A one-shot timer: it removes itself on its tick.
    auto timer = std::make_shared<int>(0);
    *timer = m_RunLoop.AddTimer(delay > 0.0 ? delay : 1e-9, [this, timer, event] {
        // The identifier is known only once AddTimer returns, after the callback was built, so
        // both share it through the pointer.
        m_RunLoop.RemoveTimer(*timer);
        Send(event);
    });
}

int ShellApplication::Run()
{
    // Without an event source no pump is installed, and the loop has just its timers and posted
    // tasks to work on.
    if (m_Backend->HasEventSource())
        m_RunLoop.SetPump([this] { m_Backend->PumpEvents(*this); });
    m_RunLoop.Restart();
    m_RunLoop.Run();
    // The loop ran dry: nothing can happen any more, so the application ends.
    if (m_State != ShellAppState::Terminated && m_State != ShellAppState::NotLaunched)
        Send(ShellEvent::Terminate);
    return 0;
}

ShellValue ShellLocalNotificationFromDictionary(const ShellDictionary& fields)
{
    // "userInfo" is set even when it stays empty, so readers can count on a dictionary. A field
    // itself named "userInfo" is no exception and ends up inside that dictionary.
    ShellValue notification = ShellValue::Dictionary();
    ShellValue userInfo = ShellValue::Dictionary();
    for (const auto& [key, value] : fields)
        if (key == "alertBody")
            notification.Set(key, ShellValue::String(value));
        else
            userInfo.Set(key, ShellValue::String(value));
    notification.Set("userInfo", std::move(userInfo));
    return notification;
}

void ShellApplication::ReceiveLocalNotification(const ShellValue& notification)
{
    m_Delegate->DidReceiveLocalNotification(notification);
}

void ShellApplication::ReceiveRemoteNotification(const ShellValue& payload)
{
    m_Delegate->DidReceiveRemoteNotification(payload);
}

void ShellApplication::RegisterDeviceToken(const std::vector<uint8_t>& token)
{
    m_Delegate->DidRegisterForRemoteNotifications(token);
}

void ShellApplication::FailRemoteRegistration(const std::string& error)
{
    m_Delegate->DidFailToRegisterForRemoteNotifications(error);
}

bool ShellApplication::OpenURL(const std::string& url, const std::string* source, const std::string* annotation)
{
    return m_Delegate->OpenURL(url, source, annotation);
}

bool ParseShellEventScript(const std::string& script, std::vector<std::pair<double, ShellEvent>>& events)
{
    static const struct
    {
        const char* name;
        ShellEvent event;
    } names[] = {{"activate", ShellEvent::Activate},         {"resign", ShellEvent::ResignActive},
                 {"background", ShellEvent::EnterBackground}, {"foreground", ShellEvent::EnterForeground},
                 {"memorywarning", ShellEvent::MemoryWarning}, {"terminate", ShellEvent::Terminate}};
    // Items are gathered here first, so that an error late in the script leaves the caller's list
    // untouched.
    std::vector<std::pair<double, ShellEvent>> parsed;
    if (script.empty())
        return true;
    // Every item between commas counts: an empty one (a trailing comma among them) is malformed.
    for (size_t start = 0; start <= script.size();)
    {
        size_t comma = script.find(',', start);
        if (comma == std::string::npos)
            comma = script.size();
        const std::string item = script.substr(start, comma - start);
        start = comma + 1;
        const size_t at = item.find('@');
        // Both sides of the "@" must hold text. A zero byte is refused because the C string calls
        // below would stop at it and accept the part before.
        if (at == std::string::npos || at == 0 || at + 1 >= item.size() || item.find('\0') != std::string::npos)
            return false;
        const std::string name = item.substr(0, at);
        const std::string when = item.substr(at + 1);
        char* stop = nullptr;
        const double time = std::strtod(when.c_str(), &stop);
        // The whole text must be a number, so "1.5x" and a second "@" fail. The negated comparison
        // also refuses NaN, which strtod can return, and the upper bound refuses infinity.
        if (*stop != '\0' || !(time >= 0.0) || time > 1e9)
            return false;
        bool known = false;
        for (const auto& entry : names)
            if (strcasecmp(entry.name, name.c_str()) == 0)
            {
                parsed.emplace_back(time, entry.event);
                known = true;
            }
        if (!known)
            return false;
    }
    // Kept in script order, not sorted by time; the timers made from them decide when each is
    // delivered.
    events.insert(events.end(), parsed.begin(), parsed.end());
    return true;
}

void ShellPostToMain(std::function<void()> task)
{
    // Outside an application the task is dropped, not kept for a later one.
    if (g_Shared)
        g_Shared->GetRunLoop().Post(std::move(task));
}

int ShellApplicationMain(int argc, char** argv, ShellApplicationDelegate& delegate)
{
    std::vector<std::pair<double, ShellEvent>> events;
    // Parsed before a back end is made, so a malformed script ends the program before any window
    // could open. The switch without a value is treated as no script.
    if (const char* script = FindSwitch(argc, argv, "shellEvents", true))
        if (!ParseShellEventScript(script, events))
        {
            std::fprintf(stderr, "Malformed -shellEvents script: %s\n", script);
            return 1;
        }
    std::unique_ptr<ShellBackend> backend;
    if (!FindSwitch(argc, argv, "headless", false) && !FindSwitch(argc, argv, "batchmode", false))
    {
        std::string whyNot;
        backend = CreateSDLBackend(&whyNot);
        if (!backend)
            PrintConsole("No display was found (%s): the player runs headless\n", whyNot.c_str());
        else
            // A window is on a desktop, whose opener takes the addresses a script opens.
            SetURLOpener(&OpenURLOnDesktop);
    }
    if (!backend)
        backend = CreateHeadlessBackend();
    // Declared after the back end, so it is destroyed first, while the clock its run loop refers
    // to still exists.
    ShellApplication application(*backend, delegate);
    // Scheduled ahead of Launch, but delivered by timers once Run turns the loop, when the
    // application has left NotLaunched.
    for (const auto& event : events)
        application.ScheduleEvent(event.first, event.second);
    application.Launch();
    return application.Run();
}
