// NetworkView (class 148): the component form of a network view record.
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

VELTO_IMPLEMENT_CLASS(NetworkView)
VELTO_IMPLEMENT_OBJECT_TRANSFER(NetworkView)

NetworkView::NetworkView(MemoryLabel label) : Behaviour(label)
{
}

NetworkView::~NetworkView()
{
    // A view destroyed while in the lists (its object went away without a disable).
    if (NetworkManager* manager = m_Record.manager)
        manager->RemoveView(m_Record);
}

void NetworkView::Reset()
{
    Super::Reset();
    m_Record.stateSynchronization = kNetworkSyncReliableDeltaCompressed;
    m_Record.viewID = NetworkViewID();
    m_Record.group = 0;
    m_Record.observed = nullptr;
}

void NetworkView::AddToManager()
{
    // Already in a manager's lists (a peer's manager took a network-instantiated clone).
    NetworkManager* manager = m_Record.manager;
    if (!manager)
        manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    JoinManager(*manager);
    // A stored identifier (a level's scene view) takes its owner and scope from the manager.
    if (m_Record.viewID != NetworkViewID())
        manager->SetViewID(m_Record, m_Record.viewID);
}

void NetworkView::JoinManager(NetworkManager& manager)
{
    m_Record.instanceID = GetInstanceID();
    m_Record.gameObject = GetGameObjectPtr();
    manager.AddView(m_Record);
}

void NetworkView::RemoveFromManager()
{
    if (NetworkManager* manager = m_Record.manager)
        manager->RemoveView(m_Record);
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = m_Record.manager;
    if (!manager)
        manager = GetNetworkManagerPtr();
    if (manager)
        manager->SetViewID(m_Record, id);
    else
        m_Record.viewID = id;
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_Record.stateSynchronization = mode;
    NetworkManager* manager = m_Record.manager;
    if (IsAddedToManager() && manager)
        manager->AddView(m_Record);
}

void RegisterClass_NetworkView()
{
    Object::RegisterClassCallbacks(NetworkView::kClassID, &NetworkView::RegisterClass, nullptr, nullptr, nullptr);
}
