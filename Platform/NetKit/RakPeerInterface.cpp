/*
 * Runs a packet-based peer interface on top of an ENet host: connecting, a password handshake,
 * sending by reliability, remote procedure calls by name, and unconnected pings. A service thread
 * calls ServiceOnce under the host mutex; ENet events go through OnEvent, which handles handshake
 * traffic itself and turns what the caller should see into Packet objects on a queue. Receive pops
 * that queue on the caller's thread, runs RPC packets through HandleRPCPacket and returns the
 * rest. The connection records run parallel to ENet's peer array and share its mutex, while the
 * queue has its own. Where both locks are held, the host mutex is taken first and the queue mutex
 * second; keep that order. Startup must succeed before anything can be sent, and Shutdown stops
 * the thread before it destroys the host.
 */
#include "Platform/NetKit/RakPeerInterface.h"

#include <enet/enet.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/NetKitHandshake.h"
#include "Platform/NetKit/NetKitPlugins.h"

// Reliabilities on ENet: each has a channel of its own, so reliable traffic never waits behind
// ordered traffic and the kit's handshake never waits behind either.
//   UNRELIABLE           channel 0, ENET_PACKET_FLAG_UNSEQUENCED
//   UNRELIABLE_SEQUENCED channel 0, no flag (ENet drops late unreliable packets of a channel)
//   RELIABLE             channel 1, ENET_PACKET_FLAG_RELIABLE
//   RELIABLE_ORDERED     channel 2, ENET_PACKET_FLAG_RELIABLE
//   the kit's handshake  channel 3, ENET_PACKET_FLAG_RELIABLE
namespace
{
constexpr uint8_t kUnreliableChannel = 0;
constexpr uint8_t kReliableChannel = 1;
constexpr uint8_t kOrderedChannel = 2;
constexpr uint8_t kControlChannel = 3;
// One more than the highest channel number. Startup and Connect both pass it to ENet, whose
// enet_peer_send fails for a channel the peer was not opened with, so a new channel constant means
// raising this too.
constexpr size_t kChannelCount = 4;
// Connection slots beyond the maximum, so that a full server can still answer "no free slot".
constexpr size_t kSpareSlots = 4;
// ENet's disconnect data: a peer that says goodbye sends this; a time-out reports 0.
constexpr uint32_t kGracefulDisconnect = 1;
// Given to ENet as both the minimum and the maximum time-out once a connection is up, so an
// unanswered reliable packet ends the connection after about ten seconds however fast the link is.
constexpr uint32_t kLostConnectionTimeoutMs = 10000;


// Unconnected datagrams, caught before ENet parses them.
constexpr uint8_t kPingMagic[] = {0xFF, 'T', 'v', 'x', 'P', 'i', 'n', 'g'};
// Has to stay as long as the ping magic, because kMagicBytes is measured from that one and used
// for both comparisons.
constexpr uint8_t kPongMagic[] = {0xFF, 'T', 'v', 'x', 'P', 'o', 'n', 'g'};
constexpr size_t kMagicBytes = sizeof(kPingMagic);
// The datagram that opens this side's NAT mapping towards a punch-through target; swallowed on arrival.
constexpr uint8_t kPunchMagic[] = {0xFF, 'T', 'v', 'x', 'P', 'u', 'n', 'c', 'h'};
// kNetIdNatConnectAt: id, initiated, IPv4, port, GUID.
constexpr size_t kNatConnectAtBytes = 1 + 1 + 4 + 2 + 8;

std::mutex s_EnetInitMutex;
// Number of peer interfaces in the process that hold ENet. Its initialisation is global, so the
// first user performs it and the last one undoes it.
int s_EnetUsers = 0;

// Checks and counts under one lock, so two instances starting at once cannot both initialise ENet.
// When initialisation fails the count stays at 0 and the next call tries again. Each success must
// be paired with one ReleaseEnet.
bool AcquireEnet()
{
    std::lock_guard<std::mutex> lock(s_EnetInitMutex);
    if (s_EnetUsers == 0 && enet_initialize() != 0)
        return false;
    ++s_EnetUsers;
    return true;
}

void ReleaseEnet()
{
    std::lock_guard<std::mutex> lock(s_EnetInitMutex);
    if (--s_EnetUsers == 0)
        enet_deinitialize();
}

// Appends the value's bytes exactly as they lie in memory, in the machine's own byte order, so T
// has to be a plain type without pointers.
template <class T>
void AppendBytes(std::vector<uint8_t>& out, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), raw, raw + sizeof(T));
}

template <class T>
bool ReadBytesAt(const uint8_t* data, size_t length, size_t offset, T& out)
{
    // Compares by subtraction after checking offset, so that a huge offset cannot wrap around as
    // offset + sizeof(T) could. With length 10, offset 8 and a four-byte T, 10 - 8 = 2 is less
    // than 4 and the read is refused, leaving out untouched.
    if (offset > length || length - offset < sizeof(T))
        return false;
    // Copied rather than cast, since the offset into a datagram need not be aligned for T.
    std::memcpy(&out, data + offset, sizeof(T));
    return true;
}

// Ids only this kit produces (connection notifications, pongs); a peer's data that claims one, even
// behind a timestamp, would impersonate the kit and is dropped.
bool IsKitNotification(uint8_t id)
{
    return (id >= kNetIdConnectionRequestAccepted && id <= kNetIdInvalidPassword) || id == kNetIdConnectedPong ||
           id == kNetIdModifiedPacket || id == kNetIdPong;
}

bool ClaimsKitNotification(const uint8_t* data, size_t length)
{
    if (length == 0)
        return false;
    // A timestamp moves the real id further back, so that one is judged. If the data ends before
    // the inner id, the first byte is judged instead.
    if (data[0] == kNetIdTimestamp && length > kNetTimestampedIdOffset)
        return IsKitNotification(data[kNetTimestampedIdOffset]);
    return IsKitNotification(data[0]);
}

// Copies the data, so the ENet packet or stack buffer it came from may go away straight after. The
// result belongs to whoever pops it from the queue and is freed with DeallocatePacket.
Packet* NewPacket(const NetAddress& sender, NetGUID guid, const uint8_t* data, size_t length)
{
    Packet* packet = new Packet;
    packet->systemAddress = sender;
    packet->guid = guid;
    packet->length = static_cast<uint32_t>(length);
    packet->bitSize = static_cast<uint32_t>(length * 8);
    // At least one byte is allocated, so data is a valid pointer even for an empty packet.
    packet->data = new uint8_t[length > 0 ? length : 1];
    if (length > 0)
        std::memcpy(packet->data, data, length);
    return packet;
}

// The host is taken over in ENet's network byte order and the port in host order, the same form
// FindPeer and Send compare against. Callers without a connection slot pass 0xFFFF as index, which
// lies above the highest peer number ENet allows.
NetAddress AddressOf(const ENetAddress& address, uint16_t index)
{
    NetAddress result;
    result.binaryAddress = address.host;
    result.port = address.port;
    result.systemIndex = index;
    return result;
}

// Builds 64 bits from two draws of the random device and draws again if the result is the value
// reserved for "no GUID". Without that retry a peer could carry an identity that reads as
// unassigned.
uint64_t RandomGuid()
{
    std::random_device device;
    uint64_t value = NetGUID::kUnassigned;
    while (value == NetGUID::kUnassigned)
        value = (static_cast<uint64_t>(device()) << 32) ^ device();
    return value;
}
} // namespace

struct RakPeerInterface::Impl
{
    // State of one ENet peer slot. A default-constructed record means a free slot; inUse without
    // accepted means the handshake is still under way; accepted means data may flow. outgoing
    // tells which side opened the connection, and so which handshake messages are valid on it.
    // Slots are freed by assigning Connection(), which also drops the password and GUID of the
    // previous user.
    struct Connection
    {
        bool inUse = false;
        bool outgoing = false;
        bool accepted = false; // passed the handshake
        bool refused = false;  // the server said no: its disconnect says nothing more
        // Filled in from the other side's hello or welcome, so it is meaningful only once accepted
        // is set.
        NetGUID guid;
        NetAddress externalAddress; // how the other side sees us
        // Kept for outgoing connections only, because the hello that carries it cannot be sent
        // until ENet reports the transport as connected.
        std::vector<uint8_t> password;
    };
    struct RPCEntry
    {
        RPCFunction function = nullptr;
        void* userData = nullptr;
    };

    RakPeerInterface* owner = nullptr;
    mutable std::mutex mutex;      // the host and the connections
    bool sendBatchOpen = false;    // under mutex: sends wait for EndSendBatch's flush
    mutable std::mutex queueMutex; // the incoming queue, apart so that receiving never waits on the host
    ENetHost* host = nullptr;
    // Has as many entries as host->peerCount while the host exists, and is empty without one. Code
    // that indexes it by peer number therefore checks host first.
    std::vector<Connection> connections; // by ENet peer index
    std::deque<Packet*> incoming;
    std::thread thread;
    // Atomic because the service loop reads it without holding mutex.
    std::atomic<bool> running{false};
    unsigned maxConnections = 0;
    int threadSleepMs = 0;
    std::vector<uint8_t> incomingPassword;
    NetGUID guid;
    // This map and the plugin list are guarded by neither lock. The service thread does not touch
    // them, so registering, attaching and Receive belong on one thread.
    std::map<std::string, RPCEntry> rpcs;
    std::vector<PluginInterface*> plugins;
    bool occasionalPing = false;
    bool enetAcquired = false;

    // Pointer difference within ENet's peer array, so the peer must belong to this host.
    size_t IndexOf(const ENetPeer* peer) const { return static_cast<size_t>(peer - host->peers); }
    NetAddress AddressOfPeer(const ENetPeer* peer) const
    {
        return AddressOf(peer->address, static_cast<uint16_t>(IndexOf(peer)));
    }
    // Counts incoming and outgoing connections alike, so both use up maxConnections. Slots still
    // in the handshake do not count. The caller holds mutex.
    unsigned AcceptedCount() const
    {
        return static_cast<unsigned>(std::count_if(connections.begin(), connections.end(),
                                                   [](const Connection& c) { return c.inUse && c.accepted; }));
    }
    // Linear search over the slots; the caller holds mutex. With acceptedOnly false it also finds
    // connections still being set up, which Connect needs to avoid opening a second one to the
    // same address. The test of inUse matters because a free ENet slot can still hold the address
    // of its last user.
    ENetPeer* FindPeer(const NetAddress& address, bool acceptedOnly) const
    {
        if (host == nullptr)
            return nullptr;
        for (size_t i = 0; i < host->peerCount; ++i)
        {
            ENetPeer* peer = &host->peers[i];
            const Connection& connection = connections[i];
            if (!connection.inUse || (acceptedOnly && !connection.accepted))
                continue;
            if (peer->address.host == address.binaryAddress && peer->address.port == address.port)
                return peer;
        }
        return nullptr;
    }
    void Queue(Packet* packet)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        incoming.push_back(packet);
    }
    void QueueId(const ENetPeer* peer, uint8_t id, NetGUID senderGuid)
    {
        Queue(NewPacket(AddressOfPeer(peer), senderGuid, &id, 1));
    }
    // ENet copies the bytes into its own packet, so the caller's vector may be a temporary. The
    // message leaves with the next flush; the caller holds mutex.
    void SendControl(ENetPeer* peer, const std::vector<uint8_t>& bytes)
    {
        enet_peer_send(peer, kControlChannel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    }
    void Refuse(ENetPeer* peer, uint8_t id)
    {
        SendControl(peer, NetKitHandshake::WriteRefused(id));
        // The delayed form of disconnect lets ENet deliver the refusal first; an immediate one
        // could overtake it and leave the client without a reason. The data is 0, not the graceful
        // code, since no accepted connection is ending.
        enet_peer_disconnect_later(peer, 0);
    }

    void OnHello(ENetPeer* peer, const uint8_t* data, size_t length);
    void OnControl(ENetPeer* peer, const uint8_t* data, size_t length);
    // The facilitator's introduction: a punch towards the other peer and 74 for the layer.
    void OnNatConnectAt(const uint8_t* data, size_t length);
    void OnEvent(ENetEvent& event);
    // One round of the host: every event waiting, then the flush. The caller holds mutex.
    void ServiceOnce();
    void ServiceLoop();
    void WakeServiceThread();
    // Takes the queue lock only, so it never waits for a round of the host. Returns null when the
    // queue is empty; otherwise the packet passes to the caller.
    Packet* PopQueued()
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (incoming.empty())
            return nullptr;
        Packet* packet = incoming.front();
        incoming.pop_front();
        return packet;
    }
    int Intercept(ENetEvent* event);
};

namespace
{
// ENet's intercept callback receives the host but no user pointer, so ServiceOnce leaves the
// current Impl here. It is per thread because the service threads of several instances, and
// callers of ReceiveIgnoreRPC, can be servicing different hosts at the same time.
thread_local RakPeerInterface::Impl* t_ServicingPeer = nullptr;

int ENET_CALLBACK InterceptDatagram(ENetHost* /*host*/, ENetEvent* event)
{
    return t_ServicingPeer != nullptr ? t_ServicingPeer->Intercept(event) : 0;
}
} // namespace

// Reads the fixed layout by offset: byte 1 is the initiated flag, 2 to 5 the IPv4 address, 6 and 7
// the port, 8 to 15 the other peer's GUID, 16 bytes in all. Longer messages are accepted and the
// excess ignored. OnEvent calls this only for data from an accepted connection.
void RakPeerInterface::Impl::OnNatConnectAt(const uint8_t* data, size_t length)
{
    if (length < kNatConnectAtBytes)
        return;
    const bool initiated = data[1] != 0;
    ENetAddress target{};
    std::memcpy(&target.host, data + 2, sizeof(uint32_t));
    std::memcpy(&target.port, data + 6, sizeof(uint16_t));
    NetGUID other;
    std::memcpy(&other.g, data + 8, sizeof(uint64_t));
    ENetBuffer buffer{const_cast<uint8_t*>(kPunchMagic), sizeof(kPunchMagic)};
    // Sent from the host's own socket, because the NAT mapping has to be for the port that later
    // carries the ENet connection.
    enet_socket_send(host->socket, &target, &buffer, 1);
    const uint8_t succeeded[] = {kNetIdNatPunchthroughSucceeded, static_cast<uint8_t>(initiated ? 1 : 0)};
    // No connection to the target exists yet, hence no slot index. The layer gets the target's
    // address and GUID and can use them for its own Connect.
    Queue(NewPacket(AddressOf(target, 0xFFFF), other, succeeded, sizeof(succeeded)));
}

// Runs inside enet_host_service, so mutex is already held and must not be locked again here.
// Returning 1 tells ENet the datagram has been dealt with; 0 hands it on for normal parsing.
int RakPeerInterface::Impl::Intercept(ENetEvent* /*event*/)
{
    const uint8_t* data = host->receivedData;
    const size_t length = host->receivedDataLength;
    const bool ping = length >= kMagicBytes + 1 && std::memcmp(data, kPingMagic, kMagicBytes) == 0;
    const bool pong = length >= kMagicBytes + kNetTimestampBytes && std::memcmp(data, kPongMagic, kMagicBytes) == 0;
    if (length == sizeof(kPunchMagic) && std::memcmp(data, kPunchMagic, sizeof(kPunchMagic)) == 0)
        return 1;
    if (!ping && !pong)
        return 0;
    if (ping)
    {
        // ping: magic, u8 only-when-accepting, u64 send time; the answer echoes the time.
        const bool onlyWhenAccepting = data[kMagicBytes] != 0;
        // A full host stays silent here, so the sender cannot tell it from one that is not there.
        if (onlyWhenAccepting && AcceptedCount() >= maxConnections)
            return 1;
        uint8_t answer[kMagicBytes + kNetTimestampBytes] = {};
        std::memcpy(answer, kPongMagic, kMagicBytes);
        // The answer was zeroed first, so a ping with a shortened time is echoed with zero bytes
        // at the end, and one with extra bytes is cut to the size of the time field.
        std::memcpy(answer + kMagicBytes, data + kMagicBytes + 1, std::min<size_t>(length - (kMagicBytes + 1), kNetTimestampBytes));
        ENetBuffer buffer{answer, sizeof(answer)};
        enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
        return 1;
    }
    uint8_t bytes[1 + kNetTimestampBytes] = {kNetIdPong};
    // The echoed time was read from this side's own clock when Ping sent it, so subtracting it
    // from the current NetKitGetTimeMs gives the round trip without any agreement between the two
    // clocks.
    std::memcpy(bytes + 1, data + kMagicBytes, kNetTimestampBytes);
    Queue(NewPacket(AddressOf(host->receivedAddress, 0xFFFF), NetGUID(), bytes, sizeof(bytes)));
    return 1;
}

// The server's half of the handshake. A hello passes four gates in order: it must be well formed
// and expected, its GUID must not be connected already, the password must match and a place must
// be free. The first failure decides the answer, so a client with a wrong password learns that
// even when the server is full.
void RakPeerInterface::Impl::OnHello(ENetPeer* peer, const uint8_t* data, size_t length)
{
    Connection& connection = connections[IndexOf(peer)];
    NetKitHandshake::Hello hello;
    if (connection.outgoing || connection.accepted || !NetKitHandshake::ReadHello(data, length, hello))
    {
        // A hello on a connection this side opened, a second hello, or one that cannot be read
        // ends the connection without an answer. This form of disconnect raises no ENet event, so
        // the record has to be cleared here.
        enet_peer_disconnect_now(peer, 0);
        connection = Connection();
        return;
    }
    for (size_t i = 0; i < connections.size(); ++i)
    {
        if (connections[i].inUse && connections[i].accepted && connections[i].guid.g == hello.guid)
        {
            Refuse(peer, kNetIdAlreadyConnected);
            return;
        }
    }
    if (hello.password != incomingPassword)
    {
        Refuse(peer, kNetIdInvalidPassword);
        return;
    }
    // The peer in question is not accepted yet and so not counted: with a maximum of 2 and two
    // accepted peers, 2 >= 2 refuses the third. It got this far only because ENet was given spare
    // slots.
    if (AcceptedCount() >= maxConnections)
    {
        Refuse(peer, kNetIdNoFreeIncomingConnections);
        return;
    }
    connection.accepted = true;
    connection.guid.g = hello.guid;
    // The welcome also tells the client the address and port it was seen under; the client stores
    // them as its external address.
    SendControl(peer, NetKitHandshake::WriteWelcome({guid.g, peer->address.host, peer->address.port}));
    QueueId(peer, kNetIdNewIncomingConnection, connection.guid);
}

void RakPeerInterface::Impl::OnControl(ENetPeer* peer, const uint8_t* data, size_t length)
{
    Connection& connection = connections[IndexOf(peer)];
    if (length == 0)
        return;
    NetKitHandshake::Welcome welcome;
    uint8_t refusal = 0;
    switch (data[0])
    {
    case NetKitHandshake::kHello:
        OnHello(peer, data, length);
        break;
    case NetKitHandshake::kWelcome:
        // A welcome counts only on a connection this side opened and only once; otherwise a peer
        // could get itself accepted without passing OnHello.
        if (!connection.outgoing || connection.accepted || !NetKitHandshake::ReadWelcome(data, length, welcome))
            return;
        connection.accepted = true;
        connection.guid.g = welcome.guid;
        connection.externalAddress.binaryAddress = welcome.seenHost;
        connection.externalAddress.port = welcome.seenPort;
        QueueId(peer, kNetIdConnectionRequestAccepted, connection.guid);
        break;
    case NetKitHandshake::kRefused:
        // Only the refusals the handshake knows; a server cannot make the client report anything else.
        if (connection.outgoing && !connection.accepted && NetKitHandshake::ReadRefused(data, length, refusal) &&
            (refusal == kNetIdAlreadyConnected || refusal == kNetIdNoFreeIncomingConnections ||
             refusal == kNetIdInvalidPassword))
        {
            // Remembered so that the disconnect following the refusal is not reported a second
            // time as a failed attempt.
            connection.refused = true;
            QueueId(peer, refusal, NetGUID());
        }
        break;
    default:
        break;
    }
}

// Called by ServiceOnce with mutex held. An ENet connect only means the transport is up; the
// connection becomes usable when OnHello or OnControl sets accepted. A disconnect is reported
// according to how far the connection had come.
void RakPeerInterface::Impl::OnEvent(ENetEvent& event)
{
    ENetPeer* peer = event.peer;
    const size_t index = IndexOf(peer);
    switch (event.type)
    {
    case ENET_EVENT_TYPE_CONNECT:
    {
        Connection& connection = connections[index];
        // On an outgoing connection this replaces the shorter or longer give-up time that Connect
        // set for the attempt. The 0 keeps ENet's default retry limit.
        enet_peer_timeout(peer, 0, kLostConnectionTimeoutMs, kLostConnectionTimeoutMs);
        // Connect marks its slot before any event can arrive for it, so a slot not in use here
        // belongs to a peer that called in.
        if (!connection.inUse)
        {
            connection = Connection();
            connection.inUse = true; // incoming: waits for the client's hello
        }
        else if (connection.outgoing)
        {
            NetKitHandshake::Hello hello;
            hello.guid = guid.g;
            hello.password = connection.password;
            SendControl(peer, NetKitHandshake::WriteHello(hello));
        }
        break;
    }
    case ENET_EVENT_TYPE_RECEIVE:
    {
        const Connection& connection = connections[index];
        // The control channel is examined before the accepted test, because the handshake has to
        // get through while accepted is still false.
        if (event.channelID == kControlChannel)
            OnControl(peer, event.packet->data, event.packet->dataLength);
        else if (connection.inUse && connection.accepted && event.packet->dataLength >= 1 &&
                 event.packet->data[0] == kNetIdNatConnectAt)
            OnNatConnectAt(event.packet->data, event.packet->dataLength);
        else if (connection.inUse && connection.accepted &&
                 !ClaimsKitNotification(event.packet->data, event.packet->dataLength))
            Queue(NewPacket(AddressOfPeer(peer), connection.guid, event.packet->data, event.packet->dataLength));
        // Data before the handshake is dropped: only an accepted peer reaches the layer.
        enet_packet_destroy(event.packet);
        // Everything queued above is a copy, so destroying ENet's packet does not affect it.
        break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
    {
        Connection& connection = connections[index];
        // An accepted connection ends as a goodbye or as a loss, depending on the disconnect data.
        // An outgoing one that never got through is a failed attempt, unless a refusal was already
        // queued. An incoming one that never finished the handshake ends without a packet, since
        // the layer never heard of it.
        if (connection.inUse && connection.accepted)
            QueueId(peer, event.data == kGracefulDisconnect ? kNetIdDisconnectionNotification : kNetIdConnectionLost,
                    connection.guid);
        else if (connection.inUse && connection.outgoing && !connection.refused)
            QueueId(peer, kNetIdConnectionAttemptFailed, NetGUID());
        // Cleared last, because the notification above still needs the GUID.
        connection = Connection();
        break;
    }
    default:
        break;
    }
}

void RakPeerInterface::Impl::ServiceOnce()
{
    Impl* previous = t_ServicingPeer;
    t_ServicingPeer = this;
    ENetEvent event;
    // A wait time of 0 makes this return at once when nothing is pending. The loop ends on 0 for
    // no event and also on a negative value for an error.
    while (enet_host_service(host, &event, 0) > 0)
        OnEvent(event);
    enet_host_flush(host);
    t_ServicingPeer = previous;
}

void RakPeerInterface::Impl::ServiceLoop()
{
    // Besides handling datagrams, each round lets ENet resend lost packets and notice time-outs.
    // The sleep time is therefore also the longest gap between such checks while no traffic
    // arrives.
    while (running.load())
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ServiceOnce();
        }
        // Checked again before waiting: a shut-down's wake-up may have been read by ServiceOnce.
        if (!running.load())
            break;
        // Wait for the next datagram without the lock, so sends from the main thread go out at once.
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        // The host is used here without the lock. That holds because Shutdown joins this thread
        // before it destroys the host. With a sleep time of 0 the loop never blocks and only
        // yields the processor.
        if (threadSleepMs > 0)
            enet_socket_wait(host->socket, &condition, static_cast<enet_uint32>(threadSleepMs));
        else
            sched_yield();
    }
}

// The service thread waits on its socket for up to its sleep time: a datagram to itself (the punch
// magic, which it swallows) ends the wait, so a shut-down does not wait it out.
void RakPeerInterface::Impl::WakeServiceThread()
{
    std::lock_guard<std::mutex> lock(mutex);
    // With no sleep time the loop does not block on its socket and sees the cleared flag on its
    // own.
    if (host == nullptr || threadSleepMs <= 0)
        return;
    ENetAddress self = host->address;
    // The any-address names no destination, so a host bound to every interface is reached through
    // loopback.
    if (self.host == ENET_HOST_ANY)
        enet_address_set_host_ip(&self, "127.0.0.1");
    ENetBuffer buffer{const_cast<uint8_t*>(kPunchMagic), sizeof(kPunchMagic)};
    enet_socket_send(host->socket, &self, &buffer, 1);
}

RakPeerInterface::RakPeerInterface() : m_Impl(std::make_unique<Impl>())
{
    m_Impl->owner = this;
    m_Impl->guid.g = RandomGuid();
}

RakPeerInterface::~RakPeerInterface()
{
    // Shutdown comes first so that no service thread is left when Impl goes away. Plugins are told
    // afterwards but not deleted: they belong to whoever attached them.
    Shutdown(0);
    for (PluginInterface* plugin : m_Impl->plugins)
        plugin->OnDetach();
}

bool RakPeerInterface::Startup(unsigned maxConnections, int threadSleepMs, const SocketDescriptor* socketDescriptors,
                               unsigned socketDescriptorCount, int /*threadPriority*/)
{
    Impl& impl = *m_Impl;
    // A second Startup on a running peer fails and leaves it as it is; Shutdown has to come in
    // between.
    if (impl.host != nullptr || socketDescriptors == nullptr || socketDescriptorCount == 0)
        return false;
    // The flag makes this instance count once among ENet's users, however many times Startup is
    // tried.
    if (!impl.enetAcquired)
    {
        if (!AcquireEnet())
            return false;
        impl.enetAcquired = true;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    // Only the first descriptor is bound. Port 0 lets the system choose one, which GetInternalID
    // can then report.
    address.port = socketDescriptors[0].port;
    if (socketDescriptors[0].hostAddress[0] != '\0' && enet_address_set_host_ip(&address, socketDescriptors[0].hostAddress) != 0)
        return false;
    // A maximum of 32 gives 36 slots. The maximum itself is enforced by OnHello, not by ENet, so
    // that peers beyond it can still be given a refusal.
    const size_t slots = static_cast<size_t>(maxConnections) + kSpareSlots;
    ENetHost* host = enet_host_create(&address, slots, kChannelCount, 0, 0);
    if (host == nullptr)
    {
        ReleaseEnet();
        impl.enetAcquired = false;
        return false;
    }
    // Set before the thread starts, so the first datagram already passes through the intercept.
    host->intercept = &InterceptDatagram;
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.host = host;
    impl.connections.assign(slots, Impl::Connection());
    impl.maxConnections = maxConnections;
    impl.threadSleepMs = threadSleepMs < 0 ? 0 : threadSleepMs;
    // Has to be true before the thread is created, or the loop could find it false and end at
    // once. The new thread then waits on mutex until this function returns.
    impl.running = true;
    impl.thread = std::thread([&impl] { impl.ServiceLoop(); });
    return true;
}

// Returns true when an attempt is under way, not when it has succeeded. The outcome comes later
// from Receive as a packet: accepted, refused with a reason, or failed.
bool RakPeerInterface::Connect(const char* host, uint16_t port, const char* password, int passwordLength,
                               unsigned /*socketIndex*/, unsigned sendConnectionAttemptCount,
                               unsigned timeBetweenSendConnectionAttemptsMs, uint32_t /*timeoutTime*/)
{
    Impl& impl = *m_Impl;
    NetAddress target;
    if (passwordLength < 0 || static_cast<unsigned>(passwordLength) > kMaximumPasswordLength ||
        (passwordLength > 0 && password == nullptr) || !NetAddress::FromHost(host, port, target))
        return false;
    // Taken only after the host name has been resolved, so a slow lookup does not hold up the
    // service thread.
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.host == nullptr)
        return false;
    if (ENetPeer* existing = impl.FindPeer(target, false))
    {
        // Connected or connecting already: said as a packet, as every other outcome.
        impl.QueueId(existing, kNetIdAlreadyConnected, impl.connections[impl.IndexOf(existing)].guid);
        return true;
    }
    ENetAddress address{};
    address.host = target.binaryAddress;
    address.port = target.port;
    ENetPeer* peer = enet_host_connect(impl.host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    const unsigned attempts = sendConnectionAttemptCount == 0 ? 1 : sendConnectionAttemptCount;
    // ENet spaces its own retries, so the caller's count and interval only determine the total
    // time: 12 attempts at 500 ms give up after 6000 ms. A zero in either counts as 1, because
    // ENet reads a time-out of 0 as "use the default".
    const uint32_t giveUpMs = attempts * (timeBetweenSendConnectionAttemptsMs == 0 ? 1 : timeBetweenSendConnectionAttemptsMs);
    enet_peer_timeout(peer, 0, giveUpMs, giveUpMs);
    Impl::Connection& connection = impl.connections[impl.IndexOf(peer)];
    connection = Impl::Connection();
    connection.inUse = true;
    connection.outgoing = true;
    // Held until the transport is up; OnEvent then puts it in the hello.
    connection.password.assign(password, password + passwordLength);
    // Sends the connect request now instead of at the service thread's next round.
    enet_host_flush(impl.host);
    return true;
}

void RakPeerInterface::Shutdown(unsigned blockDurationMs, uint8_t /*orderingChannel*/, PacketPriority /*priority*/)
{
    Impl& impl = *m_Impl;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        // Makes a repeated call harmless, such as the destructor's after an explicit Shutdown.
        if (impl.host == nullptr)
            return;
        // With time to block, the close waits for what was sent last to be acknowledged: a close
        // that overtook it would make the other side drop it unread. Only an accepted peer reads
        // what was sent; one still connecting has nothing to wait for and is closed at once.
        for (size_t i = 0; i < impl.host->peerCount; ++i)
            if (impl.connections[i].inUse)
            {
                if (blockDurationMs > 0 && impl.connections[i].accepted)
                    enet_peer_disconnect_later(&impl.host->peers[i], kGracefulDisconnect);
                else
                    enet_peer_disconnect(&impl.host->peers[i], kGracefulDisconnect);
            }
        enet_host_flush(impl.host);
    }
    // The service thread is still running during this wait, and it is what processes the
    // acknowledgements and clears the records. The wait ends early once no accepted connection is
    // left; with a duration of 0 it is skipped.
    const uint64_t until = NetKitGetTimeMs() + blockDurationMs;
    while (NetKitGetTimeMs() < until)
    {
        {
            std::lock_guard<std::mutex> lock(impl.mutex);
            if (std::none_of(impl.connections.begin(), impl.connections.end(),
                             [](const Impl::Connection& c) { return c.inUse && c.accepted; }))
                break;
        }
        NetKitSleepMs(1);
    }
    // Cleared before the wake-up is sent. The other way round, the thread could swallow the
    // datagram, still see the flag set and sleep its full time.
    impl.running = false;
    impl.WakeServiceThread();
    if (impl.thread.joinable())
        impl.thread.join();
    // The thread is gone, but callers on other threads may still be inside a method that uses the
    // host, so it is taken down under the lock.
    std::lock_guard<std::mutex> lock(impl.mutex);
    for (size_t i = 0; i < impl.host->peerCount; ++i)
        enet_peer_reset(&impl.host->peers[i]);
    enet_host_destroy(impl.host);
    impl.host = nullptr;
    impl.connections.clear();
    std::lock_guard<std::mutex> queueLock(impl.queueMutex);
    // Packets nobody has received yet are freed here. Those already handed out remain the caller's
    // to deallocate.
    for (Packet* packet : impl.incoming)
        DeallocatePacket(packet);
    impl.incoming.clear();
    if (impl.enetAcquired)
    {
        ReleaseEnet();
        impl.enetAcquired = false;
    }
}

bool RakPeerInterface::IsActive() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->host != nullptr;
}

void RakPeerInterface::CloseConnection(const NetAddress& target, bool sendDisconnectionNotification,
                                       uint8_t /*orderingChannel*/, PacketPriority /*priority*/)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    // Finds connections still in the handshake too, so an attempt can be cancelled by its address.
    ENetPeer* peer = impl.FindPeer(target, false);
    if (peer == nullptr)
        return;
    if (sendDisconnectionNotification)
    {
        enet_peer_disconnect(peer, kGracefulDisconnect);
        enet_host_flush(impl.host);
        return;
    }
    // A reset tells the other side nothing and raises no event, so the record is freed by hand.
    // The other side notices only when its own time-out runs out.
    enet_peer_reset(peer);
    impl.connections[impl.IndexOf(peer)] = Impl::Connection();
}

bool RakPeerInterface::IsConnected(const NetAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    // A connection still in the handshake does not count as connected.
    return m_Impl->FindPeer(address, true) != nullptr;
}

unsigned RakPeerInterface::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->AcceptedCount();
}

unsigned RakPeerInterface::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->maxConnections;
}

// Sets what later hellos must match byte for byte; peers already accepted are unaffected. A null
// pointer or negative length clears the password. One that is too long is cut here, whereas
// Connect rejects it.
void RakPeerInterface::SetIncomingPassword(const char* password, int passwordLength)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    size_t length = password == nullptr || passwordLength < 0 ? 0 : static_cast<size_t>(passwordLength);
    length = std::min<size_t>(length, kMaximumPasswordLength);
    m_Impl->incomingPassword.assign(password, password + length);
}

void RakPeerInterface::GetIncomingPassword(char* password, int* passwordLength) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (passwordLength == nullptr)
        return;
    // On entry *passwordLength is the room in the buffer, on return the number of bytes copied. A
    // stored password of 8 bytes and room for 5 give 5 bytes and the value 5. No terminator is
    // added.
    const size_t length = std::min<size_t>(m_Impl->incomingPassword.size(), *passwordLength < 0 ? 0 : *passwordLength);
    if (password != nullptr && length > 0)
        std::memcpy(password, m_Impl->incomingPassword.data(), length);
    *passwordLength = static_cast<int>(length);
}

void RakPeerInterface::SetOccasionalPing(bool doPing)
{
    m_Impl->occasionalPing = doPing; // ENet keeps its own pings on every connection either way
}

Packet* RakPeerInterface::ReceiveIgnoreRPC()
{
    Impl& impl = *m_Impl;
    // What is already queued is returned without touching the host at all.
    if (Packet* packet = impl.PopQueued())
        return packet;
    // Nothing waiting: serve the socket here as well when the host is free, so an answer that has
    // arrived need not wait for the service thread's next round.
    if (impl.mutex.try_lock())
    {
        if (impl.host != nullptr)
            impl.ServiceOnce();
        impl.mutex.unlock();
    }
    // Tried again whether or not the host could be serviced: if the lock was taken, the service
    // thread may have queued something in the meantime.
    return impl.PopQueued();
}

// Skips over RPC packets, running each one on the calling thread, until it finds a packet for the
// caller or the queue is empty. One call can therefore run several registered functions. The
// returned packet must go back through DeallocatePacket.
Packet* RakPeerInterface::Receive()
{
    while (Packet* packet = ReceiveIgnoreRPC())
    {
        const bool rpc = packet->length > 0 &&
                         (packet->data[0] == kNetIdRPC ||
                          (packet->data[0] == kNetIdTimestamp && packet->length > kNetTimestampedIdOffset &&
                           packet->data[kNetTimestampedIdOffset] == kNetIdRPC));
        if (!rpc)
            return packet;
        // Neither lock is held here, so the function called may itself send or close connections.
        // An RPC packet that is malformed or names an unknown function is dropped, since the
        // returned text is not used.
        HandleRPCPacket(packet->data, packet->length, packet->systemAddress);
        DeallocatePacket(packet);
    }
    return nullptr;
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

// Puts off the flush that Send otherwise does after every call, so that ENet can combine several
// small packets into fewer datagrams. It is a plain flag, not a counter: the first EndSendBatch
// closes the batch even if Begin was called twice. The service thread still flushes in its own
// rounds, so part of a batch may leave earlier.
void RakPeerInterface::BeginSendBatch()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->sendBatchOpen = true;
}

void RakPeerInterface::EndSendBatch()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->sendBatchOpen = false;
    if (m_Impl->host != nullptr)
        enet_host_flush(m_Impl->host);
}

bool RakPeerInterface::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability,
                            char orderingChannel, const NetAddress& target, bool broadcast)
{
    if (bitStream == nullptr)
        return false;
    return Send(bitStream->GetData(), bitStream->GetNumberOfBytesUsed(), priority, reliability, orderingChannel, target,
                broadcast);
}

// Picks the ENet channel and flag for the reliability, then offers the data to every accepted
// connection that matches target and broadcast. ENet makes its own copy, so the caller's buffer is
// free again on return. Empty data is rejected.
bool RakPeerInterface::Send(const uint8_t* data, size_t length, PacketPriority /*priority*/,
                            PacketReliability reliability, char /*orderingChannel*/, const NetAddress& target,
                            bool broadcast)
{
    Impl& impl = *m_Impl;
    if (data == nullptr || length == 0)
        return false;
    uint8_t channel = kUnreliableChannel;
    // The default of plain unreliable also catches any reliability not named below.
    enet_uint32 flags = ENET_PACKET_FLAG_UNSEQUENCED;
    if (reliability == UNRELIABLE_SEQUENCED)
        flags = 0;
    else if (reliability == RELIABLE)
    {
        channel = kReliableChannel;
        flags = ENET_PACKET_FLAG_RELIABLE;
    }
    else if (reliability == RELIABLE_ORDERED)
    {
        channel = kOrderedChannel;
        flags = ENET_PACKET_FLAG_RELIABLE;
    }
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.host == nullptr)
        return false;
    bool sent = false;
    for (size_t i = 0; i < impl.host->peerCount; ++i)
    {
        ENetPeer* peer = &impl.host->peers[i];
        if (!impl.connections[i].inUse || !impl.connections[i].accepted)
            continue;
        const bool isTarget = peer->address.host == target.binaryAddress && peer->address.port == target.port;
        // One comparison covers both modes. Without broadcast, all but the target are skipped;
        // with broadcast, only the target is skipped, so a server can relay a packet to everyone
        // except its sender.
        if (isTarget == broadcast)
            continue;
        ENetPacket* packet = enet_packet_create(data, length, flags);
        // On success ENet owns the packet and frees it; on failure it is still ours and must be
        // destroyed. Each peer gets a packet of its own, which keeps that rule simple.
        if (enet_peer_send(peer, channel, packet) != 0)
            enet_packet_destroy(packet);
        else
            sent = true;
    }
    if (!impl.sendBatchOpen)
        enet_host_flush(impl.host);
    // A broadcast succeeds even if nobody was there to receive it; a direct send fails when the
    // target is not an accepted connection.
    return sent || broadcast;
}

void RakPeerInterface::RegisterAsRemoteProcedureCall(const char* name, RPCFunction function, void* userData)
{
    // Registering a name again replaces its function and user data.
    if (name != nullptr && function != nullptr)
        m_Impl->rpcs[name] = Impl::RPCEntry{function, userData};
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* name)
{
    if (name != nullptr)
        m_Impl->rpcs.erase(name);
}

// RPC packet: [27, u64 ms,] 11, u8 name length, name, u32 parameter bit count, parameter bytes.
void RakPeerInterface::WriteRPCPacket(const char* name, const BitStream* parameters, const uint64_t* includedTimestamp,
                                      BitStream& out)
{
    if (includedTimestamp != nullptr)
    {
        out.Write(static_cast<uint8_t>(kNetIdTimestamp));
        out.Write(*includedTimestamp);
    }
    // The length travels in one byte, so a name is cut at 255 characters. The name must not be
    // null, which both RPC overloads check before they call this.
    const size_t nameLength = std::min<size_t>(std::strlen(name), 255);
    out.Write(static_cast<uint8_t>(kNetIdRPC));
    out.Write(static_cast<uint8_t>(nameLength));
    out.WriteBytes(name, nameLength);
    // Counted in bits because a bit stream need not end on a byte boundary. The bytes that follow
    // include the last, partly used one.
    const uint32_t bits = parameters != nullptr ? static_cast<uint32_t>(parameters->GetNumberOfBitsUsed()) : 0;
    out.Write(bits);
    if (parameters != nullptr)
        out.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const NetAddress& target,
                           bool broadcast, const uint64_t* includedTimestamp)
{
    if (name == nullptr)
        return false;
    BitStream packet;
    WriteRPCPacket(name, parameters, includedTimestamp, packet);
    return Send(&packet, priority, reliability, orderingChannel, target, broadcast);
}

bool RakPeerInterface::RPC(const char* name, const BitStream* parameters, PacketPriority priority,
                           PacketReliability reliability, char orderingChannel, const NetAddress& target,
                           bool broadcast, const uint64_t* includedTimestamp, const NetAddress& relayTarget)
{
    if (name == nullptr)
        return false;
    BitStream packet;
    packet.Write(static_cast<uint8_t>(kNetRelayHeaderId));
    // The address is sent with all its bits inverted, so the relay has to invert it again:
    // 0x0100007F goes out as 0xFEFFFF80. The port is sent as it is. This header comes before
    // everything else, even the optional timestamp.
    packet.Write(static_cast<uint32_t>(~relayTarget.binaryAddress));
    packet.Write(relayTarget.port);
    WriteRPCPacket(name, parameters, includedTimestamp, packet);
    return Send(&packet, priority, reliability, orderingChannel, target, broadcast);
}

// Returns null once the function has run, or a text saying why it did not. Every length is checked
// before use, because the data comes from the other side. As an example, an untimed call to "Foo"
// with 12 bits has the id at 0, the length 3 at 1, the name at 2 to 4, the bit count at 5 to 8 and
// the parameters from 9.
const char* RakPeerInterface::HandleRPCPacket(const uint8_t* data, size_t length, const NetAddress& sender)
{
    size_t offset = 0;
    uint64_t timestamp = 0;
    if (data == nullptr || length == 0)
        return "Empty RPC packet";
    if (data[0] == kNetIdTimestamp)
    {
        if (!ReadBytesAt(data, length, 1, timestamp))
            return "RPC packet too short for its timestamp";
        offset = kNetTimestampedIdOffset;
    }
    uint8_t id = 0;
    uint8_t nameLength = 0;
    if (!ReadBytesAt(data, length, offset, id) || id != kNetIdRPC)
        return "Not an RPC packet";
    // The successful read proves that length is at least offset + 2, so the subtraction after it
    // cannot wrap below zero.
    if (!ReadBytesAt(data, length, offset + 1, nameLength) || length - (offset + 2) < nameLength)
        return "RPC packet too short for its name";
    const std::string name(reinterpret_cast<const char*>(data + offset + 2), nameLength);
    offset += 2 + nameLength;
    uint32_t bits = 0;
    // Twelve bits need two bytes: with one left, 1 * 8 < 12 rejects the packet; with two, 16 < 12
    // is false and it passes.
    if (!ReadBytesAt(data, length, offset, bits) || (length - offset - sizeof(bits)) * 8 < bits)
        return "RPC packet too short for its parameters";
    offset += sizeof(bits);
    auto found = m_Impl->rpcs.find(name);
    if (found == m_Impl->rpcs.end())
        return "Unknown RPC name";
    RPCParameters parameters;
    // Points into the packet, which Receive frees right after the call, so the function must copy
    // whatever it wants to keep.
    parameters.input = data + offset;
    parameters.numberOfBitsOfData = bits;
    parameters.sender = sender;
    // Looked up now, not when the packet arrived. If the sender has disconnected since, the result
    // is a default NetGUID. This also takes mutex, so the caller must not hold it.
    parameters.senderGuid = GetGuidFromSystemAddress(sender);
    parameters.remoteTimestamp = timestamp;
    // Points at the key in the map and stays valid only while the name remains registered.
    parameters.functionName = found->first.c_str();
    parameters.recipient = this;
    parameters.userData = found->second.userData;
    found->second.function(&parameters);
    return nullptr;
}

// Sends a single datagram outside any connection and returns at once. An answer shows up in
// Receive as a pong packet; if either datagram is lost, nothing is reported. The host must be
// running, because its socket is used.
void RakPeerInterface::Ping(const char* host, uint16_t port, bool onlyReplyOnAcceptingConnections)
{
    NetAddress target;
    if (!NetAddress::FromHost(host, port, target))
        return;
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (m_Impl->host == nullptr)
        return;
    std::vector<uint8_t> ping(kPingMagic, kPingMagic + kMagicBytes);
    ping.push_back(onlyReplyOnAcceptingConnections ? 1 : 0);
    AppendBytes(ping, NetKitGetTimeMs());
    ENetAddress address{target.binaryAddress, target.port};
    ENetBuffer buffer{ping.data(), ping.size()};
    enet_socket_send(m_Impl->host->socket, &address, &buffer, 1);
}

NetAddress RakPeerInterface::GetInternalID() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (m_Impl->host == nullptr)
        return NetAddress::Unassigned();
    ENetAddress bound{};
    // Asked of the socket rather than taken from the Startup arguments, so a port chosen by the
    // system is reported correctly.
    if (enet_socket_get_address(m_Impl->host->socket, &bound) != 0)
        return NetAddress::Unassigned();
    // Bound to every interface: the loopback address names this peer on this machine.
    if (bound.host == ENET_HOST_ANY)
        enet_address_set_host_ip(&bound, "127.0.0.1");
    return AddressOf(bound, 0xFFFF);
}

// Returns the address a server reported in its welcome, so only connections this side opened can
// supply one. An unassigned target means any connection, and the first one with a known address is
// used.
NetAddress RakPeerInterface::GetExternalID(const NetAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (size_t i = 0; m_Impl->host != nullptr && i < m_Impl->host->peerCount; ++i)
    {
        const Impl::Connection& connection = m_Impl->connections[i];
        const ENetPeer& peer = m_Impl->host->peers[i];
        const bool matches = target.IsUnassigned() ||
                             (peer.address.host == target.binaryAddress && peer.address.port == target.port);
        if (connection.inUse && connection.accepted && matches && !connection.externalAddress.IsUnassigned())
            return connection.externalAddress;
    }
    return NetAddress::Unassigned();
}

NetGUID RakPeerInterface::GetMyGUID() const
{
    return m_Impl->guid;
}

NetGUID RakPeerInterface::GetGuidFromSystemAddress(const NetAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    const ENetPeer* peer = m_Impl->FindPeer(address, true);
    return peer != nullptr ? m_Impl->connections[m_Impl->IndexOf(peer)].guid : NetGUID();
}

NetAddress RakPeerInterface::GetSystemAddressFromIndex(unsigned index) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    // The index is the ENet slot number, the same one AddressOfPeer stores as systemIndex.
    // Accepted connections can have gaps between them, so a caller going through the indices has
    // to skip unassigned results.
    if (m_Impl->host == nullptr || index >= m_Impl->host->peerCount || !m_Impl->connections[index].accepted)
        return NetAddress::Unassigned();
    return m_Impl->AddressOfPeer(&m_Impl->host->peers[index]);
}

void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    // Attaching the same plugin twice is ignored, so it gets one OnAttach and later one OnDetach.
    if (plugin == nullptr || std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin) != m_Impl->plugins.end())
        return;
    m_Impl->plugins.push_back(plugin);
    plugin->OnAttach(this);
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    auto found = std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin);
    if (found == m_Impl->plugins.end())
        return;
    // Removed before OnDetach is called, so the destructor cannot notify it again.
    m_Impl->plugins.erase(found);
    plugin->OnDetach();
}

// The caller owns the result and gives it back through DestroyRakPeerInterface, whose delete also
// shuts the peer down.
RakPeerInterface* RakNetworkFactory::GetRakPeerInterface()
{
    return new RakPeerInterface();
}

void RakNetworkFactory::DestroyRakPeerInterface(RakPeerInterface* peer)
{
    delete peer;
}

// A steady clock, so deadlines and round trips survive changes to the system time. Its starting
// point is arbitrary, so values from two machines cannot be compared.
uint64_t NetKitGetTimeMs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void NetKitSleepMs(unsigned milliseconds)
{
    // Zero gives other threads a turn without a timed sleep.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
