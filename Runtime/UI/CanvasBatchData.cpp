#include "Runtime/UI/CanvasBatchData.h"

#include <algorithm>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

void ReleaseBuffer(SharedGfxBuffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}
} // namespace

CanvasBatchData::CanvasBatchData()
    : m_UsedDrawEntryCount(0)
    , m_BoundsMin(kInfinity, kInfinity, kInfinity)
    , m_BoundsMax(-kInfinity, -kInfinity, -kInfinity)
    , m_VertexBuffer(nullptr)
    , m_IndexBuffer(nullptr)
    , m_VertexStride(0)
    , m_VertexDeclaration(nullptr)
    , m_GeometryFence(0)
{
}

CanvasBatchData::~CanvasBatchData()
{
    // The canvas releases before it goes; this catches batch data dropped without that.
    if (m_UsedDrawEntryCount != 0 || !m_SheetPool.empty() || m_VertexBuffer != nullptr || m_IndexBuffer != nullptr)
        ReleaseResources();
}

void CanvasBatchData::ReleaseResources()
{
    // 1. The device finishes the geometry job that writes the two buffers.
    if (IsGfxDevicePresent())
        GetGfxDevice().EndGeometryJob(m_GeometryFence);

    // 2. The references of the draw entries in use, then the pool's own. The entries' references
    //    would otherwise be lost with the array: the next build only releases entries still in use.
    const size_t usedEntries = std::min(static_cast<size_t>(std::max(m_UsedDrawEntryCount, 0)), m_DrawEntries.size());
    for (size_t i = 0; i < usedEntries; ++i)
    {
        CanvasDrawEntry& entry = m_DrawEntries[i];
        if (entry.sheet != nullptr)
            entry.sheet->Release();
        entry.sheet = nullptr;
    }
    for (ShaderPropertySheet* sheet : m_SheetPool)
    {
        if (sheet != nullptr)
            sheet->Release();
    }

    // 3. The shared buffers, vertex before index.
    ReleaseBuffer(m_VertexBuffer);
    ReleaseBuffer(m_IndexBuffer);

    // 4. The arrays and their storage.
    m_Batches.clear_dealloc();
    m_DrawEntries.clear_dealloc();
    m_SheetPool.clear_dealloc();

    // 5. The next build makes the declaration and a fence anew.
    m_UsedDrawEntryCount = 0;
    m_VertexDeclaration = nullptr;
    m_GeometryFence = 0;
}
