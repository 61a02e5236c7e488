// The network view record the manager keeps per networked object: its identifier, owner, group,
// synchronisation mode, observed object, last state, and one bit per player slot for the scope
// and for whether the initial state went out. NetworkView (class 148) is the component that holds
// one and puts it into the manager's lists while it is enabled on an active object.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetAddress.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/ObjectCore/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Network/NetworkViewID.h"

class Object;
class GameObject;
class BitStream;
class NetworkManager;

// What a receiving view is told of an arriving remote call.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

// Hands an arriving call to whoever answers it (the script layer): the method name and the
// parameter bits after the call's header.
typedef void (*NetworkRPCReceiver)(void* userData, const char* name, BitStream& parameters, const NetworkMessageInfo& info);

enum NetworkStateSynchronization
{
    kNetworkSyncOff = 0,
    kNetworkSyncReliableDeltaCompressed = 1,
    kNetworkSyncUnreliable = 2,
};

struct NetworkViewRecord
{
    int32_t instanceID = 0;
    NetworkViewID viewID;
    SystemAddress owner;
    int32_t group = 0;
    int32_t stateSynchronization = kNetworkSyncReliableDeltaCompressed;
    PPtr<Object> observed;
    PPtr<GameObject> gameObject;
    // The manager whose lists hold the record (a process may run more than one peer); by
    // reference, so a view outliving its manager finds none.
    PPtr<NetworkManager> manager;
    NetworkRPCReceiver rpcReceiver = nullptr;
    void* rpcReceiverData = nullptr;
    // The base of the updates sent, and apart from it that of the updates received: the server
    // passes a client's view on, and must compare with what it sent, not with what it got.
    dynamic_array<uint8_t> lastState{MemoryLabel::Network};
    bool hasLastState = false;
    dynamic_array<uint8_t> receivedState{MemoryLabel::Network};
    bool hasReceivedState = false;
    bool initialStateReceived = false;
    std::vector<bool> initialStateSent;
    std::vector<bool> scope;

    // A slot beyond the set reads as out of scope; SetScope grows the set.
    bool InScope(uint32_t slot) const { return slot < scope.size() && scope[slot]; }
    bool InitialStateSent(uint32_t slot) const { return slot < initialStateSent.size() && initialStateSent[slot]; }
};

class NetworkView : public Behaviour
{
    VELTO_DECLARE_OBJECT_CLASS(NetworkView, 148, Behaviour)
    VELTO_DECLARE_OBJECT_TRANSFER()
public:
    explicit NetworkView(MemoryLabel label);
    ~NetworkView() override;

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Puts the record into that manager's lists (a peer's manager taking a clone's view).
    void JoinManager(NetworkManager& manager);
    NetworkViewRecord& GetRecord() { return m_Record; }
    const NetworkViewID& GetViewID() const { return m_Record.viewID; }
    // Through the manager while there is one, so that the owner and the scope follow the ID.
    void SetViewID(const NetworkViewID& id);
    int GetStateSynchronization() const { return m_Record.stateSynchronization; }
    // Moves the view between the manager's lists when it is in them.
    void SetStateSynchronization(int mode);
    Object* GetObserved() const { return m_Record.observed; }
    void SetObserved(Object* observed) { m_Record.observed = observed; }
    int GetGroup() const { return m_Record.group; }
    void SetGroup(int group) { m_Record.group = group; }

private:
    NetworkViewRecord m_Record;
};

void RegisterClass_NetworkView();

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Record.stateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Record.observed, "m_Observed");
    transfer.Transfer(m_Record.viewID, "m_ViewID");
    transfer.Transfer(m_Record.group, "m_Group");
}
