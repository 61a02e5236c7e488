// Script API: the analytics events, platform wrapper, game observer and cloud service adapter.
#include "ScriptApi/Analytics/Analytics.h"

#include <chrono>
#include <string>

#include "ScriptApi/Application/Application.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/SystemInfo/SystemInfo.h"

namespace VeltoEngine
{
namespace Analytics
{
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudService;
using Cloud::Service::CloudServiceConfig;

namespace
{
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }

// splitmix64: one generator per wrapper, seeded from the clock.
uint64_t NextRandom(uint64_t& state)
{
    // Only this addition changes the state; the steps below work on the copy z. The constant is
    // odd and unsigned arithmetic wraps, so the state runs through all 2^64 values before one
    // repeats.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    // A multiplication carries bits upward only, so the shift first folds the high bits into the
    // low ones. Each step can be undone, which means two different states never give the same
    // output.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Calls a method without parameters or result on the listener, found by its name. A null listener
// is ignored, and the pause and quit handlers rely on that because they make no test of their own.
void Call(const Ref<ManagedObject>& listener, const char* name)
{
    if (!listener)
        return;
    // The name is plain text that the C++ compiler can't check. It has to match a method of the
    // listener's class, as listed in the IGameObserverListener registration.
    ManagedVirtualCall<void()> call(name);
    call(listener);
}
}

// A function in s_Clock takes the place of the system clock completely: if it returns 5000, an
// event constructed then carries 5000 as its time. WriteJson doesn't ask this clock, as its caller
// passes the time in.
int64_t AnalyticsEvent::NowMilliseconds()
{
    // The UTC clock directly: the local one reads the zone file's state on every call.
    return s_Clock ? s_Clock() : SystemClock::ToUnixTimeMilliseconds(System::DateTime::get_UtcNow());
}

// Begins every named event with its two common members. The type is kept in m_Type and is not
// written into the JSON; the derived events pass either 0 or a CloudEventFlags value cast to an
// integer.
AnalyticsEvent::AnalyticsEvent(Ref<ManagedString> name, int32_t type) : m_Type(type)
{
    // The object has to exist before the first Add, which uses m_Values without a null test. The
    // default constructor in the header doesn't create it.
    m_Values = ManagedNew<JsonObject>();
    Add(Str(Keys::kName), name);
    // The time is fixed when the event is constructed, not when it is serialized or queued, so an
    // event that waits keeps the moment it was made.
    Add(Str(Keys::kTime), Json::BoxLong(NowMilliseconds()));
}

// Nothing is filtered here, not even a null value. Callers that want a member left out decide that
// beforehand, as AddText and AddParams do.
void AnalyticsEvent::Add(Ref<ManagedString> key, Ref<ManagedObject> value) { m_Values->set_Item(key, value); }
// Serializes what the event holds at this moment. Members added later are not in a text already
// taken, so fill the event first.
Ref<ManagedString> AnalyticsEvent::ToJson() { return Json::SerializeToString(Ref<ManagedObject>(m_Values.Get())); }

// Carries only the name and the time. The high priority flag travels in m_Type, where get_type
// reads it.
AppStartEvent::AppStartEvent() : AnalyticsEvent(Str(Keys::kAppStart), int32_t(CloudEventFlags::HighPriority)) {}

// The two counts are optional and the duration is not. For example, 60 seconds with counter 0 and
// 3 user actions gives user_actions 3 and duration 60, with no counter member at all.
AppRunningEvent::AppRunningEvent(int64_t runningSeconds, int32_t counter, int32_t userActions)
    : AnalyticsEvent(Str(Keys::kAppRunning), 0)
{
    // Zero and negative counts are left out, so a reader of the JSON has to take a missing member
    // as nothing counted.
    if (userActions > 0)
        Add(Str("user_actions"), Json::BoxLong(userActions));
    if (counter > 0)
        Add(Str("counter"), Json::BoxLong(counter));
    // Added without a test, so a duration of 0 is still written.
    Add(Str("duration"), Json::BoxLong(runningSeconds));
}

// The name given by the caller is not the event's type: "type" is "custom" for each of these
// events and the caller's text goes under "name". Note that Keys::kName is the key "type", while
// Keys::kCustomName is the key "name".
CustomEvent::CustomEvent(Ref<ManagedString> name) : AnalyticsEvent(Str(Keys::kCustom), 0) { Add(Str(Keys::kCustomName), name); }

void CustomEvent::AddParams(Ref<JsonObject> parameters)
{
    // The parameters are nested as one member instead of being merged into the event, so a
    // parameter called "t" or "type" can't collide with the event's own members.
    if (parameters)
        Add(Str(Keys::kParams), Ref<ManagedObject>(parameters.Get()));
}

// This repeats by hand what the constructors and AddParams build, so a change to a key, a member
// or their order there has to be made here as well. With name "level_up", time 1000 and parameters
// holding n = 2, the text is {"type":"custom","t":1000,"name":"level_up","custom_params":{"n":2}}.
Ref<ManagedString> CustomEvent::WriteJson(Ref<ManagedString> name, Ref<JsonObject> parameters, int64_t time)
{
    // The members in the order the constructor and AddParams add them, each value one level down.
    Json::TextWriter out;
    // A reference to the writer inside out, so the direct calls and the out.Value calls below go
    // into one document in the order they are made.
    Json::TextWriter::Writer& writer = out.Raw();
    writer.StartObject();
    writer.Key(Keys::kName);
    writer.String(Keys::kCustom);
    writer.Key(Keys::kTime);
    writer.Int64(time);
    writer.Key(Keys::kCustomName);
    // The name is a managed string and goes through Value, unlike the fixed C texts. The 1 is the
    // nesting depth, since the value sits inside the event's own object.
    out.Value(name.Get(), 1);
    // Key and value are skipped together, matching AddParams. A key without its value would break
    // the JSON.
    if (parameters)
    {
        writer.Key(Keys::kParams);
        out.Value(parameters.Get(), 1);
    }
    // The object has to be closed before the text is taken, or the result would lack its final
    // brace.
    writer.EndObject();
    return out.ToManagedString();
}

// Starts with the name and time only; the setters in the header each add one fact. The caching
// flag is kept in m_Type, as with the other events.
DeviceInfoEvent::DeviceInfoEvent() : AnalyticsEvent(Str(Keys::kDeviceInfo), int32_t(CloudEventFlags::CacheImmediately)) {}

// Serves the setters whose text may be missing: an empty advertising id, for example, leaves no
// "adsid" member. The setters for engine version, model, operating system and processor call Add
// directly and so don't filter.
void DeviceInfoEvent::AddText(const char* key, Ref<ManagedString> value)
{
    // The null test has to come first, because the length is read from the string object itself.
    if (value && value->m_Length > 0)
        Add(Str(key), value);
}

// Compares the value's exact class with a fixed list and looks at no base classes. A boxed int32
// passes, while a boxed enum has a class of its own and fails, as do arrays and nested JSON
// objects.
bool Utils::IsSupportedValue(Ref<ManagedObject> value)
{
    // Null counts as unsupported, and the test also protects the read of the class below.
    if (!value)
        return false;
    const ManagedCorlibClasses& c = ManagedCorlib();
    ManagedClass* klass = value->m_Class;
    for (ManagedClass* supported : {c.byte, c.sbyte, c.uint16, c.uint32, c.uint64, c.int16, c.int32, c.int64, c.doubleClass, c.single,
                                    c.string, c.boolean, c.charClass})
        if (klass == supported)
            return true;
    // The class library has no decimal yet; none can be boxed.
    return false;
}

BasePlatformWrapper::BasePlatformWrapper()
{
    // Mixes two clocks into the seed. The steady count may start over, for instance with the
    // device, and the wall time then still tells the runs apart.
    m_RandomState = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
}

// Modes count from 1 and the table from 0, so mode 1 gives "store" and mode 5 "simulator", while 0
// and 6 give null. A new entry in the table needs the upper bound raised too.
Ref<ManagedString> BasePlatformWrapper::InstallModeText(int32_t mode)
{
    static const char* const kModes[] = {"store", "developer", "adhoc", "enterprise", "simulator"};
    return mode >= 1 && mode <= 5 ? Str(kModes[mode - 1]) : nullptr;
}

Ref<ManagedString> BasePlatformWrapper::get_appVersion() { return Application::get_version(); }
Ref<ManagedString> BasePlatformWrapper::get_appBundleIdentifier() { return Application::get_bundleIdentifier(); }
// The enum is passed on as its number, which InstallModeText checks against its range.
Ref<ManagedString> BasePlatformWrapper::get_appInstallMode() { return InstallModeText(int32_t(Application::get_installMode())); }
bool BasePlatformWrapper::get_isWebPlayer() { return Application::get_isWebPlayer(); }
bool BasePlatformWrapper::get_isEditor() { return Application::get_isEditor(); }
int32_t BasePlatformWrapper::get_levelCount() { return Application::get_levelCount(); }
int32_t BasePlatformWrapper::get_loadedLevel() { return Application::get_loadedLevel(); }
Ref<ManagedString> BasePlatformWrapper::get_loadedLevelName() { return Application::get_loadedLevelName(); }
Ref<ManagedString> BasePlatformWrapper::get_platformName()
{
    // The one platform this player runs on has a name; others read as their number.
    const int32_t platform = int32_t(Application::get_platform());
    // A platform with value 11 would read as "11". The temporary std::string lives until the end
    // of the full expression, so its characters are still valid while Str makes the managed
    // string.
    return platform == int32_t(RuntimePlatform::IPhonePlayer) ? Str("IPhonePlayer") : Str(std::to_string(platform).c_str());
}
Ref<ManagedString> BasePlatformWrapper::get_engineVersion() { return Application::get_veltoVersion(); }
Ref<ManagedString> BasePlatformWrapper::get_deviceModel() { return SystemInfo::get_deviceModel(); }
Ref<ManagedString> BasePlatformWrapper::get_deviceUniqueIdentifier() { return SystemInfo::get_deviceUniqueIdentifier(); }
Ref<ManagedString> BasePlatformWrapper::get_operatingSystem() { return SystemInfo::get_operatingSystem(); }
Ref<ManagedString> BasePlatformWrapper::get_processorType() { return SystemInfo::get_processorType(); }
int32_t BasePlatformWrapper::get_systemMemorySize() { return SystemInfo::get_systemMemorySize(); }
// Masking the top bit keeps the result between 0 and 9223372036854775807, so the cast never gives
// a negative number. Each call advances m_RandomState.
int64_t BasePlatformWrapper::get_randomNumber() { return int64_t(NextRandom(m_RandomState) & 0x7FFFFFFFFFFFFFFFull); }

// Each call makes a new wrapper with a freshly seeded generator, so callers share no random state.
// Keep the wrapper to continue one sequence.
Ref<BasePlatformWrapper> PlatformWrapper::GetPlatformWrapper() { return ManagedNew<BasePlatformWrapper>(); }

// Builds a game object that exists only to carry the observer, then connects it. There is no look
// for an earlier observer, so a second call with the same listener would have events reported
// twice.
Ref<GameObserver> GameObserver::CreateComponent(Ref<BasePlatformWrapper> platform, Ref<ManagedObject> listener)
{
    Ref<GameObject> gameObject = ManagedNew<GameObject>(Str("VeltoAnalyticsCoreEngineObserver"));
    gameObject->set_hideFlags(HideFlags(61));
    Ref<GameObserver> observer = gameObject->AddComponent<GameObserver>();
    // Without this the object would be destroyed with the level it was created in, and the
    // listener would hear nothing after the next level load.
    Object::DontDestroyOnLoad(Ref<Object>(gameObject.Get()));
    // The input source is chosen once, here: mouse in the web player and the editor, touch
    // elsewhere. A null platform also means touch.
    observer->m_UseMouse = platform && (platform->get_isWebPlayer() || platform->get_isEditor());
    observer->set_hideFlags(HideFlags(3));
    observer->m_GameObject = gameObject;
    // Until this is set the observer's handlers do nothing, so the other fields are filled in
    // first.
    observer->m_Listener = listener;
    return observer;
}

// Runs once per frame and reports at most one OnUserAction each time, when a press or touch
// begins.
void GameObserver::Update()
{
    // With nobody to tell, the input isn't polled at all.
    if (!m_Listener)
        return;
    bool action = false;
    // GetMouseButtonDown is true only in the frame the button goes down, so holding it counts
    // once. In the touch branch the count is tested before touch 0 is read, and only that touch is
    // looked at: a second finger put down while the first still rests is not a new action.
    if (m_UseMouse)
        action = Input::GetMouseButtonDown(0);
    else if (Input::get_touchCount() > 0)
        action = Input::GetTouch(0).m_Phase == 0;  // began
    if (action)
        Call(m_Listener, "OnUserAction");
}

// Passes the level number on. Call handles only methods without parameters, so this handler makes
// its own null test and its own call.
void GameObserver::OnLevelWasLoaded(int32_t level)
{
    if (!m_Listener)
        return;
    ManagedVirtualCall<void(int32_t)> call("OnLevelWasLoaded");
    call(m_Listener, level);
}

// One engine message carries both directions: true becomes OnAppPause and false becomes
// OnAppResume.
void GameObserver::OnApplicationPause(bool paused) { Call(m_Listener, paused ? "OnAppPause" : "OnAppResume"); }
void GameObserver::OnApplicationQuit() { Call(m_Listener, "OnAppQuit"); }

// The service is fetched once and kept. It may be null, so each method below tests it first: the
// bool methods then return false, which a caller can't tell from the service itself answering
// false.
AnalyticsCloudService::AnalyticsCloudService() { m_CloudService = CloudService::GetAnalyticsCloudService(); }

bool AnalyticsCloudService::Initialize(Ref<ManagedString> projectId) { return m_CloudService && m_CloudService->Initialize(projectId); }
bool AnalyticsCloudService::StartEventHandler(Ref<ManagedString> sessionInfo, int32_t maxEvents, int32_t maxAge)
{
    return m_CloudService && m_CloudService->StartEventHandler(sessionInfo, maxEvents, maxAge);
}
bool AnalyticsCloudService::PauseEventHandler(bool flush) { return m_CloudService && m_CloudService->PauseEventHandler(flush); }
bool AnalyticsCloudService::StopEventHandler() { return m_CloudService && m_CloudService->StopEventHandler(); }
bool AnalyticsCloudService::StartEventDispatcher(Ref<CloudServiceConfig> config, Ref<HeaderDictionary> headers)
{
    return m_CloudService && m_CloudService->StartEventDispatcher(config, headers);
}
bool AnalyticsCloudService::StopEventDispatcher() { return m_CloudService && m_CloudService->StopEventDispatcher(); }
bool AnalyticsCloudService::QueueEvent(Ref<ManagedString> data, CloudEventFlags flags)
{
    // The hook runs before the service is tested or called, so it sees an event even when there is
    // no service or when queueing returns false.
    if (s_OnQueued)
        s_OnQueued(data, int32_t(flags));
    return m_CloudService && m_CloudService->QueueEvent(data, flags);
}
bool AnalyticsCloudService::SaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<HeaderDictionary> headers,
                                               Ref<ManagedObject> callback)
{
    // The service takes the callback as an object plus a method name. "Invoke" is the method a
    // .NET delegate carries, so a delegate can be passed as the callback.
    return m_CloudService &&
           m_CloudService->SaveFileFromServer(fileName, url, headers, callback, Str("Invoke"));
}
bool AnalyticsCloudService::SaveFile(Ref<ManagedString> fileName, Ref<ManagedString> data)
{
    return m_CloudService && m_CloudService->SaveFile(fileName, data);
}
Ref<ManagedString> AnalyticsCloudService::RestoreFile(Ref<ManagedString> fileName)
{
    // Null is the result when there is no service, where the other methods give false.
    return m_CloudService ? m_CloudService->RestoreFile(fileName) : nullptr;
}

namespace
{
// The script namespace shared by the registrations below. They are static objects, so their
// constructors run during static initialization, before any script could use these types.
constexpr const char* kNs = "VeltoEngine.Analytics";
ManagedEnumRegistration<AnalyticsResult> s_AnalyticsResult(kManagedEngineImageName, kNs, "AnalyticsResult");
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudServiceConfig;
// In the operations' slot order.
ManagedInterfaceRegistration<ICloudService> s_ICloudService(kManagedEngineImageName, kNs, "ICloudService",
                                                            [](ManagedClassBuilder<ICloudService>& c) {
    // AnalyticsCloudService registers the same names and signatures further down. Since the
    // position is the slot, inserting or reordering an entry moves those after it.
    c.AbstractMethod<bool(Ref<ManagedString>)>("Initialize")
        .AbstractMethod<bool(Ref<ManagedString>, int32_t, int32_t)>("StartEventHandler")
        .AbstractMethod<bool(bool)>("PauseEventHandler")
        .AbstractMethod<bool()>("StopEventHandler")
        .AbstractMethod<bool(Ref<CloudServiceConfig>, Ref<HeaderDictionary>)>("StartEventDispatcher")
        .AbstractMethod<bool()>("StopEventDispatcher")
        .AbstractMethod<bool(Ref<ManagedString>, CloudEventFlags)>("QueueEvent")
        .AbstractMethod<bool(Ref<ManagedString>, Ref<ManagedString>, Ref<HeaderDictionary>, Ref<ManagedObject>)>("SaveFileFromServer")
        .AbstractMethod<bool(Ref<ManagedString>, Ref<ManagedString>)>("SaveFile")
        .AbstractMethod<Ref<ManagedString>(Ref<ManagedString>)>("RestoreFile");
});
// The null builder leaves this interface without methods; it serves as a type only.
ManagedInterfaceRegistration<ICloudServiceListener> s_ICloudServiceListener(kManagedEngineImageName, kNs, "ICloudServiceListener",
                                                                            nullptr);
ManagedInterfaceRegistration<IGameObserverListener> s_IGameObserverListener(kManagedEngineImageName, kNs, "IGameObserverListener",
                                                                            [](ManagedClassBuilder<IGameObserverListener>& c) {
    // GameObserver calls these by the same text, and its listener field is a plain ManagedObject.
    // Renaming one therefore means changing the string in the observer too, as the build won't
    // notice a mismatch.
    c.AbstractMethod<void()>("OnAppPause")
        .AbstractMethod<void()>("OnAppResume")
        .AbstractMethod<void()>("OnAppQuit")
        .AbstractMethod<void()>("OnUserAction")
        .AbstractMethod<void(int32_t)>("OnLevelWasLoaded");
});
ManagedInterfaceRegistration<IVeltoAnalyticsSession> s_IVeltoAnalyticsSession(kManagedEngineImageName, kNs, "IVeltoAnalyticsSession",
                                                                              [](ManagedClassBuilder<IVeltoAnalyticsSession>& c) {
    // VeltoAnalyticsNotSupportedSession below implements this pair with matching signatures, so
    // change both together.
    c.AbstractMethod<AnalyticsResult(Ref<ManagedString>, Ref<AnalyticsCloudService>)>("StartSession")
        .AbstractMethod<AnalyticsResult(Ref<ManagedString>, Ref<JsonObject>)>("CustomEvent");
});
ManagedInterfaceRegistration<IPlatformWrapper> s_IPlatformWrapper(kManagedEngineImageName, kNs, "IPlatformWrapper",
                                                                  [](ManagedClassBuilder<IPlatformWrapper>& c) {
    // These match the getters BasePlatformWrapper registers below, in the same order. A new fact
    // needs an entry in both lists.
    c.AbstractMethod<Ref<ManagedString>()>("get_appVersion")
        .AbstractMethod<Ref<ManagedString>()>("get_appBundleIdentifier")
        .AbstractMethod<Ref<ManagedString>()>("get_appInstallMode")
        .AbstractMethod<bool()>("get_isWebPlayer")
        .AbstractMethod<bool()>("get_isEditor")
        .AbstractMethod<int32_t()>("get_levelCount")
        .AbstractMethod<int32_t()>("get_loadedLevel")
        .AbstractMethod<Ref<ManagedString>()>("get_loadedLevelName")
        .AbstractMethod<Ref<ManagedString>()>("get_platformName")
        .AbstractMethod<Ref<ManagedString>()>("get_engineVersion")
        .AbstractMethod<Ref<ManagedString>()>("get_deviceModel")
        .AbstractMethod<Ref<ManagedString>()>("get_deviceUniqueIdentifier")
        .AbstractMethod<Ref<ManagedString>()>("get_operatingSystem")
        .AbstractMethod<Ref<ManagedString>()>("get_processorType")
        .AbstractMethod<int32_t()>("get_systemMemorySize")
        .AbstractMethod<int64_t()>("get_randomNumber");
});
ManagedClassRegistration<AnalyticsEvent> s_AnalyticsEvent(kManagedEngineImageName, kNs, "AnalyticsEvent",
                                                          [](ManagedClassBuilder<AnalyticsEvent>& c) {
    // The clock and its replacement are not registered, so only native code can reach them.
    c.Field("values", &AnalyticsEvent::m_Values, kManagedFieldPrivate)
        .Field("type", &AnalyticsEvent::m_Type, kManagedFieldPrivate)
        .Method("Add", &AnalyticsEvent::Add)
        .Method("ToJson", &AnalyticsEvent::ToJson)
        .Method("get_type", &AnalyticsEvent::get_type);
});
// No builder is needed, as this class adds only a constructor in C++. The second template argument
// names the base, from which Add, ToJson and get_type come.
ManagedClassRegistration<AppStartEvent, AnalyticsEvent> s_AppStartEvent(kManagedEngineImageName, kNs, "AppStartEvent", nullptr);
ManagedClassRegistration<AppRunningEvent, AnalyticsEvent> s_AppRunningEvent(kManagedEngineImageName, kNs, "AppRunningEvent", nullptr);
ManagedClassRegistration<CustomEvent, AnalyticsEvent> s_CustomEvent(kManagedEngineImageName, kNs, "CustomEvent",
                                                                    [](ManagedClassBuilder<CustomEvent>& c) {
    // WriteJson is not registered; it is a shortcut for native callers, and scripts build the
    // event and call ToJson.
    c.Method("AddParams", &CustomEvent::AddParams);
});
ManagedClassRegistration<DeviceInfoEvent, AnalyticsEvent> s_DeviceInfoEvent(kManagedEngineImageName, kNs, "DeviceInfoEvent",
                                                                            [](ManagedClassBuilder<DeviceInfoEvent>& c) {
    // AddText stays private to C++, so scripts reach its filtering only through the setters that
    // use it.
    c.Method("SetAppVersion", &DeviceInfoEvent::SetAppVersion)
        .Method("SetBundleIdentifier", &DeviceInfoEvent::SetBundleIdentifier)
        .Method("SetAppInstallMode", &DeviceInfoEvent::SetAppInstallMode)
        .Method("SetAdsId", &DeviceInfoEvent::SetAdsId)
        .Method("SetAdsTracking", &DeviceInfoEvent::SetAdsTracking)
        .Method("SetDebugBuild", &DeviceInfoEvent::SetDebugBuild)
        .Method("SetAppEngineVersion", &DeviceInfoEvent::SetAppEngineVersion)
        .Method("SetDeviceModel", &DeviceInfoEvent::SetDeviceModel)
        .Method("SetOperatingSystem", &DeviceInfoEvent::SetOperatingSystem)
        .Method("SetProcessorType", &DeviceInfoEvent::SetProcessorType)
        .Method("SetSystemMemorySize", &DeviceInfoEvent::SetSystemMemorySize)
        .Method("SetChangedKeys", &DeviceInfoEvent::SetChangedKeys);
});
ManagedClassRegistration<Utils> s_Utils(kManagedEngineImageName, kNs, "Utils",
                                        [](ManagedClassBuilder<Utils>& c) { c.Method("IsSupportedValue", &Utils::IsSupportedValue); });
ManagedClassRegistration<BasePlatformWrapper> s_BasePlatformWrapper(kManagedEngineImageName, kNs, "BasePlatformWrapper",
                                                                    [](ManagedClassBuilder<BasePlatformWrapper>& c) {
    // The generator's state is a managed field called "random". InstallModeText is left out and is
    // reached through get_appInstallMode.
    c.Implements<IPlatformWrapper>()
        .Field("random", &BasePlatformWrapper::m_RandomState, kManagedFieldPrivate)
        .Method("get_appVersion", &BasePlatformWrapper::get_appVersion)
        .Method("get_appBundleIdentifier", &BasePlatformWrapper::get_appBundleIdentifier)
        .Method("get_appInstallMode", &BasePlatformWrapper::get_appInstallMode)
        .Method("get_isWebPlayer", &BasePlatformWrapper::get_isWebPlayer)
        .Method("get_isEditor", &BasePlatformWrapper::get_isEditor)
        .Method("get_levelCount", &BasePlatformWrapper::get_levelCount)
        .Method("get_loadedLevel", &BasePlatformWrapper::get_loadedLevel)
        .Method("get_loadedLevelName", &BasePlatformWrapper::get_loadedLevelName)
        .Method("get_platformName", &BasePlatformWrapper::get_platformName)
        .Method("get_engineVersion", &BasePlatformWrapper::get_engineVersion)
        .Method("get_deviceModel", &BasePlatformWrapper::get_deviceModel)
        .Method("get_deviceUniqueIdentifier", &BasePlatformWrapper::get_deviceUniqueIdentifier)
        .Method("get_operatingSystem", &BasePlatformWrapper::get_operatingSystem)
        .Method("get_processorType", &BasePlatformWrapper::get_processorType)
        .Method("get_systemMemorySize", &BasePlatformWrapper::get_systemMemorySize)
        .Method("get_randomNumber", &BasePlatformWrapper::get_randomNumber);
});
ManagedClassRegistration<PlatformWrapper> s_PlatformWrapper(kManagedEngineImageName, kNs, "PlatformWrapper",
                                                            [](ManagedClassBuilder<PlatformWrapper>& c) {
    c.Method("GetPlatformWrapper", &PlatformWrapper::GetPlatformWrapper);
});
ManagedClassRegistration<GameObserver, MonoBehaviour> s_GameObserver(kManagedEngineImageName, kNs, "GameObserver",
                                                                     [](ManagedClassBuilder<GameObserver>& c) {
    // The listener is marked as not serialized, so a copy restored from serialized data has none
    // and its handlers stay silent until one is set. Update and the three On methods are messages
    // the engine sends to a MonoBehaviour by name, so those names have to stay.
    c.Field("m_GameObject", &GameObserver::m_GameObject, kManagedFieldPrivate)
        .Field("m_Listener", &GameObserver::m_Listener, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Field("m_UseMouse", &GameObserver::m_UseMouse, kManagedFieldPrivate)
        .Method("CreateComponent", &GameObserver::CreateComponent)
        .Method("Update", &GameObserver::Update)
        .Method("OnLevelWasLoaded", &GameObserver::OnLevelWasLoaded)
        .Method("OnApplicationPause", &GameObserver::OnApplicationPause)
        .Method("OnApplicationQuit", &GameObserver::OnApplicationQuit);
});
ManagedClassRegistration<AnalyticsCloudService> s_AnalyticsCloudService(kManagedEngineImageName, kNs, "AnalyticsCloudService",
                                                                         [](ManagedClassBuilder<AnalyticsCloudService>& c) {
    // The s_OnQueued hook is not registered and can be set only from native code.
    c.Implements<ICloudService>()
        .Field("m_CloudService", &AnalyticsCloudService::m_CloudService, kManagedFieldPrivate)
        .Method("Initialize", &AnalyticsCloudService::Initialize)
        .Method("StartEventHandler", &AnalyticsCloudService::StartEventHandler)
        .Method("PauseEventHandler", &AnalyticsCloudService::PauseEventHandler)
        .Method("StopEventHandler", &AnalyticsCloudService::StopEventHandler)
        .Method("StartEventDispatcher", &AnalyticsCloudService::StartEventDispatcher)
        .Method("StopEventDispatcher", &AnalyticsCloudService::StopEventDispatcher)
        .Method("QueueEvent", &AnalyticsCloudService::QueueEvent)
        .Method("SaveFileFromServer", &AnalyticsCloudService::SaveFileFromServer)
        .Method("SaveFile", &AnalyticsCloudService::SaveFile)
        .Method("RestoreFile", &AnalyticsCloudService::RestoreFile);
});
ManagedClassRegistration<VeltoAnalyticsNotSupportedSession> s_NotSupported(kManagedEngineImageName, kNs,
                                                                           "VeltoAnalyticsNotSupportedSession",
                                                                           [](ManagedClassBuilder<VeltoAnalyticsNotSupportedSession>& c) {
    // Both methods ignore their arguments and return UnsupportedPlatform, so code holding the
    // session interface can call it without first testing the platform.
    c.Implements<IVeltoAnalyticsSession>()
        .Method("StartSession", &VeltoAnalyticsNotSupportedSession::StartSession)
        .Method("CustomEvent", &VeltoAnalyticsNotSupportedSession::CustomEvent);
});
}
}
}

VELTO_SCRIPT_API_UNIT(Analytics)
