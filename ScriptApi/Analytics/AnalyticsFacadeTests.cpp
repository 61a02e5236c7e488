// The analytics session over a set clock: custom events' limits and hourly quota, pauses that
// resume or renew the session, running time before level events, and the facade without a session.
#include "ScriptApi/Analytics/AnalyticsSession.h"

#include <filesystem>
#include <stdlib.h>

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Cloud/CloudTestSupport.h"
#include "Runtime/Cloud/CloudWebServicesManager.h"
#include "ScriptApi/Application/Application.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine;
namespace VA = VeltoEngine::Analytics;
using VA::AnalyticsResult;

namespace
{
Ref<ManagedString> Str(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }

int64_t s_Now = 0;
struct Queued
{
    std::string json;
    int32_t flags;
};
std::vector<Queued> s_Queued;

class AnalyticsFacadeTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        char pattern[] = "/tmp/velto-web-facade-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        m_Folder = pattern;
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride = m_Folder + "/store";
        std::filesystem::create_directories(m_Folder + "/store");
        s_Now = 1800000000000;
        VA::AnalyticsEvent::s_Clock = [] { return s_Now; };
        s_Queued.clear();
        VA::AnalyticsCloudService::s_OnQueued = [](const Ref<ManagedString>& json, int32_t flags) {
            s_Queued.push_back({Cpp(json), flags});
        };
        m_Platform = VA::PlatformWrapper::GetPlatformWrapper();
        m_Session = ManagedNew<VA::SessionImpl>(m_Platform);
    }
    void TearDown() override
    {
        // The cloud handler lives as long as the process: leave it stopped for the next test.
        m_Session->OnAppQuit();
        VA::AnalyticsEvent::s_Clock = nullptr;
        VA::AnalyticsCloudService::s_OnQueued = nullptr;
        Application::s_AdvertisingIdentifierCallback = nullptr;
        VA::SessionImpl::s_ConfigUrlPrefix = nullptr;
        VA::SessionConfig::s_DefaultUploadUrl = nullptr;
        // One handler for the player's life: the next test starts it again in its own folder.
        VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1)->Shutdown();
        VeltoEngine::CloudWebService::CloudServiceHandler::s_PersistentPathOverride.clear();
        std::filesystem::remove_all(m_Folder);
        ScriptApiTest::TearDown();
    }
    AnalyticsResult Start() { return m_Session->StartSession(Str("project"), ManagedNew<VA::AnalyticsCloudService>()); }
    Ref<VA::JsonObject> Params(int count, size_t valueLength = 1)
    {
        Ref<VA::JsonObject> parameters = ManagedNew<VA::JsonObject>();
        for (int i = 0; i < count; ++i)
            parameters->set_Item(Str("k" + std::to_string(i)), Str(std::string(valueLength, 'v')));
        return parameters;
    }
    std::vector<std::string> NamesSince(size_t first)
    {
        std::vector<std::string> names;
        for (size_t i = first; i < s_Queued.size(); ++i)
        {
            const std::string& json = s_Queued[i].json;
            const size_t start = json.find(":\"") + 2;
            names.push_back(json.substr(start, json.find('"', start) - start));
        }
        return names;
    }

    std::string m_Folder;
    Ref<VA::BasePlatformWrapper> m_Platform;
    Ref<VA::SessionImpl> m_Session;
};

TEST_F(AnalyticsFacadeTest, WithoutASessionEveryCallGivesNotInitialized)
{
    VA::Analytics::s_Session = nullptr;
    EXPECT_EQ(VA::Analytics::CustomEvent(Str("x"), nullptr), AnalyticsResult::NotInitialized);
    EXPECT_EQ(m_Session->CustomEvent(Str("x"), nullptr), AnalyticsResult::NotInitialized);
    EXPECT_EQ(m_Session->StartSession(Str(""), nullptr), AnalyticsResult::InvalidData);
}

TEST_F(AnalyticsFacadeTest, CustomEventLimits)
{
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    Ref<VA::JsonObject> nested = Params(1);
    nested->set_Item(Str("inner"), ManagedNew<VA::JsonObject>());
    // 5 keys of 2 characters and values of 98 and one more: 501.
    Ref<VA::JsonObject> large = Params(5, 98);
    large->set_Item(Str("k4"), Str(std::string(99, 'v')));
    struct Case
    {
        Ref<VA::JsonObject> parameters;
        AnalyticsResult result;
    } cases[] = {
        {Params(10), AnalyticsResult::Ok},
        {Params(11), AnalyticsResult::TooManyItems},
        {Params(5, 98), AnalyticsResult::Ok},
        {large, AnalyticsResult::SizeLimitReached},
        {nested, AnalyticsResult::InvalidData},
        {nullptr, AnalyticsResult::Ok},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Session->CustomEvent(Str("e"), c.parameters), c.result);
    EXPECT_EQ(m_Session->CustomEvent(Str(""), nullptr), AnalyticsResult::InvalidData);
    EXPECT_EQ(m_Session->CustomEvent(Str(std::string(101, 'n')), nullptr), AnalyticsResult::SizeLimitReached);
    const std::string& last = s_Queued.back().json;
    EXPECT_EQ(last.rfind("{\"type\":\"custom\",\"t\":1800000000000,\"name\":\"e\"", 0), 0u) << last;
}

TEST_F(AnalyticsFacadeTest, TheHourlyQuotaRestartsAnHourAfterItsWindowBegan)
{
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(m_Session->CustomEvent(Str("e"), nullptr), AnalyticsResult::Ok) << i;
    EXPECT_EQ(m_Session->CustomEvent(Str("e"), nullptr), AnalyticsResult::TooManyRequests);
    s_Now += 3599999;
    EXPECT_EQ(m_Session->CustomEvent(Str("e"), nullptr), AnalyticsResult::TooManyRequests);
    s_Now += 1;
    EXPECT_EQ(m_Session->CustomEvent(Str("e"), nullptr), AnalyticsResult::Ok);
    EXPECT_EQ(m_Session->m_Values->GetLong(Str("quota_count"), 0), 1);
}

TEST_F(AnalyticsFacadeTest, AShortPauseResumesTheSessionAndALongOneStartsAnother)
{
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    EXPECT_EQ(NamesSince(0).front(), "appStart");
    EXPECT_EQ(s_Queued.front().flags, 1);
    const int64_t first = m_Session->m_SessionInfo->m_SessionId;
    EXPECT_GT(first, 0);

    m_Session->OnAppPause();
    s_Now += 29 * 60000;
    size_t mark = s_Queued.size();
    m_Session->OnAppResume();
    EXPECT_EQ(m_Session->m_SessionInfo->m_SessionId, first);
    for (const std::string& name : NamesSince(mark))
        EXPECT_NE(name, "appStart");

    m_Session->OnAppPause();
    s_Now += 31 * 60000;
    mark = s_Queued.size();
    m_Session->OnAppResume();
    EXPECT_NE(m_Session->m_SessionInfo->m_SessionId, first);
    ASSERT_FALSE(NamesSince(mark).empty());
    EXPECT_EQ(NamesSince(mark).front(), "appStart");
    EXPECT_EQ(s_Queued[mark].flags, 1);

    m_Session->OnAppQuit();
    EXPECT_EQ(m_Session->m_State, VA::SessionImpl::kNotStarted);
    EXPECT_EQ(m_Session->CustomEvent(Str("e"), nullptr), AnalyticsResult::NotInitialized);
}

TEST_F(AnalyticsFacadeTest, ALevelLoadReportsTheRunningTimeBeforeItsEvent)
{
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    s_Now += 10000;
    m_Session->OnLevelWasLoaded(1);
    const int64_t before = m_Session->m_RunningSeconds;
    s_Now += 90000;
    m_Session->OnUserAction();
    const size_t mark = s_Queued.size();
    m_Session->OnLevelWasLoaded(2);
    EXPECT_EQ(m_Session->m_RunningSeconds, before + 90);
    ASSERT_EQ(NamesSince(mark), (std::vector<std::string>{"appRunning", "custom"}));
    EXPECT_NE(s_Queued[mark].json.find("\"user_actions\":1"), std::string::npos) << s_Queued[mark].json;
    EXPECT_NE(s_Queued[mark].json.find("\"duration\":" + std::to_string(before + 90)), std::string::npos);
    EXPECT_NE(s_Queued[mark + 1].json.find("\"name\":\"levelLoaded\",\"custom_params\":{\"level\":2"), std::string::npos);
}

TEST_F(AnalyticsFacadeTest, TheAdvertisingIdentifierCallbackReachesTheSession)
{
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    m_Session->AttachAdvertisingIdentifierHandler();
    Ref<System::Delegate> callback(Application::s_AdvertisingIdentifierCallback.Get());
    ASSERT_TRUE(callback);
    size_t mark = s_Queued.size();
    ManagedDelegateCall(callback, Str("ads-1"), true, Str(""));
    ASSERT_EQ(NamesSince(mark), (std::vector<std::string>{"deviceInfo"}));
    EXPECT_NE(s_Queued[mark].json.find("\"adsid\":\"ads-1\""), std::string::npos) << s_Queued[mark].json;
    EXPECT_NE(s_Queued[mark].json.find("\"changed\":[\"adsid\"]"), std::string::npos) << s_Queued[mark].json;
    // The same identifier again sends nothing.
    mark = s_Queued.size();
    ManagedDelegateCall(callback, Str("ads-1"), false, Str(""));
    EXPECT_EQ(s_Queued.size(), mark);
}

// The configuration download goes through the native handler, which calls the completion back by
// its method's name on a later frame; only then is the upload configured.
TEST_F(AnalyticsFacadeTest, TheDispatcherStartsWhenTheConfigurationDownloadCallsBack)
{
    VA::SessionImpl::s_ConfigUrlPrefix = Str("http://127.0.0.1:1/config/");
    VA::SessionConfig::s_DefaultUploadUrl = Str("http://127.0.0.1:1/events");
    m_Session = ManagedNew<VA::SessionImpl>(m_Platform);
    ASSERT_EQ(Start(), AnalyticsResult::Ok);
    EXPECT_FALSE(m_Session->m_UploadConfig) << "not inside the start";
    auto* handler = VeltoEngine::CloudWebService::GetCloudWebServicesManager().GetCloudServiceHandler(1);
    const bool delivered = CloudTests::WaitFor([&] {
        handler->Update();
        return bool(m_Session->m_UploadConfig);
    });
    ASSERT_TRUE(delivered);
    EXPECT_EQ(Cpp(m_Session->m_UploadConfig->m_EventsEndPoint), "http://127.0.0.1:1/events");
    EXPECT_EQ(Cpp(m_Session->m_UploadConfig->m_SessionHeaderName), "header");
}

// Each part answers as its script interface: every interface method resolves to the class's own
// body (a name, parameter or result that differs would leave the abstract one).
TEST_F(AnalyticsFacadeTest, ThePartsImplementTheirScriptInterfaces)
{
    struct Case
    {
        Ref<ManagedObject> object;
        ManagedClass* interfaceClass;
        int methods;
    } cases[] = {
        {m_Session, ManagedClassOf<VA::IVeltoAnalyticsSession>(), 2},
        {m_Session, ManagedClassOf<VA::IGameObserverListener>(), 5},
        {ManagedNew<VA::VeltoAnalyticsNotSupportedSession>(), ManagedClassOf<VA::IVeltoAnalyticsSession>(), 2},
        {ManagedNew<VA::AnalyticsCloudService>(), ManagedClassOf<VA::ICloudService>(), 10},
        {m_Platform, ManagedClassOf<VA::IPlatformWrapper>(), 16},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.interfaceClass);
        SCOPED_TRACE(c.interfaceClass->m_Name.c_str());
        EXPECT_TRUE(ManagedObjectIsInstance(c.object.Get(), c.interfaceClass));
        ASSERT_EQ(int(c.interfaceClass->m_Methods.size()), c.methods);
        for (const ManagedMethod* method : c.interfaceClass->m_Methods)
        {
            const ManagedMethod* body = ManagedGetVirtualMethod(c.object.Get(), method);
            EXPECT_NE(body, method) << method->m_Name.c_str();
            EXPECT_EQ(body ? body->m_Class : nullptr, c.object->m_Class) << method->m_Name.c_str();
        }
    }
    EXPECT_FALSE(ManagedObjectIsInstance(m_Platform.Get(), ManagedClassOf<VA::IVeltoAnalyticsSession>()));
}
}
