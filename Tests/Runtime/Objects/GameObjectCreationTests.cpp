/*
 * Checks the functions that build a whole game object in one call, and the one that adds a
 * component by class name. They return objects the fixture did not make, so each result is passed
 * to a helper that registers it for clean-up. Refusals come out through the log, so the tests
 * compare the captured entries by text, order and log type, and then the class names that ended up
 * on the object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
class GameObjectCreation : public GameObjectTest
{
protected:
    // Hands the game object and its components to the fixture for clean-up.
    GameObject* Adopt(GameObject* gameObject)
    {
        // Covers only the components present at this moment; one added later has to be tracked
        // separately, as the last test does.
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            Track(gameObject->GetComponentPtrAtIndex(i));
        Track(gameObject);
        return gameObject;
    }
    // Names come in list order, so a single comparison checks number, kind and order of the
    // components.
    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.emplace_back(gameObject.GetComponentPtrAtIndex(i)->GetType()->className);
        return names;
    }
};
} // namespace

TEST_F(GameObjectCreation, WithTransformHasExactlyOneTransformAndTheDefaultNameForNull)
{
    GameObject* unnamed = Adopt(CreateGameObjectWithTransform(nullptr));
    GameObject* named = Adopt(CreateGameObjectWithTransform("Crate"));

    EXPECT_STREQ(unnamed->GetName(), "New Game Object");
    EXPECT_STREQ(named->GetName(), "Crate");
    for (GameObject* gameObject : {unnamed, named})
    {
        // The sign of the ID is what marks it here, so the check holds whatever number was handed
        // out.
        EXPECT_LT(gameObject->GetInstanceID(), 0); // a runtime id
        EXPECT_EQ(ClassNames(*gameObject), std::vector<std::string>{"Transform"});
        EXPECT_EQ(gameObject->FindTransform()->GetGameObjectPtr(), gameObject);
    }
}

TEST_F(GameObjectCreation, ComponentsAreAddedInOrderAndEachRefusalIsLoggedWithoutStoppingTheRest)
{
    // Has to exist before the object is created, since the refusals are logged during that call.
    LogCapture log;
    GameObject* gameObject =
        Adopt(CreateGameObjectWithComponents("Sign", {"Transform", "NoSuchClass", "SpriteRenderer", "MeshFilter", "GameObject"}));

    // Of five names two are added. The unknown class, the conflicting MeshFilter and GameObject,
    // which is no component, are skipped, and SpriteRenderer still arrives after the first
    // refusal. Naming Transform in the list gives one transform, not two.
    EXPECT_EQ(ClassNames(*gameObject), (std::vector<std::string>{"Transform", "SpriteRenderer"}));
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Stops the test on a wrong count, because the lines below index entries 0 to 2 directly.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Can't add component because class 'NoSuchClass' doesn't exist!");
    EXPECT_EQ(entries[1].message, "Can't add component 'MeshFilter' to Sign because it conflicts with the existing "
                                  "'SpriteRenderer' derived component!");
    EXPECT_EQ(entries[2].message, "Can't add component because 'GameObject' is not derived from Component.");
    for (const LogCapture::Entry& entry : entries)
        EXPECT_EQ(entry.logType, kLogTypeError);
}

TEST_F(GameObjectCreation, AddComponentOfEngineTypeRoutesByNameAndLogsEachRefusal)
{
    GameObject* gameObject = Adopt(CreateGameObjectWithTransform("Crate"));
    // All rows run on the same object, so what one adds is there for the next. The log type
    // differs by reason: a warning for an unknown name, an error for VortanBehaviour, a plain log
    // for the second Transform. AddComponentByClassID logs that last reason as an error when it
    // gets no string to fill.
    const struct
    {
        const char* className;
        const char* message; // null: added
        // Not compared in the row that succeeds, as nothing is logged there.
        LogType logType;
    } cases[] = {
        {"SpriteRenderer", nullptr, kLogTypeLog},
        {"Rigidbody2DThatIsNot", "AddComponent asking for \"Rigidbody2DThatIsNot\" which is not a Tavix engine type.",
         kLogTypeWarning},
        {"VortanBehaviour", "AddComponent with VortanBehaviour is not allowed. Create a class that derives from "
                            "VortanBehaviour and add it instead.",
         kLogTypeError},
        {"Transform", "Can't add component 'Transform' to Crate because such a component is already added to the game "
                      "object!",
         kLogTypeLog},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        // A capture for each row, so that the expected counts of zero and one refer to this row
        // alone.
        LogCapture log;
        Tavix::Component* added = AddComponentOfEngineType(gameObject, c.className);
        if (c.message == nullptr)
        {
            ASSERT_NE(added, nullptr);
            // Added after the object was adopted, so the fixture does not know of it yet.
            Track(added);
            EXPECT_STREQ(added->GetType()->className, c.className);
            EXPECT_EQ(log.Count(), 0u);
            continue;
        }
        EXPECT_EQ(added, nullptr);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // Exactly one entry: a refusal must not be reported a second time by a deeper call. The
        // assertion also guards the access to entry 0.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].logType, c.logType);
    }
    // The three refused rows left nothing behind; only the first row changed the object.
    EXPECT_EQ(ClassNames(*gameObject), (std::vector<std::string>{"Transform", "SpriteRenderer"}));
}
