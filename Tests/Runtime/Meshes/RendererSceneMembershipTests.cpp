// Renderer components in the global renderer scene: queued additions, immediate removals, lazy
// transform information, visibility events and the per-renderer materials and property sheets.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Every test shares the one global renderer scene, so expected handles and counts are offsets from
// m_BaseCount and not absolute numbers. Objects come from Make, which records them in m_Objects
// for TearDown. A test that destroys an object itself must also take it out of that list, or
// TearDown destroys it a second time.
class RendererSceneMembership : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetRendererScene() == nullptr)
        {
            // A scene that already exists is used as it is. m_MadeScene remembers the difference,
            // so TearDown destroys the scene only if this fixture created it.
            CreateRendererScene();
            m_MadeScene = true;
        }
        // Leftovers of other suites must not be processed into this test's expectations.
        Renderer::ProcessPendingSceneUpdates(true);
        // Counted after the queue is drained, since a leftover renderer that joined later would
        // shift the handles the tests expect.
        m_BaseCount = GetRendererScene()->GetRendererCount();
    }
    void TearDown() override
    {
        // The objects go while the scene still exists, then the queue is drained, and the scene
        // goes last.
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        m_Objects.clear();
        Renderer::ProcessPendingSceneUpdates(true);
        if (m_MadeScene)
            DestroyRendererScene();
    }

    // After Make the renderer is queued but not yet in the scene; one ProcessPendingSceneUpdates
    // pass brings it in. The reference belongs to the game object and dies with it. The default
    // name "R" is the one the refused add expects in its log message.
    MeshRenderer& Make(const char* name = "R")
    {
        GameObject* object = CreateGameObjectWithComponents(name, {"Transform", "MeshRenderer"});
        object->Activate();
        m_Objects.push_back(object);
        return *object->GetComponent<MeshRenderer>();
    }

    RendererScene& Scene() { return *GetRendererScene(); }

    std::vector<GameObject*> m_Objects;
    int32_t m_BaseCount = 0;
    bool m_MadeScene = false;
};

// Collects event kinds in the order they arrive. Record is static to fit the callback signature,
// so the log itself travels as the user pointer and must outlive the attachment. The sending
// object is ignored, so one log cannot tell two senders apart.
struct EventLog
{
    std::vector<int> kinds;
    static void Record(void* user, Object*, int kind) { static_cast<EventLog*>(user)->kinds.push_back(kind); }
};
} // namespace

TEST_F(RendererSceneMembership, QueuedRenderersJoinInReverseOrderAndLeaveAtOnce)
{
    MeshRenderer& a = Make("A");
    MeshRenderer& b = Make("B");
    MeshRenderer& c = Make("C");
    for (MeshRenderer* r : {&a, &b, &c})
    {
        r->SetEnabled(false);
        EXPECT_FALSE(r->IsInScene());
    }
    // Clears what Make and the disabling left queued, so the order of the SetEnabled(true) calls
    // below alone decides the order of joining.
    Renderer::ProcessPendingSceneUpdates(true);
    for (MeshRenderer* r : {&a, &b, &c})
        r->SetEnabled(true);
    for (MeshRenderer* r : {&a, &b, &c})
    {
        EXPECT_TRUE(r->IsPendingSceneUpdate());
        EXPECT_FALSE(r->IsInScene()) << "adding waits for the next pass";
    }

    Renderer::ProcessPendingSceneUpdates(false);
    // The handle is the index into GetNodes(). With a base count of 0, enabling a, b, c gives c
    // handle 0, b handle 1 and a handle 2.
    EXPECT_EQ(c.GetSceneHandle(), m_BaseCount) << "the last one enabled is added first";
    EXPECT_EQ(b.GetSceneHandle(), m_BaseCount + 1);
    EXPECT_EQ(a.GetSceneHandle(), m_BaseCount + 2);
    EXPECT_EQ(Scene().GetNodes()[static_cast<size_t>(a.GetSceneHandle())].renderer, static_cast<BaseRenderer*>(&a));
    EXPECT_FALSE(a.IsPendingSceneUpdate());

    // b sits in the middle at m_BaseCount + 1 and a is last at m_BaseCount + 2. Taking b out moves
    // a into b's slot, so a's handle is read afresh below; the old one would now lie past the end
    // of the array.
    b.SetEnabled(false);
    EXPECT_FALSE(b.IsInScene()) << "removal is immediate";
    EXPECT_EQ(Scene().GetRendererCount(), m_BaseCount + 2);
    EXPECT_EQ(Scene().GetNodes()[static_cast<size_t>(a.GetSceneHandle())].renderer, static_cast<BaseRenderer*>(&a))
        << "the node moved into the hole knows its new handle";

    // Enabled and disabled within one frame: never added, not queued.
    b.SetEnabled(true);
    // Disabling a renderer that is merely queued does not take it off the queue. The entry stays
    // until the next pass, which drops it because the renderer is disabled by then.
    b.SetEnabled(false);
    EXPECT_TRUE(b.IsPendingSceneUpdate()) << "only the scene member is taken out at once";
    Renderer::ProcessPendingSceneUpdates(true);
    EXPECT_FALSE(b.IsInScene());
    EXPECT_FALSE(b.IsPendingSceneUpdate());
}

TEST_F(RendererSceneMembership, AnAddRefusedWhileRenderingWaitsUntilQueuedAgain)
{
    MeshRenderer& r = Make();
    r.SetEnabled(false);
    // Locked before the renderer is enabled, so the queued add meets the lock when the pass runs.
    Scene().SetPreventAddRemoveRenderer(true);
    r.SetEnabled(true);
    {
        LogCapture log;
        // The refused pass still uses up the queue entry. That is why lifting the lock and running
        // another pass does not bring the renderer in.
        Renderer::ProcessPendingSceneUpdates(true);
        EXPECT_EQ(log.CountContaining("Renderer 'R' will not be added.", kLogTypeError), 1u);
    }
    Scene().SetPreventAddRemoveRenderer(false);
    EXPECT_FALSE(r.IsInScene());
    Renderer::ProcessPendingSceneUpdates(true);
    EXPECT_FALSE(r.IsInScene()) << "nothing queued it again";
    // This call queues the renderer again, and the pass after it finds the scene unlocked.
    r.SetRenderable(true);
    Renderer::ProcessPendingSceneUpdates(true);
    EXPECT_TRUE(r.IsInScene());
}

TEST_F(RendererSceneMembership, LeavingTheSceneVisibleFiresTheInvisibleEventTwice)
{
    MeshRenderer& r = Make();
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(r.IsInScene());
    EventLog events;
    // Attached once the renderer is in the scene, so the log starts with BecameVisible.
    GetEventManager().AttachCallback(&r, &EventLog::Record, &events);
    r.BecameVisible();
    EXPECT_TRUE(r.IsVisibleInScene());
    r.SetEnabled(false);
    EXPECT_FALSE(r.IsVisibleInScene());
    // One SetEnabled(false) accounts for both left-scene entries. Comparing the whole vector pins
    // their number and their order after the visible event.
    EXPECT_EQ(events.kinds, (std::vector<int>{kRendererEventBecameVisible, kRendererEventLeftScene, kRendererEventLeftScene}));
    // The renderer lives until TearDown but the log is a local, so a callback left attached would
    // write into a dead stack object.
    GetEventManager().DetachCallback(&r, &EventLog::Record, &events);
}

TEST_F(RendererSceneMembership, DeactivationRemovesAndInactiveObjectsStayOut)
{
    MeshRenderer& r = Make();
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(r.IsInScene());
    GameObject& object = *r.GetGameObjectPtr();
    // Deactivation takes the renderer out at once, as disabling does, and leaves nothing queued
    // behind it.
    object.SetActive(false);
    EXPECT_FALSE(r.IsInScene());
    EXPECT_FALSE(r.IsPendingSceneUpdate());

    // A load while inactive leaves it unqueued.
    r.OnAfterLoad(0);
    EXPECT_FALSE(r.IsPendingSceneUpdate());
    object.SetActive(true);
    Renderer::ProcessPendingSceneUpdates(true);
    EXPECT_TRUE(r.IsInScene());
}

// Freed directly, without deactivation first (as tools and benchmarks tear their worlds down): the
// renderer leaves the scene, so the next cull's render-node jobs never meet its freed memory.
TEST_F(RendererSceneMembership, ARendererFreedWhileInTheSceneLeavesIt)
{
    MeshRenderer& a = Make("A");
    MeshRenderer& b = Make("B");
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(a.IsInScene());
    ASSERT_TRUE(b.IsInScene());
    GameObject* object = a.GetGameObjectPtr();
    // a was made first, so its object is the first entry. It is removed because the test frees
    // that object by hand below.
    m_Objects.erase(m_Objects.begin());
    std::vector<Tavix::Component*> components;
    // The links are cut in both directions before anything is freed: the components forget their
    // game object here, and the object's list is emptied afterwards. Neither side can then reach
    // the other's freed memory, and the usual deactivation never runs.
    for (int i = object->GetComponentCount() - 1; i >= 0; --i)
    {
        components.push_back(object->GetComponentPtrAtIndex(i));
        components.back()->SetGameObjectInternal(nullptr);
    }
    object->GetComponentListInternal().clear();
    // Kept for comparing addresses; it must not be dereferenced once the components are freed.
    const BaseRenderer* freed = &a;
    for (Tavix::Component* component : components)
        DestroyAndFreeObject(component);
    DestroyAndFreeObject(object);

    EXPECT_EQ(Scene().GetRendererCount(), m_BaseCount + 1);
    for (const SceneNode& node : Scene().GetNodes())
        EXPECT_NE(node.renderer, freed);
    // b's handle must still lead back to b after its neighbour's node was taken out.
    ASSERT_TRUE(b.IsInScene());
    EXPECT_EQ(Scene().GetNodes()[static_cast<size_t>(b.GetSceneHandle())].renderer, &b);
}

TEST_F(RendererSceneMembership, TransformChangesMarkTheNodeAndBoundsFollowLazily)
{
    MeshRenderer& r = Make();
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(r.IsInScene());
    EXPECT_FALSE(r.IsTransformDirty());
    // Other renderers may already be on the list, so the test measures growth and not an absolute
    // size.
    const size_t dirtyBefore = Scene().GetDirtyList().size();

    // The notifying setter reaches the renderer, which sets its dirty bit and appends its handle
    // to the list. BoundsChanged below finds the bit already set and appends nothing.
    r.GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(3.0f, -2.0f, 1.0f));
    EXPECT_TRUE(r.IsTransformDirty());
    ASSERT_EQ(Scene().GetDirtyList().size(), dirtyBefore + 1);
    EXPECT_EQ(Scene().GetDirtyList().back(), r.GetSceneHandle());
    r.BoundsChanged();
    EXPECT_EQ(Scene().GetDirtyList().size(), dirtyBefore + 1) << "the dirty bit keeps the list free of repeats";

    AABB world;
    // Asking for the bounds is what recomputes the world matrix and clears the dirty bit. The
    // translation is in column 3, so Get(2, 3) is the z of 1.
    r.GetWorldAABB(world);
    EXPECT_FALSE(r.IsTransformDirty());
    EXPECT_FLOAT_EQ(world.m_Center.x, 3.0f);
    EXPECT_FLOAT_EQ(world.m_Center.y, -2.0f);
    EXPECT_FLOAT_EQ(r.GetRendererData().m_WorldMatrix.Get(2, 3), 1.0f);
}

TEST_F(RendererSceneMembership, StaticallyBatchedWithoutRootUsesTheIdentityTransform)
{
    MeshRenderer& r = Make();
    r.GetGameObjectPtr()->FindTransform()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    r.SetMaterialCount(2);
    r.SetStaticBatchInfo(0, 2);
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(r.GetRenderTransform(), identity);
    EXPECT_STREQ(identity->GetGameObjectPtr()->GetName(), "InternalIdentityTransform");
    AABB world;
    r.GetWorldAABB(world);
    // The object stands at x = 5, yet the matrix has 0 because the identity transform is used in
    // its place.
    EXPECT_FLOAT_EQ(r.GetRendererData().m_WorldMatrix.Get(0, 3), 0.0f);

    r.ClearStaticBatchInfo();
    // Called by hand before the bounds are read again, and the matrix then follows the object's
    // own transform, from 0 to 5.
    r.TransformChanged();
    r.GetWorldAABB(world);
    EXPECT_FLOAT_EQ(r.GetRendererData().m_WorldMatrix.Get(0, 3), 5.0f);
}

TEST_F(RendererSceneMembership, SortingKeyOrdersByLayerThenOrder)
{
    MeshRenderer& r = Make();
    EXPECT_EQ(r.GetSortingKey(), 0x80008000u) << "initial";
    // The low 16 bits hold the order plus 32768, so signed orders compare correctly as unsigned
    // keys: -32768 gives 0x0000, 0 gives 0x8000, 1 gives 0x8001 and 32767 gives 0xFFFF. The upper
    // half stays 0x8000 because the layer never changes here.
    const struct
    {
        int16_t order;
        uint32_t key;
    } cases[] = {{-32768, 0x80000000u}, {0, 0x80008000u}, {1, 0x80008001u}, {32767, 0x8000FFFFu}};
    for (const auto& c : cases)
    {
        r.SetSortingOrder(c.order);
        EXPECT_EQ(r.GetSortingKey(), c.key) << c.order;
    }
}

TEST_F(RendererSceneMembership, MaterialInstanceGrowsTheArrayAndPropertySheetIsCopiedBeforeWrite)
{
    MeshRenderer& r = Make();
    // With no materials, index 0 lies past the end, so the request below has to grow the array to
    // one entry.
    r.SetMaterialCount(0);
    Material* instance = r.GetMaterialInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(r.GetMaterialCount(), 1);
    EXPECT_EQ(r.GetMaterial(0).GetInstanceID(), instance->GetInstanceID());
    EXPECT_EQ(r.GetMaterialInstance(0), instance) << "an instance is its own instance";

    ShaderPropertySheet* own = r.GetPropertyBlockForWrite();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(r.GetPropertyBlockForWrite(), own) << "held alone: written in place";
    own->Retain(); // a render snapshot holds it
    // With the extra reference the sheet has two holders, so asking to write makes a copy and
    // drops the renderer's reference, from 2 to 1. The test's Release then gives up the last one.
    ShaderPropertySheet* copy = r.GetPropertyBlockForWrite();
    EXPECT_NE(copy, own);
    EXPECT_EQ(own->GetRefCount(), 1) << "the renderer let go of the shared one";
    own->Release();
    DestroyAndFreeObject(instance);
}

// The node fill keeps what it last read from the renderer's game object (its transform, its layer):
// a change written after the renderer has drawn must still reach the next node and the scene.
TEST_F(RendererSceneMembership, ChangesAfterADrawReachTheNextNode)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    mesh->ClearChangeFlags(0xFF); // nothing to upload
    // The queue of 2100 tells this material from the default one, which reports -1.
    Material* swapped = Material::CreateMaterial(nullptr, 0);
    swapped->SetCustomRenderQueue(2100);
    constexpr uint32_t kLayer = 7;
    const Vector3f kMoved(4.0f, 5.0f, 6.0f);

    // change runs after the renderer has been drawn once, and check inspects a second node filled
    // afterwards. A case that leaves the scene has no second node, so its check is null and must
    // not be called.
    struct Case
    {
        const char* name;
        std::function<void(MeshRenderer&)> change;
        bool staysInScene;
        std::function<void(const RendererSnapshot&)> check;
    };
    const Case cases[] = {
        {"layer set", [&](MeshRenderer& r) { r.GetGameObjectPtr()->SetLayer(kLayer); }, true,
         [&](const RendererSnapshot& node) { EXPECT_EQ(node.layer, kLayer); }},
        {"material swapped", [&](MeshRenderer& r) { r.SetMaterial(PPtr<Material>(swapped), 0); }, true,
         [&](const RendererSnapshot& node) {
             ASSERT_EQ(node.materialCount, 1);
             EXPECT_EQ(node.materials[0].customRenderQueue, 2100);
         }},
        {"transform replaced, then moved",
         [&](MeshRenderer& r) {
             // Adding a RectTransform replaces the object's Transform, so FindTransform is asked
             // again for the move. A node fill still holding the former transform would miss the
             // new position.
             ASSERT_NE(AddComponentByName(r.GetGameObjectPtr(), "RectTransform", nullptr), nullptr);
             r.GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(kMoved);
         },
         true,
         [&](const RendererSnapshot& node) {
             EXPECT_FLOAT_EQ(node.worldMatrix.Get(0, 3), kMoved.x);
             EXPECT_FLOAT_EQ(node.worldMatrix.Get(2, 3), kMoved.z);
         }},
        {"renderer disabled", [&](MeshRenderer& r) { r.SetEnabled(false); }, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshRenderer& r = Make();
        r.SetSharedMeshID(mesh->GetInstanceID());
        Renderer::ProcessPendingSceneUpdates(true);
        ASSERT_TRUE(r.IsInScene());
        // Fills a single node the way a cull would and hands it to inspect. The queue is local, so
        // the snapshot must not be kept after inspect returns. A failed ASSERT leaves the lambda
        // only, not the test.
        auto fillNode = [&](auto&& inspect) {
            RenderNodeQueue queue(MemoryLabel::Test);
            queue.Reserve(1);
            PagedLinearBuffer buffer;
            // The buffer takes its pages from the queue's allocator, so the queue is declared
            // first and destroyed last.
            buffer.Init(&queue.GetPageAllocator());
            ASSERT_TRUE(MeshRenderer::PrepareRenderNode(queue, RenderNodeCullEntry{&r, 0.0f, 0, &buffer},
                                                        kRenderNodeQueueCameraFlags));
            queue.SetFinalNodeCount(1);
            inspect(queue.GetNode(0));
        };
        // The first fill sets the baseline and makes the renderer read its game object, so
        // whatever it keeps is in place before the change.
        fillNode([](const RendererSnapshot& node) {
            EXPECT_EQ(node.layer, 0u);
            EXPECT_EQ(node.materials[0].customRenderQueue, -1) << "the default material stands in";
        });

        c.change(r);
        Renderer::ProcessPendingSceneUpdates(true);
        ASSERT_EQ(r.IsInScene(), c.staysInScene);
        if (!c.staysInScene)
        {
            for (const SceneNode& node : Scene().GetNodes())
                EXPECT_NE(node.renderer, static_cast<BaseRenderer*>(&r));
            continue;
        }
        // The scene's own node carries a copy of the layer, which has to follow the change as
        // well.
        EXPECT_EQ(Scene().GetNodes()[static_cast<size_t>(r.GetSceneHandle())].layer, static_cast<uint32_t>(r.GetLayer()));
        fillNode(c.check);
    }
    // The renderers go before the mesh and material they refer to. Clearing the list keeps
    // TearDown from destroying the objects again.
    for (GameObject* object : m_Objects)
        DestroyGameObjectHierarchy(*object);
    m_Objects.clear();
    DestroyAndFreeObject(swapped);
    DestroyAndFreeObject(mesh);
}
