/*
 * Drives script behaviours on a real game object and checks which script methods the engine calls,
 * in what order and with which arguments. The small script classes append a line to the shared
 * Calls() list, the registration blocks make their methods known to the script runtime, and the
 * fixture adds them to an active game object through the normal component path. Tests then run the
 * behaviour managers, send messages or repaint the GUI, and compare the list. Static state such as
 * Calls(), the Ticker hook, the throw switch and the remote-call callback outlives a single test,
 * so it has to be cleared or put back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Objects/RenderObjectListeners.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/VortanComponentAdding.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/MessagesByName.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace BehaviourTests
{
// A function-local static, so the list exists by the time the first script method writes to it.
// The reference lets tests clear it between steps.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}

// Logs its seven callbacks by name, so a test can compare a whole life cycle with one list.
class Lifecycle : public CoreBehaviour
{
    VORTAN_CLASS(Lifecycle, CoreBehaviour)

public:
    void Awake() { Calls().push_back("Awake"); }
    void OnEnable() { Calls().push_back("OnEnable"); }
    void Start() { Calls().push_back("Start"); }
    void Update() { Calls().push_back("Update"); }
    void LateUpdate() { Calls().push_back("LateUpdate"); }
    void OnDisable() { Calls().push_back("OnDisable"); }
    void OnDestroy() { Calls().push_back("OnDestroy"); }
};

// Update takes a parameter: refused by the cache, never called.
class BadUpdate : public CoreBehaviour
{
    VORTAN_CLASS(BadUpdate, CoreBehaviour)

public:
    // Would log the argument as well, so a call that slipped through would show in the list.
    void Update(int32_t frames) { Calls().push_back("Update " + std::to_string(frames)); }
};

// Derived's parameterless Update hides the base's Update(int).
class DerivedUpdate : public BadUpdate
{
    VORTAN_CLASS(DerivedUpdate, BadUpdate)

public:
    void Update() { Calls().push_back("Derived Update"); }
};

// Awake destroys its own behaviour, as a script calling DestroyImmediate would.
class AwakeDestroyer : public CoreBehaviour
{
    VORTAN_CLASS(AwakeDestroyer, CoreBehaviour)

public:
    void Awake()
    {
        // Logged before the destruction, because nothing of the behaviour may be used afterwards.
        Calls().push_back("Awake");
        auto* behaviour = static_cast<Tavix::Component*>(ScriptingObjectToNative(this));
        GameObject* gameObject = behaviour->GetGameObjectPtr();
        // The component is taken out of the game object's list before it is freed; otherwise the
        // list would keep a pointer to freed memory. The search stops at the match, since removing
        // an entry shifts the ones behind it.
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
    // Exists to be missed: the behaviour is gone after Awake, so an "OnEnable" in the list means
    // the engine went on using it.
    void OnEnable() { Calls().push_back("OnEnable"); }
};

// Each method logs its parameter's type with the value, so the text shows what the argument was
// converted to.
class Receiver : public CoreBehaviour
{
    VORTAN_CLASS(Receiver, CoreBehaviour)

public:
    void TakeInt(int32_t value) { Calls().push_back("int " + std::to_string(value)); }
    void TakeFloat(float value) { Calls().push_back("float " + std::to_string(value)); }
    void TakeDouble(double value) { Calls().push_back("double " + std::to_string(value)); }
    void TakeBool(bool value) { Calls().push_back(std::string("bool ") + (value ? "1" : "0")); }
    // Two parameters are more than a call with one optional argument can fill, so this one must be
    // refused.
    void TakeTwo(int32_t a, int32_t b) { Calls().push_back("two " + std::to_string(a + b)); }
};
// Records its number each Update and runs a hook the test sets.
class Ticker : public CoreBehaviour
{
    VORTAN_CLASS(Ticker, CoreBehaviour)

public:
    void Update()
    {
        // The line is logged before the hook runs, so a tick is counted even when the hook throws
        // or destroys the behaviour. The hook comes last, so no member is read after it.
        Calls().push_back("tick " + std::to_string(m_Number));
        if (s_Hook)
            s_Hook(*this);
    }
    int32_t m_Number = 0;
    // Shared by all Tickers, which tell themselves apart by m_Number. A test that sets it has to
    // clear it again, or the next test's Tickers would run it with pointers that no longer hold.
    static inline std::function<void(Ticker&)> s_Hook;
};

// Records the GUI event type of each OnGUI call; throws while s_Throw is set.
class GuiUser : public CoreBehaviour
{
    VORTAN_CLASS(GuiUser, CoreBehaviour)

public:
    void OnGUI()
    {
        GUIState* state = GetCurrentGUIState();
        // Logs -1 if OnGUI is called with no GUI state current, so a call from outside a GUI pass
        // would be visible.
        Calls().push_back("gui " + std::to_string(state != nullptr ? state->event->type : -1));
        // Pushes a clip and throws without popping it, which leaves the module with something to
        // clear up.
        if (s_Throw)
        {
            Vector2f scroll(0.0f, 0.0f);
            state->clipStack.Push(*state->event, Rectf(0.0f, 0.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
            VortanThrow<System::InvalidOperationException>("gui failed");
        }
    }
    static inline bool s_Throw = false;
};

// Destroys its own behaviour, as a script calling DestroyImmediate would.
void DestroyOwnBehaviour(System::Object* script)
{
    // Gets from the script object back to its native component, which is then unlinked from the
    // game object before it is freed.
    auto* behaviour = static_cast<Tavix::Component*>(ScriptingObjectToNative(reinterpret_cast<ScriptingObject*>(script)));
    GameObject* gameObject = behaviour->GetGameObjectPtr();
    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(behaviour));
    DestroyAndFreeObject(behaviour);
}

// Listens for "OnRenderObject".
class RenderObjectListenerScript : public CoreBehaviour
{
    VORTAN_CLASS(RenderObjectListenerScript, CoreBehaviour)

public:
    void OnRenderObject() { Calls().push_back("OnRenderObject"); }
};
} // namespace BehaviourTests


using namespace BehaviourTests;

// A method can be found by the engine once it is listed in such a block. The callbacks are
// registered as private, and the engine has to call them all the same.
VORTAN_CLASS_BEGIN(GuiUser, kImage, "BehaviourTests", "GuiUser", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RenderObjectListenerScript, kImage, "BehaviourTests", "RenderObjectListenerScript", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnRenderObject, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Ticker, kImage, "BehaviourTests", "Ticker", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Lifecycle, kImage, "BehaviourTests", "Lifecycle", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BadUpdate, kImage, "BehaviourTests", "BadUpdate", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DerivedUpdate, kImage, "BehaviourTests", "DerivedUpdate", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AwakeDestroyer, kImage, "BehaviourTests", "AwakeDestroyer", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Receiver, kImage, "BehaviourTests", "Receiver", kVortanTypeAttrPublic)
    VORTAN_METHOD(TakeInt, kVortanMethodAttrPublic);
    VORTAN_METHOD(TakeFloat, kVortanMethodAttrPublic);
    VORTAN_METHOD(TakeDouble, kVortanMethodAttrPublic);
    VORTAN_METHOD(TakeBool, kVortanMethodAttrPublic);
    VORTAN_METHOD(TakeTwo, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
// Gives each test an active game object with a transform. Because a test may destroy that object
// itself, its instance ID is kept beside the pointer.
class VortanBehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
        m_GameObject = CreateGameObjectWithTransform("Actor");
        // Read now, while the object is known to exist; TearDown can't ask the pointer for it.
        m_GameObjectID = m_GameObject->GetInstanceID();
        m_GameObject->Activate();
        // Done last, so lines from an earlier test do not leak into this one.
        Calls().clear();
    }
    void TearDown() override
    {
        // Looks the object up by ID and compares addresses without dereferencing m_GameObject,
        // which dangles after a test that destroyed it.
        if (FindRegisteredObject(m_GameObjectID) == m_GameObject)
        {
            // Takes the component at index 0 until none is left, so the shifting of the list does
            // no harm. Each one is unlinked first and freed after, and the game object goes last.
            while (m_GameObject->GetComponentCount() > 0)
            {
                Tavix::Component* component = m_GameObject->GetComponentPtrAtIndex(0);
                m_GameObject->RemoveComponentAtIndex(0);
                DestroyAndFreeObject(component);
            }
            DestroyAndFreeObject(m_GameObject);
        }
    }
    // Adds a script component as a script would, so Awake and OnEnable have already run on return.
    // Gives null when no instance comes back, as when the behaviour destroys itself in Awake;
    // callers check for that before using it.
    VortanBehaviour* Add(ScriptingClass* klass)
    {
        ScriptingObject* instance = AddComponentWithType(m_GameObject, ScriptingClassGetSystemType(klass));
        return instance != nullptr ? DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(instance)) : nullptr;
    }

    GameObject* m_GameObject = nullptr;
    int32_t m_GameObjectID = 0;
};

TEST_F(VortanBehaviourTest, RunsTheLifeCycleInOrder)
{
    // The expected calls depend on the object being active, so a broken fixture is reported here
    // and not as missing callbacks.
    ASSERT_TRUE(m_GameObject->IsActiveInHierarchy());
    VortanBehaviour* behaviour = Add(Lifecycle::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    // Both arrive during the add itself; Start waits for the first pass of a manager.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake", "OnEnable"}));

    // Start runs once, before the first per-frame call.
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "LateUpdate", "Update"}));

    // Disabling leaves the managers; enabling again calls OnEnable only.
    Calls().clear();
    // The pass that follows must add no "Update" to the list, and enabling again must not repeat
    // Awake or Start.
    behaviour->SetEnabled(false);
    GetBehaviourManager().Update();
    behaviour->SetEnabled(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable", "OnEnable"}));

    Calls().clear();
    // Deactivating gives OnDisable, and the first NotifyDestroy gives OnDestroy.
    behaviour->Deactivate(0);
    behaviour->NotifyDestroy();
    behaviour->NotifyDestroy(); // refused: OnDestroy runs once
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable", "OnDestroy"}));
}

// After the first frame the managers call Update on the script instance from their own entries; leaving
// the lists in any way must still take effect at once.
TEST_F(VortanBehaviourTest, StartedBehavioursKeepTheirOrderAndLeaveThePassAtOnce)
{
    VortanBehaviour* first = Add(Ticker::StaticClass());
    VortanBehaviour* second = Add(Ticker::StaticClass());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The script instance is reached through the native behaviour to set the number that
    // identifies it in the log.
    reinterpret_cast<Ticker*>(first->GetInstance())->m_Number = 1;
    reinterpret_cast<Ticker*>(second->GetInstance())->m_Number = 2;
    // The first frame, after which both Tickers have been started; the passes below test the later
    // frames.
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"tick 1", "tick 2"}));

    // Clears the list, runs one pass and returns a copy, so each call shows one frame alone.
    auto frame = []
    {
        Calls().clear();
        GetBehaviourManager().Update();
        return Calls();
    };
    // The first Ticker disables the second in the middle of the pass. The second is still due in
    // that same pass and must not be called.
    Ticker::s_Hook = [second](Ticker& ticker)
    {
        if (ticker.m_Number == 1)
            second->SetEnabled(false);
    };
    EXPECT_EQ(frame(), (std::vector<std::string>{"tick 1"}));
    Ticker::s_Hook = nullptr;
    // Enabling the second brings it back, and disabling then enabling the first puts it at the end
    // of the list, so the order turns from 1, 2 into 2, 1.
    second->SetEnabled(true);
    first->SetEnabled(false);
    first->SetEnabled(true);
    EXPECT_EQ(frame(), (std::vector<std::string>{"tick 2", "tick 1"}));

    // An Update that destroys its behaviour and then throws: the exception is logged, nothing of the
    // destroyed behaviour is read.
    const int32_t secondID = second->GetInstanceID();
    Ticker::s_Hook = [](Ticker& ticker)
    {
        // Lets Ticker 1 pass unharmed and acts on Ticker 2, which runs first at this point.
        if (ticker.m_Number != 2)
            return;
        Ticker::s_Hook = nullptr;
        DestroyOwnBehaviour(&ticker);
        VortanThrow<System::InvalidOperationException>("gone");
    };
    {
        LogCapture log;
        // Ticker 2 logs its line before the hook destroys it, and the exception does not end the
        // pass, so Ticker 1 still runs.
        EXPECT_EQ(frame(), (std::vector<std::string>{"tick 2", "tick 1"}));
        EXPECT_EQ(log.CountContaining("gone"), 1u);
    }
    // The ID no longer leads to an object, so the behaviour was really destroyed, and the next
    // frame shows just the one left.
    EXPECT_EQ(FindRegisteredObject(secondID), nullptr);
    EXPECT_EQ(frame(), (std::vector<std::string>{"tick 1"}));
}

// The first frame calls Update through the invoke path, later frames through the direct call: an
// exception from either is logged alike, message and script stack trace.
TEST_F(VortanBehaviourTest, AnUpdateExceptionIsLoggedAlikeOnTheFirstAndLaterFrames)
{
    VortanBehaviour* behaviour = Add(Ticker::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    Ticker::s_Hook = [](Ticker&) { VortanThrow<System::InvalidOperationException>("tick failed"); };
    LogCapture log;
    // Frame 0 takes the invoke path and frames 1 and 2 the direct call, so comparing later entries
    // with the first compares the two paths.
    for (int frame = 0; frame < 3; ++frame)
        GetBehaviourManager().Update();
    Ticker::s_Hook = nullptr;
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].message.find("tick failed"), std::string::npos) << entries[0].message;
    // The trace must name the script class, so that the log leads to the script at fault.
    EXPECT_NE(entries[0].stackTrace.find("Ticker"), std::string::npos) << entries[0].stackTrace;
    for (size_t i = 1; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].message, entries[0].message);
        EXPECT_EQ(entries[i].logType, entries[0].logType);
        EXPECT_EQ(entries[i].stackTrace, entries[0].stackTrace);
    }
    // Three ticks in three frames: a behaviour that throws is neither disabled nor dropped from
    // the manager. The 0 is the default number.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"tick 0", "tick 0", "tick 0"}));
}

// A message by name to a parameterless method takes the short call without an argument record: its
// exception is logged as the frame's Update logs it, message and script stack trace.
TEST_F(VortanBehaviourTest, AMessageExceptionIsLoggedAsTheUpdateOne)
{
    VortanBehaviour* behaviour = Add(Ticker::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    Ticker::s_Hook = [](Ticker&) { VortanThrow<System::InvalidOperationException>("tick failed"); };
    LogCapture log;
    // Three routes to the same method give three log entries: the manager's pass, a message to the
    // game object, and a broadcast from it.
    GetBehaviourManager().Update();
    // True although the method threw, because a receiver was found and called.
    EXPECT_TRUE(SendMessageToGameObject(*m_GameObject, "Update", nullptr));
    EXPECT_TRUE(BroadcastMessageFrom(*m_GameObject, "Update", nullptr));
    Ticker::s_Hook = nullptr;
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_NE(entries[0].message.find("tick failed"), std::string::npos) << entries[0].message;
    for (size_t i = 1; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].message, entries[0].message);
        EXPECT_EQ(entries[i].logType, entries[0].logType);
        EXPECT_EQ(entries[i].stackTrace, entries[0].stackTrace);
    }
}

TEST_F(VortanBehaviourTest, CheckedDestroyCallsOnDisableThenOnDestroyOnce)
{
    VortanBehaviour* behaviour = Add(Lifecycle::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    Calls().clear();
    // The return value is 1 for a destruction carried out; the callbacks run inside the call, so
    // the list can be checked at once.
    EXPECT_EQ(DestroyObjectChecked(behaviour, false), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable", "OnDestroy"}));

    // A whole game object: its behaviours hear the same, once each.
    VortanBehaviour* second = Add(Lifecycle::StaticClass());
    ASSERT_NE(second, nullptr);
    Calls().clear();
    // Destroys the fixture's own game object, which is the case TearDown's lookup by ID is there
    // for.
    EXPECT_EQ(DestroyObjectChecked(m_GameObject, false), 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable", "OnDestroy"}));
}

TEST_F(VortanBehaviourTest, RefusesAnUpdateWithParametersAndUsesADerivedOne)
{
    // Capturing starts before the add, because the refusal is logged while the component is being
    // added.
    LogCapture log;
    VortanBehaviour* bad = Add(BadUpdate::StaticClass());
    VortanBehaviour* derived = Add(DerivedUpdate::StaticClass());
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(log.CountContaining("Script error (BadUpdate): Update() can not take parameters."), 1u);
    // The derived class inherits the bad Update as well, but its own parameterless one is found
    // first, so nothing is logged for it.
    EXPECT_EQ(log.CountContaining("DerivedUpdate"), 0u);
    // The refusal lasts: the cache holds no Update for this class, so the manager has nothing to
    // call in later frames.
    EXPECT_EQ(bad->GetScriptCache()->GetMethod(kScriptMethodUpdate), nullptr);
    GetBehaviourManager().Update();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Derived Update"}));
}

TEST_F(VortanBehaviourTest, ABehaviourDestroyedInItsAwakeGetsNoFurtherCalls)
{
    // The native behaviour is gone when the add returns, so the caller gets null and not a pointer
    // to freed memory.
    EXPECT_EQ(Add(AwakeDestroyer::StaticClass()), nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake"}));
    GetBehaviourManager().Update();
    // Shows that the half-added component left no entry behind in the game object.
    EXPECT_EQ(m_GameObject->GetComponentCount(), 1); // the transform
}

TEST_F(VortanBehaviourTest, ConvertsTheOneArgumentOfACallByMethod)
{
    VortanBehaviour* behaviour = Add(Receiver::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    const CommonScriptingClasses& common = TestManager().GetCommonClasses();
    // Inputs chosen for the edges of the conversion. A plain C++ cast of NaN or 1e20 to int32_t is
    // undefined, so the engine has to settle those results itself.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e20f;
    const float three = 3.75f;
    const float tenth = 0.1f;
    const int32_t intThree = 3;
    const uint8_t boolTwo = 2;
    struct Case
    {
        const char* method;
        ScriptingClass* boxClass;
        const void* value;
        std::string expected;
    };
    // NaN becomes 0, 1e20 is clamped to the largest int32, and 3.75 loses its fraction. An int
    // widens to float, 0.1f widens to double, and a bool byte of 2 arrives as plain true, logged
    // as 1.
    const Case cases[] = {
        {"TakeInt", common.floatSingle, &nan, "int 0"},
        {"TakeInt", common.floatSingle, &huge, "int 2147483647"},
        {"TakeInt", common.floatSingle, &three, "int 3"},
        {"TakeFloat", common.int32, &intThree, "float 3.000000"},
        {"TakeDouble", common.floatSingle, &tenth, "double " + std::to_string(static_cast<double>(0.1f))},
        {"TakeBool", common.boolean, &boolTwo, "bool 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        Calls().clear();
        // Looks the method up by name first, as a message by name does; the call itself then works
        // on the method handle.
        ScriptMethodEntry entry = behaviour->FindMethodByName(c.method);
        ASSERT_NE(entry.method, nullptr);
        ScriptingException* exception = nullptr;
        behaviour->InvokeWithOptionalArgument(entry.method, ScriptingValueBox(c.boxClass, c.value), &exception);
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(Calls(), (std::vector<std::string>{c.expected}));
    }

    LogCapture log;
    Calls().clear();
    // A parameter count that does not fit is logged and the method is not run, so Calls() stays
    // empty. One argument and none give different texts.
    ScriptingMethod* two = behaviour->FindMethodByName("TakeTwo").method;
    ScriptingException* exception = nullptr;
    behaviour->InvokeWithOptionalArgument(two, ScriptingValueBox(common.int32, &intThree), &exception);
    behaviour->InvokeWithOptionalArgument(two, nullptr, &exception);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(log.CountContaining("Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 "
                                  "parameter but the function requires 2."),
              1u);
    EXPECT_EQ(log.CountContaining("Calling function TakeTwo with no parameters but the function requires 2."), 1u);
}

TEST(ScriptKindMessage, NamesTheClassOrUnknown)
{
    // The kind picks the sentence and the name is put into it. An empty name becomes 'Unknown',
    // and a usable kind gives an empty message.
    EXPECT_EQ(std::string(GetScriptKindMessage(kScriptKindAbstract, "Mover").c_str()),
              "The class named 'Mover' is abstract. The script class can't be abstract!");
    EXPECT_EQ(std::string(GetScriptKindMessage(kScriptKindNotDerived, "").c_str()),
              "The class named 'Unknown' is not derived from VortanBehaviour or ScriptableObject!");
    EXPECT_TRUE(GetScriptKindMessage(kScriptKindBehaviour, "Mover").empty());
}

// Two names with one 32-bit hash, found by search: each keeps its own entry.
TEST(ScriptMethodTable, NamesSharingAHashKeepTheirOwnEntries)
{
    std::unordered_map<uint32_t, std::string> seen;
    std::string first;
    std::string second;
    // Tries "m0", "m1" and so on until a name meets a hash already seen. With 2^32 hashes that
    // takes some tens of thousands of names if they spread evenly, so no colliding pair has to be
    // written into the test, and a changed hash function still works.
    for (int i = 0; first.empty(); ++i)
    {
        const std::string name = "m" + std::to_string(i);
        const uint32_t hash = ScriptMethodTable::HashName(name.data(), name.size());
        auto [it, inserted] = seen.emplace(hash, name);
        if (!inserted)
        {
            first = it->second;
            second = name;
        }
    }
    const uint32_t hash = ScriptMethodTable::HashName(first.data(), first.size());
    // Made-up addresses: the table may compare and store these pointers but must not follow them.
    auto* klass = reinterpret_cast<ScriptingClass*>(0x1000);
    auto* methodA = reinterpret_cast<ScriptingMethod*>(0x10);
    auto* methodB = reinterpret_cast<ScriptingMethod*>(0x20);
    ScriptMethodTable table;
    table.Insert(klass, hash, first.data(), first.size(), ScriptMethodEntry{methodA, 0});
    // Class and hash both match the stored entry, yet the name differs, so the lookup has to
    // compare the characters and find nothing.
    EXPECT_EQ(table.Find(klass, hash, second.data(), second.size()), nullptr);
    table.Insert(klass, hash, second.data(), second.size(), ScriptMethodEntry{methodB, 0});
    ASSERT_NE(table.Find(klass, hash, first.data(), first.size()), nullptr);
    EXPECT_EQ(table.Find(klass, hash, first.data(), first.size())->method, methodA);
    EXPECT_EQ(table.Find(klass, hash, second.data(), second.size())->method, methodB);

    // A null class with the hashes 0 and 1 is an ordinary key; growing keeps every entry.
    table.Insert(nullptr, 0, "a", 1, ScriptMethodEntry{methodA, 1});
    table.Insert(nullptr, 1, "b", 1, ScriptMethodEntry{methodB, 2});
    // Fillers with one name and different hashes, enough to make the table grow. The older entries
    // are then looked up again.
    for (int i = 0; i < 100; ++i)
        table.Insert(klass, static_cast<uint32_t>(i), "x", 1, ScriptMethodEntry{});
    ASSERT_NE(table.Find(nullptr, 0, "a", 1), nullptr);
    EXPECT_EQ(table.Find(nullptr, 0, "a", 1)->value, 1);
    EXPECT_EQ(table.Find(nullptr, 1, "b", 1)->value, 2);
    // Two colliding names, two null-class keys and 100 fillers: 2 + 2 + 100 = 104.
    EXPECT_EQ(table.Size(), 104u);
}
} // namespace

namespace BehaviourTests
{
// Messages: a bool argument, one only for enabled behaviours, and one declared with a wrong parameter.
class Listener : public CoreBehaviour
{
    VORTAN_CLASS(Listener, CoreBehaviour)

public:
    void OnApplicationPause(bool paused) { Calls().push_back(std::string("pause ") + (paused ? "1" : "0")); }
    void OnWillRenderObject() { Calls().push_back("render"); }
    void OnBecameVisible() { Calls().push_back("visible"); }
    // The engine's message has no argument, so this declaration is refused; the method logs in
    // case it is called anyway.
    void OnTransformParentChanged(int32_t wrong) { Calls().push_back("parent " + std::to_string(wrong)); }
};
} // namespace BehaviourTests

VORTAN_CLASS_BEGIN(Listener, kImage, "BehaviourTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnApplicationPause, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnWillRenderObject, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnBecameVisible, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
TEST_F(VortanBehaviourTest, MessagesReachTheMethodsTheScriptRegistered)
{
    // The player builds the message ids at start-up; here they are built before the class's cache.
    MessageDispatchTable& table = GetMessageDispatchTable();
    // The table is shared by the process and may have been filled by an earlier test, so it is
    // built only when empty. The handled bits come last, once the callbacks for script behaviours
    // are set.
    if (table.GetMessageEntryCount() == 0)
    {
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        table.SetDefaultCallback(TypeOf<VortanBehaviour>(), &VortanBehaviour::HandleMessage,
                                 &VortanBehaviour::HandlesMessage);
        table.BuildHandledBits();
    }
    // Starts before the add, as the complaint about the wrong parameter is logged while the
    // component is being added.
    LogCapture log;
    VortanBehaviour* behaviour = Add(Listener::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(log.CountContaining("Script error: OnTransformParentChanged\nThe message may not have any "
                                  "parameters.\nThe message will be ignored."),
              1u);

    MessageData pause;
    pause.type = MessageArgumentType(kMessageArgumentBool);
    pause.value = 2; // any nonzero payload is true
    m_GameObject->DispatchMessage(EngineMessages::OnApplicationPause, &pause);
    // Dispatched although the method was refused: nothing may reach it, and the list below shows
    // no "parent" line.
    m_GameObject->DispatchMessage(EngineMessages::OnTransformParentChanged);
    // From here on the behaviour is disabled. OnWillRenderObject is then held back, while
    // OnBecameVisible still gets through.
    behaviour->SetEnabled(false);
    m_GameObject->DispatchMessage(EngineMessages::OnWillRenderObject); // enabled behaviours only
    m_GameObject->DispatchMessage(EngineMessages::OnBecameVisible);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"pause 1", "visible"}));

    // Ids beyond the table reach nothing.
    EXPECT_FALSE(VortanBehaviour::HandlesMessage(behaviour, 100000, nullptr));
    VortanBehaviour::HandleMessage(behaviour, 100000, nullptr);
    EXPECT_EQ(Calls().size(), 2u);
}
} // namespace

namespace BehaviourTests
{
// "TavixEngine.DefaultExecutionOrder": its one argument is the class's execution order.
class DefaultExecutionOrder : public System::Attribute
{
    VORTAN_CLASS(DefaultExecutionOrder, System::Attribute)
};

class Late : public CoreBehaviour
{
    VORTAN_CLASS(Late, CoreBehaviour)

public:
    void Update() { Calls().push_back("Late"); }
};

class Early : public CoreBehaviour
{
    VORTAN_CLASS(Early, CoreBehaviour)

public:
    void Update() { Calls().push_back("Early"); }
};
} // namespace BehaviourTests

VORTAN_CLASS_BEGIN(BehaviourTests::DefaultExecutionOrder, kEngineImage, "TavixEngine", "DefaultExecutionOrder",
                   kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Late, kImage, "BehaviourTests", "Late", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Early, kImage, "BehaviourTests", "Early", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(BehaviourTests::DefaultExecutionOrder, -100);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
TEST_F(VortanBehaviourTest, UpdatesRunInTheExecutionOrderOfTheClassAttribute)
{
    // Added in the opposite order to the one expected, so insertion order alone would fail the
    // test.
    VortanBehaviour* late = Add(Late::StaticClass());
    VortanBehaviour* early = Add(Early::StaticClass());
    ASSERT_NE(late, nullptr);
    ASSERT_NE(early, nullptr);
    // The -100 comes from the attribute on the class and is looked up through the instance ID.
    EXPECT_EQ(GetScriptExecutionOrderForObject(early->GetInstanceID(), TypeOf<VortanBehaviour>()), -100);
    EXPECT_EQ(GetScriptLoadOrderClass(TypeOf<VortanBehaviour>()), 14);
    GetBehaviourManager().Update();
    // Early's -100 puts it ahead of Late, which carries no attribute.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Early", "Late"}));
}
} // namespace

namespace BehaviourTests
{
// "TavixEngine.RPC": marks the methods remote calls may reach.
class RPC : public System::Attribute
{
    VORTAN_CLASS(RPC, System::Attribute)
};

// One marked and one unmarked method, so the test can tell selection by attribute from
// registration of everything.
class Networked : public CoreBehaviour
{
    VORTAN_CLASS(Networked, CoreBehaviour)

public:
    void Fire() {}
    void Reload() {}
};

// Announce has the attribute but is static, which must keep it out of the list.
class NetworkedChild : public Networked
{
    VORTAN_CLASS(NetworkedChild, Networked)

public:
    void Jump() {}
    static void Announce() {}
};
} // namespace BehaviourTests

VORTAN_CLASS_BEGIN(BehaviourTests::RPC, kEngineImage, "TavixEngine", "RPC", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Networked, kImage, "BehaviourTests", "Networked", kVortanTypeAttrPublic)
    VORTAN_METHOD(Fire, kVortanMethodAttrPublic, BehaviourTests::RPC);
    VORTAN_METHOD(Reload, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(NetworkedChild, kImage, "BehaviourTests", "NetworkedChild", kVortanTypeAttrPublic)
    VORTAN_METHOD(Jump, kVortanMethodAttrPublic, BehaviourTests::RPC);
    VORTAN_METHOD(Announce, kVortanMethodAttrPublic, BehaviourTests::RPC);
VORTAN_CLASS_END()

namespace
{
// Holds the names outside the test body, because the callback is a lambda without captures and has
// no other place to put them.
std::vector<std::string>& RegisteredRPCs()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

// Instance methods with the attribute, the class's own and its bases', reach the networking layer when
// the class's cache is built; static ones and unmarked ones do not.
TEST_F(VortanBehaviourTest, BuildingACacheRegistersTheRemoteCallMethodsOfTheClassAndItsBases)
{
    RegisteredRPCs().clear();
    // Must be set before the add below, since the names are reported while the class's cache is
    // being built.
    SetRPCRegistrationCallback([](const char* name, const ScriptMethodEntry& entry) {
        EXPECT_NE(entry.method, nullptr);
        RegisteredRPCs().push_back(name);
    });
    VortanBehaviour* behaviour = Add(NetworkedChild::StaticClass());
    // Taken off right after the add, so caches built by later tests do not write into this list.
    SetRPCRegistrationCallback(nullptr);
    ASSERT_NE(behaviour, nullptr);
    // The class's own method comes before its base's. Reload is unmarked and Announce is static,
    // so neither appears.
    EXPECT_EQ(RegisteredRPCs(), (std::vector<std::string>{"Jump", "Fire"}));
}

TEST_F(VortanBehaviourTest, AnimatingEnabledTurnsTheBehaviourOnAndOff)
{
    VortanBehaviour* behaviour = Add(Lifecycle::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    IAnimationBinding* binding = GetAnimationBinding(24);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(GetAnimationBindingClassID(24), 114);
    GenericBinding generated;
    // Only "m_Enabled" with the flag false is accepted; the same name with true, or another name,
    // gives no binding.
    EXPECT_TRUE(binding->GenerateBinding("m_Enabled", false, generated));
    EXPECT_FALSE(binding->GenerateBinding("m_Enabled", true, generated));
    EXPECT_FALSE(binding->GenerateBinding("m_Speed", false, generated));
    int32_t index = -1;
    EXPECT_EQ(binding->GetBindingType(behaviour, generated, index), 100001);

    BoundProperty bound;
    bound.targetObject = behaviour;
    // The enabled state is read as a float, 1 for on.
    EXPECT_EQ(binding->GetFloatValue(bound), 1.0f);
    struct Step
    {
        float value;
        bool enabled;
    };
    // Values close to zero count as off, and the sign does not matter: 0.0005 disables while
    // -0.002 enables, so the limit lies between those two sizes. The steps alternate between off
    // and on, so each one has to change the state left by the step before.
    for (const Step step : {Step{0.0005f, false}, Step{-0.002f, true}, Step{0.0f, false}, Step{1.0f, true}})
    {
        SCOPED_TRACE(step.value);
        binding->SetFloatValue(bound, step.value);
        EXPECT_EQ(behaviour->GetEnabled(), step.enabled);
        // Reads back exactly 1 or 0, not the value written, since just the state is kept.
        EXPECT_EQ(binding->GetFloatValue(bound), step.enabled ? 1.0f : 0.0f);
    }
    EXPECT_EQ(binding->GetPPtrValue(bound), nullptr);
}

TEST_F(VortanBehaviourTest, ScriptObjectsByIdFromTheMainOrALoadingThread)
{
    VortanBehaviour* behaviour = Add(Lifecycle::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    const int32_t id = behaviour->GetInstanceID();
    // The lookups are the same for both flags, so the thread-safe way of resolving has to agree
    // with the ordinary one. An ID of 0 and an unknown ID both give null.
    for (const TransferOptions flags : {TransferOptions(0), TransferOptions(kTransferThreadSafeReferenceResolve)})
    {
        SCOPED_TRACE(flags);
        EXPECT_EQ(InstanceIDToScriptingObject(id, flags), behaviour->GetInstance());
        EXPECT_EQ(InstanceIDToScriptingObject(0, flags), nullptr);
        EXPECT_EQ(InstanceIDToScriptingObject(-987654, flags), nullptr); // never registered
    }
}
} // namespace

namespace BehaviourTests
{
// "TavixEngine.RequireComponent": each argument is a class the marked class needs beside it.
class RequireComponent : public System::Attribute
{
    VORTAN_CLASS(RequireComponent, System::Attribute)
};
// Makes the attribute helper throw for the marked class.
class HelperFault : public System::Attribute
{
    VORTAN_CLASS(HelperFault, System::Attribute)
};

// "TavixEngine.AttributeHelperEngine" as far as required components go: the RequireComponent classes
// of the class and its bases, the class's own first; null when there are none.
class AttributeHelperEngine : public System::Object
{
    VORTAN_CLASS(AttributeHelperEngine, System::Object)

public:
    // Counts the calls, which lets the test tell a kept answer from a newly asked one.
    static inline int asks = 0;

    // Walks from the class up to its last base and collects the arguments of each
    // RequireComponent. For Racer that gives Horn and null from its own attribute, then Wheel and
    // Horn from Car. Duplicates are left in.
    static System::ArrayOf<System::Type*>* GetRequiredComponents(System::Type* type)
    {
        ++asks;
        std::vector<System::Type*> required;
        for (ScriptingClass* klass = ScriptingClassFromSystemType(type); klass != nullptr; klass = ScriptingClassGetParent(klass))
        {
            const ScriptingAttributeArgument* arguments = nullptr;
            int count = 0;
            // Attributes are fetched by index until null comes back; each fetch also refills the
            // arguments and their count.
            for (int i = 0; ScriptingClass* attribute = ScriptingClassGetAttribute(klass, i, &arguments, &count); ++i)
            {
                if (attribute == HelperFault::StaticClass())
                    VortanThrow<System::InvalidOperationException>("no answer");
                // The attribute test is part of the loop condition, so for any other attribute the
                // body does not run at all. An argument without a class goes in as null, which
                // gives the engine an empty entry to deal with.
                for (int j = 0; attribute == RequireComponent::StaticClass() && j < count; ++j)
                    required.push_back(arguments[j].klass != nullptr ? ScriptingClassGetSystemType(arguments[j].klass) : nullptr);
            }
        }
        // No requirement gives null and not an empty array, so callers have to cope with both a
        // null answer and null entries.
        if (required.empty())
            return nullptr;
        auto* array = System::ArrayOf<System::Type*>::New(static_cast<int64_t>(required.size()));
        for (size_t i = 0; i < required.size(); ++i)
            array->Data()[i] = required[i];
        return array;
    }
};

class Wheel : public CoreBehaviour
{
    VORTAN_CLASS(Wheel, CoreBehaviour)
};
// Required by Car but given no script asset in the test, so it stands for a requirement that can't
// be met.
class Horn : public CoreBehaviour
{
    VORTAN_CLASS(Horn, CoreBehaviour)
};
class Car : public CoreBehaviour
{
    VORTAN_CLASS(Car, CoreBehaviour)
};
// Its own requirement, a null entry the engine skips, then its base's.
class Racer : public Car
{
    VORTAN_CLASS(Racer, Car)
};
// Its own attribute is looked at before its base's, so the helper throws before it gets to Car's
// requirements.
class Wreck : public Car
{
    VORTAN_CLASS(Wreck, Car)
};
} // namespace BehaviourTests

VORTAN_CLASS_BEGIN(BehaviourTests::RequireComponent, kEngineImage, "TavixEngine", "RequireComponent", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BehaviourTests::HelperFault, kImage, "BehaviourTests", "HelperFault", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(BehaviourTests::AttributeHelperEngine, kEngineImage, "TavixEngine", "AttributeHelperEngine",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(GetRequiredComponents, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Wheel, kImage, "BehaviourTests", "Wheel", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Horn, kImage, "BehaviourTests", "Horn", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Car, kImage, "BehaviourTests", "Car", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(BehaviourTests::RequireComponent, Wheel::StaticClass(), Horn::StaticClass());
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Racer, kImage, "BehaviourTests", "Racer", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(BehaviourTests::RequireComponent, Horn::StaticClass(), static_cast<VortanClass*>(nullptr));
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Wreck, kImage, "BehaviourTests", "Wreck", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(BehaviourTests::HelperFault);
VORTAN_CLASS_END()

namespace
{
// Copies the result into a std::vector, which the checks can compare and print.
std::vector<ScriptingClass*> RequiredOf(ScriptingClass* klass)
{
    dynamic_array<ScriptingClass*> found(MemoryLabel::Test);
    GetRequiredComponentsForClass(klass, found);
    return std::vector<ScriptingClass*>(found.begin(), found.end());
}

TEST_F(VortanBehaviourTest, RequiredComponentsComeFromTheAttributeHelperInItsOrder)
{
    // The engine must have found the helper class and its method; without it the later checks
    // would see empty answers for the wrong reason.
    ASSERT_NE(GetCoreScriptingClasses().attributeHelperEngineGetRequiredComponents, nullptr);
    EXPECT_EQ(RequiredOf(Car::StaticClass()), (std::vector<ScriptingClass*>{Wheel::StaticClass(), Horn::StaticClass()}));
    EXPECT_EQ(RequiredOf(Racer::StaticClass()),
              (std::vector<ScriptingClass*>{Horn::StaticClass(), Wheel::StaticClass(), Horn::StaticClass()}))
        << "a null entry is skipped";
    EXPECT_TRUE(RequiredOf(Wheel::StaticClass()).empty()) << "a null answer";
    // A null class gives an empty list without a failure.
    EXPECT_TRUE(RequiredOf(nullptr).empty());
    {
        LogCapture log;
        EXPECT_TRUE(RequiredOf(Wreck::StaticClass()).empty());
        EXPECT_EQ(log.CountContaining("no answer"), 1u) << "the helper's exception is logged";
        // Asked a second time to show that a failure is not remembered: the helper runs again and
        // a second entry appears.
        EXPECT_TRUE(RequiredOf(Wreck::StaticClass()).empty());
        EXPECT_EQ(log.CountContaining("no answer"), 2u) << "a raised answer is not kept: each ask logs";
    }

    // An answer is kept until a class is registered; the kept answer is the one the helper gave.
    static VortanClass s_LateClasses[2];
    // Registers a new class derived from the root object class, for no purpose but to make the
    // kept answers outdated. The class structures are static, so they stay valid after the test
    // returns.
    auto registerLate = [](int i) {
        VortanClassIdentity late;
        late.name = i == 0 ? "LateRegisteredFirst" : "LateRegisteredSecond";
        late.parent = VortanCorlib::Object();
        VortanRegisterClass(&s_LateClasses[i], late);
    };
    // Taken before the registration, as the reference that each later answer has to equal.
    const std::vector<ScriptingClass*> racer = RequiredOf(Racer::StaticClass());
    registerLate(0);
    // Read after the registration, so the differences below count just the asks that follow it.
    const int asks = AttributeHelperEngine::asks;
    // The first of these two asks the helper again and the second gets the kept answer, which
    // makes one more ask in all.
    EXPECT_EQ(RequiredOf(Racer::StaticClass()), racer);
    EXPECT_EQ(RequiredOf(Racer::StaticClass()), racer);
    EXPECT_EQ(AttributeHelperEngine::asks, asks + 1) << "asked once after the registration, then kept";
    registerLate(1);
    EXPECT_EQ(RequiredOf(Racer::StaticClass()), racer);
    EXPECT_EQ(AttributeHelperEngine::asks, asks + 2) << "a class registered since: the helper is asked again";

    // Adding a component adds what it requires first, for classes that have a script asset.
    VortanScript* wheelScript = CreateVortanScriptForClass(Wheel::StaticClass());
    // Adding a required class goes through its script asset, so Wheel needs one, registered with
    // the manager, before Car is added.
    ASSERT_NE(wheelScript, nullptr);
    EXPECT_EQ(wheelScript->GetScriptClass(), Wheel::StaticClass());
    ASSERT_NE(GetVortanManager(), nullptr);
    EXPECT_EQ(FindVortanScriptForClass(GetVortanManager()->GetScripts(), Wheel::StaticClass()), wheelScript);
    ASSERT_NE(Add(Car::StaticClass()), nullptr);
    std::vector<ScriptingClass*> classes;
    for (int i = 0; i < m_GameObject->GetComponentCount(); ++i)
    {
        // The transform is not a script behaviour, so the cast gives null and it stays out of the
        // list.
        if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(m_GameObject->GetComponentPtrAtIndex(i)))
            classes.push_back(behaviour->GetScriptClass());
    }
    // Wheel stands before Car, so the requirement was added first. Car itself was added without an
    // asset; the asset matters for what it requires.
    EXPECT_EQ(classes, (std::vector<ScriptingClass*>{Wheel::StaticClass(), Car::StaticClass()}))
        << "Horn has no script asset and is skipped";
}
} // namespace

// A script behaviour with OnGUI takes part in the GUI while enabled: a repaint runs its layout and
// repaint passes; an exception in OnGUI is logged, its clips cleared, and the next pass runs normally.
TEST_F(VortanBehaviourTest, OnGUIRunsThroughTheGUIModuleWhileEnabled)
{
    // Noted before the module is initialised, so the test cleans up at the end only if it was the
    // one to start it.
    const bool started = !IsIMGUIInitialized();
    InitializeIMGUI();
    VortanBehaviour* behaviour = Add(GuiUser::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    // Counts the enabled behaviours with an OnGUI method; disabling has to bring it back to 0.
    EXPECT_EQ(IMGUIModule::GetScriptGUIBehaviourCount(), 1);
    RepaintGUI(0);
    // One repaint calls OnGUI twice: event type 8 is the layout pass and 7 the repaint pass that
    // follows.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"gui 8", "gui 7"}));

    Calls().clear();
    GuiUser::s_Throw = true;
    {
        LogCapture log;
        RepaintGUI(0);
        // One entry for each pass, so an exception during layout does not cancel the repaint.
        EXPECT_EQ(log.CountContaining("gui failed"), 2u);
    }
    GuiUser::s_Throw = false;
    // Each failing OnGUI left a clip pushed. An empty stack and a depth of 0 show that the module
    // unwinds its own state when the script does not get to do so.
    EXPECT_TRUE(GetGUIState(0)->clipStack.GetRecords().empty());
    EXPECT_EQ(GetGUIState(0)->onGUIDepth, 0);

    Calls().clear();
    behaviour->SetEnabled(false);
    RepaintGUI(0);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(IMGUIModule::GetScriptGUIBehaviourCount(), 0);
    behaviour->SetEnabled(true);
    // Enabling again brings back both passes, with nothing left over from the exceptions before.
    RepaintGUI(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"gui 8", "gui 7"}));
    if (started)
        CleanupIMGUI();
}

TEST_F(VortanBehaviourTest, RenderObjectListenersLinkWhileEnabledAndCallOnlyWhenActive)
{
    VortanBehaviour* behaviour = Add(RenderObjectListenerScript::StaticClass());
    ASSERT_NE(behaviour, nullptr);
    // The node is linked as soon as the add has enabled the behaviour, before any rendering takes
    // place.
    EXPECT_FALSE(GetRenderObjectListeners().IsEmptyHead());
    Calls().clear();
    // A local registry is enough, because the listeners sit in a shared list and not in the
    // registry.
    CameraRegistry registry;
    registry.InvokeRenderObjectCallbacks();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OnRenderObject"}));

    behaviour->SetEnabled(false);
    EXPECT_TRUE(GetRenderObjectListeners().IsEmptyHead()) << "a disabled behaviour unlinks its node";
    behaviour->SetEnabled(true);
    Calls().clear();
    registry.InvokeRenderObjectCallbacks();
    // Exactly one call, so enabling again linked the node once and not twice.
    EXPECT_EQ(Calls().size(), 1u);

    Tavix::Component* component = behaviour;
    // The behaviour is still enabled when it is removed and freed. The destruction itself has to
    // unlink the node, or the shared list would point into freed memory.
    m_GameObject->RemoveComponentAtIndex(m_GameObject->GetComponentIndex(component));
    DestroyAndFreeObject(component);
    EXPECT_TRUE(GetRenderObjectListeners().IsEmptyHead()) << "a destroyed behaviour leaves the list";
}
