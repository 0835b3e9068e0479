// The player loop's own cost: a frame over a table whose every slot holds a hook that does nothing,
// against a loop making as many indirect calls through an array (the same 97 calls a frame makes
// with no fixed step due). Run side by side: --benchmark_filter='EmptyFrame|IndirectCalls'.
#include <benchmark/benchmark.h>

#include "Runtime/Player/PlayerLoop.h"

namespace
{
// Kept out of line so that neither side can fold the calls away.
__attribute__((noinline)) void EmptyHook()
{
    benchmark::ClobberMemory();
}

constexpr int kCallsPerFrame = 97; // slots 0-98 without 86 and the fixed block 31-41, plus none

void BM_PlayerLoopEmptyFrame(benchmark::State& state)
{
    const PlayerLoopCallbacks saved = GetPlayerLoopCallbacks();
    for (int slot = 0; slot < PlayerLoopCallbacks::kLoopSlotCount; ++slot)
        GetPlayerLoopCallbacks().entries[slot] = &EmptyHook;
    for (auto _ : state)
        PlayerLoop();
    GetPlayerLoopCallbacks() = saved;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerLoopEmptyFrame);

void BM_IndirectCallsOfOneFrame(benchmark::State& state)
{
    PlayerLoopCallback calls[kCallsPerFrame];
    for (PlayerLoopCallback& call : calls)
        call = &EmptyHook;
    benchmark::DoNotOptimize(calls);
    for (auto _ : state)
    {
        for (PlayerLoopCallback call : calls)
        {
            if (call != nullptr)
                call();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IndirectCallsOfOneFrame);
} // namespace
