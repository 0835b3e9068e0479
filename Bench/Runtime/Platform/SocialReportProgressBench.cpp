// 1,000 achievement reports through the social API (the platform, the engine and our local service
// back to the script callback) against 1,000 direct calls of the engine's report operation from C++
// with a C++ callback, both on a warm cache: the achievement is already complete, so the engine answers
// from its cache. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

using namespace TavixEngine::SocialPlatforms;

namespace
{
constexpr int kReports = 1000;
constexpr double kComplete = 100.0;
constexpr const char* kAchievement = "gold";
int64_t s_Answers = 0;

// Answers are delivered as the player loop does, until none is left.
void DeliverAll()
{
    if (ShellGameService* service = GameKitService())
        service->WaitUntilIdle();
    while (!GetGameCenterCallbackQueue().Empty())
        GameCenterProcessCallbacks();
}

// The service signed in with the achievement reported complete once, so every later report is judged
// from the cache.
FlagCallback* StartOnce()
{
    static FlagCallback* const s_Callback = []() -> FlagCallback* {
        BehaviourBench::StartBenchScriptRuntime();
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll"};
            manager->OnAfterLoad(0);
        }
        char pattern[] = "/tmp/social-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return nullptr;
        const std::string folder = pattern;
        std::ofstream(folder + "/GameService.json")
            << R"({"available": true, "signedIn": true, "localPlayer": {"id": "B:1", "alias": "Bench"},
                   "achievements": [{"id": "gold", "title": "Gold", "points": 10}]})";
        ResetGameCenterForTesting();
        SetGameServiceFiles(folder + "/GameService.json", folder + "/GameServiceStore.json");
        auto* callback = VortanDelegateForCallable<FlagCallback, void, bool>([](bool) { ++s_Answers; });
        VortanApiGCHandleNew(callback, false);
        auto* user = reinterpret_cast<LocalUser*>(TavixEngine::Social::GetLocalUser());
        user->Authenticate(callback);
        DeliverAll();
        TavixEngine::Social::ReportProgress(System::String::New(kAchievement), kComplete, callback);
        DeliverAll();
        return user->get_authenticated() ? callback : nullptr;
    }();
    return s_Callback;
}

void BM_SocialReportProgress1000(benchmark::State& state)
{
    FlagCallback* callback = StartOnce();
    if (callback == nullptr)
    {
        state.SkipWithError("the game service did not sign in");
        return;
    }
    System::String* id = System::String::New(kAchievement);
    for (auto _ : state)
    {
        for (int i = 0; i < kReports; ++i)
            TavixEngine::Social::ReportProgress(id, kComplete, callback);
        DeliverAll();
    }
    benchmark::DoNotOptimize(s_Answers);
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_SocialReportProgress1000);

void BM_EngineReportProgress1000(benchmark::State& state)
{
    FlagCallback* callback = StartOnce();
    if (callback == nullptr)
    {
        state.SkipWithError("the game service did not sign in");
        return;
    }
    const core::string id = kAchievement;
    for (auto _ : state)
    {
        for (int i = 0; i < kReports; ++i)
            GameCenterReportProgress(id, kComplete, reinterpret_cast<ScriptingObject*>(callback));
        DeliverAll();
    }
    benchmark::DoNotOptimize(s_Answers);
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_EngineReportProgress1000);
} // namespace
