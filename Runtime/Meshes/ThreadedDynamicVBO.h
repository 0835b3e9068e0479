#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Meshes/DynamicVBO.h"

// The transient-store calls a threaded device client sends to its graphics worker, in call order.
// The client appends; the worker replays everything pending on its device's store.
class DynamicVBOCommandQueue
{
public:
    DynamicVBOCommandQueue();
    // Appends one command (any thread; appends do not interleave).
    void Append(const void* data, size_t size);
    // Worker side: runs every pending command on the store (the device's buffer-backed one).
    void Replay(DynamicVBO& store);
    bool IsEmpty();

private:
    Mutex m_Mutex;
    dynamic_array<uint8_t> m_Pending;
};

// The store a threaded device client hands out on the main thread: chunks are written into CPU
// staging memory, and releases, draws and frame starts travel to the graphics worker, which replays
// them on the device's store with the same handles (their ids and stamps come from this side). With
// no queue every call goes straight to the device's store.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    // deviceStore: the store the worker replays on (or the one calls go to without a queue); both
    // must outlive this store.
    ThreadedDynamicVBO(DynamicVBO& deviceStore, DynamicVBOCommandQueue* queue);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                  DynamicVBOChunkHandle* handle) override;
    // Sends the written bytes and frees the staging memory; nothing written, or no indices written
    // where some were reserved, sends nothing.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;
    // Without ranges: one range of the most recent GetChunk's stride and ReleaseChunk's counts;
    // nothing is sent when that vertex count is 0.
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount) override;
    void BeginFrame(uint32_t frame) override;

private:
    void FreeStaging(DynamicVBOChunkHandle& handle);

    DynamicVBO& m_DeviceStore;
    DynamicVBOCommandQueue* m_Queue;
    uint32_t m_LastStride = 0;
    int32_t m_LastTopology = 0;
    uint32_t m_LastVertices = 0;
    uint32_t m_LastIndices = 0;
};
