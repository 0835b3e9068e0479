// The game service's two hot paths against their plain counterparts. 1,000 progress reports judged
// against a warm cache of 100 achievements (nine in ten answered at once, the rest raise an achievement
// and go on to a service that is not there) against 1,000 lookups in a std::unordered_map of the same
// records; goal within 2x. A leaderboard load of 1,000 stored scores ranked and made into the script
// layer's 1,000 records against building the same records in a loop; goal within 2x.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/Shell/GameServiceLeaderboard.h"
#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Runtime/Platform/iOS/GameCenterLeaderboards.h"
#include "Runtime/Vortan/ScriptingApi.h"

namespace
{
constexpr int kAchievements = 100;
constexpr int kReports = 1000;
constexpr int kRaisingEvery = 10;
constexpr int kScores = 1000;

std::string AchievementName(int i)
{
    return "achievement." + std::to_string(i);
}

void BM_GameCenterReportsAgainstAWarmCache1000(benchmark::State& state)
{
    AchievementWrapper::ResetForTesting();
    int answered = 0;
    for (int i = 0; i < kAchievements; ++i)
        AchievementWrapper::reportProgressWithCache(50.0, AchievementName(i), [&answered](bool) { ++answered; });
    std::vector<std::string> names;
    for (int i = 0; i < kReports; ++i)
        names.push_back(AchievementName(i % kAchievements));
    double raised = 50.0;
    for (auto _ : state)
    {
        raised += 1.0;
        for (int i = 0; i < kReports; ++i)
            AchievementWrapper::reportProgressWithCache(i % kRaisingEvery == 0 ? raised : 10.0, names[i], [&answered](bool) { ++answered; });
    }
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(state.iterations() * kReports);
    AchievementWrapper::ResetForTesting();
}
BENCHMARK(BM_GameCenterReportsAgainstAWarmCache1000);

void BM_UnorderedMapLookups1000(benchmark::State& state)
{
    std::unordered_map<std::string, double> records;
    for (int i = 0; i < kAchievements; ++i)
        records[AchievementName(i)] = 50.0;
    std::vector<std::string> names;
    for (int i = 0; i < kReports; ++i)
        names.push_back(AchievementName(i % kAchievements));
    double sum = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < kReports; ++i)
            sum += records.find(names[i])->second;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kReports);
}
BENCHMARK(BM_UnorderedMapLookups1000);

std::vector<GameServiceScoreRecord> StoredScores()
{
    std::vector<GameServiceScoreRecord> scores;
    for (int i = 0; i < kScores; ++i)
        scores.push_back(GameServiceScoreRecord{"board", "P:" + std::to_string(i), int64_t{1000000} - i * 7 % 5000, 1798416000 + i});
    return scores;
}

void BM_GameCenterLeaderboardLoad1000(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    const std::vector<GameServiceScoreRecord> stored = StoredScores();
    const GameServiceLeaderboardRecord board{"board", "Board", "{value}"};
    const ShellScoreQuery query{"board", std::nullopt, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, 1, kScores};
    std::vector<GcScoreData> records(kScores);
    for (auto _ : state)
    {
        const ShellScoreLoad load = RankGameServiceScores(stored, board, query, 1798416000 + kScores, ShellLeaderboardPlayers{"P:1", {}});
        for (size_t i = 0; i < load.scores.size(); ++i)
            records[i] = GameCenterScoreData(load.scores[i]);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kScores);
}
BENCHMARK(BM_GameCenterLeaderboardLoad1000);

void BM_ScoreRecordsInALoop1000(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    const std::vector<GameServiceScoreRecord> stored = StoredScores();
    std::vector<GcScoreData> records(kScores);
    for (auto _ : state)
    {
        for (size_t i = 0; i < stored.size(); ++i)
        {
            const GameServiceScoreRecord& score = stored[i];
            const std::string formatted = std::to_string(score.value);
            GcScoreData& record = records[i];
            record.leaderboardID = ScriptingStringNewLen(score.leaderboardID.data(), static_cast<uint32_t>(score.leaderboardID.size()));
            record.valueLow = static_cast<uint32_t>(score.value);
            record.valueHigh = static_cast<int32_t>(static_cast<uint64_t>(score.value) >> 32);
            record.date = static_cast<int32_t>(score.date);
            record.formattedValue = ScriptingStringNewLen(formatted.data(), static_cast<uint32_t>(formatted.size()));
            record.playerID = ScriptingStringNewLen(score.playerID.data(), static_cast<uint32_t>(score.playerID.size()));
            record.rank = static_cast<int32_t>(i + 1);
        }
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kScores);
}
BENCHMARK(BM_ScoreRecordsInALoop1000);
} // namespace
