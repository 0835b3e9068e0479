/*
 * Moves a blend tree through any of the serialization backends and frees trees that were built
 * record by record. One templated function describes a node's fields for reading and writing
 * alike, so both directions keep the same order and names. Nested data hangs on offset pointers
 * and blob arrays, filled through the allocator that is handed down to every level. The destroy
 * functions take the same structure apart from the innermost arrays outwards.
 */
#include "Runtime/Animation/gaitmor/BlendTreeConstant.h"

#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

namespace gaitmor
{
namespace
{
// Before the 1D data had a record of its own, a node stored its thresholds itself.
constexpr int kLastVersionWithNodeThresholds = 1;
// Least stored bytes of one node: codes, five empty arrays and three data records, the tail.
constexpr size_t kStoredNodeBytes = 12 + 4 + 4 + 5 * 4 + 4 + 4 + 16;

// Any change to the fields or their order here changes the stored form, so it has to go along with
// kVersion and with kStoredNodeBytes, the least size given for one node.
template <class TransferFunction>
void TransferNodeFields(TransferFunction& transfer, BlendTreeNodeConstant& node, memory::Allocator* allocator)
{
    // The version goes first, because the end of this function asks which version the data was
    // stored with.
    TransferClassVersion(transfer, BlendTreeNodeConstant::kVersion);
    transfer.Transfer(node.m_BlendType, "m_BlendType");
    transfer.Transfer(node.m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(node.m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(transfer, node.m_ChildIndices, "m_ChildIndices", allocator);
    TransferOffsetPtr(transfer, node.m_Blend1dData, "m_Blend1dData", "Blend1dDataConstant", allocator,
                      [&](auto& t, Blend1dDataConstant& data) {
                          TransferBlobArray(t, data.m_ChildThresholdArray, "m_ChildThresholdArray", allocator);
                      });
    TransferOffsetPtr(transfer, node.m_Blend2dData, "m_Blend2dData", "Blend2dDataConstant", allocator, [&](auto& t, Blend2dDataConstant& data) {
        TransferBlobArray(t, data.m_ChildPositionArray, "m_ChildPositionArray", allocator);
        TransferBlobArray(t, data.m_ChildMagnitudeArray, "m_ChildMagnitudeArray", allocator);
        TransferBlobArray(t, data.m_ChildPairVectorArray, "m_ChildPairVectorArray", allocator);
        TransferBlobArray(t, data.m_ChildPairAvgMagInvArray, "m_ChildPairAvgMagInvArray", allocator);
        // The lists lie in the array themselves, not behind pointers, yet each owns an array,
        // which the inner function transfers per list.
        TransferInlineRecordArray(t, data.m_ChildNeighborListArray, "m_ChildNeighborListArray", "MotionNeighborList", 4, allocator,
                                  [&](auto& inner, MotionNeighborList& list) {
                                      TransferBlobArray(inner, list.m_NeighborArray, "m_NeighborArray", allocator);
                                  });
    });
    TransferOffsetPtr(transfer, node.m_BlendDirectData, "m_BlendDirectData", "BlendDirectDataConstant", allocator,
                      [&](auto& t, BlendDirectDataConstant& data) {
                          TransferBlobArray(t, data.m_ChildBlendEventIDArray, "m_ChildBlendEventIDArray", allocator);
                          t.Transfer(data.m_NormalizedBlendValues, "m_NormalizedBlendValues");
                          // The flag before this takes a single byte, so the stream is aligned
                          // again before the next field.
                          TransferAlign(t);
                      });
    transfer.Transfer(node.m_ClipID, "m_ClipID");
    transfer.Transfer(node.m_Duration, "m_Duration");
    transfer.Transfer(node.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(node.m_Mirror, "m_Mirror");
    TransferAlign(transfer);
    // Only this backend converts older data. For the others the block is discarded at compile
    // time, so they need no StoredVersionEquals.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // In version 1 the thresholds belong to the node, so they are read by the same name at
        // node level and placed in the 1D record, where the evaluation looks for them.
        if (transfer.StoredVersionEquals(kLastVersionWithNodeThresholds))
        {
            Blend1dDataConstant* data = node.m_Blend1dData.Get();
            // The pointer may still be null after the transfer above, so a record is made for the
            // thresholds. This dereferences the allocator, so reading version 1 data needs one. If
            // no record can be made, the thresholds are left out.
            if (data == nullptr)
            {
                data = CreateBlobTarget<Blend1dDataConstant>(*allocator);
                node.m_Blend1dData.Set(data);
            }
            if (data != nullptr)
                TransferBlobArray(transfer, data->m_ChildThresholdArray, "m_ChildThresholdArray", allocator);
        }
    }
}
} // namespace

template <class TransferFunction>
void TransferBlendTreeConstant(TransferFunction& transfer, BlendTreeConstant& tree, memory::Allocator* allocator)
{
    // kStoredNodeBytes comes to 12 + 4 + 4 + 20 + 4 + 4 + 16 = 64 bytes for a node with empty
    // arrays. The 16 at the end are clip, duration, cycle offset and the mirror flag with its
    // padding.
    TransferBlobRecordArray(transfer, tree.m_NodeArray, "m_NodeArray", "BlendTreeNodeConstant", kStoredNodeBytes, allocator,
                            [&](auto& t, BlendTreeNodeConstant& node) { TransferNodeFields(t, node, allocator); });
}

// The arrays go before the records that point at them, since afterwards their addresses could no
// longer be read. Each record and array must have been allocated singly from this allocator.
void DestroyBlendTreeNodeConstant(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    FreeBlobArray(node->m_ChildIndices, allocator);
    if (Blend1dDataConstant* data = node->m_Blend1dData.Get())
        FreeBlobArray(data->m_ChildThresholdArray, allocator);
    if (BlendDirectDataConstant* data = node->m_BlendDirectData.Get())
        FreeBlobArray(data->m_ChildBlendEventIDArray, allocator);
    if (Blend2dDataConstant* data = node->m_Blend2dData.Get())
    {
        FreeBlobArray(data->m_ChildPositionArray, allocator);
        FreeBlobArray(data->m_ChildMagnitudeArray, allocator);
        FreeBlobArray(data->m_ChildPairVectorArray, allocator);
        FreeBlobArray(data->m_ChildPairAvgMagInvArray, allocator);
        // Every list's own array is freed while the array of lists still exists.
        for (MotionNeighborList& list : data->m_ChildNeighborListArray)
            FreeBlobArray(list.m_NeighborArray, allocator);
        FreeBlobArray(data->m_ChildNeighborListArray, allocator);
    }
    FreeBlobRecord(node->m_Blend1dData, allocator);
    FreeBlobRecord(node->m_BlendDirectData, allocator);
    FreeBlobRecord(node->m_Blend2dData, allocator);
    allocator.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    // Each slot must own its node: a node listed twice would be freed twice. The slot is cleared
    // right after, so it never points at a freed node.
    for (OffsetPtr<BlendTreeNodeConstant>& slot : tree->m_NodeArray)
    {
        DestroyBlendTreeNodeConstant(slot.Get(), allocator);
        slot.Reset();
    }
    FreeBlobArray(tree->m_NodeArray, allocator);
    allocator.Deallocate(tree);
}

// The template's body is visible only here, so each backend is instantiated explicitly for callers
// elsewhere to link against.
#define TAVIX_INSTANTIATE_BLEND_TREE(Arg, Backend) \
    template void TransferBlendTreeConstant(Backend& transfer, BlendTreeConstant& tree, memory::Allocator* allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_BLEND_TREE, 0)
} // namespace gaitmor
