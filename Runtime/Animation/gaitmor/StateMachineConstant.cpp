#include "Runtime/Animation/gaitmor/StateMachineConstant.h"

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
namespace
{
constexpr int kLastVersionWithoutCycleOffset = 1;
constexpr int kLastVersionWithLeafInfo = 2;
// Least stored bytes of one record, for checking stored counts against the data left.
constexpr size_t kStoredConditionBytes = 16;
constexpr size_t kStoredTransitionBytes = 4 + 28 + 4 + 4 + 4;
constexpr size_t kStoredSelectorTransitionBytes = 8;
constexpr size_t kStoredSelectorBytes = 4 + 4 + 4;
constexpr size_t kStoredStateBytes = 3 * 4 + 36 + 4;
constexpr size_t kStoredBlendTreeBytes = 4;
constexpr size_t kStoredLeafInfoBytes = 8;

template <class TransferFunction>
void TransferConditions(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<ConditionConstant>>& slots,
                        memory::Allocator* allocator)
{
    TransferBlobRecordArray(transfer, count, slots, "m_ConditionConstantArray", "ConditionConstant", kStoredConditionBytes, allocator,
                            [](auto& t, ConditionConstant& condition) {
                                t.Transfer(condition.m_ConditionMode, "m_ConditionMode");
                                t.Transfer(condition.m_EventID, "m_EventID");
                                t.Transfer(condition.m_EventThreshold, "m_EventThreshold");
                                t.Transfer(condition.m_ExitTime, "m_ExitTime");
                            });
}

template <class TransferFunction>
void TransferTransitions(TransferFunction& transfer, BlobArray<OffsetPtr<TransitionConstant>>& array, const char* name,
                         memory::Allocator* allocator)
{
    TransferBlobRecordArray(transfer, array, name, "TransitionConstant", kStoredTransitionBytes, allocator,
                            [&](auto& t, TransitionConstant& transition) {
                                TransferConditions(t, transition.m_ConditionConstantArray.m_Count,
                                                   transition.m_ConditionConstantArray.m_Data, allocator);
                                t.Transfer(transition.m_DestinationState, "m_DestinationState");
                                t.Transfer(transition.m_FullPathID, "m_FullPathID");
                                t.Transfer(transition.m_ID, "m_ID");
                                t.Transfer(transition.m_UserID, "m_UserID");
                                t.Transfer(transition.m_TransitionDuration, "m_TransitionDuration");
                                t.Transfer(transition.m_TransitionOffset, "m_TransitionOffset");
                                t.Transfer(transition.m_ExitTime, "m_ExitTime");
                                t.Transfer(transition.m_HasExitTime, "m_HasExitTime");
                                t.Transfer(transition.m_HasFixedDuration, "m_HasFixedDuration");
                                TransferAlign(t);
                                t.Transfer(transition.m_InterruptionSource, "m_InterruptionSource");
                                t.Transfer(transition.m_OrderedInterruption, "m_OrderedInterruption");
                                t.Transfer(transition.m_CanTransitionToSelf, "m_CanTransitionToSelf");
                                TransferAlign(t);
                            });
}

template <class TransferFunction>
void TransferSelector(TransferFunction& transfer, SelectorStateConstant& selector, memory::Allocator* allocator)
{
    TransferBlobRecordArray(transfer, selector.m_TransitionConstantArray, "m_TransitionConstantArray", "SelectorTransitionConstant",
                            kStoredSelectorTransitionBytes, allocator, [&](auto& t, SelectorTransitionConstant& transition) {
                                t.Transfer(transition.m_Destination, "m_Destination");
                                TransferConditions(t, transition.m_ConditionConstantCount, transition.m_ConditionConstantArray, allocator);
                            });
    transfer.Transfer(selector.m_FullPathID, "m_FullPathID");
    transfer.Transfer(selector.m_IsEntry, "m_IsEntry");
    TransferAlign(transfer);
}

// Old states named their leaves' clips by id; each node's stored id becomes the index of the last
// leaf entry equal to it (leaf offset plus entry position). Ids found nowhere stay as stored.
void RenumberLeafClips(StateConstant& state, const BlobArray<LeafInfoConstant>& leaves)
{
    for (const OffsetPtr<BlendTreeConstant>& treeSlot : state.m_BlendTreeConstantArray)
    {
        if (treeSlot.IsNull())
            continue;
        for (const OffsetPtr<BlendTreeNodeConstant>& nodeSlot : treeSlot->m_NodeArray)
        {
            if (nodeSlot.IsNull())
                continue;
            const uint32_t stored = nodeSlot->m_ClipID;
            for (const LeafInfoConstant& leaf : leaves)
            {
                for (uint32_t p = 0; p < leaf.m_IDArray.m_Count; ++p)
                {
                    if (leaf.m_IDArray[p] == stored)
                        nodeSlot->m_ClipID = leaf.m_IndexOffset + p;
                }
            }
        }
    }
}

void ReadLeafInfo(ConvertingBinaryReader& transfer, StateConstant& state, memory::Allocator* allocator)
{
    BlobArray<LeafInfoConstant> leaves;
    TransferInlineRecordArray(transfer, leaves, "m_LeafInfoArray", "LeafInfoConstant", kStoredLeafInfoBytes, allocator,
                              [&](auto& t, LeafInfoConstant& leaf) {
                                  TransferBlobArray(t, leaf.m_IDArray, "m_IDArray", allocator);
                                  t.Transfer(leaf.m_IndexOffset, "m_IndexOffset");
                              });
    RenumberLeafClips(state, leaves);
}

template <class TransferFunction>
void TransferState(TransferFunction& transfer, StateConstant& state, memory::Allocator* allocator)
{
    TransferClassVersion(transfer, StateConstant::kVersion);
    TransferTransitions(transfer, state.m_TransitionConstantArray, "m_TransitionConstantArray", allocator);
    TransferBlobArray(transfer, state.m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray", allocator);
    TransferBlobRecordArray(transfer, state.m_BlendTreeConstantArray, "m_BlendTreeConstantArray", "BlendTreeConstant",
                            kStoredBlendTreeBytes, allocator,
                            [&](auto& t, BlendTreeConstant& tree) { TransferBlendTreeConstant(t, tree, allocator); });
    transfer.Transfer(state.m_NameID, "m_NameID");
    transfer.Transfer(state.m_PathID, "m_PathID");
    transfer.Transfer(state.m_FullPathID, "m_FullPathID");
    transfer.Transfer(state.m_TagID, "m_TagID");
    transfer.Transfer(state.m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(state.m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(state.m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(state.m_Speed, "m_Speed");
    transfer.Transfer(state.m_CycleOffset, "m_CycleOffset");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithoutCycleOffset))
            state.m_CycleOffset = 0.0f;
    }
    transfer.Transfer(state.m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(state.m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(state.m_Loop, "m_Loop");
    transfer.Transfer(state.m_Mirror, "m_Mirror");
    TransferAlign(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithLeafInfo))
            ReadLeafInfo(transfer, state, allocator);
    }
}
} // namespace

template <class TransferFunction>
void TransferStateMachineConstant(TransferFunction& transfer, StateMachineConstant& machine, memory::Allocator* allocator)
{
    TransferBlobRecordArray(transfer, machine.m_StateConstantArray, "m_StateConstantArray", "StateConstant", kStoredStateBytes, allocator,
                            [&](auto& t, StateConstant& state) { TransferState(t, state, allocator); });
    TransferTransitions(transfer, machine.m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray", allocator);
    TransferBlobRecordArray(transfer, machine.m_SelectorStateConstantArray, "m_SelectorStateConstantArray", "SelectorStateConstant",
                            kStoredSelectorBytes, allocator,
                            [&](auto& t, SelectorStateConstant& selector) { TransferSelector(t, selector, allocator); });
    transfer.Transfer(machine.m_DefaultState, "m_DefaultState");
    transfer.Transfer(machine.m_MotionSetCount, "m_MotionSetCount");
}

namespace
{
void DestroyConditions(uint32_t& count, OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, memory::Allocator& allocator)
{
    for (uint32_t i = 0; i < count && !conditions.IsNull(); ++i)
        FreeBlobRecord(conditions[i], allocator);
    FreeBlobArray(count, conditions, allocator);
    count = 0;
}

void DestroyTransitions(BlobArray<OffsetPtr<TransitionConstant>>& transitions, memory::Allocator& allocator)
{
    for (OffsetPtr<TransitionConstant>& slot : transitions)
    {
        if (TransitionConstant* transition = slot.Get())
            DestroyConditions(transition->m_ConditionConstantArray.m_Count, transition->m_ConditionConstantArray.m_Data, allocator);
        FreeBlobRecord(slot, allocator);
    }
    FreeBlobArray(transitions, allocator);
}
} // namespace

void DestroyStateConstant(StateConstant* state, memory::Allocator& allocator)
{
    if (state == nullptr)
        return;
    for (OffsetPtr<BlendTreeConstant>& treeSlot : state->m_BlendTreeConstantArray)
    {
        DestroyBlendTreeConstant(treeSlot.Get(), allocator);
        treeSlot.Reset();
    }
    DestroyTransitions(state->m_TransitionConstantArray, allocator);
    FreeBlobArray(state->m_BlendTreeConstantIndexArray, allocator);
    FreeBlobArray(state->m_BlendTreeConstantArray, allocator);
    allocator.Deallocate(state);
}

void DestroyStateMachineConstant(StateMachineConstant* machine, memory::Allocator& allocator)
{
    if (machine == nullptr)
        return;
    for (OffsetPtr<StateConstant>& stateSlot : machine->m_StateConstantArray)
    {
        DestroyStateConstant(stateSlot.Get(), allocator);
        stateSlot.Reset();
    }
    FreeBlobArray(machine->m_StateConstantArray, allocator);
    DestroyTransitions(machine->m_AnyStateTransitionConstantArray, allocator);
    for (OffsetPtr<SelectorStateConstant>& slot : machine->m_SelectorStateConstantArray)
    {
        if (SelectorStateConstant* selector = slot.Get())
        {
            for (OffsetPtr<SelectorTransitionConstant>& transitionSlot : selector->m_TransitionConstantArray)
            {
                if (SelectorTransitionConstant* transition = transitionSlot.Get())
                    DestroyConditions(transition->m_ConditionConstantCount, transition->m_ConditionConstantArray, allocator);
                FreeBlobRecord(transitionSlot, allocator);
            }
            FreeBlobArray(selector->m_TransitionConstantArray, allocator);
        }
        FreeBlobRecord(slot, allocator);
    }
    FreeBlobArray(machine->m_SelectorStateConstantArray, allocator);
    allocator.Deallocate(machine);
}

#define TAVIX_INSTANTIATE_STATE_MACHINE(Arg, Backend) \
    template void TransferStateMachineConstant(Backend& transfer, StateMachineConstant& machine, memory::Allocator* allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_STATE_MACHINE, 0)
} // namespace gaitmor
