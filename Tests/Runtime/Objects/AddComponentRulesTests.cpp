#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ComponentRequirements.h"
#include "Runtime/Objects/SceneHierarchyPath.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

namespace
{
// Every object the add path made is tracked through its game object.
class AddComponentRules : public GameObjectTest
{
protected:
    GameObject* MakeTracked(const char* name, std::initializer_list<const char*> components)
    {
        GameObject* gameObject = CreateGameObject(name, components);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    void TearDown() override
    {
        for (int32_t id : m_GameObjects)
            DestroyObjectChecked(FindRegisteredObject(id), true);
        GameObjectTest::TearDown();
    }
    static std::vector<std::string> ClassNames(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            names.push_back(Object::GetTypeName(gameObject.GetComponentPtrAtIndex(i)));
        return names;
    }

    std::vector<int32_t> m_GameObjects;
};

using Names = std::vector<std::string>;
using Event = WakeProbe::Event;
} // namespace

TEST(ComponentRequirements, RulesHoldForDerivedClassesAndMultipleIsExact)
{
    ComponentRequirements& rules = GetComponentRequirements();
    // SkinnedMeshRenderer takes Renderer's requirement; TextMesh lists both of its own in order.
    EXPECT_TRUE(rules.GetRequiredClassIDs(137).Contains(4));
    const ClassIDList& textMesh = rules.GetRequiredClassIDs(102);
    EXPECT_EQ(std::vector<int32_t>(textMesh.begin(), textMesh.end()), (std::vector<int32_t>{4, 23}));
    // The box collider conflicts with 2D colliders through Collider.
    EXPECT_TRUE(rules.GetConflictingClassIDs(65).Contains(53));
    EXPECT_EQ(rules.GetConflictingClassIDs(4).count, 0);
    EXPECT_EQ(rules.GetRequiredClassIDs(31999).count, 0);
    EXPECT_TRUE(rules.IsMultipleAllowed(65));
    EXPECT_FALSE(rules.IsMultipleAllowed(56)); // Collider itself is not in the set
    EXPECT_FALSE(rules.IsMultipleAllowed(20));
}

TEST_F(AddComponentRules, RequirementsAreCreatedFirstAndTheRequestedComponentIsReturned)
{
    GameObject* sign = MakeTracked("Sign", {"Transform"});
    core::string error;
    Tavix::Component* textMesh = AddComponent(sign, 102, nullptr, &error);
    ASSERT_NE(textMesh, nullptr);
    EXPECT_TRUE(error.empty());
    EXPECT_STREQ(Object::GetTypeName(textMesh), "TextMesh");
    EXPECT_EQ(ClassNames(*sign), (Names{"Transform", "MeshRenderer", "TextMesh"}));

    // A chain: FlareLayer needs a Camera, which needs a Transform the bare game object lacks.
    GameObject* bare = MakeTracked("Bare", {});
    ASSERT_NE(AddComponent(bare, 124, nullptr, nullptr), nullptr);
    EXPECT_EQ(ClassNames(*bare), (Names{"Transform", "Camera", "FlareLayer"}));
}

TEST_F(AddComponentRules, RefusalsGiveTheirTextAndChangeNothing)
{
    GameObject* sprite = MakeTracked("Sprite", {"SpriteRenderer"});
    GameObject* camera = MakeTracked("Eye", {"Camera", "BoxCollider"});
    const struct
    {
        GameObject* gameObject;
        int classID;
        const char* text;
    } cases[] = {
        {sprite, 33, "Can't add component 'MeshFilter' to Sprite because it conflicts with the existing 'SpriteRenderer' "
                     "derived component!"},
        // The requirement (MeshRenderer) is what conflicts: nothing is created.
        {sprite, 102, "Can't add component 'MeshRenderer' to Sprite because it conflicts with the existing "
                      "'SpriteRenderer' derived component!"},
        {camera, 20, "Can't add component 'Camera' to Eye because such a component is already added to the game object!"},
        {sprite, 56, "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
                     "derived from 'Collider' instead."},
        {camera, 53, "Can't add component 'Collider2D' to Eye because it conflicts with the existing 'BoxCollider' derived "
                     "component!"},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.classID);
        const Names before = ClassNames(*entry.gameObject);
        core::string error;
        EXPECT_EQ(AddComponent(entry.gameObject, entry.classID, nullptr, &error), nullptr);
        EXPECT_EQ(core::ToStd(error), entry.text);
        EXPECT_EQ(AddComponent(entry.gameObject, entry.classID, nullptr, nullptr), nullptr); // same decision, no text
        EXPECT_EQ(ClassNames(*entry.gameObject), before);
    }
    // Box colliders may repeat.
    EXPECT_NE(AddComponent(camera, 65, nullptr, nullptr), nullptr);
    EXPECT_EQ(ClassNames(*camera), (Names{"Transform", "Camera", "BoxCollider", "BoxCollider"}));
}

TEST_F(AddComponentRules, ByNameTakesThePrefixAndLogsEachFailureOfAList)
{
    LogCapture log;
    GameObject* gameObject = MakeTracked("Named", {"TavixEngine.Camera", "NoSuchClass", "GameObject", "AudioListener"});
    EXPECT_EQ(ClassNames(*gameObject), (Names{"Transform", "Camera", "AudioListener"}));
    EXPECT_EQ(log.CountContaining("Can't add component because class 'NoSuchClass' doesn't exist!", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Can't add component because 'GameObject' is not derived from Component.", kLogTypeError),
              1u);

    core::string error;
    EXPECT_EQ(AddComponentByName(gameObject, "TavixEngine.Camera", &error), nullptr);
    EXPECT_NE(core::ToStd(error).find("such a component is already added"), std::string::npos);
}

TEST_F(AddComponentRules, RemovalIsRefusedWhileADependentNeedsTheOnlyEquivalent)
{
    GameObject* sign = MakeTracked("Sign", {"TextMesh"});
    Tavix::Component* renderer = FindComponentOfClass(*sign, 23);
    ASSERT_NE(renderer, nullptr);
    core::string error;
    EXPECT_FALSE(CanRemoveComponent(renderer, &error));
    EXPECT_EQ(core::ToStd(error), "Can't remove MeshRenderer because TextMesh depends on it");

    // A second MeshRenderer (attached without the rules) makes either removable.
    Tavix::Component* second = AddComponentUnchecked(sign, 23);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CanRemoveComponent(renderer, &error));
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(CanRemoveComponent(sign->FindTransform(), &error));
    EXPECT_NE(core::ToStd(error).find("Destroying the transform component is not allowed."), std::string::npos);
    EXPECT_FALSE(CanRemoveComponent(nullptr, nullptr));
}

TEST_F(AddComponentRules, LookupsAndTexts)
{
    GameObject* root = MakeTracked("Root", {"Camera"});
    GameObject* child = MakeTracked("Child", {"MeshFilter"});
    ASSERT_TRUE(child->FindTransform()->SetParent(root->FindTransform()));

    EXPECT_EQ(FindComponentInParents(*child, 20), FindComponentOfClass(*root, 20));
    EXPECT_EQ(FindExactComponentInParents(*child, 8), nullptr); // Behaviour: only derived classes are here
    EXPECT_NE(FindComponentInParents(*child, 8), nullptr);
    EXPECT_EQ(FindComponentOfClass(*child, 31999), nullptr);

    dynamic_array<Tavix::Component*> transforms(MemoryLabel::Test);
    GetComponentsInChildren(*root, false, TypeOf<Transform>(), transforms);
    EXPECT_EQ(transforms.size(), 2u);
    child->Deactivate(0);
    transforms.clear();
    GetComponentsInChildren(*root, false, TypeOf<Transform>(), transforms);
    EXPECT_EQ(transforms.size(), 1u);
    transforms.clear();
    GetComponentsInChildren(*root, true, TypeOf<Transform>(), transforms);
    EXPECT_EQ(transforms.size(), 2u);

    EXPECT_EQ(core::ToStd(GetSceneHierarchyPath(FindComponentOfClass(*child, 33))), "Root/Child");
    EXPECT_EQ(core::ToStd(FormatSceneHierarchyPath(child)), "Scene hierarchy path \"Root/Child\"");
    EXPECT_EQ(core::ToStd(FormatSceneHierarchyPath(nullptr)), "");
    EXPECT_EQ(core::ToStd(GetObjectDescription(FindComponentOfClass(*root, 20))), "Root (TavixEngine.Camera)");
    EXPECT_EQ(core::ToStd(GetObjectDescription(nullptr)), "null");
}

TEST_F(AddComponentRules, TagsMainCameraAndBroadcastSeeOnlyActiveGameObjects)
{
    GameObject* eye = MakeTracked("Eye", {"Camera"});
    GameObject* hidden = MakeTracked("Hidden", {"Camera"});
    hidden->SetTag(5);
    hidden->Deactivate(0);
    EXPECT_EQ(FindMainCamera(), nullptr);
    eye->SetTag(5);
    Camera* camera = static_cast<Camera*>(FindComponentOfClass(*eye, 20));
    EXPECT_EQ(FindMainCamera(), camera);
    EXPECT_EQ(FindGameObjectWithTag(5), eye);
    dynamic_array<GameObject*> tagged(MemoryLabel::Test);
    FindGameObjectsWithTag(5, tagged);
    EXPECT_EQ(tagged.size(), 1u);
    camera->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);

    WakeProbe* seen = Add<WakeProbe>(eye);
    Add<WakeProbe>(hidden);
    TakeEvents();
    SendMessageToAllActiveGameObjects(EngineMessages::OnLayersChanged, nullptr);
    const std::vector<Event> events = TakeEvents();
    EXPECT_EQ(events, (std::vector<Event>{{"OnLayersChanged", seen->GetInstanceID(), 0}}));
}
