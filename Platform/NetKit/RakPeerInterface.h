#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Platform/NetKit/NetAddress.h"
#include "Platform/NetKit/NetKitMessages.h"

class BitStream;
class RakPeerInterface;
class PluginInterface;

// One packet handed out by Receive; returned with DeallocatePacket. data[0] is the message id.
struct Packet
{
    NetAddress systemAddress;
    NetGUID guid;
    uint32_t length = 0;  // bytes
    uint32_t bitSize = 0; // bits
    uint8_t* data = nullptr;
};

// One socket of Startup: the port (0 picks a free one) and the host to bind ("" any).
struct SocketDescriptor
{
    uint16_t port = 0;
    char hostAddress[32] = {};
};

// What an RPC handler gets. input holds numberOfBitsOfData bits; remoteTimestamp is 0 when the call
// carried none.
struct RPCParameters
{
    const uint8_t* input = nullptr;
    uint32_t numberOfBitsOfData = 0;
    NetAddress sender;
    NetGUID senderGuid;
    uint64_t remoteTimestamp = 0;
    const char* functionName = nullptr;
    RakPeerInterface* recipient = nullptr;
    void* userData = nullptr;
};
using RPCFunction = void (*)(RPCParameters* parameters);

// The kit's peer: connections over UDP with a reliability layer (ENet), the kit's own handshake
// (password and GUID), RPCs by name and unconnected pings. One service thread per started peer moves
// datagrams; everything else is called from one thread (the main thread) and hands packets out in
// arrival order.
class RakPeerInterface
{
public:
    static constexpr unsigned kMaximumPasswordLength = 255;
    static constexpr unsigned kDefaultConnectionAttempts = 12;
    static constexpr unsigned kDefaultAttemptIntervalMs = 500;

    RakPeerInterface();
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // Binds one UDP socket and starts the service thread, which waits at most threadSleepMs for
    // datagrams between rounds. The priority is accepted and left to the system. False when already
    // started, when no descriptor is given or when the socket cannot be bound.
    bool Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* socketDescriptors,
                 unsigned socketDescriptorCount, int threadPriority = -99999);
    // Starts a connection; the outcome arrives as a packet (14 accepted, 15 when the attempts run out,
    // 16, 18 or 23 refused). The attempts are spread attemptInterval apart, so the peer gives up after
    // their product. False when not started, the host does not resolve, the password is longer than
    // 255 bytes or no connection slot is free.
    bool Connect(const char* host, uint16_t port, const char* password, int passwordLength, unsigned socketIndex = 0,
                 unsigned sendConnectionAttemptCount = kDefaultConnectionAttempts,
                 unsigned timeBetweenSendConnectionAttemptsMs = kDefaultAttemptIntervalMs, uint32_t timeoutTime = 0);
    // Closes every connection (with notification), serves them for up to blockDurationMs, then stops
    // the thread and frees the socket. Packets not yet received are dropped.
    void Shutdown(unsigned blockDurationMs, uint8_t orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const;
    // notify: the other side gets 19; without it, it finds out by the time-out (20).
    void CloseConnection(const NetAddress& target, bool sendDisconnectionNotification, uint8_t orderingChannel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    // A connection that passed the handshake.
    bool IsConnected(const NetAddress& address) const;
    unsigned NumberOfConnections() const;
    unsigned GetMaximumNumberOfPeers() const;
    // At most 255 bytes are kept; a longer password is cut.
    void SetIncomingPassword(const char* password, int passwordLength);
    // passwordLength: in the capacity of password, out the bytes written.
    void GetIncomingPassword(char* password, int* passwordLength) const;
    // The kit has no encryption; the call exists for the layer's reset path.
    void DisableSecurity() {}
    void SetOccasionalPing(bool doPing);

    // The next packet, running RPC packets (id 11) itself on the way; null when none is waiting.
    Packet* Receive();
    // The next packet, RPC packets included.
    Packet* ReceiveIgnoreRPC();
    void DeallocatePacket(Packet* packet);

    // To target, or with broadcast to every connection but target. Reliability picks the ENet channel
    // and flags (see the .cpp); the priority and ordering channel are accepted and not used.
    bool Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel,
              const NetAddress& target, bool broadcast);
    bool Send(const uint8_t* data, size_t length, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, const NetAddress& target, bool broadcast);
    // Sends between the two go out together at EndSendBatch (ENet packs them into as few datagrams as
    // fit), rather than each flushed at once. The service thread may flush earlier.
    void BeginSendBatch();
    void EndSendBatch();

    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData = nullptr);
    void UnregisterAsRemoteProcedureCall(const char* name);
    // Calls name on target with the parameter bits; includedTimestamp (ms) puts a timestamp first.
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const NetAddress& target, bool broadcast, const uint64_t* includedTimestamp);
    // The relay form: the call, wrapped in a relay header (134, inverted IPv4, port) for relayTarget,
    // goes to target (the proxy).
    bool RPC(const char* name, const BitStream* parameters, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const NetAddress& target, bool broadcast, const uint64_t* includedTimestamp,
             const NetAddress& relayTarget);
    // Runs the RPC packet in data (from its id byte, timestamp allowed) as sent by sender. Null on
    // success, else a text saying why it did not run.
    const char* HandleRPCPacket(const uint8_t* data, size_t length, const NetAddress& sender);
    // Builds the bytes of an RPC packet (what RPC sends) into out.
    static void WriteRPCPacket(const char* name, const BitStream* parameters, const uint64_t* includedTimestamp,
                               BitStream& out);

    // An unconnected ping; a peer that is up answers with a pong (28, then the 8-byte send time),
    // unless onlyReplyOnAcceptingConnections and it has no free connection.
    void Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections);

    NetAddress GetInternalID() const;
    // The address the other side of target's connection sees for this peer; unassigned before any.
    NetAddress GetExternalID(const NetAddress& target) const;
    NetGUID GetMyGUID() const;
    NetGUID GetGuidFromSystemAddress(const NetAddress& address) const;
    NetAddress GetSystemAddressFromIndex(unsigned index) const;

    void AttachPlugin(PluginInterface* plugin);
    void DetachPlugin(PluginInterface* plugin);

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// Peers come from here and go back here.
class RakNetworkFactory
{
public:
    static RakPeerInterface* GetRakPeerInterface();
    static void DestroyRakPeerInterface(RakPeerInterface* peer);
};

// Milliseconds of a monotonic clock.
uint64_t NetKitGetTimeMs();
// Sleeps; 0 yields the thread.
void NetKitSleepMs(unsigned milliseconds);
