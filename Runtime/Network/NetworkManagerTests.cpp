// Tests of the network manager: its stored settings, its logging levels, and two or three
// managers on 127.0.0.1 carrying out the handshake, handing out view-identifier batches and
// dispatching packets a peer sent.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Serialize/TransferBaseTestHelpers.h"
#include "Runtime/Serialize/fuzz/ObjectReadFuzz.h"

using NetworkTest::Join;
using NetworkTest::ManagerHolder;
using NetworkTest::ScriptMessageRecorder;
using NetworkTest::UpdateUntil;

namespace
{
// The four words fill data[0] to data[3] in argument order, so a test can pick which word decides
// the sort.
NetworkAssetToPrefabEntry Entry(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int32_t instanceID)
{
    NetworkAssetToPrefabEntry entry;
    entry.first.data[0] = a;
    entry.first.data[1] = b;
    entry.first.data[2] = c;
    entry.first.data[3] = d;
    entry.second.SetInstanceID(instanceID);
    return entry;
}

// One manager with non-default settings is written once, and three fresh managers each read it
// back by a different kind of read. A field missed by one kind shows up with that kind's number in
// the failure text.
TEST(NetworkManager, StoredSettingsRoundTripThroughEveryReadAndSortByGUID)
{
    ManagerHolder source;
    // The defaults are pinned first, since 2 and 30 read back below prove something only if a
    // fresh manager starts with other values.
    EXPECT_EQ(source->m_DebugLevel, 0);
    EXPECT_FLOAT_EQ(source->m_Sendrate, 15.0f);
    source->m_DebugLevel = 2;
    source->m_Sendrate = 30.0f;
    // The entries go in out of order, 2 before 1, so finding 1 in front after a read shows the
    // sort. The 0xFFFFFFFF sits in the second word of the smaller entry: an unsigned comparison
    // that began at that word would put this entry last.
    source->m_AssetToPrefab.push_back(Entry(2, 0, 0, 0, 0));
    source->m_AssetToPrefab.push_back(Entry(1, 0xFFFFFFFFu, 3, 4, 0));
    const std::vector<uint8_t> bytes = FuzzWriteObject(*source.manager);
    // Swapping bytes needs the width of each field, which the raw bytes don't carry, so the type
    // tree of the same object is built for SwappedCopy.
    TypeTree tree;
    GenerateTypeTreeOfObject(*source.manager, tree, 0);
    for (const char* name : {"m_DebugLevel", "m_Sendrate", "m_AssetToPrefab"})
        EXPECT_FALSE(FindChildNode(tree.Root(), name).IsNull()) << name;
    Bytes native(MemoryLabel::TempAlloc);
    native.assign(bytes.data(), bytes.data() + bytes.size());
    const Bytes swappedBytes = SwappedCopy(tree, native);
    const std::vector<uint8_t> swapped(swappedBytes.data(), swappedBytes.data() + swappedBytes.size());
    for (int kind : {0, 1, 2})
    {
        ManagerHolder target;
        // Kind 1 is the one fed the swapped copy; kinds 0 and 2 take the bytes as written. Both
        // operands are const vectors of one type, so the reference binds to one of them without a
        // copy.
        const std::vector<uint8_t>& input = kind == 1 ? swapped : bytes;
        FuzzReadInto(*target.manager, kind, input.data(), input.size());
        EXPECT_EQ(target->m_DebugLevel, 2) << kind;
        EXPECT_FLOAT_EQ(target->m_Sendrate, 30.0f) << kind;
        // This has to be an ASSERT: with fewer than two entries the indexing below would run past
        // the end.
        ASSERT_EQ(target->m_AssetToPrefab.size(), 2u) << kind;
        // Ordered by the words as unsigned numbers.
        EXPECT_EQ(target->m_AssetToPrefab[0].first.data[0], 1u);
        EXPECT_EQ(target->m_AssetToPrefab[0].first.data[1], 0xFFFFFFFFu);
        EXPECT_EQ(target->m_AssetToPrefab[1].first.data[0], 2u);
    }
}

// The levels are cumulative: 0 lets the error line through, 1 adds the info line and 2 the full
// line, while -1 silences all three. The other tests set -1 to keep their output quiet.
TEST(NetworkManager, DebugLevelChoosesWhichLinesAreWritten)
{
    ManagerHolder manager;
    struct Case
    {
        int level;
        int lines;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, 1}, Case{1, 2}, Case{2, 3}})
    {
        manager->m_DebugLevel = c.level;
        // A new capture for each case starts its total at zero, so the lines of one level don't
        // add to the next.
        TestConsoleCapture console;
        manager->ErrorLog("error line");
        manager->InfoLog("info line");
        manager->FullLog("full line");
        EXPECT_EQ(console.Total(), c.lines) << c.level;
    }
}

TEST(NetworkManager, QuittingAndDisconnectingMessageScriptsOnlyWhenTheyShould)
{
    ScriptMessageRecorder messages;
    ManagerHolder server;
    server->m_DebugLevel = -1;
    ASSERT_EQ(server->InitializeServer(4, 0), kNetworkNoError);
    EXPECT_EQ(messages.Last("OnServerInitialized"), 0);
    // The server was started with port 0, so the port in use is known only from GetPort, which
    // must then be nonzero.
    EXPECT_NE(server->GetPort(), 0);

    // A quit a script cancelled leaves the server running.
    InputManager* input = Object::Produce<InputManager>();
    input->Reset();
    // OnApplicationQuit takes its answer from the input manager in this slot: the same call leaves
    // the server up while quitRequested is false and stops it once it is true.
    SetManagerPtrByIndex(kInputManagerSlot, input);
    input->quitRequested = false;
    server->OnApplicationQuit();
    EXPECT_TRUE(server->IsServer());
    input->quitRequested = true;
    server->OnApplicationQuit();
    EXPECT_FALSE(server->IsServer());
    EXPECT_EQ(server->GetPort(), 0);
    EXPECT_EQ(messages.Count("OnDisconnectedFromServer"), 1);
    // The slot is emptied before the object is deleted, so it never holds a pointer to freed
    // memory.
    SetManagerPtrByIndex(kInputManagerSlot, nullptr);
    DeleteObject(input);

    // Disconnected already: no message.
    server->Disconnect(0, true);
    EXPECT_EQ(messages.Count("OnDisconnectedFromServer"), 1);

    // The player's quit reaches the manager in its slot once no script cancelled it.
    ASSERT_EQ(server->InitializeServer(4, 0), kNetworkNoError);
    PlayerSettings* settings = Object::Produce<PlayerSettings>();
    settings->Reset();
    SetManagerPtrByIndex(kPlayerSettingsSlot, settings);
    SetManagerPtrByIndex(kNetworkManagerSlot, server.manager);
    EXPECT_TRUE(NotifyPlayerQuit(false));
    EXPECT_FALSE(server->IsServer());
    EXPECT_EQ(messages.Count("OnDisconnectedFromServer"), 2);
    // Both slots are emptied before the settings are deleted and the holder leaves scope, or later
    // tests would find stale pointers in them.
    SetManagerPtrByIndex(kNetworkManagerSlot, nullptr);
    SetManagerPtrByIndex(kPlayerSettingsSlot, nullptr);
    DeleteObject(settings);
}

TEST(NetworkManager, HandshakeGivesPlayersIndexesAndViewIDBatches)
{
    // One recorder hears the server and the clients alike, so the counts and last values below
    // cover all three managers.
    ScriptMessageRecorder messages;
    ManagerHolder server, first, second;
    for (NetworkManager* manager : {server.manager, first.manager, second.manager})
        manager->m_DebugLevel = -1;
    ASSERT_EQ(server->InitializeServer(4, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *first));
    EXPECT_EQ(messages.Count("OnConnectedToServer"), 1);
    EXPECT_EQ(messages.Last("OnPlayerConnected"), 1);
    // Player indexes and slots are separate numbers: the server is player 0, the first client is
    // player 1, yet that client sits in slot 0 of the server's list.
    EXPECT_EQ(first->GetOwnPlayerIndex(), 1);
    ASSERT_EQ(server->GetPlayerCount(), 1);
    EXPECT_EQ(server->GetPlayers()[0].slot, 0);
    // (100 - 1) / 50 + 1 batches of 50, owned by player 1 in the server's table.
    EXPECT_EQ(first->GetViewIDAllocator().GetBatchSize(), 50u);
    // Two batches of 50 cover identifiers 0 to 99. Zero is not handed out, which leaves 99 free.
    EXPECT_EQ(first->GetViewIDAllocator().GetFreeCount(), 99u);
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), (std::vector<int>{1, 1}));
    // The client's own list holds one player, the server with index 0, and not the client itself.
    ASSERT_EQ(first->GetPlayerCount(), 1);
    EXPECT_EQ(first->GetPlayers()[0].playerIndex, 0);

    // The first leaves; the next player still gets a new index, and the freed slot.
    first->Disconnect(100, true);
    // Only the server is updated here: it must notice the departure without further updates of the
    // client that left.
    ASSERT_TRUE(UpdateUntil({server.manager}, [&] { return server->GetPlayerCount() == 0; }));
    EXPECT_EQ(messages.Last("OnPlayerDisconnected"), 1);
    ASSERT_TRUE(Join(*server, *second));
    EXPECT_EQ(second->GetOwnPlayerIndex(), 2);
    EXPECT_EQ(messages.Last("OnPlayerConnected"), 2);
    EXPECT_EQ(server->GetPlayers()[0].slot, 0);

    // The server shuts down: the client hears it.
    server->Disconnect(100, true);
    ASSERT_TRUE(UpdateUntil({second.manager}, [&] { return !second->IsClient(); }));
    // The value tells a shutdown by the server from other ways of losing the connection.
    EXPECT_EQ(messages.Last("OnDisconnectedFromServer"), int(kNetDisconnectionNotification));
    EXPECT_EQ(second->GetPlayerCount(), 0);
}

// The client starts with two batches and takes one identifier: 99 - 1 = 98 free, under the minimum
// of 100. One more batch of 50 makes 148, and the server's table then lists three batches for
// player 1.
TEST(NetworkManager, AClientRunningLowOnViewIDsGetsAnotherBatch)
{
    ManagerHolder server, client;
    server->m_DebugLevel = client->m_DebugLevel = -1;
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    NetworkViewIDAllocator& allocator = client->GetViewIDAllocator();
    NetworkViewID id = client->AllocateViewID();
    EXPECT_EQ(id.id, 1u);
    EXPECT_EQ(allocator.FindOwner(id), 1);
    // Both ends must agree on the owner, so the server's table is asked as well as the client's.
    EXPECT_EQ(server->GetViewIDAllocator().FindOwner(id), 1);
    // Below the minimum of 100 free: one batch is asked for.
    ASSERT_TRUE(UpdateUntil({server.manager, client.manager}, [&] { return allocator.GetFreeCount() == 148u; }));
    EXPECT_EQ(server->GetViewIDAllocator().GetBatchOwners(), (std::vector<int>{1, 1, 1}));
    // With 148 free the minimum is met again, so the client must not keep asking on later updates.
    EXPECT_EQ(allocator.BatchesToRequest(), 0u);
    // Identifiers of the server's own batches, and scene identifiers, are the server's.
    const NetworkViewID serverID = server->AllocateViewID();
    // Batches 0 to 2 belong to the client and cover 0 to 149, so the server's first own identifier
    // is 150, the start of batch 3.
    EXPECT_EQ(serverID.id, 150u);
    EXPECT_EQ(allocator.FindOwner(serverID), 0);
    // By number alone 3 would fall in batch 0, which player 1 owns; isSceneID has to be looked at
    // before the batch table.
    NetworkViewID scene;
    scene.isSceneID = true;
    scene.id = 3;
    EXPECT_EQ(allocator.FindOwner(scene), 0);
    EXPECT_EQ(scene.ToString(), "SceneID: 3 Level Prefix: 0");
    EXPECT_EQ(serverID.ToString(), "AllocatedID: 150");
}

TEST(NetworkManager, PacketsFromTheWrongSenderOrTooShortAreDroppedWithALine)
{
    ManagerHolder server, client;
    ASSERT_EQ(server->InitializeServer(2, 0), kNetworkNoError);
    ASSERT_TRUE(Join(*server, *client));
    // The packets below carry the address of a client that has joined, so they are judged as
    // coming from a known player and not from a stranger.
    const SystemAddress clientAddress = server->GetPlayers()[0].address;
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* line;
    };
    // The first byte of each row is the message number. 129 is the initialisation a client
    // accepts, as used further down, so a server that receives one treats it as unhandled.
    const Case cases[] = {
        // A timestamp too short to hold an identifier after it is message 27 itself.
        {{27, 0, 0, 0, 0, 0, 0, 0, 0}, "Unhandled message 27 from 127.0.0.1:"},
        {{200}, "Unhandled message 200 from"},
        // Only the proxy speaks for other systems.
        {{135, 0x80, 0xFF, 0xFF, 0xFE, 0, 1, 131, 0, 0, 0, 1}, "which is not the proxy server, was dropped"},
        {{136, 0, 0, 0, 1, 0, 5}, "which is not the proxy server, was dropped"},
        // A player asking again does not become a second player.
        {{131, 0, 0, 0, 1}, "Ignored a repeated initialisation request"},
        {{129, 0, 0, 0, 1}, "Unhandled message 129"},
        {{11, 0, 5, 'H'}, "Malformed RPC function name"},
    };
    for (const Case& c : cases)
    {
        NetPacket packet;
        packet.systemAddress = clientAddress;
        packet.data = c.bytes;
        TestConsoleCapture console;
        // The packet goes straight into HandlePacket without a socket or an update, so the line
        // must be written by the time the call returns.
        server->HandlePacket(packet);
        EXPECT_TRUE(console.Contains(c.line)) << c.line << " / " << console.Text();
    }
    // None of the rows may remove the real client or add a second one.
    EXPECT_EQ(server->GetPlayerCount(), 1);

    // A client refuses an initialisation that claims more batches than it holds.
    ManagerHolder late;
    late->m_DebugLevel = -1;
    ASSERT_EQ(late->ConnectToServer("127.0.0.1", server->GetPort(), nullptr), kNetworkNoError);
    NetworkManager* lateManager = late.manager;
    // The wait ends as soon as the late client knows the server's address, because the packet
    // built below has to appear to come from there.
    ASSERT_TRUE(UpdateUntil({server.manager, lateManager}, [&] { return !lateManager->GetServerAddress().IsUnassigned(); }));
    BitStream init;
    init.WriteU8(129);
    // The last value is the claimed batch count, and the packet ends right after it: 1 + 5 * 4 =
    // 21 bytes with no batch behind them. Times four in 32 bits, 0x40000000 wraps to 0, so a
    // length check computed that way would let it pass.
    for (uint32_t value : {1u, 0u, 7u, 50u, 0x40000000u})
        init.WriteU32(value);
    NetPacket packet;
    packet.systemAddress = late->GetServerAddress();
    packet.data.assign(init.GetData(), init.GetData() + init.GetNumberOfBytesUsed());
    // Level 0 is set only now, after the silent connection, because the expected line would not
    // appear at -1.
    late->m_DebugLevel = 0;
    TestConsoleCapture console;
    late->HandlePacket(packet);
    EXPECT_TRUE(console.Contains("Malformed initialisation"));
    // Refusing the packet must leave the manager unjoined, not half initialised.
    EXPECT_FALSE(late->IsClient());
}
} // namespace

TEST(NetworkManager, AClientReachesAServerByGuidThroughTheFacilitator)
{
    ScriptMessageRecorder messages;
    NatFacilitator facilitator;
    ASSERT_TRUE(facilitator.Start(0));
    SystemAddress facilitatorAddress;
    // The facilitator also started on port 0, so its address can be formed only after Start.
    facilitatorAddress.FromString("127.0.0.1", facilitator.GetPort());
    ManagerHolder server, client, lost;
    for (NetworkManager* manager : {server.manager, client.manager, lost.manager})
    {
        manager->m_DebugLevel = -1;
        // The address is set on all three before one of them starts a server or connects by GUID,
        // since both go through the facilitator.
        manager->SetFacilitatorAddress(facilitatorAddress);
    }
    // The facilitator runs with the managers (the condition is asked once per round).
    const auto until = [&](std::initializer_list<NetworkManager*> managers, auto done) {
        return UpdateUntil(managers, [&] {
            facilitator.Update();
            return done();
        });
    };
    ASSERT_EQ(server->InitializeServer(2, 0, true), kNetworkNoError);
    EXPECT_TRUE(server->IsNatPunchthroughAttached());
    // The server must be connected to the facilitator before the client asks for its GUID, or the
    // lookup could come too early and fail.
    ASSERT_TRUE(until({server.manager}, [&] { return facilitator.GetPeer().GetConnectionCount() == 1; }));

    ASSERT_EQ(client->ConnectToServerByGuid(server->GetGuid(), nullptr), kNetworkNoError);
    ASSERT_TRUE(until({server.manager, client.manager}, [&] { return client->IsClient(); }));
    EXPECT_EQ(client->GetOwnPlayerIndex(), 1);
    EXPECT_EQ(messages.Count("OnConnectedToServer"), 1);
    EXPECT_EQ(messages.Last("OnPlayerConnected"), 1);
    // The client was given only a GUID. Ending up with the server's own port shows that it
    // connected to the server and not to the facilitator.
    EXPECT_EQ(client->GetServerAddress().port, server->GetPort());

    // A GUID the facilitator does not know.
    lost->m_DebugLevel = 0;
    TestConsoleCapture console;
    // The call itself succeeds even for an unknown GUID; the failure arrives later as a message,
    // once the facilitator has answered.
    ASSERT_EQ(lost->ConnectToServerByGuid(4242, nullptr), kNetworkNoError);
    // Last gives -100 as long as no such message was recorded, so any other value means the
    // failure has arrived.
    ASSERT_TRUE(until({server.manager, client.manager, lost.manager}, [&] { return messages.Last("OnFailedToConnect") != -100; }));
    EXPECT_EQ(messages.Last("OnFailedToConnect"), int(kNetNatTargetNotConnected));
    // The text stops at the colon because the facilitator's port differs from run to run.
    EXPECT_TRUE(console.Contains("NAT target 4242 not connected to NAT facilitator 127.0.0.1:"));
    EXPECT_FALSE(lost->IsClient());
}
