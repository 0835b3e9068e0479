/*
 * Backs transient chunks with two pools of device buffers, one for vertices and one for indices,
 * kept across frames. Reserving a chunk maps bytes at the pool's write offset, committing ends the
 * mapping and moves the offset past what was written, and drawing turns chunk-relative offsets
 * into buffer positions. Since the offset passes a chunk's bytes only at commit, a chunk must be
 * committed before the next is reserved. Chunk records sit in three lists indexed by chunk id: two
 * by frame parity, one for off-thread handles.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
constexpr int kSharedBufferMode = 2;
constexpr int kExactSizeModeA = 1;
constexpr int kExactSizeModeB = 4;
constexpr int kVertexDataKind = 1;

size_t NextPowerOfTwo(size_t value)
{
    size_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, size_t minVertexBytes, size_t minIndexBytes,
                                     bool madeOffMainThread)
    : DynamicVBO(madeOffMainThread), m_Device(device), m_BufferMode(bufferMode)
{
    m_Vertex.minimumBytes = minVertexBytes;
    m_Index.minimumBytes = minIndexBytes;
    m_Vertex.buffers.reserve(8);
    m_Index.buffers.reserve(8);
    for (dynamic_array<DynamicVBOChunk>& list : m_Chunks)
        list.reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // The buffers are deleted through m_Device, so the device must outlive the store.
    for (Pool* pool : {&m_Vertex, &m_Index})
    {
        for (GfxBuffer* buffer : pool->buffers)
            m_Device.DeleteBuffer(buffer);
        pool->buffers.clear_dealloc();
    }
}

void GenericDynamicVBO::BeginFrame(uint32_t frame)
{
    // The ending frame's records go; its buffers are reused from the start.
    m_Chunks[frame & 1].clear();
    m_Chunks[2].clear();
    for (Pool* pool : {&m_Vertex, &m_Index})
    {
        // -1 means no buffer was ever asked for; it stays, so that the first allocation lands on
        // slot 0 in every mode.
        if (pool->current != -1)
            pool->current = 0;
        pool->writeOffset = 0;
    }
    DynamicVBO::BeginFrame(frame);
}

dynamic_array<DynamicVBOChunk>& GenericDynamicVBO::ListOf(const DynamicVBOChunkHandle& handle)
{
    // The off-thread tag is the top bit, so such a tag reads as negative. Frame 7 uses list 1 and
    // frame 8 list 0, which lets BeginFrame clear one frame without touching the next one's
    // records.
    return static_cast<int32_t>(handle.frameTag) < 0 ? m_Chunks[2] : m_Chunks[handle.frameTag & 1];
}

DynamicVBOChunk* GenericDynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create)
{
    if (handle.chunkID == DynamicVBOChunkHandle::kInvalidChunkID)
        return nullptr;
    dynamic_array<DynamicVBOChunk>& list = ListOf(handle);
    if (handle.chunkID >= list.size())
    {
        if (!create)
            return nullptr;
        // Ids may arrive out of order: id 5 on a list of 2 makes six records, with 2 to 4 left
        // empty. Growth can move the records, so don't hold a returned pointer across another
        // create.
        list.resize_initialized(static_cast<size_t>(handle.chunkID) + 1, DynamicVBOChunk{});
    }
    return &list[handle.chunkID];
}

// Answers the size to give the buffer, or 0 to leave it alone. The exact modes resize on any
// difference, even to shrink; the others only grow, so 5000 bytes asked of a 4096-byte buffer give
// 8192.
size_t GenericDynamicVBO::ComputeBufferSize(const GfxBuffer& buffer, size_t request) const
{
    const size_t size = buffer.GetBufferSize();
    if (m_BufferMode == kExactSizeModeA || m_BufferMode == kExactSizeModeB)
        return size == request ? 0 : request;
    return size >= request ? 0 : NextPowerOfTwo(request);
}

// 1. Pick the buffer: mode 2 fills buffers front to back, other modes give every chunk a buffer of its
// own. 2. Make it when missing. 3. Size it. 4. Map the chunk's bytes.
void* GenericDynamicVBO::AllocateSpace(Pool& pool, bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return nullptr;
    if (m_BufferMode != kSharedBufferMode)
    {
        pool.current += 1;
        pool.writeOffset = 0;
    }
    else if (pool.current == -1)
        pool.current = 0;
    else
    {
        const uint32_t stride = index ? 2 : chunk->stride;
        // Draws address vertices by number, so a chunk must start on a multiple of its stride.
        // Strides need not be powers of two, hence the division: offset 100 with stride 24 becomes
        // 120.
        if (stride != 0)
            pool.writeOffset = (pool.writeOffset + stride - 1) / stride * stride;
        const size_t index0 = static_cast<size_t>(pool.current);
        // A chunk that would exactly fill the buffer moves on too. The next slot is taken at
        // offset 0, so resizing it below loses nothing written this frame.
        if (index0 < pool.buffers.size() && static_cast<size_t>(pool.writeOffset) + bytes >= pool.buffers[index0]->GetBufferSize())
        {
            pool.current += 1;
            pool.writeOffset = 0;
        }
    }
    const size_t slot = static_cast<size_t>(pool.current);
    if (slot >= pool.buffers.size())
    {
        GfxBuffer* buffer = index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (buffer == nullptr)
        {
            pool.current -= 1;
            return nullptr;
        }
        pool.buffers.push_back(buffer);
    }
    GfxBuffer* buffer = pool.buffers[slot];
    const size_t request = std::max<size_t>(static_cast<size_t>(pool.writeOffset) + bytes, pool.minimumBytes);
    if (const size_t newSize = ComputeBufferSize(*buffer, request))
        m_Device.UpdateBuffer(buffer, m_BufferMode, kVertexDataKind, newSize, nullptr, 0);
    // The size is read back because it alone shows here whether the update worked. On failure the
    // record gets no buffer, which commit and draw take as nothing to do.
    if (buffer->GetBufferSize() < request)
        return nullptr;
    (index ? chunk->indexBuffer : chunk->vertexBuffer) = buffer;
    return m_Device.BeginBufferWrite(buffer, pool.writeOffset, bytes);
}

void* GenericDynamicVBO::AllocateVertexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return AllocateSpace(m_Vertex, false, bytes, handle);
}

void* GenericDynamicVBO::AllocateIndexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle)
{
    return AllocateSpace(m_Index, true, bytes, handle);
}

void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return;
    // Offsets are stored before they advance, so they mark the chunk's start. Reserving 100
    // vertices of 24 bytes but writing 10 advances by 240, and the unused rest goes to the next
    // chunk.
    chunk->vertexByteOffset = m_Vertex.writeOffset;
    chunk->indexByteOffset = m_Index.writeOffset;
    const uint32_t vertexBytes = chunk->vertexBuffer != nullptr ? chunk->stride * vertices : 0;
    const uint32_t indexBytes = chunk->indexBuffer != nullptr ? 2 * indices : 0;
    m_Vertex.writeOffset += vertexBytes;
    m_Index.writeOffset += indexBytes;
    if (chunk->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->vertexBuffer, vertexBytes);
    if (chunk->indexBuffer != nullptr)
        m_Device.EndBufferWrite(chunk->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkImpl(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t,
                                      VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount, uint32_t stride)
{
    const DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr || chunk->vertexBuffer == nullptr || stride == 0)
        return;
    const VertexStreamSource stream{chunk->vertexBuffer, stride};
    for (int i = 0; i < rangeCount; ++i)
    {
        // Ranges are rewritten in place, so an array must not be passed twice. Vertex positions
        // come in as bytes and leave as vertex numbers: chunk offset 240 plus 48 at stride 24
        // gives 12. Index positions stay in bytes.
        DrawBuffersRange& range = ranges[i];
        if (chunk->indexBuffer != nullptr)
        {
            range.firstIndexByte += chunk->indexByteOffset;
            range.baseVertex = (chunk->vertexByteOffset + range.baseVertex + stride - 1) / stride;
        }
        else
            range.firstVertex = (chunk->vertexByteOffset + range.firstVertex + stride - 1) / stride;
    }
    m_Device.DrawBuffers(chunk->indexBuffer, &stream, 1, ranges, rangeCount, declaration, channels);
}
