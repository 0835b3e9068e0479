// 10,000 custom events of five parameters each, queued to the connect client: sent from script code
// (Analytics.CustomEvent with a dictionary) against the same events built and sent from C++, and
// against writing the same JSON lines directly (reported). Between passes, outside the timing, the
// client's queue is emptied and the collector's pending finalizers run, as the player loop runs them.
#include <benchmark/benchmark.h>

#include <string>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Services/Analytics/TavixAnalytics.h"
#include "Runtime/Services/Analytics/UserCustomEvent.h"
#include "Runtime/Services/Connect/ConfigListenerRegistry.h"
#include "Runtime/Services/Connect/TavixConnectClient.h"
#include "Runtime/Services/TavixAnalyticsManager.h"
#include "Scripts/EngineApi/Analytics.h"

namespace
{
constexpr int kEvents = 10000;
constexpr const char* kNoLimits =
    R"({"analytics":{"enabled":true,"events":{"custom_event":{"max_event_per_hour":4000000000,"max_num_of_items":10}}}})";

TavixEngine::Analytics::TavixAnalytics* Analytics()
{
    static TavixAnalyticsManager* s_Manager = [] {
        BehaviourBench::StartBenchEngineImage();
        TavixAnalyticsManager* manager = NewObject<TavixAnalyticsManager>();
        SetManagerBySlot(kTavixAnalyticsManagerSlot, manager);
        return manager;
    }();
    TavixEngine::Analytics::TavixAnalytics* analytics = s_Manager->GetOrCreateAnalytics();
    TavixEngine::Connect::GetConnectClient()->GetRegistry().Dispatch(kNoLimits);
    return analytics;
}

// Between passes, as between frames: the finalizers the collector queued run (they let the engine
// events of the script side's event data go), and a disabled client lets its queue go.
void EmptyQueue()
{
    VortanApiGCRunPendingFinalizers();
    TavixEngine::Connect::TavixConnectClient* client = TavixEngine::Connect::GetConnectClient();
    client->GetRegistry().Dispatch(R"({"connect":{"enabled":false}})");
    client->ApplyConfig();
    client->GetRegistry().Dispatch(R"({"connect":{"enabled":true}})");
    client->ApplyConfig();
}

void BM_ScriptCustomEvents10k(benchmark::State& state)
{
    Analytics();
    using namespace TavixEngine::Analytics;
    System::String* name = System::String::New("level_done");
    System::String* keys[] = {System::String::New("level"), System::String::New("moves"), System::String::New("time"),
                              System::String::New("won"), System::String::New("mode")};
    int32_t failures = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            auto* values = ParameterDictionary::New();
            values->Add(keys[0], VortanBoxValue(int32_t(i)));
            values->Add(keys[1], VortanBoxValue(int32_t(i * 3)));
            values->Add(keys[2], VortanBoxValue(1.5 + i));
            values->Add(keys[3], VortanBoxValue(true));
            values->Add(keys[4], System::String::New("story"));
            failures += TavixEngine::Analytics::Analytics::CustomEvent(name, values) != 0;
        }
        state.PauseTiming();
        EmptyQueue();
        state.ResumeTiming();
    }
    state.counters["failures"] = failures;
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_ScriptCustomEvents10k)->Unit(benchmark::kMillisecond);

void BM_NativeCustomEvents10k(benchmark::State& state)
{
    TavixEngine::Analytics::TavixAnalytics* analytics = Analytics();
    int32_t failures = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kEvents; ++i)
        {
            TavixEngine::Analytics::UserCustomEvent event("level_done");
            event.AddInt32("level", i);
            event.AddInt32("moves", i * 3);
            event.AddDouble("time", 1.5 + i);
            event.AddBool("won", true);
            event.AddString("mode", "story");
            failures += analytics->SendCustomEvent(event) != 0;
        }
        state.PauseTiming();
        EmptyQueue();
        state.ResumeTiming();
    }
    state.counters["failures"] = failures;
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_NativeCustomEvents10k)->Unit(benchmark::kMillisecond);

void BM_CustomEventJsonLines10k(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string lines;
        for (int i = 0; i < kEvents; ++i)
        {
            lines += R"({"type":"custom","msg":{"ts":1,"name":"level_done","custom_params":{"level":)" + std::to_string(i) +
                     R"(,"moves":)" + std::to_string(i * 3) + R"(,"time":)" + std::to_string(1.5 + i) +
                     R"(,"won":true,"mode":"story"}}})" "\n";
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_CustomEventJsonLines10k)->Unit(benchmark::kMillisecond);
} // namespace
