// Loading a 64 MiB asset bundle over loopback HTTP, from the first request to a registered bundle,
// against fetching the same bytes with libcurl alone into a reserved buffer, through the engine's
// receive buffer size. The bundle's conversion (written into a memory folder, checked and opened)
// overlaps the download, so the two should be close.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Bench/Runtime/FileSystem/GameData.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Platform/iOS/AssetBundleStream.h"
#include "Runtime/Platform/iOS/iPhoneWWW.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tests/Common/LoopbackHttpServer.h"

namespace
{
constexpr size_t kBundleDataSize = 64u << 20;
// The web connection's receive buffer: the peer fetches with the same one.
constexpr long kPeerReceiveBufferSize = 256 * 1024;

struct BenchBundle
{
    std::string bytes;
    std::unique_ptr<LoopbackHttpServer> server;
};

void EnsureEngine()
{
    if (GetTypeRegistry().TypeRecordForClassID(362) == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
    if (GetPathNamePersistentManager() == nullptr)
        CreatePersistentManager();
}

// The bundle object's file, then 64 MiB of game-like data as a resource node, in LZ4 blocks of
// 128 KiB with the block information up front, as bundles are built for download.
BenchBundle& GetBundle()
{
    static BenchBundle bundle;
    if (!bundle.bytes.empty())
        return bundle;
    EnsureEngine();
    AssetBundle* object = NewObject<AssetBundle>();
    object->SetName("bench");
    object->SetAssetBundleName("bench");
    SerializedFileWriter writer;
    writer.AddObject(*object, 1);
    dynamic_array<uint8_t> file(MemoryLabel::TempAlloc);
    writer.Write(file);
    DestroyAndFreeObject(object);
    std::vector<size_t> nodeSizes;
    const std::vector<uint8_t> data = MakeGameData(kBundleDataSize, &nodeSizes);

    char path[] = "/tmp/tavix-bench-bundle-XXXXXX";
    const int descriptor = mkstemp(path);
    close(descriptor);
    ArchiveStorageWriter archive;
    archive.Open(path, true);
    archive.BeginBlock(false, kCompressionLz4, 1, 128u << 10);
    archive.AddData(file.data(), file.size());
    archive.AddData(data.data(), data.size());
    archive.EndBlock(true);
    archive.AddNode("CAB-bench", 4, 0, file.size());
    archive.AddNode("CAB-bench.resource", 0, file.size(), data.size());
    archive.Finalize(nullptr);
    std::ifstream in(path, std::ios::binary);
    bundle.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path);
    bundle.server = std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.body = GetBundle().bytes;
        return response;
    });
    return bundle;
}

size_t Collect(char* bytes, size_t size, size_t count, void* user)
{
    std::vector<uint8_t>& out = *static_cast<std::vector<uint8_t>*>(user);
    out.insert(out.end(), bytes, bytes + size * count);
    return size * count;
}

void BM_BundleDownload_CurlIntoMemory(benchmark::State& state)
{
    BenchBundle& bundle = GetBundle();
    const std::string url = bundle.server->Url("/bench.bundle");
    for (auto _ : state)
    {
        // The length is known ahead, as the engine knows it from the response header.
        std::vector<uint8_t> out;
        out.reserve(bundle.bytes.size());
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kPeerReceiveBufferSize);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (out.size() != bundle.bytes.size())
            state.SkipWithError("short download");
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        std::vector<uint8_t>().swap(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bundle.bytes.size()));
}

void BM_BundleDownload_LoadBundle(benchmark::State& state)
{
    BenchBundle& bundle = GetBundle();
    EnsureEngine(); // the load benchmarks of the same run remove the persistent manager they made
    const std::string url = bundle.server->Url("/bench.bundle");
    for (auto _ : state)
    {
        WWW* request = WWW::Create(url.c_str(), nullptr, 0, HttpHeaderMap(), false, Hash128{}, 0);
        while (!request->IsDone())
        {
            ProcessAssetBundleStreams(); // the frame step that loads the finished bundle
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        AssetBundleStream* stream = request->GetAssetBundleStream();
        AssetBundle* loaded = stream != nullptr ? stream->GetOperation()->GetAssetBundle() : nullptr;
        if (loaded == nullptr)
        {
            state.SkipWithError("bundle did not load");
            request->Release();
            break;
        }
        // Unloading is not part of the load.
        state.PauseTiming();
        UnloadAssetBundle(loaded, true);
        request->Release();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bundle.bytes.size()));
}
} // namespace

BENCHMARK(BM_BundleDownload_CurlIntoMemory)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BundleDownload_LoadBundle)->Unit(benchmark::kMillisecond)->UseRealTime();
