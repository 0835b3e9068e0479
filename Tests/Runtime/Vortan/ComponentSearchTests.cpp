/*
 * Tests component searches on game objects: by type, by name, through children and parents, into a
 * caller's list and through the fast-path calls. Make builds small hierarchies with script
 * components, Request fills in a search, and Names turns the resulting array into "object:class"
 * texts that show both the matches and their order. The fixture uses the environment's shared
 * manager, so class mappings set here outlive a single test. The last test leaves components aside
 * and checks that a type answer kept by a thread follows the manager and its table.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Vortan/ComponentSearch.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace SearchTests
{
// Wheel does not inherit from this in C++; the two are linked only by VORTAN_IMPLEMENTS in Wheel's
// registration.
class IMarker : public System::Object
{
    VORTAN_CLASS(IMarker, System::Object)
};

class Part : public CoreBehaviour
{
    VORTAN_CLASS(Part, CoreBehaviour)
};

// Matches searches for Wheel, Part and IMarker, which makes it the case for both base class and
// interface lookups.
class Wheel : public Part
{
    VORTAN_CLASS(Wheel, Part)
};

// Not related to Part or IMarker, so searches for those must pass over it.
class Horn : public CoreBehaviour
{
    VORTAN_CLASS(Horn, CoreBehaviour)
};
} // namespace SearchTests

using namespace SearchTests;

VORTAN_CLASS_BEGIN(IMarker, kImage, "SearchTests", "IMarker",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Part, kImage, "SearchTests", "Part", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Wheel, kImage, "SearchTests", "Wheel", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(IMarker);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Horn, kImage, "SearchTests", "Horn", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
ScriptingSystemType* TypeOfClass(ScriptingClass* klass)
{
    return ScriptingClassGetSystemType(klass);
}

class ComponentSearchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Wrappers of native components (other tests clear the class table).
        TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because an object may be gone by now, for instance
        // along with its parent. The lookup then gives null, the cast keeps it null, and the entry
        // is skipped.
        for (int32_t id : m_Made)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyObjectChecked(gameObject, false);
        }
    }
    // Builds an active object under the given parent, or a root when parent is null. The transform
    // is component 0 and the scripts follow from 1 in list order, which the order checks in the
    // tests depend on.
    GameObject* Make(const char* name, GameObject* parent, std::initializer_list<ScriptingClass*> scripts)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        // Recorded before anything else is done to the object, so TearDown finds it even if a
        // later step fails.
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->FindTransform()->SetParent(parent->FindTransform());
        gameObject->Activate();
        for (ScriptingClass* klass : scripts)
            AddComponentWithType(gameObject, TypeOfClass(klass));
        return gameObject;
    }
    static std::vector<std::string> Names(ScriptingArray* array)
    {
        std::vector<std::string> names;
        // A null array gives an empty list, because the null test comes before the length is read.
        for (uint32_t i = 0; array != nullptr && i < ScriptingArrayLength(array); ++i)
        {
            ScriptingObject* element = ScriptingArrayGetRef(array, i);
            // Each element must be bound to a live native component, since its game object
            // supplies the first half of the text. The second half is the wrapper's actual class,
            // so a Wheel found by a search for Part reads "car:Wheel".
            auto* component = static_cast<Tavix::Component*>(ScriptingObjectToNative(element));
            names.push_back(std::string(component->GetGameObjectPtr()->GetName()) + ":" +
                            ScriptingClassGetName(ScriptingObjectGetClass(element)));
        }
        return names;
    }
    static ComponentSearchRequest Request(GameObject* gameObject, ScriptingClass* klass)
    {
        // Only the object and the type are set; the other fields keep their defaults, and a test
        // switches on what it needs.
        ComponentSearchRequest request;
        request.gameObject = gameObject;
        request.type = TypeOfClass(klass);
        return request;
    }

    std::vector<int32_t> m_Made;
};
} // namespace

TEST_F(ComponentSearchTest, NativeScriptAndInterfaceTypesMatchTheirComponents)
{
    // The order is the point: transform, Horn, Wheel, Part. A search for Part has to skip Horn and
    // then meets Wheel before the plain Part.
    GameObject* car = Make("car", nullptr, {Horn::StaticClass(), Wheel::StaticClass(), Part::StaticClass()});
    // "TavixEngine.Component" maps to the native component type: the transform comes first.
    ScriptingClass* componentClass = ScriptingClassFromName(ScriptingClassGetImage(CoreBehaviour::StaticClass()),
                                                            "TavixEngine", "Component");
    ASSERT_NE(componentClass, nullptr);
    ScriptingObject* transform = GetComponentByType(*car, TypeOfClass(componentClass));
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(ScriptingObjectToNative(transform), car->FindTransform());

    // A script base class finds the derived class first, in component order.
    ScriptingObject* part = GetComponentByType(*car, TypeOfClass(Part::StaticClass()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(part), Wheel::StaticClass());

    ComponentSearchRequest all = Request(car, IMarker::StaticClass());
    // Asks for an array whose element class is the searched type; the class check on markers below
    // confirms it is a one-dimensional IMarker array.
    all.useTypeAsArrayElement = true;
    auto* markers = static_cast<ScriptingArray*>(GetComponentsImplementation(all));
    ComponentSearchRequest everything = Request(car, componentClass);
    // Four are the transform and the three scripts, all of which count as components.
    EXPECT_EQ(ScriptingArrayLength(static_cast<ScriptingArray*>(GetComponentsImplementation(everything))), 4u);
    EXPECT_EQ(Names(markers), (std::vector<std::string>{"car:Wheel"}));
    EXPECT_EQ(ScriptingObjectGetClass(markers), ScriptingArrayClassGet(IMarker::StaticClass(), 1));

    // By name: a native type's name finds the transform, a script's full name its behaviour.
    EXPECT_EQ(GetComponentByName(*car, "Transform"), transform);
    ScriptingObject* horn = GetComponentByName(*car, "SearchTests.Horn");
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(horn), Horn::StaticClass());
    // An unknown name and an empty one both give null and do not raise.
    EXPECT_EQ(GetComponentByName(*car, "Nothing"), nullptr);
    EXPECT_EQ(GetComponentByName(*car, ""), nullptr);

    ComponentSearchRequest none = Request(car, nullptr);
    // Cleared explicitly, so the test does not depend on what TypeOfClass makes of a null class.
    none.type = nullptr;
    EXPECT_THROW(GetComponentsImplementation(none), VortanManagedException);
}

TEST_F(ComponentSearchTest, WalksChildrenAndParentsByTheirActiveState)
{
    GameObject* root = Make("root", nullptr, {Part::StaticClass()});
    GameObject* child = Make("child", root, {});
    GameObject* hidden = Make("hidden", child, {Part::StaticClass()});
    Make("leaf", child, {Wheel::StaticClass()});
    // Has to follow Make, which activates each object it builds.
    hidden->SetActive(false);

    ComponentSearchRequest down = Request(root, Part::StaticClass());
    // The walk passes through child, which has no scripts, and goes on to its children. Hidden is
    // left out while inactive objects are excluded, and leaf counts because a Wheel is a Part.
    down.recursive = true;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(down))),
              (std::vector<std::string>{"root:Part", "leaf:Wheel"}));
    // Hidden now appears between the other two, as it was attached to child before leaf.
    down.includeInactive = true;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(down))),
              (std::vector<std::string>{"root:Part", "hidden:Part", "leaf:Wheel"}));

    // "GetComponentInChildren" from an inactive start object still looks at the start object.
    ComponentSearchRequest inChildren = Request(hidden, Part::StaticClass());
    inChildren.recursive = true;
    inChildren.single = true;
    EXPECT_NE(GetComponentsImplementation(inChildren), nullptr);

    ComponentSearchRequest up = Request(hidden, Part::StaticClass());
    up.recursive = true;
    // Direction 1 walks towards the root. Here the inactive start object gets no exception:
    // hidden's own Part is missing until includeInactive is set, and then it comes first because
    // the nearest object leads.
    up.direction = 1;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(up))), (std::vector<std::string>{"root:Part"}));
    up.includeInactive = true;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(up))),
              (std::vector<std::string>{"hidden:Part", "root:Part"}));
}

TEST_F(ComponentSearchTest, ACallersListIsRefilledInPlace)
{
    GameObject* root = Make("root", nullptr, {Part::StaticClass(), Part::StaticClass()});
    Make("child", root, {Wheel::StaticClass()});
    auto* list = System::Collections::Generic::List<System::Object*>::New();
    // Eight slots are more than the three matches, so the refill has room and must keep this
    // array.
    list->_items = System::ArrayOf<System::Object*>::New(8);
    for (int i = 0; i < 8; ++i)
        list->_items->Data()[i] = list; // stale entries that must be cleared
    System::ArrayOf<System::Object*>* backing = list->_items;

    ComponentSearchRequest request = Request(root, Part::StaticClass());
    request.recursive = true;
    request.resultList = list;
    // The matches go into the list, so there is no array to return.
    EXPECT_EQ(GetComponentsImplementation(request), nullptr);
    EXPECT_EQ(list->_size, 3);
    // The whole refill counts as one change of the list, not one for each of the three elements.
    EXPECT_EQ(list->_version, 1);
    EXPECT_EQ(list->_items, backing);
    // Slots 3 to 7 lie past the new size and must be null, or the old references would keep
    // objects reachable for the collector.
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(list->_items->Data()[i], nullptr);
    // The child's component comes after the two on root, so it takes index 2.
    EXPECT_EQ(ScriptingObjectGetClass(list->_items->Data()[2]), Wheel::StaticClass());

    // Too short a backing array is replaced by one of exactly the match count.
    list->_items = System::ArrayOf<System::Object*>::New(1);
    GetComponentsImplementation(request);
    EXPECT_EQ(ScriptingArrayLength(reinterpret_cast<ScriptingArray*>(list->_items)), 3u);
}

TEST_F(ComponentSearchTest, ADeepHierarchyIsSearchedWithoutRecursion)
{
    GameObject* root = Make("deep", nullptr, {Part::StaticClass()});
    GameObject* bottom = root;
    // Each level hangs below the one before, so bottom lies 3001 steps under root. A search that
    // called itself for each level would need a stack frame for every one of them.
    for (int i = 0; i < 3000; ++i)
        bottom = Make("level", bottom, {});
    bottom = Make("bottom", bottom, {Wheel::StaticClass()});

    ComponentSearchRequest down = Request(root, Wheel::StaticClass());
    down.recursive = true;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(down))),
              (std::vector<std::string>{"bottom:Wheel"}));

    ComponentSearchRequest up = Request(bottom, Part::StaticClass());
    // The same chain is climbed from the other end, and the start object's own Wheel leads the
    // result.
    up.recursive = true;
    up.direction = 1;
    EXPECT_EQ(Names(static_cast<ScriptingArray*>(GetComponentsImplementation(up))),
              (std::vector<std::string>{"bottom:Wheel", "deep:Part"}));
}

TEST_F(ComponentSearchTest, FastPathQueriesWriteTheFirstMatchIntoTheCallersSlot)
{
    // Gives native game objects a wrapper class, without which car could not serve as a receiver;
    // the last line of the test takes the mapping out again.
    TestManager().SetClassForNativeType(TypeOf<GameObject>(), EngineObject::StaticClass());
    GameObject* car = Make("car", nullptr, {Part::StaticClass(), Wheel::StaticClass()});
    // Index 0 is the transform, so the scripts sit at 1 and 2.
    ScriptingObject* part = GetScriptingObjectForNative(car->GetComponentPtrAtIndex(1));
    ScriptingObject* wheel = GetScriptingObjectForNative(car->GetComponentPtrAtIndex(2));
    ScriptingObject* carWrapper = GetScriptingObjectForNative(car);
    ASSERT_NE(carWrapper, nullptr);

    // Slot 0 takes the result; the marker after it is the address handed over and stays untouched.
    ScriptingObject* slots[2] = {part, part};
    // Both slots start out as part, so a write to the wrong one shows: slot 0 must change to wheel
    // while slot 1 keeps part.
    EXPECT_EQ(VortanCallInternal<GameObject_GetComponentFastPath>(carWrapper, TypeOfClass(Wheel::StaticClass()), &slots[1]),
              wheel);
    EXPECT_EQ(slots[0], wheel);
    EXPECT_EQ(slots[1], part);
    // The search covers the whole game object and not just the receiver. Wheel is a Part as well,
    // but the plain Part at index 1 comes first.
    EXPECT_EQ(VortanCallInternal<Component_GetComponentFastPath>(wheel, TypeOfClass(Part::StaticClass()), &slots[1]), part);
    EXPECT_EQ(slots[0], part);
    EXPECT_EQ(VortanCallInternal<Component_GetComponentFastPath>(part, TypeOfClass(Horn::StaticClass()), &slots[1]),
              nullptr);
    // A miss overwrites the slot with null, so the wheel or part of an earlier query cannot be
    // mistaken for an answer.
    EXPECT_EQ(slots[0], nullptr);

    // An unbound receiver leaves null in the slot, then raises.
    ScriptingObject* unbound = ScriptingObjectNew(EngineComponent::StaticClass());
    // Fetched outside the checks, so only the fast-path call itself can satisfy EXPECT_THROW.
    ScriptingSystemType* partType = TypeOfClass(Part::StaticClass());
    // Refilled before each call; a null found afterwards must therefore have been written by that
    // call before it raised.
    slots[0] = part;
    EXPECT_THROW(VortanCallInternal<GameObject_GetComponentFastPath>(unbound, partType, &slots[1]), VortanManagedException);
    EXPECT_EQ(slots[0], nullptr);
    slots[0] = part;
    EXPECT_THROW(VortanCallInternal<Component_GetComponentFastPath>(unbound, partType, &slots[1]), VortanManagedException);
    EXPECT_EQ(slots[0], nullptr);
    TestManager().SetClassForNativeType(TypeOf<GameObject>(), nullptr);
}

// Each thread keeps its last script-class answer: another manager, or the same one after its class
// table is built again, must answer from its own table, as a thread that kept nothing does.
TEST_F(ComponentSearchTest, AKeptTypeAnswerFollowsTheManagerAndItsClassTable)
{
    TestManager().CacheEngineClasses();
    ScriptingClass* const klass = TestManager().GetCommonClasses().int32;
    ASSERT_NE(klass, nullptr);
    // A new thread has no kept answer, so its result has to come from the manager's table. The
    // join makes sure the answer is written before it is read.
    auto fresh = [klass](const ScriptingManager& manager)
    {
        const TypeRecord* answer = nullptr;
        std::thread([&] { answer = manager.NativeTypeForScriptingClass(klass); }).join();
        return answer;
    };
    auto expectFresh = [&](const ScriptingManager& manager, const char* step)
    {
        SCOPED_TRACE(step);
        const TypeRecord* expected = fresh(manager);
        // The first question may meet an answer kept from an earlier step, the second meets the
        // one just kept; both must equal the new thread's result.
        EXPECT_EQ(manager.NativeTypeForScriptingClass(klass), expected);
        EXPECT_EQ(manager.NativeTypeForScriptingClass(klass), expected);
        return expected;
    };

    // Leaves a non-null answer on this thread, so the next manager's null would expose a stale
    // one.
    ASSERT_NE(expectFresh(TestManager(), "the environment's manager"), nullptr);
    {
        ScopedVortanManager other;
        EXPECT_EQ(expectFresh(*other, "a manager whose table is not built"), nullptr);
        // The manager object stays the same while its answer changes from null to a type, so
        // comparing manager addresses alone cannot notice that the kept null is outdated.
        other->InitCommonClasses();
        other->CacheEngineClasses();
        EXPECT_NE(expectFresh(*other, "the same manager once its table is built"), nullptr);
    }
    {
        ScopedVortanManager next; // may take the freed manager's address
        EXPECT_EQ(expectFresh(*next, "a new manager"), nullptr);
    }
    // Back on the shared manager, the null kept from the previous step must not be given out as
    // its answer.
    expectFresh(TestManager(), "the environment's manager again");
}
