// The resource manager's two hot paths against their floors, run side by side:
// - lookups by path over 50,000 stored paths, against a std::multimap lookup on a lower-cased copy;
// - the preload walk over a 100,000-node dependency graph, against an iterative depth-first search
//   over adjacency vectors.
#include <benchmark/benchmark.h>

#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ResourceManager.h"

namespace
{
constexpr int kPathCount = 50000;
constexpr int kNodeCount = 100000;
constexpr int kExtraEdges = 2; // besides the edge to the next node, which keeps the graph connected

void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

std::string StoredPath(int i)
{
    return "assets/resources/folder" + std::to_string(i % 97) + "/item_" + std::to_string(i) + ".png";
}

// Queries as callers write them: stored paths with some letters upper-cased, and some misses.
std::vector<std::string> Queries()
{
    std::mt19937 random(7);
    std::vector<std::string> queries;
    for (int i = 0; i < 4096; ++i)
    {
        std::string query = StoredPath(static_cast<int>(random() % (kPathCount + kPathCount / 8)));
        for (char& c : query)
        {
            if ((random() & 7) == 0)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        queries.push_back(query);
    }
    return queries;
}

// Node i (instance id 2 i + 2) needs node i + 1 and kExtraEdges random others.
std::vector<std::vector<int>> Graph()
{
    std::mt19937 random(11);
    std::vector<std::vector<int>> edges(kNodeCount);
    for (int i = 0; i < kNodeCount; ++i)
    {
        if (i + 1 < kNodeCount)
            edges[static_cast<size_t>(i)].push_back(i + 1);
        for (int e = 0; e < kExtraEdges; ++e)
            edges[static_cast<size_t>(i)].push_back(static_cast<int>(random() % kNodeCount));
    }
    return edges;
}

int32_t IDOfNode(int node)
{
    return 2 * node + 2;
}

class CountingLoader final : public ResourceDependencyLoader
{
public:
    const TypeRecord* StoredTypeOf(int32_t) override { return nullptr; }
    void Load(int32_t id) override { sum += static_cast<uint32_t>(id); }
    uint32_t sum = 0;
};

void BM_ResourcePathLookup(benchmark::State& state)
{
    EnsureObjectModel();
    ResourceManager* resources = NewObject<ResourceManager>();
    for (int i = 0; i < kPathCount; ++i)
        resources->AddResource(StoredPath(i).c_str(), PPtr<Object>(IDOfNode(i)));
    std::vector<core::string> queries;
    for (const std::string& query : Queries())
        queries.emplace_back(query.c_str());
    size_t next = 0;
    for (auto _ : state)
    {
        const ResourceManager::Range range = resources->GetEntriesForPath(queries[next]);
        benchmark::DoNotOptimize(range);
        next = (next + 1) & (queries.size() - 1);
    }
    DestroyAndFreeObject(resources);
}
BENCHMARK(BM_ResourcePathLookup);

void BM_ResourcePathLookupFloor(benchmark::State& state)
{
    std::multimap<std::string, int> container;
    for (int i = 0; i < kPathCount; ++i)
        container.emplace(StoredPath(i), IDOfNode(i));
    const std::vector<std::string> queries = Queries();
    size_t next = 0;
    for (auto _ : state)
    {
        std::string key = queries[next];
        for (char& c : key)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const auto range = container.equal_range(key);
        benchmark::DoNotOptimize(range);
        next = (next + 1) & (queries.size() - 1);
    }
}
BENCHMARK(BM_ResourcePathLookupFloor);

// The walk through a loader of a final class (as the player's own), and through the base class.
template <bool ThroughBase>
void BM_PreloadDependencyWalk(benchmark::State& state)
{
    EnsureObjectModel();
    ResourceManager* resources = NewObject<ResourceManager>();
    const std::vector<std::vector<int>> graph = Graph();
    for (int i = kNodeCount - 1; i >= 0; --i) // stored out of order: the manager sorts
    {
        dynamic_array<PPtr<Object>> dependencies;
        for (int target : graph[static_cast<size_t>(i)])
            dependencies.push_back(PPtr<Object>(IDOfNode(target)));
        resources->AddDependencies(PPtr<Object>(IDOfNode(i)), dependencies);
    }
    CountingLoader loader;
    resources->VisitDependenciesWith(IDOfNode(0), false, loader); // builds the index once
    for (auto _ : state)
    {
        if constexpr (ThroughBase)
            resources->VisitDependencies(IDOfNode(0), false, loader);
        else
            resources->VisitDependenciesWith(IDOfNode(0), false, loader);
    }
    benchmark::DoNotOptimize(loader.sum);
    DestroyAndFreeObject(resources);
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_PreloadDependencyWalk<false>)->Name("BM_PreloadDependencyWalk")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreloadDependencyWalk<true>)->Name("BM_PreloadDependencyWalkVirtualLoader")->Unit(benchmark::kMicrosecond);

void BM_PreloadDependencyWalkFloor(benchmark::State& state)
{
    const std::vector<std::vector<int>> graph = Graph();
    std::vector<char> visited(kNodeCount);
    std::vector<std::pair<int, size_t>> stack;
    uint32_t sum = 0;
    for (auto _ : state)
    {
        std::fill(visited.begin(), visited.end(), 0);
        stack.clear();
        visited[0] = 1;
        stack.emplace_back(0, 0);
        while (!stack.empty())
        {
            auto& [node, next] = stack.back();
            const std::vector<int>& edges = graph[static_cast<size_t>(node)];
            if (next == edges.size())
            {
                stack.pop_back();
                continue;
            }
            const int target = edges[next++];
            sum += static_cast<uint32_t>(IDOfNode(target));
            if (!visited[static_cast<size_t>(target)])
            {
                visited[static_cast<size_t>(target)] = 1;
                stack.emplace_back(target, 0);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kNodeCount);
}
BENCHMARK(BM_PreloadDependencyWalkFloor)->Unit(benchmark::kMicrosecond);
} // namespace
