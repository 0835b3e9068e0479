#pragma once

#include <cstdint>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GI/LightProbeContext.h"

class BaseRenderer;
class PagedLinearBuffer;
class ShaderPropertySheet;
class SharedMaterialData;
struct RendererSnapshot;
class ShaderPassParamSummary;

// One material of a render node: the shared data it holds one reference on, and the custom render
// queue (-1 for the default material that stands in for a missing one).
struct RendererSnapshotMaterial
{
    SharedMaterialData* sharedMaterialData;
    int32_t customRenderQueue;
};

using RendererSnapshotCleanup = void (*)(RendererSnapshot& node);

// One node of a run the render loops hand to a draw function: the node and its sub-mesh.
struct RenderNodeEntry
{
    uint32_t nodeIndex;
    uint32_t subsetIndex;
};

// What the loop knows of the pass it applied: the channels its programs read and, for a pass drawn
// instanced, its per-instance summary (null otherwise).
struct ShaderPassDrawInfo
{
    ChannelAssigns channels;
    const ShaderPassParamSummary* instancing = nullptr;
};

// The loop's side of a draw: the frame's node array and whether the loop batches dynamically.
struct RenderNodeDrawContext
{
    const RendererSnapshot* nodes;
    int32_t nodeCount;
    bool dynamicBatching;
};

using RenderNodeSingleDraw = void (*)(const RenderNodeDrawContext& context, uint32_t nodeIndex,
                                      const ShaderPassDrawInfo& pass, int subset);
// The single draw with the node's extra data as the last argument, for passes that ask for it (a
// renderer's last-frame positions, say).
using RenderNodeExtraDataDraw = void (*)(const RenderNodeDrawContext& context, uint32_t nodeIndex,
                                         const ShaderPassDrawInfo& pass, int subset, void* extraData);
using RenderNodeBatchDraw = void (*)(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count,
                                     const ShaderPassDrawInfo& pass);

// Bits of RendererSnapshot::batchFlags.
enum RenderNodeBatchFlags : uint32_t
{
    kRenderNodeCanShareRun = 1,  // may share a run with other nodes
    kRenderNodeCanInstance = 2,  // may be drawn instanced
    kRenderNodeNoBatching = 4,   // never merged into a static or dynamic batch
};

// A visible renderer as the render jobs read it: a self-contained copy taken when the frame's render
// node queue is built. Holds one reference on its custom property sheet and one on the shared data of
// each of its materials; the queue releases them when it is destroyed.
struct RendererSnapshot
{
    Matrix4x4f worldMatrix;
    Matrix4x4f previousWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
    StaticBatchInfo staticBatchInfo;
    uint16_t sortingLayer;
    uint16_t sortingOrder;
    ShaderPropertySheet* customProperties;
    Vector4f lightmapST;
    Vector4f dynamicLightmapST;
    uint16_t lightmapIndex;
    uint16_t dynamicLightmapIndex;
    int32_t probeIndex;
    uint16_t flags;
    uint8_t lightProbeUsage;
    uint32_t nodeKind; // 0 material node, 1 callback node
    uint32_t layer;
    int32_t materialCount;
    uint32_t meshID;
    float lodFade;
    float sortingFudge;
    uint32_t customPropertiesHash;
    uint32_t instancedPropertiesLayoutID;
    int16_t lightProbeProxyVolumeIndex;
    uint16_t canvasOrder;
    int16_t probeAnchorIndices[2];
    AABB probeBounds;
    LightProbeInterpolation lightProbeInterpolation;
    RendererSnapshotMaterial* materials;
    void* extraData;
    RenderNodeSingleDraw singleDrawCallback;
    RenderNodeExtraDataDraw drawWithExtraDataCallback;
    RenderNodeBatchDraw batchDrawCallback;
    // A node that owns something beyond its sheet and materials stores its clean-up here.
    RendererSnapshotCleanup rendererSpecificCleanup;
    uint32_t batchFlags;
    int32_t rendererInstanceID;
    BaseRenderer* renderer;

    // Clears the per-frame marks (flag bits 14-15) and the light-probe usage, and sets the proxy
    // index and the first anchor index to -1: for renderers that fill their nodes their own way.
    static void ResetLightProbeMarks(RendererSnapshot& node);
};

// What a renderer needs to write its node: the node index in the queue's array, its LOD fade and the
// frame's paged buffer for material arrays.
struct RenderNodeCullEntry
{
    BaseRenderer* renderer;
    float lodFade;
    uint32_t nodeIndex;
    PagedLinearBuffer* pagedBuffer;
};
