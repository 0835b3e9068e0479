/*
 * Four benchmarks share one lazily built DepthWorld, which owns the device, shaders, materials, a
 * grid of small quads, the camera and the render targets. A benchmark first asks Begin whether the
 * setup succeeded; the two that draw the quads then put their own material on them and cull before
 * the timed loop starts. The renderers are shared, so they carry whatever material the previous
 * benchmark left, and UseMaterial has to run before Cull. Each timed iteration ends with glFinish,
 * so the result covers the GPU's work and not just the queuing of commands.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/DepthPass.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"

// The camera's depth texture of 1,000 renderers (the depth pass over the frame's shared scene)
// against the forward loop drawing the same objects with a depth-only material; and a 1280 x 720
// Blit of the copy material against the device's own blit program.
namespace
{
constexpr int kRendererCount = 1000;
// Columns of the grid: 1,000 renderers in rows of 40 give 25 rows.
constexpr int kGridSide = 40;
constexpr int kDepthTargetSize = 256;
constexpr int kBlitWidth = 1280;
constexpr int kBlitHeight = 720;
// Used only when no job system exists yet; one that is already running keeps its own worker count.
constexpr int kWorkerCount = 8;

// One source holds both stages, and the VERTEX or FRAGMENT macro picks which of them is compiled.
// The fragment stage writes a constant, so shading adds little to the time of either depth path.
const char* const kDepthProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(0.0); }\n#endif\n";

// The texture coordinates are scaled by _MainTex_ST.xy and moved by _MainTex_ST.zw: a scale of (1,
// 1) with an offset of (0, 0) passes them through unchanged.
const char* const kCopyProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\n"
                                 "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _MainTex_ST;\nout highp vec2 uv;\n"
                                 "void main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw; }\n#endif\n"
                                 "#ifdef FRAGMENT\nprecision mediump float;\nuniform mediump sampler2D _MainTex;\nin highp vec2 uv;\n"
                                 "out mediump vec4 c;\nvoid main(){ c = texture(_MainTex, uv); }\n#endif\n";

struct DepthWorld
{
    // Setup can stop early when there is no device or a shader fails to load. The pointers not yet
    // filled then stay null and ready stays false, which Begin reports and the destructor allows
    // for.
    DepthWorld()
    {
        if (gles.device == nullptr)
            return;
        // The depth pass sorts its items on a job, as in the player's frame.
        if (!JobSystemExists())
            CreateJobSystem(kWorkerCount);
        CreateSharedPassContext();
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            // Records that the scene was made here, so that the destructor leaves alone a scene
            // that existed before.
            madeScene = true;
        }
        // The casting shader (an ordinary pass and a depth-only caster) and the forward loop's
        // depth-only shader share one program.
        caster = BenchLoadShader(
            R"({"name": "Bench/Caster", "properties": [], "subShaders": [{"tags": {"RenderType": "Opaque"}, "passes": [
            {"name": "BASE", "tags": {"LightMode": "Always"}, "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "d.glsl"},
            {"name": "CASTER", "tags": {"LightMode": "ShadowCaster"}, "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "d.glsl"}]}]})",
            kDepthProgram);
        depthOnly = BenchLoadShader(
            R"({"name": "Bench/DepthOnly", "properties": [], "subShaders": [{"passes": [
            {"name": "P", "tags": {"LightMode": "Always"}, "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "d.glsl"}]}]})",
            kDepthProgram);
        copy = BenchLoadShader(
            R"({"name": "Bench/BlitCopy", "properties": [{"name": "_MainTex", "type": "Texture", "default": "white"}], "subShaders": [{"passes": [
            {"name": "P", "tags": {"LightMode": "Always"}, "state": {"zTest": 8, "zWrite": 0, "culling": 0}, "program": "c.glsl"}]}]})",
            kCopyProgram);
        if (caster == nullptr || depthOnly == nullptr || copy == nullptr)
            return;
        casterMaterial = Material::CreateMaterial(caster, 0);
        depthOnlyMaterial = Material::CreateMaterial(depthOnly, 0);
        copyMaterial = Material::CreateMaterial(copy, 0);
        mesh = NewObject<Mesh>();
        // A square 0.04 units wide, made of two triangles that share the diagonal from corner 0 to
        // corner 2. In a view 2 units high on a 256-pixel target it covers about 5 pixels a side,
        // which keeps the fill cost low against the cost per object.
        const Vector3f corners[4] = {{-0.02f, -0.02f, 0}, {0.02f, -0.02f, 0}, {0.02f, 0.02f, 0}, {-0.02f, 0.02f, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        // The bounds come from the vertices, so this has to follow SetVertices; culling depends on
        // them to find the quads in view.
        mesh->RecalculateBounds();
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Renderer", {"Transform", "MeshFilter", "MeshRenderer"});
            // The columns are 1.9 / 40 = 0.0475 apart, a little more than the 0.04 width of a
            // quad, so neighbours do not overlap. Renderer 41 is in column 1 of row 1, at about
            // (-0.9025, -0.9025).
            const float x = -0.95f + 1.9f * float(i % kGridSide) / kGridSide;
            const float y = -0.95f + 1.9f * float(i / kGridSide) / kGridSide;
            // Depth grows by 0.001 per renderer, from 5.0 to 5.999, so no two renderers are at the
            // same distance and a sort by distance has no ties.
            object->FindTransform()->SetLocalPositionNotify(Vector3f(x, y, 5.0f + 0.001f * float(i)));
            object->Activate();
            object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(casterMaterial, 0);
            objects.push_back(object);
            renderers.push_back(renderer);
        }
        GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
        cameraObject->Activate();
        // The camera object joins the list for teardown but not the renderers list, so UseMaterial
        // does not touch it.
        objects.push_back(cameraObject);
        camera = cameraObject->GetComponent<Camera>();
        depthTarget = MakeTexture(kDepthTargetSize, kDepthTargetSize, kRTFormatDepth, 2);
        camera->SetTargetTexture(depthTarget);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetOrthographic(true);
        // With a square target, a half-height of 1 shows -1 to 1 on both axes. The quads reach
        // from -0.97 to about 0.92 in x, so the whole grid is inside the view sideways and none of
        // the 1,000 is lost at the edges.
        camera->SetOrthographicSize(1.0f);
        camera->ResetAspect();
        blitSource = MakeTexture(kBlitWidth, kBlitHeight, kRTFormatARGB32, 0);
        blitDestination = MakeTexture(kBlitWidth, kBlitHeight, kRTFormatARGB32, 0);
        // Activation, mesh and material changes are applied to the scene here, before a benchmark
        // culls it.
        Renderer::ProcessPendingSceneUpdates(true);
        // Uploading now keeps the cost of the mesh transfer out of the timed loops.
        mesh->UploadToGfxDevice();
        // MakeTexture returns null on failure, so one missing target is enough to make the
        // benchmarks skip.
        ready = depthTarget != nullptr && blitSource != nullptr && blitDestination != nullptr;
    }
    ~DepthWorld()
    {
        // Teardown goes from users to what they use: the targets are unbound from the device and
        // the camera, the game objects are freed and their removal is applied to the scene, and
        // then the textures, materials, mesh and shaders go, materials ahead of their shaders. The
        // device is a member, so it is still alive throughout this body.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        if (camera != nullptr)
            camera->SetTargetTexture(nullptr);
        FreeBenchGameObjects(objects);
        Renderer::ProcessPendingSceneUpdates(true);
        if (gles.device != nullptr)
            blitProgram.Release(*gles.device);
        for (Object* object : std::vector<Object*>{depthTarget, blitSource, blitDestination, casterMaterial, depthOnlyMaterial,
                                                   copyMaterial, mesh, caster, depthOnly, copy})
        {
            if (object != nullptr)
                DestroyAndFreeObject(object);
        }
        if (madeScene)
            DestroyRendererScene();
        // The shared context was created only when there was a device, so the same test decides
        // whether to destroy it.
        if (gles.device != nullptr)
            DestroySharedPassContext();
    }

    // Returns a texture that already has its GPU surfaces, or null after freeing the object when
    // Create fails. The size and formats are set first because Create allocates from them.
    RenderTexture* MakeTexture(int width, int height, int format, int depth)
    {
        RenderTexture* texture = NewObject<RenderTexture>();
        texture->Reset();
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(format);
        texture->SetDepthFormat(depth);
        if (!texture->Create())
        {
            DestroyAndFreeObject(texture);
            return nullptr;
        }
        return texture;
    }
    // Swaps the material on the whole grid and applies the change to the scene at once, so that a
    // Cull made after this call sees the new material.
    void UseMaterial(Material* material)
    {
        for (MeshRenderer* renderer : renderers)
            renderer->SetMaterial(material, 0);
        Renderer::ProcessPendingSceneUpdates(true);
    }
    bool Begin(benchmark::State& state)
    {
        // On failure this marks the run as skipped, and the caller must return before its timed
        // loop and before it touches the world's pointers, which may be null.
        if (!ready)
            state.SkipWithError("no OpenGL ES device or scene");
        return ready;
    }

    BenchGLESDevice gles;
    Shader* caster = nullptr;
    Shader* depthOnly = nullptr;
    Shader* copy = nullptr;
    Material* casterMaterial = nullptr;
    Material* depthOnlyMaterial = nullptr;
    Material* copyMaterial = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
    RenderTexture* depthTarget = nullptr;
    RenderTexture* blitSource = nullptr;
    RenderTexture* blitDestination = nullptr;
    BlitProgramGLES blitProgram;
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    bool madeScene = false;
    bool ready = false;
};

DepthWorld& GetWorld()
{
    // Built on the first call and kept until the process ends. Being a plain pointer, it is not
    // deleted during static destruction, so no graphics teardown runs at that point.
    static DepthWorld* world = new DepthWorld;
    return *world;
}

// The depth pass over the culled frame's shared scene, into a depth target of its own.
void BM_CameraDepthTextureDepthPass(benchmark::State& state)
{
    DepthWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    world.UseMaterial(world.casterMaterial);
    CameraCullOutput cull;
    world.camera->Cull(cull);
    // The shared scene is obtained from this cull output, so the output is destroyed only after
    // the loop.
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(cull);
    // The depth pass is called directly and not through RenderCamera, so the current camera is set
    // here, and the target and the clear are handled in the loop.
    GetCameraRegistry()->SetCurrentCamera(world.camera);
    for (auto _ : state)
    {
        // Binding and clearing are part of the timed work. Without the clear, the depths of the
        // previous iteration would remain in the target and the depth test would run against them.
        RenderTexture::SetActive(world.depthTarget, 0, -1, 0, 0);
        world.gles.device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
        DepthPass::RenderScene(*scene, ShaderReplaceData{}, *g_SharedPassContext);
        world.gles.device->GetApi().glFinish();
    }
    cull.Destroy();
    // Counts renderers, not frames: 10 iterations report 10,000 items.
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// Wall-clock time is measured because part of the work runs on job threads and glFinish may wait
// without using CPU time on this one.
BENCHMARK(BM_CameraDepthTextureDepthPass)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The camera's forward render of the same culled frame with a depth-only material.
void BM_CameraDepthOnlyForwardLoop(benchmark::State& state)
{
    DepthWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    // Same quads and camera as the depth pass; the material is what changes, and it must be in
    // place before Cull.
    world.UseMaterial(world.depthOnlyMaterial);
    CameraCullOutput cull;
    world.camera->Cull(cull);
    for (auto _ : state)
    {
        RenderCamera(*world.camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
        world.gles.device->GetApi().glFinish();
    }
    cull.Destroy();
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CameraDepthOnlyForwardLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Blit1280x720(benchmark::State& state)
{
    DepthWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    for (auto _ : state)
    {
        BlitWithMaterial(*g_SharedPassContext, world.blitSource, world.blitDestination, *world.copyMaterial, -1, kBlitSetRenderTarget,
                         -1);
        world.gles.device->GetApi().glFinish();
    }
    // One item is one full blit, so the rate can be compared directly with that of the blit
    // program below.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Blit1280x720)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The device's blit program drawing the same texture into the same target.
void BM_BlitProgramDrawRect1280x720(benchmark::State& state)
{
    DepthWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    GfxDeviceGLES& device = *world.gles.device;
    // The program is created before the loop, so compiling it is not timed. It belongs to the
    // shared world, whose destructor releases it.
    if (!world.blitProgram.Create(device, BlitProgramGLES::kOpaque, false))
    {
        state.SkipWithError("no blit program");
        return;
    }
    const TextureID source = TextureID(world.blitSource->GetTextureID());
    for (auto _ : state)
    {
        // The target is bound in each iteration, since BlitWithMaterial is also asked to set its
        // target in each call.
        RenderTexture::SetActive(world.blitDestination, 0, -1, 0, 0);
        // Source and destination rectangles are both the full 1280 x 720, so the copy is one to
        // one with no scaling.
        world.blitProgram.DrawRect(device, kBlitWidth, kBlitHeight, source, 0, 0, kBlitWidth, kBlitHeight, 0, 0, kBlitWidth, kBlitHeight);
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlitProgramDrawRect1280x720)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
