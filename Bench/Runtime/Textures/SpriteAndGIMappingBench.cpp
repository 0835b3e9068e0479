/*
 * Times three operations on sprite and scene-mapping data, each followed by a floor written with
 * plain loops or vectors. The sprite pair runs over vertices from one builder and shares one
 * placement. The lookup and merge pairs take their data from MakeMapping, which fills renderers,
 * systems and atlases with matching indices and then rebuilds the lookup index. The IDs come from
 * RendererID, so the lookup loops can generate again the keys that were stored.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Textures/GISceneMapping.h"
#include "Runtime/Textures/Sprite.h"

// GenerateSpriteUVs for 10,000 sprites of 64 vertices against a plain loop of the same arithmetic;
// FindRendererInformation over 100,000 renderers against std::lower_bound on the same sorted pairs;
// merging and removing a 10,000-renderer scene against the same vector inserts and erases.
namespace
{
constexpr int kSprites = 10000;
constexpr int kSpriteVertices = 64;
constexpr int kRenderers = 100000;
constexpr int kSceneRenderers = 10000;
// Renderer counts passed to MakeMapping must be multiples of this, or the last renderers would
// name a system that is not created.
constexpr int kRenderersPerSystem = 10;

std::vector<SpriteVertex> MakeSpriteVertices()
{
    std::vector<SpriteVertex> vertices(static_cast<size_t>(kSprites) * kSpriteVertices);
    // The remainders 97 and 61 vary the positions. The UVs start at zero because the timed loops
    // overwrite them.
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = SpriteVertex{Vector3f(float(i % 97), float(i % 61), 0.0f), Vector2f(0.0f, 0.0f)};
    return vertices;
}

const SpriteUVPlacement kPlacement{512.0f, 256.0f, Rectf(8, 8, 64, 64), Vector2f(1, 2), Vector4f(100, 3, 100, 5), 0};

void BM_GenerateSpriteUVs(benchmark::State& state)
{
    std::vector<SpriteVertex> vertices = MakeSpriteVertices();
    for (auto _ : state)
    {
        // Each call handles one slice of 64 vertices in the shared array, so sprite 2 starts at
        // vertex 128.
        for (int s = 0; s < kSprites; ++s)
            GenerateSpriteUVs(&vertices[static_cast<size_t>(s) * kSpriteVertices], kSpriteVertices, kPlacement, Vector2f(0.5f, 0.5f),
                              Rectf(0, 0, 66, 68));
        benchmark::DoNotOptimize(vertices.data());
        // Makes the compiler treat the written UVs as observed, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateSpriteUVs)->Unit(benchmark::kMicrosecond);

void BM_PlainUVLoop(benchmark::State& state)
{
    std::vector<SpriteVertex> vertices = MakeSpriteVertices();
    // The transform holds scale and offset for x, then for y. A vertex at (1, 1) gets u = (1 * 100
    // + 3) / 512, about 0.201, and v = (1 * 100 + 5) / 256, about 0.410.
    const Vector4f u = kPlacement.uvTransform;
    const float w = kPlacement.textureWidth, h = kPlacement.textureHeight;
    for (auto _ : state)
    {
        for (SpriteVertex& vertex : vertices)
            vertex.uv = Vector2f((vertex.pos.x * u.x + u.y) / w, (vertex.pos.y * u.z + u.w) / h);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainUVLoop)->Unit(benchmark::kMicrosecond);

// Renderer IDs spread out and shuffled, so the index is not the identity.
int32_t RendererID(int i)
{
    // The unsigned product wraps modulo 2^32 and the mask keeps 31 bits, so the result is not
    // negative. Because the multiplier is odd, different indices below 2^31 give different IDs.
    // Index 1 gives 506952113, while index 5 has wrapped round to 387276917.
    return static_cast<int32_t>((static_cast<uint32_t>(i) * 2654435761u) & 0x7FFFFFFF);
}

GISceneMapping MakeMapping(int renderers, int32_t idBase)
{
    GISceneMapping mapping;
    const int systems = renderers / kRenderersPerSystem;
    // Halving keeps the ID below 2^30, so a base of 1 << 30 still fits in int32_t and lies above
    // all IDs made with base 0.
    for (int i = 0; i < renderers; ++i)
        mapping.GetRenderers().push_back(GIRendererInformation{idBase + RendererID(i) / 2, Vector4f(1, 1, 0, 0), i / kRenderersPerSystem, Hash128{}});
    for (int s = 0; s < systems; ++s)
    {
        Hash128 hash;
        hash.u64[0] = static_cast<uint64_t>(s + 1);
        // System 17 covers renderers 170 to 179 and lies in atlas 1. The hash is s + 1, so no
        // system has an all-zero one.
        mapping.GetSystems().push_back(GISystemInformation{s * kRenderersPerSystem, kRenderersPerSystem, s / 16, 0, 0, hash, hash});
    }
    // Rounds up so that a partly filled atlas is counted: 1,000 systems need 63 atlases, and the
    // last starts at system 992 and holds eight.
    for (int a = 0; a < (systems + 15) / 16; ++a)
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{1024, Hash128{}, a * 16});
    // The renderers were pushed straight into the array, so the index has to be rebuilt before a
    // lookup can find them.
    mapping.RebuildRendererIndex();
    return mapping;
}

void BM_FindRendererInformation(benchmark::State& state)
{
    const GISceneMapping mapping = MakeMapping(kRenderers, 0);
    for (auto _ : state)
    {
        int64_t found = 0;
        // The keys are computed exactly as MakeMapping stored them with base 0, so this measures
        // hits, in an order that jumps about the index.
        for (int i = 0; i < kRenderers; ++i)
            found += mapping.FindRendererInformation(RendererID(i) / 2) != nullptr;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindRendererInformation)->Unit(benchmark::kMillisecond);

void BM_LowerBoundOnPairs(benchmark::State& state)
{
    const GISceneMapping mapping = MakeMapping(kRenderers, 0);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const GIRendererIndexEntry& entry : mapping.GetRendererIndex())
        pairs.emplace_back(entry.renderer, entry.index);
    const auto& renderers = mapping.GetRenderers();
    for (auto _ : state)
    {
        int64_t found = 0;
        for (int i = 0; i < kRenderers; ++i)
        {
            const int32_t id = RendererID(i) / 2;
            const auto at = std::lower_bound(pairs.begin(), pairs.end(), id, [](const auto& pair, int32_t key) { return pair.first < key; });
            // lower_bound gives the first key not below the wanted one, so the end check and the
            // equality check are both needed to tell a hit.
            found += at != pairs.end() && at->first == id && &renderers[static_cast<size_t>(at->second)] != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_LowerBoundOnPairs)->Unit(benchmark::kMillisecond);

void BM_MergeAndRemoveScene(benchmark::State& state)
{
    GISceneMapping base = MakeMapping(kSceneRenderers, 0);
    base.ResetSceneRanges(1);
    const GISceneMapping scene = MakeMapping(kSceneRenderers, 1 << 30);
    for (auto _ : state)
    {
        // Appends 10,000 renderers behind the 10,000 present, and the removal at position 0 then
        // drops the older ones, so the mapping returns to its starting size.
        base.AddSceneMapping(2, scene);
        benchmark::DoNotOptimize(base.RemoveSceneMapping(0));
        // The first scene again, so every iteration merges and removes the same sizes.
        base.AddSceneMapping(1, scene);
        benchmark::DoNotOptimize(base.RemoveSceneMapping(0));
    }
}
BENCHMARK(BM_MergeAndRemoveScene)->Unit(benchmark::kMillisecond);

// The same appends and front erases on plain vectors, with the index rebuilt by sort each time.
void BM_VectorInsertAndErase(benchmark::State& state)
{
    const GISceneMapping source = MakeMapping(kSceneRenderers, 0);
    std::vector<GIRendererInformation> renderers(source.GetRenderers().begin(), source.GetRenderers().end());
    std::vector<GISystemInformation> systems(source.GetSystems().begin(), source.GetSystems().end());
    // Separate copies are needed as the source, because a vector's insert may not take a range
    // from the vector itself.
    const std::vector<GIRendererInformation> sceneRenderers = renderers;
    const std::vector<GISystemInformation> sceneSystems = systems;
    std::vector<std::pair<int32_t, int32_t>> index;
    // Pairs sort by renderer first and position second. Clearing keeps the vector's capacity, so
    // later rebuilds need no new allocation once it has held 20,000 pairs.
    auto rebuild = [&] {
        index.clear();
        for (size_t i = 0; i < renderers.size(); ++i)
            index.emplace_back(renderers[i].renderer, static_cast<int32_t>(i));
        std::sort(index.begin(), index.end());
    };
    for (auto _ : state)
    {
        // Two rounds match the two merges and two removals in one iteration of the scene
        // benchmark.
        for (int round = 0; round < 2; ++round)
        {
            renderers.insert(renderers.end(), sceneRenderers.begin(), sceneRenderers.end());
            systems.insert(systems.end(), sceneSystems.begin(), sceneSystems.end());
            rebuild();
            renderers.erase(renderers.begin(), renderers.begin() + kSceneRenderers);
            systems.erase(systems.begin(), systems.begin() + static_cast<long>(sceneSystems.size()));
            rebuild();
        }
        benchmark::DoNotOptimize(index.data());
    }
}
BENCHMARK(BM_VectorInsertAndErase)->Unit(benchmark::kMillisecond);
} // namespace
