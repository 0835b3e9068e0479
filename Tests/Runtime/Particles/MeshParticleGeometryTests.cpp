// Mesh particles: one particle's mesh copy as the builders write it, the pieces a preparation splits
// the copies into, and the job that writes them with their indices.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/MeshParticleGeometry.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleGeometryJobs.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleVertexLayout.h"
#include "Runtime/Objects/AddComponent.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Each channel owns the bit of its enum value. The masks are combined with | to tell the vertex
// data which channels to make room for.
constexpr uint32_t kPositionBit = 1u << static_cast<int>(VertexChannel::Position);
constexpr uint32_t kNormalBit = 1u << static_cast<int>(VertexChannel::Normal);
constexpr uint32_t kColorBit = 1u << static_cast<int>(VertexChannel::Color);
constexpr uint32_t kUV0Bit = 1u << static_cast<int>(VertexChannel::TexCoord0);
constexpr uint32_t kUV1Bit = 1u << static_cast<int>(VertexChannel::TexCoord1);
constexpr uint32_t kTangentBit = 1u << static_cast<int>(VertexChannel::Tangent);

// Copies raw bytes with no conversion, so T must match the channel's stored format exactly. The
// channel must be part of the mesh's mask, and there may be no more values than vertices.
template <typename T>
void Fill(SharedMeshData& data, VertexChannel channel, const std::vector<T>& values)
{
    for (size_t v = 0; v < values.size(); ++v)
    {
        const VertexChannelIterator it = data.m_VertexData.GetChannelIterator(static_cast<int>(channel), static_cast<int>(v));
        std::memcpy(it.pointer, &values[v], sizeof(T));
    }
}

// Mesh data of `positions` with the channels of `mask` (every other channel left at its reset value).
struct MeshData
{
    MeshData(uint32_t mask, const std::vector<Vector3f>& positions)
        : data(TAVIX_NEW(SharedMeshData, MemoryLabel::VertexData, MemoryLabel::VertexData))
    {
        // With no positions the vertex data is never sized, which gives the mesh without vertices
        // that one test needs.
        if (!positions.empty())
        {
            data->m_VertexData.Resize(static_cast<uint32_t>(positions.size()), mask, 0, kDefaultStreamMasks, kDefaultChannelFormats);
            Fill(*data, VertexChannel::Position, positions);
        }
    }
    // Gives back the reference made in the constructor. Pass the data on rather than a copy of
    // this holder, since each destructor releases once.
    ~MeshData() { data->Release(); }
    SharedMeshData* data;
};

// Reads written vertices as floats from a buffer of its own, which avoids casting the byte
// pointer. The byte count must be a multiple of four, because the copy takes the full size while
// the vector is sized by whole floats.
struct Floats
{
    explicit Floats(const std::vector<uint8_t>& bytes) : values(bytes.size() / 4) { std::memcpy(values.data(), bytes.data(), bytes.size()); }
    float operator[](size_t i) const { return values[i]; }
    // Packed colours are compared as integers: as floats their bits may form a NaN, which equals
    // nothing, not even itself.
    uint32_t Bits(size_t i) const
    {
        uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        return bits;
    }
    std::vector<float> values;
};

// One particle at (10, 20, 30) with colour (200, 100, 50, 250), seed 7, half its life gone.
struct OneParticle
{
    OneParticle()
    {
        AddTestParticles(storage, {{Vector3f(10, 20, 30), Vector3f(1, 0, 0), 2.0f, 50.0f}});
        storage.randomSeed[0] = 7;
        storage.rotationZ[0] = 0.25f;
        storage.color[0] = ColorRGBA32(200, 100, 50, 250);
    }
    ParticleStorage storage;
};

// Maps a mesh vertex (x, y, z) to (2x + 10, 3y + 20, 4z + 30). The three scales differ, so swapped
// axes show up. Tests change just the field they are about, such as the pivot or the normal
// matrix.
MeshParticleInstance PlainInstance(const ParticleStorage& storage)
{
    MeshParticleInstance instance;
    instance.axisX = Vector3f(2, 0, 0);
    instance.axisY = Vector3f(0, 3, 0);
    instance.axisZ = Vector3f(0, 0, 4);
    instance.center = Vector3f(10, 20, 30);
    instance.normalMatrix.SetIdentity();
    instance.pivotOffset = Vector3f(0, 0, 0);
    instance.color = storage.color[0];
    return instance;
}

// Runs one of the two writers on a single particle and returns exactly the bytes it wrote. The
// choice depends on whether a sheet is passed.
std::vector<uint8_t> Write(const SharedMeshData& mesh, const ParticleStorage& storage, const MeshParticleInstance& instance, int streams,
                           const MeshParticleSheet* sheet = nullptr)
{
    const ParticleVertexLayout layout = BuildParticleVertexLayout(streams, true, true, nullptr);
    // The 64 spare bytes keep a slightly overlong write inside the buffer, so it shows as a
    // difference in the end pointer instead of damaging memory.
    std::vector<uint8_t> bytes(static_cast<size_t>(layout.stride) * mesh.GetVertexCount() + 64, 0xCD);
    // The number of texture streams comes from the layout, so that writer and stride agree on the
    // size of a vertex.
    const MeshParticleStreams s{streams, layout.uvStreamCount};
    uint8_t* end = sheet != nullptr ? WriteMeshParticleVerticesSheet(bytes.data(), mesh, storage, instance, s, *sheet)
                                    : WriteMeshParticleVertices(bytes.data(), mesh, storage, instance, s);
    EXPECT_EQ(static_cast<size_t>(end - bytes.data()), static_cast<size_t>(layout.stride) * mesh.GetVertexCount())
        << "a vertex is exactly the layout's stride";
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}
} // namespace

TEST(MeshParticleGeometryTests, AbsentMeshChannelsReadTheirDefaults)
{
    OneParticle p;
    MeshData mesh(kPositionBit, {Vector3f(1, 1, 1), Vector3f(-1, 0, 0.5f)});
    MeshParticleInstance instance = PlainInstance(p.storage);
    // The pivot is added in mesh space, before the axes scale it: the first vertex gives 2 * (1 +
    // 0.5) + 10 = 13, the second 2 * (-1 + 0.5) + 10 = 9.
    instance.pivotOffset = Vector3f(0.5f, 0, 0);
    const int streams = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor | kParticleStreamUV |
                        kParticleStreamUV2BlendAndFrame | kParticleStreamTangent;
    const Floats f(Write(*mesh.data, p.storage, instance, streams));
    // position 3, normal 3, colour 1, uv 2 + 4, tangent 4 = 17 floats per vertex.
    ASSERT_EQ(f.values.size(), 34u);
    EXPECT_FLOAT_EQ(f[0], 2 * 1.5f + 10);
    EXPECT_FLOAT_EQ(f[1], 3 * 1 + 20);
    EXPECT_FLOAT_EQ(f[2], 4 * 1 + 30);
    for (size_t i : {3u, 4u, 5u})
        EXPECT_EQ(f[i], 0.0f) << "normal " << i;
    EXPECT_EQ(f.Bits(6), ColorRGBA32(200, 100, 50, 250).GetUInt32()) << "a mesh without colours leaves the particle's colour";
    for (size_t i = 7; i < 17; ++i)
        EXPECT_EQ(f[i], 0.0f) << "uv, the second stream's extra floats and the tangent, float " << i;
    // Float 17 is the first float of the second vertex, as a vertex has 17.
    EXPECT_FLOAT_EQ(f[17], 2 * -0.5f + 10);
    EXPECT_FLOAT_EQ(f[19], 4 * 0.5f + 30);
}

TEST(MeshParticleGeometryTests, PresentChannelsAreTransformedModulatedAndCopied)
{
    OneParticle p;
    MeshData mesh(kPositionBit | kNormalBit | kColorBit | kUV0Bit | kUV1Bit | kTangentBit, {Vector3f(1, 0, 0)});
    Fill(*mesh.data, VertexChannel::Normal, std::vector<Vector3f>{Vector3f(1, 0, 0)});
    // A mesh colour of zero sits at the edge of the modulation. The particle's four components are
    // below 256, so the expected shift by eight turns each of them into 0.
    Fill(*mesh.data, VertexChannel::Color, std::vector<ColorRGBA32>{ColorRGBA32(0, 0, 0, 0)});
    Fill(*mesh.data, VertexChannel::TexCoord0, std::vector<Vector2f>{Vector2f(0.25f, 0.75f)});
    Fill(*mesh.data, VertexChannel::TexCoord1, std::vector<Vector2f>{Vector2f(0.5f, 0.125f)});
    Fill(*mesh.data, VertexChannel::Tangent, std::vector<Vector4f>{Vector4f(0, 1, 0, -1)});
    MeshParticleInstance instance = PlainInstance(p.storage);
    // A quarter turn about z: x goes to y, y to -x.
    instance.normalMatrix = Matrix3x3f(0, -1, 0, 1, 0, 0, 0, 0, 1);
    const int streams = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor | kParticleStreamUV |
                        kParticleStreamUV2BlendAndFrame | kParticleStreamTangent;
    const Floats f(Write(*mesh.data, p.storage, instance, streams));
    ASSERT_EQ(f.values.size(), 17u);
    // The normal (1, 0, 0) becomes (0, 1, 0) although the instance's axes are not turned, so it
    // goes through the normal matrix and not through the axes.
    EXPECT_NEAR(f[3], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f[4], 1.0f);
    EXPECT_EQ(f.Bits(6), ColorRGBA32(200 >> 8, 100 >> 8, 50 >> 8, 250 >> 8).GetUInt32()) << "mesh colour 0 gives c >> 8";
    // The last two floats belong to blend and frame, which stay 0 when no sheet is given.
    const float uvs[6] = {0.25f, 0.75f, 0.5f, 0.125f, 0.0f, 0.0f};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(f[7 + i], uvs[i]) << "texture coordinates, float " << i;
    EXPECT_FLOAT_EQ(f[13], -1.0f) << "the tangent turns with the particle";
    EXPECT_NEAR(f[14], 0.0f, 1e-6f);
    EXPECT_EQ(f[16], -1.0f) << "the tangent's sign is kept";
}

TEST(MeshParticleGeometryTests, TheExtraStreamsFollowInBitOrder)
{
    OneParticle p;
    // Both vertices lie at the mesh's origin and land on the particle's centre, so the vertex
    // number is what tells them apart.
    MeshData mesh(kPositionBit, {Vector3f(0, 0, 0), Vector3f(0, 0, 0)});
    const MeshParticleInstance instance = PlainInstance(p.storage);
    const int streams = kParticleStreamPosition | kParticleStreamCenterAndVertexID | kParticleStreamSize | kParticleStreamRotation |
                        kParticleStreamVelocity | kParticleStreamLifetime | kParticleStreamRandom;
    const Floats f(Write(*mesh.data, p.storage, instance, streams));
    // Half of all floats is where the second vertex starts, whatever the stride turns out to be.
    const size_t second = f.values.size() / 2;
    // Floats 0 to 2 are the position, 3 to 5 the centre, 6 the vertex number, 7 to 9 the size, 10
    // to 12 the rotation, 13 to 15 the velocity, 16 and 17 the lifetime. The random values are not
    // compared here; they have a test of their own.
    const float expected[] = {10, 20, 30, 10, 20, 30, 1, 1, 1, 1, 0.25f, 0.25f, 0.25f, 1, 0, 0, 0.5f, 0.5f};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(f[second + i], i == 6 ? 1.0f : expected[i]) << "float " << i << " of the second vertex";
    EXPECT_FLOAT_EQ(f[6], 0.0f) << "the vertex number of the first vertex";
}

TEST(MeshParticleGeometryTests, RandomValuesFollowTheSeedAndOnlyTheFourthTheAge)
{
    // The generator's value of lane word e.
    const auto reference = [](uint32_t e) {
        // The products and sums are meant to wrap at 32 bits, so the unsigned type matters.
        const uint32_t f = e * 1790253981u + 1900727103u;
        const uint32_t t = e ^ (e << 11);
        const uint32_t h = f ^ (f >> 19) ^ t ^ (t >> 8);
        // Read as a float, these bits are the next value above 2 to the power of -23. Multiplied
        // by a 23-bit number they give a result from 0 up to about 1.
        uint32_t scaleBits = 0x34000001u;
        float scale;
        std::memcpy(&scale, &scaleBits, 4);
        return static_cast<float>(h & 0x7FFFFFu) * scale;
    };
    float a[4], b[4], c[4];
    // The first two calls have equal inputs and must agree. The third differs in age alone, so a
    // difference in its values can come only from the age.
    MeshParticleRandomValues(1234u, 40.0f, a);
    MeshParticleRandomValues(1234u, 40.0f, b);
    MeshParticleRandomValues(1234u, 41.0f, c);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FLOAT_EQ(a[k], reference(1234u + static_cast<uint32_t>(k))) << k;
        EXPECT_EQ(a[k], c[k]) << k;
    }
    // At age 40 the fourth value's lane word is the seed plus 4000000, while the first three use
    // the seed plus 0, 1 and 2.
    EXPECT_FLOAT_EQ(a[3], reference(1234u + 4000000u));
    EXPECT_EQ(a[3], b[3]);
    EXPECT_NE(a[3], c[3]);
}

TEST(MeshParticleGeometryTests, SheetRemappingPutsTheMeshUVsIntoTheParticlesCell)
{
    OneParticle p;
    MeshData mesh(kPositionBit | kUV0Bit | kUV1Bit, {Vector3f(0, 0, 0)});
    Fill(*mesh.data, VertexChannel::TexCoord0, std::vector<Vector2f>{Vector2f(0.5f, 0.5f)});
    Fill(*mesh.data, VertexChannel::TexCoord1, std::vector<Vector2f>{Vector2f(1.0f, 0.0f)});
    // Eight frames in four columns and two rows. The frame is a fraction of the whole animation:
    // 0.3 * 8 = 2.4, hence column 2 with a blend of 0.4 towards the next frame.
    MeshParticleSheet sheet;
    sheet.tilesX = 4;
    sheet.frameCount = 8.0f;
    sheet.invTilesX = 0.25f;
    sheet.invTilesY = 0.5f;
    sheet.frame = 0.3f;
    const int streams = kParticleStreamPosition | kParticleStreamUV | kParticleStreamUV2BlendAndFrame;
    struct Case
    {
        // Bit 0 remaps the first texture channel and bit 1 the second. For mask 1, (0.5, 0.5)
        // becomes (0.625, 0.75); for mask 2, (1, 0) becomes (0.75, 0.5). Blend and frame are
        // filled only when the second channel is remapped, and mask 0 copies the mesh's
        // coordinates.
        uint32_t mask;
        float expected[6];
    } cases[] = {
        // frame 2.4: column 2 of row 0; u' = 0.25 u + 0.5, v' = 0.5 + 0.5 v.
        {1u, {0.625f, 0.75f, 1.0f, 0.0f, 0.0f, 0.0f}},
        {2u, {0.5f, 0.5f, 0.75f, 0.5f, 0.4f, 2.4f}},
        {0u, {0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        sheet.uvChannelMask = c.mask;
        const Floats f(Write(*mesh.data, p.storage, PlainInstance(p.storage), streams, &sheet));
        // Three floats of position, two of the first texture stream and four of the second.
        ASSERT_EQ(f.values.size(), 9u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(f[3 + i], c.expected[i], 1e-5f) << "mask " << c.mask << ", float " << i;
    }
}

TEST(MeshParticleGeometryTests, AMeshWithoutVerticesWritesNothing)
{
    OneParticle p;
    MeshData mesh(kPositionBit, {});
    uint8_t bytes[16] = {};
    // The returned end equals the start, so a caller that advances by it stays where it was.
    EXPECT_EQ(WriteMeshParticleVertices(bytes, *mesh.data, p.storage, PlainInstance(p.storage), {kParticleStreamPosition, 0}), bytes);
}

TEST(MeshParticleGeometryTests, ChoosingAMeshGivesTheLowerMeshAtASharedBorder)
{
    // Seeds whose random value falls in each quarter pick that quarter's mesh.
    int counts[4] = {};
    for (uint32_t seed = 0; seed < 400; ++seed)
    {
        // Repeats the draw behind the choice, so the constant must be the one the chooser uses.
        const float r = ParticleRandomValue(seed, 0xBC524E5Fu);
        const int k = ChooseParticleMesh(seed, 4);
        ASSERT_GE(k, 0);
        // Both borders are inclusive. A value of exactly 0.25 may belong to mesh 0, whose range
        // ends there, as well as to mesh 1, whose range begins there.
        EXPECT_LE(static_cast<float>(k) / 4.0f, r);
        EXPECT_LE(r, static_cast<float>(k + 1) / 4.0f);
        ++counts[k];
    }
    // 400 seeds give about 100 per mesh. Asking for more than 50 catches a mesh that is hardly
    // ever picked without demanding an even spread.
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(counts[k], 50) << k;
    EXPECT_EQ(ChooseParticleMesh(5, 1), 0);
    // With no meshes there is no valid index, so the result is -1 and must not be used to index an
    // array.
    EXPECT_EQ(ChooseParticleMesh(5, 0), -1);
}

namespace
{
class MeshParticleBatchTests : public ParticleSystemTest
{
protected:
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        system = MakeSystem();
        renderer = RendererOf(*system);
        renderer->SetRenderMode(kParticleGeometryMeshInstances);
    }
    // Frees the meshes still listed, before the base class tears down. A test that destroys a mesh
    // itself must take it off the list, or it would be freed twice.
    void TearDown() override
    {
        for (Mesh* mesh : meshes)
            DestroyAndFreeObject(mesh);
        ParticleSystemTest::TearDown();
    }
    // A row of `vertices` points along x with consecutive triangles.
    Mesh* MakeMesh(int vertices)
    {
        Mesh* mesh = NewObject<Mesh>();
        meshes.push_back(mesh);
        std::vector<Vector3f> positions;
        for (int v = 0; v < vertices; ++v)
            positions.push_back(Vector3f(static_cast<float>(v), 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<uint32_t>(vertices)));
        mesh->SetSubMeshCount(1, false);
        std::vector<int32_t> triangles;
        // Stops at 3000 indices, so a mesh may have many vertices and few indices: 30000 vertices
        // still give 1000 triangles. The vertex count alone then decides where pieces close. The
        // condition v + 2 also leaves out an incomplete last triangle.
        for (int v = 0; v + 2 < vertices && triangles.size() < 3000; v += 3)
            triangles.insert(triangles.end(), {v, v + 1, v + 2});
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kPrimitiveTriangles, 0));
        return mesh;
    }
    // Fills slots from 0 and leaves higher ones as they were, so a shorter list does not remove
    // the meshes of an earlier call. The cache is rebuilt once, after the last slot is set.
    void UseMeshes(std::initializer_list<Mesh*> list)
    {
        int slot = 0;
        for (Mesh* mesh : list)
            renderer->SetMesh(slot++, PPtr<Mesh>(mesh));
        renderer->RebuildMeshCache();
    }

    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    std::vector<Mesh*> meshes;
};

} // namespace

TEST_F(MeshParticleBatchTests, PiecesCloseBeforeA16BitIndexOverflowsAndStopAtTheEighth)
{
    // Two copies make 60000 vertices; a third would make 90000, more than 16-bit indices can name.
    // Twenty particles would need ten pieces, but eight hold only sixteen, so the last four
    // particles are left out.
    UseMeshes({MakeMesh(30000)});
    ParticleStorage storage;
    AddTestParticles(storage, std::vector<TestParticle>(20));
    MeshParticleBatchInfo batches;
    LogCapture log;
    PrepareMeshParticleBatches(*renderer, batches, storage);
    ASSERT_EQ(batches.meshCount, 1);
    EXPECT_EQ(batches.largestVertexCount, 30000);
    ASSERT_EQ(batches.batchCount, kMaxMeshParticleBatches);
    for (int b = 0; b < kMaxMeshParticleBatches; ++b)
    {
        // The ends are running totals, not sizes: piece 2 ends at particle 6, vertex 180000 and
        // index 18000.
        EXPECT_EQ(batches.particleEnd[b], 2 * (b + 1)) << "two 30000-vertex copies per piece, piece " << b;
        EXPECT_EQ(batches.vertexEnd[b], 60000 * (b + 1)) << b;
        EXPECT_EQ(batches.indexEnd[b], 2 * 3000 * (b + 1)) << b;
    }
    EXPECT_EQ(log.CountContaining("Mesh particle system has too many vertices - some particles will be ignored (600000 exceeds limit of 524280)",
                                  kLogTypeWarning),
              1u);
    // A preparation takes references to the mesh data, so they are given back before the same
    // structure is prepared again.
    ReleaseMeshParticleBatchMeshes(batches);

    // Within the limit: one closing piece holding every particle, no warning.
    ParticleStorage few;
    AddTestParticles(few, std::vector<TestParticle>(2));
    PrepareMeshParticleBatches(*renderer, batches, few);
    ASSERT_EQ(batches.batchCount, 1);
    EXPECT_EQ(batches.particleEnd[0], 2);
    EXPECT_EQ(batches.vertexEnd[0], 60000);
    // The count is still the one warning of the first preparation.
    EXPECT_EQ(log.Count(), 1u);
    ReleaseMeshParticleBatchMeshes(batches);
}

TEST_F(MeshParticleBatchTests, AMeshWhoseIndicesNameMissingVerticesIsNotUsed)
{
    Mesh* good = MakeMesh(3);
    Mesh* corrupt = MakeMesh(3);
    // The cache is built while both meshes are intact. The index is damaged afterwards, so it is
    // the preparation that has to notice it.
    UseMeshes({good, corrupt});
    // As a corrupt stored mesh would hold it: an index past the vertex count.
    const_cast<SharedMeshData&>(corrupt->GetSharedMeshData()).GetIndices()[2] = 3;
    ParticleStorage storage;
    AddTestParticles(storage, std::vector<TestParticle>(4));
    MeshParticleBatchInfo batches;
    PrepareMeshParticleBatches(*renderer, batches, storage);
    EXPECT_EQ(batches.meshCount, 1) << "the usable meshes end at the corrupt one";
    // The four particles all use the good mesh, which makes 4 * 3 = 12 vertices.
    EXPECT_EQ(batches.vertexEnd[0], 12);
    ReleaseMeshParticleBatchMeshes(batches);

    // With the corrupt mesh first there is no usable one, so no piece is made and no mesh
    // reference is left to release.
    UseMeshes({corrupt});
    PrepareMeshParticleBatches(*renderer, batches, storage);
    EXPECT_EQ(batches.meshCount, 0);
    EXPECT_EQ(batches.batchCount, 0);
}

TEST_F(MeshParticleBatchTests, TheJobWritesEachCopyWithItsOffsetIndicesAndOutlivesTheMesh)
{
    Mesh* mesh = MakeMesh(3);
    UseMeshes({mesh});
    // Allocated separately because the job takes it over: the record's pointer is null afterwards,
    // and the test does not free it.
    ParticleStorage* storage = CreateParticleStorage();
    AddTestParticles(*storage, {{Vector3f(0, 0, 0)}, {Vector3f(0, 10, 0)}});
    storage->AddRotationAxisChannel();
    // One block holds the header, a single job and the record, in that order. The vector frees
    // just the bytes and runs no destructors, so the job itself has to let go of the storage and
    // the meshes.
    std::vector<uint8_t> block(sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob) + sizeof(ParticleRenderJobData));
    DynamicVBOGeometryJobsHeader* header = new (block.data()) DynamicVBOGeometryJobsHeader{};
    DynamicVBOGeometryJob* job = header->GetJobs();
    ParticleRenderJobData& record = *new (job + 1) ParticleRenderJobData();
    // The job receives only a pointer to its own entry; the header's user data is what leads from
    // there to the record.
    header->userData = &record;
    record.storage = storage;
    record.settings.vertexStreams = kParticleStreamPosition;
    PrepareMeshParticleBatches(*renderer, record.meshBatches, *storage);
    ASSERT_EQ(record.meshBatches.batchCount, 1);
    ASSERT_EQ(record.meshBatches.vertexEnd[0], 6);
    ASSERT_EQ(record.meshBatches.indexEnd[0], 6);
    SharedMeshData* data = record.meshBatches.meshes[0].meshData;
    // Compared relatively, since the number of other holders does not matter here. Destroying the
    // mesh must take away exactly one reference.
    const int32_t before = data->GetRefCount();
    // The mesh goes between scheduling and the job: the job's reference keeps its data.
    DestroyAndFreeObject(mesh);
    // Keeps the teardown from destroying the mesh a second time.
    meshes.clear();
    EXPECT_EQ(data->GetRefCount(), before - 1);

    // Three floats of position, the one stream asked for.
    const uint32_t stride = 12;
    // One element more than the job may write, here and in the indices, holds a marker that must
    // survive.
    std::vector<float> vertices(6 * 3 + 1, -7.0f);
    std::vector<uint16_t> indices(7, 0xBEEF);
    *job = DynamicVBOGeometryJob{vertices.data(), indices.data(), 6, 6, stride, 0};
    ParticleGeometryJob(job);
    const float expected[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 10, 0, 1, 10, 0, 2, 10, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_NEAR(vertices[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(vertices[18], -7.0f) << "nothing past the job's vertices";
    // The second copy's indices are raised by the three vertices of the first.
    const uint16_t expectedIndices[] = {0, 1, 2, 3, 4, 5};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], expectedIndices[i]) << i;
    EXPECT_EQ(indices[6], 0xBEEF);
    EXPECT_EQ(record.storage, nullptr);
    EXPECT_EQ(record.meshBatches.meshCount, 0) << "the job dropped the last mesh reference";
}

TEST_F(MeshParticleBatchTests, SortedParticlesOfTwoMeshSizesDrawWithinTheirPieces)
{
    // 40,000 and 3 vertices: where a piece closes depends on the order the two sizes come in.
    Mesh* large = MakeMesh(40000);
    Mesh* small = MakeMesh(3);
    UseMeshes({large, small});
    // Looks for one seed per mesh, so that the storage can be given a known mix of sizes: seeds[0]
    // picks the large mesh and seeds[1] the small one.
    uint32_t seeds[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        while (ChooseParticleMesh(seeds[k], 2) != k)
            ++seeds[k];
    // The small mesh's particle in the middle of the storage, nearest or farthest in the draw order.
    for (float smallDepth : {-0.5f, -6.0f})
    {
        SCOPED_TRACE(smallDepth);
        ParticleStorage* storage = CreateParticleStorage();
        AddTestParticles(*storage, {{Vector3f(0, 0, -3)}, {Vector3f(0, 0, smallDepth)}, {Vector3f(0, 0, -2)}});
        storage->randomSeed[0] = storage->randomSeed[2] = seeds[0];
        storage->randomSeed[1] = seeds[1];
        storage->AddRotationAxisChannel();
        std::vector<uint8_t> block(sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob) + sizeof(ParticleRenderJobData));
        DynamicVBOGeometryJobsHeader* header = new (block.data()) DynamicVBOGeometryJobsHeader{};
        DynamicVBOGeometryJob* job = header->GetJobs();
        ParticleRenderJobData& record = *new (job + 1) ParticleRenderJobData();
        header->userData = &record;
        // The matrices and the sort mode must be set before the preparation, which needs the
        // depths to know the draw order.
        SetupParticleRenderMatrices(record, Matrix4x4f::identity, Matrix4x4f::identity, Matrix4x4f::identity);
        record.storage = storage;
        record.settings.vertexStreams = kParticleStreamPosition;
        record.settings.sortMode = kParticleSortFarthestFirst;
        // The record is passed so that pieces are cut in draw order. With the small mesh nearest,
        // the order is large, large, small, and the pieces hold 40000 and 40003 vertices. Cut in
        // storage order, they would hold 40003 and 40000, and indices would no longer fit their
        // piece.
        PrepareMeshParticleBatches(*renderer, record.meshBatches, *storage, &record);
        // The job clears the record's mesh list, so the numbers are copied before it runs.
        const MeshParticleBatchInfo batches = record.meshBatches;
        ASSERT_EQ(batches.batchCount, 2);
        const int32_t vertices = batches.vertexEnd[1], indexCount = batches.indexEnd[1];
        std::vector<float> out(static_cast<size_t>(vertices) * 3);
        // 65535 is above the vertex count of either piece, so an index the job left unwritten
        // fails the check below.
        std::vector<uint16_t> indices(static_cast<size_t>(indexCount), 0xFFFF);
        *job = DynamicVBOGeometryJob{out.data(), indices.data(), static_cast<uint32_t>(vertices), static_cast<uint32_t>(indexCount), 12, 0};
        ParticleGeometryJob(job);
        // Every piece's indices name vertices of that piece, as its draw range gives them.
        int32_t vertexStart = 0, indexStart = 0;
        for (int b = 0; b < batches.batchCount; ++b)
        {
            // The ends are totals over the pieces, while indices count from their own piece's
            // first vertex. Subtracting the previous end gives the bound they must stay under.
            const int32_t pieceVertices = batches.vertexEnd[b] - vertexStart;
            for (int32_t x = indexStart; x < batches.indexEnd[b]; ++x)
                ASSERT_LT(indices[static_cast<size_t>(x)], pieceVertices) << "piece " << b << ", index " << x;
            vertexStart = batches.vertexEnd[b];
            indexStart = batches.indexEnd[b];
        }
    }
}
