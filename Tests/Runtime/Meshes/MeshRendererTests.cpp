// The mesh filter handing its mesh to the mesh renderer, the renderer's mesh cache and local bounds,
// and its stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/AddComponent.h"
#include "Runtime/Player/ObjectDestruction.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

namespace
{
// Four submeshes: submesh i is one triangle around x = 10 i, spanning 1 in x and y.
Mesh* MakeFourPartMesh()
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<Vector3f> positions;
    for (int i = 0; i < 4; ++i)
    {
        const float x = 10.0f * float(i);
        positions.push_back({x - 0.5f, -0.5f, 0.0f});
        positions.push_back({x + 0.5f, -0.5f, 0.0f});
        positions.push_back({x, 0.5f, 0.0f});
    }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
    mesh->SetSubMeshCount(4, false);
    for (int i = 0; i < 4; ++i)
    {
        const int32_t indices[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        EXPECT_TRUE(mesh->SetIndices(indices, 3, i, kPrimitiveTriangles, 0));
    }
    return mesh;
}

class MeshRendererTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* object : m_Objects)
            DestroyGameObjectHierarchy(*object);
        for (Mesh* mesh : m_Meshes)
            DestroyAndFreeObject(mesh);
        Renderer::ProcessPendingSceneUpdates(true);
    }
    GameObject& Make(std::initializer_list<const char*> components)
    {
        m_Objects.push_back(CreateGameObjectWithComponents("Thing", components));
        m_Objects.back()->Activate();
        return *m_Objects.back();
    }
    Mesh* Keep(Mesh* mesh)
    {
        m_Meshes.push_back(mesh);
        return mesh;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
} // namespace

TEST_F(MeshRendererTest, FilterPushesItsMeshIntoTheRendererAddedLater)
{
    Mesh* mesh = Keep(MakeFourPartMesh());
    GameObject& object = Make({"Transform", "MeshFilter"});
    MeshFilter* filter = object.GetComponent<MeshFilter>();
    filter->SetSharedMesh(mesh);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(&object, "MeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID()) << "OnDidAddComponent";
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);

    // Setting the same mesh keeps the cache; a new one replaces it and clears static batching.
    renderer->SetStaticBatchInfo(0, 1);
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 1);
    Mesh* other = Keep(MakeFourPartMesh());
    filter->SetSharedMesh(other);
    EXPECT_EQ(renderer->GetCachedMesh(), other);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 0);

    // The filter going takes its mesh back.
    DestroyObjectChecked(filter, false);
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

TEST_F(MeshRendererTest, LocalBoundsFollowTheStaticBatchRangeWithinTheMesh)
{
    Mesh* mesh = Keep(MakeFourPartMesh());
    MeshRenderer& renderer = *Make({"Transform", "MeshRenderer"}).GetComponent<MeshRenderer>();
    renderer.SetMaterialCount(4);
    renderer.SetSharedMeshID(mesh->GetInstanceID());
    struct Case
    {
        uint16_t first, count;
        float minX, maxX; // 0, 0 for empty bounds
    };
    const Case cases[] = {
        {0, 0, -0.5f, 30.5f}, // the whole mesh
        {1, 1, 9.5f, 10.5f},
        {2, 2, 19.5f, 30.5f},
        {3, 4, 29.5f, 30.5f}, // stored beyond the submeshes: clamped
        {6, 2, 0.0f, 0.0f},   // nothing left
    };
    for (const Case& c : cases)
    {
        renderer.SetStaticBatchInfo(c.first, c.count);
        AABB local;
        renderer.GetLocalAABB(local);
        EXPECT_FLOAT_EQ(local.m_Center.x - local.m_Extent.x, c.minX) << c.first << "+" << c.count;
        EXPECT_FLOAT_EQ(local.m_Center.x + local.m_Extent.x, c.maxX) << c.first << "+" << c.count;
    }
    renderer.SetStaticBatchInfo(2, 2);
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), mesh->GetInstanceID());
    renderer.SetStaticBatchInfo(0, 0);
    EXPECT_EQ(renderer.GetStaticBatchMeshID(), 0);
}

TEST_F(MeshRendererTest, MeshChangesMarkTheRendererAndADeletedMeshDrawsNothing)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    MeshRenderer& renderer = *Make({"Transform", "MeshRenderer"}).GetComponent<MeshRenderer>();
    renderer.SetSharedMeshID(mesh->GetInstanceID());
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_FALSE(renderer.IsBoundsDirty());

    const Vector3f moved[3] = {{0, 0, 0}, {4, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(moved, 3));
    mesh->RecalculateBounds();
    EXPECT_TRUE(renderer.IsTransformDirty()) << "OnDidModifyMesh";
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.m_Center.x + local.m_Extent.x, 4.0f);

    DestroyAndFreeObject(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr) << "OnDidModifyMeshDelete";
    RenderNodeQueue queue(MemoryLabel::Test);
    queue.Reserve(1);
    PagedLinearBuffer buffer;
    buffer.Init(&queue.GetPageAllocator());
    EXPECT_FALSE(renderer.AddAsRenderNode(queue, RenderNodeCullEntry{&renderer, 0.0f, 0, &buffer}));
    renderer.TransformChanged();
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.m_Extent.x, 0.0f);
}

TEST_F(MeshRendererTest, StoredFormKeepsTheRendererSettingsAndMasksTheBitFields)
{
    MeshRenderer& source = *Make({"Transform", "MeshRenderer"}).GetComponent<MeshRenderer>();
    source.SetMaterialCount(2);
    source.SetMaterial(PPtr<Material>(7), 1);
    source.SetCastShadows(3);
    source.SetReceiveShadows(false);
    source.SetLightmapIndex(4);
    source.SetSortingOrder(-3);
    source.SetStaticBatchInfo(1, 1);
    source.SetAdditionalVertexStreams(PPtr<Mesh>(99));
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { source.VirtualTransfer(w); });

    MeshRenderer* copy = NewObject<MeshRenderer>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(copy->GetMaterialCount(), 2);
    EXPECT_EQ(copy->GetMaterial(1).GetInstanceID(), 7);
    EXPECT_EQ(copy->GetCastShadows(), 3);
    EXPECT_FALSE(copy->GetReceiveShadows());
    EXPECT_EQ(copy->GetLightmapIndex(), 4);
    EXPECT_EQ(copy->GetSortingOrder(), -3);
    EXPECT_EQ(copy->GetStaticBatchInfo().firstSubMesh, 1);
    EXPECT_EQ(copy->GetAdditionalVertexStreams().GetInstanceID(), 99);
    EXPECT_EQ(copy->GetRendererType(), kRendererTypeMesh) << "the type bits are not stored";

    DestroyAndFreeObject(copy);

    // Wider values in the enumeration bytes keep only the field's bits: after the game object
    // reference (12 bytes) come m_Enabled, m_CastShadows, m_ReceiveShadows and m_MotionVectors.
    std::vector<uint8_t> wide = bytes;
    wide[13] = 0xFE;
    wide[14] = 0xFE;
    wide[15] = 0xFF;
    copy = NewObject<MeshRenderer>();
    ReadWithOptions<StreamReader>(wide, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(copy->GetCastShadows(), 2);
    EXPECT_FALSE(copy->GetReceiveShadows());
    EXPECT_EQ(copy->GetMotionVectors(), 3);
    EXPECT_EQ(copy->GetRendererType(), kRendererTypeMesh);
    DestroyAndFreeObject(copy);
}
