/*
 * Registers the running game with a master server, keeps its row there up to date and fetches
 * lists of other hosts. Two peers share the work: the game's own peer carries registrations,
 * updates and removals, and m_QueryPeer carries list queries. When a peer is not yet connected,
 * the call starts the connection, sets a pending flag and returns; HandleReply repeats the call
 * from the stored members once the connection is accepted. NetworkUpdate drives the periodic
 * updates and reads the query peer, and m_Row remembers the last row so that unchanged ones are
 * not sent again.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include <cmath>
#include <cstring>

#include "Platform/NetKit/StringCompressor.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Player/Time/TimeManager.h"

VELTO_IMPLEMENT_CLASS(MasterServerInterface)

namespace
{
constexpr uint16_t kDefaultMasterServerPort = 23466;
const char* const kDefaultMasterServerHost = "masterserver.net.velto.invalid";
const uint8_t kVersion[3] = {2, 0, 0};

double WholeSeconds()
{
    // Intervals are counted in whole seconds, so they can be almost a second shorter than they
    // look: 10.9 and 12.0 count as 2 apart.
    return std::floor(GetRealtimeClockNow());
}

// Text the server chose, with control characters shown as escapes.
std::string Escaped(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        // Kept unsigned: as a signed char, bytes from 0x80 up would compare below 0x20 and be
        // escaped. They pass unchanged, while a line feed becomes \x0A and cannot break the log
        // line.
        const uint8_t c = data[i];
        if (c < 0x20 || c == 0x7F)
            text += FormatString("\\x%02X", unsigned(c));
        else
            text += char(c);
    }
    return text;
}

DatabaseCellUpdate Cell(const char* name, uint8_t type, const DatabaseCell& cell)
{
    DatabaseCellUpdate update;
    update.columnName = name;
    update.columnType = type;
    update.cell = cell;
    return update;
}

// Follows the message id in row updates and in queries; the removal message goes without it.
void WriteVersion(BitStream& stream)
{
    stream.Write(kVersion, 3);
}
} // namespace

MasterServerInterface::MasterServerInterface(MemoryLabel label) : GlobalGameManager(label)
{
    RestoreDefaults();
    // RestoreDefaults leaves this time alone, so it is set here for the idle limit in
    // NetworkUpdate to count from.
    m_LastHostListRequest = WholeSeconds();
}

// Resets the settings and the registration state, but neither the host list nor the query peer;
// OnApplicationQuit deals with those itself.
void MasterServerInterface::RestoreDefaults()
{
    // The unassigned IP makes ResolveMasterServer look up the default host; the port is kept
    // through that lookup.
    m_MasterServerAddress = SystemAddress();
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_QueryGameType.clear();
    // -1 stands for no identifier yet, and SendHostUpdate then sends the row as a new one.
    m_HostIdentifier = -1;
    m_Registered = false;
    m_LastRegistration = 0.0;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
    m_RegistrationPending = false;
    m_QueryPending = false;
    // An empty row never equals a built one, so the next BuildHostRow reports a change.
    m_Row.clear();
}

// The result can be null and the entry points check it. BuildHostRow, SendRow and ReadHostList use
// it unchecked, so they may be called only after such a check.
NetworkManager* MasterServerInterface::GetNetwork() const
{
    return GetNetworkManagerPtr();
}

void MasterServerInterface::CleanupOnDestroy()
{
    m_QueryPeer.Shutdown(0);
    Super::CleanupOnDestroy();
}

void MasterServerInterface::OnApplicationQuit()
{
    m_QueryPeer.Shutdown(100);
    m_HostList.clear();
    RestoreDefaults();
}

// The pending flag goes with the connection: the acceptance that would clear it can no longer
// arrive, and QueryHostList returns early while it is set.
void MasterServerInterface::ShutdownQueryPeer(uint32_t blockMs)
{
    m_QueryPeer.Shutdown(blockMs);
    m_QueryPending = false;
}

// An address that is already set is used as it is. Otherwise the default host is looked up and the
// result kept in m_MasterServerAddress, so a successful lookup is not repeated.
bool MasterServerInterface::ResolveMasterServer()
{
    if (m_MasterServerAddress.ip != kUnassignedSystemAddress.ip)
        return true;
    const std::string ip = NetKit::HostNameToIP(kDefaultMasterServerHost);
    // Passing the current port in keeps it; only the IP is filled.
    if (ip.empty() || !m_MasterServerAddress.FromString(ip.c_str(), m_MasterServerAddress.port))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
        return false;
    }
    return true;
}

// True only when the game's peer is already connected to the master server. False covers both a
// failure and an attempt just begun; in both cases the caller just returns, as HandleReply
// registers the host once the connection is accepted.
bool MasterServerInterface::EnsureGamePeerConnection()
{
    NetworkManager* network = GetNetwork();
    if (!network || !ResolveMasterServer())
        return false;
    NetPeer& peer = network->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!peer.Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        network->SendToScripts(kOnFailedToConnectToMasterServer, kNetworkInternalDirectConnectFailed);
        return false;
    }
    network->InfoLog(FormatString("Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServerAddress.port)));
    // While this is set, RegisterHost and NetworkUpdate do nothing that would start a second
    // attempt.
    m_RegistrationPending = true;
    return false;
}

// Stores the game's description and sends it as a new row. The call is dropped without an event
// while a connection is pending or within two seconds of the last registration; bad arguments and
// a peer that is not running are reported to scripts.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment)
{
    NetworkManager* network = GetNetwork();
    if (!network || m_RegistrationPending || WholeSeconds() - m_LastRegistration < 2.0)
        return;
    if (gameType.empty())
    {
        ErrorString("Empty game type given during host registration, aborting");
        return network->SendToScripts(kOnMasterServerEvent, kRegistrationFailedGameType);
    }
    if (gameName.empty())
    {
        ErrorString("Empty game name given during host registration, aborting");
        return network->SendToScripts(kOnMasterServerEvent, kRegistrationFailedGameName);
    }
    if (!network->GetPeer().IsActive())
    {
        ErrorString("It's not possible to register a host until it is running.");
        return network->SendToScripts(kOnMasterServerEvent, kRegistrationFailedNoServer);
    }
    // Stored before the connection is checked, because HandleReply takes them from here to repeat
    // the call when the connection is accepted later.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!EnsureGamePeerConnection())
        return;
    // The result is ignored on purpose: a registration is sent even when the row has not changed.
    BuildHostRow();
    m_LastRegistration = WholeSeconds();
    SendRow(false);
    const bool nat = network->IsNatPunchthroughAttached();
    // The two numbers are cells 2 and 3 of the row, connected players and player limit, so this
    // line depends on the order in BuildHostRow.
    network->FullLog(FormatString("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                                  nat ? "" : "non-", m_GameName.c_str(), m_Row[2].cell.number, m_Row[3].cell.number,
                                  network->HasIncomingPassword() ? "password protected" : "not password protected",
                                  m_Comment.c_str()));
    m_Registered = true;
}

// Builds the row from the current state and compares it with m_Row. It returns false and keeps
// m_Row when the values are equal, and otherwise stores the new row for SendRow and returns true.
bool MasterServerInterface::BuildHostRow()
{
    NetworkManager& network = *GetNetwork();
    char addresses[kMaxInterfaceAddresses][kInterfaceAddressLength];
    const int count = GetInterfaceAddresses(addresses);
    if (count == 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    // A server that is not dedicated adds one to both the player count and the limit: 3 connected
    // with a limit of 8 are told as 4 of 9.
    const int extra = m_DedicatedServer ? 0 : 1;
    std::vector<DatabaseCellUpdate> row;
    // The order is fixed: ReadHostList finds these eight cells at columns 4 to 11 of a reply, for
    // example the port, cell 6 here, at column 10.
    row.push_back(Cell("NAT", kDatabaseNumeric, DatabaseCell::Number(network.IsNatPunchthroughAttached() ? 1 : 0)));
    row.push_back(Cell("Game name", kDatabaseText, DatabaseCell::Text(m_GameName)));
    row.push_back(Cell("Connected players", kDatabaseNumeric, DatabaseCell::Number(network.GetPlayerCount() + extra)));
    row.push_back(Cell("Player limit", kDatabaseNumeric, DatabaseCell::Number(network.GetMaxConnections() + extra)));
    row.push_back(Cell("Password protected", kDatabaseNumeric, DatabaseCell::Number(network.HasIncomingPassword() ? 1 : 0)));
    // The addresses lie back to back in slots of equal length, and only the filled ones are sent.
    // ReadHostList cuts the cell by the same length.
    row.push_back(Cell("IP address", kDatabaseBinary,
                       DatabaseCell::Binary(reinterpret_cast<const uint8_t*>(addresses), size_t(count) * kInterfaceAddressLength)));
    row.push_back(Cell("Port", kDatabaseNumeric, DatabaseCell::Number(network.GetPort())));
    row.push_back(Cell("Comment", kDatabaseText, DatabaseCell::Text(m_Comment)));
    // The size comes first, as it keeps the loop from indexing an m_Row that was cleared. Names
    // and types are fixed by position, so only the values are compared.
    bool same = m_Row.size() == row.size();
    for (size_t i = 0; same && i < row.size(); ++i)
        same = row[i].cell.number == m_Row[i].cell.number && row[i].cell.text == m_Row[i].cell.text &&
               row[i].cell.binary == m_Row[i].cell.binary;
    if (same)
        return false;
    m_Row = row;
    return true;
}

// Sends m_Row as it stands, so BuildHostRow has to run first. With the identifier the message
// refers to the row the server already knows; without it the row goes out as a new one.
void MasterServerInterface::SendRow(bool withIdentifier)
{
    BitStream request;
    request.WriteU8(kNetDatabaseUpdateRow);
    WriteVersion(request);
    StringCompressor::EncodeString(m_GameType, 32, request);
    request.Write0();
    request.WriteU8(1);
    // The bit tells the reader whether the four bytes of the identifier follow.
    request.WriteBit(withIdentifier);
    if (withIdentifier)
        request.WriteU32(uint32_t(m_HostIdentifier));
    request.WriteU8(uint8_t(m_Row.size()));
    for (const DatabaseCellUpdate& cell : m_Row)
        Database::WriteCellUpdate(request, cell);
    GetNetwork()->GetPeer().Send(request, kNetHighPriority, kNetReliableOrdered, 0, m_MasterServerAddress, false);
}

// Sends the row only if it changed. It serves the periodic update as well as the cases where the
// connection was lost or redirected, which clear m_Row first to force a full send.
void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* network = GetNetwork();
    if (!network || !EnsureGamePeerConnection())
        return;
    // Nothing changed, so m_LastRegistration stays as it is and the next update compares again
    // instead of waiting another interval.
    if (!BuildHostRow())
        return;
    m_LastRegistration = WholeSeconds();
    // The identifier arrives in a message of its own after a registration; until then an update
    // goes out without one.
    if (m_HostIdentifier != -1)
        network->InfoLog(FormatString("Sent host update to master server with identifier %d", m_HostIdentifier));
    else
        network->InfoLog("Sent new host update to master server");
    SendRow(m_HostIdentifier != -1);
    m_Registered = true;
}

// The server is told only if the game's peer is connected to it, but the local registration is
// dropped in any case.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* network = GetNetwork();
    if (network && network->GetPeer().IsConnected(m_MasterServerAddress))
    {
        BitStream request;
        request.WriteU8(kNetDatabaseRemoveRow);
        StringCompressor::EncodeString(m_GameType, 32, request);
        request.Write0();
        request.WriteU32(uint32_t(m_HostIdentifier));
        network->GetPeer().Send(request, kNetHighPriority, kNetReliableOrdered, 0, m_MasterServerAddress, false);
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    // Stops the periodic updates and lets the idle limit close the query peer again. m_Row may
    // keep its old values, because RegisterHost sends whether or not they changed.
    m_Registered = false;
}

// Needs a connected m_QueryPeer and m_QueryGameType already set. The answer comes later as a query
// reply and ends up in ReadHostList.
void MasterServerInterface::SendQuery()
{
    BitStream request;
    request.WriteU8(kNetDatabaseQueryRequest);
    WriteVersion(request);
    StringCompressor::EncodeString(m_QueryGameType, 32, request);
    request.Write0();
    request.WriteU8(0);
    request.WriteU8(0);
    request.WriteU8(0);
    m_QueryPeer.Send(request, kNetHighPriority, kNetReliableOrdered, 0, m_MasterServerAddress, false);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Taken before any early return, so even a dropped call keeps the query peer open for another
    // 20 seconds.
    m_LastHostListRequest = WholeSeconds();
    // The query waiting for the connection wins: a call with another game type made meanwhile is
    // dropped, not queued.
    if (m_QueryPending)
        return;
    NetworkManager* network = GetNetwork();
    if (gameType.empty())
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    // Kept for the repeat after the connection is accepted, and for ReadHostList, which labels the
    // hosts with it.
    m_QueryGameType = gameType;
    if (!ResolveMasterServer())
        return;
    // A connection left from an earlier query is used again, so the request goes out at once.
    if (m_QueryPeer.IsActive() && m_QueryPeer.IsConnected(m_MasterServerAddress))
        return SendQuery();
    if (!m_QueryPeer.Startup(1, 30, 0))
    {
        if (network)
            network->SendToScripts(kOnFailedToConnectToMasterServer, kNetworkCreateSocketOrThreadFailure);
        return;
    }
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!m_QueryPeer.Connect(host.c_str(), m_MasterServerAddress.port, nullptr, 0))
    {
        // With no free connection left, only the log tells of the failure; other failures also
        // reach the scripts.
        if (m_QueryPeer.GetConnectionCount() >= m_QueryPeer.GetMaximumNumberOfPeers())
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            ErrorString("Internal error while attempting to connect to master server.");
            if (network)
                network->SendToScripts(kOnFailedToConnectToMasterServer, kNetworkIncorrectParameters);
        }
        return;
    }
    // Set only after the attempt has begun. HandleReply clears it on acceptance and calls
    // QueryHostList again, which then finds the peer connected and sends.
    m_QueryPending = true;
}

void MasterServerInterface::NetworkUpdate()
{
    NetworkManager* network = GetNetwork();
    // A rate of zero or less turns periodic updates off. The comparison is strict and in whole
    // seconds: with a rate of 10 and a row sent at 100, the next update is due at 111.
    if (network && m_Registered && m_UpdateRate > 0 && WholeSeconds() - m_LastRegistration > m_UpdateRate &&
        m_GameName.size() >= 2 && !m_RegistrationPending)
        SendHostUpdate();
    if (!m_QueryPeer.IsActive())
        return;
    // The query peer is closed after 20 idle seconds, but not while a host is registered or being
    // registered.
    if (!m_Registered && !m_RegistrationPending && WholeSeconds() - m_LastHostListRequest > 20.0)
    {
        ShutdownQueryPeer(50);
        return;
    }
    NetPacket packet;
    // Checked on each pass, because handling a redirect can shut this peer down in the middle of
    // the loop.
    while (m_QueryPeer.IsActive() && m_QueryPeer.Receive(packet))
        HandleReply(packet, m_QueryPeer);
}

// Takes messages of both peers; the peer argument tells whose connection was accepted. A case that
// is fully handled returns, while a break means the payload could not be read and leads to the
// malformed message log at the end.
void MasterServerInterface::HandleReply(const NetPacket& packet, NetPeer& peer)
{
    NetworkManager* network = GetNetwork();
    if (!network || packet.data.empty())
        return;
    const std::string from = packet.systemAddress.ToString();
    BitStream stream(packet.data.data(), packet.length());
    // Skips the id, so that the cases read from the start of the payload.
    stream.IgnoreBits(8);
    switch (packet.data[0])
    {
        case kNetConnectionRequestAccepted:
            network->InfoLog(FormatString("Connected to master server at %s", from.c_str()));
            if (m_RegistrationPending && &peer != &m_QueryPeer)
            {
                // Cleared first, because RegisterHost returns at once while it is set. The zero
                // time below likewise gets the repeat past the two-second limit.
                m_RegistrationPending = false;
                m_LastRegistration = 0.0;
                // Copies, since RegisterHost takes references and assigns to these same members.
                const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
                RegisterHost(type, name, comment);
            }
            if (m_QueryPending && &peer == &m_QueryPeer)
            {
                // Has to be cleared before the call, or QueryHostList would take the query for one
                // still waiting and send nothing.
                m_QueryPending = false;
                QueryHostList(m_QueryGameType);
            }
            return;
        case kNetConnectionAttemptFailed:
            ErrorString(FormatString("Failed to connect to master server at %s", from.c_str()).c_str());
            network->SendToScripts(kOnFailedToConnectToMasterServer, kNetConnectionAttemptFailed);
            m_RegistrationPending = false;
            m_Registered = false;
            return;
        case kNetAlreadyConnected:
            network->ErrorLog("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
            network->SendToScripts(kOnFailedToConnectToMasterServer, kNetAlreadyConnected);
            m_QueryPending = false;
            return;
        case kNetDisconnectionNotification:
            network->InfoLog("Disconnected from master server");
            network->SendToScripts(kOnDisconnectedFromMasterServer, kNetDisconnectionNotification);
            m_QueryPending = false;
            return;
        case kNetConnectionLost:
            if (network->IsServer())
            {
                network->InfoLog("Lost connection to master server, reconnecting and resending host info");
                // With the flags reset and the row emptied, the host starts over: SendHostUpdate
                // reconnects the game's peer if needed, and otherwise sends the row even if its
                // values are the same.
                m_RegistrationPending = false;
                m_Registered = false;
                m_Row.clear();
                SendHostUpdate();
            }
            else
            {
                ErrorString("Connection with master server lost");
                network->SendToScripts(kOnDisconnectedFromMasterServer, kNetConnectionLost);
                m_QueryPending = false;
            }
            return;
        case kNetConnectionBanned:
            ErrorString("Temporarily banned from the master server");
            network->SendToScripts(kOnFailedToConnectToMasterServer, kNetConnectionBanned);
            return;
        case kNetDatabaseQueryReply:
            network->InfoLog("Incoming host list query response from master server.");
            return ReadHostList(packet);
        case kNetDatabaseUnknownTable:
            ErrorString("Unkown game type");
            return;
        case kNetDatabaseIncorrectPassword:
            ErrorString("Incorrect master server password");
            return;
        case kMasterServerIdentifier:
        {
            uint32_t identifier = 0;
            if (!stream.ReadU32(identifier))
                break;
            network->InfoLog(FormatString("Received identifier %u from master server", identifier));
            network->SendToScripts(kOnMasterServerEvent, kRegistrationSucceeded);
            // Used by later updates and by the removal. The cast to int is undone when it is
            // written, so large identifiers go back to the server unchanged.
            m_HostIdentifier = int(identifier);
            return;
        }
        case kMasterServerRedirect:
        {
            SystemAddress hosts, facilitator;
            // Both addresses must be read before anything changes, so a cut-off message leaves the
            // current server in place.
            if (!stream.ReadAddress(hosts) || !stream.ReadAddress(facilitator))
                break;
            network->SetFacilitatorAddress(facilitator);
            network->SetPreviousMasterServerAddress(m_MasterServerAddress);
            // Kept because the member is overwritten before the old connection is closed.
            const SystemAddress previous = m_MasterServerAddress;
            m_MasterServerAddress = hosts;
            m_RegistrationPending = false;
            m_Registered = false;
            // The new server has not seen the row, so it must not count as unchanged.
            m_Row.clear();
            if (network->IsServer())
            {
                network->GetPeer().CloseConnection(previous, true);
                network->InfoLog(FormatString("Redirecting master server host updates to %s", hosts.ToString().c_str()));
                network->InfoLog(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
                SendHostUpdate();
            }
            else
            {
                network->InfoLog(FormatString("Redirecting master server host list queries to %s", hosts.ToString().c_str()));
                network->InfoLog(FormatString("Changing facilitator location to %s", facilitator.ToString().c_str()));
                // Also clears the pending flag, so the query below connects to the new address
                // instead of returning early.
                ShutdownQueryPeer(200);
                QueryHostList(m_QueryGameType);
            }
            return;
        }
        case kMasterServerText:
        {
            int32_t length = 0;
            // The length comes from the message and is checked against what is left of it. The
            // product is taken in 64 bits: 536870912 * 8 is 4294967296, which would wrap to 0 in
            // 32 bits and pass.
            if (!stream.ReadI32(length) || length < 0 || uint64_t(length) * 8 > stream.GetNumberOfUnreadBits())
                break;
            // The text starts at byte 5, after one byte of id and four of length. An empty text
            // logs nothing.
            if (length >= 1)
                LogString(FormatString("Message from master server: %s",
                                       Escaped(packet.data.data() + 5, size_t(length)).c_str()).c_str());
            return;
        }
        default:
            network->ErrorLog(FormatString("Unknown message from master server (%s) %d", from.c_str(), int(packet.data[0])));
            return;
    }
    network->ErrorLog(FormatString("Malformed message %d from master server (%s)", int(packet.data[0]), from.c_str()));
}

// Replaces the host list with the rows of a reply. The old list is dropped first, so an unreadable
// reply leaves it empty, and scripts get the event either way.
void MasterServerInterface::ReadHostList(const NetPacket& packet)
{
    m_HostList.clear();
    BitStream stream(packet.data.data(), packet.length());
    stream.IgnoreBits(8);
    DatabaseTable table;
    // The master server's four cells, the eight of the host row, then the host's GUID.
    if (Database::ReadTable(stream, table) && table.columnTypes.size() == 13)
    {
        const std::vector<uint8_t>& types = table.columnTypes;
        // Checked once for the table but reported per row: with a wrong type in one of these
        // columns, every row is skipped with an error.
        const bool typed = types[5] == kDatabaseText && types[6] == kDatabaseNumeric && types[9] == kDatabaseBinary &&
                           types[10] == kDatabaseNumeric && types[11] == kDatabaseText && types[12] == kDatabaseText;
        for (const DatabaseRow& row : table.rows)
        {
            const std::vector<DatabaseCell>& c = row.cells;
            // A row without a name, address, port or GUID is left out; the others are still read.
            if (!typed || c[5].isEmpty || c[9].isEmpty || c[9].binary.empty() || c[10].number == 0 || c[12].isEmpty)
            {
                ErrorString("Received malformed data in the host list from the master server\n");
                continue;
            }
            HostData host;
            host.useNat = c[4].number;
            // The row holds no game type, so the one asked for is filled in.
            host.gameType = m_QueryGameType;
            host.gameName = c[5].text;
            host.connectedPlayers = c[6].number;
            host.playerLimit = c[7].number;
            // A size that is no multiple of the slot length leaves the host without addresses.
            // Otherwise the slots are read in turn up to the first that begins with a zero byte,
            // and strnlen keeps an unterminated address from running into the next slot.
            if (c[9].binary.size() % kInterfaceAddressLength != 0)
                ErrorString(FormatString("Malformed data inside IP information packet. Size was %d", int(c[9].binary.size())).c_str());
            else
                for (size_t at = 0; at < c[9].binary.size() && c[9].binary[at] != 0; at += kInterfaceAddressLength)
                    host.ip.push_back(std::string(reinterpret_cast<const char*>(&c[9].binary[at]),
                                                  strnlen(reinterpret_cast<const char*>(&c[9].binary[at]), kInterfaceAddressLength)));
            host.port = c[10].number;
            host.passwordProtected = c[8].number != 0;
            host.comment = c[11].text;
            host.guid = c[12].text;
            m_HostList.push_back(host);
        }
    }
    GetNetwork()->SendToScripts(kOnMasterServerEvent, kHostListReceived);
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    // The cast is unchecked and relies on this slot holding a MasterServerInterface.
    return static_cast<MasterServerInterface*>(GetManagerByIndexPtr(kMasterServerInterfaceSlot));
}

void RegisterClass_MasterServerInterface()
{
    Object::RegisterClassCallbacks(MasterServerInterface::kClassID, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr);
}
