/*
 * Synchronises transforms between a server and clients in one process and judges the traffic by
 * the send logs and by where the transforms end up. A test changes the sender's transform, pumps
 * the peers and waits for the copies to match. Near compares positions and scales, and counts in
 * the log show how many messages this took. The ownership and malformed-packet tests bypass the
 * regular sending and put packets on the wire through the peer itself. The last two tests use a
 * single NetworkView without any peers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Multiplayer/LoopbackPeers.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

// State synchronisation of transforms on loopback: what is sent (counted from the send logs) for a
// still and a moving object in both modes, who may send state for a view, and malformed packets.
namespace
{
const NetworkViewID kCubeID = NetworkViewID::Scene(0, 1);
// Far above a new manager's default of 15, so that many send periods fit into the short pumps used
// here.
constexpr float kFastSendRate = 200.0f;

class NetworkStateSyncTest : public LoopbackPeers
{
protected:
    void SetUp() override
    {
        LoopbackPeers::SetUp();
        for (NetworkManager* manager : m_Peers)
            manager->SetSendRate(kFastSendRate);
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObjectPtr()->FindTransform(); }
    // Sums the differences of the three axes. If a component is NaN the sum is NaN too and the
    // comparison is false, so a transform spoiled by one cannot pass as near.
    static bool Near(const Vector3f& a, const Vector3f& b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-4f; }
};

TEST_F(NetworkStateSyncTest, ReliableDeltaSendsTheInitialStateThenOnlyMoves)
{
    Connect(2);
    NetworkView& source = MakeView(kServer, "cube", kCubeID);
    NetworkView& first = MakeView(1, "cube", kCubeID);
    NetworkView& second = MakeView(2, "cube", kCubeID);
    // The pose is set before the first pump, so it travels in the initial state and not in a later
    // update.
    TransformOf(source).SetLocalPositionRotationScale(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(2, 2, 2));

    LogCapture log;
    // One client is checked for its position and the other for its scale, so the wait covers both
    // clients and two parts of the state.
    ASSERT_TRUE(PumpUntil([&] { return Near(TransformOf(first).GetLocalPosition(), Vector3f(1, 2, 3)) &&
                                        Near(TransformOf(second).GetLocalScale(), Vector3f(2, 2, 2)); }));
    EXPECT_TRUE(first.HasReceivedInitialState());
    EXPECT_EQ(log.CountContaining("Sending generic initial state update, broadcast on"), 1u) << "one message for both";
    PumpFor(100);
    // The initial message has the word "initial" inside the phrase, so this text does not match it
    // and the two kinds are counted separately.
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 0u) << "a still object sends nothing";

    // A move below the maximum delta is not sent; one above it is, to both.
    TransformOf(source).SetLocalPosition(Vector3f(1.000001f, 2, 3));
    // The move is 0.000001 on one axis. Pumping over several send periods shows that it is held
    // back and not just late.
    PumpFor(60);
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 0u);
    TransformOf(source).SetLocalPosition(Vector3f(4, 5, 6));
    ASSERT_TRUE(PumpUntil([&] { return Near(TransformOf(second).GetLocalPosition(), Vector3f(4, 5, 6)) &&
                                        Near(TransformOf(first).GetLocalPosition(), Vector3f(4, 5, 6)); }));
    EXPECT_EQ(log.CountContaining("Sending generic state update, broadcast on"), 1u);
    EXPECT_TRUE(Near(TransformOf(first).GetLocalScale(), Vector3f(2, 2, 2))) << "unchanged values come from the base";

    // A player who joins later gets an initial state of its own while the others get nothing new.
    NetworkView& late = MakeView(3, "cube", kCubeID);
    // The late view exists before its client connects, so it is there to receive the state.
    ConnectClient(3);
    ASSERT_TRUE(PumpUntil([&] { return Near(TransformOf(late).GetLocalPosition(), Vector3f(4, 5, 6)); }));
    // The first of the two is the broadcast at the start and the second is for the new player. The
    // update count below stays at 1, so the join caused no update for the others.
    EXPECT_EQ(log.CountContaining("Sending generic initial state update"), 2u);
    EXPECT_EQ(log.CountContaining("Sending generic state update"), 1u);
}

TEST_F(NetworkStateSyncTest, UnreliableSendsTheWholeStateEveryPeriodAndOffSendsNothing)
{
    Connect(1);
    const NetworkViewID offID = NetworkViewID::Scene(0, 2);
    MakeView(kServer, "cube", kCubeID, StateSyncUnreliable);
    MakeView(1, "cube", kCubeID, StateSyncUnreliable);
    MakeView(kServer, "off", offID, StateSyncOff);
    MakeView(1, "off", offID, StateSyncOff);
    LogCapture log;
    // The cube does not move in this test, yet at least five updates go out. In reliable mode a
    // still object sends none.
    ASSERT_TRUE(PumpUntil([&] { return log.CountContaining("Sending generic state update, broadcast on") >= 5; }));
    EXPECT_EQ(log.CountContaining("Sending generic initial state update"), 1u);
    EXPECT_EQ(log.CountContaining("view ID 'SceneID: 2"), 0u) << "a view with synchronisation off is never sent";
}

// A client's own object: it sends to the server, the server passes it on to the other client, and
// nobody else may move it.
TEST_F(NetworkStateSyncTest, OnlyTheOwnerMovesItsObject)
{
    Connect(2);
    // A batch covers a run of IDs that starts at its index times the batch size, so this ID lies
    // in a batch of client 1. With batch 1 and size 50, for example, it would be 51. Ownership
    // follows from the ID, and no peer is told who owns the ship.
    const NetworkViewID owned = NetworkViewID::Allocated(Peer(1).GetViewIDAllocator().GetOwnBatches()[0] *
                                                             Peer(1).GetViewIDAllocator().GetBatchSize() + 1);
    NetworkView& mine = MakeView(1, "ship", owned);
    NetworkView& onServer = MakeView(kServer, "ship", owned);
    NetworkView& onOther = MakeView(2, "ship", owned);
    EXPECT_EQ(mine.GetOwnerAddress(), Peer(1).GetPeer()->GetInternalID());
    // The other client can tell that the ship is not its own but has no address for the owner, so
    // the address part is 0.
    EXPECT_EQ(onOther.GetOwnerAddress().binaryAddress, 0u);
    TransformOf(mine).SetLocalPosition(Vector3f(7, 0, 0));
    ASSERT_TRUE(PumpUntil([&] { return Near(TransformOf(onOther).GetLocalPosition(), Vector3f(7, 0, 0)) &&
                                        Near(TransformOf(onServer).GetLocalPosition(), Vector3f(7, 0, 0)); }));

    // The other client sends state for the ship to the server, and the server sends state for it to
    // its owner: both are refused.
    LogCapture log;
    // Each non-owner gets a different wrong position, so a state that was wrongly accepted would
    // be visible on the owner's ship.
    TransformOf(onOther).SetLocalPosition(Vector3f(-1, -1, -1));
    TransformOf(onServer).SetLocalPosition(Vector3f(-2, -2, -2));
    BitStream forged;
    Select(2);
    // Pack is called directly because the regular sending would not send a state for an object
    // that belongs to someone else.
    onOther.Pack(forged, nullptr, nullptr, InitialStateMessage);
    Peer(2).GetPeer()->Send(&forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Peer(2).GetServerAddress(), false);
    Select(kServer);
    onServer.Pack(forged, nullptr, nullptr, InitialStateMessage);
    // The first entry of the server's player table is client 1, the owner of the ship.
    Peer(kServer).GetPeer()->Send(&forged, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Peer(kServer).GetPlayers()[0].address, false);
    ASSERT_TRUE(PumpUntil([&] {
        // The first text is the server's refusal of the other client's state, the second the
        // owner's refusal of the server's. Each has to appear exactly once.
        return log.CountContaining("who does not own it. Packet was ignored.") == 1 &&
               log.CountContaining("State update for an object this players owns has been received. Packet was ignored.") == 1;
    }));
    EXPECT_TRUE(Near(TransformOf(mine).GetLocalPosition(), Vector3f(7, 0, 0)));
}

TEST_F(NetworkStateSyncTest, MalformedStateIsRefusedAndTheTransformKeepsItsValues)
{
    Connect(1);
    // The server's own copy sends nothing, so only the forged packets below reach the client.
    MakeView(kServer, "cube", kCubeID, StateSyncOff);
    NetworkView& target = MakeView(1, "cube", kCubeID);
    // The forged packets carry 5 or NaN, so a value of 1 at the end shows that none of them was
    // applied.
    TransformOf(target).SetLocalPosition(Vector3f(1, 1, 1));
    LogCapture log;
    Select(kServer);
    // Reliable ordered sending keeps the packets in the order of the table and makes sure that
    // each arrives, so the log counts below are exact.
    auto send = [&](const BitStream& bits) {
        Peer(kServer).GetPeer()->Send(&bits, HIGH_PRIORITY, RELIABLE_ORDERED, 0, Peer(kServer).GetPlayers()[0].address, false);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An update before any initial state, a cut-short initial state, a non-finite one, a state for a
    // view nobody has.
    struct Forged
    {
        uint8_t id;
        NetworkViewID view;
        // A full transform state is ten floats: three for position, four for rotation and three
        // for scale. The row with 4 therefore ends in the middle of the state.
        int floats;
        float value;
    };
    for (const Forged& f : {Forged{StateUpdateMessage, kCubeID, 10, 5.0f}, Forged{InitialStateMessage, kCubeID, 4, 5.0f},
                            Forged{InitialStateMessage, kCubeID, 10, nan}, Forged{InitialStateMessage, NetworkViewID::Scene(0, 9), 10, 5.0f}})
    {
        BitStream bits;
        // A state packet starts with the timestamp message and a 64-bit time, and its real message
        // byte comes after them. The compact view ID and the values follow.
        bits.Write(static_cast<uint8_t>(kNetIdTimestamp));
        bits.Write(uint64_t{1000});
        bits.Write(f.id);
        f.view.WriteCompact(bits);
        for (int i = 0; i < f.floats; ++i)
        {
            bits.WriteBit(true); // delta: changed
            bits.Write(f.value);
        }
        send(bits);
    }
    // The cut-short state and the one with NaN are refused with the same message, hence the count
    // of 2. The other two packets each have a message of their own.
    ASSERT_TRUE(PumpUntil([&] {
        return log.CountContaining("but no initial state has ever been sent. Ignoring message.") == 1 &&
               log.CountContaining("Received a transform state that is cut short or not finite") == 2 &&
               log.CountContaining("Received state update for view id' SceneID: 9 Level Prefix: 0' but the NetworkView doesn't exist") == 1;
    }));
    EXPECT_TRUE(Near(TransformOf(target).GetLocalPosition(), Vector3f(1, 1, 1)));
}

TEST(NetworkViewStoredFormTest, FieldsAndDefaultsRoundTripThroughEveryBackend)
{
    NetworkView* view = NewObject<NetworkView>();
    EXPECT_EQ(view->GetStateSynchronization(), StateSyncReliableDelta);
    EXPECT_EQ(view->GetGroup(), 0);
    EXPECT_TRUE(view->GetViewID().IsUnassigned());
    EXPECT_EQ(view->GetOwnerAddress().binaryAddress, 0u);
    EXPECT_EQ(view->GetOwnerAddress().port, 0xFFFFu);
    // Values other than the defaults are set before the round trip, so a field that is not stored
    // would come back different.
    view->SetStateSynchronization(StateSyncUnreliable);
    view->SetViewID(NetworkViewID::Scene(3, 12));
    ExpectRoundTripsThroughEveryBackend(*view);
    const TypeTree tree = TypeTreeOf(*view);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(std::string(child.Type()) + " " + child.Name());
    // Taking the last three names is valid only if there are at least three. Fields listed before
    // them are not checked.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"int m_StateSynchronization", "PPtr<Component> m_Observed", "NetworkViewID m_ViewID"}));
    // The view was created by this test and belongs to no peer, so the test frees it itself.
    DestroyAndFreeObject(view);
}

TEST(NetworkViewScopeTest, ScopeAndInitialStateBitsGrowOnDemand)
{
    NetworkView* view = NewObject<NetworkView>();
    LogCapture log;
    EXPECT_TRUE(view->IsInScope(3)) << "an index beyond the set counts as in scope";
    view->SetScope(1, false);
    EXPECT_FALSE(view->IsInScope(1));
    // Index 6 lies beyond what the previous call needed, so the set has to grow again.
    view->SetScope(6, false);
    EXPECT_FALSE(view->IsInScope(6));
    // The two sets have opposite defaults. An unknown index counts as in scope but as not yet
    // sent, so a new player is due an initial state.
    EXPECT_FALSE(view->GetInitialStateSent(2));
    view->SetInitialStateSent(2, true);
    EXPECT_TRUE(view->GetInitialStateSent(2));
    // Writing false beyond the end is allowed as well and reads back as false.
    view->SetInitialStateSent(9, false);
    EXPECT_FALSE(view->GetInitialStateSent(9));
    DestroyAndFreeObject(view);
}
} // namespace
