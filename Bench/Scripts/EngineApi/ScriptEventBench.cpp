// A float script event with ten runtime listeners invoked 100,000 times against a plain loop over the
// same ten delegate calls (goal: within 1.5x, and nothing allocated per invocation but the argument's
// box); the UI's indexed list adding, testing and removing 10,000 elements against a hash map with a
// swap-removed vector (goal: within 1.5x).
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Scripts/EngineApi/Events/UiContainers.h"

namespace
{
// Times two script containers against plain C++ equivalents fed with the same objects. Actions()
// and Elements() each start the script runtime and build their objects on first use, then return
// the same vector to both benchmarks of a pair. The event pair sends the same float sequence to
// the same delegates, which add to g_Sink. The list pair adds, looks up and removes the same
// elements in the same order and ends each iteration empty, so the next one starts from the same
// state.
constexpr int kInvocations = 100000;
constexpr int kListeners = 10;
constexpr int kElements = 10000;

using FloatAction = TavixEngine::Events::ScriptActionOf<float>;

// Gives the listeners a visible effect, so that their calls cannot be optimised away; the sum
// itself is not checked.
float g_Sink = 0.0f;

std::vector<FloatAction*, VortanTracedAllocator<FloatAction*>>& Actions()
{
    // A static pointer to a vector that is never deleted, so no destructor runs for it at exit.
    static auto* s_Actions = [] {
        BehaviourBench::StartBenchScriptRuntime();
        auto* actions = new std::vector<FloatAction*, VortanTracedAllocator<FloatAction*>>();
        for (int i = 0; i < kListeners; ++i)
            actions->push_back(
                VortanDelegateForCallable<FloatAction, void, float>([](float value) { g_Sink += value; }));
        return actions;
    }();
    return *s_Actions;
}

void BM_ScriptEventFloatTenListeners(benchmark::State& state)
{
    auto* event = VortanNew<TavixEngine::Events::ScriptEventOf<float>>();
    for (FloatAction* action : Actions())
        event->AddListener(action);
    event->Invoke(0.0f); // the snapshot is built once
    // Read after the first Invoke, which keeps the cost of adding listeners and building the
    // snapshot out of the bytes counted per invocation.
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    int64_t invocations = 0;
    for (auto _ : state)
    {
        // The argument cycles through 0 to 7, and the plain loop passes the same values.
        for (int i = 0; i < kInvocations; ++i)
            event->Invoke(static_cast<float>(i & 7));
        invocations += kInvocations;
    }
    benchmark::DoNotOptimize(g_Sink);
    state.counters["bytes/invoke"] =
        static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - before) / static_cast<double>(invocations);
    state.SetItemsProcessed(invocations);
}
BENCHMARK(BM_ScriptEventFloatTenListeners)->Unit(benchmark::kMillisecond);

void BM_PlainDelegateLoopTenCalls(benchmark::State& state)
{
    auto& actions = Actions();
    int64_t invocations = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kInvocations; ++i)
            for (FloatAction* action : actions)
                action->Invoke(static_cast<float>(i & 7));
        // Counts rounds of ten delegate calls, not single calls, to match what one Invoke does on
        // the event side.
        invocations += kInvocations;
    }
    benchmark::DoNotOptimize(g_Sink);
    state.SetItemsProcessed(invocations);
}
BENCHMARK(BM_PlainDelegateLoopTenCalls)->Unit(benchmark::kMillisecond);

std::vector<System::Object*, VortanTracedAllocator<System::Object*>>& Elements()
{
    static auto* s_Elements = [] {
        BehaviourBench::StartBenchScriptRuntime();
        auto* elements = new std::vector<System::Object*, VortanTracedAllocator<System::Object*>>();
        for (int i = 0; i < kElements; ++i)
            elements->push_back(VortanApiObjectNew(VortanCorlib::Object()));
        return elements;
    }();
    return *s_Elements;
}

void BM_IndexedListAddContainsRemove(benchmark::State& state)
{
    auto& elements = Elements();
    auto* list = VortanNew<TavixEngine::UI::IndexedList<System::Object*>>();
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (System::Object* element : elements)
            list->Add(element);
        for (System::Object* element : elements)
            hits += list->Contains(element) ? 1 : 0;
        for (System::Object* element : elements)
            list->Remove(element);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_IndexedListAddContainsRemove)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapSwapRemove(benchmark::State& state)
{
    auto& elements = Elements();
    // The map and the vector merely borrow the pointers; Elements() holds the objects for the
    // whole run.
    std::unordered_map<System::Object*, int32_t> index;
    std::vector<System::Object*> items;
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (System::Object* element : elements)
        {
            // The size before the push is the index the element is about to get. A duplicate makes
            // emplace report false and is skipped, which keeps the map and the vector in step.
            if (!index.emplace(element, static_cast<int32_t>(items.size())).second)
                continue;
            items.push_back(element);
        }
        for (System::Object* element : elements)
            hits += index.count(element) != 0 ? 1 : 0;
        for (System::Object* element : elements)
        {
            auto found = index.find(element);
            if (found == index.end())
                continue;
            // Copied out first, because erasing invalidates the iterator.
            const int32_t at = found->second;
            index.erase(found);
            // Removing in insertion order uses both paths: from [a, b, c, d], removing a gives [d,
            // b, c] and removing b gives [d, c], then c and d are already last and are just
            // popped. Without this test, removing the last element would write its erased entry
            // back into the map.
            if (at != static_cast<int32_t>(items.size()) - 1)
            {
                items[at] = items.back();
                index[items[at]] = at;
            }
            items.pop_back();
        }
    }
    benchmark::DoNotOptimize(hits);
    // One item stands for an add, a lookup and a removal of one element, as in the list benchmark.
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_UnorderedMapSwapRemove)->Unit(benchmark::kMicrosecond);
} // namespace
