/*
 * Measures two lookups in isolation, without a graphics device. The first group runs one id
 * sequence on a single thread through TextureIdMap, a bare dense_hash_map, the same map under a
 * lock, and std::unordered_map, each holding the same 2000 ids. The second group has eight threads
 * look up 48 vertex layouts in a merged cache, an unmerged cache and a std::map under a mutex. Its
 * tables are built once, shared by all threads and kept until the process ends.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

// Gives a body to the type that VertexDeclarationCache hands out by pointer, so that
// BenchDeclarationCache can create and delete it. It stands outside the anonymous namespace to be
// the same type the overridden methods name.
class VertexDeclaration
{
public:
    int tag = 0;
};

namespace
{
// --- Texture id lookups: what a back-end does per bound texture ---

constexpr int kTextureCount = 2000;
constexpr int kLookupCount = 4096;
// Only the addresses are used, as distinct non-null values for the maps; the integers themselves
// are not read.
int g_Records[kTextureCount];

// Lookups of live ids in a scattered order, one in eight of an id that was deleted.
std::vector<TextureID> LookupSequence()
{
    std::vector<TextureID> ids(kLookupCount);
    // The fixed seed gives every benchmark the same sequence.
    uint32_t state = 12345;
    for (TextureID& id : ids)
    {
        state = state * 1664525u + 1013904223u;
        // The shift drops the low bits, which repeat with short periods in a generator that wraps
        // at 2^32. The offset falls in 0 to 2249: up to 1999 it is a live id, from 2000 it was
        // never inserted, so about one lookup in nine misses. The first step gives state 87628868,
        // shifted 342300, offset 300, which is a hit.
        id = kFirstTextureID + (state >> 8) % (kTextureCount + kTextureCount / 8);
    }
    return ids;
}

void BM_TextureIdMap(benchmark::State& state)
{
    // The map is global, so each run creates it and destroys it at the end; the benchmark library
    // may call this function several times.
    CreateTextureIdMap();
    TextureIdMap& map = *GetTextureIdMap();
    for (int i = 0; i < kTextureCount; ++i)
        map.Insert(kFirstTextureID + i, &g_Records[i]);
    const std::vector<TextureID> ids = LookupSequence();
    for (auto _ : state)
    {
        for (TextureID id : ids)
            benchmark::DoNotOptimize(map.Lookup(id));
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
    DestroyTextureIdMap();
}
BENCHMARK(BM_TextureIdMap);

using RawDenseMap = google::dense_hash_map<TextureID, void*, TextureIDHash>;

RawDenseMap MakeRawDenseMap()
{
    RawDenseMap map;
    // dense_hash_map needs its empty key before the first insert. Neither reserved key may be
    // inserted as an id.
    map.set_empty_key(TextureIdMap::kEmptyKey);
    map.set_deleted_key(TextureIdMap::kDeletedKey);
    for (int i = 0; i < kTextureCount; ++i)
        map[kFirstTextureID + i] = &g_Records[i];
    return map;
}

void BM_TextureIdRawDenseMap(benchmark::State& state)
{
    const RawDenseMap map = MakeRawDenseMap();
    const std::vector<TextureID> ids = LookupSequence();
    for (auto _ : state)
    {
        for (TextureID id : ids)
        {
            const RawDenseMap::const_iterator it = map.find(id);
            benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}
BENCHMARK(BM_TextureIdRawDenseMap);

// The raw map with the engine's (uncontended) lock taken around every lookup.
void BM_TextureIdRawDenseMapLocked(benchmark::State& state)
{
    const RawDenseMap map = MakeRawDenseMap();
    const std::vector<TextureID> ids = LookupSequence();
    Mutex mutex;
    for (auto _ : state)
    {
        for (TextureID id : ids)
        {
            // The lock lasts for one pass of the loop body, so an iteration takes and releases it
            // 4096 times. The mutex is local to the run, so no other thread competes for it.
            Mutex::AutoLock lock(mutex);
            const RawDenseMap::const_iterator it = map.find(id);
            benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}
BENCHMARK(BM_TextureIdRawDenseMapLocked);

void BM_TextureIdUnorderedMap(benchmark::State& state)
{
    // Uses the default hasher, whereas the dense map is given TextureIDHash, so the two differ in
    // hash as well as in table design.
    std::unordered_map<TextureID, void*> map;
    for (int i = 0; i < kTextureCount; ++i)
        map[kFirstTextureID + i] = &g_Records[i];
    const std::vector<TextureID> ids = LookupSequence();
    for (auto _ : state)
    {
        for (TextureID id : ids)
        {
            const auto it = map.find(id);
            benchmark::DoNotOptimize(it != map.end() ? it->second : nullptr);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookupCount);
}
BENCHMARK(BM_TextureIdUnorderedMap);

// --- Vertex declaration lookups from several threads: every draw asks for its layout ---

constexpr int kLayoutCount = 48;

VertexChannelLayout MakeLayout(int index)
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[1] = ChannelInfo{0, 12, 0, static_cast<uint8_t>(index % 4)};
    // The pair index / 16 and index % 16 makes each layout distinct. Index 37 gives 2 and 5 here,
    // and 37 % 4 = 1 in channel 1.
    layout.channels[3] = ChannelInfo{static_cast<uint8_t>(index / 16), static_cast<uint8_t>(index % 16), 1, 2};
    return layout;
}

const std::vector<VertexChannelLayout>& Layouts()
{
    // Initialisation of a local static runs once even when several threads arrive together, so all
    // eight threads can call this and then read the vector without a lock.
    static const std::vector<VertexChannelLayout> s_Layouts = [] {
        std::vector<VertexChannelLayout> layouts;
        for (int i = 0; i < kLayoutCount; ++i)
            layouts.push_back(MakeLayout(i));
        return layouts;
    }();
    return s_Layouts;
}

class BenchDeclarationCache : public VertexDeclarationCache
{
public:
    // Clear has to run here: once the base destructor starts, a virtual call no longer reaches the
    // DestroyVertexDeclaration override below.
    ~BenchDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout&) override { return new VertexDeclaration; }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// Every layout seen in an earlier frame: merged into the settled map, looked up without a lock.
BenchDeclarationCache& SettledCache()
{
    static BenchDeclarationCache* s_Cache = [] {
        BenchDeclarationCache* cache = new BenchDeclarationCache;
        for (const VertexChannelLayout& layout : Layouts())
            cache->GetVertexDeclaration(layout);
        // Merging comes after all 48 layouts were requested and before the static is initialised,
        // so no thread can get the cache while it is still being filled.
        cache->MergePendingDeclarations();
        return cache;
    }();
    return *s_Cache;
}

// A device that never merges (the back-ends): every lookup searches the locked pending map.
BenchDeclarationCache& PendingCache()
{
    static BenchDeclarationCache* s_Cache = [] {
        BenchDeclarationCache* cache = new BenchDeclarationCache;
        for (const VertexChannelLayout& layout : Layouts())
            cache->GetVertexDeclaration(layout);
        return cache;
    }();
    return *s_Cache;
}

void LookupAll(benchmark::State& state, BenchDeclarationCache& cache)
{
    const std::vector<VertexChannelLayout>& layouts = Layouts();
    // Threads start at different layouts: 0, 7, 14, 21, 28, 35, 42 and, for thread 7, 49 % 48 = 1.
    // As 5 and 48 share no factor, 48 steps of 5 visit each layout exactly once and end where they
    // began.
    size_t next = static_cast<size_t>(state.thread_index()) * 7;
    for (auto _ : state)
    {
        for (int i = 0; i < kLayoutCount; ++i)
        {
            benchmark::DoNotOptimize(cache.GetVertexDeclaration(layouts[next % kLayoutCount]));
            next += 5;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLayoutCount);
}

void BM_VertexDeclarationCacheSettled(benchmark::State& state)
{
    LookupAll(state, SettledCache());
}
// Wall-clock time is used because a thread blocked on a lock uses little CPU time, which would
// hide the waiting.
BENCHMARK(BM_VertexDeclarationCacheSettled)->Threads(8)->UseRealTime();

void BM_VertexDeclarationCachePending(benchmark::State& state)
{
    LookupAll(state, PendingCache());
}
BENCHMARK(BM_VertexDeclarationCachePending)->Threads(8)->UseRealTime();

// The peer: one ordered map under one mutex.
void BM_VertexDeclarationStdMapMutex(benchmark::State& state)
{
    static std::map<VertexChannelLayout, VertexDeclaration*>* s_Map = [] {
        auto* map = new std::map<VertexChannelLayout, VertexDeclaration*>;
        for (const VertexChannelLayout& layout : Layouts())
            (*map)[layout] = new VertexDeclaration;
        return map;
    }();
    // Static, so that all eight threads contend for the same mutex.
    static std::mutex s_Mutex;
    const std::vector<VertexChannelLayout>& layouts = Layouts();
    size_t next = static_cast<size_t>(state.thread_index()) * 7;
    for (auto _ : state)
    {
        for (int i = 0; i < kLayoutCount; ++i)
        {
            std::lock_guard<std::mutex> lock(s_Mutex);
            // The result is used without a check against end(), which holds because the map was
            // filled from the same Layouts() vector.
            benchmark::DoNotOptimize(s_Map->find(layouts[next % kLayoutCount])->second);
            next += 5;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLayoutCount);
}
BENCHMARK(BM_VertexDeclarationStdMapMutex)->Threads(8)->UseRealTime();
} // namespace
