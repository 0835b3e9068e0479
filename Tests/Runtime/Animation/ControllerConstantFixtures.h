/*
 * Builds one hand-written controller constant whose records carry many distinct values, and loads
 * it into an AnimatorController. MakeFullConstant allocates the records top down: two layers, one
 * state machine with its two states, an any-state transition and a selector, then the parameters
 * with their default values. The FillState helpers work in place on records that already sit in
 * their slots. The IDs tie the pieces together, so a parameter such as 22 turns up in the
 * parameter list, in conditions and in the controller's name table, and an ID has to be changed in
 * all of them at once.
 */
#pragma once

#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

// The full test controller, header-only so that the fuzz target's seeds are written from it too.
namespace controller_test
{
namespace fixture_detail
{
using namespace gaitmor;
using gaitmor::memory::Allocator;

// The exit time is derived as twice the threshold, so that the two floats differ whenever the
// threshold is not 0: 0.5 gives an exit time of 1.0.
inline void AddCondition(TransitionConstant& transition, uint32_t mode, uint32_t event, float threshold, Allocator& allocator)
{
    ConditionConstant* condition = AddRecords(transition.m_ConditionConstantArray, 1, allocator);
    condition->m_ConditionMode = mode;
    condition->m_EventID = event;
    condition->m_EventThreshold = threshold;
    condition->m_ExitTime = threshold * 2;
}

// Fills the state that has a transition and a three-node blend tree with a threshold record. The
// state must already sit in its slot, because only its fields are written here.
inline void FillStateZero(StateConstant& state, Allocator& allocator)
{
    TransitionConstant* transition = AddRecords(state.m_TransitionConstantArray, 1, allocator);
    transition->m_DestinationState = 1;
    transition->m_FullPathID = 0x1234;
    transition->m_ID = 0x55;
    transition->m_UserID = 0x66;
    transition->m_TransitionDuration = 0.25f;
    transition->m_TransitionOffset = 0.125f;
    transition->m_ExitTime = 0.75f;
    transition->m_HasExitTime = true;
    transition->m_InterruptionSource = 3;
    transition->m_OrderedInterruption = false;
    transition->m_CanTransitionToSelf = true;
    AddCondition(*transition, 3, 22, 0.5f, allocator);
    Fill(state.m_BlendTreeConstantIndexArray, {0}, allocator);
    BlendTreeConstant* tree = AddRecords(state.m_BlendTreeConstantArray, 1, allocator);
    // All three nodes are made in one call, so the reference to node 0 taken next stays good while
    // nodes 1 and 2 are filled.
    AddRecords(tree->m_NodeArray, 3, allocator);
    BlendTreeNodeConstant& root = *tree->m_NodeArray[0];
    root.m_BlendType = 0;
    root.m_BlendEventID = 11;
    // The children are named by their position in the same node array: 1 and 2 are the two leaves
    // filled below.
    Fill(root.m_ChildIndices, {1u, 2u}, allocator);
    // There is one threshold for each child index, in the same order: 0 goes with node 1, and 1
    // with node 2.
    Blend1dDataConstant* thresholds = CreateBlobTarget<Blend1dDataConstant>(allocator);
    Fill(thresholds->m_ChildThresholdArray, {0.0f, 1.0f}, allocator);
    // The record counts only once it is attached. ExpectSameData reads a null pointer as an empty
    // record, so without this call the thresholds would drop out of the comparison.
    root.m_Blend1dData.Set(thresholds);
    root.m_Duration = 1.5f;
    // Clip IDs 0 and 1 match the two clip slots that FillController makes.
    tree->m_NodeArray[1]->m_ClipID = 0;
    tree->m_NodeArray[1]->m_Duration = 1.0f;
    tree->m_NodeArray[2]->m_ClipID = 1;
    tree->m_NodeArray[2]->m_CycleOffset = 0.5f;
    tree->m_NodeArray[2]->m_Mirror = true;
    // FillController uses 101 again, in the name table and as the key of a behaviour range.
    state.m_NameID = 101;
    state.m_PathID = 102;
    state.m_FullPathID = 103;
    state.m_TagID = 104;
    state.m_SpeedParamID = 11;
    state.m_MirrorParamID = 22;
    state.m_CycleOffsetParamID = 33;
    state.m_Speed = 1.5f;
    state.m_CycleOffset = 0.25f;
    state.m_Loop = true;
    state.m_WriteDefaultValues = false;
}

// Fills the state without transitions, so that empty arrays are covered too. Its single node
// carries a 2D record and a direct record at once, which lets one node exercise both.
inline void FillStateOne(StateConstant& state, Allocator& allocator)
{
    BlendTreeConstant* tree = AddRecords(state.m_BlendTreeConstantArray, 1, allocator);
    BlendTreeNodeConstant* node = AddRecords(tree->m_NodeArray, 1, allocator);
    node->m_BlendType = 2;
    node->m_BlendEventID = 11;
    node->m_BlendEventYID = 44;
    Blend2dDataConstant* plane = CreateBlobTarget<Blend2dDataConstant>(allocator);
    Fill(plane->m_ChildPositionArray, {Vector2f(1, 0), Vector2f(0, 1)}, allocator);
    Fill(plane->m_ChildMagnitudeArray, {1.0f, 1.0f}, allocator);
    // The pair vector is the second position minus the first: (0, 1) - (1, 0) = (-1, 1).
    Fill(plane->m_ChildPairVectorArray, {Vector2f(-1, 1)}, allocator);
    Fill(plane->m_ChildPairAvgMagInvArray, {0.5f, 0.25f, 0.125f}, allocator);
    // The neighbour lists lie inline in the array and not behind a slot pointer for each element,
    // so AddRecords does not fit and the array is allocated directly.
    AllocateBlobArray(plane->m_ChildNeighborListArray.m_Count, plane->m_ChildNeighborListArray.m_Data, 2, allocator);
    Fill(plane->m_ChildNeighborListArray[0].m_NeighborArray, {1u, 2u}, allocator);
    // The two lists differ in length, 2 and 1, so each has to be compared with its own count.
    Fill(plane->m_ChildNeighborListArray[1].m_NeighborArray, {0u}, allocator);
    node->m_Blend2dData.Set(plane);
    BlendDirectDataConstant* direct = CreateBlobTarget<BlendDirectDataConstant>(allocator);
    Fill(direct->m_ChildBlendEventIDArray, {44u, 55u}, allocator);
    direct->m_NormalizedBlendValues = true;
    node->m_BlendDirectData.Set(direct);
    state.m_NameID = 201;
    state.m_Mirror = true;
    state.m_IKOnFeet = false;
}

} // namespace fixture_detail

// Everything reachable from the returned constant comes from the given allocator, and nothing is
// released here, so the constant is usable only as long as that memory is.
inline gaitmor::ControllerConstant* MakeFullConstant(gaitmor::memory::Allocator& allocator)
{
    using namespace gaitmor;
    using namespace fixture_detail;
    ControllerConstant* constant = CreateEmptyControllerConstant(allocator);
    // Layers are stored as a separate count and slot pointer, hence the overload that takes both.
    // It answers the first layer; the second is reached by index below.
    LayerConstant* layer = AddRecords(constant->m_LayerCount, constant->m_LayerArray, 2, allocator);
    layer->m_BodyMask = {1, 2, 3};
    SkeletonMask* mask = CreateBlobTarget<SkeletonMask>(allocator);
    Fill(mask->m_Data, {SkeletonMaskElement{0xAABB, 1.0f}, SkeletonMaskElement{0xCCDD, 0.5f}}, allocator);
    layer->m_SkeletonMask.Set(mask);
    layer->m_Binding = 5;
    layer->m_LayerBlendingMode = 1;
    layer->m_DefaultWeight = 1.0f;
    layer->m_IKPass = false;
    layer->m_SyncedLayerAffectsTiming = true;
    LayerConstant& second = *constant->m_LayerArray[1];
    // With a motion set count of 2 set on the machine below, 1 is the highest index. This layer
    // gets no skeleton mask, which covers the null mask in the comparison.
    second.m_StateMachineMotionSetIndex = 1;
    second.m_LayerBlendingMode = 2;
    second.m_DefaultWeight = 0.25f;

    StateMachineConstant* machine = AddRecords(constant->m_StateMachineArray, 1, allocator);
    AddRecords(machine->m_StateConstantArray, 2, allocator);
    FillStateZero(*machine->m_StateConstantArray[0], allocator);
    FillStateOne(*machine->m_StateConstantArray[1], allocator);
    TransitionConstant* any = AddRecords(machine->m_AnyStateTransitionConstantArray, 1, allocator);
    any->m_DestinationState = 0;
    any->m_HasFixedDuration = true;
    AddCondition(*any, 1, 33, 0.0f, allocator);
    AddCondition(*any, 4, 44, 2.5f, allocator);
    SelectorStateConstant* selector = AddRecords(machine->m_SelectorStateConstantArray, 1, allocator);
    selector->m_FullPathID = 0x9999;
    selector->m_IsEntry = true;
    // The first choice leads to state 1 under a condition on parameter 22; the second leads to
    // state 0 and has no condition.
    SelectorTransitionConstant* choice = AddRecords(selector->m_TransitionConstantArray, 2, allocator);
    choice->m_Destination = 1;
    ConditionConstant* condition = AddRecords(choice->m_ConditionConstantCount, choice->m_ConditionConstantArray, 1, allocator);
    condition->m_ConditionMode = 2;
    condition->m_EventID = 22;
    selector->m_TransitionConstantArray[1]->m_Destination = 0;
    machine->m_DefaultState = 0;
    machine->m_MotionSetCount = 2;

    ValueArrayConstant* values = CreateBlobTarget<ValueArrayConstant>(allocator);
    // The last number of an entry is its place in the default array of its type. The trigger
    // shares the bool array: 33 has index 1 and reads m_BoolValues[1], which is why two bools are
    // allocated below.
    Fill(values->m_ValueArray, {ValueConstant{11, kFloatType, 0}, ValueConstant{22, kBoolType, 0}, ValueConstant{33, kTriggerType, 1},
                                ValueConstant{44, kIntType, 0}},
         allocator);
    constant->m_Values.Set(values);
    ValueArray* defaults = CreateBlobTarget<ValueArray>(allocator);
    AllocateBlobArray(defaults->m_FloatCount, defaults->m_FloatValues, 1, allocator, [](float* f) { *f = 0.5f; });
    AllocateBlobArray(defaults->m_IntCount, defaults->m_IntValues, 1, allocator, [](int32_t* i) { *i = -7; });
    // Both entries start as true and the second is then cleared, so the bool and the trigger have
    // different defaults and a swap would show.
    AllocateBlobArray(defaults->m_BoolCount, defaults->m_BoolValues, 2, allocator, [](bool* b) { *b = true; });
    defaults->m_BoolValues[1] = false;
    AllocateBlobArray(defaults->m_PositionCount, defaults->m_PositionValues, 1, allocator,
                      [](math::float3* p) { *p = math::float3{1, 2, 3, 0}; });
    AllocateBlobArray(defaults->m_QuaternionCount, defaults->m_QuaternionValues, 1, allocator,
                      [](math::float4* q) { *q = math::float4{0, 0, 0, 1}; });
    constant->m_DefaultValues.Set(defaults);
    return constant;
}

// The constant is built on the controller's own allocator, because the controller is what holds it
// afterwards.
inline void FillController(AnimatorController& controller)
{
    controller.SetName("Hero");
    controller.SetControllerConstant(MakeFullConstant(controller.GetControllerAllocator()), 2048);
    controller.GetTOS() = {{11, "Speed"}, {22, "Grounded"}, {101, "Idle"}, {201, "Run"}};
    controller.GetAnimationClips().resize_initialized(2);
    StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescription();
    // A range is a start and a count into the index list below: {0, 2} covers entries 0 and 1, and
    // {2, 1} covers entry 2. The three indices must stay in step with these ranges.
    description.m_StateMachineBehaviourRanges = {{StateKey{101, 0}, StateRange{0, 2}}, {StateKey{201, 1}, StateRange{2, 1}}};
    const uint32_t indices[] = {0, 1, 0};
    description.m_StateMachineBehaviourIndices.assign(std::begin(indices), std::end(indices));
    controller.SetMultiThreadedStateMachine(false);
}

} // namespace controller_test
