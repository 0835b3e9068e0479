// The particle renderers' whole preparation of one camera pass: 100 systems of 100 camera-facing
// particles each, laid out, filled and scheduled, their quad jobs run by the job system and ended
// by the OpenGL ES device on llvmpipe. Each pass begins a new dynamic-buffer frame with a view
// changed by a hair, so every renderer rebuilds as in the first pass of a frame. Reported without
// a peer.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGameObjects.h"
#include "Bench/Runtime/Particles/ParticleBenchSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr int kSystems = 100;
constexpr int kParticlesPerSystem = 100;
constexpr int kWorkers = 8;

void BM_PrepareParticleRenderers(benchmark::State& state)
{
    BenchGLESDevice gles;
    if (gles.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const bool ownJobs = !JobSystemExists();
    if (ownJobs)
        CreateJobSystem(kWorkers);
    std::vector<GameObject*> objects;
    std::vector<BaseRenderer*> renderers;
    for (int s = 0; s < kSystems; ++s)
    {
        GameObject* object = CreateGameObjectWithComponents("Bench Particles", {"Transform", "ParticleSystem"});
        object->FindTransform()->SetLocalPositionNotify(Vector3f(static_cast<float>(s % 10) - 5.0f, static_cast<float>(s / 10) - 5.0f, 10.0f));
        object->Activate();
        ParticleSystem* system = object->GetComponent<ParticleSystem>();
        system->Stop(false);
        system->RemoveFromManager();
        AddStillBenchParticles(
            system->GetStorage(), kParticlesPerSystem,
            [](int i) { return Vector3f(0.01f * static_cast<float>(i % 10), 0.01f * static_cast<float>(i / 10), 0.0f); },
            [](int i) { return 0.1f * static_cast<float>(i); });
        objects.push_back(object);
        renderers.push_back(object->GetComponent<ParticleSystemRenderer>());
    }
    GameObject* cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
    cameraObject->Activate();
    objects.push_back(cameraObject);
    Camera* camera = cameraObject->GetComponent<Camera>();
    // Two views a hair apart: the reuse test compares them bit by bit, so every pass rebuilds.
    Matrix4x4f views[2] = {camera->GetWorldToCameraMatrix(), camera->GetWorldToCameraMatrix()};
    views[1].SetPosition(views[1].GetPosition() + Vector3f(0.0f, 0.0f, 1e-6f));
    DynamicVBO& vbo = gles.device->GetDynamicVBO();
    uint32_t frame = 1;
    for (auto _ : state)
    {
        vbo.BeginFrame(frame);
        ParticleSystemRenderer::PrepareRenderers(renderers.data(), kSystems, camera, &views[frame & 1]);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kSystems * kParticlesPerSystem);
    FreeBenchGameObjects(objects);
    if (ownJobs)
        DestroyJobSystem();
}
BENCHMARK(BM_PrepareParticleRenderers)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
