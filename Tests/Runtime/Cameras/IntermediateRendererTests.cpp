/*
 * Checks the bookkeeping of canvas batch renderers without drawing: which list they join, how they
 * derive layer and bounds, and who holds references to their buffers and sheets. Make creates a
 * renderer that is linked to the fixture's canvas user list, and NodeFrame stands for one frame
 * that turns renderers into queue nodes. The test, the renderer and the node each hold their own
 * references, so the expected counts rise and fall as these come and go. Renderers are freed by
 * clearing the list they are in, not by the tests deleting them.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Utilities/BlockPool.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

// Shared canvas buffers (no device buffer behind them) and sheets whose references the tests count,
// a renderer scene for batches made without a camera, and the canvas's asset-user list.
class IntermediateRendererTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NE(GetCanvasBatchIntermediateRendererPool(), nullptr);
        ASSERT_NE(GetMeshIntermediateRendererPool(), nullptr);
        // The scene is global, so the fixture creates one only if none exists and later destroys
        // only one it made.
        m_MadeScene = GetRendererScene() == nullptr;
        if (m_MadeScene)
            CreateRendererScene();
        m_Vertices = TAVIX_NEW(SharedGfxBuffer, MemoryLabel::Geometry, MemoryLabel::Geometry);
        m_Indices = TAVIX_NEW(SharedGfxBuffer, MemoryLabel::Geometry, MemoryLabel::Geometry);
        for (ShaderPropertySheet*& sheet : m_Sheets)
            sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
        // The material needs no shader because nothing is drawn; the tests only compare its
        // instance ID.
        m_Material = Material::CreateMaterial(nullptr, 0);
    }
    void TearDown() override
    {
        // Scene renderers hold references to the buffers and sheets and are linked to
        // m_CanvasUsers, so they are cleared while all of these are still alive.
        GetRendererScene()->ClearIntermediateRenderers(0);
        CameraFixture::TearDown();
        m_Vertices->Release();
        m_Indices->Release();
        for (ShaderPropertySheet* sheet : m_Sheets)
            sheet->Release();
        DestroyAndFreeObject(m_Material);
        if (m_MadeScene)
            DestroyRendererScene();
    }

    CanvasBatchIntermediateRenderer* Make(Camera* camera = nullptr, int layer = 5, const Matrix4x4f& matrix = Matrix4x4f::identity)
    {
        // The 24 is the vertex stride and the 7 the canvas sort index; the tests look for both
        // values again in the renderer and its node.
        return CanvasBatchIntermediateRenderer::Create(&m_CanvasUsers, m_Vertices, nullptr, 24, m_Indices, matrix, 7, kUnitBox, m_Material->GetInstanceID(), layer,
                                                       0, false, camera);
    }
    static DrawBuffersRange Range(uint32_t firstIndexByte, uint32_t count)
    {
        return DrawBuffersRange{kPrimitiveTriangles, firstIndexByte, count, 0, 0, 4, 1, 0};
    }
    // Every tracked reference at rest: the test's own one.
    void ExpectOnlyOwnReferences()
    {
        EXPECT_EQ(m_Vertices->GetRefCount(), 1);
        EXPECT_EQ(m_Indices->GetRefCount(), 1);
        for (ShaderPropertySheet* sheet : m_Sheets)
            EXPECT_EQ(sheet->GetRefCount(), 1);
    }

    SharedGfxBuffer* m_Vertices = nullptr;
    SharedGfxBuffer* m_Indices = nullptr;
    ShaderPropertySheet* m_Sheets[2] = {};
    // Stands in for the canvas's list of users. Renderers made by Make link themselves here, and a
    // deletion notice sent through it makes them drop their buffers and sheets.
    ListenerList m_CanvasUsers;
    Material* m_Material = nullptr;
    bool m_MadeScene = false;
};

// A frame's node queue with its paged buffer.
struct NodeFrame
{
    NodeFrame() : queue(MemoryLabel::TempJobAlloc)
    {
        queue.Reserve(2);
        buffer.Init(&queue.GetPageAllocator());
    }
    // Returns whether the renderer produced a node. The queue's count becomes index + 1 only on
    // success, so index 0 gives a count of 1, and a refused renderer leaves the count as it was.
    bool Add(BaseRenderer& renderer, uint32_t index = 0)
    {
        const RenderNodeCullEntry entry{&renderer, 0.0f, index, &buffer};
        const bool added = renderer.AddAsRenderNode(queue, entry);
        if (added)
            queue.SetFinalNodeCount(static_cast<int32_t>(index) + 1);
        return added;
    }
    RenderNodeQueue queue;
    PagedLinearBuffer buffer;
};
} // namespace

TEST_F(IntermediateRendererTest, CreateFillsTheRendererAndListsItWhereItsCameraSays)
{
    CanvasBatchIntermediateRenderer* global = Make();
    ASSERT_NE(global, nullptr);
    RendererScene& scene = *GetRendererScene();
    ASSERT_EQ(scene.GetIntermediateCount(), 1);
    EXPECT_EQ(scene.GetIntermediateNodes()[0].renderer, global);
    EXPECT_EQ(scene.GetIntermediateNodes()[0].layer, 5u);
    EXPECT_EQ(global->GetRendererType(), kIntermediateRendererType);
    EXPECT_EQ(global->GetRendererInstanceID(), 0);
    EXPECT_TRUE(global->IsVisibleInScene());
    EXPECT_FALSE(global->IsTransformDirty());
    EXPECT_EQ(global->GetMaterialCount(), 1);
    // The batch has one material, yet index 5 still returns it: the index does not select anything
    // here.
    EXPECT_EQ(global->GetMaterial(5).GetInstanceID(), m_Material->GetInstanceID());
    EXPECT_EQ(global->GetCanvasSortIndex(), 7);
    EXPECT_TRUE(global->IsLinkedToCanvas());
    // Two references: the test's own and the renderer's.
    EXPECT_EQ(m_Vertices->GetRefCount(), 2);
    EXPECT_EQ(m_Indices->GetRefCount(), 2);

    Camera* camera = MakeCamera();
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(3, 0, 0));
    CanvasBatchIntermediateRenderer* own = Make(camera, 5, moved);
    ASSERT_EQ(camera->GetIntermediateRenderers().GetCount(), 1u);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetRenderer(0), own);
    // The local box is centred on the origin, so moving it by 3 along x puts the listed world
    // bounds at (3, 0, 0).
    EXPECT_EQ(camera->GetIntermediateRenderers().GetBounds()[0].m_Center, Vector3f(3, 0, 0));
    // Still 1, because a renderer made for a camera is not listed in the scene as well.
    EXPECT_EQ(scene.GetIntermediateCount(), 1);

    // A camera's renderers go when it has rendered; the scene's at the end of the frame.
    camera->ClearIntermediateRenderers(0);
    EXPECT_TRUE(camera->GetIntermediateRenderers().IsEmpty());
    // Clearing the camera's list took the count from 3 to 2; the scene's renderer keeps its
    // reference until the frame ends.
    EXPECT_EQ(m_Vertices->GetRefCount(), 2);
    RendererSceneEndOfFrameHook();
    EXPECT_EQ(scene.GetIntermediateCount(), 0);
    // Destroyed renderers take themselves off the canvas's list, so a later notice cannot reach
    // freed memory.
    EXPECT_TRUE(m_CanvasUsers.IsEmpty());
    ExpectOnlyOwnReferences();
}

TEST_F(IntermediateRendererTest, LayerAndTransformTypeRules)
{
    struct Case
    {
        int layer;
        int expectedLayer;
    };
    // Layers outside 0 to 31 become 0 and do not wrap: keeping only the low five bits would turn
    // 1000 into 8 and -1 into 31.
    for (const Case& c : {Case{0, 0}, Case{31, 31}, Case{32, 0}, Case{-1, 0}, Case{1000, 0}})
    {
        CanvasBatchIntermediateRenderer* renderer = Make(nullptr, c.layer);
        EXPECT_EQ(renderer->GetLayer(), c.expectedLayer) << c.layer;
        EXPECT_EQ(renderer->GetLayerMask(), 1u << c.expectedLayer) << c.layer;
    }
    Matrix4x4f uniform, stretched;
    uniform.SetScale(Vector3f(2, 2, 2));
    stretched.SetScale(Vector3f(1, 3, 1));
    EXPECT_EQ(Make()->GetRendererData().m_TransformType, uint32_t(kNoScale));
    EXPECT_EQ(Make(nullptr, 0, uniform)->GetRendererData().m_TransformType, uint32_t(kUniformScale));
    CanvasBatchIntermediateRenderer* tall = Make(nullptr, 0, stretched);
    EXPECT_EQ(tall->GetRendererData().m_TransformType, uint32_t(kNonUniformScale));
    // The world extent is the local one scaled by the matrix, so (1, 1, 1) under a scale of (1, 3,
    // 1) gives (1, 3, 1), while the local box stays as passed in.
    EXPECT_EQ(tall->GetRendererData().m_WorldAABB.m_Extent, Vector3f(1, 3, 1));
    EXPECT_EQ(tall->GetRendererData().m_LocalAABB.m_Extent, Vector3f(1, 1, 1));
}

TEST_F(IntermediateRendererTest, EmptyBatchAddsNoNode)
{
    CanvasBatchIntermediateRenderer* renderer = Make();
    NodeFrame frame;
    EXPECT_FALSE(frame.Add(*renderer));
    EXPECT_EQ(renderer->GetSubBatchCount(), 0u);
    // A null sheet is refused.
    renderer->AddSubBatch(Range(0, 6), nullptr);
    EXPECT_EQ(renderer->GetSubBatchCount(), 0u);
}

TEST_F(IntermediateRendererTest, SnapshotOutlivesTheRendererAndCleanupReleasesWhatTheNodeTook)
{
    CanvasBatchIntermediateRenderer* renderer = Make();
    renderer->AddSubBatch(Range(0, 6), m_Sheets[0]);
    renderer->AddSubBatch(Range(12, 6), m_Sheets[1]);
    // AddSubBatch takes its own reference to the sheet, on top of the test's.
    EXPECT_EQ(m_Sheets[0]->GetRefCount(), 2);
    {
        // The inner scope ends the frame before the last check, so that the node's references are
        // dropped by then.
        NodeFrame frame;
        ASSERT_TRUE(frame.Add(*renderer));
        const RendererSnapshot& node = frame.queue.GetNode(0);
        EXPECT_EQ(node.singleDrawCallback, &CanvasBatchIntermediateRenderer::DrawNode);
        EXPECT_EQ(node.rendererSpecificCleanup, &CanvasBatchIntermediateRenderer::CleanupNode);
        EXPECT_EQ(node.canvasOrder, 7);
        EXPECT_EQ(node.nodeKind, 0u);
        const auto* data = static_cast<const CanvasBatchDrawData*>(node.extraData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->subBatchCount, 2u);
        EXPECT_EQ(data->vertexStride, 24u);
        EXPECT_EQ(data->subBatches[1].range.firstIndexByte, 12u);
        EXPECT_EQ(data->subBatches[1].properties, m_Sheets[1]);
        // Three holders: the test, the renderer and the node. The node takes its own references,
        // which is what lets it outlive the renderer.
        EXPECT_EQ(m_Vertices->GetRefCount(), 3);
        EXPECT_EQ(m_Sheets[1]->GetRefCount(), 3);

        // The renderer goes with its list while the frame still holds its node.
        GetRendererScene()->ClearIntermediateRenderers(0);
        EXPECT_EQ(m_Vertices->GetRefCount(), 2);
        EXPECT_EQ(m_Indices->GetRefCount(), 2);
        EXPECT_EQ(m_Sheets[1]->GetRefCount(), 2);
        // The draw data is still readable here because it does not live inside the destroyed
        // renderer.
        EXPECT_EQ(data->vertexBuffer, m_Vertices);
    }
    // Ending the frame released the node's share, taking the buffers and sheets from 2 back to 1.
    ExpectOnlyOwnReferences();
}

TEST_F(IntermediateRendererTest, CanvasReleaseLeavesARendererThatDrawsNothingAndReleasesNothingTwice)
{
    CanvasBatchIntermediateRenderer* first = Make();
    CanvasBatchIntermediateRenderer* second = Make();
    first->AddSubBatch(Range(0, 6), m_Sheets[0]);
    second->AddSubBatch(Range(0, 6), m_Sheets[1]);
    // The deletion notice makes both renderers release their buffers and sheets at once, though
    // they stay in the scene's list until it is cleared.
    m_CanvasUsers.NotifyAndClear(ListenerList::kObjectDeleted);
    EXPECT_TRUE(m_CanvasUsers.IsEmpty());
    EXPECT_FALSE(first->IsLinkedToCanvas());
    ExpectOnlyOwnReferences();
    EXPECT_EQ(GetRendererScene()->GetIntermediateCount(), 2);
    NodeFrame frame;
    // With its sub-batches and buffers given up, the renderer is refused as a node and does not
    // reach drawing with missing buffers.
    EXPECT_FALSE(frame.Add(*first));
    // Notification 1 changes nothing.
    CanvasBatchIntermediateRenderer* third = Make();
    third->AddSubBatch(Range(0, 6), m_Sheets[0]);
    m_CanvasUsers.NotifyAndClear(ListenerList::kObjectChanged);
    EXPECT_EQ(third->GetSubBatchCount(), 1u);
    EXPECT_EQ(m_Sheets[0]->GetRefCount(), 2);
    // This destroys first and second, which already released everything, along with third, which
    // has not. A second release by the first two would push the counts below the test's own 1.
    GetRendererScene()->ClearIntermediateRenderers(0);
    ExpectOnlyOwnReferences();
}

TEST_F(IntermediateRendererTest, RenderersComeFromTheirPool)
{
    BlockPool& pool = *GetCanvasBatchIntermediateRendererPool();
    // A block must hold a whole renderer, so a class that grows past its pool's block size fails
    // here.
    EXPECT_GE(pool.GetBlockSize(), int(sizeof(CanvasBatchIntermediateRenderer)));
    EXPECT_EQ(pool.GetBubbleSize(), 65536);
    EXPECT_GE(GetMeshIntermediateRendererPool()->GetBlockSize(), int(sizeof(MeshIntermediateRenderer)));
    // A freed block is the next one handed out.
    CanvasBatchIntermediateRenderer* first = Make();
    GetRendererScene()->ClearIntermediateRenderers(0);
    // Only the address is compared; first points to a destroyed renderer by now and must not be
    // dereferenced.
    EXPECT_EQ(Make(), first);
    EXPECT_GE(pool.GetBubbleCount(), 1u);
}
