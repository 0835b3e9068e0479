/*
 * Exercises the networking kit end to end with real UDP sockets on loopback: handshake, refusals,
 * sends, remote calls, pings, shut-down and junk input. Tests that need a connection follow one
 * path: the client calls ConnectTo, waits for the accepted packet, then the server waits for the
 * incoming one. Those two packets supply the addresses and GUIDs for later steps. LoopbackPeer
 * keeps the packets its WaitForId receives until it is destroyed, so the pointers held by a test
 * stay usable to its end. Remote calls are observed through a log that the handler fills while the
 * server is polled.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Tests/Platform/NetKit/NetKitTestSupport.h"

// Two kit peers on loopback, each on a free port; every wait is bounded.
namespace
{
// Holds copies instead of pointers into the call, because the test looks at the log after the
// handler has returned.
struct RPCLog
{
    std::string name;
    std::vector<uint8_t> parameters;
    uint32_t bits = 0;
    uint64_t timestamp = 0;
    NetAddress sender;
};

// Runs inside the server's Receive. The userData pointer must be the RPCLog given at registration,
// since the cast has no check.
void RecordRPC(RPCParameters* parameters)
{
    RPCLog& log = *static_cast<RPCLog*>(parameters->userData);
    log.name = parameters->functionName;
    log.bits = parameters->numberOfBitsOfData;
    // The length comes in bits and is rounded up to whole bytes: 3 bits give (3 + 7) / 8 = 1 byte,
    // 9 bits would give 2.
    log.parameters.assign(parameters->input, parameters->input + (parameters->numberOfBitsOfData + 7) / 8);
    log.timestamp = parameters->remoteTimestamp;
    log.sender = parameters->sender;
}
} // namespace

TEST(NetKitPeer, HandshakeAcceptsWithTheRightPasswordAndBothSidesKnowEachOther)
{
    LoopbackPeer server;
    LoopbackPeer client;
    ASSERT_TRUE(server.Started() && client.Started());
    // The password has to be in place before the client asks to connect. Its length, 6, leaves out
    // the terminating zero.
    server.Peer().SetIncomingPassword("secret", 6);
    ASSERT_TRUE(client.ConnectTo(server, "secret"));

    Packet* accepted = client.WaitForId(kNetIdConnectionRequestAccepted);
    ASSERT_NE(accepted, nullptr);
    Packet* incoming = server.WaitForId(kNetIdNewIncomingConnection);
    ASSERT_NE(incoming, nullptr);
    EXPECT_EQ(accepted->systemAddress.port, server.Port());
    EXPECT_EQ(accepted->guid, server.Peer().GetMyGUID());
    EXPECT_EQ(incoming->guid, client.Peer().GetMyGUID());
    EXPECT_EQ(server.Peer().NumberOfConnections(), 1u);
    // The address in the accepted packet is the client's key for this connection; the server's key
    // is the one in its incoming packet.
    EXPECT_TRUE(client.Peer().IsConnected(accepted->systemAddress));
    EXPECT_EQ(server.Peer().GetGuidFromSystemAddress(incoming->systemAddress), client.Peer().GetMyGUID());
    EXPECT_EQ(client.Peer().GetExternalID(NetAddress::Unassigned()).port, client.Port())
        << "the server tells the client how it sees it";
}

// Refusals arrive as the kit's ids; the refused client is not counted.
TEST(NetKitPeer, RefusalsCarryTheirIds)
{
    {
        LoopbackPeer server;
        LoopbackPeer client;
        server.Peer().SetIncomingPassword("secret", 6);
        ASSERT_TRUE(client.ConnectTo(server, "wrong"));
        EXPECT_NE(client.WaitForId(kNetIdInvalidPassword), nullptr);
        EXPECT_EQ(server.Peer().NumberOfConnections(), 0u);
        // Proving that nothing arrives uses up the whole timeout, so this wait is cut to 100 ms
        // instead of the default 3000.
        EXPECT_EQ(client.WaitForId(kNetIdConnectionRequestAccepted, false, 100), nullptr);
    }
    {
        // Room for a single connection: the first client takes it, which leaves the second to be
        // refused.
        LoopbackPeer server(1);
        LoopbackPeer first;
        LoopbackPeer second;
        ASSERT_TRUE(first.ConnectTo(server));
        ASSERT_NE(first.WaitForId(kNetIdConnectionRequestAccepted), nullptr);
        ASSERT_TRUE(second.ConnectTo(server));
        EXPECT_NE(second.WaitForId(kNetIdNoFreeIncomingConnections), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return server.Peer().NumberOfConnections() == 1; }));
        // Asking again for a connection it holds is answered at once.
        ASSERT_TRUE(first.ConnectTo(server));
        EXPECT_NE(first.WaitForId(kNetIdAlreadyConnected), nullptr);
    }
    {
        LoopbackPeer client;
        LoopbackPeer silent; // started, then gone: nobody answers on its port
        // The port is noted while the peer still runs, so the attempt below goes to an address
        // that was real a moment ago.
        const uint16_t port = silent.Port();
        silent.Peer().Shutdown(0);
        // Three attempts 50 ms apart give up after roughly 150 ms, far inside the 3000 ms that
        // WaitForId allows.
        ASSERT_TRUE(client.Peer().Connect("127.0.0.1", port, "", 0, 0, 3, 50));
        EXPECT_NE(client.WaitForId(kNetIdConnectionAttemptFailed), nullptr) << "three attempts 50 ms apart";
    }
    LoopbackPeer peer;
    EXPECT_FALSE(peer.Peer().Connect("127.0.0.1", 1, std::string(256, 'p').c_str(), 256)) << "password over 255 bytes";
    EXPECT_FALSE(peer.Peer().Connect("no such host.invalid", 1, "", 0));
}

TEST(NetKitPeer, EveryReliabilityDeliversAndTimestampsLeadThePacket)
{
    LoopbackPeer server;
    LoopbackPeer client;
    ASSERT_TRUE(client.ConnectTo(server));
    Packet* accepted = client.WaitForId(kNetIdConnectionRequestAccepted);
    ASSERT_NE(accepted, nullptr);
    const NetAddress serverAddress = accepted->systemAddress;
    // Waiting for the server's side too takes the connection packet out of its queue before the
    // messages are sent.
    ASSERT_NE(server.WaitForId(kNetIdNewIncomingConnection), nullptr);

    for (PacketReliability reliability : {UNRELIABLE_SEQUENCED, RELIABLE, RELIABLE_ORDERED})
    {
        // Each reliability gets an id of its own, 200 plus its enum value, so WaitForId cannot
        // mistake a packet of an earlier round for this one.
        const uint8_t id = static_cast<uint8_t>(200 + reliability);
        BitStream message;
        message.Write(id);
        message.Write(uint32_t{0xCAFE0000u + reliability});
        ASSERT_TRUE(client.Peer().Send(&message, HIGH_PRIORITY, reliability, 0, serverAddress, false));
        Packet* packet = server.WaitForId(id);
        ASSERT_NE(packet, nullptr) << reliability;
        // One id byte and a four-byte integer make 5 bytes, or 40 bits; nothing of the kit's own
        // framing may show in the packet.
        ASSERT_EQ(packet->length, 5u);
        EXPECT_EQ(packet->bitSize, 40u);
        uint32_t value = 0;
        // The integer starts at byte 1, which need not be aligned for a uint32_t, so it is copied
        // out instead of read through a cast pointer.
        std::memcpy(&value, packet->data + 1, sizeof(value));
        EXPECT_EQ(value, 0xCAFE0000u + reliability);
        EXPECT_EQ(packet->guid, client.Peer().GetMyGUID());
    }
    NetAddress stranger;
    NetAddress::FromHost("127.0.0.1", 9, stranger);
    const uint8_t byte = 200;
    EXPECT_FALSE(client.Peer().Send(&byte, 1, HIGH_PRIORITY, RELIABLE, 0, stranger, false)) << "not connected";
    EXPECT_FALSE(client.Peer().Send(&byte, 0, HIGH_PRIORITY, RELIABLE, 0, serverAddress, false)) << "nothing to send";
}

TEST(NetKitPeer, RPCsRunByNameWithTheirBitsAndTimestamp)
{
    LoopbackPeer server;
    LoopbackPeer client;
    RPCLog log;
    // Registered before the client connects, so the name is known by the time the first call can
    // arrive.
    server.Peer().RegisterAsRemoteProcedureCall("Jump", &RecordRPC, &log);
    ASSERT_TRUE(client.ConnectTo(server));
    Packet* accepted = client.WaitForId(kNetIdConnectionRequestAccepted);
    ASSERT_NE(accepted, nullptr);
    ASSERT_NE(server.WaitForId(kNetIdNewIncomingConnection), nullptr);

    BitStream parameters;
    // Three bits do not fill a byte. The log must report 3 bits, not 8, which shows that the exact
    // bit count travels with the call.
    parameters.WriteUInt(5, 3);
    const uint64_t stamp = 123456789;
    ASSERT_TRUE(client.Peer().RPC("Jump", &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, accepted->systemAddress, false, &stamp));
    // Receive runs it; the packet never reaches the caller.
    EXPECT_TRUE(WaitUntil([&] {
        // Receive has to be polled for the handler to run. Other packets it hands out are given
        // back here, because no LoopbackPeer log holds them.
        if (Packet* packet = server.Peer().Receive())
            server.Peer().DeallocatePacket(packet);
        return log.name == "Jump";
    }));
    EXPECT_EQ(log.bits, 3u);
    EXPECT_EQ(log.timestamp, stamp);
    EXPECT_EQ(log.sender.port, client.Port());
    BitStream read(log.parameters.data(), log.parameters.size());
    uint32_t value = 0;
    EXPECT_TRUE(read.ReadUInt(value, 3));
    EXPECT_EQ(value, 5u);

    // Left to the caller, the packet shows the timestamp first and the RPC id at byte 9.
    ASSERT_TRUE(client.Peer().RPC("Jump", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0, accepted->systemAddress, false, &stamp));
    // WaitForId takes the ReceiveIgnoreRPC path by default, so the call comes out as a packet.
    // Because a stamp was given, its first byte is the timestamp id, not the RPC id.
    Packet* rpc = server.WaitForId(kNetIdTimestamp);
    ASSERT_NE(rpc, nullptr);
    ASSERT_GT(rpc->length, kNetTimestampedIdOffset);
    EXPECT_EQ(rpc->data[kNetTimestampedIdOffset], kNetIdRPC);
    // A null answer means that the call ran; the failures below answer something other than null.
    EXPECT_EQ(server.Peer().HandleRPCPacket(rpc->data, rpc->length, rpc->systemAddress), nullptr);
    // Tries each shorter length from 0 up to one byte less than the whole packet.
    for (uint32_t cut = 0; cut < rpc->length; ++cut)
        EXPECT_NE(server.Peer().HandleRPCPacket(rpc->data, cut, rpc->systemAddress), nullptr) << cut;
    BitStream unknown;
    // Built without a stamp or parameters, so the unregistered name is what makes the handler
    // lookup fail.
    RakPeerInterface::WriteRPCPacket("Nobody", nullptr, nullptr, unknown);
    EXPECT_NE(server.Peer().HandleRPCPacket(unknown.GetData(), unknown.GetNumberOfBytesUsed(), rpc->systemAddress), nullptr);
}

TEST(NetKitPeer, ClosingWithNotificationSaysDisconnectedAndShutdownEndsEverything)
{
    LoopbackPeer server;
    LoopbackPeer client;
    ASSERT_TRUE(client.ConnectTo(server));
    ASSERT_NE(client.WaitForId(kNetIdConnectionRequestAccepted), nullptr);
    Packet* incoming = server.WaitForId(kNetIdNewIncomingConnection);
    ASSERT_NE(incoming, nullptr);

    // Allows up to 500 ms for the notification to get out before the peer stops. The server must
    // then report the closing and drop its count to 0.
    client.Peer().Shutdown(500);
    EXPECT_FALSE(client.Peer().IsActive());
    Packet* gone = server.WaitForId(kNetIdDisconnectionNotification);
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->systemAddress, incoming->systemAddress);
    EXPECT_EQ(server.Peer().NumberOfConnections(), 0u);
    // A peer starts again after a shut-down.
    SocketDescriptor socket;
    // The first Startup succeeds because the peer was shut down; the second must fail because the
    // peer is running again. LoopbackPeer's destructor shuts it down once more.
    EXPECT_TRUE(client.Peer().Startup(1, 1, &socket, 1));
    EXPECT_FALSE(client.Peer().Startup(1, 1, &socket, 1)) << "started already";
}

// Neither a connection attempt nobody answers nor the service thread's wait on its socket holds a
// shut-down up: it waits only for accepted peers to take what was sent.
TEST(NetKitPeer, ShutdownWaitsNeitherForAnUnansweredAttemptNorForTheServiceThreadsSleep)
{
    struct Case
    {
        const char* name;
        int threadSleepMs;
        bool connecting; // to a port nobody answers on
        unsigned blockMs;
    };
    const Case cases[] = {
        {"an attempt in flight, 2 s to block", 1, true, 2000},
        {"a service thread sleeping 2 s on its socket", 2000, false, 0},
    };
    for (const Case& c : cases)
    {
        LoopbackPeer silent;
        const uint16_t port = silent.Port();
        silent.Peer().Shutdown(0);
        RakPeerInterface peer;
        SocketDescriptor socket;
        ASSERT_TRUE(peer.Startup(1, c.threadSleepMs, &socket, 1)) << c.name;
        if (c.connecting)
        {
            ASSERT_TRUE(peer.Connect("127.0.0.1", port, "", 0)) << c.name;
        }
        NetKitSleepMs(20); // the service thread is in its wait
        const uint64_t start = NetKitGetTimeMs();
        peer.Shutdown(c.blockMs);
        // Both cases have a 2000 ms wait that must not be sat through. A limit of 1000 ms catches
        // either one and still leaves slack for a busy machine.
        EXPECT_LT(NetKitGetTimeMs() - start, 1000u) << c.name;
        EXPECT_FALSE(peer.IsActive()) << c.name;
    }
}

TEST(NetKitPeer, UnconnectedPingsAreAnsweredWithPongs)
{
    LoopbackPeer server(1);
    LoopbackPeer client;
    // The client never connects, so the pong shows that a ping needs no connection.
    client.Peer().Ping("127.0.0.1", server.Port(), false);
    Packet* pong = client.WaitForId(kNetIdPong);
    ASSERT_NE(pong, nullptr);
    EXPECT_EQ(pong->length, 1u + kNetTimestampBytes);
    EXPECT_EQ(pong->systemAddress.port, server.Port());
}

// Datagrams of arbitrary bytes from a stranger reach nobody, and the peer still takes connections.
TEST(NetKitPeer, JunkDatagramsFromAStrangerAreIgnored)
{
    LoopbackPeer server;
    // A plain UDP socket bypasses the kit, so the server sees bytes that no peer framed.
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sender, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(server.Port());
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    uint32_t seed = 99;
    for (int i = 0; i < 300; ++i)
    {
        uint8_t bytes[64];
        // Lengths run from 1 to 64 and follow the seed: the first is 1 + 99 % 64 = 36.
        const size_t length = 1 + seed % sizeof(bytes);
        for (uint8_t& byte : bytes)
        {
            // Unsigned arithmetic wraps, and the seed starts from a constant, so each run sends
            // the same 300 datagrams. The top byte is used because the low bits of such a
            // generator repeat quickly.
            seed = seed * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(seed >> 24);
        }
        // 100 of the 300 datagrams get this prefix. The buffer has 64 bytes, so the copy fits even
        // when fewer than 8 of them are sent.
        if (i % 3 == 0)
            std::memcpy(bytes, "\xFFTvxPong", 8); // a pong nobody asked for, too short or not
        sendto(sender, bytes, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    }
    close(sender);

    LoopbackPeer client;
    ASSERT_TRUE(client.ConnectTo(server));
    EXPECT_NE(client.WaitForId(kNetIdConnectionRequestAccepted), nullptr);
    EXPECT_NE(server.WaitForId(kNetIdNewIncomingConnection), nullptr);
    // Pongs are tolerated since a forged one of sufficient length may be passed on. An empty
    // packet would be listed as 0 and is not excused by this check.
    for (uint8_t id : server.Ids())
        EXPECT_TRUE(id == kNetIdNewIncomingConnection || id == kNetIdPong) << int(id);
    EXPECT_EQ(server.Peer().NumberOfConnections(), 1u);
}
