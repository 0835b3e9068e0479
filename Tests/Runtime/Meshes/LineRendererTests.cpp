#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <vector>

#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Tests/Common/LogCapture.h"

namespace
{
struct Vertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(Vertex) == kLineVertexStride, "line vertices are 24 bytes");

class TestLine : public LineRenderer
{
public:
    TestLine() : LineRenderer(MemoryLabel::Test, kCreateObjectDefault) {}
};

// Builds in the XY plane seen from +Z looking down -Z: the alignment space is the world moved to z = -10.
std::vector<Vertex> Build(const LineParameters& parameters, const std::vector<Vector3f>& positions)
{
    const uint64_t count = ComputeLineVertexCount(positions.size(), parameters.numCornerVertices, parameters.numCapVertices);
    std::vector<Vertex> out(count);
    Matrix4x4f toAlignment;
    toAlignment.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    Matrix4x4f toWorld;
    toWorld.SetTranslate(Vector3f(0.0f, 0.0f, 10.0f));
    BuildLineGeometry(out.data(), parameters, toAlignment, toWorld, positions.data(), static_cast<int>(positions.size()));
    return out;
}

float Distance2D(const Vector3f& a, const Vector3f& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}
} // namespace

TEST(LineGeometry, VertexCountsFollowPointsCornersAndCaps)
{
    struct Case
    {
        uint64_t points;
        int corners, caps;
        uint64_t expected;
    } cases[] = {{2, 0, 0, 4}, {3, 4, 0, 14}, {2, 0, 2, 20}, {1, 0, 0, 0}, {0, 5, 5, 0}, {3, -3, 0, 6},
                 // Counts past 32 bits do not wrap.
                 {3000000000ull, 0, 0, 6000000000ull}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeLineVertexCount(c.points, c.corners, c.caps), c.expected) << c.points << " " << c.corners << " " << c.caps;
}

TEST(LineGeometry, PolynomialTrigonometryIsCloseToTheLibrary)
{
    for (float x = -2.0f; x <= 2.0f; x += 0.0625f)
    {
        EXPECT_NEAR(LineCos2Pi(x), std::cos(2.0f * 3.14159265f * x), 2e-5f) << x;
        EXPECT_NEAR(LineSin2Pi(x), std::sin(2.0f * 3.14159265f * x), 2e-5f) << x;
    }
    for (float a = -3.1f; a <= 3.1f; a += 0.1f)
        EXPECT_NEAR(LineAtan2(std::sin(a) * 3.0f, std::cos(a) * 3.0f), a, 1e-5f) << a;
}

// A straight two-point line: a ribbon of the width across the line, v 1 on one side, u 0 to 1 (or the
// length in tile mode), positions back in the world.
TEST(LineGeometry, StraightLineMakesARibbonOfTheWidth)
{
    LineParameters parameters(MemoryLabel::Test);
    parameters.widthMultiplier = 0.5f;
    std::vector<Vertex> v = Build(parameters, {{0, 0, 0}, {10, 0, 0}});
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(Distance2D(v[0].position, v[1].position), 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v[2].position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].position.y), 0.25f, 1e-5f);
    EXPECT_NEAR(v[0].position.z, 0.0f, 1e-5f);
    EXPECT_EQ(v[0].v, 1.0f);
    EXPECT_EQ(v[1].v, 0.0f);
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[3].u, 1.0f);
    EXPECT_EQ(v[0].color.r, 255);

    parameters.textureMode = 1;
    v = Build(parameters, {{0, 0, 0}, {10, 0, 0}});
    EXPECT_FLOAT_EQ(v[3].u, 10.0f);
}

TEST(LineGeometry, MitersOfRightAnglesAndHairpins)
{
    LineParameters parameters(MemoryLabel::Test);
    parameters.widthMultiplier = 0.2f;
    // A right angle: the corner pair lies on the diagonal, sqrt(2) half widths from the corner.
    std::vector<Vertex> v = Build(parameters, {{0, 0, 0}, {5, 0, 0}, {5, 5, 0}});
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(Distance2D(v[2].position, Vector3f(5, 0, 0)), 0.1f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(Distance2D(v[3].position, Vector3f(5, 0, 0)), 0.1f * std::sqrt(2.0f), 1e-4f);

    // A hairpin keeps the plain normal; a very sharp turn stays within four half widths.
    v = Build(parameters, {{0, 0, 0}, {5, 0, 0}, {0, 0, 0}});
    EXPECT_NEAR(Distance2D(v[2].position, Vector3f(5, 0, 0)), 0.1f, 1e-4f);
    v = Build(parameters, {{0, 0, 0}, {5, 0, 0}, {0, 0.05f, 0}});
    EXPECT_LE(Distance2D(v[2].position, Vector3f(5, 0, 0)), 0.4f + 1e-4f);
}

TEST(LineGeometry, DegenerateSegmentsBorrowTheNextDirection)
{
    LineParameters parameters(MemoryLabel::Test);
    const std::vector<Vertex> v = Build(parameters, {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    for (const Vertex& vertex : v)
        ASSERT_TRUE(std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y)) << vertex.position.x;
    // The first pair stands across the x axis, as the next segment's does.
    EXPECT_NEAR(v[0].position.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(v[0].position.y), 0.5f, 1e-5f);

    // Zero total length: every u is 0.
    const std::vector<Vertex> still = Build(parameters, {{1, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(still[3].u, 0.0f);
}

// Rounded caps fan half circles around the ends; rounded corners keep every outer point one width from
// the inner point.
TEST(LineGeometry, CapsAndCornersAreRound)
{
    LineParameters parameters(MemoryLabel::Test);
    parameters.numCapVertices = 3;
    parameters.numCornerVertices = 4;
    const std::vector<Vertex> v = Build(parameters, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}});
    ASSERT_EQ(v.size(), ComputeLineVertexCount(3, 4, 3));
    // Start cap: 5 pairs of (rim, centre) or (centre, rim); every rim half a width from the start.
    for (int j = 0; j < 5; ++j)
    {
        const Vertex& a = v[size_t(j * 2)];
        const Vertex& b = v[size_t(j * 2 + 1)];
        const Vertex& rim = Distance2D(a.position, Vector3f(0, 0, 0)) > 0.25f ? a : b;
        const Vertex& centre = &rim == &a ? b : a;
        EXPECT_NEAR(Distance2D(rim.position, Vector3f(0, 0, 0)), 0.5f, 1e-4f) << j;
        EXPECT_NEAR(Distance2D(centre.position, Vector3f(0, 0, 0)), 0.0f, 1e-5f) << j;
        EXPECT_EQ(centre.v, 0.5f);
    }
    // The corner: 5 pairs after the cap (10 vertices) and the first point's pair (2).
    const Vertex* corner = &v[12];
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(Distance2D(corner[k * 2].position, corner[k * 2 + 1].position), 1.0f, 1e-4f) << k;
}

TEST(LineRenderer, ScriptCallsCheckTheirArguments)
{
    TestLine line;
    line.Reset();
    EXPECT_EQ(line.GetVertexCount(), 2);
    EXPECT_TRUE(line.IsRenderable());
    {
        LogCapture log;
        line.SetVertexCount(-1);
        EXPECT_EQ(log.CountContaining("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1u);
    }
    EXPECT_EQ(line.GetVertexCount(), 0);
    EXPECT_FALSE(line.IsRenderable());
    EXPECT_EQ(line.GetGeometryVertexCount(), 0u);

    line.SetVertexCount(3);
    EXPECT_TRUE(line.IsRenderable());
    for (const Vector3f& p : line.GetPoints()->points)
        EXPECT_TRUE(p == Vector3f(0.0f, 0.0f, 0.0f));
    {
        LogCapture log;
        line.SetPosition(3, Vector3f(1, 2, 3));
        line.SetPosition(-1, Vector3f(1, 2, 3));
        EXPECT_EQ(log.CountContaining("LineRenderer.SetPosition index out of bounds!"), 2u);
    }
    line.SetPosition(2, Vector3f(1, 2, 3));
    EXPECT_TRUE(line.GetPoints()->points[2] == Vector3f(1, 2, 3));
    line.SetPendingSceneUpdate(false);
}

// A build job holds the points: a write goes to a private copy and the held points stay as they were.
TEST(LineRenderer, EditsWhileSharedGoToAPrivateCopy)
{
    TestLine line;
    line.Reset();
    const LineRenderer::LinePoints* held = line.GetPoints();
    const_cast<LineRenderer::LinePoints*>(held)->Retain();
    line.SetPosition(1, Vector3f(7, 7, 7));
    EXPECT_NE(line.GetPoints(), held);
    EXPECT_TRUE(held->points[1] == Vector3f(0, 0, 1));
    EXPECT_TRUE(line.GetPoints()->points[1] == Vector3f(7, 7, 7));
    const_cast<LineRenderer::LinePoints*>(held)->Release();
    line.SetPendingSceneUpdate(false);
}

TEST(LineRenderer, BoundsAreTheBoxOfThePositions)
{
    TestLine line;
    line.Reset();
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(-1, 0, 2));
    line.SetPosition(1, Vector3f(3, 4, 2));
    line.SetPosition(2, Vector3f(1, -2, 6));
    AABB world;
    line.GetWorldAABB(world);
    EXPECT_TRUE(world.m_Center == Vector3f(1, 1, 4));
    EXPECT_TRUE(world.m_Extent == Vector3f(2, 3, 2));
    line.SetPendingSceneUpdate(false);
}

// Non-finite positions and the most corner and cap vertices write exactly the vertices counted.
TEST(LineGeometry, NonFinitePositionsStayInsideTheCountedVertices)
{
    LineParameters parameters(MemoryLabel::Test);
    parameters.numCornerVertices = 90;
    parameters.numCapVertices = 90;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Vector3f> positions = {{nan, 0, 0}, {inf, 1, 0}, {1, -inf, 0}, {1, 1, 0}, {1, 1, 0}};
    const uint64_t count = ComputeLineVertexCount(positions.size(), 90, 90);
    std::vector<uint8_t> out(count * kLineVertexStride + 64, 0xA5);
    Matrix4x4f identity = Matrix4x4f::identity;
    BuildLineGeometry(out.data(), parameters, identity, identity, positions.data(), static_cast<int>(positions.size()));
    for (size_t i = count * kLineVertexStride; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xA5) << i;
    EXPECT_NE(out[count * kLineVertexStride - 1], 0xA5) << "the last vertex was written";
}
