// Allocation and release of 16-256 byte blocks: through the memory manager under Default, through
// the per-thread temporary allocator, and through the system malloc (the floor).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kBatch = 64;

size_t BlockSize(int index)
{
    return 16 + static_cast<size_t>((index * 37) % 241); // 16..256
}

// Benchmark threads are not engine threads: give each a temporary stack for the run.
class ThreadAttachment
{
public:
    ThreadAttachment()
    {
        m_Attached = !GetMemoryManager().GetAllocator(MemoryLabel::TempAlloc)->IsUsableOnThisThread();
        if (m_Attached)
            GetMemoryManager().AttachThread(65536);
    }
    ~ThreadAttachment()
    {
        if (m_Attached)
            GetMemoryManager().DetachThread();
    }

private:
    bool m_Attached;
};

template <class Allocate, class Free>
void RunBatches(benchmark::State& state, Allocate allocate, Free free)
{
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            blocks[i] = allocate(BlockSize(i));
        benchmark::DoNotOptimize(blocks);
        // Temporary memory is released in reverse order, as scopes do.
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state)
{
    RunBatches(state, [](size_t size) { return std::malloc(size); }, [](void* ptr) { std::free(ptr); });
}

void BM_MemAllocDefault(benchmark::State& state)
{
    RunBatches(
        state, [](size_t size) { return MemAlloc(size, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__); },
        [](void* ptr) { MemFree(ptr, MemoryLabel::Default); });
}

// An empty array's first growth: a reallocation from null, which must cost what an allocation does.
void BM_MemReallocFromNullDefault(benchmark::State& state)
{
    RunBatches(
        state, [](size_t size) { return MemRealloc(nullptr, size, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__); },
        [](void* ptr) { MemFree(ptr, MemoryLabel::Default); });
}

void BM_MemAllocTemp(benchmark::State& state)
{
    ThreadAttachment attachment;
    RunBatches(
        state, [](size_t size) { return MemAlloc(size, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__); },
        [](void* ptr) { MemFree(ptr, MemoryLabel::TempAlloc); });
}
}

BENCHMARK(BM_Malloc)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MemAllocDefault)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_MemReallocFromNullDefault)->Threads(1)->UseRealTime();
BENCHMARK(BM_MemAllocTemp)->Threads(1)->Threads(8)->UseRealTime();
