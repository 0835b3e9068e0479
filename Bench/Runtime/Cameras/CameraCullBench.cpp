/*
 * Times the culling, sorting and snapshot steps on data shared between benchmarks. World() and
 * Table() build their data on first use and keep it until the program ends, so both sides of a
 * comparison read the same renderers or entries. The plain cull loop takes its planes and layer
 * settings from a real Camera::Cull, which makes its tests the same ones. The sorts work on a
 * fresh copy in each iteration and leave the table unsorted, and the snapshot pair uses the first
 * 10,000 renderers of the cull world.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/RenderLoopSort.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/RendererVisibility.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"

// A camera's cull against plain loops doing the same work:
// - Camera::Cull of 100,000 renderers with 8 job workers, the renderer-type collection included, vs one
//   loop of the same layer and box-plane tests over the bounds array (goal at most 0.5x of the loop);
// - IntroSort of 100,000 opaque entries vs std::sort with the same comparator (goal within 1.1x);
// - FillRendererSnapshot of 10,000 renderers vs a memcpy of their data blocks (the ratio is reported).
namespace
{
constexpr int kWorkers = 8;
constexpr int kCullRendererCount = 100000;
constexpr int kSortEntryCount = 100000;
constexpr int kSnapshotCount = 10000;
constexpr int kBenchRendererType = 9;

// A renderer with fixed world bounds and no materials, so culling it costs the visibility tests
// and the collection by type. UpdateTransformInfo writes the stored bounds instead of deriving
// them from a transform, so an update leaves the renderer where it was placed.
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

// Receives the collected renderers of kBenchRendererType. It uses only the count, so the
// collection has a consumer but adds no work of its own.
void CountRenderers(BaseRenderer* const*, int count, Camera*, const Matrix4x4f*)
{
    benchmark::DoNotOptimize(count);
}

// The global renderer scene with randomly placed renderers and a camera at the origin looking along +z.
struct CullWorld
{
    CullWorld()
    {
        if (TransformChangeDispatch::Get() == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        if (GetRendererScene() == nullptr)
            CreateRendererScene();
        // A fixed seed gives the same world on each run with the same standard library, which
        // keeps results comparable.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> xy(-150.0f, 150.0f), z(-50.0f, 250.0f), size(0.1f, 3.0f);
        std::uniform_int_distribution<int> layer(0, 31);
        for (int i = 0; i < kCullRendererCount; ++i)
        {
            const AABB bounds(Vector3f(xy(random), xy(random), z(random)), Vector3f(size(random), size(random), size(random)));
            renderers.push_back(std::make_unique<BenchRenderer>(bounds, layer(random)));
            // The scene is handed a reference to the renderer, so its address must not change. The
            // vector owns pointers, and growing it moves those and not the renderers.
            renderers.back()->SetSceneHandle(GetRendererScene()->AddRenderer(*renderers.back()));
        }
        gameObject = CreateGameObject("Bench Camera", {"Camera"});
        camera = gameObject->GetComponent<Camera>();
        target.width = 1280;
        target.height = 720;
        RenderSurfaceBase* const colour[1] = {&target};
        camera->SetTargetBuffers(nullptr, 1, colour, nullptr, nullptr);
        camera->SetFar(200.0f);
        // Bit 15 is clear, so the layer test rejects renderers on layer 15. Layers are drawn
        // evenly from 0 to 31, which makes that about one in 32, or some 3,100 of the 100,000.
        camera->SetCullingMask(0xFFFF7FFFu);
        GetRendererTypeCallbacks(kBenchRendererType)->Register(&CountRenderers, nullptr, nullptr);
    }
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    GameObject* gameObject = nullptr;
    Camera* camera = nullptr;
    RenderSurfaceBase target{};
};

CullWorld& World()
{
    static CullWorld world;
    return world;
}

void BM_CameraCull(benchmark::State& state)
{
    CullWorld& world = World();
    // The workers are started and stopped outside the timed loop, so thread creation is not
    // counted.
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        // A new output per iteration means that building and releasing the result lists is part of
        // the measured cull.
        CameraCullOutput out;
        world.camera->Cull(out);
        benchmark::DoNotOptimize(out.visible.visible[kCullDynamicScene].count);
    }
    DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kCullRendererCount);
}
// The workers do much of the job on other threads, and the main thread's CPU time would leave that
// out, so wall time is measured.
BENCHMARK(BM_CameraCull)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CameraCullLoop(benchmark::State& state)
{
    CullWorld& world = World();
    CameraCullOutput reference;
    // This cull is not timed; it supplies the camera's parameters. The reference must stay alive
    // during the loop, because parameters refers into it.
    world.camera->Cull(reference);
    const SceneCullingParameters& parameters = reference.parameters;
    const SceneNode* nodes = GetRendererScene()->GetNodes().data();
    const AABB* bounds = GetRendererScene()->GetBounds().data();
    // Sized for the case where every renderer is visible, so the unchecked count++ stays in range.
    std::vector<int32_t> out(kCullRendererCount);
    for (auto _ : state)
    {
        int32_t count = 0;
        for (int32_t i = 0; i < kCullRendererCount; ++i)
        {
            // The layer test comes first because it can reject a node before its bounds are tested
            // against the planes.
            if (IsNodeVisibleByLayer(nodes[i], parameters) &&
                IntersectAABBOptimizedPlanes(bounds[i], parameters.optimizedPlanes, parameters.optimizedPlaneCount))
                out[static_cast<size_t>(count++)] = i;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kCullRendererCount);
}
BENCHMARK(BM_CameraCullLoop)->Unit(benchmark::kMicrosecond);

// --- Sorting ---

struct SortTable
{
    // Keys are drawn from small ranges so that many entries tie and the comparator has to go on to
    // later keys. There are half as many nodes as entries, so a node is shared by two entries on
    // average.
    SortTable()
    {
        std::mt19937 random(5);
        nodes.resize(kSortEntryCount / 2);
        for (RendererSnapshot& node : nodes)
        {
            node = RendererSnapshot{};
            node.sortingLayer = 0x8000;
            node.sortingOrder = static_cast<uint16_t>(0x8000 + random() % 2);
            node.lightmapIndex = static_cast<uint16_t>(random() % 8);
            node.staticBatchInfo.subMeshCount = static_cast<uint16_t>(random() % 4 == 0 ? 1 : 0);
            node.meshID = random() % 200;
        }
        entries.resize(kSortEntryCount);
        for (RenderObjectEntry& entry : entries)
        {
            entry = RenderObjectEntry{};
            // Taken modulo the node count because the comparator uses it to look into nodes, which
            // must therefore be filled first and not resized later.
            entry.nodeIndex = static_cast<uint32_t>(random() % nodes.size());
            entry.queue = static_cast<int16_t>(2000 + random() % 3 * 50);
            entry.materialID = static_cast<int32_t>(random() % 300);
            entry.geometryKey = random() % 1000;
            // Distances run from 0 down to -999.99 in steps of 0.01.
            entry.sortDistance = -static_cast<float>(random() % 100000) * 0.01f;
        }
    }
    std::vector<RendererSnapshot> nodes;
    std::vector<RenderObjectEntry> entries;
};

SortTable& Table()
{
    static SortTable table;
    return table;
}

void BM_IntroSortOpaque(benchmark::State& state)
{
    SortTable& table = Table();
    const DeferredEntryLess less{{table.nodes.data(), nullptr, true}};
    std::vector<RenderObjectEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the unsorted order, since sorting an already sorted array would measure a
        // different case. The copy is made with the timer paused, and after the first iteration it
        // reuses the vector's memory.
        work = table.entries;
        state.ResumeTiming();
        IntroSort(work.data(), work.data() + work.size(), static_cast<int>(work.size()), less);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntryCount);
}
BENCHMARK(BM_IntroSortOpaque)->Unit(benchmark::kMicrosecond);

void BM_StdSortOpaque(benchmark::State& state)
{
    SortTable& table = Table();
    const DeferredEntryLess less{{table.nodes.data(), nullptr, true}};
    std::vector<RenderObjectEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = table.entries;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), less);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kSortEntryCount);
}
BENCHMARK(BM_StdSortOpaque)->Unit(benchmark::kMicrosecond);

// --- Snapshots ---

void BM_FillRendererSnapshots(benchmark::State& state)
{
    CullWorld& world = World();
    for (auto _ : state)
    {
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        queue.Reserve(kSnapshotCount);
        // Declared after the queue so that it is destroyed first, as it takes its pages from the
        // queue's allocator. Both are made anew in each iteration, so reserving and paging are
        // timed as well.
        PagedLinearBuffer buffer;
        buffer.Init(&queue.GetPageAllocator());
        for (int i = 0; i < kSnapshotCount; ++i)
        {
            // The index is the node to fill, so each renderer writes its own slot among those
            // reserved above.
            const RenderNodeCullEntry entry{world.renderers[static_cast<size_t>(i)].get(), 0.0f, static_cast<uint32_t>(i), &buffer};
            world.renderers[static_cast<size_t>(i)]->FillRendererSnapshot(queue.GetNodes(), entry);
        }
        queue.SetFinalNodeCount(kSnapshotCount);
        benchmark::DoNotOptimize(queue.GetNodes());
    }
    state.SetItemsProcessed(state.iterations() * kSnapshotCount);
}
BENCHMARK(BM_FillRendererSnapshots)->Unit(benchmark::kMicrosecond);

void BM_MemcpyRendererData(benchmark::State& state)
{
    CullWorld& world = World();
    std::vector<RendererData> blocks(kSnapshotCount);
    for (auto _ : state)
    {
        // Each block is reached through its renderer's pointer, as in the snapshot benchmark, so
        // both pay for the same scattered reads and the ratio shows the extra work of filling a
        // snapshot.
        for (int i = 0; i < kSnapshotCount; ++i)
            std::memcpy(&blocks[static_cast<size_t>(i)], &world.renderers[static_cast<size_t>(i)]->GetRendererData(),
                        sizeof(RendererData));
        benchmark::DoNotOptimize(blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * kSnapshotCount);
}
BENCHMARK(BM_MemcpyRendererData)->Unit(benchmark::kMicrosecond);
} // namespace
