// The matchmaking requests over the download layer's stand-in: each posts its form in order to its
// path with the JSON accept header, destroy and drop send the network's token (zero when none is
// stored), the reply reaches the callback through the started coroutine, and the source id.
#include "ScriptApi/Networking/Match.h"

#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Shell/ShellBundle.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "ScriptApi/GameObject/GameObject.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine::Networking::Match;
namespace VE = VeltoEngine;

namespace
{
std::string Cpp(Ref<ManagedString> text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }

struct SentRequest
{
    std::string url, body;
    WebHeaderMap headers;
};

struct ReplyDownload : WebDownload
{
    static inline std::string s_Body;
    bool IsDone() const override { return true; }
    void Abort() override {}
    bool HasError() const override { return false; }
    std::string GetError() const override { return ""; }
    std::vector<uint8_t> GetData() const override { return std::vector<uint8_t>(s_Body.begin(), s_Body.end()); }
    std::string GetResponseHeaders() const override { return "Status: HTTP/1.1 200 OK\n"; }
};

struct ReplyRecorder : ManagedObject
{
    static inline int s_Calls = 0;
    static inline ManagedObject* s_Last = nullptr;
    void Receive(Ref<ManagedObject> response)
    {
        ++s_Calls;
        s_Last = response.Get();
    }
};
ManagedClassRegistration<ReplyRecorder> s_Recorder("Assembly-CSharp.dll", "", "MatchReplyRecorder", [](ManagedClassBuilder<ReplyRecorder>& c) {
    c.Method("Receive", &ReplyRecorder::Receive);
});

class MatchRequestTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        m_Saved = GetWebServices();
        s_Sent.clear();
        GetWebServices().createDownload = [](const std::string& url, const uint8_t* post, int count, const WebHeaderMap& headers) -> WebDownload* {
            s_Sent.push_back({url, std::string(reinterpret_cast<const char*>(post), count > 0 ? size_t(count) : 0), headers});
            return new ReplyDownload;
        };
        ReplyRecorder::s_Calls = 0;
        ReplyRecorder::s_Last = nullptr;
        Utility::ResetForTests();
        ::GameObject& object = MakeGameObject("Matchmaker");
        Ref<VE::GameObject> wrapper(static_cast<VE::GameObject*>(GetScriptingObject(&object)));
        m_Match = wrapper->AddComponent<NetworkMatch>();
        m_Match->set_ServiceUri(Text("http://127.0.0.1:9"));
        m_Recorder = ManagedNew<ReplyRecorder>();
    }
    void TearDown() override
    {
        GetWebServices() = m_Saved;
        m_Match = nullptr;
        ScriptApiTest::TearDown();
    }
    template<typename T>
    Ref<ResponseDelegate<T>> Callback()
    {
        return Ref<ResponseDelegate<T>>(static_cast<ResponseDelegate<T>*>(ManagedDelegateCreate(
            ManagedClassOf<ResponseDelegate<T>>(), m_Recorder.Get(), ManagedClassFindMethod(m_Recorder->m_Class, "Receive", 1))));
    }
    static inline std::vector<SentRequest> s_Sent;
    WebServices m_Saved;
    Ref<NetworkMatch> m_Match;
    Ref<ReplyRecorder> m_Recorder;
};

TEST_F(MatchRequestTest, EachRequestPostsItsFieldsInOrderToItsPath)
{
    Utility::StoreAppId(77);
    ReplyDownload::s_Body = R"({"success": true, "extendedInfo": ""})";
    m_Match->RequestCreate(Text("Green & co"), 4, true, Text(""), Callback<CreateMatchResponse>());
    m_Match->RequestJoin(5, Text("pw"), Callback<JoinMatchResponse>());
    m_Match->RequestDropConnection(5, 3, Callback<BasicResponse>());
    m_Match->RequestList(0, 20, Text("Gr"), Callback<ListMatchResponse>());
    ASSERT_EQ(s_Sent.size(), 4u);
    EXPECT_EQ(s_Sent[0].url, "http://127.0.0.1:9/json/reply/CreateMatchRequest");
    EXPECT_EQ(s_Sent[1].url, "http://127.0.0.1:9/json/reply/JoinMatchRequest");
    EXPECT_EQ(s_Sent[3].url, "http://127.0.0.1:9/json/reply/ListMatchRequest");
    EXPECT_EQ(s_Sent[0].headers.at("Accept"), "application/json");
    EXPECT_EQ(s_Sent[0].body.rfind("projectId=", 0), 0u);
    EXPECT_NE(s_Sent[0].body.find("&sourceId=" + std::to_string(Utility::ComputeSourceId()) + "&appId=77&"), std::string::npos);

    const std::string zeroToken(86, 'A');
    std::vector<std::string> fields;
    for (const SentRequest& sent : s_Sent)
    {
        size_t at = sent.body.find("&appId=");
        fields.push_back(sent.body.substr(sent.body.find('&', at + 1) + 1));
    }
    EXPECT_EQ(fields[0], "accessTokenString=0&domain=0&name=Green+%26+co&size=4&advertise=True&password=");
    EXPECT_EQ(fields[1], "accessTokenString=0&domain=0&networkId=5&password=pw");
    EXPECT_EQ(fields[2], "accessTokenString=" + zeroToken + "%3d%3d&domain=0&networkId=5&nodeId=3");
    EXPECT_EQ(fields[3], "includePasswordMatches=False&accessTokenString=0&domain=0&pageSize=20&pageNum=0&nameFilter=Gr");
    EXPECT_EQ(ReplyRecorder::s_Calls, 4) << "every reply reached its callback";
}

TEST_F(MatchRequestTest, TheServiceAddressDefaultsToTheBundlesSettings)
{
    EXPECT_EQ(Cpp(ManagedNew<NetworkMatch>()->get_ServiceUri()), kDefaultMatchServiceUri);
    ShellSettings info;
    info.Set(kMatchmakingServiceUriKey, "http://127.0.0.1:8");
    ShellBundle::Main().SetInfoForTests(info);
    EXPECT_EQ(Cpp(ManagedNew<NetworkMatch>()->get_ServiceUri()), "http://127.0.0.1:8");
    ShellBundle::Main().Reload();
}

TEST_F(MatchRequestTest, DestroySendsTheStoredTokenOrSixtyFourZeroBytes)
{
    ReplyDownload::s_Body = R"({"success": false, "extendedInfo": "no such match"})";
    m_Match->RequestDestroy(9, Callback<BasicResponse>());
    const std::string zero = std::string(86, 'A') + "%3d%3d";
    EXPECT_NE(s_Sent.back().body.find("accessTokenString=" + zero + "&domain=0&networkId=9"), std::string::npos);
    auto* response = static_cast<BasicResponse*>(ReplyRecorder::s_Last);
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    EXPECT_EQ(Cpp(response->extendedInfo), "no such match");

    std::vector<uint8_t> bytes(64);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    Ref<NetworkAccessToken> token = ManagedNew<NetworkAccessToken>(Text(MatchBase64Encode(bytes.data(), bytes.size()).c_str()));
    EXPECT_TRUE(token->IsValid());
    Utility::SetAccessTokenForNetwork(9, token);
    EXPECT_EQ(Cpp(Utility::TokenForNetwork(9)->GetByteString()), MatchBase64Encode(bytes.data(), bytes.size()));
    EXPECT_FALSE(Utility::TokenForNetwork(10)->IsValid());
    EXPECT_FALSE(ManagedNew<NetworkAccessToken>(Text("not base64!"))->IsValid()) << "a bad text leaves the token zero";
}

TEST_F(MatchRequestTest, TheSourceIdIsTheDeviceHashSignExtended)
{
    EXPECT_EQ(MatchSourceIdFor("abc", 0), 2987022u);
    const uint64_t id = Utility::ComputeSourceId();
    EXPECT_EQ(id, Utility::ComputeSourceId());
    const uint64_t top = id >> 31;
    EXPECT_TRUE(top == 0 || top == 0x1FFFFFFFFull) << "a 32-bit hash widened with its sign";
    // A hash with the top bit set widens to a negative 64-bit value.
    EXPECT_EQ(MatchSourceIdFor("zzzzzzz", 0) >> 32, MatchSourceIdFor("zzzzzzz", 0) & 0x80000000u ? 0xFFFFFFFFull : 0ull);
}

TEST_F(MatchRequestTest, Base64RoundTripsAndRefusesBadText)
{
    struct Case
    {
        const char* text;
        bool valid;
        size_t length;
    } cases[] = {{"", true, 0}, {"QQ==", true, 1}, {"QUI=", true, 2}, {"QUJD", true, 3}, {"Q===", false, 0}, {"QQ=A", false, 0},
                 {"QUJ", false, 0}, {"QU*D", false, 0}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        EXPECT_EQ(MatchBase64Decode(c.text, bytes), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(bytes.size(), c.length) << c.text;
            EXPECT_EQ(MatchBase64Encode(bytes.data(), bytes.size()), c.text);
        }
    }
}
} // namespace
