// The JSON reader and writer, the analytics events' JSON, the supported parameter values, the
// platform wrapper's install mode, the observer's messages and the cloud service adapter.
#include "ScriptApi/Analytics/Analytics.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <stdlib.h>
#include <string>
#include <vector>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using namespace VeltoEngine::Analytics;
using Json::JsonList;

namespace
{
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
// Null is shown as "<null>", which keeps it apart from an empty string in comparisons and in
// failure messages.
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
// The full name of the value's runtime class. The tests use it to check which boxed type the
// reader chose, since 5 as a long and 5 as a double would otherwise look alike.
std::string ClassName(const Ref<ManagedObject>& value)
{
    return value ? std::string(ManagedClassGetFullName(value->m_Class).c_str()) : "<null>";
}

// Writes down the messages it receives, in order, as one comma-separated text, so a single
// comparison checks which calls came, their order and the level number. The text is static and
// shared by all listeners, so a test clears it before use.
struct ObserverListener : ManagedObject
{
    static inline std::string s_Calls;
    void OnAppPause() { s_Calls += "pause,"; }
    void OnAppResume() { s_Calls += "resume,"; }
    void OnAppQuit() { s_Calls += "quit,"; }
    void OnUserAction() { s_Calls += "action,"; }
    void OnLevelWasLoaded(int32_t level) { s_Calls += "level" + std::to_string(level) + ","; }
};
// The listener derives from ManagedObject alone and has no interface in common with the observer,
// so the method names and signatures registered here have to match the messages it is to receive.
ManagedClassRegistration<ObserverListener> s_Listener("Assembly-CSharp.dll", "", "AnalyticsObserverListener",
                                                      [](ManagedClassBuilder<ObserverListener>& c) {
    c.VirtualMethod("OnAppPause", &ObserverListener::OnAppPause)
        .VirtualMethod("OnAppResume", &ObserverListener::OnAppResume)
        .VirtualMethod("OnAppQuit", &ObserverListener::OnAppQuit)
        .VirtualMethod("OnUserAction", &ObserverListener::OnUserAction)
        .VirtualMethod("OnLevelWasLoaded", &ObserverListener::OnLevelWasLoaded);
});

class AnalyticsTest : public ScriptApiTest {};

TEST_F(AnalyticsTest, JsonReadsWholeNumbersAsLongsAndKeepsTheOrder)
{
    Ref<ManagedObject> value;
    // The key "z" comes twice. The later value wins but the key keeps its first place, so the
    // written text begins with "z":-7. The spaces around the object are accepted.
    ASSERT_TRUE(Json::TryDeserialize(Str(" {\"z\": 5, \"a\": 2.5, \"big\": 18446744073709551615, \"l\": [true, null, \"s\"],"
                                         " \"z\": -7, \"o\": {}} "),
                                     value));
    Ref<JsonObject> object(static_cast<JsonObject*>(value.Get()));
    ASSERT_EQ(ClassName(value), ClassName(ManagedNew<JsonObject>()));
    EXPECT_EQ(ClassName(object->get_Item(Str("z"))), "System.Int64");
    EXPECT_EQ(*static_cast<int64_t*>(ManagedUnbox(object->get_Item(Str("z")).Get())), -7);
    EXPECT_EQ(ClassName(object->get_Item(Str("a"))), "System.Double");
    // 18446744073709551615 is above the largest signed 64-bit value, 9223372036854775807, so it
    // becomes a double, the nearest being 2^64.
    EXPECT_EQ(ClassName(object->get_Item(Str("big"))), "System.Double");
    // The written 18446744073709553000.0 lies 1384 above 2^64. Doubles just above that are 4096
    // apart, so the text still reads back as the same double.
    EXPECT_EQ(Json::Serialize(value), "{\"z\":-7,\"a\":2.5,\"big\":18446744073709553000.0,\"l\":[true,null,\"s\"],\"o\":{}}");

    const char* bad[] = {"", "{", "{\"a\":1} x", "[1,]", "nul", "{\"a\" 1}", "\"\\u12\""};
    for (const char* text : bad)
    {
        // The first round starts with the object read above still in value, so the null check also
        // shows that a failed read clears its output and leaves no earlier result behind.
        EXPECT_FALSE(Json::TryDeserialize(Str(text), value)) << text;
        EXPECT_FALSE(value) << text;
    }
    EXPECT_FALSE(Json::TryDeserialize(nullptr, value));
    // No nesting depth reaches the native stack.
    const std::string deep = std::string(Json::kMaxDepth + 1, '[') + std::string(Json::kMaxDepth + 1, ']');
    // The limit is inclusive: kMaxDepth nested arrays are read, one more is refused. The limit is
    // taken from the reader's constant, so the test follows a change to it.
    EXPECT_FALSE(Json::TryDeserialize(deep.data(), deep.size(), value));
    const std::string fits = std::string(Json::kMaxDepth, '[') + std::string(Json::kMaxDepth, ']');
    EXPECT_TRUE(Json::TryDeserialize(fits.data(), fits.size(), value));
}

// Every number reads as its nearest double, however many digits it has and however far its
// exponent lies outside the double's range; the expected values are the same texts as C++
// literals, which the compiler rounds exactly.
TEST_F(AnalyticsTest, JsonNumbersReadAsTheirNearestDoubleAndPastTheRangeAsZeroOrTheLargest)
{
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Puts the significant digit far from the decimal point. In the case with e1300 the 1 stands
    // at decimal place 1001, so the value is 10^(1300-1001), which is 1e299: an ordinary double,
    // though neither part fits in one alone.
    const std::string zeros(1000, '0');
    // Results too small become zero and results too large become the largest double, both with
    // their sign kept; infinity is never expected. The pair at 2.47e-324 lies on either side of
    // half the smallest double. 9007199254740993 is 2^53+1, halfway between two doubles: followed
    // by a far 1 it goes up to ...994, and exactly halfway it goes to the even neighbour, ...992.
    // A 1 with 309 zeros and e-300 is 1e9, so the integer part must not be judged before the
    // exponent.
    const struct
    {
        std::string text;
        double expected;
    } cases[] = {
        // Many digits with an exponent far below the smallest double.
        {R"({"a":8.86666666666669e-336})", 0.0},
        {"[1.00000000000000000001e-330]", 0.0},
        {"[-1.00000000000000000001e-330]", -0.0},
        {"[1e-400]", 0.0},
        {"[0." + zeros + "1e1300]", 1e299},
        {"[0.1]", 0.1},
        {"[1e23]", 1e23},
        {"[2.2250738585072011e-308]", 2.2250738585072011e-308},
        {"[4.9e-324]", std::numeric_limits<double>::denorm_min()},
        {"[2.4703282292062328e-324]", std::numeric_limits<double>::denorm_min()},
        {"[2.4703282292062327e-324]", 0.0},
        {"[123456789012345678901234567890]", 123456789012345678901234567890.0},
        {"[624032665.20185754514821005035600e-109]", 624032665.20185754514821005035600e-109},
        {"[-269519741.1636988984685057e-51]", -269519741.1636988984685057e-51},
        {"[1.7976931348623157e308]", kLargest},
        {"[1.7976931348623159e308]", kLargest},
        {"[-9.9e308]", -kLargest},
        {"[1.8e308]", kLargest},
        // Exponents and integer parts the JSON library refuses by their spelling alone.
        {R"({"a":1e309})", kLargest},
        {"[1E+400]", kLargest},
        {"[-1e400]", -kLargest},
        {"[1e99999999999999999999]", kLargest},
        {"[1" + zeros + "]", kLargest},
        {"[-1" + zeros + ".5]", -kLargest},
        {"[0." + zeros + "1e1999]", kLargest},
        {"[-0." + zeros + "1e-400]", -0.0},
        {"[-1" + zeros + "e-1400]", -0.0},
        {"[0e999]", 0.0},
        {"[1" + std::string(309, '0') + "e-300]", 1e9},
        // Halfway between two doubles but for a last digit 317 places on.
        {"[9007199254740993" + std::string(300, '0') + "1e-301]", 9007199254740994.0},
        {"[-9007199254740993" + std::string(301, '0') + "e-301]", -9007199254740992.0},
    };
    for (const auto& c : cases)
    {
        Ref<ManagedObject> value;
        ASSERT_TRUE(Json::TryDeserialize(c.text.data(), c.text.size(), value)) << c.text;
        // Most cases wrap the number in a one-element array and a few in an object under "a"; the
        // class of the parsed value tells which.
        Ref<ManagedObject> number = ClassName(value) == ClassName(ManagedNew<JsonList>())
                                        ? (*static_cast<JsonList*>(value.Get()))[0]
                                        : static_cast<JsonObject*>(value.Get())->get_Item(Str("a"));
        ASSERT_EQ(ClassName(number), "System.Double") << c.text;
        const double read = *static_cast<double*>(ManagedUnbox(number.Get()));
        EXPECT_EQ(read, c.expected) << c.text;
        // 0.0 and -0.0 compare equal, so the check above cannot see a lost sign; the sign bit is
        // compared separately.
        EXPECT_EQ(std::signbit(read), std::signbit(c.expected)) << c.text;
    }
}

// A number the JSON library refuses for its spelling makes the text read again with it spelled
// anew; nothing else in the text reads otherwise.
TEST_F(AnalyticsTest, JsonWithANumberPastTheRangeKeepsItsOtherValuesAndRefusals)
{
    // The same 1e999 stands once as a number and twice inside a string, one of them after an
    // escaped quote. Respelling has to follow string boundaries and escapes, or it would change
    // the text of "s".
    const std::string text = R"({"far": 1e999, "i": 7, "big": 18446744073709551615, "s": "1e999 \" 1e999", "l": [2.5, -0]})";
    // The flag decides only how whole numbers above the signed 64-bit range are read: as exact
    // unsigned values or as doubles. Both settings must survive the second reading caused by
    // 1e999.
    for (const bool exactUnsigned : {false, true})
    {
        Ref<ManagedObject> value;
        ASSERT_TRUE(Json::TryDeserialize(text.data(), text.size(), value, exactUnsigned));
        Ref<JsonObject> object(static_cast<JsonObject*>(value.Get()));
        EXPECT_EQ(*static_cast<double*>(ManagedUnbox(object->get_Item(Str("far")).Get())), std::numeric_limits<double>::max());
        EXPECT_EQ(ClassName(object->get_Item(Str("i"))), "System.Int64");
        EXPECT_EQ(ClassName(object->get_Item(Str("big"))), exactUnsigned ? "System.UInt64" : "System.Double");
        EXPECT_EQ(Cpp(Ref<ManagedString>(static_cast<ManagedString*>(object->get_Item(Str("s")).Get()))), "1e999 \" 1e999");
        // -0 has neither fraction nor exponent, so it is read as a whole number and loses its
        // sign, whereas the negative zeros of the test above carry an exponent and stay doubles.
        EXPECT_EQ(Json::Serialize(object->get_Item(Str("l"))), "[2.5,0]");
    }

    // Malformed numbers stay refused, alone and after a number past the range.
    const char* bad[] = {"01", "1.", "-", ".5", "1e", "+1", "1e999.5", "1e999x", "0x10", "1e999 2", "1e999,"};
    // Each spelling is tried alone and after 1e999. The second form makes sure that respelling the
    // first number does not also repair a malformed one behind it. The last two put a second value
    // or a comma before the bracket.
    for (const char* number : bad)
        for (const std::string& text : {"[" + std::string(number) + "]", "[1e999, " + std::string(number) + "]"})
        {
            Ref<ManagedObject> value;
            EXPECT_FALSE(Json::TryDeserialize(text.data(), text.size(), value)) << text;
            EXPECT_FALSE(value) << text;
        }
    // A number past the range is no excuse for errors around it: as an object key, or followed by
    // more text, it is still refused.
    for (const char* text : {"{1e999: 1}", "[1e999] x", "1e999 1"})
    {
        Ref<ManagedObject> value;
        EXPECT_FALSE(Json::TryDeserialize(Str(text), value)) << text;
    }
}

TEST_F(AnalyticsTest, EveryEventBeginsWithItsNameThenItsTime)
{
    Ref<CustomEvent> custom = ManagedNew<CustomEvent>(Str("hole"));
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(Str("par"), Json::BoxLong(3));
    custom->AddParams(parameters);
    // Null parameters are accepted and change nothing; the expected text still has "par" from the
    // call before.
    custom->AddParams(nullptr);
    // The custom event was made before this moment, so its time may be slightly earlier. The check
    // below allows 1000 ms for that.
    const int64_t before = AnalyticsEvent::NowMilliseconds();
    Ref<AppRunningEvent> quiet = ManagedNew<AppRunningEvent>(90, 0, 0);
    // The arguments are duration, counter and user actions, while the JSON has them in the reverse
    // order. The three different numbers would show a swap; the quiet event shows that zero counts
    // are left out.
    Ref<AppRunningEvent> busy = ManagedNew<AppRunningEvent>(5, 2, 7);
    Ref<AppStartEvent> start = ManagedNew<AppStartEvent>();
    Ref<DeviceInfoEvent> device = ManagedNew<DeviceInfoEvent>();
    // Mode 0 has no text, so this passes null, and no install mode appears in the expected JSON.
    // The debug flag, by contrast, is written even when it is false.
    device->SetAppInstallMode(BasePlatformWrapper::InstallModeText(0));
    device->SetAppVersion(Str(""));
    device->SetDebugBuild(false);

    struct Case
    {
        Ref<AnalyticsEvent> event;
        const char* name;
        int32_t type;
        // The text that must follow the time, down to the closing brace, so an additional or
        // reordered member fails the test.
        const char* rest;
    } cases[] = {
        {custom, "custom", 0, ",\"name\":\"hole\",\"custom_params\":{\"par\":3}}"},
        {quiet, "appRunning", 0, ",\"duration\":90}"},
        {busy, "appRunning", 0, ",\"user_actions\":7,\"counter\":2,\"duration\":5}"},
        {start, "appStart", 1, "}"},
        {device, "deviceInfo", 2, ",\"debug_build\":false}"},
    };
    for (const Case& c : cases)
    {
        const std::string json = Cpp(c.event->ToJson());
        // The time changes from run to run, so the JSON is checked in three parts: this fixed
        // head, the digits of the time as a number no earlier than the allowance, and the fixed
        // rest.
        const std::string head = std::string("{\"type\":\"") + c.name + "\",\"t\":";
        ASSERT_EQ(json.rfind(head, 0), 0u) << json;
        const size_t timeEnd = json.find_first_not_of("0123456789", head.size());
        const int64_t time = std::stoll(json.substr(head.size(), timeEnd - head.size()));
        EXPECT_GE(time, before - 1000) << json;
        EXPECT_EQ(json.substr(timeEnd), c.rest);
        EXPECT_EQ(c.event->get_type(), c.type) << json;
    }
}

TEST_F(AnalyticsTest, ACustomEventWrittenStraightOutHasItsRecordsBytes)
{
    // WriteJson builds the event's text without a record, and it has to match what the record
    // itself writes. The clock is held still because both texts contain the time and would differ
    // if a millisecond passed between them.
    AnalyticsEvent::s_Clock = [] { return int64_t(1700000000123); };
    // Makes strings from UTF-16 units, so a case can hold text that is not valid Unicode. The
    // length is counted up to the terminating zero unit.
    auto text = [](const char16_t* units) {
        return Ref<ManagedObject>(ManagedStringNewUTF16(units, int32_t(std::char_traits<char16_t>::length(units))));
    };
    // ManagedBox is given an address and a class, so each variable has the exact width of the
    // class it is boxed as: float, 64-bit unsigned and a 16-bit character.
    const float single = 0.1f;
    const uint64_t huge = 18446744073709551615ull;
    const char16_t letter = u'\u00e9';
    Ref<JsonObject> nested = ManagedNew<JsonObject>();
    nested->set_Item(Str("inner"), Json::BoxDouble(-0.0));
    // A false, a null and a nested object with a negative zero: the list checks that both ways of
    // writing go down into containers alike.
    Ref<JsonList> list = ManagedNew<JsonList>();
    list->Add(Json::BoxBool(false));
    list->Add(nullptr);
    list->Add(Ref<ManagedObject>(nested.Get()));
    // 300 characters of three UTF-8 bytes each, 900 bytes in all, so the text is long in both
    // encodings.
    const std::u16string longText(300, u'\u4e2d');
    // Covers escapes, numbers of several widths, NaN, null, a surrogate pair and a lone surrogate.
    // The literal for "lone" is split in two because a hex escape takes every hex digit that
    // follows, and the b is one.
    const struct
    {
        const char* key;
        Ref<ManagedObject> value;
    } values[] = {
        {"stage", Str("Stage \"7\"\\\n\t")},
        {"coins", Json::BoxLong(-42)},
        {"seconds", Json::BoxDouble(12.25)},
        {"nan", Json::BoxDouble(std::numeric_limits<double>::quiet_NaN())},
        {"single", ManagedBox(ManagedCorlib().single, &single)},
        {"huge", ManagedBox(ManagedCorlib().uint64, &huge)},
        {"letter", ManagedBox(ManagedCorlib().charClass, &letter)},
        {"flag", Json::BoxBool(true)},
        {"empty", Str("")},
        {"none", nullptr},
        {"accents", text(u"caf\u00e9 \U0001F600")},
        {"lone", text(u"a\xD800" u"b")},
        {"long", text(longText.c_str())},
        {"list", Ref<ManagedObject>(list.Get())},
    };
    // The first two cases are null parameters and an empty dictionary, which may be written
    // differently from each other; the test asks only that both ways of writing agree.
    std::vector<Ref<JsonObject>> cases = {nullptr, ManagedNew<JsonObject>()};
    for (const auto& v : values)
    {
        // One value by itself lets a failure point to its type; the dictionary with all of them,
        // added afterwards, checks the separators between members.
        Ref<JsonObject> one = ManagedNew<JsonObject>();
        one->set_Item(Str(v.key), v.value);
        cases.push_back(one);
    }
    Ref<JsonObject> all = ManagedNew<JsonObject>();
    for (const auto& v : values)
        all->set_Item(Str(v.key), v.value);
    cases.push_back(all);
    // Every case runs with a plain name and with one that ends in a lone low surrogate, since the
    // name takes the same route through escaping as the values.
    for (const Ref<JsonObject>& parameters : cases)
        for (const Ref<ManagedString>& name : {Str("GameOver"), Ref<ManagedString>(ManagedStringNewUTF16(u"\u00e9\xDC00", 2))})
        {
            Ref<CustomEvent> record = ManagedNew<CustomEvent>(name);
            record->AddParams(parameters);
            const Ref<ManagedString> expected = record->ToJson();
            const Ref<ManagedString> written = CustomEvent::WriteJson(name, parameters, AnalyticsEvent::NowMilliseconds());
            ASSERT_TRUE(written);
            // The managed strings are compared directly. Their C++ conversions serve only for the
            // message, as converting a lone surrogate could hide a difference.
            EXPECT_TRUE(ManagedStringEquals(written.Get(), expected.Get())) << Cpp(written) << " against " << Cpp(expected);
        }
    // The clock is static, so the fixed time would otherwise reach later tests.
    AnalyticsEvent::s_Clock = nullptr;
}

TEST_F(AnalyticsTest, AWriterOpenedInsideAnotherKeepsTheOuterText)
{
    Json::TextWriter outer;
    outer.Raw().StartArray();
    outer.Value(Str("before").Get());
    // A value's ToString that writes JSON itself opens a writer while this one is alive.
    EXPECT_EQ(Json::Serialize(Json::BoxLong(5)), "5");
    // The 7 must land after "before" in the outer array: the inner Serialize may neither clear the
    // outer text nor leave its own 5 in it.
    outer.Value(Json::BoxLong(7).Get());
    outer.Raw().EndArray();
    EXPECT_EQ(std::string(outer.Data(), outer.Size()), "[\"before\",7]");
    // The outer writer is still alive here and has been read through Data, so a further Serialize
    // has to start from an empty text all the same.
    EXPECT_EQ(Json::Serialize(Str("after")), "\"after\"");
}

TEST_F(AnalyticsTest, OnlyPlainValuesAreSupportedParameters)
{
    const int32_t number = 4;
    const uint16_t small = 2;
    const char16_t letter = u'x';
    EXPECT_TRUE(Utils::IsSupportedValue(ManagedBox(ManagedCorlib().int32, &number)));
    EXPECT_TRUE(Utils::IsSupportedValue(ManagedBox(ManagedCorlib().uint16, &small)));
    EXPECT_TRUE(Utils::IsSupportedValue(ManagedBox(ManagedCorlib().charClass, &letter)));
    EXPECT_TRUE(Utils::IsSupportedValue(Json::BoxDouble(1.5)));
    EXPECT_TRUE(Utils::IsSupportedValue(Json::BoxBool(true)));
    EXPECT_TRUE(Utils::IsSupportedValue(Str("s")));
    EXPECT_FALSE(Utils::IsSupportedValue(ManagedNew<JsonObject>()));
    EXPECT_FALSE(Utils::IsSupportedValue(ManagedNew<JsonList>()));
    const AnalyticsResult result = AnalyticsResult::Ok;
    // A boxed enum is refused although it holds an integer: it has a class of its own, not that of
    // a plain number.
    EXPECT_FALSE(Utils::IsSupportedValue(ManagedBox(ManagedClassOfValue<AnalyticsResult>(), &result)));
    EXPECT_FALSE(Utils::IsSupportedValue(nullptr));
}

TEST_F(AnalyticsTest, InstallModesOneToFiveHaveTextsAndTheRandomNumberIsNeverNegative)
{
    EXPECT_FALSE(BasePlatformWrapper::InstallModeText(0));
    EXPECT_FALSE(BasePlatformWrapper::InstallModeText(6));
    for (int mode = 1; mode <= 5; ++mode)
        EXPECT_TRUE(BasePlatformWrapper::InstallModeText(mode)) << mode;
    Ref<BasePlatformWrapper> platform = PlatformWrapper::GetPlatformWrapper();
    bool differ = false;
    // Any one of the 64 later numbers that differs from the first is enough, so an occasional
    // repeat does not fail the test.
    const int64_t first = platform->get_randomNumber();
    for (int i = 0; i < 64; ++i)
    {
        const int64_t next = platform->get_randomNumber();
        EXPECT_GE(next, 0);
        differ |= next != first;
    }
    EXPECT_TRUE(differ);
}

TEST_F(AnalyticsTest, TheObserverForwardsMessagesToItsListener)
{
    ObserverListener::s_Calls.clear();
    Ref<ObserverListener> listener = ManagedNew<ObserverListener>();
    Ref<GameObserver> observer = GameObserver::CreateComponent(PlatformWrapper::GetPlatformWrapper(), listener);
    ASSERT_TRUE(observer);
    Track(*PPtrToObject(observer->m_GameObject->GetInstanceID()));
    // One engine message with a flag becomes two listener calls: true gives pause, false gives
    // resume.
    observer->OnApplicationPause(true);
    observer->OnApplicationPause(false);
    observer->OnLevelWasLoaded(3);
    observer->OnApplicationQuit();
    // An Update without input must add no "action," to the text compared next.
    observer->Update();  // no touch, no press
    EXPECT_EQ(ObserverListener::s_Calls, "pause,resume,level3,quit,");

    // Without a listener the message is dropped quietly: no crash, and the recorded text stays as
    // it was.
    observer->m_Listener = nullptr;
    observer->OnApplicationQuit();
    EXPECT_EQ(ObserverListener::s_Calls, "pause,resume,level3,quit,");
}

TEST_F(AnalyticsTest, TheCloudAdapterForwardsToTheScriptService)
{
    namespace CWS = VeltoEngine::CloudWebService;
    char pattern[] = "/tmp/velto-web-analytics-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    // Set and created before Initialize below, so that the handler keeps its files in this test's
    // folder.
    CWS::CloudServiceHandler::s_PersistentPathOverride = std::string(pattern) + "/store";
    std::filesystem::create_directories(CWS::CloudServiceHandler::s_PersistentPathOverride);

    Ref<AnalyticsCloudService> cloud = ManagedNew<AnalyticsCloudService>();
    // One handler for the player's life: an earlier test may have started it.
    cloud->Initialize(Str("project"));
    EXPECT_TRUE(cloud->SaveFile(Str("values"), Str("{\"k\":5}")));
    EXPECT_EQ(Cpp(cloud->RestoreFile(Str("values"))), "{\"k\":5}");

    // A download goes to the native handler with its headers; so does one with a null method
    // name and no dictionary.
    CWS::CloudServiceHandler* handler = CWS::GetCloudWebServicesManager().GetCloudServiceHandler(1);
    ASSERT_NE(handler, nullptr);
    // The handler is shared between tests and may already have downloads waiting, so the test
    // compares the growth and not the total.
    const size_t before = handler->GetPendingDownloadCount();
    Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
    headers->set_Item(Str("If-None-Match"), Str("tag"));
    EXPECT_TRUE(cloud->SaveFileFromServer(Str("config"), Str("http://127.0.0.1:1/config"), headers, nullptr));
    // Called on the inner service directly, because the adapter's own method takes fewer arguments
    // and could not pass these nulls on. Both downloads count as pending, hence the 2.
    EXPECT_TRUE(cloud->m_CloudService->SaveFileFromServer(Str("f"), Str("http://127.0.0.1:1/f"), nullptr, nullptr, nullptr));
    EXPECT_EQ(handler->GetPendingDownloadCount(), before + 2);
    Ref<Cloud::Service::CloudServiceConfig> config = ManagedNew<Cloud::Service::CloudServiceConfig>();
    config->m_EventsEndPoint = Str("http://127.0.0.1:1/events");
    EXPECT_TRUE(cloud->StartEventDispatcher(config, headers));
    EXPECT_TRUE(cloud->StopEventDispatcher());

    // The handler stops before its path is cleared and its folder deleted, so it is not left
    // working in a folder that is gone.
    handler->Shutdown();
    CWS::CloudServiceHandler::s_PersistentPathOverride.clear();
    std::filesystem::remove_all(pattern);
}
}
