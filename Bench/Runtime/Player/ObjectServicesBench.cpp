#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Meshes/VertexWelding.h"

namespace
{
void EnsureClasses()
{
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

// 5,000 game objects with a transform each (10,000 objects), ten children per node.
constexpr int kHierarchyGameObjects = 5000;
constexpr int kChildrenPerNode = 10;

GameObject* MakeHierarchy()
{
    std::vector<GameObject*> nodes;
    nodes.reserve(kHierarchyGameObjects);
    nodes.push_back(CreateGameObject("Root", {"Transform"}));
    for (int i = 1; i < kHierarchyGameObjects; ++i)
    {
        GameObject* node = CreateGameObject("Node", {"Transform"});
        node->FindTransform()->SetParent(nodes[(i - 1) / kChildrenPerNode]->FindTransform());
        nodes.push_back(node);
    }
    return nodes[0];
}

void BM_DestroyGameObjectHierarchy(benchmark::State& state)
{
    EnsureClasses();
    for (auto _ : state)
    {
        state.PauseTiming();
        GameObject* root = MakeHierarchy();
        state.ResumeTiming();
        DestroyObjectChecked(root, false);
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyGameObjects * 2);
}
BENCHMARK(BM_DestroyGameObjectHierarchy)->Unit(benchmark::kMicrosecond);

// The floor: the same number of objects of the same sizes, registered in a hash map by id, each
// unregistered and deleted inline.
void BM_UnorderedMapUnregisterAndDelete(benchmark::State& state)
{
    const size_t sizes[2] = {sizeof(GameObject), sizeof(Transform)};
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unordered_map<int32_t, char*> registry;
        std::vector<int32_t> ids;
        for (int i = 0; i < kHierarchyGameObjects * 2; ++i)
        {
            const int32_t id = -2 * (i + 1);
            registry.emplace(id, new char[sizes[i & 1]]);
            ids.push_back(id);
        }
        state.ResumeTiming();
        for (int32_t id : ids)
        {
            auto found = registry.find(id);
            delete[] found->second;
            registry.erase(found);
        }
        benchmark::DoNotOptimize(registry.size());
    }
    state.SetItemsProcessed(state.iterations() * kHierarchyGameObjects * 2);
}
BENCHMARK(BM_UnorderedMapUnregisterAndDelete)->Unit(benchmark::kMicrosecond);

// 65,536 vertices over 16,384 grid points, each point four times in a scattered order; a triangle
// soup indexing every vertex once.
struct WeldMesh
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    WeldMesh()
    {
        positions.reserve(kMaxWeldVertexCount);
        for (uint32_t i = 0; i < kMaxWeldVertexCount; ++i)
        {
            const uint32_t point = (i * 40503u) & 16383u; // odd multiplier: a permutation of each block
            positions.push_back(Vector3f(static_cast<float>(point & 127) * 0.25f, static_cast<float>(point >> 7) * 0.25f,
                                         1.5f));
            indices.push_back(static_cast<uint16_t>(i));
        }
    }
};

void BM_WeldVertices(benchmark::State& state)
{
    const WeldMesh mesh;
    dynamic_array<Vector3f> positions(MemoryLabel::TempAlloc);
    dynamic_array<uint16_t> indices(MemoryLabel::TempAlloc);
    dynamic_array<uint16_t> remap(MemoryLabel::TempAlloc);
    for (auto _ : state)
    {
        positions.assign(mesh.positions.data(), mesh.positions.data() + mesh.positions.size());
        indices.assign(mesh.indices.data(), mesh.indices.data() + mesh.indices.size());
        benchmark::DoNotOptimize(WeldVertices(positions, indices, remap));
    }
    state.SetItemsProcessed(state.iterations() * kMaxWeldVertexCount);
}
BENCHMARK(BM_WeldVertices)->Unit(benchmark::kMicrosecond);

// The floor: the same welding with an unordered_map keyed on the three coordinates' bits.
struct PositionBits
{
    uint32_t x, y, z;
    bool operator==(const PositionBits& other) const { return x == other.x && y == other.y && z == other.z; }
};
struct PositionBitsHash
{
    size_t operator()(const PositionBits& key) const
    {
        return (static_cast<size_t>(key.x) * 0x9E3779B97F4A7C15ull) ^ (static_cast<size_t>(key.y) * 0xC2B2AE3D27D4EB4Full) ^
               (static_cast<size_t>(key.z) * 0x165667B19E3779F9ull);
    }
};

void BM_WeldWithUnorderedMap(benchmark::State& state)
{
    const WeldMesh mesh;
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> remap;
    for (auto _ : state)
    {
        positions = mesh.positions;
        indices = mesh.indices;
        std::unordered_map<PositionBits, uint16_t, PositionBitsHash> kept;
        kept.reserve(positions.size());
        remap.resize(positions.size());
        uint16_t count = 0;
        for (size_t i = 0; i < positions.size(); ++i)
        {
            PositionBits key;
            std::memcpy(&key, &positions[i], sizeof(key));
            auto inserted = kept.emplace(key, count);
            remap[i] = inserted.first->second;
            if (inserted.second)
                positions[count++] = positions[i];
        }
        positions.resize(count);
        for (uint16_t& index : indices)
            index = remap[index];
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxWeldVertexCount);
}
BENCHMARK(BM_WeldWithUnorderedMap)->Unit(benchmark::kMicrosecond);
} // namespace
