/*
 * Builds one fixed scene of renderers and lights and runs four benchmarks over it. The first two
 * make a weighted light list per renderer, one through scheduled jobs and one through nested loops
 * that fill the same entry and offset layout. The other two walk ready-made lists of eight lights,
 * one turning them into forward light blocks and one only copying their bytes. The scene is
 * created on first use and then only read, and the benchmarks fetch it before their timed loops,
 * so its setup cost stays out of the results.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/ForwardLightLists.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/SharedLightData.h"

// Forward lighting's per-frame work against plain loops:
// - light lists for 10,000 renderers and 32 lights on 8 workers vs one loop of the same touch tests
//   and weights with std::sort per renderer (goal at most 0.4x of the loop);
// - BuildForwardLightsBlock for 10,000 objects with 8 lights each vs copying the same lists (ratio
//   reported).
namespace
{
constexpr int kWorkers = 8;
constexpr int kRendererCount = 10000;
// Must equal the sum of the group counts in BenchLighting (4 + 14 + 14), because the ready-made
// lists take light indices modulo this value.
constexpr int kLightCount = 32;
constexpr int kLightsPerObject = 8;

// Fills a light in dependency order: Reset comes first so that it can't overwrite the values set
// here, the spot factors follow the angle they are computed from, and Precalc runs last, once
// type, range and pose are in place. The pose has no rotation, so a spot points along its
// unrotated axis.
SharedLightData* MakeLight(int32_t type, const Vector3f& position, float range)
{
    SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
    light->Reset();
    light->m_Type = type;
    light->m_Range = range;
    light->m_SpotAngle = 50.0f;
    CalculateSpotFactors(light->m_SpotAngle, light->m_SpotCotangent, light->m_SpotInverseCosine);
    Matrix4x4f pose = Matrix4x4f::identity;
    pose.SetPosition(position);
    light->SetLocalToWorld(pose);
    light->Precalc();
    return light;
}

// The shared input of the benchmarks. The light records are stored by group, and the three counts
// set after the loop describe that order: indices 0 to 3 are directional, 4 to 17 spots and 18 to
// 31 points. A change to one group has to be made in both places.
struct BenchLighting
{
    BenchLighting()
    {
        // The fixed seed makes the scene repeat from run to run, so timings and entry counts can
        // be compared.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> xz(-100.0f, 100.0f), y(-5.0f, 5.0f), size(0.2f, 2.0f), importance(0.1f, 2.0f);
        std::uniform_int_distribution<int> layer(0, 7);
        renderers.resize(kRendererCount);
        for (RendererSnapshot& node : renderers)
        {
            // Fields that aren't assigned below read as zero. The cast to void* keeps compilers
            // from warning about memset on a class type.
            std::memset(static_cast<void*>(&node), 0, sizeof(node));
            node.worldMatrix = Matrix4x4f::identity;
            node.worldAABB = AABB(Vector3f(xz(random), y(random), xz(random)), Vector3f(size(random), size(random), size(random)));
            node.localAABB = node.worldAABB;
            node.lightmapIndex = 0xFFFF;
            node.dynamicLightmapIndex = 0xFFFF;
            // Layers run from 0 to 7, which the shift in the plain loop's mask test relies on
            // staying below 32.
            node.layer = static_cast<uint32_t>(layer(random));
        }
        // 4 directional lights, then 14 spots and 14 points (on screen), as light culling orders them.
        const int32_t types[3] = {kLightDirectional, kLightSpot, kLightPoint};
        const int counts[3] = {4, 14, 14};
        for (int group = 0; group < 3; ++group)
        {
            for (int i = 0; i < counts[group]; ++i)
            {
                const Vector3f position(xz(random), y(random), xz(random));
                // Ranges cycle through 15, 25 and 35 within a group.
                const float range = 15.0f + 10.0f * static_cast<float>(i % 3);
                ActiveLight record{};
                record.light = MakeLight(types[group], position, range);
                record.lightType = types[group];
                // Every fourth light of a group accepts layers 0 to 3 only, so a renderer on layer
                // 5 fails its mask test while one on layer 2 passes. That makes 1 + 4 + 4 = 9 of
                // the 32 lights, enough for the mask to matter in both list benchmarks.
                record.cullingMask = (i % 4 == 0) ? 0x0Fu : ~0u;
                record.importance = importance(random);
                record.renderMode = kLightRenderModeAuto;
                record.position = position;
                record.range = range;
                // A box given by centre and half extents that covers the space ahead of the light
                // along +z. With range 20 and the light at z = 0, the centre is at z = 10 and the
                // box spans z from 0 to 20. Points replace it below with a box centred on the
                // light.
                record.bounds = AABB(position + Vector3f(0, 0, range * 0.5f), Vector3f(range, range, range * 0.5f));
                if (types[group] == kLightPoint)
                    record.bounds = AABB(position, Vector3f(range, range, range));
                record.fade = 1.0f;
                lights.lights.push_back(record);
            }
        }
        lights.directionalCount = 4;
        lights.onScreenSpotCount = 14;
        lights.onScreenPointCount = 14;
        lights.hasMainLight = true;

        // 8 lights per object for the block benchmark, heaviest first.
        lists.resize(static_cast<size_t>(kRendererCount) * kLightsPerObject);
        for (int r = 0; r < kRendererCount; ++r)
        {
            // Steps through the lights by three so that neighbouring objects get different lists.
            // Object 0 gets lights 0, 3, 6 up to 21 with weights 8 down to 1; object 31 starts at
            // 31 and wraps to 2. The offsets stay below 32, so no light appears twice in a list.
            for (int l = 0; l < kLightsPerObject; ++l)
                lists[static_cast<size_t>(r) * kLightsPerObject + l] = {(r + l * 3) % kLightCount, static_cast<float>(kLightsPerObject - l)};
        }
    }

    std::vector<RendererSnapshot> renderers;
    ActiveLights lights;
    std::vector<ForwardLightEntry> lists;
};

// A function-local static, so the scene is built once, on the first call, whichever benchmark runs
// first.
BenchLighting& Lighting()
{
    static BenchLighting lighting;
    return lighting;
}

void BM_ForwardLightListJobs(benchmark::State& state)
{
    BenchLighting& world = Lighting();
    // The output struct holds the addresses of these two arrays, so they have to outlive the wait
    // on the ticket.
    dynamic_array<ForwardLightEntry> entries(MemoryLabel::TempJobAlloc);
    dynamic_array<uint32_t> offsets(MemoryLabel::TempJobAlloc);
    ForwardLightListInput input;
    input.renderers = world.renderers.data();
    input.rendererCount = kRendererCount;
    input.lights = &world.lights;
    // Starting and stopping the workers stays outside the loop, so an iteration pays for
    // scheduling, running and waiting only.
    CreateJobSystem(kWorkers);
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleForwardLightLists(input, ForwardLightListOutput{&entries, &offsets}, ticket);
        WaitForJobs(ticket);
        benchmark::DoNotOptimize(entries.size());
    }
    DestroyJobSystem();
    // Reported by both list benchmarks, so a difference between the two rows shows that they did
    // not do equal work.
    state.counters["entries"] = static_cast<double>(entries.size());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
// Real time is used because the work happens on worker threads, whose time the calling thread's
// CPU clock would miss.
BENCHMARK(BM_ForwardLightListJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ForwardLightListLoop(benchmark::State& state)
{
    BenchLighting& world = Lighting();
    std::vector<ForwardLightEntry> entries;
    // One more slot than renderers: list r spans offsets[r] to offsets[r + 1], and the last slot
    // holds the total. Lists of 3, 0 and 5 entries give 0, 3, 3, 8.
    std::vector<uint32_t> offsets(kRendererCount + 1);
    for (auto _ : state)
    {
        entries.clear();
        for (int r = 0; r < kRendererCount; ++r)
        {
            const RendererSnapshot& node = world.renderers[static_cast<size_t>(r)];
            const size_t first = entries.size();
            offsets[static_cast<size_t>(r)] = static_cast<uint32_t>(first);
            for (size_t l = 0; l < world.lights.size(); ++l)
            {
                const ActiveLight& light = world.lights[l];
                if ((light.cullingMask & (1u << node.layer)) != 0 && ForwardLightTouchesRenderer(light, node))
                    entries.push_back({static_cast<int32_t>(l), ForwardLightWeight(light, node)});
            }
            // Sorts only the tail added for this renderer, heaviest first; earlier lists are
            // already final.
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end(),
                      [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.weight > b.weight; });
        }
        offsets[kRendererCount] = static_cast<uint32_t>(entries.size());
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["entries"] = static_cast<double>(entries.size());
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_ForwardLightListLoop)->Unit(benchmark::kMicrosecond);

void BM_BuildForwardLightsBlocks(benchmark::State& state)
{
    BenchLighting& world = Lighting();
    LightProbeContext probes;
    probes.ambientSH.SetZero();
    ForwardLightsSettings settings;
    settings.pixelLightCount = 2;
    settings.probeContext = &probes;
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    for (auto _ : state)
    {
        buffer.clear();
        for (int r = 0; r < kRendererCount; ++r)
        {
            // Renderer r reads eight entries from index r * 8, so renderer 3 uses entries 24 to
            // 31.
            BuildForwardLightsBlock(buffer, world.lists.data() + static_cast<size_t>(r) * kLightsPerObject, kLightsPerObject,
                                    world.lights, world.renderers[static_cast<size_t>(r)], false, settings);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_BuildForwardLightsBlocks)->Unit(benchmark::kMicrosecond);

void BM_CopyForwardLightLists(benchmark::State& state)
{
    BenchLighting& world = Lighting();
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    constexpr size_t kListBytes = kLightsPerObject * sizeof(ForwardLightEntry);
    for (auto _ : state)
    {
        buffer.clear();
        for (int r = 0; r < kRendererCount; ++r)
        {
            const size_t offset = buffer.size();
            // Skips filling bytes that the memcpy overwrites at once. The destination pointer is
            // taken after the resize, since growing can move the storage.
            buffer.resize_uninitialized(offset + kListBytes);
            std::memcpy(buffer.data() + offset, world.lists.data() + static_cast<size_t>(r) * kLightsPerObject, kListBytes);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kRendererCount);
}
BENCHMARK(BM_CopyForwardLightLists)->Unit(benchmark::kMicrosecond);
} // namespace
