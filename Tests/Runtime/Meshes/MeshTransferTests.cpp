/*
 * Writes meshes to bytes through their own transfer code, reads them back into new meshes and
 * compares the two, for the plain, the compressed and the in-memory copy form. StoredMeshTest
 * builds one small mesh whose numbers many tests rely on: 4 vertices, 12 index bytes, submesh 1 at
 * byte 6. Other tests feed in hand-made bytes with a matching type tree, byte-swapped bytes, or
 * bytes damaged on purpose, and check what is loaded and logged. LogCapture objects are created
 * just before the step whose messages are counted. Meshes made with NewObject or ReadNew belong to
 * the test, which destroys them at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Meshes/MeshScriptOperations.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Meshes/MeshTestSupport.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Passed to the writer and the reader alike. With it a mesh at compression level 3 comes back with
// identical vertex bytes, so this form skips the lossy streams.
constexpr TransferOptions kObjectCopy = 0x4000;

// Runs the mesh's own transfer against a writer and returns the bytes it produced. The mesh is
// taken as non-const because the same VirtualTransfer entry point also serves readers, which
// change the object.
std::vector<uint8_t> Write(Mesh& mesh, TransferOptions options = 0)
{
    return WriteWithOptions(options, [&](StreamWriter& writer) { mesh.VirtualTransfer(writer); });
}

// The options must be the ones the bytes were written with. The returned mesh belongs to the
// caller, who has to release it with DestroyAndFreeObject.
Mesh* ReadNew(const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    Mesh* mesh = NewObject<Mesh>();
    ReadWithOptions<StreamReader>(bytes, options, [&](StreamReader& reader) { mesh->VirtualTransfer(reader); });
    return mesh;
}

// Sizes are compared first, so memcmp runs over equally long blocks. A size of zero counts as
// equal without touching the pointers, which may be null when a mesh has no vertex block.
bool SameVertexBytes(const Mesh& a, const Mesh& b)
{
    const VertexData& x = a.GetVertexData();
    const VertexData& y = b.GetVertexData();
    return x.GetDataSize() == y.GetDataSize() && x.GetChannelMask() == y.GetChannelMask() &&
           (x.GetDataSize() == 0 || std::memcmp(x.GetDataPtr(), y.GetDataPtr(), x.GetDataSize()) == 0);
}

// The floats 1 .. 16 in a row somewhere in the bytes.
bool HoldsCountingFloats(const std::vector<uint8_t>& bytes)
{
    float expected[16];
    for (int i = 0; i < 16; ++i)
        expected[i] = float(i + 1);
    // Steps by 4 because stored floats are expected on 4-byte boundaries. Fewer than 64 bytes give
    // no iteration and so false.
    for (size_t at = 0; at + sizeof(expected) <= bytes.size(); at += 4)
    {
        if (std::memcmp(bytes.data() + at, expected, sizeof(expected)) == 0)
            return true;
    }
    return false;
}

// A small mesh with every kind of data: 4 vertices, normals, colours, uv0, two submeshes, weights,
// one bind pose, one blend shape.
class StoredMeshTest : public MeshTest
{
protected:
    // Vertices come first because the later per-vertex calls pass the same count of 4. The submesh
    // count is raised to 2 before submesh 1 gets its triangle.
    void SetUp() override
    {
        MeshTest::SetUp();
        m_Mesh->SetName("Quad");
        // x and y span 1 but z spans only 0.5, so the compression test can check that the error
        // scales with the range of each axis.
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0.5f)};
        ASSERT_TRUE(m_Mesh->SetVertices(positions, 4));
        // The third normal points along negative z and the second is not axis-aligned: the
        // compression test uses them to check the sign of z and the accuracy of an in-between
        // direction.
        const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0.6f, 0.8f), Vector3f(0, 0, -1), Vector3f(1, 0, 0)};
        ASSERT_TRUE(m_Mesh->SetNormals(normals, 4));
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 128), ColorRGBA32(0, 0, 255, 0),
                                       ColorRGBA32(10, 20, 30, 40)};
        ASSERT_TRUE(m_Mesh->SetColors32(colors, 4));
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        ASSERT_TRUE(m_Mesh->SetUVs(0, uvs, 2, 4));
        m_Mesh->SetSubMeshCount(2, false);
        SetTriangles({0, 1, 2}, 0);
        SetTriangles({0, 2, 3}, 1);
        BoneWeights4 weights[4] = {};
        for (int i = 0; i < 4; ++i)
            weights[i] = BoneWeights4{{1.0f, 0, 0, 0}, {0, 0, 0, 0}};
        // Four equal quarters cannot be expressed exactly in steps of 1/31, which makes this
        // vertex show how compressed weights are rounded. The first three vertices use a single
        // full weight.
        weights[3] = BoneWeights4{{0.25f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}};
        ASSERT_TRUE(m_Mesh->SetBoneWeights(weights, 4));
        // Filled by row and column with 1 to 16, so a transposed matrix is noticed: row 1, column
        // 0 holds 1 * 4 + 0 + 1 = 5.
        Matrix4x4f pose;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                pose.Get(row, column) = float(row * 4 + column + 1);
        m_Mesh->SetBindPoses(&pose, 1);
        // One delta that moves vertex 2 by 2 along z. Shape, full weight and channel below each
        // have a single entry referring to it; the damage tests break these links one by one.
        BlendShapeVertex delta;
        delta.vertex = Vector3f(0, 0, 2);
        delta.index = 2;
        m_Mesh->GetBlendShapeData().vertices.push_back(delta);
        m_Mesh->GetBlendShapeData().shapes.push_back(MeshBlendShape{0, 1, false, false});
        m_Mesh->GetBlendShapeData().fullWeights.push_back(100.0f);
        MeshBlendShapeChannel channel;
        channel.name.assign("Smile", MemoryLabel::String);
        channel.frameCount = 1;
        m_Mesh->GetBlendShapeData().channels.push_back(channel);
        // Runs after the positions are set, so the box that the round trip compares belongs to
        // this geometry.
        m_Mesh->RecalculateBounds();
    }
};
} // namespace

TEST_F(StoredMeshTest, UncompressedMeshRoundTripsExactly)
{
    const std::vector<uint8_t> bytes = Write(*m_Mesh);
    EXPECT_TRUE(HoldsCountingFloats(bytes)) << "bind poses are stored row by row";
    Mesh* copy = ReadNew(bytes);
    EXPECT_STREQ(copy->GetName(), "Quad");
    EXPECT_TRUE(SameVertexBytes(*m_Mesh, *copy));
    // Two triangles of three 16-bit indices: 2 * 3 * 2 = 12 bytes. The second submesh therefore
    // starts at byte 3 * 2 = 6.
    EXPECT_EQ(copy->GetIndexBuffer().size(), 12u);
    EXPECT_EQ(copy->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(copy->GetLocalAABB(), m_Mesh->GetLocalAABB());
    ASSERT_EQ(copy->GetBindPoses().size(), 1u);
    // Element 1 in memory is row 1, column 0, which is 5, while the stored bytes run 1, 2, 3 along
    // the row. The transfer has to transpose on the way out and again on the way in.
    EXPECT_EQ(copy->GetBindPoses()[0].GetPtr()[1], 5.0f) << "column-major in memory";
    ASSERT_EQ(copy->GetBoneWeightsArray().size(), 4u);
    EXPECT_EQ(copy->GetBoneWeightsArray()[3].weight[3], 0.25f);
    ASSERT_EQ(copy->GetBlendShapeData().channels.size(), 1u);
    EXPECT_STREQ(copy->GetBlendShapeData().channels[0].name.c_str(), "Smile");
    EXPECT_EQ(copy->GetBlendShapeData().vertices[0].vertex, Vector3f(0, 0, 2));
    EXPECT_EQ(std::memcmp(bytes.data(), Write(*copy).data(), bytes.size()), 0) << "written again: the same bytes";
    DestroyAndFreeObject(copy);
}

TEST_F(StoredMeshTest, CompressedMeshStoresStreamsAndDecompressesNearTheSource)
{
    m_Mesh->SetMeshCompression(2);
    // Gets the uncompressed size for the comparison at the end. The level drops to 0 for this one
    // write and must return to 2, or the next write would not be compressed.
    const std::vector<uint8_t> plain = [&] {
        m_Mesh->SetMeshCompression(0);
        std::vector<uint8_t> b = Write(*m_Mesh);
        m_Mesh->SetMeshCompression(2);
        return b;
    }();
    const std::vector<uint8_t> bytes = Write(*m_Mesh);
    Mesh* copy = ReadNew(bytes);
    EXPECT_EQ(copy->GetMeshCompression(), 2);
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    EXPECT_EQ(copy->GetIndexBuffer().size(), 12u);
    // Unlike positions, indices have to survive compression bit for bit, in the same order;
    // otherwise the per-vertex comparisons below would pair up different vertices.
    EXPECT_EQ(std::memcmp(copy->GetIndexBuffer().data(), m_Mesh->GetIndexBuffer().data(), 12), 0);
    Vector3f a[4], b[4];
    m_Mesh->ExtractVertexArray(a);
    copy->ExtractVertexArray(b);
    for (int i = 0; i < 4; ++i)
    {
        // The tolerance is one step of a range cut into 65535 parts. x spans 1, so a step is
        // 1/65535; z spans 0.5, so it is half of that, plus a little for float rounding.
        EXPECT_NEAR(a[i].x, b[i].x, 1.0f / 65535.0f) << i;
        EXPECT_NEAR(a[i].z, b[i].z, 0.5f / 65535.0f + 1e-6f) << i;
    }
    ColorRGBA32 colors[4];
    copy->ExtractColorArray(colors);
    EXPECT_EQ(colors[0], ColorRGBA32(255, 0, 0, 255));
    // Colours return in their byte format and are not widened to floats by decompression.
    EXPECT_EQ(copy->GetVertexData().GetChannel(int(VertexChannel::Color)).format, uint8_t(VertexChannelFormat::UNorm8));
    dynamic_array<uint8_t> normals(MemoryLabel::Test);
    // Asks for three components in format 0, which gives 4 * 3 floats in a row, so the bytes can
    // be copied straight into four Vector3f.
    ASSERT_TRUE(MeshScripting::GetArrayFromChannel(*copy, int(VertexChannel::Normal), 0, 3, normals));
    Vector3f n[4];
    std::memcpy(n, normals.data(), sizeof(n));
    EXPECT_NEAR(n[1].z, 0.8f, 0.02f);
    EXPECT_LT(n[2].z, 0.0f) << "the sign of z is kept";
    // 0.25 * 31 = 7.75 is cut to 7 for the first weights. The last takes what is left, 31 - 3 * 7
    // = 10, so the four still add up to exactly 1.
    const BoneWeights4& w = copy->GetBoneWeightsArray()[3];
    EXPECT_FLOAT_EQ(w.weight[0], 7.0f / 31.0f);
    EXPECT_FLOAT_EQ(w.weight[3], 10.0f / 31.0f);
    EXPECT_LT(bytes.size(), plain.size());
    DestroyAndFreeObject(copy);
}

// Level 3 would lose precision in a stored file. An object copy must not change its source's data,
// yet the copy still has to report level 3 for later writes.
TEST_F(StoredMeshTest, InMemoryCopiesOfCompressedMeshesAreExact)
{
    m_Mesh->SetMeshCompression(3);
    const std::vector<uint8_t> bytes = Write(*m_Mesh, kObjectCopy);
    Mesh* copy = ReadNew(bytes, kObjectCopy);
    EXPECT_TRUE(SameVertexBytes(*m_Mesh, *copy));
    EXPECT_EQ(copy->GetMeshCompression(), 3);
    DestroyAndFreeObject(copy);
}

TEST_F(StoredMeshTest, ACompressionLevelTheStoredFormDoesNotKnowIsClampedAndTheMeshLoadsBack)
{
    // 4 is the first level above the highest accepted one, and 255 is the largest value the
    // uint8_t parameter can carry.
    for (const int level : {4, 255})
    {
        SCOPED_TRACE(level);
        // Created anew in each pass and before the setter, so the expected count of 1 covers this
        // level's message alone.
        LogCapture log;
        m_Mesh->SetMeshCompression(static_cast<uint8_t>(level));
        EXPECT_EQ(m_Mesh->GetMeshCompression(), 3);
        // The message names the level that was asked for, not the 3 it was clamped to.
        EXPECT_EQ(log.CountContaining("compression level " + std::to_string(level) + " is unknown", kLogTypeError), 1u);
        Mesh* copy = ReadNew(Write(*m_Mesh));
        EXPECT_EQ(copy->GetMeshCompression(), 3);
        EXPECT_EQ(copy->GetVertexCount(), 4u);
        Vector3f a[4], b[4];
        m_Mesh->ExtractVertexArray(a);
        copy->ExtractVertexArray(b);
        // Level 3 is allowed a far coarser step than level 2: 1/255 of the x range of 1 instead of
        // 1/65535.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i].x, b[i].x, 1.0f / 255.0f) << i;
        DestroyAndFreeObject(copy);
    }
}

// Reads through the type tree, matching stored fields to the mesh by description instead of
// relying on the current layout.
TEST_F(StoredMeshTest, ConvertingReaderReadsWhatTheTreeDescribes)
{
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*m_Mesh, tree, 0);
    const std::vector<uint8_t> bytes = Write(*m_Mesh);
    Mesh* copy = NewObject<Mesh>();
    ASSERT_TRUE(ReadConverted(tree, bytes, *copy, "Mesh"));
    EXPECT_TRUE(SameVertexBytes(*m_Mesh, *copy));
    EXPECT_EQ(copy->GetSubMesh(1).firstByte, 6u);
    EXPECT_STREQ(copy->GetBlendShapeData().channels[0].name.c_str(), "Smile");

    // Compressed: the tree is the same; the streams are decompressed.
    m_Mesh->SetMeshCompression(1);
    const std::vector<uint8_t> compressed = Write(*m_Mesh);
    // Reads into the mesh filled above. The new data must replace the old: still 4 vertices and 12
    // index bytes, not 8 and 24.
    ASSERT_TRUE(ReadConverted(tree, compressed, *copy, "Mesh"));
    EXPECT_EQ(copy->GetVertexCount(), 4u);
    EXPECT_EQ(copy->GetIndexBuffer().size(), 12u);
    DestroyAndFreeObject(copy);
}

TEST(MeshStoredForm, OldSubmeshesAndVertexArraysAreUpgraded)
{
    // A version 1 submesh has an isTriStrip flag where the current one has a topology. The reader
    // needs the version on the root record to know that it must convert.
    const TypeTree submeshTree = MakeStoredTree({
        {0, "SubMesh", "Base", -1, 0, false, 1},
        {1, "unsigned int", "firstByte", 4},
        {1, "unsigned int", "indexCount", 4},
        {1, "unsigned int", "isTriStrip", 4},
    });
    for (uint32_t strip : {0u, 1u})
    {
        SubMesh submesh;
        // A value that neither pass expects, so the check fails if the conversion leaves topology
        // untouched.
        submesh.topology = 4;
        ASSERT_TRUE(ReadConverted(submeshTree, StoredBytes().Add(6u).Add(3u).Add(strip).Bytes(), submesh, "SubMesh"));
        // The old flag maps directly: 0 becomes topology 0, a triangle list, and 1 becomes
        // topology 1, a strip.
        EXPECT_EQ(submesh.topology, int32_t(strip));
        EXPECT_EQ(submesh.indexCount, 3u);
    }

    // Version 5: 10 positions, 10 normals, 8 texture coordinates.
    const TypeTree meshTree = MakeStoredTree({
        {0, "Mesh", "Base", -1, 0, false, 5},
        {1, "vector", "m_Vertices", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "Vector3f", "data", 12},
        {4, "float", "x", 4},
        {4, "float", "y", 4},
        {4, "float", "z", 4},
        {1, "vector", "m_UV", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "Vector2f", "data", 8},
        {4, "float", "x", 4},
        {4, "float", "y", 4},
        {1, "vector", "m_Normals", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "Vector3f", "data", 12},
        {4, "float", "x", 4},
        {4, "float", "y", 4},
        {4, "float", "z", 4},
    });
    // The values must follow the order of the tree above: vertices, then UVs, then normals, each
    // array led by its element count.
    StoredBytes bytes;
    bytes.Add(10);
    for (int i = 0; i < 10; ++i)
        bytes.Add(float(i)).Add(0.0f).Add(0.0f);
    bytes.Add(8);
    for (int i = 0; i < 8; ++i)
        bytes.Add(0.5f).Add(float(i));
    bytes.Add(10);
    for (int i = 0; i < 10; ++i)
        bytes.Add(0.0f).Add(1.0f).Add(0.0f);
    Mesh* mesh = NewObject<Mesh>();
    ASSERT_TRUE(ReadConverted(meshTree, bytes.Bytes(), *mesh, "Mesh"));
    EXPECT_EQ(mesh->GetVertexCount(), 10u);
    // 0x0B has bits 0, 1 and 3 set: position, normal and first texture coordinate. Bit 2, colour,
    // stays clear because the old data has none.
    EXPECT_EQ(mesh->GetAvailableChannels(), 0x0Bu);
    dynamic_array<uint8_t> uv(MemoryLabel::Test);
    ASSERT_TRUE(MeshScripting::GetArrayFromChannel(*mesh, int(VertexChannel::TexCoord0), 0, 2, uv));
    // Two floats for each of 10 vertices. Index 15 is the second component of vertex 7, stored as
    // 7; index 16 is the first component of vertex 8, which is zero-filled where a stored vertex
    // would have 0.5.
    float values[20];
    std::memcpy(values, uv.data(), sizeof(values));
    EXPECT_EQ(values[15], 7.0f);
    EXPECT_EQ(values[16], 0.0f) << "only 8 vertices have texture coordinates";
    DestroyAndFreeObject(mesh);
}

// Data that contradicts itself loads as an empty mesh with an error instead of letting bounds,
// normals or skinning read outside the arrays.
TEST_F(StoredMeshTest, InconsistentStoredMeshesLoadEmpty)
{
    // Each case breaks one rule of an otherwise valid mesh. The damage is a plain function
    // pointer, so its lambdas cannot capture; it gets the mesh as well because blend shapes are
    // reached through the mesh.
    struct Case
    {
        const char* name;
        void (*damage)(SharedMeshData& data, Mesh& mesh);
        const char* message;
    };
    // The numbers sit just past what the fixture allows where possible: delta index 4 with
    // vertices 0 to 3, frame length 2 with one delta, channel frame 1 with only frame 0. Index
    // element 4 belongs to submesh 1, whose three indices start at element 3, hence the submesh
    // number in the message.
    const Case cases[] = {
        {"submesh past the indices", [](SharedMeshData& d, Mesh&) { d.m_SubMeshes[1].indexCount = 100; }, "lies outside its 12 index bytes"},
        {"index past the vertices", [](SharedMeshData& d, Mesh&) { d.GetIndices()[4] = 9; }, "submesh 1 uses vertex 9 of 4"},
        {"unknown topology", [](SharedMeshData& d, Mesh&) { d.m_SubMeshes[0].topology = 42; }, "unknown topology 42"},
        {"bone weights", [](SharedMeshData& d, Mesh&) { d.m_BoneWeights.pop_back(); }, "3 bone weights for 4 vertices"},
        {"blend-shape vertex", [](SharedMeshData&, Mesh& m) { m.GetBlendShapeData().vertices[0].index = 4; }, "moves a vertex"},
        {"blend-shape frame", [](SharedMeshData&, Mesh& m) { m.GetBlendShapeData().shapes[0].vertexCount = 2; }, "frame lies outside"},
        {"blend-shape channel", [](SharedMeshData&, Mesh& m) { m.GetBlendShapeData().channels[0].frameIndex = 1; }, "names frames"},
        {"vertices without bytes",
         [](SharedMeshData& d, Mesh&) {
             // Puts the channels in stream 0 after the block has been freed, so the layout claims
             // 1 << 30 = 1073741824 vertices with no bytes behind them.
             const uint32_t all[kVertexStreamCount] = {0xFF, 0, 0, 0};
             d.m_VertexData.FreeData();
             d.m_VertexData.UpdateStreams(1u << 30, 0, ~0u, all, kDefaultChannelFormats);
         },
         "claims 1073741824 vertices without the bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* source = NewObject<Mesh>();
        // Every case damages its own copy, so m_Mesh stays intact for the next one.
        CopySerialized(*m_Mesh, *source);
        // The accessor returns const data. The cast lets the case write the damage directly,
        // without going through the mesh's setters.
        c.damage(const_cast<SharedMeshData&>(source->GetSharedMeshData()), *source);
        const std::vector<uint8_t> bytes = Write(*source);
        // Starts after the damaged mesh has been written, so the counts cover messages from
        // loading alone.
        LogCapture log;
        Mesh* loaded = ReadNew(bytes);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        EXPECT_EQ(log.CountContaining("It is loaded empty."), 1u) << c.name;
        EXPECT_EQ(loaded->GetVertexCount(), 0u) << c.name;
        EXPECT_TRUE(loaded->GetIndexBuffer().empty()) << c.name;
        // An emptied mesh keeps one submesh, not zero.
        EXPECT_EQ(loaded->GetSubMeshCount(), 1) << c.name;
        // The recalculations must cope with a mesh that has no vertices, since callers may run
        // them after a failed load.
        loaded->RecalculateBounds();
        loaded->RecalculateNormals();
        EXPECT_TRUE(loaded->GetCachedBoneBounds().empty()) << c.name;
        DestroyAndFreeObject(loaded);
        DestroyAndFreeObject(source);
    }
}

// The bytes are edited by hand because a mesh built through its setters has a block that fits its
// layout.
TEST(MeshStoredForm, VertexBlockSmallerThanItsLayoutLoadsEmpty)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[3] = {};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    std::vector<uint8_t> bytes = Write(*mesh);
    // The stored byte count of the 36-byte block sits right before it: claim 3 vertices, keep 24 bytes.
    const uint32_t stored = 36;
    // Finds the first aligned word equal to 36, which is 3 positions of 12 bytes. Nothing stored
    // ahead of the vertex block may hold that value, or the wrong field would be patched.
    size_t at = 0;
    for (; at + 4 <= bytes.size(); at += 4)
    {
        uint32_t value;
        std::memcpy(&value, bytes.data() + at, 4);
        if (value == stored)
            break;
    }
    ASSERT_LT(at, bytes.size());
    const uint32_t shorter = 24;
    std::memcpy(bytes.data() + at, &shorter, 4);
    // Removes the 12 bytes of the last position, so the block really is 24 bytes long and the
    // fields after it are still read from their proper places. 12 is a multiple of 4, so alignment
    // holds too.
    bytes.erase(bytes.begin() + std::ptrdiff_t(at + 4 + 24), bytes.begin() + std::ptrdiff_t(at + 4 + 36));
    LogCapture log;
    Mesh* loaded = ReadNew(bytes);
    EXPECT_EQ(log.CountContaining("its vertex data holds 24 bytes but its layout needs 36"), 1u);
    EXPECT_EQ(loaded->GetVertexCount(), 0u);
    DestroyAndFreeObject(loaded);
    DestroyAndFreeObject(mesh);
}

// A mesh that dropped its CPU copy after load writes its layout without bytes; that reads back as
// the same layout without a block, not as damage.
TEST(MeshStoredForm, MeshWithoutItsCpuCopyRoundTrips)
{
    Mesh* mesh = NewObject<Mesh>();
    const Vector3f positions[3] = {};
    ASSERT_TRUE(mesh->SetVertices(positions, 3));
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kPrimitiveTriangles, 0));
    // Both flags must be set before OnAfterLoad, which acts on them: the vertex bytes go, the
    // indices stay.
    mesh->SetIsReadable(false);
    mesh->SetKeepIndices(true);
    mesh->OnAfterLoad(0);
    ASSERT_EQ(mesh->GetVertexData().GetDataPtr(), nullptr);
    LogCapture log;
    Mesh* copy = ReadNew(Write(*mesh));
    // An absent block is accepted silently here, and the layout still reports its 3 vertices.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(copy->GetVertexCount(), 3u);
    EXPECT_EQ(copy->GetVertexData().GetDataPtr(), nullptr);
    EXPECT_EQ(copy->GetIndexBuffer().size(), 6u);
    // Both calls run with a vertex count of 3 but a null data pointer, so they must not rely on
    // the count alone.
    copy->RecalculateBounds();
    copy->RecalculateNormals();
    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(mesh);
}

namespace
{
// A triangle mesh stored field by field in either byte order: three positions, one submesh.
std::vector<uint8_t> StoredTriangle(bool reversed)
{
    // The name is built on its own and padded to 4 + 3 + 1 = 8 bytes. The second buffer then
    // starts on a 4-byte boundary, so its own AlignTo4 calls match those of the joined stream.
    StoredBytes b(reversed);
    b.Add(int32_t(3)).Add(uint8_t('T')).Add(uint8_t('r')).Add(uint8_t('i')).AlignTo4(); // m_Name
    std::vector<uint8_t> bytes = b.Bytes();
    StoredBytes s(reversed);
    s.Add(1u).Add(0u).Add(3u).Add(int32_t(0)).Add(0u).Add(3u);      // m_SubMeshes
    // Centre and extent of the submesh bounds. Both are (0.5, 0.5, 0) because the positions run
    // from 0 to 1 in x and y.
    for (float f : {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f})
        s.Add(f);
    s.Add(0u).Add(0u).Add(0u).Add(0u);                             // m_Shapes
    s.Add(0u).Add(0u).Add(0u);                                     // bind poses, bone hashes, root hash
    // Compression level 0, then the readable flag set and both keep flags clear. Four single bytes
    // leave the stream aligned without padding.
    s.Add(uint8_t(0)).Add(uint8_t(1)).Add(uint8_t(0)).Add(uint8_t(0));
    // The count is in bytes, 3 * 2 = 6, but each index is written as a 16-bit value. A reader of
    // the other byte order has to swap in pairs, and two bytes of padding follow.
    s.Add(6u).Add(uint16_t(0)).Add(uint16_t(1)).Add(uint16_t(2)).AlignTo4(); // m_IndexBuffer
    s.Add(0u);                                                      // m_Skin
    s.Add(1u).Add(3u).Add(8u);                                      // m_VertexData
    // The position channel: stream 0, offset 0, format 0, dimension 3. The seven other channels
    // are four zero bytes each, written as one zero word because that looks the same in either
    // byte order.
    s.Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(0)).Add(uint8_t(3));
    for (int i = 0; i < 7; ++i)
        s.Add(0u);
    s.Add(36u);
    for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
        s.Add(f);
    for (int stream = 0; stream < 10; ++stream)                     // an empty m_CompressedMesh
    {
        // Streams 0 to 3 and stream 7 carry two floats between their count and their data; the
        // others do not.
        const bool floats = stream < 4 || stream == 7;
        s.Add(0u);
        if (floats)
            s.Add(0.0f).Add(0.0f);
        s.Add(0u).Add(uint8_t(0)).AlignTo4();
    }
    s.Add(0u);                                                      // m_UVInfo
    for (float f : {0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.0f})
        s.Add(f);
    // Usage flags, then the two baked collision meshes as empty arrays.
    s.Add(int32_t(0)).Add(0u).Add(0u);
    bytes.insert(bytes.end(), s.Bytes().begin(), s.Bytes().end());
    return bytes;
}
} // namespace

TEST(MeshStoredForm, OtherByteOrderReadsAsTheNativeOne)
{
    Mesh* native = ReadNew(StoredTriangle(false));
    Mesh* swapped = NewObject<Mesh>();
    const std::vector<uint8_t> reversed = StoredTriangle(true);
    ReadWithOptions<SwappingStreamReader>(reversed, 0, [&](SwappingStreamReader& reader) { swapped->VirtualTransfer(reader); });
    EXPECT_STREQ(native->GetName(), "Tri");
    // Ties the hand-made bytes to the real writer. A field added to the mesh transfer makes this
    // fail until StoredTriangle is extended to match.
    EXPECT_EQ(Write(*native), StoredTriangle(false)) << "the hand-made stream is what the writer makes";
    EXPECT_EQ(native->GetVertexCount(), 3u);
    EXPECT_TRUE(SameVertexBytes(*native, *swapped));
    ASSERT_EQ(swapped->GetIndexBuffer().size(), 6u);
    EXPECT_EQ(std::memcmp(swapped->GetIndexBuffer().data(), native->GetIndexBuffer().data(), 6), 0);
    EXPECT_EQ(swapped->GetLocalAABB(), native->GetLocalAABB());
    Vector3f positions[3];
    swapped->ExtractVertexArray(positions);
    EXPECT_EQ(positions[1], Vector3f(1, 0, 0));
    DestroyAndFreeObject(native);
    DestroyAndFreeObject(swapped);
}

TEST_F(StoredMeshTest, TypeTreeDeclaresTheFieldsInStoredOrder)
{
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*m_Mesh, tree, 0);
    std::vector<std::string> names;
    // Walks the direct children of the root, so the expected list holds top-level fields only.
    // Order matters, since a plain stream carries no names to find a field by.
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    const std::vector<std::string> expected = {
        "m_Name:string", "m_SubMeshes:vector", "m_Shapes:BlendShapeData", "m_BindPose:vector", "m_BoneNameHashes:vector",
        "m_RootBoneNameHash:unsigned int", "m_MeshCompression:UInt8", "m_IsReadable:bool", "m_KeepVertices:bool",
        "m_KeepIndices:bool", "m_IndexBuffer:vector", "m_Skin:vector", "m_VertexData:VertexData",
        "m_CompressedMesh:CompressedMesh", "m_LocalAABB:AABB", "m_MeshUsageFlags:int", "m_BakedConvexCollisionMesh:vector",
        "m_BakedTriangleCollisionMesh:vector"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree.Root().GetNode().m_Version, Mesh::kClassVersion);
    EXPECT_STREQ(tree.Root().FindChild("m_SubMeshes.Array.data").Type(), "SubMesh");
    // Version 2 is what sets current submeshes apart from the version 1 form that the upgrade test
    // reads.
    EXPECT_EQ(tree.Root().FindChild("m_SubMeshes.Array.data").GetNode().m_Version, 2);
    EXPECT_STREQ(tree.Root().FindChild("m_BindPose.Array.data.e10").Type(), "float");
    EXPECT_STREQ(tree.Root().FindChild("m_Skin.Array.data").Type(), "BoneInfluence");

    // The remapper finds no references in a mesh and changes nothing.
    struct Counter : GenerateIDFunctor
    {
        int calls = 0;
        // Counts the call and returns the id unchanged, so the remapper would alter nothing even
        // if it did find a reference.
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override { return ++calls, id; }
    } counter;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&counter);
    m_Mesh->VirtualTransfer(remapper);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_EQ(m_Mesh->GetVertexCount(), 4u);
}
