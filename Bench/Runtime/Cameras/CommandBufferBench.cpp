/*
 * Times command buffers against the direct calls they stand for, once for global shader values and
 * once for mesh draws. A shared world records both buffers a single time during set-up, and the
 * benchmarks only replay them, so recording cost is not measured. The value pair works on a local
 * pass context and never reaches the shared one, while the draw pair uses the shared context and
 * the device. Each pair must keep issuing the same values or draws on both sides, or the
 * comparison loses its meaning.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/CommandBufferRecorder.h"
#include "Runtime/Cameras/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Textures/ImmediateDrawing.h"

// A command buffer of 10,000 global float and vector commands executed, against setting the same
// values into a property sheet directly; and 1,000 DrawMesh commands prepared and executed, against
// 1,000 SetPass and DrawBuffers calls on the same mesh (llvmpipe).
namespace
{
// Counts floats and vectors together: the loops run 5,000 times and issue one of each.
constexpr int kGlobalCommands = 10000;
// The 5,000 pairs cycle through 100 names, so each name is written 50 times per run. Name 7 is
// written at i = 7, 107, 207 and so on, and its last value comes from i = 4907.
constexpr int kNameCount = 100;
constexpr int kDrawCount = 1000;

const char* const kColorProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0); }\n#endif\n";

struct CommandBufferWorld
{
    // The device member is already constructed when this body starts. Any early return leaves
    // ready false and the pointers not yet reached null, which the destructor checks for.
    CommandBufferWorld()
    {
        if (gles.device == nullptr)
            return;
        CreateSharedPassContext();
        for (int i = 0; i < kNameCount; ++i)
            names.push_back(ShaderPropertyID(("_BenchGlobal" + std::to_string(i)).c_str()));
        shader = BenchLoadShader(
            R"({"name": "Bench/CommandColor", "properties": [], "subShaders": [{"passes": [
            {"name": "P", "tags": {"LightMode": "Always"}, "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "c.glsl"}]}]})",
            kColorProgram);
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(shader, 0);
        mesh = NewObject<Mesh>();
        const Vector3f corners[4] = {{-0.02f, -0.02f, 0}, {0.02f, -0.02f, 0}, {0.02f, 0.02f, 0}, {-0.02f, 0.02f, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        mesh->UploadToGfxDevice();

        // Both buffers are made with TAVIX_NEW but given up through Release, not TAVIX_DELETE.
        globals = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Bench Globals");
        CommandBufferRecorder globalRecorder(*globals);
        for (int i = 0; i < kGlobalCommands / 2; ++i)
        {
            // Names and values must match the loop in BM_PropertySheetGlobalValues, since that
            // loop is the floor for this buffer.
            globalRecorder.SetGlobalFloat(names[size_t(i % kNameCount)], float(i));
            globalRecorder.SetGlobalVector(names[size_t(i % kNameCount)], Vector4f(float(i), 1, 2, 3));
        }
        draws = TAVIX_NEW(RenderingCommandBuffer, MemoryLabel::Renderer, MemoryLabel::Renderer, "Bench Draws");
        CommandBufferRecorder drawRecorder(*draws);
        // Mesh and material are recorded by instance ID, not by pointer, so both objects have to
        // live as long as the buffer is replayed.
        for (int i = 0; i < kDrawCount; ++i)
            drawRecorder.DrawMesh(Matrix4x4f::identity, mesh->GetInstanceID(), material->GetInstanceID(), 0, 0);
        ready = true;
    }
    ~CommandBufferWorld()
    {
        if (globals != nullptr)
            globals->Release();
        if (draws != nullptr)
            draws->Release();
        // The buffers that refer to these objects are released first, and the material goes before
        // the shader it was created from.
        for (Object* object : std::vector<Object*>{material, mesh, shader})
        {
            if (object != nullptr)
                DestroyAndFreeObject(object);
        }
        if (gles.device != nullptr)
            DestroySharedPassContext();
    }
    // Reports the skip and returns false when set-up did not finish; the caller then has to return
    // before using the buffers.
    bool Begin(benchmark::State& state)
    {
        if (!ready)
            state.SkipWithError("no OpenGL ES device");
        return ready;
    }

    // Declared first, so it is constructed before the other members and destroyed after them and
    // after the destructor body, while meshes and shaders are freed with the device still there.
    BenchGLESDevice gles;
    std::vector<FastPropertyName> names;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    RenderingCommandBuffer* globals = nullptr;
    RenderingCommandBuffer* draws = nullptr;
    bool ready = false;
};

// The first benchmark to run pays for the set-up, outside its timed loop; the others get the same
// world. Nothing here deletes it, so it lasts until the process ends.
CommandBufferWorld& GetWorld()
{
    static CommandBufferWorld* world = new CommandBufferWorld;
    return *world;
}

void BM_CommandBufferGlobalValues(benchmark::State& state)
{
    CommandBufferWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    // A local context keeps the 100 bench globals out of the shared context that the draw
    // benchmarks render with.
    ShaderPassContext context;
    // One queue serves all iterations: Execute needs it as an argument, but this buffer records no
    // draws.
    RenderNodeQueue* nodes = TAVIX_NEW(RenderNodeQueue, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
    for (auto _ : state)
    {
        world.globals->Execute(context, *nodes);
        // Makes the sheet's data count as used, so the compiler cannot drop the writes.
        benchmark::DoNotOptimize(context.properties.GetValueData());
    }
    TAVIX_DELETE(nodes, MemoryLabel::TempJobAlloc);
    state.SetItemsProcessed(state.iterations() * kGlobalCommands);
}
BENCHMARK(BM_CommandBufferGlobalValues)->Unit(benchmark::kMicrosecond);

// The floor: the same values written straight into a sheet.
void BM_PropertySheetGlobalValues(benchmark::State& state)
{
    CommandBufferWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    // The sheet starts empty, so the first iteration also adds the names; later ones overwrite the
    // same entries.
    ShaderPassContext context;
    for (auto _ : state)
    {
        for (int i = 0; i < kGlobalCommands / 2; ++i)
        {
            context.properties.SetFloat(world.names[size_t(i % kNameCount)], 0, float(i));
            context.properties.SetVector(world.names[size_t(i % kNameCount)], Vector4f(float(i), 1, 2, 3), 0);
        }
        benchmark::DoNotOptimize(context.properties.GetValueData());
    }
    state.SetItemsProcessed(state.iterations() * kGlobalCommands);
}
BENCHMARK(BM_PropertySheetGlobalValues)->Unit(benchmark::kMicrosecond);

void BM_CommandBufferDrawMeshes(benchmark::State& state)
{
    CommandBufferWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    ShaderPassContext& context = *g_SharedPassContext;
    for (auto _ : state)
    {
        // The queue is made and freed in each iteration, so its cost counts towards the command
        // buffer.
        RenderNodeQueue* nodes = TAVIX_NEW(RenderNodeQueue, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
        // Has to run before Execute and with the same queue, which carries the prepared nodes from
        // one call to the other.
        world.draws->PrepareRenderNodes(context, *nodes);
        world.draws->Execute(context, *nodes);
        TAVIX_DELETE(nodes, MemoryLabel::TempJobAlloc);
        // Done inside the loop so that temporaries of one replay do not pile up over the
        // iterations.
        world.draws->ReleaseTemporaries();
        world.gles.device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawCount);
}
BENCHMARK(BM_CommandBufferDrawMeshes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor: the material's pass and the mesh's draw, a thousand times.
void BM_MaterialSetPassDrawBuffers(benchmark::State& state)
{
    CommandBufferWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    ShaderPassContext& context = *g_SharedPassContext;
    GfxDevice& device = *world.gles.device;
    for (auto _ : state)
    {
        for (int i = 0; i < kDrawCount; ++i)
        {
            // Matrix and pass are set again for each draw although neither changes, so that the
            // floor does the work of 1,000 separate draws and not of one pass with many draws.
            device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
            const int32_t* channels = world.material->SetPass(0, context);
            // Without a channel mask there is nothing to bind the mesh with, so this draw is
            // passed over.
            if (channels == nullptr)
                continue;
            ChannelAssigns assigns;
            assigns.channelMask = static_cast<uint32_t>(*channels);
            DrawMeshSubset(assigns, *world.mesh, 0, nullptr);
        }
        // Waits once per thousand draws, as the command buffer loop does, so both sides include
        // the same wait.
        world.gles.device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDrawCount);
}
BENCHMARK(BM_MaterialSetPassDrawBuffers)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
