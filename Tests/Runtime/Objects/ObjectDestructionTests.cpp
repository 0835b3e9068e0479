#include <gtest/gtest.h>

#include "Runtime/Objects/ActiveGameObjectLists.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
using Event = WakeProbe::Event;

constexpr const char* kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
constexpr const char* kInActivation = "Cannot destroy GameObject while it is being activated or deactivated.";

class ObjectDestruction : public GameObjectTest
{
protected:
    GameObject* MakeActive(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = MakeGameObjectWithTransform(name, parent);
        gameObject->Activate();
        return gameObject;
    }
    static bool IsAlive(int32_t id) { return FindRegisteredObject(id) != nullptr; }
};
} // namespace

TEST_F(ObjectDestruction, AComponentIsDeactivatedNotifiedRemovedAndFreed)
{
    GameObject* gameObject = MakeActive("Lamp");
    WakeProbe* watcher = Add<WakeProbe>(gameObject);
    WakeProbe* doomed = Add<WakeProbe>(gameObject);
    const int32_t doomedID = doomed->GetInstanceID();
    TakeEvents();

    EXPECT_EQ(DestroyObjectChecked(doomed, false), 1);
    EXPECT_FALSE(IsAlive(doomedID));
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", doomedID, 1},
                                                {"WillDestroyGameObject", doomedID, 0},
                                                {"OnDidRemoveComponent", watcher->GetInstanceID(), doomedID}}));
}

TEST_F(ObjectDestruction, AHierarchyGoesInOneBatchAndLeavesItsParent)
{
    GameObject* keeper = MakeActive("Keeper");
    GameObject* top = MakeActive("Top", keeper);
    GameObject* left = MakeActive("Left", top);
    GameObject* right = MakeActive("Right", top);
    const int32_t probeID = Add<WakeProbe>(right)->GetInstanceID();
    const int32_t ids[] = {top->GetInstanceID(), left->GetInstanceID(), right->GetInstanceID(), probeID,
                           top->FindTransform()->GetInstanceID()};
    TakeEvents();

    EXPECT_EQ(DestroyObjectChecked(top, false), 1);
    for (int32_t id : ids)
        EXPECT_FALSE(IsAlive(id)) << id;
    EXPECT_EQ(keeper->FindTransform()->GetChildrenCount(), 0u);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"Deactivate", probeID, 2}, {"WillDestroyGameObject", probeID, 0}}));
    for (GameObject* listed : ListMembers(GetActiveGameObjectLists()->untagged))
        EXPECT_EQ(listed, keeper);
}

TEST_F(ObjectDestruction, AHierarchyIsUnregisteredChildrenFirstEachGameObjectAfterItsComponents)
{
    GameObject* top = MakeActive("Top");
    GameObject* a = MakeActive("A", top);
    GameObject* a1 = MakeActive("A1", a);
    GameObject* a2 = MakeActive("A2", a);
    GameObject* b = MakeActive("B", top);
    std::vector<int32_t> expected;
    for (GameObject* gameObject : {a1, a2, a, b, top})
    {
        expected.push_back(gameObject->FindTransform()->GetInstanceID());
        expected.push_back(gameObject->GetInstanceID());
    }
    std::vector<int32_t> destroyed;
    const ObjectEventCallback record = [](void* userData, Object* object, int) {
        static_cast<std::vector<int32_t>*>(userData)->push_back(object->GetInstanceID());
    };
    for (GameObject* gameObject : {top, a, a1, a2, b})
    {
        GetEventManager().AttachCallback(gameObject, record, &destroyed);
        GetEventManager().AttachCallback(gameObject->FindTransform(), record, &destroyed);
    }

    EXPECT_EQ(DestroyObjectChecked(top, false), 1);
    EXPECT_EQ(destroyed, expected);
}

TEST_F(ObjectDestruction, RefusalsAreLoggedAndLeaveTheObject)
{
    GameObject* gameObject = MakeActive("Crate");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    LogCapture log;

    probe->SetHideFlags(64);
    EXPECT_EQ(DestroyObjectChecked(probe, false), 0);
    EXPECT_EQ(log.CountContaining("Destroying object \"Crate\" is not allowed at this time.", kLogTypeError), 1u);
    probe->SetHideFlags(0);

    {
        ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
        EXPECT_EQ(DestroyObjectChecked(probe, false), 0);
        EXPECT_EQ(DestroyObjectChecked(gameObject, false), 0);
    }
    EXPECT_EQ(log.CountContaining("Destroying components immediately is not permitted during physics trigger/contact"), 1u);
    EXPECT_EQ(log.CountContaining("Destroying GameObjects immediately is not permitted during physics trigger/contact"), 1u);

    // Without force the transform is refused by the removal check, with force by its own rule.
    EXPECT_EQ(DestroyObjectChecked(gameObject->FindTransform(), false), 0);
    EXPECT_EQ(log.CountContaining("Destroying the transform component is not allowed."), 1u);
    EXPECT_EQ(DestroyObjectCheckedForced(gameObject->FindTransform()), 0);
    EXPECT_EQ(log.CountContaining("Can't destroy Transform component of 'Crate'. If you want to destroy the game object, "
                                  "please call 'Destroy' on the game object instead. Destroying the Transform component "
                                  "is not allowed."),
              1u);

    gameObject->SetIsPersistent(true);
    EXPECT_EQ(DestroyObjectChecked(gameObject, false), 0);
    EXPECT_EQ(log.CountContaining("Destroying assets is not permitted to avoid data loss."), 1u);
    gameObject->SetIsPersistent(false);

    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(DestroyObjectChecked(nullptr, false), 0);
}

TEST_F(ObjectDestruction, DestroyingFromInsideItsOwnPassesIsRefused)
{
    GameObject* gameObject = MakeActive("Door");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    LogCapture log;

    // From a callback of its own deactivation pass.
    probe->m_OnDeactivate = [gameObject](WakeProbe&) { EXPECT_EQ(DestroyObjectChecked(gameObject, false), 0); };
    gameObject->Deactivate(0);
    EXPECT_EQ(log.CountContaining(kInActivation, kLogTypeError), 1u);
    EXPECT_TRUE(IsAlive(gameObject->GetInstanceID()));

    // Again while the first destroy is under way (its deactivation runs the callback).
    gameObject->Activate();
    const int32_t id = gameObject->GetInstanceID();
    probe->m_OnDeactivate = [](WakeProbe&) {};
    probe->m_OnMessage = nullptr;
    gameObject->PrepareForDestroy();
    EXPECT_EQ(DestroyObjectChecked(gameObject, false), 0);
    EXPECT_EQ(log.CountContaining(kDestroyedTwice), 1u);
    EXPECT_TRUE(IsAlive(id));
}

TEST_F(ObjectDestruction, AChildInItsOwnPassSurvivesAsARoot)
{
    GameObject* top = MakeActive("Top");
    GameObject* middle = MakeActive("Middle", top);
    GameObject* leaf = MakeActive("Leaf", middle);
    WakeProbe* probe = Add<WakeProbe>(leaf);
    const int32_t middleID = middle->GetInstanceID();
    LogCapture log;

    // The leaf's deactivation destroys its parent: the leaf is inside its own pass and stays.
    probe->m_OnDeactivate = [middle](WakeProbe&) { EXPECT_EQ(DestroyObjectChecked(middle, false), 1); };
    leaf->Deactivate(0);

    EXPECT_FALSE(IsAlive(middleID));
    ASSERT_TRUE(IsAlive(leaf->GetInstanceID()));
    EXPECT_EQ(leaf->FindTransform()->GetParent(), nullptr);
    EXPECT_EQ(top->FindTransform()->GetChildrenCount(), 0u);
    EXPECT_EQ(log.CountContaining(kInActivation, kLogTypeError), 1u);
    EXPECT_FALSE(leaf->IsBeingDestroyed());
}

TEST_F(ObjectDestruction, CommittedGameObjectsHaveLeftTheActiveListsBeforeTheWorkerFreesThem)
{
    GameObject* gameObject = MakeGameObject("Listed");
    gameObject->Activate();
    ASSERT_TRUE(gameObject->GetActiveListNode().IsInList());
    const int32_t id = gameObject->GetInstanceID();

    // Straight into a batch, without deactivation: the main-thread cleanup unlinks it.
    DeletionBatch batch;
    BeginDeletionBatch(batch, 1);
    AddToDeletionBatch(gameObject, batch);
    CommitDeletionBatch(batch);
    EXPECT_FALSE(IsAlive(id));
    EXPECT_TRUE(ListMembers(GetActiveGameObjectLists()->untagged).empty());
}
