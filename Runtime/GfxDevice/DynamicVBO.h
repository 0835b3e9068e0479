#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct ChannelAssigns;
class VertexDeclaration;

// One reservation of transient vertex storage: where the writer puts its vertices and indices, the
// chunk's id and the frame it belongs to.
struct DynamicVBOChunkHandle
{
    static constexpr uint32_t kInvalidChunkID = 0xFFFFFFFFu;
    static constexpr uint32_t kOffThreadFrameTag = 0x80000000u;

    void* vertexData = nullptr;
    void* indexData = nullptr;
    uint32_t chunkID = kInvalidChunkID;
    uint32_t frameTag = 0;
};
static_assert(sizeof(DynamicVBOChunkHandle) == 24, "chunk handles travel in the command stream");

// What the store keeps per chunk.
struct DynamicVBOChunk
{
    uint8_t indexed = 0;
    uint32_t stride = 0;
    uint32_t vertexCount = 0; // the maximum at GetChunk, the written count after ReleaseChunk
    uint32_t indexCount = 0;
    int32_t topology = -1; // -1 in an empty record
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
};

// One sub-range of a chunk for DrawChunk; only the first range's stride is used.
struct DynamicVBOChunkRange
{
    uint32_t stride;
    uint32_t firstVertexByte;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};

// A device's transient vertex and index storage, rewritten every frame. Callers reserve a chunk
// (GetChunk), write at most the vertices and 16-bit indices they asked for through the handle's
// pointers, commit what they wrote (ReleaseChunk) and draw it any number of times in the same frame
// (DrawChunk). The base keeps chunk ids and frame tags and has no storage: its GetChunk fails.
// Device thread only, except that main-thread handles may be made from any thread (their ids come
// from an atomic counter shared by every store; the frame counter is process-wide too).
class DynamicVBO
{
public:
    // madeOffMainThread: the store of a graphics worker, whose handles keep their ids across frames.
    explicit DynamicVBO(bool madeOffMainThread = !CurrentThreadIsMainThread());
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves room for maxVertices of stride bytes and maxIndices indices. False (both pointers null,
    // the chunk committed empty) when the storage cannot provide it, when the byte size passes 32 bits,
    // or for unindexed quads of more than 65536 vertices where quads become 16-bit indexed triangles.
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                          DynamicVBOChunkHandle* handle);
    // Commits the counts written; quads become indexed triangles on devices without native quads.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices);
    // Draws a committed chunk: the given ranges, or the whole chunk when there are none.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount);

    // A handle with no data yet: on a store made off the main thread the next render-thread id and the
    // off-thread tag; otherwise the next main-thread id (shared by every thread) and the frame counter.
    DynamicVBOChunkHandle CreateChunkHandle();
    // Once per frame from the player loop after rendering: restarts the main-thread chunk ids and
    // answers the frame counter, which then advances (the device's DynamicVBONewFrame takes it).
    static uint32_t AdvanceFrame();
    // The frame counter stamped into main-thread handles (low 31 bits).
    static uint32_t GetFrameCounter();
    // After the last draw of a frame: the render-thread chunk ids restart. A buffer-backed store also
    // drops the frame's records (those of parity frame & 1) and rewinds its buffers.
    virtual void BeginFrame(uint32_t frame);
    // false for the invalid id; true on a store made off the main thread or for an off-thread tag;
    // else whether the handle was made in the current frame.
    bool IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool IsMadeOffMainThread() const { return m_MadeOffMainThread; }

protected:
    // The storage a derived store provides; the base has none.
    virtual DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create);
    virtual void* AllocateVertexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle);
    virtual void* AllocateIndexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle);
    virtual void DrawChunkImpl(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                               VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount, uint32_t stride);
    virtual void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices);

    dynamic_array<uint16_t> m_QuadIndices; // the caller's quad indices until ReleaseChunk converts them

private:
    void ConvertQuadsToTriangles(DynamicVBOChunkHandle& handle, DynamicVBOChunk& chunk);

    bool m_MadeOffMainThread;
};
