// Opens arbitrary bytes as an archive, from memory (a download's view: data may be missing) and
// from a file (a complete archive), and reads every node to its end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"

namespace
{
constexpr uint64_t kChunkSize = 65536;
// Decoding a stream may legitimately expand a lot; a node is read at most this far.
constexpr uint64_t kMaxBytesPerNode = 64ull << 20;

std::string g_ArchivePath;

void ReadNodeThroughReader(ArchiveStorageReader* reader, const ArchiveNode& node, std::vector<uint8_t>& buffer)
{
    uint64_t position = 0;
    while (position < node.size && position < kMaxBytesPerNode)
    {
        const uint64_t take = node.size - position < kChunkSize ? node.size - position : kChunkSize;
        uint64_t got = 0;
        if (!reader->Read(node.offset + position, take, buffer.data(), &got) || got == 0)
            return;
        position += got;
    }
}

// Answers whether the reader took the header and layout.
bool ReadFromMemory(const uint8_t* data, size_t size, std::vector<uint8_t>& buffer)
{
    std::vector<uint8_t> bytes(data, data + size);
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    const int result =
        reader->Initialize(CreateMemoryFileEntry(MemoryLabel::File, kFileOpenModeRead, bytes.data(), bytes.size(), false), 0);
    if (result == 0)
    {
        // A stream layout learns its nodes from its first bytes.
        if (!reader->HasDirectory() && reader->GetAddressSpaceSize() > 0)
        {
            uint64_t got = 0;
            const uint64_t take = reader->GetAddressSpaceSize() < kChunkSize ? reader->GetAddressSpaceSize() : kChunkSize;
            reader->Read(0, take, buffer.data(), &got);
        }
        if (reader->HasDirectory())
        {
            for (const ArchiveNode& node : reader->GetNodes())
                ReadNodeThroughReader(reader, node, buffer);
        }
        reader->CloseFile();
    }
    reader->Release();
    return result == 0;
}

void ReadFromFile(const uint8_t* data, size_t size, std::vector<uint8_t>& buffer)
{
    FILE* file = std::fopen(g_ArchivePath.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    ArchiveFileSystem fileSystem("/fuzz-mount");
    if (!fileSystem.MountArchive(g_ArchivePath.c_str(), nullptr))
        return;
    FileListing listing(MemoryLabel::DynamicArray);
    FileEntryData root;
    root.RewritePath("/fuzz-mount");
    fileSystem.ResolveEntry(root);
    fileSystem.Enumerate(root, listing, true, nullptr, 0);
    for (const FileEntryInfo& info : listing)
    {
        FileEntryData entry;
        entry.RewritePath(info.path);
        fileSystem.ResolveEntry(entry);
        FileAccessor accessor;
        if (!accessor.Open(entry, kFileOpenModeRead, 0))
            continue;
        uint64_t total = 0;
        uint64_t got = 0;
        while (total < kMaxBytesPerNode && accessor.Read(kChunkSize, buffer.data(), &got) && got > 0)
            total += got;
        accessor.Close();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_ArchivePath = std::string(FuzzTempFolder()) + "/tavix-archive-fuzz-" + std::to_string(getpid()) + ".tavix3d";
    std::atexit([] { std::remove(g_ArchivePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint8_t> buffer(kChunkSize);
    // A file is held to more than the memory view (its data cannot still be arriving): bytes the
    // memory view rejects never mount, and most mutations are such bytes. Writing, mounting and
    // enumerating them anyway took half of each run.
    if (ReadFromMemory(data, size, buffer))
        ReadFromFile(data, size, buffer);
    return 0;
}
