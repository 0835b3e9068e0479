#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

#include "Bench/Common/BenchProcessEnd.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

namespace
{
std::vector<BenchEndStep>& EndSteps()
{
    static std::vector<BenchEndStep> steps;
    return steps;
}
} // namespace

void RunAtBenchEnd(BenchEndStep step)
{
    EndSteps().push_back(step);
}

void RunBenchEndSteps()
{
    std::vector<BenchEndStep>& steps = EndSteps();
    while (!steps.empty())
    {
        const BenchEndStep step = steps.back();
        steps.pop_back();
        step();
    }
}

// Benchmarks run between the engine's early start and its final clean-up, like the player.
int main(int argc, char** argv)
{
    // Memory freed between passes stays with the process, for the engine and its peers alike: without
    // this, a peer whose passes free a large document hands its pages back to the system and faults
    // them in again on the next pass, which measures the kernel rather than the code.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Engine log lines go to standard error: standard output is the benchmark's report, which
    // --benchmark_format=json must keep parseable.
    SetConsoleOutputStream(stderr);
    benchmark::Initialize(&argc, argv);
    PlayerEarlyInit(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    RunBenchEndSteps();
    benchmark::Shutdown();
    PlayerFinalCleanup();
    return 0;
}
