/*
 * Carries a controller's constant through the transfer backends, tests whether one is whole, and
 * frees one that was allocated piece by piece. A single field walk serves both the type
 * description and the real data. After a read, the parameters, defaults and skeleton masks that
 * are still null are replaced by empty records. The completeness test is a separate walk that
 * changes nothing: it descends from layers and state machines to transitions, conditions and
 * blend-tree nodes and stops at the first gap. Teardown runs from the inside out, because each
 * slot array is needed to reach the records it points to.
 */
#include "Runtime/Animation/gaitmor/ControllerConstant.h"

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
namespace
{
// Least stored bytes of one layer and one state machine, for checking stored counts.
constexpr size_t kStoredLayerBytes = 5 * 4 + 4 + 3 * 4 + 4;
// This comes to 20 bytes, against 40 for a layer, so 100 stored bytes can hold at most 5 state
// machines.
constexpr size_t kStoredStateMachineBytes = 3 * 4 + 2 * 4;
// An empty blend-tree node stores 64 bytes and takes about 200 (its slot and three data records): a
// stored size above four times the data left is corrupt.
constexpr size_t kControllerBytesPerStoredByte = 4;

// The calls run in stored field order, so moving one changes the layout for every backend. The
// allocator comes as a pointer because the record helpers take one, but it must not be null: the
// default values dereference it.
template <class TransferFunction>
void TransferConstantFields(TransferFunction& transfer, ControllerConstant& constant, memory::Allocator* allocator)
{
    // Layers keep their count and array as two fields of the constant, while the state machines
    // below use one BlobArray; hence the two call forms.
    TransferBlobRecordArray(transfer, constant.m_LayerCount, constant.m_LayerArray, "m_LayerArray", "LayerConstant", kStoredLayerBytes,
                            allocator, [&](auto& t, LayerConstant& layer) { TransferLayerConstant(t, layer, allocator); });
    TransferBlobRecordArray(transfer, constant.m_StateMachineArray, "m_StateMachineArray", "StateMachineConstant",
                            kStoredStateMachineBytes, allocator,
                            [&](auto& t, StateMachineConstant& machine) { TransferStateMachineConstant(t, machine, allocator); });
    TransferOffsetPtr(transfer, constant.m_Values, "m_Values", "ValueArrayConstant", allocator,
                      [&](auto& t, ValueArrayConstant& values) { TransferBlobArray(t, values.m_ValueArray, "m_ValueArray", allocator); });
    TransferOffsetPtr(transfer, constant.m_DefaultValues, "m_DefaultValues", "ValueArray", allocator,
                      [&](auto& t, ValueArray& values) { TransferValueArray(t, values, *allocator); });
}
// Storage and count must agree in both directions. A count of 3 with null storage compares false
// with true and fails; a count of 0 with storage set compares true with false and fails too.
template <class T>
bool Complete(uint32_t count, const OffsetPtr<T>& data)
{
    return (count == 0) == data.IsNull();
}

template <class T>
bool Complete(const BlobArray<T>& array)
{
    return Complete(array.m_Count, array.m_Data);
}

// The storage test comes first so that the loop never indexes a null array. An empty array passes
// without calling check, and a null slot fails before check could dereference it.
template <class T, class Check>
bool CompleteRecords(uint32_t count, const OffsetPtr<OffsetPtr<T>>& slots, Check&& check)
{
    if (!Complete(count, slots))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (slots[i].IsNull() || !check(*slots[i]))
            return false;
    }
    return true;
}

template <class T, class Check>
bool CompleteRecords(const BlobArray<OffsetPtr<T>>& array, Check&& check)
{
    return CompleteRecords(array.m_Count, array.m_Data, check);
}

// Takes a bare count and slots because selector transitions hold them as two fields, whereas state
// transitions pass the two halves of their BlobArray. A condition only has to be present; its
// contents are not examined.
bool CompleteConditions(uint32_t count, const OffsetPtr<OffsetPtr<ConditionConstant>>& slots)
{
    return CompleteRecords(count, slots, [](const ConditionConstant&) { return true; });
}

bool CompleteTransition(const TransitionConstant& transition)
{
    return CompleteConditions(transition.m_ConditionConstantArray.m_Count, transition.m_ConditionConstantArray.m_Data);
}

// Data records are optional (a converting read makes only the stored ones); those present are checked.
bool CompleteNode(const BlendTreeNodeConstant& node)
{
    if (!Complete(node.m_ChildIndices))
        return false;
    if (const Blend1dDataConstant* data = node.m_Blend1dData.Get(); data != nullptr && !Complete(data->m_ChildThresholdArray))
        return false;
    if (const Blend2dDataConstant* data = node.m_Blend2dData.Get())
    {
        if (!Complete(data->m_ChildPositionArray) || !Complete(data->m_ChildMagnitudeArray) || !Complete(data->m_ChildPairVectorArray) ||
            !Complete(data->m_ChildPairAvgMagInvArray) || !Complete(data->m_ChildNeighborListArray))
            return false;
        // Neighbor lists are stored by value, so there are no slots to test, but each one owns an
        // array of its own. The loop relies on the outer array having passed just above.
        for (const MotionNeighborList& list : data->m_ChildNeighborListArray)
        {
            if (!Complete(list.m_NeighborArray))
                return false;
        }
    }
    const BlendDirectDataConstant* direct = node.m_BlendDirectData.Get();
    return direct == nullptr || Complete(direct->m_ChildBlendEventIDArray);
}

// Descends through the state's transitions to their conditions and through its blend trees to
// their nodes; one bad array at any depth makes the whole state incomplete.
bool CompleteState(const StateConstant& state)
{
    return CompleteRecords(state.m_TransitionConstantArray, CompleteTransition) && Complete(state.m_BlendTreeConstantIndexArray) &&
           CompleteRecords(state.m_BlendTreeConstantArray,
                           [](const BlendTreeConstant& tree) { return CompleteRecords(tree.m_NodeArray, CompleteNode); });
}

// Any-state transitions get the same check as a state's own, while selector states reach their
// conditions through a transition type of their own.
bool CompleteMachine(const StateMachineConstant& machine)
{
    return CompleteRecords(machine.m_StateConstantArray, CompleteState) &&
           CompleteRecords(machine.m_AnyStateTransitionConstantArray, CompleteTransition) &&
           CompleteRecords(machine.m_SelectorStateConstantArray, [](const SelectorStateConstant& selector) {
               return CompleteRecords(selector.m_TransitionConstantArray, [](const SelectorTransitionConstant& transition) {
                   return CompleteConditions(transition.m_ConditionConstantCount, transition.m_ConditionConstantArray);
               });
           });
}

// Each of the six value kinds has its own count and storage, so a kind with no values must have
// null storage even when the others are filled.
bool CompleteValues(const ValueArray& values)
{
    return Complete(values.m_PositionCount, values.m_PositionValues) && Complete(values.m_QuaternionCount, values.m_QuaternionValues) &&
           Complete(values.m_ScaleCount, values.m_ScaleValues) && Complete(values.m_FloatCount, values.m_FloatValues) &&
           Complete(values.m_IntCount, values.m_IntValues) && Complete(values.m_BoolCount, values.m_BoolValues);
}
// A pointer that is already set is left alone, so stored data is never replaced. If the allocation
// fails the pointer stays null, which IsCompleteControllerConstant reports as incomplete.
template <class T>
void MakeMissing(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    if (pointer.IsNull())
        pointer.Set(CreateBlobTarget<T>(allocator));
}

// The converting reader makes only the records the data stores, and records after the end of a cut
// stream stay as made; the evaluation reads every one, so the missing parameters, defaults and
// skeleton masks are made empty.
void MakeMissingRecords(ControllerConstant& constant, memory::Allocator& allocator)
{
    MakeMissing(constant.m_Values, allocator);
    MakeMissing(constant.m_DefaultValues, allocator);
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        // An empty layer slot is skipped, not filled, so it still fails the completeness check
        // afterwards.
        if (LayerConstant* layer = constant.m_LayerArray[i].Get())
            MakeMissing(layer->m_SkeletonMask, allocator);
    }
}
} // namespace

// Parameters, defaults and each layer's mask must exist even when they hold nothing: an empty
// record passes, a null pointer does not. That is the state MakeMissingRecords aims for after a
// read.
bool IsCompleteControllerConstant(const ControllerConstant& constant)
{
    const ValueArrayConstant* values = constant.m_Values.Get();
    const ValueArray* defaults = constant.m_DefaultValues.Get();
    if (values == nullptr || defaults == nullptr || !Complete(values->m_ValueArray) || !CompleteValues(*defaults))
        return false;
    return CompleteRecords(constant.m_LayerCount, constant.m_LayerArray,
                           [](const LayerConstant& layer) {
                               const SkeletonMask* mask = layer.m_SkeletonMask.Get();
                               return mask != nullptr && Complete(mask->m_Data);
                           }) &&
           CompleteRecords(constant.m_StateMachineArray, CompleteMachine);
}

ControllerConstant* CreateEmptyControllerConstant(memory::Allocator& allocator)
{
    return CreateBlobTarget<ControllerConstant>(allocator);
}

template <class TransferFunction>
void TransferControllerConstant(TransferFunction& transfer, ControllerConstant*& constant, uint32_t& size,
                                memory::ChainedAllocator& allocator)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return;
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.Transfer(size, "m_ControllerSize");
        // Declared from a default constant: every target is scratch, nothing is allocated.
        ControllerConstant scratch;
        TransferBlobRecord(transfer, "m_Controller", "ControllerConstant", &scratch, kNoTransferMetaFlags,
                           [&](auto& t) { TransferConstantFields(t, scratch, &allocator); });
    }
    else
    {
        transfer.Transfer(size, "m_ControllerSize");
        if (constant == nullptr)
        {
            // The reservation has to precede the first allocation so that the root record and the
            // arrays read after it can come out of it. With 1000 bytes of data left, a stored size
            // above 4000 is not believed.
            allocator.Reserve(CappedBlobReservation(transfer, size, kControllerBytesPerStoredByte));
            // The constant is a reference to the caller's pointer, so the new record is handed
            // over here, before its fields are read. On failure it stays null and the fields are
            // not transferred.
            constant = CreateEmptyControllerConstant(allocator);
            if (constant == nullptr)
                return;
        }
        ControllerConstant& target = *constant;
        TransferBlobRecord(transfer, "m_Controller", "ControllerConstant", &target, kNoTransferMetaFlags,
                           [&](auto& t) { TransferConstantFields(t, target, &allocator); });
        // Runs only once the fields are in, since it acts on whatever is still null then. Writing
        // backends skip it and leave the constant as it was.
        if constexpr (kIsReadTransfer<TransferFunction>)
            MakeMissingRecords(target, allocator);
    }
}

// Suited only to a constant whose parts were each allocated separately from this allocator; one
// carved from a ChainedAllocator is released together with that allocator instead.
void DestroyGeneratedControllerConstant(ControllerConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // The slots are emptied as their machines go, and the slot array itself is freed only near the
    // end, after the last read through it.
    for (OffsetPtr<StateMachineConstant>& machineSlot : constant->m_StateMachineArray)
    {
        DestroyStateMachineConstant(machineSlot.Get(), allocator);
        machineSlot.Reset();
    }
    for (uint32_t i = 0; i < constant->m_LayerCount; ++i)
    {
        if (LayerConstant* layer = constant->m_LayerArray[i].Get())
        {
            // The mask's data is reachable only through the mask, and the mask only through the
            // layer, so they are freed in that order.
            if (SkeletonMask* mask = layer->m_SkeletonMask.Get())
                FreeBlobArray(mask->m_Data, allocator);
            FreeBlobRecord(layer->m_SkeletonMask, allocator);
        }
        FreeBlobRecord(constant->m_LayerArray[i], allocator);
    }
    DestroyValueArray(constant->m_DefaultValues.Get(), allocator);
    DestroyValueArrayConstant(constant->m_Values.Get(), allocator);
    FreeBlobArray(constant->m_LayerCount, constant->m_LayerArray, allocator);
    FreeBlobArray(constant->m_StateMachineArray, allocator);
    allocator.Deallocate(constant);
}

// The count and the array are separate stored fields, so both names must be mapped. With just one
// of them, older data would deliver layers without their count or a count without its layers.
void RegisterControllerConstantFieldRenames()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
}

// The template is declared in the header but defined here, so each backend needs an explicit
// instantiation; one absent from the list fails at link time. Arg is not used in the body, which
// is why the list is given a plain 0.
#define TAVIX_INSTANTIATE_CONTROLLER_CONSTANT(Arg, Backend)                                                        \
    template void TransferControllerConstant(Backend& transfer, ControllerConstant*& constant, uint32_t& size, \
                                             memory::ChainedAllocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_CONTROLLER_CONSTANT, 0)
} // namespace gaitmor
