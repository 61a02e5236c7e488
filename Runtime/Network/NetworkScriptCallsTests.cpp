// Tests of remote calls into scripts: a call between two peers on 127.0.0.1 reaching the script
// method of its name with every parameter coding decoded, a call run by the first update after it
// arrived, refusals of parameter bits that do not hold the method's parameters,
// "OnNetworkInstantiate" on a network-instantiated clone, and a script's own state serialiser kept
// in step.
#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>

#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/NetworkScriptCalls.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/ScriptMath/Vector.h"
#include "ScriptApi/Networking/LegacyNetwork.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::UpdateUntil;

namespace
{
// Both peers run in this one process, so their scripts append to the same list, and its order is
// the order in which the methods ran. The static local is built on first use and outlives each
// test, which is why SetUp clears it.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Clones made by network instantiation never pass through the fixture's Scripted(), so they are
// noted here by the script itself for TearDown to destroy.
std::vector<GameObject*>& Clones()
{
    static std::vector<GameObject*> clones;
    return clones;
}

// Each method's only effect is a line in Calls(), so a test checks decoding, target peer and run
// order by comparing strings.
struct NetTestScript : VeltoEngine::MonoBehaviour
{
    // The seven parameters before info are read from the call's bits in this order, so a sender
    // must write them in the same order. info takes no bits: it is filled from the call's
    // information.
    void Hit(int32_t power, float angle, bool loud, Ref<ManagedString> who, VeltoEngine::Vector3 at, VeltoEngine::NetworkViewID id,
             VeltoEngine::NetworkPlayer player, VeltoEngine::NetworkMessageInfo info)
    {
        // The three id numbers are identifier, level prefix and scene flag, so scene identifier 5
        // with prefix 2 prints as "5/2/1". The last two numbers come from info, not from the
        // parameters.
        Calls().push_back(FormatString("Hit %d %.2f %d %s (%g %g %g) id %d/%d/%d player %d from %d view %d", power, angle, loud ? 1 : 0,
                                       ScriptingStringToCpp(who.Get()).c_str(), at.x, at.y, at.z, id.a, id.b, id.c, player.index,
                                       info.m_Sender.index, info.m_ViewID.a));
    }
    // Two arrays in a row show that the first is consumed to exactly its end: a wrong length would
    // garble the names. Two empty arrays leave the bare word "Scores".
    void Scores(Ref<System::Array<int32_t>> scores, Ref<System::Array<Ref<ManagedString>>> names)
    {
        std::string text = "Scores";
        for (int32_t i = 0; i < scores->get_Length(); ++i)
            text += FormatString(" %d", (*scores)[i]);
        for (int32_t i = 0; i < names->get_Length(); ++i)
            text += " " + ScriptingStringToCpp((*names)[i].Get());
        Calls().push_back(text);
    }
    // A double has no network coding, so neither sending nor decoding may get as far as this body.
    // A "Precise" line in Calls() would break the tests that name it.
    void Precise(double) { Calls().push_back("Precise"); }
    void Aim(int32_t power, VeltoEngine::NetworkMessageInfo info)
    {
        // The game object's name goes into the line because tests name the object after its peer,
        // which is how they tell where the call ran.
        Calls().push_back(FormatString("Aim %d on %s from %d", power, static_cast<::MonoBehaviour*>(m_CachedPtr)->GetGameObject().GetName(),
                                       info.m_Sender.index));
    }
    // Running up to co_yield records the first line within the call itself; the second appears
    // only if the returned enumerator is kept and resumed as a coroutine.
    ManagedCoroutine Roll(int32_t strokes)
    {
        Calls().push_back(FormatString("Roll %d", strokes));
        co_yield nullptr;
        Calls().push_back("Roll resumed");
    }
    void OnNetworkInstantiate(VeltoEngine::NetworkMessageInfo info)
    {
        Calls().push_back(FormatString("OnNetworkInstantiate from %d", info.m_Sender.index));
        // The object is reached through the script's native component, so what is stored is the
        // clone that heard the message and not the prefab it was copied from.
        Clones().push_back(&static_cast<::MonoBehaviour*>(m_CachedPtr)->GetGameObject());
    }
};

// The delayed calls' clock: frame g_Frame, its time the frame number.
int g_Frame = 1;
double FrameTime()
{
    return double(g_Frame);
}
int FrameCount()
{
    return g_Frame;
}
// The three time functions are the same one, so every kind of time the clock offers moves in step
// with g_Frame, and a test advances them all by adding one to it.
const DelayedCallClock kFrameClock = {&FrameTime, &FrameTime, &FrameTime, &FrameCount};

// Constructing this static registers the class before the tests run. Each Attribute applies to the
// Method just before it, so Precise and OnNetworkInstantiate carry no RPC mark. The strings are
// the names the calls are looked up by.
ManagedClassRegistration<NetTestScript, VeltoEngine::MonoBehaviour> s_NetTestScript(
    kNetworkTestImageName, "", "NetTestScript", [](ManagedClassBuilder<NetTestScript>& c) {
        c.Method("Hit", &NetTestScript::Hit)
            .Attribute<VeltoEngine::RPC>()
            .Method("Scores", &NetTestScript::Scores)
            .Attribute<VeltoEngine::RPC>()
            .Method("Precise", &NetTestScript::Precise)
            .Method("Aim", &NetTestScript::Aim)
            .Attribute<VeltoEngine::RPC>()
            .Method("Roll", &NetTestScript::Roll)
            .Attribute<VeltoEngine::RPC>()
            .Method("OnNetworkInstantiate", &NetTestScript::OnNetworkInstantiate);
    });

// Holds the state that is synchronised plus a record of what the serialiser was told. The starting
// values of -100 differ from the -1 a writer is given as sender, so a test can tell "told no
// sender" from "never called".
struct NetSyncScript : VeltoEngine::MonoBehaviour
{
    int32_t strokes = 0;
    float power = 0.0f;
    VeltoEngine::Vector3 at = {0, 0, 0};
    bool holed = false;
    int32_t reads = 0;
    int32_t lastViewID = -1;
    int32_t sender = -100;
    double timestamp = 0.0;
    int32_t writerSender = -100;
    double writerTimestamp = 0.0;
    void OnSerializeNetworkView(Ref<VeltoEngine::BitStream> stream, VeltoEngine::NetworkMessageInfo info)
    {
        // The same four calls write the fields on the owner and overwrite them on the receiver.
        // Using one sequence for both directions keeps the order equal, which matters because the
        // values are matched by position alone.
        stream->Serialize(strokes);
        stream->Serialize(power, 0.01f);
        stream->Serialize(at, 0.0f);
        stream->Serialize(holed);
        // Reader and writer records are kept apart since the message information differs by
        // direction: only a reader has a real sender and time. reads also shows whether a peer was
        // ever handed its own state back.
        if (stream->get_isReading())
        {
            ++reads;
            lastViewID = info.m_ViewID.a;
            sender = info.m_Sender.index;
            timestamp = info.m_TimeStamp;
        }
        else
        {
            writerSender = info.m_Sender.index;
            writerTimestamp = info.m_TimeStamp;
        }
    }
};

// Only two of the fields are registered. The others still travel, because the serialiser passes
// the members themselves to the stream and needs no field lookup.
ManagedClassRegistration<NetSyncScript, VeltoEngine::MonoBehaviour> s_NetSyncScript(
    kNetworkTestImageName, "", "NetSyncScript", [](ManagedClassBuilder<NetSyncScript>& c) {
        c.Field("strokes", &NetSyncScript::strokes)
            .Field("power", &NetSyncScript::power)
            .Method("OnSerializeNetworkView", &NetSyncScript::OnSerializeNetworkView);
    });

void WriteFloat(BitStream& stream, float value)
{
    uint32_t bits = 0;
    // memcpy takes the float's bit pattern without breaking aliasing rules, so 0.25f goes out as
    // the 32 bits 0x3E800000 and not as a converted integer.
    std::memcpy(&bits, &value, sizeof bits);
    stream.WriteU32(bits);
}

// Builds an object with the Transform at component index 0 and the script at index 1; tests fetch
// the script by that index, so adding a component before it would break them. The class is set
// before the component is attached.
GameObject& MakeScripted(const char* name, const char* className = "NetTestScript")
{
    GameObject& gameObject = CreateGameObjectWithComponents(name, "Transform", nullptr);
    MonoBehaviour* behaviour = Object::Produce<MonoBehaviour>();
    behaviour->Reset();
    behaviour->SetClassAndInstance(FindScriptingClass(kNetworkTestImageName, "", className), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return gameObject;
}

// Gives each test two separate managers in one process, one to act as server and one as client,
// and owns the scripted objects made through Scripted().
class NetworkScriptCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        Clones().clear();
        for (NetworkManager* manager : {server.manager, client.manager})
            manager->m_DebugLevel = -1;
    }
    // This runs before the fixture's members are destroyed, so the objects go while both managers
    // still exist. Scripted objects and clones are in separate lists, so no object is destroyed
    // twice.
    void TearDown() override
    {
        for (GameObject* gameObject : objects)
            DestroyObjectChecked(gameObject, 0);
        for (GameObject* gameObject : Clones())
            DestroyObjectChecked(gameObject, 0);
    }
    GameObject& Scripted(const char* name, const char* className = "NetTestScript")
    {
        // The vector stores pointers, so a reference returned earlier stays valid when later calls
        // make the vector grow.
        objects.push_back(&MakeScripted(name, className));
        return *objects.back();
    }

    ManagerHolder server, client;
    std::vector<GameObject*> objects;
};

TEST_F(NetworkScriptCallTest, ACallReachesTheScriptMethodOfItsNameOnBothPeersWithEveryParameterDecoded)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    NetworkViewRecord views[2];
    // The identifier comes from the client, which makes the client the view's owner. Setting the
    // same one on both peers' records is what lets a call sent on one find its counterpart on the
    // other.
    const NetworkViewID id = client->AllocateViewID();
    NetworkManager* managers[2] = {server.manager, client.manager};
    for (int i = 0; i < 2; ++i)
    {
        views[i].gameObject = &Scripted("Ball");
        managers[i]->AddView(views[i]);
        managers[i]->SetViewID(views[i], id);
    }

    // Written by hand in the order of Hit's parameters, so the receiver's decoding is checked
    // without relying on the script-side encoder. Nothing is written for the final
    // NetworkMessageInfo.
    BitStream hit;
    hit.WriteI32(7);
    WriteFloat(hit, 0.25f);
    // A bool takes a single bit, so everything after it is no longer aligned to bytes.
    hit.Write1();
    StringCompressor::EncodeString("putter", 4096, hit);
    for (float f : {1.0f, 2.0f, 3.0f})
        WriteFloat(hit, f);
    NetworkViewID scene;
    scene.isSceneID = true;
    scene.id = 5;
    scene.levelPrefix = 2;
    // A view identifier has its own coding, so it writes itself rather than going out as three
    // integers; the player below is just its index.
    scene.Write(hit);
    hit.WriteI32(3);
    ASSERT_TRUE(client->SendRPC(views[1], "Hit", hit, kNetworkRPCAll));
    // Array elements travel as their raw bytes, strings one by one.
    BitStream scores;
    scores.WriteI32(2);
    const int32_t raw[2] = {10, -4};
    scores.Write(raw, sizeof raw);
    scores.WriteI32(1);
    StringCompressor::EncodeString("Ann", 4096, scores);
    ASSERT_TRUE(client->SendRPC(views[1], "Scores", scores, kNetworkRPCServer));
    // Three lines are due: Hit on the client, Hit on the server, and Scores on the server alone.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [] { return Calls().size() == 3; }));

    // "from 1" is the client's player index, seen by both peers. The two Hit lines are therefore
    // identical, and the comparison holds whichever of them was recorded first.
    const std::string expected = "Hit 7 0.25 1 putter (1 2 3) id 5/2/1 player 3 from 1 view " + std::to_string(id.id);
    // The sender runs its all-targets call at once; the server runs it on arrival.
    EXPECT_EQ(Calls(), (std::vector<std::string>{expected, expected, "Scores 10 -4 Ann"}));
}

// A script object array of the given values, boxed.
Ref<System::Array<Ref<ManagedObject>>> Arguments(std::initializer_list<Ref<ManagedObject>> values)
{
    Ref<System::Array<Ref<ManagedObject>>> args = System::Array<Ref<ManagedObject>>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const Ref<ManagedObject>& value : values)
        args->Elements()[i++] = value;
    return args;
}
template<typename T>
Ref<ManagedObject> Boxed(ManagedClass* klass, T value)
{
    // Only an address is passed, so T must have exactly the layout of klass's value: a boolean is
    // boxed from a uint8_t of 1 and an int32 from an int32_t.
    return ManagedBox(klass, &value);
}

// Repeats the calls of the hand-written test through the script API. The expected lines are the
// same, so the encoder is held to the coding that the decoder was shown to accept.
TEST_F(NetworkScriptCallTest, AScriptsNetworkViewRPCEncodesItsArgumentsForTheMethodOnTheOtherPeer)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    const NetworkViewID id = client->AllocateViewID();
    NetworkManager* managers[2] = {server.manager, client.manager};
    NetworkView* views[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& ball = Scripted("Ball");
        views[i] = Object::Produce<NetworkView>();
        views[i]->Reset();
        ball.AddComponentInternal(views[i]);
        // With two peers in one process, each view has to be told which manager it belongs to
        // before it is given the shared identifier.
        views[i]->JoinManager(*managers[i]);
        managers[i]->SetViewID(views[i]->GetRecord(), id);
    }
    VeltoEngine::NetworkView& script = *static_cast<VeltoEngine::NetworkView*>(static_cast<ManagedObject*>(GetScriptingObject(views[1])));
    const VeltoEngine::NetworkViewID scene{5, 2, 1};
    // Seven arguments answer Hit's eight parameters, because the sender does not supply the
    // NetworkMessageInfo.
    script.RPC(ManagedStringNew("Hit"), VeltoEngine::RPCMode::All,
               Arguments({Boxed(ManagedCorlib().int32, int32_t(7)), Boxed(ManagedCorlib().single, 0.25f),
                          Boxed(ManagedCorlib().boolean, uint8_t(1)), ManagedStringNew("putter"),
                          Boxed(ManagedClassOf<VeltoEngine::Vector3>(), VeltoEngine::Vector3{1, 2, 3}),
                          Boxed(ManagedClassOf<VeltoEngine::NetworkViewID>(), scene),
                          Boxed(ManagedClassOf<VeltoEngine::NetworkPlayer>(), VeltoEngine::NetworkPlayer{3})}));
    Ref<System::Array<int32_t>> scores = System::Array<int32_t>::New(2);
    (*scores)[0] = 10;
    (*scores)[1] = -4;
    Ref<System::Array<Ref<ManagedString>>> names = System::Array<Ref<ManagedString>>::New(1);
    (*names)[0] = ManagedStringNew("Ann");
    script.RPC(ManagedStringNew("Scores"), VeltoEngine::RPCMode::Server, Arguments({scores, names}));
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [] { return Calls().size() == 3; }));
    const std::string expected = "Hit 7 0.25 1 putter (1 2 3) id 5/2/1 player 3 from 1 view " + std::to_string(id.id);
    EXPECT_EQ(Calls(), (std::vector<std::string>{expected, expected, "Scores 10 -4 Ann"}));

    // Refused before anything is sent: each logs why.
    struct Case
    {
        const char* name;
        int32_t mode;
        std::function<Ref<System::Array<Ref<ManagedObject>>>()> args;
        const char* line;
    };
    const Case cases[] = {
        {"Precise", 0, [] { return Arguments({Boxed(ManagedCorlib().doubleClass, 1.0)}); }, "has no network coding"},
        {"Hit", 0, [] { return Arguments({Ref<ManagedObject>()}); }, "argument 0 is null"},
        {"Hit", 3, [] { return Arguments({}); }, "3 is no RPC mode"},
        {"__RPCNetworkDestroy", 0, [] { return Arguments({}); }, "needs the name of a script method"},
        {"Scores", 0, [] { return Arguments({ManagedStringNew(std::string(5000, 'x').c_str())}); }, "longer than 4096"},
    };
    client->m_DebugLevel = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A fresh capture for each case keeps a line logged by one refusal from satisfying the
        // next.
        TestConsoleCapture console;
        script.RPC(ManagedStringNew(c.name), VeltoEngine::RPCMode(c.mode), c.args());
        EXPECT_TRUE(console.Contains(c.line));
    }
    client->m_DebugLevel = -1;
    // Clearing the list makes the wait below end on the first call to arrive. Calls run in the
    // order sent, so a refused one that had gone out would show up ahead of the expected line.
    Calls().clear();
    // Nothing of those arrives: a call sent after them is the next the server runs.
    script.RPC(ManagedStringNew("Scores"), VeltoEngine::RPCMode::Server, Arguments({scores, names}));
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [] { return !Calls().empty(); }));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Scores 10 -4 Ann"}));
}

// Three peers are needed to tell "the named player" from "everyone but the sender". Each ball is
// named after its peer, so every recorded line says where it ran.
TEST_F(NetworkScriptCallTest, AScriptsRPCToOnePlayerRunsOnThatPlayerAloneThroughTheServer)
{
    ManagerHolder other;
    other->m_DebugLevel = -1;
    ASSERT_EQ(server->InitializeServer(3, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    ASSERT_TRUE(Join(*server, *other));
    const NetworkViewID id = server->AllocateViewID();
    NetworkManager* managers[3] = {server.manager, client.manager, other.manager};
    const char* names[3] = {"OnServer", "OnClient", "OnOther"};
    VeltoEngine::NetworkView* scripts[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& ball = Scripted(names[i]);
        NetworkView* view = Object::Produce<NetworkView>();
        view->Reset();
        ball.AddComponentInternal(view);
        view->JoinManager(*managers[i]);
        managers[i]->SetViewID(view->GetRecord(), id);
        scripts[i] = static_cast<VeltoEngine::NetworkView*>(static_cast<ManagedObject*>(GetScriptingObject(view)));
    }
    // The count is the total since Calls() was last cleared, not the number of new calls, which is
    // why the waits below go 1, 2, then 5.
    const auto update = [&](size_t count) {
        return UpdateUntil({server.manager, client.manager, other.manager}, [&] { return Calls().size() >= count; });
    };
    const auto aim = [](int32_t power) { return Arguments({Boxed(ManagedCorlib().int32, power)}); };
    const int clientIndex = client->GetOwnPlayerIndex(), otherIndex = other->GetOwnPlayerIndex();
    ASSERT_NE(clientIndex, otherIndex);

    // Client to client goes through the server, which runs nothing of it; then server to client,
    // and a call to the own index runs here without being sent.
    scripts[1]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{otherIndex}, aim(1));
    ASSERT_TRUE(update(1));
    scripts[0]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{clientIndex}, aim(2));
    ASSERT_TRUE(update(2));
    scripts[2]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{otherIndex}, aim(3));
    // A marker to all after them: whatever else the calls reached would arrive before it.
    scripts[0]->RPC(ManagedStringNew("Aim"), VeltoEngine::RPCMode::Others, aim(9));
    // Five is Aim 1, 2 and 3 once each, plus the marker on the two peers other than the server.
    ASSERT_TRUE(update(5));
    const int serverIndex = server->GetOwnPlayerIndex();
    std::vector<std::string> calls = Calls();
    // The first three lines have a fixed order, but the marker may reach either client first, so
    // only the lines from index 3 on are sorted. The wait above guarantees there are that many.
    std::sort(calls.begin() + 3, calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{FormatString("Aim 1 on OnOther from %d", serverIndex),
                                               FormatString("Aim 2 on OnClient from %d", serverIndex),
                                               FormatString("Aim 3 on OnOther from %d", otherIndex),
                                               FormatString("Aim 9 on OnClient from %d", serverIndex),
                                               FormatString("Aim 9 on OnOther from %d", serverIndex)}));
    // Neither a call to one player nor one to the others may be kept for players who join later.
    EXPECT_TRUE(server->GetRPCBuffer().empty());

    // A player no one has: the server refuses it when sending, and drops it when a client asks.
    Calls().clear();
    server->m_DebugLevel = 0;
    {
        TestConsoleCapture console;
        scripts[0]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{7}, aim(4));
        EXPECT_TRUE(console.Contains("to player 7: no such player is connected"));
        scripts[1]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{7}, aim(5));
        // Another marker: it follows the call to player 7 on the same connection, so once it has
        // run the server has already dealt with that call.
        scripts[1]->RPC(ManagedStringNew("Aim"), VeltoEngine::RPCMode::Server, aim(6));
        ASSERT_TRUE(update(1));
        EXPECT_TRUE(console.Contains("names player 7, who is not connected"));
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{FormatString("Aim 6 on OnServer from %d", clientIndex)}));
    client->m_DebugLevel = 0;
    TestConsoleCapture console;
    scripts[1]->RPC(ManagedStringNew("Aim"), VeltoEngine::NetworkPlayer{-1}, aim(4));
    EXPECT_TRUE(console.Contains("-1 is no player"));
}

// Uses single updates instead of UpdateUntil, since waiting in a loop would hide a call that was
// received in one update but only run in the next.
TEST_F(NetworkScriptCallTest, ACallThatArrivedBeforeAnUpdateRunsItsMethodInThatUpdate)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    NetworkViewRecord views[2];
    const NetworkViewID id = client->AllocateViewID();
    const char* names[2] = {"OnServer", "OnClient"};
    NetworkManager* managers[2] = {server.manager, client.manager};
    for (int i = 0; i < 2; ++i)
    {
        views[i].gameObject = &Scripted(names[i]);
        managers[i]->AddView(views[i]);
        managers[i]->SetViewID(views[i], id);
    }
    BitStream power;
    power.WriteI32(4);

    // Each way the datagram waits in the receiver's socket (the rest of its frame); the receiver's
    // one update then runs the method, the sender's none.
    ASSERT_TRUE(client->SendRPC(views[1], "Aim", power, kNetworkRPCServer));
    // The pause lets the datagram cross the loopback before the only update; without it the update
    // could find an empty socket and the check would fail by chance.
    NetKit::Sleep(20);
    server->NetworkUpdate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{FormatString("Aim 4 on OnServer from %d", client->GetOwnPlayerIndex())}));
    ASSERT_TRUE(server->SendRPC(views[0], "Aim", power, kNetworkRPCOthers));
    NetKit::Sleep(20);
    client->NetworkUpdate();
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls().back(), FormatString("Aim 4 on OnClient from %d", server->GetOwnPlayerIndex()));
}

// Calls the script directly, with no peers involved, since only the handling of the return value
// matters here.
TEST_F(NetworkScriptCallTest, AnRPCMethodReturningAnEnumeratorGoesOnAsACoroutine)
{
    SetDelayedCallClock(&kFrameClock);
    DelayedCallManager* calls = Object::Produce<DelayedCallManager>();
    // The manager has to be in its slot before the call, because the coroutine's resumption is
    // queued there at the first yield.
    SetManagerPtrByIndex(kDelayedCallManagerSlot, calls);
    GameObject& ball = Scripted("Ball");
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(ball.GetComponentAtIndex(1));
    BitStream stream;
    stream.WriteI32(3);
    std::string error;
    ASSERT_TRUE(InvokeNetworkScriptCallOnGameObject(ball, "Roll", stream, NetworkMessageInfo(), error)) << error;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Roll 3"}));
    // One coroutine is waiting at its yield; the count falls to 0 once the body has run to its
    // end.
    EXPECT_EQ(behaviour.GetCoroutineCount(), 1);
    // The next frame's update resumes it.
    ++g_Frame;
    calls->Update(kRunDynamicFrameRate);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Roll 3", "Roll resumed"}));
    EXPECT_EQ(behaviour.GetCoroutineCount(), 0);
    // The slot is emptied before the manager is deleted so that nothing can reach it through the
    // table afterwards, and the clock is put back because it is shared with later tests.
    SetManagerPtrByIndex(kDelayedCallManagerSlot, nullptr);
    DeleteObject(calls);
    SetDelayedCallClock(nullptr);
}

TEST_F(NetworkScriptCallTest, ParameterBitsThatDoNotHoldTheParametersAreRefusedBeforeTheCall)
{
    GameObject& ball = Scripted("Ball");
    // The instance is called directly, without a view or a connection, so the result code itself
    // can be checked and not just the log line.
    ScriptingObjectPtr instance = static_cast<MonoBehaviour&>(ball.GetComponentAtIndex(1)).GetInstance();
    ASSERT_NE(instance, nullptr);
    struct Case
    {
        const char* what;
        const char* method;
        std::function<void(BitStream&)> write;
        NetworkScriptCallResult result;
    };
    // Hit's first int needs 32 bits and gets 16. The huge count is 2^30: times 4 bytes it makes
    // 2^32, which wraps to 0 in 32-bit arithmetic, so a length check done that way would pass it.
    // The string claims 500 with one byte behind it. Precise gets a full 64 bits, so only its type
    // can be the cause.
    const Case cases[] = {
        {"no method of that name", "Missing", [](BitStream&) {}, kNetworkScriptCallNoMethod},
        {"an int cut short", "Hit", [](BitStream& s) { s.WriteU16(7); }, kNetworkScriptCallBadParameters},
        {"a count far beyond the bits left", "Scores", [](BitStream& s) { s.WriteI32(0x40000000); s.WriteI32(1); },
         kNetworkScriptCallBadParameters},
        {"a negative count", "Scores", [](BitStream& s) { s.WriteI32(-1); s.WriteI32(0); }, kNetworkScriptCallBadParameters},
        {"a string longer than the bits left", "Scores",
         [](BitStream& s) { s.WriteI32(0); s.WriteI32(1); s.WriteU16(500); s.WriteU8('A'); }, kNetworkScriptCallBadParameters},
        {"a parameter type of no coding", "Precise", [](BitStream& s) { s.WriteU64(1); }, kNetworkScriptCallBadParameters},
        {"empty arrays", "Scores", [](BitStream& s) { s.WriteI32(0); s.WriteI32(0); }, kNetworkScriptCallDone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Calls().clear();
        BitStream stream;
        c.write(stream);
        std::string error;
        EXPECT_EQ(InvokeNetworkScriptCall(instance, ball.GetInstanceID(), c.method, stream, NetworkMessageInfo(), error), c.result);
        // A refusal must come before the method runs, even when some parameters decoded well, so
        // only the successful case may leave a line.
        EXPECT_EQ(Calls().size(), c.result == kNetworkScriptCallDone ? 1u : 0u);
        // A missing method gives no error text. That is how the caller that goes over an object's
        // scripts can tell "not this one, try the next" from a real failure to decode.
        EXPECT_EQ(error.empty(), c.result != kNetworkScriptCallBadParameters);
    }
}

TEST_F(NetworkScriptCallTest, AnArrivingCallNoScriptAnswersOrWhoseParametersDoNotMatchIsLogged)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    NetworkViewRecord views[2];
    const NetworkViewID id = client->AllocateViewID();
    NetworkManager* managers[2] = {server.manager, client.manager};
    for (int i = 0; i < 2; ++i)
    {
        views[i].gameObject = &Scripted("Ball");
        managers[i]->AddView(views[i]);
        managers[i]->SetViewID(views[i], id);
    }
    // Only the server's level is raised, as both refusals happen where the call arrives; the
    // client sends the bits without checking them against any method.
    server->m_DebugLevel = 0;
    TestConsoleCapture console;
    BitStream none;
    ASSERT_TRUE(client->SendRPC(views[1], "Missing", none, kNetworkRPCServer));
    // No script method runs, so there is no Calls() entry to wait for and the log line itself ends
    // the wait.
    EXPECT_TRUE(UpdateUntil({server.manager, client.manager},
                            [&] { return console.Contains("the function 'Missing' does not exist in any script attached to"); }));
    BitStream cut;
    cut.WriteU16(7);
    ASSERT_TRUE(client->SendRPC(views[1], "Hit", cut, kNetworkRPCServer));
    EXPECT_TRUE(UpdateUntil({server.manager, client.manager}, [&] {
        return console.Contains("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. 'Hit' of 'NetTestScript'.");
    }));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(NetworkScriptCallTest, ANetworkInstantiatedCloneHearsOnNetworkInstantiateWithItsSender)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    GameObject& prefab = Scripted("Prefab");
    NetworkAssetGUID guid;
    guid.data[0] = 9;
    // Both managers map the same guid to the same prefab, as the guid is what travels and each
    // peer finds its own prefab by it.
    for (NetworkManager* manager : {server.manager, client.manager})
        manager->m_AssetToPrefab.push_back(NetworkAssetToPrefabEntry{guid, PPtr<GameObject>(&prefab)});
    ASSERT_TRUE(client->NetworkInstantiate(guid, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0));
    // One line per peer: the client's clone and the server's. The prefab carries the same script
    // but must not hear the message, or there would be more.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [] { return Calls().size() == 2; }));
    // Both clones name player 1, the client, so the peer that asked for the object is told its own
    // index and not a blank sender.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnNetworkInstantiate from 1", "OnNetworkInstantiate from 1"}));
}
TEST_F(NetworkScriptCallTest, AScriptSerialiserKeepsItsObservedScriptInStep)
{
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    NetworkViewRecord views[2];
    NetSyncScript* scripts[2] = {};
    const NetworkViewID id = client->AllocateViewID();
    NetworkManager* managers[2] = {server.manager, client.manager};
    for (int i = 0; i < 2; ++i)
    {
        GameObject& gameObject = Scripted("Golfer", "NetSyncScript");
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(1));
        scripts[i] = static_cast<NetSyncScript*>(static_cast<ManagedObject*>(behaviour.GetInstance()));
        // Making the script component the observed one is what routes the view's state through its
        // OnSerializeNetworkView.
        views[i].observed = &behaviour;
        views[i].gameObject = &gameObject;
        managers[i]->AddView(views[i]);
        managers[i]->SetViewID(views[i], id);
    }
    // The client allocated the identifier and so owns the view; its values must flow to the
    // server's copy, which still has its defaults.
    scripts[1]->strokes = 3;
    scripts[1]->power = 0.5f;
    scripts[1]->at = {1, 2, 3};
    scripts[1]->holed = true;
    // Waiting on the first field is enough: one serialiser call reads all four, and the condition
    // is only looked at between updates.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [&] { return scripts[0]->strokes == 3; }));
    EXPECT_EQ(scripts[0]->power, 0.5f);
    EXPECT_EQ(scripts[0]->at.z, 3.0f);
    EXPECT_TRUE(scripts[0]->holed);
    EXPECT_EQ(scripts[0]->lastViewID, int32_t(id.id));
    // The reader learns the message's sender and kit time; the writer is told neither.
    EXPECT_EQ(scripts[0]->sender, 1);
    EXPECT_GT(scripts[0]->timestamp, 0.0);
    // Both peers read the same clock in this process, so a message's time cannot lie after now.
    // The kit counts milliseconds and the script sees seconds, hence the division.
    EXPECT_LE(scripts[0]->timestamp, double(NetKit::GetTimeMS()) / 1000.0);
    // The writer's defaults were -100 and 0.0, so finding -1 in both also proves that the writing
    // branch ran.
    EXPECT_EQ(scripts[1]->writerSender, -1);
    EXPECT_EQ(scripts[1]->writerTimestamp, -1.0);
    // A later change reaches the server against the base the first update left.
    scripts[1]->strokes = 4;
    // Only strokes changed this time, so power must still be 0.5 afterwards: a field that did not
    // change may not be reset by the update.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [&] { return scripts[0]->strokes == 4; }));
    EXPECT_EQ(scripts[0]->power, 0.5f);
    // The owner never reads its own view.
    EXPECT_EQ(scripts[1]->reads, 0);
}
} // namespace
