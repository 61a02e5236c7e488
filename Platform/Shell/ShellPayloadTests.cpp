// Payload values from JSON, the remote notification's fields, and listeners subscribed by the
// selectors they answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Shell/RemoteNotificationRecord.h"
#include "Platform/Shell/ShellListeners.h"
#include "Platform/Shell/ShellValue.h"

namespace
{
ShellValue FromJSON(const std::string& text)
{
    ShellValue value;
    std::string error;
    EXPECT_TRUE(ShellValueFromJSON(text.data(), text.size(), value, error)) << error;
    return value;
}

TEST(ShellValue, JSONGivesPlatformObjectsWithTheirNumberEncodings)
{
    const ShellValue v = FromJSON(R"({"s": "x", "b": true, "i": -3, "q": 8589934592, "d": 0.5, "a": [1, null],
                                      "o": {"k": "v"}, "s": "later"})");
    ASSERT_TRUE(v.IsDictionary());
    // A repeated key keeps one entry, the later value.
    EXPECT_EQ(v.GetCount(), 7u);
    EXPECT_EQ(v.Find("s")->GetText(), "later");
    EXPECT_EQ(v.Find("b")->GetEncoding(), "c");
    EXPECT_TRUE(v.Find("b")->GetBool());
    EXPECT_EQ(v.Find("i")->GetEncoding(), "i");
    EXPECT_EQ(v.Find("q")->GetEncoding(), "q");
    EXPECT_EQ(v.Find("q")->GetInteger(), 8589934592);
    EXPECT_EQ(v.Find("d")->GetEncoding(), "d");
    EXPECT_EQ(v.Find("a")->GetCount(), 2u);
    EXPECT_EQ(v.Find("a")->ValueAt(1).GetType(), ShellValue::kNull);
    EXPECT_EQ(v.Find("o")->Find("k")->GetText(), "v");

    ShellValue out;
    std::string error;
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    EXPECT_FALSE(ShellValueFromJSON(deep.data(), deep.size(), out, error));
    EXPECT_EQ(error, "nested too deeply");
    EXPECT_FALSE(ShellValueFromJSON("{\"a\":", 5, out, error));
    EXPECT_EQ(out.GetType(), ShellValue::kNull);
}

TEST(RemoteNotification, TheApsDictionaryGivesAlertBadgeAndSoundAndTheRestIsUserInfo)
{
    RemoteNotificationRecord plain;
    ParseRemoteNotification(plain, FromJSON(R"({"aps": {"alert": "Hi", "badge": 3}, "id": 7})"));
    EXPECT_EQ(plain.alertBody, "Hi");
    EXPECT_EQ(plain.badgeNumber, 3);
    EXPECT_EQ(plain.hasAction, 1);
    EXPECT_EQ(plain.soundName, "");
    ASSERT_TRUE(plain.userInfo.IsDictionary());
    EXPECT_EQ(plain.userInfo.GetCount(), 1u);
    EXPECT_EQ(plain.userInfo.Find("id")->GetInteger(), 7);

    RemoteNotificationRecord noBody;
    ParseRemoteNotification(noBody, FromJSON(R"({"aps": {"alert": {"show-view": false}, "sound": "chime"}})"));
    EXPECT_EQ(noBody.alertBody, "");
    EXPECT_EQ(noBody.hasAction, 0);
    EXPECT_EQ(noBody.soundName, "chime");
    EXPECT_EQ(noBody.userInfo.GetType(), ShellValue::kNull);

    // Values of the wrong kind from outside leave the defaults.
    RemoteNotificationRecord wrong;
    ParseRemoteNotification(wrong, FromJSON(R"({"aps": {"alert": 5, "badge": "3", "sound": []}})"));
    EXPECT_EQ(wrong.alertBody, "");
    EXPECT_EQ(wrong.badgeNumber, 0);
    EXPECT_EQ(wrong.soundName, "");
    RemoteNotificationRecord dictionaryBody;
    ParseRemoteNotification(dictionaryBody, FromJSON(R"({"aps": {"alert": {"body": "Tee time"}, "badge": 1e12}})"));
    EXPECT_EQ(dictionaryBody.alertBody, "Tee time");
    EXPECT_EQ(dictionaryBody.badgeNumber, INT32_MAX);
}

class CountingListener : public ShellListener
{
public:
    std::vector<std::string> calls;
    void Answers(const char* selector)
    {
        Answer(selector, [this, selector](const ShellNotification& n) { calls.push_back(std::string(selector) + n.name); });
    }
};

TEST(ShellListeners, AListenerIsSubscribedOnlyToWhatItAnswers)
{
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    CountingListener active;
    active.Answers("didBecomeActive:");
    const size_t before = center.ObserverCount(kShellDidBecomeActiveNotification);
    const size_t beforeResign = center.ObserverCount(kShellWillResignActiveNotification);
    ShellRegisterAppDelegateListener(&active);
    EXPECT_EQ(center.ObserverCount(kShellDidBecomeActiveNotification), before + 1);
    EXPECT_EQ(center.ObserverCount(kShellWillResignActiveNotification), beforeResign);
    center.Post(kShellDidBecomeActiveNotification, nullptr);
    EXPECT_EQ(active.calls, (std::vector<std::string>{"didBecomeActive:UIApplicationDidBecomeActiveNotification"}));

    CountingListener plugin;
    plugin.Answers("onOpenURL:");
    plugin.Answers("applicationDidReceiveMemoryWarning:");
    plugin.Answers("viewDidAppear:");
    // Life-cycle registration does not reach the controller's names.
    ShellRegisterLifeCycleListener(&plugin);
    center.Post("kVeltoOnOpenURL", nullptr);
    EXPECT_TRUE(plugin.calls.empty());
    ShellRegisterAppDelegateListener(&plugin);
    center.Post("kVeltoOnOpenURL", nullptr);
    center.Post(kShellDidReceiveMemoryWarningNotification, nullptr);
    center.Post("kVeltoViewDidAppear", nullptr);
    EXPECT_EQ(plugin.calls.size(), 2u);

    ShellRegisterViewControllerListener(&plugin);
    center.Post("kVeltoViewDidAppear", nullptr);
    ShellUnregisterViewControllerListener(&plugin);
    center.Post("kVeltoViewDidAppear", nullptr);
    center.Post("kVeltoOnOpenURL", nullptr);
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"onOpenURL:kVeltoOnOpenURL",
                                                      "applicationDidReceiveMemoryWarning:UIApplicationDidReceiveMemoryWarningNotification",
                                                      "viewDidAppear:kVeltoViewDidAppear", "onOpenURL:kVeltoOnOpenURL"}));
    center.RemoveObserver(&active);
    center.RemoveObserver(&plugin);
}
} // namespace
