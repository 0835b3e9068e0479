/*
 * Checks how a game object manages its components: attaching, querying, removing, sending
 * messages, and sharing names, hide flags and notification masks. The tests build objects through
 * the fixture, call one operation and compare the resulting state with the events the probes
 * recorded. Because attaching already records events, tests call TakeEvents before the step under
 * test to start from an empty list. Refused operations are checked through LogCapture together
 * with the state they must leave unchanged.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Player/UnusedAssetCollection.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
using Event = WakeProbe::Event;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class GameObjectComponents : public GameObjectTest
{
};

// An engine component that exists only as a registered class so far.
Tavix::Component* CreateComponentOfClass(int classID)
{
    // Goes through the type record because there is no C++ type to hand to NewObject. The result
    // is not tracked, so the caller must pass it to Track for TearDown to destroy it.
    Object* object = Object::CreateFromTypeRecord(Object::TypeRecordForClassID(classID), 0, MemoryLabel::BaseObject,
                                                  kCreateObjectDefault);
    return DynamicObjectCast<Tavix::Component>(object);
}
} // namespace

TEST_F(GameObjectComponents, NewGameObjectHasTheConstructionState)
{
    // Made with NewObject instead of MakeGameObject, which would run Reset and set a name and so
    // hide the state the constructor leaves.
    GameObject* gameObject = NewObject<GameObject>();
    Track(gameObject);
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(gameObject->GetTag(), 0);
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_EQ(gameObject->GetActiveCacheValue(), GameObject::kActiveCacheUnknown);
    EXPECT_EQ(gameObject->GetActivationState(), GameObject::kActivationIdle);
    EXPECT_EQ(gameObject->GetNotificationMask(), 0u);
    EXPECT_STREQ(gameObject->GetName(), "");
    EXPECT_FALSE(gameObject->GetActiveListNode().IsInList());
}

TEST_F(GameObjectComponents, AttachAppendsLinksOwnerPassesHideFlagsAndWakesByActiveState)
{
    GameObject* gameObject = MakeGameObject("Crate");
    gameObject->SetHideFlags(5);
    WakeProbe* first = Add<WakeProbe>(gameObject);
    gameObject->SetActive(true);
    // Drops the first probe's OnAfterLoad and anything activation recorded, so that only the
    // second attach is compared below.
    TakeEvents();
    WakeProbeVariant* second = Add<WakeProbeVariant>(gameObject);

    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), first);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), second);
    EXPECT_EQ(gameObject->GetComponentTypeIndexAtIndex(1), static_cast<int32_t>(second->GetRuntimeTypeIndex()));
    EXPECT_EQ(first->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(second->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(first->GetHideFlags(), 5u);
    EXPECT_EQ(second->GetHideFlags(), 5u);
    // The first was attached to an inactive object (0), the second to an active one (8).
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", second->GetInstanceID(), 8}}));

    // The quiet attach sets the owner link and nothing else that is checked here: the hide flags
    // stay 0 although the object has 5, and no OnAfterLoad is recorded.
    WakeProbe* quiet = MakeDetached<WakeProbe>();
    gameObject->AttachComponentQuiet(quiet);
    EXPECT_EQ(quiet->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(quiet->GetHideFlags(), 0u);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GameObjectComponents, AttachingToAnInactiveObjectRunsTheAfterLoadStepWithZero)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", probe->GetInstanceID(), 0}}));
}

TEST_F(GameObjectComponents, QueriesFindTheFirstMatchByStoredTypeIndex)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Crate");
    WakeProbeVariant* variant = Add<WakeProbeVariant>(gameObject);
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    WakeProbe* detached = MakeDetached<WakeProbe>();

    // The list is transform, variant, probe. The derived query stops at the variant in entry 1,
    // since it is a WakeProbe too; the exact query passes over it and finds the probe in entry 2.
    EXPECT_EQ(gameObject->FindComponentOfType(TypeOf<WakeProbe>()), variant);
    EXPECT_EQ(gameObject->FindComponentOfExactType(TypeOf<WakeProbe>()), probe);
    EXPECT_EQ(gameObject->FindComponentOfType(TypeOf<UI::RectTransform>()), nullptr);
    EXPECT_EQ(gameObject->FindComponentOfType(nullptr), nullptr);
    EXPECT_EQ(gameObject->FindTransform(), gameObject->GetComponentPtrAtIndex(0));
    EXPECT_EQ(gameObject->GetComponent<WakeProbeVariant>(), variant);
    EXPECT_EQ(gameObject->GetComponentIndex(probe), 2);
    EXPECT_EQ(gameObject->GetComponentIndex(detached), -1);

    EXPECT_EQ(gameObject->CountDerivedComponents(kWakeProbeClassID), 2);
    EXPECT_EQ(gameObject->CountDerivedComponents(kWakeProbeVariantClassID), 1);
    EXPECT_EQ(gameObject->CountDerivedComponents(2), 3); // Component
    EXPECT_EQ(gameObject->CountDerivedComponents(31999), 0);

    // Entries are tested by their stored type index only.
    gameObject->GetComponentListInternal()[2].typeIndex = TypeOf<UI::RectTransform>()->runtimeTypeIndex;
    // The probe is returned although it is no RectTransform. Whoever writes the list directly must
    // therefore keep the type index in step with the pointer.
    EXPECT_EQ(gameObject->FindComponentOfType(TypeOf<UI::RectTransform>()), probe);
}

TEST_F(GameObjectComponents, ConflictingComponentIsTheFirstEntryDerivedFromAConflictClass)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Sign");
    Add<WakeProbe>(gameObject);
    Tavix::Component* sprite = CreateComponentOfClass(212); // SpriteRenderer
    ASSERT_NE(sprite, nullptr);
    // Add tracks what it makes, but this component came from its class id and has to be tracked by
    // hand.
    Track(sprite);
    gameObject->AttachComponent(sprite);

    EXPECT_EQ(gameObject->FindConflictingComponent(33), sprite); // MeshFilter conflicts with SpriteRenderer
    EXPECT_EQ(gameObject->FindConflictingComponent(23), sprite); // MeshRenderer too
    EXPECT_EQ(gameObject->FindConflictingComponent(102), nullptr); // TextMesh only with MeshFilter
    EXPECT_EQ(gameObject->FindConflictingComponent(4), nullptr);   // no conflicts at all
    EXPECT_EQ(gameObject->FindConflictingComponent(31999), nullptr);
}

TEST_F(GameObjectComponents, RemovingAnEntryShiftsTheRestUnlinksAndTellsTheOthers)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    WakeProbe* c = Add<WakeProbe>(gameObject);
    TakeEvents();

    // Removal unlinks b without destroying it. The handlers still read b's instance id from the
    // message and the test uses b afterwards, which leaves its destruction to TearDown.
    gameObject->RemoveComponentAtIndex(1);

    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), a);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), c);
    EXPECT_EQ(b->GetGameObjectPtr(), nullptr);
    // The remaining components are told in list order; b itself gets no message, as it is no
    // longer in the list.
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnDidRemoveComponent", a->GetInstanceID(), b->GetInstanceID()},
                                                {"OnDidRemoveComponent", c->GetInstanceID(), b->GetInstanceID()}}));
}

TEST_F(GameObjectComponents, RemovingAnIndexOutOfRangeIsRefused)
{
    GameObject* gameObject = MakeGameObject("Crate");
    Add<WakeProbe>(gameObject);
    TakeEvents();
    LogCapture log;

    // With one component only index 0 is valid. The values cover below the range, exactly one past
    // the end and far beyond it, and each logs one error.
    for (int index : {-1, 1, 1000})
        gameObject->RemoveComponentAtIndex(index);

    EXPECT_EQ(gameObject->GetComponentCount(), 1);
    EXPECT_EQ(log.CountContaining("is out of range", kLogTypeError), 3u);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(GameObjectComponents, NullComponentsAreRefused)
{
    GameObject* gameObject = MakeGameObject("Crate");
    LogCapture log;
    // Both ways of attaching make the same check, hence two errors and a list that stays empty.
    gameObject->AttachComponent(nullptr);
    gameObject->AttachComponentQuiet(nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 0);
    EXPECT_EQ(log.CountContaining("Cannot attach a null component", kLogTypeError), 2u);
}

TEST_F(GameObjectComponents, LayerOutsideZeroToThirtyOneIsRefusedAndKeepsTheOldOne)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    gameObject->SetLayer(4);
    TakeEvents();

    const struct
    {
        uint32_t layer;
        bool accepted;
    } cases[] = {{31, true}, {32, false}, {0, true}, {0xFFFFFFFFu, false}};
    // Carries the last accepted layer from case to case: 4 becomes 31, stays 31 when 32 is
    // refused, becomes 0, and stays 0 when 0xFFFFFFFF is refused. Accepted and refused values
    // alternate so that a refused one always has a different old value to keep.
    uint32_t expected = 4;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.layer);
        // A fresh capture for each case keeps an earlier error out of the count.
        LogCapture log;
        gameObject->SetLayer(entry.layer);
        if (entry.accepted)
            expected = entry.layer;
        EXPECT_EQ(gameObject->GetLayer(), expected);
        EXPECT_EQ(log.CountContaining("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                                      kLogTypeError),
                  entry.accepted ? 0u : 1u);
        // A refused layer must send no message. An accepted one sends OnLayersChanged without an
        // object, so the probe records argument 0.
        std::vector<Event> expectedEvents;
        if (entry.accepted)
            expectedEvents.push_back({"OnLayersChanged", probe->GetInstanceID(), 0});
        EXPECT_EQ(TakeEvents(), expectedEvents);
    }
}

TEST_F(GameObjectComponents, ResetClearsLayerAndTag)
{
    GameObject* gameObject = MakeGameObject("Crate");
    // Both values must differ from 0 first, because MakeGameObject has already called Reset.
    gameObject->SetLayer(9);
    gameObject->SetTag(3);
    gameObject->Reset();
    EXPECT_EQ(gameObject->GetLayer(), 0u);
    EXPECT_EQ(gameObject->GetTag(), 0);
}

TEST_F(GameObjectComponents, NamesLiveOnTheGameObjectAndComponentsShareThem)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* probe = Add<WakeProbe>(gameObject);
    WakeProbe* detached = MakeDetached<WakeProbe>();

    EXPECT_STREQ(probe->GetName(), "Crate");
    // Setting the name through a component renames its owner, so the other components of that
    // object would report the new name too.
    probe->SetName("Barrel");
    EXPECT_STREQ(gameObject->GetName(), "Barrel");

    // Without an owner there is no name to share: the class name is reported and SetName has no
    // effect.
    EXPECT_STREQ(detached->GetName(), "WakeProbe");
    detached->SetName("Ignored");
    EXPECT_STREQ(detached->GetName(), "WakeProbe");
}

TEST_F(GameObjectComponents, HideFlagsReachEveryComponent)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    // The value passed is 0xBD. Keeping the low seven bits (0x7F) drops 0x80 and leaves 0x3D.
    gameObject->SetHideFlags(0x3D | 0x80); // only 7 bits are kept
    EXPECT_EQ(gameObject->GetHideFlags(), 0x3Du);
    EXPECT_EQ(a->GetHideFlags(), 0x3Du);
    EXPECT_EQ(b->GetHideFlags(), 0x3Du);
}

TEST_F(GameObjectComponents, NotificationMaskIsTheUnionAndChangesAreReportedToAll)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    TakeEvents();

    // Changing a component's mask does nothing by itself; the game object keeps its old union
    // until RefreshNotificationMask asks again. Here 0x1 | 0x4 gives 0x5, and both probes are told
    // the whole union, not their own share.
    a->m_Mask = 0x1;
    b->m_Mask = 0x4;
    gameObject->RefreshNotificationMask();
    EXPECT_EQ(gameObject->GetNotificationMask(), 0x5u);
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnNotificationMaskChanged", a->GetInstanceID(), 5},
                                                {"OnNotificationMaskChanged", b->GetInstanceID(), 5}}));

    gameObject->RefreshNotificationMask();
    EXPECT_TRUE(TakeEvents().empty()); // unchanged: nobody is told

    // While the object is being destroyed, nothing is asked and the mask drops to 0.
    gameObject->PrepareForDestroy();
    TakeEvents();
    // The probes would still answer 0x1 and 0x4, so a result of 0 shows that they are no longer
    // asked.
    gameObject->RefreshNotificationMask();
    EXPECT_EQ(gameObject->GetNotificationMask(), 0u);
}

// The walk goes by index over a list that handlers may change. It starts as adder, remover, third,
// last. At index 0 the adder appends a fifth entry; at index 1 the remover takes itself out, which
// moves the third probe to index 1. The walk goes on at index 2, now the last probe, and ends with
// the added one at index 3.
TEST_F(GameObjectComponents, DispatchReReadsTheListWhenAHandlerAddsOrRemovesComponents)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* adder = Add<WakeProbe>(gameObject);
    WakeProbe* remover = Add<WakeProbe>(gameObject);
    Add<WakeProbe>(gameObject); // moves into the remover's place and is stepped over
    WakeProbe* last = Add<WakeProbe>(gameObject);
    WakeProbe* added = nullptr;
    adder->m_OnMessage = [&](WakeProbe&, const std::string& message) {
        // The name is tested because handlers also receive OnDidRemoveComponent when the remover
        // leaves. The null test limits the handler to one addition.
        if (message == "OnLayersChanged" && added == nullptr)
            added = Add<WakeProbe>(gameObject);
    };
    remover->m_OnMessage = [&](WakeProbe& self, const std::string& message) {
        // The index is looked up at the time of the call, since positions may have changed since
        // the probe was attached.
        if (message == "OnLayersChanged")
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&self));
    };
    TakeEvents();

    gameObject->DispatchMessage(EngineMessages::OnLayersChanged);

    ASSERT_NE(added, nullptr);
    std::vector<int32_t> layerReceivers;
    // Adding and removing during the dispatch records OnAfterLoad and OnDidRemoveComponent as
    // well, so only the layer message is kept for comparing the order.
    for (const Event& event : TakeEvents())
    {
        if (event.what == "OnLayersChanged")
            layerReceivers.push_back(event.instanceID);
    }
    // The removal shifts the walk past the entry that moved into the remover's place; the
    // component added by the first handler is reached at the end.
    EXPECT_EQ(layerReceivers, (std::vector<int32_t>{adder->GetInstanceID(), remover->GetInstanceID(),
                                                    last->GetInstanceID(), added->GetInstanceID()}));
}

TEST_F(GameObjectComponents, HandlesMessageAsksTheComponentsClasses)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Crate");
    // A transform alone does not handle the message. The answer changes only when a class with a
    // registered callback is attached, and then only for the messages SetUp registered.
    EXPECT_FALSE(gameObject->HandlesMessage(EngineMessages::OnLayersChanged));
    Add<WakeProbe>(gameObject);
    EXPECT_TRUE(gameObject->HandlesMessage(EngineMessages::OnLayersChanged));
    EXPECT_FALSE(gameObject->HandlesMessage(EngineMessages::OnBecameVisible));
    EXPECT_FALSE(gameObject->HandlesMessage(EngineMessages::OnDestroyedComponent)); // no id
}

TEST_F(GameObjectComponents, ComponentDispatchGoesToItsOwnersComponents)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    WakeProbe* detached = MakeDetached<WakeProbe>();
    TakeEvents();

    // Sending through b reaches the owner's whole list in order, so a comes first and b receives
    // its own message. The detached probe has no owner to send through, and not even it receives
    // the message.
    b->DispatchMessage(EngineMessages::OnLayersChanged);
    detached->DispatchMessage(EngineMessages::OnLayersChanged);
    gameObject->DispatchMessage(EngineMessages::OnDestroyedComponent);

    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnLayersChanged", a->GetInstanceID(), 0},
                                                {"OnLayersChanged", b->GetInstanceID(), 0}}));
}

TEST_F(GameObjectComponents, ComponentsWithoutEnabledStateRefuseSetEnabled)
{
    WakeProbe* probe = MakeDetached<WakeProbe>();
    LogCapture log;
    // The call is refused with a warning instead of an error, and GetEnabled keeps answering true.
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->HasEnabledState());
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_EQ(log.CountContaining("Component of class 'WakeProbe' does not support SetEnabled calls. Do not call "
                                  "SetEnabled on this class.",
                                  kLogTypeWarning),
              1u);
}

TEST_F(GameObjectComponents, ReachabilityMarksComponentsAndOwnerOnce)
{
    GameObject* gameObject = MakeGameObject("Crate");
    WakeProbe* a = Add<WakeProbe>(gameObject);
    WakeProbe* b = Add<WakeProbe>(gameObject);
    WakeProbe* detached = MakeDetached<WakeProbe>();

    // Every live object is a candidate: no scene roots are taken.
    ReachabilityTable table;
    // The objects above must exist before this call, as the table is filled from those alive now.
    table.FindLiveObjects();
    table.CreateObjectMapping();
    GenericSlowGarbageCollector collector(table, false);
    gameObject->MarkComponentsReachable(collector);
    // Repeated on purpose: marking something twice must not queue it again, so the pending list
    // ends with three entries, a, b and the game object.
    gameObject->MarkComponentsReachable(collector);
    a->MarkGameObjectReachable(collector);
    // Marks the owner and not the caller. With no owner nothing is marked, and the detached probe
    // stays unmarked itself.
    detached->MarkGameObjectReachable(collector);

    EXPECT_TRUE(collector.IsMarked(a->GetInstanceID()));
    EXPECT_TRUE(collector.IsMarked(b->GetInstanceID()));
    EXPECT_TRUE(collector.IsMarked(gameObject->GetInstanceID()));
    EXPECT_FALSE(collector.IsMarked(detached->GetInstanceID()));
    EXPECT_EQ(collector.GetPending().size(), 3u);
}

TEST_F(GameObjectComponents, CloneCopiesLayerTagActiveFlagAndName)
{
    GameObject* source = MakeGameObject("Original");
    source->SetLayer(7);
    source->SetTag(2);
    source->SetActive(true);
    GameObject* target = MakeGameObject("Copy");
    // Without this call the check for kActiveCacheUnknown could pass on a cache that had never
    // been filled. The answer cached here is inactive, which would be stale once the active flag
    // is copied.
    target->IsActiveInHierarchy(); // fills the cache

    GameObject::CopySerializedStateForClone(*source, *target);

    EXPECT_EQ(target->GetLayer(), 7u);
    EXPECT_EQ(target->GetTag(), 2);
    EXPECT_TRUE(target->IsActive());
    EXPECT_EQ(target->GetActiveCacheValue(), GameObject::kActiveCacheUnknown);
    EXPECT_STREQ(target->GetName(), "Original");
}
