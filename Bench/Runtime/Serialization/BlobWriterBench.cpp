// Blob writing of many small structures (an id and a pointer to eight floats, one of 64 patterns) with
// sharing of identical targets on and off, against copying the finished blob: at two sizes, so a
// sharing search that grows with the blob would show.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialization/BlobWriter.h"

namespace
{
struct Entry
{
    uint32_t id;
    float values[8];
};

std::vector<Entry> MakeEntries(int count)
{
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        entries[static_cast<size_t>(i)].id = static_cast<uint32_t>(i);
        for (int v = 0; v < 8; ++v)
            entries[static_cast<size_t>(i)].values[v] = static_cast<float>((i % 64) * 8 + v);
    }
    return entries;
}

size_t WriteBlob(const std::vector<Entry>& entries, bool share, dynamic_array<uint8_t>& blob)
{
    blob.clear();
    BlobWriter writer(blob, 0, -2);
    writer.SetShareIdentical(share);
    // The root: an array of structures, each an id and an offset.
    writer.Reserve(entries.size() * 16, entries.data(), 8);
    for (const Entry& entry : entries)
    {
        writer.WriteValue(&entry.id, 4, 8, 4);
        WriteBlobArray(writer, entry.values, 8);
    }
    writer.PopReservation();
    return blob.size();
}

void BM_BlobWrite(benchmark::State& state)
{
    const std::vector<Entry> entries = MakeEntries(static_cast<int>(state.range(0)));
    const bool share = state.range(1) != 0;
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteBlob(entries, share, blob));
    state.counters["bytes"] = static_cast<double>(blob.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlobWrite)->ArgsProduct({{1000, 10000}, {0, 1}})->ArgNames({"structures", "share"})->Unit(benchmark::kMicrosecond);

// The floor: copying the unshared blob's bytes.
void BM_BlobMemcpy(benchmark::State& state)
{
    const std::vector<Entry> entries = MakeEntries(static_cast<int>(state.range(0)));
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    WriteBlob(entries, false, blob);
    std::vector<uint8_t> copy(blob.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), blob.data(), blob.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BlobMemcpy)->Arg(1000)->Arg(10000)->ArgName("structures")->Unit(benchmark::kMicrosecond);
} // namespace
