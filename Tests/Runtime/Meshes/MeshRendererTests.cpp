// The mesh filter handing its mesh to the mesh renderer, the renderer's mesh cache and local bounds,
// and its stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Four submeshes: submesh i is one triangle around x = 10 i, spanning 1 in x and y.
Mesh* MakeFourPartMesh()
{
    // The caller owns the result. Submesh i uses vertices 3i to 3i + 2, so the whole mesh spans x
    // = -0.5 to 30.5. The checks are EXPECT because a fatal assertion cannot sit in a function
    // that returns a value.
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
    // Positions and submesh slots must exist before the index loop: SetIndices refuses an index
    // past the vertex count and a submesh number past the submesh count.
    mesh->SetSubMeshCount(4, false);
    for (int i = 0; i < 4; ++i)
    {
        const int32_t indices[3] = {3 * i, 3 * i + 1, 3 * i + 2};
        EXPECT_TRUE(mesh->SetIndices(indices, 3, i, kPrimitiveTriangles, 0));
    }
    return mesh;
}

// Owns what the tests register through Make and Keep. A test that destroys a mesh itself must not
// register it, or TearDown would free it a second time.
class MeshRendererTest : public testing::Test
{
protected:
    // Game objects go first, so renderers and filters are gone before the meshes they refer to.
    // Each registered object should be a root by now: a child left under another entry would be
    // destroyed with its parent before its own turn comes.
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
    // The filter already holds its mesh when the renderer arrives, so the mesh has to be handed
    // over as part of adding the component.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(&object, "MeshRenderer", nullptr));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshID(), mesh->GetInstanceID()) << "OnDidAddComponent";
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);

    // Setting the same mesh keeps the cache; a new one replaces it and clears static batching.
    renderer->SetStaticBatchInfo(0, 1);
    // The batch count of 1 serves as a marker: it survives an assignment that changes nothing, and
    // is reset by a mesh with equal contents but another identity.
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 1);
    Mesh* other = Keep(MakeFourPartMesh());
    filter->SetSharedMesh(other);
    EXPECT_EQ(renderer->GetCachedMesh(), other);
    EXPECT_EQ(renderer->GetStaticBatchInfo().subMeshCount, 0);

    // The filter going takes its mesh back.
    DestroyObjectChecked(filter, false);
    // Both meshes are still alive here, so the cleared id and cache come from the filter's removal
    // and not from a mesh deletion.
    EXPECT_EQ(renderer->GetSharedMeshID(), 0);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

// The refresh keeps where it last found its transform's entry; moving the transform into another
// hierarchy, out again and growing the hierarchy it sits in must each be seen.
TEST_F(MeshRendererTest, TransformInformationFollowsTheTransformThroughHierarchyChanges)
{
    Mesh* mesh = Keep(MakeFourPartMesh());
    GameObject& child = Make({"MeshFilter", "MeshRenderer"});
    child.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    MeshRenderer& renderer = *child.GetComponent<MeshRenderer>();
    Transform& transform = *child.FindTransform();
    Transform& parent = *Make({"Transform"}).FindTransform();
    // One negative axis mirrors the space, which is what the odd-negative-scale bit reports
    // further down.
    parent.SetLocalPositionRotationScale(Vector3f(10.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(-1.0f, 2.0f, 1.0f));

    // Refreshes the renderer, then compares its stored matrix, transform type and world box with
    // values asked afresh from the transform. Hierarchy and index are fetched again on each call,
    // since reparenting can change both.
    const auto expectCurrent = [&](const char* step) {
        renderer.TransformChanged();
        AABB bounds;
        renderer.GetWorldAABB(bounds);
        const Matrix4x4f expected = transform.GetLocalToWorldMatrix();
        const TransformAccess access = transform.GetTransformAccess();
        const RendererData& data = renderer.GetRendererData();
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(data.m_WorldMatrix[i], expected[i]) << step << ", element " << i;
        EXPECT_EQ(data.m_TransformType, TransformHierarchy::ComputeTransformType(*access.hierarchy, access.index)) << step;
        // The mesh's local centre is x = 15, so with the child alone at x = 1 the world centre is
        // 16.
        EXPECT_EQ(bounds.m_Center.x, TransformAABBAffine(data.m_LocalAABB, expected).m_Center.x) << step;
    };
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    expectCurrent("alone");
    transform.SetLocalPosition(Vector3f(4.0f, 5.0f, 6.0f));
    expectCurrent("moved");
    ASSERT_TRUE(transform.SetParent(&parent, 0));
    expectCurrent("under the mirrored parent");
    EXPECT_NE(renderer.GetRendererData().m_TransformType & kTransformOddNegativeScale, 0u);
    // The siblings enlarge the hierarchy while the child's own local values stay as they are, so a
    // location remembered from before the growth would give a wrong matrix in the next comparison.
    for (int i = 0; i < 8; ++i) // freed with the parent's hierarchy
        ASSERT_TRUE(CreateGameObjectWithComponents("Sibling", {"Transform"})->FindTransform()->SetParent(&parent, 0));
    expectCurrent("after the hierarchy grew");
    // Besides testing the way out of a hierarchy, this makes the child a root again, so TearDown
    // can destroy child and parent separately.
    ASSERT_TRUE(transform.SetParent(nullptr, 0));
    expectCurrent("alone again");
    EXPECT_EQ(renderer.GetRendererData().m_TransformType & kTransformOddNegativeScale, 0u);
}

// A count of 0 means no static batch; otherwise the box joins those submeshes of the range that
// exist. {2, 2} takes submeshes 2 and 3: 20 - 0.5 = 19.5 to 30 + 0.5 = 30.5. {3, 4} asks for 3 to
// 6 and is left with 3, and {6, 2} starts past the last one.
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
    // One renderer runs through the cases in turn, so each change of range must also discard the
    // box cached for the previous one.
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
    // The vertex count is still 3, so SetVertices leaves the mesh's box alone; RecalculateBounds
    // widens it to x = 0 to 4 and tells the renderer.
    mesh->RecalculateBounds();
    EXPECT_TRUE(renderer.IsTransformDirty()) << "OnDidModifyMesh";
    renderer.GetLocalAABB(local);
    EXPECT_FLOAT_EQ(local.m_Center.x + local.m_Extent.x, 4.0f);

    // The renderer still refers to the mesh here and has to drop its cached pointer during the
    // deletion, as the pointer would dangle afterwards.
    DestroyAndFreeObject(mesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr) << "OnDidModifyMeshDelete";
    // The buffer draws on the queue's page allocator; being declared after the queue, it is also
    // destroyed before it. Without a mesh the renderer must report that it added no node.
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
    // 0xFE leaves 2 in the two-bit m_CastShadows and 0 in the one-bit m_ReceiveShadows; 0xFF
    // leaves 3 in the two-bit m_MotionVectors. Surplus bits must not spill into neighbouring
    // fields, which is why the renderer type is checked again below.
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

namespace
{
// A mesh renderer without a game object as stored, in either byte order: the renderer fields, then
// the additional-streams mesh. References are instance ids with a zero path id.
std::vector<uint8_t> StoredMeshRenderer(bool reversed)
{
    // The running size: 12 bytes of reference and 6 single bytes make 18, padded to 20; the
    // lightmap indices end at 24, the eight floats at 56, the materials with their count at 84,
    // the batch range at 88, three references at 124, the sorting fields at 130, padded to 132,
    // and the last reference at 144.
    StoredBytes s(reversed);
    s.Add<int32_t>(0).Add<int64_t>(0); // m_GameObject
    // m_Enabled, m_CastShadows, m_ReceiveShadows, m_MotionVectors, m_LightProbeUsage, m_ReflectionProbeUsage
    for (uint8_t value : {1, 2, 0, 1, 1, 2})
        s.Add(value);
    s.AlignTo4();
    s.Add<uint16_t>(4).Add<uint16_t>(0xFFFF);
    for (float value : {2.0f, 3.0f, 0.5f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f})
        s.Add(value);
    s.Add<int32_t>(2);
    for (int32_t material : {7, 8})
        s.Add(material).Add<int64_t>(0);
    s.Add<uint16_t>(1).Add<uint16_t>(1);
    for (int32_t reference : {21, 22, 23}) // batch root, probe anchor, probe volume
        s.Add(reference).Add<int64_t>(0);
    s.AlignTo4();
    s.Add<int32_t>(0).Add<int16_t>(-3).AlignTo4();
    s.Add<int32_t>(99).Add<int64_t>(0); // m_AdditionalVertexStreams
    return s.Bytes();
}

class RecordReferences : public GenerateIDFunctor
{
public:
    // Answers with a shifted id, 7 becoming 1007, so that a reference that took the answer can be
    // told from an untouched one.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({instanceID, metaFlags});
        return instanceID + 1000;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
};
} // namespace

// The stored layout byte for byte, the swapped reader, the type tree's types and meta flags, and the
// order in which the remapper visits the references.
TEST_F(MeshRendererTest, StoredLayoutTypeTreeAndReferenceVisits)
{
    MeshRenderer* native = NewObject<MeshRenderer>();
    ReadWithOptions<StreamReader>(StoredMeshRenderer(false), 0, [&](StreamReader& r) { native->VirtualTransfer(r); });
    EXPECT_EQ(WriteWithOptions(0, [&](StreamWriter& w) { native->VirtualTransfer(w); }), StoredMeshRenderer(false));

    // The same values in reversed byte order. Written out again they must equal the native bytes,
    // so a multi-byte field that missed its swap would show.
    MeshRenderer* swapped = NewObject<MeshRenderer>();
    ReadWithOptions<SwappingStreamReader>(StoredMeshRenderer(true), 0,
                                          [&](SwappingStreamReader& r) { swapped->VirtualTransfer(r); });
    EXPECT_EQ(WriteWithOptions(0, [&](StreamWriter& w) { swapped->VirtualTransfer(w); }), StoredMeshRenderer(false));
    // A round trip alone would also pass if reader and writer shared a mix-up of two fields, so
    // single values are checked through the getters.
    EXPECT_EQ(swapped->GetCastShadows(), 2);
    EXPECT_EQ(swapped->GetReflectionProbeUsage(), 2);
    EXPECT_EQ(swapped->GetLightmapIndex(), 4);
    EXPECT_EQ(swapped->GetRendererData().m_LightmapST.y, 3.0f);
    EXPECT_EQ(swapped->GetMaterial(1).GetInstanceID(), 8);
    EXPECT_EQ(swapped->GetProbeAnchor(), 22);
    EXPECT_EQ(swapped->GetSortingOrder(), -3);
    EXPECT_EQ(swapped->GetAdditionalVertexStreams().GetInstanceID(), 99);

    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, native, 0);
    builder.BeginTransfer("Base", "MeshRenderer", native, kNoTransferMetaFlags);
    native->VirtualTransfer(builder);
    builder.EndTransfer();
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t metaFlags;
    };
    // Fields are looked up by name, so the table can leave some out, such as m_MotionVectors, and
    // says nothing about their order. The alignment flag is masked off before the comparison.
    const Field fields[] = {
        {"m_Enabled", "bool", 1},
        {"m_CastShadows", "UInt8", 0},
        {"m_ReceiveShadows", "UInt8", 256},
        {"m_ReflectionProbeUsage", "UInt8", 0},
        {"m_LightmapIndex", "UInt16", 0x800001},
        {"m_LightmapIndexDynamic", "UInt16", 0x800001},
        {"m_LightmapTilingOffset", "Vector4f", 0xA00001},
        {"m_LightmapTilingOffsetDynamic", "Vector4f", 0xA00001},
        {"m_Materials", "vector", 0},
        {"m_StaticBatchInfo", "StaticBatchInfo", 1},
        {"m_StaticBatchRoot", "PPtr<Transform>", 1},
        {"m_ProbeAnchor", "PPtr<Transform>", 0},
        {"m_LightProbeVolumeOverride", "PPtr<GameObject>", 0},
        {"m_SortingLayerID", "int", 1},
        {"m_SortingOrder", "SInt16", 1},
        {"m_AdditionalVertexStreams", "PPtr<Mesh>", 1},
    };
    for (const Field& field : fields)
    {
        const TypeTreeIterator node = tree.Root().FindChild(field.name);
        ASSERT_FALSE(node.IsNull()) << field.name;
        EXPECT_STREQ(node.Type(), field.type) << field.name;
        EXPECT_EQ(node.GetNode().m_MetaFlags & ~kTransferMetaFlagAlignBytes, field.metaFlags) << field.name;
    }

    // The component's game object (hidden) first. Without write-back the functor is asked but nothing
    // changes; with it every reference takes the answer.
    for (const int writeBack : {0, 1})
    {
        // The pass without write-back has to come first: it leaves the ids as they were, so both
        // passes can expect the same list. Each pass gets a new functor with an empty record.
        RecordReferences functor;
        PPtrRemapper remapper(0, writeBack);
        remapper.SetGenerateIDFunctor(&functor);
        swapped->VirtualTransfer(remapper);
        // Pairs of id and lowest meta flag bit; the other bits are ignored. The order is that of
        // the stored layout, and the null game object reference is visited too, as id 0.
        const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
            {0, 1}, {7, 0}, {8, 0}, {21, 1}, {22, 0}, {23, 0}, {99, 1}};
        ASSERT_EQ(functor.seen.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ(functor.seen[i].first, expected[i].first) << i;
            EXPECT_EQ(functor.seen[i].second & 1u, expected[i].second) << i;
        }
        EXPECT_EQ(swapped->GetAdditionalVertexStreams().GetInstanceID(), writeBack != 0 ? 1099 : 99);
        EXPECT_EQ(swapped->GetMaterial(0).GetInstanceID(), writeBack != 0 ? 1007 : 7);
        EXPECT_EQ(swapped->GetProbeAnchor(), writeBack != 0 ? 1022 : 22);
    }
    DestroyAndFreeObject(native);
    DestroyAndFreeObject(swapped);
}
