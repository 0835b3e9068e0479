/*
 * Times the culling of shadow casters for one directional light, once with jobs and once in a
 * plain loop. Both benchmarks read a shared scene of random boxes, a camera at the origin and a
 * light pose, built on first use. The job version schedules, waits, reads the count and frees the
 * index lists in each iteration. The loop prepares its planes and caster test once, then applies
 * the same kind of tests node by node.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/SharedLightData.h"

// Shadow-caster culling of 100,000 nodes for one directional light on 8 workers against one loop of
// the same plane and caster tests (goal at most 0.5x of the loop).
namespace
{
constexpr int kWorkers = 8;
constexpr int kNodeCount = 100000;
constexpr int kBenchRendererType = 2;

// Its world box is the fixed one given at construction, without a transform behind it; the scene
// copies that same box into its own bounds array.
class CasterBenchRenderer : public BaseRenderer
{
public:
    explicit CasterBenchRenderer(const AABB& bounds) : BaseRenderer(kBenchRendererType), m_Bounds(bounds) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override { m_RendererData.m_WorldAABB = m_Bounds; }

private:
    AABB m_Bounds;
};

struct CasterBenchScene
{
    // The light is created by hand and handed back through Release in the destructor, while the
    // active-light record merely borrows the pointer.
    CasterBenchScene() : light(TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling))
    {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f), z(-250.0f, 50.0f), size(0.1f, 3.0f);
        for (int i = 0; i < kNodeCount; ++i)
        {
            const AABB box(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
            renderers.push_back(std::make_unique<CasterBenchRenderer>(box));
            SceneNode node;
            node.renderer = renderers.back().get();
            // Nodes and bounds grow in step, so index i means the same renderer in both arrays.
            nodes.push_back(node);
            bounds.push_back(box);
        }
        Matrix4x4f projection;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
        data.cullingMask = 0xFFFFFFFFu;
        data.position = Vector3f(0, 0, 0);
        // There is no view matrix, so the inverse projection alone leads from clip space to world
        // space, and the cull planes come from that same projection.
        InvertMatrixGaussJordan(projection, data.shadowClipToWorld);
        ExtractProjectionPlanes(projection, data.shadowCullPlanes);
        data.shadowDistanceOverProjectionFar = 1.0f;
        light->Reset();
        light->m_Type = kLightDirectional;
        Matrix4x4f pose;
        const Vector3f forward = Normalize(Vector3f(0.3f, -0.8f, -0.5f));
        // Two cross products build a right-angled basis around the light direction; right comes
        // out near (-0.86, 0, -0.51). The direction must not be parallel to the y axis, or the
        // first product would be zero and could not be normalized.
        const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
        pose.SetPositionAndBasis(Vector3f(0, 0, 0), right, Cross(forward, right), forward);
        light->SetLocalToWorld(pose);
        // Called after the type and pose are set, so that derived values are computed from the
        // final light.
        light->Precalc();
        record = ActiveLight{};
        record.light = light;
        record.lightType = kLightDirectional;
    }
    ~CasterBenchScene() { light->Release(); }

    std::vector<std::unique_ptr<CasterBenchRenderer>> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    ShadowCullData data{};
    SharedLightData* light;
    ActiveLight record;
};

CasterBenchScene& Scene()
{
    static CasterBenchScene scene;
    return scene;
}

void BM_ShadowCasterCullJobs(benchmark::State& state)
{
    CasterBenchScene& scene = Scene();
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        // A fresh object per iteration, since the scheduling call fills it with a new ticket and
        // new caster lists.
        ShadowedLight shadowed;
        shadowed.cullingParameters.renderers[kCullDynamicScene] =
            CullingNodeList{scene.bounds.data(), scene.nodes.data(), static_cast<int32_t>(scene.nodes.size())};
        ScheduleShadowCasterCulling(scene.record, scene.data, shadowed);
        // The jobs write the caster lists, so the wait must come before the count is read and the
        // lists are freed.
        WaitForJobs(shadowed.cullTicket);
        benchmark::DoNotOptimize(shadowed.casters[kCullDynamicScene].count);
        // The index arrays belong to this loop once the jobs are done. Freeing them here, under
        // the TempJobAlloc label, keeps memory from piling up over the iterations.
        for (IndexList& list : shadowed.casters)
            TAVIX_FREE(MemoryLabel::TempJobAlloc, list.indices);
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_ShadowCasterCullJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ShadowCasterCullLoop(benchmark::State& state)
{
    CasterBenchScene& scene = Scene();
    SceneCullingParameters parameters;
    // Planes and caster test depend on the light and camera, not on a node, so they are built once
    // before timing starts.
    SetupLightShadowCulling(scene.record, scene.data, parameters);
    const ShadowCasterTest test = MakeShadowCasterTest(scene.record, scene.data);
    // Sized for the case where all nodes pass, so the write index stays within range.
    std::vector<int32_t> out(static_cast<size_t>(kNodeCount));
    for (auto _ : state)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < kNodeCount; ++i)
        {
            // The tests run in the order layer, planes, caster, and the first failure ends the
            // check for that node.
            if (IsNodeVisibleByLayer(scene.nodes[static_cast<size_t>(i)], parameters) &&
                IntersectAABBOptimizedPlanes(scene.bounds[static_cast<size_t>(i)], parameters.optimizedPlanes,
                                             parameters.optimizedPlaneCount) &&
                IsShadowCaster(scene.nodes[static_cast<size_t>(i)], scene.bounds[static_cast<size_t>(i)], test))
                out[static_cast<size_t>(count++)] = i;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_ShadowCasterCullLoop)->Unit(benchmark::kMicrosecond);
} // namespace
