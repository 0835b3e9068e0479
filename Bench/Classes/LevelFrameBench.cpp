// The whole frame of the bundled level (level0: cull, render loop, shadows, scripts, physics step,
// audio update, the overlay canvases and the present) through the player's own frame, the controller
// started headless on the built data folder as `tavix-player --headless` starts it, against the same
// draws issued on the raw device loop. The raw row watches one player frame's render batchers and
// overlay canvases and replays what they drew: each target (shadow map, back buffer) cleared at its
// first draw, the same passes applied under a copy of the pass context they were applied with (so the
// same program variants), every drawn sub-mesh at its node's matrix and every overlay draw with its
// own properties, each under the view, projection, viewport, cull and depth-bias state it was drawn
// under, inside the device's frame, which is then presented as the player presents it. Draws outside
// these (image filters) are in the player's row only. Both rows run untimed frames first and end with
// the device's finish, on llvmpipe. The frame's real time runs on the real clock; the level's motion
// goes on between iterations as it would on screen.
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
#include "Runtime/UI/CanvasOverlayDrawObserver.h"

namespace
{
// Frames run before measuring: the first scene's load, the first shader compiles and the audio
// start settle in these; then frames until the level shows a renderer, at most the second count.
constexpr int kWarmUpFrames = 30;
constexpr int kMaxFramesUntilDrawn = 600;
// Untimed frames at the start of each row, so neither times a first use (a variant's compile, a
// buffer's first upload) when the other row ran before it.
constexpr int kUntimedRowFrames = 3;

// A pass one of the frame's batchers applied (data set) or an overlay canvas set (material set),
// with the pass context it applied under.
struct CapturedPass
{
    SharedMaterialData* data = nullptr; // one reference held
    Material* material = nullptr;
    Shader* shader = nullptr;
    ShadeForm::Pass* pass = nullptr;
    int passIndex = 0;
    std::unique_ptr<ShaderPassContext> context;
};

// The canvas's own geometry of an overlay draw, with the properties applied before it.
struct CapturedOverlayGeometry
{
    GfxBuffer* indexBuffer = nullptr;
    VertexStreamSource stream{};
    DrawBuffersRange range{};
    VertexDeclaration* declaration = nullptr;
    uint32_t channels = 0;
    std::vector<const ShaderPropertySheet*> properties;
};

// One sub-mesh (mesh set) or overlay draw drawn under a captured pass, with the device state it was
// drawn under.
struct CapturedDraw
{
    size_t pass = 0;
    Mesh* mesh = nullptr;
    int subMesh = 0;
    CapturedOverlayGeometry overlay;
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

// What the batchers and the overlay canvases of one frame applied and drew. Draws of nodes that are
// not a mesh renderer's own mesh (static batches, particles, sprites) are counted, not replayed.
class FrameDrawCapture : public RenderNodeDrawObserver, public UI::CanvasOverlayDrawObserver
{
public:
    ~FrameDrawCapture() override
    {
        for (CapturedPass& pass : m_Passes)
        {
            if (pass.data != nullptr)
                pass.data->Release();
        }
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
        AddPass(CapturedPass{data, nullptr, shader, pass, passIndex, nullptr}, context);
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
        CapturedDraw draw;
        draw.mesh = mesh;
        draw.subMesh = subset;
        draw.world = node.worldMatrix;
        AddDraw(draw);
    }

    void OverlayPassSet(Material& material, int passIndex, const ShaderPassContext& context) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        NoteThread();
        AddPass(CapturedPass{nullptr, &material, nullptr, nullptr, passIndex, nullptr}, context);
    }

    void OverlayPropertiesApplied(const ShaderPropertySheet& sheet) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_PendingProperties.push_back(&sheet);
    }

    void OverlayDrawn(GfxBuffer* indexBuffer, const VertexStreamSource& stream, const DrawBuffersRange& range,
                      VertexDeclaration* declaration, const ChannelAssigns& channels) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        NoteThread();
        CapturedDraw draw;
        draw.overlay = CapturedOverlayGeometry{indexBuffer, stream, range, declaration, channels.channelMask,
                                               std::move(m_PendingProperties)};
        m_PendingProperties.clear();
        draw.world = GetGfxDevice().GetWorldMatrix();
        AddDraw(draw);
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
    int GetOverlayDrawCount() const
    {
        int count = 0;
        for (const CapturedDraw& draw : m_Draws)
            count += draw.mesh == nullptr ? 1 : 0;
        return count;
    }
    bool OnOneThread() const { return !m_ManyThreads; }

private:
    static constexpr size_t kNoPass = static_cast<size_t>(-1);

    void AddPass(CapturedPass captured, const ShaderPassContext& context)
    {
        captured.context = std::make_unique<ShaderPassContext>();
        ShaderPassContext::CopyFrom(*captured.context, context);
        m_Passes.push_back(std::move(captured));
        m_CurrentPass = m_Passes.size() - 1;
    }

    // The draw with the device state it is issued under.
    void AddDraw(CapturedDraw& draw)
    {
        GfxDevice& device = GetGfxDevice();
        draw.pass = m_CurrentPass;
        draw.view = device.GetViewMatrix();
        draw.projection = device.GetProjectionMatrix();
        draw.color = device.GetActiveRenderTargetCount() > 0 ? device.GetActiveRenderColorSurface(0) : nullptr;
        draw.depth = device.GetActiveRenderDepthSurface();
        draw.viewport = device.GetViewport();
        draw.forcedCullMode = device.GetForcedCullMode();
        draw.depthBias = device.GetGlobalDepthBias();
        draw.slopeDepthBias = device.GetGlobalSlopeDepthBias();
        m_Draws.push_back(std::move(draw));
    }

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
    std::vector<const ShaderPropertySheet*> m_PendingProperties;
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

    // One player frame with its batchers and overlay canvases watched.
    void CaptureFrame(FrameDrawCapture& capture)
    {
        SetRenderNodeDrawObserver(&capture);
        UI::SetCanvasOverlayDrawObserver(&capture);
        Frame();
        UI::SetCanvasOverlayDrawObserver(nullptr);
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

const int32_t* ApplyCapturedPass(const CapturedPass& pass)
{
    if (pass.material != nullptr)
        return pass.material->SetPass(pass.passIndex, *pass.context, 0);
    return SharedMaterialData::ApplyPass(pass.data, *pass.context, pass.shader, pass.pass, pass.passIndex, nullptr, nullptr);
}

void DrawCaptured(GfxDevice& device, const CapturedDraw& draw, uint32_t channels)
{
    device.SetWorldMatrix(draw.world);
    if (draw.mesh == nullptr)
    {
        const CapturedOverlayGeometry& overlay = draw.overlay;
        for (const ShaderPropertySheet* properties : overlay.properties)
            device.ApplyShaderProperties(*properties);
        device.DrawBuffers(overlay.indexBuffer, &overlay.stream, 1, &overlay.range, 1, overlay.declaration,
                           ChannelAssigns{overlay.channels});
        return;
    }
    MeshBuffers buffers;
    draw.mesh->GetVertexBufferStreams(buffers, channels, nullptr, false);
    const DrawBuffersRange range = draw.mesh->GetSubMeshDrawRange(draw.subMesh, false);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                       ChannelAssigns{channels});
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
            channels = ApplyCapturedPass(passes[draw.pass]);
        previous = &draw;
        if (channels != nullptr)
            DrawCaptured(device, draw, static_cast<uint32_t>(*channels));
    }
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForcedCullMode(kCullUnknown);
}

// One replayed frame inside the device's frame brackets, presented as the player presents it.
void ReplayFrame(GfxDevice& device, const FrameDrawCapture& capture)
{
    device.BeginFrame();
    ReplayDraws(device, capture);
    device.EndFrame();
    device.PresentFrame(nullptr);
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
        ReplayFrame(device, capture);
        PlayerFinishRendering();
    }
    GfxDeviceStats::Counters lastFrame{};
    for (auto _ : state)
    {
        device.GetFrameStats().ResetCounters();
        ReplayFrame(device, capture);
        PlayerFinishRendering();
        lastFrame = device.GetFrameStats().GetCounters();
    }
    state.counters["draws"] = lastFrame.drawCalls;
    state.counters["setPasses"] = lastFrame.setPassCalls;
    state.counters["targets"] = capture.GetTargetCount();
    state.counters["capturedDraws"] = static_cast<double>(capture.GetDraws().size());
    state.counters["capturedPasses"] = static_cast<double>(capture.GetPasses().size());
    state.counters["overlayDraws"] = capture.GetOverlayDrawCount();
    state.counters["notReplayed"] = capture.GetNotReplayedCount();
}
BENCHMARK(BM_LevelFrameRawDeviceLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
