// Script API: the matchmaking responses' JSON readers and registrations, and a small JSON decoder
// into the class library's dictionaries and lists.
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
std::string Text(const Ref<ManagedString>& text) { return text ? ManagedStringToCpp(text.Get()).c_str() : ""; }

// Recursive descent over the UTF-8 text; any fault gives null for the whole text.
class JsonDecoder
{
public:
    explicit JsonDecoder(const std::string& text) : m_Text(text) {}

    Ref<ManagedObject> Decode()
    {
        Ref<ManagedObject> value;
        if (!Value(value, 0))
            return nullptr;
        SkipSpace();
        return m_At == m_Text.size() ? value : nullptr;
    }

private:
    // Deeper nesting than any reply of the service is refused rather than risking the stack.
    static constexpr int kMaxDepth = 64;

    void SkipSpace()
    {
        while (m_At < m_Text.size() && (m_Text[m_At] == ' ' || m_Text[m_At] == '\t' || m_Text[m_At] == '\n' || m_Text[m_At] == '\r'))
            ++m_At;
    }
    bool Literal(const char* word)
    {
        const size_t n = strlen(word);
        if (m_Text.compare(m_At, n, word) != 0)
            return false;
        m_At += n;
        return true;
    }
    bool Value(Ref<ManagedObject>& out, int depth)
    {
        SkipSpace();
        if (m_At >= m_Text.size() || depth > kMaxDepth)
            return false;
        const char c = m_Text[m_At];
        if (c == '{')
            return Object(out, depth);
        if (c == '[')
            return List(out, depth);
        if (c == '"')
        {
            std::string s;
            if (!String(s))
                return false;
            out = ManagedStringNewUTF8(s.data(), s.size());
            return true;
        }
        if (Literal("true") || Literal("false"))
        {
            const bool flag = m_Text[m_At - 1] == 'e' && m_Text[m_At - 2] == 'u';
            out = ManagedBox(ManagedCorlib().boolean, &flag);
            return true;
        }
        if (Literal("null"))
        {
            out = nullptr;
            return true;
        }
        const char* begin = m_Text.c_str() + m_At;
        char* end = nullptr;
        const double number = strtod(begin, &end);
        if (end == begin)
            return false;
        m_At += size_t(end - begin);
        out = ManagedBox(ManagedCorlib().doubleClass, &number);
        return true;
    }
    bool String(std::string& out)
    {
        ++m_At;
        while (m_At < m_Text.size())
        {
            const char c = m_Text[m_At++];
            if (c == '"')
                return true;
            if (c != '\\')
            {
                out += c;
                continue;
            }
            if (m_At >= m_Text.size())
                return false;
            const char e = m_Text[m_At++];
            switch (e)
            {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u':
            {
                if (m_At + 4 > m_Text.size())
                    return false;
                const unsigned code = unsigned(strtoul(m_Text.substr(m_At, 4).c_str(), nullptr, 16));
                m_At += 4;
                // Basic plane only, as UTF-8.
                if (code < 0x80)
                    out += char(code);
                else if (code < 0x800)
                {
                    out += char(0xC0 | (code >> 6));
                    out += char(0x80 | (code & 0x3F));
                }
                else
                {
                    out += char(0xE0 | (code >> 12));
                    out += char(0x80 | ((code >> 6) & 0x3F));
                    out += char(0x80 | (code & 0x3F));
                }
                break;
            }
            default: out += e; break;
            }
        }
        return false;
    }
    bool Object(Ref<ManagedObject>& out, int depth)
    {
        ++m_At;
        Ref<JsonObject> object = ManagedNew<JsonObject>();
        SkipSpace();
        if (m_At < m_Text.size() && m_Text[m_At] == '}')
        {
            ++m_At;
            out = object;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            std::string key;
            if (m_At >= m_Text.size() || m_Text[m_At] != '"' || !String(key))
                return false;
            SkipSpace();
            if (m_At >= m_Text.size() || m_Text[m_At++] != ':')
                return false;
            Ref<ManagedObject> value;
            if (!Value(value, depth + 1))
                return false;
            object->set_Item(ManagedStringNewUTF8(key.data(), key.size()), value);
            SkipSpace();
            if (m_At < m_Text.size() && m_Text[m_At] == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At < m_Text.size() && m_Text[m_At] == '}')
            {
                ++m_At;
                out = object;
                return true;
            }
            return false;
        }
    }
    bool List(Ref<ManagedObject>& out, int depth)
    {
        ++m_At;
        Ref<JsonList> list = ManagedNew<JsonList>();
        SkipSpace();
        if (m_At < m_Text.size() && m_Text[m_At] == ']')
        {
            ++m_At;
            out = list;
            return true;
        }
        for (;;)
        {
            Ref<ManagedObject> value;
            if (!Value(value, depth + 1))
                return false;
            list->Add(value);
            SkipSpace();
            if (m_At < m_Text.size() && m_Text[m_At] == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At < m_Text.size() && m_Text[m_At] == ']')
            {
                ++m_At;
                out = list;
                return true;
            }
            return false;
        }
    }

    const std::string& m_Text;
    size_t m_At = 0;
};

// Numbers arrive as doubles; the class library's conversions take them and their text forms.
double NumberOf(const Ref<ManagedString>& name, const Ref<ManagedObject>& value)
{
    if (value && value->m_Class == ManagedCorlib().doubleClass)
        return *static_cast<const double*>(ManagedUnbox(value.Get()));
    if (value && value->m_Class == ManagedCorlib().string)
    {
        const std::string text = Text(Ref<ManagedString>(static_cast<ManagedString*>(value.Get())));
        char* end = nullptr;
        const double number = strtod(text.c_str(), &end);
        if (!text.empty() && end && *end == '\0')
            return number;
    }
    ManagedRaiseFormat("System", "FormatException", "%s is not a number", Text(name).c_str());
}

ManagedVirtualCall<void(Ref<ManagedObject>)> s_Parse("Parse");
} // namespace

Ref<ManagedObject> DecodeJson(Ref<ManagedString> text) { return JsonDecoder(Text(text)).Decode(); }

void ParseResponse(Ref<ResponseBase> response, Ref<ManagedObject> obj) { s_Parse(response, obj); }

void ResponseBase::Parse(Ref<ManagedObject>) {}

Ref<JsonObject> ResponseBase::AsDictionary(Ref<ManagedObject> obj)
{
    if (!obj || obj->m_Class != ManagedClassOf<JsonObject>())
        ManagedRaiseFormat("System", "FormatException", "JSON response is not a dictionary: %s",
                           obj && obj->m_Class == ManagedCorlib().string
                               ? Text(Ref<ManagedString>(static_cast<ManagedString*>(obj.Get()))).c_str()
                               : "(no object)");
    return Ref<JsonObject>(static_cast<JsonObject*>(obj.Get()));
}

Ref<ManagedObject> ResponseBase::Lookup(Ref<ManagedString> name, Ref<ManagedObject>& obj, Ref<JsonObject> dictJsonObj)
{
    if (!dictJsonObj || !dictJsonObj->TryGetValue(name, obj))
        ManagedRaiseFormat("System", "FormatException", "%s not found in JSON dictionary", Text(name).c_str());
    return obj;
}
Ref<ManagedString> ResponseBase::ParseJSONString(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    Ref<ManagedObject> value = Lookup(name, obj, dictJsonObj);
    if (value && value->m_Class == ManagedCorlib().string)
        return Ref<ManagedString>(static_cast<ManagedString*>(value.Get()));
    ManagedRaiseFormat("System", "FormatException", "%s is not a string", Text(name).c_str());
}
int32_t ResponseBase::ParseJSONInt32(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    const double n = NumberOf(name, Lookup(name, obj, dictJsonObj));
    if (!(n >= -2147483648.0 && n <= 2147483647.0))
        ManagedRaiseFormat("System", "OverflowException", "%s is out of range", Text(name).c_str());
    return int32_t(n);
}
uint16_t ResponseBase::ParseJSONUInt16(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    const double n = NumberOf(name, Lookup(name, obj, dictJsonObj));
    if (!(n >= 0.0 && n <= 65535.0))
        ManagedRaiseFormat("System", "OverflowException", "%s is out of range", Text(name).c_str());
    return uint16_t(n);
}
uint64_t ResponseBase::ParseJSONUInt64(Ref<ManagedString> name, Ref<ManagedObject> obj, Ref<JsonObject> dictJsonObj)
{
    Ref<ManagedObject> value = Lookup(name, obj, dictJsonObj);
    // Identifiers beyond 2^53 only survive as text.
    if (value && value->m_Class == ManagedCorlib().string)
    {
        const std::string text = Text(Ref<ManagedString>(static_cast<ManagedString*>(value.Get())));
        char* end = nullptr;
        const unsigned long long n = strtoull(text.c_str(), &end, 10);
        if (!text.empty() && text[0] != '-' && end && *end == '\0')
            return n;
    }
    const double n = NumberOf(name, value);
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
    success = ParseJSONBool(Key("success"), obj, dict);
    extendedInfo = ParseJSONString(Key("extendedInfo"), obj, dict);
    if (!success)
        ManagedRaiseFormat("System", "FormatException", "FAILURE Returned from server: %s", Text(extendedInfo).c_str());
}
Ref<ManagedString> Response::ToString()
{
    const std::string text = std::string("[") + ManagedClassGetFullName(m_Class).c_str() + "]-success:" +
                             (success ? "True" : "False") + "-extendedInfo:" + Text(extendedInfo);
    return ManagedStringNew(text.c_str());
}

void CreateMatchResponse::Parse(Ref<ManagedObject> obj)
{
    Response::Parse(obj);
    Ref<JsonObject> dict = AsDictionary(obj);
    address = ParseJSONString(Key("address"), obj, dict);
    port = ParseJSONInt32(Key("port"), obj, dict);
    networkId = ParseJSONUInt64(Key("networkId"), obj, dict);
    accessTokenString = ParseJSONString(Key("accessTokenString"), obj, dict);
    nodeId = ParseJSONUInt16(Key("nodeId"), obj, dict);
    usingRelay = ParseJSONBool(Key("usingRelay"), obj, dict);
}
void JoinMatchResponse::Parse(Ref<ManagedObject> obj) { CreateMatchResponse::Parse(obj); }

void MatchDirectConnectInfo::Parse(Ref<ManagedObject> obj)
{
    Ref<JsonObject> dict = AsDictionary(obj);
    nodeId = ParseJSONUInt16(Key("nodeId"), obj, dict);
    publicAddress = ParseJSONString(Key("publicAddress"), obj, dict);
    privateAddress = ParseJSONString(Key("privateAddress"), obj, dict);
}

void MatchDesc::Parse(Ref<ManagedObject> obj)
{
    Ref<JsonObject> dict = AsDictionary(obj);
    networkId = ParseJSONUInt64(Key("networkId"), obj, dict);
    name = ParseJSONString(Key("name"), obj, dict);
    maxSize = ParseJSONInt32(Key("maxSize"), obj, dict);
    currentSize = ParseJSONInt32(Key("currentSize"), obj, dict);
    isPrivate = ParseJSONBool(Key("isPrivate"), obj, dict);
    directConnectInfos = ParseNamedList<MatchDirectConnectInfo>(Key("directConnectInfos"), obj, dict);
}

void ListMatchResponse::Parse(Ref<ManagedObject> obj)
{
    Response::Parse(obj);
    Ref<JsonObject> dict = AsDictionary(obj);
    matches = ParseNamedList<MatchDesc>(Key("matches"), obj, dict);
}

Ref<ManagedString> ReplyText(Ref<WWW> client)
{
    Ref<System::Array<uint8_t>> bytes = client->get_bytes();
    if (!bytes)
        return ManagedStringNew("");
    return ManagedStringNewUTF8(reinterpret_cast<const char*>(bytes->Elements()), size_t(bytes->m_Length));
}

void LogMatchResponse(Ref<ResponseBase> response, Ref<WWW> client)
{
    Ref<ManagedString> error = client->get_error();
    if (error && error->m_Length > 0)
    {
        Debug::LogError(ManagedStringNew(("Request error: " + Text(error)).c_str()));
        Debug::LogError(ManagedStringNew(("Raw response: " + Text(ReplyText(client))).c_str()));
        return;
    }
    if (!response)
    {
        Debug::LogError(ManagedStringNew(("Could not parse the response: " + Text(ReplyText(client))).c_str()));
        return;
    }
    static ManagedVirtualCall<Ref<ManagedString>()> s_ToString("ToString");
    Debug::Log(Ref<ManagedObject>(s_ToString(response).Get()));
}

namespace
{
ManagedClassRegistration<ResponseBase> s_ResponseBase(kManagedEngineImageName, "VeltoEngine.Networking.Match", "ResponseBase",
                                                      [](ManagedClassBuilder<ResponseBase>& c) {
    c.VirtualMethod("Parse", &ResponseBase::Parse);
});
ManagedClassRegistration<Response, ResponseBase> s_Response(kManagedEngineImageName, "VeltoEngine.Networking.Match", "Response",
                                                            [](ManagedClassBuilder<Response>& c) {
    c.Field("success", &Response::success)
        .Field("extendedInfo", &Response::extendedInfo)
        .VirtualMethod("Parse", &Response::Parse)
        .VirtualMethod("ToString", &Response::ToString);
});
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
ManagedClassRegistration<NetworkMatch, MonoBehaviour> s_NetworkMatch(kManagedEngineImageName, "VeltoEngine.Networking.Match",
                                                                     "NetworkMatch", nullptr);
} // namespace
}
}
}

VELTO_SCRIPT_API_UNIT(Match)
