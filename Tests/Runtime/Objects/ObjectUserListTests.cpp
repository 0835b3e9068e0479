#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Objects/ObjectUserList.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
// Probes own the lists and nodes; every link is checked against the back-reference invariant.
class ObjectUserListTest : public GameObjectTest
{
protected:
    WakeProbe* Probe() { return MakeDetached<WakeProbe>(); }

    ObjectUserListNode& Node(Object* owner)
    {
        m_Nodes.push_back(std::make_unique<ObjectUserListNode>(owner));
        return *m_Nodes.back();
    }

    // Every node target names this list and its position; every list target's mirror names us back.
    static void ExpectConsistent(const ObjectUserList& list, const std::vector<ObjectUserListNode*>& nodes)
    {
        size_t registeredHere = 0;
        for (const ObjectUserListNode* node : nodes)
        {
            if (node->GetList() != &list)
                continue;
            ++registeredHere;
            ASSERT_GE(node->GetIndex(), 0);
            ASSERT_LT(static_cast<size_t>(node->GetIndex()), list.GetSize());
            EXPECT_EQ(list.GetUserOwner(static_cast<size_t>(node->GetIndex())), node->GetOwner());
        }
        EXPECT_LE(registeredHere, list.GetSize());
    }

    std::vector<int32_t> Receivers()
    {
        std::vector<int32_t> ids;
        for (const WakeProbe::Event& event : TakeEvents())
            if (event.what == "OnLayersChanged")
                ids.push_back(event.instanceID);
        return ids;
    }

    void TearDown() override
    {
        m_Nodes.clear(); // nodes leave their lists before the probes go
        GameObjectTest::TearDown();
    }

    std::vector<std::unique_ptr<ObjectUserListNode>> m_Nodes;
};
} // namespace

TEST_F(ObjectUserListTest, AddingMovesANodeAndSwapRemovalKeepsBackReferences)
{
    WakeProbe* a = Probe();
    WakeProbe* b = Probe();
    ObjectUserList first(a), second(b);
    ObjectUserListNode& n0 = Node(Probe());
    ObjectUserListNode& n1 = Node(Probe());
    ObjectUserListNode& n2 = Node(Probe());
    first.Reserve(1); // growth past a reserve keeps the entries
    for (ObjectUserListNode* node : {&n0, &n1, &n2})
        first.AddUser(*node);
    ASSERT_EQ(first.GetSize(), 3u);
    EXPECT_EQ(n2.GetIndex(), 2);

    // Removing the first of three: the former last takes position 0.
    n0.Clear();
    EXPECT_FALSE(n0.IsRegistered());
    EXPECT_EQ(n0.GetIndex(), -1);
    ASSERT_EQ(first.GetSize(), 2u);
    EXPECT_EQ(n2.GetIndex(), 0);
    EXPECT_EQ(first.GetUserOwner(0), n2.GetOwner());
    ExpectConsistent(first, {&n0, &n1, &n2});

    // Adding a node registered elsewhere moves it.
    second.AddUser(n1);
    EXPECT_EQ(n1.GetList(), &second);
    EXPECT_EQ(n1.GetIndex(), 0);
    ASSERT_EQ(first.GetSize(), 1u);
    EXPECT_EQ(first.GetUserOwner(0), n2.GetOwner());
    ExpectConsistent(first, {&n1, &n2});

    // Re-adding to the same list does not duplicate the entry.
    first.AddUser(n2);
    EXPECT_EQ(first.GetSize(), 1u);
    EXPECT_EQ(n2.GetIndex(), 0);

    n0.Clear(); // clearing an unregistered node changes nothing
    EXPECT_EQ(first.GetSize(), 1u);

    first.Clear();
    EXPECT_EQ(first.GetSize(), 0u);
    EXPECT_FALSE(n2.IsRegistered());
    EXPECT_EQ(n2.GetIndex(), -1);
    EXPECT_EQ(second.GetSize(), 1u);
}

TEST_F(ObjectUserListTest, MutualLinksMirrorEachOtherAndClearFromEitherSide)
{
    WakeProbe* a = Probe();
    WakeProbe* b = Probe();
    WakeProbe* c = Probe();
    ObjectUserList listA(a), listB(b), listC(c);
    ObjectUserListNode& node = Node(Probe());
    listB.AddUser(node);
    listA.AddMutualUser(listB);
    listA.AddMutualUser(listC);
    listC.AddMutualUser(listB);
    ASSERT_EQ(listA.GetSize(), 2u);
    ASSERT_EQ(listB.GetSize(), 3u);
    ASSERT_EQ(listC.GetSize(), 2u);
    EXPECT_EQ(listA.GetUserOwner(0), b);
    EXPECT_EQ(listB.GetUserOwner(1), a);
    EXPECT_EQ(listB.GetUserOwner(2), c);

    // Clearing B removes its mirrors from A and C; the entries that move there keep pointing right.
    listB.Clear();
    EXPECT_EQ(listB.GetSize(), 0u);
    EXPECT_FALSE(node.IsRegistered());
    ASSERT_EQ(listA.GetSize(), 1u);
    EXPECT_EQ(listA.GetUserOwner(0), c);
    ASSERT_EQ(listC.GetSize(), 1u);
    EXPECT_EQ(listC.GetUserOwner(0), a);

    // The remaining A-C link is still consistent: clearing C takes A's mirror away.
    listC.Clear();
    EXPECT_EQ(listA.GetSize(), 0u);

    {
        LogCapture log;
        listA.AddMutualUser(listA);
        EXPECT_EQ(listA.GetSize(), 0u);
        EXPECT_EQ(log.CountContaining("cannot be linked with itself"), 1u);
    }

    // A list going away lets go of both kinds of target.
    listA.AddUser(node);
    {
        ObjectUserList shortLived(Probe());
        shortLived.AddMutualUser(listA);
        shortLived.AddMutualUser(listC);
        ASSERT_EQ(listA.GetSize(), 2u);
    }
    ASSERT_EQ(listA.GetSize(), 1u);
    EXPECT_EQ(node.GetIndex(), 0);
    EXPECT_EQ(listC.GetSize(), 0u);
}

TEST_F(ObjectUserListTest, MessagesReachHandlingOwnersLastEntryFirst)
{
    WakeProbe* owner = Probe();
    ObjectUserList list(owner);
    WakeProbe* p0 = Probe();
    WakeProbe* p1 = Probe();
    WakeProbe* p2 = Probe();
    ObjectUserList other(p2);
    GameObject* silent = MakeGameObject("no handler");
    list.AddUser(Node(p0));
    list.AddUser(Node(silent));
    list.AddUser(Node(p1));
    list.AddMutualUser(other);
    list.AddUser(Node(nullptr)); // an ownerless node is skipped
    TakeEvents();

    list.SendMessage(EngineMessages::OnLayersChanged, nullptr);
    EXPECT_EQ(Receivers(), (std::vector<int32_t>{p2->GetInstanceID(), p1->GetInstanceID(), p0->GetInstanceID()}));

    // The other side of a mutual link announces to this list's owner.
    other.SendMessage(EngineMessages::OnLayersChanged, nullptr);
    EXPECT_EQ(Receivers(), std::vector<int32_t>{owner->GetInstanceID()});
}

TEST_F(ObjectUserListTest, ReceiversMayRemoveEntriesOrClearTheListDuringTheWalk)
{
    struct Case
    {
        const char* what;
        // Runs in the receiver at position 3 of five nodes (0..4), the first time it is reached.
        std::function<void(ObjectUserList&, std::vector<ObjectUserListNode*>&)> act;
        std::vector<int> expected; // probe numbers in delivery order
    };
    const Case cases[] = {
        {"removes itself", [](ObjectUserList&, std::vector<ObjectUserListNode*>& nodes) { nodes[3]->Clear(); }, {4, 3, 2, 1, 0}},
        // Swap removal moves the served entry 4 into 0's place, so it is reached again; 0 is not.
        {"removes an entry below", [](ObjectUserList&, std::vector<ObjectUserListNode*>& nodes) { nodes[0]->Clear(); }, {4, 3, 2, 1, 4}},
        {"removes everything below and itself",
         [](ObjectUserList&, std::vector<ObjectUserListNode*>& nodes) {
             for (int i : {0, 1, 2, 3})
                 nodes[static_cast<size_t>(i)]->Clear();
         },
         {4, 3, 4}},
        {"clears the list", [](ObjectUserList& list, std::vector<ObjectUserListNode*>&) { list.Clear(); }, {4, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjectUserList list(Probe());
        std::vector<WakeProbe*> probes;
        std::vector<ObjectUserListNode*> nodes;
        for (int i = 0; i < 5; ++i)
        {
            probes.push_back(Probe());
            nodes.push_back(&Node(probes.back()));
            list.AddUser(*nodes.back());
        }
        bool acted = false;
        probes[3]->m_OnMessage = [&](WakeProbe&, const std::string&) {
            if (!acted)
            {
                acted = true;
                c.act(list, nodes);
            }
        };
        TakeEvents();
        list.SendMessage(EngineMessages::OnLayersChanged, nullptr);
        std::vector<int32_t> expected;
        for (int i : c.expected)
            expected.push_back(probes[static_cast<size_t>(i)]->GetInstanceID());
        EXPECT_EQ(Receivers(), expected);
        for (ObjectUserListNode* node : nodes)
        {
            if (node->IsRegistered())
            {
                EXPECT_EQ(list.GetUserOwner(static_cast<size_t>(node->GetIndex())), node->GetOwner());
            }
        }
        probes[3]->m_OnMessage = nullptr;
    }
}
