/*
 * Hands out transient vertex and index memory and sends what was written to the worker as
 * draw-ready chunks. While the client serializes, a chunk goes through GetChunk, ReleaseChunk and
 * DrawChunk in that order: staging is allocated, its bytes are streamed and freed, and then a draw
 * names the chunk by its handle. m_Open holds the chunks between the first two steps, and the last
 * release's counts serve draws without ranges. When the client does not serialize, the same calls
 * go to the back-end's store, if there is a back-end.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

namespace
{
constexpr int kStagingAlignment = 32;

// Copies the handle's raw bytes into the record's field, so the handle must be trivially copyable
// and no larger than 24 bytes.
void CopyHandle(uint8_t (&bytes)[24], const DynamicVBOChunkHandle& handle)
{
    std::memcpy(bytes, &handle, sizeof(handle));
}
} // namespace

// Its handles are main-thread handles whatever thread makes it: the worker's store keeps them.
ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client) : DynamicVBO(false), m_Client(client)
{
}

// Frees the staging of chunks that were taken but never released; nothing is sent for them.
ThreadedDynamicVBO::~ThreadedDynamicVBO()
{
    for (auto& entry : m_Open)
        FreeStaging(entry.second);
}

// Needs a back-end; the callers test for one first.
DynamicVBO& ThreadedDynamicVBO::BackEndStore()
{
    return m_Client.GetBackEnd()->GetDynamicVBO();
}

// Either pointer may be null, as for a chunk without indices. Both are cleared so the chunk no
// longer names freed memory.
void ThreadedDynamicVBO::FreeStaging(OpenChunk& chunk)
{
    TAVIX_FREE(MemoryLabel::TempAlloc, chunk.vertices);
    TAVIX_FREE(MemoryLabel::TempAlloc, chunk.indices);
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
}

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                                  DynamicVBOChunkHandle* handle)
{
    if (handle == nullptr)
        return false;
    if (!m_Client.IsSerializing())
        return m_Client.GetBackEnd() != nullptr && BackEndStore().GetChunk(stride, maxVertices, maxIndices, topology, handle);
    *handle = CreateChunkHandle();
    // Multiplied in 64 bits so that the test sees the true size: a stride of 65536 with 65536
    // vertices is 4294967296, one more than fits, and is refused instead of wrapping to 0.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * maxVertices;
    if (vertexBytes > UINT32_MAX)
        return false;
    OpenChunk chunk{nullptr, nullptr, stride, maxVertices, maxIndices, static_cast<uint32_t>(topology)};
    bool ok = true;
    if (maxVertices > 0)
    {
        chunk.vertices = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(vertexBytes), kStagingAlignment, MemoryLabel::TempAlloc,
                                                        kAllocateOptionNone, "", __LINE__));
        ok = chunk.vertices != nullptr;
    }
    if (maxIndices > 0)
    {
        chunk.indices = static_cast<uint16_t*>(MemAlloc(2u * static_cast<size_t>(maxIndices), kStagingAlignment, MemoryLabel::TempAlloc,
                                                        kAllocateOptionNone, "", __LINE__));
        ok = ok && chunk.indices != nullptr;
    }
    // Both allocations are tried before this test, so one exit frees whichever of them succeeded.
    // A failed chunk never enters m_Open.
    if (!ok)
    {
        FreeStaging(chunk);
        return false;
    }
    handle->vertexData = chunk.vertices;
    handle->indexData = chunk.indices;
    m_Open[handle->chunkID] = chunk;
    return true;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    if (!m_Client.IsSerializing())
    {
        if (m_Client.GetBackEnd() != nullptr)
            BackEndStore().ReleaseChunk(handle, vertices, indices);
        return;
    }
    // Kept for a later DrawChunk without ranges, which has no counts of its own.
    m_LastVertexCount = vertices;
    m_LastIndexCount = indices;
    const auto found = m_Open.find(handle.chunkID);
    // Cleared before the handle is copied into the command, so the staging addresses do not
    // travel; the id and frame are what identify the chunk.
    handle.vertexData = handle.indexData = nullptr;
    if (found == m_Open.end())
        return; // never handed out, or released before
    // Copied out first, because erasing the entry ends the life of the stored chunk.
    OpenChunk chunk = found->second;
    m_Open.erase(found);
    // More than was asked for never existed in the staging.
    const bool tooMany = vertices > chunk.maxVertices || indices > chunk.maxIndices;
    // A chunk taken with room for 300 indices and released with 0 sends nothing, while one taken
    // with maxIndices 0 is sent with its vertices alone.
    if (vertices != 0 && (indices != 0 || chunk.maxIndices == 0) && !tooMany)
    {
        CmdDynamicVBOChunkDraw c;
        c.record.stride = chunk.stride;
        c.record.vertexCount = vertices;
        c.record.indexCount = indices;
        c.record.topology = chunk.topology;
        CopyHandle(c.record.chunk, handle);
        // The bytes belong directly behind the command, so they are written only if the command
        // itself was.
        if (m_Client.Write<kGfxCmdDynamicVBOChunkDraw>(c))
        {
            ProducerConsumerBuffer& stream = m_Client.CurrentStream();
            // The 32-bit product cannot overflow: vertices is at most maxVertices here, and
            // GetChunk accepted the chunk only if stride times maxVertices fits.
            stream.WriteStreamingData(chunk.vertices, chunk.stride * vertices, 4, kGfxStreamPieceSize);
            if (indices > 0)
                stream.WriteStreamingData(chunk.indices, 2 * indices, 4, kGfxStreamPieceSize);
            m_Client.Writer().Publish();
        }
    }
    // Reached whether or not anything was sent, so the staging never outlives the release.
    FreeStaging(chunk);
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GfxDevice* backEnd = m_Client.GetBackEnd();
        // The declaration is a proxy that the back-end does not know, so its real object is looked
        // up before the call.
        if (backEnd != nullptr)
            BackEndStore().DrawChunk(handle, channels, availableChannels, ResolveVertexDeclaration(*backEnd, declaration), ranges,
                                     rangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    // A chunk still open never reached the worker: its id there may name another frame's chunk.
    if (m_Open.find(handle.chunkID) != m_Open.end())
        return;
    const bool ranged = ranges != nullptr && rangeCount > 0;
    const auto isJobChunk = [&handle](const DynamicVBOChunkHandle& job) {
        return job.chunkID == handle.chunkID && job.frameTag == handle.frameTag;
    };
    const bool jobChunk = !ranged && std::any_of(m_JobChunks.begin(), m_JobChunks.end(), isJobChunk);
    // A job chunk passes without a count, since its vertices are written on the worker and never
    // counted here. Otherwise the first range decides, or the last release when there are no
    // ranges.
    if (!jobChunk && (ranged ? ranges[0].vertexCount : m_LastVertexCount) == 0)
        return;
    CmdDynamicVBORangeDraw c;
    c.record.channelsWord = channels.channelMask;
    c.record.availableChannels = availableChannels;
    // The proxy goes into the record unresolved, because its real declaration may be touched only
    // by the thread that owns the back-end.
    c.record.declaration = declaration;
    CopyHandle(c.record.chunk, handle);
    // A count of 0 stands for a draw without ranges, so a negative rangeCount never reaches the
    // unsigned field.
    c.record.rangeCount = ranged ? static_cast<uint32_t>(rangeCount) : 0u;
    static_assert(sizeof(DynamicVBOChunkRange) == sizeof(CmdDynamicVBORangeDraw::Range), "ranges as the stream holds them");
    c.ranges = ranged ? reinterpret_cast<const CmdDynamicVBORangeDraw::Range*>(ranges) : nullptr;
    m_Client.Write<kGfxCmdDynamicVBORangeDraw>(c);
}

// Makes no entry in m_Open, so DrawChunk does not mistake the chunk for one still being filled.
// Looking at the last entry is enough to spot a new frame, as the list never mixes frames.
DynamicVBOChunkHandle ThreadedDynamicVBO::CreateJobChunkHandle()
{
    const DynamicVBOChunkHandle handle = CreateChunkHandle();
    // Ids restart every frame: an earlier frame's entry would name this frame's chunk of the same id.
    if (!m_JobChunks.empty() && m_JobChunks.back().frameTag != handle.frameTag)
        m_JobChunks.clear();
    m_JobChunks.push_back(handle);
    return handle;
}
