/*
 * Fills render nodes from renderers and checks what each node holds and which references it takes.
 * A stub renderer with settable materials and data stands in for real ones, while a fixture
 * supplies the node queue, the paged buffer for per-node arrays and the materials. Nodes take
 * references on property sheets and shared material data, and the queue gives them back when it is
 * destroyed, so many checks compare reference counts before and after. The job variant of the
 * material step runs without a queue, which leaves the release to the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Keeps its material list in a public vector and exposes the protected renderer data, so a test
// can set exactly the fields it expects to find in the node.
class MaterialRenderer : public BaseRenderer
{
public:
    explicit MaterialRenderer(int type = 9) : BaseRenderer(type) {}
    ~MaterialRenderer() override
    {
        // The renderer owns one reference on its property sheet. A test hands over a new sheet
        // without adding a reference, and this release balances it.
        if (m_RendererData.m_CustomProperties != nullptr)
            m_RendererData.m_CustomProperties->Release();
    }
    int GetLayer() const override { return 6; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return materials[static_cast<size_t>(index)]; }
    void UpdateTransformInfo() override
    {
        // The count shows whether a fill refreshed the renderer. The fixed position and box give
        // the node recognisable values that are not defaults.
        ++transformUpdates;
        m_RendererData.m_WorldMatrix.SetTranslate(Vector3f(1, 2, 3));
        m_RendererData.m_WorldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    }
    RendererData& Data() { return m_RendererData; }

    std::vector<PPtr<Material>> materials;
    int transformUpdates = 0;
};

// A frame's node queue with one paged buffer; nodes written are released when it goes.
class SnapshotFixture : public testing::Test
{
protected:
    SnapshotFixture() : m_Queue(MemoryLabel::TempJobAlloc)
    {
        // Space is reserved up front because a fill writes to a node by index through GetNodes().
        // The buffer draws its pages from the queue's allocator, so it is set up from the same
        // queue.
        m_Queue.Reserve(4);
        m_Buffer.Init(&m_Queue.GetPageAllocator());
    }
    // Runs before the fixture's members are destroyed, so the materials go first while the queue
    // may still hold nodes that reference their shared data.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
    }
    RendererSnapshot& Fill(BaseRenderer& renderer, uint32_t index = 0, float lodFade = 0.0f)
    {
        const RenderNodeCullEntry entry{&renderer, lodFade, index, &m_Buffer};
        EXPECT_EQ(renderer.FillRendererSnapshot(m_Queue.GetNodes(), entry), index);
        // The count only grows: filling index 1 raises it to 2, and filling index 0 again leaves
        // it at 2. The queue releases nodes by this count, so a lower value would drop a filled
        // node from the release.
        m_Queue.SetFinalNodeCount(std::max<int32_t>(m_Queue.GetNodeCount(), static_cast<int32_t>(index) + 1));
        return m_Queue.GetNode(static_cast<int32_t>(index));
    }
    Material* MakeMaterial(int32_t queue)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        material->SetCustomRenderQueue(queue);
        m_Objects.push_back(material);
        return material;
    }

    // The buffer is declared after the queue and so is destroyed before it, while the allocator it
    // took its pages from still exists.
    RenderNodeQueue m_Queue;
    PagedLinearBuffer m_Buffer;
    std::vector<Object*> m_Objects;
};
} // namespace

// Follows the sheet's reference count through nested scopes: 1 when the renderer owns it, 2 while
// the node exists, 1 again after the inner queue is destroyed.
TEST_F(SnapshotFixture, FillCopiesTheDataAndHoldsOneReferenceUntilTheQueueGoes)
{
    Material* material = MakeMaterial(2450);
    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    const uint32_t hash = sheet->ComputeHash();
    // Declared outside the scopes so that the counts can still be read once the node that supplied
    // the pointer is gone.
    SharedMaterialData* shared = nullptr;
    SharedMaterialData* fallback = nullptr;
    int32_t sharedRefs = 0;
    {
        MaterialRenderer renderer;
        renderer.materials = {PPtr<Material>(material), PPtr<Material>()};
        renderer.Data().m_CustomProperties = sheet;
        renderer.Data().m_SortingLayer = 0x8003;
        renderer.Data().m_LightmapIndex = 4;
        renderer.Data().m_LightmapST = Vector4f(2, 3, 4, 5);
        renderer.Data().m_StaticBatchInfo = {7, 2};

        {
            // Uses a queue of its own instead of the fixture's, because the test has to see the
            // queue destroyed while the renderer and the material are still alive.
            RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
            queue.Reserve(1);
            PagedLinearBuffer buffer;
            buffer.Init(&queue.GetPageAllocator());
            const RenderNodeCullEntry entry{&renderer, 0.25f, 0, &buffer};
            renderer.FillRendererSnapshot(queue.GetNodes(), entry);
            queue.SetFinalNodeCount(1);
            const RendererSnapshot& node = queue.GetNode(0);

            EXPECT_EQ(renderer.transformUpdates, 1) << "the dirty renderer refreshed first";
            EXPECT_EQ(node.worldMatrix.GetPosition(), Vector3f(1, 2, 3));
            EXPECT_EQ(node.worldAABB.m_Center, Vector3f(1, 2, 3));
            EXPECT_EQ(node.sortingLayer, 0x8003);
            EXPECT_EQ(node.sortingOrder, 0x8000);
            EXPECT_EQ(node.lightmapIndex, 4);
            EXPECT_EQ(node.dynamicLightmapIndex, kNoLightmapIndex);
            EXPECT_EQ(node.lightmapST, Vector4f(2, 3, 4, 5));
            EXPECT_EQ(node.staticBatchInfo.firstSubMesh, 7);
            EXPECT_EQ(node.staticBatchInfo.subMeshCount, 2);
            EXPECT_EQ(node.flags, renderer.GetRendererData().m_Flags);
            EXPECT_EQ(node.layer, 6u);
            EXPECT_FLOAT_EQ(node.lodFade, 0.25f);
            EXPECT_EQ(node.customProperties, sheet);
            EXPECT_EQ(node.customPropertiesHash, hash);
            EXPECT_EQ(sheet->GetRefCount(), 2);
            EXPECT_EQ(node.rendererInstanceID, 0) << "a transient renderer type";
            EXPECT_EQ(node.renderer, &renderer);
            EXPECT_EQ(node.nodeKind, 0u);
            EXPECT_EQ(node.singleDrawCallback, nullptr);
            EXPECT_EQ(node.rendererSpecificCleanup, nullptr);

            ASSERT_EQ(node.materialCount, 2);
            ASSERT_NE(node.materials, nullptr);
            shared = node.materials[0].sharedMaterialData;
            ASSERT_EQ(shared, material->PeekSharedMaterialData());
            EXPECT_EQ(node.materials[0].customRenderQueue, 2450);
            // Taken while the node still holds its reference, so the value expected after the
            // queue goes is exactly one less.
            sharedRefs = shared->GetRefCount();
            EXPECT_GE(sharedRefs, 2) << "the node holds its own reference";
            fallback = node.materials[1].sharedMaterialData;
            // An empty slot is not skipped: it still counts towards the two materials, keeping
            // node slots in step with the renderer's.
            EXPECT_EQ(fallback, Material::GetDefaultMaterial()->PeekSharedMaterialData()) << "an empty slot draws the default";
            EXPECT_EQ(node.materials[1].customRenderQueue, -1);
        }
        EXPECT_EQ(sheet->GetRefCount(), 1) << "the queue released the sheet";
        EXPECT_EQ(shared->GetRefCount(), sharedRefs - 1) << "and the material data";
    }
}

// Covers a renderer without materials, which gets a null array and not an empty allocation, and
// one whose type is low enough to carry an instance ID.
TEST_F(SnapshotFixture, NoMaterialsComponentIdsAndRefilledNodes)
{
    MaterialRenderer none;
    const RendererSnapshot& empty = Fill(none, 0);
    EXPECT_EQ(empty.materialCount, 0);
    EXPECT_EQ(empty.materials, nullptr);

    GameObject* crate = CreateGameObject("Crate", {"MeshRenderer"});
    MeshRenderer* component = crate->GetComponent<MeshRenderer>();
    ASSERT_NE(component, nullptr);
    // Only types up to this limit report an instance ID; the stub's type 9 gives 0 in the test
    // above. The ID check below depends on this.
    ASSERT_LE(component->GetRendererType(), kLastComponentRendererType);
    const RendererSnapshot& node = Fill(*component, 1);
    EXPECT_EQ(node.rendererInstanceID, component->GetInstanceID()) << "a component renderer names itself";
    EXPECT_EQ(node.renderer, static_cast<BaseRenderer*>(component));
    m_Queue.SetFinalNodeCount(1); // the component goes before the queue: its node is not released later
    DestroyObjectChecked(crate, true);
}

// The same renderer is filled twice, first with an anchor ID that resolves to nothing and then
// with a real transform. The two nodes differ only through the anchor.
TEST_F(SnapshotFixture, LightProbeSetUpFallsBackAndNeverLoadsTheAnchor)
{
    MaterialRenderer renderer;
    renderer.SetLightProbeUsage(kLightProbeUsageProxyVolume);
    renderer.SetProbeAnchor(987654); // not registered
    const RendererSnapshot& unloaded = Fill(renderer, 0);
    EXPECT_EQ(unloaded.lightProbeUsage & kLightProbeUsageMask, kLightProbeUsageBlendProbes)
        << "no proxy volume found: blend probes";
    EXPECT_EQ(unloaded.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(unloaded.probeBounds.m_Center, Vector3f(1, 2, 3)) << "the missing anchor is ignored";
    // The lookup happens after the fill, so it would notice an anchor that the fill had brought
    // into memory.
    EXPECT_EQ(FindRegisteredObject(987654), nullptr);

    GameObject* anchor = CreateGameObject("Anchor", {"Transform"});
    Transform* transform = anchor->FindTransform();
    transform->SetLocalPosition(Vector3f(9, 8, 7));
    renderer.SetProbeAnchor(transform->GetInstanceID());
    const RendererSnapshot& anchored = Fill(renderer, 1);
    // The anchor replaces only the centre of the probe bounds; the extent remains the renderer's
    // own (1, 1, 1).
    EXPECT_EQ(anchored.probeBounds.m_Center, Vector3f(9, 8, 7));
    EXPECT_EQ(anchored.probeBounds.m_Extent, Vector3f(1, 1, 1));

    // Works on a copy, so the node in the queue keeps its values. The marks are set to non-default
    // values first, otherwise the reset would have nothing to undo.
    RendererSnapshot marked = anchored;
    marked.flags |= 0xC000;
    marked.lightProbeProxyVolumeIndex = 3;
    RendererSnapshot::ResetLightProbeMarks(marked);
    EXPECT_EQ(marked.flags & 0xC000, 0);
    EXPECT_EQ(marked.lightProbeUsage & kLightProbeUsageMask, 0);
    EXPECT_EQ(marked.lightProbeProxyVolumeIndex, -1);
    EXPECT_EQ(marked.probeAnchorIndices[0], -1);
    DestroyObjectChecked(anchor, true);
}

TEST_F(SnapshotFixture, JobMaterialStepTakesOnlyReadyDataAndReleasesOnFailure)
{
    // This suite loads no shader: mark the data built and current as a shader's build leaves it.
    Material* ready = MakeMaterial(-1);
    // This acquire gives the test its own reference, released on the last line. The baseline count
    // read below already includes it.
    SharedMaterialData* data = ready->AcquireSharedMaterialData();
    data->flags = SharedMaterialData::kBuilt;
    const int32_t refs = data->GetRefCount();
    // The empty slot uses the default material's data, so that must be marked built too or the
    // step would refuse it. The reference is dropped at once because the pointer is only compared
    // later.
    SharedMaterialData* fallback = Material::GetDefaultMaterial()->AcquireSharedMaterialData();
    fallback->flags = SharedMaterialData::kBuilt;
    fallback->Release();

    // Not built yet: the step fails rather than build inside a job.
    Material* unbuilt = MakeMaterial(-1);
    MaterialRenderer waiting;
    waiting.materials = {PPtr<Material>(unbuilt)};
    RendererSnapshot refused{};
    // The data was never marked as built, so the step returns false and the caller has to fill
    // these materials outside the job.
    EXPECT_FALSE(waiting.FillSnapshotMaterialsForJob(refused, m_Buffer));

    MaterialRenderer renderer;
    renderer.materials = {PPtr<Material>(ready), PPtr<Material>()};
    RendererSnapshot node{};
    ASSERT_TRUE(renderer.FillSnapshotMaterialsForJob(node, m_Buffer));
    ASSERT_EQ(node.materialCount, 2);
    EXPECT_EQ(node.materials[0].sharedMaterialData, data);
    EXPECT_EQ(data->GetRefCount(), refs + 1);
    EXPECT_EQ(node.materials[1].sharedMaterialData, fallback);
    EXPECT_EQ(node.materials[1].customRenderQueue, -1);
    // This node belongs to no queue, so nothing else releases what the step acquired. Without
    // these releases the count would not be back at the baseline for the failure check below.
    node.materials[0].sharedMaterialData->Release();
    if (node.materials[1].sharedMaterialData != nullptr)
        node.materials[1].sharedMaterialData->Release();

    // A non-zero id that is not loaded fails the step; what was taken goes back.
    renderer.materials = {PPtr<Material>(ready), PPtr<Material>()};
    // The missing material sits in slot 1 so that slot 0 has already taken its reference when the
    // step fails. The count must go from refs to refs + 1 and back. An ID of zero would have meant
    // the default material instead.
    renderer.materials[1] = PPtr<Material>(int32_t{123456789});
    RendererSnapshot failed{};
    EXPECT_FALSE(renderer.FillSnapshotMaterialsForJob(failed, m_Buffer));
    EXPECT_EQ(data->GetRefCount(), refs) << "the reference taken for slot 0 was released";
    // A null array also keeps later cleanup of this node from releasing slot 0 a second time.
    EXPECT_EQ(failed.materials, nullptr);
    data->Release();
}

TEST_F(SnapshotFixture, RendererTypeCallbacksHearOneRenderer)
{
    // The callback must convert to a plain function pointer, so the lambda cannot capture; it
    // reports through statics instead.
    static BaseRenderer* s_Seen = nullptr;
    static int s_Count = 0;
    RendererTypeCallback callback = [](BaseRenderer* const* renderers, int count, Camera*, const Matrix4x4f* matrix) {
        s_Seen = renderers[0];
        s_Count = count;
        EXPECT_NE(matrix, nullptr);
    };
    // Asking for a type outside the table gives null, whereas 33 below gives a usable list.
    EXPECT_EQ(GetRendererTypeCallbacks(64), nullptr);
    ASSERT_TRUE(GetRendererTypeCallbacks(33)->Register(callback, nullptr, nullptr));
    // The type has to match the one registered above, since callbacks are looked up by renderer
    // type.
    MaterialRenderer renderer(33);
    renderer.InvokeRendererTypeCallbacks();
    // Unregistering comes before the checks, so the list is restored whatever they find.
    GetRendererTypeCallbacks(33)->Unregister(callback, nullptr);
    EXPECT_EQ(s_Seen, &renderer);
    EXPECT_EQ(s_Count, 1);
}
