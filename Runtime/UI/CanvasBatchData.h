#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"

class ShaderPropertySheet;
class SharedGfxBuffer;
class VertexDeclaration;

// One run of canvas elements that share a key: a nested canvas drawn at this point, or a material
// and the draw entries that use it.
struct CanvasBatch
{
    int32_t childCanvasMarker; // 1: the next nested canvas of the canvas's child list
    int32_t materialInstanceID;
    int32_t firstSubBatch;
    int32_t subBatchCount;
};

// One draw of the canvas's shared buffers, with its property sheet (one reference held).
struct CanvasDrawEntry
{
    ShaderPropertySheet* sheet;
    DrawBuffersRange range;
};

// The batches a canvas built last, with the shared buffers and the device state behind them. Main
// thread; readers wait for m_JobTicket first. Releases what it holds when destroyed.
struct CanvasBatchData
{
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    // Empties the batch data so that the next build starts from nothing: ends the pending geometry
    // job on the current device, releases the sheets of the draw entries in use and then the pool's
    // (label Shader), the vertex and index buffers (label Geometry), frees the three arrays, and zeroes
    // the entries in use, the vertex declaration, the fence and both buffers. The bounds, the vertex
    // stride and the job ticket stay. The caller has waited for m_JobTicket.
    void ReleaseResources();

    dynamic_array<CanvasBatch> m_Batches;
    dynamic_array<CanvasDrawEntry> m_DrawEntries; // never shrunk by a build; the first m_UsedDrawEntryCount are valid
    dynamic_array<ShaderPropertySheet*> m_SheetPool; // one reference held on each
    int32_t m_UsedDrawEntryCount;
    Vector3f m_BoundsMin; // empty: +infinity
    Vector3f m_BoundsMax; // empty: -infinity
    SharedGfxBuffer* m_VertexBuffer;
    SharedGfxBuffer* m_IndexBuffer;
    uint64_t m_VertexStride;
    VertexDeclaration* m_VertexDeclaration; // owned by the device
    JobTicket m_JobTicket;
    uint32_t m_GeometryFence;
};
