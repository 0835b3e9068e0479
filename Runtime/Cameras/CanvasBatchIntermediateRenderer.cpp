/*
 * Turns one canvas batch into a renderer and then into a node for each frame that draws it. Create
 * builds the object in a pool block, links it to the canvas and hands it to one intermediate list;
 * AddSubBatch then supplies the draws. AddAsRenderNode copies the batch into paged memory,
 * DrawNode reads nothing but that copy, and CleanupNode ends its use. Reference counts tie these
 * steps together: what the renderer retains is released in ReleaseBatchData, what a node retains
 * in CleanupNode.
 */
#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"

#include <cstring>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"

namespace
{
void Retain(SharedGfxBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->Retain();
}

// Takes the pointer by reference so that it can be nulled, which makes a second release of the
// same field do nothing.
template <class T>
void ReleaseReference(T*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

void ReleaseSubBatchSheets(CanvasSubBatch* subBatches, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ReleaseReference(subBatches[i].properties);
}
} // namespace

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_SubBatches(MemoryLabel::DynamicArray)
{
    // The node must name its listener before Create links it, so that a notification can reach
    // this renderer.
    m_CanvasNode.listener = this;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseBatchData();
    ListenerList::Unlink(m_CanvasNode);
}

void CanvasBatchIntermediateRenderer::operator delete(void* block)
{
    // Without a pool there is nowhere to return the block to, and the call does nothing.
    if (BlockPool* pool = GetCanvasBatchIntermediateRendererPool())
        pool->Deallocate(block);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(ListenerList* canvasUsers, SharedGfxBuffer* vertexBuffer,
                                                                         VertexDeclaration* vertexDeclaration, uint32_t vertexStride,
                                                                         SharedGfxBuffer* indexBuffer, const Matrix4x4f& matrix,
                                                                         uint16_t canvasSortIndex, const AABB& localBounds,
                                                                         int32_t materialInstanceID, int layer, int castShadows,
                                                                         bool receiveShadows, Camera* camera)
{
    BlockPool* pool = GetCanvasBatchIntermediateRendererPool();
    if (pool == nullptr)
    {
        ErrorString("CanvasBatchIntermediateRenderer: the renderer pool does not exist");
        return nullptr;
    }
    void* block = pool->Allocate(sizeof(CanvasBatchIntermediateRenderer));
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    // Without a list the node stays unlinked, and the batch is not told when the canvas releases
    // its geometry.
    if (canvasUsers != nullptr)
        canvasUsers->PushBack(renderer->m_CanvasNode);
    renderer->m_CanvasSortIndex = canvasSortIndex;
    // These references belong to the renderer. They must be taken before the failure path below,
    // whose delete releases both members.
    Retain(vertexBuffer);
    Retain(indexBuffer);
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    renderer->m_VertexDeclaration = vertexDeclaration;
    renderer->m_VertexStride = vertexStride;
    renderer->Initialize(matrix, localBounds, materialInstanceID, layer, castShadows, receiveShadows);

    if (camera != nullptr)
        camera->GetIntermediateRenderers().Add(renderer);
    else if (RendererScene* scene = GetRendererScene())
        scene->GetIntermediateRenderers().Add(renderer);
    else
    {
        // Nothing would ever destroy it.
        ErrorString("CanvasBatchIntermediateRenderer: no camera and no renderer scene to hold the renderer");
        // The destructor drops both buffer references and unlinks the canvas node, and operator
        // delete returns the block, so a failed call leaves nothing behind.
        delete renderer;
        return nullptr;
    }
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties == nullptr)
    {
        ErrorString("CanvasBatchIntermediateRenderer::AddSubBatch: the sub-batch has no property sheet");
        return;
    }
    properties->Retain();
    m_SubBatches.push_back(CanvasSubBatch{range, properties});
}

void CanvasBatchIntermediateRenderer::ReleaseBatchData()
{
    ReleaseReference(m_VertexBuffer);
    ReleaseReference(m_IndexBuffer);
    // The array holds plain pointers, so the sheets must be released before it is emptied.
    ReleaseSubBatchSheets(m_SubBatches.data(), m_SubBatches.size());
    m_SubBatches.clear_dealloc();
}

bool CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    if (m_SubBatches.empty() || entry.pagedBuffer == nullptr)
        return false;
    const size_t count = m_SubBatches.size();
    // Both allocations come before the first Retain, so a failure can return with no references to
    // undo.
    auto* data = static_cast<CanvasBatchDrawData*>(entry.pagedBuffer->Allocate(sizeof(CanvasBatchDrawData)));
    auto* copies = static_cast<CanvasSubBatch*>(entry.pagedBuffer->Allocate(sizeof(CanvasSubBatch) * count));
    if (data == nullptr || copies == nullptr)
        return false;
    FillRendererSnapshot(queue.GetNodes(), entry);
    RendererSnapshot& node = queue.GetNode(static_cast<int32_t>(entry.nodeIndex));

    Retain(m_VertexBuffer);
    Retain(m_IndexBuffer);
    // The byte copy duplicates the sheet pointers without counting them, so the loop below takes a
    // reference for each entry. A sheet used by two sub-batches gains two references here, and
    // CleanupNode gives back two.
    std::memcpy(static_cast<void*>(copies), m_SubBatches.data(), sizeof(CanvasSubBatch) * count);
    for (size_t i = 0; i < count; ++i)
    {
        if (copies[i].properties != nullptr)
            copies[i].properties->Retain();
    }
    *data = CanvasBatchDrawData{m_VertexBuffer, m_IndexBuffer, m_VertexStride, m_VertexDeclaration, uint32_t(count), copies};

    node.extraData = data;
    node.canvasOrder = m_CanvasSortIndex;
    node.singleDrawCallback = &DrawNode;
    // Balances the references taken above; a node without it would keep the buffers and sheets
    // alive.
    node.rendererSpecificCleanup = &CleanupNode;
    return true;
}

void CanvasBatchIntermediateRenderer::DrawNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass,
                                               int /*subset*/)
{
    const auto* data = static_cast<const CanvasBatchDrawData*>(context.nodes[nodeIndex].extraData);
    if (data == nullptr || data->vertexBuffer == nullptr || data->indexBuffer == nullptr || !IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream{data->vertexBuffer->buffer, data->vertexStride};
    // One call draws the whole batch, whatever the subset. Each range gets a DrawBuffers call of
    // its own because the properties can differ from one to the next.
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasSubBatch& subBatch = data->subBatches[i];
        if (subBatch.properties != nullptr)
            device.ApplyShaderProperties(*subBatch.properties);
        device.DrawBuffers(data->indexBuffer->buffer, &stream, 1, &subBatch.range, 1, data->vertexDeclaration, pass.channels);
    }
}

// Frees no memory, as the struct and its array lie in the paged buffer. The released fields become
// null, so a second call on the same node releases nothing.
void CanvasBatchIntermediateRenderer::CleanupNode(RendererSnapshot& node)
{
    auto* data = static_cast<CanvasBatchDrawData*>(node.extraData);
    if (data == nullptr)
        return;
    ReleaseReference(data->vertexBuffer);
    ReleaseReference(data->indexBuffer);
    ReleaseSubBatchSheets(data->subBatches, data->subBatchCount);
}
