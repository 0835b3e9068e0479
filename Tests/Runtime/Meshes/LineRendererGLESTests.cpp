// Line renderers built for a camera by geometry jobs and drawn through their render nodes on the GLES
// device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// The clear colour is opaque blue, so an untouched pixel reads close to (0, 0, 255). Each channel
// may be off by two, which lets (2, 2, 253) pass, and alpha is not looked at.
bool IsClear(const Pixel& pixel)
{
    return pixel[0] < 3 && pixel[1] < 3 && pixel[2] > 252;
}

// White and clear differ in red and green, so no pixel passes both checks, and a half-covered edge
// pixel passes neither.
bool IsWhite(const Pixel& pixel)
{
    return pixel[0] > 252 && pixel[1] > 252 && pixel[2] > 252;
}

// Holds one active line object with one material and a fixed camera. A test sets positions and
// width on m_Line, calls DrawFrame, then reads pixels back.
class LineRendererGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        StaticMeshVertexFormat::ResolveAll();
        // The scene may already exist, so it is made only when absent, and m_MadeScene makes
        // TearDown destroy only a scene this fixture created.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/VertexColor", "", "vc.glsl"), {{"vc.glsl", MaterialTestPrograms::kVertexColor}}));
        ASSERT_TRUE(Shader::IsSupported(shader));
        m_Material = Keep(Material::CreateMaterial(shader, 0));
        m_Object = CreateGameObjectWithComponents("Line", {"Transform", "LineRenderer"});
        m_Object->Activate();
        m_Line = m_Object->GetComponent<LineRenderer>();
        m_Line->SetMaterialCount(1);
        m_Line->SetMaterial(m_Material, 0);

        // A camera at z = 5 looking down -z through an orthographic view two units across.
        m_Camera.worldToView.SetTranslate(Vector3f(0.0f, 0.0f, -5.0f));
        // A point at world z = 0 lands at view z = -5, between the near and far planes. The 64
        // pixels span two units, 32 pixels a unit, so a world x or y of 0.5 falls at pixel (0.5 +
        // 1) * 32 = 48.
        Matrix4x4f projection;
        projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 100.0f);
        m_Camera.worldToClip = projection * m_Camera.worldToView;
        m_Camera.cullingMask = 0xFFFFFFFFu;
        // The device gets the same projection and view as m_Camera, so the geometry is drawn
        // through the view it was built for.
        Device().SetProjectionMatrix(projection);
        Device().SetViewMatrix(m_Camera.worldToView);
    }
    void TearDown() override
    {
        // A failed assertion in SetUp returns before the object is made, and TearDown still runs,
        // so the pointer can be null here.
        if (m_Object != nullptr)
            DestroyGameObjectHierarchy(*m_Object);
        // Pending updates run after the object is gone and while the scene still exists, so this
        // must stay ahead of DestroyRendererScene.
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    // What a camera does for the line: the type callback's geometry, then the node and its draw callback.
    void DrawFrame()
    {
        LineRenderer* lines[1] = {m_Line};
        // Geometry has to be prepared before the node is asked for; a line without any makes
        // AddAsRenderNode return false.
        LineRenderer::PrepareGeometry(lines, 1, m_Camera);
        DrawNode(*m_Line, LineRenderer::kNodeCallbackFlags);
    }
    // Clears the target, makes a single node for the renderer, sets the material's pass and calls
    // the node's own draw callback. Lines and trails share it, so the caller passes the batch
    // flags it expects. A failed ASSERT leaves only this function; the calling test goes on to its
    // pixel checks.
    void DrawNode(Renderer& renderer, uint32_t flags)
    {
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // The buffer takes its pages from this queue's allocator, so the queue is declared first
        // and is destroyed last.
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        ASSERT_TRUE(renderer.AddAsRenderNode(queue, RenderNodeCullEntry{&renderer, 0.0f, 0, &buffer}));
        queue.SetFinalNodeCount(1);
        const RendererSnapshot& node = queue.GetNode(0);
        ASSERT_NE(node.singleDrawCallback, nullptr);
        EXPECT_EQ(node.batchFlags, flags);
        const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
        ASSERT_NE(channels, nullptr);
        ShaderPassDrawInfo pass;
        // The channel mask that SetPass yields travels to the draw callback inside the pass info.
        pass.channels.channelMask = static_cast<uint32_t>(*channels);
        const RenderNodeDrawContext context{queue.GetNodes(), queue.GetNodeCount(), false};
        node.singleDrawCallback(context, 0, pass, 0);
        EXPECT_TRUE(NoGLError());
    }

    LineRenderer::CameraState m_Camera{};
    Material* m_Material = nullptr;
    GameObject* m_Object = nullptr;
    LineRenderer* m_Line = nullptr;
    bool m_MadeScene = false;
};
} // namespace

// A horizontal line of width 0.25 across a 64-pixel view two units high covers exactly 8 rows.
TEST_F(LineRendererGLES, TwoPointLineCoversExactlyTheRowsOfItsWidth)
{
    // The ends map to columns 6.4 and 57.6, so columns 8, 32 and 56 lie on the line while 2 and 61
    // lie past its ends.
    m_Line->SetPosition(0, Vector3f(-0.8f, 0.0f, 0.0f));
    m_Line->SetPosition(1, Vector3f(0.8f, 0.0f, 0.0f));
    m_Line->GetParametersForWrite().widthMultiplier = 0.25f;
    DrawFrame();
    const std::vector<Pixel> image = Read(0, 0, 64, 64);
    for (int x : {8, 32, 56})
    {
        for (int y = 0; y < 64; ++y)
        {
            // The width is 0.25 * 32 = 8 pixels centred on row 32, which gives rows 28 to 35.
            const bool inside = y >= 28 && y < 36;
            const Pixel& pixel = image[static_cast<size_t>(y * 64 + x)];
            EXPECT_TRUE(inside ? IsWhite(pixel) : IsClear(pixel)) << x << "," << y;
        }
    }
    // Beyond the ends: nothing.
    EXPECT_TRUE(IsClear(image[static_cast<size_t>(32 * 64 + 2)]));
    EXPECT_TRUE(IsClear(image[static_cast<size_t>(32 * 64 + 61)]));
}

// In local space the transform moves the line; the same camera state reuses the chunk, a changed one
// rebuilds.
TEST_F(LineRendererGLES, LocalLinesFollowTheirTransformAndGeometryIsReusedPerCamera)
{
    // The offset (0.5, 0.5) moves the line's middle from pixel (32, 32) to (48, 48). If the
    // transform were ignored, both pixel checks below would fail.
    m_Line->SetUseWorldSpace(false);
    m_Line->SetPosition(0, Vector3f(-0.2f, 0.0f, 0.0f));
    m_Line->SetPosition(1, Vector3f(0.2f, 0.0f, 0.0f));
    m_Line->GetParametersForWrite().widthMultiplier = 0.1f;
    m_Object->FindTransform()->SetLocalPositionNotify(Vector3f(0.5f, 0.5f, 0.0f));
    DrawFrame();
    EXPECT_TRUE(IsWhite(ReadOne(48, 48)));
    EXPECT_TRUE(IsClear(ReadOne(32, 32)));

    // The handle is copied, so the comparisons below still hold the first build's ID after the
    // line gets another chunk.
    const DynamicVBOChunkHandle first = m_Line->GetChunk();
    LineRenderer* lines[1] = {m_Line};
    LineRenderer::PrepareGeometry(lines, 1, m_Camera);
    EXPECT_EQ(m_Line->GetChunk().chunkID, first.chunkID) << "same camera, same frame: reused";
    LineRenderer::CameraState moved = m_Camera;
    // Only the culling mask changes and both matrices stay equal, so the mask alone must be enough
    // to force a new chunk.
    moved.cullingMask = 1;
    LineRenderer::PrepareGeometry(lines, 1, moved);
    EXPECT_NE(m_Line->GetChunk().chunkID, first.chunkID);
}

// A trail behind an object moved over three frames: a ribbon through the three positions, nothing
// away from it.
TEST_F(LineRendererGLES, TrailDrawsARibbonThroughThePositionsOfThreeFrames)
{
    GameObject* object = CreateGameObjectWithComponents("Trail", {"Transform", "TrailRenderer"});
    object->Activate();
    TrailRenderer* trail = object->GetComponent<TrailRenderer>();
    trail->Reset();
    trail->SetMaterialCount(1);
    trail->SetMaterial(m_Material, 0);
    trail->GetParameters()->widthMultiplier = 0.1f;
    const Vector3f positions[3] = {{-0.6f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.6f, -0.5f, 0.0f}};
    // Each pass moves the object and then runs the pending updates, so the trail can take one
    // point per step; three passes must leave three points.
    for (const Vector3f& position : positions)
    {
        object->FindTransform()->SetLocalPositionNotify(position);
        Renderer::ProcessPendingSceneUpdates(true);
    }
    ASSERT_EQ(trail->GetPointCount(), 3);
    TrailRenderer* trails[1] = {trail};
    TrailRenderer::PrepareGeometry(trails, 1, m_Camera);
    DrawNode(*trail, TrailRenderer::kNodeCallbackFlags);

    // Maps world to pixels: (-0.6, -0.5) gives (12.8, 16), read at (12, 16) once the casts drop
    // the fraction.
    auto pixelAt = [](const Vector3f& p) { return Vector3f((p.x + 1.0f) * 32.0f, (p.y + 1.0f) * 32.0f, 0.0f); };
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f at = pixelAt(positions[i]);
        EXPECT_TRUE(IsWhite(ReadOne(int(at.x), int(at.y)))) << i;
        // The first point has no predecessor, so midpoints are checked from the second on. They
        // show that the ribbon is continuous and not just present at its points.
        if (i > 0)
        {
            const Vector3f mid = pixelAt((positions[i] + positions[i - 1]) * 0.5f);
            EXPECT_TRUE(IsWhite(ReadOne(int(mid.x), int(mid.y)))) << i;
        }
    }
    // Column 32 at row 10 lies below the peak and under both ends, which sit at row 16; (5, 60) is
    // off to the upper left.
    EXPECT_TRUE(IsClear(ReadOne(32, 10)));
    EXPECT_TRUE(IsClear(ReadOne(5, 60)));
    DestroyGameObjectHierarchy(*object);
}

// The player loop's frame step after rendering ends the frame's chunks: the next camera rebuilds.
TEST_F(LineRendererGLES, TheFrameStepEndsLastFramesGeometry)
{
    m_Line->SetPosition(0, Vector3f(-0.8f, 0.0f, 0.0f));
    m_Line->SetPosition(1, Vector3f(0.8f, 0.0f, 0.0f));
    m_Line->GetParametersForWrite().widthMultiplier = 0.25f;
    DrawFrame();
    DynamicVBO& vbo = Device().GetDynamicVBO();
    // The counter is static and may have any value by now, so the test compares against this
    // reading and not a fixed number.
    const uint32_t frames = DynamicVBO::GetFrameCounter();
    ASSERT_TRUE(vbo.IsChunkHandleValid(m_Line->GetChunk()));
    PlayerLoopCallback step = GetPlayerLoopCallbacks().entries[kLoopDynamicVertexFrame];
    ASSERT_NE(step, nullptr);
    step();
    EXPECT_EQ(DynamicVBO::GetFrameCounter(), frames + 1);
    EXPECT_FALSE(vbo.IsChunkHandleValid(m_Line->GetChunk()));
    // The camera state has not changed since the first draw, so the rebuild comes from the ended
    // frame alone.
    DrawFrame();
    EXPECT_TRUE(vbo.IsChunkHandleValid(m_Line->GetChunk()));
    EXPECT_TRUE(IsWhite(ReadOne(32, 32)));
}

// A line whose vertices would not fit one chunk (a million points with 90 corner vertices each) builds
// nothing, makes no node and says so once, not every frame.
TEST_F(LineRendererGLES, ALineBeyondTheChunkLimitDrawsNothingAndSaysSoOnce)
{
    m_Line->SetVertexCount(1000000);
    m_Line->GetParametersForWrite().numCornerVertices = 90;
    // Each inner point makes 2 * (90 + 1) = 182 vertices, about 182 million in all, which at 24
    // bytes each is more than 4 GB.
    ASSERT_GT(m_Line->GetGeometryVertexCount(), kMaxLineChunkVertices);
    // The capture spans both passes of the loop, so the count of one below also proves that the
    // second pass stayed silent.
    LogCapture log;
    LineRenderer* lines[1] = {m_Line};
    for (int frame = 0; frame < 2; ++frame)
    {
        LineRenderer::PrepareGeometry(lines, 1, m_Camera);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        EXPECT_FALSE(m_Line->AddAsRenderNode(queue, RenderNodeCullEntry{m_Line, 0.0f, 0, &buffer}));
    }
    EXPECT_EQ(log.CountContaining("Line geometry has too many vertices to draw", kLogTypeError), 1u);
    EXPECT_FALSE(Device().GetDynamicVBO().IsChunkHandleValid(m_Line->GetChunk())) << "no chunk was asked for";
}
