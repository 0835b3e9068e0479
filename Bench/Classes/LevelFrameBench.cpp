// The whole frame of the bundled level (level0: cull, render loop, shadows, scripts, physics step,
// audio update and the present) through the player's own frame, the controller started headless on
// the built data folder as `tavix-player --headless` starts it, against the same draws issued on the
// raw device loop. The raw row watches one player frame's render batchers and replays what they drew:
// each target (shadow map, back buffer) cleared at its first draw, the same passes applied under a
// copy of the pass context they were applied with (so the same program variants), and every drawn
// sub-mesh at its node's matrix with the view, projection, viewport, cull and depth-bias state it was
// drawn under. Draws outside the batchers (canvas text, image filters) are in the player's row only.
// Both rows run untimed frames first and end with the device's finish, on llvmpipe. The frame's real
// time runs on the real clock; the level's motion goes on between iterations as it would on screen.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Bench/Common/BenchProcessEnd.h"
#include "Bench/Common/BenchHeadlessPlayer.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
// Frames run before measuring: the first scene's load, the first shader compiles and the audio
// start settle in these; then frames until the level shows a renderer, at most the second count.
constexpr int kWarmUpFrames = 30;
constexpr int kMaxFramesUntilDrawn = 600;
// Untimed frames at the start of each row, so neither times a first use (a variant's compile, a
// buffer's first upload) when the other row ran before it.
constexpr int kUntimedRowFrames = 3;

// A pass one of the frame's batchers applied, with the pass context it applied under.
struct CapturedPass
{
    SharedMaterialData* data = nullptr; // one reference held
    Shader* shader = nullptr;
    ShadeForm::Pass* pass = nullptr;
    int passIndex = 0;
    std::unique_ptr<ShaderPassContext> context;
};

// One sub-mesh drawn under a captured pass, with the device state it was drawn under.
struct CapturedDraw
{
    size_t pass = 0;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    RectInt viewport;
    int forcedCullMode = 0;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
};

// What the batchers of one frame applied and drew. Draws of nodes that are not a mesh renderer's own
// mesh (static batches, particles, sprites) are counted, not replayed.
class FrameDrawCapture : public RenderNodeDrawObserver
{
public:
    ~FrameDrawCapture() override
    {
        for (CapturedPass& pass : m_Passes)
            pass.data->Release();
    }

    void PassApplied(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex,
                     const ShaderPassContext& context) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        NoteThread();
        if (data == nullptr)
        {
            m_CurrentPass = kNoPass;
            return;
        }
        data->Retain();
        CapturedPass captured{data, shader, pass, passIndex, std::make_unique<ShaderPassContext>()};
        ShaderPassContext::CopyFrom(*captured.context, context);
        m_Passes.push_back(std::move(captured));
        m_CurrentPass = m_Passes.size() - 1;
    }

    void NodeDrawn(const RendererSnapshot& node, int subset) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        NoteThread();
        Mesh* mesh = MeshOf(node);
        if (m_CurrentPass == kNoPass || mesh == nullptr || subset < 0 || subset >= mesh->GetSubMeshCount())
        {
            ++m_NotReplayed;
            return;
        }
        GfxDevice& device = GetGfxDevice();
        CapturedDraw draw;
        draw.pass = m_CurrentPass;
        draw.mesh = mesh;
        draw.subMesh = subset;
        draw.world = node.worldMatrix;
        draw.view = device.GetViewMatrix();
        draw.projection = device.GetProjectionMatrix();
        draw.color = device.GetActiveRenderTargetCount() > 0 ? device.GetActiveRenderColorSurface(0) : nullptr;
        draw.depth = device.GetActiveRenderDepthSurface();
        draw.viewport = device.GetViewport();
        draw.forcedCullMode = device.GetForcedCullMode();
        draw.depthBias = device.GetGlobalDepthBias();
        draw.slopeDepthBias = device.GetGlobalSlopeDepthBias();
        m_Draws.push_back(draw);
    }

    const std::vector<CapturedPass>& GetPasses() const { return m_Passes; }
    const std::vector<CapturedDraw>& GetDraws() const { return m_Draws; }
    int GetNotReplayedCount() const { return m_NotReplayed; }
    // Target changes between consecutive draws.
    int GetTargetCount() const
    {
        int count = 0;
        for (size_t i = 0; i < m_Draws.size(); ++i)
        {
            if (i == 0 || m_Draws[i].color != m_Draws[i - 1].color || m_Draws[i].depth != m_Draws[i - 1].depth)
                ++count;
        }
        return count;
    }
    bool OnOneThread() const { return !m_ManyThreads; }

private:
    static constexpr size_t kNoPass = static_cast<size_t>(-1);

    static Mesh* MeshOf(const RendererSnapshot& node)
    {
        if (node.staticBatchInfo.subMeshCount != 0)
            return nullptr;
        Object* object = InstanceIDToObject(node.rendererInstanceID);
        if (object == nullptr || !object->IsDerivedFrom(TypeOf<MeshRenderer>()))
            return nullptr;
        return static_cast<MeshRenderer*>(object)->GetCachedMesh();
    }

    void NoteThread()
    {
        if (m_Thread == std::thread::id())
            m_Thread = std::this_thread::get_id();
        else if (m_Thread != std::this_thread::get_id())
            m_ManyThreads = true;
    }

    std::mutex m_Mutex;
    std::vector<CapturedPass> m_Passes;
    std::vector<CapturedDraw> m_Draws;
    size_t m_CurrentPass = kNoPass;
    int m_NotReplayed = 0;
    std::thread::id m_Thread;
    bool m_ManyThreads = false;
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
        for (int frame = 0; frame < kMaxFramesUntilDrawn && !ShowsMeshRenderer(); ++frame)
            Frame();
        m_Ready = IsGfxDevicePresent() && ShowsMeshRenderer();
    }

    ~LevelPlayer() { TerminateHeadlessBenchPlayer(*m_Controller); }
    LevelPlayer(const LevelPlayer&) = delete;
    LevelPlayer& operator=(const LevelPlayer&) = delete;

    bool Begin(benchmark::State& state)
    {
        if (!m_Ready)
        {
            state.SkipWithError("the player did not start the level (no device, data folder or renderer)");
            return false;
        }
        for (int frame = 0; frame < kUntimedRowFrames; ++frame)
            Frame();
        return true;
    }

    void Frame()
    {
        m_Controller->Repaint();
        PlayerFinishRendering();
    }

    // One player frame with its batchers watched.
    void CaptureFrame(FrameDrawCapture& capture)
    {
        SetRenderNodeDrawObserver(&capture);
        Frame();
        SetRenderNodeDrawObserver(nullptr);
    }

private:
    static bool ShowsMeshRenderer()
    {
        dynamic_array<Object*> renderers;
        Object::FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        return !renderers.empty();
    }

    std::unique_ptr<TavixAppController> m_Controller;
    bool m_Ready = false;
};

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// The captured draws on the device, state set only where it changes from the previous draw.
void ReplayDraws(GfxDevice& device, const FrameDrawCapture& capture)
{
    const std::vector<CapturedPass>& passes = capture.GetPasses();
    const CapturedDraw* previous = nullptr;
    const int32_t* channels = nullptr;
    for (const CapturedDraw& draw : capture.GetDraws())
    {
        if (previous == nullptr || draw.color != previous->color || draw.depth != previous->depth)
        {
            GfxRenderTargetSetup setup{};
            setup.color[0] = draw.color;
            setup.colorCount = draw.color != nullptr ? 1 : 0;
            setup.depth = draw.depth;
            setup.cubemapFace = -1;
            device.SetRenderTargets(setup);
            device.SetViewport(draw.viewport);
            device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        }
        else if (!(draw.viewport == previous->viewport))
            device.SetViewport(draw.viewport);
        if (previous == nullptr || !SameMatrix(draw.view, previous->view) || !SameMatrix(draw.projection, previous->projection))
        {
            device.SetViewMatrix(draw.view);
            device.SetProjectionMatrix(draw.projection);
        }
        if (previous == nullptr || draw.forcedCullMode != previous->forcedCullMode)
            device.SetForcedCullMode(draw.forcedCullMode);
        if (previous == nullptr || draw.depthBias != previous->depthBias || draw.slopeDepthBias != previous->slopeDepthBias)
            device.SetGlobalDepthBias(draw.depthBias, draw.slopeDepthBias);
        if (previous == nullptr || draw.pass != previous->pass)
        {
            const CapturedPass& pass = passes[draw.pass];
            channels = SharedMaterialData::ApplyPass(pass.data, *pass.context, pass.shader, pass.pass, pass.passIndex, nullptr, nullptr);
        }
        previous = &draw;
        if (channels == nullptr)
            continue;
        MeshBuffers buffers;
        draw.mesh->GetVertexBufferStreams(buffers, static_cast<uint32_t>(*channels), nullptr, false);
        const DrawBuffersRange range = draw.mesh->GetSubMeshDrawRange(draw.subMesh, false);
        device.SetWorldMatrix(draw.world);
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                           ChannelAssigns{static_cast<uint32_t>(*channels)});
    }
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(kCullUnknown);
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
    FrameDrawCapture capture;
    player.CaptureFrame(capture);
    GfxDevice& device = GetGfxDevice();
    if (capture.GetDraws().empty() || !capture.OnOneThread())
    {
        state.SkipWithError("the captured frame drew no mesh, or drew on more than one thread");
        return;
    }
    for (int frame = 0; frame < kUntimedRowFrames; ++frame)
    {
        ReplayDraws(device, capture);
        PlayerFinishRendering();
    }
    GfxDeviceStats::Counters lastFrame{};
    for (auto _ : state)
    {
        device.GetFrameStats().ResetCounters();
        ReplayDraws(device, capture);
        PlayerFinishRendering();
        lastFrame = device.GetFrameStats().GetCounters();
    }
    state.counters["draws"] = lastFrame.drawCalls;
    state.counters["setPasses"] = lastFrame.setPassCalls;
    state.counters["targets"] = capture.GetTargetCount();
    state.counters["capturedDraws"] = static_cast<double>(capture.GetDraws().size());
    state.counters["capturedPasses"] = static_cast<double>(capture.GetPasses().size());
    state.counters["notReplayed"] = capture.GetNotReplayedCount();
}
BENCHMARK(BM_LevelFrameRawDeviceLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
