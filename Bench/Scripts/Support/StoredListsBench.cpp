// The stored float list of 10,000 floats: WriteFloatList and ReadFloatList (converters, adaptors,
// cursor, Base64 and the preference store) against packing the same 40,001 bytes with a plain loop and
// encoding them with the core library's Base64, and decoding and unpacking them the same way
// (goal: within 1.5x each way).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanBase64.h"
#include "Platform/Shell/UserDefaults.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Support/Prefs/PrefsExtensions.h"

namespace
{
constexpr int kFloats = 10000;
constexpr int kFloatBytes = 4;
// Leads the packed bytes, so float i starts at byte 1 + 4 * i: the last one, i = 9999, fills bytes
// 39,997 to 40,000.
constexpr uint8_t kFloatsKind = 0;

System::ArrayOf<float>* g_Floats = nullptr; // static data keeps it reachable
System::String* g_Key = nullptr;

// The static's initialiser runs once per process, whichever benchmark comes first. Each benchmark
// calls this before touching g_Floats or g_Key, which are null until then.
void StartRuntime()
{
    static const bool s_Started = [] {
        BehaviourBench::StartBenchScriptRuntime();
        std::string error;
        // The process id in the name gives runs going on at the same time a file each.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("tavix-bench-stored-lists-" + std::to_string(getpid()) + ".json");
        UserDefaults::Standard().SetStorageFile(file.string(), error);
        g_Floats = System::ArrayOf<float>::New(kFloats);
        // Values climb from -900 in steps of 0.37 to about 2799.63, so both signs and fractions
        // are packed.
        for (int i = 0; i < kFloats; ++i)
            (*g_Floats)[i] = static_cast<float>(i) * 0.37f - 900.0f;
        g_Key = System::String::New("bench.floats");
        return true;
    }();
    (void)s_Started;
}

void BM_WriteFloatList(benchmark::State& state)
{
    StartRuntime();
    for (auto _ : state)
        benchmark::DoNotOptimize(Support::PrefsExtensions::WriteFloatList(g_Key, g_Floats));
    // Counts floats, not lists, so the reported rate is floats per second.
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_WriteFloatList)->Unit(benchmark::kMicrosecond);

void BM_PlainPackAndEncode(benchmark::State& state)
{
    StartRuntime();
    for (auto _ : state)
    {
        // Allocated inside the loop, so every iteration pays for a new array as well as the new
        // text.
        auto* bytes = System::ArrayOf<uint8_t>::New(1 + kFloats * kFloatBytes);
        uint8_t* out = bytes->Data();
        out[0] = kFloatsKind;
        // Behind the one-byte kind the floats sit at odd offsets; memcpy copies them without
        // needing alignment.
        for (int i = 0; i < kFloats; ++i)
            std::memcpy(out + 1 + i * kFloatBytes, g_Floats->Data() + i, kFloatBytes);
        benchmark::DoNotOptimize(System::Convert::ToBase64String(bytes));
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_PlainPackAndEncode)->Unit(benchmark::kMicrosecond);

void BM_ReadFloatList(benchmark::State& state)
{
    StartRuntime();
    // Stored before timing starts, so this benchmark also works when filtered to run without the
    // write one.
    Support::PrefsExtensions::WriteFloatList(g_Key, g_Floats);
    for (auto _ : state)
        benchmark::DoNotOptimize(Support::PrefsExtensions::ReadFloatList(g_Key));
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_ReadFloatList)->Unit(benchmark::kMicrosecond);

void BM_PlainDecodeAndUnpack(benchmark::State& state)
{
    StartRuntime();
    Support::PrefsExtensions::WriteFloatList(g_Key, g_Floats);
    // Fetched once outside the loop, which leaves the store's lookup out of the measured time.
    System::String* text = TavixEngine::PlayerPrefs::GetStringOrEmpty(g_Key);
    for (auto _ : state)
    {
        System::ArrayOf<uint8_t>* bytes = System::Convert::FromBase64String(text);
        auto* floats = System::ArrayOf<float>::New(kFloats);
        // Skips the kind byte and copies a fixed 40,000 bytes, which relies on the text decoding
        // to at least 40,001.
        std::memcpy(floats->Data(), bytes->Data() + 1, static_cast<size_t>(kFloats) * kFloatBytes);
        benchmark::DoNotOptimize(floats);
    }
    state.SetItemsProcessed(state.iterations() * kFloats);
}
BENCHMARK(BM_PlainDecodeAndUnpack)->Unit(benchmark::kMicrosecond);
} // namespace
