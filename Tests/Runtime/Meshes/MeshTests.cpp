/*
 * Checks the mesh's run-time behaviour: writing vertices, channels and indices, the errors logged
 * for input it refuses, and what it derives from them, such as bounds, normals, bone data and
 * blended shapes. Most tests work on the fixture's mesh, fill it through the helpers and read the
 * result back through getters or raw channel pointers. Tests that destroy, unload or copy a mesh
 * make a separate one and free it themselves. Refusals are checked by return value and often by
 * counting log messages, which add up for as long as one LogCapture lives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Meshes/ListenerList.h"
#include "Runtime/Meshes/MeshScriptOperations.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"

namespace
{
// Stands in for the graphics upload and records the arguments of the last call, so tests can see
// whether and how an upload was requested.
class UploadCounter : public IMeshGfxUploader
{
public:
    bool UploadMesh(Mesh&, SharedMeshData* data, bool vertices, bool indices, bool dynamic) override
    {
        ++uploads;
        lastVertices = vertices;
        lastIndices = indices;
        lastDynamic = dynamic;
        // Gives up the reference that comes with the call; kept, it would make the data look
        // shared, and later writes would copy it.
        data->Release();
        return true;
    }
    void UnloadMesh(Mesh&) override { ++unloads; }

    int uploads = 0;
    int unloads = 0;
    bool lastVertices = false, lastIndices = false, lastDynamic = false;
};
} // namespace

TEST_F(MeshTest, NewMeshHasOneEmptySubmeshAndBothChangeBits)
{
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 1);
    const SubMesh& s = m_Mesh->GetSubMesh(0);
    // Or-ing the fields gives 0 exactly when each of them is 0.
    EXPECT_EQ(s.firstByte | s.indexCount | s.firstVertex | s.vertexCount | uint32_t(s.topology), 0u);
    EXPECT_EQ(m_Mesh->GetChangeFlags() & 3, 3);
    EXPECT_TRUE(m_Mesh->GetIsReadable());
}

TEST_F(MeshTest, WritesCopyOnlyWhileSomebodyElseHoldsTheData)
{
    SetPositions(3);
    // Takes a second reference, so the next write must go to a new block and leave this one as a
    // snapshot. Its first x stays 0 where the mesh now has 9.
    SharedMeshData* held = m_Mesh->AcquireSharedMeshData();
    const Vector3f moved[3] = {Vector3f(9, 9, 9), Vector3f(8, 8, 8), Vector3f(7, 7, 7)};
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 3));
    EXPECT_NE(&m_Mesh->GetSharedMeshData(), held);
    float first;
    std::memcpy(&first, held->m_VertexData.GetChannelIterator(0, 0).pointer, 4);
    EXPECT_EQ(first, 0.0f) << "the holder's snapshot is unchanged";
    held->Release();

    // With the extra reference gone the mesh is the sole holder, and the block's address must
    // survive the write.
    const SharedMeshData* own = &m_Mesh->GetSharedMeshData();
    ASSERT_TRUE(m_Mesh->SetVertices(moved, 3));
    EXPECT_EQ(&m_Mesh->GetSharedMeshData(), own) << "no other holder: written in place";
}

TEST_F(MeshTest, PrimitiveCountsAddUpPerTopology)
{
    SetPositions(8);
    m_Mesh->SetSubMeshCount(6, false);
    const uint32_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const int32_t topologies[6] = {kPrimitiveTriangles, kPrimitiveTriangleStrip, kPrimitiveQuads,
                                   kPrimitiveLines, kPrimitiveLineStrip, kPrimitivePoints};
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(m_Mesh->SetIndices(indices, topologies[i] == kPrimitiveQuads ? 8 : 6, i, topologies[i], 0));
    // In submesh order: 6 / 3 = 2 triangles, 6 - 2 = 4 in the strip, 8 / 4 = 2 quads counted as 4
    // triangles, 6 / 2 = 3 lines, 6 - 1 = 5 in the line strip and 6 points.
    EXPECT_EQ(m_Mesh->GetPrimitiveCount(), 2u + 4u + 4u + 3u + 5u + 6u);
}

TEST_F(MeshTest, ReplacingAnIndexRangeMovesTheFollowingSubmeshes)
{
    SetPositions(4);
    m_Mesh->SetSubMeshCount(2, false);
    SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    SetTriangles({1, 2, 3}, 1);
    // Indices take 2 bytes, so six of them put submesh 1 at byte 12; after submesh 0 grows to
    // twelve it starts at byte 24. Its indices must move along unchanged, and its vertex range
    // stays 1 to 3.
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, 12u);
    SetTriangles({0, 1, 2, 0, 2, 3, 1, 2, 3, 0, 1, 3}, 0);
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, 24u);
    EXPECT_EQ(Triangles(1), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstVertex, 1u);
    EXPECT_EQ(m_Mesh->GetSubMesh(1).vertexCount, 3u);
}

TEST_F(MeshTest, TrianglesFromStripsAndQuadsAndNotFromLines)
{
    SetPositions(5);
    m_Mesh->SetSubMeshCount(3, false);
    const uint32_t quad[4] = {0, 1, 2, 3};
    const uint32_t strip[5] = {0, 1, 2, 3, 4};
    ASSERT_TRUE(m_Mesh->SetIndices(quad, 4, 0, kPrimitiveQuads, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(strip, 5, 1, kPrimitiveTriangleStrip, 0));
    ASSERT_TRUE(m_Mesh->SetIndices(quad, 4, 2, kPrimitiveLines, 0));
    EXPECT_EQ(Triangles(0), (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    // Each second triangle of a strip swaps its first two indices to keep the winding: 1, 2, 3
    // comes out as 2, 1, 3.
    EXPECT_EQ(Triangles(1), (std::vector<int32_t>{0, 1, 2, 2, 1, 3, 2, 3, 4}));
    LogCapture log;
    EXPECT_TRUE(Triangles(2).empty());
    EXPECT_EQ(log.CountContaining("Failed getting triangles. Submesh topology is lines or points."), 1u);
    EXPECT_TRUE(Triangles(3).empty());
    EXPECT_EQ(log.CountContaining("Failed getting triangles. Submesh index is out of bounds."), 1u);
    // 6 indices from the quad, 9 from the strip and none from the lines. This call logs the line
    // message again, so the counts above have to be taken before it.
    EXPECT_EQ(Triangles().size(), 15u) << "every submesh in order, the line submesh logging";
    dynamic_array<int32_t> indices(MemoryLabel::Test);
    EXPECT_TRUE(m_Mesh->GetIndices(2, indices));
    EXPECT_EQ(indices.size(), 4u);
    EXPECT_FALSE(m_Mesh->GetIndices(7, indices));
}

// Each call breaks one rule: 7 is no multiple of 3, -1 lies outside the 4 vertices, the pointer is
// null though the count is 3, and submesh 5 does not exist. A refused call must leave the index
// buffer empty.
TEST_F(MeshTest, IndexChecksRunInOrder)
{
    SetPositions(4);
    LogCapture log;
    const uint32_t seven[7] = {0, 1, 2, 0, 1, 2, 3};
    EXPECT_FALSE(m_Mesh->SetIndices(seven, 7, 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(log.CountContaining("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."), 1u);
    const int32_t negative[3] = {0, -1, 2};
    EXPECT_FALSE(m_Mesh->SetIndices(negative, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(log.CountContaining("Some indices are referencing out of bounds vertices. IndexCount: 3, VertexCount: 4"), 1u);
    EXPECT_FALSE(m_Mesh->SetIndices(nullptr, 3, 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(log.CountContaining("failed setting triangles. triangles is NULL"), 1u);
    EXPECT_FALSE(m_Mesh->SetIndices(seven, 3, 5, kPrimitiveTriangles, 0));
    EXPECT_EQ(log.CountContaining("Failed setting triangles. Submesh index is out of bounds."), 1u);
    EXPECT_EQ(m_Mesh->GetIndexBuffer().size(), 0u) << "nothing changed";
}

TEST_F(MeshTest, VertexCountLimitsAndTheIndicesThatNeedThem)
{
    LogCapture log;
    SetPositions(Mesh::kMaxVertexCount);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 65535u);
    std::vector<Vector3f> tooMany(65536);
    EXPECT_FALSE(m_Mesh->SetVertices(tooMany.data(), 65536));
    EXPECT_EQ(log.CountContaining("Mesh.vertices is too large. A mesh may not have more than 65000 vertices."), 1u);

    // Shrinking from 65535 to 6 vertices works because no index is set yet. Once index 5 is in use
    // at least 6 vertices are needed, so 4 are refused and the old ones stay.
    SetPositions(6);
    SetTriangles({0, 1, 5});
    std::vector<Vector3f> four(4);
    EXPECT_FALSE(m_Mesh->SetVertices(four.data(), 4));
    EXPECT_EQ(log.CountContaining("Mesh.vertices is too small."), 1u);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 6u);
}

TEST_F(MeshTest, GrowingAColouredMeshFillsWhite)
{
    SetPositions(3);
    const ColorRGBA32 red[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255), ColorRGBA32(255, 0, 0, 255)};
    ASSERT_TRUE(m_Mesh->SetColors32(red, 3));
    // Growing from 3 to 5 keeps the first three colours and has to fill entries 3 and 4, for which
    // nobody supplied a colour.
    SetPositions(5);
    ColorRGBA32 colors[5];
    m_Mesh->ExtractColorArray(colors);
    EXPECT_EQ(colors[2], red[2]);
    EXPECT_EQ(colors[3], ColorRGBA32::white);
    EXPECT_EQ(colors[4], ColorRGBA32::white);
}

TEST_F(MeshTest, BoundsFollowANewVertexCountOnly)
{
    std::vector<int> calls;
    CountingListener listener(1, calls);
    ListenerNode node;
    node.listener = &listener;
    m_Mesh->GetListeners().PushBack(node);

    SetPositions(3); // (0,0,0) .. (2,4,6)
    EXPECT_EQ(m_Mesh->GetLocalAABB(), AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)));
    // 11 is listener 1 reporting a change. The second SetVertices keeps the count at 3 and
    // notifies nobody, so the total reaches 2 only with RecalculateBounds, which spans x = 0 to 10
    // and gives extent 5.
    EXPECT_EQ(calls, std::vector<int>{11});
    const Vector3f far[3] = {Vector3f(10, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    ASSERT_TRUE(m_Mesh->SetVertices(far, 3));
    EXPECT_EQ(m_Mesh->GetLocalAABB().m_Extent.x, 1.0f) << "same count: bounds left to the caller";
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(m_Mesh->GetLocalAABB().m_Extent.x, 5.0f);
    EXPECT_EQ(calls.size(), 2u);
    // The node lives on the stack while the mesh lasts until TearDown, whose deletion notice would
    // otherwise reach a dead node.
    ListenerList::Unlink(node);
}

TEST_F(MeshTest, ChannelWritesCheckCountsAndRemoveOnEmpty)
{
    SetPositions(3);
    LogCapture log;
    const Vector3f normals[2] = {};
    EXPECT_FALSE(m_Mesh->SetNormals(normals, 2));
    EXPECT_EQ(log.CountContaining("Mesh.normals is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."), 1u);
    const Vector3f three[3] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    ASSERT_TRUE(m_Mesh->SetNormals(three, 3));
    EXPECT_TRUE(m_Mesh->HasChannel(int(VertexChannel::Normal)));
    // Null with a count of 0 is a request to remove the channel, not an error.
    ASSERT_TRUE(m_Mesh->SetNormals(nullptr, 0));
    EXPECT_FALSE(m_Mesh->HasChannel(int(VertexChannel::Normal)));

    const float uvs[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(m_Mesh->SetUVs(1, uvs, 3, 3));
    const ChannelInfo uv2 = m_Mesh->GetVertexData().GetChannel(int(VertexChannel::TexCoord1));
    EXPECT_EQ(uv2.format, uint8_t(VertexChannelFormat::Float32));
    EXPECT_EQ(uv2.dimension, 3);
    // Five components per vertex are refused although the count of 3 is right; the next call has a
    // valid dimension but 2 entries for 3 vertices. One logged message shows that only the count
    // error uses this text. UV set 1 appears in it as uv2.
    EXPECT_FALSE(m_Mesh->SetUVs(1, uvs, 5, 3));
    EXPECT_FALSE(m_Mesh->SetUVs(1, uvs, 2, 2));
    EXPECT_EQ(log.CountContaining("Mesh.uv2 is out of bounds."), 1u);
}

TEST_F(MeshTest, FloatColoursReadBackAsBytesWithClamping)
{
    SetPositions(2);
    const ColorRGBAf colors[2] = {ColorRGBAf(1.5f, 0.5f, -1.0f, 1.0f), ColorRGBAf(0.0f, 0.25f, 1.0f, 0.0f)};
    ASSERT_TRUE(m_Mesh->SetColors(colors, 2));
    EXPECT_EQ(m_Mesh->GetVertexData().GetChannel(int(VertexChannel::Color)).format, uint8_t(VertexChannelFormat::Float32));
    ColorRGBA32 bytes[2];
    m_Mesh->ExtractColorArray(bytes);
    // Stored as floats and converted on reading: 1.5 clamps to 255, 0.5 * 255 = 127.5 rounds to
    // 128, -1 clamps to 0, and 0.25 * 255 = 63.75 rounds to 64.
    EXPECT_EQ(bytes[0], ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(bytes[1], ColorRGBA32(0, 64, 255, 0));
}

TEST_F(MeshTest, ReadingAnAbsentChannelGivesZeros)
{
    SetPositions(2);
    dynamic_array<uint8_t> out(MemoryLabel::Test);
    for (int elementType : {0, 1})
    {
        ASSERT_TRUE(MeshScripting::GetArrayFromChannel(*m_Mesh, int(VertexChannel::Color), elementType, 4, out));
        // 2 vertices with 4 components take 32 bytes as floats (element type 0) and 8 as bytes
        // (element type 1).
        EXPECT_EQ(out.size(), elementType == 0 ? 32u : 8u);
        for (uint8_t byte : out)
            EXPECT_EQ(byte, 0);
    }
    // Two components of a three-component channel: z is dropped, so the third float is already the
    // x of vertex 1, whose position is (1, 2, 3).
    ASSERT_TRUE(MeshScripting::GetArrayFromChannel(*m_Mesh, int(VertexChannel::Position), 0, 2, out));
    float xy[4];
    std::memcpy(xy, out.data(), sizeof(xy));
    EXPECT_EQ(xy[2], 1.0f);
    EXPECT_EQ(xy[3], 2.0f);
    EXPECT_FALSE(MeshScripting::GetArrayFromChannel(*m_Mesh, int(VertexChannel::Normal), 0, 5, out));
    EXPECT_FALSE(MeshScripting::HasChannel(*m_Mesh, -1));
}

TEST_F(MeshTest, SetTrianglesOnAllSubmeshesLeavesOne)
{
    SetPositions(3);
    m_Mesh->SetSubMeshCount(3, true);
    const int32_t triangle[3] = {0, 1, 2};
    // Submesh -1 stands for the whole mesh: the three submeshes are replaced by a single one that
    // holds the triangle.
    MeshScripting::SetTriangles(*m_Mesh, -1, triangle, 3, true);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 1);
    EXPECT_EQ(Triangles(0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(m_Mesh->IsCollisionDataChanged());
}

TEST_F(MeshTest, SubmeshCountAppendsAtTheEndAndZeroDropsIndices)
{
    SetPositions(3);
    SetTriangles({0, 1, 2});
    m_Mesh->SetSubMeshCount(3, true);
    // New submeshes start empty behind the existing indices, here after 3 indices of 2 bytes.
    EXPECT_EQ(m_Mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(m_Mesh->GetSubMesh(2).indexCount, 0u);
    LogCapture log;
    MeshScripting::SetSubMeshCount(*m_Mesh, -1);
    EXPECT_EQ(log.CountContaining("subMeshCount can't be set to negative value"), 1u);
    m_Mesh->SetSubMeshCount(0, true);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 0);
    EXPECT_TRUE(m_Mesh->GetIndexBuffer().empty());
}

TEST_F(MeshTest, RecalculatedNormalsAreUnitFaceNormals)
{
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which normalises to (0,
    // 0, 1). Vertex 3 belongs only to a triangle without area, so its normal must come out as zero
    // instead of a division by zero.
    const Vector3f triangle[4] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(5, 5, 5)};
    ASSERT_TRUE(m_Mesh->SetVertices(triangle, 4));
    m_Mesh->SetSubMeshCount(2, false);
    SetTriangles({0, 1, 2}, 0);
    SetTriangles({3, 3, 3}, 1); // degenerate
    m_Mesh->RecalculateNormals();
    dynamic_array<uint8_t> out(MemoryLabel::Test);
    ASSERT_TRUE(MeshScripting::GetArrayFromChannel(*m_Mesh, int(VertexChannel::Normal), 0, 3, out));
    Vector3f normals[4];
    std::memcpy(normals, out.data(), sizeof(normals));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(normals[i], Vector3f(0, 0, 1)) << i;
    EXPECT_EQ(normals[3], Vector3f(0, 0, 0));
}

TEST_F(MeshTest, MarkDynamicUploadsOnce)
{
    UploadCounter uploader;
    // The uploader is global and the replacement lives on this stack, so the previous one must be
    // put back before the test returns.
    IMeshGfxUploader* previous = GetMeshGfxUploader();
    SetMeshGfxUploader(&uploader);
    SetPositions(3);
    m_Mesh->UploadToGfxDevice();
    EXPECT_EQ(uploader.uploads, 1);
    m_Mesh->MarkDynamic();
    m_Mesh->UploadToGfxDevice();
    // Marking an already dynamic mesh changes nothing, so the upload after it sends nothing and
    // the count stays at 2.
    m_Mesh->MarkDynamic();
    m_Mesh->UploadToGfxDevice();
    EXPECT_EQ(uploader.uploads, 2);
    EXPECT_TRUE(uploader.lastDynamic);
    SetMeshGfxUploader(previous);
}

TEST_F(MeshTest, ClearKeepsOrDropsTheLayout)
{
    SetPositions(3);
    const ColorRGBA32 colors[3] = {};
    ASSERT_TRUE(m_Mesh->SetColors32(colors, 3));
    SetTriangles({0, 1, 2});
    m_Mesh->Clear(true);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 0u);
    // Bits 0 and 2, the position and colour channels: the layout is kept although no vertices are
    // left.
    EXPECT_EQ(m_Mesh->GetAvailableChannels(), 0x05u);
    EXPECT_EQ(m_Mesh->GetSubMeshCount(), 1);
    EXPECT_TRUE(m_Mesh->GetIndexBuffer().empty());
    SetPositions(3);
    m_Mesh->Clear(false);
    EXPECT_EQ(m_Mesh->GetAvailableChannels(), 0u);
}

TEST_F(MeshTest, BoneWeightsCachesAndChecks)
{
    SetPositions(2);
    BoneWeights4 weights[2] = {};
    weights[0] = BoneWeights4{{0.5f, 0.3f, 0.2f, 0.0f}, {1, 0, 0, 0}};
    weights[1] = BoneWeights4{{1.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}};
    LogCapture log;
    EXPECT_FALSE(m_Mesh->SetBoneWeights(weights, 1));
    EXPECT_EQ(log.CountContaining("Mesh.boneWeights is out of bounds."), 1u);
    ASSERT_TRUE(m_Mesh->SetBoneWeights(weights, 2));
    uint32_t streamMasks[kVertexStreamCount];
    m_Mesh->GetVertexData().GetStreamMasks(streamMasks);
    // Stream 0 can hold just the channels the mesh has, hence the mask with the available ones.
    EXPECT_EQ(streamMasks[0], 0x83u & m_Mesh->GetAvailableChannels()) << "skinned meshes take the deformable layout";

    const BoneWeights2* two = static_cast<const BoneWeights2*>(m_Mesh->GetBoneWeights(2));
    ASSERT_NE(two, nullptr);
    // The two strongest weights are rescaled to sum to 1: 0.5 / 0.8 = 0.625 and 0.3 / 0.8 = 0.375.
    // With one influence just the index of the strongest bone is left, and a count of 3 has no
    // stored form.
    EXPECT_FLOAT_EQ(two[0].weight[0], 0.625f);
    EXPECT_FLOAT_EQ(two[0].weight[1], 0.375f);
    EXPECT_EQ(static_cast<const int32_t*>(m_Mesh->GetBoneWeights(1))[0], 1);
    EXPECT_EQ(m_Mesh->GetBoneWeights(3), nullptr);

    // Identity poses make bone space equal to mesh space. Vertex 0 at the origin weighs on bones 0
    // and 1, vertex 1 at (1, 2, 3) on bone 0 alone, so only the box of bone 0 reaches (1, 2, 3).
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    m_Mesh->SetBindPoses(poses, 2);
    const dynamic_array<MinMaxAABB>& bounds = m_Mesh->GetCachedBoneBounds();
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[1].max, Vector3f(0, 0, 0)) << "bone 1 holds vertex 0";
    EXPECT_EQ(bounds[0].max, Vector3f(1, 2, 3));

    // The bad index sits in a slot with weight 0 and still counts. The weights are accepted, but
    // the cached boxes are dropped and their rebuild yields none.
    weights[1].boneIndex[2] = -1;
    ASSERT_TRUE(m_Mesh->SetBoneWeights(weights, 2));
    EXPECT_TRUE(m_Mesh->GetCachedBoneBounds().empty());
    EXPECT_EQ(log.CountContaining("Bone influences index is not within the number of bones."), 1u);
}

TEST_F(MeshTest, BlendShapeFramesBlendByWeight)
{
    SetPositions(1); // vertex 0 at the origin
    BlendShapeData& shapes = m_Mesh->GetBlendShapeData();
    BlendShapeVertex up;
    up.vertex = Vector3f(0, 1, 0);
    BlendShapeVertex right;
    right.vertex = Vector3f(1, 0, 0);
    shapes.vertices.push_back(up);
    shapes.vertices.push_back(right);
    // Two frames of one channel, each naming its slice of the vertex list: frame 0 moves up with
    // full weight 50, frame 1 moves right with full weight 100.
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.shapes.push_back(MeshBlendShape{1, 1, false, false});
    shapes.fullWeights.push_back(50.0f);
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 2;
    shapes.channels.push_back(channel);

    auto apply = [&](float weight) {
        // Each call blends into a new copy, so results do not add up and the mesh keeps its own
        // positions.
        VertexData copy(m_Mesh->GetVertexData(), 0xFF);
        m_Mesh->ApplyBlendShapes(&weight, 1, copy);
        Vector3f p;
        std::memcpy(&p, copy.GetChannelIterator(0, 0).pointer, sizeof(p));
        return p;
    };
    // 75 lies halfway between 50 and 100 and mixes both frames by half; 25 is half of the first
    // frame's 50 and blends it with the unmoved shape.
    EXPECT_EQ(apply(75.0f), Vector3f(0.5f, 0.5f, 0));
    EXPECT_EQ(apply(25.0f), Vector3f(0, 0.5f, 0));
    EXPECT_EQ(apply(250.0f), Vector3f(1, 0, 0)) << "past the last frame: the last frame, fully";
    // Four vertex numbers per call, with results stored as soa[component][lane]. Lanes 0 and 2
    // both name vertex 0, so each must receive its offset.
    const uint32_t lanes[4] = {0, 5, 0, 1};
    float soa[3][4] = {};
    const float weight = 75.0f;
    m_Mesh->ApplyBlendShapesToVertices(&weight, 1, lanes, soa, nullptr);
    EXPECT_EQ(soa[0][0], 0.5f);
    EXPECT_EQ(soa[1][2], 0.5f);
    EXPECT_EQ(soa[1][1], 0.0f) << "vertex 5 is moved by no frame";
    shapes.channels[0].frameCount = 1;
    shapes.fullWeights[0] = 100.0f;
    // With a single frame 150 of 100 still gives full strength, not 1.5 times the offset.
    EXPECT_EQ(apply(150.0f), Vector3f(0, 1, 0));
}

TEST_F(MeshTest, UnreadableMeshesDropTheirCpuCopyAfterLoad)
{
    for (bool skinned : {false, true})
    {
        Mesh* mesh = NewObject<Mesh>();
        const Vector3f positions[3] = {};
        ASSERT_TRUE(mesh->SetVertices(positions, 3));
        if (skinned)
        {
            const BoneWeights4 weights[3] = {};
            ASSERT_TRUE(mesh->SetBoneWeights(weights, 3));
        }
        mesh->SetIsReadable(false);
        mesh->OnAfterLoad(0);
        // A skinned mesh keeps its vertex data in memory even when it is not readable; an
        // unskinned one lets go of it.
        EXPECT_EQ(mesh->GetVertexData().GetDataPtr() != nullptr, skinned);
        EXPECT_EQ(mesh->GetVertexCount(), 3u) << "the layout and count stay";
        EXPECT_NE(mesh->GetMeshHandle(), 0u);
        DestroyAndFreeObject(mesh);
    }
}

TEST_F(MeshTest, DestroyingTellsListenersInOrderAndUnlinksThem)
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<int> calls;
    CountingListener a(1, calls), b(2, calls);
    ListenerNode nodeA, nodeB;
    nodeA.listener = &a;
    nodeB.listener = &b;
    mesh->GetListeners().PushBack(nodeA);
    mesh->GetListeners().PushBack(nodeB);
    // A code that is neither a change nor a deletion reaches no callback.
    mesh->GetListeners().Notify(5);
    EXPECT_TRUE(calls.empty());
    DestroyAndFreeObject(mesh);
    EXPECT_EQ(calls, (std::vector<int>{10, 20}));
    EXPECT_EQ(nodeA.next, nullptr);
    EXPECT_EQ(nodeB.previous, nullptr);
}

TEST_F(MeshTest, PrivateCopyIsMadeOncePerOwner)
{
    SetPositions(3);
    m_Mesh->SetName("Rock");
    Mesh* copy = Mesh::GetInstantiatedMesh(m_Mesh, *m_Mesh);
    ASSERT_NE(copy, m_Mesh);
    EXPECT_STREQ(copy->GetName(), "Rock Instance");
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    // A mesh that already is its owner's copy is returned as it is, so repeated requests do not
    // pile up copies.
    EXPECT_EQ(Mesh::GetInstantiatedMesh(copy, *m_Mesh), copy);
    DestroyAndFreeObject(copy);
}

TEST_F(MeshTest, TransformedCopyMovesPointsAndTurnsDirections)
{
    SetPositions(2);
    const Vector3f normals[2] = {Vector3f(0, 1, 0), Vector3f(0, 0, 0)};
    ASSERT_TRUE(m_Mesh->SetNormals(normals, 2));
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 4, 1));
    matrix.SetPosition(Vector3f(10, 0, 0));
    Mesh* target = NewObject<Mesh>();
    target->CopyTransformed(*m_Mesh, matrix);
    Vector3f p, n0, n1;
    std::memcpy(&p, target->GetVertexData().GetChannelIterator(0, 1).pointer, sizeof(p));
    std::memcpy(&n0, target->GetVertexData().GetChannelIterator(1, 0).pointer, sizeof(n0));
    std::memcpy(&n1, target->GetVertexData().GetChannelIterator(1, 1).pointer, sizeof(n1));
    // Vertex 1 is (1, 2, 3): scaled to (2, 8, 3), then moved by 10 in x. The normal ignores the
    // move and is brought back to length 1 after the scale by 4.
    EXPECT_EQ(p, Vector3f(12, 8, 3));
    EXPECT_EQ(n0, Vector3f(0, 1, 0));
    EXPECT_EQ(n1, Vector3f(0, 0, 0)) << "too short to normalise";
    DestroyAndFreeObject(target);
}

// Long index ranges take the marked-vertex walk; the box is the same as the per-index one.
TEST_F(MeshTest, SubmeshBoundsCoverOnlyTheVerticesTheirIndicesName)
{
    SetPositions(100); // (i, 2i, 3i)
    std::vector<int32_t> indices;
    // One round has 78 triangles, 234 indices, which is short of the 256 asserted below; four
    // rounds give 936 while naming the same vertices 10 to 89.
    for (int round = 0; round < 4; ++round)
        for (int i = 10; i + 2 < 90; ++i)
            for (int k : {i, i + 1, i + 2})
                indices.push_back(k);
    ASSERT_GE(indices.size(), 256u);
    ASSERT_TRUE(m_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, AABB::FromMinMax(Vector3f(10, 20, 30), Vector3f(89, 178, 267)));
    // The mesh's own box covers vertices 0 to 99, including those no index names.
    EXPECT_EQ(m_Mesh->GetLocalAABB(), AABB::FromMinMax(Vector3f(0, 0, 0), Vector3f(99, 198, 297)));

    // Every vertex used (the last word of marks partly filled): the box of all vertices.
    indices.clear();
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i + 2 < 100; ++i)
            for (int k : {i, i + 1, i + 2})
                indices.push_back(k);
    ASSERT_TRUE(m_Mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0));
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, m_Mesh->GetLocalAABB());
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(m_Mesh->GetSubMesh(0).localAABB, m_Mesh->GetLocalAABB());
}
