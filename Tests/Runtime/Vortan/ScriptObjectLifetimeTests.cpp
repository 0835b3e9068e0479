/*
 * Exercises the script-facing calls that create, find, clone and destroy engine objects, and
 * checks each outcome through registered instance ids, wrappers, recorded messages and captured
 * log text. The fixture installs a time manager and a delayed-call manager in their slots, builds
 * game objects that carry a script, and steps frames by hand, so a delayed destroy happens only
 * when a test advances the clock. Script classes report their messages to one shared list that is
 * emptied before each test. Game objects are tracked by id for teardown, while scriptable objects
 * have no game object and are destroyed by the tests that make them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/InternalCalls/ScriptObjectBindings.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace LifetimeTests
{
// Messages received by the script classes, in call order. The list outlives each test, so exact
// comparisons against it hold only because SetUp clears it.
std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// "TavixEngine.ScriptableObject": the class scriptable-object scripts derive from.
class CoreScriptableObject : public EngineObject
{
    VORTAN_CLASS(CoreScriptableObject, EngineObject)
};

// Records its two creation messages and nothing else, so destroying an instance adds no entry to
// the list.
class Settings : public CoreScriptableObject
{
    VORTAN_CLASS(Settings, CoreScriptableObject)

public:
    void Awake() { Events().push_back("Awake"); }
    void OnEnable() { Events().push_back("OnEnable"); }
};

// Receives no messages. Make puts one on every game object, which gives tests a script whose
// enabled flag and wrapper they can look at.
class Worker : public CoreBehaviour
{
    VORTAN_CLASS(Worker, CoreBehaviour)
};

// Destroys the behaviour set here again from its OnDestroy.
Object* s_DestroyAgain = nullptr;
// The test must store this script in s_DestroyAgain before destroying it, and resets the pointer
// afterwards because the object is gone by then.
class DestroysItselfAgain : public CoreBehaviour
{
    VORTAN_CLASS(DestroysItselfAgain, CoreBehaviour)

public:
    void OnDestroy()
    {
        Events().push_back("OnDestroy");
        // This runs while the outer destroy of the same object is still in progress. A return of 1
        // means destroyed; any other value is recorded as a refusal.
        Events().push_back(DestroyObjectChecked(s_DestroyAgain, false) == 1 ? "destroyed again" : "refused");
    }
};

// A script behaviour named like a native type that is no script behaviour.
class NamedLikeTransform : public Worker
{
    // The clash lies in the registered name, which is "Transform"; the C++ name differs only to
    // keep it apart from the native class in this code.
    VORTAN_CLASS(NamedLikeTransform, Worker)
};

// An engine-API class named like the script behaviour type without being a script class.
class NamedLikeBehaviour : public ApiComponent
{
    VORTAN_CLASS(NamedLikeBehaviour, ApiComponent)
};
} // namespace LifetimeTests

using namespace LifetimeTests;

// This class is registered in the engine image and the TavixEngine namespace, while the other
// classes registered here go to the test image under LifetimeTests.
VORTAN_CLASS_BEGIN(CoreScriptableObject, kEngineImage, "TavixEngine", "ScriptableObject", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Settings, kImage, "LifetimeTests", "Settings", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Worker, kImage, "LifetimeTests", "Worker", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DestroysItselfAgain, kImage, "LifetimeTests", "DestroysItselfAgain", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NamedLikeTransform, kImage, "LifetimeTests", "Transform", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NamedLikeBehaviour, kImage, "LifetimeTests", "VortanBehaviour", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
// Objects built by Make hold their transform at component index 0 and a Worker at index 1. Enabled
// and several tests rely on those indices, so adding a component earlier in Make would break them.
class ScriptObjectLifetimeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
        m_Time = NewObject<TimeManager>();
        m_Calls = NewObject<DelayedCallManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        SetManagerBySlot(kDelayedCallManagerSlot, m_Calls);
        Events().clear();
    }
    void TearDown() override
    {
        // Tests may already have destroyed some of these objects, directly or along with a parent,
        // so each id is looked up again instead of keeping pointers that could dangle. An id with
        // no object yields null, and the cast passes it over.
        for (int32_t id : m_Made)
        {
            if (auto* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyObjectChecked(gameObject, false);
        }
        DestroyAndFreeObject(m_Calls);
        DestroyAndFreeObject(m_Time);
    }
    // Builds an active game object with a Worker on it; a null parent leaves it at the top level.
    // The id is noted at once so that TearDown finds the object even if the test stops early.
    GameObject* Make(const char* name, GameObject* parent)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        m_Made.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->FindTransform()->SetParent(parent->FindTransform());
        gameObject->Activate();
        AddComponentWithType(gameObject, ScriptingClassGetSystemType(Worker::StaticClass()));
        return gameObject;
    }
    // The cast is unchecked, so this fits only objects whose component at index 1 is a behaviour,
    // as Make arranges.
    static bool Enabled(GameObject* gameObject)
    {
        return static_cast<Behaviour*>(gameObject->GetComponentPtrAtIndex(1))->GetEnabled();
    }
    // The time is an absolute clock reading, not a step: Frame(0.1) followed by Frame(1.0) leaves
    // the clock at 1.0. Time and frame count are set before the update so that due calls are
    // judged against the new frame.
    void Frame(double time)
    {
        m_Time->SetFrameTime(time);
        m_Time->SetFrameCount(++m_FrameCount);
        m_Calls->Update(FramePass);
    }

    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
    // Instance ids of the objects TearDown must remove: those from Make, plus the copies that the
    // clone test adds itself.
    std::vector<int32_t> m_Made;
    int m_FrameCount = 0;
};
} // namespace

TEST_F(ScriptObjectLifetimeTest, DestroyWithoutDelayStopsTheObjectAndItsChildrenAtOnce)
{
    // Three levels are needed to show how far the immediate disabling reaches: the root and its
    // direct child, but not the grandchild.
    GameObject* root = Make("root", nullptr);
    GameObject* child = Make("child", root);
    GameObject* grandchild = Make("grandchild", child);
    const int32_t rootID = root->GetInstanceID();

    // Even with a zero delay the object is only queued. Its scripts are switched off now, yet it
    // stays registered until the next frame runs the queued call.
    DestroyObjectDelayedFromScript(rootID, 0.0f);
    EXPECT_FALSE(Enabled(root));
    EXPECT_FALSE(Enabled(child));
    EXPECT_TRUE(Enabled(grandchild)); // one level only: it runs until the destruction
    EXPECT_EQ(FindRegisteredObject(rootID), root);
    Frame(0.1);
    EXPECT_EQ(FindRegisteredObject(rootID), nullptr);

    // A delayed destroy of a behaviour keeps it enabled until it is due; a NaN delay never comes due.
    GameObject* other = Make("other", nullptr);
    GameObject* kept = Make("kept", nullptr);
    // The clock stands at 0.1 here, so a delay of half a second has run out by the frame at 1.0.
    DestroyObjectDelayedFromScript(other->GetInstanceID(), 0.5f);
    DestroyObjectDelayedFromScript(kept->GetInstanceID(), std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(Enabled(other));
    // The id is read before the frame because the object behind the pointer no longer exists
    // afterwards.
    const int32_t otherID = other->GetInstanceID();
    Frame(1.0);
    EXPECT_EQ(FindRegisteredObject(otherID), nullptr);
    Frame(1.0e9);
    EXPECT_EQ(FindRegisteredObject(kept->GetInstanceID()), kept);
    // The one call left is the NaN one for "kept"; those for "root" and "other" were run and
    // removed. TearDown destroys "kept" itself.
    EXPECT_EQ(m_Calls->GetCallCount(), 1u);
    DestroyObjectDelayedFromScript(0, 0.0f); // nothing there: ignored
}

TEST_F(ScriptObjectLifetimeTest, DestroyingAScriptFromItsOwnOnDestroyIsRefused)
{
    // With the script added below, this object has three components: the transform, Make's Worker
    // and the self-destroying script. Removing just the last one leaves the two counted at the
    // end.
    GameObject* gameObject = Make("owner", nullptr);
    ScriptingObject* wrapper =
        AddComponentWithType(gameObject, ScriptingClassGetSystemType(DestroysItselfAgain::StaticClass()));
    ASSERT_NE(wrapper, nullptr);
    Object* script = GetCachedNativePointer(wrapper);
    ASSERT_NE(script, nullptr);
    // Taken while the script is alive, since the pointer may not be followed once the destroy has
    // returned.
    const int32_t scriptID = script->GetInstanceID();
    s_DestroyAgain = script;
    LogCapture log;
    // The outer destroy still succeeds and returns 1; only the nested call from OnDestroy is
    // turned down, with one error logged.
    EXPECT_EQ(DestroyObjectChecked(script, false), 1);
    s_DestroyAgain = nullptr;
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnDestroy", "refused"}));
    EXPECT_EQ(log.CountContaining("Destroying object multiple times.", kLogTypeError), 1u);
    EXPECT_EQ(FindRegisteredObject(scriptID), nullptr);
    EXPECT_EQ(gameObject->GetComponentCount(), 2); // the transform and the first script stay
}

TEST_F(ScriptObjectLifetimeTest, ScriptableObjectsAreCreatedWithoutAGameObject)
{
    ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(Settings::StaticClass()), true);
    ASSERT_NE(made, nullptr);
    auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(made), Settings::StaticClass());
    // An exact comparison: Awake comes before OnEnable, and each arrives once during creation.
    EXPECT_EQ(Events(), (std::vector<std::string>{"Awake", "OnEnable"}));
    // TearDown knows only ids of game objects, so a scriptable object has to be destroyed here.
    DestroyObjectImmediateFromScript(behaviour, true);

    // Made with the language's constructor: warned, then bound to a native object of its own.
    LogCapture log;
    // Creating the managed object alone gives it no native counterpart; the following call logs
    // the warning and binds one.
    ScriptingObject* constructed = ScriptingObjectNew(Settings::StaticClass());
    CreateScriptableObjectForManaged(constructed);
    EXPECT_EQ(log.CountContaining("LifetimeTests.Settings must be instantiated using the ScriptableObject.CreateInstance "
                                  "method instead of new Settings."),
              1u);
    Object* native = ScriptingObjectToNative(constructed);
    ASSERT_NE(native, nullptr);
    // Had the second call bound a new native object, the pointer compared below would differ and
    // the first object would be left without its wrapper.
    CreateScriptableObjectForManaged(constructed); // already bound: nothing
    EXPECT_EQ(ScriptingObjectToNative(constructed), native);
    DestroyObjectImmediateFromScript(native, false);

    EXPECT_EQ(CreateScriptableObjectByName("NoSuchScript"), nullptr);
    EXPECT_EQ(log.CountContaining("Instance of NoSuchScript couldn't be created because there is no script with that name."),
              1u);
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
}

TEST_F(ScriptObjectLifetimeTest, FindAllObjectsOfTypeRefusesTypesOutsideTheEngineObjects)
{
    // The capture must exist before the calls, since each refusal is checked by its message as
    // well as by the null result.
    LogCapture log;
    // A refused type gives a null array rather than an empty one, so callers can tell it from a
    // search that found nothing.
    EXPECT_EQ(FindAllObjectsOfType(nullptr, 1), nullptr);
    EXPECT_EQ(log.CountContaining("FindAllObjectsOfType: Invalid Type"), 1u);
    EXPECT_EQ(FindAllObjectsOfType(ScriptingClassGetSystemType(VortanCorlib::Int32()), 1), nullptr);
    EXPECT_EQ(log.CountContaining("FindAllObjectsOfType: The type has to be derived from TavixEngine.Object. Type is Int32."),
              1u);
    EXPECT_EQ(NativeTypeForScriptClass(nullptr), nullptr);
}

TEST_F(ScriptObjectLifetimeTest, NativeTypeForScriptClassIsTheNearestEngineTypeOfItsKind)
{
    // The last rows separate names from kinds. A script class registered as "Transform" still maps
    // to VortanBehaviour, and an engine-API class registered as "VortanBehaviour" falls back to
    // the component type of its base. Calculator has no engine type at all, so it maps to null.
    const struct
    {
        ScriptingClass* klass;
        const TypeRecord* expected;
    } cases[] = {
        {ApiObject::StaticClass(), TypeOf<Object>()},
        {ApiComponent::StaticClass(), TypeOf<Tavix::Component>()},
        {EngineComponent::StaticClass(), TypeOf<Object>()}, // no engine type of that name: its base's
        {Worker::StaticClass(), TypeOf<VortanBehaviour>()},
        {Settings::StaticClass(), TypeOf<VortanBehaviour>()}, // scriptable objects are script behaviours
        // A script class never maps to a native type that is no script behaviour, nor the reverse.
        {NamedLikeTransform::StaticClass(), TypeOf<VortanBehaviour>()},
        {NamedLikeBehaviour::StaticClass(), TypeOf<Tavix::Component>()},
        {Calculator::StaticClass(), nullptr},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(NativeTypeForScriptClass(entry.klass), entry.expected) << ScriptingClassGetName(entry.klass);
}

TEST_F(ScriptObjectLifetimeTest, FindAllObjectsOfTypeAnswersTheWrappersOfTheClassSortedById)
{
    // Creation order matters, because the expected lists below are sorted by the ids handed out
    // here.
    GameObject* first = Make("first", nullptr);
    GameObject* hidden = Make("hidden", nullptr);
    GameObject* inactive = Make("inactive", nullptr);
    GameObject* second = Make("second", nullptr);
    inactive->Deactivate(0);
    // Flag value 4 on the script is enough to keep it out of the results in both modes, although
    // its game object is active.
    hidden->GetComponentPtrAtIndex(1)->SetHideFlags(4u);
    ScriptingObject* settings = CreateScriptableObjectFromType(ScriptingClassGetSystemType(Settings::StaticClass()), false);
    ASSERT_NE(settings, nullptr);
    auto wrapper = [](GameObject* gameObject) { return GetScriptingObjectForNative(gameObject->GetComponentPtrAtIndex(1)); };
    // Copies the returned array into a vector for comparison. EXPECT_NE does not stop the lambda,
    // so the loop checks for null again before reading the length.
    auto find = [](ScriptingClass* klass, int mode) {
        std::vector<ScriptingObject*> found;
        ScriptingArray* array = FindAllObjectsOfType(ScriptingClassGetSystemType(klass), mode);
        EXPECT_NE(array, nullptr);
        for (uint32_t i = 0; array != nullptr && i < ScriptingArrayLength(array); ++i)
            found.push_back(ScriptingArrayGetRef(array, i));
        return found;
    };
    using Found = std::vector<ScriptingObject*>;
    // Run-time ids count down: the later object comes first.
    EXPECT_EQ(find(Worker::StaticClass(), 1), (Found{wrapper(second), wrapper(first)}));
    // Mode 0 differs from mode 1 by also returning scripts on inactive objects. "inactive" was
    // made between "first" and "second", so it sorts between them.
    EXPECT_EQ(find(Worker::StaticClass(), 0), (Found{wrapper(second), wrapper(inactive), wrapper(first)}));
    // A scriptable object is live without a game object; a base class finds its subclasses' objects,
    // and objects of the same native type but of another class are left out.
    EXPECT_EQ(find(Settings::StaticClass(), 1), Found{settings});
    EXPECT_EQ(find(CoreBehaviour::StaticClass(), 1), (Found{wrapper(second), wrapper(first)}));
    // The search goes down to subclasses, never up: NamedLikeTransform derives from Worker, but a
    // plain Worker is no instance of it.
    EXPECT_TRUE(find(NamedLikeTransform::StaticClass(), 0).empty());
    DestroyObjectImmediateFromScript(ScriptingObjectToNative(settings), true);
}

TEST_F(ScriptObjectLifetimeTest, CloneAndInstantiateCallsCopyTheSourceAndRefuseUnboundArguments)
{
    GameObject* source = Make("source", nullptr);
    GameObject* parent = Make("parent", nullptr);
    ScriptingObject* worker = GetScriptingObjectForNative(source->GetComponentPtrAtIndex(1));
    ScriptingObject* parentTransform = GetScriptingObjectForNative(parent->FindTransform());
    ASSERT_NE(parentTransform, nullptr);
    // Finds the game object that owns a copied component and records its id, so that TearDown
    // removes the copy as well. It returns null when the wrapper has no native component.
    auto ownerOf = [this](ScriptingObject* copy) {
        auto* component = DynamicObjectCast<Tavix::Component>(ScriptingObjectToNative(copy));
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (gameObject != nullptr)
            m_Made.push_back(gameObject->GetInstanceID());
        return gameObject;
    };

    // The argument is a component, yet its whole game object is copied; the new name and the
    // missing parent are read from that new object.
    GameObject* clone = ownerOf(VortanCallInternal<Object_Internal_CloneSingle>(worker));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, source);
    EXPECT_STREQ(clone->GetName(), "source(Clone)");
    EXPECT_EQ(clone->FindTransform()->GetParent(), nullptr);

    GameObject* child = ownerOf(VortanCallInternal<Object_Internal_CloneSingleWithParent>(worker, parentTransform, true));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->FindTransform()->GetParent(), parent->FindTransform());

    Vector3f position(1.0f, 2.0f, 3.0f);
    Quaternionf rotation = Quaternionf::identity;
    GameObject* placed = ownerOf(VortanCallInternal<Object_Internal_InstantiateSingle>(worker, position, rotation));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->FindTransform()->GetPosition(), position);
    // The same position must hold with a parent as without one, so both the parent link and the
    // position are checked.
    GameObject* placedChild =
        ownerOf(VortanCallInternal<Object_Internal_InstantiateSingleWithParent>(worker, parentTransform, position, rotation));
    ASSERT_NE(placedChild, nullptr);
    EXPECT_EQ(placedChild->FindTransform()->GetParent(), parent->FindTransform());
    EXPECT_EQ(placedChild->FindTransform()->GetPosition(), position);

    // An unbound source or parent raises before anything is copied.
    ScriptingObject* unbound = ScriptingObjectNew(Worker::StaticClass());
    // This wrapper exists only on the managed side. It is refused as a source and as a parent, and
    // a null reference is refused the same way.
    EXPECT_THROW(VortanCallInternal<Object_Internal_CloneSingle>(unbound), VortanManagedException);
    EXPECT_THROW(VortanCallInternal<Object_Internal_CloneSingleWithParent>(worker, unbound, false), VortanManagedException);
    EXPECT_THROW(VortanCallInternal<Object_Internal_InstantiateSingle>(nullptr, position, rotation), VortanManagedException);
    EXPECT_THROW(VortanCallInternal<Object_Internal_InstantiateSingleWithParent>(worker, nullptr, position, rotation),
                 VortanManagedException);
}
