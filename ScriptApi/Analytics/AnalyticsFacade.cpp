// Script API: the analytics session (start, resume, pause, quit, limits and quota, running time,
// device facts, the configuration download) and the Analytics facade.
#include <random>
#include <string>

#include "ScriptApi/Analytics/AnalyticsSession.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace Analytics
{
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudServiceConfig;
using CustomEventRecord = CustomEvent;

namespace
{
constexpr int64_t kHour = 3600000;
const char kValuesFile[] = "values";
const char kConfigFile[] = "config";
const char kLevelEvent[] = "levelLoaded";

Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
Ref<ManagedString> Str(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }
bool Empty(const Ref<ManagedString>& text) { return !text || text->m_Length == 0; }

std::string NewGuid()
{
    std::random_device device;
    std::mt19937_64 generator((uint64_t(device()) << 32) ^ device());
    const uint64_t a = generator(), b = generator();
    char text[37];
    snprintf(text, sizeof(text), "%08x-%04x-4%03x-%04x-%012llx", uint32_t(a >> 32), uint32_t(a >> 16) & 0xFFFF, uint32_t(a) & 0xFFF,
             (uint32_t(b >> 48) & 0x3FFF) | 0x8000, (unsigned long long)(b & 0xFFFFFFFFFFFFull));
    return text;
}

// The text a value counts with in the parameter size.
size_t TextLength(const Ref<ManagedObject>& value)
{
    if (!value)
        return 0;
    if (value->m_Class == ManagedCorlib().string)
        return size_t(static_cast<ManagedString*>(value.Get())->m_Length);
    return Json::SerializedLength(value);
}
}

SessionImpl::SessionImpl(Ref<BasePlatformWrapper> platformWrapper) : m_PlatformWrapper(platformWrapper) {}

void SessionImpl::QueueEvent(Ref<AnalyticsEvent> event)
{
    if (m_CloudService)
        m_CloudService->QueueEvent(event->ToJson(), CloudEventFlags(event->get_type()));
}

AnalyticsResult SessionImpl::StartSession(Ref<ManagedString> projectId, Ref<AnalyticsCloudService> cloudService)
{
    if (Empty(projectId))
        return AnalyticsResult::InvalidData;
    if (m_State == kRunning)
        return AnalyticsResult::Ok;
    m_CloudService = cloudService;
    m_ProjectId = projectId;
    if (m_CloudService)
        m_CloudService->Initialize(projectId);
    m_Values = ManagedNew<SessionValues>(m_CloudService, Str(kValuesFile));
    m_UserId = m_Values->GetString(Str("userid"), nullptr);
    if (Empty(m_UserId))
    {
        m_UserId = Str(NewGuid());
        m_Values->SetValue(Str("userid"), m_UserId, true);
    }
    m_Config = ManagedNew<SessionConfig>(m_PlatformWrapper);
    m_SessionInfo = ManagedNew<SessionInfo>(projectId, m_UserId, m_PlatformWrapper->get_platformName());
    ApplyCachedConfig();
    DownloadConfig();
    if (projectId->m_Length > m_Config->get_identifierLength())
        return AnalyticsResult::SizeLimitReached;
    m_State = kRunning;
    if (!Enabled())
        return AnalyticsResult::Ok;
    m_LastActive = m_Values->GetLong(Str("last_active"), 0);
    StartOrResume(Expired(AnalyticsEvent::NowMilliseconds()));
    OnLevelWasLoaded(m_PlatformWrapper->get_loadedLevel());
    return AnalyticsResult::Ok;
}

void SessionImpl::StoreCounters(bool save)
{
    Ref<JsonObject> counters = ManagedNew<JsonObject>();
    counters->set_Item(Str("running"), Json::BoxLong(m_RunningSeconds));
    counters->set_Item(Str("counter"), Json::BoxLong(m_SecondCounter));
    counters->set_Item(Str("actions"), Json::BoxLong(m_UserActions));
    m_Values->SetValues(counters, save);
}

void SessionImpl::StartOrResume(bool fresh)
{
    int64_t sessionId = fresh ? 0 : m_Values->GetLong(Str("sessionid"), 0);
    if (fresh)
    {
        m_RunningSeconds = m_SecondCounter = m_UserActions = 0;
        StoreCounters(true);
    }
    else
    {
        m_RunningSeconds = m_Values->GetLong(Str("running"), 0);
        m_SecondCounter = m_Values->GetLong(Str("counter"), 0);
        m_UserActions = m_Values->GetLong(Str("actions"), 0);
    }
    if (sessionId == 0)
    {
        sessionId = m_PlatformWrapper->get_randomNumber();
        m_Values->SetValue(Str("sessionid"), Json::BoxLong(sessionId), true);
    }
    m_SessionInfo->m_SessionId = sessionId;
    if (m_CloudService)
        m_CloudService->StartEventHandler(m_SessionInfo->ToJson(), m_Config->get_eventsPerBlock(), m_Config->get_blockAge());
    if (fresh)
        QueueEvent(ManagedNew<AppStartEvent>());
    SendDeviceInfoWhenChanged();
    m_LastActive = AnalyticsEvent::NowMilliseconds();
    Ref<JsonObject> stamp = ManagedNew<JsonObject>();
    stamp->set_Item(Str("last_active"), Json::BoxLong(m_LastActive));
    stamp->set_Item(Str("sessionid"), Json::BoxLong(sessionId));
    m_Values->SetValues(stamp, true);
}

bool SessionImpl::QuotaUsedUp(int32_t limit, int64_t now)
{
    // Every event asks: the keys are made once.
    if (!m_QuotaStartKey)
    {
        m_QuotaStartKey = Str("quota_start");
        m_QuotaCountKey = Str("quota_count");
    }
    const int64_t windowStart = m_Values->GetLong(m_QuotaStartKey, now - kHour);
    int64_t count = 1;
    if (now - windowStart >= kHour)
        m_Values->SetValue(m_QuotaStartKey, Json::BoxLong(now), false);
    else
    {
        count = m_Values->GetLong(m_QuotaCountKey, 0);
        if (count >= limit)
            return true;
        ++count;
    }
    m_Values->SetValue(m_QuotaCountKey, Json::BoxLong(count), false);
    return false;
}

AnalyticsResult SessionImpl::CustomEvent(Ref<ManagedString> name, Ref<JsonObject> parameters)
{
    if (m_State != kRunning)
        return AnalyticsResult::NotInitialized;
    if (Empty(name))
        return AnalyticsResult::InvalidData;
    if (name->m_Length > m_Config->get_eventNameLength())
        return AnalyticsResult::SizeLimitReached;
    if (!Enabled())
        return AnalyticsResult::AnalyticsDisabled;
    if (parameters)
    {
        if (parameters->get_Count() > m_Config->get_parametersPerEvent())
            return AnalyticsResult::TooManyItems;
        size_t size = 0;
        bool invalid = false;
        parameters->ForEach([&](const Ref<ManagedString>& key, const Ref<ManagedObject>& value) {
            if (invalid)
                return;
            if (value && !Utils::IsSupportedValue(value))
            {
                invalid = true;
                return;
            }
            size += size_t(key ? key->m_Length : 0) + TextLength(value);
        });
        if (invalid)
            return AnalyticsResult::InvalidData;
        if (size > size_t(m_Config->get_parameterSize()))
            return AnalyticsResult::SizeLimitReached;
    }
    // One clock reading serves the quota and the event's time.
    const int64_t now = AnalyticsEvent::NowMilliseconds();
    if (QuotaUsedUp(m_Config->get_eventsPerHour(), now))
        return AnalyticsResult::TooManyRequests;
    if (m_CloudService)
        m_CloudService->QueueEvent(CustomEventRecord::WriteJson(name, parameters, now), CloudEventFlags(0));
    return AnalyticsResult::Ok;
}

void SessionImpl::SendAppRunning(int64_t seconds)
{
    m_RunningSeconds += seconds;
    StoreCounters(true);
    QueueEvent(ManagedNew<AppRunningEvent>(m_RunningSeconds, int32_t(m_SecondCounter), int32_t(m_UserActions)));
    m_LastRunningReport = AnalyticsEvent::NowMilliseconds();
}

void SessionImpl::ReportRunningTime()
{
    const int64_t now = AnalyticsEvent::NowMilliseconds();
    const int64_t seconds = (now - (m_LastRunningReport > 0 ? m_LastRunningReport : m_LastActive)) / 1000;
    if (seconds > 0)
        SendAppRunning(seconds);
    m_LastActive = now;
    m_Values->SetValue(Str("last_active"), Json::BoxLong(now), true);
    StoreCounters(true);
}

void SessionImpl::OnAppPause()
{
    if (m_State != kRunning)
        return;
    m_State = kPaused;
    if (Enabled())
        ReportRunningTime();
    if (m_CloudService)
        m_CloudService->PauseEventHandler(true);
}

void SessionImpl::OnAppResume()
{
    if (m_State != kPaused || !Enabled())
        return;
    m_LastRunningReport = 0;
    m_State = kRunning;
    StartOrResume(Expired(AnalyticsEvent::NowMilliseconds()));
}

void SessionImpl::OnAppQuit()
{
    if (m_State == kNotStarted)
        return;
    if (m_State == kRunning)
        OnAppPause();
    m_State = kNotStarted;
    if (m_CloudService)
    {
        m_CloudService->StopEventHandler();
        m_CloudService->StopEventDispatcher();
    }
}

void SessionImpl::OnUserAction() { ++m_UserActions; }

void SessionImpl::OnLevelWasLoaded(int32_t level)
{
    if (m_State == kNotStarted || !Enabled())
        return;
    if (m_LastActive > 0)
    {
        const int64_t now = AnalyticsEvent::NowMilliseconds();
        const int64_t seconds = (now - (m_LastRunningReport > 0 ? m_LastRunningReport : m_LastActive)) / 1000;
        if (seconds > 0)
            SendAppRunning(seconds);
    }
    Ref<JsonObject> parameters = ManagedNew<JsonObject>();
    parameters->set_Item(Str("level"), Json::BoxLong(level));
    parameters->set_Item(Str("level_count"), Json::BoxLong(m_PlatformWrapper->get_levelCount()));
    parameters->set_Item(Str("level_name"), m_PlatformWrapper->get_loadedLevelName());
    Ref<CustomEventRecord> event = ManagedNew<CustomEventRecord>(Str(kLevelEvent));
    event->AddParams(parameters);
    QueueEvent(event);
}

void SessionImpl::SendDeviceInfoWhenChanged()
{
    struct Fact
    {
        const char* key;
        Ref<ManagedString> current;
    };
    const Fact texts[] = {
        {"app_ver", m_PlatformWrapper->get_appVersion()},
        {"os_ver", m_PlatformWrapper->get_operatingSystem()},
        {"sdk_ver", VeltoAnalyticsVersion::Get()},
    };
    const bool debugBuild = Debug::get_isDebugBuild();
    Ref<Json::JsonList> changed = ManagedNew<Json::JsonList>();
    for (const Fact& fact : texts)
    {
        Ref<ManagedString> stored = m_Values->GetString(Str(std::string("last_") + fact.key), nullptr);
        if (fact.current && (!stored || Cpp(stored) != Cpp(fact.current)))
            changed->Add(Str(fact.key));
    }
    if (m_Values->GetBool(Str("last_debug_build"), false) != debugBuild)
        changed->Add(Str("debug_build"));
    if (changed->get_Count() == 0)
        return;
    Ref<DeviceInfoEvent> event = ManagedNew<DeviceInfoEvent>();
    event->Add(Str("platform"), m_PlatformWrapper->get_platformName());
    event->SetDeviceModel(m_PlatformWrapper->get_deviceModel());
    event->Add(Str("deviceid"), m_PlatformWrapper->get_deviceUniqueIdentifier());
    event->SetOperatingSystem(m_PlatformWrapper->get_operatingSystem());
    event->SetAppEngineVersion(m_PlatformWrapper->get_engineVersion());
    event->SetProcessorType(m_PlatformWrapper->get_processorType());
    event->Add(Str("ram"), Str(std::to_string(m_PlatformWrapper->get_systemMemorySize())));
    event->SetAppVersion(m_PlatformWrapper->get_appVersion());
    event->SetBundleIdentifier(m_PlatformWrapper->get_appBundleIdentifier());
    event->SetAppInstallMode(m_PlatformWrapper->get_appInstallMode());
    event->SetDebugBuild(debugBuild);
    Ref<ManagedString> adsId = m_Values->GetString(Str("adsid"), nullptr);
    if (!Empty(adsId))
    {
        event->SetAdsId(adsId);
        event->SetAdsTracking(m_Values->GetBool(Str("ads_tracking"), true));
    }
    Ref<JsonObject> last = ManagedNew<JsonObject>();
    for (const Fact& fact : texts)
        if (fact.current)
            last->set_Item(Str(std::string("last_") + fact.key), fact.current);
    last->set_Item(Str("last_debug_build"), Json::BoxBool(debugBuild));
    m_Values->SetValues(last, true);
    event->SetChangedKeys(changed);
    QueueEvent(event);
}

AnalyticsResult SessionImpl::OnAdvertisingIdentifier(Ref<ManagedString> identifier, bool trackingEnabled, Ref<ManagedString>)
{
    if (m_State != kRunning)
        return AnalyticsResult::NotInitialized;
    if (Empty(identifier))
        return AnalyticsResult::InvalidData;
    if (!Enabled())
        return AnalyticsResult::AnalyticsDisabled;
    if (Cpp(m_Values->GetString(Str("adsid"), nullptr)) == Cpp(identifier))
        return AnalyticsResult::Ok;
    Ref<DeviceInfoEvent> event = ManagedNew<DeviceInfoEvent>();
    event->SetAdsId(identifier);
    event->SetAdsTracking(trackingEnabled);
    Ref<Json::JsonList> changed = ManagedNew<Json::JsonList>();
    changed->Add(Str("adsid"));
    event->SetChangedKeys(changed);
    QueueEvent(event);
    Ref<JsonObject> stored = ManagedNew<JsonObject>();
    stored->set_Item(Str("adsid"), identifier);
    stored->set_Item(Str("ads_tracking"), Json::BoxBool(trackingEnabled));
    m_Values->SetValues(stored, true);
    return AnalyticsResult::Ok;
}

void SessionImpl::AttachAdvertisingIdentifierHandler()
{
    const ManagedMethod* method = ManagedClassFindMethod(ManagedClassOf<SessionImpl>(), "AdvertisingIdentifierHandler", 3);
    Ref<ManagedObject> handler(ManagedDelegateCreate(ManagedClassOf<Application::AdvertisingIdentifierCallback>(), this, method));
    Application::s_AdvertisingIdentifierCallback = CastObject<Application::AdvertisingIdentifierCallback>(Ref<ManagedObject>(
        ManagedDelegateCombine(Application::s_AdvertisingIdentifierCallback.Get(), static_cast<System::Delegate*>(handler.Get()))));
}

void SessionImpl::AdvertisingIdentifierHandler(Ref<ManagedString> identifier, bool trackingEnabled, Ref<ManagedString> error)
{
    OnAdvertisingIdentifier(identifier, trackingEnabled, error);
}

void SessionImpl::ApplyCachedConfig()
{
    if (!m_CloudService)
        return;
    if (Ref<ManagedString> text = m_CloudService->RestoreFile(Str(kConfigFile)))
        m_Config->ApplyConfigJson(text);
}

void SessionImpl::DownloadConfig()
{
    const std::string prefix = Cpp(s_ConfigUrlPrefix);
    bool started = false;
    if (!prefix.empty() && m_CloudService)
    {
        Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
        if (!m_PlatformWrapper->get_isWebPlayer() && int32_t(Application::get_platform()) != 17)
        {
            headers->set_Item(Str("X-Platform"), m_PlatformWrapper->get_platformName());
            headers->set_Item(Str("X-Client-Version"), VeltoAnalyticsVersion::Get());
            headers->set_Item(Str("X-User-Id"), m_UserId);
            Ref<ManagedString> tag = m_Values->GetString(Str("config_etag"), nullptr);
            if (!Empty(tag))
                headers->set_Item(Str("If-None-Match"), tag);
        }
        Ref<ConfigDownloadCallback> callback = ManagedNew<ConfigDownloadCallback>();
        callback->m_Session = Ref<SessionImpl>(this);
        started = m_CloudService->SaveFileFromServer(Str(kConfigFile), Str(prefix + Cpp(m_ProjectId) + "/config.json"), headers,
                                                      callback);
    }
    // The dispatcher starts after every attempt, also one that could not be made.
    if (!started)
        OnConfigDownloaded(Str(kConfigFile), nullptr, false, 0);
}

bool SessionImpl::IsTestDevice()
{
    if (m_PlatformWrapper->get_isEditor() || Debug::get_isDebugBuild())
        return true;
    const std::string platform = Cpp(m_PlatformWrapper->get_platformName());
    std::string mode = Cpp(m_PlatformWrapper->get_appInstallMode());
    for (char& c : mode)
        c = char(tolower(static_cast<unsigned char>(c)));
    return (platform == "IPhonePlayer" || platform == "Android") && (mode == "developer" || mode == "adhoc");
}

void SessionImpl::OnConfigDownloaded(Ref<ManagedString>, Ref<ManagedString> entityTag, bool saved, int32_t)
{
    if (!Empty(entityTag))
        m_Values->SetValue(Str("config_etag"), entityTag, true);
    if (saved)
        ApplyCachedConfig();
    Ref<HeaderDictionary> headers = ManagedNew<HeaderDictionary>();
    if (IsTestDevice())
        headers->set_Item(Str("X-Debug-Device"), Str("1"));
    m_UploadConfig = ManagedNew<CloudServiceConfig>();
    m_UploadConfig->m_SessionHeaderName = Str("header");
    m_UploadConfig->m_EventsHeaderName = Str("events");
    m_UploadConfig->m_EventsEndPoint = m_Config->get_uploadUrl();
    m_UploadConfig->m_MaxNumberOfEventInGroup = m_Config->get_eventsPerRequest();
    m_UploadConfig->m_NetworkFailureRetryTimeoutInSec = m_Config->get_retrySchedule();
    // Without an upload address nothing is posted.
    if (m_CloudService && !Empty(m_UploadConfig->m_EventsEndPoint))
        m_CloudService->StartEventDispatcher(m_UploadConfig, headers);
}

void ConfigDownloadCallback::Invoke(Ref<ManagedString> fileName, Ref<ManagedString> entityTag, bool saved, int32_t status)
{
    if (m_Session)
        m_Session->OnConfigDownloaded(fileName, entityTag, saved, status);
}

bool Analytics::IsSupportedPlatform(int32_t platform)
{
    for (int32_t unsupported : {3, 5, 9, 10, 17, 24, 25, 26, 27})
        if (platform == unsupported)
            return false;
    return true;
}

Ref<ManagedObject> Analytics::GetOrCreateSession()
{
    if (!s_Session)
    {
        if (IsSupportedPlatform(int32_t(Application::get_platform())))
        {
            Ref<BasePlatformWrapper> platform = PlatformWrapper::GetPlatformWrapper();
            Ref<SessionImpl> session = ManagedNew<SessionImpl>(platform);
            session->AttachAdvertisingIdentifierHandler();
            GameObserver::CreateComponent(platform, session);
            s_Session = session;
        }
        else
            s_Session = ManagedNew<VeltoAnalyticsNotSupportedSession>();
    }
    return s_Session;
}

AnalyticsResult Analytics::StartSession(Ref<ManagedString> projectId)
{
    if (!Application::get_submitAnalytics() || !Application::IsHumanControllingUs())
        return AnalyticsResult::AnalyticsDisabled;
    Ref<AnalyticsCloudService> cloud = ManagedNew<AnalyticsCloudService>();
    Ref<ManagedObject> session = GetOrCreateSession();
    if (session->m_Class == ManagedClassOf<SessionImpl>())
        return static_cast<SessionImpl*>(session.Get())->StartSession(projectId, cloud);
    return AnalyticsResult::UnsupportedPlatform;
}

namespace
{
ManagedInternalCall<ManagedString* (*)()> s_GetConfigUrl("VeltoEngine.Analytics.Analytics::Internal_GetConfigUrl()");
ManagedInternalCall<ManagedString* (*)()> s_GetEventsUrl("VeltoEngine.Analytics.Analytics::Internal_GetEventsUrl()");
}

bool Analytics::ReadServiceAddresses()
{
    Ref<ManagedString> events(s_GetEventsUrl());
    if (Empty(events))
    {
        Debug::Log(Ref<ManagedObject>(Str("Analytics: the bundle's settings name no events address; no analytics are sent")));
        return false;
    }
    SessionConfig::s_DefaultUploadUrl = events;
    SessionImpl::s_ConfigUrlPrefix = Ref<ManagedString>(s_GetConfigUrl());
    return true;
}

void Analytics::StartAnalytics()
{
    if (Application::get_isWebPlayer())
        return;
    if (!ReadServiceAddresses())
        return;
    StartSession(Application::get_cloudProjectId());
}

AnalyticsResult Analytics::CustomEvent(Ref<ManagedString> name, Ref<JsonObject> parameters)
{
    if (!s_Session)
        return AnalyticsResult::NotInitialized;
    if (s_Session->m_Class == ManagedClassOf<SessionImpl>())
        return static_cast<SessionImpl*>(s_Session.Get())->CustomEvent(name, parameters);
    return AnalyticsResult::UnsupportedPlatform;
}

namespace
{
constexpr const char* kNs = "VeltoEngine.Analytics";
ManagedClassRegistration<SessionImpl> s_SessionImpl(kManagedEngineImageName, kNs, "SessionImpl", [](ManagedClassBuilder<SessionImpl>& c) {
    c.Implements<IVeltoAnalyticsSession>()
        .Implements<IGameObserverListener>()
        .Field("config", &SessionImpl::m_Config, kManagedFieldPrivate)
        .Field("values", &SessionImpl::m_Values, kManagedFieldPrivate)
        .Field("platformWrapper", &SessionImpl::m_PlatformWrapper, kManagedFieldPrivate)
        .Field("cloudService", &SessionImpl::m_CloudService, kManagedFieldPrivate)
        .Field("uploadConfig", &SessionImpl::m_UploadConfig, kManagedFieldPrivate)
        .Field("sessionInfo", &SessionImpl::m_SessionInfo, kManagedFieldPrivate)
        .Field("userId", &SessionImpl::m_UserId, kManagedFieldPrivate)
        .Field("projectId", &SessionImpl::m_ProjectId, kManagedFieldPrivate)
        .Field("lastActive", &SessionImpl::m_LastActive, kManagedFieldPrivate)
        .Field("lastRunningReport", &SessionImpl::m_LastRunningReport, kManagedFieldPrivate)
        .Field("runningSeconds", &SessionImpl::m_RunningSeconds, kManagedFieldPrivate)
        .Field("secondCounter", &SessionImpl::m_SecondCounter, kManagedFieldPrivate)
        .Field("userActions", &SessionImpl::m_UserActions, kManagedFieldPrivate)
        .Field("state", &SessionImpl::m_State, kManagedFieldPrivate)
        .StaticField("configUrlPrefix", &SessionImpl::s_ConfigUrlPrefix, kManagedFieldPrivate)
        .Method("StartSession", &SessionImpl::StartSession)
        .Method("CustomEvent", &SessionImpl::CustomEvent)
        .Method("OnAdvertisingIdentifier", &SessionImpl::OnAdvertisingIdentifier)
        .Method("AdvertisingIdentifierHandler", &SessionImpl::AdvertisingIdentifierHandler)
        .VirtualMethod("OnAppPause", &SessionImpl::OnAppPause)
        .VirtualMethod("OnAppResume", &SessionImpl::OnAppResume)
        .VirtualMethod("OnAppQuit", &SessionImpl::OnAppQuit)
        .VirtualMethod("OnUserAction", &SessionImpl::OnUserAction)
        .VirtualMethod("OnLevelWasLoaded", &SessionImpl::OnLevelWasLoaded)
        .Method("OnConfigDownloaded", &SessionImpl::OnConfigDownloaded);
});
ManagedClassRegistration<ConfigDownloadCallback> s_ConfigCallback(kManagedEngineImageName, kNs, "ConfigDownloadCallback",
                                                                  [](ManagedClassBuilder<ConfigDownloadCallback>& c) {
    c.Field("session", &ConfigDownloadCallback::m_Session, kManagedFieldPrivate).Method("Invoke", &ConfigDownloadCallback::Invoke);
});
ManagedClassRegistration<Analytics> s_Analytics(kManagedEngineImageName, kNs, "Analytics", [](ManagedClassBuilder<Analytics>& c) {
    c.StaticField("s_Session", &Analytics::s_Session, kManagedFieldPrivate)
        .Method("StartAnalytics", &Analytics::StartAnalytics)
        .Method("StartSession", &Analytics::StartSession)
        .Method("CustomEvent", &Analytics::CustomEvent);
});
}
}
}

VELTO_SCRIPT_API_UNIT(AnalyticsFacade)
