#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#define GC_THREADS
#include <gc/gc.h>
#include <sparsehash/dense_hash_map>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

// A resolved internal call against the direct call; resolving every name of the list through the
// runtime's table against a dense hash map of the same names; counted attach and detach against the
// collector's own thread registration.
namespace
{
__attribute__((noinline)) int32_t AddOne(int32_t value)
{
    return value + 1;
}

VORTAN_DECLARE_INTERNAL_CALL(Bench_AddOne, "TavixBench.Calls::AddOne(System.Int32)", int32_t(int32_t))

void BM_InternalCallResolved(benchmark::State& state)
{
    VortanApiAddInternalCall("TavixBench.Calls::AddOne", reinterpret_cast<VortanInternalCallFunction>(&AddOne));
    int32_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = VortanCallInternal<Bench_AddOne>(value));
}
BENCHMARK(BM_InternalCallResolved);

void BM_InternalCallDirect(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value = AddOne(value));
}
BENCHMARK(BM_InternalCallDirect);

// The list's resolve texts, found from the binary's folder upwards (the build folder lies in the
// repository); empty when no list is found there.
std::vector<std::string> NameList()
{
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    std::vector<std::string> texts;
    for (std::filesystem::path folder = binary.parent_path(); !error && !folder.empty(); folder = folder.parent_path())
    {
        std::ifstream file(folder / "Runtime/Vortan/InternalCalls/InternalCallNames.txt");
        for (std::string line; std::getline(file, line);)
        {
            if (!line.empty() && line[0] != '#')
                texts.push_back(line);
        }
        if (!texts.empty() || folder == folder.root_path())
            break;
    }
    return texts;
}

// Without the list both rows would time an empty loop.
bool HasNameList(benchmark::State& state, const std::vector<std::string>& texts)
{
    if (!texts.empty())
        return true;
    state.SkipWithError("InternalCallNames.txt not found above the benchmark binary");
    return false;
}

void BM_ResolveAllNamesRegistry(benchmark::State& state)
{
    const std::vector<std::string> texts = NameList();
    if (!HasNameList(state, texts))
        return;
    for (const std::string& text : texts)
        VortanApiAddInternalCall(text.substr(0, text.find('(')).c_str(), reinterpret_cast<VortanInternalCallFunction>(&AddOne));
    for (auto _ : state)
    {
        for (const std::string& text : texts)
            benchmark::DoNotOptimize(VortanApiResolveInternalCall(text.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_ResolveAllNamesRegistry);

void BM_ResolveAllNamesDenseHashMap(benchmark::State& state)
{
    const std::vector<std::string> texts = NameList();
    if (!HasNameList(state, texts))
        return;
    google::dense_hash_map<std::string, VortanInternalCallFunction> table;
    table.set_empty_key(std::string());
    for (const std::string& text : texts)
        table[text.substr(0, text.find('('))] = reinterpret_cast<VortanInternalCallFunction>(&AddOne);
    for (auto _ : state)
    {
        for (const std::string& text : texts)
        {
            // The same two-step lookup: the text as asked, then the part before "(".
            auto found = table.find(text);
            if (found == table.end())
                found = table.find(text.substr(0, text.find('(')));
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_ResolveAllNamesDenseHashMap);

void BM_AttachDetachCounted(benchmark::State& state)
{
    std::thread([&] {
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(ScriptingAttachCurrentThread(VortanApiDomainGet()));
            ScriptingDetachCurrentThread();
        }
    }).join();
}
BENCHMARK(BM_AttachDetachCounted)->Iterations(20000);

void BM_AttachDetachCollector(benchmark::State& state)
{
    std::thread([&] {
        for (auto _ : state)
        {
            GC_stack_base base;
            GC_get_stack_base(&base);
            GC_register_my_thread(&base);
            GC_unregister_my_thread();
        }
    }).join();
}
BENCHMARK(BM_AttachDetachCollector)->Iterations(20000);
} // namespace
