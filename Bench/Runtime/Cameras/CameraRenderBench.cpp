/*
 * Builds one OpenGL ES world of quads, materials and a camera, then times drawing it in two ways.
 * The constructor of that world does the whole set-up in a fixed order and sets ready last, so
 * each benchmark asks Begin before it touches a camera or mesh that may be null. The engine path
 * culls and renders through the camera in every iteration; the raw path runs the camera once for
 * its device state, then replays the draws from matrices gathered beforehand. Both end an
 * iteration with glFinish and count 1,000 items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderSourceBuilder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// One camera frame of 1,000 mesh renderers sharing 8 materials (cull, render loop and device on
// llvmpipe) against the raw device loop of the same draws: world matrix, the material's pass,
// DrawBuffers per object, in material order. The engine frame's device frame end (which recycles the
// batches' dynamic buffers) stays out of the timing.
namespace
{
constexpr int kRendererCount = 1000;
constexpr int kMaterialCount = 8;
constexpr int kGridSide = 40;
// Used only when no job system exists yet; one that is already running keeps its own worker count.
constexpr int kWorkers = 8;

// The player's frame culls on the job system: so does the benchmark (without one every scheduled job
// runs inline and logs that it did, inside the measured loop).
struct BenchJobSystem
{
    // Must be constructed before the first Cull of a benchmark and outlive the last one, so the
    // benchmarks hold it as a local around their loops.
    BenchJobSystem()
    {
        if (!JobSystemExists())
        {
            CreateJobSystem(kWorkers);
            made = true;
        }
    }
    ~BenchJobSystem()
    {
        // Only a job system made by this object is destroyed; one that existed before stays for
        // its owner.
        if (made)
            DestroyJobSystem();
    }
    bool made = false;
};

// Both stages live in one string and are split by the VERTEX and FRAGMENT defines. The _Color
// uniform has to match the property name in the shader description below and the one the materials
// set.
const char* const kColorProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nout lowp vec4 c;\nvoid main(){ c = _Color; }\n#endif\n";

Shader* BuildColorShader()
{
    return BenchLoadShader(
        R"({"name": "Bench/CameraColor", "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
        "subShaders": [{"passes": [{"name": "P", "tags": {"LightMode": "Always"},
        "state": {"zTest": 4, "zWrite": 1, "culling": 0}, "program": "c.glsl"}]}]})",
        kColorProgram);
}

struct CameraFrameWorld
{
    // Each step relies on the ones before it: classes before objects, GL defaults and factory
    // before the device, shader before materials, mesh before the renderers that use it. An early
    // return leaves ready false and the later pointers null.
    CameraFrameWorld()
    {
        // A missing behaviour manager is taken as the sign that the native classes are not
        // registered yet, so a process that has already done this does not do it twice.
        if (GetBehaviourManagerPtr() == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        // The last argument 0 keeps a value the caller has already set in the environment;
        // software rendering is only the default.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        // The shader cache goes below the working directory unless the environment names one. If
        // getcwd fails the variable stays unset.
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        // The defaults have to be in place before InitializeGfxDevice. The target is square, 64 by
        // 64, which fits the square area the quads are laid out in.
        GLContextDesc desc;
        desc.width = desc.height = 64;
        SetGLContextDefaults(desc);
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
        if (device == nullptr)
            return;
        CreateSharedPassContext();
        // An existing scene is reused, and madeScene records whether this world has to destroy it.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            madeScene = true;
        }
        shader = BuildColorShader();
        if (shader == nullptr || !Shader::IsSupported(shader))
            return;
        for (int i = 0; i < kMaterialCount; ++i)
        {
            Material* material = Material::CreateMaterial(shader, 0);
            // Red steps by 1/8 from 0 to 0.875, so each of the eight materials has its own colour.
            material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(float(i) / kMaterialCount, 0.5f, 0.25f, 1.0f));
            materials.push_back(material);
        }
        // Small quads: the GPU side stays small next to the per-draw CPU work.
        mesh = NewObject<Mesh>();
        const Vector3f corners[4] = {{-0.02f, -0.02f, 0}, {0.02f, -0.02f, 0}, {0.02f, 0.02f, 0}, {-0.02f, 0.02f, 0}};
        mesh->SetVertices(corners, 4);
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0);
        mesh->RecalculateBounds();
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Renderer", {"Transform", "MeshFilter", "MeshRenderer"});
            // Quads fill rows of 40 from the lower left. Object 999 is column 39, row 24, so x =
            // -0.95 + 1.9 * 39 / 40 = 0.9025 and y = -0.95 + 1.9 * 24 / 40 = 0.19. With corners
            // 0.02 out, the grid stays within -1 to 1.
            const float x = -0.95f + 1.9f * float(i % kGridSide) / kGridSide;
            const float y = -0.95f + 1.9f * float(i / kGridSide) / kGridSide;
            // Each quad lies 0.001 behind the one before, from 5.0 to 5.999, so no two share a
            // depth.
            object->FindTransform()->SetLocalPositionNotify(Vector3f(x, y, 5.0f + 0.001f * float(i)));
            object->Activate();
            object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            // Neighbouring objects get different materials: object 11 takes material 3. Each
            // material ends up with 125 of the 1,000 objects, and the raw loop relies on this same
            // modulo.
            renderer->SetMaterial(materials[static_cast<size_t>(i % kMaterialCount)], 0);
            objects.push_back(object);
            renderers.push_back(renderer);
        }
        GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
        cameraObject->Activate();
        objects.push_back(cameraObject);
        camera = cameraObject->GetComponent<Camera>();
        RenderSurfaceBase* const colour[1] = {device->GetBackBufferColorSurface()};
        // The camera draws into the device's own back buffer. ResetAspect follows below, once the
        // target is set.
        camera->SetTargetBuffers(nullptr, 1, colour, device->GetBackBufferDepthSurface(), nullptr);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.0f);
        camera->ResetAspect();
        // Runs after the last renderer has its mesh and material, so changes still pending are
        // handled before the first Cull and not inside a measured one.
        Renderer::ProcessPendingSceneUpdates(true);
        mesh->UploadToGfxDevice();
        ready = true;
    }
    ~CameraFrameWorld()
    {
        // Users go before what they use: game objects, then pending scene updates, then materials,
        // mesh and shader, and the scene, pass context and device last.
        FreeBenchGameObjects(objects);
        Renderer::ProcessPendingSceneUpdates(true);
        for (Material* material : materials)
            DestroyAndFreeObject(material);
        if (mesh != nullptr)
            DestroyAndFreeObject(mesh);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
        if (madeScene)
            DestroyRendererScene();
        if (device != nullptr)
            DestroySharedPassContext();
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
    }

    // Marks the benchmark as skipped when the set-up stopped early. The caller must return on
    // false, because SkipWithError does not leave the function by itself.
    bool Begin(benchmark::State& state)
    {
        if (!ready)
            state.SkipWithError("no OpenGL ES device or scene");
        return ready;
    }

    GfxDeviceGLES* device = nullptr;
    Shader* shader = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
    std::vector<Material*> materials;
    std::vector<GameObject*> objects;
    std::vector<MeshRenderer*> renderers;
    bool madeScene = false;
    bool ready = false;
};

// One world for both benchmarks, made on first use and kept until the process ends.
CameraFrameWorld& GetWorld()
{
    static CameraFrameWorld* world = new CameraFrameWorld;
    return *world;
}

// Argument: dynamic batching off (0) or on (1). The quads share one mesh of 4 vertices, so with
// batching each material's run goes to the device as one transformed batch.
void BM_CameraFrameCullAndRender(benchmark::State& state)
{
    CameraFrameWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    BenchJobSystem jobs;
    // This switch is global to the render loop, so it is set after the early return and put back
    // to true once the loop ends.
    SetRenderLoopDynamicBatching(state.range(0) != 0);
    for (auto _ : state)
    {
        // Culled afresh in each iteration, so culling is part of the measured frame. The output
        // must stay alive until RenderCamera has read it, and is destroyed after that.
        CameraCullOutput cull;
        world.camera->Cull(cull);
        RenderCamera(*world.camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
        cull.Destroy();
        // Waits for the GL work, so that drawing is charged to the iteration that issued it.
        world.device->GetApi().glFinish();
        state.PauseTiming();
        EndAndBeginBenchFrame(*world.device);
        state.ResumeTiming();
    }
    SetRenderLoopDynamicBatching(true);
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// Wall time is used because part of the work runs on other threads, which the main thread's CPU
// time would miss.
BENCHMARK(BM_CameraFrameCullAndRender)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CameraFrameRawDeviceLoop(benchmark::State& state)
{
    CameraFrameWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    GfxDeviceGLES& device = *world.device;
    BenchJobSystem jobs;
    // The camera's set-up once, then the same draws in material order.
    CameraCullOutput cull;
    // One full camera render before the loop leaves the view, projection and target on the device;
    // the loop itself sets only world matrices.
    world.camera->Cull(cull);
    RenderCamera(*world.camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
    cull.Destroy();
    // Gathered once, in renderer order, so that matrices[i] belongs to object i. This holds
    // because nothing moves during the loop.
    std::vector<Matrix4x4f> matrices;
    for (MeshRenderer* renderer : world.renderers)
        matrices.push_back(renderer->GetGameObjectPtr()->FindTransform()->GetLocalToWorldMatrix());
    const DrawBuffersRange range = world.mesh->GetSubMeshDrawRange(0, false);
    for (auto _ : state)
    {
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        for (int m = 0; m < kMaterialCount; ++m)
        {
            // The pass is set once per material, eight times a frame. The returned channel mask
            // both selects the vertex streams and goes along with each draw.
            const int32_t* channels = world.materials[static_cast<size_t>(m)]->SetPass(0, *g_SharedPassContext);
            MeshBuffers buffers;
            world.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
            // Visits the objects that were given material m: for m = 3 these are 3, 11, 19 and so
            // on up to 995, 125 draws.
            for (int i = m; i < kRendererCount; i += kMaterialCount)
            {
                device.SetWorldMatrix(matrices[static_cast<size_t>(i)]);
                device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                   buffers.vertexDeclaration, ChannelAssigns{static_cast<uint32_t>(*channels)});
            }
        }
        device.GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CameraFrameRawDeviceLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
