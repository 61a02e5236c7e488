// Script API: the analytics client's building blocks in VeltoEngine.Analytics: the events and
// their JSON, the platform wrapper's device and application facts, the hidden observer that
// reports input, level loads, pausing and quitting, and the cloud service adapter.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Networking/Json.h"
#include "ScriptApi/Web/Web.h"

namespace VeltoEngine
{
namespace Analytics
{
using Json::JsonObject;

enum class AnalyticsResult : int32_t
{
    Ok = 0,
    NotInitialized = 1,
    AnalyticsDisabled = 2,
    TooManyItems = 3,
    SizeLimitReached = 4,
    TooManyRequests = 5,
    InvalidData = 6,
    UnsupportedPlatform = 7,
};

// The members' keys and the events' names, as the upload format has them.
namespace Keys
{
constexpr const char* kName = "type";
constexpr const char* kTime = "t";
constexpr const char* kCustomName = "name";
constexpr const char* kParams = "custom_params";
constexpr const char* kAppStart = "appStart";
constexpr const char* kAppRunning = "appRunning";
constexpr const char* kCustom = "custom";
constexpr const char* kDeviceInfo = "deviceInfo";
}

struct AnalyticsEvent : ManagedObject
{
    Ref<JsonObject> m_Values;
    int32_t m_Type = 0;

    AnalyticsEvent() = default;
    // Adds the name, then the current UTC time in milliseconds since 1970.
    AnalyticsEvent(Ref<ManagedString> name, int32_t type);
    void Add(Ref<ManagedString> key, Ref<ManagedObject> value);
    Ref<ManagedString> ToJson();
    int32_t get_type() { return m_Type; }

    // The clock of every analytics time; tests replace it.
    static int64_t NowMilliseconds();
    static inline int64_t (*s_Clock)() = nullptr;
};

struct AppStartEvent : AnalyticsEvent
{
    AppStartEvent();
};

struct AppRunningEvent : AnalyticsEvent
{
    AppRunningEvent(int64_t runningSeconds, int32_t counter, int32_t userActions);
};

struct CustomEvent : AnalyticsEvent
{
    explicit CustomEvent(Ref<ManagedString> name);
    // Null parameters add nothing.
    void AddParams(Ref<JsonObject> parameters);
    // The text ToJson gives for an event of this name and parameters made at time (in
    // milliseconds), written straight out without building the event.
    static Ref<ManagedString> WriteJson(Ref<ManagedString> name, Ref<JsonObject> parameters, int64_t time);
};

struct DeviceInfoEvent : AnalyticsEvent
{
    DeviceInfoEvent();
    // Empty or null texts add nothing for these four.
    void SetAppVersion(Ref<ManagedString> value) { AddText("app_ver", value); }
    void SetBundleIdentifier(Ref<ManagedString> value) { AddText("app_name", value); }
    void SetAppInstallMode(Ref<ManagedString> value) { AddText("app_install_mode", value); }
    void SetAdsId(Ref<ManagedString> value) { AddText("adsid", value); }
    void SetAdsTracking(bool value) { Add(ManagedStringNew("ads_tracking"), Json::BoxBool(value)); }
    void SetDebugBuild(bool value) { Add(ManagedStringNew("debug_build"), Json::BoxBool(value)); }
    void SetAppEngineVersion(Ref<ManagedString> value) { Add(ManagedStringNew("engine_ver"), value); }
    void SetDeviceModel(Ref<ManagedString> value) { Add(ManagedStringNew("model"), value); }
    void SetOperatingSystem(Ref<ManagedString> value) { Add(ManagedStringNew("os_ver"), value); }
    void SetProcessorType(Ref<ManagedString> value) { Add(ManagedStringNew("cpu"), value); }
    void SetSystemMemorySize(int32_t value) { Add(ManagedStringNew("ram"), Json::BoxLong(value)); }
    void SetChangedKeys(Ref<Json::JsonList> keys) { Add(ManagedStringNew("changed"), keys); }

private:
    void AddText(const char* key, Ref<ManagedString> value);
};

// The script interfaces the session's parts meet through (tags; their methods are abstract).
struct ICloudService {};
struct ICloudServiceListener {};
struct IGameObserverListener {};
struct IVeltoAnalyticsSession {};
struct IPlatformWrapper {};

struct Utils : ManagedObject
{
    // The boxed numeric types, strings, bools and chars.
    static bool IsSupportedValue(Ref<ManagedObject> value);
};

// Every fact is read from the script API when asked.
struct BasePlatformWrapper : ManagedObject
{
    uint64_t m_RandomState = 0;

    BasePlatformWrapper();
    Ref<ManagedString> get_appVersion();
    Ref<ManagedString> get_appBundleIdentifier();
    // Null for install modes other than 1 to 5.
    Ref<ManagedString> get_appInstallMode();
    bool get_isWebPlayer();
    bool get_isEditor();
    int32_t get_levelCount();
    int32_t get_loadedLevel();
    Ref<ManagedString> get_loadedLevelName();
    Ref<ManagedString> get_platformName();
    Ref<ManagedString> get_engineVersion();
    Ref<ManagedString> get_deviceModel();
    Ref<ManagedString> get_deviceUniqueIdentifier();
    Ref<ManagedString> get_operatingSystem();
    Ref<ManagedString> get_processorType();
    int32_t get_systemMemorySize();
    // Eight random bytes with the sign bit cleared.
    int64_t get_randomNumber();

    static Ref<ManagedString> InstallModeText(int32_t mode);
};

struct PlatformWrapper : ManagedObject
{
    static Ref<BasePlatformWrapper> GetPlatformWrapper();
};

// The hidden component: the listener's OnAppPause, OnAppResume, OnAppQuit, OnUserAction and
// OnLevelWasLoaded (level) are called by name, so any script class can listen.
struct GameObserver : MonoBehaviour
{
    Ref<GameObject> m_GameObject;
    Ref<ManagedObject> m_Listener;
    bool m_UseMouse = false;

    static Ref<GameObserver> CreateComponent(Ref<BasePlatformWrapper> platform, Ref<ManagedObject> listener);
    void Update();
    void OnLevelWasLoaded(int32_t level);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();
};

// Presents the script-side cloud service as the session's service.
struct AnalyticsCloudService : ManagedObject
{
    Ref<Cloud::Service::CloudService> m_CloudService;
    // Sees every event queued, with its flags (the play tests read the game's events through it).
    static inline void (*s_OnQueued)(const Ref<ManagedString>& json, int32_t flags) = nullptr;

    AnalyticsCloudService();
    bool Initialize(Ref<ManagedString> projectId);
    bool StartEventHandler(Ref<ManagedString> sessionInfo, int32_t maxEvents, int32_t maxAge);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    bool StartEventDispatcher(Ref<Cloud::Service::CloudServiceConfig> config, Ref<HeaderDictionary> headers);
    bool StopEventDispatcher();
    bool QueueEvent(Ref<ManagedString> data, Cloud::Service::CloudEventFlags flags);
    bool SaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<HeaderDictionary> headers,
                            Ref<ManagedObject> callback);
    bool SaveFile(Ref<ManagedString> fileName, Ref<ManagedString> data);
    Ref<ManagedString> RestoreFile(Ref<ManagedString> fileName);
};

struct VeltoAnalyticsNotSupportedSession : ManagedObject
{
    AnalyticsResult StartSession(Ref<ManagedString>, Ref<AnalyticsCloudService>) { return AnalyticsResult::UnsupportedPlatform; }
    AnalyticsResult CustomEvent(Ref<ManagedString>, Ref<JsonObject>) { return AnalyticsResult::UnsupportedPlatform; }
};
}
}
