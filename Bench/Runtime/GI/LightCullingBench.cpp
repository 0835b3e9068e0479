/*
 * Compares two engine paths with hand-written equivalents. The light pair classifies the same
 * static set of bounding spheres against six planes, through jobs or in one loop, and both write
 * into the scene's single result object, which is why they can't run at the same time. The shadow
 * pair creates a camera object per run and fills a ShadowCullData from it, through the engine
 * function or step by step. Type registration happens on demand when the first camera is made.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCullingParameters.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

// Light culling of 1,000 local lights with their screen rectangles through the culling jobs on 8
// workers, against one loop of the same sphere-plane tests and projections (goal at most 0.5x); and
// PrepareShadowCullData against computing the same matrices and planes directly (goal within 1.2x).
namespace
{
constexpr int kWorkers = 8;
constexpr int kLightCount = 1000;

// Keeps the lights, spheres and shadow flags as parallel arrays: index i means the same light in
// all three, so they have to be appended together.
struct LightScene
{
    LightScene() : local(MemoryLabel::Renderer), results(kLightCount)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-60.0f, 60.0f), z(-120.0f, 10.0f), range(0.5f, 8.0f);
        for (int i = 0; i < kLightCount; ++i)
        {
            SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Renderer, MemoryLabel::Renderer);
            light->Reset();
            // Every third light is a spot, which makes 334 spots and 666 points.
            light->m_Type = i % 3 == 0 ? kLightSpot : kLightPoint;
            light->m_Range = range(random);
            Matrix4x4f pose;
            pose.SetTranslate(Vector3f(xy(random), xy(random), z(random)));
            light->SetLocalToWorld(pose);
            light->Precalc();
            // A spot's sphere is stretched by the inverse cosine to reach the rim of its cone,
            // which lies farther away than the range along the axis. A range of 4 with a factor of
            // 1.25 gives a radius of 5.
            const float radius = light->m_Type == kLightSpot ? light->m_Range * light->m_SpotInverseCosine : light->m_Range;
            local.lights.push_back(light);
            local.spheres.push_back(Sphere{light->GetWorldPosition(), radius});
            local.shadowFlags.push_back(0);
        }
        // A camera at the origin looking along -z.
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        parameters.forward = Vector3f(0.0f, 0.0f, -1.0f);
        // The projection alone can serve as the world-to-clip matrix, because a camera at the
        // origin facing -z has an identity view. The planes are extracted from the same matrix, so
        // culling and screen rectangles agree.
        parameters.worldToClip[0] = parameters.worldToClip[1] = projection;
        ExtractProjectionPlanes(projection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        parameters.farClip = 200.0f;
    }
    ~LightScene()
    {
        // The list holds plain pointers, so the references taken when the lights were created have
        // to be given back here.
        for (SharedLightData* light : local.lights)
            light->Release();
    }

    LocalLightList local;
    CameraCullingParameters parameters;
    LocalLightCullingResults results;
};

LightScene& Lights()
{
    static LightScene scene;
    return scene;
}

void BM_LightCullingJobs(benchmark::State& state)
{
    LightScene& scene = Lights();
    // Workers are started and stopped outside the loop, so thread creation isn't measured.
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleLocalLightCulling(ticket, JobTicket(), scene.parameters, scene.local, scene.results);
        // The results are written by the jobs, so visibleCount may be read only after this wait.
        WaitForJobs(ticket);
        benchmark::DoNotOptimize(scene.results.visibleCount);
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kLightCount);
}
BENCHMARK(BM_LightCullingJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LightCullingLoop(benchmark::State& state)
{
    LightScene& scene = Lights();
    LocalLightCullingResults& results = scene.results;
    for (auto _ : state)
    {
        int32_t visible = 0, offScreen = 0;
        for (int i = 0; i < kLightCount; ++i)
        {
            const Sphere& sphere = scene.local.spheres[static_cast<size_t>(i)];
            // Sorts lights into three groups by how far the centre lies outside the planes: under
            // one radius the sphere can reach the view, under two it is kept as off-screen, and
            // beyond that it is dropped.
            const float d = PointDistanceOutsidePlanes(sphere.center, scene.parameters.cullingPlanes, 6);
            if (d < sphere.radius)
            {
                results.visible[visible++] = i;
                // Rectangles are stored by light index, two slots per light, and not by position
                // in the visible list: light 3 starts at slot 6.
                CalculateLightScreenRects(scene.parameters, *scene.local.lights[static_cast<size_t>(i)], results.rects + 2 * i,
                                          results.rectMasks[i]);
            }
            else if (d < 2.0f * sphere.radius)
            {
                results.offScreen[offScreen++] = i;
                // Fades from 1 where the sphere just leaves the view to 0 one radius farther out.
                // With radius 4 and distance 6 the fade is 1 - 2 / 4 = 0.5.
                results.fades[i] = 1.0f - (d - sphere.radius) / sphere.radius;
            }
        }
        benchmark::DoNotOptimize(visible + offScreen);
    }
    state.SetItemsProcessed(state.iterations() * kLightCount);
}
BENCHMARK(BM_LightCullingLoop)->Unit(benchmark::kMicrosecond);

// --- Shadow cull data ---

struct ShadowCamera
{
    ShadowCamera()
    {
        // An existing dispatch object is taken as the sign that the types are set up. The check
        // matters because a camera scene is built on each benchmark call, and registration should
        // run once per process. The three steps go in order: register, initialize, then run the
        // callbacks.
        if (TransformChangeDispatch::Get() == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        gameObject = CreateGameObject("Bench Shadow Camera", {"Camera"});
        camera = gameObject->GetComponent<Camera>();
        camera->SetAspect(16.0f / 9.0f);
    }
    // Destroys the object together with its camera, so repeated runs don't pile up objects.
    ~ShadowCamera() { DestroyObjectChecked(gameObject, true); }
    GameObject* gameObject;
    Camera* camera;
};

void BM_PrepareShadowCullData(benchmark::State& state)
{
    ShadowCamera scene;
    ShadowCullData data;
    for (auto _ : state)
    {
        PrepareShadowCullData(*scene.camera, nullptr, -1, nullptr, data);
        // Reads one value from the end of the output so that the compiler can't discard the call's
        // results.
        benchmark::DoNotOptimize(data.shadowCullPlanes[5].distance);
    }
}
BENCHMARK(BM_PrepareShadowCullData);

// The same matrices, frustum corners, planes and sphere computed in place.
void BM_ShadowMatricesDirect(benchmark::State& state)
{
    ShadowCamera scene;
    const Camera& camera = *scene.camera;
    ShadowCullData data;
    for (auto _ : state)
    {
        const Rectf pixels = camera.GetPixelRect();
        data.pixelWidth = pixels.width;
        data.cameraToWorld = camera.GetCameraToWorldMatrix();
        data.position = data.cameraToWorld.GetPosition();
        // The camera looks along its negative z axis, hence the sign.
        data.forward = NormalizeSafe(-data.cameraToWorld.GetAxisZ());
        // A sphere centred 4 units ahead with radius 11 reaches 15 units along the view direction,
        // the same distance that is passed to CalculateFrustumPlanes below.
        data.stableFitCenter = data.position + data.forward * 4.0f;
        data.stableFitRadius = 11.0f;
        data.cameraWorldToClip = camera.GetWorldToClipMatrix();
        data.shadowWorldToClip = data.cameraWorldToClip;
        // The corners are derived from the inverse matrix, so this has to follow the copy into
        // shadowWorldToClip and come before the corner call.
        InvertMatrixGaussJordan(data.shadowWorldToClip, data.shadowClipToWorld);
        Vector3f corners[8];
        GetFrustumCornersFromMatrix(data.shadowClipToWorld, corners);
        benchmark::DoNotOptimize(corners);
        camera.CalculateProjectionMatrix(data.standardProjection, camera.GetNear(), camera.GetFar(), camera.GetFieldOfView(),
                                         camera.GetAspect());
        camera.CalculateFrustumPlanes(data.shadowCullPlanes, data.shadowWorldToClip, data.farPlaneBase, true, 15.0f);
        benchmark::DoNotOptimize(data.shadowCullPlanes[5].distance);
    }
}
BENCHMARK(BM_ShadowMatricesDirect);
} // namespace
