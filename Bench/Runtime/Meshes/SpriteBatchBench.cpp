/*
 * Compares drawing 10,000 sprites through the sprite renderer's batch callback with the bare
 * vertex transform on one thread. SpriteBatchScope prepares types, jobs, device, shader and nodes,
 * and sets ready only when all of that succeeded. Its nodes are filled by hand around a callback
 * taken from one real renderer, and the benchmark passes them to that callback in a single call.
 * Both sides use the same quad and the same grid of matrices, so they transform equal vertices.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/Meshes/BatchVertexTransform.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"

// 10,000 sprites of 4 vertices and 6 indices through the sprite renderers' batch draw (groups of 64
// written by geometry jobs into dynamic-VBO chunks, then drawn) against the floor: TransformVerticesStrided
// writing the same 40,000 vertices of 24 bytes (position, colour, uv0) into one buffer on one thread.
// The frame's glFinish, its end and the start of the next frame stay out of the timing.
namespace
{
constexpr int kSprites = 10000;
constexpr uint32_t kSpriteVertices = 4;
// 12 bytes of position, 4 of packed colour and 8 of uv0.
constexpr uint32_t kStride = 24;

// The colour output depends on both in_COLOR0 and in_TEXCOORD0, so neither input is unused and the
// program needs all three vertex channels.
constexpr const char* kSpriteProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 color;
uniform mat4 glstate_matrix_mvp;
void main() { color = in_COLOR0 * vec4(in_TEXCOORD0, 1.0, 1.0); gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

// A unit quad; placed, it is a fraction of a pixel wide, so the rasteriser's share stays small.
void FillQuad(SharedSpriteRenderData& quad)
{
    quad.vertices.push_back(SpriteVertex{{-0.5f, -0.5f, 0.0f}, {0.0f, 0.0f}});
    quad.vertices.push_back(SpriteVertex{{0.5f, -0.5f, 0.0f}, {1.0f, 0.0f}});
    quad.vertices.push_back(SpriteVertex{{0.5f, 0.5f, 0.0f}, {1.0f, 1.0f}});
    quad.vertices.push_back(SpriteVertex{{-0.5f, 0.5f, 0.0f}, {0.0f, 1.0f}});
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        quad.indices.push_back(i);
}

// The caller owns the returned data and gives it up with Release, as the scope's destructor and
// the kernel benchmark do.
SharedSpriteRenderData* MakeQuad()
{
    SharedSpriteRenderData* quad = TAVIX_NEW(SharedSpriteRenderData, MemoryLabel::Default);
    FillQuad(*quad);
    return quad;
}

std::vector<Matrix4x4f> SpriteMatrices()
{
    std::vector<Matrix4x4f> matrices(kSprites);
    for (int i = 0; i < kSprites; ++i)
    {
        Matrix4x4f translate, scale;
        // Lays the sprites out on a 100 by 100 grid from -0.99 to 0.99; i / 100 is an integer
        // division that yields the row. Sprite 205 is column 5, row 2, at (-0.89, -0.95).
        translate.SetTranslate(Vector3f(float(i % 100) / 50.0f - 0.99f, float(i / 100) / 50.0f - 0.99f, 0.0f));
        // Under identity view and projection the 64-pixel viewport spans 2 units, so a width of
        // 0.01 covers 0.32 of a pixel.
        scale.SetScale(Vector3f(0.01f, 0.01f, 1.0f));
        matrices[size_t(i)] = translate * scale;
    }
    return matrices;
}

// Holds everything the batch draw needs. The constructor returns early on failure and leaves ready
// false, so callers must test ready before touching the other members.
class SpriteBatchScope
{
public:
    SpriteBatchScope()
    {
        // Registration is process-wide, so it is skipped when the type record already exists.
        if (GetTypeRegistry().TypeRecordForClassID(89) == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        if (!JobSystemExists())
        {
            CreateJobSystem();
            // Remembers who created the job system, so the destructor leaves one that was already
            // running alone.
            madeJobs = true;
        }
        // The optional delays building the device until types and jobs exist, and lets the
        // destructor end it at a chosen point.
        gles.emplace();
        device = gles->device;
        if (device == nullptr)
            return;
        StaticMeshVertexFormat::ResolveAll();
        program = device->CreateGpuProgram(kShaderGpuProgramGLES3, kSpriteProgram, output);
        if (program == nullptr || !program->IsSupported())
            return;
        ShaderPropertySheet empty(MemoryLabel::Shader);
        dynamic_array<uint8_t> stream(MemoryLabel::TempAlloc);
        output.GetParams()->WriteValues(empty, empty, stream, nullptr);
        // The program sits at index 1, and its layout and value stream must use the same index in
        // their arrays; the remaining slots are null. The stream was written from empty property
        // sheets through this same layout.
        GpuProgram* programs[6] = {nullptr, program};
        const GpuProgramParamLayout* layouts[6] = {nullptr, output.GetParams()};
        const uint8_t* streams[6] = {nullptr, stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
        device->SetViewport(RectInt{0, 0, 64, 64});
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);
        // Taken from the created program, so the vertex channels of the pass match what the shader
        // reads.
        pass.channels.channelMask = *output.GetChannelMask();
        // Must come before MakeNodes, which stores this pointer in every sprite's node data.
        quad = MakeQuad();
        ready = MakeNodes();
    }
    ~SpriteBatchScope()
    {
        if (quad != nullptr)
            quad->Release();
        if (sprite != nullptr)
            DestroyAndFreeObject(sprite);
        FreeBenchGameObjects(objects);
        if (device != nullptr)
            device->DestroyGpuProgram(program);
        // The program is destroyed through the device, so that happens before the device goes; the
        // job system is taken down after it.
        gles.reset();
        if (madeJobs)
            DestroyJobSystem();
    }

    // The batch callback comes from a sprite renderer's own node; the 10,000 nodes share its quad.
    bool MakeNodes()
    {
        sprite = NewObject<Sprite>();
        FillQuad(*sprite->GetRenderData().GetOrCreateSharedData());
        objects.push_back(CreateGameObjectWithComponents("Sprite", {"Transform", "SpriteRenderer"}));
        SpriteRenderer* renderer = objects.back()->GetComponent<SpriteRenderer>();
        renderer->SetMaterialCount(0);
        renderer->SetSprite(sprite);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        // Draws its pages from the queue's allocator. Being declared after the queue, it is
        // destroyed first, while that allocator still exists.
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        if (!renderer->AddAsRenderNode(queue, RenderNodeCullEntry{renderer, 0.0f, 0, &buffer}))
            return false;
        // The node count has to be set before node 0 is read: Reserve made room for one node and
        // AddAsRenderNode filled it.
        queue.SetFinalNodeCount(1);
        batchDraw = queue.GetNode(0).batchDrawCallback;
        if (batchDraw == nullptr)
            return false;
        const std::vector<Matrix4x4f> matrices = SpriteMatrices();
        // The nodes below keep pointers into this vector, so it must not be resized once they are
        // filled.
        data.assign(kSprites, SpriteNodeData{quad, false, false, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)});
        nodes.assign(kSprites, RendererSnapshot{});
        entries.resize(kSprites);
        for (int i = 0; i < kSprites; ++i)
        {
            nodes[size_t(i)].worldMatrix = matrices[size_t(i)];
            nodes[size_t(i)].extraData = &data[size_t(i)];
            // Entry i refers to node i, so the sprites are submitted in grid order.
            entries[size_t(i)] = RenderNodeEntry{uint32_t(i), 0};
        }
        return true;
    }

    std::optional<BenchGLESDevice> gles;
    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    CreateGpuProgramOutput output;
    ShaderPassDrawInfo pass;
    SharedSpriteRenderData* quad = nullptr;
    Sprite* sprite = nullptr;
    std::vector<GameObject*> objects;
    RenderNodeBatchDraw batchDraw = nullptr;
    std::vector<SpriteNodeData> data;
    std::vector<RendererSnapshot> nodes;
    std::vector<RenderNodeEntry> entries;
    bool madeJobs = false;
    bool ready = false;
};

void BM_SpriteBatchGeometryJobs(benchmark::State& state)
{
    SpriteBatchScope scope;
    if (!scope.ready)
    {
        state.SkipWithError("no GLES device, program or sprite node");
        return;
    }
    const RenderNodeDrawContext context{scope.nodes.data(), kSprites, false};
    for (auto _ : state)
    {
        scope.batchDraw(context, scope.entries.data(), kSprites, scope.pass);
        state.PauseTiming();
        // Waits for the GPU to finish this batch, so that leftover work does not run into the next
        // timed draw.
        scope.device->GetApi().glFinish();
        EndAndBeginBenchFrame(*scope.device);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
// Wall time counts the geometry jobs on the workers, which the main thread's CPU time would leave
// out.
BENCHMARK(BM_SpriteBatchGeometryJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SpriteVerticesStridedKernel(benchmark::State& state)
{
    SharedSpriteRenderData* quad = MakeQuad();
    const std::vector<Matrix4x4f> matrices = SpriteMatrices();
    std::vector<uint8_t> out(size_t(kSprites) * kSpriteVertices * kStride);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(quad->vertices.data());
    for (auto _ : state)
    {
        // Every iteration rewinds to the start and chains the returned cursor: each sprite
        // advances it by 4 * 24 = 96 bytes, so 10,000 sprites fill the 960,000 bytes exactly.
        uint8_t* cursor = out.data();
        for (int i = 0; i < kSprites; ++i)
            cursor = TransformVerticesStrided(cursor, matrices[size_t(i)], kSpriteVertices, source, -1, -1, sizeof(SpriteVertex),
                                              source + 12, MakeExtraChannelsDescription(8, sizeof(SpriteVertex)), kFillDefaultColor);
        benchmark::DoNotOptimize(cursor);
    }
    quad->Release();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SpriteVerticesStridedKernel)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
