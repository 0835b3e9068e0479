/*
 * Damages the component lists of game objects on purpose and checks how the consistency calls
 * repair them. The helpers write list entries and owner links directly, bypassing the normal way
 * of adding, so that duplicates, nulls, foreign owners and several transforms can exist at all.
 * Most tests then start a log capture, run the repair, and compare the remaining list, the owner
 * links and the number of logged messages. Capturing has to start before the repair, because the
 * messages are logged during that call.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialization/Persistence/TavixScene.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
// The tests also expect these texts zero times, which shows that a repair of one kind did not set
// off another.
constexpr const char* kMultipleTransformsMessage = "GameObject has multiple Transform components! Merged into single one.";
constexpr const char* kMultipleTransformsInPrefabMessage =
    "Prefab has multiple Transform components! Removing them automatically would not be safe.";
constexpr const char* kAddingTransformMessage = "Transform component could not be found on game object. Adding one!";

// Component lists as loading leaves them: entries and owner links set separately, no messages.
class GameObjectConsistency : public GameObjectTest
{
protected:
    // The first argument is the object whose list gets the entry, the second the one the component
    // points back to. Passing the same object twice gives a sound entry, a null owner gives an
    // orphan, and a different owner gives a component that belongs elsewhere.
    template <class T>
    T* MakeListed(GameObject* gameObject, GameObject* owner)
    {
        T* component = MakeDetached<T>();
        Append(gameObject, component);
        component->SetGameObjectInternal(owner);
        return component;
    }
    // Nothing is checked here, so appending the same component again makes a duplicate entry. A
    // null component gets type index 0, as there is no object to ask for its type.
    static void Append(GameObject* gameObject, Tavix::Component* component)
    {
        const int32_t typeIndex = component != nullptr ? static_cast<int32_t>(component->GetRuntimeTypeIndex()) : 0;
        gameObject->GetComponentListInternal().push_back(ComponentPair{typeIndex, component});
    }
    // Keeps list order, so that one comparison covers which components are left, how many there
    // are and where they stand.
    static std::vector<Tavix::Component*> Components(const GameObject* gameObject)
    {
        std::vector<Tavix::Component*> components;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            components.push_back(gameObject->GetComponentPtrAtIndex(i));
        return components;
    }
};
} // namespace

TEST_F(GameObjectConsistency, DuplicateEntriesOfOneComponentKeepTheFirst)
{
    GameObject* gameObject = MakeGameObject("Crate");
    Transform* transform = MakeListed<Transform>(gameObject, gameObject);
    WakeProbe* probe = MakeListed<WakeProbe>(gameObject, gameObject);
    // With the entry made above, the probe is now listed three times: the list is transform,
    // probe, probe, probe.
    Append(gameObject, probe);
    Append(gameObject, probe);
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{transform, probe}));
    // One message for each entry removed: three entries less the one kept makes two.
    EXPECT_EQ(log.CountContaining("Object GameObject (named 'Crate') has multiple entries of the same WakeProbe component. "
                                  "Removing it!",
                                  kLogTypeError),
              2u);
    // The entries removed and the entry kept are the same component, so removal must not clear its
    // owner link.
    EXPECT_EQ(probe->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(log.CountContaining(kMultipleTransformsMessage), 0u);
}

TEST_F(GameObjectConsistency, ComponentsThatCouldNotBeLoadedAreDropped)
{
    GameObject* gameObject = MakeGameObject("Crate");
    Transform* transform = MakeListed<Transform>(gameObject, gameObject);
    // The null sits between two good entries, so the test also shows that what follows the gap is
    // kept and moves up.
    Append(gameObject, nullptr);
    WakeProbe* probe = MakeListed<WakeProbe>(gameObject, gameObject);
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{transform, probe}));
    EXPECT_EQ(log.CountContaining("Component could not be loaded when loading game object. Cleaning up!", kLogTypeError), 1u);
}

TEST_F(GameObjectConsistency, OwnerLinksAreFixedOrForeignComponentsDropped)
{
    GameObject* gameObject = MakeGameObject("Crate");
    GameObject* other = MakeGameObject("Other");
    Transform* transform = MakeListed<Transform>(gameObject, gameObject);
    // Two kinds of wrong owner are listed side by side: a component without an owner is adopted by
    // the object that lists it, while one that points to another object loses its entry.
    WakeProbe* orphan = MakeListed<WakeProbe>(gameObject, nullptr);
    WakeProbeVariant* foreign = MakeListed<WakeProbeVariant>(gameObject, other);
    // A stale type index is taken from the component again.
    gameObject->GetComponentListInternal()[1].typeIndex = TypeOf<Transform>()->runtimeTypeIndex;
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{transform, orphan}));
    EXPECT_EQ(gameObject->GetComponentTypeIndexAtIndex(1), static_cast<int32_t>(orphan->GetRuntimeTypeIndex()));
    EXPECT_EQ(orphan->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(log.CountContaining("Component (WakeProbe) has a broken GameObject reference. Fixing!", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Failed to load component (WakeProbeVariant)! Removing it!", kLogTypeError), 1u);
    // Only the entry goes. The component itself stays alive and keeps the link to the object it
    // points to.
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    EXPECT_EQ(foreign->GetHideFlags(), 61u);
    // Entry 1 carried the type index of Transform going in, so counting transforms by uncorrected
    // indices would have found two and logged this.
    EXPECT_EQ(log.CountContaining(kMultipleTransformsMessage), 0u);
}

TEST_F(GameObjectConsistency, MissingTransformIsAddedAtTheFront)
{
    GameObject* gameObject = MakeGameObject("Bare");
    WakeProbe* probe = MakeListed<WakeProbe>(gameObject, gameObject);
    LogCapture log;

    gameObject->CheckConsistency();

    ASSERT_EQ(gameObject->GetComponentCount(), 2);
    Transform* transform = gameObject->FindTransform();
    ASSERT_NE(transform, nullptr);
    // The repair created this transform, not the fixture, so it has to be handed over for clean-up
    // by hand. The assertion above keeps a null from getting here.
    Track(transform);
    // The new transform is inserted, not appended: the probe moves from index 0 to 1.
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), transform);
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(1), probe);
    EXPECT_EQ(transform->GetGameObjectPtr(), gameObject);
    EXPECT_EQ(log.CountContaining(kAddingTransformMessage, kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining(kMultipleTransformsMessage), 0u);
    EXPECT_EQ(log.CountContaining(kMultipleTransformsInPrefabMessage), 0u);
}

TEST_F(GameObjectConsistency, SecondTransformOfTheSameClassIsMergedIntoTheFirst)
{
    TavixScene scene;
    GameObject* gameObject = MakeGameObject("Twin");
    // Listed ahead of both transforms on purpose. The list goes in as probe, kept, extra and comes
    // out as kept, probe, so the surviving transform is also moved to the front.
    WakeProbe* probe = MakeListed<WakeProbe>(gameObject, gameObject);
    Transform* kept = MakeListed<Transform>(gameObject, gameObject);
    Transform* extra = MakeListed<Transform>(gameObject, gameObject);
    // Saved beforehand because the repair destroys the extra transform; afterwards its pointer
    // must not be followed, and only a lookup by ID can tell that it is gone.
    const int32_t extraID = extra->GetInstanceID();
    GameObject* childA = MakeGameObjectWithTransform("ChildA");
    GameObject* childB = MakeGameObjectWithTransform("ChildB");
    // Each transform gets one child, so the result shows both that children are taken over and
    // that they come after those already there: ChildA at 0, ChildB at 1.
    MakeChild(*kept, *childA->FindTransform());
    MakeChild(*extra, *childB->FindTransform());
    // Only the extra transform is made a root of the scene, so any scene found on the kept one
    // afterwards came from the merge.
    AddRootToScene(scene, *extra);
    LogCapture log;

    gameObject->CheckConsistency();

    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{kept, probe}));
    EXPECT_EQ(FindRegisteredObject(extraID), nullptr); // destroyed
    ASSERT_EQ(kept->GetChildrenCount(), 2u);
    EXPECT_EQ(kept->GetChild(0), childA->FindTransform());
    EXPECT_EQ(kept->GetChild(1), childB->FindTransform());
    EXPECT_EQ(childB->FindTransform()->GetParent(), kept);
    // The kept root took the merged one's scene; the destroyed one left the root list.
    EXPECT_EQ(scene.GetRootCount(), 1u);
    EXPECT_TRUE(scene.HasRoot(kept));
    EXPECT_EQ(kept->GetScene(), &scene);
    EXPECT_EQ(log.CountContaining(kMultipleTransformsMessage, kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining(kAddingTransformMessage), 0u);
}

TEST_F(GameObjectConsistency, MergedTransformsPlaceUnderItsParentIsTaken)
{
    GameObject* parent = MakeGameObjectWithTransform("Parent");
    GameObject* sibling = MakeGameObjectWithTransform("Sibling", parent);
    GameObject* gameObject = MakeGameObject("Twin");
    Transform* kept = MakeListed<Transform>(gameObject, gameObject);
    Transform* extra = MakeListed<Transform>(gameObject, gameObject);
    // The parent's children become Sibling, extra, Last, while the kept transform has no parent.
    // The middle place is chosen so that taking over the slot can be told from being appended.
    MakeChild(*parent->FindTransform(), *extra);
    GameObject* last = MakeGameObjectWithTransform("Last", parent);

    // The result is false even though the merge took place, so callers can't read it as a sign
    // that nothing changed.
    EXPECT_FALSE(gameObject->EnsureUniqueTransform(false, false));

    Transform* parentTransform = parent->FindTransform();
    ASSERT_EQ(parentTransform->GetChildrenCount(), 3u);
    EXPECT_EQ(parentTransform->GetChild(0), sibling->FindTransform());
    // Index 1 is the place the extra transform held. Had the kept one simply been added to the
    // parent, the order would be Sibling, Last, kept.
    EXPECT_EQ(parentTransform->GetChild(1), kept);
    EXPECT_EQ(parentTransform->GetChild(2), last->FindTransform());
    EXPECT_EQ(kept->GetParent(), parentTransform);
}

TEST_F(GameObjectConsistency, PersistentObjectWithSeveralTransformsIsLeftAlone)
{
    GameObject* gameObject = MakeGameObject("Prefab");
    WakeProbe* probe = MakeListed<WakeProbe>(gameObject, gameObject);
    Transform* first = MakeListed<Transform>(gameObject, gameObject);
    Transform* second = MakeListed<Transform>(gameObject, gameObject);
    // This flag alone turns the merge into a mere report: without it, the same kind of list is
    // merged in the test of two transforms of one class.
    gameObject->SetIsPersistent(true);
    LogCapture log;

    gameObject->CheckConsistency();

    // Not even the order changes: the probe stays ahead of the transforms, although a repair would
    // move one to the front.
    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{probe, first, second}));
    EXPECT_EQ(log.CountContaining(kMultipleTransformsInPrefabMessage, kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining(kMultipleTransformsMessage), 0u);

    // Allowed explicitly, the same object is repaired.
    EXPECT_FALSE(gameObject->EnsureUniqueTransform(false, true));
    EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{first, probe}));
    // Cleared before the test ends, so that the fixture cleans up an ordinary object.
    gameObject->SetIsPersistent(false);
}

TEST_F(GameObjectConsistency, TransformAndRectTransformMergeByPreference)
{
    // The three coordinates differ, so a mix-up of axes would show. All values of the pose are
    // exact in floating point, which is why the checks below can compare for equality without a
    // tolerance.
    const Vector3f position(3.0f, 4.0f, 5.0f);
    const Quaternionf rotation(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector3f scale(2.0f, 2.0f, 2.0f);
    // "New" means the transform that stands later in the list. With rectFirst and preferNew both
    // true, the plain one is later and preferred, so the rect transform is removed; in the other
    // three combinations the rect transform stays.
    const struct
    {
        bool rectFirst;
        bool preferNew;
        bool rectKept;
    } cases[] = {
        {false, false, true}, // the new rect transform replaces the plain one
        {false, true, true},
        {true, false, true},  // a kept rect transform stays
        {true, true, false},  // unless the new one is preferred
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(testing::Message() << "rectFirst " << entry.rectFirst << " preferNew " << entry.preferNew);
        GameObject* gameObject = MakeGameObject("Panel");
        Transform* plain = nullptr;
        UI::RectTransform* rect = nullptr;
        // Creation order is list order. The plain transform is made between two opposite
        // conditions, so just one of them runs and the rect transform lands either before or after
        // it.
        if (entry.rectFirst)
            rect = MakeListed<UI::RectTransform>(gameObject, gameObject);
        plain = MakeListed<Transform>(gameObject, gameObject);
        if (!entry.rectFirst)
            rect = MakeListed<UI::RectTransform>(gameObject, gameObject);
        Transform* removed = entry.rectKept ? plain : rect;
        Transform* kept = entry.rectKept ? static_cast<Transform*>(rect) : plain;
        // Only the transform about to be removed gets this pose, so finding the values on the
        // other one proves that they were carried over. Its ID is read next, while the object
        // still exists.
        removed->SetLocalPoseSerialized(rotation, position, scale);
        const int32_t removedID = removed->GetInstanceID();

        EXPECT_FALSE(gameObject->EnsureUniqueTransform(entry.preferNew, false));

        EXPECT_EQ(Components(gameObject), (std::vector<Tavix::Component*>{kept}));
        EXPECT_EQ(FindRegisteredObject(removedID), nullptr);
        EXPECT_EQ(kept->GetLocalPositionSerialized().z, 5.0f);
        EXPECT_EQ(kept->GetLocalRotationSerialized(), rotation);
        EXPECT_EQ(kept->GetLocalScaleSerialized().x, 2.0f);
        if (entry.rectKept)
        {
            // On a kept rect transform, x and y of the old position are read back as the anchored
            // position, 3 and 4, while z is still found in the local position, checked above as 5.
            EXPECT_EQ(rect->GetAnchoredPosition().x, 3.0f);
            EXPECT_EQ(rect->GetAnchoredPosition().y, 4.0f);
        }
    }
}

TEST_F(GameObjectConsistency, UnlistedComponentIsAttachedAgainAndADetachedOneLeftAlone)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Crate");
    WakeProbe* unlisted = MakeDetached<WakeProbe>();
    // Sets only the component's side of the link. This is the reverse of the damage in the other
    // tests: the component knows its owner, but the owner's list lacks it.
    unlisted->SetGameObjectInternal(gameObject);
    WakeProbe* detached = MakeDetached<WakeProbe>();
    LogCapture log;

    // Here the check runs on the component and repairs the owner's list. Without an owner there is
    // no list to mend, so the detached probe stays as it is.
    unlisted->CheckConsistency();
    detached->CheckConsistency();
    unlisted->CheckConsistency(); // listed now: nothing more

    EXPECT_EQ(gameObject->GetComponentIndex(unlisted), 1);
    EXPECT_EQ(gameObject->GetComponentCount(), 2);
    EXPECT_EQ(detached->GetGameObjectPtr(), nullptr);
    // Three calls, but one message: neither the detached probe nor the second check of the
    // repaired one logs it.
    EXPECT_EQ(log.CountContaining("CheckConsistency: GameObject does not reference component WakeProbe. Fixing.", kLogTypeError),
              1u);
}
