// Script API: the matchmaking responses' JSON readers and registrations.
#include "ScriptApi/Networking/Match.h"

#include <cstdlib>
#include <string>

#include "ScriptApi/ScriptApiUnit.h"

namespace VeltoEngine
{
namespace Networking
{
namespace Match
{
namespace
{
// Turns the matchmaking service's decoded JSON replies into typed records and logs how each
// request ended. ParseResponse dispatches to the record's own Parse, which checks that it was
// given a dictionary and takes the fields out by name through the ParseJSON readers; these share
// Lookup for the search, and the numeric ones share NumberOf for conversion. A missing or
// unsuitable value raises a managed exception that ends the parse and leaves the fields read so
// far in place. Records derived from Response read its success flag first, so a refusal stops them
// before their own fields. The registrations at the end expose the types to scripts.
std::string Text(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }

// Whole numbers arrive as 64-bit integers, others as doubles; the class library's conversions
// take them and their text forms.
double NumberOf(const Ref<ManagedString>& name, const Ref<ManagedObject>& value)
{
    // The class is compared before unboxing because it decides which C++ type the boxed bytes are
    // read as.
    if (value && value->m_Class == ManagedCorlib().doubleClass)
        return *static_cast<const double*>(ManagedUnbox(value.Get()));
    if (value && value->m_Class == ManagedCorlib().int64)
        return double(*static_cast<const int64_t*>(ManagedUnbox(value.Get())));
    // A double keeps whole numbers exact only up to 2^53. That covers the 16-bit and 32-bit
    // readers; ParseJSONUInt64 takes integers itself before it comes here.
    if (value && value->m_Class == ManagedCorlib().uint64)
        return double(*static_cast<const uint64_t*>(ManagedUnbox(value.Get())));
    if (value && value->m_Class == ManagedCorlib().string)
    {
        const std::string text = Text(Ref<ManagedString>(static_cast<ManagedString*>(value.Get())));
        char* end = nullptr;
        const double number = strtod(text.c_str(), &end);
        // The whole text must be used up: "7777" stops at the terminator and gives 7777, while
        // "77x" stops at the x and falls through to the raise. Empty text needs its own test,
        // because strtod then consumes nothing and end already points at the terminator.
        if (!text.empty() && end && *end == '\0')
            return number;
    }
    ManagedRaiseFormat("System", "FormatException", "%s is not a number", Text(name).c_str());
}

// Parse is not virtual in C++, so a plain call through Ref<ResponseBase> would run the empty base
// version. This call picks the override by the object's managed class, which ParseNamedList and
// ProcessMatchResponse rely on.
ManagedVirtualCall<void(Ref<ManagedObject>)> s_Parse("Parse");
} // namespace

void ParseResponse(Ref<ResponseBase> response, Ref<ManagedObject> obj) { s_Parse(response, obj); }

// Does nothing, so a record class without a Parse of its own would keep its defaults.
void ResponseBase::Parse(Ref<ManagedObject>) {}

Ref<JsonObject> ResponseBase::AsDictionary(Ref<ManagedObject> obj)
{
    // The static_cast below checks nothing, so the exact class must match first. A null object
    // raises as well, which is where a null element of a named list ends up when its record parses
    // it.
    if (!obj || obj->m_Class != ManagedClassOf<JsonObject>())
        ManagedRaiseFormat("System", "FormatException", "JSON response is not a dictionary: %s",
                           obj && obj->m_Class == ManagedCorlib().string
                               ? Text(Ref<ManagedString>(static_cast<ManagedString*>(obj.Get()))).c_str()
                               : "(no object)");
    return Ref<JsonObject>(static_cast<JsonObject*>(obj.Get()));
}

Ref<ManagedObject> ResponseBase::Lookup(Ref<ManagedString> name, Ref<ManagedObject>& obj, Ref<JsonObject> dictJsonObj)
{
    // The found value is also written into obj. The ParseJSON readers take obj by value, so their
    // callers' object survives and can be passed to one reader after another. A name that is
    // present with a null value is not an error here; the reader that asked for it then raises its
    // own message.
    if (!dictJsonObj || !dictJsonObj->TryGetValue(name, obj))
        ManagedRaiseFormat("System", "FormatException", "%s not found in JSON dictionary", Text(name).c_str());
    return obj;
}
Ref<ManagedString> ResponseBase::ParseJSONString(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    Ref<ManagedObject> value = Lookup(name, obj, dictJsonObj);
    // Nothing is converted: a number under the name raises just as a null does.
    if (value && value->m_Class == ManagedCorlib().string)
        return Ref<ManagedString>(static_cast<ManagedString*>(value.Get()));
    ManagedRaiseFormat("System", "FormatException", "%s is not a string", Text(name).c_str());
}
int32_t ResponseBase::ParseJSONInt32(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    const double n = NumberOf(name, Lookup(name, obj, dictJsonObj));
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too. The check must precede the cast, since converting an out-of-range double to an integer
    // is undefined in C++. A fraction within the range is cut toward zero, so 3.7 gives 3.
    if (!(n >= -2147483648.0 && n <= 2147483647.0))
        ManagedRaiseFormat("System", "OverflowException", "%s is out of range", Text(name).c_str());
    return int32_t(n);
}
uint16_t ResponseBase::ParseJSONUInt16(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    const double n = NumberOf(name, Lookup(name, obj, dictJsonObj));
    // 65535 passes, while 65536 and -1 raise OverflowException instead of wrapping to 0 and 65535.
    if (!(n >= 0.0 && n <= 65535.0))
        ManagedRaiseFormat("System", "OverflowException", "%s is out of range", Text(name).c_str());
    return uint16_t(n);
}
uint64_t ResponseBase::ParseJSONUInt64(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    Ref<ManagedObject> value = Lookup(name, obj, dictJsonObj);
    // The reply is decoded with exactUnsigned, so an identifier above the signed range arrives as
    // a boxed uint64_t. Reading it directly keeps the digits a double would round away.
    if (value && value->m_Class == ManagedCorlib().uint64)
        return *static_cast<const uint64_t*>(ManagedUnbox(value.Get()));
    // A negative integer skips this branch, becomes a double in NumberOf and raises
    // OverflowException at the range check.
    if (value && value->m_Class == ManagedCorlib().int64 && *static_cast<const int64_t*>(ManagedUnbox(value.Get())) >= 0)
        return uint64_t(*static_cast<const int64_t*>(ManagedUnbox(value.Get())));
    // Identifiers as text keep every digit too.
    if (value && value->m_Class == ManagedCorlib().string)
    {
        const std::string text = Text(Ref<ManagedString>(static_cast<ManagedString*>(value.Get())));
        char* end = nullptr;
        const unsigned long long n = strtoull(text.c_str(), &end, 10);
        // Text that is not plain digits falls through to NumberOf: "1e3" stops strtoull at the e
        // but still reads as 1000 there, and "-5" ends in the overflow raise. The sign is tested
        // because strtoull accepts a minus and returns the negated value as unsigned.
        if (!text.empty() && text[0] != '-' && end && *end == '\0')
            return n;
    }
    const double n = NumberOf(name, value);
    // The bound is 2^64 and is excluded. The largest uint64_t, 2^64 - 1, has no double of its own
    // and rounds up to 2^64, so an inclusive test against it would let an unconvertible value
    // through.
    if (!(n >= 0.0 && n < 18446744073709551616.0))
        ManagedRaiseFormat("System", "OverflowException", "%s is out of range", Text(name).c_str());
    return uint64_t(n);
}
bool ResponseBase::ParseJSONBool(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    Ref<ManagedObject> value = Lookup(name, obj, dictJsonObj);
    if (value && value->m_Class == ManagedCorlib().boolean)
        return *static_cast<const bool*>(ManagedUnbox(value.Get()));
    if (value && value->m_Class == ManagedCorlib().string)
    {
        const std::string text = Text(Ref<ManagedString>(static_cast<ManagedString*>(value.Get())));
        // Just these two spellings of each flag count as text; "TRUE", "1" or the number 1 raise
        // FormatException.
        if (text == "true" || text == "True")
            return true;
        if (text == "false" || text == "False")
            return false;
    }
    ManagedRaiseFormat("System", "FormatException", "%s is not a flag", Text(name).c_str());
}

namespace
{
Ref<ManagedString> Key(const char* name) { return ManagedStringNew(name); }
}

void Response::Parse(Ref<ManagedObject> obj)
{
    Ref<JsonObject> dict = AsDictionary(obj);
    // Both fields are stored before the refusal is raised. ProcessMatchResponse catches the
    // exception and still hands the record to the callback, which can then see success as false
    // and the server's text in extendedInfo. A reply without extendedInfo raises even when success
    // is true.
    success = ParseJSONBool(Key("success"), obj, dict);
    extendedInfo = ParseJSONString(Key("extendedInfo"), obj, dict);
    if (!success)
        ManagedRaiseFormat("System", "FormatException", "FAILURE Returned from server: %s", Text(extendedInfo).c_str());
}
Ref<ManagedString> Response::ToString()
{
    // m_Class is the object's own class, so a derived record prints its own name. Only these two
    // fields appear, which keeps accessTokenString out of the text that LogMatchResponse logs.
    const std::string text = std::string("[") + ManagedClassGetFullName(m_Class).c_str() + "]-success:" +
                             (success ? "True" : "False") + "-extendedInfo:" + Text(extendedInfo);
    return ManagedStringNew(text.c_str());
}

void CreateMatchResponse::Parse(Ref<ManagedObject> obj)
{
    // Must come first: when the server refuses, this raises and the fields below, which such a
    // reply need not contain, are not looked up.
    Response::Parse(obj);
    Ref<JsonObject> dict = AsDictionary(obj);
    // The fields are filled in this order until one fails. With a nodeId of 70000, address, port,
    // networkId and accessTokenString are set, then OverflowException leaves nodeId 0 and
    // usingRelay false.
    address = ParseJSONString(Key("address"), obj, dict);
    port = ParseJSONInt32(Key("port"), obj, dict);
    networkId = ParseJSONUInt64(Key("networkId"), obj, dict);
    accessTokenString = ParseJSONString(Key("accessTokenString"), obj, dict);
    nodeId = ParseJSONUInt16(Key("nodeId"), obj, dict);
    usingRelay = ParseJSONBool(Key("usingRelay"), obj, dict);
}
// A join reply has the same fields as a create reply. The qualified name calls that version
// directly; going through ParseResponse would dispatch back to this method.
void JoinMatchResponse::Parse(Ref<ManagedObject> obj) { CreateMatchResponse::Parse(obj); }

void MatchDirectConnectInfo::Parse(Ref<ManagedObject> obj)
{
    // No success flag is read here: this record is an element of a match's list, not a whole
    // reply.
    Ref<JsonObject> dict = AsDictionary(obj);
    nodeId = ParseJSONUInt16(Key("nodeId"), obj, dict);
    publicAddress = ParseJSONString(Key("publicAddress"), obj, dict);
    privateAddress = ParseJSONString(Key("privateAddress"), obj, dict);
}

void MatchDesc::Parse(Ref<ManagedObject> obj)
{
    Ref<JsonObject> dict = AsDictionary(obj);
    // ParseJSONUInt64 rather than a detour through double, so that the identifier keeps all its
    // digits.
    networkId = ParseJSONUInt64(Key("networkId"), obj, dict);
    name = ParseJSONString(Key("name"), obj, dict);
    maxSize = ParseJSONInt32(Key("maxSize"), obj, dict);
    currentSize = ParseJSONInt32(Key("currentSize"), obj, dict);
    isPrivate = ParseJSONBool(Key("isPrivate"), obj, dict);
    // ParseNamedList takes obj by reference and replaces it with the list it found; dict, fetched
    // earlier, still holds the match. The name must be present, but its list may be empty.
    directConnectInfos = ParseNamedList<MatchDirectConnectInfo>(Key("directConnectInfos"), obj, dict);
}

void ListMatchResponse::Parse(Ref<ManagedObject> obj)
{
    Response::Parse(obj);
    Ref<JsonObject> dict = AsDictionary(obj);
    // The list is assigned only after every element has parsed. If the second of three matches
    // lacks its name, the exception leaves matches null rather than holding the first one.
    matches = ParseNamedList<MatchDesc>(Key("matches"), obj, dict);
}

Ref<ManagedString> ReplyText(Ref<WWW> client)
{
    Ref<System::Array<uint8_t>> bytes = client->get_bytes();
    // A download without bytes becomes empty text, so the decoder is given a string rather than
    // null.
    if (!bytes)
        return ManagedStringNew("");
    // The length is passed explicitly, so the bytes need no terminator.
    return ManagedStringNewUTF8(reinterpret_cast<const char*>(bytes->Elements()), size_t(bytes->m_Length));
}

void LogMatchResponse(Ref<ResponseBase> response, Ref<WWW> client)
{
    Ref<ManagedString> error = client->get_error();
    // Tested before the response, because ProcessMatchResponse skips parsing after a failed
    // download and the response is then null as well. In the other order the download's own error
    // would go unreported.
    if (error && error->m_Length > 0)
    {
        // The reply may carry a network's access token: neither it nor the body is logged.
        Debug::LogError(ManagedStringNew(("Request error: " + Text(error)).c_str()));
        Ref<System::Array<uint8_t>> bytes = client->get_bytes();
        Debug::LogError(ManagedStringNew(("Raw response withheld (" + std::to_string(bytes ? bytes->get_Length() : 0) + " bytes)").c_str()));
        return;
    }
    // Null here means that the reply did not decode to a JSON object. A record whose Parse raised
    // is not null, so it goes on to the log line below, after its exception was logged by the
    // caller.
    if (!response)
    {
        Ref<System::Array<uint8_t>> bytes = client->get_bytes();
        Debug::LogError(ManagedStringNew(
            ("Could not parse the response (" + std::to_string(bytes ? bytes->get_Length() : 0) + " bytes)").c_str()));
        return;
    }
    // ToString is dispatched by the object's managed class, since ResponseBase declares none of
    // its own. The static local is built on the first call and reused after that.
    static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
    Debug::Log(Ref<ManagedObject>(s_ToString(response).Get()));
}

namespace
{
ManagedClassRegistration<ResponseBase> s_ResponseBase(kManagedEngineImageName, "VeltoEngine.Networking.Match", "ResponseBase",
                                                      [](ManagedClassBuilder<ResponseBase>& c) {
    // Registered as virtual so that the lookup by name in s_Parse has a base slot for the records
    // to override.
    c.VirtualMethod("Parse", &ResponseBase::Parse);
});
ManagedClassRegistration<Response, ResponseBase> s_Response(kManagedEngineImageName, "VeltoEngine.Networking.Match", "Response",
                                                            [](ManagedClassBuilder<Response>& c) {
    // ToString is registered once, here; the derived responses inherit it and register only their
    // own Parse.
    c.Field("success", &Response::success)
        .Field("extendedInfo", &Response::extendedInfo)
        .VirtualMethod("Parse", &Response::Parse)
        .VirtualMethod("ToString", &Response::ToString);
});
// The null builder means that no members are added: fields, Parse and ToString come from Response.
ManagedClassRegistration<BasicResponse, Response> s_BasicResponse(kManagedEngineImageName, "VeltoEngine.Networking.Match",
                                                                  "BasicResponse", nullptr);
ManagedClassRegistration<CreateMatchResponse, Response> s_CreateMatchResponse(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "CreateMatchResponse", [](ManagedClassBuilder<CreateMatchResponse>& c) {
        c.Field("address", &CreateMatchResponse::address)
            .Field("port", &CreateMatchResponse::port)
            .Field("networkId", &CreateMatchResponse::networkId)
            .Field("accessTokenString", &CreateMatchResponse::accessTokenString)
            .Field("nodeId", &CreateMatchResponse::nodeId)
            .Field("usingRelay", &CreateMatchResponse::usingRelay)
            .VirtualMethod("Parse", &CreateMatchResponse::Parse);
    });
// The fields come from CreateMatchResponse, so only the override is registered.
ManagedClassRegistration<JoinMatchResponse, CreateMatchResponse> s_JoinMatchResponse(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "JoinMatchResponse",
    [](ManagedClassBuilder<JoinMatchResponse>& c) { c.VirtualMethod("Parse", &JoinMatchResponse::Parse); });
ManagedClassRegistration<MatchDirectConnectInfo, ResponseBase> s_DirectConnectInfo(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "MatchDirectConnectInfo",
    [](ManagedClassBuilder<MatchDirectConnectInfo>& c) {
        c.Field("nodeId", &MatchDirectConnectInfo::nodeId)
            .Field("publicAddress", &MatchDirectConnectInfo::publicAddress)
            .Field("privateAddress", &MatchDirectConnectInfo::privateAddress)
            .VirtualMethod("Parse", &MatchDirectConnectInfo::Parse);
    });
ManagedClassRegistration<MatchDesc, ResponseBase> s_MatchDesc(kManagedEngineImageName, "VeltoEngine.Networking.Match", "MatchDesc",
                                                              [](ManagedClassBuilder<MatchDesc>& c) {
    c.Field("networkId", &MatchDesc::networkId)
        .Field("name", &MatchDesc::name)
        .Field("maxSize", &MatchDesc::maxSize)
        .Field("currentSize", &MatchDesc::currentSize)
        .Field("isPrivate", &MatchDesc::isPrivate)
        .Field("directConnectInfos", &MatchDesc::directConnectInfos)
        .VirtualMethod("Parse", &MatchDesc::Parse);
});
ManagedClassRegistration<ListMatchResponse, Response> s_ListMatchResponse(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "ListMatchResponse", [](ManagedClassBuilder<ListMatchResponse>& c) {
        c.Field("matches", &ListMatchResponse::matches).VirtualMethod("Parse", &ListMatchResponse::Parse);
    });
ManagedClassRegistration<ResponseDelegate<CreateMatchResponse>, System::MulticastDelegate> s_CreateDelegate(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "NetworkMatch/ResponseDelegate`1[CreateMatchResponse]", nullptr);
ManagedClassRegistration<ResponseDelegate<JoinMatchResponse>, System::MulticastDelegate> s_JoinDelegate(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "NetworkMatch/ResponseDelegate`1[JoinMatchResponse]", nullptr);
ManagedClassRegistration<ResponseDelegate<BasicResponse>, System::MulticastDelegate> s_BasicDelegate(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "NetworkMatch/ResponseDelegate`1[BasicResponse]", nullptr);
ManagedClassRegistration<ResponseDelegate<ListMatchResponse>, System::MulticastDelegate> s_ListDelegate(
    kManagedEngineImageName, "VeltoEngine.Networking.Match", "NetworkMatch/ResponseDelegate`1[ListMatchResponse]", nullptr);
using CreateCallback = Ref<ResponseDelegate<CreateMatchResponse>>;
using JoinCallback = Ref<ResponseDelegate<JoinMatchResponse>>;
using BasicCallback = Ref<ResponseDelegate<BasicResponse>>;
using ListCallback = Ref<ResponseDelegate<ListMatchResponse>>;
ManagedClassRegistration<NetworkMatch, MonoBehaviour> s_NetworkMatch(kManagedEngineImageName, "VeltoEngine.Networking.Match",
                                                                     "NetworkMatch", [](ManagedClassBuilder<NetworkMatch>& c) {
    typedef NetworkMatch M;
    // Each request name has two overloads, one taking loose values and one a request object.
    // Taking the address of such a name is ambiguous, so the casts spell out the signature, and
    // they must change together with the declarations.
    c.Field("m_BaseUri", &M::m_BaseUri, kManagedFieldPrivate)
        .Method("get_ServiceUri", &M::get_ServiceUri)
        .Method("set_ServiceUri", &M::set_ServiceUri)
        .Method("SetApplicationId", &M::SetApplicationId)
        .Method("RequestCreate", static_cast<Ref<Coroutine> (M::*)(Ref<ManagedString>, uint32_t, bool, Ref<ManagedString>, CreateCallback)>(
                                     &M::RequestCreate))
        .Method("RequestCreate", static_cast<Ref<Coroutine> (M::*)(Ref<CreateMatchRequest>, CreateCallback)>(&M::RequestCreate))
        .Method("RequestJoin", static_cast<Ref<Coroutine> (M::*)(uint64_t, Ref<ManagedString>, JoinCallback)>(&M::RequestJoin))
        .Method("RequestJoin", static_cast<Ref<Coroutine> (M::*)(Ref<JoinMatchRequest>, JoinCallback)>(&M::RequestJoin))
        .Method("RequestDestroy", static_cast<Ref<Coroutine> (M::*)(uint64_t, BasicCallback)>(&M::RequestDestroy))
        .Method("RequestDestroy", static_cast<Ref<Coroutine> (M::*)(Ref<DestroyMatchRequest>, BasicCallback)>(&M::RequestDestroy))
        .Method("RequestDropConnection",
                static_cast<Ref<Coroutine> (M::*)(uint64_t, uint16_t, BasicCallback)>(&M::RequestDropConnection))
        .Method("RequestDropConnection",
                static_cast<Ref<Coroutine> (M::*)(Ref<DropConnectionRequest>, BasicCallback)>(&M::RequestDropConnection))
        .Method("RequestList",
                static_cast<Ref<Coroutine> (M::*)(int32_t, int32_t, Ref<ManagedString>, ListCallback)>(&M::RequestList))
        .Method("RequestList", static_cast<Ref<Coroutine> (M::*)(Ref<ListMatchRequest>, ListCallback)>(&M::RequestList));
});
} // namespace
}
}
}

VELTO_SCRIPT_API_UNIT(Match)
