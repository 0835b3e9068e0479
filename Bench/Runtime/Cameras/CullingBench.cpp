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
        ExtractProjectionPlanes(projection, planes);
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
