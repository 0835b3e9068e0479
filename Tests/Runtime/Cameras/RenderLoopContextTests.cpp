/*
 * Tests how a camera's render loop context sorts visible nodes into opaque and transparent lists,
 * and how the camera's frame targets return to the temporary pool. The fixture writes nodes
 * straight into a scene's visible queue, points them at material slots it owns, and has
 * BuildRenderObjectLists fill the context that the tests inspect. Because those slots are
 * borrowed, TearDown empties the queue before it releases the scene. The pool tests compare lent
 * and free counts around a release, once by direct call and once through destruction of the
 * camera.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/BatchDeletion.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
// Both bits of a two-bit field at bits 6 and 7, 192 in all. A node with this value gets no entry
// in either list.
constexpr uint16_t kShadowsOnly = 3 << 6;

// Hand-made nodes in a scene's visible queue, listed by a context of a camera at the origin that
// looks along +z. The materials have no shader, so only custom queues decide the lists.
class RenderLoopContextTest : public CameraFixture
{
protected:
    struct NodeSetup
    {
        std::vector<int32_t> customQueues; // one material slot each
        Vector3f center;
        uint16_t flags = 0;
        // Read as first submesh and submesh count: {4, 2} covers submeshes 4 and 5, and a count of
        // 0 means the node is not batched.
        StaticBatchInfo batch = {0, 0};
        // Subtracted from the sort distance, so a positive value makes the node count as farther
        // away.
        float sortingFudge = 0.0f;
    };

    void SetUp() override
    {
        m_Camera = MakeCamera();
        m_Scene = TAVIX_NEW(SharedRendererScene, MemoryLabel::TempJobAlloc, MemoryLabel::TempJobAlloc);
    }
    void TearDown() override
    {
        // The frame's resources go first, while the scene and the camera they were made for still
        // exist.
        m_Camera->GetRenderLoopState().ReleaseFrameResources();
        // The slots point at this fixture's data: the queue must not release them.
        m_Scene->visibleRenderers.SetFinalNodeCount(0);
        m_Scene->Release();
        CameraFixture::TearDown();
    }

    // Turns each setup into a node of the visible queue and lists them all, so node index i is
    // setup i. Each call overwrites the nodes and slots of the one before, so a context from an
    // earlier call must not be used afterwards.
    RenderLoopContext& Build(const std::vector<NodeSetup>& setups, bool sortByDepth)
    {
        RenderNodeQueue& queue = m_Scene->visibleRenderers;
        queue.Reserve(setups.size());
        // The outer vector gets its full size at once; the nodes keep raw pointers into the inner
        // vectors, which live as long as the fixture.
        m_Slots.assign(setups.size(), {});
        for (size_t i = 0; i < setups.size(); ++i)
        {
            RendererSnapshot& node = queue.GetNode(static_cast<int32_t>(i));
            // A queue slot can hold values from an earlier Build, so it is reset before the fields
            // are set.
            node = RendererSnapshot();
            node.worldAABB = AABB(setups[i].center, Vector3f(0.5f, 0.5f, 0.5f));
            node.flags = setups[i].flags;
            node.staticBatchInfo = setups[i].batch;
            node.sortingFudge = setups[i].sortingFudge;
            for (int32_t customQueue : setups[i].customQueues)
                m_Slots[i].push_back(RendererSnapshotMaterial{&m_Data, customQueue});
            node.materialCount = static_cast<int32_t>(m_Slots[i].size());
            // Taken after the last push_back, because growth would move the slots and leave the
            // node with a stale pointer.
            node.materials = m_Slots[i].empty() ? nullptr : m_Slots[i].data();
        }
        queue.SetFinalNodeCount(static_cast<int32_t>(setups.size()));
        RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Scene, m_Camera->GetRenderLoopState(), m_PassContext);
        // The view is set by hand before the lists are built, since distances and depths are
        // computed from it during the build.
        context.worldToCamera = m_Camera->GetWorldToCameraMatrix();
        context.cameraPosition = Vector3f(0.0f, 0.0f, 0.0f);
        context.sortByDepth = sortByDepth;
        BuildRenderObjectLists(context);
        return context;
    }

    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    SharedMaterialData m_Data;
    ShaderPassContext m_PassContext;
    std::vector<std::vector<RendererSnapshotMaterial>> m_Slots;
};
} // namespace

TEST_F(RenderLoopContextTest, ListsSplitByQueueSkipShadowOnlyAndMaterialLessRenderers)
{
    const Vector3f ahead(0.0f, 0.0f, 5.0f);
    RenderLoopContext& context = Build({{{2500}, ahead},
                                        {{2501}, ahead},
                                        {{2000}, ahead, kShadowsOnly},
                                        {{}, ahead},
                                        // Beyond the 16-bit field: stays transparent rather than wrapping to 2000.
                                        {{65536 + 2000}, ahead},
                                        {{1000, 1000, 1000}, ahead, 0, {4, 2}}},
                                       false);
    // Node 1 with queue 2501 and node 4 are transparent. Nodes 2 and 3 appear in neither list: one
    // casts shadows only, the other has no material.
    ASSERT_EQ(context.transparent.size(), 2u);
    EXPECT_EQ(context.transparent[0].queue, 2501);
    EXPECT_EQ(context.transparent[1].nodeIndex, 4u);
    EXPECT_EQ(context.transparent[1].queue, INT16_MAX);

    // One entry for node 0, as 2500 is the last opaque queue, and three for node 5, one per
    // material slot.
    ASSERT_EQ(context.opaque.size(), 4u);
    EXPECT_EQ(context.opaque[0].queue, 2500);
    // Statically batched with two batch submeshes: the third slot draws the last one.
    const uint16_t subsets[3] = {4, 5, 5};
    // Node 5's entries follow node 0's, hence the offset of 1. Each keeps its own material slot
    // even where two slots share a submesh.
    for (int slot = 0; slot < 3; ++slot)
    {
        EXPECT_EQ(context.opaque[1 + slot].nodeIndex, 5u);
        EXPECT_EQ(context.opaque[1 + slot].subset, subsets[slot]);
        EXPECT_EQ(context.opaque[1 + slot].materialSlot, slot);
    }
}

TEST_F(RenderLoopContextTest, SortDistancesFollowTheModeAndTheFudge)
{
    // The nodes lie straight ahead of the camera, so distance and depth agree on the order and
    // both modes must pass the same checks.
    for (const bool byDepth : {false, true})
    {
        RenderLoopContext& context =
            Build({{{2000}, Vector3f(0, 0, 2)}, {{2000}, Vector3f(0, 0, 6)}, {{2000}, Vector3f(0, 0, 6), 0, {0, 0}, 5.0f}}, byDepth);
        ASSERT_EQ(context.opaque.size(), 3u);
        EXPECT_LT(context.opaque[1].sortDistance, context.opaque[0].sortDistance) << "farther is smaller, byDepth " << byDepth;
        // Nodes 1 and 2 share a position, so the fudge of 5 is the whole difference between them.
        EXPECT_FLOAT_EQ(context.opaque[2].sortDistance, context.opaque[1].sortDistance - 5.0f);
        EXPECT_FLOAT_EQ(context.opaque[1].cameraDepth, 6.0f) << "positive in front of the camera";
    }
}

TEST_F(RenderLoopContextTest, BuiltinTargetsGoBackToThePoolAfterTheFrame)
{
    // A pool that already exists is used as it is; just one made here is destroyed at the end.
    const bool ownsPool = GetTempRenderTargetPool() == nullptr;
    if (ownsPool)
        CreateTempBufferPool();
    TempBufferPool& pool = *GetTempRenderTargetPool();
    // The lent count is compared with its value at the start, so buffers lent elsewhere do not
    // disturb the check.
    const size_t lentBefore = pool.GetLentCount();
    RenderTexture* depth = pool.GetTempBuffer(16, 16, 2, 0, 0, 1, 0, 1);
    ASSERT_NE(depth, nullptr);
    CameraRenderLoopState& state = m_Camera->GetRenderLoopState();
    state.SetBuiltinTarget(3, depth);
    state.SetBuiltinTarget(CameraRenderLoopState::kBuiltinTargetCount, depth); // outside: stores nothing
    state.SetBuiltinTarget(-1, depth);
    EXPECT_EQ(state.GetBuiltinTarget(3), depth);
    // Reading outside the range gives null, which also shows that the two stores above went
    // nowhere.
    EXPECT_EQ(state.GetBuiltinTarget(CameraRenderLoopState::kBuiltinTargetCount), nullptr);
    EXPECT_EQ(state.GetBuiltinTarget(-1), nullptr);

    // Releasing both clears the slot and hands the buffer back, so the state keeps no pointer to a
    // buffer the pool may lend again.
    state.ReleaseFrameResources();
    EXPECT_EQ(state.GetBuiltinTarget(3), nullptr);
    EXPECT_EQ(pool.GetLentCount(), lentBefore);
    EXPECT_EQ(pool.GetFreeCount(), 1);
    if (ownsPool)
    {
        pool.Cleanup();
        DestroyTempBufferPool();
    }
}

namespace
{
class CameraDeletion : public CameraFixture
{
};
} // namespace

// The deletion thread runs a destroyed camera's destructor: its frame targets went back to the
// temporary pool before, on the main thread, so the worker never reaches the pool the main thread
// recreates.
TEST_F(CameraDeletion, FrameTargetsGoBackToThePoolBeforeTheWorkerFreesTheCamera)
{
    const bool ownsPool = GetTempRenderTargetPool() == nullptr;
    if (ownsPool)
        CreateTempBufferPool();
    // The test needs the worker running, then stops it to wait for it. Its earlier state is
    // remembered so that later tests find it unchanged.
    const bool workerWasRunning = IsBatchDeleteThreadRunning();
    StartBatchDeleteThread();
    TempBufferPool& pool = *GetTempRenderTargetPool();
    const size_t lentBefore = pool.GetLentCount();
    const int freeBefore = pool.GetFreeCount();
    Camera* camera = MakeCamera();
    RenderTexture* depth = pool.GetTempBuffer(16, 16, 2, 0, 0, 1, 0, 1);
    ASSERT_NE(depth, nullptr);
    camera->GetRenderLoopState().SetBuiltinTarget(3, depth);

    DestroyObjectChecked(camera->GetGameObjectPtr(), true);
    // The camera's object is already destroyed, so the fixture's list must not name it any longer.
    m_GameObjects.clear();
    // Checked before the worker is joined, so the return has to happen inside the destroy call on
    // this thread.
    EXPECT_EQ(pool.GetLentCount(), lentBefore) << "handed back as the destroy call returns";
    EXPECT_EQ(pool.GetFreeCount(), freeBefore + 1);

    StopBatchDeleteThread(); // joins the worker: the camera is freed
    if (workerWasRunning)
        StartBatchDeleteThread();
    // The count is the same after the destructor ran, so the buffer was not handed back a second
    // time.
    EXPECT_EQ(pool.GetLentCount(), lentBefore);
    if (ownsPool)
    {
        pool.Cleanup();
        DestroyTempBufferPool();
    }
}

TEST(RenderQueueClamp, KeepsTheQueueInsideTheEntryField)
{
    // The entry stores the queue in 16 signed bits. Too large values stop at 32767 instead of
    // wrapping: 67536 would otherwise become 2000 and turn a transparent object opaque. Negative
    // values become 0.
    const struct
    {
        int32_t in;
        int16_t out;
    } cases[] = {{2500, 2500}, {2501, 2501}, {5000, 5000}, {70000, INT16_MAX}, {65536 + 2000, INT16_MAX}, {-7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampRenderQueue(c.in), c.out) << c.in;
}
