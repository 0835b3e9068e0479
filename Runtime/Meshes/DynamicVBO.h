#pragma once

#include <cstdint>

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

// A device's transient vertex and index storage, rewritten every frame. The base keeps the chunk
// ids and frame tags; a device derives to reserve, commit and draw chunks (GetChunk, ReleaseChunk,
// DrawChunk arrive with the device's dynamic storage). Device thread only, except that objects made
// off the main thread count their own chunk ids.
class DynamicVBO
{
public:
    explicit DynamicVBO(bool madeOffMainThread = false) : m_MadeOffMainThread(madeOffMainThread) {}
    virtual ~DynamicVBO() = default;
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // A handle with no data yet, a new chunk id and the current frame tag.
    DynamicVBOChunkHandle MakeChunkHandle();
    // Starts a frame (parity alternates 0/1 for double-buffered storage): counts it and restarts the chunk ids of an object made off the main thread.
    virtual void NewFrame(int parity);
    // false for the invalid id; true when chunks are kept across frames; else whether the handle's
    // frame tag is off-thread (negative) or the current frame.
    bool IsChunkHandleValid(const DynamicVBOChunkHandle& handle) const;

    bool KeepsChunksAcrossFrames() const { return m_KeepsChunksAcrossFrames; }
    uint32_t GetFrameCount() const { return m_FrameCount; }

protected:
    bool m_KeepsChunksAcrossFrames = false;

private:
    bool m_MadeOffMainThread;
    uint32_t m_FrameCount = 0;
    uint32_t m_OffThreadChunkCounter = 0;
};
