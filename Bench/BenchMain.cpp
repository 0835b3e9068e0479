#include <benchmark/benchmark.h>

#include <malloc.h>

#include "Runtime/Player/PlayerStartup.h"

// Benchmarks run between the engine's early start and its final clean-up, like the player.
int main(int argc, char** argv)
{
    // Memory freed between passes stays with the process, for the engine and its peers alike: without
    // this, a peer whose passes free a large document hands its pages back to the system and faults
    // them in again on the next pass, which measures the kernel rather than the code.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    PlayerEarlyInit(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PlayerFinalCleanup();
    return 0;
}
