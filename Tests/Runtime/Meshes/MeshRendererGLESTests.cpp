// A game object with a mesh filter, a mesh renderer and a material, drawn through its render node on
// the GLES device (llvmpipe) and read back by pixel.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
// Returns an AssertionResult so that a failed check prints the channels it read. The tolerance of
// two absorbs rounding: a half-intensity channel is 127.5 and may be stored as 127 or 128.
testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= 2 && std::abs(pixel[1] - g) <= 2 && std::abs(pixel[2] - b) <= 2)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
}

// Leaves each test with an active object whose renderer has a material but whose filter has no
// mesh yet. The test assigns a mesh and calls DrawFrame.
class MeshRendererGLES : public MaterialsGLESTest
{
protected:
    void SetUp() override
    {
        MaterialsGLESTest::SetUp();
        // Only a scene made here is destroyed in TearDown; one that already existed is left alone.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        Shader* shader = Keep(LoadTestShader(OnePassShader("Test/Color", kColorProperty, "c.glsl"), {{"c.glsl", MaterialTestPrograms::kColor}}));
        ASSERT_TRUE(Shader::IsSupported(shader));
        m_Material = Keep(Material::CreateMaterial(shader, 0));
        // Reads back as about (255, 128, 0), which cannot be mistaken for the blue clear colour.
        m_Material->SetColor(ShaderPropertyID("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));

        m_Object = CreateGameObjectWithComponents("Quad", {"Transform", "MeshFilter", "MeshRenderer"});
        m_Object->Activate();
        m_Renderer = m_Object->GetComponent<MeshRenderer>();
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMaterial(m_Material, 0);
    }
    void TearDown() override
    {
        // Null when the shader assertion in SetUp returned early, since TearDown runs even then.
        if (m_Object != nullptr)
            DestroyGameObjectHierarchy(*m_Object);
        // Runs once the object is destroyed but before the scene goes, so no update is left
        // pending for a scene that no longer exists.
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
        MaterialsGLESTest::TearDown();
    }

    // The frame as a render loop runs it for this one renderer: its node through AddAsRenderNode, the
    // world matrix from the node, the material's pass, then the node's draw callback.
    void DrawFrame()
    {
        Device().Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        // Declared ahead of the buffer that draws on its page allocator, so it outlives that
        // buffer.
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(1);
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        ASSERT_TRUE(m_Renderer->AddAsRenderNode(queue, RenderNodeCullEntry{m_Renderer, 0.0f, 0, &buffer}));
        queue.SetFinalNodeCount(1);
        const RendererSnapshot& node = queue.GetNode(0);
        ASSERT_NE(node.singleDrawCallback, nullptr);
        ASSERT_NE(node.batchDrawCallback, nullptr);
        ASSERT_NE(node.rendererSpecificCleanup, nullptr);
        EXPECT_EQ(node.materialCount, 1);
        // The quad's placement reaches the device only through this matrix, so it must be set
        // before the draw callback runs.
        Device().SetWorldMatrix(node.worldMatrix);
        const int32_t* channels = m_Material->SetPass(0, *g_SharedPassContext);
        ASSERT_NE(channels, nullptr);
        ShaderPassDrawInfo pass;
        pass.channels.channelMask = static_cast<uint32_t>(*channels);
        const RenderNodeDrawContext context{queue.GetNodes(), queue.GetNodeCount(), false};
        node.singleDrawCallback(context, 0, pass, 0);
        EXPECT_TRUE(NoGLError());
    }

    Material* m_Material = nullptr;
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    bool m_MadeScene = false;
};
} // namespace

TEST_F(MeshRendererGLES, QuadDrawsInTheMaterialColourWhereItsTransformPutsIt)
{
    m_Object->GetComponent<MeshFilter>()->SetSharedMesh(MakeQuad(false));
    // Assigning the mesh is followed by the pending updates, which must have put the renderer in
    // the scene before the assertion below.
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(m_Renderer->IsInScene());

    DrawFrame();
    EXPECT_TRUE(Near(ReadOne(32, 32), 255, 128, 0));
    EXPECT_TRUE(Near(ReadOne(4, 32), 0, 0, 255));
    EXPECT_TRUE(Near(ReadOne(60, 32), 0, 0, 255));

    // Moved right by half the view: the next frame draws it there.
    m_Object->FindTransform()->SetLocalPositionNotify(Vector3f(0.5f, 0.0f, 0.0f));
    // No pending updates are run between the move and this draw, so AddAsRenderNode itself has to
    // supply the new matrix. The shift of 0.5 is 16 pixels, from column 32 to 48.
    DrawFrame();
    EXPECT_TRUE(Near(ReadOne(48, 32), 255, 128, 0));
    EXPECT_TRUE(Near(ReadOne(24, 32), 0, 0, 255));

    m_Renderer->SetEnabled(false);
    EXPECT_FALSE(m_Renderer->IsInScene()) << "disabling takes it out at once";
}

// DrawFrame still asserts that a node with callbacks is made, so an empty mesh is not refused
// earlier; the callback simply has to leave the target blue.
TEST_F(MeshRendererGLES, MeshWithoutSubmeshesDrawsNothing)
{
    Mesh* mesh = Keep(NewObject<Mesh>());
    // The triangle would cover the centre pixel if it were drawn, so blue there shows that nothing
    // was.
    const Vector3f positions[3] = {{-0.5f, -0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}, {0.0f, 0.5f, 0.0f}};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    mesh->SetSubMeshCount(0, false);
    m_Object->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    DrawFrame();
    EXPECT_TRUE(Near(ReadOne(32, 32), 0, 0, 255));
}

// The job variant hands renderers that need an upload or a transform refresh to the main thread,
// which prepares them; both give the same node.
TEST_F(MeshRendererGLES, JobPreparationDefersDirtyRenderersToTheMainThread)
{
    m_Object->GetComponent<MeshFilter>()->SetSharedMesh(MakeQuad(false));
    // The culling result is built by hand: one scene node, and a visible index of 0 that names it.
    // The source refers to these locals, so they must outlive both queue builds.
    SceneNode sceneNode;
    sceneNode.renderer = m_Renderer;
    sceneNode.rendererType = kRendererTypeMesh;
    AABB bounds;
    int32_t visibleIndex = 0;
    CullingNodeList lists[kCullingListCount];
    IndexList visible[kCullingListCount];
    lists[kCullDynamicScene] = {&bounds, &sceneNode, 1};
    visible[kCullDynamicScene] = {&visibleIndex, 1};
    const RenderNodeQueueSource source{lists, visible, nullptr, 0};

    // The dirty pass comes first and must end with a clean transform. The second pass then starts
    // clean and only asks for the bounds, so the node can be prepared in a job.
    for (const bool dirty : {true, false})
    {
        if (dirty)
            m_Renderer->TransformChanged();
        else
            m_Renderer->GetWorldAABB(bounds);
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        BuildRenderNodeQueue(queue, source, kRenderNodeQueueCameraFlags);
        ASSERT_EQ(queue.GetNodeCount(), 1) << (dirty ? "deferred" : "job");
        // Checked after both passes, though only the first one marked the transform dirty.
        EXPECT_FALSE(m_Renderer->IsTransformDirty()) << "the main thread refreshed it";
        const RendererSnapshot& node = queue.GetNode(0);
        EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(m_Renderer));
        EXPECT_NE(node.extraData, nullptr);
        EXPECT_EQ(node.batchFlags, static_cast<uint32_t>(kRenderNodeCanShareRun | kRenderNodeCanInstance));
    }

    // Shadow casting passes skip a renderer that casts none.
    m_Renderer->SetCastShadows(0);
    // The source is the same one that gave a node twice above, so the empty queue comes from the
    // shadow caster flag together with the cast setting.
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    BuildRenderNodeQueue(queue, source, kRenderNodeQueueShadowCasters);
    EXPECT_EQ(queue.GetNodeCount(), 0);
}
