// Message identifiers of the networking kit (the first byte of a packet) and its send options.
#pragma once

#include <cstdint>

enum NetKitMessage : uint8_t
{
    kNetInternalPing = 1,
    kNetRPC = 11,
    kNetConnectionRequestAccepted = 14,
    kNetConnectionAttemptFailed = 15,
    kNetAlreadyConnected = 16,
    kNetNewIncomingConnection = 17,
    kNetNoFreeIncomingConnections = 18,
    kNetDisconnectionNotification = 19,
    kNetConnectionLost = 20,
    kNetPublicKeyMismatch = 21,
    kNetConnectionBanned = 22,
    kNetInvalidPassword = 23,
    kNetModifiedPacket = 26,
    kNetTimestamp = 27,
    kNetPong = 28,
    kNetNatTargetNotConnected = 69,
    // Ours: to the facilitator, u64 the target's GUID.
    kNetNatPunchRequest = 70,
    kNetNatTargetUnresponsive = 71,
    // Ours: from the facilitator to both sides, u64 the other's GUID, its address, u8 1 to the
    // side that asked.
    kNetNatConnectAt = 72,
    kNetNatPunchthroughFailed = 73,
    kNetNatPunchthroughSucceeded = 74,
    // Ours: a punch datagram that arrived (u8 kind: 0 punch, 1 answer; u64 the sender's GUID).
    kNetNatPunchDatagram = 84,
    kNetDatabaseQueryRequest = 75,
    kNetDatabaseUpdateRow = 76,
    kNetDatabaseRemoveRow = 77,
    kNetDatabaseQueryReply = 78,
    kNetDatabaseUnknownTable = 79,
    kNetDatabaseIncorrectPassword = 80,
    kNetNatTypeDetectionResult = 108,
    // Ours, of NAT type detection: the request (109, nothing after), the server's answer (110:
    // u64 token, the address it sees, the address of its other-port socket) and the mapping its
    // other-port socket saw (111: the address).
    kNetNatTypeRequest = 109,
    kNetNatTypeSeenAddress = 110,
    kNetNatTypeOtherPortMapping = 111,
};

enum NetPriority : uint8_t
{
    kNetHighPriority = 1,
    kNetMediumPriority = 2,
    kNetLowPriority = 3,
};

enum NetReliability : uint8_t
{
    kNetUnreliableSequenced = 1,
    kNetReliable = 2,
    kNetReliableOrdered = 3,
};
