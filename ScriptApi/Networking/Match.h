// Script API: the matchmaking client's response records and their readers over decoded JSON
// (dictionaries of string to object, lists of objects, strings, numbers and flags), and the
// coroutine that waits for a request's download, parses its reply and calls back.
#pragma once

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Application/Application.h"
#include "ScriptApi/Networking/Json.h"
#include "ScriptApi/Web/Web.h"

#include <string>
#include <vector>

namespace VeltoEngine
{
namespace Networking
{
namespace Match
{
using JsonObject = Json::JsonObject;
using JsonList = Json::JsonList;

// A reply's decoded value through the script layer's reader, ids beyond the signed range kept
// exact; a text that is no JSON gives null.
inline Ref<ManagedObject> DecodeReply(Ref<ManagedString> text) { return Json::Deserialize(text, true); }

struct ResponseBase : ManagedObject
{
    // Reads the record from one decoded JSON object; every record overrides it.
    void Parse(Ref<ManagedObject> obj);

    Ref<ManagedString> ParseJSONString(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj);
    int32_t ParseJSONInt32(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj);
    uint16_t ParseJSONUInt16(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj);
    uint64_t ParseJSONUInt64(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj);
    bool ParseJSONBool(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj);

    // A new list of T, each element parsed by a new T from its own dictionary. A missing name, or
    // a value that is no list, raises System.FormatException; an element that is no dictionary
    // raises System.InvalidCastException (a null element is parsed as null).
    template<typename T>
    Ref<System::Collections::Generic::List<Ref<T>>> ParseNamedList(Ref<ManagedString> name, Ref<ManagedObject>& obj,
                                                                   Ref<JsonObject> dictJsonObj);

protected:
    // The value under the name; System.FormatException naming it when it is missing.
    Ref<ManagedObject> Lookup(Ref<ManagedString> name, Ref<ManagedObject>& obj, Ref<JsonObject> dictJsonObj);
    static Ref<JsonObject> AsDictionary(Ref<ManagedObject> obj);
};

struct Response : ResponseBase
{
    bool success = false;
    Ref<ManagedString> extendedInfo;

    void Parse(Ref<ManagedObject> obj);
    Ref<ManagedString> ToString();
};

struct BasicResponse : Response {};

struct CreateMatchResponse : Response
{
    Ref<ManagedString> address;
    int32_t port = 0;
    uint64_t networkId = 0;
    Ref<ManagedString> accessTokenString;
    uint16_t nodeId = 0;
    bool usingRelay = false;

    void Parse(Ref<ManagedObject> obj);
};

struct JoinMatchResponse : CreateMatchResponse
{
    void Parse(Ref<ManagedObject> obj);
};

struct MatchDirectConnectInfo : ResponseBase
{
    uint16_t nodeId = 0;
    Ref<ManagedString> publicAddress;
    Ref<ManagedString> privateAddress;

    void Parse(Ref<ManagedObject> obj);
};

struct MatchDesc : ResponseBase
{
    uint64_t networkId = 0;
    Ref<ManagedString> name;
    int32_t maxSize = 0;
    int32_t currentSize = 0;
    bool isPrivate = false;
    Ref<System::Collections::Generic::List<Ref<MatchDirectConnectInfo>>> directConnectInfos;

    void Parse(Ref<ManagedObject> obj);
};

struct ListMatchResponse : Response
{
    Ref<System::Collections::Generic::List<Ref<MatchDesc>>> matches;

    void Parse(Ref<ManagedObject> obj);
};

// The callback a request's caller gives: one argument, the response or null.
template<typename T>
struct ResponseDelegate : System::MulticastDelegate {};

// Requests; every one carries version 2.
struct Request : ManagedObject
{
    static constexpr int32_t kVersion = 2;
    int32_t version = kVersion;
};

struct CreateMatchRequest : Request
{
    Ref<ManagedString> name;
    uint32_t size = 0;
    bool advertise = false;
    Ref<ManagedString> password;
};

struct JoinMatchRequest : Request
{
    uint64_t networkId = 0;
    Ref<ManagedString> password;
};

struct DestroyMatchRequest : Request
{
    uint64_t networkId = 0;
};

struct DropConnectionRequest : Request
{
    uint64_t networkId = 0;
    uint16_t nodeId = 0;
};

struct ListMatchRequest : Request
{
    int32_t pageSize = 0;
    int32_t pageNum = 0;
    Ref<ManagedString> nameFilter;
    bool includePasswordMatches = false;
};

struct NetworkMatch : MonoBehaviour
{
    Ref<ManagedString> m_BaseUri;

    // The service URI defaults; the application id is read from the player preferences.
    NetworkMatch();
    Ref<ManagedString> get_ServiceUri() { return m_BaseUri; }
    void set_ServiceUri(Ref<ManagedString> uri) { m_BaseUri = uri; }
    void SetApplicationId(uint64_t appId);

    Ref<Coroutine> RequestCreate(Ref<ManagedString> name, uint32_t size, bool advertise, Ref<ManagedString> password,
                               Ref<ResponseDelegate<CreateMatchResponse>> callback);
    Ref<Coroutine> RequestCreate(Ref<CreateMatchRequest> req, Ref<ResponseDelegate<CreateMatchResponse>> callback);
    Ref<Coroutine> RequestJoin(uint64_t netId, Ref<ManagedString> password, Ref<ResponseDelegate<JoinMatchResponse>> callback);
    Ref<Coroutine> RequestJoin(Ref<JoinMatchRequest> req, Ref<ResponseDelegate<JoinMatchResponse>> callback);
    Ref<Coroutine> RequestDestroy(uint64_t netId, Ref<ResponseDelegate<BasicResponse>> callback);
    Ref<Coroutine> RequestDestroy(Ref<DestroyMatchRequest> req, Ref<ResponseDelegate<BasicResponse>> callback);
    Ref<Coroutine> RequestDropConnection(uint64_t netId, uint16_t dropNodeId, Ref<ResponseDelegate<BasicResponse>> callback);
    Ref<Coroutine> RequestDropConnection(Ref<DropConnectionRequest> req, Ref<ResponseDelegate<BasicResponse>> callback);
    Ref<Coroutine> RequestList(int32_t startPageNumber, int32_t resultPageSize, Ref<ManagedString> matchNameFilter,
                               Ref<ResponseDelegate<ListMatchResponse>> callback);
    Ref<Coroutine> RequestList(Ref<ListMatchRequest> req, Ref<ResponseDelegate<ListMatchResponse>> callback);

    // Waits for the download, parses its reply into a new T and calls the callback with it, or
    // with null when the download failed or its reply could not be read.
    template<typename T>
    ManagedCoroutine ProcessMatchResponse(Ref<WWW> client, Ref<ResponseDelegate<T>> callback);
};

// A network's access token: 64 bytes, all zero when new; its text form is their Base64 text.
struct NetworkAccessToken : ManagedObject
{
    static constexpr int32_t kSize = 64;
    Ref<System::Array<uint8_t>> array;

    NetworkAccessToken();
    // From the Base64 text a create or join reply gives; a text that is not 64 bytes of Base64
    // leaves the token zero.
    explicit NetworkAccessToken(Ref<ManagedString> text);
    Ref<ManagedString> GetByteString();
    bool IsValid();
};

// The client's identity: source id, application id and the tokens of the networks it created
// or joined.
struct Utility : ManagedObject
{
    static constexpr uint64_t kInvalidAppID = ~uint64_t(0);

    static uint64_t ComputeSourceId();
    static void StoreAppId(uint64_t appId);
    static uint64_t LoadAppId();
    static void SetAccessTokenForNetwork(uint64_t netId, Ref<NetworkAccessToken> accessToken);
    // The stored token, or a new zero one (not stored).
    static Ref<NetworkAccessToken> TokenForNetwork(uint64_t netId);
    // Forgets the application id and the tokens (tests).
    static void ResetForTests();
};

// Base64 of the bytes, and back (false for a text that is not Base64).
std::string MatchBase64Encode(const uint8_t* bytes, size_t count);
bool MatchBase64Decode(const std::string& text, std::vector<uint8_t>& bytes);
// The source id of a device identifier: the class library's text hash of the identifier and the
// random component, sign-extended; the same in every run for the same identifier.
uint64_t MatchSourceIdFor(const std::string& deviceIdentifier, int32_t randomComponent);
// The matchmaking service's default address.
extern const char* const kDefaultMatchServiceUri;

// The virtual parse of a record, whatever its class.
void ParseResponse(Ref<ResponseBase> response, Ref<ManagedObject> obj);

template<typename T>
Ref<System::Collections::Generic::List<Ref<T>>> ResponseBase::ParseNamedList(Ref<ManagedString> name, Ref<ManagedObject>& obj,
                                                                              Ref<JsonObject> dictJsonObj)
{
    if (dictJsonObj && dictJsonObj->TryGetValue(name, obj) && obj && obj->m_Class == ManagedClassOf<JsonList>())
    {
        Ref<JsonList> elements(static_cast<JsonList*>(obj.Get()));
        Ref<System::Collections::Generic::List<Ref<T>>> list = ManagedNew<System::Collections::Generic::List<Ref<T>>>();
        for (int32_t i = 0; i < elements->get_Count(); ++i)
        {
            Ref<ManagedObject> element = (*elements)[i];
            if (element && element->m_Class != ManagedClassOf<JsonObject>())
                ManagedRaiseInvalidCast("Specified cast is not valid.");
            Ref<T> item = ManagedNew<T>();
            ParseResponse(Ref<ResponseBase>(item.Get()), element);
            list->Add(item);
        }
        return list;
    }
    ManagedRaiseFormat("System", "FormatException", "%s not found in JSON dictionary",
                       name ? ManagedStringToCpp(name.Get()).c_str() : "");
}

// The reply's bytes as text (UTF-8).
Ref<ManagedString> ReplyText(Ref<WWW> client);
// Logs the response's text form, or the errors of a download or reply that gave none.
void LogMatchResponse(Ref<ResponseBase> response, Ref<WWW> client);

template<typename T>
ManagedCoroutine NetworkMatch::ProcessMatchResponse(Ref<WWW> client, Ref<ResponseDelegate<T>> callback)
{
    // Kept in working fields and saved copies of the coroutine, as the engine's iterators do.
    Ref<WWW> www = client;
    Ref<ResponseDelegate<T>> onResponse = callback;
    while (!www->get_isDone())
        co_yield nullptr;
    Ref<T> response;
    Ref<ManagedString> error = www->get_error();
    if (!error || error->m_Length == 0)
    {
        Ref<ManagedObject> decoded = DecodeReply(ReplyText(www));
        if (decoded && decoded->m_Class == ManagedClassOf<JsonObject>())
        {
            response = ManagedNew<T>();
            try
            {
                ParseResponse(Ref<ResponseBase>(response.Get()), decoded);
            }
            catch (const ManagedThrownException& thrown)
            {
                // A record the service refused keeps what it read: the callback still gets it.
                Debug::LogError(ManagedExceptionGetMessage(thrown.GetException()));
            }
        }
    }
    LogMatchResponse(Ref<ResponseBase>(response.Get()), www);
    ManagedDelegateCall(Ref<System::Delegate>(onResponse.Get()), response);
}
}
}
}
