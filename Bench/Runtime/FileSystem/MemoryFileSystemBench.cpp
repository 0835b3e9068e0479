// The memory file system against a plain ordered map of byte vectors doing the same work: create
// 1000 files of 4 KiB under a folder, read each back, then delete the folder with its files.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFileSystem.h"

namespace
{
constexpr int kFileCount = 1000;
constexpr size_t kFileSize = 4096;

// Gives paths such as "mem:/Bundle/File0.bytes" for the prefix "mem:/". Both benchmarks build them
// before timing starts, so making these strings is not measured.
std::vector<std::string> FileNames(const char* prefix)
{
    std::vector<std::string> names;
    for (int i = 0; i < kFileCount; ++i)
        names.push_back(std::string(prefix) + "Bundle/File" + std::to_string(i) + ".bytes");
    return names;
}

// Each iteration creates the folder, writes the files, reads them back and deletes the folder, so
// the next iteration starts by creating the same paths again.
void BM_MemoryFileSystemCreateReadDelete(benchmark::State& state)
{
    MemoryFileSystem fileSystem("mem:/");
    const std::vector<std::string> names = FileNames("mem:/");
    const std::vector<uint8_t> contents(kFileSize, 0x5A);
    std::vector<uint8_t> buffer(kFileSize);
    // Rewrites a fresh entry to the path and resolves it against the local file system. It is
    // called for each open, so path resolution is part of the measured time.
    auto bind = [&fileSystem](const std::string& path) {
        FileEntryData entry;
        entry.RewritePath(path.c_str());
        fileSystem.ResolveEntry(entry);
        return entry;
    };
    for (auto _ : state)
    {
        FileEntryData folder = bind("mem:/Bundle");
        fileSystem.CreateAsDirectory(folder);
        for (const std::string& name : names)
        {
            FileAccessor file;
            uint64_t written = 0;
            file.Open(bind(name), kFileOpenModeWrite, 0);
            file.Write(contents.size(), contents.data(), &written);
        }
        uint64_t total = 0;
        for (const std::string& name : names)
        {
            FileAccessor file;
            uint64_t read = 0;
            file.Open(bind(name), kFileOpenModeRead, 0);
            file.Read(buffer.size(), buffer.data(), &read);
            total += read;
        }
        // The expected total is 1000 * 4096 = 4096000 bytes, so one short read is enough to fail
        // the check. Delete is real work inside this condition: it runs only when the total
        // matches, and it must stay in the timed loop.
        if (total != kFileCount * kFileSize || !fileSystem.Delete(folder, true))
            state.SkipWithError("memory file system lost data");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFileCount);
}

// Floor: case-folded keys in an ordered map of byte vectors.
void BM_MapOfVectorsCreateReadDelete(benchmark::State& state)
{
    const std::vector<std::string> names = FileNames("mem:/");
    const std::vector<uint8_t> contents(kFileSize, 0x5A);
    std::vector<uint8_t> buffer(kFileSize);
    auto key = [](const std::string& path) {
        // Drops the five characters of "mem:/" and then folds ASCII capitals, so
        // "mem:/Bundle/File7.bytes" becomes "bundle/file7.bytes". The path must have at least five
        // characters, or substr throws.
        std::string k = path.substr(5);
        for (char& c : k)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        return k;
    };
    // Lives across iterations, so the erase loop at the end of each one has to empty it for the
    // next to insert again.
    std::map<std::string, std::vector<uint8_t>> files;
    for (auto _ : state)
    {
        // Indexing inserts an empty vector under "bundle", which stands for the folder as
        // CreateAsDirectory does in the other benchmark.
        files[key("mem:/Bundle")];
        for (const std::string& name : names)
            files[key(name)].assign(contents.begin(), contents.end());
        uint64_t total = 0;
        for (const std::string& name : names)
        {
            // The lookup is dereferenced directly because the loop above has just inserted each of
            // these names.
            const std::vector<uint8_t>& file = files.find(key(name))->second;
            std::copy(file.begin(), file.end(), buffer.begin());
            total += file.size();
        }
        const std::string folder = key("mem:/Bundle");
        // Keys that share a prefix are adjacent in an ordered map, so deletion starts at "bundle"
        // and runs until the prefix no longer matches. Taking the iterator returned by erase keeps
        // the walk valid after the current node is gone.
        auto it = files.lower_bound(folder);
        while (it != files.end() && it->first.compare(0, folder.size(), folder) == 0)
            it = files.erase(it);
        if (total != kFileCount * kFileSize)
            state.SkipWithError("map lost data");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFileCount);
}
} // namespace

BENCHMARK(BM_MemoryFileSystemCreateReadDelete)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MapOfVectorsCreateReadDelete)->Unit(benchmark::kMicrosecond);
