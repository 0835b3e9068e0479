#include "Runtime/Animation/gaitmor/ControllerConstant.h"

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
namespace
{
// Least stored bytes of one layer and one state machine, for checking stored counts.
constexpr size_t kStoredLayerBytes = 5 * 4 + 4 + 3 * 4 + 4;
constexpr size_t kStoredStateMachineBytes = 3 * 4 + 2 * 4;
// An empty blend-tree node stores 64 bytes and takes about 200 (its slot and three data records): a
// stored size above four times the data left is corrupt.
constexpr size_t kControllerBytesPerStoredByte = 4;

template <class TransferFunction>
void TransferConstantFields(TransferFunction& transfer, ControllerConstant& constant, memory::Allocator* allocator)
{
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
} // namespace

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
            allocator.Reserve(CappedBlobReservation(transfer, size, kControllerBytesPerStoredByte));
            constant = CreateEmptyControllerConstant(allocator);
            if (constant == nullptr)
                return;
        }
        ControllerConstant& target = *constant;
        TransferBlobRecord(transfer, "m_Controller", "ControllerConstant", &target, kNoTransferMetaFlags,
                           [&](auto& t) { TransferConstantFields(t, target, &allocator); });
    }
}

void RegisterControllerConstantFieldRenames()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
}

#define TAVIX_INSTANTIATE_CONTROLLER_CONSTANT(Arg, Backend)                                                        \
    template void TransferControllerConstant(Backend& transfer, ControllerConstant*& constant, uint32_t& size, \
                                             memory::ChainedAllocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_CONTROLLER_CONSTANT, 0)
} // namespace gaitmor
