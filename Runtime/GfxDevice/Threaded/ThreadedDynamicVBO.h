#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

// The transient vertex store the client hands out. Behind a serializing client, chunks are filled in
// staging memory on the calling thread; their bytes stream to the worker in DynamicVBOChunkDraw,
// which copies them straight into a chunk of the back-end's own store, and DynamicVBORangeDraw draws
// it. The client's chunk ids tie the two together. Otherwise every call goes to the back-end's store.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                  DynamicVBOChunkHandle* handle) override;
    // Sends the written bytes and frees the staging; nothing written, or no indices written where some
    // were asked for, sends nothing.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;
    // Without ranges: one range of the open chunk's stride and the last release's counts. Nothing is
    // sent when the (first) range has no vertices.
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount) override;
    // The chunk a dynamic geometry-job set fills on the worker: only its id and frame travel. A draw
    // of it without ranges draws what the worker's store holds, whatever the last release here.
    DynamicVBOChunkHandle CreateJobChunkHandle();

private:
    // A chunk between GetChunk and ReleaseChunk. Several may be open at once (geometry jobs fill
    // theirs while other code takes chunks), so each has staging of its own.
    struct OpenChunk
    {
        uint8_t* vertices;
        uint16_t* indices;
        uint32_t stride;
        uint32_t maxVertices;
        uint32_t maxIndices;
        uint32_t topology;
    };
    DynamicVBO& BackEndStore();
    void FreeStaging(OpenChunk& chunk);

    GfxDeviceClient& m_Client;
    std::unordered_map<uint32_t, OpenChunk> m_Open;
    // The job chunks named in the current frame.
    std::vector<DynamicVBOChunkHandle> m_JobChunks;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
};
