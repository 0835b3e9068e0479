/*
 * Sends RPCs between several managers in one process and checks who runs them, what the server
 * buffers and what it refuses. Connect brings up the server and its clients, MakeView gives a peer
 * its copy of a view, and Select makes a peer current before it acts. PumpUntil and PumpFor then
 * move the packets, so a result can be read only after pumping. All peers write to the same log,
 * which is why object names carry the peer's number. The header test at the top needs no peers and
 * works on a bit stream alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Multiplayer/LoopbackPeers.h"

// RPCs between a server and clients on loopback. The views' game objects carry no scripts, so a call
// that reaches a peer shows as that peer's "does not exist in any script attached to'<object>'" error:
// the tests count those per peer.
namespace
{
// Each peer makes its copy of the view under this same ID, which is how a call sent by one peer
// finds its counterpart on another.
const NetworkViewID kCubeID = NetworkViewID::Scene(0, 1);
const char* kCall = "Poke";

class NetworkRPCTest : public LoopbackPeers
{
protected:
    void SetUp() override
    {
        LoopbackPeers::SetUp();
        // The name is registered with each manager before any test connects, so both senders and
        // receivers know the call.
        for (NetworkManager* manager : m_Peers)
            manager->RegisterRPC(kCall);
    }
    size_t RunsOn(const LogCapture& log, int peer) const
    {
        // The number after the @ is the peer's index, so 'cube@2' in the shared log means that the
        // call ran on client 2.
        return log.CountContaining("does not exist in any script attached to'cube@" + std::to_string(peer) + "'");
    }
    std::vector<size_t> Runs(const LogCapture& log) const { return {RunsOn(log, 0), RunsOn(log, 1), RunsOn(log, 2)}; }
};

TEST(RPCHeaderTest, TargetModeCarriesTheForwardFlagAndPlayerOnlyWhenForwarded)
{
    struct Case
    {
        int mode;
        bool forward;
        size_t bits; // 16-bit compact ID, 3 mode bits, then the forward parts
    };
    // The ID and the mode take 16 + 3 = 19 bits. Target mode adds one forward bit, making 20, and
    // a forwarded call adds a 32-bit player, making 52. The buffered flag fits in the mode bits
    // and costs nothing extra.
    for (const Case& c : {Case{RPCModeServer, false, 19}, Case{RPCModeOthers | RPCModeBuffered, false, 19},
                          Case{RPCModeTarget, false, 20}, Case{RPCModeTarget, true, 52}})
    {
        RPCHeader header;
        header.viewID = kCubeID;
        header.mode = c.mode;
        header.forward = c.forward;
        // The player is set in each row, even where it is not written, so reading back -1 shows
        // that it was left out of the stream.
        header.targetPlayer = 7;
        BitStream stream;
        ASSERT_TRUE(header.Write(stream));
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << "mode " << c.mode;
        RPCHeader read;
        ASSERT_TRUE(read.Read(stream));
        EXPECT_EQ(read.viewID, kCubeID);
        EXPECT_EQ(read.mode, c.mode);
        EXPECT_EQ(read.forward, c.forward);
        EXPECT_EQ(read.targetPlayer, c.forward ? 7 : -1);
        // Every cut of the header is refused.
        for (size_t cut = 0; cut < c.bits; ++cut)
        {
            BitStream shorter;
            // Reading the header and copying the previous cut both moved the read pointer, so it
            // goes back to the start before each copy.
            stream.ResetReadPointer();
            // The copy is made bit by bit because most cuts fall inside a byte. For the 19-bit
            // header the lengths 0 to 18 are tried.
            for (size_t bit = 0; bit < cut; ++bit)
            {
                bool value = false;
                stream.ReadBit(value);
                shorter.WriteBit(value);
            }
            EXPECT_FALSE(RPCHeader().Read(shorter)) << "mode " << c.mode << " cut at " << cut;
        }
    }
}

// Who runs a call and what the server keeps, by sender and mode.
TEST_F(NetworkRPCTest, ModesReachTheirPeersAndBufferedCallsReachALaterPlayer)
{
    Connect(2);
    std::vector<NetworkView*> views;
    for (int peer = 0; peer < 3; ++peer)
        views.push_back(&MakeView(peer, "cube", kCubeID));
    struct Case
    {
        int sender;
        int mode;
        int target;
        std::vector<size_t> runs; // server, client 1, client 2
        // This is the size of the buffer after the row, and the buffer is not cleared between
        // rows. The rows therefore depend on their order: the fourth brings it to 1, the fifth to
        // 2 and the tenth to 3.
        size_t buffered;
    };
    // Player IDs are handed out on connection, so this is read after Connect. It is not the same
    // thing as the peer index used for the sender.
    const int client2 = Peer(2).GetPlayerID();
    const Case cases[] = {
        {1, RPCModeServer, -1, {1, 0, 0}, 0},
        {1, RPCModeOthers, -1, {1, 0, 1}, 0},
        {1, RPCModeAll, -1, {1, 1, 1}, 0},
        {1, RPCModeOthers | RPCModeBuffered, -1, {1, 0, 1}, 1},
        {1, RPCModeAll | RPCModeBuffered, -1, {1, 1, 1}, 2},
        {1, RPCModeTarget, client2, {0, 0, 1}, 2},
        {1, RPCModeTarget, 0, {1, 0, 0}, 2},
        {0, RPCModeServer, -1, {1, 0, 0}, 2},
        {0, RPCModeOthers, -1, {0, 1, 1}, 2},
        {0, RPCModeAll | RPCModeBuffered, -1, {1, 1, 1}, 3},
        {0, RPCModeTarget, Peer(1).GetPlayerID(), {0, 1, 0}, 3},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        Select(c.sender);
        BitStream parameters;
        parameters.Write(int32_t{42});
        ASSERT_TRUE(views[static_cast<size_t>(c.sender)]->RPC(kCall, c.mode, &parameters, c.target));
        const size_t expected = c.runs[0] + c.runs[1] + c.runs[2];
        // The condition accepts more runs than expected, so it may hold before a surplus call has
        // arrived. The extra pumping that follows gives such a call time to show up in the exact
        // comparison.
        PumpUntil([&] { return RunsOn(log, 0) + RunsOn(log, 1) + RunsOn(log, 2) >= expected; });
        PumpFor(30);
        EXPECT_EQ(Runs(log), c.runs) << "sender " << c.sender << " mode " << c.mode;
        EXPECT_EQ(Peer(kServer).GetRPCBuffer().size(), c.buffered) << "sender " << c.sender << " mode " << c.mode;
    }
    const std::vector<BufferedRPC>& buffer = Peer(kServer).GetRPCBuffer();
    // The first buffered call came from client 1 in the fourth row, and the third from the server
    // in the tenth, which is recorded as sender 0.
    EXPECT_EQ(buffer[0].senderID, Peer(1).GetPlayerID());
    EXPECT_EQ(buffer[2].senderID, 0);
    EXPECT_EQ(buffer[0].viewID, kCubeID);

    // A player who joins later gets the three buffered calls.
    LogCapture log;
    // The view is made before the client connects, so the buffered calls find it when they arrive.
    MakeView(3, "cube", kCubeID);
    ConnectClient(3);
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("attached to'cube@3'") == 3; }));
    // The replay goes to the new player and does not run again on the clients that were already
    // there.
    EXPECT_EQ(RunsOn(log, 1) + RunsOn(log, 2), 0u);
}

TEST_F(NetworkRPCTest, RelayRefusalsAreLoggedAndNothingRuns)
{
    Connect(2);
    NetworkView& sender = MakeView(1, "cube", kCubeID);
    MakeView(2, "cube", kCubeID);
    LogCapture log;

    // A call forwarded to a player who is not there.
    Select(1);
    sender.RPC(kCall, RPCModeTarget, nullptr, 99);
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("Couldn't relay RPC call 'Poke' because the player 99 is not connected") == 1; }));

    // A call for a view the server does not hold: refused there, relayed to nobody.
    MakeView(1, "ghost", NetworkViewID::Scene(0, 5)).RPC(kCall, RPCModeOthers, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        return log.CountContaining("Could't invoke RPC function 'Poke' because the networkView 'SceneID: 5 Level Prefix: 0' doesn't exist") == 1;
    }));
    // That something does not happen cannot be waited for, so the test pumps for a fixed time
    // before it checks.
    PumpFor(50);
    EXPECT_EQ(RunsOn(log, 2), 0u);

    // A header cut short never reaches a view.
    BitStream cut;
    // One bit is far short of the 19 that the smallest header takes. The call goes through the
    // peer directly because NetworkView::RPC would write a complete header.
    cut.WriteBit(true);
    Select(1);
    ASSERT_TRUE(Peer(1).GetPeer()->RPC(kCall, &cut, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Peer(1).GetServerAddress(), false, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("whose parameter header is cut short") == 1; }));
    EXPECT_EQ(RunsOn(log, 0) + RunsOn(log, 2), 0u);
}

TEST_F(NetworkRPCTest, RemoveRPCsFiltersByPlayerViewAndGroup)
{
    // No client is needed: the entries are put into the server's buffer by hand, with player
    // numbers that need not exist.
    Connect(0);
    const NetworkViewID other = NetworkViewID::Scene(0, 2);
    struct Entry
    {
        int player;
        NetworkViewID view;
        int group;
    };
    const std::vector<Entry> entries = {{1, kCubeID, 0}, {1, other, 1}, {2, kCubeID, 1}, {2, other, 0}, {0, kCubeID, 3}};
    struct Case
    {
        int player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    // Player -1, an unassigned view and a full mask each match everything, and the filters
    // combine. Of the five entries, player 1 owns two, so 3 are left; the cube view has three, so
    // 2 are left. Player 2 with the other view matches one entry in group 0 and none in group 1,
    // leaving 4 and 5. A mask of 0 removes nothing.
    const Case cases[] = {
        {-1, NetworkViewID(), ~0u, 0}, {1, NetworkViewID(), ~0u, 3}, {-1, kCubeID, ~0u, 2},
        {-1, NetworkViewID(), 1u << 1, 3}, {2, other, 1u, 4}, {2, other, 1u << 1, 5}, {-1, NetworkViewID(), 0u, 5},
    };
    for (const Case& c : cases)
    {
        NetworkManager& server = Peer(kServer);
        // Clears what the previous case left behind, so each case starts from the same five
        // entries. The log capture begins later, so this removal is not counted.
        server.RemoveRPCs(-1, NetworkViewID(), ~0u);
        BitStream stream;
        for (const Entry& entry : entries)
            server.AddToRPCBuffer(kCall, entry.player, entry.view, entry.group, stream);
        LogCapture log;
        server.RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(server.GetRPCBuffer().size(), c.left) << "player " << c.player << " mask " << c.mask;
        EXPECT_EQ(log.CountContaining(std::to_string(entries.size() - c.left) + " RPC function were removed with RemoveRPC"), 1u);
    }
}

TEST_F(NetworkRPCTest, AClientRemovesBufferedCallsThroughTheServer)
{
    Connect(1);
    NetworkView& view = MakeView(1, "cube", kCubeID);
    MakeView(0, "cube", kCubeID);
    Select(1);
    view.RPC(kCall, RPCModeOthers | RPCModeBuffered, nullptr);
    view.RPC(kCall, RPCModeAll | RPCModeBuffered, nullptr);
    // Both calls have to be in the server's buffer before the removal is sent, otherwise an empty
    // buffer later would prove nothing.
    ASSERT_TRUE(PumpUntil([&] { return Peer(kServer).GetRPCBuffer().size() == 2; }));
    LogCapture log;
    Select(1);
    Peer(1).RemoveRPCs(Peer(1).GetPlayerID(), kCubeID, ~0u);
    // The client logs the command as it sends it, so this can be checked before pumping. The
    // buffer is emptied once the server has received it.
    EXPECT_EQ(log.CountContaining("Sent remove RPCs player command to server"), 1u);
    ASSERT_TRUE(PumpUntil([&] { return Peer(kServer).GetRPCBuffer().empty(); }));
    EXPECT_EQ(log.CountContaining("removed from RPC buffer."), 2u);
}

TEST_F(NetworkRPCTest, NetworkDestroyRemovesTheObjectOnEveryOtherPeer)
{
    Connect(2);
    for (int peer = 0; peer < 3; ++peer)
        MakeView(peer, "cube", kCubeID);
    // These pointers turn null when their object is destroyed, so the wait below can test them
    // without touching freed memory.
    const PPtr<GameObject> onServer = m_Objects[0][0];
    const PPtr<GameObject> onOther = m_Objects[2][0];
    BitStream parameters;
    kCubeID.WriteCompact(parameters);
    Select(1);
    ASSERT_TRUE(Peer(1).GetPeer()->RPC(kNetworkDestroyRPC, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                       Peer(1).GetServerAddress(), false, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return static_cast<GameObject*>(onServer) == nullptr && static_cast<GameObject*>(onOther) == nullptr; }));
    EXPECT_NE(static_cast<GameObject*>(m_Objects[1][0]), nullptr) << "the sender destroys its own copy itself";

    // Destroying it again: nothing to find.
    LogCapture log;
    Select(1);
    Peer(1).GetPeer()->RPC(kNetworkDestroyRPC, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Peer(1).GetServerAddress(), false, nullptr);
    // Two reports match the two peers whose copies are gone, the server and the other client.
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("Couldn't perform remote Network.Destroy because the network view") == 2; }));
}
} // namespace
