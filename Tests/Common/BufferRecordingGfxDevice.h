/*
 * Keeps buffer contents in CPU vectors and copies them at every draw, so a test can look at the
 * geometry of an earlier draw after its buffers were rewritten. The transient store is created
 * with a reference to this device, so the buffers it asks the device for are the recorded ones.
 * Data enters through UpdateBuffer or through the pointer BeginBufferWrite returns, and
 * DrawBuffers takes the snapshot.
 */
#pragma once

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Tests/Common/RecordingGfxDevice.h"

// The recording device with buffers in CPU memory that can be written through BeginBufferWrite, a
// buffer-backed transient store (GenericDynamicVBO) and a log of every DrawBuffers call with the
// vertices and indices it would draw. For tests of the transient store and of immediate mode.
class BufferRecordingGfxDevice : public RecordingGfxDevice
{
public:
    // The two buffer pointers tell which buffers were bound; the bytes and indices are copies and
    // stay as they were when the buffers change later.
    struct Draw
    {
        GfxBuffer* indexBuffer = nullptr;
        GfxBuffer* vertexBuffer = nullptr;
        uint32_t stride = 0;
        uint32_t channelMask = 0;
        std::vector<DrawBuffersRange> ranges;
        std::vector<uint8_t> vertexBytes; // the whole vertex buffer at draw time
        std::vector<uint16_t> indices;    // the whole index buffer at draw time

        // Vertex v of range r (first vertex or base vertex applied) as floats.
        const float* Vertex(size_t r, uint32_t v) const
        {
            const DrawBuffersRange& range = ranges[r];
            // An indexed draw passes a value from indices as v, and the base vertex is added to
            // it. With stride 20, base vertex 4 and v 2 the result points at byte 120. Neither r
            // nor v is checked against the sizes.
            const uint32_t first = indexBuffer != nullptr ? range.baseVertex : range.firstVertex;
            return reinterpret_cast<const float*>(vertexBytes.data() + static_cast<size_t>(first + v) * stride);
        }
    };

    explicit BufferRecordingGfxDevice(int bufferMode = 2, size_t minVertexBytes = 0, size_t minIndexBytes = 0)
        : m_BufferMode(bufferMode), m_MinVertexBytes(minVertexBytes), m_MinIndexBytes(minIndexBytes)
    {
    }
    // The store goes while the overrides of this class still answer; after this body, virtual
    // calls would reach only the base device.
    ~BufferRecordingGfxDevice() override { DestroyDynamicVBO(); }

    std::vector<Draw> draws;
    // Read at each creation, so a test can switch it midway; buffers already made stay usable.
    bool failBufferCreation = false;

    GfxBuffer* CreateVertexBuffer() override { return failBufferCreation ? nullptr : RecordingGfxDevice::CreateVertexBuffer(); }
    GfxBuffer* CreateIndexBuffer() override { return failBufferCreation ? nullptr : RecordingGfxDevice::CreateIndexBuffer(); }
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int) override
    {
        Record("UpdateBuffer");
        RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
        recording->SetUsageMode(usageMode);
        recording->SetDataKind(dataKind);
        recording->SetBufferSize(size);
        // Null data leaves the buffer at its new size filled with zeros. The old contents are
        // dropped in either case, so a pointer from an earlier BeginBufferWrite must not be used
        // after this.
        recording->contents.assign(size, 0);
        if (data != nullptr)
            std::memcpy(recording->contents.data(), data, size);
        recording->uploads++;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        Record("BeginBufferWrite");
        RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
        // The pointer leads straight into the contents, which is why EndBufferWrite has nothing to
        // copy. In a buffer of 64 bytes, offset 48 with size 16 is accepted and size 17 gets null.
        return offset + size <= recording->contents.size() ? recording->contents.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override { Record("EndBufferWrite"); }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, const ChannelAssigns& channels) override
    {
        Draw draw;
        draw.indexBuffer = indexBuffer;
        // Only the first stream is recorded; without streams the vertex buffer stays null and the
        // stride 0.
        draw.vertexBuffer = streamCount > 0 ? streams[0].buffer : nullptr;
        draw.stride = streamCount > 0 ? streams[0].stride : 0;
        draw.channelMask = channels.channelMask;
        draw.ranges.assign(ranges, ranges + rangeCount);
        if (draw.vertexBuffer != nullptr)
            draw.vertexBytes = static_cast<RecordingGfxBuffer*>(draw.vertexBuffer)->contents;
        if (indexBuffer != nullptr)
        {
            const std::vector<uint8_t>& bytes = static_cast<RecordingGfxBuffer*>(indexBuffer)->contents;
            // Indices are taken as 16 bits wide, so 12 bytes give 6 of them. A draw without an
            // index buffer leaves the list empty.
            draw.indices.resize(bytes.size() / 2);
            std::memcpy(draw.indices.data(), bytes.data(), draw.indices.size() * 2);
        }
        draws.push_back(std::move(draw));
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        Record("CreateDynamicVBO");
        return TAVIX_NEW(GenericDynamicVBO, MemoryLabel::GfxDevice, *this, m_BufferMode, m_MinVertexBytes, m_MinIndexBytes);
    }
    // The cast relies on CreateDynamicVBO above making a GenericDynamicVBO and nothing else.
    GenericDynamicVBO& Storage() { return static_cast<GenericDynamicVBO&>(GetDynamicVBO()); }

private:
    int m_BufferMode;
    size_t m_MinVertexBytes, m_MinIndexBytes;
};
