#include "Runtime/Network/MasterServerInterface.h"

#include "Runtime/BaseClasses/ManagerTable.h"

VELTO_IMPLEMENT_CLASS(MasterServerInterface)

namespace
{
constexpr uint16_t kDefaultMasterServerPort = 23466;
}

MasterServerInterface::MasterServerInterface(MemoryLabel label) : GlobalGameManager(label)
{
    RestoreDefaults();
}

void MasterServerInterface::RestoreDefaults()
{
    m_MasterServerAddress = SystemAddress();
    m_MasterServerAddress.port = kDefaultMasterServerPort;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_HostIdentifier = -1;
    m_Registered = false;
    m_UpdateRate = 10;
    m_DedicatedServer = false;
}

void MasterServerInterface::CleanupOnDestroy()
{
    m_QueryPeer.Shutdown(0);
    Super::CleanupOnDestroy();
}

void MasterServerInterface::OnApplicationQuit()
{
    m_QueryPeer.Shutdown(100);
    RestoreDefaults();
}

void MasterServerInterface::NetworkUpdate()
{
    // Host registration and host-list queries are not built yet, and they are what starts the
    // query peer: until then the update has nothing to do.
}

MasterServerInterface* GetMasterServerInterfacePtr()
{
    return static_cast<MasterServerInterface*>(GetManagerByIndexPtr(kMasterServerInterfaceSlot));
}

void RegisterClass_MasterServerInterface()
{
    Object::RegisterClassCallbacks(MasterServerInterface::kClassID, &MasterServerInterface::RegisterClass, nullptr, nullptr, nullptr);
}
