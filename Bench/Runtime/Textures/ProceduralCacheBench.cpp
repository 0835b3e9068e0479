#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Bench/Common/BenchNormalGraph.h"
#include "Platform/ProceduralKit/ProcKitEngine.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"

// A cached 1024 x 1024 RGBA8 output with its whole mip chain loaded by the output cache's reader
// (the file's header and block read, the block decompressed into a buffer of the system's allocator,
// as a computation's cache load does), against LZ4_decompress_safe of the same block into a buffer
// made once. The pixels are the kit's output of the normal graph its own benchmark computes, so the
// block compresses as a computed output's does.
namespace
{
constexpr int kOutputSize = NormalGraphBench::kSize;
constexpr uint32_t kStableUid = 77;

// The graph's output as the kit computes it, with its mips.
std::vector<uint8_t> ComputedChain()
{
    ProcKit::Package package;
    package.graphs = {NormalGraphBench::NormalGraph()};
    const std::vector<uint8_t> bytes = ProcKit::WritePackage(package);
    std::unique_ptr<ProcKit::Engine> engine;
    std::string error;
    std::vector<uint8_t> chain;
    if (ProcKit::Engine::Create(ProcKit::Context{[](size_t size, size_t) { return std::malloc(size); }}, bytes.data(), bytes.size(), engine, error) !=
        ProcKit::kStatusOk)
        return chain;
    const uint32_t uid = package.graphs[0].outputs[0].uid;
    engine->PushOutputs(ProcKit::kPushOutputs, &uid, 1);
    engine->Compute(
        [](void* user, uint32_t, const ProcKit::OutputTexture& texture) {
            static_cast<std::vector<uint8_t>*>(user)->assign(texture.buffer, texture.buffer + texture.byteCount);
            std::free(texture.buffer);
        },
        &chain);
    return chain;
}

SubstanceTextureRecord Record()
{
    SubstanceTextureRecord record;
    record.textureInstanceID = 3;
    record.textureUID = (static_cast<uint64_t>(kStableUid) << 32) | kStableUid;
    return record;
}

// The cache file of the noise chain in a caching folder of this process's own, removed with it.
struct CachedOutput
{
    std::filesystem::path root = std::filesystem::temp_directory_path() / ("tavix-bench-procedural-cache-" + std::to_string(getpid()));
    std::string path;
    std::vector<uint8_t> chain = ComputedChain();
    bool written = false;

    CachedOutput()
    {
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        if (chain.empty())
            return;
        DestroyCachingManager();
        SetCachingRoot(root.string().c_str());
        path = (root / (std::to_string(kStableUid) + ".cache")).string();
        SubstanceKitTexture texture;
        texture.buffer = chain.data();
        texture.byteCount = chain.size();
        texture.width = kOutputSize;
        texture.height = kOutputSize;
        written = ProceduralCache::WriteOutput(path.c_str(), Record(), texture);
    }
    ~CachedOutput()
    {
        DestroyCachingManager();
        SetCachingRoot("");
        std::filesystem::remove_all(root);
    }
};

void BM_ProceduralCacheRead1024(benchmark::State& state)
{
    CachedOutput cached;
    if (!cached.written)
    {
        state.SkipWithError("the cache file was not written");
        return;
    }
    const SubstanceTextureRecord record = Record();
    for (auto _ : state)
    {
        SubstanceResultMap results;
        if (!ProceduralCache::ReadOutput(cached.path.c_str(), results, record))
        {
            state.SkipWithError("the cache file was not read");
            return;
        }
        benchmark::DoNotOptimize(results.begin()->second.buffer);
        SubstanceSystem::OnFree(results.begin()->second.buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cached.chain.size()));
}
BENCHMARK(BM_ProceduralCacheRead1024)->Unit(benchmark::kMillisecond);

void BM_Lz4DecompressSafe1024(benchmark::State& state)
{
    CachedOutput cached;
    std::ifstream in(cached.path, std::ios::binary);
    const std::vector<char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!cached.written || file.size() <= ProceduralCache::kHeaderBytes)
    {
        state.SkipWithError("the cache file was not written");
        return;
    }
    const char* block = file.data() + ProceduralCache::kHeaderBytes;
    const int blockSize = static_cast<int>(file.size() - ProceduralCache::kHeaderBytes);
    std::vector<char> pixels(cached.chain.size());
    for (auto _ : state)
    {
        const int decoded = LZ4_decompress_safe(block, pixels.data(), blockSize, static_cast<int>(pixels.size()));
        if (decoded != static_cast<int>(pixels.size()))
        {
            state.SkipWithError("the block did not decode");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(cached.chain.size()));
    state.counters["ratio"] = static_cast<double>(blockSize) / static_cast<double>(cached.chain.size());
}
BENCHMARK(BM_Lz4DecompressSafe1024)->Unit(benchmark::kMillisecond);
} // namespace
