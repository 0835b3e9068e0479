// The level solver over chapter 1 and over a fixture of about a million states, beside a floor: the
// same breadth-first search over plain integer states (no level rules, keys of the fixture's size,
// the same visited set). Counters: states per second and the visited set's bytes. And the whole
// build's solve, every level of Content/Levels, with the hashed visited set against the same search
// keeping a plain sorted vector; its counters name the hardest level's states and time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "Tools/LevelTool/LevelBuild.h"
#include "Tools/LevelTool/LevelStateTable.h"

namespace
{
// Five row tiles and a bridge, with every slice through them listed: the handles reach everywhere,
// and the search visits some 950 000 states before its two-move answer.
const char* kMillionStates = R"({"level": 0,
  "tiles": [{"at": [2, 0, -2]}, {"at": [2, 0, -1]}, {"at": [2, 0, 1]}, {"at": [2, 0, 2]}, {"at": [0, 2, 0]}],
  "character": {"tile": [2, 0, -2], "up": "+y", "facing": "+z"}, "goal": {"tile": [2, 0, 2], "face": "+y"},
  "slices": [{"axis": "x", "at": 2}, {"axis": "y", "at": 0}, {"axis": "z", "at": -2}, {"axis": "z", "at": -1}, {"axis": "z", "at": 1},
             {"axis": "z", "at": 2}, {"axis": "x", "at": 0}, {"axis": "y", "at": 2}, {"axis": "z", "at": 0}],
  "mechanics": ["turn"], "camera": {"position": [6, 8, -6], "size": 4}, "par": 2})";

void Report(benchmark::State& state, size_t states, size_t bytes)
{
    state.counters["states/s"] = benchmark::Counter(double(states), benchmark::Counter::kIsRate);
    state.counters["states"] = double(states) / double(state.iterations());
    state.counters["table bytes"] = double(bytes);
}

// The build's levels solved once; false (the benchmark skipped with the first error) when the build fails.
bool BuildLevels(benchmark::State& state, std::vector<LevelBuild::Solved>& levels)
{
    std::vector<std::string> errors;
    if (LevelBuild::SolveFolder(TAVIX_LEVELS_DIR, LevelSolver::kDefaultStateLimit, levels, errors))
        return true;
    state.SkipWithError(errors.front().c_str());
    return false;
}

void SolveChapterOne(benchmark::State& state)
{
    std::vector<LevelBuild::Solved> levels;
    if (!BuildLevels(state, levels))
        return;
    size_t states = 0, bytes = 0;
    for (auto _ : state)
    {
        for (const LevelBuild::Solved& s : levels)
        {
            const LevelSolver::Result r = LevelSolver::Solve(s.level);
            states += r.states;
            bytes = std::max(bytes, r.tableBytes);
            benchmark::DoNotOptimize(r.moves);
        }
    }
    Report(state, states, bytes);
}
BENCHMARK(SolveChapterOne)->Unit(benchmark::kMillisecond);

// Solves every level of the build with the visited set given; reports the hardest level (the most
// states searched) and the milliseconds of its solve.
void SolveWholeBuild(benchmark::State& state, LevelSolver::VisitedSet visited)
{
    std::vector<LevelBuild::Solved> levels;
    if (!BuildLevels(state, levels))
        return;
    size_t states = 0, hardestStates = 0;
    int hardest = -1;
    double hardestSeconds = 0;
    for (auto _ : state)
    {
        for (const LevelBuild::Solved& s : levels)
        {
            const auto begin = std::chrono::steady_clock::now();
            const LevelSolver::Result r = LevelSolver::Solve(s.level, LevelSolver::kDefaultStateLimit, LevelSolver::TapReach::OnScreen, visited);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            states += r.states;
            if (r.states >= hardestStates)
            {
                hardestStates = r.states;
                hardest = s.level.index;
                hardestSeconds = seconds;
            }
            benchmark::DoNotOptimize(r.moves);
        }
    }
    state.counters["levels"] = double(levels.size());
    state.counters["states"] = double(states) / double(state.iterations());
    state.counters["hardest level"] = hardest;
    state.counters["hardest states"] = double(hardestStates);
    state.counters["hardest ms"] = hardestSeconds * 1000;
}

void BM_SolveWholeBuildHashed(benchmark::State& state)
{
    SolveWholeBuild(state, LevelSolver::VisitedSet::Hashed);
}
BENCHMARK(BM_SolveWholeBuildHashed)->Unit(benchmark::kMillisecond);

void BM_SolveWholeBuildSortedVector(benchmark::State& state)
{
    SolveWholeBuild(state, LevelSolver::VisitedSet::SortedVector);
}
BENCHMARK(BM_SolveWholeBuildSortedVector)->Unit(benchmark::kMillisecond);

LevelSource::Level Fixture()
{
    LevelSource::Level level;
    LevelSource::Error error;
    LevelSource::Read(kMillionStates, "fixture.json", level, error);
    return level;
}

void SolveMillionStateFixture(benchmark::State& state)
{
    const LevelSource::Level level = Fixture();
    size_t states = 0, bytes = 0;
    for (auto _ : state)
    {
        const LevelSolver::Result r = LevelSolver::Solve(level);
        states += r.states;
        bytes = r.tableBytes;
        benchmark::DoNotOptimize(r.moves);
    }
    Report(state, states, bytes);
}
BENCHMARK(SolveMillionStateFixture)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the fixture's number of states as integers 0..n-1 in keys of the fixture's size,
// each with as many neighbours as the fixture's states try on average, searched breadth first
// through the same visited set.
void FloorIntegerSearch(benchmark::State& state)
{
    const LevelSolver::Result probe = LevelSolver::Solve(Fixture());
    const uint32_t count = static_cast<uint32_t>(probe.states);
    const size_t keyBytes = probe.keyBytes;
    const uint32_t edges = static_cast<uint32_t>((probe.edges + probe.states - 1) / probe.states);
    state.counters["edges per state"] = edges;
    size_t states = 0, bytes = 0;
    for (auto _ : state)
    {
        LevelStateTable table(keyBytes);
        std::vector<uint8_t> key(keyBytes, 0);
        std::deque<uint32_t> open{0};
        bool inserted = false;
        table.Insert(key.data(), inserted);
        while (!open.empty())
        {
            const uint32_t at = open.front();
            open.pop_front();
            for (uint32_t e = 1; e <= edges; ++e)
            {
                const uint32_t next = static_cast<uint32_t>((uint64_t(at) * 2654435761u + e * 40503u) % count);
                std::memcpy(key.data(), &next, sizeof next);
                table.Insert(key.data(), inserted);
                if (inserted)
                    open.push_back(next);
            }
        }
        states += table.Size();
        bytes = table.Bytes();
    }
    Report(state, states, bytes);
}
BENCHMARK(FloorIntegerSearch)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
