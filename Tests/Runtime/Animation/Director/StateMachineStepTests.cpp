/*
 * Builds small state machines, steps them frame by frame and checks the memory, clip weights,
 * mixer ports and messages that each step leaves. Build turns a description into constants,
 * creates values, memory and scratch, and wires the playables; Step then runs StepStateMachine on
 * the same input, output and memory, so that state carries over between calls. Tests steer a
 * machine by writing parameters, the request or the memory between steps. A test that builds twice
 * must call Clear in between. The default frame is 0.125 s, which keeps most expected times and
 * weights exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/StateMachineStep.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Animation/Director/DirectorTestFixture.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

using namespace gaitmor;

namespace
{
using namespace state_machine_test;

// After Build the main mixer has the current state's mixer at port 0, the next state's at port 1
// and the snapshot at port 2. A state mixer has one clip playable for each state and a pose
// playable as its last input. Steps reorder the ports, so ask AtPort who plays which side.
class StateMachineStep : public DirectorTest
{
protected:
    void TearDown() override
    {
        // Clear still uses the manager and the list of playables from the base class, so it goes
        // first.
        Clear();
        DirectorTest::TearDown();
    }
    // Everything Build made, for the next row of a table.
    void Clear()
    {
        // Tables call Clear before their first Build, so these calls also get null pointers.
        // Nulling the members afterwards keeps the Clear in TearDown from freeing anything twice.
        DestroyStateMachineMemory(m_Memory, m_Allocator);
        DestroyStateMachineScratch(m_Scratch, m_Allocator);
        DestroyValueArray(m_Values, m_Allocator);
        m_Memory = nullptr;
        m_Scratch = nullptr;
        m_Values = nullptr;
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
        // The clip table and the constants point to the clips just freed, so all three lists are
        // emptied together.
        m_Clips.clear();
        m_ClipTable.clear();
        m_ClipConstants.clear();
        for (Playable* playable : m_Made)
            m_Manager->DestroyPlayable(playable);
        m_Made.clear();
        // Fresh structs drop the pointers into the lists cleared above; Build fills them in again.
        m_Output = StateMachineStepOutput();
        m_Request = StateRequest();
        m_Input = StateMachineStepInput();
        // A test may have taken the controller away, and the next machine would not step without
        // it.
        m_Sender.controller = true;
    }

    // Expects the members as Clear leaves them, because clips are appended to the lists and the
    // old pointers are overwritten. Parameters other than the speed are left as CreateValueArray
    // set them, so tests write theirs after this call.
    void Build(const Machine& machine)
    {
        m_Constant = MachineBuilder(m_Constants).Build(machine, m_ValueConstant);
        const size_t stateCount = machine.states.size();
        m_Values = CreateValueArray(*m_ValueConstant, m_Allocator);
        Float(kSpeed) = 1.0f;
        // One flag for each bool value, triggers included, as both live in the bool array. The
        // extra element gives data() something to point to when a machine has none; the count
        // handed to the scratch leaves it out.
        m_Consumed.assign(m_Values->m_BoolCount + 1, 0);

        for (size_t i = 0; i < stateCount; ++i)
        {
            AnimationClip* clip = NewObject<AnimationClip>();
            ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
            // Every clip lasts one second and loops, so at speed 1 normalized time equals seconds:
            // a 0.125 s step moves a state by 0.125 of its cycle.
            constant->m_StopTime = 1.0f;
            constant->m_LoopTime = true;
            m_Clips.push_back(clip);
            AnimationSetClip entry;
            entry.clip = clip;
            m_ClipTable.push_back(entry);
            m_ClipConstants.push_back(constant);
        }

        m_Memory = CreateStateMachineMemory(*m_Constant, m_Allocator);
        m_Scratch = CreateStateMachineScratch(*m_Constant, LargestBlendTreeNodeCount(*m_Constant), m_Allocator);
        ASSERT_NE(m_Memory, nullptr);
        ASSERT_NE(m_Scratch, nullptr);
        m_Scratch->valueConstant = m_ValueConstant;
        m_Scratch->consumedTriggers = m_Consumed.data();
        m_Scratch->consumedTriggerCount = m_Values->m_BoolCount;

        m_Mixer = Own<AnimationMixerPlayable>();
        // The order of the connections fixes the ports: the two sides take 0 and 1, and the
        // snapshot connected after them takes 2.
        for (int side = 0; side < 2; ++side)
        {
            AnimationMixerPlayable* stateMixer = Own<AnimationMixerPlayable>();
            for (size_t i = 0; i < stateCount; ++i)
                Playable::Connect(Own<AnimationClipPlayable>(), stateMixer, -1, -1);
            // Goes in behind the clips. Loops over the clips stop one input short to leave it out.
            Playable::Connect(Own<AnimationPosePlayable>(), stateMixer, -1, -1);
            // A new input starts with weight 1.0, so without this all clips would count as playing
            // before the first step.
            for (int i = 0; i < stateMixer->GetInputCount(); ++i)
                Playable::SetInputWeight(stateMixer, i, 0.0f);
            Playable::Connect(stateMixer, m_Mixer, -1, -1);
            m_StateMixers[side] = stateMixer;
        }
        m_Snapshot = Own<AnimationPosePlayable>();
        Playable::Connect(m_Snapshot, m_Mixer, -1, -1);
        m_Mixers[0] = m_Mixer;

        m_Record.sender = &m_Sender;
        // The input keeps raw pointers into these vectors, so they must not grow until the next
        // Build.
        m_Input.clipTable = m_ClipTable.data();
        m_Input.clipCount = uint32_t(m_ClipTable.size());
        m_Input.clipConstants = BlendTreeClipTable{m_ClipConstants.data(), m_ClipConstants.size()};
        m_Input.values = m_Values;
        m_Input.motionSetWeights = &m_MotionSetWeight;
        m_Input.stateRequest = &m_Request;
        m_Input.firstEvaluation = 2;
        m_Input.behaviourContext = &m_Record;
        m_Output.mixers = m_Mixers;
    }

    // Runs whole frames of deltaTime seconds each: four frames of 0.125 s advance half a second,
    // they do not share 0.125 s.
    void Step(float deltaTime = kFrame, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_Input.deltaTime = deltaTime;
            StepStateMachine(*m_Constant, m_Input, m_Output, *m_Memory, *m_Scratch);
        }
    }
    // Turns a parameter id into its slot in the array of its type. The id must belong to the built
    // machine, as the position found is used as an index directly.
    int32_t FindIndex(uint32_t id) const { return m_ValueConstant->m_ValueArray[uint32_t(FindValueIndex(m_ValueConstant, id))].m_Index; }
    float& Float(uint32_t id) { return m_Values->m_FloatValues[FindIndex(id)]; }
    int32_t& Int(uint32_t id) { return m_Values->m_IntValues[FindIndex(id)]; }
    bool& Bool(uint32_t id) { return m_Values->m_BoolValues[FindIndex(id)]; }

    Playable* AtPort(int port) const { return m_Mixer->GetInput(port); }
    float PortWeight(int port) const { return Playable::GetInputWeight(m_Mixer, port); }
    // The clips with weight above 0 in the state mixer at a port.
    std::vector<AnimationClip*> Playing(int port) const
    {
        std::vector<AnimationClip*> clips;
        Playable* stateMixer = AtPort(port);
        // An empty port gives an empty list, and so does the snapshot, which has no inputs. The
        // bound leaves out the pose playable at the end.
        for (int i = 0; stateMixer != nullptr && i + 1 < stateMixer->GetInputCount(); ++i)
            if (auto* clip = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(i)); clip != nullptr && Playable::GetInputWeight(stateMixer, i) > 0)
                clips.push_back(clip->GetClip());
        return clips;
    }
    uint32_t Current() const { return m_Memory->m_CurrentStateIndex; }
    uint32_t Next() const { return m_Memory->m_NextStateIndex; }

    // Clear does not touch this one: the constants of all rows of a table gather here while the
    // fixture lives.
    memory::ChainedAllocator m_Constants{4096};
    memory::GaitmorAllocator m_Allocator{MemoryLabel::Animation};
    StateMachineConstant* m_Constant = nullptr;
    ValueArrayConstant* m_ValueConstant = nullptr;
    ValueArray* m_Values = nullptr;
    StateMachineMemory* m_Memory = nullptr;
    StateMachineScratch* m_Scratch = nullptr;
    StateMachineStepOutput m_Output;
    StateMachineStepInput m_Input;
    StateRequest m_Request;
    float m_MotionSetWeight = 1.0f;
    std::vector<uint8_t> m_Consumed;
    std::vector<AnimationClip*> m_Clips;
    std::vector<AnimationSetClip> m_ClipTable;
    std::vector<const ClipMuscleConstant*> m_ClipConstants;
    AnimationMixerPlayable* m_Mixer = nullptr;
    AnimationPlayable* m_Mixers[1] = {};
    // In the order they were built, not by port: the side that starts at port 0 is found at port 1
    // once a transition has finished.
    AnimationPlayable* m_StateMixers[2] = {};
    AnimationPosePlayable* m_Snapshot = nullptr;

    // Reports no behaviours, so a step has none to call. The controller flag lets a test make the
    // controller disappear.
    class Sender final : public IStateMachineBehaviourSender
    {
    public:
        bool HasController() const override { return controller; }
        bool HasStateMachineBehaviours() const override { return false; }
        const dynamic_array<PPtr<VortanBehaviour>>* GetStateMachineBehaviours() const override { return nullptr; }
        const StateMachineBehaviourVectorDescription* GetStateMachineBehaviourVectorDescription() const override { return nullptr; }
        bool controller = true;
    };
    Sender m_Sender;
    BehaviourSenderRecord m_Record;
};

TEST_F(StateMachineStep, AMachineWithoutStatesOnlyClearsItsAutoWeights)
{
    Build(Machine{});
    // A value that the step has to overwrite, so that a step doing nothing at all cannot pass.
    m_Memory->m_MotionSetAutoWeightArray[0] = 0.5f;
    Step();
    EXPECT_EQ(m_Memory->m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(m_Output.graphRebound, 0);
    EXPECT_EQ(PortWeight(0), 1.0f) << "no playable touched";
}

TEST_F(StateMachineStep, TheDefaultStatePlaysItsClipAndAdvancesByTheStep)
{
    Machine machine;
    machine.states = {State{}, State{}};
    // State 1 rather than 0, so that the right start cannot be confused with zeroed memory.
    machine.defaultState = 1;
    Build(machine);
    Step();
    EXPECT_EQ(Current(), 1u);
    EXPECT_EQ(m_Output.graphRebound, 1);
    EXPECT_EQ(Playing(0), (std::vector<AnimationClip*>{m_Clips[1]}));
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.125f);
    EXPECT_EQ(m_Memory->m_CurrentStateDuration, 1.0f);
    EXPECT_EQ(m_Output.currentMessages, kUpdateMessages);
    EXPECT_EQ(PortWeight(0), 1.0f);
    EXPECT_EQ(PortWeight(1), 0.0f);
    EXPECT_EQ(m_Memory->m_MotionSetAutoWeightArray[0], 1.0f);
    // The clip of state 1 sits at input 0: the state mixer's inputs are filled by the leaves in
    // play, not by state index.
    auto* clip = dynamic_cast<AnimationClipPlayable*>(AtPort(0)->GetInput(0)); // leaf ordinal 0
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetStateInfo().fullPathHash, kFirstStateId + 1);
    EXPECT_EQ(clip->GetStateInfo().normalizedTime, 0.125f);
    EXPECT_EQ(clip->GetTime(), 0.125);
    EXPECT_EQ(clip->GetMessageMask(), kUpdateMessages);
}

// Exit time 0.75 (or 2.5) from a given time, one step of delta: taken or not, with its overshoot.
struct ExitCase
{
    float exitTime;
    float from;
    float delta;
    bool taken;
    // How far the step ran past the exit time. With a cycle of one second this is the same in
    // seconds and in normalized time.
    float overshoot;
};

TEST_F(StateMachineStep, TheExitTimeIsMetOncePerCycleInTheCycleItIsCrossed)
{
    // Below 1 the exit time recurs in each cycle: 1.74 + 0.04 = 1.78 passes 1.75 by 0.03, and 0.9
    // + 0.875 = 1.775 passes it by 0.025, the 0.75 of the first cycle being behind already. From 1
    // up it counts from the start of the state, so 2.5 is not met at 1.5.
    const ExitCase cases[] = {
        {0.75f, 0.625f, 0.125f, true, 0.0f},  // reached exactly
        {0.75f, 0.5f, 0.125f, false, 0.0f},   // not yet
        {0.75f, 1.74f, 0.04f, true, 0.03f},   // in the second cycle
        {0.75f, 0.875f, 0.125f, false, 0.0f}, // across a cycle end, past it already
        {0.75f, 0.7f, 0.5f, true, 0.45f},     // a hitch: crossed within the step
        {0.75f, 0.9f, 0.875f, true, 0.025f},  // a hitch across a cycle end: crossed in the next cycle
        {2.5f, 0.75f, 0.125f, false, 0.0f},
        {2.5f, 2.375f, 0.125f, true, 0.0f},
        {2.5f, 1.375f, 0.125f, false, 0.0f},  // only 2.5 itself, not 1.5
    };
    for (const ExitCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "exit " << c.exitTime << " from " << c.from << " by " << c.delta);
        Clear();
        Machine machine;
        machine.states = {State{{ExitAt(1, c.exitTime, 0.5f)}}, State{}};
        Build(machine);
        // Places the state in the middle of its run as if it had played that long. The duration
        // goes with it, since no step has computed one yet.
        m_Memory->m_CurrentStatePreviousTime = c.from;
        m_Memory->m_CurrentStateDuration = 1.0f;
        m_Output.graphRebound = 0;
        Step(c.delta);
        EXPECT_EQ(m_Memory->m_InTransition, c.taken);
        if (c.taken)
        {
            EXPECT_EQ(Next(), 1u);
            EXPECT_NEAR(m_Memory->m_NextStatePreviousTime, c.overshoot, 1e-5f) << "the overshoot starts the next state";
            // Transition time is a fraction of the 0.5 duration: the hitch from 0.7 by 0.5
            // overshoots by 0.45 and so starts at 0.9.
            EXPECT_NEAR(m_Memory->m_TransitionTime, c.overshoot / 0.5f, 1e-5f) << "only the overshoot counts in the step that takes it";
        }
    }
}

TEST_F(StateMachineStep, ATransitionWithoutExitTimeOrConditionsNeverFires)
{
    Machine machine;
    // An empty condition list must not pass for one whose conditions all hold. Twenty steps make
    // two and a half cycles, so reaching the end of a cycle does not fire the transition either.
    machine.states = {State{{When(1, {})}}, State{}};
    Build(machine);
    Step(kFrame, 20);
    EXPECT_FALSE(m_Memory->m_InTransition);
    EXPECT_EQ(Current(), 0u);
}

// One condition on one parameter of each type: whether it holds.
struct ConditionCase
{
    uint32_t type;
    uint32_t mode;
    float threshold;
    float value; // as the parameter's type
    bool holds;
};

TEST_F(StateMachineStep, ConditionsFollowTheTableOfTypesAndModes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For an int the rows show mode 3 holding above the threshold, 4 below it, 6 at equality and 7
    // at inequality, where a NaN threshold equals nothing. Floats know only 3 and 4: even 0.5
    // against 0.5 fails in mode 6. Bools hold in mode 1 when set and in mode 2 when clear, and a
    // trigger holds in mode 1. A mode that does not suit the type fails instead of being
    // converted.
    const ConditionCase cases[] = {
        {kIntType, 1, 0, 1, false},      {kIntType, 3, 2, 3, true},   {kIntType, 3, 3, 3, false},  {kIntType, 4, 3, 2, true},
        {kIntType, 6, 3, 3, true},       {kIntType, 6, 3, 2, false},  {kIntType, 7, 3, 2, true},   {kIntType, 7, nan, 3, true},
        {kIntType, 5, 3, 3, false},      {kFloatType, 3, 0.5f, 0.6f, true}, {kFloatType, 4, 0.5f, 0.6f, false},
        {kFloatType, 6, 0.5f, 0.5f, false}, {kFloatType, 1, 0, 1, false},   {kBoolType, 1, 0, 1, true},
        {kBoolType, 2, 0, 1, false},     {kBoolType, 2, 0, 0, true},  {kBoolType, 3, 0, 1, false}, {kTriggerType, 1, 0, 1, true},
        {kTriggerType, 6, 0, 1, false},  {kFloatType, 0, 0, 1, false},
    };
    for (const ConditionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << c.mode << " threshold " << c.threshold << " value " << c.value);
        Clear();
        Machine machine;
        machine.parameters = {Parameter{kJump, c.type}};
        machine.states = {State{{When(1, {Condition{c.mode, kJump, c.threshold}})}}, State{}};
        Build(machine);
        // Bools and triggers share the bool array, so the last branch serves both.
        if (c.type == kIntType)
            Int(kJump) = int32_t(c.value);
        else if (c.type == kFloatType)
            Float(kJump) = c.value;
        else
            Bool(kJump) = c.value != 0;
        Step();
        // A transition without a duration is over within its step and shows as a new current state
        // instead of a running transition, so either counts as taken.
        EXPECT_EQ(m_Memory->m_InTransition || Current() == 1, c.holds);
    }
}

TEST_F(StateMachineStep, AMissingParameterFailsItsCondition)
{
    Machine machine;
    // No parameter has the id 999. A value of 0 would be above -1, so the condition can fail only
    // because the parameter is missing, not because a default was read.
    machine.states = {State{{When(1, {Condition{3, 999, -1.0f}})}}, State{}};
    Build(machine);
    Step();
    EXPECT_EQ(Current(), 0u);
    EXPECT_FALSE(m_Memory->m_InTransition);
}

TEST_F(StateMachineStep, AZeroDurationTransitionEndsInItsStepAndThePortsSwapNextStep)
{
    Machine machine;
    machine.parameters = {Parameter{kJump, kTriggerType}};
    machine.states = {State{{When(1, {Condition{1, kJump}})}}, State{}};
    Build(machine);
    Step();
    Bool(kJump) = true;
    Step();
    EXPECT_EQ(Current(), 1u) << "the next state became current at the end of the step";
    EXPECT_TRUE(m_Memory->m_CleanAfterTransition);
    EXPECT_EQ(m_Output.currentMessages, kExitMessages);
    EXPECT_EQ(m_Consumed[0], 1) << "the trigger was consumed";
    // For this one frame the state index and the ports disagree: state 1 is current, but its mixer
    // is still at port 1. Code that reads ports has to allow for that.
    EXPECT_EQ(AtPort(0), m_StateMixers[0]);
    EXPECT_EQ(Playing(1), (std::vector<AnimationClip*>{m_Clips[1]}));
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.0f) << "the next state starts at the offset";

    Step();
    EXPECT_FALSE(m_Memory->m_CleanAfterTransition);
    EXPECT_EQ(AtPort(0), m_StateMixers[1]);
    // The two sides trade places and the snapshot keeps port 2. The side that is now free takes
    // the next destination.
    EXPECT_EQ(AtPort(1), m_StateMixers[0]);
    EXPECT_EQ(AtPort(2), m_Snapshot);
    EXPECT_EQ(Playing(0), (std::vector<AnimationClip*>{m_Clips[1]}));
    EXPECT_TRUE(Playing(1).empty()) << "the former current side is cleared";
    // Time moves only now; the step that took the transition left the new state at its start.
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.125f);
}

// Through the first evaluation and transitions back and forth, after every step a clip at the two
// state ports holds its side's messages exactly when it weighs in, and the next side weighs nothing
// once a finished transition's ports swapped back.
TEST_F(StateMachineStep, MessageMasksFollowTheWeightsThroughTransitions)
{
    Machine machine;
    // Each state leads to the other halfway through its cycle, so the five seconds of 40 steps
    // hold several transitions in both directions.
    machine.states = {State{{ExitAt(1, 0.5f, 0.25f)}}, State{{ExitAt(0, 0.5f, 0.25f)}}};
    Build(machine);
    int transitions = 0;
    bool wasInTransition = false;
    for (int frame = 0; frame < 40; ++frame)
    {
        SCOPED_TRACE(frame);
        m_Input.firstEvaluation = frame == 0 ? kFirstEvaluation : kFirstEvaluationDone;
        Step();
        // Counts only the step in which a transition begins, not the steps it lasts.
        transitions += m_Memory->m_InTransition && !wasInTransition ? 1 : 0;
        wasInTransition = m_Memory->m_InTransition;
        for (int port = kCurrentStatePort; port <= kNextStatePort; ++port)
        {
            Playable* stateMixer = AtPort(port);
            ASSERT_NE(stateMixer, nullptr);
            for (int i = 0; i + 1 < stateMixer->GetInputCount(); ++i)
            {
                auto* clip = dynamic_cast<AnimationClipPlayable*>(stateMixer->GetInput(i));
                ASSERT_NE(clip, nullptr);
                const bool weighs = Playable::GetInputWeight(stateMixer, i) > 0.0f;
                const uint32_t sideMessages = port == kCurrentStatePort ? m_Output.currentMessages : m_Output.nextMessages;
                EXPECT_EQ(clip->GetMessageMask(), weighs ? sideMessages : uint32_t(AnimationClipPlayable::kNoStateMessages))
                    << port << " " << i;
                // Between the end of a transition and the swap in the following step, port 1 still
                // plays the new current state, so its weights may be above 0 then.
                if (port == kNextStatePort && !m_Memory->m_InTransition && !m_Memory->m_CleanAfterTransition)
                {
                    EXPECT_FALSE(weighs) << i;
                }
            }
        }
    }
    // Keeps the loop from passing merely because nothing ever happened.
    EXPECT_GE(transitions, 3);
}

TEST_F(StateMachineStep, ANormalisedDurationRunsInStateTimeAndAFixedOneInSeconds)
{
    for (bool fixed : {false, true})
    {
        SCOPED_TRACE(fixed ? "fixed" : "normalised");
        Clear();
        Machine machine;
        Transition t = ExitAt(1, 0.25f, 0.5f);
        t.fixedDuration = fixed;
        // The current state plays at half speed: a cycle lasts 2 s.
        machine.states = {State{{t}, 0.5f}, State{}};
        Build(machine);
        // At half speed each step moves the state by 0.0625, so four reach 0.25 exactly. The
        // transition starts without overshoot and the next step can be measured alone.
        Step(kFrame, 4); // 0.25 reached
        ASSERT_TRUE(m_Memory->m_InTransition);
        // Fixed: 0.125 s of a 0.5 s duration is a quarter, whatever the speed of the state.
        Step();
        // Normalised: 0.125 s of a 2 s cycle is 1/16 of the state, an eighth of the 0.5 duration.
        EXPECT_FLOAT_EQ(m_Memory->m_TransitionTime, fixed ? 0.25f : 0.125f);
        // The fade is linear, and the two weights add up to 1.
        EXPECT_FLOAT_EQ(PortWeight(1), m_Memory->m_TransitionTime);
        EXPECT_FLOAT_EQ(PortWeight(0), 1.0f - m_Memory->m_TransitionTime);
    }
}

TEST_F(StateMachineStep, SelfTransitionsAreSkippedUnlessAllowed)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    // Back to itself first, then on to state 1: the scan goes on past the refused entry.
    machine.states = {State{{When(0, {Condition{1, kFlag}}), When(1, {Condition{1, kFlag}})}}, State{}};
    Build(machine);
    Bool(kFlag) = true;
    Step();
    EXPECT_EQ(Current(), 1u);

    Clear();
    // The duration keeps the transition running after its step. Without one, going from state 0 to
    // state 0 would end at once and look as if nothing had been taken.
    Transition self = When(0, {Condition{1, kFlag}}, 0.5f);
    self.canTransitionToSelf = true;
    machine.states = {State{{self, When(1, {Condition{1, kFlag}})}}, State{}};
    Build(machine);
    Bool(kFlag) = true;
    Step();
    EXPECT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(Next(), 0u);
    EXPECT_EQ(m_Memory->m_TransitionIndex, 0);
}

TEST_F(StateMachineStep, WithSpeedZeroTimeStandsAndOnlyConditionsFire)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    Transition byFlag = When(1, {Condition{1, kFlag}});
    byFlag.offset = 0.25f;
    // The exit time of 0 equals the time at which the state stands. Standing there must not count
    // as crossing it, which leaves the flag as the only way out.
    machine.states = {State{{ExitAt(1, 0.0f), byFlag}}, State{}};
    Build(machine);
    m_Input.speed = 0.0f;
    Step(kFrame, 10);
    EXPECT_EQ(Current(), 0u);
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.0f);
    // Speed divides the length of the cycle: one second at speed 0 never ends.
    EXPECT_TRUE(std::isinf(m_Memory->m_CurrentStateDuration));
    Bool(kFlag) = true;
    Step();
    EXPECT_EQ(Current(), 1u);
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.25f) << "the next state starts at the offset";
}

TEST_F(StateMachineStep, ARequestedCrossFadeStartsFromTheRequestAndNothingInterruptsIt)
{
    Machine machine;
    // The first steps would cross 0.1, so this entry would cut in if a requested fade could be
    // interrupted.
    machine.anyState = {ExitAt(0, 0.1f)};
    machine.states = {State{}, State{}, State{}};
    Build(machine);
    // The flag in the memory is what makes the request pending; the request itself holds only the
    // details. Both are needed.
    m_Memory->m_ActiveGotoState = true;
    m_Request.stateId = kFirstStateId + 2;
    m_Request.normalizedTime = 0.5f;
    m_Request.transitionDuration = 0.25f;
    Step();
    EXPECT_TRUE(m_Memory->m_InDynamicTransition);
    EXPECT_EQ(Next(), 2u);
    EXPECT_EQ(m_Output.nextMessages, kEnterMessages);
    EXPECT_EQ(m_Memory->m_NextStatePreviousTime, 0.5f);
    // The step that starts a requested fade counts in full, 0.125 / 0.25 = 0.5, while the target
    // state still stands at the requested time. The second step completes the fade and brings that
    // state to 0.625.
    EXPECT_EQ(m_Memory->m_TransitionTime, 0.5f);
    EXPECT_EQ(Playing(1), (std::vector<AnimationClip*>{m_Clips[2]}));
    Step();
    EXPECT_EQ(Current(), 2u) << "the any-state exit time at 0.1 never cut in";
    EXPECT_EQ(m_Memory->m_CurrentStatePreviousTime, 0.625f);

    m_Memory->m_ActiveGotoState = true;
    m_Request.stateId = 4242; // no such state: stays pending
    Step();
    // An unknown state neither starts a transition nor uses the request up.
    EXPECT_TRUE(m_Memory->m_ActiveGotoState);
    EXPECT_FALSE(m_Memory->m_InTransition);
}

TEST_F(StateMachineStep, TriggersAreFlaggedOnlyByTheTakenTransitionInModeOne)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kTriggerType}, Parameter{kJump, kTriggerType}};
    // Not taken (needs kJump clear too), then taken on kFlag alone; kJump tested in mode 2 only.
    machine.states = {State{{When(1, {Condition{1, kFlag}, Condition{1, kCount}}), When(1, {Condition{1, kFlag}, Condition{2, kJump}})}},
                      State{}};
    Build(machine);
    Bool(kFlag) = true;
    Step();
    EXPECT_EQ(Current(), 1u);
    // Flags follow the order of the bool parameters: 0 is kFlag, 1 is kJump.
    EXPECT_EQ(m_Consumed[0], 1);
    EXPECT_EQ(m_Consumed[1], 0);
    EXPECT_TRUE(Bool(kFlag)) << "the step flags; the controller resets after every machine ran";
}

TEST_F(StateMachineStep, AnInterruptionFreezesTheBlendAtPortZeroAndASecondOneKeepsThePorts)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}, Parameter{kJump, kBoolType}, Parameter{kCount, kBoolType}};
    Transition toOne = When(1, {Condition{1, kFlag}}, 0.5f);
    toOne.interruptionSource = 1; // the source state's list may interrupt it
    Transition toTwo = When(2, {Condition{1, kJump}}, 0.5f);
    toTwo.interruptionSource = 2; // the destination's list may interrupt it
    machine.states = {State{{toOne, toTwo}}, State{}, State{{When(3, {Condition{1, kCount}}, 0.5f)}}, State{}};
    Build(machine);
    Bool(kFlag) = true;
    Step();
    Bool(kFlag) = false;
    Step();
    ASSERT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(m_Output.interrupted, 0);
    // The step that takes a transition on a condition leaves it at 0; the next one adds 0.125 /
    // 0.5 = 0.25.
    EXPECT_FLOAT_EQ(PortWeight(1), 0.25f);

    Bool(kJump) = true;
    Step();
    EXPECT_EQ(m_Output.interrupted, 1);
    EXPECT_TRUE(m_Memory->m_InInterruptedTransition);
    EXPECT_EQ(Next(), 2u);
    EXPECT_EQ(AtPort(0), m_Snapshot) << "the snapshot now holds the interrupted blend";
    // The side that was fading in stays at port 1 and gets the clip of the new destination. The
    // former current side moves to port 2, the place the snapshot left.
    EXPECT_EQ(AtPort(1), m_StateMixers[1]);
    EXPECT_EQ(AtPort(2), m_StateMixers[0]);
    EXPECT_TRUE(m_Snapshot->IsCaptureRequested());
    EXPECT_EQ(Playing(1), (std::vector<AnimationClip*>{m_Clips[2]}));
    EXPECT_EQ(PortWeight(0), 1.0f) << "the frozen blend, then the new transition fades in";
    EXPECT_EQ(PortWeight(1), 0.0f);

    // Now only the list of state 2 has something that holds. The running transition lets the
    // destination's list interrupt it, so state 3 can cut in.
    Bool(kJump) = false;
    Bool(kCount) = true;
    Step();
    EXPECT_EQ(m_Output.interrupted, 1);
    EXPECT_EQ(Next(), 3u);
    // The snapshot already stands for the blend at port 0. Trading ports again would bring a state
    // mixer back there.
    EXPECT_EQ(AtPort(0), m_Snapshot) << "the ports stay";
    EXPECT_EQ(Playing(1), (std::vector<AnimationClip*>{m_Clips[3]}));
    Bool(kCount) = false;
    // Four steps of 0.125 s fill the 0.5 duration.
    Step(kFrame, 4);
    EXPECT_EQ(Current(), 3u);
    Step();
    EXPECT_FALSE(m_Memory->m_InInterruptedTransition);
    // As after an ordinary transition, the ports are put right one step after the end: the side
    // that faded in becomes current and the snapshot goes back to port 2.
    EXPECT_EQ(AtPort(0), m_StateMixers[1]);
    EXPECT_EQ(AtPort(1), m_StateMixers[0]);
    EXPECT_EQ(AtPort(2), m_Snapshot);
    EXPECT_EQ(Playing(0), (std::vector<AnimationClip*>{m_Clips[3]}));
}

TEST_F(StateMachineStep, OrderedInterruptionLetsOnlyEntriesAheadOfTheRunningOneCutIn)
{
    for (bool ordered : {false, true})
    {
        SCOPED_TRACE(ordered ? "ordered" : "any order");
        Clear();
        Machine machine;
        machine.parameters = {Parameter{kFlag, kBoolType}, Parameter{kJump, kBoolType}, Parameter{kCount, kBoolType}};
        // A duration of 1.0 outlasts all the steps below, so the transition can end early only by
        // being interrupted.
        Transition running = When(1, {Condition{1, kFlag}}, 1.0f);
        running.interruptionSource = 3; // source, then destination
        running.orderedInterruption = ordered;
        // Entries 0 and 1 are ahead of the running entry 2, entry 3 behind it; then state 1's list.
        machine.states = {State{{When(2, {Condition{1, kJump}}, 0.5f), When(2, {Condition{1, kJump}}, 0.5f), running,
                                 When(2, {Condition{2, kFlag}}, 0.5f)}},
                          State{{When(3, {Condition{1, kCount}})}}, State{}, State{}};
        Build(machine);
        Bool(kFlag) = true;
        Step();
        ASSERT_EQ(m_Memory->m_TransitionIndex, 2);
        Bool(kFlag) = false;
        // Entry 3 now holds because kFlag is clear, and the list of state 1 holds through kCount.
        // Entries 0 and 1 wait for kJump.
        Bool(kCount) = true;
        Step();
        if (ordered)
        {
            EXPECT_EQ(m_Output.interrupted, 0) << "neither the entry behind nor the destination's list";
            Bool(kJump) = true;
            Step();
            EXPECT_EQ(m_Output.interrupted, 1);
            // Entries 0 and 1 hold on the same condition, and the lower index wins.
            EXPECT_EQ(m_Memory->m_TransitionIndex, 0) << "entry 0 is ahead";
        }
        else
        {
            EXPECT_EQ(m_Output.interrupted, 1);
            // The source's list is scanned before the destination's, so entry 3, leading to state
            // 2, beats the transition of state 1 to state 3.
            EXPECT_EQ(m_Memory->m_TransitionIndex, 3);
        }
        EXPECT_EQ(Next(), 2u);
    }
}

TEST_F(StateMachineStep, AnOrderedAnyStateTransitionYieldsOnlyToAnyStateEntriesAheadOfIt)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}, Parameter{kJump, kBoolType}};
    Transition running = When(1, {Condition{1, kFlag}}, 1.0f);
    running.interruptionSource = 1;
    running.orderedInterruption = true;
    machine.anyState = {When(2, {Condition{1, kJump}}, 0.5f), running, When(3, {Condition{2, kFlag}}, 0.5f)};
    machine.states = {State{{When(3, {Condition{2, kFlag}})}}, State{}, State{}, State{}};
    Build(machine);
    Bool(kFlag) = true;
    Step();
    // A source index of -1 marks a transition that came from the any-state list.
    ASSERT_EQ(m_Memory->m_TransitionSourceStateIndex, -1);
    // Clearing the flag makes both the any-state entry behind the running one and the list of
    // state 0 hold. Either would lead to state 3, so a wrong interruption would be visible.
    Bool(kFlag) = false;
    Step();
    EXPECT_EQ(m_Output.interrupted, 0) << "the entry behind and the source state's list wait";
    Bool(kJump) = true;
    Step();
    EXPECT_EQ(m_Output.interrupted, 1);
    EXPECT_EQ(Next(), 2u);
}

TEST_F(StateMachineStep, InterruptionSourceZeroRunsToTheEnd)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    machine.anyState = {When(2, {Condition{1, kFlag}})};
    // The first step reaches the exit time of 0.125 exactly, so the fade starts at 0.
    machine.states = {State{{ExitAt(1, 0.125f, 0.5f)}}, State{}, State{}};
    Build(machine);
    Step();
    ASSERT_TRUE(m_Memory->m_InTransition);
    Bool(kFlag) = true;
    // The flag holds during all four steps, which add up to the 0.5 duration; the any-state entry
    // gets its turn only in the step after that.
    Step(kFrame, 4);
    EXPECT_EQ(Current(), 1u) << "the any-state transition waited";
    Step();
    EXPECT_EQ(Next(), 2u);
}

TEST_F(StateMachineStep, AnEntryChainLeadsThroughItsSelectorsAndAFailedOneToStateZero)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}, Parameter{kJump, kTriggerType}};
    machine.states = {State{{When(kSelector, {Condition{1, kFlag}})}}, State{}, State{}};
    // Destinations from kSelector up name selectors. State 0 leads to the first, whose entry to
    // state 2 fails because kFlag is set; its second entry follows kJump to the other selector,
    // which goes on to state 2. An empty condition list holds in a selector, unlike in a state's
    // transition.
    machine.selectors = {Selector{77, true, {SelectorTransition{2, {Condition{2, kFlag}}}, SelectorTransition{kSelector + 1, {Condition{1, kJump}}}}},
                         Selector{78, false, {SelectorTransition{2, {}}}}};
    Build(machine);
    Bool(kFlag) = true;
    Bool(kJump) = true;
    Step();
    EXPECT_EQ(Current(), 2u);
    // The type collects what the chain passed: the first selector adds the entry bit and the
    // second the exit bit.
    EXPECT_EQ(m_Memory->m_TransitionType, uint32_t(kTransitionBit | kTransitionPassedEntryBit | kTransitionPassedExitBit));
    EXPECT_EQ(m_Consumed[1], 1) << "the selector's trigger is consumed";

    // Without the trigger the entry node has nothing that holds: state 0.
    Step();
    Bool(kJump) = false;
    // Puts the machine back into state 0 by hand, after a step that finished the clean-up of the
    // last transition.
    m_Memory->m_CurrentStateIndex = 0;
    m_Memory->m_TransitionType = kTransitionBit;
    Step();
    EXPECT_EQ(Current(), 0u);
    // State 0 alone would not tell a transition that fell back from one never taken. The entry bit
    // shows that the chain was entered, and the missing exit bit that it stopped at the first
    // selector.
    EXPECT_EQ(m_Memory->m_TransitionType, uint32_t(kTransitionBit | kTransitionPassedEntryBit));
}

TEST_F(StateMachineStep, AStoredConstantThatCannotBeTrustedDegradesToStateZero)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    // A selector that leads back to itself with a condition that holds, a destination past the
    // states and one past the selectors; the default state is outside the states too.
    machine.states = {State{{When(kSelector, {Condition{1, kFlag}}, 0.5f)}}, State{{When(57, {Condition{1, kFlag}}, 0.5f)}},
                      State{{When(kSelector + 9, {Condition{1, kFlag}}, 0.5f)}}};
    machine.selectors = {Selector{77, true, {SelectorTransition{kSelector, {Condition{1, kFlag}}}}}};
    machine.defaultState = 9;
    Build(machine);
    EXPECT_EQ(Current(), 0u);
    Bool(kFlag) = true;
    Step();
    EXPECT_TRUE(m_Memory->m_InTransition);
    EXPECT_EQ(Next(), 0u) << "the looping chain ended";
    // State 1 aims at a state index past the three that exist, and state 2 at a selector past the
    // only one. Both must end at state 0.
    for (uint32_t state : {1u, 2u})
    {
        // Ends the running transition by hand, so that each state starts its scan from rest.
        m_Memory->m_InTransition = false;
        m_Memory->m_TransitionIndex = -1;
        m_Memory->m_CurrentStateIndex = state;
        Step();
        EXPECT_EQ(Next(), 0u);
    }
    // A memory restored against another constant names states this one lacks.
    m_Memory->m_InTransition = false;
    m_Memory->m_TransitionIndex = 5;
    m_Memory->m_TransitionSourceStateIndex = 40;
    m_Memory->m_CurrentStateIndex = 40;
    Step();
    EXPECT_EQ(Current(), 0u);
}

TEST_F(StateMachineStep, ALostControllerEndsTheStep)
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    machine.states = {State{{When(1, {Condition{1, kFlag}})}}, State{}};
    Build(machine);
    Bool(kFlag) = true;
    // The condition holds, so an ordinary step would move to state 1. With the controller gone the
    // step has to stop before it takes the transition.
    m_Sender.controller = false;
    Step();
    EXPECT_TRUE(IsBehaviourContextLost(m_Input));
    EXPECT_EQ(Current(), 0u);
    EXPECT_FALSE(m_Memory->m_InTransition);
}
} // namespace
