// The probe baker: Qhull's tetrahedra with outer cells on every side of the hull, checked by walking
// to points inside and outside from every start and rebuilding each point from its weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/GI/LightProbes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tools/ContentBuilder/ContentProbeBaker.h"

namespace
{
// Two layers (y 0 and 1) of 4 x 4 probes, jittered in x and z so no five lie on a sphere; each
// layer stays flat, so the hull rays inside its face are the face normal and those cells' cubic
// loses its leading term.
std::vector<Vector3f> SlabPositions()
{
    std::vector<Vector3f> positions;
    uint32_t state = 12345;
    auto jitter = [&]() {
        state = state * 1664525u + 1013904223u;
        return (static_cast<float>(state >> 8) / 16777216.0f - 0.5f) * 0.3f;
    };
    for (int layer = 0; layer < 2; ++layer)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k)
                positions.push_back(Vector3f(i + jitter(), static_cast<float>(layer), k + jitter()));
    return positions;
}

std::vector<SphericalHarmonicsL2> Coefficients(size_t count)
{
    std::vector<SphericalHarmonicsL2> out(count);
    for (size_t i = 0; i < count; ++i)
    {
        out[i].SetZero();
        out[i].sh[0] = static_cast<float>(i);
    }
    return out;
}

// The point the weights describe: the cell's probes (an outer cell's pushed out by the hull offset).
Vector3f Rebuilt(const LightProbeData& data, int index, const float weights[4], float hullOffset)
{
    const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[static_cast<size_t>(index)];
    Vector3f point(0, 0, 0);
    const bool outer = cell.indices[3] < 0;
    for (int v = 0; v < (outer ? 3 : 4); ++v)
    {
        const size_t probe = static_cast<size_t>(cell.indices[v]);
        Vector3f at = data.m_Positions[probe];
        if (outer)
            at += hullOffset * data.m_Tetrahedralization.m_HullRays[probe];
        point += weights[v] * at;
    }
    return point;
}
} // namespace

TEST(ContentProbeBaker, EveryPointInsideAndOutsideIsReachedAndRebuilt)
{
    LightProbes* probes = NewObject<LightProbes>();
    const std::vector<Vector3f> positions = SlabPositions();
    std::string error;
    ASSERT_TRUE(BakeLightProbes(positions, Coefficients(positions.size()), *probes, error)) << error;
    const LightProbeData& data = probes->GetData();
    EXPECT_TRUE(probes->ValidateTetrahedralization());
    int inner = 0, cubic = 0, quadratic = 0;
    for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
        (cell.indices[3] >= 0 ? inner : cell.indices[3] == kOuterCellCubic ? cubic : quadratic) += 1;
    EXPECT_GT(inner, 0);
    EXPECT_GT(cubic, 0) << "the slab's edges and sides";
    EXPECT_GT(quadratic, 0) << "inside the flat top and bottom";

    const int cells = static_cast<int>(data.m_Tetrahedralization.m_Tetrahedra.size());
    const Vector3f points[] = {
        {1.5f, 0.5f, 1.5f},  {0.2f, 0.1f, 2.7f}, // inside
        {1.5f, 3.0f, 1.5f},  {1.4f, -2.0f, 1.6f}, // above and below the flat faces
        {-3.0f, 0.5f, 1.5f}, {7.0f, 0.4f, 1.0f}, // beyond both sides
        {1.5f, 0.5f, -5.0f}, {-4.0f, 6.0f, 9.0f}, // and far off a corner
    };
    for (const Vector3f& point : points)
    {
        for (int start = 0; start < cells; start += 7)
        {
            int index = start;
            float weights[4];
            float hullOffset = 0.0f;
            GetLightProbeInterpolationWeights(data, point, index, weights, hullOffset);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, cells);
            for (float w : weights)
                EXPECT_GE(w, -1e-4f) << "at (" << point.x << ", " << point.y << ", " << point.z << ") from " << start;
            const Vector3f rebuilt = Rebuilt(data, index, weights, hullOffset);
            EXPECT_NEAR(rebuilt.x, point.x, 1e-3f);
            EXPECT_NEAR(rebuilt.y, point.y, 1e-3f);
            EXPECT_NEAR(rebuilt.z, point.z, 1e-3f);
        }
    }
    DestroyAndFreeObject(probes);
}

namespace
{
// Probes on an nx x ny x nz lattice of `spacing`, turned about y by `turn` radians and moved to `origin`.
std::vector<Vector3f> GridPositions(int nx, int ny, int nz, float spacing = 1.0f, float turn = 0.0f, Vector3f origin = Vector3f(0, 0, 0))
{
    std::vector<Vector3f> positions;
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z)
            {
                const float u = static_cast<float>(x) * spacing, w = static_cast<float>(z) * spacing;
                positions.push_back(origin + Vector3f(u * std::cos(turn) + w * std::sin(turn), static_cast<float>(y) * spacing,
                                                      w * std::cos(turn) - u * std::sin(turn)));
            }
    return positions;
}

float Volume(const LightProbeData& data, const Tetrahedron& cell)
{
    const Vector3f p3 = data.m_Positions[static_cast<size_t>(cell.indices[3])];
    const Vector3f a = data.m_Positions[static_cast<size_t>(cell.indices[0])] - p3;
    const Vector3f b = data.m_Positions[static_cast<size_t>(cell.indices[1])] - p3;
    const Vector3f c = data.m_Positions[static_cast<size_t>(cell.indices[2])] - p3;
    return std::fabs(Dot(a, Cross(b, c))) / 6.0f;
}
} // namespace

// Regular grids put five or more probes on one sphere everywhere: they still bake into cells that fill
// the box exactly, none flat, and a probe's own position gives back its own value.
TEST(ContentProbeBaker, RegularGridsBakeAndGiveEachProbeItsValue)
{
    const struct
    {
        int nx, ny, nz;
        float spacing, turn;
        Vector3f origin;
    } grids[] = {
        {2, 2, 2, 1.0f, 0.0f, Vector3f(0, 0, 0)},
        {3, 3, 3, 1.0f, 0.0f, Vector3f(0, 0, 0)},
        {4, 2, 3, 1.0f, 0.0f, Vector3f(0, 0, 0)},
        {5, 4, 5, 2.5f, 0.5f, Vector3f(120.0f, -7.0f, 40.0f)}, // turned, spread and far from the origin
        {6, 6, 6, 1.0f, 0.0f, Vector3f(0, 0, 0)},
        {10, 3, 4, 0.5f, 0.3f, Vector3f(10.0f, 3.0f, -5.0f)},
        {8, 8, 2, 1.0f, 1.0f, Vector3f(5.0f, 5.0f, 5.0f)},
    };
    for (const auto& grid : grids)
    {
        SCOPED_TRACE(testing::Message() << grid.nx << " x " << grid.ny << " x " << grid.nz << " turned " << grid.turn);
        LightProbes* probes = NewObject<LightProbes>();
        const std::vector<Vector3f> positions = GridPositions(grid.nx, grid.ny, grid.nz, grid.spacing, grid.turn, grid.origin);
        const float cube = grid.spacing * grid.spacing * grid.spacing;
        const std::vector<SphericalHarmonicsL2> coefficients = Coefficients(positions.size());
        std::string error;
        ASSERT_TRUE(BakeLightProbes(positions, coefficients, *probes, error)) << error;
        EXPECT_EQ(error, "") << "the plain run's refusal is no error once the grid is baked";
        EXPECT_TRUE(probes->ValidateTetrahedralization());
        const LightProbeData& data = probes->GetData();
        float volume = 0.0f, smallest = std::numeric_limits<float>::max();
        for (const Tetrahedron& cell : data.m_Tetrahedralization.m_Tetrahedra)
            if (cell.indices[3] >= 0)
            {
                volume += Volume(data, cell);
                smallest = std::min(smallest, Volume(data, cell));
            }
        EXPECT_NEAR(volume / cube, static_cast<float>((grid.nx - 1) * (grid.ny - 1) * (grid.nz - 1)), 1e-2f) << "the box, once";
        EXPECT_GE(smallest / cube, 1.0f / 6.0f - 1e-3f) << "no flat cell: lattice tetrahedra hold a sixth of a cube at least";

        const int cells = static_cast<int>(data.m_Tetrahedralization.m_Tetrahedra.size());
        for (size_t probe = 0; probe < positions.size(); ++probe)
        {
            int index = static_cast<int>(probe * 5) % cells;
            float weights[4];
            float hullOffset = 0.0f;
            GetLightProbeInterpolationWeights(data, positions[probe], index, weights, hullOffset);
            ASSERT_GE(index, 0);
            const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[static_cast<size_t>(index)];
            float value = 0.0f;
            for (int v = 0; v < (cell.indices[3] < 0 ? 3 : 4); ++v)
                value += weights[v] * coefficients[static_cast<size_t>(cell.indices[v])].sh[0];
            EXPECT_NEAR(value, static_cast<float>(probe), 1e-3f) << "probe " << probe;
        }
        // Between the probes and beyond the grid the walk still lands where its weights rebuild the point.
        const Vector3f offsets[] = {{0.3f, 0.6f, 0.45f}, {0.5f, 0.5f, 0.5f}, {-2.0f, 0.5f, 0.5f}, {0.5f, 5.0f, 0.2f}, {4.0f, -3.0f, 6.0f}};
        for (const Vector3f& offset : offsets)
        {
            const Vector3f point = grid.origin + offset * grid.spacing;
            int index = 0;
            float weights[4];
            float hullOffset = 0.0f;
            GetLightProbeInterpolationWeights(data, point, index, weights, hullOffset);
            ASSERT_GE(index, 0);
            const Vector3f rebuilt = Rebuilt(data, index, weights, hullOffset);
            EXPECT_NEAR(rebuilt.x, point.x, 2e-3f);
            EXPECT_NEAR(rebuilt.y, point.y, 2e-3f);
            EXPECT_NEAR(rebuilt.z, point.z, 2e-3f);
        }
        DestroyAndFreeObject(probes);
    }
}

TEST(ContentProbeBaker, SetsThatCannotBeTetrahedralizedAreRefused)
{
    LightProbes* probes = NewObject<LightProbes>();
    std::string error;
    const std::vector<Vector3f> three = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_FALSE(BakeLightProbes(three, Coefficients(3), *probes, error));
    EXPECT_EQ(error, "light probes need at least four positions");
    const std::vector<Vector3f> flat = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.3f}};
    EXPECT_FALSE(BakeLightProbes(flat, Coefficients(5), *probes, error));
    EXPECT_NE(error.find("cannot be tetrahedralized"), std::string::npos) << error;
    EXPECT_FALSE(BakeLightProbes(SlabPositions(), Coefficients(2), *probes, error));
    EXPECT_EQ(error, "light probes need one set of coefficients per position");
    EXPECT_TRUE(probes->GetData().m_Tetrahedralization.m_Tetrahedra.empty());

    JsonDocument document;
    document.Parse(R"([{"position": [0, 0, 0], "color": [1, 0, 0]}, {"position": [1, 0, 0]}])");
    EXPECT_FALSE(BakeContentLightProbes(document, *probes, error));
    EXPECT_EQ(error, "probe 1: give \"sh\" (27 numbers) or \"color\" (three numbers)");

    // The same text reused for a bake that succeeds holds no refusal afterwards.
    ASSERT_TRUE(BakeLightProbes(SlabPositions(), Coefficients(SlabPositions().size()), *probes, error));
    EXPECT_EQ(error, "");
    DestroyAndFreeObject(probes);
}
