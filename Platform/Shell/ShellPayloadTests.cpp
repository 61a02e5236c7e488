// Payload values from JSON, the remote notification's fields, and listeners subscribed by the
// selectors they answer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Platform/Shell/RemoteNotificationRecord.h"
#include "Platform/Shell/ShellListeners.h"
#include "Platform/Shell/ShellValue.h"

namespace
{
// A failed read is reported with the parser's message but does not stop the test, so callers that
// index into the result check its type or count first.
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
    // 8589934592 is 2 to the 33rd, too wide for 32 bits, so it takes the 64-bit encoding where -3
    // takes "i".
    EXPECT_EQ(v.Find("q")->GetEncoding(), "q");
    EXPECT_EQ(v.Find("q")->GetInteger(), 8589934592);
    EXPECT_EQ(v.Find("d")->GetEncoding(), "d");
    EXPECT_EQ(v.Find("a")->GetCount(), 2u);
    EXPECT_EQ(v.Find("a")->ValueAt(1).GetType(), ShellValue::kNull);
    EXPECT_EQ(v.Find("o")->Find("k")->GetText(), "v");

    ShellValue out;
    std::string error;
    // The brackets balance, so the text is well formed and depth alone can refuse it.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    EXPECT_FALSE(ShellValueFromJSON(deep.data(), deep.size(), out, error));
    EXPECT_EQ(error, "nested too deeply");
    // The length covers the whole text, which stops after the colon. The failed read must leave a
    // null value, not a half-built dictionary.
    EXPECT_FALSE(ShellValueFromJSON("{\"a\":", 5, out, error));
    EXPECT_EQ(out.GetType(), ShellValue::kNull);
}

// strtod rounds correctly, so each double must equal its answer bit for bit; past the range, where
// strtod gives an infinity, the largest double with its sign.
double Nearest(const std::string& number)
{
    const double value = std::strtod(number.c_str(), nullptr);
    // Underflow needs no such step: strtod already gives a zero with the sign, as for -1e-400.
    return std::isinf(value) ? std::copysign(std::numeric_limits<double>::max(), value) : value;
}

// Comparing bytes tells -0.0 from 0.0, which == would treat as equal. The encoding must be "d"
// even for whole values such as 1e23.
void ExpectSameBits(const ShellValue& read, double expected, const std::string& number)
{
    EXPECT_EQ(read.GetEncoding(), "d") << number;
    const double got = read.GetDouble();
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << number << " read as " << got << ", not " << expected;
}

TEST(ShellValue, JSONDoublesAreTheNearestAndPastTheRangeTheLargestOrZeroWithTheirSign)
{
    const std::string zeros(400, '0');
    // Many of these sit on or beside a rounding boundary. 9007199254740993.0 lies midway between
    // two doubles and goes to the even one, ...992; the spelling with 300 zeros and a final 1 is
    // just above the midpoint and goes to ...994, so a reader that drops far digits fails.
    // 2.4703282292062328e-324 rounds up to the smallest double, while the same number ending in 7
    // rounds to zero.
    const std::string hard[] = {
        "1.2345678901234567e-300", "2.2250738585072011e-308", "2.2250738585072012e-308", "4.9e-324",
        "2.4703282292062328e-324", "2.4703282292062327e-324", "1.7976931348623157e308", "1.7976931348623158e308",
        "9007199254740993.0", "0.1", "1e23", "8.98846567431158e307", "-269519741.1636988984685057e-51",
        "7.2057594037927933e16", "123456789012345678901234567890e-10", "0." + zeros + "1e1300",
        // An integer part past the range with an exponent that brings it back.
        "1" + std::string(309, '0') + "e-300", "9007199254740993" + std::string(300, '0') + "1e-301",
        "-9007199254740993" + std::string(301, '0') + "e-301",
        // Past the range, however spelled.
        "1e309", "1E+400", "-1e400", "1" + zeros, "-1" + zeros + ".5", "0." + zeros + "1e999", "1e99999999999999999999",
        "0." + zeros + "1e-400", "-1" + zeros + "e-800", "1e-400", "-1e-400", "-0.0", "0e999",
    };
    for (const std::string& number : hard)
    {
        // JSON text here is an array of one, so each spelling is read without neighbours that
        // could change how the text is handled.
        const ShellValue one = FromJSON("[" + number + "]");
        ASSERT_EQ(one.GetCount(), 1u) << number;
        ExpectSameBits(one.ValueAt(0), Nearest(number), number);
    }

    // A sample of 1 to 24 significant digits over the whole range of exponents the library takes
    // as they are spelled.
    std::mt19937_64 random(127);
    // The generator's seed is fixed, and its sequence is set by the C++ standard, so a failing
    // number comes up again on the next run.
    std::vector<std::string> sample;
    std::string text = "[";
    for (int i = 0; i < 20000; ++i)
    {
        std::string number = random() % 4 ? "" : "-";
        const int digits = 1 + int(random() % 24);
        // The index of the digit the point follows. When it is the last digit, no point is
        // written.
        const int point = int(random() % digits);
        for (int d = 0; d < digits; ++d)
        {
            // The first digit is 1 to 9 because JSON refuses leading zeros such as 01.
            number += char('0' + (d == 0 ? 1 + random() % 9 : random() % 10));
            // A point needs a digit after it: "5." is not valid JSON, so a single digit stays "5".
            if (d == point && d + 1 < digits)
                number += '.';
        }
        // The remainder 0 to 653 becomes an exponent from -345 to 308, so the sample also reaches
        // values that round to zero, such as 1e-345, and values past the largest double, such as
        // 9e308.
        number += "e" + std::to_string(int(random() % 654) - 345);
        // The text must take its copy before the move below empties the string.
        text += number + ",";
        sample.push_back(std::move(number));
    }
    // Overwrites the comma after the last number, which JSON would refuse.
    text.back() = ']';
    const ShellValue read = FromJSON(text);
    // Values are paired with their spellings by index, so a lost or extra element has to stop the
    // test here.
    ASSERT_EQ(read.GetCount(), sample.size());
    for (size_t i = 0; i < sample.size(); ++i)
        ExpectSameBits(read.ValueAt(i), Nearest(sample[i]), sample[i]);
}

// A number the JSON library refuses for its spelling makes the text read again with it spelled
// anew; nothing else in the text reads otherwise.
TEST(ShellValue, JSONWithANumberPastTheRangeKeepsItsOtherValuesAndRefusals)
{
    // The member "far" forces the second reading, and the rest are what it could damage: integer
    // encodings, a string that holds the same spelling around an escaped quote, and -0, which
    // stays an integer.
    const ShellValue v = FromJSON(R"({"far": 1e999, "i": 7, "q": -8589934592, "big": 18446744073709551615,
                                      "s": "1e999 \" 1e999", "a": [2.5, -0]})");
    EXPECT_EQ(v.Find("far")->GetDouble(), std::numeric_limits<double>::max());
    EXPECT_EQ(v.Find("i")->GetEncoding(), "i");
    EXPECT_EQ(v.Find("i")->GetInteger(), 7);
    EXPECT_EQ(v.Find("q")->GetEncoding(), "q");
    EXPECT_EQ(v.Find("q")->GetInteger(), -8589934592);
    // 18446744073709551615 is 2 to the 64th minus 1, too large for a signed 64-bit integer, so it
    // becomes the nearest double, 2 to the 64th.
    EXPECT_EQ(v.Find("big")->GetEncoding(), "d");
    EXPECT_EQ(v.Find("big")->GetDouble(), 18446744073709551615.0);
    EXPECT_EQ(v.Find("s")->GetText(), "1e999 \" 1e999");
    EXPECT_EQ(v.Find("a")->ValueAt(0).GetDouble(), 2.5);
    EXPECT_EQ(v.Find("a")->ValueAt(1).GetEncoding(), "i");
    // Past a byte order mark as well.
    EXPECT_EQ(FromJSON("\xEF\xBB\xBF[0.1, 1e999]").ValueAt(0).GetDouble(), 0.1);

    // Each text pairs 1e999 with a syntax error, so spelling the number anew must not hide the
    // error: "[1e999.5]" must not pass as two pieces, nor "{1e999: 1}" gain a valid key.
    for (const char* bad : {"[1e999x]", "[1e999.5]", "[1e999,]", "[1e999 2]", "{1e999: 1}", "[1e999, 01]", "[1e999, 1.]",
                            "[1e999, -]", "[1e999, .5]", "[1e999, 1e]", "[1e999, +1]", "[1e999] 1"})
    {
        ShellValue out;
        std::string error;
        EXPECT_FALSE(ShellValueFromJSON(bad, std::strlen(bad), out, error)) << bad;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind("bad JSON: ", 0), 0u) << bad << ": " << error;
    }
}

TEST(RemoteNotification, TheApsDictionaryGivesAlertBadgeAndSoundAndTheRestIsUserInfo)
{
    RemoteNotificationRecord plain;
    ParseRemoteNotification(plain, FromJSON(R"({"aps": {"alert": "Hi", "badge": 3}, "id": 7})"));
    EXPECT_EQ(plain.alertBody, "Hi");
    EXPECT_EQ(plain.badgeNumber, 3);
    // A plain text alert leaves the action on; the record below turns it off with "show-view":
    // false.
    EXPECT_EQ(plain.hasAction, 1);
    EXPECT_EQ(plain.soundName, "");
    ASSERT_TRUE(plain.userInfo.IsDictionary());
    // Only "id" is left, since "aps" is taken out.
    EXPECT_EQ(plain.userInfo.GetCount(), 1u);
    EXPECT_EQ(plain.userInfo.Find("id")->GetInteger(), 7);

    RemoteNotificationRecord noBody;
    ParseRemoteNotification(noBody, FromJSON(R"({"aps": {"alert": {"show-view": false}, "sound": "chime"}})"));
    EXPECT_EQ(noBody.alertBody, "");
    EXPECT_EQ(noBody.hasAction, 0);
    EXPECT_EQ(noBody.soundName, "chime");
    // With nothing beside "aps", the user information is null rather than an empty dictionary.
    EXPECT_EQ(noBody.userInfo.GetType(), ShellValue::kNull);

    // Values of the wrong kind from outside leave the defaults.
    RemoteNotificationRecord wrong;
    ParseRemoteNotification(wrong, FromJSON(R"({"aps": {"alert": 5, "badge": "3", "sound": []}})"));
    EXPECT_EQ(wrong.alertBody, "");
    // The text "3" is not converted to a number.
    EXPECT_EQ(wrong.badgeNumber, 0);
    EXPECT_EQ(wrong.soundName, "");
    RemoteNotificationRecord dictionaryBody;
    ParseRemoteNotification(dictionaryBody, FromJSON(R"({"aps": {"alert": {"body": "Tee time"}, "badge": 1e12}})"));
    EXPECT_EQ(dictionaryBody.alertBody, "Tee time");
    // 1e12 does not fit the 32-bit badge and is held at 2147483647.
    EXPECT_EQ(dictionaryBody.badgeNumber, INT32_MAX);
}

// Logs selector and notification name joined in one string, so a single comparison checks which
// selector answered, to what, and in which order.
class CountingListener : public ShellListener
{
public:
    std::vector<std::string> calls;
    void Answers(const char* selector)
    {
        // The callback keeps the bare selector pointer and this, so the text must outlive the
        // listener, as literals do, and the listener must stay at its address.
        Answer(selector, [this, selector](const ShellNotification& n) { calls.push_back(std::string(selector) + n.name); });
    }
};

TEST(ShellListeners, AListenerIsSubscribedOnlyToWhatItAnswers)
{
    ShellNotificationCenter& center = ShellNotificationCenter::Default();
    CountingListener active;
    active.Answers("didBecomeActive:");
    // The default center is shared by the whole process, so counts are compared with what was
    // there before.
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
    // The open-URL and memory-warning posts arrived; viewDidAppear did not, because its name
    // belongs to the controller registration.
    EXPECT_EQ(plugin.calls.size(), 2u);

    ShellRegisterViewControllerListener(&plugin);
    center.Post("kVeltoViewDidAppear", nullptr);
    // Unregistering drops the controller's names alone: the next viewDidAppear post adds nothing,
    // while the open-URL post still arrives as the fourth call.
    ShellUnregisterViewControllerListener(&plugin);
    center.Post("kVeltoViewDidAppear", nullptr);
    center.Post("kVeltoOnOpenURL", nullptr);
    EXPECT_EQ(plugin.calls, (std::vector<std::string>{"onOpenURL:kVeltoOnOpenURL",
                                                      "applicationDidReceiveMemoryWarning:UIApplicationDidReceiveMemoryWarningNotification",
                                                      "viewDidAppear:kVeltoViewDidAppear", "onOpenURL:kVeltoOnOpenURL"}));
    // The listeners are locals and the center outlives them, so subscriptions left behind would
    // call into destroyed objects on a later post.
    center.RemoveObserver(&active);
    center.RemoveObserver(&plugin);
}
} // namespace
