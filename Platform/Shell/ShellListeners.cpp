#include "Platform/Shell/ShellListeners.h"

const char kShellDidFinishLaunchingNotification[] = "UIApplicationDidFinishLaunchingNotification";
const char kShellDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";
const char kShellWillResignActiveNotification[] = "UIApplicationWillResignActiveNotification";
const char kShellDidEnterBackgroundNotification[] = "UIApplicationDidEnterBackgroundNotification";
const char kShellWillEnterForegroundNotification[] = "UIApplicationWillEnterForegroundNotification";
const char kShellWillTerminateNotification[] = "UIApplicationWillTerminateNotification";
const char kShellDidReceiveMemoryWarningNotification[] = "UIApplicationDidReceiveMemoryWarningNotification";
const char kShellSignificantTimeChangeNotification[] = "UIApplicationSignificantTimeChangeNotification";
const char kShellWillChangeStatusBarFrameNotification[] = "UIApplicationWillChangeStatusBarFrameNotification";
const char kShellWillChangeStatusBarOrientationNotification[] =
    "UIApplicationWillChangeStatusBarOrientationNotification";

namespace
{
struct Subscription
{
    const char* name;
    const char* selector;
};

const Subscription kLifeCycle[] = {
    {kShellDidFinishLaunchingNotification, "didFinishLaunching:"},
    {kShellDidBecomeActiveNotification, "didBecomeActive:"},
    {kShellWillResignActiveNotification, "willResignActive:"},
    {kShellDidEnterBackgroundNotification, "didEnterBackground:"},
    {kShellWillEnterForegroundNotification, "willEnterForeground:"},
    {kShellWillTerminateNotification, "willTerminate:"},
};

const Subscription kAppDelegate[] = {
    {"kVeltoDidRegisterForRemoteNotificationsWithDeviceToken", "didRegisterForRemoteNotificationsWithDeviceToken:"},
    {"kVeltoDidFailToRegisterForRemoteNotificationsWithError", "didFailToRegisterForRemoteNotificationsWithError:"},
    {"kVeltoDidReceiveRemoteNotification", "didReceiveRemoteNotification:"},
    {"kVeltoDidReceiveLocalNotification", "didReceiveLocalNotification:"},
    {"kVeltoOnOpenURL", "onOpenURL:"},
    {kShellDidReceiveMemoryWarningNotification, "applicationDidReceiveMemoryWarning:"},
    {kShellSignificantTimeChangeNotification, "applicationSignificantTimeChange:"},
    {kShellWillChangeStatusBarFrameNotification, "applicationWillChangeStatusBarFrame:"},
    {kShellWillChangeStatusBarOrientationNotification, "applicationWillChangeStatusBarOrientation:"},
};

const Subscription kViewController[] = {
    {"kVeltoViewWillAppear", "viewWillAppear:"},
    {"kVeltoViewDidAppear", "viewDidAppear:"},
    {"kVeltoViewWillDisappear", "viewWillDisappear:"},
    {"kVeltoViewDidDisappear", "viewDidDisappear:"},
    {"kVeltoInterfaceWillChangeOrientation", "interfaceWillChangeOrientation:"},
    {"kVeltoInterfaceDidChangeOrientation", "interfaceDidChangeOrientation:"},
};

template<size_t N>
void Subscribe(ShellListener* listener, const Subscription (&list)[N])
{
    if (!listener)
        return;
    for (const Subscription& entry : list)
        if (listener->RespondsToSelector(entry.selector))
        {
            const std::string selector = entry.selector;
            ShellNotificationCenter::Default().AddObserver(
                listener, entry.name,
                [listener, selector](const ShellNotification& notification) { listener->Perform(selector, notification); });
        }
}
} // namespace

ShellListener::~ShellListener() = default;

void ShellListener::Answer(const std::string& selector, Handler handler)
{
    m_Handlers[selector] = std::move(handler);
}

bool ShellListener::RespondsToSelector(const std::string& selector) const
{
    return m_Handlers.count(selector) != 0;
}

void ShellListener::Perform(const std::string& selector, const ShellNotification& notification)
{
    const auto handler = m_Handlers.find(selector);
    if (handler != m_Handlers.end())
        handler->second(notification);
}

void ShellRegisterLifeCycleListener(ShellListener* listener)
{
    Subscribe(listener, kLifeCycle);
}

void ShellRegisterAppDelegateListener(ShellListener* listener)
{
    ShellRegisterLifeCycleListener(listener);
    Subscribe(listener, kAppDelegate);
}

void ShellRegisterViewControllerListener(ShellListener* listener)
{
    Subscribe(listener, kViewController);
}

void ShellUnregisterViewControllerListener(ShellListener* listener)
{
    for (const Subscription& entry : kViewController)
        ShellNotificationCenter::Default().RemoveObserver(listener, entry.name);
}
