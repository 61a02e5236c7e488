/*
 * Runs a game's networking over one peer: the server or client role, the player table, the view
 * lists, view ID batches and the sending of states. The player loop calls NetworkUpdate, which
 * routes queued packets to the NAT helper, the master server client or HandlePacket, then sends
 * states and flushes. InitializeServer sets the server role at once, while a connecting system
 * becomes a client only when HandleClientInit accepts the server's answer. Behind a proxy,
 * HandleRelayed unwraps messages and passes them to the same handlers. Disconnect and ResetState
 * end a session but keep the registered views.
 */
#include "Runtime/Network/NetworkManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/FormatString.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkProxyServer.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Loop/PlayerStartup.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Runtime/Serialize/TransferBaseKinds.h"

VELTO_IMPLEMENT_CLASS(NetworkManager)
VELTO_IMPLEMENT_OBJECT_TRANSFER(NetworkManager)

namespace
{
constexpr uint16_t kDefaultFacilitatorPort = 50005;
constexpr uint16_t kDefaultConnectionTesterPort = 10737;
constexpr uint16_t kDefaultProxyPort = 10746;
constexpr uint32_t kDefaultMinimumViewIDs = 100;
constexpr uint32_t kDefaultBatchSize = 50;
constexpr int32_t kProtocolVersion = 1;
// The built-in host names of the services, used while their addresses are unassigned.
const char* const kDefaultProxyHost = "proxy.net.velto.invalid";
const char* const kDefaultFacilitatorHost = "facilitator.net.velto.invalid";
const char* const kDefaultConnectionTesterHost = "connectiontester.net.velto.invalid";

// One observer serves the whole process, not one manager; the two SendToScripts functions call it
// before the game objects get the message.
NetworkManager::ScriptMessageObserver g_ScriptMessageObserver = nullptr;

// Sets the port alone. The code that connects to a service compares the IP with the unassigned one
// and, if they match, resolves the built-in host name while keeping this port.
SystemAddress AddressWithPort(uint16_t port)
{
    SystemAddress address;
    address.port = port;
    return address;
}

// The network manager goes first, so replies from the master server that arrived on the game's
// peer are handled before the master server client runs its own update. An empty slot is skipped.
void NetworkUpdateService()
{
    if (GameManager* manager = static_cast<GameManager*>(GetManagerByIndexPtr(kNetworkManagerSlot)))
        manager->NetworkUpdate();
    if (GameManager* master = static_cast<GameManager*>(GetManagerByIndexPtr(kMasterServerInterfaceSlot)))
        master->NetworkUpdate();
}
} // namespace

// Player indices given to clients start at 1, because InitializeServer takes 0 for the server; -1
// stands for no player ID.
NetworkManager::NetworkManager(MemoryLabel label)
    : GlobalGameManager(label), m_DebugLevel(0), m_Sendrate(15.0f), m_MinimumAllocatableViewIDs(kDefaultMinimumViewIDs),
      m_FacilitatorAddress(AddressWithPort(kDefaultFacilitatorPort)),
      m_ConnectionTesterAddress(AddressWithPort(kDefaultConnectionTesterPort)),
      m_ProxyAddress(AddressWithPort(kDefaultProxyPort)), m_UseProxy(false), m_MessageQueueRunning(true),
      m_PeerType(kNetworkDisconnected), m_PlayerID(-1), m_NextPlayerIndex(1), m_LastStateSend(-1.0),
      m_SendGroups(0), m_NatConnectPending(false), m_NatConnectStart(0.0), m_MaxConnections(0), m_RelayPort(0)
{
    // The handlers are static, so each gets this manager as its user data and casts it back. The
    // names must match those used in the RPC calls of the system at the other end.
    m_Peer.RegisterRPC("__RPCRequestViewIDBatch", &RPCRequestViewIDBatch, this);
    m_Peer.RegisterRPC("__RPCReceiveViewIDBatch", &RPCReceiveViewIDBatch, this);
    m_Peer.RegisterRPC("__RPCNetworkInstantiate", &RPCNetworkInstantiate, this);
    m_Peer.RegisterRPC("__RPCNetworkDestroy", &RPCNetworkDestroy, this);
    m_Peer.SetDefaultRPC(&RPCViewCall, this);
    m_Peer.SetOccasionalPing(true);
    // With the peer type still disconnected no script message is sent. The call is here for
    // ResetState, which gives the allocator its batch size and minimum.
    Disconnect(0, true);
}

// The ping thread captures this manager, and destroying a std::thread that is still joinable ends
// the program, so it has to be joined here.
NetworkManager::~NetworkManager()
{
    StopPings();
}

// Starts a test or reports on one. While a tester exists, a call without forceTest just returns
// the last result, which NetworkUpdate refreshes, so a script can poll with the same call. With
// forceTest the old tester is replaced and the test starts over.
int NetworkManager::TestConnection(bool natTest, bool forceTest)
{
    if (m_ConnectionTester && !forceTest)
        return m_LastTestResult;
    if (m_ConnectionTesterAddress.ip == kUnassignedSystemAddress.ip)
    {
        // A resolved address is stored in the member, so the lookup is not repeated until
        // OnApplicationQuit puts the unassigned address back. Passing the member's own port to
        // FromString keeps the port as it was.
        const std::string ip = NetKit::HostNameToIP(kDefaultConnectionTesterHost);
        if (ip.empty() || !m_ConnectionTesterAddress.FromString(ip.c_str(), m_ConnectionTesterAddress.port))
        {
            ErrorLog("Cannot resolve connection tester address, you must be connected to the internet before performing this or set the address to something accessible to you.");
            return m_LastTestResult;
        }
    }
    m_ConnectionTester.reset(new ConnectionTester(*this, m_ConnectionTesterAddress));
    m_LastTestResult = kConnectionTestUndetermined;
    // If the test cannot be started the tester already holds its final result, which replaces the
    // undetermined one.
    if (!m_ConnectionTester->Start(natTest ? kConnectionTestNATType : kConnectionTestReachability))
        m_LastTestResult = m_ConnectionTester->GetResult();
    return m_LastTestResult;
}

// Only queues the ping; NetworkUpdate starts the queued ones, one at a time. Retain takes a
// reference for the queue, so the entry stays valid if the caller lets go of the ping before its
// turn.
PingTime* NetworkManager::Ping(const char* address)
{
    PingTime* ping = new PingTime(address);
    ping->Retain();
    m_PingQueue.push_back(ping);
    return ping;
}

void NetworkManager::StartQueuedPing()
{
    // The acquire load pairs with the release store at the end of the thread, so a false flag also
    // means that the finished ping's results are visible here.
    if (m_PingQueue.empty() || m_PingRunning.load(std::memory_order_acquire))
        return;
    // A finished thread stays joinable until it is joined, and assigning to a joinable std::thread
    // ends the program. The wait is short, since the flag is the last thing the thread writes.
    if (m_PingThread.joinable())
        m_PingThread.join();
    // The queue's reference passes to the thread.
    PingTime* ping = m_PingQueue.front();
    m_PingQueue.pop_front();
    // Set before the thread exists. If the thread set it itself, the next update could still read
    // false and block in the join above.
    m_PingRunning.store(true, std::memory_order_release);
    m_PingThread = std::thread([this, ping] {
        PerformPing(*ping);
        ping->Release();
        m_PingRunning.store(false, std::memory_order_release);
    });
}

// Waits for the ping that is running, then drops the queued ones unsent. Each entry still holds
// the reference taken in Ping, which is released here.
void NetworkManager::StopPings()
{
    if (m_PingThread.joinable())
        m_PingThread.join();
    for (PingTime* ping : m_PingQueue)
        ping->Release();
    m_PingQueue.clear();
}

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
    if (transfer.IsReading())
    {
        // Stored data need not be in order, and a GUID may repeat: keep the first of each.
        std::stable_sort(m_AssetToPrefab.begin(), m_AssetToPrefab.end(),
                         [](const NetworkAssetToPrefabEntry& a, const NetworkAssetToPrefabEntry& b) { return a.first < b.first; });
        // The stable sort keeps entries with equal GUIDs in stored order, and unique keeps the
        // first of each run. Stored as (b,1), (a,2), (b,3), the list is sorted to (a,2), (b,1),
        // (b,3) and ends as (a,2), (b,1).
        m_AssetToPrefab.erase(std::unique(m_AssetToPrefab.begin(), m_AssetToPrefab.end(),
                                          [](const NetworkAssetToPrefabEntry& a, const NetworkAssetToPrefabEntry& b) {
                                              return a.first == b.first;
                                          }),
                              m_AssetToPrefab.end());
    }
}

void NetworkManager::InitializeClass()
{
    INSTALL_PLAYER_LOOP_SERVICE(networkUpdate, &NetworkUpdateService);
}

void NetworkManager::CleanupClass()
{
    // The hook is cleared only if it is still this one, so a service installed by someone else in
    // the meantime stays.
    if (GetPlayerLoopServices().networkUpdate == &NetworkUpdateService)
        GetPlayerLoopServices().networkUpdate = nullptr;
}

// Ends the session without the steps of Disconnect: no script message is sent and the master
// server is not told. The view lists hold plain pointers to views they do not own, so they are
// just emptied.
void NetworkManager::CleanupOnDestroy()
{
    m_Peer.Shutdown(0);
    StopPings();
    m_ConnectionTester.reset();
    m_SyncViews.clear();
    m_OtherViews.clear();
    Super::CleanupOnDestroy();
}

void NetworkManager::Awake(int awakeMode)
{
    Super::Awake(awakeMode);
    // Awake can run again after new data is read; without the clear the old pairs would stay
    // beside the new ones. The pairs follow the order of the asset list, so they are not sorted by
    // instance ID.
    m_PrefabToAsset.clear();
    for (const NetworkAssetToPrefabEntry& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace_back(entry.second.GetInstanceID(), entry.first);
}

void NetworkManager::SetScriptMessageObserver(ScriptMessageObserver observer)
{
    g_ScriptMessageObserver = observer;
}

// Debug level 0 lets errors through, 1 adds InfoLog and 2 adds FullLog, while a negative level
// silences all three. Code that calls ErrorString or LogString directly writes at any level.
void NetworkManager::ErrorLog(const std::string& text) const
{
    if (m_DebugLevel >= 0)
        ErrorString(text.c_str());
}

void NetworkManager::InfoLog(const std::string& text) const
{
    if (m_DebugLevel >= 1)
        LogString(text.c_str());
}

void NetworkManager::FullLog(const std::string& text) const
{
    if (m_DebugLevel >= 2)
        LogString(text.c_str());
}

void NetworkManager::SendToScripts(const MessageIdentifier& message) const
{
    if (g_ScriptMessageObserver)
        g_ScriptMessageObserver(message.messageName, 0, false);
    MessageData data;
    SendEngineMessageToActiveGameObjects(message, data);
}

// The observer gets true as its last argument here and false in the overload above, so it can tell
// an argument of 0 from no argument.
void NetworkManager::SendToScripts(const MessageIdentifier& message, int argument) const
{
    if (g_ScriptMessageObserver)
        g_ScriptMessageObserver(message.messageName, argument, true);
    MessageData data;
    data.SetData(int32_t(argument));
    SendEngineMessageToActiveGameObjects(message, data);
}

// Returns everything that belongs to one session to its start value. Views stay registered, but
// their record of who got the initial state is emptied, so players of the next session count as
// not having received it. Scope is left alone, because TakePlayerSlot sets it for each slot it
// gives out.
void NetworkManager::ResetState()
{
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kNetworkDisconnected;
    m_MessageQueueRunning = true;
    m_SendGroups = 0;
    m_NatConnectPending = false;
    m_ServerAddress = kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    // Indices start over with each session, so a player index means nothing beyond the session
    // that gave it out.
    m_NextPlayerIndex = 1;
    m_PlayerSlots.clear();
    m_LastStateSend = -1.0;
    m_RelayPort = 0;
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    for (std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
        for (NetworkViewRecord* view : *list)
        {
            view->initialStateSent.clear();
            view->owner = kUnassignedSystemAddress;
        }
}

// Ends the session in a fixed order: the master server, the peer, the script message, the state.
// It may also be called with no session running; then no message is sent.
void NetworkManager::Disconnect(uint32_t blockMs, bool reset)
{
    // Only the manager in its slot speaks for the game to the master server.
    MasterServerInterface* master = GetNetworkManagerPtr() == this ? GetMasterServerInterfacePtr() : nullptr;
    if (master)
    {
        // The host's row is handled over the game's peer, so it has to be unregistered before that
        // peer shuts down.
        master->UnregisterHost();
        master->ShutdownQueryPeer(200);
    }
    m_Peer.Shutdown(blockMs);
    // This must come before ResetState, which clears the role tested here. Scripts that get the
    // message can also still read the old player ID.
    if (m_PeerType == kNetworkServer || m_PeerType == kNetworkClient)
        SendToScripts(kOnDisconnectedFromServer, kNetDisconnectionNotification);
    // InitializeServer passes false, so an incoming password set before the server starts survives
    // the disconnect.
    if (reset)
        m_Peer.SetIncomingPassword(nullptr, 0);
    ResetState();
}

void NetworkManager::OnApplicationQuit()
{
    // A script may cancel the quit: then nothing is torn down.
    InputManager* input = GetInputManagerPtr();
    // Without an input manager there is no quit request to look at, and the teardown goes ahead.
    if (input && !input->quitRequested)
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    m_NatPunchthrough.Detach();
    // Puts the unassigned IPs back, so the next use of a service resolves its host name again.
    m_FacilitatorAddress = AddressWithPort(kDefaultFacilitatorPort);
    m_ConnectionTesterAddress = AddressWithPort(kDefaultConnectionTesterPort);
    m_MaxConnections = 0;
    m_ProxyAddress = AddressWithPort(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_ConnectionTester.reset();
    m_LastTestResult = -1;
    if (m_PingThread.joinable())
        m_PingThread.join();
}

// Any earlier session is ended first. Since that resets the role, the player ID and the allocator,
// all of them are set after it. A negative connection count is taken as 0.
int NetworkManager::InitializeServer(int connections, uint16_t port, bool useNat)
{
    if (connections < 0)
        connections = 0;
    Disconnect(0, false);
    if (!m_Peer.Startup(uint32_t(connections), 1, port))
    {
        ErrorLog("Failed to initialize network interface. Is the listen port already in use?");
        return kNetworkCreateSocketOrThreadFailure;
    }
    m_MaxConnections = connections;
    m_PeerType = kNetworkServer;
    m_PlayerID = 0;
    // One bit for each of the 32 groups, all on, so SendStates skips no view because of its group.
    m_SendGroups = 0xFFFFFFFFu;
    m_Allocator.Clear(kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, 0);
    InfoLog(FormatString("Running as server. Player ID is 0."));
    if (useNat && !AttachNatPunchthrough())
        return kNetworkInternalDirectConnectFailed;
    // Through a proxy: the relay service is asked for once it accepts (the reply sends
    // "OnServerInitialized" again).
    if (m_UseProxy && !ConnectToProxy())
        return kNetworkCreateSocketOrThreadFailure;
    // A plain start sends 0. With a proxy the same message comes again from HandleRelayService,
    // with -2 when a relay port was given and -1 when none was free.
    SendToScripts(kOnServerInitialized, 0);
    return kNetworkNoError;
}

// Returns as soon as the connection request is out. The answer arrives later as a packet: a server
// then only logs it, while a client asks the facilitator to open the way to m_NatTargetGuid.
bool NetworkManager::AttachNatPunchthrough()
{
    if (m_FacilitatorAddress.ip == kUnassignedSystemAddress.ip)
    {
        const std::string ip = NetKit::HostNameToIP(kDefaultFacilitatorHost);
        if (ip.empty() || !m_FacilitatorAddress.FromString(ip.c_str(), m_FacilitatorAddress.port))
        {
            ErrorLog("Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server.");
            return false;
        }
    }
    // Attached before connecting, because NetworkUpdate and HandleConnectionAccepted use the
    // helper only while it is attached. If the connection cannot be requested it is detached
    // again.
    m_NatPunchthrough.Attach(m_Peer, m_FacilitatorAddress);
    const std::string host = m_FacilitatorAddress.ToString(false);
    if (!m_Peer.Connect(host.c_str(), m_FacilitatorAddress.port, nullptr, 0))
    {
        m_NatPunchthrough.Detach();
        ErrorLog(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return false;
    }
    return true;
}

// Sends the connection request only; HandleConnectionAccepted continues when the proxy accepts.
// The password used here is the proxy's own, while a client's password for the game server travels
// later in the initialisation request.
bool NetworkManager::ConnectToProxy()
{
    if (m_ProxyAddress.ip == kUnassignedSystemAddress.ip)
    {
        const std::string ip = NetKit::HostNameToIP(kDefaultProxyHost);
        if (ip.empty() || !m_ProxyAddress.FromString(ip.c_str(), m_ProxyAddress.port))
            ErrorLog("Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
    }
    const std::string proxyHost = m_ProxyAddress.ToString(false);
    if (!m_Peer.Connect(proxyHost.c_str(), m_ProxyAddress.port, reinterpret_cast<const uint8_t*>(m_ProxyPassword.data()),
                        uint32_t(m_ProxyPassword.size())))
    {
        ErrorLog(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
        return false;
    }
    InfoLog(FormatString("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
    return true;
}

// Success means only that the facilitator is being contacted. Its acceptance triggers the
// punch-through, whose success triggers the connection to the server, and that acceptance sends
// the initialisation request. The GUID and the password are stored because those later steps need
// them.
int NetworkManager::ConnectToServerByGuid(uint64_t serverGuid, const char* password)
{
    if (!m_Peer.IsActive() && !m_Peer.Startup(1, 1, 0))
    {
        ErrorLog("Failed to initialize network interface.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    m_NatTargetGuid = serverGuid;
    m_ServerPassword = password ? password : "";
    if (!AttachNatPunchthrough())
        return kNetworkInternalDirectConnectFailed;
    InfoLog("Running as client. No player ID set yet.");
    return kNetworkNoError;
}

// A null password is passed on with length 0, so strlen never sees a null pointer.
void NetworkManager::SetIncomingPassword(const char* password)
{
    m_Peer.SetIncomingPassword(reinterpret_cast<const uint8_t*>(password), password ? uint32_t(strlen(password)) : 0);
}

int NetworkManager::ConnectToServer(const char* host, uint16_t port, const char* password)
{
    if (!m_Peer.IsActive() && !m_Peer.Startup(1, 1, 0))
    {
        ErrorLog("Failed to initialize network interface.");
        return kNetworkCreateSocketOrThreadFailure;
    }
    const std::string pass = password ? password : "";
    // A direct or proxied connection must not be mistaken for the NAT route of an earlier call, so
    // the helper is detached first.
    if (m_NatPunchthrough.IsAttached())
        m_NatPunchthrough.Detach();
    if (!m_UseProxy)
    {
        if (!m_Peer.Connect(host, port, reinterpret_cast<const uint8_t*>(pass.data()), uint32_t(pass.size())))
        {
            ErrorLog("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return kNetworkIncorrectParameters;
        }
    }
    else
    {
        if (!ConnectToProxy())
            return kNetworkCreateSocketOrThreadFailure;
        // The peer connects to the proxy, so the game server's address and password are only
        // stored here. HandleConnectionAccepted writes them into the request that the proxy
        // relays. On the direct path m_ServerAddress is set when the connection is accepted.
        const std::string ip = NetKit::HostNameToIP(host);
        m_ServerAddress.FromString(ip.c_str(), port);
        m_ServerPassword = pass;
    }
    InfoLog("Running as client. No player ID set yet.");
    return kNetworkNoError;
}

uint16_t NetworkManager::GetPort() const
{
    return m_Peer.IsActive() ? m_Peer.GetInternalAddress().port : 0;
}

// Returns -1 for an unknown address; 0 cannot serve for that, since it is the server's own index.
int NetworkManager::GetPlayerIndex(const SystemAddress& address) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return player.playerIndex;
    return -1;
}

NetworkPlayerRecord* NetworkManager::GetPlayer(const SystemAddress& address)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.address == address)
            return &player;
    return nullptr;
}

NetworkPlayerRecord* NetworkManager::GetPlayerByIndex(int playerIndex)
{
    for (NetworkPlayerRecord& player : m_Players)
        if (player.playerIndex == playerIndex)
            return &player;
    return nullptr;
}

bool NetworkManager::IsGroupSentTo(const SystemAddress& address, int group)
{
    NetworkPlayerRecord* player = GetPlayer(address);
    if (!player)
    {
        InfoLog(FormatString("NetworkPlayer instance not found for address %s, probably not connected",
                             address.ToString().c_str()));
        return false;
    }
    // Group numbers wrap at 32, so group 33 tests bit 1, the same as group 1. SendStates masks the
    // same way.
    return (player->sentGroups & (1u << (uint32_t(group) & 31))) != 0;
}

void NetworkManager::SetFacilitatorAddress(const SystemAddress& address)
{
    // Read before the connection is closed, since afterwards the answer could be different. A new
    // connection is opened only if there was one to replace.
    const bool wasConnected = m_Peer.IsConnected(m_FacilitatorAddress);
    m_Peer.CloseConnection(m_FacilitatorAddress, true);
    // HandleDisconnection ignores a notice from this address on a server. Without it the old
    // facilitator would be looked up as a departing player and logged as unknown.
    m_PreviousFacilitator = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (wasConnected)
    {
        const std::string host = address.ToString(false);
        if (!m_Peer.Connect(host.c_str(), address.port, nullptr, 0))
            ErrorLog("Internal problem connecting to new facilitator address");
    }
}

// Views ---------------------------------------------------------------------------------------

void NetworkManager::AddView(NetworkViewRecord& view)
{
    // A view belongs to one manager at a time. Taking it out of this manager's own lists as well
    // makes a repeated call harmless, and moves the view to the other list when its
    // synchronisation setting has changed.
    if (NetworkManager* previous = view.manager; previous && previous != this)
        previous->RemoveView(view);
    RemoveView(view);
    (view.stateSynchronization != kNetworkSyncOff ? m_SyncViews : m_OtherViews).push_back(&view);
    view.manager = this;
}

// Looks in both lists, because the setting that chose the list may have changed since the view was
// added. The view's manager is cleared only if it names this one.
void NetworkManager::RemoveView(NetworkViewRecord& view)
{
    for (std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
        list->erase(std::remove(list->begin(), list->end(), &view), list->end());
    if (view.manager.GetInstanceID() == GetInstanceID())
        view.manager = nullptr;
}

// Searches both lists in turn and logs an error when nothing matches. HasView does the same search
// quietly, for callers that expect a miss.
NetworkViewRecord* NetworkManager::FindView(const NetworkViewID& id)
{
    for (std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
        for (NetworkViewRecord* view : *list)
            if (view->viewID == id)
                return view;
    ErrorString(FormatString("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()).c_str());
    return nullptr;
}

bool NetworkManager::HasView(const NetworkViewID& id) const
{
    for (const std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
        for (const NetworkViewRecord* view : *list)
            if (view->viewID == id)
                return true;
    return false;
}

void NetworkManager::SetViewID(NetworkViewRecord& view, const NetworkViewID& id)
{
    FullLog(FormatString("Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
                         id.ToString().c_str()));
    // While disconnected m_PlayerID is -1 and names no player, so the role is tested as well. A
    // server looks the owner up in its player table. A client's table holds only the server, so a
    // view of another player gets the address 0:0 there.
    const int owner = m_Allocator.FindOwner(id);
    if (owner == m_PlayerID && m_PeerType != kNetworkDisconnected)
        view.owner = m_Peer.GetInternalAddress();
    else if (IsServer())
    {
        NetworkPlayerRecord* player = GetPlayerByIndex(owner);
        view.owner = player ? player->address : kUnassignedSystemAddress;
    }
    else
        view.owner = SystemAddress{0, 0};
    // New slots start in scope.
    view.scope.resize(m_PlayerSlots.size(), true);
    view.viewID = id;
}

void NetworkManager::SetScope(NetworkViewRecord& view, uint32_t slot, bool inScope)
{
    const char* state = inScope ? "in" : "out of";
    if (slot >= view.scope.size())
    {
        // Growing fills the gap with out of scope: with one entry and slot 3 set to true, slots 1
        // and 2 become false. SetViewID, by contrast, fills new slots with true.
        view.scope.resize(size_t(slot) + 1, false);
        view.scope[slot] = inScope;
        InfoLog(FormatString("New scope index %u is now %s scope for %s", slot, state, view.viewID.ToString().c_str()));
        return;
    }
    view.scope[slot] = inScope;
    InfoLog(FormatString("Scope index %u is now %s scope for %s", slot, state, view.viewID.ToString().c_str()));
}

void NetworkManager::SetInitialStateSent(NetworkViewRecord& view, uint32_t slot, bool sent)
{
    if (slot >= view.initialStateSent.size())
    {
        // A slot past the end already counts as not sent, so there is nothing to store.
        if (!sent)
            return;
        view.initialStateSent.resize(size_t(slot) + 1, false);
    }
    view.initialStateSent[slot] = sent;
    InfoLog(FormatString("Initial state being sent to index %u", slot));
}

// Returns an empty ID when the allocator has run out. A client asks the server for more batches in
// the same call, but they arrive later through RPCReceiveViewIDBatch, so this call cannot wait for
// them.
NetworkViewID NetworkManager::AllocateViewID()
{
    const NetworkViewID id = m_Allocator.AllocateViewID();
    const uint32_t wanted = IsClient() ? m_Allocator.BatchesToRequest() : 0;
    for (uint32_t i = 0; i < wanted; ++i)
    {
        // A batch counts as requested only if the RPC went out; otherwise the allocator would wait
        // for an answer that nobody was asked for.
        if (m_Peer.RPC("__RPCRequestViewIDBatch", nullptr, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false, nullptr))
            m_Allocator.AddRequestedBatches(1);
    }
    if (id == NetworkViewID())
        ErrorLog("No more view IDs are available, allocation failed. More view IDs have been requested from the server.");
    return id;
}

void NetworkManager::RPCRequestViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters->userData);
    if (!self.IsServer())
        return;
    // A batch is bound to a player index, so a sender outside the player table gets none.
    const int player = self.GetPlayerIndex(parameters->sender);
    if (player == -1)
    {
        self.ErrorLog("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = self.m_Allocator.AssignBatch(player);
    BitStream answer;
    answer.WriteU32(batch);
    if (self.m_Peer.RPC("__RPCReceiveViewIDBatch", &answer, kNetHighPriority, kNetReliableOrdered, 0, parameters->sender, false, nullptr))
        self.FullLog(FormatString("Sent batch %u of size %u to %d\n", batch, self.m_Allocator.GetBatchSize(), player));
    else
        self.ErrorLog("Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RPCParameters* parameters)
{
    NetworkManager& self = *static_cast<NetworkManager*>(parameters->userData);
    // Rounds the bit count up to whole bytes: 33 bits need (33 + 7) / 8 = 5.
    BitStream input(parameters->input, size_t((parameters->numberOfBitsOfData + 7) / 8), parameters->numberOfBitsOfData);
    uint32_t batch = 0;
    // Batches are taken only from the server this client uses. Behind a proxy m_ServerAddress has
    // been replaced by the proxy's address, so the comparison still holds.
    if (!input.ReadU32(batch) || self.IsServer() || parameters->sender != self.m_ServerAddress)
    {
        self.ErrorLog("Failed receiving RPC batch index");
        return;
    }
    self.m_Allocator.AddOwnBatch(batch);
    self.m_Allocator.AnswerRequestedBatch();
}

// The update and the dispatch -------------------------------------------------------------------

uint8_t NetworkManager::GetMessageID(const uint8_t* data, uint32_t length)
{
    // A timestamped message starts with its marker byte and eight bytes of time, which puts the
    // real identifier at index 9 and needs at least 10 bytes. A shorter one is reported under the
    // marker itself.
    if (length == 0)
        return 0;
    if (data[0] == kNetTimestamp && length >= 10)
        return data[9];
    return data[0];
}

// One turn of the network: pings, received packets, timeouts, the connection test, then states.
// With the message queue stopped the packets wait in the peer, but everything else still runs.
void NetworkManager::NetworkUpdate()
{
    StartQueuedPing();
    NetPacket packet;
    // Holds back the sends of the handlers below until the single flush at the end. It has to be
    // switched off again there, or sends made between updates would be deferred too.
    m_Peer.SetFlushDeferred(true);
    if (m_MessageQueueRunning)
    {
        MasterServerInterface* master = GetNetworkManagerPtr() == this ? GetMasterServerInterfacePtr() : nullptr;
        // One read of the socket per update: what arrives meanwhile waits for the next.
        m_Peer.Service(0);
        m_NatPunchthrough.Update();
        while (m_Peer.ReceiveQueued(packet))
        {
            // The NAT helper sees a packet first, and one it handles goes no further. What is left
            // is split by sender between the master server client and HandlePacket.
            if (m_NatPunchthrough.IsAttached() && m_NatPunchthrough.Handle(packet))
                continue;
            if (master && packet.systemAddress == master->GetAddress())
                master->HandleReply(packet, m_Peer);
            else
                HandlePacket(packet);
            // A handler, or a script it reaches, may stop the queue. The loop then ends at once
            // and the remaining packets stay queued.
            if (!m_MessageQueueRunning)
                break;
        }
    }
    // Gives up when no pong has come within five seconds. The flag is cleared first, so the
    // failure is reported once.
    if (m_NatConnectPending && GetRealtimeClockNow() - m_NatConnectStart > 5.0)
    {
        m_NatConnectPending = false;
        ErrorLog("Unable to connect internally to NAT target(s), no response.");
        SendToScripts(kOnFailedToConnect, kNetworkInternalDirectConnectFailed);
    }
    if (m_ConnectionTester)
        m_LastTestResult = m_ConnectionTester->Update();
    if (m_Peer.IsActive())
        SendStates();
    // The update's sends (replies, relays, states) leave in one flush.
    m_Peer.Flush();
    m_Peer.SetFlushDeferred(false);
}

void NetworkManager::SendStates()
{
    const double now = GetRealtimeClockNow();
    // The interval runs from the last send, so the real rate depends on the updates. At 15 per
    // second it is about 0.067 s; with updates every 0.02 s the test fails at 0.06 and passes at
    // 0.08. A rate of 0 or less turns sending off and also avoids the division by zero.
    if (m_Sendrate <= 0.0f || m_Players.empty() || now - m_LastStateSend <= 1.0 / double(m_Sendrate))
        return;
    const SystemAddress own = m_Peer.GetInternalAddress();
    // A copy: a script reached from a serialiser may add or remove views.
    const std::vector<NetworkViewRecord*> views = m_SyncViews;
    for (NetworkViewRecord* view : views)
    {
        // A view without an identifier yet (a prefab's, or one not given out) has no peers.
        if (!(m_SendGroups & (1u << (uint32_t(view->group) & 31))) || view->viewID == NetworkViewID())
            continue;
        if (IsClient())
        {
            // A client sends just the views it owns, and just to the server. This relies on
            // SetViewID having stored the peer's internal address as the owner.
            if (view->owner == own)
                SendState(*view, m_ServerAddress, false);
        }
        else if (IsServer())
            SendState(*view, view->owner, true);
    }
    m_LastStateSend = now;
}

// Sorts a packet by its message identifier. Messages about the connection are answered here or in
// a short helper, and each failed connection attempt is reported to scripts as kOnFailedToConnect,
// with the identifier as the reason.
void NetworkManager::HandlePacket(const NetPacket& packet)
{
    const uint8_t* data = packet.data.data();
    const uint32_t length = packet.length();
    // An empty packet carries no message.
    if (length == 0)
        return;
    const uint8_t id = GetMessageID(data, length);
    // The sender's text is made only for a line that is written.
    auto from = [&packet] { return packet.systemAddress.ToString(); };
    BitStream stream = BitStream::Borrowing(data, length);
    // Past the identifier (and the timestamp before it).
    stream.IgnoreBits(data[0] == kNetTimestamp && length >= 10 ? 80 : 8);
    switch (id)
    {
        case kNetInternalPing:
            return;
        case kNetRPC:
        {
            if (const char* error = m_Peer.HandleRPCPacket(data, length, packet.systemAddress))
                ErrorLog(error);
            return;
        }
        case kNetConnectionRequestAccepted:
            return HandleConnectionAccepted(packet);
        case kNetConnectionAttemptFailed:
            ErrorString(FormatString("The connection request to %s failed. Are you sure the server can be connected to?", from().c_str()).c_str());
            return SendToScripts(kOnFailedToConnect, id);
        case kNetAlreadyConnected:
            ErrorLog(FormatString("Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).", from().c_str()));
            return SendToScripts(kOnFailedToConnect, id);
        case kNetNewIncomingConnection:
            // A connection from the tester shows that this system can be reached from outside, and
            // it is no player. On a server another connection is only logged; the player comes
            // into being in HandleInitRequest.
            if (m_ConnectionTester && packet.systemAddress == m_ConnectionTester->GetAddress())
            {
                m_ConnectionTester->ReachedFromOutside();
                m_LastTestResult = m_ConnectionTester->GetResult();
            }
            else if (IsServer())
                InfoLog(FormatString("New connection established (%s)", from().c_str()));
            else
            {
                m_Peer.CloseConnection(packet.systemAddress, true);
                ErrorLog("New incoming connection but not a server.");
            }
            return;
        case kNetNoFreeIncomingConnections:
            ErrorString("The system we attempted to connect to is not accepting new connections.");
            return SendToScripts(kOnFailedToConnect, id);
        case kNetDisconnectionNotification:
        case kNetConnectionLost:
            return HandleDisconnection(packet, id);
        case kNetPublicKeyMismatch:
            ErrorString("We preset an RSA public key which does not match what the system we connected to is using.");
            return SendToScripts(kOnFailedToConnect, id);
        case kNetConnectionBanned:
            ErrorString("We are banned from the system we attempted to connect to.");
            return SendToScripts(kOnFailedToConnect, id);
        case kNetInvalidPassword:
            // Through an accepted connection to the proxy it is the server's refusal, relayed.
            if (m_UseProxy && packet.systemAddress == m_ProxyAddress && !m_Peer.IsConnected(m_ProxyAddress))
                ErrorString("The proxy server is using a password and has refused our connection because we did not set it correctly.");
            else
                ErrorString("The remote system is using a password and has refused our connection because we did not set the correct password.");
            return SendToScripts(kOnFailedToConnect, id);
        case kNetModifiedPacket:
            ErrorString("A packet has been tampered with in transit.");
            return;
        case kNetPong:
        {
            LogString(FormatString("Received pong from %s", from().c_str()).c_str());
            // The first pong wins: clearing the flag keeps later ones from connecting again and
            // stops the five-second timeout in NetworkUpdate.
            if (m_NatConnectPending)
            {
                m_NatConnectPending = false;
                const std::string host = packet.systemAddress.ToString(false);
                m_Peer.Connect(host.c_str(), packet.systemAddress.port,
                               reinterpret_cast<const uint8_t*>(m_ServerPassword.data()), uint32_t(m_ServerPassword.size()));
            }
            return;
        }
        case kNetNatTargetNotConnected:
        case kNetNatTargetUnresponsive:
        {
            uint64_t target = 0;
            if (!stream.ReadU64(target))
            {
                ErrorLog(FormatString("Malformed NAT message %d from %s", int(id), from().c_str()));
                return;
            }
            const std::string guid = std::to_string(target);
            if (id == kNetNatTargetNotConnected)
                ErrorString(FormatString("NAT target %s not connected to NAT facilitator %s\n", guid.c_str(), from().c_str()).c_str());
            else
                ErrorString(FormatString("Connection to target %s lost\n", guid.c_str()).c_str());
            return SendToScripts(kOnFailedToConnect, id);
        }
        case kNetNatPunchthroughFailed:
        {
            const std::string guid = std::to_string(packet.guid);
            // The bit tells which side started the attempt. Only the side that started it was
            // trying to connect, so only there do scripts hear of the failure.
            if (stream.ReadBit())
            {
                ErrorString(FormatString("Initiating NAT punchthrough attempt to target %s failed\n", guid.c_str()).c_str());
                return SendToScripts(kOnFailedToConnect, id);
            }
            ErrorString(FormatString("Receiving NAT punchthrough attempt from target %s failed\n", guid.c_str()).c_str());
            return;
        }
        case kNetNatPunchthroughSucceeded:
        {
            // A zero or missing second byte marks the side that was contacted, which has nothing
            // more to do. The other side goes on to connect with the password stored by
            // ConnectToServerByGuid.
            if (length < 2 || data[1] == 0)
            {
                InfoLog(FormatString("Successfully accepted NAT punchthrough connection from %s\n", from().c_str()));
                return;
            }
            InfoLog(FormatString("Successfully performed NAT punchthrough to %s\n", from().c_str()));
            m_ServerAddress = packet.systemAddress;
            const std::string host = packet.systemAddress.ToString(false);
            if (!m_Peer.Connect(host.c_str(), packet.systemAddress.port, reinterpret_cast<const uint8_t*>(m_ServerPassword.data()),
                                uint32_t(m_ServerPassword.size())))
                ErrorString("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
            return;
        }
        case kNetworkStateUpdate:
        case kNetworkStateInitial:
            return HandleStateUpdate(packet, packet.systemAddress);
        case kNetworkClientInit:
            return HandleClientInit(packet, stream);
        case kNetworkRemoveRPCs:
            return HandleRemoveRPCs(packet, stream);
        case kNetworkRequestInit:
            // A direct request passes no relayed address, as the packet's own sender is the
            // player.
            return HandleInitRequest(packet, stream, kUnassignedSystemAddress, false);
        case kNetworkProxyRelayedMessage:
            return HandleRelayed(packet);
        case kNetworkProxyServerInit:
            return HandleRelayService(packet);
        default:
            ErrorLog(FormatString("Unhandled message %d from %s", int(id), from().c_str()));
            return;
    }
}

// Decides the next step by who accepted. The facilitator and, on a server, the proxy are dealt
// with first; any other sender is the server or the proxy in front of it and gets the
// initialisation request. The role stays unchanged until HandleClientInit.
void NetworkManager::HandleConnectionAccepted(const NetPacket& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    if (sender == m_FacilitatorAddress && m_NatPunchthrough.IsAttached() && !IsServer())
    {
        InfoLog(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
        InfoLog(FormatString("Doing NAT punch through to %s using %s\n", std::to_string(m_NatTargetGuid).c_str(), sender.ToString().c_str()));
        if (!m_NatPunchthrough.OpenNAT(m_NatTargetGuid, sender))
            ErrorLog("Failed to send the NAT punch-through request to the facilitator.");
        return;
    }
    if (sender == m_FacilitatorAddress && IsServer())
    {
        InfoLog(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
        return;
    }
    if (sender == m_ProxyAddress && IsServer())
    {
        if (!m_UseProxy)
        {
            ErrorString("Connected to proxy server but proxy support not enabled.");
            return;
        }
        BitStream request;
        request.WriteU8(kNetworkProxyServerInit);
        request.WriteI32(kProtocolVersion);
        if (m_Peer.Send(request, kNetHighPriority, kNetReliableOrdered, 0, sender, false))
            InfoLog(FormatString("Sending init req. to proxy server at %s", sender.ToString().c_str()));
        else
            ErrorString("Failed to send server init to proxy server.");
        return;
    }
    BitStream request;
    if (!m_UseProxy)
    {
        // Must be set before the answer arrives, because HandleClientInit compares the sender with
        // it.
        m_ServerAddress = sender;
        request.WriteU8(kNetworkRequestInit);
        request.WriteI32(kProtocolVersion);
    }
    else
    {
        request.WriteU8(kNetworkProxyInitRequest);
        request.WriteI32(kProtocolVersion);
        // The server's address tells the proxy where to relay the request. HandleInitRequest reads
        // the password on the server, where it is checked.
        request.WriteAddress(m_ServerAddress);
        // Cut as the kit cuts a direct client's.
        NetworkProxyServer::WritePassword(request, m_ServerPassword.substr(0, NetworkProxyServer::kMaxPasswordLength));
        request.WriteBit(false);
        request.WriteI32(kProtocolVersion);
        InfoLog(FormatString("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
    }
    if (!m_Peer.Send(request, kNetHighPriority, kNetReliableOrdered, 0, sender, false))
        ErrorString("Failed to send client init to server.");
    InfoLog(FormatString("Connected to %s\n", sender.ToString().c_str()));
}

// Gives out the lowest free slot and adds one only when none is free, which keeps the per-slot
// flags in the views short. With slots 0 and 2 taken the next player gets 1.
int NetworkManager::TakePlayerSlot()
{
    for (size_t slot = 0; slot < m_PlayerSlots.size(); ++slot)
    {
        if (m_PlayerSlots[slot])
            continue;
        m_PlayerSlots[slot] = true;
        for (std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
            for (NetworkViewRecord* view : *list)
            {
                // The slot's last player may have received the initial state. Without this reset
                // the new one would be taken to have it already.
                SetInitialStateSent(*view, uint32_t(slot), false);
                SetScope(*view, uint32_t(slot), true);
            }
        return int(slot);
    }
    // No initial state flag needs clearing for a new slot, since an entry past the end counts as
    // not sent.
    m_PlayerSlots.push_back(true);
    const uint32_t slot = uint32_t(m_PlayerSlots.size() - 1);
    for (std::vector<NetworkViewRecord*>* list : {&m_SyncViews, &m_OtherViews})
        for (NetworkViewRecord* view : *list)
            SetScope(*view, slot, true);
    return int(slot);
}

void NetworkManager::HandleInitRequest(const NetPacket& packet, BitStream& stream, const SystemAddress& relayed, bool throughProxy)
{
    // This address identifies the player. Replies still go to the packet's sender, which for a
    // proxied client is the proxy.
    const SystemAddress address = throughProxy ? relayed : packet.systemAddress;
    if (!IsServer())
    {
        ErrorLog(FormatString("Unhandled message %d from %s", int(kNetworkRequestInit), packet.systemAddress.ToString().c_str()));
        return;
    }
    // A second request from a connected player would make it a second player.
    if (GetPlayer(address))
    {
        ErrorLog(FormatString("Ignored a repeated initialisation request from %s", address.ToString().c_str()));
        return;
    }
    int32_t version = 0;
    if (!stream.ReadI32(version))
    {
        ErrorLog(FormatString("Malformed initialisation request from %s", address.ToString().c_str()));
        return;
    }
    // A direct client's password was judged by the kit; a proxied client's came in the request
    // (none from a proxy older than the field).
    if (throughProxy)
    {
        std::string password;
        // A request with nothing left to read counts as an empty password, and that still has to
        // pass the check against the incoming password.
        const bool none = stream.GetNumberOfUnreadBits() == 0;
        const bool read = none || NetworkProxyServer::ReadPassword(stream, password);
        if (!read || !m_Peer.IsIncomingPassword(reinterpret_cast<const uint8_t*>(password.data()), uint32_t(password.size())))
        {
            ErrorLog(FormatString(read ? "Refused proxied client %s: wrong password" : "Refused proxied client %s: malformed password",
                                  address.ToString().c_str()));
            // The relay header and the client's address go in front of the refusal, so the proxy
            // knows whom it is for. The client gets the same identifier as after a direct refusal.
            BitStream refusal;
            refusal.WriteU8(kNetworkProxyRelayHeader);
            refusal.WriteAddress(address);
            refusal.WriteU8(kNetInvalidPassword);
            m_Peer.Send(refusal, kNetHighPriority, kNetReliableOrdered, 0, m_ProxyAddress, false);
            return;
        }
    }
    // Unlike a slot, an index is not used again within a session, so an index kept by a script
    // cannot come to mean a later player.
    const int playerIndex = m_NextPlayerIndex++;
    FullLog(FormatString("Network protocol version %d connected", version));
    NetworkPlayerRecord player;
    player.playerIndex = playerIndex;
    player.slot = TakePlayerSlot();
    player.address = address;
    player.relayed = throughProxy;
    player.guid = std::to_string(packet.guid);

    BitStream reply;
    if (throughProxy)
    {
        InfoLog(FormatString("Registering new proxied client %s", address.ToString().c_str()));
        reply.WriteU8(kNetworkProxyRelayHeader);
        reply.WriteAddress(address);
    }
    m_Players.push_back(player);
    const uint32_t batchSize = m_Allocator.GetBatchSize();
    // Rounds up to whole batches: a minimum of 100 with a batch size of 50 gives 99 / 50 + 1 = 2,
    // and 101 would give 3. A batch size of 0 gets one batch and avoids the division by zero.
    const uint32_t batchCount = batchSize == 0 ? 1 : (m_MinimumAllocatableViewIDs - 1) / batchSize + 1;
    reply.WriteU8(kNetworkClientInit);
    // The order and widths from here on must match the reads in HandleClientInit, which refuses a
    // message that ends too soon.
    reply.WriteI32(1);
    reply.WriteI32(m_PlayerID);
    reply.WriteI32(playerIndex);
    reply.WriteU32(batchSize);
    reply.WriteU32(batchCount);
    for (uint32_t i = 0; i < batchCount; ++i)
        reply.WriteU32(m_Allocator.AssignBatch(playerIndex));
    FullLog(FormatString("Allocated %u batches of size %u for player %d", batchCount, batchSize, playerIndex));
    if (m_Peer.Send(reply, kNetHighPriority, kNetReliableOrdered, 0, packet.systemAddress, false))
        InfoLog(FormatString("Sent initalization to player %d", playerIndex));
    else
        ErrorString("Failed to send initialization message to new client");
    // Comes after the initialisation message, which gives the client its player ID and batches.
    // Scripts are told last, when the player is in the table with a slot.
    SendBufferedRPCs(m_Players.back());
    SendToScripts(kOnPlayerConnected, playerIndex);
}

void NetworkManager::HandleClientInit(const NetPacket& packet, BitStream& stream)
{
    // Only the server this client connected to initialises it, once.
    const bool fromServer = packet.systemAddress == m_ServerAddress || (m_UseProxy && packet.systemAddress == m_ProxyAddress);
    // A second initialisation would replace the player ID and clear the allocator in the middle of
    // a session, so a system that already has a role refuses it.
    if (IsServer() || IsClient() || !fromServer)
    {
        ErrorLog(FormatString("Unhandled message %d from %s", int(kNetworkClientInit), packet.systemAddress.ToString().c_str()));
        return;
    }
    int32_t one = 0, serverIndex = 0, ownIndex = 0;
    uint32_t batchSize = 0, batchCount = 0;
    // The product is taken in 64 bits: a count of 134217728 times 32 is 2^32, which would wrap to
    // 0 in 32 bits and pass. With the check done here, the reads in the loop below cannot run out.
    if (!stream.ReadI32(one) || !stream.ReadI32(serverIndex) || !stream.ReadI32(ownIndex) || !stream.ReadU32(batchSize) ||
        !stream.ReadU32(batchCount) || uint64_t(batchCount) * 32 > stream.GetNumberOfUnreadBits())
    {
        ErrorLog(FormatString("Malformed initialisation from %s", packet.systemAddress.ToString().c_str()));
        return;
    }
    m_PlayerID = ownIndex;
    // Clear has to come before the loop, as it would drop the batches added there.
    m_Allocator.Clear(batchSize, m_MinimumAllocatableViewIDs, serverIndex, ownIndex);
    for (uint32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        stream.ReadU32(batch);
        m_Allocator.AddOwnBatch(batch);
    }
    // The server is the one entry in a client's table. SendStates needs it, since it sends nothing
    // while the table is empty.
    NetworkPlayerRecord server;
    server.playerIndex = serverIndex;
    server.slot = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kNetworkClient;
    m_SendGroups = 0xFFFFFFFFu;
    // From now on states and batch requests go to the proxy, and messages it relays pass the
    // checks against the server's address.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToScripts(kOnConnectedToServer);
    InfoLog(FormatString("Set player ID to %d\n", ownIndex));
}

// Works out what the lost system was before treating it as a player: a service no longer used, the
// facilitator, the proxy, a client's server, and last a server's client. The order matters,
// because on a server any address that gets through reaches RemovePlayer.
void NetworkManager::HandleDisconnection(const NetPacket& packet, uint8_t id)
{
    const SystemAddress& sender = packet.systemAddress;
    if ((IsServer() && (sender == m_PreviousMasterServer || sender == m_PreviousFacilitator)) ||
        sender == m_ConnectionTesterAddress)
        return;
    if (sender == m_FacilitatorAddress && IsServer())
    {
        // A running server still needs the facilitator so that clients can find a way in, so it
        // connects again at once.
        const std::string host = sender.ToString(false);
        if (m_Peer.Connect(host.c_str(), sender.port, nullptr, 0))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ErrorString(FormatString("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str()).c_str());
        return;
    }
    if (m_UseProxy && sender == m_ProxyAddress)
    {
        FullLog(FormatString("Lost connection to proxy server at %s", sender.ToString().c_str()));
        if (IsClient())
            SendToScripts(kOnDisconnectedFromServer, id);
        return;
    }
    if (IsClient())
    {
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        // Sent while the role still says client. The role is cleared afterwards, so a later
        // Disconnect does not send the message a second time.
        SendToScripts(kOnDisconnectedFromServer, id);
        m_PeerType = kNetworkDisconnected;
        m_Players.clear();
        return;
    }
    if (IsServer())
    {
        InfoLog(FormatString("A client has disconnected from this server. Player ID %d, IP %s", GetPlayerIndex(sender),
                             sender.ToString().c_str()));
        RemovePlayer(sender);
    }
}

void NetworkManager::RemovePlayer(const SystemAddress& address)
{
    auto it = std::find_if(m_Players.begin(), m_Players.end(),
                           [&](const NetworkPlayerRecord& player) { return player.address == address; });
    if (it == m_Players.end())
    {
        ErrorString("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The player stays in the table, marked as leaving, while scripts are told, so they can still
    // look it up by its index.
    it->leaving = true;
    // Copied out because the script message may change the table and leave the iterator invalid.
    const int index = it->playerIndex;
    const int slot = it->slot;
    SendToScripts(kOnPlayerDisconnected, index);
    // Freed only after the message, so a script still finds the departing player's slot taken.
    if (slot >= 0 && size_t(slot) < m_PlayerSlots.size())
        m_PlayerSlots[size_t(slot)] = false;
    // The script message may have changed the table.
    it = std::find_if(m_Players.begin(), m_Players.end(),
                      [&](const NetworkPlayerRecord& player) { return player.address == address; });
    if (it != m_Players.end())
        m_Players.erase(it);
}

// Unwraps a message that the proxy passes on for another system and handles it as if that system
// had sent it. The relayed address inside is taken at its word, so the sender check comes before
// anything is read.
void NetworkManager::HandleRelayed(const NetPacket& packet)
{
    // Only the proxy this server uses may speak for other systems.
    if (!m_UseProxy || packet.systemAddress != m_ProxyAddress || !IsServer())
    {
        ErrorLog(FormatString("Relayed message from %s, which is not the proxy server, was dropped",
                              packet.systemAddress.ToString().c_str()));
        return;
    }
    BitStream stream(packet.data.data(), packet.length());
    stream.IgnoreBits(8);
    SystemAddress relayed;
    uint8_t inner = 0;
    if (!stream.ReadAddress(relayed) || !stream.ReadU8(inner))
    {
        ErrorLog("Malformed relayed message from the proxy server");
        return;
    }
    // A timestamped inner message carries 64 bits of time before its real identifier, which
    // replaces the marker in the switch below.
    if (inner == kNetTimestamp && (!stream.IgnoreBits(64) || !stream.ReadU8(inner)))
    {
        ErrorLog("Malformed relayed message from the proxy server");
        return;
    }
    switch (inner)
    {
        case kNetRPC:
        {
            // The wrapper is one identifier byte and six bytes of address, so the inner message
            // starts at byte 7, together with its timestamp if it has one.
            const uint32_t at = 7;
            if (const char* error = m_Peer.HandleRPCPacket(packet.data.data() + at, packet.length() - at, relayed))
                ErrorLog(FormatString("Error receiving proxy RPC: %s", error));
            return;
        }
        // A proxied client has no connection of its own to this server, so the proxy's word is the
        // only notice of its leaving.
        case kNetDisconnectionNotification:
            InfoLog(FormatString("A proxied client has disconnected from this server. Player ID %d, IP %s",
                                 GetPlayerIndex(relayed), relayed.ToString().c_str()));
            return RemovePlayer(relayed);
        case kNetworkStateUpdate:
        case kNetworkStateInitial:
        {
            FullLog(FormatString("State update from client %s, through proxy", relayed.ToString().c_str()));
            // The copy drops the wrapper so that HandleStateUpdate finds the message at byte 0.
            // The packet keeps the proxy as its sender, and the client's address goes in as the
            // source.
            NetPacket inner;
            inner.systemAddress = packet.systemAddress;
            inner.data.assign(packet.data.begin() + 7, packet.data.end());
            return HandleStateUpdate(inner, relayed);
        }
        case kNetworkRequestInit:
        {
            // The proxy's version stands in front of the client's. Reading it here leaves the
            // stream at the point where HandleInitRequest expects the client's version.
            uint32_t proxyVersion = 0;
            if (!stream.ReadU32(proxyVersion))
            {
                ErrorLog("Malformed relayed message from the proxy server");
                return;
            }
            FullLog(FormatString("Proxy version %u", proxyVersion));
            return HandleInitRequest(packet, stream, relayed, true);
        }
        default:
            ErrorLog(FormatString("Unhandled relayed message %d from %s", int(inner), relayed.ToString().c_str()));
            return;
    }
}

// Handles the answer to the request a server sends once the proxy accepts it. The result reaches
// scripts as a further kOnServerInitialized, told apart by its argument.
void NetworkManager::HandleRelayService(const NetPacket& packet)
{
    if (!m_UseProxy || packet.systemAddress != m_ProxyAddress)
    {
        ErrorLog(FormatString("Relay service message from %s, which is not the proxy server, was dropped",
                              packet.systemAddress.ToString().c_str()));
        return;
    }
    BitStream stream(packet.data.data(), packet.length());
    stream.IgnoreBits(8);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!stream.ReadU32(version) || !stream.ReadU16(port))
    {
        ErrorLog("Malformed relay service reply from the proxy server");
        return;
    }
    FullLog(FormatString("Proxy version %u", version));
    // Port 0 means the proxy had none to give; m_RelayPort then keeps its value and scripts get
    // -1.
    if (port == 0)
    {
        FullLog("Failed to initialize relay service from proxy server. No available ports reported.");
        return SendToScripts(kOnServerInitialized, -1);
    }
    m_RelayPort = port;
    FullLog(FormatString("Successfully initialized relay service from proxy server. Using port %u.", unsigned(port)));
    SendToScripts(kOnServerInitialized, -2);
}

// Returns null while the slot is empty. Disconnect and NetworkUpdate compare the result with this,
// so a manager outside the slot leaves the master server client alone.
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerByIndexPtr(kNetworkManagerSlot));
}

// Hands the class callbacks to the object system: InitializeClass installs the update service in
// the player loop, and CleanupClass takes it out again.
void RegisterClass_NetworkManager()
{
    Object::RegisterClassCallbacks(NetworkManager::kClassID, &NetworkManager::RegisterClass, &NetworkManager::InitializeClass,
                                   nullptr, &NetworkManager::CleanupClass);
}
