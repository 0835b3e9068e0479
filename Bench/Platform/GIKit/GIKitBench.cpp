/*
 * Times two pairs of loops and sets the same items or bytes count within a pair, so the two
 * reported rates compare directly. The bounce pair shares one scene: generated records are
 * serialised, read back as kit objects, and their weights are also put into an Eigen matrix. The
 * file pair shares one folder of generated files, removed again when the process's statics are
 * destroyed. Both fixtures are built on first use, before the timed loop starts, and each installs
 * the allocator itself, so either pair can run alone.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Sparse>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

#include "Platform/GIKit/GIKitMemory.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"

// The GI kit against peers doing the same work:
// - one bounce of a 4,096-cluster system with 64 form factors per cluster vs the same sparse
//   matrix-vector product with Eigen 3 (goal within 1.2x);
// - reading 16 MB of GI files through the readers vs fread of the same bytes (goal within 1.2x).
namespace
{
using namespace GIKit;

constexpr uint32_t kClusterCount = 4096;
constexpr uint32_t kFormFactorsPerCluster = 64;
// Form factors of one file: 8 bytes each, so 16 MB of them over four files.
constexpr uint32_t kFileCount = 4;
// 16 MB / 8 bytes is 2,097,152 form factors; over four files that is 524,288 each, or 4 MB a file.
constexpr uint32_t kFileFormFactors = 16u * 1024u * 1024u / 8u / kFileCount;

// Handed to the kit by address. At namespace scope it outlives both fixtures, which are
// constructed later and so destroyed earlier.
AnsiAllocator s_Allocator;

// Source is deduced from the writer and from the record, so a writer paired with the wrong record
// type does not compile.
template <class Source>
std::vector<uint8_t> Serialised(bool (*write)(IGeoStream&, const Source&), const Source& source)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream stream(bytes);
    write(stream, source);
    return bytes;
}

// Clusters in a row, each seeing 64 others at random with small factors.
struct BounceScene
{
    BounceScene()
    {
        SetAllocator(&s_Allocator);
        // The fixed seed gives each run of one build the same clusters and weights, so timings of
        // separate runs stay comparable.
        std::mt19937 random(7);
        std::uniform_int_distribution<uint32_t> pick(0, kClusterCount - 1);
        // With a bound of 1/64, the 64 weights of a cluster sum to at most 1 and to about 0.5 on
        // average, so a bounce cannot gain energy.
        std::uniform_real_distribution<float> factor(0.0f, 1.0f / kFormFactorsPerCluster);
        InputWorkspaceSource ws;
        RadSystemCoreSource core;
        core.clusterCount = kClusterCount;
        core.formFactors.resize(kClusterCount);
        for (uint32_t c = 0; c < kClusterCount; ++c)
        {
            ws.clusters.push_back(ClusterRecord{{float(c), 0, 0}, {0, 1, 0}, 1.0f, 0, 0});
            ws.albedo.push_back(Float3{0.5f, 0.6f, 0.7f});
            // Braces evaluate left to right, so the cluster is drawn before its weight; as plain
            // call arguments the order would be the compiler's choice and the scene could change
            // with it.
            for (uint32_t k = 0; k < kFormFactorsPerCluster; ++k)
                core.formFactors[c].push_back(ClusterWeight{pick(random), factor(random)});
        }
        wsBytes = Serialised(&WriteInputWorkspace, ws);
        coreBytes = Serialised(&WriteRadSystemCore, core);
        MemoryGeoStream wsStream(wsBytes), coreStream(coreBytes);
        workspace = ReadInputWorkspace(wsStream, kAllSections);
        radiosityCore = ReadRadSystemCore(coreStream, 0x4);
        space.core = radiosityCore;
        system = new CpuSystem(workspace, nullptr, 0);
        // The system gets the address of a member, so a scene must stay where it was built:
        // copying or moving it would leave the pointer on the old object.
        system->SetSolutionSpace(&space);
        // A first update from emission only, so the bounce has something to carry.
        emissiveMemory.resize(CalcEmissiveBufferSize(workspace));
        // The buffer lives in memory the scene owns. The vector is sized before this call and must
        // not be resized afterwards, since a reallocation would invalidate the pointer.
        EmissiveBuffer* emissive = CreateEmissiveBuffer(workspace, emissiveMemory.data());
        for (uint32_t c = 0; c < kClusterCount; ++c)
            emissive->colours[c] = Float4{1.0f, 0.5f, 0.25f, 1.0f};
        system->SetAlbedoData(SystemAlbedoData{nullptr, emissive});

        triplets.reserve(size_t(kClusterCount) * kFormFactorsPerCluster);
        for (uint32_t c = 0; c < kClusterCount; ++c)
            for (const ClusterWeight& w : core.formFactors[c])
                triplets.emplace_back(int(c), int(w.cluster), w.weight);
        matrix.resize(kClusterCount, kClusterCount);
        // Triplets with the same row and column are added together, so a cluster drawn twice for
        // one row becomes a single entry with the summed weight, and that row holds fewer than 64
        // entries.
        matrix.setFromTriplets(triplets.begin(), triplets.end());
        // Four columns, one per colour channel, so one product carries as many channels as the
        // Float4 emission above.
        exitance = Eigen::MatrixXf::Constant(kClusterCount, 4, 1.0f);
        albedo = Eigen::MatrixXf::Constant(kClusterCount, 4, 0.5f);
    }

    std::vector<uint8_t> wsBytes, coreBytes, emissiveMemory;
    InputWorkspace* workspace = nullptr;
    RadSystemCore* radiosityCore = nullptr;
    SolutionSpace space;
    CpuSystem* system = nullptr;
    std::vector<Eigen::Triplet<float>> triplets;
    // Row-major storage keeps one cluster's weights contiguous, so a row of the product gathers
    // from one run of memory.
    Eigen::SparseMatrix<float, Eigen::RowMajor> matrix;
    Eigen::MatrixXf exitance, albedo;
};

BounceScene& Scene()
{
    static BounceScene scene;
    return scene;
}

void BM_GIKitOneBounce(benchmark::State& state)
{
    BounceScene& scene = Scene();
    const LightSet lights;
    const EnvironmentState environment;
    const SolveSettings settings;
    for (auto _ : state)
    {
        SolveClusters(*scene.system, lights, environment, settings);
        benchmark::DoNotOptimize(scene.system->GetClusterIndirect().data());
    }
    // One iteration counts 4096 * 64 = 262,144 form factors.
    state.SetItemsProcessed(int64_t(state.iterations()) * kClusterCount * kFormFactorsPerCluster);
}
BENCHMARK(BM_GIKitOneBounce);

void BM_EigenSparseBounce(benchmark::State& state)
{
    BounceScene& scene = Scene();
    Eigen::MatrixXf next(kClusterCount, 4);
    for (auto _ : state)
    {
        // noalias lets Eigen write straight into next without a temporary, which is valid only
        // because next is not an operand of the product. The line after may read and write next,
        // as it works coefficient by coefficient.
        next.noalias() = scene.matrix * scene.exitance;
        next = next.cwiseProduct(scene.albedo);
        benchmark::DoNotOptimize(next.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kClusterCount * kFormFactorsPerCluster);
}
BENCHMARK(BM_EigenSparseBounce);

// Four radiosity cores of 4 MB each, written once into a folder of their own.
struct FileSet
{
    FileSet()
    {
        SetAllocator(&s_Allocator);
        // The process id keeps benchmark processes running at the same time out of each other's
        // folder, which the destructor deletes whole.
        folder = std::filesystem::temp_directory_path() / ("tavix-gi-bench-" + std::to_string(getpid()));
        RadSystemCoreSource core;
        // 524,288 / 64 gives 8,192 clusters per file.
        const uint32_t clusters = kFileFormFactors / kFormFactorsPerCluster;
        core.clusterCount = clusters;
        core.formFactors.resize(clusters);
        for (uint32_t c = 0; c < clusters; ++c)
            for (uint32_t k = 0; k < kFormFactorsPerCluster; ++k)
                core.formFactors[c].push_back(ClusterWeight{(c + k) % clusters, 0.01f});
        for (uint32_t i = 0; i < kFileCount; ++i)
        {
            // Each index gives a different hash, and so the files get separate names.
            hashes.push_back(Hash128{{0x1000u + i, 0x2000u + i}});
            const std::filesystem::path path = folder / GetGIFileName(hashes.back(), "rsc.neo").c_str();
            // Creates the parent of the full path, so a file name that includes a subfolder works
            // too; an existing folder is no error.
            std::filesystem::create_directories(path.parent_path());
            const std::vector<uint8_t> bytes = Serialised(&WriteRadSystemCore, core);
            // The temporary stream is closed at the end of this statement, so the file is flushed
            // before a benchmark opens it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            paths.push_back(path.string());
            totalBytes += bytes.size();
        }
    }
    ~FileSet()
    {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, as an exception leaving a
        // destructor would end the process.
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::vector<Hash128> hashes;
    std::vector<std::string> paths;
    size_t totalBytes = 0;
};

FileSet& Files()
{
    static FileSet files;
    return files;
}

void BM_GIFilesThroughReaders(benchmark::State& state)
{
    FileSet& files = Files();
    const core::string folder(files.folder.string().c_str());
    for (auto _ : state)
    {
        for (const Hash128& hash : files.hashes)
        {
            RadSystemCore* core = nullptr;
            if (!ReadGISystemCore(&core, folder, hash, -1, false) || core == nullptr)
                state.SkipWithError("a GI file did not read");
            // Released inside the timed loop, so freeing is part of the measured cost and one core
            // is held at a time.
            ReleaseRadSystemCore(core);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.totalBytes));
}
BENCHMARK(BM_GIFilesThroughReaders)->Unit(benchmark::kMillisecond);

void BM_GIFilesFread(benchmark::State& state)
{
    FileSet& files = Files();
    for (auto _ : state)
    {
        for (const std::string& path : files.paths)
        {
            FILE* file = std::fopen(path.c_str(), "rb");
            std::fseek(file, 0, SEEK_END);
            const long size = std::ftell(file);
            // Without this seek back, the read would start at the end of the file and return
            // nothing.
            std::fseek(file, 0, SEEK_SET);
            std::vector<uint8_t> bytes(static_cast<size_t>(size));
            benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), file));
            std::fclose(file);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(files.totalBytes));
}
BENCHMARK(BM_GIFilesFread)->Unit(benchmark::kMillisecond);
} // namespace
