// The batch meshes' cache and layout, read back through the script mesh API.
#include <gtest/gtest.h>

#include "Scripts/Support/ImageEffects/BatchMeshes.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::MeshArray;
using Support::QuadBatchMeshes;
using Support::TriangleBatchMeshes;

namespace
{
// Checks the meshes that hold one quad or triangle per texel: how a total is split over several
// meshes, when the cached array is kept or replaced, and where each primitive's vertices lie.
// MeshesFor goes through a static cache that holds one array, keyed by the total of width times
// height, while MeshFor builds a single mesh from a count and a starting index. Because the cache
// is static it outlives a test, so the fixture empties it at teardown, before the base class takes
// down the rest.
class BatchMeshes : public ImageEffectTest
{
protected:
    void TearDown() override
    {
        QuadBatchMeshes::Release();
        TriangleBatchMeshes::Release();
        ImageEffectTest::TearDown();
    }
    // Counts indices, not triangles: a quad adds 6, a triangle 3.
    static int32_t IndexCount(Api::Mesh* mesh) { return static_cast<int32_t>(mesh->GetTriangles(0)->Length()); }
};
} // namespace

TEST_F(BatchMeshes, TheArraySplitsAtTheLimitAndIsReusedForTheSameTotal)
{
    struct Case
    {
        int32_t width, height;
        std::vector<int32_t> quadsPerMesh;
    };
    // A mesh takes at most 10833 quads, which is 64998 indices, and the last one gets the rest.
    // 110 x 100 = 11000 leaves 167; 320 x 240 = 76800 fills seven meshes with 75831 and leaves
    // 969.
    const Case cases[] = {{100, 100, {10000}}, {110, 100, {10833, 167}}, {320, 240, {10833, 10833, 10833, 10833, 10833, 10833, 10833, 969}}};
    for (const Case& c : cases)
    {
        MeshArray* meshes = QuadBatchMeshes::MeshesFor(c.width, c.height);
        ASSERT_NE(meshes, nullptr);
        ASSERT_EQ(meshes->Length(), static_cast<int32_t>(c.quadsPerMesh.size())) << c.width << "x" << c.height;
        for (size_t i = 0; i < c.quadsPerMesh.size(); ++i)
        {
            Api::Mesh* mesh = (*meshes)[static_cast<int64_t>(i)];
            EXPECT_EQ(mesh->GetVertices()->Length(), 4 * c.quadsPerMesh[i]);
            EXPECT_EQ(IndexCount(mesh), 6 * c.quadsPerMesh[i]);
            EXPECT_EQ(static_cast<int32_t>(mesh->get_hideFlags()), 52);
        }
    }
    // The loop ended with 76800 quads cached, so this call builds the 10000-quad array that the
    // next one should find.
    MeshArray* square = QuadBatchMeshes::MeshesFor(100, 100);
    Api::Mesh* kept = (*square)[0];
    // 200 x 50 is 10000 again, though the shape differs.
    EXPECT_EQ(QuadBatchMeshes::MeshesFor(200, 50), square) << "the same total keeps the array";
    EXPECT_TRUE(Api::Object::IsAlive(kept));
}

TEST_F(BatchMeshes, ARebuildDestroysTheReplacedMeshesAndADestroyedOneForcesARebuild)
{
    // 11000 quads give two meshes, so the test can see that the whole array is destroyed and not
    // just its first entry.
    MeshArray* first = QuadBatchMeshes::MeshesFor(110, 100);
    Api::Mesh* old0 = (*first)[0];
    Api::Mesh* old1 = (*first)[1];
    MeshArray* second = QuadBatchMeshes::MeshesFor(10, 10);
    EXPECT_NE(second, first);
    EXPECT_FALSE(Api::Object::IsAlive(old0)) << "nothing draws the replaced meshes";
    EXPECT_FALSE(Api::Object::IsAlive(old1));

    Api::Object::DestroyImmediate((*second)[0], false);
    EXPECT_FALSE(QuadBatchMeshes::HoldsMeshes());
    // The total is the same as before, so only the check for dead meshes can cause this rebuild.
    MeshArray* rebuilt = QuadBatchMeshes::MeshesFor(10, 10);
    EXPECT_TRUE(QuadBatchMeshes::HoldsMeshes());
    EXPECT_TRUE(Api::Object::IsAlive((*rebuilt)[0]));

    QuadBatchMeshes::Release();
    EXPECT_FALSE(QuadBatchMeshes::HoldsMeshes());
    EXPECT_FALSE(Api::Object::IsAlive((*rebuilt)[0]));
}

TEST_F(BatchMeshes, EachPrimitiveSitsOnItsTexelWithTheCornersInTheFirstCoordinates)
{
    const int32_t width = 7;
    const int32_t height = 5;
    Api::Mesh* quads = KeepScript(QuadBatchMeshes::MeshFor(width * height, 0, width, height));
    auto* vertices = quads->GetVertices();
    auto* corners = quads->GetUv0();
    auto* texels = quads->GetUv1();
    auto* indices = quads->GetTriangles(0);
    // The last quad, number 34, tests both axes: column 34 % 7 = 6 and row 34 / 7 = 4, so its
    // texel coordinate is (6/7, 4/5).
    const int32_t last = width * height - 1;
    const float x = static_cast<float>(last % width) / width;
    const float y = static_cast<float>(last / width) / height;
    for (int32_t k = 0; k < 4; ++k)
    {
        // All four vertices of a quad share one position, here (2 * 6/7 - 1, 2 * 4/5 - 1) =
        // (0.714, 0.6); only the first coordinates tell the corners apart.
        const Api::Vector3 p = (*vertices)[4 * last + k];
        EXPECT_FLOAT_EQ(p.x, 2.0f * (width - 1) / width - 1.0f);
        EXPECT_FLOAT_EQ(p.y, 2.0f * (height - 1) / height - 1.0f);
        EXPECT_FLOAT_EQ(p.z, 1.0f);
        EXPECT_FLOAT_EQ((*texels)[4 * last + k].x, x);
        EXPECT_FLOAT_EQ((*texels)[4 * last + k].y, y);
    }
    const float cornerXs[] = {0, 1, 0, 1};
    const float cornerYs[] = {0, 0, 1, 1};
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ((*corners)[4 * 3 + k].x, cornerXs[k]);
        EXPECT_FLOAT_EQ((*corners)[4 * 3 + k].y, cornerYs[k]);
    }
    // Quad 3 owns vertices 12 to 15, and its two triangles share the edge from 13 to 14.
    const int32_t quadIndices[] = {12, 13, 14, 13, 14, 15};
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ((*indices)[6 * 3 + k], quadIndices[k]);

    // Started at quad 9 of a 7-wide grid: the first quad sits at (2, 1).
    Api::Mesh* tail = KeepScript(TriangleBatchMeshes::MeshFor(2, 9, width, height));
    // Two triangles of three vertices each. The start of 9 moves the texel coordinates only:
    // vertices and indices count from 0 within the mesh, so the last index is 5.
    EXPECT_EQ(tail->GetVertices()->Length(), 6);
    EXPECT_FLOAT_EQ((*tail->GetUv1())[0].x, 2.0f / width);
    EXPECT_FLOAT_EQ((*tail->GetUv1())[0].y, 1.0f / height);
    EXPECT_EQ((*tail->GetTriangles(0))[5], 5);
}

TEST_F(BatchMeshes, ATotalBeyondTheIntRangeIsRefused)
{
    LogCapture log;
    // The product is 4900000000. Cut to 32 bits it would be 605032704, a positive number that
    // looks valid, so the range has to be checked on a wider product.
    EXPECT_EQ(QuadBatchMeshes::MeshesFor(70000, 70000), nullptr);
    EXPECT_EQ(log.CountContaining("Batch meshes"), 1u);
    EXPECT_FALSE(QuadBatchMeshes::HoldsMeshes());
}
