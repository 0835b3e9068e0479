#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ScriptComponentQueries.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace AddComponentTests
{
// The engine assembly's classes AddComponent looks at (besides the core behaviour class): an engine-API
// class with the name of a registered component, and one whose name no engine class has.
class SpriteRendererApi : public EngineComponent
{
    VORTAN_CLASS(SpriteRendererApi, EngineComponent)
};
class HovercraftApi : public EngineComponent
{
    VORTAN_CLASS(HovercraftApi, EngineComponent)
};

// A script whose constructor counts its runs.
class Mover : public CoreBehaviour
{
    VORTAN_CLASS(Mover, CoreBehaviour)

public:
    Mover() { ++s_Constructed; }
    static inline std::atomic<int> s_Constructed{0};
};

// A script in an image the script manager never opened, so no lookup by name finds it.
class Stray : public CoreBehaviour
{
    VORTAN_CLASS(Stray, CoreBehaviour)
};

// A script whose constructor destroys its own behaviour, as a script calling Destroy would.
class SelfDestroying : public CoreBehaviour
{
    VORTAN_CLASS(SelfDestroying, CoreBehaviour)

public:
    SelfDestroying()
    {
        auto* behaviour = static_cast<Tavix::Component*>(ScriptingObjectToNative(this));
        GameObject* gameObject = behaviour->GetGameObjectPtr();
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (gameObject->GetComponentPtrAtIndex(i) == behaviour)
            {
                gameObject->RemoveComponentAtIndex(i);
                break;
            }
        }
        DestroyAndFreeObject(behaviour);
    }
};
} // namespace AddComponentTests

using namespace AddComponentTests;

VORTAN_CLASS_BEGIN(BridgeTests::CoreBehaviour, kEngineImage, "TavixEngine", "VortanBehaviour", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SpriteRendererApi, kEngineImage, "TavixEngine", "SpriteRenderer", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(HovercraftApi, kEngineImage, "TavixEngine", "Hovercraft", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Mover, kImage, "AddComponentTests", "Mover", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Stray, "Unlisted.dll", "", "Stray", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SelfDestroying, kImage, "AddComponentTests", "SelfDestroying", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
const char* const kBareBehaviourMessage = "AddComponent with VortanBehaviour is not allowed. Create a class that "
                                          "derives from VortanBehaviour and add it instead.";

ScriptingSystemType* TypeObjectOf(ScriptingClass* klass)
{
    return ScriptingClassGetSystemType(klass);
}

std::vector<VortanScript*> ScriptsOfClass(ScriptingClass* klass)
{
    std::vector<VortanScript*> found;
    for (const PPtr<VortanScript>& reference : TestManager().GetScripts())
    {
        VortanScript* script = reference;
        if (script != nullptr && script->GetScriptClass() == klass)
            found.push_back(script);
    }
    return found;
}

std::vector<std::string> ClassNames(const GameObject& gameObject)
{
    std::vector<std::string> names;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        names.emplace_back(gameObject.GetComponentPtrAtIndex(i)->GetType()->className);
    return names;
}

class AddComponentWithTypeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
        m_GameObject = CreateGameObjectWithTransform("Crate");
    }
    void TearDown() override
    {
        while (m_GameObject->GetComponentCount() > 0)
        {
            Tavix::Component* component = m_GameObject->GetComponentPtrAtIndex(0);
            m_GameObject->RemoveComponentAtIndex(0);
            DestroyAndFreeObject(component);
        }
        DestroyAndFreeObject(m_GameObject);
        for (ScriptingClass* klass : {Mover::StaticClass(), Stray::StaticClass(), SelfDestroying::StaticClass()})
        {
            for (VortanScript* script : ScriptsOfClass(klass))
                DestroyAndFreeObject(script);
        }
        TestManager().ClearNativeTypeClasses();
    }

    GameObject* m_GameObject = nullptr;
};
} // namespace

TEST_F(AddComponentWithTypeTest, RefusalsLogTheirMessageAndAddNothing)
{
    const struct
    {
        const char* what;
        ScriptingSystemType* type;
        const char* message;
        int logType;
    } cases[] = {
        {"no type object", nullptr, "AddComponent asking for invalid type", kLogTypeWarning},
        {"core behaviour class", TypeObjectOf(CoreBehaviour::StaticClass()), kBareBehaviourMessage, kLogTypeError},
        {"unknown engine type", TypeObjectOf(HovercraftApi::StaticClass()),
         "AddComponent asking for \"Hovercraft\" which is not a Tavix engine type.", kLogTypeWarning},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_EQ(AddComponentWithType(m_GameObject, c.type), nullptr);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].logType, c.logType);
        EXPECT_EQ(ClassNames(*m_GameObject), std::vector<std::string>{"Transform"});
    }
    EXPECT_TRUE(ScriptsOfClass(CoreBehaviour::StaticClass()).empty()); // the refused class got no script asset
}

TEST_F(AddComponentWithTypeTest, EngineTypeIsAddedByItsSimpleNameAndARefusalTextIsLogged)
{
    LogCapture log;
    ScriptingObject* wrapper = AddComponentWithType(m_GameObject, TypeObjectOf(SpriteRendererApi::StaticClass()));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_EQ(ClassNames(*m_GameObject), (std::vector<std::string>{"Transform", "SpriteRenderer"}));
    EXPECT_EQ(ScriptingObjectToNative(wrapper), m_GameObject->GetComponentPtrAtIndex(1));

    // A second one is refused by the component rules; their text is logged as a plain log entry.
    EXPECT_EQ(AddComponentWithType(m_GameObject, TypeObjectOf(SpriteRendererApi::StaticClass())), nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Can't add component 'SpriteRenderer' to Crate because such a component is already "
                                  "added to the game object!");
    EXPECT_EQ(entries[0].logType, kLogTypeLog);
    EXPECT_EQ(m_GameObject->GetComponentCount(), 2);
}

TEST_F(AddComponentWithTypeTest, DerivedClassGetsOneScriptAssetReusedByEveryLaterAdd)
{
    // Stray's image is not open to lookups by name: its asset must still be found by class.
    const struct
    {
        ScriptingClass* klass;
        const char* className;
        const char* fullName;
    } cases[] = {
        {Mover::StaticClass(), "Mover", "AddComponentTests.Mover"},
        {Stray::StaticClass(), "Stray", "Stray"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        LogCapture log;
        const int constructedBefore = Mover::s_Constructed;
        ScriptingObject* first = AddComponentWithType(m_GameObject, TypeObjectOf(c.klass));
        ScriptingObject* second = AddComponentWithType(m_GameObject, TypeObjectOf(c.klass));
        EXPECT_EQ(log.Count(), 0u);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);

        const std::vector<VortanScript*> scripts = ScriptsOfClass(c.klass);
        ASSERT_EQ(scripts.size(), 1u);
        EXPECT_EQ(scripts[0]->GetScriptClassName(), c.className);
        EXPECT_EQ(scripts[0]->GetScriptFullClassName(), c.fullName);

        for (ScriptingObject* instance : {first, second})
        {
            EXPECT_EQ(ScriptingObjectGetClass(instance), c.klass);
            auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(instance));
            ASSERT_NE(behaviour, nullptr);
            EXPECT_EQ(behaviour->GetGameObjectPtr(), m_GameObject);
            EXPECT_EQ(behaviour->GetScript().GetInstanceID(), scripts[0]->GetInstanceID());
            EXPECT_EQ(behaviour->GetScriptClass(), c.klass);
            EXPECT_EQ(behaviour->GetInstance(), instance);
        }
        if (c.klass == Mover::StaticClass())
        {
            EXPECT_EQ(Mover::s_Constructed - constructedBefore, 2); // one constructor run per behaviour
        }
    }
    EXPECT_EQ(ClassNames(*m_GameObject),
              (std::vector<std::string>{"Transform", "VortanBehaviour", "VortanBehaviour", "VortanBehaviour",
                                        "VortanBehaviour"}));
}

TEST_F(AddComponentWithTypeTest, BehaviourDestroyedByItsScriptConstructorGivesNull)
{
    LogCapture log;
    // Through the class alone (no script asset yet), then through the script API with its asset.
    core::string error;
    EXPECT_EQ(AddComponentByClassID(m_GameObject, 114, SelfDestroying::StaticClass(), &error), nullptr);
    EXPECT_EQ(AddComponentWithType(m_GameObject, TypeObjectOf(SelfDestroying::StaticClass())), nullptr);
    EXPECT_EQ(ClassNames(*m_GameObject), std::vector<std::string>{"Transform"});
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(ScriptsOfClass(SelfDestroying::StaticClass()).size(), 1u);
}

namespace
{
// What the script layer would say about Mover: it requires a SpriteRenderer and allows one instance.
ScriptingClass* MoverIsSingle(ScriptingClass* klass)
{
    return klass == Mover::StaticClass() ? Mover::StaticClass() : nullptr;
}
void MoverNeedsASpriteRenderer(ScriptingClass* klass, dynamic_array<ScriptingClass*>& result)
{
    if (klass == Mover::StaticClass())
    {
        result.push_back(nullptr); // skipped
        result.push_back(SpriteRendererApi::StaticClass());
    }
}
const ScriptComponentQueries kMoverQueries = {MoverIsSingle, MoverNeedsASpriteRenderer};
} // namespace

TEST_F(AddComponentWithTypeTest, ScriptRequirementsComeFirstAndASingleScriptRefusesASecond)
{
    const ScriptComponentQueries* engineQueries = SetScriptComponentQueries(&kMoverQueries);
    LogCapture log;
    ScriptingObject* mover = AddComponentWithType(m_GameObject, TypeObjectOf(Mover::StaticClass()));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(ClassNames(*m_GameObject), (std::vector<std::string>{"Transform", "SpriteRenderer", "VortanBehaviour"}));

    EXPECT_EQ(AddComponentWithType(m_GameObject, TypeObjectOf(Mover::StaticClass())), nullptr);
    SetScriptComponentQueries(engineQueries);
    EXPECT_EQ(log.CountContaining("Can't add 'Mover' to Crate because a 'Mover' is already added to the game object!"), 1u);
    EXPECT_EQ(m_GameObject->GetComponentCount(), 3);
}
