#include <benchmark/benchmark.h>

#include "Runtime/Player/PlayerStartup.h"

// Benchmarks run between the engine's early start and its final clean-up, like the player.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    PlayerEarlyInit(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlayerFinalCleanup();
    return 0;
}
