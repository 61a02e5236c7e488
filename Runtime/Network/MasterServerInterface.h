// MasterServerInterface (class 155, manager slot 14): the client of the master server, which
// lists the hosts of a game type. A host registers its row through the game's peer; host lists
// are asked for through a query peer of the interface's own, created idle and started by the
// first query. Nothing opens a socket until one of the two is asked for.
#pragma once

#include <string>
#include <vector>

#include "Platform/NetKit/DatabaseTable.h"
#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameManager.h"

class NetworkManager;

// The master server's own messages.
enum MasterServerMessage : uint8_t
{
    kMasterServerIdentifier = 200,
    kMasterServerRedirect = 201,
    kMasterServerText = 202,
};

enum MasterServerEvent
{
    kRegistrationFailedGameType = 0,
    kRegistrationFailedGameName = 1,
    kRegistrationFailedNoServer = 2,
    kRegistrationSucceeded = 3,
    kHostListReceived = 4,
};

struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(MasterServerInterface, 155, GlobalGameManager)
public:
    explicit MasterServerInterface(MemoryLabel label);

    void CleanupOnDestroy() override;
    void OnApplicationQuit() override;
    void NetworkUpdate() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    // A packet from the master server, on the query peer or on the game's peer.
    void HandleReply(const NetPacket& packet, NetPeer& peer);
    // The query peer is shut down; the game's peer's connection stays.
    void ShutdownQueryPeer(uint32_t blockMs);

    bool IsQueryPeerActive() const { return m_QueryPeer.IsActive(); }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    bool IsRegistered() const { return m_Registered; }
    int GetHostIdentifier() const { return m_HostIdentifier; }
    const SystemAddress& GetAddress() const { return m_MasterServerAddress; }

    SystemAddress m_MasterServerAddress;
    int m_UpdateRate;
    bool m_DedicatedServer;

private:
    void RestoreDefaults();
    bool ResolveMasterServer();
    // Whether the game's peer is connected to the master server; else starts connecting it.
    bool EnsureGamePeerConnection();
    // Whether the row changed since it was last sent.
    bool BuildHostRow();
    void SendRow(bool withIdentifier);
    void SendQuery();
    void ReadHostList(const NetPacket& packet);
    NetworkManager* GetNetwork() const;

    NetPeer m_QueryPeer;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::string m_QueryGameType;
    int m_HostIdentifier;
    bool m_Registered;
    double m_LastRegistration;
    double m_LastHostListRequest;
    bool m_RegistrationPending;
    bool m_QueryPending;
    std::vector<HostData> m_HostList;
    std::vector<DatabaseCellUpdate> m_Row;
};

MasterServerInterface* GetMasterServerInterfacePtr();
void RegisterClass_MasterServerInterface();
