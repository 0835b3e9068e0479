/*
 * Adds components to game objects by class ID and checks both outcomes: an accepted addition with
 * its exact sequence of messages, and refusals that must give their reason and leave the component
 * count unchanged. Both tests go through one helper that hands every component it creates to the
 * fixture. Setup causes events of its own, so the first test empties the event list before the
 * call it examines.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/AddComponent.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
using Event = WakeProbe::Event;

class GameObjectAddComponent : public GameObjectTest
{
protected:
    // A refused addition returns null and is not tracked, so the same call serves the success and
    // refusal tests. The error pointer is passed on as it is and may be null; the reason then goes
    // to the log.
    Tavix::Component* AddTracked(GameObject* gameObject, int classID, core::string* error)
    {
        Tavix::Component* component = AddComponentByClassID(gameObject, classID, nullptr, error);
        if (component != nullptr)
            Track(component);
        return component;
    }
};
} // namespace

TEST_F(GameObjectAddComponent, CreatesAttachesTellsTheOthersAndWakesWithFour)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Crate");
    WakeProbe* existing = Add<WakeProbe>(gameObject);
    // Drops what attaching the first probe recorded; otherwise those events would come first in
    // the comparison below.
    TakeEvents();

    core::string error;
    Tavix::Component* added = AddTracked(gameObject, kWakeProbeVariantClassID, &error);

    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(added->GetGameObjectPtr(), gameObject);
    // The transform holds index 0 and the existing probe index 1, so 2 means the new component
    // went to the end.
    EXPECT_EQ(gameObject->GetComponentIndex(added), 2);
    // Order counts here: the component already present hears of the newcomer before the newcomer
    // itself does. The newcomer gets OnAfterLoad twice, with 0 before it is announced and with 4
    // as the very last message.
    EXPECT_EQ(TakeEvents(), (std::vector<Event>{{"OnAfterLoad", added->GetInstanceID(), 0},
                                                {"OnDidAddComponent", existing->GetInstanceID(), added->GetInstanceID()},
                                                {"OnDidAddComponent", added->GetInstanceID(), added->GetInstanceID()},
                                                {"OnAfterLoad", added->GetInstanceID(), 4}}));
}

TEST_F(GameObjectAddComponent, RefusalsSayWhyAndAddNothing)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Sign");
    // Has to come before the table runs, because the MeshFilter row is refused only on account of
    // this component.
    ASSERT_NE(AddTracked(gameObject, 212, nullptr), nullptr); // SpriteRenderer
    GameObject* doomed = MakeGameObject("Doomed");
    doomed->PrepareForDestroy();

    // The ID 31999 yields an empty class name in its message, so an ID without a named class is
    // refused with text and not by a crash.
    const struct
    {
        GameObject* gameObject;
        int classID;
        const char* reason;
    } cases[] = {
        {gameObject, 33, "Can't add component 'MeshFilter' to Sign because it conflicts with the existing 'SpriteRenderer' "
                         "derived component!"},
        {gameObject, 4, "Can't add component 'Transform' to Sign because such a component is already added to the game "
                        "object!"},
        {gameObject, 56, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
                         "derived from 'Collider' instead."},
        {gameObject, 1, "Can't add component because 'GameObject' is not derived from Component."},
        {gameObject, 31999, "Can't add component because '' is not derived from Component."},
        {doomed, kWakeProbeClassID, "Can't add component to object that is being destroyed."},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.classID);
        // Read anew for each row, since the rows use two objects with different counts; Sign has
        // two components, its transform and the sprite renderer.
        const int countBefore = entry.gameObject->GetComponentCount();
        // A new string for each row keeps a reason left over from the row before from passing the
        // comparison.
        core::string error;
        EXPECT_EQ(AddTracked(entry.gameObject, entry.classID, &error), nullptr);
        EXPECT_EQ(core::ToStd(error), entry.reason);
        EXPECT_EQ(entry.gameObject->GetComponentCount(), countBefore);
    }

    // Without a text to fill, the reason is logged.
    LogCapture log;
    EXPECT_EQ(AddTracked(gameObject, 4, nullptr), nullptr);
    EXPECT_EQ(log.CountContaining("such a component is already added", kLogTypeError), 1u);
}
