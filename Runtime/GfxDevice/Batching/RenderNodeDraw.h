#pragma once

// The draw callbacks mesh, line and trail render nodes register with the render loops
// (RendererSnapshot::singleDrawCallback / batchDrawCallback). Each draws with the pass already set
// and applies the node's own property sheet when it has one. Render-loop thread.
#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"

class SharedMeshData;
struct MeshRenderData;

// A mesh node's references (extraData of a mesh-based renderer's node), null for any other node or a
// node without mesh data.
const MeshRenderData* MeshNodeGetRenderData(const RendererSnapshot& node);
// The mesh node's shared mesh data; null when nodeIndex is outside the array or the node has none.
const SharedMeshData* MeshNodeGetSharedData(const RenderNodeDrawContext& context, uint32_t nodeIndex);
// The node mesh's buffer set and the subset's range (clamped to the last submesh), then one
// DrawBuffers at the device's current world matrix. Nothing when the mesh cannot be prepared.
void MeshNodeDraw(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset);
// The node's part of its dynamic chunk (extraData: DynamicChunkDrawData) in line vertices, at the
// identity world matrix. Nothing for a node without render data.
void LineNodeDraw(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset);
// One DrawChunk of the first listed node's chunk with one sub-range per listed node, in list order.
void LineNodeDrawBatch(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                       const ShaderPassDrawInfo& pass);
