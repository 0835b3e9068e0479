/*
 * Describes how an animation layer is stored, with one template body shared by all the transfer
 * backends instantiated at the end. The BlobRecord specialisations describe the two small records
 * for the blob helpers, and TransferLayerConstant passes the layer's fields to the backend one
 * after another. The order and the name strings of those calls are the stored layout, so neither
 * can change without affecting existing data.
 */
#include "Runtime/Animation/gaitmor/LayerConstant.h"

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
// The specialisations must stand before the function that uses them. kStoredBytes gives the size
// of what Fields transfers, so the two have to change together.
template <>
struct BlobRecord<SkeletonMaskElement>
{
    static constexpr const char* kType = "SkeletonMaskElement";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 8;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, SkeletonMaskElement& value)
    {
        transfer.Transfer(value.m_PathHash, "m_PathHash");
        transfer.Transfer(value.m_Weight, "m_Weight");
    }
};

template <>
struct BlobRecord<HumanPoseMask>
{
    static constexpr const char* kType = "HumanPoseMask";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    // Three 32-bit words, 3 x 4 = 12 bytes.
    static constexpr size_t kStoredBytes = 12;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, HumanPoseMask& value)
    {
        transfer.Transfer(value.word0, "word0");
        transfer.Transfer(value.word1, "word1");
        transfer.Transfer(value.word2, "word2");
    }
};

template <class TransferFunction>
void TransferLayerConstant(TransferFunction& transfer, LayerConstant& layer, memory::Allocator* allocator)
{
    transfer.Transfer(layer.m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(layer.m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    TransferBlobValue(transfer, layer.m_BodyMask, "m_BodyMask");
    // The allocator goes to both the pointer and the array inside it; no other field here takes
    // it.
    TransferOffsetPtr(transfer, layer.m_SkeletonMask, "m_SkeletonMask", "SkeletonMask", allocator,
                      [&](auto& t, SkeletonMask& mask) { TransferBlobArray(t, mask.m_Data, "m_Data", allocator); });
    transfer.Transfer(layer.m_Binding, "m_Binding");
    // Stored under this literal name since the mode was an enumeration cast to int.
    transfer.Transfer(layer.m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(layer.m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(layer.m_IKPass, "m_IKPass");
    transfer.Transfer(layer.m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    // Comes after the last field, so it pads the end of the whole layer.
    TransferAlign(transfer);
}

// The template is defined in a .cpp, so a backend that is not instantiated here fails at link
// time. Arg is unused.
#define TAVIX_INSTANTIATE_LAYER_CONSTANT(Arg, Backend) \
    template void TransferLayerConstant(Backend& transfer, LayerConstant& layer, memory::Allocator* allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_LAYER_CONSTANT, 0)
} // namespace gaitmor
