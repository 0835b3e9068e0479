// 1,000 queued game-service results delivered through the player loop's hook (one entry a call, each
// an integer result for a static method of GameCenterPlatform found by name) against 1,000 direct
// invocations of the same static method through the script runtime. Goal: within 1.3x per delivery.
// The at-once path (found by name, no queue) is measured beside them.
#include <benchmark/benchmark.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanManager.h"

// A stand-in for the script layer's class until it has its own: one static result method.
namespace TavixEngine::SocialPlatforms::GameCenter
{
class GameCenterPlatform : public System::Object
{
    VORTAN_CLASS(GameCenterPlatform, System::Object)

public:
    static void ClearUsers(int32_t count) { s_Sum += count; }
    static int64_t s_Sum;
};
int64_t GameCenterPlatform::s_Sum = 0;
} // namespace TavixEngine::SocialPlatforms::GameCenter

using BenchGameCenterPlatform = TavixEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

VORTAN_CLASS_BEGIN(BenchGameCenterPlatform, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(ClearUsers, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
constexpr int kResults = 1000;

ScriptingMethod* StartOnce()
{
    static ScriptingMethod* const s_Method = [] {
        (void)BenchGameCenterPlatform::StaticClass();
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        return ScriptingFindMethod(GetCoreScriptingClasses().gameCenterPlatform, "ClearUsers", kScriptingAnyParameterCount);
    }();
    return s_Method;
}

void BM_GameCenterQueuedDeliveries1000(benchmark::State& state)
{
    if (StartOnce() == nullptr)
    {
        state.SkipWithError("no GameCenterPlatform class");
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kResults; ++i)
            GameCenterPostInteger("ClearUsers", i);
        state.ResumeTiming();
        for (int i = 0; i < kResults; ++i)
            GameCenterProcessCallbacks();
    }
    benchmark::DoNotOptimize(BenchGameCenterPlatform::s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterQueuedDeliveries1000);

void BM_GameCenterDirectInvocations1000(benchmark::State& state)
{
    ScriptingMethod* method = StartOnce();
    if (method == nullptr)
    {
        state.SkipWithError("no GameCenterPlatform class");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kResults; ++i)
        {
            ScriptingInvocation invocation(method);
            invocation.AddInt(i);
            ScriptingException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    benchmark::DoNotOptimize(BenchGameCenterPlatform::s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterDirectInvocations1000);

void BM_GameCenterInvokeCallback1000(benchmark::State& state)
{
    if (StartOnce() == nullptr)
    {
        state.SkipWithError("no GameCenterPlatform class");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kResults; ++i)
        {
            ScriptingArguments arguments;
            arguments.AddInt(i);
            GameCenterInvokeCallback("ClearUsers", arguments);
        }
    }
    benchmark::DoNotOptimize(BenchGameCenterPlatform::s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterInvokeCallback1000);
} // namespace
