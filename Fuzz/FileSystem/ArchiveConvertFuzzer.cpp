// Feeds arbitrary bytes to the archive stream converter in arbitrary piece sizes, inline or on its
// thread, copied into its ring or lent to it, copying or re-encoding into a memory file. The first
// four input bytes choose the mode and seed the piece sizes; the rest is the download. A
// re-encoded output that Finish accepted must open as an archive with the same address space,
// every node must read back, and the converter must give back every lent reference.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"

namespace
{
constexpr const char* kOutputPath = "mem:/fuzz-converted";
constexpr uint64_t kReadPiece = 65536;

class Listener : public IArchiveStorageConverterListener
{
public:
    Listener(int compression, uint32_t chunkSize) : m_Compression(compression), m_ChunkSize(chunkSize) {}
    bool OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override
    {
        sourceSize = reader->GetAddressSpaceSize();
        converter->GetMaxOutputSize();
        converter->GetProgress();
        return converter->OpenOutput(core::string(kOutputPath), m_Compression, m_ChunkSize);
    }
    bool OnDirectoryReady(ArchiveStorageConverter* converter, ArchiveStorageReader*) override
    {
        return converter->GetNodes() != nullptr;
    }
    uint64_t sourceSize = 0;

private:
    int m_Compression;
    uint32_t m_ChunkSize;
};

struct CountingLender : IRingLender
{
    void RetainLent() override { ++references; }
    void ReleaseLent() override { --references; }
    std::atomic<int> references{0};
};

void CheckOutput(uint64_t sourceSize)
{
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    if (reader->InitializeFromPath(core::string(kOutputPath), 0) != 0 || reader->GetAddressSpaceSize() != sourceSize)
        std::abort();
    static std::vector<uint8_t> buffer(kReadPiece);
    for (const ArchiveNode& node : reader->GetNodes())
    {
        for (uint64_t at = 0; at < node.size;)
        {
            const uint64_t take = node.size - at < kReadPiece ? node.size - at : kReadPiece;
            uint64_t got = 0;
            if (!reader->Read(node.offset + at, take, buffer.data(), &got) || got != take)
                std::abort();
            at += got;
        }
    }
    reader->CloseFile();
    reader->Release();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    GetFileSystem()->AcquireMemoryFileSystem();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const bool threaded = (data[0] & 1) != 0;
    const int compression = (data[0] & 2) != 0 ? 2 : 0;
    const uint32_t chunkSize = (data[0] & 4) != 0 ? 65536 : 4096;
    // Piece sizes from 1 byte up, drawn from a small generator.
    uint32_t state = uint32_t(data[1]) | uint32_t(data[2]) << 8 | uint32_t(data[3]) << 16;
    const uint32_t maxPiece = (data[0] & 8) != 0 ? 64 : 70000;
    CountingLender lender;
    IRingLender* const lent = (data[0] & 16) != 0 ? &lender : nullptr;
    data += 4;
    size -= 4;

    Listener listener(compression, chunkSize);
    bool finished = false;
    bool reencoded = false;
    {
        ArchiveStorageConverter converter(&listener, threaded);
        size_t at = 0;
        while (at < size)
        {
            state = state * 1103515245u + 12345u;
            size_t piece = 1 + (state >> 8) % maxPiece;
            if (piece > size - at)
                piece = size - at;
            if (converter.Write(data + at, piece, lent) < 0)
                break;
            at += piece;
        }
        finished = converter.Finish(nullptr);
        reencoded = converter.IsReencoding();
    }
    if (lender.references != 0)
        std::abort();
    if (finished && reencoded)
        CheckOutput(listener.sourceSize);
    GetFileSystem()->Delete(kOutputPath, false);
    return 0;
}
