/*
 * Measures what immediate mesh drawing costs on top of the device's own draw call. Both benchmarks
 * open a device, build the same quad and draw it with the matrices from WorldOf; one goes through
 * DrawMeshNow, the other fetches buffers and range once and repeats just the matrix and the draw.
 * Without a device, a run is marked as skipped before any mesh is made.
 */
#include <benchmark/benchmark.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/ImmediateDrawing.h"

// 1,000 DrawMeshNow calls of a quad against 1,000 raw DrawBuffers calls with the same world matrices
// set by hand; each run ends with glFinish.
namespace
{
constexpr int kDraws = 1000;

Mesh* MakeQuad()
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[4] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}};
    mesh->SetVertices(positions, 4);
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
    // Uploading here keeps that cost out of the timed draws.
    mesh->UploadToGfxDevice();
    return mesh;
}

Matrix4x4f WorldOf(int i)
{
    Matrix4x4f world;
    // Ten columns, with integer division choosing the row: i = 457 gives x = 0.07 and y = 0.045.
    world.SetTranslate(Vector3f(float(i % 10) * 0.01f, float(i / 10) * 0.001f, 0.0f));
    return world;
}

void BM_DrawMeshNow(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    Mesh* mesh = MakeQuad();
    ChannelAssigns channels;
    channels.Bind(0);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
            DrawMeshNow(channels, *mesh, WorldOf(i), 0);
        // Waits for the GPU, so the queued draws are counted in the pass that issued them.
        scope.device->GetApi().glFinish();
    }
    DestroyAndFreeObject(mesh);
}
BENCHMARK(BM_DrawMeshNow)->Unit(benchmark::kMillisecond);

void BM_RawDrawBuffers(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    Mesh* mesh = MakeQuad();
    ChannelAssigns channels;
    channels.Bind(0);
    MeshBuffers buffers;
    // Fetched once, which holds because the mesh does not change during the loop.
    mesh->GetVertexBufferStreams(buffers, channels.channelMask, nullptr, false);
    const DrawBuffersRange range = mesh->GetSubMeshDrawRange(0, false);
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // DrawBuffers takes no matrix, so the world matrix is set on the device before each
            // draw.
            scope.device->SetWorldMatrix(WorldOf(i));
            scope.device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                                      channels);
        }
        scope.device->GetApi().glFinish();
    }
    DestroyAndFreeObject(mesh);
}
BENCHMARK(BM_RawDrawBuffers)->Unit(benchmark::kMillisecond);
} // namespace
