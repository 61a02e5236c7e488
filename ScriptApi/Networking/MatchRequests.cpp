// Script API: the matchmaking client's requests (create, join, destroy, drop connection, list) as
// forms posted with WWW, the client's identity (source id, application id, access tokens), and
// their registrations.
#include "ScriptApi/Networking/Match.h"
#include "ScriptApi/Networking/WWWForm.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "ScriptApi/PlayerPrefs/PlayerPrefs.h"
#include "ScriptApi/ScriptApiUnit.h"
#include "ScriptApi/SystemInfo/SystemInfo.h"

namespace VeltoEngine
{
namespace Networking
{
namespace Match
{
const char* const kDefaultMatchServiceUri = "https://mm.velto-services.net";

namespace
{
const char* const kAppIdPreference = "VeltoMatchmakingAppId";
const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Text(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }
Ref<ManagedString> New(const std::string& text) { return ManagedStringNewUTF8(text.data(), text.size()); }

int32_t s_RandomSourceComponent = 0;
uint64_t s_ProgramAppID = Utility::kInvalidAppID;
// Token bytes by network id; plain bytes, so nothing here needs the collector's eye.
std::map<uint64_t, std::vector<uint8_t>>& Tokens()
{
    static std::map<uint64_t, std::vector<uint8_t>> tokens;
    return tokens;
}

// The class library's text hash over UTF-16 code units (stable across runs).
int32_t TextHash(const Ref<ManagedString>& text)
{
    uint32_t hash = 0;
    if (text)
        for (int32_t i = 0; i < text->m_Length; ++i)
            hash = (hash << 5) - hash + uint32_t(text->Chars()[i]);
    return int32_t(hash);
}

void Add(const Ref<WWWForm>& form, const char* name, const std::string& value)
{
    form->AddFieldText(ManagedStringNew(name), New(value));
}

std::string Bool(bool value) { return value ? "True" : "False"; }

// The fields every request starts with.
Ref<WWWForm> StartForm()
{
    Ref<WWWForm> form = ManagedNew<WWWForm>();
    Add(form, "projectId", Text(Application::get_cloudProjectId()));
    Add(form, "sourceId", std::to_string(Utility::ComputeSourceId()));
    Add(form, "appId", std::to_string(Utility::LoadAppId()));
    return form;
}

Ref<WWW> Post(NetworkMatch& match, const char* path, const Ref<WWWForm>& form)
{
    const std::string uri = Text(match.m_BaseUri) + path;
    Debug::Log(Ref<ManagedObject>(New("MatchMakingClient request to " + uri)));
    Ref<System::Array<Ref<ManagedString>>> headers = System::Array<Ref<ManagedString>>::New(4);
    (*headers)[0] = ManagedStringNew("Accept");
    (*headers)[1] = ManagedStringNew("application/json");
    (*headers)[2] = ManagedStringNew("Content-Type");
    (*headers)[3] = form->ContentType();
    Ref<WWW> www = ManagedNew<WWW>();
    www->InitWWW(New(uri), form->BuildBody(), headers);
    return www;
}

template<typename T>
Ref<Coroutine> Start(NetworkMatch& match, Ref<WWW> www, Ref<ResponseDelegate<T>> callback)
{
    ManagedCoroutine routine = match.ProcessMatchResponse<T>(www, callback);
    return match.StartCoroutine(Ref<ManagedObject>(routine.Get()));
}
} // namespace

std::string MatchBase64Encode(const uint8_t* bytes, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; i += 3)
    {
        const uint32_t chunk = (uint32_t(bytes[i]) << 16) | (i + 1 < count ? uint32_t(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < count ? uint32_t(bytes[i + 2]) : 0);
        out += kBase64[(chunk >> 18) & 63];
        out += kBase64[(chunk >> 12) & 63];
        out += i + 1 < count ? kBase64[(chunk >> 6) & 63] : '=';
        out += i + 2 < count ? kBase64[chunk & 63] : '=';
    }
    return out;
}

bool MatchBase64Decode(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 4)
    {
        uint32_t chunk = 0;
        int padding = 0;
        for (size_t j = 0; j < 4; ++j)
        {
            const char c = text[i + j];
            const char* at = c ? strchr(kBase64, c) : nullptr;
            if (c == '=' && i + 4 == text.size() && j >= 2)
            {
                ++padding;
                chunk <<= 6;
                continue;
            }
            if (!at || padding)
                return false;
            chunk = (chunk << 6) | uint32_t(at - kBase64);
        }
        bytes.push_back(uint8_t(chunk >> 16));
        if (padding < 2)
            bytes.push_back(uint8_t(chunk >> 8));
        if (padding < 1)
            bytes.push_back(uint8_t(chunk));
    }
    return true;
}

NetworkAccessToken::NetworkAccessToken() : array(System::Array<uint8_t>::New(kSize)) {}

NetworkAccessToken::NetworkAccessToken(Ref<ManagedString> text) : NetworkAccessToken()
{
    std::vector<uint8_t> bytes;
    if (MatchBase64Decode(Text(text), bytes) && bytes.size() == size_t(kSize))
        for (int32_t i = 0; i < kSize; ++i)
            (*array)[i] = bytes[size_t(i)];
}

Ref<ManagedString> NetworkAccessToken::GetByteString() { return New(MatchBase64Encode(array->Elements(), size_t(array->get_Length()))); }

bool NetworkAccessToken::IsValid()
{
    for (int32_t i = 0; i < array->get_Length(); ++i)
        if ((*array)[i] != 0)
            return true;
    return false;
}

uint64_t MatchSourceIdFor(const std::string& deviceIdentifier, int32_t randomComponent)
{
    return uint64_t(int64_t(TextHash(New(deviceIdentifier + std::to_string(randomComponent)))));
}

uint64_t Utility::ComputeSourceId()
{
    return MatchSourceIdFor(Text(SystemInfo::get_deviceUniqueIdentifier()), s_RandomSourceComponent);
}

void Utility::StoreAppId(uint64_t appId) { s_ProgramAppID = appId; }
uint64_t Utility::LoadAppId() { return s_ProgramAppID; }

void Utility::SetAccessTokenForNetwork(uint64_t netId, Ref<NetworkAccessToken> accessToken)
{
    if (!accessToken)
        ManagedRaiseNullReference();
    Tokens()[netId].assign(accessToken->array->Elements(), accessToken->array->Elements() + accessToken->array->get_Length());
}

Ref<NetworkAccessToken> Utility::TokenForNetwork(uint64_t netId)
{
    Ref<NetworkAccessToken> token = ManagedNew<NetworkAccessToken>();
    auto found = Tokens().find(netId);
    if (found != Tokens().end())
        for (size_t i = 0; i < found->second.size() && i < size_t(NetworkAccessToken::kSize); ++i)
            (*token->array)[int64_t(i)] = found->second[i];
    return token;
}

void Utility::ResetForTests()
{
    s_ProgramAppID = kInvalidAppID;
    Tokens().clear();
}

namespace
{
ManagedInternalCall<ManagedString* (*)()> s_DefaultServiceUri("VeltoEngine.Networking.Match.NetworkMatch::Internal_GetDefaultServiceUri()");
}

NetworkMatch::NetworkMatch()
{
    // The bundle's settings may name the build's own service.
    Ref<ManagedString> configured(s_DefaultServiceUri());
    m_BaseUri = configured ? configured : Ref<ManagedString>(ManagedStringNew(kDefaultMatchServiceUri));
    const std::string text = Text(PlayerPrefs::GetString(ManagedStringNew(kAppIdPreference), ManagedStringNew("")));
    char* end = nullptr;
    const unsigned long long appId = text.empty() || text[0] == '-' ? 0 : strtoull(text.c_str(), &end, 10);
    if (!text.empty() && text[0] != '-' && end && *end == '\0')
        Utility::StoreAppId(appId);
    else
        Debug::Log(Ref<ManagedObject>(ManagedStringNew("No matchmaking application id is stored in the player preferences")));
}

void NetworkMatch::SetApplicationId(uint64_t appId) { Utility::StoreAppId(appId); }

Ref<Coroutine> NetworkMatch::RequestCreate(Ref<ManagedString> name, uint32_t size, bool advertise, Ref<ManagedString> password,
                                           Ref<ResponseDelegate<CreateMatchResponse>> callback)
{
    Ref<CreateMatchRequest> req = ManagedNew<CreateMatchRequest>();
    req->name = name;
    req->size = size;
    req->advertise = advertise;
    req->password = password;
    return RequestCreate(req, callback);
}

Ref<Coroutine> NetworkMatch::RequestCreate(Ref<CreateMatchRequest> req, Ref<ResponseDelegate<CreateMatchResponse>> callback)
{
    Ref<WWWForm> form = StartForm();
    Add(form, "accessTokenString", "0");
    Add(form, "domain", "0");
    Add(form, "name", Text(req->name));
    Add(form, "size", std::to_string(req->size));
    Add(form, "advertise", Bool(req->advertise));
    Add(form, "password", Text(req->password));
    return Start(*this, Post(*this, "/json/reply/CreateMatchRequest", form), callback);
}

Ref<Coroutine> NetworkMatch::RequestJoin(uint64_t netId, Ref<ManagedString> password, Ref<ResponseDelegate<JoinMatchResponse>> callback)
{
    Ref<JoinMatchRequest> req = ManagedNew<JoinMatchRequest>();
    req->networkId = netId;
    req->password = password;
    return RequestJoin(req, callback);
}

Ref<Coroutine> NetworkMatch::RequestJoin(Ref<JoinMatchRequest> req, Ref<ResponseDelegate<JoinMatchResponse>> callback)
{
    Ref<WWWForm> form = StartForm();
    Add(form, "accessTokenString", "0");
    Add(form, "domain", "0");
    Add(form, "networkId", std::to_string(req->networkId));
    Add(form, "password", Text(req->password));
    return Start(*this, Post(*this, "/json/reply/JoinMatchRequest", form), callback);
}

Ref<Coroutine> NetworkMatch::RequestDestroy(uint64_t netId, Ref<ResponseDelegate<BasicResponse>> callback)
{
    Ref<DestroyMatchRequest> req = ManagedNew<DestroyMatchRequest>();
    req->networkId = netId;
    return RequestDestroy(req, callback);
}

Ref<Coroutine> NetworkMatch::RequestDestroy(Ref<DestroyMatchRequest> req, Ref<ResponseDelegate<BasicResponse>> callback)
{
    Ref<WWWForm> form = StartForm();
    Add(form, "accessTokenString", Text(Utility::TokenForNetwork(req->networkId)->GetByteString()));
    Add(form, "domain", "0");
    Add(form, "networkId", std::to_string(req->networkId));
    return Start(*this, Post(*this, "/json/reply/DestroyMatchRequest", form), callback);
}

Ref<Coroutine> NetworkMatch::RequestDropConnection(uint64_t netId, uint16_t dropNodeId, Ref<ResponseDelegate<BasicResponse>> callback)
{
    Ref<DropConnectionRequest> req = ManagedNew<DropConnectionRequest>();
    req->networkId = netId;
    req->nodeId = dropNodeId;
    return RequestDropConnection(req, callback);
}

Ref<Coroutine> NetworkMatch::RequestDropConnection(Ref<DropConnectionRequest> req, Ref<ResponseDelegate<BasicResponse>> callback)
{
    Ref<WWWForm> form = StartForm();
    Add(form, "accessTokenString", Text(Utility::TokenForNetwork(req->networkId)->GetByteString()));
    Add(form, "domain", "0");
    Add(form, "networkId", std::to_string(req->networkId));
    Add(form, "nodeId", std::to_string(req->nodeId));
    return Start(*this, Post(*this, "/json/reply/DropConnectionRequest", form), callback);
}

Ref<Coroutine> NetworkMatch::RequestList(int32_t startPageNumber, int32_t resultPageSize, Ref<ManagedString> matchNameFilter,
                                         Ref<ResponseDelegate<ListMatchResponse>> callback)
{
    Ref<ListMatchRequest> req = ManagedNew<ListMatchRequest>();
    req->pageNum = startPageNumber;
    req->pageSize = resultPageSize;
    req->nameFilter = matchNameFilter;
    return RequestList(req, callback);
}

Ref<Coroutine> NetworkMatch::RequestList(Ref<ListMatchRequest> req, Ref<ResponseDelegate<ListMatchResponse>> callback)
{
    Ref<WWWForm> form = StartForm();
    Add(form, "includePasswordMatches", Bool(req->includePasswordMatches));
    Add(form, "accessTokenString", "0");
    Add(form, "domain", "0");
    Add(form, "pageSize", std::to_string(req->pageSize));
    Add(form, "pageNum", std::to_string(req->pageNum));
    Add(form, "nameFilter", Text(req->nameFilter));
    return Start(*this, Post(*this, "/json/reply/ListMatchRequest", form), callback);
}

namespace
{
#define MATCH_NAMESPACE "VeltoEngine.Networking.Match"
ManagedClassRegistration<Request> s_Request(kManagedEngineImageName, MATCH_NAMESPACE, "Request", [](ManagedClassBuilder<Request>& c) {
    c.Field("version", &Request::version);
});
ManagedClassRegistration<CreateMatchRequest, Request> s_CreateMatchRequest(
    kManagedEngineImageName, MATCH_NAMESPACE, "CreateMatchRequest", [](ManagedClassBuilder<CreateMatchRequest>& c) {
        c.Field("name", &CreateMatchRequest::name)
            .Field("size", &CreateMatchRequest::size)
            .Field("advertise", &CreateMatchRequest::advertise)
            .Field("password", &CreateMatchRequest::password);
    });
ManagedClassRegistration<JoinMatchRequest, Request> s_JoinMatchRequest(kManagedEngineImageName, MATCH_NAMESPACE, "JoinMatchRequest",
                                                                       [](ManagedClassBuilder<JoinMatchRequest>& c) {
    c.Field("networkId", &JoinMatchRequest::networkId).Field("password", &JoinMatchRequest::password);
});
ManagedClassRegistration<DestroyMatchRequest, Request> s_DestroyMatchRequest(
    kManagedEngineImageName, MATCH_NAMESPACE, "DestroyMatchRequest",
    [](ManagedClassBuilder<DestroyMatchRequest>& c) { c.Field("networkId", &DestroyMatchRequest::networkId); });
ManagedClassRegistration<DropConnectionRequest, Request> s_DropConnectionRequest(
    kManagedEngineImageName, MATCH_NAMESPACE, "DropConnectionRequest", [](ManagedClassBuilder<DropConnectionRequest>& c) {
        c.Field("networkId", &DropConnectionRequest::networkId).Field("nodeId", &DropConnectionRequest::nodeId);
    });
ManagedClassRegistration<ListMatchRequest, Request> s_ListMatchRequest(kManagedEngineImageName, MATCH_NAMESPACE, "ListMatchRequest",
                                                                       [](ManagedClassBuilder<ListMatchRequest>& c) {
    c.Field("pageSize", &ListMatchRequest::pageSize)
        .Field("pageNum", &ListMatchRequest::pageNum)
        .Field("nameFilter", &ListMatchRequest::nameFilter)
        .Field("includePasswordMatches", &ListMatchRequest::includePasswordMatches);
});
ManagedClassRegistration<NetworkAccessToken> s_NetworkAccessToken(kManagedEngineImageName, "VeltoEngine.Networking.Types",
                                                                  "NetworkAccessToken", [](ManagedClassBuilder<NetworkAccessToken>& c) {
    c.Field("array", &NetworkAccessToken::array)
        .Method("GetByteString", &NetworkAccessToken::GetByteString)
        .Method("IsValid", &NetworkAccessToken::IsValid);
});
ManagedClassRegistration<Utility> s_Utility(kManagedEngineImageName, "VeltoEngine.Networking", "Utility", [](ManagedClassBuilder<Utility>& c) {
    c.StaticField("s_RandomSourceComponent", &s_RandomSourceComponent, kManagedFieldPrivate)
        .StaticField("s_ProgramAppID", &s_ProgramAppID, kManagedFieldPrivate)
        .Method("ComputeSourceId", &Utility::ComputeSourceId)
        .Method("StoreAppId", &Utility::StoreAppId)
        .Method("LoadAppId", &Utility::LoadAppId)
        .Method("SetAccessTokenForNetwork", &Utility::SetAccessTokenForNetwork)
        .Method("TokenForNetwork", &Utility::TokenForNetwork);
});
#undef MATCH_NAMESPACE
} // namespace
} // namespace Match
} // namespace Networking
} // namespace VeltoEngine

VELTO_SCRIPT_API_UNIT(MatchRequests)
