// Quad vertices as a geometry job writes them into mapped memory: corners per mode and alignment,
// size limits, pivot, sheet and flip coordinates, and the optional streams' byte layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Particles/ParticleQuadGeometry.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleVertexLayout.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
constexpr float kTolerance = 1e-4f;

// Identity rotation with t as the position, so as a world-to-camera matrix it adds t to a point. A
// camera at z = 5 is therefore Translation((0, 0, -5)).
Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.SetPosition(t);
    return m;
}

// A job over `storage` seen by a camera whose world-to-camera matrix is `view`, with no size limits.
struct QuadFixture
{
    ParticleStorage storage;
    ParticleRenderJobData job;
    ParticleRenderModules modules;
    ParticleRenderScratch scratch;
    std::vector<uint8_t> vertices;

    // The job's scale, pivot, sort mode and tiles are changed after construction but before
    // Generate, which prepares from them.
    QuadFixture(int mode, int alignment, int streams = kParticleStreamsDefault, const Matrix4x4f& view = Translation(Vector3f(0, 0, 0)))
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        SetupParticleRenderMatrices(job, view, identity, identity);
        // Row 2 dotted with (x, y, z, 1) gives view-space z, negative in front of the camera, so
        // the plane yields a particle's depth. SetupParticleRenderMatrices has to fill
        // simulationToView first.
        const Vector4f row = job.simulationToView.GetRow(2);
        job.depthPlane.normal = Vector3f(row.x, row.y, row.z);
        job.depthPlane.distance = row.w;
        // A minimum of 0 raises nothing, and the maximum is then overwritten with -1, the value
        // for no limit.
        job.sizeLimits = ComputeParticleSizeLimitScales(true, 10.0f, 100.0f, 0.0f, 1e30f);
        job.sizeLimits.orthographicMax = -1.0f;
        SetParticleRenderTiles(job.flags, 1, 1);
        job.settings.renderMode = static_cast<uint16_t>(mode);
        job.settings.renderAlignment = alignment;
        job.settings.normalDirection = 1.0f;
        job.settings.lengthScale = 2.0f;
        job.settings.vertexStreams = streams;
    }

    void Add(const std::vector<TestParticle>& particles) { AddTestParticles(storage, particles); }

    uint32_t Stride() const { return BuildParticleVertexLayout(job.settings.vertexStreams, false, true, nullptr).stride; }

    // Prepares and generates; returns the bytes written.
    size_t Generate(bool uniform = false)
    {
        PrepareParticleQuadData(modules, scratch, storage, job, job.settings);
        return GenerateOnly(uniform);
    }

    // Writes vertices from what the last Generate left in the job and scratch, so a test can alter
    // the scratch in between. It needs a Generate before it.
    size_t GenerateOnly(bool uniform = false)
    {
        // The generator writes whole groups of four, so 5 particles need room for 8 quads. The 64
        // bytes behind them keep the 0xCD pattern, which shows a write past the last vertex;
        // refilling on each call keeps old vertices from passing a check.
        vertices.assign(static_cast<size_t>(RoundUpToParticleGroup(storage.Count())) * 4 * Stride() + 64, 0xCD);
        uint8_t* end = uniform ? GenerateParticleQuadsUniform(vertices.data(), job, job.settings, modules, storage, scratch)
                               : GenerateParticleQuads(vertices.data(), job, job.settings, modules, storage, scratch);
        return static_cast<size_t>(end - vertices.data());
    }

    // The particle index is the quad's place in the output, which differs from the storage index
    // when the job sorts. With a stride of 36, particle 1, vertex 2 starts at (1 * 4 + 2) * 36 =
    // byte 216. The indices are not checked.
    template <typename T>
    T Read(int particle, int vertex, size_t byteInVertex) const
    {
        T value;
        std::memcpy(&value, vertices.data() + (static_cast<size_t>(particle) * 4 + static_cast<size_t>(vertex)) * Stride() + byteInVertex, sizeof(T));
        return value;
    }
    Vector3f Corner(int particle, int vertex) const { return Read<Vector3f>(particle, vertex, 0); }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Byte offset of the UV in the default 36-byte vertex: position, normal, colour.
constexpr size_t kDefaultUVOffset = 28;
} // namespace

// Each row places one particle of size 1 and lists its corners in vertex order, which for the
// unturned quad runs top left, top right, bottom right, bottom left.
TEST(ParticleQuadGeometryTests, CornersPerModeAndAlignment)
{
    const float d = 0.35355339f; // 0.5 / sqrt(2): corners on the diagonals
    struct Case
    {
        const char* what;
        int mode, alignment;
        Vector3f scale;
        Vector3f position, velocity;
        float rotation;
        Vector3f pivot;
        Vector3f camera;
        Vector3f corners[4];
    };
    const Vector3f zero(0, 0, 0), one(1, 1, 1);
    // In the pivot row 0.5 times size 1 moves the centre from x = 1 to 1.5, so x runs from 1 to 2.
    // The flat square has a diagonal of 1, hence sides of 0.707. The stretched quad, with a length
    // scale of 2, runs from the particle at y = 0 back to y = -2, against its velocity.
    const Case cases[] = {
        {"world aligned", kParticleGeometryCameraFacing, kParticleAlignToWorld, one, zero, zero, 0.0f, zero, zero,
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        {"system scale z makes it taller", kParticleGeometryCameraFacing, kParticleAlignToWorld, {1, 1, 2}, zero, zero, 0.0f, zero, zero,
         {{-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, -1, 0}, {-0.5f, -1, 0}}},
        {"system scale y leaves it", kParticleGeometryCameraFacing, kParticleAlignToWorld, {1, 2, 1}, zero, zero, 0.0f, zero, zero,
         {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}}},
        {"a quarter turn is clockwise", kParticleGeometryCameraFacing, kParticleAlignToView, one, zero, zero, 1.5707964f, zero, zero,
         {{0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}}},
        {"pivot moves by sizes", kParticleGeometryCameraFacing, kParticleAlignToWorld, one, {1, 2, 0}, zero, 0.0f, {0.5f, 0, 0}, zero,
         {{1, 2.5f, 0}, {2, 2.5f, 0}, {2, 1.5f, 0}, {1, 1.5f, 0}}},
        {"facing the camera position", kParticleGeometryCameraFacing, kParticleFaceCameraPosition, one, zero, zero, 0.0f, zero, {0, 0, 5},
         {{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}}},
        {"flat horizontal: a turned square", kParticleGeometryFlatHorizontal, 0, one, zero, zero, 0.0f, zero, zero,
         {{-d, 0, d}, {d, 0, d}, {d, 0, -d}, {-d, 0, -d}}},
        {"stretched along its velocity", kParticleGeometryVelocityStretched, 0, one, {0, 0, -5}, {0, 1, 0}, 0.0f, zero, zero,
         {{0.5f, 0, -5}, {0.5f, -2, -5}, {-0.5f, -2, -5}, {-0.5f, 0, -5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The camera's world-to-camera matrix moves the world by minus its position.
        QuadFixture f(c.mode, c.alignment, kParticleStreamsDefault, Translation(-c.camera));
        f.job.systemScale = c.scale;
        f.job.settings.pivot = c.pivot;
        f.Add({{c.position, c.velocity}});
        // Rotation is written straight into the channel, whose entry exists only after Add.
        f.storage.rotationZ[0] = c.rotation;
        EXPECT_EQ(f.Generate(), 4u * 4u * 36u) << "the count is padded to a group of four";
        for (int v = 0; v < 4; ++v)
            ExpectNear(f.Corner(0, v), c.corners[v]);
        // Quad 3 is the last padding quad and has to lie exactly on the real one.
        for (int v = 0; v < 4; ++v)
            ExpectNear(f.Corner(3, v), c.corners[v]);
    }
}

// With the world-aligned quad the uniform form leaves corner 0 at x = -0.5, where the general form
// would add 0.5 for this pivot.
TEST(ParticleQuadGeometryTests, UniformFormIgnoresThePivotExceptWhenFacingTheCamera)
{
    QuadFixture aligned(kParticleGeometryCameraFacing, kParticleAlignToWorld);
    aligned.job.settings.pivot = Vector3f(0.5f, 0, 0);
    aligned.Add({{}});
    aligned.Generate(true);
    ExpectNear(aligned.Corner(0, 0), Vector3f(-0.5f, 0.5f, 0));

    QuadFixture facing(kParticleGeometryCameraFacing, kParticleFaceCameraPosition, kParticleStreamsDefault, Translation(Vector3f(0, 0, -5)));
    facing.job.settings.pivot = Vector3f(0.5f, 0, 0);
    facing.Add({{}});
    facing.Generate(true);
    // From a camera at z = 5 the width axis is -x: the pivot moves the quad half a size that way.
    ExpectNear(facing.Corner(0, 0), Vector3f(0.0f, 0.5f, 0));
    ExpectNear(facing.Corner(0, 1), Vector3f(-1.0f, 0.5f, 0));
}

TEST(ParticleQuadGeometryTests, DegenerateAndDeadParticlesCollapse)
{
    QuadFixture stretched(kParticleGeometryVelocityStretched, 0);
    // A velocity of zero gives no direction to stretch along. Corners 0 and 1 are the two ends of
    // the length, so their being equal means the quad has no area.
    stretched.Add({{Vector3f(0, 0, -5), Vector3f(0, 0, 0)}});
    stretched.Generate();
    ExpectNear(stretched.Corner(0, 0), stretched.Corner(0, 1));
    for (int v = 0; v < 4; ++v)
        EXPECT_TRUE(std::isfinite(stretched.Corner(0, v).x));

    QuadFixture dead(kParticleGeometryCameraFacing, kParticleAlignToView);
    // The second particle has an age of 100 percent and counts as dead. It keeps its slot in the
    // output, with its four corners pulled onto its position.
    dead.Add({{Vector3f(1, 2, 3)}, {Vector3f(4, 5, 6), Vector3f(0, 0, 0), 1.0f, 100.0f}});
    dead.Generate();
    for (int v = 0; v < 4; ++v)
        ExpectNear(dead.Corner(1, v), Vector3f(4, 5, 6));
    ExpectNear(dead.Corner(0, 1), Vector3f(1.5f, 2.5f, 3));
}

TEST(ParticleQuadGeometryTests, SizeLimitsAtTheParticlesDepth)
{
    // A perspective camera 20 wide at its far plane 100: the limits scale with -z / 100 * 20.
    struct Case
    {
        const char* what;
        float minSize, maxSize, size, z, halfWidth;
    };
    // First row: 0.5 * 20 * 10 / 100 allows a size of 1, so the 4 is cut to 1 and the half width
    // is 0.5. The minimum row gives 0.1 * 20 * 10 / 100 = 0.2, half of it 0.1. At z = 10 the same
    // products turn negative.
    const Case cases[] = {
        {"max 0.5: half the view width at depth 10", 0.0f, 0.5f, 4.0f, -10.0f, 0.5f},
        {"small enough to keep", 0.0f, 0.5f, 0.5f, -10.0f, 0.25f},
        {"min raises a tiny particle", 0.1f, 0.5f, 0.01f, -10.0f, 0.1f},
        {"behind the camera with a min: nothing", 0.1f, 0.5f, 1.0f, 10.0f, 0.0f},
        {"behind the camera without a min keeps its size", 0.0f, -1.0f, 1.0f, 10.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuadFixture f(kParticleGeometryCameraFacing, kParticleAlignToWorld, kParticleStreamPosition | kParticleStreamSize);
        f.job.sizeLimits = ComputeParticleSizeLimitScales(false, 20.0f, 100.0f, c.minSize, c.maxSize);
        // A negative maximum in the table stands for no upper limit. The pair written here is the
        // one the fixture starts with and does not change with depth.
        if (c.maxSize < 0.0f)
            f.job.sizeLimits.perspectiveMax = 0.0f, f.job.sizeLimits.orthographicMax = -1.0f;
        f.Add({{Vector3f(0, 0, c.z)}});
        f.storage.sizeX[0] = c.size;
        f.Generate();
        // The size stream follows the 12 position bytes and holds the full size after limiting,
        // twice the half width.
        EXPECT_NEAR(f.Read<float>(0, 0, 12), 2.0f * c.halfWidth, kTolerance);
        EXPECT_NEAR(f.Corner(0, 1).x, c.halfWidth, kTolerance);
    }
}

TEST(ParticleQuadGeometryTests, SheetFramesAndFlipsPickTheCornerCoordinates)
{
    struct Case
    {
        const char* what;
        float frame, flipU, flipV;
        float uv[4][2];
        float next[4][4];
    };
    // A frame is a fraction of the sheet: 0.99 * 4 tiles = 3.96, so tile 3 with a blend of 0.96.
    // Tile 3 is column 1 of row 1, with rows counting from the top, so v runs from 0.5 down to 0.
    // The next tile, 4, falls into row 2, where v goes on to -0.5, neither wrapped nor clamped. A
    // flip swaps the edges within a tile: with u flipped, vertex 0 of tile 0 gets u = 0.5 instead
    // of 0.
    const Case cases[] = {
        {"frame 0.99 of 2 x 2 is the bottom-right tile, the next one lies past the sheet", 0.99f, 0, 0,
         {{0.5f, 0.5f}, {1, 0.5f}, {1, 0}, {0.5f, 0}},
         {{0, 0, 0.96f, 3.96f}, {0.5f, 0, 0.96f, 3.96f}, {0.5f, -0.5f, 0.96f, 3.96f}, {0, -0.5f, 0.96f, 3.96f}}},
        {"frame 0 with u flipped", 0.0f, 1, 0,
         {{0.5f, 1}, {0, 1}, {0, 0.5f}, {0.5f, 0.5f}},
         {{1, 1, 0, 0}, {0.5f, 1, 0, 0}, {0.5f, 0.5f, 0, 0}, {1, 0.5f, 0, 0}}},
        {"both flipped", 0.0f, 1, 1,
         {{0.5f, 0.5f}, {0, 0.5f}, {0, 1}, {0.5f, 1}},
         {{1, 0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 1, 0, 0}, {1, 1, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QuadFixture f(kParticleGeometryCameraFacing, kParticleAlignToView, kParticleStreamPosition | kParticleStreamUV | kParticleStreamUV2BlendAndFrame);
        UVModule uv;
        uv.enabled = true;
        uv.tilesX = uv.tilesY = 2;
        uv.uvChannelMask = 3;
        uv.flipU = c.flipU;
        uv.flipV = c.flipV;
        // The fixture holds a pointer to this local, so uv has to live through both generation
        // calls.
        f.modules.uv = &uv;
        SetParticleRenderTiles(f.job.flags, 2, 2);
        f.Add({{}});
        f.Generate();
        ASSERT_NE(f.job.flags & kParticleRenderSheetFrames, 0u);
        // The module's frames are its own; the mapping reads the frame the scratch holds.
        std::fill(f.scratch.sheetFrames.begin(), f.scratch.sheetFrames.end(), c.frame);
        // Not Generate, which would evaluate the module again and overwrite the frames just set.
        f.GenerateOnly();
        for (int v = 0; v < 4; ++v)
        {
            // Bytes 12 to 19 hold the UV, 20 to 27 the next tile's UV, 28 the blend and 32 the
            // frame number.
            EXPECT_NEAR(f.Read<float>(0, v, 12), c.uv[v][0], kTolerance) << v;
            EXPECT_NEAR(f.Read<float>(0, v, 16), c.uv[v][1], kTolerance) << v;
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(f.Read<float>(0, v, 20 + 4 * static_cast<size_t>(k)), c.next[v][k], kTolerance) << v << "," << k;
        }
    }
}

TEST(ParticleQuadGeometryTests, StreamsFillExactlyTheLayoutsStride)
{
    const int allStreams = 0x3FFF;
    const int cases[] = {kParticleStreamsDefault, kParticleStreamPosition | kParticleStreamLifetime, allStreams};
    for (int streams : cases)
    {
        SCOPED_TRACE(streams);
        QuadFixture f(kParticleGeometryCameraFacing, kParticleAlignToView, streams);
        f.Add({{}, {}, {}, {}, {}});
        EXPECT_EQ(f.Generate(), 8u * 4u * f.Stride());
        EXPECT_EQ(f.vertices[8u * 4u * f.Stride()], 0xCD) << "nothing written past the last vertex";
    }

    QuadFixture age(kParticleGeometryCameraFacing, kParticleAlignToView, kParticleStreamPosition | kParticleStreamLifetime);
    ASSERT_EQ(age.Stride(), 20u);
    // Age 50 percent and lifetime 4: the stream carries the age as a fraction, 0.5, and the
    // inverse lifetime, 1 / 4 = 0.25.
    age.Add({{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 4.0f, 50.0f}});
    age.Generate();
    EXPECT_FLOAT_EQ(age.Read<float>(0, 2, 12), 0.5f);
    EXPECT_FLOAT_EQ(age.Read<float>(0, 2, 16), 0.25f);

    // The default vertex: normals lean 45 degrees out of the quad with the bend at 0, the colour as stored.
    QuadFixture quad(kParticleGeometryCameraFacing, kParticleAlignToView);
    quad.job.settings.normalDirection = 0.0f;
    quad.Add({{}});
    quad.storage.color[0] = ColorRGBA32(10, 20, 30, 40);
    quad.Generate();
    // With no bend a normal equals the corner's own offset from the centre, in the plane of the
    // quad and not of unit length.
    ExpectNear(quad.Read<Vector3f>(0, 0, 12), Vector3f(-0.5f, 0.5f, 0));
    ExpectNear(quad.Read<Vector3f>(0, 2, 12), Vector3f(0.5f, -0.5f, 0));
    EXPECT_EQ(quad.Read<uint32_t>(0, 0, 24), ColorRGBA32(10, 20, 30, 40).GetUInt32());
    EXPECT_FLOAT_EQ(quad.Read<float>(0, 3, kDefaultUVOffset), 0.0f);
    EXPECT_FLOAT_EQ(quad.Read<float>(0, 1, kDefaultUVOffset + 4), 1.0f);
}

TEST(ParticleQuadGeometryTests, PreparationSetsAxesBendAndSharedRotation)
{
    QuadFixture flat(kParticleGeometryFlatHorizontal, 0);
    // Both particles have the same rotation, which sets the shared-rotation flag; one differing
    // angle further down clears it.
    flat.Add({{}, {}});
    flat.Generate();
    ExpectNear(flat.job.quadAxis1, Vector3f(-1, 0, 0));
    ExpectNear(flat.job.quadAxis2, Vector3f(0, 0, 1));
    // A full bend turns the normal to the quad's world normal: up.
    ExpectNear(flat.job.normalBend, Vector3f(0, 1, 0));
    EXPECT_NE(flat.job.flags & kParticleRenderSharedRotation, 0u);

    QuadFixture turned(kParticleGeometryCameraFacing, kParticleAlignToView);
    turned.Add({{}, {}});
    turned.storage.rotationZ[1] = 0.5f;
    turned.Generate();
    EXPECT_EQ(turned.job.flags & kParticleRenderSharedRotation, 0u);
    // The second particle is turned, the first is not.
    ExpectNear(turned.Corner(0, 0), Vector3f(-0.5f, 0.5f, 0));
    // A clockwise turn of 0.5 radians takes x from -0.5 to about -0.2, far more than the 0.01
    // asked for.
    EXPECT_GT(std::fabs(turned.Corner(1, 0).x + 0.5f), 0.01f);
}

TEST(ParticleQuadGeometryTests, SortedQuadsAreWrittenFarthestFirst)
{
    QuadFixture f(kParticleGeometryCameraFacing, kParticleAlignToView);
    f.job.settings.sortMode = kParticleSortFarthestFirst;
    // In front of the camera depths are negative: z = -8 is the farthest.
    f.Add({{Vector3f(0, 0, -2)}, {Vector3f(1, 0, -8)}, {Vector3f(2, 0, -5)}});
    f.Generate();
    // Corner's first index is the drawing slot here: slot 0 holds particle 1, slot 1 particle 2
    // and slot 2 particle 0.
    EXPECT_FLOAT_EQ(f.Corner(0, 0).z, -8.0f);
    EXPECT_FLOAT_EQ(f.Corner(1, 0).z, -5.0f);
    EXPECT_FLOAT_EQ(f.Corner(2, 0).z, -2.0f);
    EXPECT_FLOAT_EQ(f.Corner(3, 0).z, -2.0f) << "the padding repeats the last sorted particle";
}
