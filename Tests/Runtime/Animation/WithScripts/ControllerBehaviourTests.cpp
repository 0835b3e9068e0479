/*
 * Runs an AnimatorControllerPlayable over a small hand-built state machine and checks which script
 * behaviours hear the messages of its entry and exit nodes, and in what order. The behaviours
 * write to one shared list, Heard(), which the fixture clears before a test. A test makes its
 * behaviours, hands them to Play, which builds the controller and the playable, and then steps
 * time with Frame. One behaviour takes the controller away in the middle of a step, so the second
 * test can check that delivery stops there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

namespace ControllerBehaviourTests
{
std::vector<std::string>& Heard()
{
    // The list lives until the program ends, so entries would carry over into the next test if
    // SetUp did not clear it.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// The playable a Remover takes the controller from.
AnimatorControllerPlayable* g_Playable = nullptr;

// Detaches the controller from inside the message it is being sent, while the playable is still in
// its step.
class Remover : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(Remover, TavixEngine::StateMachineBehaviour)

public:
    void OnStateMachineEnter(TavixEngine::Object*, int32_t hash)
    {
        // Recorded before the controller goes, so the list shows that this call was reached.
        Heard().push_back("enter " + std::to_string(hash));
        if (g_Playable != nullptr)
            g_Playable->SetController(nullptr);
    }
};

class Listener : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(Listener, TavixEngine::StateMachineBehaviour)

public:
    void OnStateMachineEnter(TavixEngine::Object*, int32_t hash) { Heard().push_back("listener enter " + std::to_string(hash)); }
    void OnStateMachineExit(TavixEngine::Object*, int32_t hash) { Heard().push_back("listener exit " + std::to_string(hash)); }
};
} // namespace ControllerBehaviourTests

// Shared: a clone made here would be a script object without a script asset.
VORTAN_CLASS_BEGIN(ControllerBehaviourTests::Remover, "TavixEngine.dll", "ControllerBehaviourTests", "Remover", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    // The member-pointer type spells out the registered signature, so it has to change together
    // with the method's parameters.
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, void (ControllerBehaviourTests::Remover::*)(TavixEngine::Object*, int32_t),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ControllerBehaviourTests::Listener, "TavixEngine.dll", "ControllerBehaviourTests", "Listener", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, void (ControllerBehaviourTests::Listener::*)(TavixEngine::Object*, int32_t),
                           kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineExit, void (ControllerBehaviourTests::Listener::*)(TavixEngine::Object*, int32_t),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

using namespace gaitmor;
using namespace state_machine_test;
using ControllerBehaviourTests::Heard;
using Strings = std::vector<std::string>;

namespace
{
constexpr uint32_t kGo = 21;
// Shows up as the hash in the recorded text, as in "listener enter 77".
constexpr uint32_t kEntryPath = 77;
constexpr uint32_t kExitPath = 78;

class ControllerBehaviours : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterStateMachineMessageSlots();
        Heard().clear();
    }
    // The order matters: the global pointer is cleared before the playable it names is deleted,
    // and the playable lets go of its behaviours and controller before the source behaviours and
    // the controller are destroyed.
    void TearDown() override
    {
        ControllerBehaviourTests::g_Playable = nullptr;
        if (m_Playable != nullptr)
        {
            // A test may already have made this call, so it has to bear being repeated.
            m_Playable->DestroyBehaviours();
            m_Playable->SetController(nullptr);
            delete m_Playable;
        }
        for (VortanBehaviour* behaviour : m_Sources)
            DestroyObjectImmediateFromScript(behaviour, true);
        DestroyAndFreeObject(m_Controller);
    }
    // Creates the behaviour through its script type and returns the native object behind it. The
    // pointer also goes into m_Sources, from which TearDown destroys it, so a test must not
    // destroy it itself.
    VortanBehaviour* Make(ScriptingClass* klass)
    {
        ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(klass), true);
        auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
        m_Sources.push_back(behaviour);
        return behaviour;
    }
    // State 0 goes on the trigger through an entry node, an exit node, to state 2; the entry node's
    // behaviours are the given ones.
    void Play(std::initializer_list<VortanBehaviour*> onEntry)
    {
        Machine machine;
        machine.parameters = {Parameter{kGo, kTriggerType}};
        // Destinations from kSelectorDestinationBase up name selectors, smaller ones name states.
        // The trigger leads to base + 0, the entry selector, which leads to base + 1, the exit
        // selector, which leads to plain 2, the third state. State 1 is not on the path.
        machine.states = {State{{When(kSelectorDestinationBase, {Condition{1, kGo}}, 0.5f)}}, State{}, State{}};
        machine.selectors = {Selector{kEntryPath, true, {SelectorTransition{kSelectorDestinationBase + 1, {}}}},
                             Selector{kExitPath, false, {SelectorTransition{2, {}}}}};
        m_Controller = NewObject<AnimatorController>();
        ControllerConstant* constant = BuildController({machine}, {LayerSpec{}}, m_Controller->GetControllerAllocator());
        m_Controller->SetControllerConstant(constant, 0);
        StateMachineBehaviourVectorDescription& description = m_Controller->GetBehaviourDescription();
        // With two behaviours the indices become 0, 1 and both ranges become {0, 2}, so the exit
        // node sends to the same behaviours as the entry node, in the order they were given.
        uint32_t index = 0;
        for (VortanBehaviour* behaviour : onEntry)
        {
            m_Controller->GetStateMachineBehaviourList().push_back(PPtr<VortanBehaviour>(behaviour));
            description.m_StateMachineBehaviourIndices.push_back(index++);
        }
        description.m_StateMachineBehaviourRanges = {{StateKey{kEntryPath, 0}, StateRange{0, index}},
                                                     {StateKey{kExitPath, 0}, StateRange{0, index}}};
        m_Playable = new AnimatorControllerPlayable();
        // The controller must be complete and set before CreateBehaviours, since the behaviours
        // come from its list.
        m_Playable->SetController(m_Controller);
        m_Playable->CreateBehaviours(nullptr);
    }
    // Each call moves the clock on by kFrame and passes the old time as lastTime, so consecutive
    // frames join without a gap.
    void Frame()
    {
        DirectorFrameData frame;
        frame.lastTime = m_Clock;
        m_Clock += kFrame;
        frame.time = m_Clock;
        m_Playable->PrepareFrame(frame);
    }

    AnimatorController* m_Controller = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
    std::vector<VortanBehaviour*> m_Sources;
    double m_Clock = 0.0;
};

TEST_F(ControllerBehaviours, TheEntryAndExitNodesSendTheirMessagesToSharedBehaviours)
{
    VortanBehaviour* listener = Make(ControllerBehaviourTests::Listener::StaticClass());
    // Taken now so that the behaviour can be looked up by ID after the playable has dropped its
    // own.
    const int32_t listenerID = listener->GetInstanceID();
    Play({listener});
    ASSERT_EQ(m_Playable->GetBehaviourList().size(), 1u);
    EXPECT_EQ(m_Playable->GetBehaviourList()[0], listenerID) << "shared between animators: not cloned";
    // The trigger is not set yet, so this frame cannot take the transition; the messages come from
    // the second one.
    Frame();
    ASSERT_EQ(m_Playable->SetTrigger(kGo), kParameterDone);
    Frame();
    EXPECT_EQ(Heard(), (Strings{"listener enter 77", "listener exit 78"}));
    // A single frame passes both nodes, and the transition ends up heading for state 2, not for a
    // node.
    EXPECT_EQ(m_Playable->GetMemory().controllerMemory->m_StateMachineMemory[0]->m_NextStateIndex, 2u);
    m_Playable->DestroyBehaviours();
    EXPECT_FALSE(m_Playable->HasBehaviourInstances());
    EXPECT_EQ(FindBoundVortanBehaviour(listenerID), listener) << "and not destroyed with the playable's";
}

TEST_F(ControllerBehaviours, ABehaviourThatTakesTheControllerAwayEndsTheStepAndTheNextFrameFindsNothing)
{
    VortanBehaviour* remover = Make(ControllerBehaviourTests::Remover::StaticClass());
    VortanBehaviour* listener = Make(ControllerBehaviourTests::Listener::StaticClass());
    // The remover takes index 0 and so hears the entry message before the listener.
    Play({remover, listener});
    // Has to follow Play, because m_Playable is null until then.
    ControllerBehaviourTests::g_Playable = m_Playable;
    Frame();
    m_Playable->SetTrigger(kGo);
    Frame();
    EXPECT_EQ(Heard(), (Strings{"enter 77"})) << "the listener after it and the exit node are never reached";
    EXPECT_FALSE(m_Playable->IsValid());
    EXPECT_EQ(m_Playable->GetController(), nullptr);
    // A frame on a playable without a controller must do nothing, so the count stays at one.
    Frame();
    EXPECT_EQ(Heard().size(), 1u);
}
} // namespace
