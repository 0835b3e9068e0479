/*
 * Gives archive tests a fixture that turns built bytes into an open reader, from memory or from a
 * file, and reads nodes back for comparison. A reader that opened belongs to the test, which ends
 * it with CloseFile and then Release; one that failed is released here.
 */
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Tests/Runtime/FileSystem/Archive/ArchiveTestBuilder.h"
#include "Tests/Runtime/FileSystem/Compression/CodecTestData.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

// Archives on disk and in memory for the archive tests.
class ArchiveTest : public TempFolderTest
{
protected:
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    // A reader over the bytes through a memory file entry; the bytes must outlive it. Null when
    // Initialize does not answer 0 (its result goes to *result).
    static ArchiveStorageReader* OpenInMemory(std::vector<uint8_t>& bytes, int* result = nullptr, uint64_t start = 0)
    {
        ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
        // The entry is made over the caller's buffer, which is why the vector is taken by
        // non-const reference and a temporary cannot be passed.
        const int rc = reader->Initialize(CreateMemoryFileEntry(MemoryLabel::File, kFileOpenModeRead, bytes.data(), bytes.size(), false), start);
        if (result != nullptr)
            *result = rc;
        if (rc != 0)
        {
            reader->Release();
            return nullptr;
        }
        return reader;
    }

    // Differs from OpenInMemory in going through a path, and always starts at offset 0. The file
    // is written before the reader opens it.
    ArchiveStorageReader* OpenOnDisk(const std::string& name, const std::vector<uint8_t>& bytes, int* result = nullptr) const
    {
        WriteBytes(name, bytes);
        ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
        const int rc = reader->InitializeFromPath(CoreAt(name), 0);
        if (result != nullptr)
            *result = rc;
        if (rc != 0)
        {
            reader->Release();
            return nullptr;
        }
        return reader;
    }

    // Reads a node whole through the reader.
    static std::vector<uint8_t> ReadNode(ArchiveStorageReader* reader, const ArchiveNode& node)
    {
        std::vector<uint8_t> out(node.size);
        uint64_t got = 0;
        if (!reader->Read(node.offset, node.size, out.data(), &got))
            return {};
        // A short read gives a shorter vector and so fails a comparison. A failed read gives an
        // empty one, which looks the same as an empty node.
        out.resize(got);
        return out;
    }

    // Tests rely on the order, for instance on "level0" being at index 1. "Resources" is empty,
    // and its path is also the start of the next node's path.
    static std::vector<TestArchiveNode> SampleNodes()
    {
        return {TestArchiveNode{"globalgamemanagers", CodecTestData::SampleBytes(3000, 1), 4},
                TestArchiveNode{"level0", CodecTestData::SampleBytes(5000, 2), 4},
                TestArchiveNode{"Resources", {}, 1},
                TestArchiveNode{"Resources/tavix_builtin_extra", CodecTestData::SampleBytes(700, 3), 0}};
    }
};
