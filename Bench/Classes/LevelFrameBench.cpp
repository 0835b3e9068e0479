// The whole frame of the bundled level (level0: cull, render loop, shadows, scripts, physics step,
// audio update and the present) through the player's own frame, the controller started headless on
// the built data folder as `tavix-player --headless` starts it, against the same draws issued on the
// raw device loop: the camera's set-up once, then per frame a clear, every visible mesh renderer's
// sub-meshes with every pass of their materials (the lit shader's base, additive and shadow-caster
// passes: what the frame draws for a renderer lit by the sun and the lamp, the casters here into the
// back buffer rather than the shadow map), and the finish. Both rows end with the device's finish,
// on llvmpipe. The frame's real time runs on the real clock; the level's motion goes on
// between iterations as it would on screen.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Bench/Common/BenchProcessEnd.h"
#include "Bench/Common/BenchHeadlessPlayer.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
// Frames run before measuring: the first scene's load, the first shader compiles and the audio
// start settle in these; then frames until the level shows a renderer, at most the second count.
constexpr int kWarmUpFrames = 30;
constexpr int kMaxFramesUntilDrawn = 600;

// One draw of the raw loop: a sub-mesh with one pass of its material, at its renderer's matrix.
struct RawDraw
{
    Material* material = nullptr;
    int pass = 0;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Matrix4x4f world;
};

class LevelPlayer
{
public:
    LevelPlayer()
    {
        m_Controller = LaunchHeadlessBenchPlayer();
        StandardOutputToError quiet;
        m_Controller->StartTavix();
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            Frame();
        for (int frame = 0; frame < kMaxFramesUntilDrawn && CollectDraws().empty(); ++frame)
            Frame();
        m_Ready = IsGfxDevicePresent() && !CollectDraws().empty();
    }

    ~LevelPlayer() { TerminateHeadlessBenchPlayer(*m_Controller); }
    LevelPlayer(const LevelPlayer&) = delete;
    LevelPlayer& operator=(const LevelPlayer&) = delete;

    bool Begin(benchmark::State& state) const
    {
        if (!m_Ready || FindMainCamera() == nullptr)
        {
            state.SkipWithError("the player did not start the level (no device, data folder, renderer or main camera)");
            return false;
        }
        return true;
    }

    void Frame()
    {
        m_Controller->Repaint();
        PlayerFinishRendering();
    }

    // What the player's frame drew: the visible mesh renderers of the loaded scene, each sub-mesh with
    // every pass of its material, in renderer order.
    std::vector<RawDraw> CollectDraws() const
    {
        std::vector<RawDraw> draws;
        dynamic_array<Object*> renderers;
        Object::FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        for (Object* object : renderers)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            GameObject* gameObject = renderer->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActive() || !renderer->GetEnabled())
                continue;
            MeshFilter* filter = gameObject->GetComponent<MeshFilter>();
            Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
            if (mesh == nullptr)
                continue;
            const Matrix4x4f world = gameObject->FindTransform()->GetLocalToWorldMatrix();
            for (int index = 0; index < renderer->GetMaterialCount(); ++index)
            {
                Material* material = renderer->GetMaterial(index);
                const int subMesh = renderer->GetSubsetIndex(index);
                if (material == nullptr || subMesh < 0 || subMesh >= mesh->GetSubMeshCount())
                    continue;
                for (int pass = 0; pass < material->GetPassCount(); ++pass)
                    draws.push_back(RawDraw{material, pass, mesh, subMesh, world});
            }
        }
        return draws;
    }

private:
    std::unique_ptr<TavixAppController> m_Controller;
    bool m_Ready = false;
};

// The player's frame resets the device's counters inside its loop, before the render tail: only the
// raw loop reports its draws and pass changes.
void ReportDeviceCounters(benchmark::State& state, const GfxDeviceStats::Counters& counters)
{
    state.counters["draws"] = counters.drawCalls;
    state.counters["setPasses"] = counters.setPassCalls;
}

void BM_LevelFramePlayer(benchmark::State& state)
{
    LevelPlayer& player = BenchEndInstance<LevelPlayer>();
    if (!player.Begin(state))
        return;
    for (auto _ : state)
        player.Frame();
}
BENCHMARK(BM_LevelFramePlayer)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LevelFrameRawDeviceLoop(benchmark::State& state)
{
    LevelPlayer& player = BenchEndInstance<LevelPlayer>();
    if (!player.Begin(state))
        return;
    GfxDevice& device = GetGfxDevice();
    const std::vector<RawDraw> draws = player.CollectDraws();
    // The camera's target, viewport, matrices and constants, once.
    CameraCullOutput cull;
    Camera* camera = FindMainCamera();
    camera->Cull(cull);
    RenderCamera(*camera, cull, *g_SharedPassContext, Camera::kRenderSetViewport);
    cull.Destroy();
    device.GetFrameStats().ResetCounters();
    GfxDeviceStats::Counters lastFrame{};
    for (auto _ : state)
    {
        device.GetFrameStats().ResetCounters();
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        for (const RawDraw& draw : draws)
        {
            const int32_t* channels = draw.material->SetPass(draw.pass, *g_SharedPassContext);
            if (channels == nullptr)
                continue;
            MeshBuffers buffers;
            draw.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
            const DrawBuffersRange range = draw.mesh->GetSubMeshDrawRange(draw.subMesh, false);
            device.SetWorldMatrix(draw.world);
            device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                               buffers.vertexDeclaration, ChannelAssigns{static_cast<uint32_t>(*channels)});
        }
        PlayerFinishRendering();
        lastFrame = device.GetFrameStats().GetCounters();
    }
    ReportDeviceCounters(state, lastFrame);
}
BENCHMARK(BM_LevelFrameRawDeviceLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
