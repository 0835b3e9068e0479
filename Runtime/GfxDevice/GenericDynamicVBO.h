#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// The buffer-backed transient store of the OpenGL ES and Metal devices: chunks are carved out of
// device vertex and index buffers (mode 2: shared buffers filled front to back and rewound every
// frame; other modes: one buffer per chunk, sized to the request), with one record per chunk in a
// list per frame parity. Buffers are made, sized, mapped and deleted through the device, which must
// outlive the store. Device thread only.
class GenericDynamicVBO : public DynamicVBO
{
public:
    // minVertexBytes and minIndexBytes: the smallest buffers mode 2 makes.
    GenericDynamicVBO(GfxDevice& device, int bufferMode, size_t minVertexBytes, size_t minIndexBytes,
                      bool madeOffMainThread = !CurrentThreadIsMainThread());
    ~GenericDynamicVBO() override;

    void BeginFrame(uint32_t frame) override;

    int GetBufferMode() const { return m_BufferMode; }
    size_t GetMinimumVertexBytes() const { return m_Vertex.minimumBytes; }
    size_t GetMinimumIndexBytes() const { return m_Index.minimumBytes; }
    size_t GetVertexBufferCount() const { return m_Vertex.buffers.size(); }
    size_t GetIndexBufferCount() const { return m_Index.buffers.size(); }

protected:
    DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVertexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexSpace(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                       VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount, uint32_t stride) override;
    void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

private:
    struct Pool
    {
        dynamic_array<GfxBuffer*> buffers;
        uint32_t writeOffset = 0;
        int64_t current = -1;
        size_t minimumBytes = 0;
    };
    void* AllocateSpace(Pool& pool, bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle);
    size_t ComputeBufferSize(const GfxBuffer& buffer, size_t request) const;
    dynamic_array<DynamicVBOChunk>& ListOf(const DynamicVBOChunkHandle& handle);

    GfxDevice& m_Device;
    int m_BufferMode;
    Pool m_Vertex;
    Pool m_Index;
    dynamic_array<DynamicVBOChunk> m_Chunks[3]; // frame parity 0, 1, off-thread handles
};
