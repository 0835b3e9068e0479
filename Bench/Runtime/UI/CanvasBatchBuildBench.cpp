/*
 * Builds one grid scene of quads and uses it in two pairs of benchmarks, one for batch building
 * and one for drawing. The scene owns the shared mesh, the material and, if it had to create one,
 * the job system; building fills a CanvasBatchData that the draw loops then only read. Building
 * goes through the current graphics device, so the device scope is opened before the scene and
 * outlives it. The draw pair runs through a single function with a flag, which keeps the setup the
 * same for both.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchBuilding.h"

// A canvas of 5,000 quads on four textures, half of them overlapping their neighbour: the whole batch
// build (jobs, sort, batches, geometry into the shared buffers) against one thread transforming and
// writing the same vertices and indices in a plain loop; and the overlay draw of the result (pass,
// sheets, DrawBuffers per sub-batch) against raw DrawBuffers of the same buffers and ranges.
namespace
{
constexpr int kQuads = 5000;
constexpr int kTextures = 4;
// The 5,000 quads fill 2,500 cells, 100 to a row, so 25 rows. Cells are 2 * kCell apart, which
// puts the right edge of the last odd quad in a row at 99 * 20 + 5 + 10 = 1995, inside the 2000
// wide projection used for drawing.
constexpr int kColumns = 100;
constexpr float kCell = 10.0f;

const char* const kProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin lowp vec4 in_COLOR0;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\nout lowp vec4 color;\n"
                             "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; color = in_COLOR0; }\n#endif\n"
                             "#ifdef FRAGMENT\nuniform lowp sampler2D _MainTex;\nin lowp vec4 color;\nout lowp vec4 c;\n"
                             "void main(){ c = texture(_MainTex, vec2(0.5)) * color; }\n#endif\n";
const char* const kDescription =
    R"({"name": "Bench/UI", "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"}],
        "subShaders": [{"passes": [{"name": "P", "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "ui.glsl"}]}]})";

Shader* MakeShader()
{
    return BenchLoadShader(kDescription, kProgram);
}

// One unit quad shared by every element, and the elements on a grid: even ones alone in their cell,
// odd ones overlapping the previous one by half.
class CanvasScene
{
public:
    CanvasScene()
    {
        // Only a job system made here is destroyed by the destructor; one that already exists is
        // left running for its other users.
        if (!JobSystemExists())
        {
            CreateJobSystem(-1);
            m_MadeJobs = true;
        }
        // The scene holds this reference itself and each element takes another, so the destructor
        // makes kQuads + 1 releases.
        mesh = TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData);
        ChannelFormatDimension formats[kVertexChannelCount] = {};
        formats[0] = {uint8_t(VertexChannelFormat::Float32), 3};
        formats[2] = {uint8_t(VertexChannelFormat::UNorm8), 4};
        formats[3] = {uint8_t(VertexChannelFormat::Float32), 2};
        // The mask has one bit per channel filled in above: 0, 2 and 3 give 1 + 4 + 8 = 13. All
        // three go into stream 0, so the vertices are interleaved.
        const uint32_t channels = 1u | 4u | 8u;
        const uint32_t streams[kVertexStreamCount] = {channels, 0, 0, 0};
        mesh->m_VertexData.UpdateStreams(4, channels, 0, streams, formats);
        mesh->m_VertexData.AllocateData(uint32_t(mesh->m_VertexData.GetLayoutDataSize()));
        // This must match the layout set up by UpdateStreams, since the corners are copied as raw
        // bytes: position at 0, colour at 12, uv at 16, 24 bytes in all. The plain loop reads the
        // mesh with the same offsets.
        struct Source
        {
            float x, y, z;
            uint8_t rgba[4];
            float u, v;
        };
        const Source corners[4] = {{0, 0, 0, {255, 255, 255, 255}, 0, 0}, {0, kCell, 0, {255, 255, 255, 255}, 0, 1},
                                   {kCell, kCell, 0, {255, 255, 255, 255}, 1, 1}, {kCell, 0, 0, {255, 255, 255, 255}, 1, 0}};
        std::memcpy(mesh->m_VertexData.GetDataPtr(), corners, sizeof(corners));
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        mesh->m_IndexBuffer.resize_uninitialized(sizeof(quad));
        std::memcpy(mesh->m_IndexBuffer.data(), quad, sizeof(quad));
        SubMesh sub;
        sub.indexCount = 6;
        sub.vertexCount = 4;
        mesh->m_SubMeshes.push_back(sub);

        material = NewObject<Material>();
        elements.resize(kQuads);
        for (int i = 0; i < kQuads; ++i)
        {
            UI::CanvasElement& e = elements[size_t(i)];
            // Two quads share a cell. For i = 201 the cell is 100, so column 0 of row 1, and the
            // odd index shifts it by half a quad: x = 5, y = 20.
            const int cell = i / 2;
            const float x = float(cell % kColumns) * kCell * 2.0f + ((i & 1) != 0 ? kCell * 0.5f : 0.0f);
            const float y = float(cell / kColumns) * kCell * 2.0f;
            e.subMeshCount = 1;
            e.subMeshes[0] = sub;
            e.materials[0] = material->GetInstanceID();
            // The values run from 1 to 4. The two quads of a cell have consecutive indices, so an
            // overlapping pair never shares a texture.
            e.texture = 1 + i % kTextures;
            e.meshData = mesh;
            mesh->Retain();
            e.matrix.SetTranslate(Vector3f(x, y, 0.0f));
            e.localBounds.min = Vector3f(0, 0, 0);
            e.localBounds.max = Vector3f(kCell, kCell, 0);
            // The bounds are derived from the matrix and the local bounds, so this comes after
            // both are set.
            UI::UpdateElementBounds(e);
        }
    }
    ~CanvasScene()
    {
        for (UI::CanvasElement& e : elements)
            e.meshData->Release();
        mesh->Release();
        DestroyAndFreeObject(material);
        if (m_MadeJobs)
            DestroyJobSystem();
    }

    void Build(CanvasBatchData& data)
    {
        UI::CanvasBuildParams params;
        // Room is given for 20,000 vertices and 30,000 indices, 4 and 6 per quad. Jobs may still
        // be running when the call returns, so the build counts as complete only after the wait,
        // and the geometry fence is ended last.
        UI::Canvas::BuildBatches(data, kQuads, elements.data(), kQuads * 4, kQuads * 6, params, 1.0f);
        WaitForJobs(data.m_JobTicket);
        GetGfxDevice().EndGeometryJob(data.m_GeometryFence);
    }

    SharedMeshData* mesh = nullptr;
    Material* material = nullptr;
    std::vector<UI::CanvasElement> elements;

private:
    bool m_MadeJobs = false;
};

void BM_CanvasBuildBatches5000Quads(benchmark::State& state)
{
    BenchGLESDevice gles;
    if (gles.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    {
        CanvasScene scene;
        CanvasBatchData data;
        for (auto _ : state)
            scene.Build(data);
        state.counters["subBatches"] = data.m_UsedDrawEntryCount;
        data.ReleaseResources();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Wall time is reported because job threads do part of the work, which the CPU time of the
// benchmark's own thread would not show.
BENCHMARK(BM_CanvasBuildBatches5000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the same vertices transformed and written with their indices, one thread, no sorting.
void BM_CanvasQuadsPlainLoop(benchmark::State& state)
{
    BenchGLESDevice gles;
    CanvasScene scene;
    std::vector<UI::CanvasVertex> vertices(size_t(kQuads) * 4);
    std::vector<uint16_t> indices(size_t(kQuads) * 6);
    const uint8_t* source = scene.mesh->m_VertexData.GetDataPtr();
    const uint16_t* quad = scene.mesh->GetIndices();
    const int stride = 24;
    for (auto _ : state)
    {
        uint32_t v = 0;
        uint32_t n = 0;
        for (const UI::CanvasElement& e : scene.elements)
        {
            for (int k = 0; k < 4; ++k)
            {
                const float* p = reinterpret_cast<const float*>(source + k * stride);
                UI::CanvasVertex& out = vertices[v + uint32_t(k)];
                const Vector3f world = e.matrix.MultiplyPoint3(Vector3f(p[0], p[1], p[2]));
                out.position[0] = world.x;
                out.position[1] = world.y;
                out.position[2] = world.z;
                // The source mesh has no normal, second uv or tangent, so these get fixed values.
                out.normal[0] = out.normal[1] = 0.0f;
                out.normal[2] = -1.0f;
                std::memcpy(out.color, source + k * stride + 12, 4);
                std::memcpy(out.uv0, source + k * stride + 16, 8);
                out.uv1[0] = out.uv1[1] = 0.0f;
                out.tangent[0] = 1.0f;
                out.tangent[1] = out.tangent[2] = 0.0f;
                out.tangent[3] = -1.0f;
            }
            // v is the element's first vertex, so the second quad writes 4, 5, 6, 4, 6, 7. The
            // largest index is 19,999, which fits in 16 bits, so the mask changes nothing at this
            // quad count.
            for (int k = 0; k < 6; ++k)
                indices[n + uint32_t(k)] = uint16_t((v + quad[k]) & 0xFFFF);
            v += 4;
            n += 6;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_CanvasQuadsPlainLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The built canvas drawn as the overlay draws it, or the same ranges drawn raw.
void DrawCanvas(benchmark::State& state, bool overlayPath)
{
    BenchGLESDevice gles;
    if (gles.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    CreateSharedPassContext();
    {
        CanvasScene scene;
        Shader* shader = MakeShader();
        // Elements refer to their material by instance ID, so after the swap each one needs the
        // new ID before Build reads them.
        DestroyAndFreeObject(scene.material);
        scene.material = Material::CreateMaterial(shader, 0);
        for (UI::CanvasElement& e : scene.elements)
            e.materials[0] = scene.material->GetInstanceID();
        UI::Canvas* canvas = NewObject<UI::Canvas>();
        CanvasBatchData& data = canvas->GetBatchData();
        scene.Build(data);
        GfxDevice& device = *gles.device;
        // The projection spans 2000 x 1000 units on 64 x 64 pixels, so a quad covers about 0.32 x
        // 0.64 pixels and little time goes into shading.
        device.SetViewport(RectInt{0, 0, 64, 64});
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 2000.0f, 0.0f, 1000.0f, -1.0f, 1.0f);
        const VertexStreamSource stream{data.m_VertexBuffer->buffer, uint32_t(data.m_VertexStride)};
        // The pass is set once, ahead of the loop; the raw draws depend on it and on the channel
        // mask it returns, which is taken as 0 when the result is null.
        const int32_t* channels = scene.material->SetPass(0, *g_SharedPassContext, 0);
        const ChannelAssigns assigns{channels != nullptr ? uint32_t(*channels) : 0u};
        for (auto _ : state)
        {
            device.SetProjectionMatrix(ortho);
            device.SetViewMatrix(Matrix4x4f::identity);
            device.SetWorldMatrix(Matrix4x4f::identity);
            for (const CanvasBatch& batch : data.m_Batches)
            {
                if (overlayPath)
                {
                    canvas->DrawBatchImmediate(batch);
                    continue;
                }
                // The batch names a half-open range of draw entries: first 3 with count 2 draws
                // entries 3 and 4, one call each.
                for (int s = batch.firstSubBatch; s < batch.firstSubBatch + batch.subBatchCount; ++s)
                    device.DrawBuffers(data.m_IndexBuffer->buffer, &stream, 1, &data.m_DrawEntries[size_t(s)].range, 1,
                                       data.m_VertexDeclaration, assigns);
            }
            gles.device->GetApi().glFinish();
        }
        state.counters["subBatches"] = data.m_UsedDrawEntryCount;
        // Teardown runs from user to used: batch data, canvas, material, then shader. A new
        // material replaces the destroyed one because the scene's destructor destroys whatever the
        // member holds.
        canvas->ReleaseBatchData();
        DestroyAndFreeObject(canvas);
        DestroyAndFreeObject(scene.material);
        scene.material = NewObject<Material>();
        DestroyAndFreeObject(shader);
    }
    DestroySharedPassContext();
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void BM_CanvasOverlayDraw(benchmark::State& state)
{
    DrawCanvas(state, true);
}
BENCHMARK(BM_CanvasOverlayDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CanvasRawDrawBuffers(benchmark::State& state)
{
    DrawCanvas(state, false);
}
BENCHMARK(BM_CanvasRawDrawBuffers)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
