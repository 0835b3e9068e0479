/*
 * Times four parts of the renderer scene against plain single-threaded loops: culling,
 * render-queue building, culling groups and add/remove churn. Each pair shares one data set built
 * from fixed seeds on first use, outside the timed loops, so both sides see the same input. The
 * benchmarks that use jobs create the job system before timing and destroy it afterwards. The
 * renderers are stand-alone objects with fixed bounds, which keeps transforms and materials out of
 * the results.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/RendererVisibility.h"

// The renderer scene's job paths against plain single-threaded loops doing the same work:
// - cull jobs over 100,000 nodes with 8 workers vs one loop of the box-plane and layer tests (goal at
//   most 0.5x of the loop);
// - a 10,000-node queue built with job callbacks vs a loop writing the same records (goal within 1.5x);
// - 100,000 culling-group spheres with bands vs one loop (goal at most 0.5x on 8 cores);
// - add/remove churn of 10,000 renderers vs swap-removal on three std::vectors (goal within 1.5x).
namespace
{
constexpr int kWorkers = 8;
constexpr int kCullNodeCount = 100000;
constexpr int kQueueNodeCount = 10000;
constexpr int kSphereCount = 100000;
constexpr int kChurnCount = 10000;
// Links BenchRenderer to the job callback: the queue benchmark registers BenchJobAdd under this
// same type number.
constexpr int kBenchRendererType = 2;

// Has no transform to follow. UpdateTransformInfo copies the bounds given at construction into the
// renderer data, so a renderer reports the same world box however often it is added to a scene.
class BenchRenderer : public BaseRenderer
{
public:
    BenchRenderer(const AABB& bounds, int layer) : BaseRenderer(kBenchRendererType), m_Bounds(bounds), m_Layer(layer) {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int) const override { return PPtr<Material>(); }
    void UpdateTransformInfo() override { m_RendererData.m_WorldAABB = m_Bounds; }

private:
    AABB m_Bounds;
    int m_Layer;
};

// The planes come from the projection alone, without a view matrix, so they describe a camera at
// the origin looking down negative z. That is why the scenes spread z from -250 to 50: some
// objects lie behind the camera and some beyond the far distance of 200.
void SetupFrustum(SceneCullingParameters& parameters)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
    Plane planes[6];
    ExtractProjectionPlanes(projection, planes);
    SetupCullingParametersWithPlanes(parameters, nullptr, 0, 0xFFFF7FFFu, planes, 6);
}

struct BenchScene
{
    explicit BenchScene(int count)
    {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f), z(-250.0f, 50.0f), size(0.1f, 3.0f);
        std::uniform_int_distribution<int> layer(0, 31);
        renderers.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const AABB bounds(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
            renderers.push_back(std::make_unique<BenchRenderer>(bounds, layer(random)));
            // The handle returned by the scene is stored in the renderer. The scene receives a
            // reference, so each renderer has its own heap allocation that stays put when the
            // vector grows.
            renderers.back()->SetSceneHandle(scene.AddRenderer(*renderers.back()));
        }
        SetupFrustum(parameters);
        // Has to follow the last AddRenderer, because the counts it fills in decide how large the
        // output arrays below must be.
        scene.FillCullingLists(parameters);
        for (int list = 0; list < kCullingListCount; ++list)
        {
            // One slot per node covers the case where all are visible. The extra slot keeps the
            // vector non-empty, so data() points to real storage even for a list with no nodes.
            storage[list].resize(static_cast<size_t>(parameters.renderers[list].count) + 1);
            output.visible[list].indices = storage[list].data();
        }
    }
    // Declared before the scene, so the renderers are destroyed after it and the scene does not
    // outlast the objects it refers to.
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    RendererScene scene;
    SceneCullingParameters parameters;
    CullingOutput output;
    std::vector<int32_t> storage[kCullingListCount];
};

BenchScene& CullScene()
{
    static BenchScene scene(kCullNodeCount);
    return scene;
}

void BM_RendererCullJobs(benchmark::State& state)
{
    BenchScene& world = CullScene();
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        // Scheduling only starts the work, so the wait must come before the visible count is read
        // and before the next iteration reuses the same output arrays.
        JobTicket ticket = ScheduleRendererCullingJobs(world.parameters, world.output, JobTicket());
        WaitForJobs(ticket);
        benchmark::DoNotOptimize(world.output.visible[kCullDynamicScene].count);
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kCullNodeCount);
}
// Measured in wall-clock time, because the main thread's CPU time would leave out the work done on
// the workers.
BENCHMARK(BM_RendererCullJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RendererCullLoop(benchmark::State& state)
{
    BenchScene& world = CullScene();
    const SceneNode* nodes = world.scene.GetNodes().data();
    const AABB* bounds = world.scene.GetBounds().data();
    const SceneCullingParameters& parameters = world.parameters;
    for (auto _ : state)
    {
        // Writes into the same array as the job benchmark. They run one after the other and
        // neither reads the other's result, so the sharing is harmless.
        int32_t* out = world.storage[kCullDynamicScene].data();
        int32_t count = 0;
        for (int32_t i = 0; i < kCullNodeCount; ++i)
        {
            // The layer test comes first, and a node that fails it skips the costlier plane test.
            // Indices are written in ascending order.
            if (IsNodeVisibleByLayer(nodes[i], parameters) &&
                IntersectAABBOptimizedPlanes(bounds[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount))
                out[count++] = i;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kCullNodeCount);
}
BENCHMARK(BM_RendererCullLoop)->Unit(benchmark::kMicrosecond);

// --- Render node queue ---

void FillBenchNode(RendererSnapshot& node, const RenderNodeCullEntry& entry)
{
    const RendererData& data = entry.renderer->GetRendererData();
    node.worldMatrix = data.m_WorldMatrix;
    node.worldAABB = data.m_WorldAABB;
    node.flags = data.m_Flags;
    node.layer = static_cast<uint32_t>(entry.renderer->GetLayer());
    node.lodFade = entry.lodFade;
    node.customProperties = nullptr;
    node.materials = nullptr;
    node.materialCount = 0;
    node.rendererSpecificCleanup = nullptr;
    node.renderer = entry.renderer;
}

// The entry names its own slot in the queue, so the callback writes there and needs no shared
// counter. It returns true for every entry.
bool BenchJobAdd(RenderNodeJobContext& context, const RenderNodeCullEntry& entry)
{
    FillBenchNode(context.queue->GetNode(static_cast<int32_t>(entry.nodeIndex)), entry);
    return true;
}

BenchScene& QueueScene()
{
    static BenchScene scene(kQueueNodeCount);
    return scene;
}

// The result holds pointers to the caller's lists, to the visible indices and to the world's
// parameters, so all of them must outlive it. The index list is simply 0, 1, 2 and so on: all
// 10,000 nodes count as visible, and culling does not enter the measurement.
RenderNodeQueueSource QueueSource(BenchScene& world, std::vector<int32_t>& visible, IndexList (&lists)[kCullingListCount])
{
    visible.resize(static_cast<size_t>(kQueueNodeCount));
    for (int32_t i = 0; i < kQueueNodeCount; ++i)
        visible[static_cast<size_t>(i)] = i;
    lists[kCullDynamicScene] = {visible.data(), kQueueNodeCount};
    return RenderNodeQueueSource{world.parameters.renderers, lists, nullptr, 0};
}

void BM_RenderNodeQueueBuild(benchmark::State& state)
{
    BenchScene& world = QueueScene();
    std::vector<int32_t> visible;
    IndexList lists[kCullingListCount];
    const RenderNodeQueueSource source = QueueSource(world, visible, lists);
    // Registered before the first build, since the build reaches BenchJobAdd through the renderer
    // type. The entry is cleared again after the loop, once the job system is gone.
    RegisterRendererTypeCallbacks(kBenchRendererType, nullptr, &BenchJobAdd, nullptr, nullptr);
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        // Constructed and destroyed in each iteration, so its memory cost is timed, just as the
        // plain loop times the allocation of its record array.
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        BuildRenderNodeQueue(queue, source, kRenderNodeQueueCameraFlags);
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    DestroyJobSystem();
    RegisterRendererTypeCallbacks(kBenchRendererType, nullptr, nullptr, nullptr, nullptr);
    state.SetItemsProcessed(state.iterations() * kQueueNodeCount);
}
BENCHMARK(BM_RenderNodeQueueBuild)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RenderNodeQueuePlainLoop(benchmark::State& state)
{
    BenchScene& world = QueueScene();
    const SceneNode* nodes = world.scene.GetNodes().data();
    for (auto _ : state)
    {
        std::unique_ptr<RendererSnapshot[]> records(new RendererSnapshot[kQueueNodeCount]);
        // The entry is made by hand with the loop index as its slot and a fade of 0, which gives
        // FillBenchNode the same kind of input as in the job path.
        for (int32_t i = 0; i < kQueueNodeCount; ++i)
            FillBenchNode(records[static_cast<size_t>(i)], RenderNodeCullEntry{nodes[i].renderer, 0.0f, static_cast<uint32_t>(i), nullptr});
        benchmark::DoNotOptimize(records.get());
    }
    state.SetItemsProcessed(state.iterations() * kQueueNodeCount);
}
BENCHMARK(BM_RenderNodeQueuePlainLoop)->Unit(benchmark::kMicrosecond);

// --- Culling groups ---

struct SphereScene
{
    // All spheres are added before the groups are made, because the groups receive pointers into
    // the vector and a later push_back could move its storage.
    SphereScene()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f), z(-250.0f, 50.0f), radius(0.1f, 3.0f);
        for (int i = 0; i < kSphereCount; ++i)
            spheres.push_back(Sphere{Vector3f(xy(random), xy(random), z(random)), radius(random)});
        SetupFrustum(parameters);
        const int perGroup = kSphereCount / 4;
        for (int g = 0; g < 4; ++g)
        {
            groups.push_back(new CullingGroup(nullptr));
            // The groups take consecutive quarters: with 25,000 spheres per group, group 2 starts
            // at sphere 50,000.
            groups.back()->SetBoundingSpheres(spheres.data() + g * perGroup, perGroup);
            // The same number 1 is passed to CullCullingGroups in the benchmark, and the two have
            // to agree for the groups to be meant for that camera.
            groups.back()->SetTargetCamera(1);
            groups.back()->SetDistanceBands(thresholds, 3);
            groups.back()->SetVisibleBeyondLastBand(false);
        }
        states.resize(spheres.size());
    }
    // Squared distances, matching distances of 10, 50 and 100. The loop below compares them with
    // squared lengths and so needs no square root.
    const float thresholds[3] = {100.0f, 2500.0f, 10000.0f};
    std::vector<Sphere> spheres;
    SceneCullingParameters parameters;
    dynamic_array<CullingGroup*> groups;
    std::vector<uint8_t> states;
};

SphereScene& Spheres()
{
    static SphereScene scene;
    return scene;
}

void BM_CullingGroupJobs(benchmark::State& state)
{
    SphereScene& world = Spheres();
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        CullCullingGroups(world.groups, world.parameters, 1, JobTicket());
        benchmark::DoNotOptimize(world.groups[0]->GetCurrentStates()[0]);
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kSphereCount);
}
BENCHMARK(BM_CullingGroupJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CullingGroupLoop(benchmark::State& state)
{
    SphereScene& world = Spheres();
    const SceneCullingParameters& parameters = world.parameters;
    for (auto _ : state)
    {
        for (size_t i = 0; i < world.spheres.size(); ++i)
        {
            const Sphere& sphere = world.spheres[i];
            // Squared distance from the origin less the squared radius. A sphere 30 units away
            // with radius 3 gives 900 - 9 = 891.
            const float t = SqrMagnitude(sphere.center) - sphere.radius * sphere.radius;
            uint8_t band = 0;
            // The band is the number of thresholds exceeded: 891 passes only 100 and gives band 1,
            // while 3000 also passes 2500 and gives band 2.
            for (float threshold : world.thresholds)
                band = static_cast<uint8_t>(band + (t > threshold ? 1 : 0));
            // Band 3 lies beyond the last threshold and is not visible, as
            // SetVisibleBeyondLastBand(false) asks of the groups, so the plane test is skipped.
            // The visible bit shares the byte with the band.
            if (band < 3 && IntersectSphereOptimizedPlanes(sphere, parameters.optimizedPlanes, parameters.optimizedPlaneCount))
                band |= kCullingGroupVisibleBit;
            world.states[i] = band;
        }
        benchmark::DoNotOptimize(world.states.data());
    }
    state.SetItemsProcessed(state.iterations() * kSphereCount);
}
BENCHMARK(BM_CullingGroupLoop)->Unit(benchmark::kMicrosecond);

// --- Add/remove churn ---

struct ChurnRenderers
{
    ChurnRenderers()
    {
        for (int i = 0; i < kChurnCount; ++i)
            renderers.push_back(std::make_unique<BenchRenderer>(AABB(Vector3f(float(i), 0, 0), Vector3f(1, 1, 1)), i % 32));
        order.resize(static_cast<size_t>(kChurnCount));
        std::mt19937 random(3);
        for (int i = 0; i < kChurnCount; ++i)
            order[static_cast<size_t>(i)] = i;
        // Removal in shuffled order mostly hits the middle of the arrays, where an element has to
        // be moved; removal from the back would skip that work. The fixed seed gives both
        // benchmarks the same order.
        std::shuffle(order.begin(), order.end(), random);
    }
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<int> order;
};

ChurnRenderers& Churn()
{
    static ChurnRenderers churn;
    return churn;
}

void BM_RendererSceneChurn(benchmark::State& state)
{
    ChurnRenderers& churn = Churn();
    // Created once, outside the loop. Each iteration removes all it added, so the next one starts
    // with an empty scene.
    RendererScene scene;
    for (auto _ : state)
    {
        for (auto& renderer : churn.renderers)
            renderer->SetSceneHandle(scene.AddRenderer(*renderer));
        for (int index : churn.order)
        {
            BenchRenderer& renderer = *churn.renderers[static_cast<size_t>(index)];
            scene.RemoveRenderer(renderer.GetSceneHandle());
            renderer.SetSceneHandle(-1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChurnCount);
}
BENCHMARK(BM_RendererSceneChurn)->Unit(benchmark::kMicrosecond);

void BM_ThreeVectorSwapRemove(benchmark::State& state)
{
    ChurnRenderers& churn = Churn();
    // Popping does not shrink a vector's capacity, so after the first iteration the arrays no
    // longer need to grow.
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint8_t> visibility;
    for (auto _ : state)
    {
        for (auto& renderer : churn.renderers)
        {
            AABB box;
            renderer->GetWorldAABB(box);
            renderer->CopyWorldMatrix();
            // The size before the push is the index the new element will get, so this line must
            // stay ahead of the push_back.
            renderer->SetSceneHandle(static_cast<int32_t>(nodes.size()));
            SceneNode node;
            node.renderer = renderer.get();
            node.layer = static_cast<uint32_t>(renderer->GetLayer());
            nodes.push_back(node);
            bounds.push_back(box);
            visibility.push_back(0);
        }
        for (int index : churn.order)
        {
            BenchRenderer& renderer = *churn.renderers[static_cast<size_t>(index)];
            // Read at the moment of removal, because earlier removals may have moved this renderer
            // to another index.
            const size_t handle = static_cast<size_t>(renderer.GetSceneHandle());
            // With five elements and handle 1, element 4 is copied to index 1, its renderer gets
            // handle 1, and the last slot is dropped. An element that is already last needs no
            // copy.
            if (handle + 1 != nodes.size())
            {
                nodes[handle] = nodes.back();
                bounds[handle] = bounds.back();
                visibility[handle] = visibility.back();
                // Without this update the moved renderer would keep its old index, and its own
                // removal later would hit the wrong element or run past the end.
                nodes[handle].renderer->SetSceneHandle(static_cast<int32_t>(handle));
            }
            // The three arrays shrink together, so an index refers to the same renderer in all of
            // them.
            nodes.pop_back();
            bounds.pop_back();
            visibility.pop_back();
            renderer.SetSceneHandle(-1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChurnCount);
}
BENCHMARK(BM_ThreeVectorSwapRemove)->Unit(benchmark::kMicrosecond);
} // namespace
