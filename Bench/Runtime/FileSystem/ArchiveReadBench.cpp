// Reading every node of a 64 MiB archive through the archive file system, as start-up reads the
// player data archive. LZ4 blocks of 128 KiB are measured against the floor of decoding the same
// blocks from memory with the LZ4 library alone; raw blocks against memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Compression/Lz4Codec.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Bench/Runtime/FileSystem/GameData.h"

namespace
{
constexpr size_t kArchiveSize = 64u << 20;
// 64 MiB in 128 KiB blocks makes 512 blocks.
constexpr uint32_t kBlockSize = 128u << 10;
// Two blocks long, so one full read covers the data of at least two blocks.
constexpr size_t kReadChunk = 256u << 10;

// The source data and the two files made from it. The files live as long as this object, whose
// destructor deletes them.
struct BenchArchive
{
    std::vector<uint8_t> address;                 // the uncompressed address space
    std::vector<std::vector<uint8_t>> lz4Blocks;  // stored LZ4 blocks
    // Sizes in the order in which the nodes lie in the address space; node i starts at the sum of
    // the sizes before it.
    std::vector<size_t> nodeSizes;
    std::string lz4Path;
    std::string rawPath;

    ~BenchArchive()
    {
        std::remove(lz4Path.c_str());
        std::remove(rawPath.c_str());
    }
};

// The archive stores its integers with the high byte first, whatever the byte order of the
// machine: 0x0102 is written as 01 02.
void U16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void U32(std::vector<uint8_t>& out, uint32_t v)
{
    // Shifts of 24, 16, 8 and 0 put the high byte first: a block length of 131,072 is written as
    // 00 02 00 00.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}
void U64(std::vector<uint8_t>& out, uint64_t v)
{
    U32(out, uint32_t(v >> 32));
    U32(out, uint32_t(v));
}
// Strings have no length prefix; a zero byte ends them.
void Str(std::vector<uint8_t>& out, const std::string& s)
{
    out.insert(out.end(), s.begin(), s.end());
    out.push_back(0);
}

// Header, raw block information with the directory, then the blocks.
void WriteArchive(const std::string& path, const BenchArchive& archive, bool compressed)
{
    // The block information is built completely before the header, because the header holds its
    // size and the size of the whole file. It starts with 16 zero bytes ahead of the block count.
    std::vector<uint8_t> info(16, 0);
    const size_t blockCount = archive.lz4Blocks.size();
    U32(info, uint32_t(blockCount));
    uint64_t stored = 0;
    for (size_t i = 0; i < blockCount; ++i)
    {
        // A block is full length except perhaps the last, which takes what is left of the address
        // space.
        const uint32_t length = uint32_t(std::min<size_t>(kBlockSize, archive.address.size() - i * kBlockSize));
        const uint32_t storedSize = compressed ? uint32_t(archive.lz4Blocks[i].size()) : length;
        // A table entry is 10 bytes: uncompressed length, stored length and flags. For a raw block
        // the two lengths are equal.
        U32(info, length);
        U32(info, storedSize);
        U16(info, compressed ? 2 : 0);
        stored += storedSize;
    }
    U32(info, uint32_t(archive.nodeSizes.size()));
    // Node offsets count uncompressed bytes, so the directory is the same for the LZ4 file and the
    // raw file.
    uint64_t offset = 0;
    for (size_t i = 0; i < archive.nodeSizes.size(); ++i)
    {
        U64(info, offset);
        U64(info, archive.nodeSizes[i]);
        U32(info, 4);
        // ReadAllNodes builds its paths from the same names, node0, node1 and so on, so the two
        // must change together.
        Str(info, "node" + std::to_string(i));
        offset += archive.nodeSizes[i];
    }
    std::vector<uint8_t> out;
    Str(out, "TavixFS");
    U32(out, 6);
    Str(out, "5.x.x");
    Str(out, "bench");
    // 7 + 5 + 5 are the characters of the three strings. 27 is their three zero bytes plus the
    // integers of 4, 8, 4, 4 and 4 bytes. The total of 44 must be changed along with any of these
    // fields or strings, or the file size in the header will be wrong.
    const uint64_t headerSize = 7 + 5 + 5 + 27;
    U64(out, headerSize + info.size() + stored);
    // The stored and the unpacked size of the block information are the same number because it is
    // written without compression.
    U32(out, uint32_t(info.size()));
    U32(out, uint32_t(info.size()));
    U32(out, 0x40);
    out.insert(out.end(), info.begin(), info.end());
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    // The blocks follow in table order with no gaps, since the table gives lengths and no
    // positions.
    for (size_t i = 0; i < blockCount; ++i)
    {
        if (compressed)
            std::fwrite(archive.lz4Blocks[i].data(), 1, archive.lz4Blocks[i].size(), file);
        else
            std::fwrite(archive.address.data() + i * kBlockSize, 1, std::min<size_t>(kBlockSize, archive.address.size() - i * kBlockSize), file);
    }
    std::fclose(file);
}

BenchArchive& GetArchive()
{
    // Built once, on first use, and shared by the benchmarks. The compressed blocks are made
    // before either file is written, as WriteArchive takes its block count from them for the raw
    // file too.
    static BenchArchive archive = [] {
        BenchArchive made;
        made.address = MakeGameData(kArchiveSize, &made.nodeSizes);
        const Lz4Compressor compressor;
        for (size_t start = 0; start < made.address.size(); start += kBlockSize)
        {
            const size_t length = std::min<size_t>(kBlockSize, made.address.size() - start);
            std::vector<uint8_t> block(size_t(compressor.GetMaxCompressedSize(int(length))));
            // Passed in as the room in the buffer and read back as the compressed size, to which
            // the block is then cut.
            size_t size = block.size();
            compressor.Compress(made.address.data() + start, length, block.data(), &size, 1);
            block.resize(size);
            made.lz4Blocks.push_back(std::move(block));
        }
        // The process id keeps two runs at the same time from writing to, or deleting, each
        // other's files.
        made.lz4Path = "/tmp/tavix-archive-bench-lz4-" + std::to_string(getpid()) + ".tavix3d";
        made.rawPath = "/tmp/tavix-archive-bench-raw-" + std::to_string(getpid()) + ".tavix3d";
        WriteArchive(made.lz4Path, made, true);
        WriteArchive(made.rawPath, made, false);
        return made;
    }();
    return archive;
}

// Mounting and resolving the entries happen before the loop, so the timed part is opening, reading
// and closing the nodes. One buffer serves all the reads.
void ReadAllNodes(benchmark::State& state, const std::string& archivePath)
{
    BenchArchive& archive = GetArchive();
    ArchiveFileSystem fileSystem("/bench-data");
    if (!fileSystem.MountArchive(archivePath.c_str(), nullptr))
    {
        state.SkipWithError("mount failed");
        return;
    }
    std::vector<uint8_t> buffer(kReadChunk);
    std::vector<FileEntryData> entries(archive.nodeSizes.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].RewritePath(("/bench-data/node" + std::to_string(i)).c_str());
        fileSystem.ResolveEntry(entries[i]);
    }
    for (auto _ : state)
    {
        uint64_t total = 0;
        for (FileEntryData& entry : entries)
        {
            FileAccessor accessor;
            accessor.Open(entry, kFileOpenModeRead, 0);
            uint64_t got = 0;
            // Ends on a failed read as well as at the end of a node. The two are told apart
            // afterwards: a failure leaves the total below the size of the address space.
            while (accessor.Read(buffer.size(), buffer.data(), &got) && got > 0)
                total += got;
            accessor.Close();
        }
        if (total != archive.address.size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    // Counts uncompressed bytes, as the floors do, so the rates can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.address.size()));
}

void BM_ArchiveReadLz4(benchmark::State& state)
{
    ReadAllNodes(state, GetArchive().lz4Path);
}

void BM_ArchiveReadRaw(benchmark::State& state)
{
    ReadAllNodes(state, GetArchive().rawPath);
}

// Floor: the LZ4 library decoding every block from memory.
void BM_Lz4DecodeFloor(benchmark::State& state)
{
    BenchArchive& archive = GetArchive();
    // One output block is reused, so the floor includes no allocation and touches little memory
    // for its output.
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (size_t i = 0; i < archive.lz4Blocks.size(); ++i)
        {
            // The decoder is given the exact uncompressed length as its output limit, which
            // matters for a shorter last block.
            const int length = int(std::min<size_t>(kBlockSize, archive.address.size() - i * kBlockSize));
            LZ4_decompress_safe(reinterpret_cast<const char*>(archive.lz4Blocks[i].data()), reinterpret_cast<char*>(out.data()),
                                int(archive.lz4Blocks[i].size()), length);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.address.size()));
}

// Floor for raw blocks: copying the same bytes from memory.
void BM_MemcpyFloor(benchmark::State& state)
{
    BenchArchive& archive = GetArchive();
    // Copies in pieces of the size the archive benchmark reads, so the two move data in the same
    // steps.
    std::vector<uint8_t> out(kReadChunk);
    for (auto _ : state)
    {
        for (size_t start = 0; start < archive.address.size(); start += kReadChunk)
            std::memcpy(out.data(), archive.address.data() + start, std::min(kReadChunk, archive.address.size() - start));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(archive.address.size()));
}

void BM_Lz4CompressionRatio(benchmark::State& state)
{
    BenchArchive& archive = GetArchive();
    size_t stored = 0;
    for (const std::vector<uint8_t>& block : archive.lz4Blocks)
        stored += block.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(stored);
    // Stored size over original size, so lower is better: 0.5 means the blocks take half the
    // space. The header and tables are not counted.
    state.counters["ratio"] = double(stored) / double(archive.address.size());
}
} // namespace

// The ratio is worked out before the loop, so a single iteration is enough to report it.
BENCHMARK(BM_Lz4CompressionRatio)->Iterations(1);
BENCHMARK(BM_Lz4DecodeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReadRaw)->Unit(benchmark::kMillisecond);
