/*
 * Connects a particle renderer to the render queue and draws its prepared geometry.
 * AddAsRenderNode copies the prepared record into per-frame memory, hangs it on the node and picks
 * the draw callbacks. A callback finds the record again through the node's extraData and draws the
 * batch's trails first, then its particles. Quads go out as one draw of many ranges under an
 * identity matrix, while mesh particles need a matrix per node and a draw per piece. The dynamic
 * chunks must be filled before the callbacks run.
 */
#include "Runtime/Particles/ParticleRenderNode.h"

#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Particles/ParticleDrawRanges.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr int kParticleSubset = 0;
constexpr int kTrailSubset = 1;
constexpr uint32_t kBatchKeyMaskBits = 0xFFFFu;
constexpr uint32_t kMeshIndexBytes = 2;

// For a bad index `node` is left untouched, so callers test the returned data before they use the
// node. The result is also null when the node carries no extraData.
const ParticleRenderData* RenderDataAt(const RenderNodeDrawContext& context, uint32_t nodeIndex, const RendererSnapshot** node)
{
    if (context.nodes == nullptr || nodeIndex >= static_cast<uint32_t>(context.nodeCount))
        return nullptr;
    *node = &context.nodes[nodeIndex];
    return static_cast<const ParticleRenderData*>((*node)->extraData);
}

void ApplyNodeProperties(GfxDevice& device, const RendererSnapshot& node)
{
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(node.customProperties);
}

void DrawRanges(GfxDevice& device, const DynamicVBOChunkHandle& chunk, MeshVertexFormat* format, const ShaderPassDrawInfo& pass,
                const dynamic_array<DynamicVBOChunkRange>& ranges)
{
    if (ranges.empty() || format == nullptr)
        return;
    device.GetDynamicVBO().DrawChunk(chunk, pass.channels, format->GetAvailableChannels(),
                                     format->GetVertexDeclaration(pass.channels.channelMask, nullptr), ranges.data(),
                                     static_cast<int>(ranges.size()));
}

// The first step of both batched draws: every trail entry of the batch in one draw. Answers the
// range array for the particle draws that follow.
dynamic_array<DynamicVBOChunkRange> DrawTrails(GfxDevice& device, const RenderNodeDrawContext& context, const RenderNodeEntry* entries,
                                               int count, const ShaderPassDrawInfo& pass)
{
    dynamic_array<DynamicVBOChunkRange> ranges(MemoryLabel::TempAlloc);
    ranges.reserve(2 * static_cast<size_t>(count));
    const DynamicVBOChunkHandle* chunk = nullptr;
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].subsetIndex != kTrailSubset)
            continue;
        const RendererSnapshot* node = nullptr;
        const ParticleRenderData* data = RenderDataAt(context, entries[i].nodeIndex, &node);
        if (data == nullptr || data->particleCount == 0 || data->trailVertexCount == 0)
            continue;
        // The first trail that passes the checks supplies the chunk for all the ranges, so the
        // trails of one batch must share a chunk.
        if (chunk == nullptr)
            chunk = &data->trailChunk;
        ApplyNodeProperties(device, *node);
        // Trails are drawn without indices, so the index offset and index count are zero.
        ranges.push_back(DynamicVBOChunkRange{kLineVertexStride, static_cast<uint32_t>(data->trailVertexByteOffset),
                                              static_cast<uint32_t>(data->trailVertexCount), 0, 0});
    }
    if (chunk != nullptr)
        DrawRanges(device, *chunk, GetLineVertexFormat().format, pass, ranges);
    return ranges;
}
} // namespace

// A quad key holds the low 16 bits of the stream mask in its upper half and 1 in its lower half:
// mask 0x3 gives 0x30001. Higher mask bits do not affect the key.
uint32_t ParticleBatchKey(int geometryMode, int streamMask)
{
    if (geometryMode == kParticleGeometryMeshInstances)
        return kParticleMeshBatchKey;
    return 1u + ((static_cast<uint32_t>(streamMask) & kBatchKeyMaskBits) << kParticleBatchKeyMaskShift);
}

void DrawParticleQuadNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset)
{
    const RenderNodeEntry entry{nodeIndex, static_cast<uint32_t>(subset)};
    DrawParticleQuadNodes(context, &entry, 1, pass);
}

void DrawParticleQuadNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass)
{
    if (entries == nullptr || count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    dynamic_array<DynamicVBOChunkRange> ranges = DrawTrails(device, context, entries, count, pass);

    // The array still holds the trail ranges; left in, they would be drawn a second time, with the
    // quad vertex format.
    ranges.clear();
    // Quad vertices are already in world space, so no node needs its own matrix and one draw can
    // cover them all.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    const ParticleRenderData* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        if (entries[i].subsetIndex != kParticleSubset)
            continue;
        const RendererSnapshot* node = nullptr;
        const ParticleRenderData* data = RenderDataAt(context, entries[i].nodeIndex, &node);
        if (data == nullptr || data->geometryMode == kParticleGeometryNone || data->particleCount <= 0)
            continue;
        // Every quad node of a camera pass shares one chunk.
        if (first == nullptr)
            first = data;
        ApplyNodeProperties(device, *node);
        AppendParticleQuadDrawRanges(ranges, static_cast<uint32_t>(data->vertexStride), static_cast<uint32_t>(data->vertexByteOffset),
                                     static_cast<uint32_t>(data->particleCount));
    }
    // The first node's chunk and vertex format serve every range, which fits a batch key that
    // separates quad nodes by stream mask.
    if (first != nullptr)
        DrawRanges(device, first->geometryChunk, first->vertexFormat, pass, ranges);
}

void DrawParticleMeshNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset)
{
    const RenderNodeEntry entry{nodeIndex, static_cast<uint32_t>(subset)};
    DrawParticleMeshNodes(context, &entry, 1, pass);
}

void DrawParticleMeshNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass)
{
    if (entries == nullptr || count <= 0)
        return;
    GfxDevice& device = GetGfxDevice();
    dynamic_array<DynamicVBOChunkRange> ranges = DrawTrails(device, context, entries, count, pass);

    for (int i = 0; i < count; ++i)
    {
        if (entries[i].subsetIndex != kParticleSubset)
            continue;
        const RendererSnapshot* node = nullptr;
        const ParticleRenderData* data = RenderDataAt(context, entries[i].nodeIndex, &node);
        if (data == nullptr || data->particleCount <= 0)
            continue;
        // Mesh vertices are still in simulation space, so each node replaces the identity matrix
        // set for the trails. The transform type tells the device when the triangles wind the
        // other way.
        device.SetWorldMatrixAndType(data->simulationToWorld, data->flipWinding ? kOddNegativeScaleTransform : kNoScaleTransform);
        ApplyNodeProperties(device, *node);
        const MeshParticleBatchInfo& batches = data->meshBatches;
        // Keeps the loop inside the fixed-size end arrays, whatever count was recorded.
        const int pieces = std::min<int>(batches.batchCount, kMaxMeshParticleBatches);
        // vertexEnd and indexEnd are running totals, so a piece is the span since the previous
        // end. With vertexEnd 60000 and 90000, the second piece starts at vertex 60000 and has
        // 30000 vertices. Giving each piece its own vertex offset keeps it within reach of 16-bit
        // indices.
        int32_t vertexStart = 0, indexStart = 0;
        for (int p = 0; p < pieces; ++p)
        {
            ranges.clear();
            ranges.push_back(DynamicVBOChunkRange{static_cast<uint32_t>(data->vertexStride),
                                                  static_cast<uint32_t>(data->vertexByteOffset + data->vertexStride * vertexStart),
                                                  static_cast<uint32_t>(batches.vertexEnd[p] - vertexStart),
                                                  static_cast<uint32_t>(data->indexByteOffset) + kMeshIndexBytes * static_cast<uint32_t>(indexStart),
                                                  static_cast<uint32_t>(batches.indexEnd[p] - indexStart)});
            DrawRanges(device, data->geometryChunk, data->vertexFormat, pass, ranges);
            vertexStart = batches.vertexEnd[p];
            indexStart = batches.indexEnd[p];
        }
    }
}

// Returns true on every path, even when no record could be allocated. The snapshot is filled
// first; the record and its callbacks are attached only once the record is complete.
bool ParticleSystemRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    FillRendererSnapshot(queue.GetNodes(), entry);
    RendererSnapshot& node = queue.GetNode(static_cast<int32_t>(entry.nodeIndex));
    node.sortingFudge = m_SortingFudge;
    ParticleRenderData* data = entry.pagedBuffer != nullptr
                                   ? static_cast<ParticleRenderData*>(entry.pagedBuffer->Allocate(sizeof(ParticleRenderData)))
                                   : nullptr;
    if (data == nullptr)
        return true; // the node keeps its materials for the queue to release; it draws nothing
    // Nothing here destroys this copy, so the record must not gain a member that owns a resource.
    new (data) ParticleRenderData(m_Prepared);
    data->geometryMode = m_RenderMode;
    // Without a current camera or an invertible view the field becomes identity, replacing
    // whatever a failed inversion left there.
    if (camera == nullptr || !InvertMatrixGaussJordan(camera->GetWorldToCameraMatrix(), data->cameraToWorld))
        data->cameraToWorld = Matrix4x4f::identity;
    node.extraData = data;
    const bool meshes = m_RenderMode == kParticleGeometryMeshInstances;
    // Render mode none also takes the quad callback, which skips the node's particles but still
    // draws its trails.
    node.singleDrawCallback = meshes ? &DrawParticleMeshNode : &DrawParticleQuadNode;
    node.batchDrawCallback = meshes ? &DrawParticleMeshNodes : &DrawParticleQuadNodes;
    node.batchFlags = ParticleBatchKey(m_RenderMode, m_VertexStreamMask);
    return true;
}
