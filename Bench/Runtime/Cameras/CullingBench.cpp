#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Cameras/CullingGeometry.h"

// 100,000 boxes against a camera's six frustum planes: the four-plane groups against a plain loop over
// the same planes. The goal is at most 0.6x of the loop's time.
namespace
{
constexpr int kBoxCount = 100000;

struct CullingScene
{
    CullingScene()
    {
        // A 60-degree view from the origin down -z, near 0.3, far 200.
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        const Vector4f r0 = projection.GetRow(0), r1 = projection.GetRow(1), r2 = projection.GetRow(2),
                       r3 = projection.GetRow(3);
        const Vector4f rows[6][2] = {{r3, r0}, {r3, r0}, {r3, r1}, {r3, r1}, {r3, r2}, {r3, r2}};
        for (int i = 0; i < 6; ++i)
        {
            const float sign = (i % 2 == 0) ? 1.0f : -1.0f;
            const Vector4f& a = rows[i][0];
            const Vector4f& b = rows[i][1];
            planes[i] = Plane(Vector3f(a.x + sign * b.x, a.y + sign * b.y, a.z + sign * b.z), a.w + sign * b.w);
            planes[i].NormalizeRobust();
        }
        paddedCount = PrepareOptimizedPlanes(planes, 6, groups);
        std::mt19937 random(42);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f), z(-250.0f, 50.0f), size(0.1f, 3.0f);
        boxes.reserve(kBoxCount);
        for (int i = 0; i < kBoxCount; ++i)
            boxes.emplace_back(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
    }

    Plane planes[6];
    OptimizedPlaneGroup groups[2];
    int paddedCount = 0;
    std::vector<AABB> boxes;
};

const CullingScene& Scene()
{
    static const CullingScene scene;
    return scene;
}

void BM_CullBoxes_OptimizedPlanes(benchmark::State& state)
{
    const CullingScene& scene = Scene();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBOptimizedPlanes(box, scene.groups, scene.paddedCount) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_OptimizedPlanes)->Unit(benchmark::kMicrosecond);

void BM_CullBoxes_ScalarPlaneLoop(benchmark::State& state)
{
    const CullingScene& scene = Scene();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : scene.boxes)
            visible += IntersectAABBPlanes(box, scene.planes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
BENCHMARK(BM_CullBoxes_ScalarPlaneLoop)->Unit(benchmark::kMicrosecond);
} // namespace
