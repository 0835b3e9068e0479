// The script animator against the real animator and controller playable: parameters by name, the
// name hash, the controller, the behaviour messages in both forms and the controller's locked subtree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Playables.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/AnimatorTestScene.h"
#include "Tests/Runtime/Animation/WithScripts/ScriptAssets.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;
namespace Director = TavixEngine::Experimental::Director;
using EngineApiTests::Raised;
using EngineApiTests::Text;

namespace AnimatorScriptApiTests
{
// One message as a watcher received it. The defaults mark what a form does not carry: layer stays
// -1 for the state-machine forms, and controller stays empty for the forms without a playable.
struct Heard
{
    std::string message;
    Api::Animator* animator = nullptr;
    int32_t fullPathHash = 0;
    int32_t layer = -1;
    Director::Playable controller{};
};

// One list for all watchers, because they are created by class and hold no link to the test that
// reads them. It outlives each test, so a test clears it before the frames it wants to judge.
std::vector<Heard>& Messages()
{
    static std::vector<Heard> s_Messages;
    return s_Messages;
}

// Enter in the form with the controller's playable, update in the form without.
class StateWatcher : public Api::StateMachineBehaviour
{
    VORTAN_CLASS(StateWatcher, Api::StateMachineBehaviour)

public:
    void OnStateEnter(Api::Animator* animator, Api::AnimatorStateInfo info, int32_t layer, Director::AnimatorControllerPlayable playable)
    {
        // Keeps the playable's handle, so the test can compare its node and version with the
        // animator's own after the call.
        Messages().push_back(Heard{"enter", animator, info.m_FullPathHash, layer, playable.GetHandle()});
    }
    void OnStateUpdate(Api::Animator* animator, Api::AnimatorStateInfo info, int32_t layer)
    {
        Messages().push_back(Heard{"update", animator, info.m_FullPathHash, layer, {}});
    }
};

// The state-machine forms: enter with the controller's playable, exit without.
class MachineWatcher : public Api::StateMachineBehaviour
{
    VORTAN_CLASS(MachineWatcher, Api::StateMachineBehaviour)

public:
    void OnStateMachineEnter(Api::Animator* animator, int32_t pathHash, Director::AnimatorControllerPlayable playable)
    {
        Messages().push_back(Heard{"machine enter", animator, pathHash, -1, playable.GetHandle()});
    }
    void OnStateMachineExit(Api::Animator* animator, int32_t pathHash)
    {
        Messages().push_back(Heard{"machine exit", animator, pathHash, -1, {}});
    }
};
} // namespace AnimatorScriptApiTests

using AnimatorScriptApiTests::MachineWatcher;
using AnimatorScriptApiTests::StateWatcher;
using EnterForm = void (StateWatcher::*)(Api::Animator*, Api::AnimatorStateInfo, int32_t, Director::AnimatorControllerPlayable);
using UpdateForm = void (StateWatcher::*)(Api::Animator*, Api::AnimatorStateInfo, int32_t);

VORTAN_CLASS_BEGIN(AnimatorScriptApiTests::StateWatcher, "TavixEngine.dll", "AnimatorScriptApiTests", "StateWatcher", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    // EnterForm spells out the whole parameter list of the form with the playable. A change to the
    // signature of OnStateEnter has to be made in the alias too, or the two no longer match.
    VORTAN_METHOD_OVERLOAD(OnStateEnter, EnterForm, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, UpdateForm, kVortanMethodSlot);
VORTAN_CLASS_END()

using MachineEnterForm = void (MachineWatcher::*)(Api::Animator*, int32_t, Director::AnimatorControllerPlayable);
using MachineExitForm = void (MachineWatcher::*)(Api::Animator*, int32_t);

VORTAN_CLASS_BEGIN(AnimatorScriptApiTests::MachineWatcher, "TavixEngine.dll", "AnimatorScriptApiTests", "MachineWatcher",
                   kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    VORTAN_METHOD_OVERLOAD(OnStateMachineEnter, MachineEnterForm, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(OnStateMachineExit, MachineExitForm, kVortanMethodSlot);
VORTAN_CLASS_END()

using namespace state_machine_test;

namespace
{
constexpr float kMoveDistance = 3.0f;
constexpr float kBlend = 0.25f;

// Machines are built with the hash that the calls by name look up, so Text("Open") in a test finds
// the parameter declared with HashOf("Open").
uint32_t HashOf(const char* name)
{
    return uint32_t(Animator::StringToHash(name));
}

// The static_cast checks nothing at run time; it relies on the scripting object of a native
// Animator being an Api::Animator.
Api::Animator* ScriptOf(Animator* animator)
{
    return static_cast<Api::Animator*>(GetScriptingObjectForNative(animator));
}

// Adds to the scene fixture a small controller with a bool, a trigger and a float, and a way to
// attach script behaviours to a controller. The tests call Listen before AddAnimator, so the
// behaviours are listed by the time the animator gets the controller. They also destroy the
// returned behaviour themselves.
class AnimatorScriptApi : public AnimatorTest
{
protected:
    // A shared behaviour of the class, listed on the controller for the state or path.
    VortanBehaviour* Listen(AnimatorController* controller, ScriptingClass* klass, uint32_t stateOrPath)
    {
        ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(klass), true);
        auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
        // EXPECT rather than ASSERT, since a failing ASSERT returns void and does not compile in a
        // function with a result.
        EXPECT_NE(behaviour, nullptr);
        controller->GetStateMachineBehaviourList().push_back(PPtr<VortanBehaviour>(behaviour));
        StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
        // Taken before the push, so it is the new entry's place in the index array and, as each
        // call adds one element to both, the behaviour's place in the list. With lists that start
        // empty, the first call gives index 0 and range {0, 1}, the second index 1 and range {1,
        // 1}.
        const uint32_t index = uint32_t(description.m_StateMachineBehaviourIndices.size());
        description.m_StateMachineBehaviourIndices.push_back(index);
        // The range is a start and a count into the index array, so this key leads to one
        // behaviour.
        description.m_StateMachineBehaviourRanges.push_back({StateKey{stateOrPath, 0}, StateRange{index, 1}});
        return behaviour;
    }

    // "Open" (a bool) takes Idle (still) to Move (x from 0 to 3 over a second); "Jump" is a trigger,
    // "Pace" a float.
    AnimatorController* OpenController()
    {
        Machine machine;
        machine.parameters = {Parameter{HashOf("Open"), kBoolType}, Parameter{HashOf("Jump"), kTriggerType},
                             Parameter{HashOf("Pace"), kFloatType}};
        // Condition 1 holds while the parameter is set. Move has no transition of its own, so
        // clearing "Open" later would not bring Idle back.
        machine.states = {State{{When(1, {Condition{1, HashOf("Open")}}, kBlend)}}, State{}};
        return Controller({machine}, {LayerSpec{}}, {StillClip(0.0f), MoveClip(kMoveDistance)});
    }
};
} // namespace

TEST_F(AnimatorScriptApi, ParametersByNameReportFailuresWithTheNameAndNeverRaise)
{
    AnimatorController* controller = OpenController();
    Api::Animator* animator = ScriptOf(AddAnimator(controller));
    // This object and the bare one are created apart from m_Scene, so the test destroys them
    // itself at the end.
    GameObject* sleeping = CreateGameObjectWithTransform("Sleeping");
    Api::Animator* neverActive = ScriptOf(AddAnimator(controller, sleeping));
    GameObject* bare = CreateGameObjectWithTransform("Bare");
    Api::Animator* noController = ScriptOf(AddAnimator(nullptr, bare));

    enum Call { kSetBool, kSetTrigger, kResetTrigger };
    struct Case
    {
        const char* name;
        Api::Animator* animator;
        Call call;
        const char* parameter;
        const char* message; // what the log shows, or null
        bool readBack;       // GetBool afterwards
    };
    // The first rows share one animator and run in order: "Jump" is set by the second and cleared
    // by the third, so swapping them would change what GetBool reads. GetBool answers for a
    // trigger as well as for a bool. The last two rows fail without a log line and read back
    // false.
    const Case cases[] = {
        {"bool", animator, kSetBool, "Open", nullptr, true},
        {"trigger", animator, kSetTrigger, "Jump", nullptr, true},
        {"reset", animator, kResetTrigger, "Jump", nullptr, false},
        {"wrong type", animator, kSetBool, "Pace", "Parameter type 'Pace' does not match.", false},
        {"missing", animator, kSetTrigger, "Nowhere", "Parameter 'Nowhere' does not exist.", false},
        {"no controller", noController, kSetBool, "Open", nullptr, false},
        {"never active", neverActive, kSetBool, "Open", nullptr, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::string raised = Raised([&] {
            if (c.call == kSetBool)
                c.animator->SetBool(Text(c.parameter), true);
            else if (c.call == kSetTrigger)
                c.animator->SetTrigger(Text(c.parameter));
            else
                c.animator->ResetTrigger(Text(c.parameter));
        });
        EXPECT_EQ(raised, "nothing") << c.name;
        // Counted before the GetBool below, which can log a failure of its own.
        EXPECT_EQ(log.Count(), c.message != nullptr ? 1u : 0u) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        }
        if (c.message == nullptr)
        {
            EXPECT_EQ(c.animator->GetBool(Text(c.parameter)), c.readBack) << c.name;
        }
    }
    // GetBool answers false after its own failure, and reports it with the name.
    LogCapture log;
    EXPECT_FALSE(animator->GetBool(Text("Nowhere")));
    EXPECT_EQ(log.CountContaining("Parameter 'Nowhere' does not exist."), 1u);
    EXPECT_FALSE(animator->GetBool(nullptr));
    DestroyObjectChecked(sleeping, false);
    DestroyObjectChecked(bare, false);
}

TEST_F(AnimatorScriptApi, TheBoolSetByNameMovesTheCubeThroughTheTransition)
{
    Api::Animator* animator = ScriptOf(AddAnimator(OpenController()));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(CubeX(), 0.0f);
    animator->SetBool(Text("Open"), true);
    EXPECT_TRUE(animator->GetBool(Text("Open")));
    for (int j = 1; j <= 20; ++j)
    {
        Frame();
        // The first frame only starts the transition, so j = 1 gives weight 0. With 0.125 s played
        // the weight is 0.5 and Move's x is 0.375, which puts the cube at 0.1875; Idle adds
        // nothing because its x is 0. From 0.25 s on the weight stays 1.
        const float weight = std::min(1.0f, float(j - 1) * kStep / kBlend);
        // The formula does not wrap at the clip's end, so the loop has to finish within Move's
        // first second.
        ASSERT_NEAR(CubeX(), weight * kMoveDistance * float(j - 1) * kStep, 1e-4f) << "frame " << j;
    }
}

TEST(AnimatorNameHash, IsTheCrcOfTheUtf8BytesAndZeroForNothing)
{
    struct Case
    {
        const char* name; // null: a null string
        uint32_t hash;
    };
    // 0xCBF43926 is the well-known check value of CRC-32 for the digits 1 to 9. The literal with
    // the non-ASCII letter is split in two because a hex escape takes every hex digit that follows
    // and would swallow the two letters f.
    const Case cases[] = {
        {nullptr, 0u},
        {"", 0u},
        {"123456789", 0xCBF43926u},
        {"Open", 0x04422C9Au},
        {"\xC3\x96" "ffnen", 0x5350B093u}, // a non-ASCII first letter: two UTF-8 bytes
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv",
         0x6D0404C4u}, // longer than one hashing chunk
    };
    // The cast lets hashes above 0x7FFFFFFF, such as 0xCBF43926, compare with the unsigned table.
    // A null name is passed on as a null string instead of going through Text.
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(Api::Animator::StringToHash(c.name != nullptr ? Text(c.name) : nullptr)), c.hash)
            << (c.name != nullptr ? c.name : "null");
}

TEST_F(AnimatorScriptApi, TheControllerComesBackAsItsEngineObject)
{
    AnimatorController* controller = OpenController();
    Api::Animator* animator = ScriptOf(AddAnimator(controller));
    // Compares pointers: the getter has to return the very scripting object that belongs to the
    // native controller.
    EXPECT_EQ(animator->get_runtimeAnimatorController(), GetScriptingObjectForNative(controller));
    GameObject* bare = CreateGameObjectWithTransform("Bare");
    EXPECT_EQ(ScriptOf(AddAnimator(nullptr, bare))->get_runtimeAnimatorController(), nullptr);
    DestroyObjectChecked(bare, false);
}

TEST_F(AnimatorScriptApi, ABehaviourHearsBothFormsWithTheirArguments)
{
    gaitmor::RegisterStateMachineMessageSlots();
    AnimatorController* controller = OpenController();
    // Keyed by the id of state 0, where the machine starts and, with "Open" never set, stays.
    VortanBehaviour* watcher = Listen(controller, StateWatcher::StaticClass(), kFirstStateId);
    Animator* animator = AddAnimator(controller);
    // Cleared after AddAnimator, so the list holds only what the two frames send.
    AnimatorScriptApiTests::Messages().clear();
    Frame();
    Frame();

    const std::vector<AnimatorScriptApiTests::Heard>& heard = AnimatorScriptApiTests::Messages();
    // Two frames bring exactly one enter and one update, so the frame that enters the state adds
    // no update of its own.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, "enter");
    EXPECT_EQ(heard[1].message, "update");
    for (const AnimatorScriptApiTests::Heard& message : heard)
    {
        EXPECT_EQ(message.animator, ScriptOf(animator)) << message.message;
        EXPECT_EQ(message.fullPathHash, int32_t(kFirstStateId)) << message.message;
        EXPECT_EQ(message.layer, 0) << message.message;
    }
    // The four-parameter form carries the animator's own controller playable.
    const PlayableHandle own = Playable::GetHandle(animator->GetOwnControllerPlayable());
    EXPECT_EQ(heard[0].controller.m_Handle, own.node);
    EXPECT_EQ(heard[0].controller.m_Version, own.version);
    // The animator goes first, so it can no longer call the watcher once that is destroyed.
    DestroyObjectChecked(animator, false);
    DestroyObjectImmediateFromScript(watcher, true);
}

TEST_F(AnimatorScriptApi, TheTriggerByNameTakesTheMachineThroughItsNodesAndBothMachineFormsHearIt)
{
    gaitmor::RegisterStateMachineMessageSlots();
    // The two paths only need to differ; they come back as the hash in the messages and tell the
    // nodes apart.
    constexpr uint32_t kEntryPath = 77;
    constexpr uint32_t kExitPath = 78;
    // State 0 goes on "Go" through an entry node and an exit node to state 2.
    Machine machine;
    machine.parameters = {Parameter{HashOf("Go"), kTriggerType}};
    // Destinations from kSelectorDestinationBase up are selectors by index, lower ones are states:
    // base + 0 is the entry node, base + 1 the exit node, 2 the last state. The selector
    // transitions have no conditions, so one trigger carries the machine through both nodes. State
    // 1 is nobody's destination, and its clip at x = 1 would show a wrong turn.
    machine.states = {State{{When(kSelectorDestinationBase, {Condition{1, HashOf("Go")}}, 0.0f)}}, State{}, State{}};
    machine.selectors = {Selector{kEntryPath, true, {SelectorTransition{kSelectorDestinationBase + 1, {}}}},
                         Selector{kExitPath, false, {SelectorTransition{2, {}}}}};
    AnimatorController* controller = Controller({machine}, {LayerSpec{}}, {StillClip(0.0f), StillClip(1.0f), StillClip(2.0f)});
    // MachineWatcher has both forms, but each instance is keyed to one path, so each hears just
    // one of the two messages.
    VortanBehaviour* onEntry = Listen(controller, MachineWatcher::StaticClass(), kEntryPath);
    VortanBehaviour* onExit = Listen(controller, MachineWatcher::StaticClass(), kExitPath);
    Animator* animator = AddAnimator(controller);
    // Lets the machine start in state 0 before the list is cleared, so nothing sent at the start
    // is counted.
    Frame();
    AnimatorScriptApiTests::Messages().clear();
    ScriptOf(animator)->SetTrigger(Text("Go"));
    for (int i = 0; i < 3; ++i)
        Frame();

    const std::vector<AnimatorScriptApiTests::Heard>& heard = AnimatorScriptApiTests::Messages();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, "machine enter");
    EXPECT_EQ(heard[0].fullPathHash, int32_t(kEntryPath));
    EXPECT_EQ(heard[1].message, "machine exit");
    EXPECT_EQ(heard[1].fullPathHash, int32_t(kExitPath));
    for (const AnimatorScriptApiTests::Heard& message : heard)
        EXPECT_EQ(message.animator, ScriptOf(animator)) << message.message;
    const PlayableHandle own = Playable::GetHandle(animator->GetOwnControllerPlayable());
    // Only the enter form carries the playable; heard[1] keeps its empty default.
    EXPECT_EQ(heard[0].controller.m_Handle, own.node);
    EXPECT_EQ(heard[0].controller.m_Version, own.version);
    EXPECT_FLOAT_EQ(CubeX(), 2.0f) << "the machine reached state 2";
    DestroyObjectChecked(animator, false);
    DestroyObjectImmediateFromScript(onEntry, true);
    DestroyObjectImmediateFromScript(onExit, true);
}

TEST_F(AnimatorScriptApi, TheControllersSubtreeRefusesScriptChanges)
{
    Animator* animator = AddAnimator(OpenController());
    Frame();
    const PlayableHandle own = Playable::GetHandle(animator->GetOwnControllerPlayable());
    ASSERT_NE(own.node, nullptr);
    // A script handle made from the native node and version, so the calls below act on the
    // animator's own controller playable.
    Director::Playable controller{own.node, own.version};
    ASSERT_GT(controller.get_inputCount(), 0);
    Director::Playable layer = controller.GetInput(0);
    ASSERT_TRUE(layer.IsValid());
    Director::GenericMixerPlayable source = Director::GenericMixerPlayable::Create();
    // Kept to prove the weight unchanged; the added 0.5 makes sure that a write that got through
    // would show.
    const float weight = controller.GetInputWeight(0);

    LogCapture log;
    // SetInputWeight returns true even though the change is refused, so only the log and the
    // unchanged weight reveal it. Connect does return false.
    EXPECT_TRUE(controller.SetInputWeight(0, weight + 0.5f));
    EXPECT_FALSE(Director::Playable::Connect(source.GetHandle(), controller, 0, -1));
    EXPECT_FALSE(Director::Playable::Connect(source.GetHandle(), layer, 0, -1));
    layer.Destroy();
    EXPECT_EQ(log.CountContaining("Cannot change weights on playables where canSetWeights is false."), 1u);
    // One refusal for the controller as the target and one for its layer: the lock reaches below
    // the top node.
    EXPECT_EQ(log.CountContaining("Cannot change inputs on playables where canChangeInputs is false."), 2u);
    EXPECT_EQ(log.CountContaining("Cannot destroy playables where canDestroy is false."), 1u);
    EXPECT_EQ(controller.GetInputWeight(0), weight);
    // Destroy gives no result to check, so the refusal shows in the log and in the layer still
    // being valid.
    EXPECT_TRUE(layer.IsValid());
    // The test created source itself and it was never connected, so the lock does not cover it and
    // the test has to destroy it.
    source.Destroy();
}
