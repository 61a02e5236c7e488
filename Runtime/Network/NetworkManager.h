// NetworkManager (class 149, manager slot 13): the legacy high-level networking. It owns the
// game's peer of the networking kit, the connected players, the registered network views, the
// view-identifier allocator and the buffered remote calls; its per-frame update pumps the peer,
// dispatches every packet by its message identifier and carries out the connection handshake.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeTraits.h"

class GameObject;
class NetworkStateStream;
class PingTime;
class ConnectionTester;
struct MessageIdentifier;

// An asset GUID as stored: four unsigned words named "data[0]" to "data[3]".
struct NetworkAssetGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
    bool operator==(const NetworkAssetGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] && data[3] == other.data[3];
    }
    // The four words compared in turn as unsigned numbers.
    bool operator<(const NetworkAssetGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (data[i] != other.data[i])
                return data[i] < other.data[i];
        return false;
    }
};

struct NetworkAssetToPrefabEntry
{
    NetworkAssetGUID first;
    PPtr<GameObject> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// An ordered map held as a list sorted by GUID; stored as a "map".
struct NetworkAssetToPrefab : std::vector<NetworkAssetToPrefabEntry>
{
};

template<>
struct SerializeTraits<NetworkAssetToPrefab> : ContainerSerializeTraits<NetworkAssetToPrefab>
{
    static const char* GetTypeString(const void*) { return "map"; }
};

// One connected system: the server keeps one per client, a client one for its server.
struct NetworkPlayerRecord
{
    int32_t playerIndex = -1;
    // The position of this player in the views' scope and initial-state bit sets.
    int32_t slot = 0;
    SystemAddress address;
    uint32_t acceptedGroups = 0xFFFFFFFFu;
    uint32_t sentGroups = 0xFFFFFFFFu;
    bool leaving = false;
    bool relayed = false;
    std::string guid;
};

// The targets of a remote call (low two bits) and its buffered flag.
enum NetworkRPCMode
{
    kNetworkRPCServer = 0,
    kNetworkRPCOthers = 1,
    kNetworkRPCAll = 2,
    kNetworkRPCBuffered = 4,
    kNetworkRPCOthersBuffered = 5,
    kNetworkRPCAllBuffered = 6,
    // To one player: the view's identifier is followed by the i32 index of the target; the server
    // passes such a call on to that player alone and never buffers it.
    kNetworkRPCToPlayer = 8,
};

// A call the server keeps for players who join later.
struct NetworkBufferedRPC
{
    std::string name;
    int32_t playerIndex = -1;
    NetworkViewID viewID;
    int32_t group = 0;
    std::vector<uint8_t> bits;
    uint64_t bitCount = 0;
};

enum NetworkPeerType
{
    kNetworkDisconnected = 0,
    kNetworkServer = 1,
    kNetworkClient = 2,
};

// The engine's message identifiers (the first byte of a packet).
enum NetworkMessage : uint8_t
{
    kNetworkStateUpdate = 127,
    kNetworkStateInitial = 128,
    kNetworkClientInit = 129,
    kNetworkRemoveRPCs = 130,
    kNetworkRequestInit = 131,
    kNetworkProxyInitRequest = 132,
    kNetworkClientStateThroughProxy = 133,
    kNetworkProxyRelayHeader = 134,
    kNetworkProxyRelayedMessage = 135,
    kNetworkProxyServerInit = 136,
    kNetworkConnectionTestRequest = 253,
    kNetworkConnectionTestResult = 254,
};

// Connection-error codes besides the kit's failure messages.
enum NetworkConnectionError
{
    kNetworkNoError = 0,
    kNetworkCreateSocketOrThreadFailure = -2,
    kNetworkIncorrectParameters = -3,
    kNetworkInternalDirectConnectFailed = -5,
};

class NetworkManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(NetworkManager, 149, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit NetworkManager(MemoryLabel label);
    ~NetworkManager() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupOnDestroy() override;
    void Awake(int awakeMode) override;
    bool IsExcludedFromDependencyScan() const override { return true; }
    void OnApplicationQuit() override;
    void NetworkUpdate() override;

    // Starts a server for up to connections clients on port (0 = any free port); a
    // connection-error code.
    // With useNat the server also connects to the facilitator, so clients behind a NAT can punch
    // through to it by its GUID.
    int InitializeServer(int connections, uint16_t port, bool useNat = false);
    // Reaches the server of that GUID through the facilitator: both punch, then this peer
    // connects to the server's address as ConnectToServer does.
    int ConnectToServerByGuid(uint64_t serverGuid, const char* password);
    uint64_t GetGuid() const { return m_Peer.GetGuid(); }
    int ConnectToServer(const char* host, uint16_t port, const char* password);
    void Disconnect(uint32_t blockMs, bool reset);

    bool IsServer() const { return m_PeerType == kNetworkServer; }
    bool IsClient() const { return m_PeerType == kNetworkClient; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerCount() const { return int(m_Players.size()); }
    int GetOwnPlayerIndex() const { return m_PlayerID; }
    uint16_t GetPort() const;
    bool HasIncomingPassword() const { return m_Peer.HasIncomingPassword(); }
    void SetIncomingPassword(const char* password);
    int GetPlayerIndex(const SystemAddress& address) const;
    NetworkPlayerRecord* GetPlayer(const SystemAddress& address);
    NetworkPlayerRecord* GetPlayerByIndex(int playerIndex);
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    bool IsGroupSentTo(const SystemAddress& address, int group);

    // Views the manager knows (not owned); synchronising views are kept apart.
    void AddView(NetworkViewRecord& view);
    void RemoveView(NetworkViewRecord& view);
    NetworkViewRecord* FindView(const NetworkViewID& id);
    // FindView without its error line.
    bool HasView(const NetworkViewID& id) const;
    void SetViewID(NetworkViewRecord& view, const NetworkViewID& id);
    void SetScope(NetworkViewRecord& view, uint32_t slot, bool inScope);
    void SetInitialStateSent(NetworkViewRecord& view, uint32_t slot, bool sent);
    // A new allocated identifier of this peer; a client asks for more batches while it runs low.
    NetworkViewID AllocateViewID();
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }

    // A script call on a view: the parameters are the method's, written by the caller. False
    // when nothing was sent or run.
    bool SendRPC(NetworkViewRecord& view, const char* name, const BitStream& parameters, int mode);
    // The same to one player by index (this peer's own index runs it here).
    bool SendRPCToPlayer(NetworkViewRecord& view, const char* name, const BitStream& parameters, int targetPlayer);
    // Drops buffered calls: of player (-1 any), of the view (the zero identifier any), of the
    // groups in the mask. A client asks its server.
    void RemoveRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<NetworkBufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // Destroys a view's game object here and everywhere.
    bool NetworkDestroy(const NetworkViewID& viewID);
    // Sends view's state to target, or with broadcast to every player but target (the owner).
    void SendState(NetworkViewRecord& view, const SystemAddress& target, bool broadcast);
    // Writes (or reads) the observed object's values; whether anything was written (read whole).
    // A reader passes the arriving message's time, sender and view for a script serialiser.
    bool SerializeState(NetworkViewRecord& view, NetworkStateStream& stream, const NetworkMessageInfo* arrived = nullptr);

    // Creates the registered prefab of guid here and on every peer.
    bool NetworkInstantiate(const NetworkAssetGUID& guid, const Vector3f& position, const Quaternionf& rotation, int group);

    // Runs a test with the connection-tester service (a NAT-type test or a reachability test),
    // starting a new one when none exists or when forced; the last result, -1 while undetermined.
    int TestConnection(bool natTest, bool forceTest);
    int GetLastTestResult() const { return m_LastTestResult; }

    // Queues one ICMP echo to a dotted address; the ping thread takes the oldest while it is
    // idle. The caller holds one reference and releases it.
    PingTime* Ping(const char* address);

    void SetFacilitatorAddress(const SystemAddress& address);
    void SetPreviousMasterServerAddress(const SystemAddress& address) { m_PreviousMasterServer = address; }
    const SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    NetPeer& GetPeer() { return m_Peer; }

    // Handles one whole packet as if it came from sender: the update's dispatch.
    void HandlePacket(const NetPacket& packet);
    // The message identifier of a packet: byte 0, or byte 9 after a timestamp.
    static uint8_t GetMessageID(const uint8_t* data, uint32_t length);

    // The logging levels: errors from 0, informational lines from 1, full lines from 2.
    void ErrorLog(const std::string& text) const;
    void InfoLog(const std::string& text) const;
    void FullLog(const std::string& text) const;
    // Whether full lines are written: a caller on a per-message path asks before making one.
    bool IsFullLogging() const { return m_DebugLevel >= 2; }

    // To every active game object, with one int argument where the message has one.
    void SendToScripts(const MessageIdentifier& message) const;
    void SendToScripts(const MessageIdentifier& message, int argument) const;
    bool IsNatPunchthroughAttached() const { return m_NatPunchthrough.IsAttached(); }
    int GetMaxConnections() const { return m_MaxConnections; }

    // Tests watch the messages sent to scripts; they are sent to the game objects all the same.
    typedef void (*ScriptMessageObserver)(const char* message, int argument, bool hasArgument);
    static void SetScriptMessageObserver(ScriptMessageObserver observer);

    int32_t m_DebugLevel;
    float m_Sendrate;
    NetworkAssetToPrefab m_AssetToPrefab;
    // Prefab instance identifier to asset GUID, built on waking.
    std::vector<std::pair<int32_t, NetworkAssetGUID>> m_PrefabToAsset;
    uint32_t m_MinimumAllocatableViewIDs;

    SystemAddress m_FacilitatorAddress;
    SystemAddress m_ConnectionTesterAddress;
    SystemAddress m_ProxyAddress;
    bool m_UseProxy;
    std::string m_ProxyPassword;

private:
    static void RPCRequestViewIDBatch(RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RPCParameters* parameters);
    static void RPCNetworkInstantiate(RPCParameters* parameters);
    static void RPCNetworkDestroy(RPCParameters* parameters);
    static void RPCViewCall(RPCParameters* parameters);

    void RelayRPC(const char* name, int mode, const SystemAddress& sender, int group, const uint8_t* bits,
                  uint64_t bitCount, uint64_t timestamp);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    void HandleRemoveRPCs(const NetPacket& packet, BitStream& stream);
    void RemoveBufferedRPCs(int player, const NetworkViewID& viewID, uint32_t groupMask);
    // Runs a call on the view: its own receiver when it has one, else the scripts of its object.
    void RPCViewCallToPlayer(const RPCParameters& parameters, BitStream& stream, NetworkViewRecord* view, int group);
    void DeliverRPC(NetworkViewRecord& view, const char* name, BitStream& parameters, const NetworkMessageInfo& info);
    void Instantiate(BitStream& parameters, const SystemAddress& sender, uint64_t timestamp);
    bool SendToPlayer(const NetworkPlayerRecord& player, const BitStream& stream);

    void ResetState();
    void StartQueuedPing();
    void StopPings();
    void HandleConnectionAccepted(const NetPacket& packet);
    void HandleInitRequest(const NetPacket& packet, BitStream& stream, const SystemAddress& relayed, bool throughProxy);
    void HandleClientInit(const NetPacket& packet, BitStream& stream);
    void HandleDisconnection(const NetPacket& packet, uint8_t id);
    void HandleRelayed(const NetPacket& packet);
    void HandleRelayService(const NetPacket& packet);
    void RemovePlayer(const SystemAddress& address);
    int TakePlayerSlot();
    void SendStates();
    void HandleStateUpdate(const NetPacket& packet, const SystemAddress& sender);
    void RecordBase(NetworkViewRecord& view, bool received);

    NetPeer m_Peer;
    bool m_MessageQueueRunning;
    int m_PeerType;
    int m_PlayerID;
    int m_NextPlayerIndex;
    double m_LastStateSend;
    SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<NetworkPlayerRecord> m_Players;
    std::vector<NetworkBufferedRPC> m_RPCBuffer;
    std::vector<NetworkViewRecord*> m_SyncViews;
    std::vector<NetworkViewRecord*> m_OtherViews;
    NetworkViewIDAllocator m_Allocator;
    std::vector<bool> m_PlayerSlots;
    uint32_t m_SendGroups;
    bool m_NatConnectPending;
    NatPunchthroughClient m_NatPunchthrough;
    uint64_t m_NatTargetGuid = 0;
    bool AttachNatPunchthrough();
    bool ConnectToProxy();
    double m_NatConnectStart;
    SystemAddress m_PreviousMasterServer;
    SystemAddress m_PreviousFacilitator;
    int m_MaxConnections;
    uint16_t m_RelayPort;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_LastTestResult = -1;
    std::deque<PingTime*> m_PingQueue;
    std::thread m_PingThread;
    std::atomic<bool> m_PingRunning{false};
};

NetworkManager* GetNetworkManagerPtr();
void RegisterClass_NetworkManager();
