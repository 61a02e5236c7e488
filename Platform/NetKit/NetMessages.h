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
    kNetNatTargetUnresponsive = 71,
    kNetNatPunchthroughFailed = 73,
    kNetNatPunchthroughSucceeded = 74,
    kNetDatabaseQueryRequest = 75,
    kNetDatabaseUpdateRow = 76,
    kNetDatabaseRemoveRow = 77,
    kNetDatabaseQueryReply = 78,
    kNetDatabaseUnknownTable = 79,
    kNetDatabaseIncorrectPassword = 80,
    kNetNatTypeDetectionResult = 108,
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
