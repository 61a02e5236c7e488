// The session values' file and typed reads, the configuration's defaults and downloaded file,
// and the session header.
#include "ScriptApi/Analytics/AnalyticsSession.h"

#include <filesystem>
#include <stdlib.h>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
using namespace VeltoEngine::Analytics;

namespace
{
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
// A null reference comes out as "<null>", so an expectation can tell a missing string from an
// empty one and a failure message can still print it.
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

// Gives a test its own temporary folder, with the cloud handler's files under "store" in it, and
// an adapter already initialized for reading and writing them. The handler, the path override and
// the default upload address outlive a test, so TearDown puts them back.
class AnalyticsSessionTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-web-session-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        // The override comes before Initialize, so that the handler starts with this test's folder
        // and not with the player's own data path.
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride = m_Folder + "/store";
        std::filesystem::create_directories(m_Folder + "/store");
        m_Cloud = ManagedNew<AnalyticsCloudService>();
        m_Cloud->Initialize(Str("project"));
    }
    void TearDown() override
    {
        // One handler for the player's life: the next test starts it again in its own folder.
        VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->Shutdown();
        // The handler is shut down first; only then are its path and its folder taken away.
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride.clear();
        std::filesystem::remove_all(m_Folder);
        // One test sets this static address; clearing it keeps the value out of the tests that
        // follow.
        SessionConfig::s_DefaultUploadUrl = nullptr;
        ScriptApiTest::TearDown();
    }
    std::string m_Folder;
    Ref<AnalyticsCloudService> m_Cloud;
};

TEST_F(AnalyticsSessionTest, AnUnchangedValueIsNotWrittenAgain)
{
    Ref<SessionValues> values = ManagedNew<SessionValues>(m_Cloud, Str("values"));
    values->SetValue(Str("k"), Json::BoxLong(5), true);
    values->SetValue(Str("k"), Json::BoxLong(5), true);
    EXPECT_EQ(values->m_Saves, 1);
    // The last argument asks for a save. With false the 6 stays in memory, so the count is still 1
    // and the file still reads 5.
    values->SetValue(Str("k"), Json::BoxLong(6), false);
    EXPECT_EQ(values->m_Saves, 1);
    EXPECT_EQ(Cpp(m_Cloud->RestoreFile(Str("values"))), "{\"k\":5}");

    // The batch is compared with the values in memory, not with the file: k is already 6 there, so
    // nothing is written although the file still holds 5.
    Ref<JsonObject> batch = ManagedNew<JsonObject>();
    batch->set_Item(Str("k"), Json::BoxLong(6));
    values->SetValues(batch, true);
    EXPECT_EQ(values->m_Saves, 1) << "every entry already held its value";
    // One new key is enough to make the batch count as changed. The save then writes the whole
    // store, which is how the 6 held back earlier reaches the file too.
    batch->set_Item(Str("s"), Str("x"));
    values->SetValues(batch, true);
    EXPECT_EQ(values->m_Saves, 2);

    // A second object on the same file name shares no memory with the first, so what it reads must
    // have come through the file.
    Ref<SessionValues> again = ManagedNew<SessionValues>(m_Cloud, Str("values"));
    EXPECT_EQ(again->GetLong(Str("k"), 0), 6);
    EXPECT_EQ(Cpp(again->GetString(Str("s"), nullptr)), "x");
}

TEST_F(AnalyticsSessionTest, TypedReadsTakeOnlyTheExactType)
{
    ASSERT_TRUE(m_Cloud->SaveFile(Str("stored"), Str("{\"k\":5,\"d\":1.5,\"b\":true,\"s\":\"t\",\"l\":[\"a\",\"b\"],"
                                                   "\"mixed\":[\"a\",1],\"n\":[1,2],\"c\":{\"x\":1}}")));
    Ref<SessionValues> values = ManagedNew<SessionValues>(m_Cloud, Str("stored"));
    EXPECT_EQ(values->GetLong(Str("k"), -1), 5);
    // Whole numbers in the file are read as 64-bit values. A 32-bit read does not narrow the 5 but
    // gives back the caller's default, here -1.
    EXPECT_EQ(values->GetInt(Str("k"), -1), -1);
    EXPECT_EQ(values->GetLong(Str("d"), -1), -1);
    EXPECT_TRUE(values->GetBool(Str("b"), false));
    EXPECT_FALSE(values->GetBool(Str("s"), false));
    EXPECT_EQ(Cpp(values->GetString(Str("k"), Str("def"))), "def");
    Ref<StringList> list = values->GetStringList(Str("l"), nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ(Cpp((*list)[1]), "b");
    // A single element that is not a string refuses the whole list; the strings beside it are not
    // returned.
    EXPECT_FALSE(values->GetStringList(Str("mixed"), nullptr));
    EXPECT_FALSE(values->GetIntArray(Str("n"), nullptr)) << "the file's numbers are 64-bit";
    EXPECT_EQ(values->GetChild(Str("c"))->GetLong(Str("x"), 0), 1);
    EXPECT_FALSE(values->GetChild(Str("s")));
    // A null key is answered with the default, like a key that is missing.
    EXPECT_EQ(values->GetLong(nullptr, 3), 3);

    // A file that is not one JSON object reads as an empty store.
    for (const char* text : {"", "[1]", "{\"k\":", "5"})
    {
        m_Cloud->SaveFile(Str("broken"), Str(text));
        EXPECT_EQ(ManagedNew<SessionValues>(m_Cloud, Str("broken"))->m_Values->get_Count(), 0) << text;
    }
    EXPECT_EQ(ManagedNew<SessionValues>(m_Cloud, Str("absent"))->m_Values->get_Count(), 0);
}

TEST_F(AnalyticsSessionTest, TheDownloadedConfigurationReplacesTheDefaults)
{
    SessionConfig::s_DefaultUploadUrl = Str("http://127.0.0.1:9/events");
    Ref<SessionConfig> config = ManagedNew<SessionConfig>(PlatformWrapper::GetPlatformWrapper());
    EXPECT_TRUE(config->get_enabled());
    // The timeout is kept in milliseconds: 1800000 is 30 minutes. The downloaded file gives
    // seconds, so its 60 reads back below as 60000.
    EXPECT_EQ(config->get_sessionTimeout(), 1800000);
    EXPECT_EQ(config->get_retrySchedule()->get_Length(), 6);

    EXPECT_TRUE(config->ApplyConfigJson(Str(
        "{\"config\":{\"events_url\":\"http://127.0.0.1:9/v2/events\",\"limits\":{\"appid_max_length\":40,\"event_name_max_length\":20},"
        "\"session\":{\"timeout_sec\":60,\"retry_sec\":[2,4],\"upload\":{\"events_per_block\":7,\"events_per_request\":8,"
        "\"block_age_sec\":9}},\"events\":{\"custom\":{\"per_hour\":50,\"max_params\":4,\"max_params_size\":99}}}}")));
    EXPECT_EQ(Cpp(config->get_uploadUrl()), "http://127.0.0.1:9/v2/events");
    EXPECT_EQ(config->get_identifierLength(), 40);
    EXPECT_EQ(config->get_eventNameLength(), 20);
    EXPECT_EQ(config->get_sessionTimeout(), 60000);
    // The downloaded schedule takes the place of the default one and is not merged with it: six
    // entries become two.
    EXPECT_EQ(config->get_retrySchedule()->get_Length(), 2);
    EXPECT_EQ((*config->get_retrySchedule())[1], 4);
    EXPECT_EQ(config->get_eventsPerBlock(), 7);
    EXPECT_EQ(config->get_eventsPerRequest(), 8);
    EXPECT_EQ(config->get_blockAge(), 9);
    EXPECT_EQ(config->get_eventsPerHour(), 50);
    EXPECT_EQ(config->get_parametersPerEvent(), 4);
    EXPECT_EQ(config->get_parameterSize(), 99);

    // A timeout of 0 keeps the current one; another host is refused; numbers past 32 bits stay out.
    TestConsoleCapture console;
    // 4294967296 is 2^32, which would become 0 if cut to 32 bits; the earlier 7 stays instead. The
    // call still returns true, since an unusable member is skipped by itself and does not refuse
    // the file.
    EXPECT_TRUE(config->ApplyConfigJson(Str("{\"config\":{\"events_url\":\"http://elsewhere.example/events\","
                                            "\"session\":{\"timeout_sec\":0,\"upload\":{\"events_per_block\":4294967296}}}}")));
    EXPECT_EQ(config->get_sessionTimeout(), 60000);
    EXPECT_EQ(Cpp(config->get_uploadUrl()), "http://127.0.0.1:9/v2/events");
    EXPECT_TRUE(console.Contains("is not on the configured service"));
    EXPECT_EQ(config->get_eventsPerBlock(), 7);

    // Text that is not a JSON object returns false and leaves the values of the earlier files in
    // place, as the 50 events per hour show.
    for (const char* bad : {"", "{", "[]"})
        EXPECT_FALSE(config->ApplyConfigJson(Str(bad))) << bad;
    EXPECT_FALSE(config->ApplyConfigJson(nullptr));
    EXPECT_EQ(config->get_eventsPerHour(), 50);
}

TEST_F(AnalyticsSessionTest, APlatformListWithoutThisPlatformOnlySwitchesAnalyticsOff)
{
    Ref<SessionConfig> config = ManagedNew<SessionConfig>(PlatformWrapper::GetPlatformWrapper());
    // The name is asked of the wrapper, so the test holds on whichever platform it runs.
    const std::string platform = Cpp(PlatformWrapper::GetPlatformWrapper()->get_platformName());
    EXPECT_TRUE(config->ApplyConfigJson(Str(("{\"config\":{\"platforms\":[\"Other\",\"" + platform + "\"]}}").c_str())));
    EXPECT_TRUE(config->get_enabled());
    EXPECT_TRUE(config->ApplyConfigJson(Str("{\"config\":{\"platforms\":[\"Other\"]}}")));
    EXPECT_FALSE(config->get_enabled());
    // The other values are still the defaults: being left out of the list changes the enabled flag
    // alone.
    EXPECT_EQ(config->get_eventsPerHour(), 100);
    EXPECT_EQ(config->get_sessionTimeout(), 1800000);
}

TEST_F(AnalyticsSessionTest, TheSessionHeaderHasFiveMembersUnlessDebugging)
{
    Ref<SessionInfo> info = ManagedNew<SessionInfo>(Str("app"), Str("user"), Str("IPhonePlayer"));
    info->m_SessionId = 42;
    // The version is read at run time and only its prefix is fixed, so a new version needs no
    // change here.
    const std::string version = Cpp(VeltoAnalyticsVersion::Get());
    EXPECT_EQ(version.rfind("analytics-", 0), 0u);
    EXPECT_EQ(Cpp(info->ToJson()),
              "{\"appid\":\"app\",\"userid\":\"user\",\"sessionid\":42,\"platform\":\"IPhonePlayer\",\"sdk_ver\":\"" + version + "\"}");
    // The debug member is left out while the flag is false and comes last when it is true, so the
    // five members before it keep their places.
    info->m_DebugDevice = true;
    EXPECT_NE(Cpp(info->ToJson()).find(",\"debug_device\":true}"), std::string::npos);
}
}
