// The network view record the manager keeps per networked object: its identifier, owner, group,
// synchronisation mode, observed object, last state, and one bit per player slot for the scope
// and for whether the initial state went out.
#pragma once

#include <cstdint>
#include <vector>

#include "Platform/NetKit/NetAddress.h"
#include "Runtime/BaseClasses/Core/PPtr.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Network/NetworkViewID.h"

class Object;
class GameObject;
class BitStream;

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
