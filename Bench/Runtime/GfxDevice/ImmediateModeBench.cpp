/*
 * Measures the time to submit 4096 coloured vertices in two ways on a device that keeps buffers in
 * CPU memory and only adds up vertex counts at a draw. The first benchmark goes through
 * ImmediateBegin, ImmediateColor, ImmediateVertex and ImmediateEnd. The second opens a write
 * window itself, fills it, closes it and draws, block by block. Both report vertices as items, so
 * their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Tests/Common/BufferRecordingGfxDevice.h"

// Immediate-mode vertices (colour and position per vertex, quads, drawn in blocks of 768) through the
// device base and its buffer-backed transient store, against writing the same 88-byte vertices
// straight into a streaming buffer and handing each full block to the draw. Both write into CPU
// buffers of a device that counts draws, so the figure is the immediate-mode path's own cost.
namespace
{
constexpr int kVertices = 4096;

class CountingDevice : public BufferRecordingGfxDevice
{
public:
    CountingDevice() : BufferRecordingGfxDevice(2, 1 << 20, 1 << 16) {}
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int, VertexDeclaration*,
                     const ChannelAssigns&) override
    {
        // Only the first range is counted, which is enough for the raw loop, as it passes exactly
        // one range per draw.
        drawn += ranges[0].vertexCount;
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
        // The window must lie wholly inside the buffer. A request that passes its end gets null
        // rather than a shorter window.
        return offset + size <= recording->contents.size() ? recording->contents.data() + offset : nullptr;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    uint64_t drawn = 0;
};

void BM_ImmediateModeVertices(benchmark::State& state)
{
    CountingDevice device;
    for (auto _ : state)
    {
        device.ImmediateBegin(kPrimitiveTriangles, nullptr);
        for (int i = 0; i < kVertices; ++i)
        {
            device.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
            device.ImmediateVertex(static_cast<float>(i), 1.0f, 2.0f);
        }
        device.ImmediateEnd();
        // Each iteration counts as one frame: AdvanceFrame supplies the new frame number and the
        // device is told of it before the next ImmediateBegin.
        device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    }
    benchmark::DoNotOptimize(device.drawn);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ImmediateModeVertices);

void BM_RawStreamingVertices(benchmark::State& state)
{
    CountingDevice device;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 2, 1, 1 << 20, nullptr, 0);
    struct Vertex
    {
        float position[3], normal[3], color[4], texCoords[4][3];
    };
    // 3 + 3 + 4 + 12 floats make 22, or 88 bytes without padding, so offsets divide evenly into
    // vertex indices below.
    static_assert(sizeof(Vertex) == 88);
    for (auto _ : state)
    {
        size_t offset = 0;
        Vertex* out = nullptr;
        int inBlock = 0;
        for (int i = 0; i < kVertices; ++i)
        {
            // A window is always asked for at full block size, even for the short last block. The
            // last one starts at 3840 * 88 = 337920 and ends at 405504, inside the 1 << 20 bytes;
            // a larger kVertices must still fit this way.
            if (out == nullptr)
                out = static_cast<Vertex*>(device.BeginBufferWrite(buffer, offset, 768 * sizeof(Vertex)));
            // Zeroing the whole vertex means the unused normal and texture coordinates are written
            // too, so all 88 bytes are paid for.
            Vertex v{};
            v.color[0] = 1.0f, v.color[1] = 0.5f, v.color[2] = 0.25f, v.color[3] = 1.0f;
            v.position[0] = static_cast<float>(i), v.position[1] = 1.0f, v.position[2] = 2.0f;
            std::memcpy(out + inBlock, &v, sizeof(v));
            // 4096 vertices give five blocks of 768 and a last one of 256, which the second
            // condition flushes.
            if (++inBlock == 768 || i == kVertices - 1)
            {
                device.EndBufferWrite(buffer, inBlock * sizeof(Vertex));
                // The byte offset becomes a vertex index: the second block starts at 67584 / 88 =
                // 768.
                const DrawBuffersRange range{0, 0, 0, 0, static_cast<uint32_t>(offset / sizeof(Vertex)), static_cast<uint32_t>(inBlock), 0, 0};
                const VertexStreamSource stream{buffer, sizeof(Vertex)};
                ChannelAssigns channels;
                channels.channelMask = ImmediateModeState::kDefaultChannelMask;
                device.DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, channels);
                offset += inBlock * sizeof(Vertex);
                inBlock = 0;
                out = nullptr;
            }
        }
    }
    device.DeleteBuffer(buffer);
    benchmark::DoNotOptimize(device.drawn);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_RawStreamingVertices);
} // namespace
