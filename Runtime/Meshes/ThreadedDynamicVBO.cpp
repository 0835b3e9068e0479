/*
 * Lets one thread fill dynamic vertex chunks while another owns the device store. With a queue,
 * GetChunk lends staging memory, ReleaseChunk packs its contents into a command, and DrawChunk and
 * BeginFrame append commands of their own; Replay later performs them on the store in the order
 * they were appended. Without a queue, calls go straight to the device store. Stride, topology and
 * counts of the latest chunk are remembered between calls, so chunks are filled, released and
 * drawn one at a time.
 */
#include "Runtime/Meshes/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"

namespace
{
// Each record begins with one of these values, which Replay reads before it knows the record's
// size.
enum DynamicVBOCommandKind : uint32_t
{
    kCommandChunk = 1,
    kCommandDraw = 2,
    kCommandBeginFrame = 3,
};

// A released chunk; its vertex bytes and then its index bytes follow.
struct ChunkCommand
{
    uint32_t kind;
    uint32_t stride;
    uint32_t vertices;
    uint32_t indices;
    int32_t topology;
    uint32_t chunkID;
    uint32_t frameTag;
};

// A draw; rangeCount ranges follow.
struct DrawCommand
{
    uint32_t kind;
    uint32_t channelMask;
    uint32_t availableChannels;
    uint32_t chunkID;
    uint32_t frameTag;
    int32_t rangeCount;
    // Only the pointer travels in the queue, so the declaration has to stay valid until the
    // replay.
    VertexDeclaration* declaration;
};

struct BeginFrameCommand
{
    uint32_t kind;
    uint32_t frame;
};

// Records are packed without padding, so they may start at any byte. A chunk of 3 vertices at
// stride 12 with 3 indices takes 28 + 36 + 6 = 70 bytes, and the next record then starts at 70. T
// must be trivially copyable.
template <class T>
T ReadRecord(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// The chunk is identified by number and tag alone; staging pointers are not carried over, since
// that memory is freed on release.
DynamicVBOChunkHandle HandleOf(uint32_t chunkID, uint32_t frameTag)
{
    DynamicVBOChunkHandle handle;
    handle.chunkID = chunkID;
    handle.frameTag = frameTag;
    return handle;
}
} // namespace

DynamicVBOCommandQueue::DynamicVBOCommandQueue() : m_Pending(MemoryLabel::GfxDevice)
{
}

// One call must hold one whole record with its payload: the lock covers a single append, and a
// record split over two could be interleaved with another thread's.
void DynamicVBOCommandQueue::Append(const void* data, size_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    const size_t start = m_Pending.size();
    m_Pending.resize_uninitialized(start + size);
    std::memcpy(m_Pending.data() + start, data, size);
}

bool DynamicVBOCommandQueue::IsEmpty()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Pending.empty();
}

void DynamicVBOCommandQueue::Replay(DynamicVBO& store)
{
    dynamic_array<uint8_t> commands(MemoryLabel::GfxDevice);
    {
        // The bytes are copied out under the lock and replayed outside it, so appending threads do
        // not wait for the store. Commands appended meanwhile are left for the next replay.
        Mutex::AutoLock lock(m_Mutex);
        commands.assign(m_Pending.begin(), m_Pending.end());
        m_Pending.clear();
    }
    const uint8_t* at = commands.data();
    const uint8_t* end = at + commands.size();
    while (at < end)
    {
        const uint32_t kind = ReadRecord<uint32_t>(at);
        if (kind == kCommandChunk)
        {
            const ChunkCommand command = ReadRecord<ChunkCommand>(at);
            at += sizeof(ChunkCommand);
            const size_t vertexBytes = static_cast<size_t>(command.stride) * command.vertices;
            const size_t indexBytes = 2u * static_cast<size_t>(command.indices);
            // The recorded number and tag are given to the store, and a later draw command names
            // the chunk by the same pair.
            DynamicVBOChunkHandle handle = HandleOf(command.chunkID, command.frameTag);
            if (store.GetChunk(command.stride, command.vertices, command.indices, static_cast<GfxPrimitiveType>(command.topology),
                               &handle))
            {
                if (handle.vertexData != nullptr)
                    std::memcpy(handle.vertexData, at, vertexBytes);
                if (handle.indexData != nullptr)
                    std::memcpy(handle.indexData, at + vertexBytes, indexBytes);
                store.ReleaseChunk(handle, command.vertices, command.indices);
            }
            // The payload is skipped even when the store refused the chunk; otherwise its vertex
            // bytes would be read as the next command.
            at += vertexBytes + indexBytes;
        }
        else if (kind == kCommandDraw)
        {
            const DrawCommand command = ReadRecord<DrawCommand>(at);
            at += sizeof(DrawCommand);
            ChannelAssigns channels;
            channels.channelMask = command.channelMask;
            // Vertex data of any length goes before: the ranges may sit unaligned.
            const size_t rangeBytes = sizeof(DynamicVBOChunkRange) * static_cast<size_t>(command.rangeCount > 0 ? command.rangeCount : 0);
            dynamic_array<DynamicVBOChunkRange> ranges(MemoryLabel::TempAlloc);
            ranges.resize_uninitialized(static_cast<size_t>(command.rangeCount > 0 ? command.rangeCount : 0));
            if (rangeBytes != 0)
                std::memcpy(ranges.data(), at, rangeBytes);
            // The store gets null for an empty list, never the data pointer of an empty array.
            store.DrawChunk(HandleOf(command.chunkID, command.frameTag), channels, command.availableChannels, command.declaration,
                            ranges.empty() ? nullptr : ranges.data(), command.rangeCount);
            at += rangeBytes;
        }
        else
        {
            // Anything that is neither a chunk nor a draw is read as a frame start.
            store.BeginFrame(ReadRecord<BeginFrameCommand>(at).frame);
            at += sizeof(BeginFrameCommand);
        }
    }
}

ThreadedDynamicVBO::ThreadedDynamicVBO(DynamicVBO& deviceStore, DynamicVBOCommandQueue* queue)
    : DynamicVBO(false), m_DeviceStore(deviceStore), m_Queue(queue)
{
}

ThreadedDynamicVBO::~ThreadedDynamicVBO() = default;

bool ThreadedDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                                  DynamicVBOChunkHandle* handle)
{
    if (m_Queue == nullptr)
        return m_DeviceStore.GetChunk(stride, maxVertices, maxIndices, topology, handle);
    if (handle == nullptr)
        return false;
    *handle = CreateChunkHandle();
    // ReleaseChunk is not told the stride or topology, so they are kept here. A second GetChunk
    // before the release would replace them.
    m_LastStride = stride;
    m_LastTopology = topology;
    // Computed in 64 bits so the limit test sees the true size: stride 65536 times 65536 vertices
    // is 2^32, which would wrap to 0 in 32 bits.
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * maxVertices;
    const uint64_t indexBytes = 2ull * maxIndices;
    // The worker's chunk is of the same size: refuse here what its store would refuse.
    if (vertexBytes == 0 || vertexBytes > 0xFFFFFFFFull || indexBytes > 0xFFFFFFFFull)
        return false;
    handle->vertexData = TAVIX_MALLOC(MemoryLabel::TempAlloc, static_cast<size_t>(vertexBytes));
    handle->indexData = indexBytes != 0 ? TAVIX_MALLOC(MemoryLabel::TempAlloc, static_cast<size_t>(indexBytes)) : nullptr;
    // A null index pointer is a failure only if indices were asked for. When one of two
    // allocations fails, the other is given back.
    if (handle->vertexData == nullptr || (indexBytes != 0 && handle->indexData == nullptr))
    {
        FreeStaging(*handle);
        return false;
    }
    return true;
}

void ThreadedDynamicVBO::FreeStaging(DynamicVBOChunkHandle& handle)
{
    if (handle.vertexData != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, handle.vertexData);
    if (handle.indexData != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, handle.indexData);
    // Cleared pointers make a repeated release count as dropped instead of freeing twice. Number
    // and tag stay, as the draw that follows needs them.
    handle.vertexData = nullptr;
    handle.indexData = nullptr;
}

void ThreadedDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices)
{
    if (m_Queue == nullptr)
    {
        m_DeviceStore.ReleaseChunk(handle, vertices, indices);
        return;
    }
    // Recorded even for a dropped chunk, so a draw without ranges sees a vertex count of 0 and
    // sends nothing.
    m_LastVertices = vertices;
    m_LastIndices = indices;
    // A chunk requested without indices is sent with its vertices alone. One that has index
    // staging but ends with 0 indices is dropped.
    const bool dropped = handle.vertexData == nullptr || vertices == 0 || (handle.indexData != nullptr && indices == 0);
    if (!dropped)
    {
        // The count has to match the bytes that follow, because Replay works out the payload
        // length from it.
        const uint32_t sentIndices = handle.indexData != nullptr ? indices : 0;
        const ChunkCommand command{kCommandChunk, m_LastStride, vertices, sentIndices, m_LastTopology, handle.chunkID, handle.frameTag};
        const size_t vertexBytes = static_cast<size_t>(m_LastStride) * vertices;
        const size_t indexBytes = 2u * static_cast<size_t>(sentIndices);
        // Header, vertices and indices are joined first so that a single Append carries them all.
        dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
        bytes.resize_uninitialized(sizeof(command) + vertexBytes + indexBytes);
        std::memcpy(bytes.data(), &command, sizeof(command));
        std::memcpy(bytes.data() + sizeof(command), handle.vertexData, vertexBytes);
        if (indexBytes != 0)
            std::memcpy(bytes.data() + sizeof(command) + vertexBytes, handle.indexData, indexBytes);
        m_Queue->Append(bytes.data(), bytes.size());
    }
    // Reached for sent and dropped chunks alike; the queue already has its own copy of the bytes.
    FreeStaging(handle);
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    if (m_Queue == nullptr)
    {
        m_DeviceStore.DrawChunk(handle, channels, availableChannels, declaration, ranges, rangeCount);
        return;
    }
    // Stands for the whole of the latest chunk, starting at vertex 0 and index 0, when the caller
    // gives no ranges.
    const DynamicVBOChunkRange last{m_LastStride, 0, m_LastVertices, 0, m_LastIndices};
    if (ranges == nullptr || rangeCount <= 0)
    {
        if (m_LastVertices == 0)
            return;
        ranges = &last;
        rangeCount = 1;
    }
    const DrawCommand command{kCommandDraw, channels.channelMask, availableChannels, handle.chunkID, handle.frameTag, rangeCount,
                              declaration};
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    // The ranges are copied behind the command, so the caller's array, or the local one above,
    // need not outlive this call.
    bytes.resize_uninitialized(sizeof(command) + sizeof(DynamicVBOChunkRange) * static_cast<size_t>(rangeCount));
    std::memcpy(bytes.data(), &command, sizeof(command));
    std::memcpy(bytes.data() + sizeof(command), ranges, sizeof(DynamicVBOChunkRange) * static_cast<size_t>(rangeCount));
    m_Queue->Append(bytes.data(), bytes.size());
}

void ThreadedDynamicVBO::BeginFrame(uint32_t frame)
{
    // This object's base keeps its own frame at once, while the device store learns of it directly
    // or when the queue is replayed.
    DynamicVBO::BeginFrame(frame);
    if (m_Queue == nullptr)
    {
        m_DeviceStore.BeginFrame(frame);
        return;
    }
    const BeginFrameCommand command{kCommandBeginFrame, frame};
    m_Queue->Append(&command, sizeof(command));
}
