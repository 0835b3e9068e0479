// The skinned renderer without a device: its stored form, blend-shape weights, the preparation's
// checks, transform type and bounds.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Uses options 0, the same value the StreamReader calls below pass, so both sides agree on the
// layout of the bytes.
std::vector<uint8_t> Write(Object& object)
{
    return WriteWithOptions(0, [&](StreamWriter& w) { object.VirtualTransfer(w); });
}

// Runs the same VirtualTransfer as Write, with a builder in place of the writer, so the tree
// describes the fields in the order in which Write stores them. BeginTransfer and EndTransfer must
// stay paired: they put the fields under one root node.
void BuildTree(Object& object, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &object, 0);
    builder.BeginTransfer("Base", object.GetType()->className, &object, kNoTransferMetaFlags);
    object.VirtualTransfer(builder);
    builder.EndTransfer();
}

// Gives each test a skinned renderer, two bone objects and an empty mesh. Tests call MakeBonedMesh
// first, as it fills the mesh and assigns it to the renderer; UseBones and AddBlendChannels then
// add to that.
class SkinnedMeshRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Object = CreateGameObjectWithComponents("Skinned", {"Transform", "SkinnedMeshRenderer"});
        m_Object->Activate();
        m_Renderer = m_Object->GetComponent<SkinnedMeshRenderer>();
        for (GameObject*& bone : m_Bones)
        {
            bone = CreateGameObjectWithComponents("Bone", {"Transform"});
            bone->Activate();
        }
        m_Mesh = NewObject<Mesh>();
    }
    void TearDown() override
    {
        for (GameObject* object : {m_Object, m_Bones[0], m_Bones[1]})
            DestroyGameObjectHierarchy(*object);
        // The mesh belongs to no game object, so it is freed separately, after the renderer that
        // refers to it is gone.
        DestroyAndFreeObject(m_Mesh);
    }

    // Two vertices, one per bone, on a line along x; identity bind poses.
    void MakeBonedMesh(int bindPoses = 2)
    {
        const Vector3f positions[3] = {{-1, 0, 0}, {1, 0, 0}, {1, 1, 0}};
        ASSERT_TRUE(m_Mesh->SetVertices(positions, 3));
        const int32_t indices[3] = {0, 1, 2};
        ASSERT_TRUE(m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, 0));
        // Weights come first in each entry, then bone indices: vertex 0 follows bone 0 alone,
        // vertices 1 and 2 follow bone 1 alone.
        const BoneWeights4 weights[3] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}};
        ASSERT_TRUE(m_Mesh->SetBoneWeights(weights, 3));
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
        // The array holds two poses, so bindPoses must not exceed 2.
        m_Mesh->SetBindPoses(poses, bindPoses);
        m_Renderer->SetSharedMesh(m_Mesh);
    }
    // The count may be at most 2, the size of m_Bones. A smaller one leaves the renderer with
    // fewer bones than the mesh has bind poses.
    void UseBones(size_t count = 2)
    {
        dynamic_array<PPtr<Transform>> bones(MemoryLabel::Test);
        for (size_t i = 0; i < count; ++i)
            bones.push_back(PPtr<Transform>(m_Bones[i]->FindTransform()));
        m_Renderer->SetBones(bones);
    }
    // Each channel gets one frame at full weight 100 whose shape has no vertices, so weights can
    // be tested without moving anything. Frame indices start at 0, so this fits only a mesh that
    // has no channels yet.
    void AddBlendChannels(int count)
    {
        BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
        for (int c = 0; c < count; ++c)
        {
            shapes.shapes.push_back(MeshBlendShape{0, 0, false, false});
            shapes.fullWeights.push_back(100.0f);
            MeshBlendShapeChannel channel;
            channel.frameIndex = c;
            channel.frameCount = 1;
            shapes.channels.push_back(channel);
        }
        // The channels were added straight to the mesh's data, so the renderer is told to refresh
        // what it keeps about its mesh.
        m_Renderer->UpdateCachedMesh();
    }

    GameObject* m_Object = nullptr;
    GameObject* m_Bones[2] = {};
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Mesh* m_Mesh = nullptr;
};
} // namespace

TEST_F(SkinnedMeshRendererTest, StoredFormKeepsItsFieldsInOrder)
{
    MakeBonedMesh();
    UseBones();
    m_Renderer->SetRootBone(PPtr<Transform>(m_Bones[1]->FindTransform()));
    m_Renderer->SetQuality(4);
    m_Renderer->SetUpdateWhenOffscreen(true);
    m_Renderer->SetSkinnedMotionVectors(false);
    AddBlendChannels(2);
    // Only channel 1 is set, yet two weights are expected in the copy: the array covers every
    // channel of the mesh.
    m_Renderer->SetBlendShapeWeight(1, 30.0f);
    m_Renderer->SetLocalBounds(AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6)));

    SkinnedMeshRenderer* copy = NewObject<SkinnedMeshRenderer>();
    ReadWithOptions<StreamReader>(Write(*m_Renderer), 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(copy->GetQuality(), 4);
    EXPECT_TRUE(copy->GetUpdateWhenOffscreen());
    EXPECT_FALSE(copy->GetSkinnedMotionVectors());
    EXPECT_EQ(copy->GetSharedMesh(), m_Mesh);
    ASSERT_EQ(copy->GetBones().size(), 2u);
    EXPECT_EQ(copy->GetBones()[1].GetInstanceID(), m_Bones[1]->FindTransform()->GetInstanceID());
    EXPECT_EQ(copy->GetRootBone().GetInstanceID(), m_Bones[1]->FindTransform()->GetInstanceID());
    EXPECT_EQ(copy->GetBlendShapeWeights().size(), 2u);
    EXPECT_EQ(copy->GetLocalBounds().m_Extent, Vector3f(4, 5, 6));
    // The copy is attached to no game object, so TearDown would not free it.
    DestroyAndFreeObject(copy);

    TypeTree tree(MemoryLabel::Test);
    BuildTree(*m_Renderer, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // Guards the erase below: with fewer than nine names, end() - 9 would point before the start.
    ASSERT_GE(names.size(), 9u);
    // Fields of the base classes come first and are dropped, so the comparison covers just the
    // last nine, in their stored order.
    names.erase(names.begin(), names.end() - 9);
    EXPECT_EQ(names, (std::vector<std::string>{"m_Quality", "m_UpdateWhenOffscreen", "m_SkinnedMotionVectors", "m_Mesh", "m_Bones",
                                               "m_BlendShapeWeights", "m_RootBone", "m_AABB", "m_DirtyAABB"}));
    EXPECT_EQ(tree.Root().FindChild("m_Bones").GetNode().m_MetaFlags & 1u, 1u);
    EXPECT_EQ(tree.Root().FindChild("m_DirtyAABB").GetNode().m_MetaFlags & 1u, 1u);
    // The bit is clear here, which shows that it is set on chosen fields and not on the whole
    // object.
    EXPECT_EQ(tree.Root().FindChild("m_Mesh").GetNode().m_MetaFlags & 1u, 0u);
    EXPECT_STREQ(tree.Root().FindChild("m_AABB.m_Center").Type(), "Vector3f");
}

// Old data: "m_LodMesh" is read as the mesh, "m_Animation" is read and dropped; a stored quality that
// is not 0, 1, 2 or 4 is clamped as quality levels clamp their blend weights.
TEST_F(SkinnedMeshRendererTest, OldFieldNamesAndOddQualitiesAreRead)
{
    MakeBonedMesh();
    TypeTree tree(MemoryLabel::Test);
    BuildTree(*m_Renderer, tree);
    // Only the name in the tree changes; the bytes still come from the present layout. The
    // converting reader therefore has to find the mesh by its old name.
    tree.SetName(tree.Root().FindChild("m_Mesh"), "m_LodMesh");
    SkinnedMeshRenderer* copy = NewObject<SkinnedMeshRenderer>();
    EXPECT_TRUE(ReadConverted(tree, Write(*m_Renderer), *copy, "SkinnedMeshRenderer"));
    EXPECT_EQ(copy->GetSharedMesh(), m_Mesh);
    DestroyAndFreeObject(copy);

    // The quality's bytes are where a written 1 and a written 2 differ.
    m_Renderer->SetQuality(1);
    const std::vector<uint8_t> one = Write(*m_Renderer);
    m_Renderer->SetQuality(2);
    const std::vector<uint8_t> two = Write(*m_Renderer);
    ASSERT_EQ(one.size(), two.size());
    size_t at = 0;
    // Both writes differ in the quality alone, so the first unequal byte lies inside it. On
    // little-endian data the low byte comes first, which makes this offset the start of the
    // four-byte value patched below.
    while (at < one.size() && one[at] == two[at])
        ++at;
    ASSERT_LT(at, one.size());
    // Pairs of stored and expected quality. Values between or above the levels drop to the next
    // lower one, 3 to 2 and 7 to 4; a negative value becomes 1, while 0 stays 0.
    const std::pair<int32_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 4}, {7, 4}, {-5, 1}};
    for (const auto& [stored, expected] : cases)
    {
        std::vector<uint8_t> bytes = one;
        // Copied bytewise because the offset need not be aligned for an int32_t.
        std::memcpy(bytes.data() + at, &stored, sizeof(stored));
        SkinnedMeshRenderer* read = NewObject<SkinnedMeshRenderer>();
        ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { read->VirtualTransfer(r); });
        EXPECT_EQ(read->GetQuality(), expected) << "stored " << stored;
        DestroyAndFreeObject(read);
    }
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsGrowAndCountTheirActiveChannels)
{
    MakeBonedMesh();
    AddBlendChannels(5);
    EXPECT_EQ(m_Renderer->GetBlendShapeChannelCount(), 5u);
    // The first weight set makes room for all five channels, the others at zero, not just for
    // those up to index 3.
    m_Renderer->SetBlendShapeWeight(3, 10.0f);
    EXPECT_EQ(std::vector<float>(m_Renderer->GetBlendShapeWeights().begin(), m_Renderer->GetBlendShapeWeights().end()),
              (std::vector<float>{0, 0, 0, 10, 0}));
    // The active count is the last non-zero channel's index plus one, not the number of non-zero
    // weights: only channel 3 is set, which gives 4.
    EXPECT_EQ(m_Renderer->GetActiveBlendShapeCount(), 4);
    EXPECT_EQ(m_Renderer->GetBlendShapeWeight(3), 10.0f);
    // Reading past the channels gives 0, whereas writing there is refused with an error, as
    // checked below.
    EXPECT_EQ(m_Renderer->GetBlendShapeWeight(9), 0.0f);

    m_Renderer->SetBlendShapeWeight(0, 0.0f);
    m_Renderer->SetBlendShapeWeight(1, 50.0f);
    // Small enough to count as zero: channel 1 with weight 50 stays the last active one, so the
    // count below is 1 + 1 = 2.
    m_Renderer->SetBlendShapeWeight(2, 0.00005f);
    m_Renderer->SetBlendShapeWeight(3, 0.0f);
    EXPECT_EQ(m_Renderer->GetActiveBlendShapeCount(), 2);

    LogCapture log;
    m_Renderer->SetBlendShapeWeight(5, 1.0f);
    m_Renderer->SetBlendShapeWeight(-1, 1.0f);
    EXPECT_EQ(log.CountContaining("Array index (5) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(log.CountContaining("Array index (-1) is out of bounds (size=5)"), 1u);
    EXPECT_EQ(m_Renderer->GetBlendShapeWeights().size(), 5u);
}

TEST_F(SkinnedMeshRendererTest, PreparationChecksBonesAndInfluences)
{
    MakeBonedMesh();
    UseBones(1);
    EXPECT_EQ(m_Renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer, nullptr), nullptr) << "fewer bones than bind poses";

    UseBones(2);
    // The caller owns a returned record and must pass it to SkinMeshInfo::Free; a failed
    // preparation returns null and leaves nothing to free.
    SkinMeshInfo* info = m_Renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 2);
    EXPECT_EQ(info->vertexCount, 3);
    // Positions only: three floats of four bytes.
    EXPECT_EQ(info->inputStride, 12u);
    EXPECT_EQ(info->output, nullptr);
    SkinMeshInfo::Free(info);

    // A bone index at or past the bind poses.
    const Matrix4x4f pose = Matrix4x4f::identity;
    // Two bones against one bind pose passes the bone count check, but vertices 1 and 2 use bone
    // index 1, which now has no pose. This reaches the second check, the one that logs.
    m_Mesh->SetBindPoses(&pose, 1);
    LogCapture log;
    EXPECT_EQ(m_Renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer, nullptr), nullptr);
    EXPECT_EQ(log.CountContaining("Bone influences do not match bones."), 1u);

    // Without m_Bones the bones do not skin; only blend shapes would apply.
    m_Mesh->SetBindPoses(std::array<Matrix4x4f, 2>{pose, pose}.data(), 2);
    m_Renderer->SetBones(dynamic_array<PPtr<Transform>>(MemoryLabel::Test));
    info = m_Renderer->Prepare(SkinnedMeshRenderer::kPrepareKeepSkinBuffer, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 0);
    EXPECT_EQ(info->matrices, nullptr);
    SkinMeshInfo::Free(info);
}

TEST_F(SkinnedMeshRendererTest, SamplingRecordCarriesMatricesRelativeToTheGivenRoot)
{
    MakeBonedMesh();
    UseBones();
    m_Bones[1]->FindTransform()->SetLocalPositionNotify(Vector3f(0, 3, 0));
    Matrix4x4f root;
    // The given matrix is applied on top of the bone's own: bone 1 at (0, 3, 0) ends at (-10, 3,
    // 0).
    root.SetTranslate(Vector3f(-10, 0, 0));
    SkinMeshInfo* info = m_Renderer->PrepareForSampling(root);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 2);
    EXPECT_EQ(info->influences, m_Renderer->GetInfluenceCount());
    EXPECT_EQ(info->output, nullptr);
    EXPECT_EQ(info->matrices[1].GetPosition(), Vector3f(-10, 3, 0));
    // Room for three vertices of 12 bytes. The record comes without an output, so the caller must
    // supply one before deforming.
    std::vector<uint8_t> out(36);
    info->output = out.data();
    // Keeps the deform from freeing the record, which this test frees itself at the end.
    info->freeAfterJob = false;
    DeformSkinnedMesh(*info);
    Vector3f p;
    // Byte 12 is the start of vertex 1: (1, 0, 0) moved by (-10, 3, 0) gives (-9, 3, 0).
    std::memcpy(&p, out.data() + 12, sizeof(p));
    EXPECT_EQ(p, Vector3f(-9, 3, 0));
    SkinMeshInfo::Free(info);
}

TEST_F(SkinnedMeshRendererTest, TransformTypeAndBoundsFollowTheBones)
{
    MakeBonedMesh();
    UseBones();
    m_Renderer->SetQuality(2);
    m_Renderer->UpdateTransformInfo();
    EXPECT_EQ(m_Renderer->GetRendererData().m_TransformType & 2u, 2u) << "two influences on an unscaled root";
    // Every vertex has a single weight in both cases, so it is the quality setting, not the mesh
    // data, that changes the transform type.
    m_Renderer->SetQuality(1);
    m_Renderer->UpdateTransformInfo();
    EXPECT_EQ(m_Renderer->GetRendererData().m_TransformType, 0u);

    // Bone 0 holds (-1, 0, 0); bone 1 (1, 0, 0) and (1, 1, 0).
    const AABB& local = m_Renderer->GetRendererData().m_LocalAABB;
    // The three points span x -1..1 and y 0..1 with no depth, hence centre (0, 0.5, 0) and extent
    // (1, 0.5, 0).
    EXPECT_EQ(local.m_Center, Vector3f(0, 0.5f, 0));
    EXPECT_EQ(local.m_Extent, Vector3f(1, 0.5f, 0));

    // Stored bounds stay until dirty; with update-when-offscreen the world bounds follow a moved bone.
    m_Bones[1]->FindTransform()->SetLocalPositionNotify(Vector3f(4, 0, 0));
    // Moving a bone does not mark the stored bounds dirty, so this update leaves the local box as
    // it was.
    m_Renderer->UpdateTransformInfo();
    EXPECT_EQ(m_Renderer->GetRendererData().m_LocalAABB.m_Extent, Vector3f(1, 0.5f, 0));
    m_Renderer->SetUpdateWhenOffscreen(true);
    m_Renderer->UpdateTransformInfo();
    const AABB& world = m_Renderer->GetRendererData().m_WorldAABB;
    // Bone 1 carries its points to x = 5 while bone 0's stays at -1: the span -1..5 has centre 2
    // and half-width 3.
    EXPECT_EQ(world.m_Center, Vector3f(2, 0.5f, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(3, 0.5f, 0));
}
