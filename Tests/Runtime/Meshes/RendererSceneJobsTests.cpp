// Moved mesh renderers through the renderer scene on the job system: dirty bounds refreshed in job
// ranges and render nodes whose shared-data references a job takes in one step per object.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace
{
// Enough renderers for several refresh and node jobs.
constexpr int kPairCount = 2 * kDirtyBoundsMinimumRenderersPerJob;

// Fills the scene with parent and child renderers, moves them, and compares what the jobs produced
// with values worked out again on the test's own thread. Make creates one renderer, MakePairs
// builds the whole set and flushes it into the scene, and MoveRoots makes the bounds dirty.
// RecalculateDirtyBounds then has to run before bounds are checked or nodes are built, as both
// need clean transforms. The two meshes and two materials are shared by all renderers, which lets
// the reference counts of a few shared objects show what a whole queue holds.
class RendererSceneJobs : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(JobSystemExists());
        // The scene is global, so it is made only when absent, and the flag tells TearDown whether
        // to destroy it.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        // Flushes updates still pending from before, so that they do not mix with this test's
        // renderers.
        Renderer::ProcessPendingSceneUpdates(true);
        for (int i = 0; i < 2; ++i)
        {
            m_Meshes[i] = NewObject<Mesh>();
            // The meshes have sizes 1 and 2, so their bounds differ and a node that used the wrong
            // mesh would fail the comparison.
            const float size = 1.0f + static_cast<float>(i);
            const Vector3f corners[3] = {{-size, 0, 0}, {size, 0, 0}, {0, size, size}};
            ASSERT_TRUE(m_Meshes[i]->SetVertices(corners, 3));
            m_Meshes[i]->RecalculateBounds();
            m_Meshes[i]->ClearChangeFlags(0xFF); // nothing to upload
            m_Materials[i] = Material::CreateMaterial(nullptr, 0);
            // This suite loads no shader: the data is marked built and current as a shader's build
            // leaves it, so that node jobs may take it.
            SharedMaterialData* data = m_Materials[i]->AcquireSharedMaterialData();
            data->flags = SharedMaterialData::kBuilt;
            // Pairs with the acquire above. The material keeps its own reference, so the data and
            // its new flag remain.
            data->Release();
            ASSERT_NE(m_Materials[i]->FindReadySharedMaterialData(), nullptr);
        }
    }
    void TearDown() override
    {
        // Only parentless objects are listed; destroying a hierarchy takes the children with it.
        for (GameObject* object : m_Roots)
            DestroyGameObjectHierarchy(*object);
        m_Roots.clear();
        // The removals have to reach the scene before the meshes and materials go, and before the
        // scene itself is destroyed.
        Renderer::ProcessPendingSceneUpdates(true);
        for (int i = 0; i < 2; ++i)
        {
            DestroyAndFreeObject(m_Meshes[i]);
            DestroyAndFreeObject(m_Materials[i]);
        }
        if (m_MadeScene)
            DestroyRendererScene();
    }

    // Creates an active renderer with the mesh and material of the given variant. Only objects
    // without a parent go into m_Roots, so that teardown destroys each hierarchy once, while
    // m_Renderers lists both kinds. The renderer enters the scene only when the pending updates
    // are processed.
    MeshRenderer& Make(Transform* parent, int variant)
    {
        GameObject* object = CreateGameObjectWithComponents("R", {"Transform", "MeshRenderer"});
        object->Activate();
        if (parent != nullptr)
            object->FindTransform()->SetParent(parent, Transform::kLocalPositionStays);
        else
            m_Roots.push_back(object);
        MeshRenderer& renderer = *object->GetComponent<MeshRenderer>();
        renderer.SetSharedMeshID(m_Meshes[variant]->GetInstanceID());
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Material>(m_Materials[variant]), 0);
        m_Renderers.push_back(&renderer);
        return renderer;
    }

    // Parents and children share hierarchies; each pair's variant picks its mesh and material.
    void MakePairs()
    {
        for (int i = 0; i < kPairCount; ++i)
        {
            // The parent's variant changes with each pair and the child's with every second pair,
            // so four pairs cover all combinations: 0 and 0, 1 and 0, 0 and 1, 1 and 1.
            MeshRenderer& parent = Make(nullptr, i % 2);
            Make(parent.GetGameObjectPtr()->FindTransform(), (i / 2) % 2);
        }
        Renderer::ProcessPendingSceneUpdates(true);
        for (const MeshRenderer* renderer : m_Renderers)
            ASSERT_TRUE(renderer->IsInScene());
    }

    // Gives each root a place of its own: with offset 5, root 2 goes to (7, -7, 10). Children are
    // only scaled and get their movement from the parent, so their bounds are right only if the
    // whole hierarchy is taken into account.
    void MoveRoots(float offset)
    {
        for (size_t i = 0; i < m_Roots.size(); ++i)
        {
            const float x = static_cast<float>(i) + offset;
            m_Roots[i]->FindTransform()->SetLocalPositionNotify(Vector3f(x, -x, 2.0f * offset));
        }
        for (MeshRenderer* renderer : m_Renderers)
        {
            Transform* transform = renderer->GetGameObjectPtr()->FindTransform();
            if (transform->GetParent() != nullptr)
                transform->SetLocalScaleNotify(Vector3f(1.0f + offset, 2.0f, 1.0f));
        }
    }

    // Each node's bounds against its renderer's transform and mesh, read afresh.
    void ExpectSceneBoundsCurrent()
    {
        RendererScene& scene = *GetRendererScene();
        // A refresh has to empty the list and also clear the flag on each node, which is checked
        // below.
        EXPECT_TRUE(scene.GetDirtyList().empty());
        for (const MeshRenderer* renderer : m_Renderers)
        {
            const int32_t handle = renderer->GetSceneHandle();
            ASSERT_GE(handle, 0);
            EXPECT_EQ(scene.GetNodes()[handle].flags & kSceneNodeDirtyBounds, 0);
            // Taken from the transform and not from the renderer's stored matrix, so a stale
            // stored matrix shows up as a difference.
            const Matrix4x4f world = renderer->GetGameObjectPtr()->FindTransform()->GetLocalToWorldMatrix();
            const AABB expected = TransformAABBAffine(renderer->GetCachedMesh()->GetLocalAABB(), world);
            const AABB& bounds = scene.GetBounds()[handle];
            for (int axis = 0; axis < 3; ++axis)
            {
                ASSERT_NEAR(bounds.m_Center[axis], expected.m_Center[axis], 1e-4f) << "handle " << handle;
                ASSERT_NEAR(bounds.m_Extent[axis], expected.m_Extent[axis], 1e-4f) << "handle " << handle;
            }
        }
    }

    Mesh* m_Meshes[2] = {};
    Material* m_Materials[2] = {};
    std::vector<GameObject*> m_Roots;
    // Parent and child alternate, so pair i sits at 2i and 2i + 1 until a test removes entries.
    std::vector<MeshRenderer*> m_Renderers;
    bool m_MadeScene = false;
};

TEST_F(RendererSceneJobs, DirtyBoundsRefreshedInJobsMatchTheTransformsEachFrame)
{
    MakePairs();
    RendererScene& scene = *GetRendererScene();
    // A statically batched renderer refreshes on the main thread (its root is a reference), beside
    // the job ranges; it draws with the identity transform.
    MeshRenderer& batched = *m_Renderers[3];
    batched.SetStaticBatchInfo(0, 1);
    // Left out because the bounds check uses the transform's own matrix, while this renderer draws
    // with identity. It may still be in the dirty list, so the size below is compared with "at
    // least".
    m_Renderers.erase(m_Renderers.begin() + 3);

    MoveRoots(1.0f);
    ASSERT_GE(scene.GetDirtyList().size(), m_Renderers.size());
    scene.RecalculateDirtyBounds();
    ExpectSceneBoundsCurrent();

    // The next frame changes every input: positions, a child's scale, a mesh, and a node moved by a
    // removal while dirty (queued at its old and its new handle).
    MoveRoots(5.0f);
    // After the erase, entry 10 is the child of pair 5. That child was made with mesh 0, so this
    // is a real change of mesh.
    m_Renderers[10]->SetSharedMeshID(m_Meshes[1]->GetInstanceID());
    // The new box of mesh 0 runs from 0 to 3 in x and from 0 to 4 in z, so its centre moves away
    // from the old one.
    const Vector3f grown[3] = {{0, 0, 0}, {3, 0, 0}, {0, 0, 4}};
    ASSERT_TRUE(m_Meshes[0]->SetVertices(grown, 3));
    m_Meshes[0]->RecalculateBounds();
    for (MeshRenderer* renderer : m_Renderers)
        renderer->BoundsChanged();
    GameObject* removed = m_Roots[0];
    m_Roots.erase(m_Roots.begin());
    std::vector<MeshRenderer*> kept;
    // The filter reads game objects and parents, so it has to run before the hierarchy is
    // destroyed.
    for (MeshRenderer* renderer : m_Renderers)
    {
        if (renderer->GetGameObjectPtr() != removed &&
            renderer->GetGameObjectPtr()->FindTransform()->GetParent() != removed->FindTransform())
            kept.push_back(renderer);
    }
    DestroyGameObjectHierarchy(*removed);
    m_Renderers = kept;
    // The batched renderer's transform moves to x = 7, yet its world matrix must keep 0 there, and
    // its dirty flag must still be cleared.
    batched.GetGameObjectPtr()->FindTransform()->SetLocalPositionNotify(Vector3f(7.0f, 0.0f, 0.0f));
    scene.RecalculateDirtyBounds();
    ExpectSceneBoundsCurrent();
    EXPECT_FALSE(batched.IsTransformDirty());
    EXPECT_FLOAT_EQ(batched.GetRendererData().m_WorldMatrix.Get(0, 3), 0.0f) << "the batch's identity transform";
}

// Per shared object, the references the queue's nodes hold.
std::map<const ThreadSharedObject*, int> CountHeld(const RenderNodeQueue& queue)
{
    std::map<const ThreadSharedObject*, int> held;
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RendererSnapshot& node = queue.GetNodes()[i];
        // A node holds one reference for each material slot, even when several slots or nodes
        // share the same data, so each occurrence is counted.
        for (int32_t m = 0; m < node.materialCount; ++m)
            ++held[node.materials[m].sharedMaterialData];
        if (node.extraData != nullptr)
            ++held[static_cast<const MeshRenderData*>(node.extraData)->sharedData];
    }
    return held;
}

TEST_F(RendererSceneJobs, JobNodesHoldOneReferenceEachOnTheirSharedDataEveryFrame)
{
    MakePairs();
    RendererScene& scene = *GetRendererScene();
    // Builds one frame in the order the nodes need: bounds first, then the culling lists, then the
    // queue. The visible list is made by hand from all renderers, so no culling result affects the
    // node count.
    auto buildFrame = [&](RenderNodeQueue& queue) {
        scene.RecalculateDirtyBounds();
        // What a node job needs, so that every node is a job's.
        for (const MeshRenderer* renderer : m_Renderers)
        {
            ASSERT_FALSE(renderer->IsTransformDirty());
            ASSERT_EQ(renderer->GetCachedMesh()->GetChangeFlags(), 0u);
        }
        SceneCullingParameters parameters;
        scene.FillCullingLists(parameters);
        std::vector<int32_t> visible;
        // Handles count the static nodes first, while the dynamic list counts from its own start.
        // With 4 static nodes, handle 10 becomes 6.
        for (const MeshRenderer* renderer : m_Renderers)
            visible.push_back(renderer->GetSceneHandle() - scene.GetStaticCount());
        IndexList lists[kCullingListCount];
        lists[kCullDynamicScene] = {visible.data(), static_cast<int32_t>(visible.size())};
        BuildRenderNodeQueue(queue, RenderNodeQueueSource{parameters.renderers, lists, nullptr, 0},
                             kRenderNodeQueueCameraFlags);
        ASSERT_EQ(queue.GetNodeCount(), static_cast<int32_t>(m_Renderers.size()));
    };
    // Compares each shared object's count with the baseline plus the references found in the
    // nodes. A lower count would mean that a node uses data without holding it, a higher one that
    // a reference was taken twice.
    auto expectCounts = [&](const RenderNodeQueue& queue, const std::map<const ThreadSharedObject*, int>& baseline) {
        const std::map<const ThreadSharedObject*, int> held = CountHeld(queue);
        EXPECT_EQ(held.size(), 4u) << "two materials and two meshes";
        for (const auto& [object, count] : held)
        {
            ASSERT_EQ(baseline.count(object), 1u);
            EXPECT_EQ(object->GetRefCount(), baseline.at(object) + count);
        }
    };
    // Counted before a queue exists. Peek is used because an acquire would add a reference of its
    // own and shift the baseline.
    std::map<const ThreadSharedObject*, int> baseline;
    for (int i = 0; i < 2; ++i)
    {
        baseline[m_Materials[i]->PeekSharedMaterialData()] = m_Materials[i]->PeekSharedMaterialData()->GetRefCount();
        baseline[&m_Meshes[i]->GetSharedMeshData()] = m_Meshes[i]->GetSharedMeshData().GetRefCount();
    }

    MoveRoots(1.0f);
    {
        // The inner block ends the queue's life before the counts are compared with the baseline
        // again.
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        buildFrame(queue);
        expectCounts(queue, baseline);
    }
    for (const auto& [object, count] : baseline)
        EXPECT_EQ(object->GetRefCount(), count) << "the queue gave every reference back";

    // The next frame: renderers swap material and mesh, and the nodes follow them.
    for (size_t i = 0; i < m_Renderers.size(); i += 3)
    {
        const int other = m_Renderers[i]->GetCachedMesh() == m_Meshes[0] ? 1 : 0;
        m_Renderers[i]->SetSharedMeshID(m_Meshes[other]->GetInstanceID());
        m_Renderers[i]->SetMaterial(PPtr<Material>(m_Materials[1 - other]), 0);
    }
    MoveRoots(2.0f);
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    buildFrame(queue);
    // The baseline still holds, since the swap changes which data the renderers use and not the
    // counts kept outside the queue.
    expectCounts(queue, baseline);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
    {
        const RendererSnapshot& node = queue.GetNodes()[i];
        // The renderer is taken from the node itself, so the check does not depend on the order in
        // which jobs filled the queue.
        const MeshRenderer& renderer = *static_cast<const MeshRenderer*>(node.renderer);
        ASSERT_EQ(node.materialCount, 1);
        const Material* material = renderer.GetMaterial(0);
        EXPECT_EQ(node.materials[0].sharedMaterialData, material->PeekSharedMaterialData());
        EXPECT_EQ(static_cast<const MeshRenderData*>(node.extraData)->sharedData, &renderer.GetCachedMesh()->GetSharedMeshData());
        // Compares the y translation, which MoveRoots makes different for each root, so a matrix
        // taken from another hierarchy would be noticed.
        EXPECT_FLOAT_EQ(node.worldMatrix.Get(1, 3), renderer.GetGameObjectPtr()->FindTransform()->GetLocalToWorldMatrix().Get(1, 3));
    }
}
} // namespace
