// MasterServerInterface (class 155, manager slot 14): the client of the master server, which
// lists the hosts of a game type. It owns a query peer of its own, created idle; nothing opens a
// socket until a host registers or a host list is asked for.
#pragma once

#include <string>

#include "Platform/NetKit/NetPeer.h"
#include "Runtime/BaseClasses/GameManager.h"

class MasterServerInterface : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(MasterServerInterface, 155, GlobalGameManager)
public:
    explicit MasterServerInterface(MemoryLabel label);

    void CleanupOnDestroy() override;
    void OnApplicationQuit() override;
    void NetworkUpdate() override;

    bool IsQueryPeerActive() const { return m_QueryPeer.IsActive(); }

    SystemAddress m_MasterServerAddress;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    int m_HostIdentifier;
    bool m_Registered;
    int m_UpdateRate;
    bool m_DedicatedServer;

private:
    void RestoreDefaults();
    NetPeer m_QueryPeer;
};

MasterServerInterface* GetMasterServerInterfacePtr();
void RegisterClass_MasterServerInterface();
