/*
 * Measures interned shader property names and property sheets against plain containers doing
 * equivalent work. The first half compares the name registry with a dense hash map for known names
 * and for new ones, and times turning ids back into names. The second half fills, overwrites and
 * reads a ShaderPropertySheet beside flat arrays that take the same ids and values. Names and ids
 * are prepared outside the timed part, and paired benchmarks report the same number of items per
 * iteration so that their rates can be compared. Names interned by one benchmark go into the
 * registry that the others use too.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <sparsehash/dense_hash_map>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr int kNameCount = 512;

// Names shaped like a project's shader properties, with a few built-in parameter names among them.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        const char* stems[] = {"_MainTex", "_Color", "_BumpMap", "_Glossiness", "_Metallic", "_EmissionColor",
                               "_DetailAlbedoMap", "_Parallax"};
        // The number at the end keeps the names distinct while the stems repeat: i = 10 gives stem
        // 10 % 8 = 2 and the name "_BumpMap10".
        for (int i = 0; result.size() < kNameCount; ++i)
            result.push_back(std::string(stems[i % 8]) + std::to_string(i));
        // These replace "_Parallax7" and "_Metallic100" after the loop, so the count stays at
        // kNameCount.
        result[7] = "tavix_LightColor0";
        result[100] = "_Time";
        return result;
    }();
    return names;
}

using StringMap = google::dense_hash_map<std::string, int32_t>;

// Looking up names already interned: the registry against a dense hash map keyed by strings.
void BM_PropertyName_LookupKnown_Registry(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    // Interns the names before timing starts, so that even the first timed pass finds them known.
    for (const std::string& name : names)
        ShaderPropertyID(name.c_str());
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            FastPropertyName id;
            id.Init(name.c_str());
            benchmark::DoNotOptimize(id.index);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PropertyName_LookupKnown_Registry);

void BM_PropertyName_LookupKnown_DenseHashMapOfStrings(benchmark::State& state)
{
    const std::vector<std::string>& names = Names();
    StringMap map;
    // dense_hash_map needs a key set aside to mark empty buckets before the first insert, and that
    // key must not be inserted as a name.
    map.set_empty_key(std::string());
    for (size_t i = 0; i < names.size(); ++i)
        map[names[i]] = static_cast<int32_t>(i);
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            // Looked up with the stored strings: no string is made per lookup.
            StringMap::const_iterator it = map.find(name);
            // The iterator is used without a test against end(), which holds because the map was
            // filled from this same list.
            benchmark::DoNotOptimize(it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PropertyName_LookupKnown_DenseHashMapOfStrings);

// Id -> name.
void BM_PropertyName_IdToName_Registry(benchmark::State& state)
{
    // The ids are collected before the loop, so the timed part is the step from id to name alone.
    std::vector<FastPropertyName> ids;
    for (const std::string& name : Names())
        ids.push_back(ShaderPropertyID(name.c_str()));
    for (auto _ : state)
    {
        for (FastPropertyName id : ids)
            benchmark::DoNotOptimize(id.GetName());
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_PropertyName_IdToName_Registry);

// Interning a batch of new names (each iteration fresh names for the registry; the map is rebuilt).
void BM_PropertyName_InternNew_Registry(benchmark::State& state)
{
    // Static, because the library may call this function more than once. The batch number goes on
    // rising across calls, so names such as "_BenchNew3_5" are not produced twice.
    static int s_Batch = 0;
    std::vector<std::string> names;
    for (auto _ : state)
    {
        // Building the strings is kept off the clock; the timed part is the 64 calls that intern
        // them.
        state.PauseTiming();
        names.clear();
        for (int i = 0; i < 64; ++i)
            names.push_back("_BenchNew" + std::to_string(s_Batch) + "_" + std::to_string(i));
        ++s_Batch;
        state.ResumeTiming();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(ShaderPropertyID(name.c_str()).index);
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
// The fixed count limits a run to 2000 * 64 = 128,000 new names, where a count chosen by running
// time could make the registry grow much further.
BENCHMARK(BM_PropertyName_InternNew_Registry)->Iterations(2000);

void BM_PropertyName_InternNew_DenseHashMapOfStrings(benchmark::State& state)
{
    static int s_Batch = 0;
    // The map lives for one call of this function, so it grows across the iterations up to 128,000
    // entries and starts empty on the next call.
    StringMap map;
    map.set_empty_key(std::string());
    std::vector<std::string> names;
    for (auto _ : state)
    {
        state.PauseTiming();
        names.clear();
        for (int i = 0; i < 64; ++i)
            names.push_back("_BenchNew" + std::to_string(s_Batch) + "_" + std::to_string(i));
        ++s_Batch;
        state.ResumeTiming();
        for (const std::string& name : names)
        {
            // The size is read before the insert takes place, so new names get the values 0, 1, 2
            // and so on. The key is built from the C string, so a string is made per insert, as
            // the registry is also handed a C string.
            auto inserted = map.insert({std::string(name.c_str()), static_cast<int32_t>(map.size())});
            benchmark::DoNotOptimize(inserted.first->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PropertyName_InternNew_DenseHashMapOfStrings)->Iterations(2000);

constexpr int kValueCount = 10000;

// Interns "_BenchValue0" to "_BenchValue9999" and returns their ids in that order, so ids[i]
// belongs to number i. The names are the same on every call, so later callers meet names that are
// already interned.
std::vector<FastPropertyName> ValueNames()
{
    std::vector<FastPropertyName> ids;
    for (int i = 0; i < kValueCount; ++i)
        ids.push_back(ShaderPropertyID(("_BenchValue" + std::to_string(i)).c_str()));
    return ids;
}

// Filling a per-draw sheet with 10,000 new vectors (its storage reused), then reading them back.
void BM_Sheet_Fill10kThenRead(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = ValueNames();
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    for (auto _ : state)
    {
        // The sheet has to be emptied first: the names are set with the skip-lookup flag, and the
        // read loop then takes the vectors by position from 0, not by name.
        sheet.Clear(true);
        for (int i = 0; i < kValueCount; ++i)
            sheet.SetVector(ids[i], Vector4f(float(i), 0, 0, 1), kShaderPropSetSkipLookup);
        float sum = 0.0f;
        for (int i = 0; i < kValueCount; ++i)
            sum += sheet.GetVectorAt(i).x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}
BENCHMARK(BM_Sheet_Fill10kThenRead);

void BM_FlatArray_Fill10kThenRead(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = ValueNames();
    std::vector<int32_t> names;
    std::vector<Vector4f> values;
    for (auto _ : state)
    {
        // Clearing a vector keeps its capacity, so after the first iteration the pushes no longer
        // allocate, which matches the reused storage of the sheet.
        names.clear();
        values.clear();
        for (int i = 0; i < kValueCount; ++i)
        {
            names.push_back(ids[i].index);
            values.push_back(Vector4f(float(i), 0, 0, 1));
        }
        float sum = 0.0f;
        for (int i = 0; i < kValueCount; ++i)
            sum += values[i].x;
        benchmark::DoNotOptimize(sum);
        // The names are not read back, so their pointer is passed on to keep the compiler from
        // dropping the writes.
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}
BENCHMARK(BM_FlatArray_Fill10kThenRead);

// 10,000 writes and reads by name into a material-sized sheet (16 floats, 16 vectors).
void BM_Sheet_SetAndFindByName10k(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = ValueNames();
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    // Puts the 32 properties in before timing: ids 0 to 15 as floats and 16 to 31 as vectors. The
    // timed loop then overwrites existing values and does not grow the sheet.
    for (int i = 0; i < 16; ++i)
    {
        sheet.SetFloat(ids[i], 0, 0.0f);
        sheet.SetVector(ids[16 + i], Vector4f(0, 0, 0, 0), 0);
    }
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kValueCount; ++i)
        {
            // Cycles through the 16 slots: i = 37 gives slot 5, which is ids[5] for the float and
            // ids[21] for the vector.
            const int slot = i & 15;
            sheet.SetFloat(ids[slot], 0, float(i));
            sheet.SetVector(ids[16 + slot], Vector4f(float(i), 1, 2, 3), 0);
            sum += sheet.GetFloatAt(sheet.FindPropertyIndex(ids[slot], kShaderPropFloat));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}
BENCHMARK(BM_Sheet_SetAndFindByName10k);

void BM_FlatArray_SetAndFindByName10k(benchmark::State& state)
{
    const std::vector<FastPropertyName> ids = ValueNames();
    int32_t floatNames[16], vectorNames[16];
    float floats[16] = {};
    Vector4f vectors[16] = {};
    for (int i = 0; i < 16; ++i)
    {
        floatNames[i] = ids[i].index;
        vectorNames[i] = ids[16 + i].index;
    }
    // A linear scan that returns the position of the id, or -1 when it is absent. The loop below
    // uses the result directly as an index, which relies on searching just for ids stored in the
    // setup above.
    auto find = [](const int32_t* names, int32_t id) {
        for (int i = 0; i < 16; ++i)
            if (names[i] == id)
                return i;
        return -1;
    };
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kValueCount; ++i)
        {
            const int slot = i & 15;
            floats[find(floatNames, ids[slot].index)] = float(i);
            vectors[find(vectorNames, ids[16 + slot].index)] = Vector4f(float(i), 1, 2, 3);
            sum += floats[find(floatNames, ids[slot].index)];
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(vectors);
    }
    state.SetItemsProcessed(state.iterations() * kValueCount);
}
BENCHMARK(BM_FlatArray_SetAndFindByName10k);
} // namespace
