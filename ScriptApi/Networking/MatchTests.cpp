// The matchmaking responses' readers over local dictionaries and decoded replies, and the
// response coroutine over the download fake: a refused request, a reply that is no JSON, and a
// transport error all reach the callback.
#include "ScriptApi/Networking/Match.h"

#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/WebServices.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

using namespace ScriptApiTesting;
using namespace VeltoEngine::Networking::Match;
namespace VE = VeltoEngine;

namespace
{
Ref<ManagedString> Text(const char* text) { return ManagedStringNew(text); }
std::string Cpp(Ref<ManagedString> text) { return text ? ManagedStringToCpp(text.Get()).c_str() : "<null>"; }
// The static_cast is unchecked, so the text must hold a JSON object at its top level. An array or
// a bare value would be handled as a JsonObject all the same.
Ref<JsonObject> Json(const char* text) { return Ref<JsonObject>(static_cast<JsonObject*>(DecodeReply(Text(text)).Get())); }

// A download that the test drives by hand. While done is false the coroutine has to keep waiting.
// The status line reads 200 even for a failed download, so HasError is what tells a transport
// error from a good reply, and the text of GetError is what the log is later searched for.
struct ReplyDownload : WebDownload
{
    bool done = false, failed = false;
    std::string body;
    bool IsDone() const override { return done; }
    void Abort() override {}
    bool HasError() const override { return failed; }
    std::string GetError() const override { return "connection refused"; }
    std::vector<uint8_t> GetData() const override { return std::vector<uint8_t>(body.begin(), body.end()); }
    std::string GetResponseHeaders() const override { return "Status: HTTP/1.1 200 OK\r\n"; }
};
ReplyDownload* s_Download = nullptr;

// The results are static because Process creates the recorder and drops it on return, while the
// tests read the response afterwards. SetUp clears both fields. A test that calls Process again
// must set s_Calls back to 0 itself, since Process expects the count to go from 0 to 1.
struct ResponseRecorder : ManagedObject
{
    static inline int s_Calls = 0;
    static inline ManagedObject* s_Last = nullptr;
    void Receive(Ref<ManagedObject> response)
    {
        ++s_Calls;
        s_Last = response.Get();
    }
};
// The class has to be registered, as Process looks up Receive by its name and its one parameter
// when it builds the delegate.
ManagedClassRegistration<ResponseRecorder> s_Recorder("Assembly-CSharp.dll", "", "MatchResponseRecorder",
                                                      [](ManagedClassBuilder<ResponseRecorder>& c) {
                                                          c.Method("Receive", &ResponseRecorder::Receive);
                                                      });

class MatchTest : public ScriptApiTest
{
protected:
    void SetUp() override
    {
        ScriptApiTest::SetUp();
        // The hooks are shared state, so the whole set is saved before one is replaced and
        // TearDown puts it back. Without that, later tests would get ReplyDownload for their
        // requests.
        m_Saved = GetWebServices();
        GetWebServices().createDownload = [](const std::string&, const uint8_t*, int, const WebHeaderMap&) -> WebDownload* {
            s_Download = new ReplyDownload;
            return s_Download;
        };
        ResponseRecorder::s_Calls = 0;
        ResponseRecorder::s_Last = nullptr;
    }
    void TearDown() override
    {
        GetWebServices() = m_Saved;
        ScriptApiTest::TearDown();
    }
    // Runs the coroutine for T over a reply: a few frames pending, then done with the body.
    template<class T>
    void Process(const char* body, bool failed)
    {
        Ref<VE::WWW> www = ManagedNew<VE::WWW>();
        // Setting up the WWW reaches the createDownload hook, which ignores the address and makes
        // the ReplyDownload. From here on s_Download belongs to this request, so nothing is sent
        // over the network.
        www->InitWWW(Text("http://127.0.0.1/match"), nullptr, System::Array<Ref<ManagedString>>::New(0));
        Ref<ResponseRecorder> recorder = ManagedNew<ResponseRecorder>();
        // Receive takes a plain ManagedObject, so the same recorder method serves the delegate of
        // whichever response type T is.
        Ref<ResponseDelegate<T>> callback(static_cast<ResponseDelegate<T>*>(ManagedDelegateCreate(
            ManagedClassOf<ResponseDelegate<T>>(), recorder.Get(), ManagedClassFindMethod(recorder->m_Class, "Receive", 1))));
        Ref<NetworkMatch> match = ManagedNew<NetworkMatch>();
        ManagedCoroutine routine = match->ProcessMatchResponse<T>(www, callback);
        // With done still false, each step must report that the coroutine has more to do, and
        // neither may call the callback.
        EXPECT_TRUE(routine->MoveNext());
        EXPECT_TRUE(routine->MoveNext());
        EXPECT_EQ(ResponseRecorder::s_Calls, 0);
        // The reply is put in place between two steps, so the coroutine sees the body, the error
        // flag and the end of the download together on its next step.
        s_Download->body = body;
        s_Download->failed = failed;
        s_Download->done = true;
        // A single step must notice the finished download, deliver the response and end. A count
        // of exactly 1 shows that the callback was neither skipped nor called twice, for failures
        // as well as for good replies.
        EXPECT_FALSE(routine->MoveNext());
        EXPECT_EQ(ResponseRecorder::s_Calls, 1);
        www->Dispose();
    }

    WebServices m_Saved;
};

TEST_F(MatchTest, ParseNamedListReadsEachElementAsItsRecord)
{
    Ref<JsonObject> dict = Json(R"({"infos": [{"nodeId": 7, "publicAddress": "1.2.3.4", "privateAddress": "10.0.0.1"},
                                              {"nodeId": 8, "publicAddress": "5.6.7.8", "privateAddress": "10.0.0.2"}],
                                    "none": [], "odd": [3], "text": "x"})");
    ASSERT_TRUE(dict);
    // ParseNamedList is a member function, so some response object is needed to call it on. None
    // of the fields of this MatchDesc are looked at.
    Ref<MatchDesc> owner = ManagedNew<MatchDesc>();
    Ref<ManagedObject> slot;
    auto infos = owner->ParseNamedList<MatchDirectConnectInfo>(Text("infos"), slot, dict);
    ASSERT_EQ(infos->get_Count(), 2);
    EXPECT_EQ((*infos)[1]->nodeId, 8);
    EXPECT_EQ(Cpp((*infos)[0]->privateAddress), "10.0.0.1");
    EXPECT_EQ(owner->ParseNamedList<MatchDirectConnectInfo>(Text("none"), slot, dict)->get_Count(), 0);

    // Three kinds of bad input are told apart: a missing key raises a FormatException that names
    // the key, a value that is no list raises the same class, and a list element that is no
    // object, here the 3, fails as an invalid cast.
    EXPECT_EQ(ScriptExceptionOf([&] { owner->ParseNamedList<MatchDirectConnectInfo>(Text("missing"), slot, dict); }),
              "System.FormatException: missing not found in JSON dictionary");
    EXPECT_EQ(ScriptExceptionClassOf([&] { owner->ParseNamedList<MatchDirectConnectInfo>(Text("text"), slot, dict); }),
              "System.FormatException");
    EXPECT_EQ(ScriptExceptionClassOf([&] { owner->ParseNamedList<MatchDirectConnectInfo>(Text("odd"), slot, dict); }),
              "System.InvalidCastException");
}

TEST_F(MatchTest, ListResponseReadsMatchesAndTheirConnections)
{
    // The ids cover both forms a reply may use, quoted text and a bare number. Both lie above the
    // signed 64-bit maximum of 9223372036854775807. Doubles just below 2^64 are 2048 apart, so
    // 18446744073709551557 read as a double would turn into 18446744073709551616.
    Ref<JsonObject> dict = Json(R"({"success": true, "extendedInfo": "", "matches": [
        {"networkId": "18446744073709551000", "name": "Green", "maxSize": 4, "currentSize": 1, "isPrivate": false,
         "directConnectInfos": [{"nodeId": 2, "publicAddress": "a", "privateAddress": "b"}]},
        {"networkId": 18446744073709551557, "name": "Fairway", "maxSize": 2, "currentSize": 0, "isPrivate": true,
         "directConnectInfos": []}]})");
    Ref<ListMatchResponse> response = ManagedNew<ListMatchResponse>();
    // The response is passed as its base class, yet the matches must be filled in, so the parsing
    // has to follow the object's real type.
    ParseResponse(Ref<ResponseBase>(response.Get()), dict);
    EXPECT_TRUE(response->success);
    ASSERT_EQ(response->matches->get_Count(), 2);
    Ref<MatchDesc> match = (*response->matches)[0];
    EXPECT_EQ(match->networkId, 18446744073709551000ull);
    EXPECT_EQ(Cpp(match->name), "Green");
    EXPECT_EQ(match->maxSize, 4);
    EXPECT_EQ((*match->directConnectInfos)[0]->nodeId, 2);
    // An id past the signed range in number form keeps every digit (a double would not).
    EXPECT_EQ((*response->matches)[1]->networkId, 18446744073709551557ull);
}

TEST_F(MatchTest, RefusedRequestReachesTheCallbackWithItsInfo)
{
    TestConsoleCapture console;
    Process<CreateMatchResponse>(R"({"success": false, "extendedInfo": "match is full"})", false);
    auto* response = static_cast<CreateMatchResponse*>(ResponseRecorder::s_Last);
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    EXPECT_EQ(Cpp(response->extendedInfo), "match is full");
    // The refusal carries no port or address. They keep their defaults of 0 and null, and their
    // absence must not turn the refusal into a parse error.
    EXPECT_EQ(response->port, 0);
    EXPECT_EQ(response->address.Get(), nullptr);
    EXPECT_TRUE(console.Contains("FAILURE Returned from server: match is full"));
}

TEST_F(MatchTest, UnreadableReplyAndTransportErrorGiveNull)
{
    TestConsoleCapture console;
    // The body has 6 + 4 + 7 = 17 characters, which is the size the message reports in place of
    // the text.
    Process<BasicResponse>("<html>busy</html>", false);
    EXPECT_EQ(ResponseRecorder::s_Last, nullptr);
    EXPECT_TRUE(console.Contains("Could not parse the response (17 bytes)"));
    EXPECT_FALSE(console.Contains("busy")) << "a reply body is never logged";

    ResponseRecorder::s_Calls = 0;
    // This also ends in a null response, so only the log tells a transport error from an
    // unreadable reply.
    Process<JoinMatchResponse>("", true);
    EXPECT_EQ(ResponseRecorder::s_Last, nullptr);
    EXPECT_TRUE(console.Contains("Request error: connection refused"));

    ResponseRecorder::s_Calls = 0;
    // The same response type with a good reply gives an object, which ties the null above to the
    // transport error and not to JoinMatchResponse.
    Process<JoinMatchResponse>(R"({"success": true, "extendedInfo": "", "address": "h", "port": 9, "networkId": 5,
                                   "accessTokenString": "t", "nodeId": 1, "usingRelay": true})",
                               false);
    auto* joined = static_cast<JoinMatchResponse*>(ResponseRecorder::s_Last);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->port, 9);
    EXPECT_TRUE(joined->usingRelay);
}
} // namespace
