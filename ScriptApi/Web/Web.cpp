// Script API: VeltoEngine.WWW and Cloud.Service.CloudService, over their internal calls.
#include "ScriptApi/Web/Web.h"

#include <strings.h>

#include <string>

#include "Platform/Managed/ManagedException.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
using StringArray = System::Array<Ref<ManagedString>>;
using Cloud::Service::CloudEventFlags;
using Cloud::Service::CloudService;
using Cloud::Service::CloudServiceConfig;

namespace
{
// Defines one static call object per native function, looked up by a string joined from the class,
// the name and the signature: get_isDone becomes "VeltoEngine.WWW::get_isDone()". The compiler
// cannot compare the C++ type with the signature text, so both must be changed together. Instance
// calls take the object as first C++ parameter, and the signature leaves it out.
#define WWW_CALL(type, name, signature) ManagedInternalCall<type> s_WWW_##name("VeltoEngine.WWW::" #name signature)
WWW_CALL(void (*)(WWW*, ManagedString*, System::Array<uint8_t>*, StringArray*), InitWWW,
         "(System.String,System.Byte[],System.String[])");
// Here the object does appear in the signature, and the hash goes by reference: the trailing &
// corresponds to the Hash128 pointer.
WWW_CALL(void (*)(WWW*, ManagedString*, Hash128*, uint32_t), INTERNAL_CALL_WWW,
         "(VeltoEngine.WWW,System.String,VeltoEngine.Hash128&,System.UInt32)");
// Managed booleans travel as int32_t in both directions; the wrappers below turn results back with
// a comparison against zero.
WWW_CALL(void (*)(WWW*, int32_t), DestroyWWW, "(System.Boolean)");
WWW_CALL(int32_t (*)(WWW*), get_isDone, "()");
WWW_CALL(ManagedString* (*)(WWW*), get_error, "()");
WWW_CALL(System::Array<uint8_t>* (*)(WWW*), get_bytes, "()");
WWW_CALL(ManagedString* (*)(WWW*), get_responseHeadersString, "()");
WWW_CALL(Object* (*)(WWW*, int32_t), GetTexture, "(System.Boolean)");
WWW_CALL(Object* (*)(WWW*), get_assetBundle, "()");
#undef WWW_CALL

#define CLOUD_CALL(type, name, signature) \
    ManagedInternalCall<type> s_Cloud_##name("VeltoEngine.Cloud.Service.CloudService::" #name signature)
// A static call, hence no object parameter, unlike the rest of this group.
CLOUD_CALL(CloudService* (*)(), GetAnalyticsCloudService, "()");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*), Initialize, "(System.String)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, int32_t, int32_t), StartEventHandler, "(System.String,System.Int32,System.Int32)");
CLOUD_CALL(int32_t (*)(CloudService*, int32_t), PauseEventHandler, "(System.Boolean)");
CLOUD_CALL(int32_t (*)(CloudService*), StopEventHandler, "()");
CLOUD_CALL(int32_t (*)(CloudService*, CloudServiceConfig*, StringArray*), InternalStartEventDispatcher,
           "(VeltoEngine.Cloud.Service.CloudServiceConfig,System.String[])");
CLOUD_CALL(int32_t (*)(CloudService*), StopEventDispatcher, "()");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, CloudEventFlags), QueueEvent,
           "(System.String,VeltoEngine.Cloud.Service.CloudEventFlags)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, ManagedString*, StringArray*, ManagedObject*, ManagedString*),
           InternalSaveFileFromServer, "(System.String,System.String,System.String[],System.Object,System.String)");
CLOUD_CALL(int32_t (*)(CloudService*, ManagedString*, ManagedString*), SaveFile, "(System.String,System.String)");
CLOUD_CALL(ManagedString* (*)(CloudService*, ManagedString*), RestoreFile, "(System.String)");
#undef CLOUD_CALL


}

namespace
{
// Null and empty both come out as "", so a caller that must tell them apart has to test for null
// first, as get_ResponseHeaderTable does.
std::string Utf8(const ManagedString* text) { return text ? ManagedStringToCpp(text).c_str() : ""; }
Ref<ManagedString> NewText(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

// Strips the given characters from both ends and leaves those in the middle alone.
std::string Trim(std::string text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    // Text made up only of trimmed characters must leave here, because substr with npos as its
    // start would throw.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// The charset parameter of a content type, or "" when it names none.
std::string CharsetOf(const std::string& contentType)
{
    // The lower-case copy serves only to find the name without regard to case. It has the same
    // length, so its positions fit the original, from which the value is cut with its case intact.
    std::string lower = contentType;
    // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : lower)
        c = char(tolower(static_cast<unsigned char>(c)));
    const size_t name = lower.find("charset");
    if (name == std::string::npos)
        return "";
    // Searching onwards from the name allows blanks before the equals sign, as in CHARSET =
    // "US-ASCII".
    const size_t equals = contentType.find('=', name);
    if (equals == std::string::npos)
        return "";
    // Cut at the next parameter first, so that a quote before it is trimmed too.
    std::string value = contentType.substr(equals + 1);
    // Without a semicolon find returns npos, and substr then keeps the whole rest.
    value = value.substr(0, value.find(';'));
    // Three passes from the outside in: blanks around the quotes, the quotes, then blanks inside
    // them. For example, [ "utf-8 " ] shrinks to ["utf-8 "], then [utf-8 ], then [utf-8].
    return Trim(Trim(Trim(value, " \t\r\n"), "'\""), " \t\r\n");
}
}

// A null body means nothing to post, which is different from an empty array.
WWW::WWW(Ref<ManagedString> url) { InitWWW(url, nullptr, nullptr); }
WWW::WWW(Ref<ManagedString> url, Ref<WWWForm> form)
{
    // Checked before the form is used, so a null form raises the managed exception instead of
    // being called through.
    if (!form)
        ManagedRaiseNullReference();
    // C++ does not fix the order in which arguments are evaluated, so the body and the headers
    // must not depend on which is built first.
    InitWWW(url, form->BuildBody(), FlattenHeaders(form->BuildHeaders()));
}
// Null headers are accepted: FlattenHeaders hands the null on.
WWW::WWW(Ref<ManagedString> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers) { InitWWW(url, postData, FlattenHeaders(headers)); }
WWW::WWW(Ref<ManagedString> url, Hash128 hash, uint32_t crc) { InitCached(url, hash, crc); }

Ref<WWW> WWW::CreateCached(Ref<ManagedString> url, int32_t version, uint32_t crc)
{
    // The version fills the last word of an otherwise zero hash, so 7 gives 0, 0, 0, 7. A negative
    // version wraps to unsigned: -1 becomes 4294967295.
    return ManagedNew<WWW>(url, Hash128(0, 0, 0, uint32_t(version)), crc);
}
Ref<WWW> WWW::CreateCached(Ref<ManagedString> url, Hash128 hash, uint32_t crc) { return ManagedNew<WWW>(url, hash, crc); }

// Turns the table into the flat form the native calls take: name, value, name, value, in the order
// ForEach visits them. CloudService uses it too. A null table stays null, while an empty one gives
// an array of length zero.
Ref<StringArray> WWW::FlattenHeaders(Ref<HeaderDictionary> headers)
{
    if (!headers)
        return nullptr;
    // The count is widened before doubling, so the product cannot overflow 32 bits. The array is
    // sized for exactly two slots per header, and the index below relies on ForEach visiting as
    // many pairs as get_Count reports.
    Ref<StringArray> flat = StringArray::New(int64_t(headers->get_Count()) * 2);
    int64_t index = 0;
    headers->ForEach([&](const Ref<ManagedString>& name, const Ref<ManagedString>& value) {
        (*flat)[index++] = name;
        (*flat)[index++] = value;
    });
    return flat;
}

// Parses the raw header block into a new dictionary on each call, so changes a caller makes to the
// result are not seen by later calls.
Ref<HeaderDictionary> WWW::get_ResponseHeaderTable()
{
    if (!get_isDone())
        ManagedRaiseFormat("VeltoEngine", "VeltoException", "%s", "WWW is not finished downloading yet");
    Ref<ManagedString> block = get_responseHeadersString();
    // Only a null block is an error. An empty one skips the loop and yields an empty table.
    if (!block)
        ManagedRaiseArgument("Cannot parse a null header block");
    const std::string text = Utf8(block.Get());
    Ref<HeaderDictionary> table = ManagedNew<HeaderDictionary>();
    size_t start = 0;
    // The flag is cleared in the loop header, so it also changes when a pass ends early through
    // continue.
    for (bool first = true; start < text.size(); first = false)
    {
        // The last line may lack a newline; it then runs to the end of the text. The start moves
        // to one past the size, which ends the loop.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines may end in CRLF or in a bare newline, so a carriage return is removed only when
        // present.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. A status line is recognised on the first line alone; a later one is treated
        // like an ordinary header.
        if (first && line.rfind("HTTP/", 0) == 0)
        {
            table->set_Item(ManagedStringNew("STATUS"), NewText(line));
            continue;
        }
        // Colon and blank are both required, so "X-Tight:no-blank" is skipped, as are empty lines.
        // The first match counts, so a value that contains ": " itself stays whole.
        const size_t separator = line.find(": ");
        if (separator == std::string::npos)
            continue;
        // Upper-casing makes the names independent of case: "x-twice" and "X-Twice" share one key,
        // and the later value replaces the earlier. Lookups must therefore use upper-case names,
        // as get_BodyText does.
        std::string key = line.substr(0, separator);
        for (char& c : key)
            c = char(toupper(static_cast<unsigned char>(c)));
        table->set_Item(NewText(key), NewText(line.substr(separator + 2)));
    }
    return table;
}

// Decodes the body with the charset named by the response's content type and falls back to UTF-8.
// The headers are parsed again on each call.
Ref<ManagedString> WWW::get_BodyText()
{
    // Tested here although get_ResponseHeaderTable tests it as well, so that the message speaks of
    // the text.
    if (!get_isDone())
        ManagedRaiseFormat("VeltoEngine", "VeltoException", "%s", "WWW is not finished downloading yet, so its text cannot be read");
    // Stays null until a charset is accepted; the fallback further down depends on that.
    Ref<System::Text::Encoding> encoding;
    Ref<ManagedString> contentType;
    // This goes through the header parser, so a null header block raises here too, before any byte
    // is decoded.
    if (get_ResponseHeaderTable()->TryGetValue(ManagedStringNew("CONTENT-TYPE"), contentType))
    {
        const std::string charset = CharsetOf(Utf8(contentType.Get()));
        if (!charset.empty())
        {
            // An unknown charset name arrives as a managed exception. It is caught so that a
            // server's odd charset costs a log entry and not the whole text; other kinds of C++
            // exception pass through.
            try
            {
                encoding = System::Text::Encoding::GetEncoding(NewText(charset));
            }
            catch (const ManagedThrownException&)
            {
                Debug::Log(Ref<ManagedObject>(NewText("Unsupported encoding: '" + charset + "', decoding the text as UTF-8").Get()));
            }
        }
    }
    // Reached without an encoding in three cases: no content type, no charset value in it, or a
    // charset that was refused.
    if (!encoding)
        encoding = System::Text::Encoding::get_UTF8();
    Ref<ByteArray> bytes = get_bytes();
    // Missing bytes give an empty string, so callers do not receive null for an empty reply.
    return bytes ? encoding->GetString(bytes) : ManagedStringNew("");
}

void WWW::InitWWW(Ref<ManagedString> url, Ref<System::Array<uint8_t>> postData, Ref<StringArray> headers)
{
    s_WWW_InitWWW(this, url.Get(), postData.Get(), headers.Get());
}
// The hash is a by-value parameter, so the address passed on points at this call's own copy and is
// good only until the call returns.
void WWW::InitCached(Ref<ManagedString> url, Hash128 version, uint32_t crc) { s_WWW_INTERNAL_CALL_WWW(this, url.Get(), &version, crc); }
// Explicit disposal cancels a download still under way, whereas the finalizer passes false.
void WWW::Dispose() { DestroyWWW(true); }
void WWW::DestroyWWW(bool cancel) { s_WWW_DestroyWWW(this, cancel); }
bool WWW::get_isDone() { return s_WWW_get_isDone(this) != 0; }
Ref<ManagedString> WWW::get_error() { return s_WWW_get_error(this); }
Ref<System::Array<uint8_t>> WWW::get_bytes() { return s_WWW_get_bytes(this); }
Ref<ManagedString> WWW::get_responseHeadersString() { return s_WWW_get_responseHeadersString(this); }
Ref<Object> WWW::GetTexture(bool markNonReadable) { return s_WWW_GetTexture(this, markNonReadable); }
Ref<Object> WWW::get_assetBundle() { return s_WWW_get_assetBundle(this); }
// A collected download is not cancelled: the layer may still be finishing it for the cache.
void WWW::Finalize() { DestroyWWW(false); }

namespace Cloud
{
namespace Service
{
// The service object comes from the native side; the other methods pass it along as their first
// argument.
Ref<CloudService> CloudService::GetAnalyticsCloudService() { return s_Cloud_GetAnalyticsCloudService(); }
bool CloudService::Initialize(Ref<ManagedString> projectId) { return s_Cloud_Initialize(this, projectId.Get()) != 0; }
// As with the other calls here that return bool, the native side answers with an integer and any
// nonzero value counts as success.
bool CloudService::StartEventHandler(Ref<ManagedString> sessionInfo, int32_t maxEvents, int32_t maxAge)
{
    return s_Cloud_StartEventHandler(this, sessionInfo.Get(), maxEvents, maxAge) != 0;
}
bool CloudService::PauseEventHandler(bool flushEvents) { return s_Cloud_PauseEventHandler(this, flushEvents) != 0; }
bool CloudService::StopEventHandler() { return s_Cloud_StopEventHandler(this) != 0; }
bool CloudService::InternalStartEventDispatcher(Ref<CloudServiceConfig> config, Ref<StringArray> headers)
{
    return s_Cloud_InternalStartEventDispatcher(this, config.Get(), headers.Get()) != 0;
}
// The dictionary is flattened here because the native dispatcher takes a string array. Null
// headers arrive there as null.
bool CloudService::StartEventDispatcher(Ref<CloudServiceConfig> config, Ref<HeaderDictionary> headers)
{
    return InternalStartEventDispatcher(config, WWW::FlattenHeaders(headers));
}
bool CloudService::SaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<HeaderDictionary> headers,
                                      Ref<ManagedObject> userData, Ref<ManagedString> methodName)
{
    // A missing method name is replaced by an empty string, while null headers and null user data
    // are passed on as null.
    return InternalSaveFileFromServer(fileName, url, WWW::FlattenHeaders(headers), userData, methodName ? methodName : ManagedStringNew(""));
}
bool CloudService::StopEventDispatcher() { return s_Cloud_StopEventDispatcher(this) != 0; }
bool CloudService::QueueEvent(Ref<ManagedString> eventData, CloudEventFlags flags) { return s_Cloud_QueueEvent(this, eventData.Get(), flags) != 0; }
// The last parameter carries the method name that SaveFileFromServer was given.
bool CloudService::InternalSaveFileFromServer(Ref<ManagedString> fileName, Ref<ManagedString> url, Ref<StringArray> headers,
                                              Ref<ManagedObject> userData, Ref<ManagedString> text)
{
    return s_Cloud_InternalSaveFileFromServer(this, fileName.Get(), url.Get(), headers.Get(), userData.Get(), text.Get()) != 0;
}
bool CloudService::SaveFile(Ref<ManagedString> fileName, Ref<ManagedString> data) { return s_Cloud_SaveFile(this, fileName.Get(), data.Get()) != 0; }
Ref<ManagedString> CloudService::RestoreFile(Ref<ManagedString> fileName) { return s_Cloud_RestoreFile(this, fileName.Get()); }
}
}

namespace
{
// The names given here are what managed code sees, so renaming a C++ method without its string
// leaves the managed name as it was. CreateCached is registered twice, and the casts are needed
// because the address of an overloaded function is ambiguous without a target type.
ManagedClassRegistration<WWW> s_WWWClass(kManagedEngineImageName, "VeltoEngine", "WWW", [](ManagedClassBuilder<WWW>& c) {
    // The native pointer is marked as not serialized, since an address means nothing once stored
    // and loaded again.
    c.Field("m_Ptr", &WWW::m_Ptr, kManagedFieldPrivate | kManagedFieldNotSerialized)
        .Method("InitWWW", &WWW::InitWWW)
        .Method("CreateCached", static_cast<Ref<WWW> (*)(Ref<ManagedString>, int32_t, uint32_t)>(&WWW::CreateCached))
        .Method("CreateCached", static_cast<Ref<WWW> (*)(Ref<ManagedString>, Hash128, uint32_t)>(&WWW::CreateCached))
        .Method("FlattenHeaders", &WWW::FlattenHeaders)
        .Method("get_ResponseHeaderTable", &WWW::get_ResponseHeaderTable)
        .Method("get_BodyText", &WWW::get_BodyText)
        .Method("get_DefaultTexture", &WWW::get_DefaultTexture)
        .Method("Dispose", &WWW::Dispose)
        .Method("DestroyWWW", &WWW::DestroyWWW)
        .Method("get_isDone", &WWW::get_isDone)
        .Method("get_error", &WWW::get_error)
        .Method("get_bytes", &WWW::get_bytes)
        .Method("get_responseHeadersString", &WWW::get_responseHeadersString)
        .Method("GetTexture", &WWW::GetTexture)
        .Method("get_texture", &WWW::get_texture)
        .Method("get_textureNonReadable", &WWW::get_textureNonReadable)
        .Method("get_assetBundle", &WWW::get_assetBundle)
        .Finalizer<&WWW::Finalize>();
});

ManagedEnumRegistration<CloudEventFlags> s_CloudEventFlags(kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudEventFlags");
ManagedClassRegistration<CloudServiceConfig> s_CloudServiceConfig(
    kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudServiceConfig", [](ManagedClassBuilder<CloudServiceConfig>& c) {
        // Unlike the native pointers of WWW and CloudService, these settings are private but do
        // not carry the not-serialized flag.
        c.Field("m_MaxNumberOfEventInGroup", &CloudServiceConfig::m_MaxNumberOfEventInGroup, kManagedFieldPrivate)
            .Field("m_SessionHeaderName", &CloudServiceConfig::m_SessionHeaderName, kManagedFieldPrivate)
            .Field("m_EventsHeaderName", &CloudServiceConfig::m_EventsHeaderName, kManagedFieldPrivate)
            .Field("m_EventsEndPoint", &CloudServiceConfig::m_EventsEndPoint, kManagedFieldPrivate)
            .Field("m_NetworkFailureRetryTimeoutInSec", &CloudServiceConfig::m_NetworkFailureRetryTimeoutInSec, kManagedFieldPrivate);
    });
ManagedClassRegistration<CloudService> s_CloudService(
    kManagedEngineImageName, "VeltoEngine.Cloud.Service", "CloudService", [](ManagedClassBuilder<CloudService>& c) {
        c.Field("m_Handler", &CloudService::m_Handler, kManagedFieldPrivate | kManagedFieldNotSerialized)
            .Method("GetAnalyticsCloudService", &CloudService::GetAnalyticsCloudService)
            .Method("Initialize", &CloudService::Initialize)
            .Method("StartEventHandler", &CloudService::StartEventHandler)
            .Method("PauseEventHandler", &CloudService::PauseEventHandler)
            .Method("StopEventHandler", &CloudService::StopEventHandler)
            .Method("StartEventDispatcher", &CloudService::StartEventDispatcher)
            .Method("InternalStartEventDispatcher", &CloudService::InternalStartEventDispatcher)
            .Method("SaveFileFromServer", &CloudService::SaveFileFromServer)
            .Method("StopEventDispatcher", &CloudService::StopEventDispatcher)
            .Method("QueueEvent", &CloudService::QueueEvent)
            .Method("InternalSaveFileFromServer", &CloudService::InternalSaveFileFromServer)
            .Method("SaveFile", &CloudService::SaveFile)
            .Method("RestoreFile", &CloudService::RestoreFile);
    });
}
}

VELTO_SCRIPT_API_UNIT(Web)
