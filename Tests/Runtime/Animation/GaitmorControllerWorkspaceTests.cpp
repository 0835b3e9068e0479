/*
 * Builds controller constants by hand and checks the run-time objects derived from them: the
 * memory, the workspace and the input. A constant comes first, since the create functions take
 * their sizes and defaults from it; each result is then inspected and handed to its destroy
 * function with the allocator that made it. Most constants live on a chained allocator and are not
 * freed one by one. The last test builds its constant on the general allocator instead, to
 * exercise the piecewise destroy path.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/gaitmor/ControllerWorkspace.h"
#include "Runtime/Animation/gaitmor/StateMachineStep.h"
#include "Tests/Runtime/Animation/ControllerConstantFixtures.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

using namespace gaitmor;

namespace
{
// Googletest constructs this fixture anew for each test, so tests share no constant or allocation.
// Objects made with m_Allocator must be destroyed in the test body; constants in m_Constants are
// left to the chain.
class ControllerWorkspaceTest : public testing::Test
{
protected:
    memory::ChainedAllocator m_Constants{4096};
    memory::GaitmorAllocator m_Allocator{MemoryLabel::Animation};
};

TEST_F(ControllerWorkspaceTest, TheMemoryStartsFromTheDefaults)
{
    ControllerConstant* constant = controller_test::MakeFullConstant(m_Constants);
    ControllerMemory* memory = CreateControllerMemory(*constant, m_Allocator);
    // Fatal, because the lines below dereference the pointer; an EXPECT would carry on and crash.
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    const ValueArray& values = *memory->m_Values;
    ASSERT_EQ(values.m_FloatCount, 1u);
    EXPECT_EQ(values.m_FloatValues[0], 0.5f);
    EXPECT_EQ(values.m_IntValues[0], -7);
    EXPECT_TRUE(values.m_BoolValues[0]);
    EXPECT_FALSE(values.m_BoolValues[1]);
    ASSERT_EQ(memory->m_StateMachineCount, 1u);
    const StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
    // The machine declares two motion sets, its states list one: the records hold the one they have.
    EXPECT_EQ(constant->m_StateMachineArray[0]->m_MotionSetCount, 2u);
    EXPECT_EQ(machine.m_MotionSetCount, 1u);
    EXPECT_EQ(machine.m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(machine.m_CurrentStateIndex, 0u);
    // Both transition fields start at -1 because 0 is a usable index, as the current state above
    // shows.
    EXPECT_EQ(machine.m_TransitionIndex, -1);
    EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(memory->m_FirstEval, 0u);
    DestroyControllerMemory(memory, m_Allocator);
}

TEST_F(ControllerWorkspaceTest, TheWorkspaceIsSizedByTheLargestTreeAndTheBoolParameters)
{
    ControllerConstant* constant = controller_test::MakeFullConstant(m_Constants);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, m_Allocator);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->stateMachineCount, 1);
    // Bools and triggers share one set of slots: the first test reads the same two as
    // m_BoolValues[0] and [1].
    EXPECT_EQ(workspace->consumedTriggerCount, 2u) << "one bool and one trigger";
    ASSERT_NE(workspace->consumedTriggers, nullptr);
    EXPECT_EQ(workspace->consumedTriggers[1], 0);
    ASSERT_NE(workspace->motionSetWeights, nullptr);
    const StateMachineScratch& scratch = *workspace->stateMachineScratches[0];
    EXPECT_EQ(scratch.leafCapacity, LargestBlendTreeNodeCount(*constant->m_StateMachineArray[0]));
    // The literal pins the result as well; a comparison with LargestBlendTreeNodeCount alone would
    // still pass if the helper and the workspace went wrong together.
    EXPECT_EQ(scratch.leafCapacity, 3u);
    ASSERT_NE(scratch.blendSets, nullptr);
    EXPECT_EQ(scratch.blendSets->motionSetCount, 1u);
    const StateMachineStepOutput& output = *workspace->stateMachineOutputs[0];
    EXPECT_EQ(output.currentMessages, uint32_t(kNoStateMessages));
    EXPECT_EQ(output.nextMessages, uint32_t(kNoStateMessages));
    DestroyControllerWorkspace(workspace, m_Allocator);
}

TEST_F(ControllerWorkspaceTest, AStoredMotionSetCountSizesNothingBeyondTheStates)
{
    ControllerConstant* constant = controller_test::MakeFullConstant(m_Constants);
    // A count close to the 32-bit limit: a float array sized by it would need about 16 GiB, so the
    // allocations below stay small only if sizes come from what the states list.
    constant->m_StateMachineArray[0]->m_MotionSetCount = 0xFFFFFFF0u;
    EXPECT_EQ(MotionSetCount(*constant->m_StateMachineArray[0]), 1u);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, m_Allocator);
    ControllerMemory* memory = CreateControllerMemory(*constant, m_Allocator);
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_MotionSetCount, 1u);
    DestroyControllerMemory(memory, m_Allocator);
    DestroyControllerWorkspace(workspace, m_Allocator);
}

TEST_F(ControllerWorkspaceTest, AConstantWithoutLayersOrParametersGetsNullArrays)
{
    // No layers and no parameters, yet one state machine with two bare states: empty counts must
    // give null arrays while the machine still gets its memory and scratch records.
    ControllerConstant* constant = CreateEmptyControllerConstant(m_Constants);
    StateMachineConstant* machine = controller_test::AddRecords(constant->m_StateMachineArray, 1, m_Constants);
    controller_test::AddRecords(machine->m_StateConstantArray, 2, m_Constants); // no blend trees
    machine->m_DefaultState = 7; // outside the states: state 0
    ControllerMemory* memory = CreateControllerMemory(*constant, m_Allocator);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, m_Allocator);
    ControllerInput* input = CreateControllerInput(*constant, m_Allocator);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(memory->m_LayerWeights.Get(), nullptr);
    EXPECT_EQ(memory->m_StateMachineMemory[0]->m_CurrentStateIndex, 0u);
    EXPECT_EQ(input->stateRequests, nullptr);
    // The speed defaults to 1, so zero-filling alone doesn't make a valid input.
    EXPECT_EQ(input->speed, 1.0f);
    EXPECT_EQ(workspace->consumedTriggers, nullptr);
    EXPECT_EQ(workspace->motionSetWeights, nullptr);
    EXPECT_EQ(workspace->stateMachineScratches[0]->leafCapacity, 0u);
    DestroyControllerInput(input, m_Allocator);
    DestroyControllerWorkspace(workspace, m_Allocator);
    DestroyControllerMemory(memory, m_Allocator);
    // The destroy functions must accept null; nothing is asserted here, a crash is the failure.
    DestroyControllerMemory(nullptr, m_Allocator);
    DestroyControllerWorkspace(nullptr, m_Allocator);
    DestroyControllerInput(nullptr, m_Allocator);
}

TEST_F(ControllerWorkspaceTest, TheInputHasOneZeroedRequestPerLayer)
{
    ControllerConstant* constant = controller_test::MakeFullConstant(m_Constants);
    ControllerInput* input = CreateControllerInput(*constant, m_Allocator);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input->stateRequests, nullptr);
    // The constant has two layers, as the first test establishes, so the loop does run.
    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        EXPECT_EQ(input->stateRequests[i].stateId, 0u);
        EXPECT_EQ(input->stateRequests[i].timeOffset, 0.0f);
        EXPECT_EQ(input->stateRequests[i].fixedDuration, 0);
    }
    DestroyControllerInput(input, m_Allocator);
}

TEST_F(ControllerWorkspaceTest, AStateMachineBuiltAtRunTimeIsFreedRecordByRecord)
{
    // On the memory manager, not a chain: every record and array freed one at a time (the sanitizer
    // build reports what is left).
    ControllerConstant* constant = CreateEmptyControllerConstant(m_Allocator);
    StateMachineConstant* machine = controller_test::AddRecords(constant->m_StateMachineArray, 1, m_Allocator);
    controller_test::AddRecords(machine->m_StateConstantArray, 2, m_Allocator);
    // Only state 0 goes through the fill helper; state 1 stays as AddRecords left it, so the
    // destroy path meets both kinds.
    controller_test::fixture_detail::FillStateZero(*machine->m_StateConstantArray[0], m_Allocator);
    TransitionConstant* any = controller_test::AddRecords(machine->m_AnyStateTransitionConstantArray, 1, m_Allocator);
    controller_test::fixture_detail::AddCondition(*any, 1, 33, 0.0f, m_Allocator);
    SelectorStateConstant* selector = controller_test::AddRecords(machine->m_SelectorStateConstantArray, 1, m_Allocator);
    SelectorTransitionConstant* choice = controller_test::AddRecords(selector->m_TransitionConstantArray, 1, m_Allocator);
    controller_test::AddRecords(choice->m_ConditionConstantCount, choice->m_ConditionConstantArray, 2, m_Allocator);
    // One call has to release the whole tree, from the machine down to the conditions, and it
    // needs the allocator the records came from.
    DestroyGeneratedControllerConstant(constant, m_Allocator);
    DestroyStateMachineConstant(nullptr, m_Allocator);
    DestroyStateConstant(nullptr, m_Allocator);
}
} // namespace
