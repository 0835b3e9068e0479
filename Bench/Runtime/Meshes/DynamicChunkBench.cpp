// 10,000 small chunks (one triangle each) through the GLES device's transient store in its streaming
// mode (GetChunk, write, ReleaseChunk, DrawChunk) against the raw loop: one glBufferSubData per chunk
// into one GL buffer and the same draws. Both end the frame with glFinish.
#include <benchmark/benchmark.h>

#include <cstring>

#include "Bench/Runtime/GfxDevice/GLESDrawBenchScope.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

namespace
{
constexpr int kChunks = 10000;
// Bytes per vertex, so one triangle takes 3 * 12 = 36 bytes.
constexpr uint32_t kStride = 12;
constexpr uint32_t kTriangleVertices = 3;
constexpr uint32_t kPositionChannelMask = 1;

void BM_DynamicChunksStreaming(benchmark::State& state)
{
    GLESDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceGLES& device = *scope.device;
    // The flag is raised before the old store is destroyed, so that GetDynamicVBO creates the new
    // one while it is set. It is lowered again straight away, and the reference keeps the store
    // made in between.
    GetGraphicsCaps().useStreamingDynamicVBO = true;
    device.DestroyDynamicVBO();
    DynamicVBO& vbo = device.GetDynamicVBO();
    GetGraphicsCaps().useStreamingDynamicVBO = false;
    for (auto _ : state)
    {
        for (int i = 0; i < kChunks; ++i)
        {
            DynamicVBOChunkHandle chunk;
            if (!vbo.GetChunk(kStride, kTriangleVertices, 0, kPrimitiveTriangles, &chunk))
            {
                state.SkipWithError("no chunk");
                return;
            }
            // The chunk's memory is written between GetChunk and ReleaseChunk, and the draw comes
            // after the release, which is told how many vertices were written.
            std::memcpy(chunk.vertexData, kBenchTriangle, sizeof(kBenchTriangle));
            vbo.ReleaseChunk(chunk, kTriangleVertices, 0);
            vbo.DrawChunk(chunk, scope.channels, kPositionChannelMask, scope.declaration, nullptr, 0);
        }
        // Waits for the GPU, so the time covers the execution of the draws and not just their
        // submission. The frame is advanced after that wait.
        device.GetApi().glFinish();
        device.DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
    }
    // Removes the streaming store, so the next user of the device gets one created with the flag
    // off.
    device.DestroyDynamicVBO();
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_DynamicChunksStreaming)->Unit(benchmark::kMicrosecond);

void BM_RawBufferSubDataPerChunk(benchmark::State& state)
{
    GLESDrawBenchScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceGLES& device = *scope.device;
    GfxBuffer* buffer = device.CreateVertexBuffer();
    // Reserves room for the triangles of one whole iteration with no initial data; the loop fills
    // it piece by piece.
    device.UpdateBuffer(buffer, 0, 0, sizeof(kBenchTriangle) * kChunks, nullptr, 0);
    // One device draw binds the program, the buffer and the attributes for the raw loop.
    const VertexStreamSource stream{buffer, kStride};
    const DrawBuffersRange range{kPrimitiveTriangles, 0, 0, 0, 0, kTriangleVertices, 1, 0};
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, scope.declaration, scope.channels);
    GLESApiLayer& api = device.GetApi();
    // glBufferSubData writes to whatever buffer is bound to GL_ARRAY_BUFFER, so the vertex buffer
    // is bound explicitly after the device draw.
    api.glBindBuffer(GL_ARRAY_BUFFER, static_cast<DrawBufferGLESBase*>(buffer)->GetGLBuffer());
    for (auto _ : state)
    {
        for (int i = 0; i < kChunks; ++i)
        {
            // Triangle i has its own region, and the byte offset and first vertex must advance
            // together: i = 2 draws from vertex 6, which at a stride of 12 is byte 72.
            api.glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(sizeof(kBenchTriangle)) * i, sizeof(kBenchTriangle),
                                kBenchTriangle);
            api.glDrawArrays(GL_TRIANGLES, static_cast<GLint>(kTriangleVertices) * i, kTriangleVertices);
        }
        api.glFinish();
    }
    device.DeleteBuffer(buffer);
    state.SetItemsProcessed(state.iterations() * kChunks);
}
BENCHMARK(BM_RawBufferSubDataPerChunk)->Unit(benchmark::kMicrosecond);
} // namespace
