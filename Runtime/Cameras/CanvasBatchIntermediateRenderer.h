#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Cameras/IntermediateRenderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/Meshes/ListenerList.h"

class Camera;
class RenderNodeQueue;
class ShaderPropertySheet;
class SharedGfxBuffer;
class VertexDeclaration;
struct RenderNodeCullEntry;
struct RenderNodeDrawContext;
struct RendererSnapshot;
struct ShaderPassDrawInfo;

// One draw of a canvas batch: its range of the canvas's shared buffers and its per-draw properties
// (one reference held, or null).
struct CanvasSubBatch
{
    DrawBuffersRange range;
    ShaderPropertySheet* properties;
};

// What a canvas batch leaves in its snapshot for the frame, in the frame's paged buffer: references
// of its own on both buffers and on every sub-batch sheet, so the snapshot outlives the renderer.
struct CanvasBatchDrawData
{
    SharedGfxBuffer* vertexBuffer;
    SharedGfxBuffer* indexBuffer;
    uint32_t vertexStride;
    VertexDeclaration* vertexDeclaration;
    uint32_t subBatchCount;
    CanvasSubBatch* subBatches;
};

// One batch of a UI canvas for one camera (or none): draws its sub-batches from the canvas's shared
// vertex and index buffers with the material the render loop applied. It hears, as a user of the
// canvas's asset-user list, when the canvas releases its geometry, and then draws nothing. Blocks
// come from the "CanvasBatchIntermediateRenderer" pool. Main thread, but for the node callbacks.
class CanvasBatchIntermediateRenderer final : public IntermediateRenderer, public IListener
{
public:
    // Makes the renderer (null, with the pool's message, when the pool cannot serve it) and adds it to
    // the camera's intermediate list, or to the renderer scene's without a camera. canvasUsers is the
    // canvas's asset-user list (may be null). One reference is taken on each buffer.
    static CanvasBatchIntermediateRenderer* Create(ListenerList* canvasUsers, SharedGfxBuffer* vertexBuffer,
                                                   VertexDeclaration* vertexDeclaration, uint32_t vertexStride,
                                                   SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t canvasSortIndex,
                                                   const AABB& localBounds, int32_t materialInstanceID, int layer, int castShadows,
                                                   bool receiveShadows, Camera* camera);
    // Appends one draw, taking a reference on properties (which must not be null).
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);

    // No node for a batch without sub-batches (or whose data was released).
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;
    // Drops the buffers and sheets early; the renderer stays in its list and draws nothing.
    void ReleaseBatchData();

    static void DrawNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset);
    static void CleanupNode(RendererSnapshot& node);

    // Returns the block to the pool.
    static void operator delete(void* block);

    size_t GetSubBatchCount() const { return m_SubBatches.size(); }
    uint16_t GetCanvasSortIndex() const { return m_CanvasSortIndex; }
    bool IsLinkedToCanvas() const { return m_CanvasNode.IsLinked(); }

private:
    CanvasBatchIntermediateRenderer();
    ~CanvasBatchIntermediateRenderer() override;

    // Notification 0 (the canvas releases its geometry) releases the batch data; 1 is ignored.
    void OnObjectDeleted() override { ReleaseBatchData(); }
    void OnObjectChanged() override {}

    ListenerNode m_CanvasNode;
    SharedGfxBuffer* m_VertexBuffer = nullptr;
    SharedGfxBuffer* m_IndexBuffer = nullptr;
    uint32_t m_VertexStride = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr; // owned by the device
    uint16_t m_CanvasSortIndex = 0;
    dynamic_array<CanvasSubBatch> m_SubBatches;
};
