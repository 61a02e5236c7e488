// Script API: the analytics client's state: the session values (a JSON file kept through the
// cloud service), the session configuration (defaults replaced by the downloaded file) and the
// session information (the header of every uploaded block).
#pragma once

#include "ScriptApi/Analytics/Analytics.h"

namespace VeltoEngine
{
namespace Analytics
{
using StringList = System::Collections::Generic::List<Ref<ManagedString>>;

struct SessionValues : ManagedObject
{
    Ref<AnalyticsCloudService> m_CloudService;
    Ref<ManagedString> m_FileName;
    Ref<JsonObject> m_Values;
    int32_t m_Saves = 0;  // files written, for the log and the tests

    SessionValues();
    // Loads the file; the values start empty when that fails.
    SessionValues(Ref<AnalyticsCloudService> cloudService, Ref<ManagedString> fileName);
    // Empty when the text is no JSON object.
    explicit SessionValues(Ref<ManagedString> json);
    // Wraps the dictionary; such a store has no file and cannot save.
    explicit SessionValues(Ref<JsonObject> values);

    bool Restore();
    // True only for JSON text whose top level is an object, which then becomes the values.
    bool Parse(Ref<ManagedString> json);
    void Save();
    // With save, a value whose text form equals the stored one's changes nothing.
    void SetValue(Ref<ManagedString> key, Ref<ManagedObject> value, bool save);
    void SetValues(Ref<JsonObject> values, bool save);

    // The default unless the stored value has exactly the asked type (a 64-bit number is no int).
    bool GetBool(Ref<ManagedString> key, bool defaultValue);
    int32_t GetInt(Ref<ManagedString> key, int32_t defaultValue);
    int64_t GetLong(Ref<ManagedString> key, int64_t defaultValue);
    Ref<ManagedString> GetString(Ref<ManagedString> key, Ref<ManagedString> defaultValue);
    Ref<StringList> GetStringList(Ref<ManagedString> key, Ref<StringList> defaultValue);
    Ref<System::Array<int32_t>> GetIntArray(Ref<ManagedString> key, Ref<System::Array<int32_t>> defaultValue);
    Ref<SessionValues> GetChild(Ref<ManagedString> key);

    // Whole numbers as the reader gives them (64-bit), taken when they fit 32 bits.
    int32_t GetWholeNumber(const char* key, int32_t defaultValue);
    Ref<System::Array<int32_t>> GetWholeNumberArray(const char* key, Ref<System::Array<int32_t>> defaultValue);
};

struct SessionConfig : ManagedObject
{
    bool m_Enabled = true;
    Ref<StringList> m_Platforms;
    Ref<ManagedString> m_UploadUrl;
    int32_t m_EventsPerRequest = 30;
    int32_t m_BlockAge = 300;
    int32_t m_EventsPerBlock = 300;
    int32_t m_SessionTimeout = 1800000;
    Ref<System::Array<int32_t>> m_RetrySchedule;
    int32_t m_IdentifierLength = 100;
    int32_t m_EventNameLength = 100;
    int32_t m_EventsPerHour = 100;
    int32_t m_ParametersPerEvent = 10;
    int32_t m_ParameterSize = 500;
    Ref<BasePlatformWrapper> m_PlatformWrapper;

    // The upload address before any configuration: empty, so that nothing is posted until the
    // bundle's settings name a service.
    static inline Ref<ManagedString> s_DefaultUploadUrl;

    SessionConfig() = default;
    explicit SessionConfig(Ref<BasePlatformWrapper> platformWrapper);
    // False for empty or malformed text (the current values stay).
    bool ApplyConfigJson(Ref<ManagedString> text);
    void Apply(Ref<SessionValues> config);

    bool get_enabled() { return m_Enabled; }
    Ref<ManagedString> get_uploadUrl() { return m_UploadUrl; }
    int32_t get_eventsPerRequest() { return m_EventsPerRequest; }
    int32_t get_blockAge() { return m_BlockAge; }
    int32_t get_eventsPerBlock() { return m_EventsPerBlock; }
    int32_t get_sessionTimeout() { return m_SessionTimeout; }
    Ref<System::Array<int32_t>> get_retrySchedule() { return m_RetrySchedule; }
    int32_t get_eventsPerHour() { return m_EventsPerHour; }
    int32_t get_identifierLength() { return m_IdentifierLength; }
    int32_t get_eventNameLength() { return m_EventNameLength; }
    int32_t get_parametersPerEvent() { return m_ParametersPerEvent; }
    int32_t get_parameterSize() { return m_ParameterSize; }

    // A configured address may change the path, never the scheme, host or port.
    static bool SameService(const std::string& current, const std::string& proposed);
};

struct VeltoAnalyticsVersion : ManagedObject
{
    static Ref<ManagedString> Get();
};

struct SessionInfo : ManagedObject
{
    Ref<ManagedString> m_ProjectId;
    Ref<ManagedString> m_UserId;
    int64_t m_SessionId = 0;
    Ref<ManagedString> m_ClientVersion;
    bool m_DebugDevice = false;
    Ref<ManagedString> m_Platform;

    SessionInfo() = default;
    SessionInfo(Ref<ManagedString> projectId, Ref<ManagedString> userId, Ref<ManagedString> platform);
    // Project id, user id, session id, platform, client version, then debug only when set.
    Ref<ManagedString> ToJson();
};
}
}

namespace VeltoEngine
{
namespace Analytics
{
struct SessionImpl : ManagedObject
{
    enum State : int32_t { kNotStarted = 0, kRunning = 1, kPaused = 2 };

    Ref<SessionConfig> m_Config;
    Ref<SessionValues> m_Values;
    Ref<BasePlatformWrapper> m_PlatformWrapper;
    Ref<AnalyticsCloudService> m_CloudService;
    Ref<Cloud::Service::CloudServiceConfig> m_UploadConfig;
    Ref<SessionInfo> m_SessionInfo;
    Ref<ManagedString> m_UserId;
    Ref<ManagedString> m_ProjectId;
    Ref<ManagedString> m_QuotaStartKey, m_QuotaCountKey;
    int64_t m_LastActive = 0;
    int64_t m_LastRunningReport = 0;
    int64_t m_RunningSeconds = 0;
    int64_t m_SecondCounter = 0;
    int64_t m_UserActions = 0;
    int32_t m_State = kNotStarted;

    // Where the configuration is downloaded from (prefix, project id, suffix); empty: nothing is
    // downloaded, and the dispatcher starts with the cached or default configuration.
    static inline Ref<ManagedString> s_ConfigUrlPrefix;

    SessionImpl() = default;
    explicit SessionImpl(Ref<BasePlatformWrapper> platformWrapper);

    AnalyticsResult StartSession(Ref<ManagedString> projectId, Ref<AnalyticsCloudService> cloudService);
    AnalyticsResult CustomEvent(Ref<ManagedString> name, Ref<JsonObject> parameters);
    AnalyticsResult OnAdvertisingIdentifier(Ref<ManagedString> identifier, bool trackingEnabled, Ref<ManagedString> error);
    // Adds the handler below to Application.AdvertisingIdentifierCallback.
    void AttachAdvertisingIdentifierHandler();
    // The callback's target: the handler's result is not the delegate's.
    void AdvertisingIdentifierHandler(Ref<ManagedString> identifier, bool trackingEnabled, Ref<ManagedString> error);
    void OnAppPause();
    void OnAppResume();
    void OnAppQuit();
    void OnUserAction();
    void OnLevelWasLoaded(int32_t level);
    // The configuration download's end, saved or not: the dispatcher starts.
    void OnConfigDownloaded(Ref<ManagedString> fileName, Ref<ManagedString> entityTag, bool saved, int32_t status);

private:
    bool Enabled() { return m_Config && m_Config->get_enabled(); }
    bool Expired(int64_t now) { return m_LastActive == 0 || now - m_LastActive > int64_t(m_Config->get_sessionTimeout()); }
    void StartOrResume(bool fresh);
    void QueueEvent(Ref<AnalyticsEvent> event);
    void StoreCounters(bool save);
    void SendAppRunning(int64_t seconds);
    void ReportRunningTime();
    void SendDeviceInfoWhenChanged();
    bool QuotaUsedUp(int32_t limit, int64_t now);
    void ApplyCachedConfig();
    void DownloadConfig();
    bool IsTestDevice();
};

// Holds the session for the configuration download's completion, called by name.
struct ConfigDownloadCallback : ManagedObject
{
    Ref<SessionImpl> m_Session;
    void Invoke(Ref<ManagedString> fileName, Ref<ManagedString> entityTag, bool saved, int32_t status);
};

struct Analytics : ManagedObject
{
    static inline Ref<ManagedObject> s_Session;

    // Run once at start-up: starts a session for the project, except in a web player.
    static void StartAnalytics();
    static AnalyticsResult StartSession(Ref<ManagedString> projectId);
    static AnalyticsResult CustomEvent(Ref<ManagedString> name, Ref<JsonObject> parameters);
    static Ref<ManagedObject> GetOrCreateSession();
    static bool IsSupportedPlatform(int32_t platform);
    // The service's addresses from the bundle's settings; false, and logged, when there is no
    // events address (a configuration address alone posts nothing).
    static bool ReadServiceAddresses();
};
}
}
