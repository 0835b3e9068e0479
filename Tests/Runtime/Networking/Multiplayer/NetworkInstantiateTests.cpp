/*
 * Feeds hand-written parameter streams to network instantiation, first directly on the server with
 * good and bad requests, then as an RPC from a client that must reach the other peers and a late
 * joiner. Each peer has its own copy of the prefab filed under the same GUID, and a clone is
 * judged by the view IDs found down its hierarchy. Clone roots are handed to m_Objects, so the
 * base fixture destroys them with the right manager in the slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/NetKit/BitStream.h"
#include "Runtime/Networking/NetworkRPC.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Networking/Multiplayer/LoopbackPeers.h"

// Network instantiation of a prefab table entry: a root with a view and a child with a view.
namespace
{
const GUID kPrefabAsset{{1, 2, 3, 4}};
// Sent in place of a component index to ask for the game object as a whole.
constexpr uint8_t kWholeObject = 255;

class NetworkInstantiateTest : public LoopbackPeers
{
protected:
    // On every peer: the prefab "ship" (a view on the root and on its child "turret"), in the table.
    void MakePrefabs(int views = 2)
    {
        // Peers that are not connected yet get the prefab too, since one that joins later must
        // find it in its table when the buffered call arrives.
        for (int peer = 0; peer < static_cast<int>(m_Peers.size()); ++peer)
        {
            // The prefab's views have no ID of their own, so an ID found on a clone must have come
            // from the stream.
            NetworkView& root = MakeView(peer, "ship", NetworkViewID());
            Transform* parent = root.GetGameObjectPtr()->FindTransform();
            for (int i = 1; i < views; ++i)
            {
                NetworkView& child = MakeView(peer, "turret", NetworkViewID());
                child.GetGameObjectPtr()->FindTransform()->SetParent(parent);
                // The next view hangs below this one, which makes a chain and not siblings: three
                // views give ship, turret, turret.
                parent = child.GetGameObjectPtr()->FindTransform();
            }
            Peer(peer).GetAssetToPrefab()[kPrefabAsset] = root.GetGameObjectPtr();
        }
    }
    // The order of the writes is the wire layout. claimedIDs is separate from ids.size(), so a
    // case can announce 50 IDs and send three.
    static BitStream Parameters(const GUID& asset, uint8_t component, int claimedIDs, const std::vector<NetworkViewID>& ids)
    {
        BitStream stream;
        stream.Write(int32_t{0});
        stream.WriteBytes(asset.data, sizeof(asset.data));
        stream.Write(component);
        stream.Write(Vector3f(5, 6, 7));
        stream.Write(Quaternionf::identity);
        stream.Write(static_cast<int32_t>(claimedIDs));
        for (const NetworkViewID& id : ids)
            id.WriteCompact(stream);
        return stream;
    }
    // The views of the clone's hierarchy, depth first.
    static std::vector<NetworkViewID> ViewIDsOf(GameObject& root)
    {
        std::vector<NetworkViewID> ids;
        // Follows the first child only, which covers the chains of MakePrefabs; a second child
        // would not be visited.
        for (Transform* transform = root.FindTransform(); transform != nullptr;
             transform = transform->GetChildrenCount() > 0 ? transform->GetChild(0) : nullptr)
        {
            GameObject* object = transform->GetGameObjectPtr();
            for (int i = 0; i < object->GetComponentCount(); ++i)
                if (auto* view = DynamicObjectCast<NetworkView>(object->GetComponentPtrAtIndex(i)))
                    ids.push_back(view->GetViewID());
        }
        return ids;
    }
    // The result may be the game object or one of its components, depending on the request; both
    // lead to the same root. A failed request is expected to come out as null.
    static GameObject* CloneRoot(Object* clone)
    {
        if (auto* object = DynamicObjectCast<GameObject>(clone))
            return object;
        auto* component = DynamicObjectCast<Tavix::Component>(clone);
        return component != nullptr ? component->GetGameObjectPtr() : nullptr;
    }
    Object* InstantiateOnServer(const BitStream& parameters)
    {
        Select(kServer);
        // Reading moves the stream's position, so a copy is used and the caller's parameters stay
        // as they were.
        BitStream stream = parameters;
        Object* clone = Peer(kServer).Instantiate(stream, NetAddress::Unassigned(), 0);
        if (GameObject* root = CloneRoot(clone))
            m_Objects[kServer].push_back(root);
        return clone;
    }
};

TEST_F(NetworkInstantiateTest, TheCloneTakesTheIDsDepthFirstAndBadRequestsMakeNothing)
{
    // Starts the server with no clients.
    Connect(0);
    MakePrefabs(3);
    const NetworkViewID a = NetworkViewID::Allocated(7), b = NetworkViewID::Allocated(8), c = NetworkViewID::Allocated(9);
    struct Case
    {
        GUID asset;
        uint8_t component;
        int claimed;
        std::vector<NetworkViewID> ids;
        bool made;
        std::vector<NetworkViewID> expected;
        // Null means that no Network.Instantiate line may be logged at all.
        const char* error;
    };
    // A wrong ID count is logged but still makes a clone. Two IDs for three views leave the last
    // view unset, and a claim of 50 with three in the stream uses those three. A bad component
    // index or an unknown asset makes nothing.
    const Case cases[] = {
        {kPrefabAsset, kWholeObject, 3, {a, b, c}, true, {a, b, c}, nullptr},
        {kPrefabAsset, kWholeObject, 2, {a, b}, true, {a, b, NetworkViewID()}, "non-matching number of view id's"},
        {kPrefabAsset, kWholeObject, 50, {a, b, c}, true, {a, b, c}, "non-matching number of view id's"},
        {kPrefabAsset, 1, 3, {a, b, c}, true, {a, b, c}, nullptr}, // the root's view: its whole game object
        {kPrefabAsset, 2, 3, {a, b, c}, false, {}, "Network.Instantiate component index is out of bounds."},
        {GUID{{9, 9, 9, 9}}, kWholeObject, 3, {a, b, c}, false, {}, "failed because the asset couldn't be found in the project"},
    };
    for (const Case& test : cases)
    {
        // A capture for each case, so a line logged by one does not count in the next.
        LogCapture log;
        Object* clone = InstantiateOnServer(Parameters(test.asset, test.component, test.claimed, test.ids));
        GameObject* root = CloneRoot(clone);
        ASSERT_EQ(root != nullptr, test.made) << "component " << int(test.component) << " claimed " << test.claimed;
        if (root != nullptr)
        {
            EXPECT_EQ(ViewIDsOf(*root), test.expected);
            EXPECT_EQ(root->FindTransform()->GetPosition(), Vector3f(5, 6, 7));
        }
        if (test.error != nullptr)
            EXPECT_EQ(log.CountContaining(test.error), 1u) << test.error;
        else
            EXPECT_EQ(log.CountContaining("Network.Instantiate"), 0u);
    }

    // A prefab reference that resolves to nothing.
    Peer(kServer).GetAssetToPrefab()[kPrefabAsset] = PPtr<GameObject>();
    LogCapture log;
    EXPECT_EQ(InstantiateOnServer(Parameters(kPrefabAsset, kWholeObject, 3, {a, b, c})), nullptr);
    EXPECT_EQ(log.CountContaining("Network.Instantiate sent component but found asset is not a prefab."), 1u);
}

// A client's instantiation reaches the server and the other client with the same view IDs, and is
// kept for a player who joins later.
TEST_F(NetworkInstantiateTest, AnInstantiationReachesEveryOtherPeerAndLaterPlayers)
{
    Connect(2);
    MakePrefabs(2);
    const ViewIDAllocator& allocator = Peer(1).GetViewIDAllocator();
    // The first ID of the client's own batch: batch 2 of size 50 starts at 100, which makes the
    // IDs 101 and 102. The IDs must come from a batch that the sender owns.
    const uint32_t first = allocator.GetOwnBatches()[0] * allocator.GetBatchSize();
    const std::vector<NetworkViewID> ids = {NetworkViewID::Allocated(first + 1), NetworkViewID::Allocated(first + 2)};
    const BitStream parameters = Parameters(kPrefabAsset, kWholeObject, 2, ids);
    Select(1);
    ASSERT_TRUE(Peer(1).GetPeer()->RPC(kNetworkInstantiateRPC, &parameters, HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                                       Peer(1).GetServerAddress(), false, nullptr));
    // Looks for the second ID, the turret's, so a hit shows that the IDs got past the root.
    auto cloneOn = [&](int peer) -> NetworkView* {
        Select(peer);
        return Peer(peer).FindView(ids[1]);
    };
    ASSERT_TRUE(PumpUntil([&] { return cloneOn(kServer) != nullptr && cloneOn(2) != nullptr; }));
    EXPECT_EQ(cloneOn(1), nullptr) << "the sender makes its own copy";
    EXPECT_EQ(Peer(kServer).GetRPCBuffer().size(), 1u);
    // This peer joins after the call was sent, so its clone can only come from the server's
    // buffer.
    ConnectClient(3);
    ASSERT_TRUE(PumpUntil([&] { return cloneOn(3) != nullptr; }));
    // Peer 1 is left out because it sent the RPC itself and holds no clone.
    for (int peer : {0, 2, 3})
    {
        // The view found is the turret's, so one step up the hierarchy gives the clone's root.
        GameObject* clone = cloneOn(peer)->GetGameObjectPtr()->FindTransform()->GetParent()->GetGameObjectPtr();
        m_Objects[static_cast<size_t>(peer)].push_back(clone);
        EXPECT_EQ(ViewIDsOf(*clone), ids) << "peer " << peer;
    }
}
} // namespace
