#pragma once

// Drawing runs of mesh render nodes: each run is drawn instanced (InstancedDrawing.h), as static
// batches (nodes of one combined mesh merged into one DrawBuffers), as dynamic batches (small meshes
// transformed into one transient chunk by geometry jobs) or node by node. Render-loop thread (the one
// that owns the current device).
#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/VertexData.h"

class GfxDevice;
class SharedMeshData;
struct MeshBuffers;

// The limits the batching decisions rest on.
constexpr uint32_t kStaticBatchMaxIndices = 0xC000;
constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxVertexChannelProduct = 900;
constexpr uint32_t kDynamicBatchMaxMeshIndices = 32000;    // a mesh's count (+1 for strips) stays below
constexpr uint32_t kDynamicBatchMaxVertices = 0x10000;     // a batch's total stays below
constexpr uint32_t kDynamicBatchMaxIndices = 32000;        // a batch's total (+3 per strip) stays at or below
constexpr uint32_t kDynamicBatchJobMaxMeshes = 64;
constexpr uint32_t kDynamicBatchJobMinIndices = 4000;
constexpr uint32_t kDynamicBatchSetMaxJobs = 88;
constexpr uint32_t kDynamicBatchSetMaxIndices = 31999;

// The batch function of mesh renderers' nodes (RendererSnapshot::batchDrawCallback).
void DrawMeshRenderNodes(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                         const ShaderPassDrawInfo& pass);
// The single-draw function of mesh renderers' nodes (MeshNodeDraw of RenderNodeDraw.h).
void DrawMeshRenderNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass,
                        int subset);

// A mesh of vertexCount vertices can join a dynamic batch reading channelMask: at most 300 vertices,
// vertices x channels at most 900, vertex data on the CPU and a batchable layout.
bool IsDynamicBatchable(const SharedMeshData& mesh, uint32_t channelMask, int vertexCount);
// The pass's mask with the gaps among colour and texture coordinates (bits 2-6) filled.
uint32_t GetBatchingChannelMask(uint32_t passChannels);

// One merged DrawBuffers for nodes of one combined mesh: adjacent triangle or quad ranges become one.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& world, const SharedMeshData& mesh, const MeshBuffers& setup,
                     const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                     const ShaderPassDrawInfo& pass);
// The nodes transformed by geometry jobs into chunks of one single-stream layout and drawn. The
// caller made sure every node is dynamically batchable and that the nodes share topology, formats
// and channels.
void DrawDynamicBatchJobs(GfxDevice& device, const RenderNodeDrawContext& context, const RenderNodeEntry* entries,
                          int count, const ShaderPassDrawInfo& pass, uint32_t availableChannels,
                          const ChannelFormatDimension formats[kVertexChannelCount], GfxPrimitiveType topology);
