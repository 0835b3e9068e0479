/*
 * Renders one lit scene through the camera and times it once per rendering path, with the same
 * spheres, lights and target each time. The world is set up once: device, job system and managers
 * first, then the content shaders, then the objects, and last the check that the deferred path is
 * supported. If any of this fails ready stays false and both runs are skipped, so there is never a
 * forward result without its deferred counterpart. Between runs only the camera's rendering path
 * changes.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/TempBufferPool.h"

// One camera frame of the same lit scene (500 spheres of the content's lit shader, 32 point lights)
// drawn forward (one additional pass per light and object it reaches) and deferred (one G-buffer pass
// per object, the reflections' composite, one volume or quad per light) on llvmpipe. Deferred
// shading's goal: no slower than forward at 32 lights.
namespace
{
constexpr int kRendererCount = 500;
// 500 spheres in rows of 25 make 20 rows.
constexpr int kGridSide = 25;
constexpr int kLightCount = 32;
constexpr int kContextSize = 256;
constexpr int kWorkers = 4;

struct LitSceneWorld
{
    // The device member is made first with a 256 by 256 target; the body then checks it before
    // anything that needs a device. Each early return leaves ready false.
    LitSceneWorld() : gles(kContextSize)
    {
        if (gles.device == nullptr)
            return;
        // Unlike the scene objects, the job system may already exist, and then it is used as it
        // is. One made here stays for the life of the process.
        if (!JobSystemExists())
            CreateJobSystem(kWorkers);
        CreateSharedPassContext();
        if (GetRendererScene() == nullptr)
            CreateRendererScene();
        if (GetTempRenderTargetPool() == nullptr)
            CreateTempBufferPool();
        quality = NewObject<QualitySettings>();
        SetManagerBySlot(kQualitySettingsSlot, quality);
        // Raised to the number of lights so that the forward path is not capped below 32 pixel
        // lights and both paths shade the same ones. Shadows are turned off, which keeps shadow
        // maps out of the timing.
        quality->GetCurrentMutable().pixelLightCount = kLightCount;
        quality->GetCurrentMutable().shadows = 0;
        mapper = NewObject<ScriptMapper>();
        // Order matters: the material below is built from shaders[0], so Lit must stay first. One
        // missing or unsupported shader ends the set-up.
        for (const char* name : {"Lit", "Internal-DeferredShading", "Internal-DeferredReflections", "BlitCopy"})
        {
            Shader* shader = BenchLoadContentShader(name);
            if (shader == nullptr || !Shader::IsSupported(shader))
                return;
            shaders.push_back(shader);
            // Registered under its own name, so that code which looks a shader up by name can find
            // it through the mapper.
            mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, mapper);
        // Called only after the filled mapper is in its slot, so materials kept from earlier are
        // dropped and made again with the shaders registered above.
        ForgetLightEffectMaterials();
        ForgetBlitCopyMaterials();
        material = Material::CreateMaterial(shaders[0], 0);
        mesh = NewObject<Mesh>();
        if (!BuildPrimitiveMesh(*mesh, "Sphere"))
            return;
        mesh->UploadToGfxDevice();
        for (int i = 0; i < kRendererCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Sphere", {"Transform", "MeshFilter", "MeshRenderer"});
            // Columns run from x = -4 to 3.68 and rows from y = -4 to 2.08; sphere 499 is column
            // 24, row 19. At distance 8 a 60-degree view reaches 8 * tan(30) = 4.62 to each side,
            // so the grid is in view from the origin.
            const float x = -4.0f + 8.0f * float(i % kGridSide) / kGridSide;
            const float y = -4.0f + 8.0f * float(i / kGridSide % kGridSide) / kGridSide;
            Transform* transform = object->FindTransform();
            transform->SetLocalPositionNotify(Vector3f(x, y, 8.0f));
            transform->SetLocalScale(Vector3f(0.3f, 0.3f, 0.3f));
            object->Activate();
            object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            MeshRenderer* renderer = object->GetComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material, 0);
            objects.push_back(object);
        }
        for (int i = 0; i < kLightCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Bench Light", {"Transform", "Light"});
            // Lights form 8 columns, 1 apart, and 4 rows, 2 apart. Light 13 is column 5, row 1, at
            // x = -3.5 + 5 = 1.5 and y = -3 + 2 = -1.
            const float x = -3.5f + 7.0f * float(i % 8) / 7.0f;
            const float y = -3.0f + 6.0f * float(i / 8) / 3.0f;
            object->FindTransform()->SetLocalPositionNotify(Vector3f(x, y, 7.0f));
            object->Activate();
            Light* light = object->GetComponent<Light>();
            light->SetLightType(kLightPoint);
            // Red rises from 0.3 to 0.92 while blue falls from 0.8 to 0.18, so each light differs
            // and no channel leaves 0 to 1.
            light->SetColor(ColorRGBAf(0.3f + 0.02f * float(i), 0.5f, 0.8f - 0.02f * float(i), 1.0f));
            light->SetIntensity(1.0f);
            // The lights sit 1 in front of the spheres' plane, so a range of 2 covers sphere
            // centres up to sqrt(4 - 1) = 1.73 away in that plane. Each light therefore reaches
            // only part of the grid, and a larger range would add forward passes.
            light->SetRange(2.0f);
            light->SetRenderMode(kLightRenderModeImportant);
            objects.push_back(object);
        }
        GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
        cameraObject->Activate();
        objects.push_back(cameraObject);
        camera = cameraObject->GetComponent<Camera>();
        RenderSurfaceBase* const colour[1] = {gles.device->GetBackBufferColorSurface()};
        camera->SetTargetBuffers(nullptr, 1, colour, gles.device->GetBackBufferDepthSurface(), nullptr);
        camera->SetClearFlags(Camera::kClearSolidColor);
        camera->SetFieldOfView(60.0f);
        camera->SetNear(0.3f);
        camera->SetFar(100.0f);
        // Comes after the target buffers are set, so the aspect is not left over from an earlier
        // target.
        camera->ResetAspect();
        Renderer::ProcessPendingSceneUpdates(true);
        // A device without the deferred path skips the forward run as well, as there would be
        // nothing to compare it with.
        ready = GetGraphicsCaps().deferredPathSupported;
    }

    // The caller must return on false: the camera may still be null then, and SkipWithError does
    // not leave the function.
    bool Begin(benchmark::State& state)
    {
        if (!ready)
            state.SkipWithError("no OpenGL ES device, content shaders or deferred path");
        return ready;
    }

    BenchGLESDevice gles;
    QualitySettings* quality = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<Shader*> shaders;
    Material* material = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;
    bool ready = false;
};

// Made on first use and kept until the process ends (the device goes with it).
LitSceneWorld& GetWorld()
{
    static LitSceneWorld* world = new LitSceneWorld;
    return *world;
}

// Argument: the camera's rendering path, forward (1) or deferred shading (3).
void BM_LitSceneFrame32PointLights(benchmark::State& state)
{
    LitSceneWorld& world = GetWorld();
    if (!world.Begin(state))
        return;
    // The camera is shared and keeps its path, so each run sets its own before the loop; the
    // change itself is not timed.
    world.camera->SetRenderingPath(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        CameraCullOutput cull;
        world.camera->Cull(cull);
        RenderCamera(*world.camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport | Camera::kRenderPrepareImageFilters);
        // Freed only after RenderCamera has used it, and inside the loop, so each frame culls from
        // scratch.
        cull.Destroy();
        // Waits for the drawing to finish, so the lighting work of either path falls inside its
        // own iteration.
        world.gles.device->GetApi().glFinish();
    }
    state.SetLabel(state.range(0) == Camera::kRenderPathDeferred ? "deferred" : "forward");
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// Wall time is measured, since culling jobs and software rasterizing can run on threads other than
// this one.
BENCHMARK(BM_LitSceneFrame32PointLights)
    ->Arg(Camera::kRenderPathForward)
    ->Arg(Camera::kRenderPathDeferred)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
} // namespace
