// Writing and converting archives, each beside the floor of doing the same work with liblz4 and
// write(2) directly:
// - the archive writer packing 64 MiB of mixed nodes into 128 KiB LZ4 chunks, against compressing
//   the same chunks and writing them with write(2);
// - the stream converter re-encoding a 64 MiB download (LZ4 blocks with a few stored raw, as the
//   writer leaves incompressible data) into LZ4 chunks, against decoding every block and encoding
//   the data again with liblz4.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Bench/Runtime/FileSystem/GameData.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

namespace
{
constexpr size_t kArchiveSize = 64u << 20;
// 64 MiB makes 512 chunks of this size.
constexpr uint32_t kChunkSize = 128u << 10;
// Half a chunk, so a block stored raw at full length reaches the converter in at least two pieces
// and has to be put together from them.
constexpr size_t kDownloadPiece = 64u << 10;

// Shared by the benchmarks in this file; the output file is overwritten from one iteration to the
// next and removed when this object is destroyed.
struct WriteBenchData
{
    std::vector<uint8_t> address;
    std::vector<size_t> nodeSizes;
    std::vector<uint8_t> download; // the archive the writer makes of the data, in memory
    std::string outputPath = "/tmp/tavix-archive-write-bench-" + std::to_string(getpid());

    ~WriteBenchData() { std::remove(outputPath.c_str()); }
};

// Makes one complete archive with a new writer, so both the setup and the finalizing are part of
// the measured cost. It also produces the download that the converter benchmarks read.
void WriteWithWriter(const WriteBenchData& data, const std::string& path)
{
    ArchiveStorageWriter writer;
    writer.Open(core::string(path.c_str()), false);
    writer.BeginBlock(false, kCompressionLz4, 1, kChunkSize);
    uint64_t offset = 0;
    for (size_t i = 0; i < data.nodeSizes.size(); ++i)
    {
        // The data is added in node order and the offset advances by the same sizes, so each
        // node's offset is its position in the uncompressed stream, not in the file.
        writer.AddData(data.address.data() + offset, data.nodeSizes[i]);
        writer.AddNode(core::string(("node" + std::to_string(i)).c_str()), 4, offset, data.nodeSizes[i]);
        offset += data.nodeSizes[i];
    }
    writer.Finalize(nullptr);
}

WriteBenchData& GetData()
{
    static WriteBenchData data = [] {
        WriteBenchData made;
        made.address = MakeGameData(kArchiveSize, &made.nodeSizes);
        // One stretch of noise in every 16 MiB: those chunks do not shrink and are stored raw.
        uint32_t random = 99;
        // The step of 16 MiB is 128 chunks, so a stretch starts on a chunk boundary and fills
        // exactly one chunk. In 64 MiB that makes 4 noisy chunks out of 512. A stretch that would
        // run past the end of the data is left out.
        for (size_t start = 0; start + kChunkSize <= made.address.size(); start += 16u << 20)
        {
            // A linear congruential generator in wrapping 32-bit arithmetic. The top byte is used
            // because the low bits of such a generator repeat after short periods, which could let
            // the noise compress. The fixed seed gives the same data on each run.
            for (size_t i = start; i < start + kChunkSize; ++i)
                made.address[i] = uint8_t((random = random * 1664525u + 1013904223u) >> 24);
        }
        // The archive goes through a temporary file, is read back whole and the file is deleted,
        // so the conversions later take their input from memory.
        const std::string sourcePath = made.outputPath + "-source";
        WriteWithWriter(made, sourcePath);
        FILE* file = std::fopen(sourcePath.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        made.download.resize(size_t(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        // A short read leaves the download empty, which is how the conversion benchmarks know to
        // skip.
        if (std::fread(made.download.data(), 1, made.download.size(), file) != made.download.size())
            made.download.clear();
        std::fclose(file);
        std::remove(sourcePath.c_str());
        return made;
    }();
    return data;
}

void BM_ArchiveWriterLz4(benchmark::State& state)
{
    WriteBenchData& data = GetData();
    for (auto _ : state)
        WriteWithWriter(data, data.outputPath);
    // Rates are in uncompressed bytes for all five benchmarks, so a benchmark and its floor can be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.address.size()));
}

// Floor: the same chunks compressed with liblz4 into one reused buffer and written with write(2),
// plus the header and block table.
void BM_ArchiveWriteFloorLz4(benchmark::State& state)
{
    WriteBenchData& data = GetData();
    // LZ4_compressBound gives the largest possible result, 131,602 bytes for a 131,072-byte chunk,
    // so compression cannot run out of room even on noise.
    std::vector<char> compressed(static_cast<size_t>(LZ4_compressBound(int(kChunkSize))));
    std::vector<uint8_t> table;
    for (auto _ : state)
    {
        const int fd = ::open(data.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<uint8_t> header(64, 0);
        bool ok = ::write(fd, header.data(), header.size()) == ssize_t(header.size());
        // Clearing keeps the capacity, so later iterations do not allocate the table again.
        table.clear();
        for (size_t start = 0; start < data.address.size(); start += kChunkSize)
        {
            const int length = int(std::min<size_t>(kChunkSize, data.address.size() - start));
            const int size = LZ4_compress_default(reinterpret_cast<const char*>(data.address.data() + start), compressed.data(), length,
                                                  int(compressed.size()));
            // A chunk is kept raw when compression fails or saves nothing. Noise grows slightly
            // under LZ4, so such a chunk of 131,072 bytes is written at its original length.
            const bool raw = size <= 0 || size >= length;
            const char* out = raw ? reinterpret_cast<const char*>(data.address.data() + start) : compressed.data();
            const int outLength = raw ? length : size;
            // A short write counts as a failure. Once ok is false, the remaining writes are
            // skipped and the benchmark reports an error.
            ok = ok && ::write(fd, out, size_t(outLength)) == outLength;
            // Ten bytes for each chunk, so 512 chunks add a table of 5,120 bytes.
            table.insert(table.end(), 10, uint8_t(outLength));
        }
        ok = ok && ::write(fd, table.data(), table.size()) == ssize_t(table.size());
        ::close(fd);
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.address.size()));
}

// The smallest listener that makes the converter re-encode: it opens the LZ4 output once the
// header is known and accepts the directory as it is.
class NullListener : public IArchiveStorageConverterListener
{
public:
    explicit NullListener(const std::string& path) : m_Path(path.c_str()) {}
    bool OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        // The result of opening the output is passed back, so the converter learns of a failure
        // here.
        return converter->OpenOutput(m_Path, kCompressionLz4, kChunkSize);
    }
    bool OnDirectoryReady(ArchiveStorageConverter*, ArchiveStorageReader*) override { return true; }

private:
    core::string m_Path;
};

void Convert(benchmark::State& state, bool threaded)
{
    WriteBenchData& data = GetData();
    if (data.download.empty())
    {
        state.SkipWithError("no source archive");
        return;
    }
    for (auto _ : state)
    {
        // Declared before the converter, which holds a pointer to it, so it is destroyed after the
        // converter.
        NullListener listener(data.outputPath);
        ArchiveStorageConverter converter(&listener, threaded);
        // Feeds the archive in order, as a download would arrive. The last piece is cut to the
        // bytes that remain.
        for (size_t at = 0; at < data.download.size(); at += kDownloadPiece)
            converter.Write(data.download.data() + at, std::min(kDownloadPiece, data.download.size() - at));
        // Finish comes first, because the conversion has to be complete before its result is
        // judged. Requiring IsReencoding as well keeps a run that did not re-encode from being
        // reported as a valid time.
        if (!converter.Finish(nullptr) || !converter.IsReencoding())
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.address.size()));
}

void BM_ConverterReencodeInline(benchmark::State& state)
{
    Convert(state, false);
}

void BM_ConverterReencodeThreaded(benchmark::State& state)
{
    // Same input, output and settings as the inline run; the flag is the one difference.
    Convert(state, true);
}

// Floor: every stored block decoded with liblz4 (or copied when raw) from memory, then the data
// encoded again in the same chunks and written with write(2).
void BM_ConvertFloorDecodeEncodeLz4(benchmark::State& state)
{
    WriteBenchData& data = GetData();
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    // The empty test comes first, so no reader is opened over an empty buffer. Initialize returns
    // 0 on success, and the reader is released on this path too.
    if (data.download.empty() ||
        reader->Initialize(CreateMemoryFileEntry(MemoryLabel::File, kFileOpenModeRead, data.download.data(), data.download.size(), false), 0) != 0)
    {
        reader->Release();
        state.SkipWithError("no source archive");
        return;
    }
    // A reference into the reader's own table, so the reader has to stay open until the loop is
    // done.
    const auto& blocks = reader->GetBlocksInfo().blocks;
    const uint64_t dataOffset = GetDataOffset(reader->GetHeader());
    // One chunk is enough for a decoded block because the writer made this archive with the same
    // chunk size.
    std::vector<char> decoded(kChunkSize);
    std::vector<char> encoded(static_cast<size_t>(LZ4_compressBound(int(kChunkSize))));
    for (auto _ : state)
    {
        const int fd = ::open(data.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = true;
        // Walks the stored blocks, which lie back to back from the data offset; each step adds the
        // stored size, not the decoded one.
        uint64_t stored = dataOffset;
        for (const ArchiveStorageBlock& block : blocks)
        {
            const char* in = reinterpret_cast<const char*>(data.download.data() + stored);
            // The decoder must return exactly the recorded uncompressed size, so a damaged block
            // shows up as an error and not as a fast run.
            if ((block.flags & kArchiveBlockCompressionMask) == kCompressionLz4)
                ok = ok && LZ4_decompress_safe(in, decoded.data(), int(block.compressedSize), int(block.uncompressedSize)) == int(block.uncompressedSize);
            else
                std::memcpy(decoded.data(), in, block.uncompressedSize);
            stored += block.compressedSize;
            const int size = LZ4_compress_default(decoded.data(), encoded.data(), int(block.uncompressedSize), int(encoded.size()));
            // The same rule as in the write floor: a block that does not shrink is written from
            // the decoded buffer at full length.
            const bool raw = size <= 0 || uint32_t(size) >= block.uncompressedSize;
            const int outLength = raw ? int(block.uncompressedSize) : size;
            ok = ok && ::write(fd, raw ? decoded.data() : encoded.data(), size_t(outLength)) == outLength;
        }
        ::close(fd);
        if (!ok)
            state.SkipWithError("decode failed");
    }
    reader->CloseFile();
    reader->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.address.size()));
}
} // namespace

// These runs use wall-clock time, since the CPU time of the calling thread would miss work done on
// a converter thread and time spent waiting on writes.
BENCHMARK(BM_ArchiveWriterLz4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveWriteFloorLz4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConverterReencodeInline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConverterReencodeThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertFloorDecodeEncodeLz4)->Unit(benchmark::kMillisecond)->UseRealTime();
