// 1,000 queued game-service results delivered through the player loop's hook (one entry a call, each
// an integer result for GameCenterPlatform's reset answer, found by name, which calls a counting
// callback) against the floor of the same work: a plain queue of integers under a recursive mutex,
// one entry taken a call with the mutex held across the same static method's invocation through the
// script runtime. Goal: within 1.3x per delivery. Direct invocations without a queue, and the at-once
// path (found by name, no queue), are measured beside them.
#include <benchmark/benchmark.h>

#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ScopedMutexLock.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

using TavixEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

namespace
{
constexpr int kResults = 1000;
int64_t s_Sum = 0;

ScriptingMethod* StartOnce()
{
    static ScriptingMethod* const s_Method = [] {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        GameCenterPlatform::s_ResetCallback = VortanDelegateForCallable<TavixEngine::SocialPlatforms::FlagCallback, void, bool>(
            [](bool success) { s_Sum += success ? 1 : 0; });
        VortanApiGCHandleNew(GameCenterPlatform::s_ResetCallback, false);
        return ScriptingFindMethod(GetCoreScriptingClasses().gameCenterPlatform, "TriggerResetAchievementCallback",
                                   kScriptingAnyParameterCount);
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
            GameCenterPostInteger("TriggerResetAchievementCallback", i);
        state.ResumeTiming();
        for (int i = 0; i < kResults; ++i)
            GameCenterProcessCallbacks();
    }
    benchmark::DoNotOptimize(s_Sum);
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
    benchmark::DoNotOptimize(s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterDirectInvocations1000);

// The floor: what a queued delivery cannot do without (the lock held across the call, the front
// entry taken, the invocation), with the method found once.
void BM_GameCenterLockedQueueInvocations1000(benchmark::State& state)
{
    ScriptingMethod* method = StartOnce();
    if (method == nullptr)
    {
        state.SkipWithError("no GameCenterPlatform class");
        return;
    }
    Mutex mutex;
    std::vector<int32_t> entries;
    size_t head = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < kResults; ++i)
        {
            ScopedMutexLock lock(mutex);
            entries.push_back(i);
        }
        state.ResumeTiming();
        for (int i = 0; i < kResults; ++i)
        {
            ScopedMutexLock lock(mutex);
            if (head == entries.size())
                continue;
            ScriptingInvocation invocation(method);
            invocation.AddInt(entries[head]);
            ScriptingException* exception = nullptr;
            invocation.Invoke(&exception);
            if (++head == entries.size())
            {
                entries.clear();
                head = 0;
            }
        }
    }
    benchmark::DoNotOptimize(s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterLockedQueueInvocations1000);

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
            GameCenterInvokeCallback("TriggerResetAchievementCallback", arguments);
        }
    }
    benchmark::DoNotOptimize(s_Sum);
    state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_GameCenterInvokeCallback1000);
} // namespace
