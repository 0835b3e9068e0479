/*
 * Checks how an AnimatorControllerPlayable builds its graph from a controller, steps the state
 * machines and turns their state into mixer weights. Play builds a controller and gives it to a
 * new playable, whose subtree exists as soon as SetController returns. Prepare then moves the
 * fixture's clock on and calls PrepareFrame, after which a test reads input weights, parameters,
 * state records or the machines' memory. The tests drive preparation alone and process no poses.
 * In the times checked here a prepared frame moves a state on by 0.125, so values such as 0.25
 * after two frames are compared exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

using namespace gaitmor;
using namespace state_machine_test;

namespace
{
constexpr uint32_t kGo = 21;    // a trigger both layers' machines test
constexpr uint32_t kSteps = 22; // an integer

class AnimatorControllerPlayableTest : public DirectorTest
{
protected:
    void TearDown() override
    {
        // m_Made can hold other kinds of playable, hence the cast. Each controller playable lets
        // go of m_Controller here, so none still refers to it when it is destroyed at the end of
        // the teardown.
        for (Playable* playable : m_Made)
            if (auto* controller = dynamic_cast<AnimatorControllerPlayable*>(playable))
                controller->SetController(nullptr);
        DirectorTest::TearDown();
        DestroyAndFreeObject(m_Controller);
    }

    // A controller of these machines (parameters of the first), played by a new playable.
    AnimatorControllerPlayable* Play(const std::vector<Machine>& machines, const std::vector<LayerSpec>& layers)
    {
        // Call this once per test: a second call would overwrite m_Controller, and TearDown
        // destroys only the one it finds there. A test that needs two playables on one controller
        // makes the second by hand with Own and SetController.
        m_Controller = NewObject<AnimatorController>();
        m_Controller->SetName("Walker");
        // The constant is built from the controller's own allocator because the controller takes
        // it over in the next call.
        ControllerConstant* constant = BuildController(machines, layers, m_Controller->GetControllerAllocator());
        m_Controller->SetControllerConstant(constant, 0);
        AnimatorControllerPlayable* playable = Own<AnimatorControllerPlayable>();
        playable->SetController(m_Controller);
        return playable;
    }
    // Frames join up: each starts at the time where the last one ended, and m_Clock keeps its
    // value between calls. Two playables prepared in turn therefore see different intervals unless
    // the clock is set back in between.
    void Prepare(AnimatorControllerPlayable* playable, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            DirectorFrameData frame;
            frame.lastTime = m_Clock;
            m_Clock += kFrame;
            frame.time = m_Clock;
            playable->PrepareFrame(frame);
        }
    }
    // Looked up afresh on each call. Compacting, restoring or rebuilding can change the memory a
    // playable holds, so a reference kept across one of those may dangle.
    static const StateMachineMemory& MachineMemory(const AnimatorControllerPlayable* playable, uint32_t machine)
    {
        return *playable->GetMemory().controllerMemory->m_StateMachineMemory[machine];
    }

    AnimatorController* m_Controller = nullptr;
    double m_Clock = 0.0;
    // Passed to CompactMemory, CompactMemoryBlob and RestoreMemory. As a member of the fixture it
    // is still alive while TearDown detaches the playables that may hold memory from it.
    memory::GaitmorAllocator m_Allocator{MemoryLabel::Animation};
};

// The machine has three states, not two: state 0 has a transition to state 1 under the given
// conditions, and states 1 and 2 have none. The third state matters to tests that count clip
// slots.
Machine TwoStates(std::vector<Condition> toSecond, std::vector<Parameter> parameters = {})
{
    Machine machine;
    machine.parameters = std::move(parameters);
    machine.states = {State{{When(1, std::move(toSecond), 0.5f)}}, State{}, State{}};
    return machine;
}

TEST_F(AnimatorControllerPlayableTest, EachLayerGetsAStateMachineMixerUnderOneLayerMixer)
{
    // The second layer plays machine 1 at weight 0.5 and is additive; the first keeps the
    // defaults. The two layers differ so that a mix-up between them would show in the weights and
    // flags below.
    AnimatorControllerPlayable* playable = Play({TwoStates({}), TwoStates({})}, {LayerSpec{0}, LayerSpec{1, 0.5f, 1}});
    ASSERT_TRUE(playable->IsValid());
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    ASSERT_EQ(layers->GetInputCount(), 2);
    ASSERT_EQ(playable->GetLayerTreeCount(), 2);
    for (int l = 0; l < 2; ++l)
    {
        Playable* machineMixer = layers->GetInput(l);
        EXPECT_EQ(machineMixer, playable->GetLayerTrees()[l].mixers[0]);
        ASSERT_EQ(machineMixer->GetInputCount(), 3);
        // Ports 0 and 1 are the current and the next state's mixer, and port 2 holds a pose for
        // interrupted transitions. Before any frame the current side has the whole weight.
        EXPECT_EQ(Playable::GetInputWeight(machineMixer, 0), 1.0f);
        EXPECT_EQ(Playable::GetInputWeight(machineMixer, 1), 0.0f);
        EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(machineMixer->GetInput(2)), nullptr);
        for (int side = 0; side < 2; ++side)
        {
            Playable* stateMixer = machineMixer->GetInput(side);
            // Three states with a clip each give 3 + 1 = 4 inputs, so the pose sits at index 3.
            // Both sides have the same layout, since either can come to play the current state.
            ASSERT_EQ(stateMixer->GetInputCount(), 4) << "a clip playable per state, then the pose";
            auto* clip = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->GetPlayState(), kPlayStatePaused);
            EXPECT_EQ(clip->GetLockFlags(), AnimatorControllerPlayable::kSubtreeLockFlags);
            EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(stateMixer->GetInput(3)), nullptr);
        }
    }
    EXPECT_EQ(playable->GetLockFlags(), AnimatorControllerPlayable::kScriptLockFlags);

    // One frame must have been prepared before the layer weights, the additive flags and the
    // machines' times are read.
    Prepare(playable);
    EXPECT_EQ(Playable::GetInputWeight(layers, 0), 1.0f);
    EXPECT_EQ(Playable::GetInputWeight(layers, 1), 0.5f) << "the layer's weight times its machine's auto weight";
    EXPECT_EQ(layers->GetLayer(1)->additive, 1);
    EXPECT_EQ(layers->GetLayer(0)->additive, 0);
    EXPECT_EQ(MachineMemory(playable, 1).m_CurrentStatePreviousTime, 0.125f);
}

namespace
{
// Every playable below the controller: kept from the job list by the thread-safety rule, yet
// prepared without scripts.
void ExpectSubtreePreparesWithoutScripts(const Playable& playable, int& count)
{
    for (int i = 0; i < playable.GetInputCount(); ++i)
    {
        const Playable* input = playable.GetInput(i);
        // A fatal assertion leaves only the current call of this recursive function, so the
        // callers above it go on with their remaining inputs.
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->CanRunInJob());
        EXPECT_TRUE(input->PreparesWithoutScripts());
        ++count;
        ExpectSubtreePreparesWithoutScripts(*input, count);
    }
}
} // namespace

// The controller's own answer is its controller's, whichever way it is asked.
TEST_F(AnimatorControllerPlayableTest, TheSubtreePreparesWithoutScriptsAndTheControllerAsItsControllerSays)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({}), TwoStates({})}, {LayerSpec{0}, LayerSpec{1, 0.5f, 1}});
    ASSERT_TRUE(playable->IsValid());
    int count = 0;
    ExpectSubtreePreparesWithoutScripts(*playable, count);
    // With no inputs the walk would pass without having checked anything, so the count proves that
    // there was a subtree.
    EXPECT_GT(count, 0);
    EXPECT_TRUE(playable->CanRunInJob());
    EXPECT_TRUE(playable->PreparesWithoutScripts());
    // No SetController and no frame comes between this switch and the two answers, so the playable
    // has to ask its controller each time and not keep what it learned when it was built.
    m_Controller->SetMultiThreadedStateMachine(false);
    EXPECT_FALSE(playable->CanRunInJob());
    EXPECT_FALSE(playable->PreparesWithoutScripts());
}

TEST_F(AnimatorControllerPlayableTest, AnInvalidControllerWarnsAndLeavesThePlayableEmpty)
{
    // This controller is never given a constant, which is what makes it invalid. The log capture
    // starts before SetController because the warning is raised there.
    m_Controller = NewObject<AnimatorController>();
    m_Controller->SetName("Broken");
    AnimatorControllerPlayable* playable = Own<AnimatorControllerPlayable>();
    LogCapture log;
    playable->SetController(m_Controller);
    EXPECT_EQ(log.CountContaining("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(playable->GetLayerCount(), 0);
    // Starts at a value other than zero, so the later check proves that a failed read still writes
    // 0 to its output.
    float value = 3.0f;
    EXPECT_EQ(playable->GetFloat(kSpeed, value), kParameterNoMemory);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(playable->IsValidLayerIndex(0));
    Prepare(playable, 3);
    EXPECT_EQ(log.CountContaining("is not valid"), 1u) << "warned once, not every frame";
}

TEST_F(AnimatorControllerPlayableTest, ParameterOperationsReportTheirStatus)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({}, {Parameter{kGo, kTriggerType}, Parameter{kSteps, kIntType}})}, {LayerSpec{}});
    // kSpeed is not among the parameters listed above, yet it is expected to exist as a float.
    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterDone);
    float speed = 0;
    EXPECT_EQ(playable->GetFloat(kSpeed, speed), kParameterDone);
    EXPECT_EQ(speed, 2.0f);
    EXPECT_EQ(playable->SetFloat(kSteps, 1.0f), kParameterWrongType);
    EXPECT_EQ(playable->SetInteger(kSteps, 4), kParameterDone);
    int32_t steps = 0;
    EXPECT_EQ(playable->GetInteger(kSteps, steps), kParameterDone);
    EXPECT_EQ(steps, 4);
    // No parameter has the id 999, and that is told apart from a parameter of the wrong type, as
    // with kSteps above.
    EXPECT_EQ(playable->SetBool(999, 1), kParameterNotFound);
    uint8_t flag = 7;
    EXPECT_EQ(playable->GetBool(kSteps, flag), kParameterWrongType);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(playable->SetTrigger(kGo), kParameterDone);
    // A trigger can be read through GetBool: 1 while it is set, 0 once it has been reset.
    EXPECT_EQ(playable->GetBool(kGo, flag), kParameterDone);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(playable->ResetTrigger(kGo), kParameterDone);
    EXPECT_EQ(playable->GetBool(kGo, flag), kParameterDone);
    EXPECT_EQ(flag, 0);
}

TEST_F(AnimatorControllerPlayableTest, ATriggerServesEveryLayerOfTheFrameAndIsResetAfterIt)
{
    const std::vector<Parameter> parameters = {Parameter{kGo, kTriggerType}};
    AnimatorControllerPlayable* playable =
        Play({TwoStates({Condition{1, kGo}}, parameters), TwoStates({Condition{1, kGo}}, parameters)}, {LayerSpec{0}, LayerSpec{1}});
    // Lets both machines run for a frame before the trigger is set. The frame that takes the
    // trigger is thus the second, which is why the current state's time below is 2 * 0.125 = 0.25.
    Prepare(playable);
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterDone);
    Prepare(playable);
    EXPECT_TRUE(MachineMemory(playable, 0).m_InTransition);
    // If the first layer's machine reset the trigger on taking its transition, this layer would
    // find it clear. The reset has to wait until every layer has been stepped.
    EXPECT_TRUE(MachineMemory(playable, 1).m_InTransition) << "the second layer saw the trigger too";
    uint8_t go = 1;
    playable->GetBool(kGo, go);
    EXPECT_EQ(go, 0);
    EXPECT_TRUE(playable->IsLayerInTransition(1));
    AnimatorStateInfoRecord next;
    // The second argument picks the state: 0 the current one, 1 the next one. State ids count up
    // from kFirstStateId, so state 1 is kFirstStateId + 1. Other values, such as 7 below, are
    // refused.
    ASSERT_TRUE(playable->GetStateInfo(1, 1, next));
    EXPECT_EQ(uint32_t(next.fullPathHash), kFirstStateId + 1);
    AnimatorStateInfoRecord current;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, current));
    EXPECT_EQ(uint32_t(current.nameHash), kFirstStateId);
    EXPECT_EQ(current.normalizedTime, 0.25f);
    EXPECT_EQ(current.loop, 1);
    EXPECT_FALSE(playable->GetStateInfo(0, 7, current));
}

TEST_F(AnimatorControllerPlayableTest, ABadLayerIndexIsRefusedWithAWarning)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({})}, {LayerSpec{}});
    LogCapture log;
    // The controller has one layer, so only index 0 is valid. The three calls try an index below
    // the range, one just past its end and one further out, each through a different method.
    EXPECT_FALSE(playable->IsValidLayerIndex(-1));
    EXPECT_FALSE(playable->IsLayerInTransition(1));
    AnimatorStateInfoRecord info;
    EXPECT_FALSE(playable->GetStateInfo(3, 0, info));
    EXPECT_EQ(log.CountContaining("Invalid Layer Index '-1'"), 1u);
    // The quotes are part of the searched text, so this does not also count the message for '-1'.
    EXPECT_EQ(log.CountContaining("Invalid Layer Index '1'"), 1u);
    EXPECT_EQ(log.CountContaining("Invalid Layer Index '3'"), 1u);
    EXPECT_EQ(playable->GetLayerCount(), 1);
}

TEST_F(AnimatorControllerPlayableTest, ARestoredMemoryHoldsItsStateUntilTheHoldByteIsCleared)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({})}, {LayerSpec{}});
    Prepare(playable, 2);
    playable->CompactMemory(m_Allocator);
    EXPECT_NE(playable->GetMemory().compactSize, 0u);
    EXPECT_EQ(MachineMemory(playable, 0).m_CurrentStatePreviousTime, 0.25f) << "the compact copy carries the state";
    Prepare(playable);
    EXPECT_EQ(MachineMemory(playable, 0).m_CurrentStatePreviousTime, 0.375f) << "and runs on";

    // A snapshot taken now, restored after two more frames: the state goes back and holds.
    ControllerMemory* snapshot = CompactMemoryBlob(*playable->GetMemory().controllerMemory, m_Allocator);
    // The state's time is 0.375 here. Two more frames would take it to 0.625, and restoring must
    // bring it back to 0.375.
    ASSERT_NE(snapshot, nullptr);
    Prepare(playable, 2);
    playable->RestoreMemory(*snapshot, m_Allocator);
    // The snapshot can go at once, because RestoreMemory has made its own copy; the checks below
    // still read the restored state.
    m_Allocator.Deallocate(snapshot);
    EXPECT_TRUE(playable->GetMemory().controllerMemory->m_InPlayback);
    // While m_InPlayback is set, frames pass without moving the state: three of them leave it at
    // 0.375. After the flag is cleared a single frame adds 0.125 and gives 0.5.
    Prepare(playable, 3);
    EXPECT_EQ(MachineMemory(playable, 0).m_CurrentStatePreviousTime, 0.375f);
    playable->GetMemory().controllerMemory->m_InPlayback = false;
    Prepare(playable);
    EXPECT_EQ(MachineMemory(playable, 0).m_CurrentStatePreviousTime, 0.5f);
}

TEST_F(AnimatorControllerPlayableTest, TheFirstMovingFrameSendsEnterMasksAndLaterOnesUpdate)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({})}, {LayerSpec{}});
    // A default frame covers no time. It must not count as the first evaluation, or the enter
    // messages would be used up before anything has moved.
    DirectorFrameData still;
    playable->PrepareFrame(still);
    EXPECT_EQ(playable->GetMemory().controllerMemory->m_FirstEval, 0u);
    Prepare(playable);
    EXPECT_EQ(playable->GetMemory().controllerMemory->m_FirstEval, kFirstEvaluation);
    EXPECT_EQ(playable->GetMemory().workspace->stateMachineOutputs[0]->currentMessages, kEnterMessages);
    Prepare(playable);
    EXPECT_EQ(playable->GetMemory().workspace->stateMachineOutputs[0]->currentMessages, kUpdateMessages);
}

TEST_F(AnimatorControllerPlayableTest, AChangedConstantRebuildsAtTheNextPreparation)
{
    AnimatorControllerPlayable* playable = Play({TwoStates({})}, {LayerSpec{}});
    Prepare(playable, 2);
    // The playable is not told of this. It finds out only in its next PrepareFrame, so nothing is
    // read from it between here and there.
    m_Controller->DestroyControllerConstant();
    LogCapture log;
    Prepare(playable);
    EXPECT_FALSE(playable->IsValid()) << "the constant went: nothing left to play";
    EXPECT_EQ(playable->GetInput(0), nullptr) << "the subtree went with it";
    // The memory may already have gone with the constant, so releasing it again must do no harm
    // and must not warn a second time.
    playable->ReleaseMemory();
    EXPECT_EQ(log.CountContaining("The Animator Controller (Walker) you have used is not valid"), 1u);
}
} // namespace

namespace
{
TEST_F(AnimatorControllerPlayableTest, AStateMixerHoldsASlotForEveryLeafOfTheWidestTree)
{
    constexpr uint32_t kBlend = 31;
    Machine machine;
    machine.parameters = {Parameter{kBlend, kFloatType}};
    State blended;
    blended.blendParameter = kBlend;
    // One threshold per clip, so clipCount has to match the length of this list. The single state
    // then needs three clip slots and one for the pose.
    blended.thresholds = {0.0f, 0.5f, 1.0f};
    blended.clipCount = 3;
    machine.states = {blended};
    AnimatorControllerPlayable* playable = Play({machine}, {LayerSpec{}});
    Playable* current = playable->GetLayerMixer()->GetInput(0)->GetInput(0);
    ASSERT_EQ(current->GetInputCount(), 4) << "three leaves of one state, then the pose";
    // 0.75 lies halfway between the thresholds 0.5 and 1, as (0.75 - 0.5) / (1 - 0.5) = 0.5. The
    // two upper leaves share the weight equally and the lowest gets none.
    playable->SetFloat(kBlend, 0.75f);
    Prepare(playable);
    EXPECT_EQ(Playable::GetInputWeight(current, 0), 0.0f);
    EXPECT_EQ(Playable::GetInputWeight(current, 1), 0.5f);
    EXPECT_EQ(Playable::GetInputWeight(current, 2), 0.5f);
    EXPECT_EQ(Playable::GetInputWeight(current, 3), 0.0f) << "the pose stays out while leaves weigh";
}
} // namespace

namespace
{
TEST_F(AnimatorControllerPlayableTest, AnInterruptionSwapsThePortsOfTheBuiltMixer)
{
    constexpr uint32_t kFirst = 23;
    constexpr uint32_t kSecond = 24;
    Machine machine;
    machine.parameters = {Parameter{kFirst, kTriggerType}, Parameter{kSecond, kTriggerType}};
    Transition toOne = When(1, {Condition{1, kFirst}}, 0.5f);
    // Lets another transition of state 0 cut in while this one is still running. Here that is the
    // one to state 2, fired by kSecond.
    toOne.interruptionSource = 1;
    machine.states = {State{{toOne, When(2, {Condition{1, kSecond}}, 0.5f)}}, State{}, State{}};
    AnimatorControllerPlayable* playable = Play({machine}, {LayerSpec{}});
    // The playables are noted before any frame runs, so the later checks show that the same
    // objects change ports and are not built anew.
    Playable* machineMixer = playable->GetLayerMixer()->GetInput(0);
    Playable* current = machineMixer->GetInput(0);
    Playable* next = machineMixer->GetInput(1);
    Playable* snapshot = machineMixer->GetInput(2);
    playable->SetTrigger(kFirst);
    // After two frames the next state weighs 0.25, so the transition is well under way but not
    // finished when the second trigger arrives.
    Prepare(playable, 2);
    EXPECT_FLOAT_EQ(Playable::GetInputWeight(machineMixer, 1), 0.25f);
    playable->SetTrigger(kSecond);
    Prepare(playable);
    // The captured pose becomes the source of the new transition, so it trades places with the
    // current state's mixer. The order goes from (current, next, snapshot) to (snapshot, next,
    // current).
    EXPECT_EQ(machineMixer->GetInput(0), snapshot);
    EXPECT_EQ(machineMixer->GetInput(1), next);
    EXPECT_EQ(machineMixer->GetInput(2), current);
    EXPECT_TRUE(static_cast<AnimationPosePlayable*>(snapshot)->IsCaptureRequested());
    EXPECT_TRUE(playable->IsPoseResetRequested()) << "the graph changed under the animator";
    // Long enough for the second transition to end. The pose then returns to port 2 and the side
    // that was next becomes current, which gives (next, current, snapshot).
    Prepare(playable, 5);
    EXPECT_EQ(MachineMemory(playable, 0).m_CurrentStateIndex, 2u);
    EXPECT_EQ(machineMixer->GetInput(0), next);
    EXPECT_EQ(machineMixer->GetInput(1), current);
    EXPECT_EQ(machineMixer->GetInput(2), snapshot);
}
} // namespace

namespace
{
// Every input weight below playable, depth first in input order.
void CollectWeights(const Playable* playable, std::vector<float>& weights)
{
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        // The weight is recorded even if the port is empty, so the lists of two graphs with the
        // same shape line up entry by entry.
        weights.push_back(Playable::GetInputWeight(playable, i));
        if (const Playable* input = playable->GetInput(i))
            CollectWeights(input, weights);
    }
}

// The ports' layout is only a shortcut to the state mixers: a playable that has to walk its graph
// (no layouts) must step to the same weights, frame by frame, while ports move on transitions that
// start, end and are interrupted.
TEST_F(AnimatorControllerPlayableTest, ThePortLayoutStepsAsTheGraphWalkDoes)
{
    constexpr uint32_t kBlend = 31;
    constexpr uint32_t kCut = 32;
    Machine machine;
    machine.parameters = {Parameter{kBlend, kFloatType}, Parameter{kCut, kTriggerType}};
    for (uint32_t s = 0; s < 3; ++s)
    {
        State state;
        state.blendParameter = kBlend;
        state.thresholds = {0.0f, 0.5f, 1.0f};
        state.clipCount = 3;
        // The states form a ring, 0 to 1 to 2 to 0, driven by kBlend. Each also has a triggered
        // way to state 0 and a timed exit to state 2, so that transitions overlap and cut each
        // other off.
        Transition onward = When((s + 1) % 3, {Condition{3, kBlend, 0.5f}}, 0.5f);
        onward.interruptionSource = 1;
        state.transitions = {onward, When(0, {Condition{1, kCut}}, 0.25f), ExitAt(2, 0.9f, 0.25f)};
        machine.states.push_back(state);
    }
    AnimatorControllerPlayable* laidOut = Play({machine, machine}, {LayerSpec{0}, LayerSpec{1, 0.5f}});
    AnimatorControllerPlayable* walking = Own<AnimatorControllerPlayable>();
    walking->SetController(m_Controller);
    const ControllerWorkspace& workspace = *walking->GetMemory().workspace;
    for (int32_t m = 0; m < workspace.stateMachineCount; ++m)
    {
        // Without this check both playables might walk their graphs, and the comparison would
        // prove nothing. Clearing the count affects the walking playable alone, as each has its
        // own workspace.
        ASSERT_NE(laidOut->GetMemory().workspace->stateMachineScratches[m]->portLayouts[0].ports, nullptr);
        workspace.stateMachineScratches[m]->portLayoutCount = 0;
    }

    bool interrupted = false;
    for (int frame = 0; frame < 80; ++frame)
    {
        for (AnimatorControllerPlayable* playable : {laidOut, walking})
        {
            // The blend runs through 0, 0.7, 0.4, 0.1, 0.8, 0.5, 0.2, 0.9, 0.6, 0.3 and starts
            // over every ten frames. The trigger comes every ninth, so it meets a different blend
            // value each time.
            playable->SetFloat(kBlend, float((frame * 7) % 10) / 10.0f);
            if (frame % 9 == 4)
                playable->SetTrigger(kCut);
        }
        Prepare(laidOut);
        // Sets the clock back so that both playables prepare the same interval; the second call
        // moves it on again.
        m_Clock -= kFrame;
        Prepare(walking);
        std::vector<float> expected;
        std::vector<float> actual;
        CollectWeights(walking, expected);
        CollectWeights(laidOut, actual);
        // Compared bit for bit, without a tolerance, and fatal: after a first difference the later
        // frames would only repeat it.
        ASSERT_EQ(actual, expected) << "frame " << frame;
        for (uint32_t m = 0; m < 2; ++m)
        {
            EXPECT_EQ(MachineMemory(laidOut, m).m_CurrentStateIndex, MachineMemory(walking, m).m_CurrentStateIndex);
            EXPECT_EQ(MachineMemory(laidOut, m).m_InInterruptedTransition, MachineMemory(walking, m).m_InInterruptedTransition);
            EXPECT_EQ(MachineMemory(laidOut, m).m_CurrentStatePreviousTime, MachineMemory(walking, m).m_CurrentStatePreviousTime);
            interrupted = interrupted || MachineMemory(laidOut, m).m_InInterruptedTransition;
        }
    }
    EXPECT_TRUE(interrupted) << "the run moved the snapshot into port 0 at least once";
}
} // namespace
