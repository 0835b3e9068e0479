// Trail ribbons read back from the vertices the trail job writes: the strip's order with its doubled
// ends, widths, u along the ribbon, the head point, and the header's vertex budget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Particles/Modules/TrailModule.h"
#include "Runtime/Particles/ParticleTrailGeometry.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Mirrors the byte layout the trail job writes, so the raw output can be read by field and whole
// vertices can be compared with memcmp.
struct TrailVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
// Run hands the job a byte pointer into an array of this struct; with a different stride, vertices
// after the first would be read from the wrong offset.
static_assert(sizeof(TrailVertex) == kLineVertexStride);

// Particles seen by an identity camera 10 units in front of it, with their recorded points (oldest
// first) in a ring of 8.
struct TrailFixture
{
    // Particles are added before the trail rings are sized, because the rings follow the storage's
    // capacity. The job then keeps pointers to this object's own storage and trail members, so a
    // fixture must stay where it was built and not be copied.
    TrailFixture(const std::vector<Vector3f>& heads, const std::vector<std::vector<Vector3f>>& histories)
    {
        std::vector<TestParticle> particles;
        for (const Vector3f& head : heads)
            particles.push_back({head});
        AddTestParticles(storage, particles);
        storage.trailData.Resize(storage.Capacity(), 8);
        for (size_t i = 0; i < histories.size(); ++i)
            for (const Vector3f& point : histories[i])
                storage.trailData.PushPoint(static_cast<int>(i), ParticleTrailData::Point{point, 0.0f});
        job.storage = &storage;
        job.modules.trail = &trail;
        job.toView.SetIdentity();
        job.cameraToWorld.SetIdentity();
        job.localToWorld.SetIdentity();
        // These two flags are copied here, once. A test that changes them later has to write to
        // the job, whereas other trail settings, such as textureMode, are read through the pointer
        // and can be changed on the module.
        job.sizeAffectsWidth = trail.sizeAffectsWidth;
        job.inheritColor = trail.inheritParticleColor;
    }
    // budget is what the job is told it may write and room is what the buffer really holds. Making
    // room larger exposes writes past the budget, since untouched vertices keep the marker u of
    // -1.
    std::vector<TrailVertex> Run(uint32_t budget, size_t room)
    {
        std::vector<TrailVertex> vertices(room, TrailVertex{Vector3f(-99, -99, -99), ColorRGBA32(1, 2, 3, 4), -1, -1});
        written = GenerateParticleTrails(reinterpret_cast<uint8_t*>(vertices.data()), budget, job);
        return vertices;
    }
    std::vector<TrailVertex> Run()
    {
        // Asks for exactly as many vertices as the rings need, which is the normal agreement
        // between the count and the job.
        const uint32_t count = CountTrailVertices(storage);
        return Run(count, count);
    }

    ParticleStorage storage;
    TrailModule trail;
    ParticleTrailJobData job;
    uint32_t written = 0;
};

// Expects the two edge vertices of one ribbon point; their distance is the full width there.
float HalfWidthAt(const TrailVertex& a, const TrailVertex& b)
{
    return 0.5f * Magnitude(a.position - b.position);
}
} // namespace

TEST(ParticleTrailGeometryTests, OneRecordedPointGivesSixVerticesWithDoubledEnds)
{
    // The head and one recorded point make two cross-sections of two vertices, and doubling the
    // first and last brings 4 to 6. In general a ribbon takes 2 x (recorded points + 1) + 2
    // vertices. The doubled ends give zero-area triangles, which lets separate ribbons share one
    // strip.
    TrailFixture f({Vector3f(0, 0, -10)}, {{Vector3f(1, 0, -10)}});
    const std::vector<TrailVertex> v = f.Run();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(f.written, 6u);
    const float us[6] = {0, 0, 0, 1, 1, 1};
    // The edges alternate 1, 0 along the strip, with the leading 1 and the closing 0 repeated by
    // the doubling.
    const float vs[6] = {1, 1, 0, 1, 0, 0};
    for (size_t k = 0; k < 6; ++k)
    {
        EXPECT_FLOAT_EQ(v[k].u, us[k]) << k;
        EXPECT_EQ(v[k].v, vs[k]) << k;
        EXPECT_EQ(v[k].color.GetUInt32(), 0xFFFFFFFFu) << "white particle, white gradients";
        EXPECT_FLOAT_EQ(v[k].position.z, -10.0f) << k;
    }
    EXPECT_EQ(std::memcmp(&v[0], &v[1], sizeof(TrailVertex)), 0) << "the first vertex is doubled";
    EXPECT_EQ(std::memcmp(&v[4], &v[5], sizeof(TrailVertex)), 0) << "the last vertex is doubled";
    // The ribbon runs along x and is widened along y by half the size either side.
    EXPECT_FLOAT_EQ(v[0].position.x, 0.0f);
    // Which edge lies on top is left open here; the checks that follow require the two edges to be
    // opposite and to keep their sides along the ribbon.
    EXPECT_FLOAT_EQ(std::fabs(v[0].position.y), 0.5f);
    EXPECT_FLOAT_EQ(v[2].position.y, -v[0].position.y);
    EXPECT_FLOAT_EQ(v[3].position.x, 1.0f);
    EXPECT_FLOAT_EQ(v[3].position.y, v[0].position.y);
    EXPECT_FLOAT_EQ(v[4].position.y, -v[3].position.y);
}

TEST(ParticleTrailGeometryTests, TheWidthFollowsSizeModeAndSystemScale)
{
    struct Case
    {
        const char* what;
        bool sizeAffectsWidth, size3D, mesh;
        Vector3f size, systemScale;
        // Expected half widths from a base width of 1: size x of 3 gives 1.5, the square root of 4
        // x 1 is 2 and gives 1, the cube root of 4 x 2 x 1 = 8 is 2 and gives 1, and a system
        // scale of 2 on each axis gives 1 the same way.
        float halfWidth;
    } cases[] = {
        {"size ignored", false, false, false, Vector3f(3, 3, 3), Vector3f(1, 1, 1), 0.5f},
        {"size x", true, false, false, Vector3f(3, 3, 3), Vector3f(1, 1, 1), 1.5f},
        {"quads: square root of x times y", true, true, false, Vector3f(4, 1, 1), Vector3f(1, 1, 1), 1.0f},
        {"meshes: cube root of the volume", true, true, true, Vector3f(4, 2, 1), Vector3f(1, 1, 1), 1.0f},
        {"system scale: cube root of its volume", true, false, false, Vector3f(1, 1, 1), Vector3f(2, 2, 2), 1.0f},
    };
    for (const Case& c : cases)
    {
        TrailFixture f({Vector3f(0, 0, -10)}, {{Vector3f(1, 0, -10)}});
        // The separate y and z size channels must be added before they are written below; without
        // them sizeX stands for the whole size.
        if (c.size3D)
            f.storage.AddSize3DChannels();
        f.storage.sizeX[0] = c.size.x;
        if (c.size3D)
        {
            f.storage.sizeY[0] = c.size.y;
            f.storage.sizeZ[0] = c.size.z;
        }
        f.job.sizeAffectsWidth = c.sizeAffectsWidth;
        f.job.meshParticles = c.mesh;
        f.job.systemScale = c.systemScale;
        const std::vector<TrailVertex> v = f.Run();
        // In a strip of six, vertices 1 and 2 are the pair at the head and 3 and 4 the pair at the
        // recorded point; 0 and 5 are the doubles.
        EXPECT_NEAR(HalfWidthAt(v[1], v[2]), c.halfWidth, 1e-5f) << c.what << " at the head";
        EXPECT_NEAR(HalfWidthAt(v[3], v[4]), c.halfWidth, 1e-5f) << c.what << " at the end";
    }
}

TEST(ParticleTrailGeometryTests, UStretchesOverTheRibbonOrTilesByLength)
{
    // Head at 0, newest point at 1, oldest at 3: length 3.
    for (int mode : {0, 1})
    {
        // Points are pushed oldest first, so the one at 3 goes in before the one at 1, and the
        // ribbon runs 0, 1, 3 from the head.
        TrailFixture f({Vector3f(0, 0, -10)}, {{Vector3f(3, 0, -10), Vector3f(1, 0, -10)}});
        f.trail.textureMode = mode;
        const std::vector<TrailVertex> v = f.Run();
        ASSERT_EQ(v.size(), 8u);
        // Mode 0 spreads u from 0 to 1 over the ribbon, putting the newest point at 1/3. Mode 1
        // makes u the distance from the head, so the same points get 1 and 3.
        const float scale = mode == 1 ? 3.0f : 1.0f;
        const float us[8] = {0, 0, 0, 1.0f / 3, 1.0f / 3, 1, 1, 1};
        for (size_t k = 0; k < 8; ++k)
            EXPECT_NEAR(v[k].u, us[k] * scale, 1e-5f) << "mode " << mode << ", vertex " << k;
        EXPECT_FLOAT_EQ(v[3].position.x, 1.0f) << "the newest point follows the head";
        EXPECT_FLOAT_EQ(v[6].position.x, 3.0f);
    }
}

TEST(ParticleTrailGeometryTests, ADeadLocalParticleWithWorldPointsEndsAtItsNewestPoint)
{
    TrailFixture f({Vector3f(0, 0, 0), Vector3f(0, 0, 0)}, {{Vector3f(2, 5, -10)}, {Vector3f(2, 5, -10)}});
    // The recorded points are already in world space while the particle positions are still local,
    // so the matrix may move the heads but not the points. The live head goes from the origin to
    // (0, 5, -10).
    f.job.worldPoints = true;
    f.job.localToWorld.SetTranslate(Vector3f(0, 5, -10));
    // An age above 100 percent marks the second particle as dead. Its ribbon still takes six
    // vertices, so it starts at index 6, but its head falls on its one recorded point at x = 2
    // instead of its own position.
    f.storage.agePercent[1] = 101.0f;
    const std::vector<TrailVertex> v = f.Run();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].position.x, 0.0f) << "a live particle's head is its position in world space";
    EXPECT_NEAR(0.5f * (v[1].position.y + v[2].position.y), 5.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v[6].position.x, 2.0f) << "a dead one's head is its newest point";
}

TEST(ParticleTrailGeometryTests, RingsNeedingMoreThanTheHeaderGiveWriteNoFurther)
{
    // Two ribbons of 6 vertices, but the header (a module count out of step with the rings) has 8.
    TrailFixture f({Vector3f(0, 0, -10), Vector3f(0, 1, -10)}, {{Vector3f(1, 0, -10)}, {Vector3f(1, 1, -10)}});
    // A budget of 8 in a buffer of 12: the first ribbon takes 6, and the second does not fit in
    // the remaining 2, so it is left out whole rather than cut. The returned count covers ribbon
    // vertices and not the two fillers.
    const std::vector<TrailVertex> v = f.Run(8, 12);
    EXPECT_EQ(f.written, 6u);
    // The header's room left repeats the last ribbon vertex: degenerate, never stale chunk bytes.
    for (size_t k = 6; k < 8; ++k)
        EXPECT_EQ(std::memcmp(&v[k], &v[5], sizeof(TrailVertex)), 0) << "vertex " << k;
    // The marker value set by Run must survive here, which shows that the job stopped at the
    // budget and not at the end of the buffer.
    for (size_t k = 8; k < 12; ++k)
        EXPECT_EQ(v[k].u, -1.0f) << "vertex " << k << " is past what the header allows";
}

TEST(ParticleTrailGeometryTests, AHeaderLargerThanTheRingsIsFilledWithDegenerateVertices)
{
    // Rings emptied after the count was taken: nothing to draw, but every header vertex written.
    TrailFixture f({Vector3f(0, 0, -10)}, {{Vector3f(1, 0, -10)}});
    // The budget of 6 passed below is what the ring held before this call, which reproduces a
    // count taken too early.
    f.storage.trailData.ResetRings();
    const std::vector<TrailVertex> v = f.Run(6, 6);
    EXPECT_EQ(f.written, 0u);
    for (const TrailVertex& vertex : v)
        EXPECT_EQ(std::memcmp(&vertex, &v[0], sizeof(TrailVertex)), 0);
    // A u of 0 instead of the marker -1 shows that the fillers were really written, as identical
    // untouched vertices would pass the comparison above too.
    EXPECT_EQ(v[0].u, 0.0f);
}
