// Tests of the master-server client against a small master server on 127.0.0.1: host
// registration and its refusals, one row for registrations close together, host lists with
// malformed rows, the server's text messages, and the idle query peer shutting down.
#include <gtest/gtest.h>

#include <map>

#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkTestSupport.h"
#include "Runtime/Player/Time/TimeManager.h"

using NetworkTest::ManagerHolder;
using NetworkTest::ScriptMessageRecorder;
using NetworkTest::UpdateUntil;

namespace
{
// The test's own time in seconds. SetUp installs FakeClock as the realtime clock, so a test moves
// it by hand and passes an interval of many seconds without waiting.
double g_Now = 1000.0;
double FakeClock()
{
    return g_Now;
}

// The master server: keeps the rows sent to it, answers a registration with an identifier and a
// query with the rows kept and any extra rows a test adds.
struct MasterService
{
    // The peer starts on port 0, so no fixed port is named; Address() reads back the one in use,
    // and SetUp hands it to the client under test.
    MasterService() { EXPECT_TRUE(peer.Startup(8, 0, 0)); }
    SystemAddress Address() const { return peer.GetInternalAddress(); }
    // Empties the peer's queue and answers as it goes. It runs on the test's own thread, so it has
    // to be called in turn with the client's updates or no answer is ever sent.
    void Pump()
    {
        NetPacket packet;
        while (peer.Receive(packet))
        {
            // Without this the read of the identifier byte would have nothing to read.
            if (packet.data.empty())
                continue;
            BitStream stream(packet.data.data(), packet.length());
            uint8_t id = 0, version[3];
            stream.ReadU8(id);
            if (id == kNetDatabaseUpdateRow)
            {
                std::string table;
                uint8_t mode = 0, count = 0;
                // The fields are read in the order they lie in the message: three version bytes,
                // the table name, a bit, the mode, a flag bit with an optional row ID behind it,
                // then the cell count. Leaving one out would shift every cell after it.
                stream.Read(version, 3);
                StringCompressor::DecodeString(table, 32, stream);
                stream.ReadBit();
                stream.ReadU8(mode);
                uint32_t rowID = 0;
                if (stream.ReadBit())
                    stream.ReadU32(rowID);
                stream.ReadU8(count);
                std::vector<DatabaseCellUpdate> row(count);
                for (DatabaseCellUpdate& cell : row)
                    EXPECT_TRUE(Database::ReadCellUpdate(stream, cell));
                rows.push_back(row);
                BitStream answer;
                answer.WriteU8(kMasterServerIdentifier);
                // An arbitrary identifier; the registration test waits until GetHostIdentifier()
                // returns this same 77, which shows that the answer came back.
                answer.WriteU32(77);
                peer.Send(answer, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
            }
            else if (id == kNetDatabaseQueryRequest)
            {
                ++queries;
                BitStream answer;
                answer.WriteU8(kNetDatabaseQueryReply);
                Database::WriteTable(answer, Table());
                peer.Send(answer, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
                // The text goes out after the table on the same ordered channel, as a 32-bit
                // length and then the bare bytes with no terminator.
                if (!text.empty())
                {
                    BitStream message;
                    message.WriteU8(kMasterServerText);
                    message.WriteI32(int32_t(text.size()));
                    message.Write(text.data(), uint32_t(text.size()));
                    peer.Send(message, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false);
                }
            }
        }
    }
    // The column order here must match the order of the cells in HostRow. The types follow the
    // cells too: 0 goes with a number, 1 with text and 2 with binary.
    DatabaseTable Table() const
    {
        DatabaseTable table;
        const char* names[13] = {"Row ID", "Last update", "Address", "Remote port", "NAT", "Game name", "Connected players",
                                 "Player limit", "Password protected", "IP address", "Port", "Comment", "GUID"};
        const uint8_t types[13] = {0, 0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        for (int i = 0; i < 13; ++i)
        {
            table.columnNames.push_back(names[i]);
            table.columnTypes.push_back(types[i]);
        }
        // The row ID is the number of rows added so far, so the first row gets 0 and the next 1.
        for (const std::vector<DatabaseCell>& cells : listed)
            table.rows.push_back(DatabaseRow{uint32_t(table.rows.size()), cells});
        return table;
    }
    NetPeer peer;
    std::vector<std::vector<DatabaseCellUpdate>> rows;
    std::vector<std::vector<DatabaseCell>> listed;
    std::string text;
    int queries = 0;
};

// Builds one row for Table(). Each address fills a 16-byte field padded with zeros, so an address
// text must fit in 16 bytes. A null name leaves a default cell in its place, and a nonzero ipBytes
// overrides the size of the address block.
std::vector<DatabaseCell> HostRow(const char* name, const std::vector<std::string>& ips, int port, size_t ipBytes = 0)
{
    std::vector<uint8_t> addresses(ipBytes ? ipBytes : ips.size() * 16, 0);
    // The second condition keeps the copy inside the block: with ipBytes 20 and one address, 16 <=
    // 20 lets it in and four zero bytes trail behind it.
    for (size_t i = 0; i < ips.size() && (i + 1) * 16 <= addresses.size(); ++i)
        memcpy(&addresses[i * 16], ips[i].c_str(), ips[i].size());
    return {DatabaseCell::Number(1), DatabaseCell::Number(0), DatabaseCell::Text("1.2.3.4"), DatabaseCell::Number(9),
            DatabaseCell::Number(0), name ? DatabaseCell::Text(name) : DatabaseCell(), DatabaseCell::Number(2),
            DatabaseCell::Number(8), DatabaseCell::Number(1), DatabaseCell::Binary(addresses.data(), addresses.size()),
            DatabaseCell::Number(port), DatabaseCell::Text("fun"), DatabaseCell::Text("1234")};
}

class MasterServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        master = Object::Produce<MasterServerInterface>();
        master->Reset();
        // Both managers go into their slots because NetworkManager speaks to the master server
        // client only when it finds itself in its own slot.
        SetManagerPtrByIndex(kNetworkManagerSlot, network.manager);
        SetManagerPtrByIndex(kMasterServerInterfaceSlot, master);
        // At -1 the manager's ErrorLog, InfoLog and FullLog all stay silent, as their thresholds
        // are 0, 1 and 2.
        network->m_DebugLevel = -1;
        master->m_MasterServerAddress = service.Address();
        SetRealtimeClock(&FakeClock);
    }
    void TearDown() override
    {
        SetRealtimeClock(nullptr);
        // The slots are emptied before the object is deleted, so a lookup through the table cannot
        // return a dead pointer.
        SetManagerPtrByIndex(kNetworkManagerSlot, nullptr);
        SetManagerPtrByIndex(kMasterServerInterfaceSlot, nullptr);
        DeleteObject(master);
    }
    template<typename Done>
    bool Pump(Done done)
    {
        // The client updates first, then the service answers, and the condition is checked last in
        // each step.
        return UpdateUntil({network.manager}, [&] {
            master->NetworkUpdate();
            service.Pump();
            return done();
        });
    }
    MasterService service;
    ManagerHolder network;
    MasterServerInterface* master = nullptr;
    ScriptMessageRecorder messages;
};

TEST_F(MasterServerTest, RegistrationIsRefusedWithoutATypeANameOrARunningServer)
{
    struct Case
    {
        const char* type;
        const char* name;
        const char* line;
        int event;
    };
    // No server runs in any case, so the first two also show that the type and the name are
    // checked before the server is.
    const Case cases[] = {
        {"", "Game", "Empty game type given during host registration, aborting", 0},
        {"golf", "", "Empty game name given during host registration, aborting", 1},
        {"golf", "Game", "It's not possible to register a host until it is running.", 2},
    };
    for (const Case& c : cases)
    {
        TestConsoleCapture console;
        master->RegisterHost(c.type, c.name, "");
        EXPECT_TRUE(console.Contains(c.line)) << c.line;
        EXPECT_EQ(messages.Last("OnMasterServerEvent"), c.event);
    }
    EXPECT_FALSE(master->IsRegistered());
}

TEST_F(MasterServerTest, TwoRegistrationsCloseTogetherSendOneRowOfEightCells)
{
    ASSERT_EQ(network->InitializeServer(8, 0), kNetworkNoError);
    master->RegisterHost("golf", "Sunday round", "bring clubs");
    // Neither this call nor the one half a second later may send a row of its own; the service
    // must end up with exactly one.
    master->RegisterHost("golf", "Sunday round", "bring clubs");
    ASSERT_TRUE(Pump([&] { return master->GetHostIdentifier() == 77; }));
    g_Now += 0.5;
    master->RegisterHost("golf", "Sunday round", "bring clubs");
    // Twenty more rounds give a second row the time to arrive before the count is checked.
    for (int frame = 0; frame < 20; ++frame)
    {
        network->NetworkUpdate();
        service.Pump();
    }
    ASSERT_EQ(service.rows.size(), 1u);
    EXPECT_EQ(messages.Last("OnMasterServerEvent"), 3);
    const std::vector<DatabaseCellUpdate>& row = service.rows[0];
    const char* names[8] = {"NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};
    const uint8_t types[8] = {0, 1, 0, 0, 0, 2, 0, 1};
    // This has to stop the test on failure, as the loop below indexes eight cells.
    ASSERT_EQ(row.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(row[i].columnName, names[i]);
        EXPECT_EQ(row[i].columnType, types[i]) << names[i];
    }
    EXPECT_EQ(row[1].cell.text, "Sunday round");
    // The server counts itself: with nobody joined there is 1 player, and 8 connections give a
    // limit of 8 + 1 = 9.
    EXPECT_EQ(row[2].cell.number, 1);
    EXPECT_EQ(row[3].cell.number, 9);
    EXPECT_EQ(row[5].cell.binary.size() % 16, 0u);
    EXPECT_EQ(row[6].cell.number, network->GetPort());
    EXPECT_EQ(row[7].cell.text, "bring clubs");
}

TEST_F(MasterServerTest, HostListsSkipMalformedRowsAndTheIdleQueryPeerStops)
{
    service.listed.push_back(HostRow("Good", {"192.168.1.5", "10.0.0.2"}, 4000));
    // Port 0 and a missing name each cost their row, which gives the two complaints expected
    // below. The 20-byte address block is no multiple of 16, so that row stays but has no
    // addresses: two of four rows are left.
    service.listed.push_back(HostRow("No port", {"192.168.1.6"}, 0));
    service.listed.push_back(HostRow(nullptr, {"192.168.1.7"}, 4000));
    service.listed.push_back(HostRow("Odd addresses", {"192.168.1.8"}, 4001, 20));
    // The length is given explicitly: five letters and two control bytes make 7. The control bytes
    // are expected in the log as escapes.
    service.text = std::string("hello\x07\n", 7);
    TestConsoleCapture console;
    EXPECT_FALSE(master->IsQueryPeerActive());
    master->QueryHostList("golf");
    EXPECT_TRUE(master->IsQueryPeerActive());
    ASSERT_TRUE(Pump([&] { return messages.Last("OnMasterServerEvent") == 4 && console.Contains("Message from master server"); }));
    ASSERT_EQ(master->GetHostList().size(), 2u);
    const HostData& good = master->GetHostList()[0];
    EXPECT_EQ(good.gameName, "Good");
    EXPECT_EQ(good.ip, (std::vector<std::string>{"192.168.1.5", "10.0.0.2"}));
    EXPECT_EQ(good.port, 4000);
    EXPECT_TRUE(good.passwordProtected);
    EXPECT_EQ(good.guid, "1234");
    EXPECT_TRUE(master->GetHostList()[1].ip.empty());
    EXPECT_EQ(console.CountContaining("Received malformed data in the host list from the master server"), 2);
    EXPECT_TRUE(console.Contains("Malformed data inside IP information packet. Size was 20"));
    EXPECT_TRUE(console.Contains("Message from master server: hello\\x07\\x0A"));

    // Twenty idle seconds after the request the query peer stops; the next request starts it.
    g_Now += 20.0;
    // The limit is exclusive: the request was made at 1000, so the peer still runs at 1020 and
    // stops in the update at 1021.
    master->NetworkUpdate();
    EXPECT_TRUE(master->IsQueryPeerActive());
    g_Now += 1.0;
    master->NetworkUpdate();
    EXPECT_FALSE(master->IsQueryPeerActive());
    master->QueryHostList("golf");
    EXPECT_TRUE(master->IsQueryPeerActive());
    ASSERT_TRUE(Pump([&] { return service.queries == 2; }));
}
} // namespace
