/*
 * Compares two controller constants by content and reports differences as gtest failures in the
 * running test. ExpectSameConstant walks from layers and state machines down to states,
 * transitions and blend tree nodes, passing a comparer for each level to the generic array, record
 * and data helpers. Counts are asserted before elements are read, so a shorter array on one side
 * is not read past its end. A failed ASSERT leaves only the function or lambda it stands in, so
 * the callers go on and one run can report several differences.
 */
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gaitmor;
using gaitmor::memory::Allocator;

namespace controller_test
{
namespace
{
// A missing mask yields count 0 and a null pointer, the same count as a mask without elements, so
// the two compare as equal. The count is written in both cases.
const SkeletonMaskElement* MaskElements(const LayerConstant& layer, uint32_t& count)
{
    const SkeletonMask* mask = layer.m_SkeletonMask.Get();
    count = mask != nullptr ? mask->m_Data.m_Count : 0;
    return mask != nullptr ? mask->m_Data.m_Data.Get() : nullptr;
}

// Compares the elements as raw bytes, so T must be a flat type without pointers, and padding
// inside T would count. For floats this is stricter than ==: 0.0 and -0.0 differ here.
template <class T>
void ExpectSameArray(const BlobArray<T>& a, const BlobArray<T>& b, const char* what)
{
    ASSERT_EQ(a.m_Count, b.m_Count) << what;
    // An empty array may have no data pointer, and memcmp must not be given null even for a length
    // of 0.
    if (a.m_Count != 0)
    {
        EXPECT_EQ(std::memcmp(a.m_Data.Get(), b.m_Data.Get(), a.m_Count * sizeof(T)), 0) << what;
    }
}

// Follows both slots and compares the records they lead to, since two separately built constants
// keep their records in different places. The comparer gets one record from each side at the same
// index.
template <class T, class Compare>
void ExpectSameRecords(const BlobArray<OffsetPtr<T>>& a, const BlobArray<OffsetPtr<T>>& b, const char* what, Compare&& compare)
{
    ASSERT_EQ(a.m_Count, b.m_Count) << what;
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        // Has to be an ASSERT: the function must return before the slots are dereferenced below.
        ASSERT_FALSE(a[i].IsNull()) << what << " " << i;
        ASSERT_FALSE(b[i].IsNull()) << what << " " << i;
        compare(*a[i], *b[i]);
    }
}

void ExpectSameCondition(const ConditionConstant& a, const ConditionConstant& b)
{
    EXPECT_EQ(a.m_ConditionMode, b.m_ConditionMode);
    EXPECT_EQ(a.m_EventID, b.m_EventID);
    // Floats are compared exactly, without a tolerance. A NaN would not even equal itself here.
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

// Lets an absent data record equal a default one: a null side is replaced by a default T. If a is
// null and b holds a record with an empty array, the comparer sees two empty arrays and passes.
template <class T, class Compare>
void ExpectSameData(const OffsetPtr<T>& a, const OffsetPtr<T>& b, Compare&& compare)
{
    // It lives only until this function returns, so the comparer must not keep references to its
    // arguments.
    const T empty;
    compare(a.IsNull() ? empty : *a, b.IsNull() ? empty : *b);
}

// All three data records are compared whatever the blend type says, so data left on a node that
// does not use it is checked as well.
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
        // The loop indexes both sides with x's count, so unequal counts have to stop here. Only
        // this lambda is left; the remaining fields of the node are still compared.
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
    // The comparers nest: for each tree the lambda runs ExpectSameRecords again over its nodes, so
    // a failure in a node is reported under "nodes".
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

// The conditions of a selector transition are a bare count and slot pointer, not a BlobArray, so
// ExpectSameRecords cannot take them and they are walked by hand.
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
    // The body mask is compared as one block of bytes over its whole size.
    EXPECT_EQ(std::memcmp(&a.m_BodyMask, &b.m_BodyMask, sizeof(HumanPoseMask)), 0);
    uint32_t countA = 0;
    uint32_t countB = 0;
    const SkeletonMaskElement* elementsA = MaskElements(a, countA);
    const SkeletonMaskElement* elementsB = MaskElements(b, countB);
    ASSERT_EQ(countA, countB);
    // With equal counts, 0 means that neither side has elements; both pointers may then be null
    // and must not reach memcmp.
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

} // namespace

void ExpectSameConstant(const ControllerConstant& a, const ControllerConstant& b)
{
    // A different number of layers ends the whole comparison here, so state machines and
    // parameters are then not looked at.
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
        // Positions go one by one because only 12 bytes of each are compared, the floats x, y and
        // z. A block comparison would include the fourth lane that the fixture also fills.
        for (uint32_t i = 0; i < x.m_PositionCount; ++i)
            EXPECT_EQ(std::memcmp(&x.m_PositionValues[i], &y.m_PositionValues[i], 12), 0);
        ASSERT_EQ(x.m_QuaternionCount, y.m_QuaternionCount);
        // Quaternions use all four lanes, so they can be compared as one block of 16 bytes each:
        // 32 bytes for two.
        if (x.m_QuaternionCount != 0)
        {
            EXPECT_EQ(std::memcmp(x.m_QuaternionValues.Get(), y.m_QuaternionValues.Get(), 16 * x.m_QuaternionCount), 0);
        }
        // All three counts are settled before the loops start, since each loop reads both sides
        // with x's count.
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

} // namespace controller_test
