#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gaitmor;
using gaitmor::memory::Allocator;

namespace controller_test
{
namespace
{
void AddCondition(TransitionConstant& transition, uint32_t mode, uint32_t event, float threshold, Allocator& allocator)
{
    ConditionConstant* condition = AddRecords(transition.m_ConditionConstantArray, 1, allocator);
    condition->m_ConditionMode = mode;
    condition->m_EventID = event;
    condition->m_EventThreshold = threshold;
    condition->m_ExitTime = threshold * 2;
}

void FillStateZero(StateConstant& state, Allocator& allocator)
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
    AddRecords(tree->m_NodeArray, 3, allocator);
    BlendTreeNodeConstant& root = *tree->m_NodeArray[0];
    root.m_BlendType = 0;
    root.m_BlendEventID = 11;
    Fill(root.m_ChildIndices, {1u, 2u}, allocator);
    Blend1dDataConstant* thresholds = CreateBlobTarget<Blend1dDataConstant>(allocator);
    Fill(thresholds->m_ChildThresholdArray, {0.0f, 1.0f}, allocator);
    root.m_Blend1dData.Set(thresholds);
    root.m_Duration = 1.5f;
    tree->m_NodeArray[1]->m_ClipID = 0;
    tree->m_NodeArray[1]->m_Duration = 1.0f;
    tree->m_NodeArray[2]->m_ClipID = 1;
    tree->m_NodeArray[2]->m_CycleOffset = 0.5f;
    tree->m_NodeArray[2]->m_Mirror = true;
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

void FillStateOne(StateConstant& state, Allocator& allocator)
{
    BlendTreeConstant* tree = AddRecords(state.m_BlendTreeConstantArray, 1, allocator);
    BlendTreeNodeConstant* node = AddRecords(tree->m_NodeArray, 1, allocator);
    node->m_BlendType = 2;
    node->m_BlendEventID = 11;
    node->m_BlendEventYID = 44;
    Blend2dDataConstant* plane = CreateBlobTarget<Blend2dDataConstant>(allocator);
    Fill(plane->m_ChildPositionArray, {Vector2f(1, 0), Vector2f(0, 1)}, allocator);
    Fill(plane->m_ChildMagnitudeArray, {1.0f, 1.0f}, allocator);
    Fill(plane->m_ChildPairVectorArray, {Vector2f(-1, 1)}, allocator);
    Fill(plane->m_ChildPairAvgMagInvArray, {0.5f, 0.25f, 0.125f}, allocator);
    AllocateBlobArray(plane->m_ChildNeighborListArray.m_Count, plane->m_ChildNeighborListArray.m_Data, 2, allocator);
    Fill(plane->m_ChildNeighborListArray[0].m_NeighborArray, {1u, 2u}, allocator);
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

const SkeletonMaskElement* MaskElements(const LayerConstant& layer, uint32_t& count)
{
    const SkeletonMask* mask = layer.m_SkeletonMask.Get();
    count = mask != nullptr ? mask->m_Data.m_Count : 0;
    return mask != nullptr ? mask->m_Data.m_Data.Get() : nullptr;
}

template <class T>
void ExpectSameArray(const BlobArray<T>& a, const BlobArray<T>& b, const char* what)
{
    ASSERT_EQ(a.m_Count, b.m_Count) << what;
    if (a.m_Count != 0)
    {
        EXPECT_EQ(std::memcmp(a.m_Data.Get(), b.m_Data.Get(), a.m_Count * sizeof(T)), 0) << what;
    }
}

template <class T, class Compare>
void ExpectSameRecords(const BlobArray<OffsetPtr<T>>& a, const BlobArray<OffsetPtr<T>>& b, const char* what, Compare&& compare)
{
    ASSERT_EQ(a.m_Count, b.m_Count) << what;
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        ASSERT_FALSE(a[i].IsNull()) << what << " " << i;
        ASSERT_FALSE(b[i].IsNull()) << what << " " << i;
        compare(*a[i], *b[i]);
    }
}

void ExpectSameCondition(const ConditionConstant& a, const ConditionConstant& b)
{
    EXPECT_EQ(a.m_ConditionMode, b.m_ConditionMode);
    EXPECT_EQ(a.m_EventID, b.m_EventID);
    EXPECT_EQ(a.m_EventThreshold, b.m_EventThreshold);
    EXPECT_EQ(a.m_ExitTime, b.m_ExitTime);
}

void ExpectSameTransition(const TransitionConstant& a, const TransitionConstant& b)
{
    ExpectSameRecords(a.m_ConditionConstantArray, b.m_ConditionConstantArray, "conditions", ExpectSameCondition);
    EXPECT_EQ(a.m_DestinationState, b.m_DestinationState);
    EXPECT_EQ(a.m_FullPathID, b.m_FullPathID);
    EXPECT_EQ(a.m_ID, b.m_ID);
    EXPECT_EQ(a.m_UserID, b.m_UserID);
    EXPECT_EQ(a.m_TransitionDuration, b.m_TransitionDuration);
    EXPECT_EQ(a.m_TransitionOffset, b.m_TransitionOffset);
    EXPECT_EQ(a.m_ExitTime, b.m_ExitTime);
    EXPECT_EQ(a.m_HasExitTime, b.m_HasExitTime);
    EXPECT_EQ(a.m_HasFixedDuration, b.m_HasFixedDuration);
    EXPECT_EQ(a.m_InterruptionSource, b.m_InterruptionSource);
    EXPECT_EQ(a.m_OrderedInterruption, b.m_OrderedInterruption);
    EXPECT_EQ(a.m_CanTransitionToSelf, b.m_CanTransitionToSelf);
}

template <class T, class Compare>
void ExpectSameData(const OffsetPtr<T>& a, const OffsetPtr<T>& b, Compare&& compare)
{
    const T empty;
    compare(a.IsNull() ? empty : *a, b.IsNull() ? empty : *b);
}

void ExpectSameNode(const BlendTreeNodeConstant& a, const BlendTreeNodeConstant& b)
{
    EXPECT_EQ(a.m_BlendType, b.m_BlendType);
    EXPECT_EQ(a.m_BlendEventID, b.m_BlendEventID);
    EXPECT_EQ(a.m_BlendEventYID, b.m_BlendEventYID);
    ExpectSameArray(a.m_ChildIndices, b.m_ChildIndices, "child indices");
    ExpectSameData(a.m_Blend1dData, b.m_Blend1dData, [](const Blend1dDataConstant& x, const Blend1dDataConstant& y) {
        ExpectSameArray(x.m_ChildThresholdArray, y.m_ChildThresholdArray, "thresholds");
    });
    ExpectSameData(a.m_Blend2dData, b.m_Blend2dData, [](const Blend2dDataConstant& x, const Blend2dDataConstant& y) {
        ExpectSameArray(x.m_ChildPositionArray, y.m_ChildPositionArray, "positions");
        ExpectSameArray(x.m_ChildMagnitudeArray, y.m_ChildMagnitudeArray, "magnitudes");
        ExpectSameArray(x.m_ChildPairVectorArray, y.m_ChildPairVectorArray, "pair vectors");
        ExpectSameArray(x.m_ChildPairAvgMagInvArray, y.m_ChildPairAvgMagInvArray, "pair magnitudes");
        ASSERT_EQ(x.m_ChildNeighborListArray.m_Count, y.m_ChildNeighborListArray.m_Count);
        for (uint32_t i = 0; i < x.m_ChildNeighborListArray.m_Count; ++i)
            ExpectSameArray(x.m_ChildNeighborListArray[i].m_NeighborArray, y.m_ChildNeighborListArray[i].m_NeighborArray, "neighbours");
    });
    ExpectSameData(a.m_BlendDirectData, b.m_BlendDirectData, [](const BlendDirectDataConstant& x, const BlendDirectDataConstant& y) {
        ExpectSameArray(x.m_ChildBlendEventIDArray, y.m_ChildBlendEventIDArray, "direct ids");
        EXPECT_EQ(x.m_NormalizedBlendValues, y.m_NormalizedBlendValues);
    });
    EXPECT_EQ(a.m_ClipID, b.m_ClipID);
    EXPECT_EQ(a.m_Duration, b.m_Duration);
    EXPECT_EQ(a.m_CycleOffset, b.m_CycleOffset);
    EXPECT_EQ(a.m_Mirror, b.m_Mirror);
}

void ExpectSameState(const StateConstant& a, const StateConstant& b)
{
    ExpectSameRecords(a.m_TransitionConstantArray, b.m_TransitionConstantArray, "transitions", ExpectSameTransition);
    ExpectSameArray(a.m_BlendTreeConstantIndexArray, b.m_BlendTreeConstantIndexArray, "blend tree indices");
    ExpectSameRecords(a.m_BlendTreeConstantArray, b.m_BlendTreeConstantArray, "blend trees",
                      [](const BlendTreeConstant& x, const BlendTreeConstant& y) { ExpectSameRecords(x.m_NodeArray, y.m_NodeArray, "nodes", ExpectSameNode); });
    EXPECT_EQ(a.m_NameID, b.m_NameID);
    EXPECT_EQ(a.m_PathID, b.m_PathID);
    EXPECT_EQ(a.m_FullPathID, b.m_FullPathID);
    EXPECT_EQ(a.m_TagID, b.m_TagID);
    EXPECT_EQ(a.m_SpeedParamID, b.m_SpeedParamID);
    EXPECT_EQ(a.m_MirrorParamID, b.m_MirrorParamID);
    EXPECT_EQ(a.m_CycleOffsetParamID, b.m_CycleOffsetParamID);
    EXPECT_EQ(a.m_Speed, b.m_Speed);
    EXPECT_EQ(a.m_CycleOffset, b.m_CycleOffset);
    EXPECT_EQ(a.m_IKOnFeet, b.m_IKOnFeet);
    EXPECT_EQ(a.m_WriteDefaultValues, b.m_WriteDefaultValues);
    EXPECT_EQ(a.m_Loop, b.m_Loop);
    EXPECT_EQ(a.m_Mirror, b.m_Mirror);
}

void ExpectSameSelector(const SelectorStateConstant& a, const SelectorStateConstant& b)
{
    ExpectSameRecords(a.m_TransitionConstantArray, b.m_TransitionConstantArray, "selector transitions",
                      [](const SelectorTransitionConstant& x, const SelectorTransitionConstant& y) {
                          EXPECT_EQ(x.m_Destination, y.m_Destination);
                          ASSERT_EQ(x.m_ConditionConstantCount, y.m_ConditionConstantCount);
                          for (uint32_t i = 0; i < x.m_ConditionConstantCount; ++i)
                              ExpectSameCondition(*x.m_ConditionConstantArray[i], *y.m_ConditionConstantArray[i]);
                      });
    EXPECT_EQ(a.m_FullPathID, b.m_FullPathID);
    EXPECT_EQ(a.m_IsEntry, b.m_IsEntry);
}

void ExpectSameLayer(const LayerConstant& a, const LayerConstant& b)
{
    EXPECT_EQ(a.m_StateMachineIndex, b.m_StateMachineIndex);
    EXPECT_EQ(a.m_StateMachineMotionSetIndex, b.m_StateMachineMotionSetIndex);
    EXPECT_EQ(std::memcmp(&a.m_BodyMask, &b.m_BodyMask, sizeof(HumanPoseMask)), 0);
    uint32_t countA = 0;
    uint32_t countB = 0;
    const SkeletonMaskElement* elementsA = MaskElements(a, countA);
    const SkeletonMaskElement* elementsB = MaskElements(b, countB);
    ASSERT_EQ(countA, countB);
    if (countA != 0)
    {
        EXPECT_EQ(std::memcmp(elementsA, elementsB, countA * sizeof(SkeletonMaskElement)), 0);
    }
    EXPECT_EQ(a.m_Binding, b.m_Binding);
    EXPECT_EQ(a.m_LayerBlendingMode, b.m_LayerBlendingMode);
    EXPECT_EQ(a.m_DefaultWeight, b.m_DefaultWeight);
    EXPECT_EQ(a.m_IKPass, b.m_IKPass);
    EXPECT_EQ(a.m_SyncedLayerAffectsTiming, b.m_SyncedLayerAffectsTiming);
}

template <class T>
bool Complete(const BlobArray<T>& array)
{
    return (array.m_Count == 0) == array.m_Data.IsNull();
}

template <class T, class Check>
bool CompleteRecords(const BlobArray<OffsetPtr<T>>& array, Check&& check)
{
    if (!Complete(array))
        return false;
    for (const OffsetPtr<T>& slot : array)
    {
        if (slot.IsNull() || !check(*slot))
            return false;
    }
    return true;
}

bool CompleteTransition(const TransitionConstant& transition)
{
    return CompleteRecords(transition.m_ConditionConstantArray, [](const ConditionConstant&) { return true; });
}
} // namespace

ControllerConstant* MakeFullConstant(Allocator& allocator)
{
    ControllerConstant* constant = CreateEmptyControllerConstant(allocator);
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
    SelectorTransitionConstant* choice = AddRecords(selector->m_TransitionConstantArray, 2, allocator);
    choice->m_Destination = 1;
    ConditionConstant* condition = AddRecords(choice->m_ConditionConstantCount, choice->m_ConditionConstantArray, 1, allocator);
    condition->m_ConditionMode = 2;
    condition->m_EventID = 22;
    selector->m_TransitionConstantArray[1]->m_Destination = 0;
    machine->m_DefaultState = 0;
    machine->m_MotionSetCount = 2;

    ValueArrayConstant* values = CreateBlobTarget<ValueArrayConstant>(allocator);
    Fill(values->m_ValueArray, {ValueConstant{11, kFloatType, 0}, ValueConstant{22, kBoolType, 0}, ValueConstant{33, kTriggerType, 1},
                                ValueConstant{44, kIntType, 0}},
         allocator);
    constant->m_Values.Set(values);
    ValueArray* defaults = CreateBlobTarget<ValueArray>(allocator);
    AllocateBlobArray(defaults->m_FloatCount, defaults->m_FloatValues, 1, allocator, [](float* f) { *f = 0.5f; });
    AllocateBlobArray(defaults->m_IntCount, defaults->m_IntValues, 1, allocator, [](int32_t* i) { *i = -7; });
    AllocateBlobArray(defaults->m_BoolCount, defaults->m_BoolValues, 2, allocator, [](bool* b) { *b = true; });
    defaults->m_BoolValues[1] = false;
    AllocateBlobArray(defaults->m_PositionCount, defaults->m_PositionValues, 1, allocator,
                      [](math::float3* p) { *p = math::float3{1, 2, 3, 0}; });
    AllocateBlobArray(defaults->m_QuaternionCount, defaults->m_QuaternionValues, 1, allocator,
                      [](math::float4* q) { *q = math::float4{0, 0, 0, 1}; });
    constant->m_DefaultValues.Set(defaults);
    return constant;
}

void FillController(AnimatorController& controller)
{
    controller.SetName("Hero");
    controller.SetControllerConstant(MakeFullConstant(controller.GetControllerAllocator()), 2048);
    controller.GetTOS() = {{11, "Speed"}, {22, "Grounded"}, {101, "Idle"}, {201, "Run"}};
    controller.GetAnimationClips().resize_initialized(2);
    StateMachineBehaviourVectorDescription& description = controller.GetBehaviourDescription();
    description.m_StateMachineBehaviourRanges = {{StateKey{101, 0}, StateRange{0, 2}}, {StateKey{201, 1}, StateRange{2, 1}}};
    const uint32_t indices[] = {0, 1, 0};
    description.m_StateMachineBehaviourIndices.assign(std::begin(indices), std::end(indices));
    controller.SetMultiThreadedStateMachine(false);
}

void ExpectSameConstant(const ControllerConstant& a, const ControllerConstant& b)
{
    ASSERT_EQ(a.m_LayerCount, b.m_LayerCount);
    for (uint32_t i = 0; i < a.m_LayerCount; ++i)
        ExpectSameLayer(*a.m_LayerArray[i], *b.m_LayerArray[i]);
    ExpectSameRecords(a.m_StateMachineArray, b.m_StateMachineArray, "state machines", [](const StateMachineConstant& x, const StateMachineConstant& y) {
        ExpectSameRecords(x.m_StateConstantArray, y.m_StateConstantArray, "states", ExpectSameState);
        ExpectSameRecords(x.m_AnyStateTransitionConstantArray, y.m_AnyStateTransitionConstantArray, "any-state", ExpectSameTransition);
        ExpectSameRecords(x.m_SelectorStateConstantArray, y.m_SelectorStateConstantArray, "selectors", ExpectSameSelector);
        EXPECT_EQ(x.m_DefaultState, y.m_DefaultState);
        EXPECT_EQ(x.m_MotionSetCount, y.m_MotionSetCount);
    });
    ExpectSameData(a.m_Values, b.m_Values, [](const ValueArrayConstant& x, const ValueArrayConstant& y) {
        ExpectSameArray(x.m_ValueArray, y.m_ValueArray, "parameters");
    });
    ExpectSameData(a.m_DefaultValues, b.m_DefaultValues, [](const ValueArray& x, const ValueArray& y) {
        ASSERT_EQ(x.m_PositionCount, y.m_PositionCount);
        for (uint32_t i = 0; i < x.m_PositionCount; ++i)
            EXPECT_EQ(std::memcmp(&x.m_PositionValues[i], &y.m_PositionValues[i], 12), 0);
        ASSERT_EQ(x.m_QuaternionCount, y.m_QuaternionCount);
        if (x.m_QuaternionCount != 0)
        {
            EXPECT_EQ(std::memcmp(x.m_QuaternionValues.Get(), y.m_QuaternionValues.Get(), 16 * x.m_QuaternionCount), 0);
        }
        ASSERT_EQ(x.m_FloatCount, y.m_FloatCount);
        ASSERT_EQ(x.m_IntCount, y.m_IntCount);
        ASSERT_EQ(x.m_BoolCount, y.m_BoolCount);
        for (uint32_t i = 0; i < x.m_FloatCount; ++i)
            EXPECT_EQ(x.m_FloatValues[i], y.m_FloatValues[i]);
        for (uint32_t i = 0; i < x.m_IntCount; ++i)
            EXPECT_EQ(x.m_IntValues[i], y.m_IntValues[i]);
        for (uint32_t i = 0; i < x.m_BoolCount; ++i)
            EXPECT_EQ(x.m_BoolValues[i], y.m_BoolValues[i]);
    });
}

bool IsComplete(const ControllerConstant& constant)
{
    if ((constant.m_LayerCount == 0) != constant.m_LayerArray.IsNull() || constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
        return false;
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const OffsetPtr<LayerConstant>& layer = constant.m_LayerArray[i];
        if (layer.IsNull() || layer->m_SkeletonMask.IsNull() || !Complete(layer->m_SkeletonMask->m_Data))
            return false;
    }
    return CompleteRecords(constant.m_StateMachineArray, [](const StateMachineConstant& machine) {
        return CompleteRecords(machine.m_StateConstantArray,
                               [](const StateConstant& state) {
                                   return CompleteRecords(state.m_TransitionConstantArray, CompleteTransition) &&
                                          Complete(state.m_BlendTreeConstantIndexArray) &&
                                          CompleteRecords(state.m_BlendTreeConstantArray, [](const BlendTreeConstant& tree) {
                                              return CompleteRecords(tree.m_NodeArray,
                                                                     [](const BlendTreeNodeConstant& node) { return Complete(node.m_ChildIndices); });
                                          });
                               }) &&
               CompleteRecords(machine.m_AnyStateTransitionConstantArray, CompleteTransition) &&
               CompleteRecords(machine.m_SelectorStateConstantArray, [](const SelectorStateConstant& selector) {
                   return CompleteRecords(selector.m_TransitionConstantArray, [](const SelectorTransitionConstant& transition) {
                       if ((transition.m_ConditionConstantCount == 0) != transition.m_ConditionConstantArray.IsNull())
                           return false;
                       for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
                       {
                           if (transition.m_ConditionConstantArray[i].IsNull())
                               return false;
                       }
                       return true;
                   });
               });
    });
}
} // namespace controller_test
