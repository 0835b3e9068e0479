/*
 * Measures what the material and shader layer costs on top of the raw work beneath it. Shaders are
 * built from a small description, written to bytes and read back, so the runs start from the same
 * stored form a load would use. MaterialScope opens the device and owns the shader, material and
 * mesh for the draw runs, while VariantScope adds a shader with many keyword sets and needs that
 * device already open. The load and build runs split one sequence, the read first and OnAfterLoad
 * second, and need no device.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>
// The engine inlines the hash (ShaderKeywords.cpp); the baseline does the same.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstdlib>
#include <string>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// A material drawing one mesh 1,000 times with a changing _Color (SetColor, SetPass, DrawBuffers)
// against the raw loop (glUniform4fv and glDrawElements per draw, the program bound once); the
// variant choice on a cache hit against XXH64 of the 32 key bytes alone; and the runtime form of a
// 64-variant shader built after load against the load of its stored form.
namespace
{
constexpr int kDraws = 1000;
constexpr int kVariantKeywords = 6; // 2^6 = 64 variants

const char* const kColorProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nout lowp vec4 c;\nvoid main(){ c = _Color; }\n#endif\n";

// The keywords text is pasted straight after the program entry of the pass, so it must be empty or
// begin with a comma, as the result of SixtyFourKeywordSets does.
std::string ColorShaderDescription(const std::string& keywords)
{
    return R"({"name": "Bench/Color", "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
      "subShaders": [{"passes": [{"name": "P", "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "c.glsl")" +
           keywords + "}]}]}";
}

// Every combination of six keywords, as the description's keyword sets.
std::string SixtyFourKeywordSets()
{
    std::string sets = ", \"keywords\": [";
    // Each bit of mask stands for one keyword. Mask 0 gives the empty set, mask 5 gives "BENCH_KW0
    // BENCH_KW2 " and mask 63 gives all six. Only the first entry goes without a leading comma.
    for (int mask = 0; mask < (1 << kVariantKeywords); ++mask)
    {
        sets += mask == 0 ? "\"" : ", \"";
        for (int k = 0; k < kVariantKeywords; ++k)
        {
            if ((mask >> k & 1) != 0)
                sets += "BENCH_KW" + std::to_string(k) + " ";
        }
        sets += "\"";
    }
    return sets + "]";
}

// The classes registered once, as the player's start registers them.
void EnsureObjectModel()
{
    // An existing behaviour manager is taken as the sign that the registration below has already
    // run, which makes repeated calls harmless.
    if (GetBehaviourManagerPtr() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// The shader's stored bytes, as the content builder writes them.
dynamic_array<uint8_t> StoredShader(const std::string& description)
{
    EnsureObjectModel();
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    ShaderSourceBuildResult result;
    core::string error;
    // Ignores the requested file name and answers with kColorProgram, so the "c.glsl" in the
    // description needs no file on disk.
    const ShaderSourceFileReader readFile = [](const core::string&, core::string& text) {
        text = kColorProgram;
        return true;
    };
    // A failed build gives back the array still empty.
    if (!BuildShaderFromSource(core::ToCore(description), readFile, result, error))
        return bytes;
    Shader* built = NewObject<Shader>();
    // The name has to be read before the next statement moves parsedForm out of the result.
    built->SetName(result.parsedForm->m_Name.c_str());
    built->SetParsedForm(std::move(result.parsedForm));
    built->SetBuilderProgramChunks(std::move(result.chunks));
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    built->VirtualTransfer(writer);
    // Completes the cached writer's output into bytes, so it must come before the array is
    // returned.
    writer.GetCachedWriter().CompleteWriting();
    DestroyAndFreeObject(built);
    return bytes;
}

// Restores a shader through the same VirtualTransfer that wrote it, then runs only the threaded
// half of the load. The caller must call OnAfterLoad before using the runtime form and must free
// the shader; BM_ShaderRuntimeFormBuild64Variants depends on this split.
Shader* ReadShader(const dynamic_array<uint8_t>& bytes)
{
    Shader* shader = NewObject<Shader>();
    MemoryCacheReader source(bytes);
    StreamReader reader(0, MemoryLabel::Shader);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    shader->VirtualTransfer(reader);
    reader.GetCachedReader().End();
    shader->OnAfterLoadThreaded();
    return shader;
}

class MaterialScope
{
public:
    MaterialScope()
    {
        EnsureObjectModel();
        // The last argument 0 keeps a value already set in the environment. Both variables are set
        // before the device is created, because Mesa reads them while it starts up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        // A cache directory chosen by the user wins. Otherwise it is placed under the working
        // directory, provided that can be read.
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        GLContextDesc desc;
        desc.width = desc.height = 64;
        // Context size, device factory and selected API all have to be in place before
        // InitializeGfxDevice, which relies on them to make the device.
        SetGLContextDefaults(desc);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
        // Leaves the object pointers null and ready false. The destructor still runs for such a
        // scope, which is why it tests each pointer.
        if (device == nullptr)
            return;
        CreateSharedPassContext();
        const dynamic_array<uint8_t> bytes = StoredShader(ColorShaderDescription(""));
        shader = ReadShader(bytes);
        shader->OnAfterLoad(3);
        material = Material::CreateMaterial(shader, 0);
        mesh = NewObject<Mesh>();
        // A triangle of a few pixels: the GPU side stays small next to the per-draw CPU work.
        const Vector3f positions[3] = {{-1.0f, -1.0f, 0.0f}, {-1.0f, -0.95f, 0.0f}, {-0.95f, -0.95f, 0.0f}};
        const int32_t indices[3] = {0, 1, 2};
        mesh->SetVertices(positions, 3);
        mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, 0);
        mesh->UploadToGfxDevice();
        colorName = ShaderPropertyID("_Color");
        // With identity matrices the mesh positions are already clip coordinates. A side of 0.05
        // out of the range of 2 covers 0.05 / 2 x 64 = 1.6 pixels.
        device->SetWorldMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewport(RectInt{0, 0, 64, 64});
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        ready = Shader::IsSupported(shader);
    }
    ~MaterialScope()
    {
        // Mesh, material and shader are freed while the device still exists, and the material goes
        // before the shader it was created from.
        if (mesh != nullptr)
            DestroyAndFreeObject(mesh);
        if (material != nullptr)
            DestroyAndFreeObject(material);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
        DestroySharedPassContext();
        DestroyGfxDevice();
        // Undoes the global choices made by the constructor, so that the next scope in the same
        // process sets them up afresh.
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
    }

    // Each benchmark that draws must return at once when this gives false, since the pointers may
    // then be null.
    bool Begin(benchmark::State& state)
    {
        if (!ready)
            state.SkipWithError("no OpenGL ES device");
        return ready;
    }

    GfxDeviceGLES* device = nullptr;
    Shader* shader = nullptr;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    FastPropertyName colorName;
    bool ready = false;
};

// Repeats after 256 steps: 0 gives 0, 255 gives 1 and 256 gives 0 again. Neighbouring draws
// therefore always differ in colour, also from draw 999 (231 / 255) to draw 0 of the next
// iteration.
float Shade(int i)
{
    return static_cast<float>(i % 256) / 255.0f;
}

void BM_MaterialSetColorSetPassDraw(benchmark::State& state)
{
    MaterialScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceGLES& device = *scope.device;
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            // The colour is stored in the material first, and the SetPass that follows brings it
            // to the device; in the other order a draw would show the previous colour.
            scope.material->SetColor(scope.colorName, ColorRGBAf(Shade(i), 0.5f, 0.25f, 1.0f));
            const int32_t* channels = scope.material->SetPass(0, *g_SharedPassContext);
            MeshBuffers buffers;
            // The channel mask returned by SetPass decides which vertex streams are fetched, so
            // this can only follow it.
            scope.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
            const DrawBuffersRange range = scope.mesh->GetSubMeshDrawRange(0, false);
            device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                               ChannelAssigns{static_cast<uint32_t>(*channels)});
        }
        device.GetApi().glFinish();
    }
    // Counts draws and not iterations, so the reported rate is draws per second in both this run
    // and the raw loop.
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialSetColorSetPassDraw)->Unit(benchmark::kMicrosecond);

void BM_MaterialRawUniformAndDrawLoop(benchmark::State& state)
{
    MaterialScope scope;
    if (!scope.Begin(state))
        return;
    GfxDeviceGLES& device = *scope.device;
    // One material draw leaves program, buffers, attributes and the MVP matrix bound for the raw loop.
    const int32_t* channels = scope.material->SetPass(0, *g_SharedPassContext);
    MeshBuffers buffers;
    scope.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
    const DrawBuffersRange range = scope.mesh->GetSubMeshDrawRange(0, false);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       ChannelAssigns{static_cast<uint32_t>(*channels)});
    GLESApiLayer& api = device.GetApi();
    // The program the material bound.
    GLint current = 0;
    api.glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const GLuint gl = static_cast<GLuint>(current);
    api.glUseProgram(gl);
    // Looked up once, outside the timed loop, so that the loop holds nothing but the uniform write
    // and the draw.
    const GLint color = api.glGetUniformLocation(gl, "_Color");
    for (auto _ : state)
    {
        for (int i = 0; i < kDraws; ++i)
        {
            const float value[4] = {Shade(i), 0.5f, 0.25f, 1.0f};
            api.glUniform4fv(color, 1, value);
            // With an index buffer bound, the null pointer means offset 0 in that buffer. The
            // count and the 16-bit type must match the mesh's three indices as stored there.
            api.glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, nullptr);
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
}
BENCHMARK(BM_MaterialRawUniformAndDrawLoop)->Unit(benchmark::kMicrosecond);

// A program of 64 variants on the device (the chosen variant's program is made once, then cached).
struct VariantScope
{
    VariantScope()
    {
        const dynamic_array<uint8_t> bytes = StoredShader(ColorShaderDescription(SixtyFourKeywordSets()));
        shader = ReadShader(bytes);
        shader->OnAfterLoad(3);
        // This pointer is reached through the shader's runtime form, so it is taken after
        // OnAfterLoad and must not be used once the shader is destroyed.
        program = shader->GetRuntimeForm()->GetSubShader(0).GetPass(0)->m_State.programs[ShadeForm::kPassStageVertex];
        // Keywords 1 and 4 together are one of the declared sets, mask 2 + 16 = 18, so the choice
        // has an exact match.
        keys.Enable(ShaderKeywordRegistry::GetOrAddKeyword("BENCH_KW1"));
        keys.Enable(ShaderKeywordRegistry::GetOrAddKeyword("BENCH_KW4"));
    }
    ~VariantScope() { DestroyAndFreeObject(shader); }
    Shader* shader = nullptr;
    ShadeForm::Program* program = nullptr;
    ShaderKeywordSet keys;
};

void BM_VariantChoiceCacheHit(benchmark::State& state)
{
    MaterialScope device;
    if (!device.Begin(state))
        return;
    // Declared after the device scope, so its shader is destroyed while the device is still there.
    VariantScope scope;
    int status = 0;
    scope.program->GetSubProgram(scope.keys, nullptr, status); // fills the cache
    for (auto _ : state)
        benchmark::DoNotOptimize(scope.program->GetSubProgram(scope.keys, nullptr, status));
}
BENCHMARK(BM_VariantChoiceCacheHit);

void BM_XXH64OfKeywordSet(benchmark::State& state)
{
    ShaderKeywordSet keys;
    keys.Enable(3);
    keys.Enable(200);
    for (auto _ : state)
    {
        // Handing out the address makes the compiler assume the key bytes may have changed, so the
        // hash is worked out again in each iteration and not moved out of the loop.
        benchmark::DoNotOptimize(&keys);
        benchmark::DoNotOptimize(XXH64(keys.words, sizeof(keys.words), 0x9747B287u));
    }
}
BENCHMARK(BM_XXH64OfKeywordSet);

// Without a device: the build itself (no GLSL compile) against the read of the stored form.
void BM_ShaderStoredFormLoad64Variants(benchmark::State& state)
{
    const dynamic_array<uint8_t> bytes = StoredShader(ColorShaderDescription(SixtyFourKeywordSets()));
    for (auto _ : state)
    {
        Shader* shader = ReadShader(bytes);
        // Freeing the shader is kept out of the figure, which covers creating the object, the
        // transfer and the threaded half of the load.
        state.PauseTiming();
        DestroyAndFreeObject(shader);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShaderStoredFormLoad64Variants)->Unit(benchmark::kMicrosecond);

void BM_ShaderRuntimeFormBuild64Variants(benchmark::State& state)
{
    const dynamic_array<uint8_t> bytes = StoredShader(ColorShaderDescription(SixtyFourKeywordSets()));
    for (auto _ : state)
    {
        // Each iteration needs a freshly read shader, as the build is to start from the stored
        // form. Reading and freeing happen with the timer paused, leaving only OnAfterLoad in the
        // figure.
        state.PauseTiming();
        Shader* shader = ReadShader(bytes);
        state.ResumeTiming();
        shader->OnAfterLoad(3);
        state.PauseTiming();
        DestroyAndFreeObject(shader);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShaderRuntimeFormBuild64Variants)->Unit(benchmark::kMicrosecond);
} // namespace
