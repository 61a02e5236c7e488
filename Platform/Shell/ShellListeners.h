// Listener objects of native plug-ins and the shell's own views: each answers some selectors, and
// the registration functions subscribe it to exactly the notifications whose selector it answers,
// on the default notification centre, from any sender. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "Platform/Shell/ShellNotifications.h"

class ShellListener
{
public:
    typedef std::function<void(const ShellNotification&)> Handler;
    virtual ~ShellListener();

    // The listener answers selector with handler (selectors are spelled with their colon).
    void Answer(const std::string& selector, Handler handler);
    virtual bool RespondsToSelector(const std::string& selector) const;
    virtual void Perform(const std::string& selector, const ShellNotification& notification);

private:
    std::map<std::string, Handler> m_Handlers;
};

// Platform application notifications.
extern const char kShellDidFinishLaunchingNotification[];
extern const char kShellDidBecomeActiveNotification[];
extern const char kShellWillResignActiveNotification[];
extern const char kShellDidEnterBackgroundNotification[];
extern const char kShellWillEnterForegroundNotification[];
extern const char kShellWillTerminateNotification[];
extern const char kShellDidReceiveMemoryWarningNotification[];
extern const char kShellSignificantTimeChangeNotification[];
extern const char kShellWillChangeStatusBarFrameNotification[];
extern const char kShellWillChangeStatusBarOrientationNotification[];

// The six life-cycle notifications.
void ShellRegisterLifeCycleListener(ShellListener* listener);
// The life cycle, the application controller's five names (device token, registration failure,
// remote and local notifications, opened URLs) and four further platform notifications.
void ShellRegisterAppDelegateListener(ShellListener* listener);
// The root view controller's four appear and disappear names and two rotation names.
void ShellRegisterViewControllerListener(ShellListener* listener);
void ShellUnregisterViewControllerListener(ShellListener* listener);
