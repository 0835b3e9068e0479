/*
 * Draws mesh nodes and line nodes for the render loops by resolving a node index to the node's
 * extraData and turning that into one device call. Each path looks the node up with a bounds
 * check, returns quietly when its data is missing, and applies the node's own properties before
 * the draw that uses them. Meshes go out through DrawBuffers, while lines go through the dynamic
 * vertex buffer, where a batch becomes a single DrawChunk with many ranges. No state is kept here
 * between calls; what remains afterwards is what was set on the device.
 */
#include "Runtime/GfxDevice/Batching/RenderNodeDraw.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
constexpr int kMeshRendererType = 1;
constexpr int kFirstMeshBasedRendererType = 9;
// Sub-ranges of a batch stay on the stack below this many bytes, else they go to TempAlloc.
constexpr size_t kStackSubRangeBytes = 2003;

const RendererSnapshot* NodeAt(const RenderNodeDrawContext& context, uint32_t nodeIndex)
{
    return context.nodes != nullptr && nodeIndex < static_cast<uint32_t>(context.nodeCount) ? &context.nodes[nodeIndex] : nullptr;
}

// The renderer type in the node's flags is not checked here, so this is only for nodes whose
// extraData really is a DynamicChunkDrawData. MeshNodeGetRenderData, by contrast, tests the type
// before its cast.
const DynamicChunkDrawData* ChunkDataOf(const RendererSnapshot* node)
{
    return node != nullptr ? static_cast<const DynamicChunkDrawData*>(node->extraData) : nullptr;
}

void ApplyNodeProperties(GfxDevice& device, const RendererSnapshot& node)
{
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(node.customProperties);
}

// The start is a byte offset, not a vertex index, while the length is counted in vertices of
// kLineVertexStride bytes.
DynamicVBOChunkRange SubRangeOf(const DynamicChunkDrawData& data)
{
    return DynamicVBOChunkRange{kLineVertexStride, data.firstVertexByte, data.vertexCount, 0, 0};
}

void DrawLineChunk(GfxDevice& device, const DynamicChunkDrawData& data, const ShaderPassDrawInfo& pass,
                   const DynamicVBOChunkRange* ranges, int rangeCount)
{
    MeshVertexFormat* format = GetLineVertexFormat().format;
    if (format == nullptr)
        return;
    device.GetDynamicVBO().DrawChunk(data.chunk, pass.channels, format->GetAvailableChannels(),
                                     format->GetVertexDeclaration(pass.channels.channelMask, nullptr), ranges, rangeCount);
}
} // namespace

const MeshRenderData* MeshNodeGetRenderData(const RendererSnapshot& node)
{
    const int type = node.flags & kRendererTypeMask;
    // Type 1 and types from 9 up pass. Types 0 and 2 to 8 are turned away before the cast below,
    // which is valid only for a MeshRenderData.
    if (type != kMeshRendererType && type < kFirstMeshBasedRendererType)
        return nullptr;
    const MeshRenderData* data = static_cast<const MeshRenderData*>(node.extraData);
    return data != nullptr && data->sharedData != nullptr ? data : nullptr;
}

const SharedMeshData* MeshNodeGetSharedData(const RenderNodeDrawContext& context, uint32_t nodeIndex)
{
    const RendererSnapshot* node = NodeAt(context, nodeIndex);
    const MeshRenderData* data = node != nullptr ? MeshNodeGetRenderData(*node) : nullptr;
    return data != nullptr ? data->sharedData : nullptr;
}

// Subset 2 of a node whose static batch starts at submesh 10 draws submesh 12. With a subMeshCount
// of 0 firstSubMesh is ignored, and the same call draws submesh 2.
void MeshNodeDraw(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset)
{
    const RendererSnapshot* node = NodeAt(context, nodeIndex);
    const MeshRenderData* data = node != nullptr ? MeshNodeGetRenderData(*node) : nullptr;
    if (data == nullptr)
        return;
    // A statically batched node draws its submeshes of the combined mesh.
    const int subMesh = subset + (node->staticBatchInfo.subMeshCount != 0 ? node->staticBatchInfo.firstSubMesh : 0);
    MeshBuffers setup;
    DrawBuffersRange range{};
    // This test comes before the node's properties are applied, so a mesh without a range does not
    // leave its properties behind on the device.
    if (!MeshRenderData::GetDrawRange(*data, pass.channels.channelMask, subMesh, setup, range, false))
        return;
    GfxDevice& device = GetGfxDevice();
    ApplyNodeProperties(device, *node);
    device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, &range, 1, setup.vertexDeclaration, pass.channels);
}

void LineNodeDraw(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int)
{
    const RendererSnapshot* node = NodeAt(context, nodeIndex);
    const DynamicChunkDrawData* data = ChunkDataOf(node);
    if (data == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Replaces the world matrix left by an earlier draw, which would otherwise move the line
    // vertices.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    ApplyNodeProperties(device, *node);
    const DynamicVBOChunkRange range = SubRangeOf(*data);
    DrawLineChunk(device, *data, pass, &range, 1);
}

// Only the first node's chunk is passed to the draw, so the ranges of all listed nodes must lie in
// that same chunk. If the first node has no data nothing is drawn, even when later ones have some.
void LineNodeDrawBatch(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                       const ShaderPassDrawInfo& pass)
{
    if (entries == nullptr || count <= 0)
        return;
    const DynamicChunkDrawData* first = ChunkDataOf(NodeAt(context, entries[0].nodeIndex));
    if (first == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);

    const size_t bytes = sizeof(DynamicVBOChunkRange) * static_cast<size_t>(count);
    // The extra element covers the rounding down of the division: a count whose bytes stay below
    // the limit always fits. If a range took 20 bytes, 100 nodes would need 2000 bytes and use
    // this array of 101, while 101 nodes would need 2020 and be allocated.
    DynamicVBOChunkRange onStack[kStackSubRangeBytes / sizeof(DynamicVBOChunkRange) + 1];
    DynamicVBOChunkRange* ranges = bytes < kStackSubRangeBytes
                                       ? onStack
                                       : static_cast<DynamicVBOChunkRange*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    int rangeCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const RendererSnapshot* node = NodeAt(context, entries[i].nodeIndex);
        const DynamicChunkDrawData* data = ChunkDataOf(node);
        // Nodes without data leave no gap, because rangeCount advances only for ranges written.
        // The first node passed this test above, so at least one range reaches the draw.
        if (data == nullptr)
            continue;
        ApplyNodeProperties(device, *node);
        ranges[rangeCount++] = SubRangeOf(*data);
    }
    DrawLineChunk(device, *first, pass, ranges, rangeCount);
    // DrawLineChunk may return without drawing, but control still comes through here, so the
    // temporary block is released either way.
    if (ranges != onStack)
        TAVIX_FREE(MemoryLabel::TempAlloc, ranges);
}
