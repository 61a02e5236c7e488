// The matchmaking client through the player's WWW over libcurl, against the local HTTP server on
// 127.0.0.1: a request posts its form to its path with the JSON accept header, and the reply (or
// its absence) reaches the callback through the component's coroutine.
#include <gtest/gtest.h>

#include <chrono>

#include "Classes/ControllerTestSupport.h"
#include "Classes/LocalHTTPServerTestSupport.h"
#include "Platform/Shell/ShellApplication.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Shell/ShellURLConnection.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "ScriptApi/GameObject/GameObject.h"
#include "ScriptApi/Networking/Match.h"

namespace
{
using namespace VeltoEngine::Networking::Match;

// Managed receiver for the callbacks. The counter is kept beside the pointer because a null
// response is a valid result, and only the count tells it from a callback that has not run.
struct TransportReplies : ManagedObject
{
    static inline int s_Calls = 0;
    static inline ManagedObject* s_Last = nullptr;
    void Receive(Ref<ManagedObject> response)
    {
        ++s_Calls;
        s_Last = response.Get();
    }
};
// Makes Receive known to the managed class under its name, which Callback relies on when it looks
// the method up with one parameter.
ManagedClassRegistration<TransportReplies> s_Replies("Assembly-CSharp.dll", "", "MatchTransportReplies",
                                                     [](ManagedClassBuilder<TransportReplies>& c) {
                                                         c.Method("Receive", &TransportReplies::Receive);
                                                     });

class MatchmakingTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = &CreateGameObjectWithComponents("Matchmaker", "Transform", nullptr);
        Ref<VeltoEngine::GameObject> wrapper(static_cast<VeltoEngine::GameObject*>(GetScriptingObject(m_Object)));
        m_Match = wrapper->AddComponent<NetworkMatch>();
        m_Match->set_ServiceUri(ManagedStringNew(m_Server.Url("/files").c_str()));
        m_Receiver = ManagedNew<TransportReplies>();
        // The statics outlive a single test, so a count left from the test before would make
        // WaitForReply return at once.
        TransportReplies::s_Calls = 0;
        TransportReplies::s_Last = nullptr;
    }
    void TearDown() override
    {
        // Drops the fixture's reference to the component before the object that carries it is
        // destroyed.
        m_Match = nullptr;
        DestroyGameObjectHierarchy(*m_Object);
    }
    // Binds the same Receive method whatever T is, since it takes a plain ManagedObject. The tests
    // cast the result back to the response type they asked for.
    template<typename T>
    Ref<ResponseDelegate<T>> Callback()
    {
        return Ref<ResponseDelegate<T>>(static_cast<ResponseDelegate<T>*>(ManagedDelegateCreate(
            ManagedClassOf<ResponseDelegate<T>>(), m_Receiver.Get(), ManagedClassFindMethod(m_Receiver->m_Class, "Receive", 1))));
    }
    // Runs player frames (transfers and coroutines) until the callback ran, bounded in real time.
    static void WaitForReply()
    {
        ShellApplication& application = *Harness().application;
        if (application.GetState() != ShellAppState::Active)
            application.Send(ShellEvent::Activate);
        SetPlayerPause(kPlayerRunning);
        ShellRunLoop& loop = application.GetRunLoop();
        // The limit uses steady_clock, apart from the run loop's own clock that the body moves on.
        // Running out of time is not reported here, so callers must check s_Calls afterwards.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (TransportReplies::s_Calls == 0 && std::chrono::steady_clock::now() < until)
        {
            PumpURLConnections(5);
            // Moves the loop's clock on by a sixtieth of a second before the turn, so each pass
            // stands for one frame at 60 per second.
            loop.GetClock().WaitUntil(loop.Now() + 1.0 / 60.0);
            loop.RunTurn();
        }
    }

    LocalHTTPServer m_Server;
    GameObject* m_Object = nullptr;
    Ref<NetworkMatch> m_Match;
    Ref<TransportReplies> m_Receiver;
};

TEST_F(MatchmakingTransportTest, ADestroyPostsTheZeroTokenAndGetsTheServicesAnswer)
{
    // The served name has no /files/ prefix, while the request path checked below has it from the
    // service URI set in SetUp.
    m_Server.ServeFile("json/reply/DestroyMatchRequest", R"({"success": false, "extendedInfo": "no such match"})");
    m_Match->RequestDestroy(9, Callback<BasicResponse>());
    WaitForReply();
    // Asserted before the pointer is used: after a timeout s_Last would still be the null from
    // SetUp.
    ASSERT_EQ(TransportReplies::s_Calls, 1);
    auto* response = static_cast<BasicResponse*>(TransportReplies::s_Last);
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    EXPECT_EQ(std::string(ManagedStringToCpp(response->extendedInfo.Get()).c_str()), "no such match");

    const std::vector<LocalHTTPRequest> requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/files/json/reply/DestroyMatchRequest");
    EXPECT_EQ(requests[0].headers.at("accept"), "application/json");
    // In the posted form %3d%3d is a percent-encoded "==", and networkId=9 is the argument given
    // to RequestDestroy. Searching for a part of the body leaves room for other fields around it.
    EXPECT_NE(requests[0].body.find("accessTokenString=" + std::string(86, 'A') + "%3d%3d&domain=0&networkId=9"), std::string::npos);
}

TEST_F(MatchmakingTransportTest, UnreadableRepliesAndFailedTransfersGiveNull)
{
    // This transfer succeeds but its body is not JSON, so the null comes from reading the reply
    // and not from the connection.
    m_Server.ServeFile("json/reply/JoinMatchRequest", "<html>busy</html>");
    m_Match->RequestJoin(5, ManagedStringNew(""), Callback<JoinMatchResponse>());
    WaitForReply();
    ASSERT_EQ(TransportReplies::s_Calls, 1);
    EXPECT_EQ(TransportReplies::s_Last, nullptr);

    // Nothing is served at the list path: the server's 404 is a transport error.
    TransportReplies::s_Calls = 0;
    // A non-null marker that is compared but never dereferenced. Without it the null left by the
    // first request would satisfy the last check even if the callback had not stored anything.
    TransportReplies::s_Last = reinterpret_cast<ManagedObject*>(1);
    m_Match->RequestList(0, 10, ManagedStringNew(""), Callback<ListMatchResponse>());
    WaitForReply();
    ASSERT_EQ(TransportReplies::s_Calls, 1);
    EXPECT_EQ(TransportReplies::s_Last, nullptr);
}
} // namespace
