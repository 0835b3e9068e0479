// Triangle placement of 10,000 particles on a 10,000-triangle mesh (the area search, the corner
// fetch and the weighted point, four particles at a time) against a plain loop drawing the same
// random numbers, searching the same running area sums with std::upper_bound and weighting the same
// corners.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Particles/Modules/ShapeModule.h"

namespace
{
// Times two ways of scattering points over one bumpy grid mesh by triangle area. A fixture builds
// the mesh, hands it to a shape module and acquires the module's triangle table and vertex
// channels, all before the timed loop. One benchmark calls the module's sampler; the other unpacks
// the table into plain arrays and searches those. Both start from the same seed and write four
// points per step, so the particle count has to stay a multiple of four or the last group would
// run past the end of the point array.
constexpr int kParticles = 10000;
constexpr int kColumns = 100;
constexpr int kRows = 50; // two triangles per cell: 10,000
constexpr uint32_t kSeed = 11;

// A grid whose cells differ in size, so the areas and their sums are uneven.
Mesh* MakeGridMesh()
{
    // Both arrays are running sums from 0: a column adds a width between 0.5 and 2.0, a row a
    // height between 0.5 and 1.7.
    std::vector<float> xs(kColumns + 1), ys(kRows + 1);
    for (int i = 1; i <= kColumns; ++i)
        xs[size_t(i)] = xs[size_t(i - 1)] + 0.5f + float(i % 7) * 0.25f;
    for (int j = 1; j <= kRows; ++j)
        ys[size_t(j)] = ys[size_t(j - 1)] + 0.5f + float(j % 5) * 0.3f;
    std::vector<Vector3f> positions;
    for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i)
            positions.push_back(Vector3f(xs[size_t(i)], ys[size_t(j)], float((i * j) % 3) * 0.1f));
    std::vector<int32_t> indices;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i)
        {
            // A row holds kColumns + 1 vertices. Cell i = 2, j = 1 gives a = 103, b = 104, c =
            // 204, d = 205, hence triangles (103, 104, 204) and (104, 205, 204), both wound the
            // same way.
            const int32_t a = j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    Mesh* mesh = NewObject<Mesh>();
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

struct MeshShapeFixture
{
    MeshShapeFixture() : mesh((BehaviourBench::StartBenchScriptRuntime(), MakeGridMesh())) // the engine's classes, for the mesh
    {
        shape.type = kParticleShapeMeshAsset;
        shape.placementMode = TrianglePlacement;
        shape.mesh = PPtr<Mesh>(mesh);
        shape.AcquireMeshData(Matrix4x4f::identity);
        GetMeshSampleChannels(*shape.GetAcquiredMeshData(), false, channels);
    }
    ~MeshShapeFixture()
    {
        // Members are destroyed after this body, so the shape has to let go of the mesh data and
        // the mesh here, before the mesh is freed.
        shape.ReleaseMeshData();
        shape.UnlinkFromMesh();
        DestroyAndFreeObject(mesh);
    }

    Mesh* mesh;
    ShapeModule shape;
    MeshSampleChannels channels;
};

void BM_MeshTrianglePlacement(benchmark::State& state)
{
    MeshShapeFixture fixture;
    const MeshTriangleTable& table = fixture.shape.GetTriangleTable();
    RandomState4::Seed(fixture.shape.random, kSeed);
    std::vector<Vector3f> points(kParticles);
    for (auto _ : state)
    {
        for (int group = 0; group < kParticles; group += 4)
        {
            MeshSampleGroup s;
            SampleMeshTriangle(table, fixture.channels, fixture.shape.random, s);
            std::copy(s.point, s.point + 4, points.begin() + group);
        }
        benchmark::DoNotOptimize(points.data());
    }
}

// The same table copied into plain arrays: sums, corners, positions.
void BM_PlainUpperBoundPlacement(benchmark::State& state)
{
    MeshShapeFixture fixture;
    const MeshTriangleTable& table = fixture.shape.GetTriangleTable();
    const std::vector<float> sums(table.runningAreas.begin(), table.runningAreas.begin() + table.count);
    // Flattened, so triangle t has its corners at 3t, 3t + 1 and 3t + 2. The grid's 101 * 51 =
    // 5,151 vertices fit in 16 bits.
    std::vector<uint16_t> corners;
    for (int t = 0; t < table.count; ++t)
        corners.insert(corners.end(), {table.records[size_t(t)].first, table.records[size_t(t)].second, table.records[size_t(t)].third});
    std::vector<Vector3f> vertices(fixture.mesh->GetVertexCount());
    fixture.mesh->ExtractVertexArray(vertices.data());
    const float total = table.totalArea;
    RandomState4 random;
    RandomState4::Seed(random, kSeed);
    std::vector<Vector3f> points(kParticles);
    for (auto _ : state)
    {
        for (int group = 0; group < kParticles; group += 4)
        {
            float r1[4], r2[4], r3[4];
            random.GetFloat(r1);
            random.GetFloat(r2);
            random.GetFloat(r3);
            for (int lane = 0; lane < 4; ++lane)
            {
                // Finds the first running sum strictly greater than the target. With sums 1, 3, 6
                // a target of 3 gives index 2, while a target of 6 gives 3, one past the end,
                // which the clamp on the next line brings back to 2.
                const size_t found = size_t(std::upper_bound(sums.begin(), sums.end(), total * (1.0f - r1[lane])) - sums.begin());
                const size_t t = std::min(found, sums.size() - 1) * 3;
                float a = r2[lane], b = r3[lane];
                // Folds the half of the unit square outside the triangle back into it, keeping the
                // spread even: 0.8 and 0.7 become 0.2 and 0.3, leaving 0.5 for the third corner.
                if (a + b > 1.0f)
                {
                    a = 1.0f - a;
                    b = 1.0f - b;
                }
                points[size_t(group + lane)] = vertices[corners[t]] * a + vertices[corners[t + 1]] * b + vertices[corners[t + 2]] * (1.0f - a - b);
            }
        }
        benchmark::DoNotOptimize(points.data());
    }
}
} // namespace

BENCHMARK(BM_MeshTrianglePlacement);
BENCHMARK(BM_PlainUpperBoundPlacement);
