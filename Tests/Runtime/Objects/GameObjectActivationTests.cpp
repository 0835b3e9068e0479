/*
 * Checks how game objects become active and inactive: which components are told and in what order,
 * which list of active objects holds them, and what happens when a handler changes the tree or
 * asks for a new pass in the middle of one. Probe components record their calls with instance id
 * and argument, and TakeEvents hands that record over and starts a new one, so the tests drain it
 * after setup and compare it after each step. An object has its own active flag and a state in the
 * hierarchy that also depends on its parents; the tests check the two separately. The wake queue,
 * which sorts objects into buckets by class before waking them, is also tested directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/AfterLoadQueue.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
using Event = WakeProbe::Event;

// A parent with one child, each with a transform and a probe; both own flags set, the parent's
// cleared unless asked.
class GameObjectActivation : public GameObjectTest
{
protected:
    void MakeFamily()
    {
        m_Parent = MakeGameObjectWithTransform("Parent");
        m_ParentProbe = Add<WakeProbe>(m_Parent);
        m_Child = MakeGameObjectWithTransform("Child", m_Parent);
        m_ChildProbe = Add<WakeProbe>(m_Child);
        // Drops whatever the setup recorded, so a test sees just the events of its own steps.
        TakeEvents();
    }

    static std::vector<GameObject*> Untagged() { return ListMembers(GetActiveGameObjectLists()->untagged); }
    static std::vector<GameObject*> Tagged() { return ListMembers(GetActiveGameObjectLists()->tagged); }

    GameObject* m_Parent = nullptr;
    GameObject* m_Child = nullptr;
    WakeProbe* m_ParentProbe = nullptr;
    WakeProbe* m_ChildProbe = nullptr;
};

constexpr const char* kReentryMessage = "GameObject is already being activated or deactivated.";
} // namespace

TEST_F(GameObjectActivation, NewObjectIsInactiveAndTheFirstQueryFillsTheCache)
{
    GameObject* gameObject = MakeGameObject("Lonely");
    // The cache starts as unknown, which differs from 0: the query in the next line works the
    // state out and stores 0 for inactive.
    EXPECT_EQ(gameObject->GetActiveCacheValue(), GameObject::kActiveCacheUnknown);
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(gameObject->GetActiveCacheValue(), 0);
}

TEST_F(GameObjectActivation, ActivatingWakesComponentsAndListsTheObjectDeactivatingUndoesBoth)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Lamp");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    TakeEvents();

    gameObject->SetActive(true);
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_TRUE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(gameObject->GetActivationState(), GameObject::kActivationIdle);
    // The last field is the argument the handler received. Waking through SetActive passes 8,
    // while Deactivate below hands on the caller's own value, 3.
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", probe->GetInstanceID(), 8}}));
    EXPECT_EQ(Untagged(), (std::vector<GameObject*>{gameObject}));

    gameObject->SetActive(true); // already active: nothing
    EXPECT_TRUE(TakeEvents().empty());

    gameObject->Deactivate(3);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", probe->GetInstanceID(), 3}}));
    EXPECT_TRUE(Untagged().empty());
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());

    gameObject->SetActive(false); // inactive already: only the own flag, no pass
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GameObjectActivation, ChildOfAnInactiveParentWaitsForTheParent)
{
    MakeFamily();

    // Sets the child's own flag, but with an inactive parent there is no state change, so no
    // component is woken.
    m_Child->SetActive(true);
    EXPECT_TRUE(m_Child->IsActive());
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_TRUE(TakeEvents().empty());

    m_Parent->SetActive(true);
    EXPECT_TRUE(m_Child->IsActiveInHierarchy());
    // Woken after the whole subtree was walked: the child's components were collected first.
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", m_ChildProbe->GetInstanceID(), 8},
                                                {"OnAfterLoad", m_ParentProbe->GetInstanceID(), 8}}));
    // The list follows the same order as the waking: the child joins before its parent.
    EXPECT_EQ(Untagged(), (std::vector<GameObject*>{m_Child, m_Parent}));
}

TEST_F(GameObjectActivation, DeactivatingAParentDeactivatesDescendantsBeforeItsOwnComponents)
{
    MakeFamily();
    m_Child->SetActive(true);
    m_Parent->SetActive(true);
    TakeEvents();

    m_Parent->Deactivate(2);

    // Deactivating the parent leaves the child's own flag set, so the child would come back with
    // the parent. The argument 2 given to the parent reaches the child's component too.
    EXPECT_TRUE(m_Child->IsActive());
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", m_ChildProbe->GetInstanceID(), 2},
                                                {"Deactivate", m_ParentProbe->GetInstanceID(), 2}}));
    EXPECT_TRUE(Untagged().empty());
}

TEST_F(GameObjectActivation, InactiveDescendantsAreNotWokenWithTheirParent)
{
    MakeFamily();
    // MakeFamily leaves the child's own flag clear, so waking the parent passes the child by.
    m_Parent->SetActive(true);
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", m_ParentProbe->GetInstanceID(), 8}}));
}

TEST_F(GameObjectActivation, ActivationFromInsideAPassIsRefusedAndChangesNothing)
{
    MakeFamily();
    m_Child->SetActive(true);
    m_Parent->SetActive(true);
    TakeEvents();
    // While the parent is being deactivated: the parent's own component turns it back on, and the
    // child's component asks for a new pass over the parent.
    m_ParentProbe->m_OnDeactivate = [this](WakeProbe&) { m_Parent->SetActive(true); };
    // The child's component is told first, so this request arrives before the one from the
    // parent's probe. Both come while the parent's pass is still running.
    m_ChildProbe->m_OnDeactivate = [this](WakeProbe&) { m_Parent->ActivateRecursively(0); };
    LogCapture log;

    m_Parent->SetActive(false);

    // One error for each handler: the entry through SetActive and the one through
    // ActivateRecursively are both refused.
    EXPECT_EQ(log.CountContaining(kReentryMessage, kLogTypeError), 2u);
    // The refused SetActive(true) did not touch the own flag either; it still holds the false set
    // by the outer call.
    EXPECT_FALSE(m_Parent->IsActive());
    EXPECT_FALSE(m_Parent->IsActiveInHierarchy());
    EXPECT_FALSE(m_Child->IsActiveInHierarchy());
    EXPECT_EQ(m_Parent->GetActivationState(), GameObject::kActivationIdle);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", m_ChildProbe->GetInstanceID(), 0},
                                                {"Deactivate", m_ParentProbe->GetInstanceID(), 0}}));

    // Once the pass is over, the same call goes through.
    m_ParentProbe->m_OnDeactivate = nullptr;
    // The child's own flag was set all along, so activating the parent is enough to bring it back.
    m_Parent->SetActive(true);
    EXPECT_TRUE(m_Child->IsActiveInHierarchy());
}

TEST_F(GameObjectActivation, ObjectBeingDestroyedCannotBeActivated)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Doomed");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    TakeEvents();

    // Puts the object in its being-destroyed state and tells the components in the order they were
    // added. The object itself still exists, so the test can go on querying it.
    gameObject->PrepareForDestroy();
    EXPECT_EQ(gameObject->GetActivationState(), GameObject::kBeingDestroyed);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"WillDestroyGameObject", a->GetInstanceID(), 0},
                                                {"WillDestroyGameObject", b->GetInstanceID(), 0}}));

    LogCapture log;
    gameObject->SetActive(true);
    EXPECT_EQ(log.CountContaining("GameObjects can not be made active when they are being destroyed.", kLogTypeError), 1u);
    // The refusal comes before the own flag is written, unlike with a persistent object, where the
    // flag is set.
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GameObjectActivation, PersistentObjectIsNeverActiveInTheHierarchy)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Asset");
    Add<WakeProbe>(gameObject);
    gameObject->SetIsPersistent(true);
    TakeEvents();

    gameObject->SetActive(true);

    // The own flag is taken over, yet being persistent outweighs it: no wake-up and no place in
    // the lists.
    EXPECT_TRUE(gameObject->IsActive());
    EXPECT_FALSE(gameObject->IsActiveInHierarchy());
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(Untagged().empty());
    gameObject->SetIsPersistent(false);
}

TEST_F(GameObjectActivation, ReparentingRefreshesOnlyAKnownState)
{
    MakeFamily();
    GameObject* mover = MakeGameObjectWithTransform("Mover");
    WakeProbe* moverProbe = Add<WakeProbe>(mover);
    mover->SetActive(true);
    TakeEvents();

    // Moved under the inactive parent: the refresh deactivates it.
    MakeChild(*m_Parent->FindTransform(), *mover->FindTransform());
    // The mover's state is known because SetActive worked it out earlier, so the refresh acts on
    // it. Its own flag stays set; the new parent is what makes it inactive.
    mover->RefreshActivationIfKnown();
    EXPECT_FALSE(mover->IsActiveInHierarchy());
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", moverProbe->GetInstanceID(), 0}}));

    // An object whose state was never asked for (built quietly, as at start-up) stays unasked.
    GameObject* fresh = MakeGameObject("Fresh");
    WakeProbe* freshProbe = MakeDetached<WakeProbe>();
    // The quiet attach does not ask for the active state, so the cache is still unknown and the
    // refresh has nothing to update.
    fresh->AttachComponentQuiet(freshProbe);
    fresh->RefreshActivationIfKnown();
    EXPECT_EQ(fresh->GetActiveCacheValue(), GameObject::kActiveCacheUnknown);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GameObjectActivation, TagDecidesTheListAndChangingItMovesTheObjectToTheEnd)
{
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    GameObject* tagged = MakeGameObject("Tagged");
    // Any tag other than 0 puts an active object in the tagged list; 0 puts it in the untagged
    // one.
    tagged->SetTag(5);
    for (GameObject* gameObject : {first, second, tagged})
        gameObject->SetActive(true);
    EXPECT_EQ(Untagged(), (std::vector<GameObject*>{first, second}));
    EXPECT_EQ(Tagged(), (std::vector<GameObject*>{tagged}));

    // An object that is already active changes lists at once and is appended, so it lands behind
    // the one that was there: {tagged, first}.
    first->SetTag(3);
    EXPECT_EQ(Untagged(), (std::vector<GameObject*>{second}));
    EXPECT_EQ(Tagged(), (std::vector<GameObject*>{tagged, first}));

    // Going back to 0 works the same way: the object goes behind second, although it was activated
    // after it.
    tagged->SetTag(0);
    EXPECT_EQ(Untagged(), (std::vector<GameObject*>{second, tagged}));

    // An inactive object joins no list whatever its tag.
    GameObject* inactive = MakeGameObject("Inactive");
    inactive->SetTag(4);
    EXPECT_FALSE(inactive->GetActiveListNode().IsInList());
}

TEST_F(GameObjectActivation, WakeQueueSortsClassesIntoTheirBuckets)
{
    // Pairs of class id and expected bucket. Several classes can share a bucket: 4 and 224 both go
    // to 2, and the probe's class shares 11 with 65 and 20.
    const struct
    {
        int classID;
        int bucket;
    } cases[] = {
        {4, 2},   {224, 2}, {1, 1},   {114, 13}, {95, 12}, {54, 9},  {65, 11}, {223, 8},   {20, 11},
        {kWakeProbeClassID, 11}, {78, 0}, {21, 5}, {48, 4}, {28, 3}, {89, 3},  {43, 7},   {150, 7},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.classID);
        EXPECT_EQ(AfterLoadQueue::BucketForType(Object::TypeRecordForClassID(entry.classID)), entry.bucket);
    }

    // Added objects go by their class too, however their classes alternate.
    MakeFamily();
    // The objects go in with their classes mixed, and inside a bucket they keep the order of
    // adding. So index 1 in buckets 1 and 2 belongs to the child, and index 0 in bucket 11 is the
    // parent's probe.
    AfterLoadQueue queue(MemoryLabel::TempAlloc);
    for (Object* object : std::initializer_list<Object*>{m_Parent, m_ParentProbe, m_Parent->GetComponentPtrAtIndex(0), m_Child,
                                                        m_Child->GetComponentPtrAtIndex(0), m_ChildProbe})
        queue.Add(object);
    ASSERT_EQ(queue.GetBucket(1).size(), 2u);
    EXPECT_EQ(queue.GetBucket(1)[1].object, m_Child);
    ASSERT_EQ(queue.GetBucket(2).size(), 2u);
    EXPECT_EQ(queue.GetBucket(2)[1].object, m_Child->GetComponentPtrAtIndex(0));
    ASSERT_EQ(queue.GetBucket(11).size(), 2u);
    EXPECT_EQ(queue.GetBucket(11)[0].object, m_ParentProbe);

    // More classes than the queue remembers, met in turn twice: each object still lands in its
    // class's bucket.
    const int classIDs[] = {1, 4, 224, 114, kWakeProbeClassID, 48, 21};
    std::vector<Object*> loose;
    for (int round = 0; round < 2; ++round)
    {
        // The id is taken from the size before the push, so the 14 objects get 900000, 900002 and
        // so on up to 900026, with no duplicates.
        for (int classID : classIDs)
            // A given id keeps them out of the id map (id 0 would assign and register one).
            loose.push_back(Object::CreateFromTypeRecord(Object::TypeRecordForClassID(classID),
                                                         static_cast<int32_t>(900000 + 2 * loose.size()), MemoryLabel::BaseObject,
                                                         kCreateObjectUnregistered));
    }
    AfterLoadQueue mixed(MemoryLabel::TempAlloc);
    for (Object* object : loose)
    {
        ASSERT_NE(object, nullptr);
        mixed.Add(object);
    }
    // Counting the items catches an object that was dropped or queued twice, which the bucket
    // check for each item would miss: 7 classes in 2 rounds must give 14.
    size_t queued = 0;
    for (int bucket = 0; bucket < AfterLoadQueue::kBucketCount; ++bucket)
    {
        for (const AfterLoadQueue::Item& item : mixed.GetBucket(bucket))
        {
            EXPECT_EQ(AfterLoadQueue::BucketForType(item.object->GetType()), bucket) << item.type->className;
            // The queue keeps the type beside the object, and the two must agree even after the
            // classes have alternated.
            EXPECT_EQ(item.type, item.object->GetType());
            ++queued;
        }
    }
    EXPECT_EQ(queued, loose.size());
    // These objects are not registered, so the test frees them itself. The queue still holds their
    // pointers and must not be run after this point.
    for (Object* object : loose)
        DeleteUnregisteredObject(object);
}

TEST_F(GameObjectActivation, WakeQueueRunsInAddedOrderOrByIdAndSkipsDestroyedObjects)
{
    WakeProbe* first = MakeDetached<WakeProbe>();
    WakeProbe* gone = MakeDetached<WakeProbe>();
    WakeProbe* last = MakeDetached<WakeProbe>(); // runtime ids count down: the lowest id
    {
        AfterLoadQueue queue(MemoryLabel::TempAlloc);
        for (WakeProbe* probe : {first, gone, last})
            queue.Add(probe);
        // Destroyed while its entry is still queued; both runs below have to pass over that entry.
        DestroyAndFreeObject(gone);
        queue.RunAfterLoad(4, false);
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", first->GetInstanceID(), 4},
                                                    {"OnAfterLoad", last->GetInstanceID(), 4}}));
        // The first run leaves the entries in place, so the same queue can be run again. With true
        // the order is by ascending id, which puts last, with the lowest id, ahead of first.
        queue.RunAfterLoad(3, true);
        EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", last->GetInstanceID(), 3},
                                                    {"OnAfterLoad", first->GetInstanceID(), 3}}));
    }
}

// A pass over a tree large enough to be fetched ahead, whose first leaf's handler destroys the leaves
// of a later branch and moves one out to a root of its own: the pass goes on over what is left, and
// nothing gone is read (under the address sanitizer).
TEST_F(GameObjectActivation, PassGoesOnOverATreeItsHandlersDestroyAndSplitAhead)
{
    // Gives 34 game objects: the root, 3 branches and 30 leaves.
    constexpr int kBranches = 3;
    constexpr int kLeaves = 10;
    GameObject* root = MakeGameObjectWithTransform("Root");
    std::vector<std::vector<GameObject*>> leaves(kBranches);
    std::vector<WakeProbe*> probes;
    for (int b = 0; b < kBranches; ++b)
    {
        GameObject* branch = MakeGameObjectWithTransform("Branch", root);
        for (int l = 0; l < kLeaves; ++l)
        {
            leaves[b].push_back(MakeGameObjectWithTransform("Leaf", branch));
            probes.push_back(Add<WakeProbe>(leaves[b].back()));
            // Flags are set from the leaves upwards, so nothing becomes active until the root is
            // activated after the loops; then the whole tree wakes in one pass.
            leaves[b].back()->SetActive(true);
        }
        branch->SetActive(true);
    }
    root->SetActive(true);
    TakeEvents();
    GameObject* movedOut = leaves[1][0];
    std::vector<int32_t> destroyedIDs;
    // The ids are noted while the leaves exist, because their pointers cannot be used once the
    // handler has destroyed them.
    for (int l = 1; l < kLeaves; ++l)
        destroyedIDs.push_back(leaves[1][l]->GetInstanceID());
    // probes[0] sits on the first leaf of branch 0, so its handler runs before the walk gets to
    // branch 1. It captures locals by reference, which is fine as long as it runs within this
    // test.
    probes[0]->m_OnDeactivate = [&](WakeProbe&) {
        // A null parent makes the leaf a root. Its own flag is set, so outside the tree it counts
        // as active.
        movedOut->FindTransform()->SetParent(nullptr);
        for (int l = 1; l < kLeaves; ++l)
            DestroyObjectChecked(leaves[1][l], false);
    };

    root->SetActive(false);

    EXPECT_EQ(root->GetActivationState(), GameObject::kActivationIdle);
    for (int32_t id : destroyedIDs)
        EXPECT_EQ(FindRegisteredObject(id), nullptr);
    // The pass must leave the moved leaf alone, although it belonged to the tree when the pass
    // began.
    EXPECT_TRUE(movedOut->IsActiveInHierarchy());
    for (int b : {0, 2})
    {
        for (GameObject* leaf : leaves[b])
            EXPECT_FALSE(leaf->IsActiveInHierarchy());
    }
    // Each leaf left in the tree was deactivated once by the pass, in the walk's order.
    std::vector<int32_t> deactivated;
    for (const Event& event : TakeEvents())
    {
        // SetActive(false) passes 0, so this keeps the events of the pass and leaves out other
        // kinds that the destruction may record.
        if (event.what == "Deactivate" && event.argument == 0)
            deactivated.push_back(event.instanceID);
    }
    // probes is one flat array in creation order, with leaf l of branch b at b * 10 + l. Branch 0
    // gives indices 0 to 9 and branch 2 gives 20 to 29, so 20 ids are expected and none from
    // branch 1.
    std::vector<int32_t> expected;
    for (int b : {0, 2})
    {
        for (int l = 0; l < kLeaves; ++l)
            expected.push_back(probes[b * kLeaves + l]->GetInstanceID());
    }
    EXPECT_EQ(deactivated, expected);
    // No longer part of the root's tree, so it is destroyed on its own.
    DestroyObjectChecked(movedOut, false);
}
