// The probe baker: Qhull's tetrahedra with outer cells on every side of the hull, checked by walking
// to points inside and outside from every start and rebuilding each point from its weights.
#include <gtest/gtest.h>

#include <cmath>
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
    DestroyAndFreeObject(probes);
}
