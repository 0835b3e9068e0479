/*
 * Exercises the scene's parallel arrays of nodes, bounds and visibility, and the handles that
 * index them. Adding appends a node and returns its index; removing swaps the last node into the
 * gap and updates the moved renderer's handle. While the scene is held busy, additions are refused
 * and removals are queued until they are applied. Visibility runs per frame: culls report the seen
 * renderers, and the roll at the next frame's start sends the invisible notifications. The last
 * tests use the global scene and its registration with the culling-finished callback list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// A local scene with renderers added in order, each knowing its handle as the renderer components do.
class SceneFixture : public testing::Test
{
protected:
    // Each renderer is allocated on its own, so the returned reference and the pointer held by the
    // scene node stay valid when the vector grows. The handle from AddRenderer must be stored
    // back, since Remove and CullSeeing read it from the renderer.
    TestRenderer& Add(const AABB& bounds = BoxAt(0, 0, 0), int layer = 0)
    {
        m_Renderers.push_back(std::make_unique<TestRenderer>(9, bounds, layer));
        TestRenderer& renderer = *m_Renderers.back();
        renderer.SetSceneHandle(m_Scene.AddRenderer(renderer));
        return renderer;
    }
    void Remove(TestRenderer& renderer)
    {
        // The handle has to be read before it is reset to -1. If the scene is busy, this call only
        // marks and queues the node, but the renderer forgets its handle at once either way.
        m_Scene.RemoveRenderer(renderer.GetSceneHandle());
        renderer.SetSceneHandle(-1);
    }
    // One frame of camera culls seeing the given renderers, then the roll at the next frame's start.
    void CullSeeing(std::vector<TestRenderer*> seen)
    {
        // Handles serve directly as dynamic indices because this scene has no static nodes to
        // offset them. Callers run NotifyInvisibleRenderers themselves to move from one frame to
        // the next.
        std::vector<int32_t> indices;
        for (TestRenderer* renderer : seen)
            indices.push_back(renderer->GetSceneHandle());
        IndexList none;
        IndexList dynamic{indices.data(), static_cast<int32_t>(indices.size())};
        m_Scene.NotifyVisibleRenderers(none, dynamic);
    }
    // Every node's renderer sits at the handle it stores.
    void ExpectHandlesConsistent() const
    {
        // Swapping nodes is what can break this rule: a moved node whose renderer kept its old
        // handle would make a later removal hit the wrong entry.
        for (int32_t handle = 0; handle < m_Scene.GetRendererCount(); ++handle)
            EXPECT_EQ(m_Scene.GetNodes()[handle].renderer->GetSceneHandle(), handle);
    }

    RendererScene m_Scene;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
};
} // namespace

TEST_F(SceneFixture, AddingReadsBoundsLayerAndKeepsThePreviousMatrix)
{
    TestRenderer& first = Add(BoxAt(1, 2, 3), 4);
    first.worldMatrix.SetTranslate(Vector3f(5, 0, 0));
    TestRenderer& second = Add(BoxAt(-1, 0, 0), 7);

    // Handles are positions in the node array, so they start at 0 and grow by one for each
    // addition.
    EXPECT_EQ(first.GetSceneHandle(), 0);
    EXPECT_EQ(second.GetSceneHandle(), 1);
    ASSERT_EQ(m_Scene.GetRendererCount(), 2);
    EXPECT_EQ(m_Scene.GetBounds()[0].m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(m_Scene.GetNodes()[1].layer, 7u);
    EXPECT_EQ(m_Scene.GetNodes()[1].staticIndex, -1);
    EXPECT_EQ(m_Scene.GetVisibility()[1], 0);
    EXPECT_EQ(first.transformUpdates, 1) << "the dirty renderer refreshed its transform before its bounds were read";
    EXPECT_EQ(m_Scene.GetDynamicCount(), 2);
    EXPECT_EQ(m_Scene.GetStaticCount(), 0) << "no occlusion data: everything is dynamic";
}

TEST_F(SceneFixture, AddingWhileBusyIsRefusedWithTheRenderersName)
{
    Add();
    LogCapture log;
    m_Scene.SetPreventAddRemoveRenderer(true);
    // This renderer has no game object, which is why the error names it '<null>'. The mesh
    // renderer below belongs to a game object and is reported as 'Crate'.
    TestRenderer transient;
    EXPECT_EQ(m_Scene.AddRenderer(transient), -1);

    GameObject* crate = CreateGameObjectWithComponents("Crate", {"Transform", "MeshRenderer"});
    MeshRenderer* component = crate->GetComponent<MeshRenderer>();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(m_Scene.AddRenderer(*component), -1);
    m_Scene.SetPreventAddRemoveRenderer(false);
    // The busy state is a count. The first release brings it from 1 to 0, and this second one must
    // log an error and leave 0, because a count of -1 would cancel out the next hold.
    m_Scene.SetPreventAddRemoveRenderer(false);
    EXPECT_EQ(m_Scene.GetBusyCount(), 0) << "an unmatched release is refused";
    EXPECT_EQ(log.CountContaining("released more often than it was held", kLogTypeError), 1u);

    EXPECT_EQ(log.CountContaining("Enabling or adding a Renderer during rendering; this is not allowed. Renderer "
                                  "'<null>' will not be added.",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(log.CountContaining("Renderer 'Crate' will not be added.", kLogTypeError), 1u);
    EXPECT_EQ(m_Scene.GetRendererCount(), 1) << "nothing was appended";
    // All arrays are checked, not only the nodes, because one handle indexes them all and they
    // must keep equal lengths.
    EXPECT_EQ(m_Scene.GetBounds().size(), 1u);
    EXPECT_EQ(m_Scene.GetVisibility().size(), 1u);
    DestroyGameObjectHierarchy(*crate);
}

TEST_F(SceneFixture, RemovalSwapsTheLastNodeInAndRefusesInvalidHandles)
{
    TestRenderer& a = Add(BoxAt(0, 0, 0));
    TestRenderer& b = Add(BoxAt(1, 0, 0));
    TestRenderer& c = Add(BoxAt(2, 0, 0));
    // c sits in the last slot, so nothing has to move. Removing a afterwards leaves a hole at 0,
    // which b fills from slot 1.
    Remove(c);
    EXPECT_EQ(m_Scene.GetRendererCount(), 2) << "the last node only shrinks the arrays";
    Remove(a);
    ASSERT_EQ(m_Scene.GetRendererCount(), 1);
    EXPECT_EQ(b.GetSceneHandle(), 0) << "the last node moved into the hole";
    EXPECT_EQ(m_Scene.GetBounds()[0].m_Center, Vector3f(1, 0, 0)) << "its bounds moved with it";

    LogCapture log;
    EXPECT_EQ(m_Scene.RemoveRenderer(-1), nullptr);
    // One node is left, so 0 is the only valid handle and 1 is the first one out of range.
    EXPECT_EQ(m_Scene.RemoveRenderer(1), nullptr) << "a handle equal to the node count";
    EXPECT_EQ(log.CountContaining("Invalid SceneHandle", kLogTypeError), 2u);
    EXPECT_EQ(m_Scene.GetRendererCount(), 1);
}

TEST_F(SceneFixture, RemovalsWhileBusyWaitAndApplyHighestFirst)
{
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 10; ++i)
        renderers.push_back(&Add(BoxAt(static_cast<float>(i), 0, 0)));
    m_Scene.SetPreventAddRemoveRenderer(true);
    Remove(*renderers[3]);
    Remove(*renderers[7]);
    // The literal 3 is needed because Remove already reset the renderer's own handle to -1. The
    // call still returns the renderer but adds no second queue entry.
    EXPECT_EQ(m_Scene.RemoveRenderer(3), renderers[3]) << "a second removal of a marked handle";
    EXPECT_EQ(m_Scene.GetPendingRemovals().size(), 2u) << "queued once";
    EXPECT_EQ(m_Scene.GetRendererCount(), 10) << "nothing moves while busy";
    SceneCullingParameters parameters;
    EXPECT_FALSE(IsNodeVisibleByLayer(m_Scene.GetNodes()[3], parameters)) << "culling skips a marked node";
    EXPECT_TRUE(IsNodeVisibleByLayer(m_Scene.GetNodes()[4], parameters));
    m_Scene.SetPreventAddRemoveRenderer(false);

    // Releasing the hold does not apply the queue by itself; this call does.
    m_Scene.ApplyPendingRemovals();
    ASSERT_EQ(m_Scene.GetRendererCount(), 8);
    // Traced from ten nodes: removing 7 moves node 9 into slot 7, and removing 3 then moves node 8
    // into slot 3. Going from the highest down keeps the remaining queued handles valid. With 3
    // and 9 queued, removing 3 first would move node 9 into slot 3 and leave handle 9 pointing
    // past the end.
    EXPECT_EQ(m_Scene.GetNodes()[7].renderer, renderers[9]);
    EXPECT_EQ(m_Scene.GetNodes()[3].renderer, renderers[8]);
    EXPECT_TRUE(m_Scene.GetPendingRemovals().empty());
    ExpectHandlesConsistent();
}

TEST_F(SceneFixture, ADirtyNodeMovedByARemovalIsRefreshedUnderItsNewHandle)
{
    TestRenderer& first = Add(BoxAt(0, 0, 0));
    Add(BoxAt(1, 0, 0));
    TestRenderer& last = Add(BoxAt(2, 0, 0));
    last.MoveTo(BoxAt(9, 9, 9));
    // The second call finds the node already marked dirty and must not queue it again.
    m_Scene.SetDirtyAABB(last.GetSceneHandle());
    m_Scene.SetDirtyAABB(last.GetSceneHandle());
    EXPECT_EQ(m_Scene.GetDirtyList().size(), 1u) << "a node is queued once";

    // The dirty entry was made for handle 2, and this removal moves that node to handle 0. The
    // entry has to follow it, or the refresh would use an index past the two remaining nodes and
    // the bounds would stay old.
    Remove(first);
    ASSERT_EQ(last.GetSceneHandle(), 0);
    m_Scene.RecalculateDirtyBounds();
    EXPECT_EQ(m_Scene.GetBounds()[0].m_Center, Vector3f(9, 9, 9));
    EXPECT_EQ(m_Scene.GetNodes()[0].flags & kSceneNodeDirtyBounds, 0);
    EXPECT_TRUE(m_Scene.GetDirtyList().empty());
}

TEST_F(SceneFixture, VisibilityNotificationsFollowTheFrames)
{
    TestRenderer& a = Add();
    TestRenderer& b = Add();

    // Frame N: two cameras see a; one sees b.
    m_Scene.NotifyInvisibleRenderers();
    CullSeeing({&a});
    CullSeeing({&a, &b});
    EXPECT_EQ(a.becameVisible, 1) << "seen by two cameras in one frame: one notification";
    EXPECT_EQ(b.becameVisible, 1);
    EXPECT_TRUE(a.IsVisibleInScene());

    // Frame N+1: only b.
    m_Scene.NotifyInvisibleRenderers();
    // a was seen in the frame that has just ended, so this roll keeps it visible. The notification
    // comes one roll later, after a whole frame in which no cull saw it.
    EXPECT_EQ(a.becameInvisible, 0);
    CullSeeing({&b});
    EXPECT_EQ(b.becameVisible, 1) << "still visible: no new notification";

    // Frame N+2's start: a was seen in N, not in N+1.
    m_Scene.NotifyInvisibleRenderers();
    EXPECT_EQ(a.becameInvisible, 1);
    EXPECT_FALSE(a.IsVisibleInScene());
    EXPECT_EQ(b.becameInvisible, 0);
    CullSeeing({&a});
    EXPECT_EQ(a.becameVisible, 2) << "seen again after a frame away";
}

// A handler that removes renderers while the invisibility pass runs must not move nodes under it:
// every renderer that left view hears about it once, and the removals apply after the pass.
TEST_F(SceneFixture, InvisibilityHandlersThatRemoveRenderersMoveNothingUnderThePass)
{
    std::vector<TestRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
        renderers.push_back(&Add());
    // The handler removes its own renderer in the middle of the pass. Applied at once, the removal
    // would move node 3 into slot 0, which the pass has already visited, and renderer 3 would miss
    // its notification.
    renderers[0]->onBecameInvisible = [&] { Remove(*renderers[0]); };
    renderers[1]->onBecameInvisible = [&] {
        // Catches the error that the refused addition logs.
        LogCapture log;
        TestRenderer late;
        EXPECT_EQ(m_Scene.AddRenderer(late), -1) << "the scene is busy during the notifications";
    };

    // The three rolls have different roles: this one opens the frame, the second ends the frame in
    // which all four were seen, and the third finds them unseen and notifies.
    m_Scene.NotifyInvisibleRenderers();
    CullSeeing({renderers[0], renderers[1], renderers[2], renderers[3]});
    m_Scene.NotifyInvisibleRenderers();
    m_Scene.NotifyInvisibleRenderers();

    for (TestRenderer* renderer : renderers)
        EXPECT_EQ(renderer->becameInvisible, 1);
    // Only renderer 0 was removed, so three of the four nodes remain, and the busy count is back
    // at 0 without any call from the test.
    EXPECT_EQ(m_Scene.GetRendererCount(), 3) << "the removal was applied once the pass ended";
    EXPECT_EQ(m_Scene.GetBusyCount(), 0);
    EXPECT_EQ(renderers[0]->GetSceneHandle(), -1);
    ExpectHandlesConsistent();
}

TEST_F(SceneFixture, PreviousWorldMatricesAreCopiedForEveryNode)
{
    TestRenderer& a = Add();
    a.worldMatrix.SetTranslate(Vector3f(3, 0, 0));
    a.MoveTo(BoxAt(3, 0, 0));
    AABB bounds;
    // Reading the bounds after the move must leave the previous matrix at the origin. Only the
    // explicit copy below brings it up to the current position.
    a.GetWorldAABB(bounds);
    EXPECT_EQ(a.GetRendererData().m_PreviousWorldMatrix.GetPosition(), Vector3f(0, 0, 0));
    m_Scene.CopyPreviousWorldMatrices();
    EXPECT_EQ(a.GetRendererData().m_PreviousWorldMatrix.GetPosition(), Vector3f(3, 0, 0));
}

TEST_F(SceneFixture, IntermediateRenderersAreDeletedFromTheGivenIndex)
{
    int destroyed = 0;
    for (int i = 0; i < 3; ++i)
    {
        // The scene owns intermediate renderers and deletes them, so they are created with new and
        // never freed here. The counter is the test's only way to see the deletions.
        TestRenderer* renderer = new TestRenderer();
        renderer->destroyed = &destroyed;
        m_Scene.AddIntermediateRenderer(renderer, BoxAt(static_cast<float>(i), 0, 0));
    }
    // Index 1 keeps the first renderer and deletes the other two. The member call with 0 then
    // deletes the one that is left.
    ClearIntermediateRenderers(m_Scene, 1);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(m_Scene.GetIntermediateCount(), 1);
    EXPECT_EQ(m_Scene.GetIntermediateBounds().size(), 1u);
    m_Scene.ClearIntermediateRenderers(0);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(m_Scene.GetIntermediateCount(), 0);
}

TEST(RendererSceneLifetime, TheGlobalSceneListensToCullingFinished)
{
    ASSERT_NE(GetRendererScene(), nullptr) << "made by the start-up's init step";
    RendererScene& scene = *GetRendererScene();
    TestRenderer renderer;
    renderer.SetSceneHandle(scene.AddRenderer(renderer));
    // Indices in the dynamic list count from the first dynamic node, so the number of static nodes
    // is subtracted from the handle.
    int32_t index = renderer.GetSceneHandle() - scene.GetStaticCount();
    IndexList none;
    IndexList dynamic{&index, 1};
    EngineCallbackTable::Instance().cullingFinished().Invoke(static_cast<const IndexList*>(&none),
                                                             static_cast<const IndexList*>(&dynamic));
    EXPECT_EQ(renderer.becameVisible, 1);
    // The global scene outlives this local renderer, so the node must go before the renderer
    // leaves scope.
    scene.RemoveRenderer(renderer.GetSceneHandle());
    scene.NotifyInvisibleRenderers();
}

TEST(RendererSceneLifetime, AFullCullingFinishedListRefusesTheSceneWithTheListError)
{
    // Destroying the scene first takes its own registration out of the count, so the final check
    // can expect exactly one more than this starting value.
    DestroyRendererScene();
    FixedCallbackList& list = EngineCallbackTable::Instance().cullingFinished();
    const uint32_t before = list.GetCount();
    struct Filler
    {
        static void Callback(void*, const IndexList*, const IndexList*) {}
    };
    // Only the addresses are used. Each gives a registration its own user pointer, so that the
    // same callback with the same pointer identifies it again in Unregister.
    int slots[FixedCallbackList::kMaxCallback];
    for (uint32_t i = before; i < FixedCallbackList::kMaxCallback; ++i)
        list.Register(nullptr, &Filler::Callback, &slots[i]);
    {
        LogCapture log;
        CreateRendererScene();
        EXPECT_EQ(log.CountContaining("Callback registration failed. Increase kMaxCallback.", kLogTypeError), 1u);
        EXPECT_NE(GetRendererScene(), nullptr) << "the scene exists; it only misses the notifications";
    }
    DestroyRendererScene();
    for (uint32_t i = before; i < FixedCallbackList::kMaxCallback; ++i)
        list.Unregister(&Filler::Callback, &slots[i]);
    // Puts the global scene back for the tests that follow, this time with a free slot for its
    // callback.
    CreateRendererScene();
    EXPECT_EQ(list.GetCount(), before + 1);
}
