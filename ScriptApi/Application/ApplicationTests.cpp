/*
 * Drives the script API classes through real script delegates, boxed values and the engine's own
 * log, and checks what scripts would see. The fixture installs a time manager and an input
 * manager, which the Time and Quit tests read and write directly. Log tests register a delegate
 * made by HandlerFor, send a message, and then read the static list that the recorder fills.
 * Because that list and the registered handlers are static, they are reset around each fixture
 * test. The clock tests at the end run without the fixture and depend only on the process time
 * zone.
 */
#include "ScriptApi/Application/Application.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Shell/PlatformServices.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Mono/ScriptLogCallback.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loading/SceneLoading.h"
#include "Runtime/Player/Time/TimeManager.h"

using namespace ScriptApiTesting;
using VeltoEngine::Application;
using VeltoEngine::Debug;
using ScriptLogType = VeltoEngine::LogType;
using VeltoEngine::Random;
using VeltoEngine::SystemClock;
using VeltoEngine::Time;

// What a script's log handler heard; it logs once itself, as a careless handler would.
struct TestLogRecorder : ManagedObject
{
    // Static because HandlerFor makes a new recorder for each delegate and keeps no reference to
    // it in the test; what every instance hears lands here in call order.
    static inline std::vector<std::string> s_Heard;
    // Read by Receive alone; the throwing and any-thread receivers ignore it.
    static inline bool s_LogsWhileHandling = false;

    void Receive(Ref<ManagedString> message, Ref<ManagedString>, ScriptLogType type)
    {
        // The number in front is the script LogType, not the level given to Internal_Log: an error
        // arrives as "0:broken", a plain log as "3:plain".
        s_Heard.push_back(std::to_string(int(type)) + ":" + ManagedStringToCpp(message.Get()).c_str());
        if (s_LogsWhileHandling)
            Debug::Log(ManagedStringNew("from the handler"));
    }
    void ReceiveThrowing(Ref<ManagedString> message, Ref<ManagedString>, ScriptLogType)
    {
        // Recorded before raising, so a test can still tell that the handler ran.
        s_Heard.push_back(std::string("throwing:") + ManagedStringToCpp(message.Get()).c_str());
        ManagedRaiseFormat("System", "InvalidOperationException", "%s", "handler failed");
    }
    void ReceiveThreaded(Ref<ManagedString> message, Ref<ManagedString>, ScriptLogType)
    {
        s_Heard.push_back(std::string("any thread:") + ManagedStringToCpp(message.Get()).c_str());
    }
};

namespace
{
// HandlerFor finds receivers by the names registered here, so a new receiver needs an entry as
// well as a method.
ManagedClassRegistration<TestLogRecorder> s_Recorder("Assembly-CSharp.dll", "", "TestLogRecorder",
                                                     [](ManagedClassBuilder<TestLogRecorder>& c) {
                                                         c.Method("Receive", &TestLogRecorder::Receive)
                                                             .Method("ReceiveThrowing", &TestLogRecorder::ReceiveThrowing)
                                                             .Method("ReceiveThreaded", &TestLogRecorder::ReceiveThreaded);
                                                     });

std::string Text(const Ref<ManagedString>& text) { return ManagedStringToCpp(text.Get()).c_str(); }

// Builds a script delegate bound to a fresh recorder. The lookup asks for a method with exactly 3
// parameters, matching LogCallback's message, stack trace and type; a receiver with another
// signature would not be found.
Ref<Application::LogCallback> HandlerFor(const char* method)
{
    Ref<TestLogRecorder> recorder = ManagedNew<TestLogRecorder>();
    return static_cast<Application::LogCallback*>(ManagedDelegateCreate(
        ManagedClassOf<Application::LogCallback>(), recorder.Get(), ManagedClassFindMethod(recorder->m_Class, method, 3)));
}

// Supplies the two managers that the tested calls reach through the engine's manager slots, and
// undoes every registration a test may leave behind.
class ApplicationTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Time = Object::Produce<TimeManager>();
        SetManagerPtrByIndex(kTimeManagerSlot, m_Time);
        m_Input = Object::Produce<InputManager>();
        SetManagerPtrByIndex(kInputManagerSlot, m_Input);
        TestLogRecorder::s_Heard.clear();
        TestLogRecorder::s_LogsWhileHandling = false;
    }
    void TearDown() override
    {
        // Handlers outlive a test because they sit in static fields, so they go first: messages
        // logged during the rest of the teardown then reach no recorder.
        Application::RegisterLogCallback(nullptr);
        Application::RegisterLogCallbackThreaded(nullptr);
        // The slots are emptied before the managers are deleted, so no slot ever points at a
        // destroyed object.
        SetManagerPtrByIndex(kTimeManagerSlot, nullptr);
        SetManagerPtrByIndex(kInputManagerSlot, nullptr);
        DeleteObject(m_Time);
        DeleteObject(m_Input);
        ScriptApiTest::TearDown();
    }

    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
};

TEST_F(ApplicationTest, EachClassRegistersItsInternalCalls)
{
    // These are the names bound to native code, which differ from the functions in the header:
    // LoadLevel and the two register functions are absent, and ExternalCall appears as
    // Internal_ExternalCall.
    ExpectInternalCallsOfClass("Application",
                               {"Quit", "get_loadedLevel", "get_loadedLevelName", "get_levelCount", "LoadLevelAsync",
                                "get_isPlaying", "get_isEditor", "get_isWebPlayer", "get_platform",
                                "IsHumanControllingUs", "get_persistentDataPath", "Internal_ExternalCall",
                                "get_veltoVersion", "get_version", "get_bundleIdentifier", "get_installMode",
                                "get_cloudProjectId", "OpenURL", "get_internetReachability", "get_submitAnalytics",
                                "SetLogCallbackDefined"});
    ExpectInternalCallsOfClass("Time", {"get_time", "get_deltaTime", "get_unscaledTime", "get_unscaledDeltaTime",
                                        "get_fixedDeltaTime", "get_timeScale", "set_timeScale", "get_frameCount",
                                        "get_realtimeSinceStartup"});
    ExpectInternalCallsOfClass("Debug", {"Internal_Log", "Internal_LogException", "get_isDebugBuild"});
    ExpectInternalCallsOfClass("Random", {"get_seed", "set_seed", "Range", "RandomRangeInt", "get_value"});
}

TEST_F(ApplicationTest, RandomFollowsTheSharedGeneratorStepByStep)
{
    // A reference to the shared generator, not a copy: the assignments to it further down decide
    // what the next Random call draws.
    RandomState& state = GetGlobalRandom();
    Random::set_seed(1);
    // Seeding puts the seed in x and derives each further word as the previous one times
    // 1812433253 plus 1, modulo 2^32. For seed 1, y is 1812433253 + 1 = 1812433254, and the same
    // step on y gives z.
    EXPECT_EQ(state.x, 1u);
    EXPECT_EQ(state.y, 1812433254u);
    EXPECT_EQ(state.z, 1900727103u);
    EXPECT_EQ(state.w, 3690981084u);
    EXPECT_EQ(Random::get_seed(), 1);
    // Equal bounds draw nothing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(state.x, 1u);
    Random::get_value();
    // A draw moves the words down by one, so x now holds the old y. get_seed reads x, which means
    // it reports the generator's position and not the number last passed to set_seed.
    EXPECT_EQ(Random::get_seed(), 1812433254);

    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ(Random::Range(0, 1), 0);
        // The second bound is excluded in either direction: from 3 down to 1 gives 3 or 2, never
        // 1, just as Range(0, 1) can only give 0.
        const int32_t down = Random::Range(3, 1);
        EXPECT_TRUE(down == 2 || down == 3) << down;
        // The distance between these bounds is 2^32 - 1, too large for int32_t, so the width has
        // to be computed unsigned.
        const int32_t wide = Random::Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(wide, INT32_MAX);
        const float value = Random::get_value();
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << value;
    }
    // A draw of 0 gives the maximum, a draw of all ones the minimum.
    state = RandomState{};
    // An all-zero state draws 0, which the float Range maps to its upper bound, while get_value
    // below returns it as 0.0. The two scales run in opposite directions.
    EXPECT_EQ(Random::Range(2.0f, 10.0f), 10.0f);
    state = RandomState{};
    EXPECT_EQ(Random::get_value(), 0.0f);
}

TEST_F(ApplicationTest, TimeScaleOutsideZeroToHundredIsRefusedWithTheError)
{
    // Both ends of the range are accepted: 100 here and 0 after the loop.
    Time::set_timeScale(100.0f);
    EXPECT_EQ(Time::get_timeScale(), 100.0f);
    // NAN fails every comparison, so a check that only asks whether the value is below 0 or above
    // 100 would let it through.
    for (float refused : {100.5f, -0.1f, NAN})
    {
        // A new capture per value, so that each refusal must log its own error and cannot pass on
        // an earlier one's text.
        TestConsoleCapture capture;
        Time::set_timeScale(refused);
        EXPECT_TRUE(capture.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.")) << refused;
        EXPECT_EQ(Time::get_timeScale(), 100.0f);
    }
    Time::set_timeScale(0.0f);
    EXPECT_EQ(Time::get_timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(Time::get_fixedDeltaTime(), 0.02f);
    // The values are exact in binary, so the getters can be compared with plain equality after
    // conversion to float.
    m_Time->activeTime.currentTime = 12.25;
    m_Time->activeTime.deltaTime = 0.5f;
    m_Time->frameCount = 7;
    EXPECT_EQ(Time::get_time(), 12.25f);
    EXPECT_EQ(Time::get_deltaTime(), 0.5f);
    EXPECT_EQ(Time::get_frameCount(), 7);
    EXPECT_GE(Time::get_realtimeSinceStartup(), 0.0f);
}

TEST_F(ApplicationTest, DebugLevelsReachTheLogAsLogWarningAndErrorAndAHandlerHearsThem)
{
    Application::RegisterLogCallback(HandlerFor("Receive"));
    EXPECT_TRUE(IsScriptLogCallbackDefined());
    {
        TestConsoleCapture capture;
        Debug::Log(ManagedStringNew("plain"));
        Debug::LogWarning(ManagedStringNew("careful"));
        Debug::LogError(ManagedStringNew("broken"));
        Debug::Log(nullptr);
        const int32_t answer = 42;
        Debug::Log(ManagedBox(ManagedCorlib().int32, &answer));
        EXPECT_TRUE(capture.Contains("plain"));
        EXPECT_TRUE(capture.Contains("Null"));
    }
    // Levels 0, 1 and 2 come out as types 3, 2 and 0. The null message arrives as the text "Null",
    // and the boxed 42 as its digits.
    EXPECT_EQ(TestLogRecorder::s_Heard, (std::vector<std::string>{"3:plain", "2:careful", "0:broken", "3:Null", "3:42"}));

    // A null warning, and a null error with a context, raise before anything is logged.
    TestLogRecorder::s_Heard.clear();
    EXPECT_EQ(ScriptExceptionClassOf([] { Debug::LogWarning(nullptr); }), "System.NullReferenceException");
    // The overload matters: LogError with a message alone logs null as "Null", while the one
    // taking a context raises.
    EXPECT_EQ(ScriptExceptionClassOf([] { Debug::LogError(nullptr, nullptr); }), "System.NullReferenceException");
    EXPECT_TRUE(TestLogRecorder::s_Heard.empty());

    // Removing the handler stops the forwarding.
    Application::RegisterLogCallback(nullptr);
    EXPECT_FALSE(IsScriptLogCallbackDefined());
    Debug::Log(ManagedStringNew("unheard"));
    EXPECT_TRUE(TestLogRecorder::s_Heard.empty());
}

TEST_F(ApplicationTest, AHandlerThatLogsIsNotCalledAgainForItsOwnMessage)
{
    // Receive now logs during every call, so without a guard against re-entry the first message
    // would recurse without end.
    TestLogRecorder::s_LogsWhileHandling = true;
    Application::RegisterLogCallback(HandlerFor("Receive"));
    Application::RegisterLogCallbackThreaded(HandlerFor("ReceiveThreaded"));
    TestConsoleCapture capture;
    ErrorString("engine error");
    // The main-thread handler first, then the any-thread one; the handler's own message is
    // printed and heard by nobody.
    EXPECT_EQ(TestLogRecorder::s_Heard, (std::vector<std::string>{"0:engine error", "any thread:engine error"}));
    EXPECT_TRUE(capture.Contains("from the handler"));

    // A handler that raises: its exception is logged, and that message reaches no handler.
    TestLogRecorder::s_Heard.clear();
    Application::RegisterLogCallbackThreaded(nullptr);
    // Registering replaces the earlier handler instead of adding to it, which is why only the
    // throwing receiver is heard next.
    Application::RegisterLogCallback(HandlerFor("ReceiveThrowing"));
    ErrorString("second error");
    EXPECT_EQ(TestLogRecorder::s_Heard, (std::vector<std::string>{"throwing:second error"}));
    EXPECT_TRUE(capture.Contains("handler failed"));

    // Off the main thread only the any-thread handler runs.
    Application::RegisterLogCallback(HandlerFor("Receive"));
    Application::RegisterLogCallbackThreaded(HandlerFor("ReceiveThreaded"));
    TestLogRecorder::s_Heard.clear();
    // Called directly with false for the main-thread flag, which tests the worker path without
    // starting a thread.
    Application::CallLogCallback(ManagedStringNew("worker"), ManagedStringNew(""), ScriptLogType::Log, false);
    EXPECT_EQ(TestLogRecorder::s_Heard, (std::vector<std::string>{"any thread:worker"}));
}

TEST_F(ApplicationTest, ExceptionsAreLoggedWithTheirTypeAndTheExternalCallAsALiteral)
{
    Application::RegisterLogCallback(HandlerFor("Receive"));
    Ref<System::Exception> exception = static_cast<System::Exception*>(
        ManagedObjectNew(ManagedClassFromName(ManagedGetCorlibImage(), "System", "InvalidOperationException")));
    // The message is written straight into the exception's field, and is looked for below as part
    // of the logged text, since type name and trace may surround it.
    exception->m_Message = ManagedStringNew("bad state");
    Debug::LogException(exception);
    ASSERT_EQ(TestLogRecorder::s_Heard.size(), 1u);
    EXPECT_EQ(TestLogRecorder::s_Heard[0].substr(0, 2), "4:");
    EXPECT_NE(TestLogRecorder::s_Heard[0].find("bad state"), std::string::npos);

    TestLogRecorder::s_Heard.clear();
    // Four slots but only three are filled; the last stays null and must come out as the literal
    // null.
    Ref<System::Array<Ref<ManagedObject>>> args = System::Array<Ref<ManagedObject>>::New(4);
    args->Elements()[0] = ManagedStringNew("say \"hi\"\n");
    const int32_t seven = 7;
    args->Elements()[1] = ManagedBox(ManagedCorlib().int32, &seven);
    const float half = 0.5f;
    args->Elements()[2] = ManagedBox(ManagedCorlib().single, &half);
    Application::ExternalCall(ManagedStringNew("Page.Show"), args);
    // Strings are quoted, with inner quotes and the newline escaped, and numbers are written bare.
    // The call is reported as an ordinary log message, hence the type 3.
    EXPECT_EQ(TestLogRecorder::s_Heard,
              (std::vector<std::string>{"3:External Call: Page.Show(\"say \\\"hi\\\"\\n\",7,0.5,null);"}));
}

TEST_F(ApplicationTest, EnvironmentQuitAndTheURLStandIn)
{
    EXPECT_TRUE(Application::get_isPlaying());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_EQ(Application::get_platform(), VeltoEngine::RuntimePlatform::IPhonePlayer);
    EXPECT_EQ(Text(Application::get_veltoVersion()), "5.1.1p4");
    EXPECT_EQ(int(Application::get_internetReachability()), GetInternetReachability());
    EXPECT_FALSE(Application::get_submitAnalytics());
    EXPECT_EQ(Text(Application::get_cloudProjectId()), "");

    // Quit only raises a flag on the input manager, so the test process carries on.
    EXPECT_FALSE(m_Input->quitRequested);
    Application::Quit();
    EXPECT_TRUE(m_Input->quitRequested);

    // Recorded, never opened: not even text that a shell would run.
    ClearOpenedURLs();
    Application::OpenURL(ManagedStringNew("https://example.org/a b"));
    Application::OpenURL(ManagedStringNew("x\"; touch /tmp/velto-openurl-ran; \""));
    Application::OpenURL(nullptr);
    // Texts are kept unchanged and in call order, and a null URL is recorded as an empty string.
    EXPECT_EQ(GetOpenedURLs(), (std::vector<std::string>{"https://example.org/a b",
                                                          "x\"; touch /tmp/velto-openurl-ran; \"", ""}));
    // access returns 0 when the file exists, so any other result shows that the command inside the
    // second text was not run.
    EXPECT_NE(access("/tmp/velto-openurl-ran", F_OK), 0);
    ClearOpenedURLs();
}

TEST_F(ApplicationTest, ALevelNotInTheBuildLogsTheResolverErrorAndLoadsNothing)
{
    TestConsoleCapture capture;
    // An unknown name resolves to index -1, and the caller gets a null operation rather than an
    // exception.
    EXPECT_EQ(Application::LoadLevelAsync(ManagedStringNew("Missing")).Get(), nullptr);
    Application::LoadLevel(nullptr);
    EXPECT_EQ(capture.CountContaining("Level 'Missing' (-1) couldn't be loaded because it has not been added to the "
                                      "build settings."),
              1);
    // A null name is reported as an empty one; the single capture covers both calls, so each
    // message is counted separately.
    EXPECT_EQ(capture.CountContaining("Level '' (-1) couldn't be loaded"), 1);
    EXPECT_EQ(Application::get_loadedLevel(), GetLoadedLevelIndex());
    EXPECT_EQ(Application::get_levelCount(), 0);
}

TEST_F(ApplicationTest, FormatReplacesNumberedItems)
{
    Ref<System::Array<Ref<ManagedObject>>> args = System::Array<Ref<ManagedObject>>::New(2);
    args->Elements()[0] = ManagedStringNew("a");
    const int32_t three = 3;
    args->Elements()[1] = ManagedBox(ManagedCorlib().int32, &three);
    // Items may be out of order and repeated: argument 1 is used twice around argument 0, and the
    // doubled braces collapse to single ones.
    EXPECT_EQ(Text(VeltoEngine::VeltoString::Format(ManagedStringNew("{1}-{0} {{x}} {1}"), args)), "3-a {x} 3");
    // In turn: an index past the two arguments, an unclosed brace, a stray closing brace, an index
    // that is no number, and an item cut off before its end.
    for (const char* bad : {"{2}", "{", "}", "{a}", "{0"})
        EXPECT_EQ(ScriptExceptionClassOf([&] { VeltoEngine::VeltoString::Format(ManagedStringNew(bad), args); }),
                  "System.FormatException")
            << bad;
}

// SystemClock ---------------------------------------------------------------------------------

System::DateTime UtcAt(int64_t ticksAfterEpoch)
{
    // A tick is 100 nanoseconds, so 10000 of them make a millisecond; negative values give dates
    // before 1970.
    return System::DateTime::FromTicks(System::DateTime::kUnixEpochTicks + ticksAfterEpoch, System::DateTimeKind::Utc);
}

TEST(SystemClockTest, StampsAreMillisecondsSinceTheEpochRoundedHalfAwayFromZero)
{
    // The half cases fix the rounding rule: 25000 ticks are 2.5 ms and give 3, where rounding to
    // even would give 2, and -5000 ticks are -0.5 ms and give -1, where rounding up would give 0.
    const struct
    {
        int64_t ticks;
        int64_t milliseconds;
    } cases[] = {
        {0, 0}, {10000000, 1000}, {15000, 2}, {-5000, -1}, {4999, 0}, {-4999, 0}, {25000, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemClock::ToUnixTimeMilliseconds(UtcAt(c.ticks)), c.milliseconds) << c.ticks;
    // Checks the calendar path across a leap day: 1 March 2000 is 11017 days after the epoch, and
    // 12:30:00.250 adds 45000250 ms.
    EXPECT_EQ(SystemClock::ToUnixTimeMilliseconds(System::DateTime::FromCalendar(2000, 3, 1, 12, 30, 0, 250,
                                                                                  System::DateTimeKind::Utc)),
              951913800250);
}

TEST(SystemClockTest, LocalDatesAreConvertedThroughTheTimeZoneFirst)
{
    const char* previous = getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = previous ? previous : "";
    // In this notation the offset is what must be added to local time to reach UTC, so EST5 lies
    // behind UTC and IST-5:30 ahead of it. 15:00 UTC in July reads 15:00, 11:00 and 20:30 in the
    // three zones.
    for (const char* zone : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30"})
    {
        setenv("TZ", zone, 1);
        // Makes the C library read the changed variable; each change of TZ in this test is
        // followed by it.
        tzset();
        // One instant, given as UTC and as the local reading of the same zone.
        const System::DateTime utc = System::DateTime::FromCalendar(2026, 7, 4, 15, 0, 0, 0, System::DateTimeKind::Utc);
        const System::DateTime local = utc.ToLocalTime();
        EXPECT_EQ(local.get_Kind(), System::DateTimeKind::Local);
        EXPECT_EQ(SystemClock::ToUnixTimeMilliseconds(local), SystemClock::ToUnixTimeMilliseconds(utc)) << zone;
        // The same local reading without a kind: an unspecified date is taken as local, so it must
        // give the same stamp.
        const System::DateTime unspecified =
            System::DateTime::FromTicks(local.get_Ticks(), System::DateTimeKind::Unspecified);
        EXPECT_EQ(SystemClock::ToUnixTimeMilliseconds(unspecified), SystemClock::ToUnixTimeMilliseconds(utc)) << zone;
    }
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    const System::DateTime summer = System::DateTime::FromCalendar(2026, 7, 4, 15, 0, 0, 0, System::DateTimeKind::Utc);
    // Daylight saving is in force in July, so the zone is 4 hours behind UTC; the January date
    // below gets the standard 5. The offset must therefore come from the date itself, not from the
    // current day.
    EXPECT_EQ(summer.get_Ticks() - summer.ToLocalTime().get_Ticks(), 4 * 3600 * System::DateTime::kTicksPerSecond);
    const System::DateTime winter = System::DateTime::FromCalendar(2026, 1, 4, 15, 0, 0, 0, System::DateTimeKind::Utc);
    EXPECT_EQ(winter.get_Ticks() - winter.ToLocalTime().get_Ticks(), 5 * 3600 * System::DateTime::kTicksPerSecond);
    // The environment belongs to the whole process, so later tests would inherit the zone. A
    // variable that was not set before is removed, not left empty.
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();

    // Now is near the wall clock.
    const int64_t now = SystemClock::ToUnixTimeMilliseconds(SystemClock::get_now());
    // time counts whole seconds, so the two readings can differ by almost 1000 ms even when taken
    // together; the limit leaves room for that and a slow run.
    EXPECT_LT(std::llabs(now - int64_t(time(nullptr)) * 1000), 5000);
    EXPECT_EQ(SystemClock::get_now().get_Kind(), System::DateTimeKind::Local);
}

TEST(SystemClockTest, DatesOutsideTheCalendarRaise)
{
    EXPECT_EQ(ScriptExceptionClassOf([] { System::DateTime::FromCalendar(2025, 2, 29, 0, 0, 0, 0, System::DateTimeKind::Utc); }),
              "System.ArgumentOutOfRangeException");
    EXPECT_EQ(ScriptExceptionClassOf([] { System::DateTime::FromTicks(-1, System::DateTimeKind::Utc); }),
              "System.ArgumentOutOfRangeException");
    // The epoch's ticks plus INT64_MAX do not fit in 64 signed bits, so the range must be checked
    // without relying on the wrapped sum.
    EXPECT_EQ(ScriptExceptionClassOf([] { UtcAt(0).AddTicks(INT64_MAX); }), "System.ArgumentOutOfRangeException");
    // The counterpart to the first case: 2024 is a leap year, so its 29 February is accepted up to
    // the last millisecond, and the empty result means nothing was raised.
    EXPECT_EQ(ScriptExceptionOf([] { System::DateTime::FromCalendar(2024, 2, 29, 23, 59, 59, 999, System::DateTimeKind::Utc); }),
              "");
}
}
