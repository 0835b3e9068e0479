/*
 * Joins network managers to each other over real sockets and checks roles, player lists, view ID
 * batches and log lines on both ends. Nothing moves unless PumpUntil runs the managers' frames, so
 * an expectation about the far side follows a pumped wait. Some tests connect directly and cover
 * passwords, stray packets and repeated joins; the last two put TestRelay between client and
 * server, and it has to be served in the same loop. Counts of log lines serve as evidence, so
 * where a LogCapture starts decides which events it counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"

// Real handshakes on UDP loopback: a server manager and client managers in this process, each with
// its own game peer on a free port, pumped frame by frame with bounded waits.
namespace
{
// Milliseconds allowed for one wait; each PumpUntil call starts its own count.
constexpr unsigned kWaitMs = 3000;

// Port 0 will do where only binaryAddress is compared.
NetAddress Loopback(uint16_t port)
{
    NetAddress address;
    NetAddress::FromHost("127.0.0.1", port, address);
    return address;
}

// A relay of the tests speaking the proxy's side of messages 132-136: a server's init (136) gets a
// relay port; a client's init (132) becomes a relayed 131 for the server; a relay header (134) is
// unwrapped and delivered; a client that leaves is announced as a relayed 19.
class TestRelay
{
public:
    // Only a number reported to the server: the relay opens no socket on it, and the tests look
    // for it in GetRelayPort and in the log.
    static constexpr uint16_t kRelayPort = 4321;
    // Goes into the answer to the server and into the relayed join; the relay test expects two
    // version lines in the log.
    static constexpr uint32_t kProxyVersion = 3;

    TestRelay()
    {
        SocketDescriptor socket;
        // A failed start is only recorded, because gtest's ASSERT macros cannot be used in a
        // constructor. Tests check Started() before they use the address.
        m_Started = m_Peer.Startup(8, 1, &socket, 1);
    }
    ~TestRelay() { m_Peer.Shutdown(0); }
    bool Started() const { return m_Started; }
    NetAddress Address() const { return m_Peer.GetInternalID(); }

    void Serve()
    {
        // RPC packets too: the relay passes clients' calls on rather than running them.
        while (Packet* packet = m_Peer.ReceiveIgnoreRPC())
        {
            // Handle must copy whatever it wants to keep, since the packet goes back to the peer
            // right after it.
            Handle(*packet);
            m_Peer.DeallocatePacket(packet);
        }
    }

    // The latest client init, id byte included, kept so that a test can check its layout byte by
    // byte.
    std::vector<uint8_t> lastClientInit;

private:
    void SendBytes(const BitStream& stream, const NetAddress& target)
    {
        m_Peer.Send(&stream, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, false);
    }
    // Builds what the receiver sees as coming from another address: the id, the sender's inverted
    // IP, its port, and then whatever inner writes.
    void Relay(const NetAddress& from, const NetAddress& to, const std::function<void(BitStream&)>& inner)
    {
        BitStream out;
        out.Write(static_cast<uint8_t>(RelayedMessage));
        // The IP travels with all its bits flipped and the reader flips them back; sent plain, it
        // would name a different host.
        out.Write(static_cast<uint32_t>(~from.binaryAddress));
        out.Write(from.port);
        inner(out);
        SendBytes(out, to);
    }
    void Handle(const Packet& packet)
    {
        const uint8_t id = packet.data[0];
        if (id == ProxyServerInitMessage)
        {
            // The server's address is learned here, and relayed messages go to it. A client's init
            // handled earlier would have no target, so the tests wait for the relay port before
            // they connect the client.
            m_Server = packet.systemAddress;
            BitStream answer;
            answer.Write(static_cast<uint8_t>(ProxyServerInitMessage));
            answer.Write(kProxyVersion);
            answer.Write(kRelayPort);
            SendBytes(answer, m_Server);
        }
        else if (id == ProxiedClientInitMessage)
        {
            lastClientInit.assign(packet.data, packet.data + packet.length);
            // One client is remembered at a time. The RPC and disconnection branches below compare
            // the sender with it and ignore others.
            m_Client = packet.systemAddress;
            // A relayed join has the proxy version between its id and the closing int32; a direct
            // join goes without the version.
            Relay(m_Client, m_Server, [](BitStream& out) {
                out.Write(static_cast<uint8_t>(ClientInitMessage));
                out.Write(kProxyVersion);
                out.Write(int32_t{1});
            });
        }
        else if (id == RelayHeader && packet.length > kNetRelayHeaderBytes)
        {
            // A header with no payload does not get in here, so the length subtracted below leaves
            // at least 1 and cannot wrap.
            uint32_t inverted = 0;
            uint16_t port = 0;
            // The id takes byte 0 and the inverted IP bytes 1 to 4, so the port starts at 5. These
            // offsets are not aligned for their types, hence memcpy.
            std::memcpy(&inverted, packet.data + 1, sizeof(inverted));
            std::memcpy(&port, packet.data + 5, sizeof(port));
            NetAddress target;
            target.binaryAddress = ~inverted;
            target.port = port;
            m_Peer.Send(packet.data + kNetRelayHeaderBytes, packet.length - kNetRelayHeaderBytes, HIGH_PRIORITY,
                        RELIABLE_ORDERED, 0, target, false);
        }
        else if ((id == kNetIdRPC || id == kNetIdTimestamp) && packet.systemAddress == m_Client)
        {
            // A client's RPC, passed on to the server as a relayed message.
            Relay(m_Client, m_Server, [&](BitStream& out) { out.WriteBytes(packet.data, packet.length); });
        }
        else if (id == kNetIdDisconnectionNotification && packet.systemAddress == m_Client)
            Relay(m_Client, m_Server, [](BitStream& out) { out.Write(static_cast<uint8_t>(kNetIdDisconnectionNotification)); });
    }

    RakPeerInterface m_Peer;
    bool m_Started = false;
    NetAddress m_Server;
    NetAddress m_Client;
};

// Gives each test three fresh managers, none of them connected. A test starts the server first,
// then connects one or both clients to ServerPort().
class NetworkHandshakeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Server = NewObject<NetworkManager>();
        m_Client = NewObject<NetworkManager>();
        m_Second = NewObject<NetworkManager>();
        // The server sits in slot 13: its debug level drives every manager's logs.
        m_NetworkSlot.Set(m_Server);
        m_Server->SetDebugLevel(2);
    }
    void TearDown() override
    {
        // The slot is emptied before the managers are freed, so it never points at a dead one.
        m_NetworkSlot.Set(nullptr);
        for (NetworkManager* manager : {m_Second, m_Client, m_Server})
            DestroyAndFreeObject(manager);
    }

    // Runs frames of every manager (and the relay) until cond holds; false after kWaitMs.
    bool PumpUntil(const std::function<bool()>& cond, TestRelay* relay = nullptr)
    {
        const uint64_t until = NetKitGetTimeMs() + kWaitMs;
        while (!cond())
        {
            // The condition is tested before the clock, so one that already holds costs no frame,
            // and one met by the last frame still counts.
            if (NetKitGetTimeMs() >= until)
                return false;
            // The managers take turns on this thread, so a message sent in one pass may only be
            // read in a later one.
            for (NetworkManager* manager : {m_Server, m_Client, m_Second})
                manager->NetworkUpdate();
            // Served after the managers, so it can pick up what they have just sent. A wait on
            // proxied traffic without the relay argument would run into its time limit.
            if (relay != nullptr)
                relay->Serve();
            NetKitSleepMs(1);
        }
        return true;
    }
    // The tests start the server with port 0, so the real port is read back, and only after
    // InitializeServer.
    uint16_t ServerPort() const { return static_cast<uint16_t>(m_Server->GetLocalPort()); }

    NetworkManager* m_Server = nullptr;
    NetworkManager* m_Client = nullptr;
    NetworkManager* m_Second = nullptr;
    ManagerSlotScope m_NetworkSlot{kNetworkManagerSlot, nullptr};
};
} // namespace

TEST_F(NetworkHandshakeTest, ClientsConnectWithTheirBatchesAndDisconnect)
{
    LogCapture log;
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    m_Server->SetIncomingPassword("open sesame");
    EXPECT_EQ(m_Server->GetPeerType(), PeerServer);
    EXPECT_EQ(m_Server->GetPlayerID(), 0);
    // The table is indexed by batch and holds the owning player's ID: two zeros mean that batches
    // 0 and 1 belong to player 0.
    EXPECT_EQ(m_Server->GetViewIDAllocator().GetOwnerTable(), (std::vector<int>{0, 0})) << "the server's own batches";

    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), "open sesame"), 0);
    ASSERT_EQ(m_Second->Connect("127.0.0.1", ServerPort(), "open sesame"), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetPeerType() == PeerClient && m_Second->GetPeerType() == PeerClient; }));

    ASSERT_EQ(m_Server->GetPlayers().size(), 2u);
    const int clientID = m_Client->GetPlayerID();
    const int secondID = m_Second->GetPlayerID();
    // Both clients join during the same frames, so either may become player 1; only the sum 1 + 2
    // is certain.
    EXPECT_EQ(clientID + secondID, 3) << "players 1 and 2";
    EXPECT_EQ(m_Client->GetViewIDAllocator().GetOwnBatches().size(), 2u);
    // Two batches each for the server and two clients.
    EXPECT_EQ(m_Server->GetViewIDAllocator().GetOwnerTable().size(), 6u);
    const uint32_t firstBatch = m_Client->GetViewIDAllocator().GetOwnBatches()[0];
    // A view ID belongs to the batch found by dividing by the batch size of 50. If the client's
    // first batch is 2, the ID is 107, and 107 / 50 gives batch 2 again.
    EXPECT_EQ(m_Server->GetViewIDAllocator().GetOwner(NetworkViewID::Allocated(firstBatch * 50 + 7)), clientID);
    EXPECT_EQ(m_Client->GetViewIDAllocator().GetOwner(NetworkViewID::Allocated(firstBatch * 50 + 7)), clientID);
    // A client lists the server alone, as player 0, and not the other client.
    ASSERT_EQ(m_Client->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Client->GetPlayers()[0].playerID, 0);
    EXPECT_EQ(m_Client->GetSendGroupMask(), ~0u);
    EXPECT_EQ(m_Server->GetPlayerGUID(clientID), core::string(m_Client->GetLocalGUID()));
    EXPECT_EQ(m_Server->GetPlayerPort(clientID), m_Client->GetLocalPort());
    EXPECT_EQ(m_Client->GetExternalPort(), m_Client->GetLocalPort()) << "as the server sees it on loopback";
    EXPECT_EQ(log.CountContaining("Sent initalization to player"), 2u);
    EXPECT_EQ(log.CountContaining("New connection established"), 2u);

    // A client asks for one more batch with the built-in RPC and gets it from the server.
    ASSERT_TRUE(m_Client->GetPeer()->RPC("__RPCRequestViewIDBatch", nullptr, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                         m_Client->GetServerAddress(), false, nullptr));
    // The RPC was sent through the peer directly, so the test counts the request itself. No frame
    // runs in between, so the answer cannot be handled before it is counted.
    m_Client->GetViewIDAllocator().AddOutstandingRequest();
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ(m_Client->GetViewIDAllocator().GetOutstandingRequests(), 0u);
    // Batches 0 to 5 were given out in the joins, so the next one is 6.
    EXPECT_EQ(log.CountContaining("Sent batch 6 of size 50 to"), 1u);

    // One client leaves: the server drops it and frees its scope index.
    m_Client->Disconnect(200, true);
    // The side that leaves changes its state at once; the server needs frames to notice.
    EXPECT_EQ(m_Client->GetPeerType(), PeerDisconnected);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetPlayers().size() == 1; }));
    // The remaining record is now at index 0, whichever client joined first, so players are told
    // apart by ID and not by position.
    EXPECT_EQ(m_Server->GetPlayers()[0].playerID, secondID);
    EXPECT_EQ(log.CountContaining("A client has disconnected from this server. Player ID " + std::to_string(clientID)), 1u);

    // The server shuts down: the other client loses it.
    m_Server->Disconnect(200, true);
    ASSERT_TRUE(PumpUntil([&] { return m_Second->GetPeerType() == PeerDisconnected; }));
    EXPECT_TRUE(m_Second->GetPlayers().empty());
    EXPECT_EQ(log.CountContaining("The server has disconnected from the client. Most likely the server has shut down."), 1u);
}

TEST_F(NetworkHandshakeTest, AWrongPasswordIsRefusedAndChangesNoTable)
{
    LogCapture log;
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    m_Server->SetIncomingPassword("right");
    EXPECT_EQ(m_Server->GetIncomingPassword(), core::string("right"));
    // Connect returns 0 even with a wrong password: it only starts the attempt, and the refusal
    // arrives later as a message.
    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), "wrong"), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return log.CountContaining("The remote system is using a password and has refused our connection") == 1;
    }));
    EXPECT_EQ(m_Client->GetPeerType(), PeerDisconnected);
    EXPECT_TRUE(m_Server->GetPlayers().empty());
    EXPECT_TRUE(m_Client->GetPlayers().empty());
}

// Arbitrary bytes from a connected client and from the server: each is handled by its id or logged,
// and the player tables keep what the handshake gave them.
TEST_F(NetworkHandshakeTest, ArbitraryPacketsFromConnectedPeersNeverChangeThePlayerTables)
{
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetPeerType() == PeerClient; }));
    // Started after the join, so handshake lines stay out of the counts below.
    LogCapture log;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int i = 0; i < 256; ++i)
    {
        // Lengths run from 1 to 24, so bytes[0] exists in every packet. The first is 10 bytes
        // long, as 12345 % 24 is 9.
        std::vector<uint8_t> bytes(1 + (seed % 24));
        for (uint8_t& byte : bytes)
        {
            seed = seed * 1103515245u + 12345u;
            // The upper bits are taken because the low bits of such a generator repeat after a
            // short cycle.
            byte = static_cast<uint8_t>(seed >> 16);
        }
        // Every id once, the kit's notifications (19 disconnected, 14 accepted ...) and a second join
        // included.
        bytes[0] = static_cast<uint8_t>(i);
        m_Client->GetPeer()->Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Client->GetServerAddress(), false);
        // The client has reason to act on an accept message from its server, so that one id is
        // swapped on the way to the client. The packet sent to the server above keeps it.
        bytes[0] = bytes[0] == ClientAcceptedMessage ? 0xFD : bytes[0];
        // No frame runs inside this loop, so the server's first record stays in place while its
        // address is read.
        m_Server->GetPeer()->Send(bytes.data(), bytes.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Server->GetPlayers()[0].address, false);
    }
    // Both directions are reliable and ordered on one channel, so the line for id 255, the last
    // one sent, shows that the earlier packets have arrived. One line comes from each side, hence
    // 2.
    PumpUntil([&] { return log.CountContaining("Unhandled message 255") == 2; });
    EXPECT_EQ(m_Server->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Client->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Client->GetPeerType(), PeerClient);
    // 512 packets go out in all; ids that have a handler need not leave this line.
    EXPECT_GT(log.CountContaining("Unhandled message"), 200u);
    EXPECT_EQ(log.CountContaining("The server has disconnected from the client"), 0u) << "a 19 in data is no notification";
}

// A client already accepted sends its join message again: each copy is refused with a line, and no
// record, batch or player ID goes to it.
TEST_F(NetworkHandshakeTest, ASecondJoinFromAnAcceptedClientIsRefusedAndChangesNothing)
{
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetPeerType() == PeerClient; }));
    const int clientID = m_Client->GetPlayerID();
    // A copy, so it still holds the old owners when it is compared with the table after the
    // repeated joins.
    const std::vector<int> owners = m_Server->GetViewIDAllocator().GetOwnerTable();
    const size_t clientBatches = m_Client->GetViewIDAllocator().GetOwnBatches().size();
    LogCapture log;
    constexpr int kCopies = 5;
    for (int i = 0; i < kCopies; ++i)
    {
        // Laid out as a direct join: the id and an int32 of 1, with no password or version.
        BitStream join;
        join.Write(static_cast<uint8_t>(ClientInitMessage));
        join.Write(int32_t{1});
        m_Client->GetPeer()->Send(&join, HIGH_PRIORITY, RELIABLE_ORDERED, 0, m_Client->GetServerAddress(), false);
    }
    // The refusal names the sender's address, which on loopback carries the client's own local
    // port.
    const std::string refused = "A second join message from 127.0.0.1:" + std::to_string(m_Client->GetLocalPort()) +
                                ", already player " + std::to_string(clientID) + ", is refused";
    EXPECT_TRUE(PumpUntil([&] { return log.CountContaining(refused) == kCopies; }));
    // Anything the server would have sent back has had its time.
    const uint64_t settled = NetKitGetTimeMs() + 300;
    // The condition is the clock alone: frames go on for 300 ms, well inside the 3000 ms limit, so
    // a late reply would show in the checks below.
    PumpUntil([&] { return NetKitGetTimeMs() >= settled; });
    ASSERT_EQ(m_Server->GetPlayers().size(), 1u);
    EXPECT_EQ(m_Server->GetPlayers()[0].playerID, clientID);
    EXPECT_EQ(m_Server->GetViewIDAllocator().GetOwnerTable(), owners) << "no batch allocated";
    // The first join was logged before the capture began, so a single line here could only come
    // from a repeated join.
    EXPECT_EQ(log.CountContaining("Sent initalization to player"), 0u);
    EXPECT_EQ(m_Client->GetPlayerID(), clientID);
    EXPECT_EQ(m_Client->GetViewIDAllocator().GetOwnBatches().size(), clientBatches);
    EXPECT_EQ(m_Client->GetPeerType(), PeerClient);

    // The next client still gets the next player ID.
    ASSERT_EQ(m_Second->Connect("127.0.0.1", ServerPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Second->GetPeerType() == PeerClient; }));
    // A repeated join that used up an ID would leave a gap: with the first client as player 1,
    // this one must be 2.
    EXPECT_EQ(m_Second->GetPlayerID(), clientID + 1);
    EXPECT_EQ(m_Server->GetPlayers().size(), 2u);
}

TEST_F(NetworkHandshakeTest, AClientReachesTheServerThroughTheRelay)
{
    TestRelay relay;
    ASSERT_TRUE(relay.Started());
    LogCapture log;
    // The proxy is set before InitializeServer, so the server already knows it when it starts and
    // can ask it for a relay port.
    m_Server->SetUseProxy(true);
    m_Server->SetProxyAddress(relay.Address());
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    // The port comes as the relay's answer, so the relay has to be served during this wait.
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRelayPort() == TestRelay::kRelayPort; }, &relay));
    EXPECT_EQ(log.CountContaining("Successfully initialized relay service from proxy server. Using port 4321."), 1u);
    EXPECT_EQ(m_Server->GetPlayerPort(NetworkManager::kProxyServerPlayerIndex), 4321);

    m_Client->SetUseProxy(true);
    m_Client->SetProxyAddress(relay.Address());
    // Host and port still name the game server. They travel inside the client's init, while the
    // connection itself goes to the relay.
    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetPeerType() == PeerClient; }, &relay));
    EXPECT_EQ(m_Client->GetServerAddress(), relay.Address()) << "a proxied client talks to the proxy";
    ASSERT_EQ(m_Server->GetPlayers().size(), 1u);
    const PlayerRecord& record = m_Server->GetPlayers()[0];
    EXPECT_TRUE(record.relayed);
    // The record holds the client's own address as given in the relayed header, not the relay's.
    EXPECT_EQ(record.address.port, m_Client->GetLocalPort());
    EXPECT_EQ(log.CountContaining("Registering new proxied client"), 1u);
    EXPECT_EQ(log.CountContaining("Proxy version 3"), 2u);

    // The client's init: version, inverted server IP, port, no password (one 0 bit, no length), no NAT.
    const std::vector<uint8_t>& init = relay.lastClientInit;
    // The id, version, inverted IP and port take 1 + 4 + 4 + 2 bytes. Two flag bits and a 32-bit
    // tail make 34 bits, which round up to the last 5.
    ASSERT_EQ(init.size(), 1u + 4 + 4 + 2 + 5);
    uint32_t inverted = 0;
    // The inverted IP follows the id and the version, at 1 + 4 = 5.
    std::memcpy(&inverted, init.data() + 5, sizeof(inverted));
    EXPECT_EQ(~inverted, Loopback(0).binaryAddress);
    BitStream bits(init.data(), init.size());
    // Skips the whole-byte fields, 1 + 4 + 4 + 2.
    bits.IgnoreBytes(11);
    bool hasPassword = true;
    bool useNat = true;
    int32_t tail = 0;
    // The reads run left to right and must keep this order: the tail starts two bits into byte 11,
    // so it cannot be copied out with memcpy.
    EXPECT_TRUE(bits.ReadBit(hasPassword) && bits.ReadBit(useNat) && bits.Read(tail));
    EXPECT_FALSE(hasPassword);
    EXPECT_FALSE(useNat);
    EXPECT_EQ(tail, 1);

    // The client leaves; the relay says so and the server drops the proxied record.
    m_Client->Disconnect(200, true);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetPlayers().empty(); }, &relay));
    EXPECT_EQ(log.CountContaining("A proxied client has disconnected from this server."), 1u);
}

// Script RPCs both ways between a server and a client that reach each other only through the relay.
TEST_F(NetworkHandshakeTest, RPCsTravelBothWaysThroughTheRelay)
{
    TestRelay relay;
    ASSERT_TRUE(relay.Started());
    m_Server->SetUseProxy(true);
    m_Server->SetProxyAddress(relay.Address());
    ASSERT_EQ(m_Server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Server->GetRelayPort() == TestRelay::kRelayPort; }, &relay));
    m_Client->SetUseProxy(true);
    m_Client->SetProxyAddress(relay.Address());
    ASSERT_EQ(m_Client->Connect("127.0.0.1", ServerPort(), ""), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Client->GetPeerType() == PeerClient; }, &relay));

    // Each manager's view is made while it sits in slot 13, so that it lands in its lists.
    std::vector<std::pair<NetworkManager*, GameObject*>> objects;
    auto makeView = [&](NetworkManager* manager, const char* name) {
        m_NetworkSlot.Set(manager);
        GameObject* object = CreateGameObject(name, {"Transform"});
        auto* view = static_cast<NetworkView*>(AddComponentByName(object, "NetworkView", nullptr));
        // Both ends use the same scene ID; that is how a call or state sent from one view finds
        // its counterpart on the other peer.
        view->SetViewID(NetworkViewID::Scene(0, 1));
        manager->RegisterRPC("Poke");
        objects.emplace_back(manager, object);
        return view;
    };
    NetworkView* onServer = makeView(m_Server, "cube@server");
    NetworkView* onClient = makeView(m_Client, "cube@client");
    LogCapture log;
    // A view works with the manager in the slot, so the caller's manager is put there before each
    // call.
    m_NetworkSlot.Set(m_Server);
    ASSERT_TRUE(onServer->RPC("Poke", RPCModeOthers, nullptr));
    m_NetworkSlot.Set(m_Client);
    ASSERT_TRUE(onClient->RPC("Poke", RPCModeServer, nullptr));
    // Arrival is read from the log, where each line names the object that got the call: the
    // server's call shows up on the client's cube and the client's on the server's.
    ASSERT_TRUE(PumpUntil([&] {
        return log.CountContaining("attached to'cube@client'") == 1 && log.CountContaining("attached to'cube@server'") == 1;
    }, &relay));

    // The server's state reaches the proxied client behind a relay header.
    onServer->SetObserved(objects[0].second->FindTransform());
    onClient->SetObserved(objects[1].second->FindTransform());
    // Only the server's transform is moved, so the client's can reach this position only through
    // synchronised state.
    objects[0].second->FindTransform()->SetLocalPosition(Vector3f(3, 4, 5));
    m_NetworkSlot.Set(m_Server);
    ASSERT_TRUE(PumpUntil([&] { return objects[1].second->FindTransform()->GetLocalPosition() == Vector3f(3, 4, 5); }, &relay));
    EXPECT_EQ(log.CountContaining("Failed to send relayed"), 0u);
    for (auto& [manager, object] : objects)
    {
        // Each object is destroyed with its own manager in the slot, so its view leaves the lists
        // it was entered in.
        m_NetworkSlot.Set(manager);
        DestroyObjectChecked(object, true);
    }
    m_NetworkSlot.Set(m_Server);
}
