#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes archives for tests (no archive writer exists in the engine yet): the main layout with
// every header option, and the three older layouts. Blocks are raw, LZ4 or LZMA.
class ArchiveBytes
{
public:
    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value);
    void U32(uint32_t value);
    void U64(uint64_t value);
    void String(const std::string& text);
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<uint8_t> bytes;
};

struct TestArchiveNode
{
    std::string path;
    std::vector<uint8_t> data; // placed in the address space in node order
    uint32_t flags = 0;
};

struct TestArchiveOptions
{
    int blockCompression = 2;    // CompressionType of every block
    uint32_t blockSize = 1024;   // uncompressed bytes per block (the last may be shorter)
    bool streamed = false;       // one streamed block per blockSize chunk
    int infoCompression = 0;     // CompressionType of the block-information section
    bool infoAtEnd = false;
    bool webSignature = false;   // stored as "TavixWeb" version 6
    bool hasDirectory = true;
    bool zeroTotalSize = false;  // store totalSize 0
    std::string playerVersion = "5.x.x";
    std::string engineRevision = "test";
    std::vector<uint8_t> prefix; // bytes before the archive (start offset)
};

// One block as stored, with the flags it gets.
struct StoredBlock
{
    std::vector<uint8_t> stored;
    uint32_t uncompressedSize;
    uint16_t flags;
};

std::vector<uint8_t> EncodeBlock(const std::vector<uint8_t>& chunk, int compression, bool streamed, uint16_t* flags);

// The address space: the nodes' data one after the other; nodes point into it.
std::vector<uint8_t> BuildAddressSpace(std::vector<TestArchiveNode>& nodes, std::vector<uint64_t>* offsets);

// Main layout ("TavixFS").
std::vector<uint8_t> BuildArchive(std::vector<TestArchiveNode> nodes, const TestArchiveOptions& options);
// Main layout from explicit blocks and node records (for corrupt tables).
struct RawNodeRecord
{
    uint64_t offset;
    uint64_t size;
    uint32_t flags;
    std::string path;
};
std::vector<uint8_t> BuildArchiveFromBlocks(const std::vector<StoredBlock>& blocks, const std::vector<RawNodeRecord>& nodes,
                                            const TestArchiveOptions& options, uint32_t uncompressedInfoSizeDelta = 0);

// "TavixRaw" (raw stream) or "TavixWeb" below version 6 (LZMA stream with an 8-byte size field).
std::vector<uint8_t> BuildLegacyStream(const std::vector<TestArchiveNode>& nodes, bool web, uint32_t version);
// "TavixArchive" version 5.
std::vector<uint8_t> BuildLegacyArchive(std::vector<TestArchiveNode> nodes, int compression, uint32_t blockSize);
