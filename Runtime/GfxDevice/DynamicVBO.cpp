/*
 * Hands out chunks of vertex and index memory and draws them. The order is GetChunk, which records
 * the request and reserves space, then the caller's writes through the handle's pointers, then
 * ReleaseChunk with the counts really used, then DrawChunk. The memory comes from the hooks at the
 * end, whose versions here supply nothing. The handle links the steps: its id names the chunk, and
 * its frame tag tells whether a main-thread handle is still current.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Main-thread chunk ids restart every frame, so the per-frame record lists stay as long as the
// frame's chunk count.
std::atomic<uint32_t> s_ChunkCounter{0};
std::atomic<uint32_t> s_FrameCounter{0};
// Render-thread ids belong to the graphics worker alone; BeginFrame restarts them.
uint32_t s_RenderThreadChunkCounter = 0;
// 62 records of 32 bytes take 1984 bytes of stack; a longer list is allocated for the length of
// the draw.
constexpr int kStackRanges = 62;
constexpr uint32_t kMaxQuadChunkVertices = 65536;
// Clears the top bit, so a main-thread tag is never negative as a signed number;
// IsChunkHandleValid accepts a negative tag in any frame.
constexpr uint32_t kFrameTagMask = 0x7FFFFFFFu;

uint32_t CurrentFrameTag()
{
    return s_FrameCounter.load(std::memory_order_relaxed) & kFrameTagMask;
}
} // namespace

DynamicVBO::DynamicVBO(bool madeOffMainThread) : m_QuadIndices(MemoryLabel::TempAlloc), m_MadeOffMainThread(madeOffMainThread)
{
}

DynamicVBO::~DynamicVBO() = default;

DynamicVBOChunkHandle DynamicVBO::CreateChunkHandle()
{
    DynamicVBOChunkHandle handle;
    if (m_MadeOffMainThread)
    {
        handle.chunkID = s_RenderThreadChunkCounter++;
        handle.frameTag = DynamicVBOChunkHandle::kOffThreadFrameTag;
    }
    else
    {
        handle.chunkID = s_ChunkCounter.fetch_add(1, std::memory_order_relaxed);
        if (handle.chunkID == DynamicVBOChunkHandle::kInvalidChunkID)
            handle.chunkID = s_ChunkCounter.fetch_add(1, std::memory_order_relaxed);
        handle.frameTag = CurrentFrameTag();
    }
    return handle;
}

// Main-thread handles tagged with the old frame stop being valid here, which lets the ids restart
// at 0. Returns the count before the increment.
uint32_t DynamicVBO::AdvanceFrame()
{
    s_ChunkCounter.store(0, std::memory_order_relaxed);
    return s_FrameCounter.fetch_add(1, std::memory_order_relaxed);
}

uint32_t DynamicVBO::GetFrameCounter()
{
    return s_FrameCounter.load(std::memory_order_relaxed);
}

void DynamicVBO::BeginFrame(uint32_t)
{
    s_RenderThreadChunkCounter = 0;
}

bool DynamicVBO::IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.chunkID == DynamicVBOChunkHandle::kInvalidChunkID)
        return false;
    // Off-thread handles carry a fixed tag instead of a frame number, so their age is not checked.
    if (m_MadeOffMainThread || static_cast<int32_t>(handle.frameTag) < 0)
        return true;
    return handle.frameTag == CurrentFrameTag();
}

// 1. A handle of an earlier frame gets a fresh id. 2. Record the request. 3. Quads on devices without
// native quads collect their indices in the scratch array. 4.-5. Reserve. 6. Failure commits nothing.
bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                          DynamicVBOChunkHandle* handle)
{
    if (handle == nullptr)
        return false;
    if (!IsChunkHandleValid(*handle))
        *handle = CreateChunkHandle();
    handle->vertexData = nullptr;
    handle->indexData = nullptr;

    DynamicVBOChunk* chunk = GetChunkInfo(*handle, true);
    if (chunk == nullptr)
        return false;
    chunk->indexed = maxIndices != 0 ? 1 : 0;
    chunk->stride = stride;
    chunk->vertexCount = maxVertices;
    chunk->indexCount = maxIndices;
    chunk->topology = topology;
    chunk->vertexBuffer = nullptr;
    chunk->indexBuffer = nullptr;

    bool failed = false;
    uint64_t indexBytes = 2ull * maxIndices;
    if (topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        // All chunks share this one scratch array, so a quad chunk has to be released before the
        // next is requested; a second request would reuse the first one's indices. The real index
        // space is reserved in ReleaseChunk, once the number of quads is known.
        m_QuadIndices.resize_uninitialized(maxIndices);
        handle->indexData = m_QuadIndices.data();
        failed = maxIndices != 0 && handle->indexData == nullptr;
        // The generated triangle indices are 16-bit: a vertex beyond them would wrap.
        failed = failed || (maxIndices == 0 && maxVertices > kMaxQuadChunkVertices);
        indexBytes = 0;
    }
    // Computed in 64 bits: a stride of 64 with 67108864 vertices is exactly 2^32 bytes, which 32
    // bits would turn into 0, a request that looks empty and skips the allocation.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * maxVertices;
    if (vertexBytes > 0xFFFFFFFFull || indexBytes > 0xFFFFFFFFull)
        failed = true;
    if (!failed && vertexBytes != 0)
    {
        handle->vertexData = AllocateVertexSpace(static_cast<uint32_t>(vertexBytes), *handle);
        failed = handle->vertexData == nullptr;
    }
    if (!failed && indexBytes != 0)
    {
        handle->indexData = AllocateIndexSpace(static_cast<uint32_t>(indexBytes), *handle);
        failed = handle->indexData == nullptr;
    }
    if (failed)
    {
        // With zero counts DrawChunk skips this chunk, even if the caller ignores the failure.
        chunk->vertexCount = chunk->indexCount = 0;
        CommitChunk(*handle, 0, 0);
        handle->vertexData = nullptr;
        handle->indexData = nullptr;
        return false;
    }
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return;
    // A caller cannot commit more than it reserved.
    chunk->vertexCount = std::min(vertices, chunk->vertexCount);
    chunk->indexCount = std::min(indices, chunk->indexCount);
    // Comes after the clamp, so the conversion reads no more scratch indices than were reserved.
    if (chunk->topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        ConvertQuadsToTriangles(handle, *chunk);
        m_QuadIndices.clear_dealloc();
    }
    CommitChunk(handle, chunk->vertexCount, chunk->indexCount);
}

// Each whole quad a, b, c, d becomes the triangles a, b, c and a, c, d; a partial quad is dropped.
void DynamicVBO::ConvertQuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunk& chunk)
{
    const uint32_t count = chunk.indexed != 0 ? chunk.indexCount : chunk.vertexCount;
    if (count == 0)
        return;
    const uint32_t quads = count / 4;
    // Six 16-bit indices per quad are 12 bytes. Ten unindexed vertices give 2 quads and 24 bytes;
    // vertices 8 and 9 are not drawn.
    uint16_t* out = quads > 0 ? static_cast<uint16_t*>(AllocateIndexSpace(quads * 12, handle)) : nullptr;
    if (quads > 0 && out == nullptr)
    {
        chunk.vertexCount = chunk.indexCount = 0;
        return;
    }
    for (uint32_t q = 0; q < quads; ++q)
    {
        // Unindexed vertices number themselves: quad 1 is 4, 5, 6, 7 and gives 4, 5, 6 and 4, 6,
        // 7. The cast loses nothing, because GetChunk refuses more than 65536 such vertices, which
        // makes 65535 the highest index.
        uint16_t v[4];
        for (uint32_t k = 0; k < 4; ++k)
            v[k] = chunk.indexed != 0 ? m_QuadIndices[q * 4 + k] : static_cast<uint16_t>(q * 4 + k);
        const uint16_t triangles[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        std::copy(triangles, triangles + 6, out + q * 6);
    }
    handle.indexData = out;
    // The record changes only after the loop, which still needs the old indexed value to find its
    // source. The new topology also keeps a second release from converting again.
    chunk.indexCount = quads * 6;
    chunk.topology = kPrimitiveTriangles;
    chunk.indexed = 1;
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    const DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr || chunk->vertexCount == 0 || (chunk->indexed != 0 && chunk->indexCount == 0))
        return;
    const DynamicVBOChunkRange whole{chunk->stride, 0, chunk->vertexCount, 0, chunk->indexCount};
    if (ranges == nullptr || rangeCount <= 0)
    {
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange onStack[kStackRanges];
    DrawBuffersRange* converted = rangeCount <= kStackRanges
                                      ? onStack
                                      : static_cast<DrawBuffersRange*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, sizeof(DrawBuffersRange) * rangeCount));
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& out = converted[i];
        // Allocated records start uninitialised, and the fields not set below have to be zero; an
        // instanceCount of 0 draws one instance.
        out = DrawBuffersRange{};
        out.topology = static_cast<uint32_t>(chunk->topology);
        out.vertexCount = ranges[i].vertexCount;
        if (chunk->indexed != 0)
        {
            out.firstIndexByte = ranges[i].firstIndexByte;
            out.indexCount = ranges[i].indexCount;
            out.baseVertex = ranges[i].firstVertexByte;
        }
        else
            out.firstVertex = ranges[i].firstVertexByte;
    }
    // Only the first range's stride is passed on, so the ranges of one call have to share it. The
    // list does not outlive this function, so an implementation that draws later must copy it.
    DrawChunkImpl(handle, channels, availableChannels, declaration, converted, rangeCount, ranges[0].stride);
    if (converted != onStack)
        TAVIX_FREE(MemoryLabel::TempAlloc, converted);
}

// With this version GetChunk fails before it reserves anything, and ReleaseChunk and DrawChunk
// return at once.
DynamicVBOChunk* DynamicVBO::GetChunkInfo(const DynamicVBOChunkHandle&, bool)
{
    return nullptr;
}

void* DynamicVBO::AllocateVertexSpace(uint32_t, const DynamicVBOChunkHandle&)
{
    return nullptr;
}

void* DynamicVBO::AllocateIndexSpace(uint32_t, const DynamicVBOChunkHandle&)
{
    return nullptr;
}

void DynamicVBO::DrawChunkImpl(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*, DrawBuffersRange*,
                               int, uint32_t)
{
}

void DynamicVBO::CommitChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t)
{
}
