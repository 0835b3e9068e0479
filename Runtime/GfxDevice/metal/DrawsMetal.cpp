/*
 * Manages the engine's index and vertex buffers and encodes draws that use them. DrawBuffers feeds
 * vertex streams from those buffers; the null-geometry draws pass no streams, and their indirect
 * forms let the GPU read the counts from a compute buffer. Each draw calls PrepareDraw and gives
 * up if it fails; the encoder and pipeline key are read after that. Buffers reach the shader
 * stages through BindStageBuffer, which also records them in m_StageBuffers.
 */
#include <algorithm>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

// Geometry on the Metal device: the engine's buffers as layer buffers, vertex declarations, the
// draws with and without vertex buffers, and the one routine that binds a buffer to a shader stage.

namespace
{
// These numbers double as the first index into m_StageBuffers.
constexpr int kStageCompute = 0, kStageVertex = 1, kStageFragment = 2;
// The transient vertex store streams through buffers of at least these sizes.
constexpr int kDynamicVBOBufferMode = 2;
constexpr size_t kDynamicVBOVertexBytes = 4194304;
// At two bytes an index, this holds 32768 indices.
constexpr size_t kDynamicVBOIndexBytes = 65536;
constexpr uint64_t kIndexBytes = 2; // 16-bit indices

MTLPrimitiveType MetalPrimitive(uint32_t topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip: return MTLPrimitiveTypeTriangleStrip;
    case kPrimitiveLines: return MTLPrimitiveTypeLine;
    case kPrimitiveLineStrip: return MTLPrimitiveTypeLineStrip;
    case kPrimitivePoints: return MTLPrimitiveTypePoint;
    default: return MTLPrimitiveTypeTriangle; // triangles, and quads already split into triangles
    }
}

// The unchecked cast relies on buffers coming from CreateIndexBuffer or CreateVertexBuffer, which
// both build a BufferMetalImpl. Null stays null.
BufferMetalImpl* AsMetal(GfxBuffer* buffer)
{
    return static_cast<BufferMetalImpl*>(buffer);
}

// Looked up at each use instead of being kept, because an update can put a new MTLBuffer behind
// the same GfxBuffer. The result may be null even for a buffer that exists.
MTLBuffer* CurrentBufferOf(GfxBuffer* buffer)
{
    return buffer != nullptr ? AsMetal(buffer)->CurrentBuffer() : nullptr;
}
} // namespace

// --- Buffers ---

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    GfxBuffer* buffer = TAVIX_NEW(BufferMetalImpl, MemoryLabel::GfxDevice, *m_Device, kGfxBufferTargetIndex);
    // The counterpart of UnlinkBuffer in DeleteBuffer.
    LinkBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    GfxBuffer* buffer = TAVIX_NEW(BufferMetalImpl, MemoryLabel::GfxDevice, *m_Device, kGfxBufferTargetVertex);
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int)
{
    if (buffer == nullptr)
        return;
    // Update stands first in the condition, so it runs on every call; the flag merely limits the
    // message to the first failure.
    if (!AsMetal(buffer)->Update(usageMode, dataKind, size, data) && !m_LoggedBufferFailure)
    {
        m_LoggedBufferFailure = true;
        ConsolePrintf("Metal: Error creating a buffer of %zu bytes\n", size);
    }
}

// Returns null for a null buffer, so the caller has to test the pointer before writing. A write is
// closed with EndBufferWrite.
void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    return AsMetal(buffer)->BeginWrite(offset, size, MetalFrameNumber.load(), MetalCompletedFrameNumber.load());
}

// The size parameter has no name because the buffer is not told how much was written.
void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer != nullptr)
        AsMetal(buffer)->EndWrite();
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinked while the object still exists, then deleted through the concrete type it was
    // created with.
    UnlinkBuffer(buffer);
    BufferMetalImpl* metal = AsMetal(buffer);
    TAVIX_DELETE(metal, MemoryLabel::GfxDevice);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The label goes to the MTLBuffer of the moment and is not stored here: a call made before
    // there is one has no effect.
    if (MTLBuffer* current = CurrentBufferOf(buffer); current != nullptr && name != nullptr)
        current->setLabel(name);
}

NativeHandle GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return CurrentBufferOf(buffer);
}

NativeHandle GfxDeviceMetal::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return CurrentBufferOf(buffer);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    // The cache is made at the first request and answers later ones too.
    if (m_VertexDeclarations == nullptr)
        m_VertexDeclarations = TAVIX_NEW(VertexDeclarationCacheMetal, MemoryLabel::GfxDevice);
    return m_VertexDeclarations->GetVertexDeclaration(layout);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return TAVIX_NEW(GenericDynamicVBO, MemoryLabel::GfxDevice, *this, kDynamicVBOBufferMode, kDynamicVBOVertexBytes,
                     kDynamicVBOIndexBytes);
}

// --- Stage bindings ---

void GfxDeviceMetal::BindStageBuffer(int stage, MTLRenderCommandEncoder* encoder, MTLBuffer* buffer, uint64_t offset, int index)
{
    // An index outside the table is ignored before anything is bound, which also protects the
    // array access at the end.
    if (index < 0 || index >= kMetalBufferIndexCount)
        return;
    // Every call binds: the records serve the pass break, not suppression.
    if (stage == kStageVertex && encoder != nullptr)
        encoder->setVertexBuffer(buffer, offset, static_cast<uint64_t>(index));
    else if (stage == kStageFragment && encoder != nullptr)
        encoder->setFragmentBuffer(buffer, offset, static_cast<uint64_t>(index));
    else if (stage == kStageCompute && GetMetalComputeEncoder() != nullptr)
        GetMetalComputeEncoder()->setBuffer(buffer, offset, static_cast<uint64_t>(index));
    else if (stage != kStageVertex && stage != kStageFragment)
        return;
    // A vertex or fragment binding gets here even with a null encoder and is then recorded without
    // being bound. Compute without an encoder, and unknown stages, have returned above and leave
    // no record.
    m_StageBuffers[stage][index] = StageBufferBinding{buffer, offset};
}

void GfxDeviceMetal::ClearStageBufferRecords()
{
    // The compute records stay as they are; just the two render stages are reset.
    for (int stage : {kStageVertex, kStageFragment})
        std::fill(std::begin(m_StageBuffers[stage]), std::end(m_StageBuffers[stage]), StageBufferBinding{});
}

// --- Draws ---

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                 const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                 const ChannelAssigns& channels)
{
    if (declaration == nullptr)
        return;
    const VertexDeclarationMetal* layout = static_cast<const VertexDeclarationMetal*>(declaration);
    // Called before the range count is tested, so a call without ranges still prepares the draw
    // state.
    const bool prepared = PrepareDraw(layout, streams, streamCount, channels.channelMask);
    if (rangeCount <= 0 || !prepared)
        return;
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    // Vertex streams take the buffer indices from this base upward: with a base of 4, stream 1 is
    // bound at 5.
    const int base = GetLastPipelineKey().vertexBufferBase;
    const bool needsDefault = GetLastPipelineKey().needsDefaultStream != 0;
    MTLBuffer* indices = CurrentBufferOf(indexBuffer);
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        // The offset carries the base vertex, so ranges sharing one bind their streams once.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
        {
            for (int i = 0; i < streamCount && i < kMetalVertexStreams; ++i)
            {
                // A stride of 32 and base vertex 100 give byte 3200, so index 0 of the range
                // fetches vertex 100. The cast comes first so that the product is formed in 64
                // bits.
                if (MTLBuffer* buffer = CurrentBufferOf(streams[i].buffer); buffer != nullptr)
                    BindStageBuffer(kStageVertex, encoder, buffer, static_cast<uint64_t>(streams[i].stride) * range.baseVertex, base + i);
            }
        }
        // The default colour has its own index above the base and offset 0, so the base vertex
        // doesn't shift it.
        if (needsDefault)
            BindStageBuffer(kStageVertex, encoder, m_DefaultVertexColorBuffer.get(), 0, base + kMetalDefaultVertexColorStream);
        // A count of 0 marks a range without instancing and is drawn once.
        const uint32_t instances = std::max<uint32_t>(range.instanceCount, 1);
        const uint32_t elements = indices != nullptr ? range.indexCount : range.vertexCount;
        // firstIndexByte is already a byte offset and goes through unscaled, unlike firstIndex in
        // DrawIndexedNullGeometry.
        if (indices != nullptr)
            encoder->drawIndexedPrimitives(MetalPrimitive(range.topology), range.indexCount, MTLIndexTypeUInt16, indices,
                                           range.firstIndexByte, instances);
        else
            encoder->drawPrimitives(MetalPrimitive(range.topology), range.firstVertex, range.vertexCount, instances);
        // One batch per call, one draw call per range: three ranges count as 1 batch and 3 draw
        // calls.
        if (r == 0)
            m_Stats.GetCounters().batches++;
        m_Stats.AddDrawCall(GetPrimitiveCount(elements, static_cast<GfxPrimitiveType>(range.topology)), range.vertexCount, instances);
    }
}

void GfxDeviceMetal::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    // No declaration, streams or channels are passed, so the vertex shader has to produce its
    // vertices itself, for example from the vertex id.
    if (!PrepareDraw(nullptr, nullptr, 0, 0))
        return;
    // Clamped while still signed: -1 would otherwise turn into 4294967295 vertices.
    const uint32_t count = static_cast<uint32_t>(std::max(vertexCount, 0));
    const uint32_t instances = static_cast<uint32_t>(std::max(instanceCount, 1));
    m_Commands.renderEncoder->drawPrimitives(MetalPrimitive(topology), 0, count, instances);
    m_Stats.GetCounters().batches++;
    m_Stats.AddDrawCall(GetPrimitiveCount(count, topology), count, instances);
}

void GfxDeviceMetal::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                             int firstIndex)
{
    MTLBuffer* indices = CurrentBufferOf(indexBuffer);
    // The index buffer is tested first, so a call that can't draw doesn't prepare anything.
    if (indices == nullptr || !PrepareDraw(nullptr, nullptr, 0, 0))
        return;
    const uint32_t count = static_cast<uint32_t>(std::max(indexCount, 0));
    const uint32_t instances = static_cast<uint32_t>(std::max(instanceCount, 1));
    // firstIndex counts indices while Metal expects bytes: 300 becomes 600. It is widened before
    // the multiplication.
    m_Commands.renderEncoder->drawIndexedPrimitives(MetalPrimitive(topology), count, MTLIndexTypeUInt16, indices,
                                                    static_cast<uint64_t>(std::max(firstIndex, 0)) * kIndexBytes, instances);
    m_Stats.GetCounters().batches++;
    // The number of distinct vertices isn't known here, so the index count stands in for it in the
    // statistics.
    m_Stats.AddDrawCall(GetPrimitiveCount(count, topology), count, instances);
}

// The arguments come from a compute buffer at the offset; an id without one draws nothing. The GPU
// reads the counts, so no statistics are counted.
void GfxDeviceMetal::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset)
{
    const MetalComputeBuffer* arguments = FindComputeBuffer(args);
    if (arguments == nullptr || !arguments->buffer || !PrepareDraw(nullptr, nullptr, 0, 0))
        return;
    // The offset is in bytes. Metal reads four 32-bit values from there, so tightly packed
    // argument records lie 16 bytes apart.
    m_Commands.renderEncoder->drawPrimitivesIndirect(MetalPrimitive(topology), arguments->buffer.get(), offset);
}

void GfxDeviceMetal::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                                     uint32_t offset)
{
    const MetalComputeBuffer* arguments = FindComputeBuffer(args);
    MTLBuffer* indices = CurrentBufferOf(indexBuffer);
    if (arguments == nullptr || !arguments->buffer || indices == nullptr || !PrepareDraw(nullptr, nullptr, 0, 0))
        return;
    // The 0 is the offset into the index buffer; the first index comes from the arguments instead.
    // An indexed record has five 32-bit values, so a second one would start 20 bytes on.
    m_Commands.renderEncoder->drawIndexedPrimitivesIndirect(MetalPrimitive(topology), MTLIndexTypeUInt16, indices, 0, arguments->buffer.get(),
                                                    offset);
}
