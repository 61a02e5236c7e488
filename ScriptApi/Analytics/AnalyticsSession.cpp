// Script API: the analytics session values, configuration and information.
#include "ScriptApi/Analytics/AnalyticsSession.h"

#include <limits>
#include <string>

#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedGC.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace Analytics
{
using Json::JsonList;
using IntArray = System::Array<int32_t>;

namespace
{
// Makes a managed string from a C string, so the methods below can pass literal keys to calls that
// take managed strings.
Ref<ManagedString> Str(const char* text) { return ManagedStringNew(text); }
// A null reference is accepted here, so callers can convert optional strings without testing them
// first.
std::string Cpp(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }

// Compares the exact class and accepts a null reference, for which it is false. An object of a
// derived class does not match. The getters use it as their type check before any cast or
// unboxing.
bool Is(const Ref<ManagedObject>& value, ManagedClass* klass) { return value && value->m_Class == klass; }

// Reads the boxed payload without checking its type, so the caller must have matched the class
// with Is first. T has to have the size of the boxed value: booleans are read as uint8_t.
template<typename T>
T Unboxed(const Ref<ManagedObject>& value)
{
    return *static_cast<T*>(ManagedUnbox(value.Get()));
}

// The text form two values are compared by.
std::string TextForm(const Ref<ManagedObject>& value) { return Json::Serialize(value); }

// Both ends are included: 2147483647 fits, 2147483648 does not. Check this before narrowing, since
// the cast itself would silently change the number.
bool FitsInt32(int64_t value) { return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max(); }

// Returns the stored list itself, not a copy, or null when the key is absent or holds something
// other than a list. It does not test the key, so callers with a key from outside check it for
// null first.
Ref<JsonList> ListOf(Ref<JsonObject> values, const Ref<ManagedString>& key)
{
    Ref<ManagedObject> value;
    if (!values->TryGetValue(key, value) || !Is(value, JsonList::ManagedClassStatic()))
        return nullptr;
    return Ref<JsonList>(static_cast<JsonList*>(value.Get()));
}
}

SessionValues::SessionValues() { m_Values = ManagedNew<JsonObject>(); }

// The dictionary is created before Restore runs, and Restore replaces it only when the file holds
// a JSON object. So m_Values is never left null, which the getters and setters rely on.
SessionValues::SessionValues(Ref<AnalyticsCloudService> cloudService, Ref<ManagedString> fileName)
    : m_CloudService(cloudService), m_FileName(fileName)
{
    m_Values = ManagedNew<JsonObject>();
    if (!Restore())
        m_Values = ManagedNew<JsonObject>();
}

// The result of Parse is dropped on purpose of no caller here: text that does not parse simply
// leaves the empty dictionary created first.
SessionValues::SessionValues(Ref<ManagedString> json)
{
    m_Values = ManagedNew<JsonObject>();
    Parse(json);
}

// Keeps a reference to the given dictionary, so a write through this store is also seen by whoever
// else holds it. Null is replaced by a new empty dictionary.
SessionValues::SessionValues(Ref<JsonObject> values) { m_Values = values ? values : ManagedNew<JsonObject>(); }

// Reads the whole file through the cloud service and hands the text to Parse. False means that
// there is no service or file name, or that the text was not a JSON object; the values in memory
// are then unchanged.
bool SessionValues::Restore()
{
    if (!m_CloudService || !m_FileName)
        return false;
    return Parse(m_CloudService->RestoreFile(m_FileName));
}

// Replaces the whole dictionary rather than merging into it. The assignment comes after both
// checks, so a failed parse cannot wipe the values already held. A valid document whose top level
// is a list, such as [1, 2], also returns false.
bool SessionValues::Parse(Ref<ManagedString> json)
{
    Ref<ManagedObject> value;
    if (!Json::TryDeserialize(json, value) || !Is(value, JsonObject::ManagedClassStatic()))
        return false;
    m_Values = Ref<JsonObject>(static_cast<JsonObject*>(value.Get()));
    return true;
}

void SessionValues::Save()
{
    // Stores built from a dictionary or from text have neither a service nor a file name, so
    // saving them does nothing and is not counted.
    if (!m_CloudService || !m_FileName)
        return;
    m_CloudService->SaveFile(m_FileName, Json::SerializeToString(Ref<ManagedObject>(m_Values.Get())));
    ++m_Saves;
}

// With save, the new value is compared with the one in memory and an equal one returns early,
// which avoids rewriting the file. Without save there is no comparison: the value is just stored,
// and it reaches the file with the next Save.
void SessionValues::SetValue(Ref<ManagedString> key, Ref<ManagedObject> value, bool save)
{
    if (save)
    {
        Ref<ManagedObject> stored;
        if (m_Values->TryGetValue(key, stored) && TextForm(stored) == TextForm(value))
            return;
    }
    m_Values->set_Item(key, value);
    if (save)
        Save();
}

// Merges the given entries into the store; keys that are not in the argument stay. The file is
// written at most once for the whole batch, and only if at least one entry was new or different.
void SessionValues::SetValues(Ref<JsonObject> values, bool save)
{
    if (!values)
        return;
    bool changed = false;
    values->ForEach([&](const Ref<ManagedString>& key, const Ref<ManagedObject>& value) {
        // The comparison has to come before set_Item, because afterwards the stored value would be
        // the new one and no change would ever be seen.
        Ref<ManagedObject> stored;
        if (!m_Values->TryGetValue(key, stored) || TextForm(stored) != TextForm(value))
            changed = true;
        m_Values->set_Item(key, value);
    });
    if (save && changed)
        Save();
}

bool SessionValues::GetBool(Ref<ManagedString> key, bool defaultValue)
{
    Ref<ManagedObject> value;
    // The null key test comes first so that the lookup never receives a null key. A value of
    // another type, such as the number 1, is not converted to true but gives the default.
    if (!key || !m_Values->TryGetValue(key, value) || !Is(value, ManagedCorlib().boolean))
        return defaultValue;
    return Unboxed<uint8_t>(value) != 0;
}

int32_t SessionValues::GetInt(Ref<ManagedString> key, int32_t defaultValue)
{
    Ref<ManagedObject> value;
    // Whole numbers read from JSON text are held as 64-bit values, so this check turns them down.
    // For those use GetLong or GetWholeNumber; this getter finds values that were stored as boxed
    // 32-bit integers.
    if (!key || !m_Values->TryGetValue(key, value) || !Is(value, ManagedCorlib().int32))
        return defaultValue;
    return Unboxed<int32_t>(value);
}

int64_t SessionValues::GetLong(Ref<ManagedString> key, int64_t defaultValue)
{
    Ref<ManagedObject> value;
    if (!key || !m_Values->TryGetValue(key, value) || !Is(value, ManagedCorlib().int64))
        return defaultValue;
    return Unboxed<int64_t>(value);
}

Ref<ManagedString> SessionValues::GetString(Ref<ManagedString> key, Ref<ManagedString> defaultValue)
{
    Ref<ManagedObject> value;
    if (!key || !m_Values->TryGetValue(key, value) || !Is(value, ManagedCorlib().string))
        return defaultValue;
    return Ref<ManagedString>(static_cast<ManagedString*>(value.Get()));
}

// All or nothing: a single item that is not a string makes the result the default, never a
// shortened list. On success the list is new, so adding to it does not alter the store. An empty
// stored list gives an empty list, not the default.
Ref<StringList> SessionValues::GetStringList(Ref<ManagedString> key, Ref<StringList> defaultValue)
{
    Ref<JsonList> list = key ? ListOf(m_Values, key) : nullptr;
    if (!list)
        return defaultValue;
    Ref<StringList> result = ManagedNew<StringList>();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<ManagedObject> item = (*list)[i];
        if (!Is(item, ManagedCorlib().string))
            return defaultValue;
        result->Add(Ref<ManagedString>(static_cast<ManagedString*>(item.Get())));
    }
    return result;
}

// Accepts only items boxed as 32-bit integers, and one item of another type gives the default for
// the whole array. Lists read from JSON text hold 64-bit numbers and go through
// GetWholeNumberArray instead.
Ref<IntArray> SessionValues::GetIntArray(Ref<ManagedString> key, Ref<IntArray> defaultValue)
{
    Ref<JsonList> list = key ? ListOf(m_Values, key) : nullptr;
    if (!list)
        return defaultValue;
    Ref<IntArray> result = IntArray::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<ManagedObject> item = (*list)[i];
        if (!Is(item, ManagedCorlib().int32))
            return defaultValue;
        (*result)[i] = Unboxed<int32_t>(item);
    }
    return result;
}

// The child shares the nested dictionary with this store, so setting a value on the child changes
// the parent's data too. The child has no file of its own: to persist such a change, Save must be
// called on the parent. Null means that the key is missing or holds no object, so callers test the
// result.
Ref<SessionValues> SessionValues::GetChild(Ref<ManagedString> key)
{
    Ref<ManagedObject> value;
    if (!key || !m_Values->TryGetValue(key, value) || !Is(value, JsonObject::ManagedClassStatic()))
        return nullptr;
    return ManagedNew<SessionValues>(Ref<JsonObject>(static_cast<JsonObject*>(value.Get())));
}

int32_t SessionValues::GetWholeNumber(const char* key, int32_t defaultValue)
{
    // The default is widened for the lookup, so a missing or mistyped key comes back as a number
    // that passes the range check. A stored 3000000000 does not fit and gives the default instead
    // of a wrapped value.
    const int64_t value = GetLong(Str(key), int64_t(defaultValue));
    return FitsInt32(value) ? int32_t(value) : defaultValue;
}

Ref<IntArray> SessionValues::GetWholeNumberArray(const char* key, Ref<IntArray> defaultValue)
{
    Ref<JsonList> list = ListOf(m_Values, Str(key));
    if (!list)
        return defaultValue;
    Ref<IntArray> result = IntArray::New(list->get_Count());
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<ManagedObject> item = (*list)[i];
        // The class test must stay first, since the other two conditions unbox the item. With [10,
        // 30] the result is {10, 30}; with [10, -1] or [10, 3000000000] the whole list is refused
        // and the default is returned.
        if (!Is(item, ManagedCorlib().int64) || !FitsInt32(Unboxed<int64_t>(item)) || Unboxed<int64_t>(item) < 0)
            return defaultValue;
        (*result)[i] = int32_t(Unboxed<int64_t>(item));
    }
    return result;
}

// Sets the values that have no initializer in the class: the upload address and the retry
// schedule. A config made with the default constructor has neither, and both references are null.
SessionConfig::SessionConfig(Ref<BasePlatformWrapper> platformWrapper) : m_PlatformWrapper(platformWrapper)
{
    m_UploadUrl = s_DefaultUploadUrl ? s_DefaultUploadUrl : Str("");
    // Same unit as the "retry_sec" setting, whose list replaces this one as a whole in Apply.
    static const int32_t kRetries[6] = {1, 10, 30, 60, 300, 900};
    m_RetrySchedule = IntArray::New(6);
    for (int32_t i = 0; i < 6; ++i)
        (*m_RetrySchedule)[i] = kRetries[i];
}

// Compares the text up to the end of the host and port, in lower case, and ignores path, query and
// fragment. It is a plain text match: a subdomain counts as different, and so does a port written
// out on one side only. An address without "://" yields an empty text and matches nothing, not
// even itself.
bool SessionConfig::SameService(const std::string& current, const std::string& proposed)
{
    auto authority = [](const std::string& url) {
        const size_t scheme = url.find("://");
        if (scheme == std::string::npos)
            return std::string();
        // The search starts after the three characters of "://", otherwise its own slashes would
        // end the text at the scheme. When nothing follows the host, find_first_of returns npos
        // and substr takes the rest of the address.
        const size_t end = url.find_first_of("/?#", scheme + 3);
        std::string text = url.substr(0, end);
        // The cast to unsigned char is required: tolower has undefined behaviour for negative
        // values, which a plain char can hold for non-ASCII bytes.
        for (char& c : text)
            c = char(tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string mine = authority(current);
    return !mine.empty() && mine == authority(proposed);
}

// Parses the text into a temporary store and passes its "config" object to Apply. The result tells
// whether the text was usable, not whether a setting changed: a JSON object without "config"
// returns true and changes nothing.
bool SessionConfig::ApplyConfigJson(Ref<ManagedString> text)
{
    if (!text || text->m_Length == 0)
        return false;
    try
    {
        Ref<SessionValues> values = ManagedNew<SessionValues>();
        if (!values->Parse(text))
        {
            Debug::LogWarning(Ref<ManagedObject>(Str("Analytics: the configuration is not a JSON object; the current settings stay").Get()));
            return false;
        }
        if (Ref<SessionValues> config = values->GetChild(Str("config")))
            Apply(config);
        return true;
    }
    catch (const ManagedThrownException&)
    {
        return false;
    }
}

// Each read passes the current value as the default, so a missing or mistyped setting keeps what
// is in force. Configurations applied one after another therefore add up instead of starting again
// from the initial values.
void SessionConfig::Apply(Ref<SessionValues> config)
{
    m_Enabled = config->GetBool(Str("enabled"), m_Enabled);
    // Without a usable "events_url" this is the current address itself, and the check below is
    // skipped. A refused address is only logged; the settings that follow are still applied.
    Ref<ManagedString> url = config->GetString(Str("events_url"), m_UploadUrl);
    if (url != m_UploadUrl)
    {
        // The events carry device identifiers: a downloaded file may not send them elsewhere.
        if (SameService(Cpp(m_UploadUrl), Cpp(url)))
            m_UploadUrl = url;
        else
            Debug::LogWarning(Ref<ManagedObject>(Str(("Analytics: the configured upload address " + Cpp(url) +
                                                      " is not on the configured service; it is ignored").c_str())
                                                     .Get()));
    }
    m_Platforms = config->GetStringList(Str("platforms"), m_Platforms);
    // The platform list can only switch the session off, never on, so it runs after "enabled" has
    // been read. A null or empty list means no restriction. The outcome overwrites m_Enabled, so
    // after a mismatch a later configuration has to carry "enabled": true to switch it on again.
    if (m_Platforms && m_Enabled && m_Platforms->get_Count() > 0)
    {
        const std::string platform = m_PlatformWrapper ? Cpp(m_PlatformWrapper->get_platformName()) : "";
        bool listed = false;
        for (int32_t i = 0; i < m_Platforms->get_Count(); ++i)
            listed |= Cpp((*m_Platforms)[i]) == platform;
        m_Enabled = listed;
    }
    if (Ref<SessionValues> limits = config->GetChild(Str("limits")))
    {
        m_IdentifierLength = limits->GetWholeNumber("appid_max_length", m_IdentifierLength);
        m_EventNameLength = limits->GetWholeNumber("event_name_max_length", m_EventNameLength);
    }
    if (Ref<SessionValues> session = config->GetChild(Str("session")))
    {
        // Zero stands for a missing or unusable setting and fails the test below, so the current
        // timeout stays. The setting is in seconds and the field in milliseconds: 1800 becomes
        // 1800000. The upper bound, 2147483, is the largest number of seconds whose product still
        // fits 32 bits.
        const int32_t timeout = session->GetWholeNumber("timeout_sec", 0);
        if (timeout > 0 && timeout <= std::numeric_limits<int32_t>::max() / 1000)
            m_SessionTimeout = timeout * 1000;
        // An empty list in the configuration is accepted and gives an empty schedule, so code that
        // indexes the schedule has to check its length.
        m_RetrySchedule = session->GetWholeNumberArray("retry_sec", m_RetrySchedule);
        if (Ref<SessionValues> upload = session->GetChild(Str("upload")))
        {
            m_EventsPerBlock = upload->GetWholeNumber("events_per_block", m_EventsPerBlock);
            m_EventsPerRequest = upload->GetWholeNumber("events_per_request", m_EventsPerRequest);
            // Kept in seconds as configured, unlike the session timeout above, which is converted
            // to milliseconds.
            m_BlockAge = upload->GetWholeNumber("block_age_sec", m_BlockAge);
        }
    }
    // Both levels must be objects; if either is missing, the three limits keep their current
    // values.
    if (Ref<SessionValues> events = config->GetChild(Str("events")))
        if (Ref<SessionValues> custom = events->GetChild(Str("custom")))
        {
            m_EventsPerHour = custom->GetWholeNumber("per_hour", m_EventsPerHour);
            m_ParametersPerEvent = custom->GetWholeNumber("max_params", m_ParametersPerEvent);
            m_ParameterSize = custom->GetWholeNumber("max_params_size", m_ParameterSize);
        }
}

// The engine version is read on the first call only; later calls return the same string object.
Ref<ManagedString> VeltoAnalyticsVersion::Get()
{
    // Formed once and held by a strong handle for the player's life.
    static ManagedString* s_Version = nullptr;
    if (!s_Version)
    {
        s_Version = ManagedStringNew(("analytics-" + Cpp(Application::get_veltoVersion())).c_str());
        ManagedGCHandleNew(s_Version, false);
    }
    return s_Version;
}

// The client version is filled in here rather than passed in. The session id stays 0 and the debug
// flag false until they are set on the object, which has to happen before ToJson for them to show.
SessionInfo::SessionInfo(Ref<ManagedString> projectId, Ref<ManagedString> userId, Ref<ManagedString> platform)
    : m_ProjectId(projectId), m_UserId(userId), m_ClientVersion(VeltoAnalyticsVersion::Get()), m_Platform(platform)
{
}

// Builds a new dictionary from the fields on each call, so a session id changed in between appears
// in the next header.
Ref<ManagedString> SessionInfo::ToJson()
{
    Ref<JsonObject> header = ManagedNew<JsonObject>();
    header->set_Item(Str("appid"), m_ProjectId);
    header->set_Item(Str("userid"), m_UserId);
    header->set_Item(Str("sessionid"), Json::BoxLong(m_SessionId));
    header->set_Item(Str("platform"), m_Platform);
    header->set_Item(Str("sdk_ver"), m_ClientVersion);
    if (m_DebugDevice)
        header->set_Item(Str("debug_device"), Json::BoxBool(true));
    return Json::SerializeToString(Ref<ManagedObject>(header.Get()));
}

namespace
{
constexpr const char* kNs = "VeltoEngine.Analytics";
ManagedClassRegistration<SessionValues> s_SessionValues(kManagedEngineImageName, kNs, "SessionValues",
                                                        [](ManagedClassBuilder<SessionValues>& c) {
    // The quoted names are separate from the C++ names, so renaming a member does not rename its
    // registered entry. GetWholeNumber and GetWholeNumberArray, which take C strings, are not
    // registered and serve C++ callers such as SessionConfig::Apply.
    c.Field("cloudService", &SessionValues::m_CloudService, kManagedFieldPrivate)
        .Field("fileName", &SessionValues::m_FileName, kManagedFieldPrivate)
        .Field("values", &SessionValues::m_Values, kManagedFieldPrivate)
        .Field("saves", &SessionValues::m_Saves, kManagedFieldPrivate)
        .Method("Restore", &SessionValues::Restore)
        .Method("Parse", &SessionValues::Parse)
        .Method("Save", &SessionValues::Save)
        .Method("SetValue", &SessionValues::SetValue)
        .Method("SetValues", &SessionValues::SetValues)
        .Method("GetBool", &SessionValues::GetBool)
        .Method("GetInt", &SessionValues::GetInt)
        .Method("GetLong", &SessionValues::GetLong)
        .Method("GetString", &SessionValues::GetString)
        .Method("GetStringList", &SessionValues::GetStringList)
        .Method("GetIntArray", &SessionValues::GetIntArray)
        .Method("GetChild", &SessionValues::GetChild);
});
ManagedClassRegistration<SessionConfig> s_SessionConfig(kManagedEngineImageName, kNs, "SessionConfig",
                                                        [](ManagedClassBuilder<SessionConfig>& c) {
    // ApplyConfigJson is the registered way to change the settings; Apply and SameService are left
    // to C++ callers. A new setting needs its field and getter added here as well as its read in
    // Apply.
    c.Field("enabled", &SessionConfig::m_Enabled, kManagedFieldPrivate)
        .Field("platforms", &SessionConfig::m_Platforms, kManagedFieldPrivate)
        .Field("uploadUrl", &SessionConfig::m_UploadUrl, kManagedFieldPrivate)
        .Field("eventsPerRequest", &SessionConfig::m_EventsPerRequest, kManagedFieldPrivate)
        .Field("blockAge", &SessionConfig::m_BlockAge, kManagedFieldPrivate)
        .Field("eventsPerBlock", &SessionConfig::m_EventsPerBlock, kManagedFieldPrivate)
        .Field("sessionTimeout", &SessionConfig::m_SessionTimeout, kManagedFieldPrivate)
        .Field("retrySchedule", &SessionConfig::m_RetrySchedule, kManagedFieldPrivate)
        .Field("identifierLength", &SessionConfig::m_IdentifierLength, kManagedFieldPrivate)
        .Field("eventNameLength", &SessionConfig::m_EventNameLength, kManagedFieldPrivate)
        .Field("eventsPerHour", &SessionConfig::m_EventsPerHour, kManagedFieldPrivate)
        .Field("parametersPerEvent", &SessionConfig::m_ParametersPerEvent, kManagedFieldPrivate)
        .Field("parameterSize", &SessionConfig::m_ParameterSize, kManagedFieldPrivate)
        .Field("platformWrapper", &SessionConfig::m_PlatformWrapper, kManagedFieldPrivate)
        .StaticField("defaultUploadUrl", &SessionConfig::s_DefaultUploadUrl, kManagedFieldPrivate)
        .Method("ApplyConfigJson", &SessionConfig::ApplyConfigJson)
        .Method("get_enabled", &SessionConfig::get_enabled)
        .Method("get_uploadUrl", &SessionConfig::get_uploadUrl)
        .Method("get_eventsPerRequest", &SessionConfig::get_eventsPerRequest)
        .Method("get_blockAge", &SessionConfig::get_blockAge)
        .Method("get_eventsPerBlock", &SessionConfig::get_eventsPerBlock)
        .Method("get_sessionTimeout", &SessionConfig::get_sessionTimeout)
        .Method("get_retrySchedule", &SessionConfig::get_retrySchedule)
        .Method("get_eventsPerHour", &SessionConfig::get_eventsPerHour)
        .Method("get_identifierLength", &SessionConfig::get_identifierLength)
        .Method("get_eventNameLength", &SessionConfig::get_eventNameLength)
        .Method("get_parametersPerEvent", &SessionConfig::get_parametersPerEvent)
        .Method("get_parameterSize", &SessionConfig::get_parameterSize);
});
ManagedClassRegistration<VeltoAnalyticsVersion> s_Version(kManagedEngineImageName, kNs, "VeltoAnalyticsVersion",
                                                          [](ManagedClassBuilder<VeltoAnalyticsVersion>& c) {
    c.Method("Get", &VeltoAnalyticsVersion::Get);
});
ManagedClassRegistration<SessionInfo> s_SessionInfo(kManagedEngineImageName, kNs, "SessionInfo", [](ManagedClassBuilder<SessionInfo>& c) {
    c.Field("projectId", &SessionInfo::m_ProjectId, kManagedFieldPrivate)
        .Field("userId", &SessionInfo::m_UserId, kManagedFieldPrivate)
        .Field("sessionId", &SessionInfo::m_SessionId, kManagedFieldPrivate)
        .Field("clientVersion", &SessionInfo::m_ClientVersion, kManagedFieldPrivate)
        .Field("debugDevice", &SessionInfo::m_DebugDevice, kManagedFieldPrivate)
        .Field("platform", &SessionInfo::m_Platform, kManagedFieldPrivate)
        .Method("ToJson", &SessionInfo::ToJson);
});
}
}
}

VELTO_SCRIPT_API_UNIT(AnalyticsSession)
