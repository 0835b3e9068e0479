#pragma once

#include <cstdint>

// Byte 0 of every packet the kit hands out: the message id. The table with the wire layouts is in
// Platform/NetKit/README.md; ids from 127 on belong to the layer above.
enum NetKitMessageID : uint8_t
{
    kNetIdConnectedPong = 1,
    kNetIdRPC = 11,
    kNetIdConnectionRequestAccepted = 14,
    kNetIdConnectionAttemptFailed = 15,
    kNetIdAlreadyConnected = 16,
    kNetIdNewIncomingConnection = 17,
    kNetIdNoFreeIncomingConnections = 18,
    kNetIdDisconnectionNotification = 19,
    kNetIdConnectionLost = 20,
    kNetIdRSAPublicKeyMismatch = 21,
    kNetIdConnectionBanned = 22,
    kNetIdInvalidPassword = 23,
    kNetIdModifiedPacket = 26,
    kNetIdTimestamp = 27,
    kNetIdPong = 28,
    // The plug-ins' requests and answers.
    kNetIdTableQuery = 60,
    kNetIdTableUpdateRow = 61,
    kNetIdTableRemoveRow = 62,
    kNetIdNatOpenRequest = 64,
    kNetIdNatTypeDetectionRequest = 65,
    // Facilitator to both peers of an opened NAT: u8 initiated, u32 IPv4, u16 port and u64 GUID of the
    // other peer. The kit punches towards that address and reports 74 in its name.
    kNetIdNatConnectAt = 67,
    kNetIdNatTargetNotConnected = 69,
    kNetIdNatTargetUnresponsive = 71,
    kNetIdNatPunchthroughFailed = 73,
    kNetIdNatPunchthroughSucceeded = 74,
    // A table server's answers: the rows, a table it does not hold, a wrong password.
    kNetIdTableQueryResult = 78,
    kNetIdTableUnknown = 79,
    kNetIdTableIncorrectPassword = 80,
    // A NAT type detection server's answer: the type code in byte 1.
    kNetIdNatTypeDetectionResult = 108,
    kNetIdFirstUserMessage = 127,
};

// The relay form of a call: this byte, the inverted IPv4 and the port of the final target, then the
// packet the relay delivers there.
constexpr uint8_t kNetRelayHeaderId = 134;
constexpr unsigned kNetRelayHeaderBytes = 1 + 4 + 2;

// A timestamped packet: kNetIdTimestamp, 8 bytes of milliseconds, then the real id.
constexpr unsigned kNetTimestampBytes = 8;
constexpr unsigned kNetTimestampedIdOffset = 1 + kNetTimestampBytes;

enum PacketPriority : int
{
    SYSTEM_PRIORITY = 0,
    HIGH_PRIORITY = 1,
    MEDIUM_PRIORITY = 2,
    LOW_PRIORITY = 3,
};

enum PacketReliability : int
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
};
