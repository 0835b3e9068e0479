// The older archive layouts, read but never written: the "TavixRaw" and "TavixWeb" streams (one
// block holding an asset list and the files) and the "TavixArchive" directory layout. Positions in
// them count from the start of the file.

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/Files/PathText.h"

// Expects the accessor just past the signature and header->signature already set, because the
// block's compression is chosen from it. Answers 0 on success and 1 on a short read;
// ArchiveStorageConverter takes 1 as a need for more data and later parses again from the start.
int ReadLegacyStreamHeader(FileAccessor& accessor, ArchiveStorageHeader* header, ArchiveBlocksInfo* blocks)
{
    // Fields: version, two version texts, (v4+) hash and checksum, an unused word, header size,
    // first and level counts, level records, (v2+) complete file size, (v3+) an unused word.
    uint32_t headerSize = 0;
    uint32_t firstCount = 0;
    uint32_t levelCount = 0;
    uint32_t unused = 0;
    if (!ReadBigEndianUInt32(accessor, &header->version) || !ReadZeroTerminatedString(accessor, &header->playerVersion) ||
        !ReadZeroTerminatedString(accessor, &header->engineRevision))
        return 1;
    if (header->version >= 4 && !SkipArchiveBytes(accessor, 16 + 4))
        return 1;
    if (!ReadBigEndianUInt32(accessor, &unused) || !ReadBigEndianUInt32(accessor, &headerSize) ||
        !ReadBigEndianUInt32(accessor, &firstCount) || !ReadBigEndianUInt32(accessor, &levelCount))
        return 1;
    if (firstCount > levelCount)
        return 1;
    // Declared outside the loop because only the last record's values are kept. With records (10,
    // 20) and (30, 60), the single block gets 30 compressed and 60 uncompressed bytes; the earlier
    // record is read just to move past it.
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    for (uint32_t i = 0; i < levelCount; ++i)
    {
        if (!ReadBigEndianUInt32(accessor, &compressedSize) || !ReadBigEndianUInt32(accessor, &uncompressedSize))
            return 1;
    }
    // Stays 0 for version 1, which lacks the field. An unchanged copy in ArchiveStorageConverter
    // then derives the total from the data offset and the block sizes.
    uint32_t completeFileSize = 0;
    if (header->version >= 2 && !ReadBigEndianUInt32(accessor, &completeFileSize))
        return 1;
    if (header->version >= 3 && !ReadBigEndianUInt32(accessor, &unused))
        return 1;

    header->totalSize = completeFileSize;
    // Both information sizes carry the plain header size. ReadLegacyArchiveDirectory seeks to it
    // to reach a raw stream's asset list.
    header->compressedInfoSize = headerSize;
    header->uncompressedInfoSize = headerSize;
    header->flags = 0;

    blocks->blocks.clear();
    if (levelCount > 0)
    {
        const uint16_t compression = header->signature == kArchiveSignatureWeb ? kCompressionLzma : kCompressionNone;
        blocks->blocks.push_back(ArchiveStorageBlock{uncompressedSize, compressedSize, uint16_t(kArchiveBlockStreamed | compression)});
    }
    return 0;
}

// Follows two jumps: a 64-bit position leads to the header, and the header's directory offset
// leads to the nodes and block tables. Answers 1 when a read or seek fails, and -1 for a version
// it does not handle, which more data cannot cure.
static int ReadArchiveLayout(FileAccessor& accessor, ArchiveStorageHeader* header, ArchiveBlocksInfo* blocks, ArchiveNodeList* nodes)
{
    uint64_t headerPosition = 0;
    if (!ReadBigEndianUInt64(accessor, &headerPosition))
        return 1;
    if (!accessor.Seek(static_cast<int64_t>(headerPosition), kSeekBegin))
        return 1;
    if (!ReadBigEndianUInt32(accessor, &header->version))
        return 1;
    if (header->version != 5)
        return -1;
    uint32_t unused = 0;
    uint32_t directoryOffset = 0;
    if (!ReadZeroTerminatedString(accessor, &header->playerVersion) || !ReadZeroTerminatedString(accessor, &header->engineRevision) ||
        !SkipArchiveBytes(accessor, 16) || !ReadBigEndianUInt32(accessor, &unused) || !ReadBigEndianUInt32(accessor, &unused) ||
        !ReadBigEndianUInt32(accessor, &directoryOffset))
        return 1;
    // The directory offset counts from the header, not from the file's start: a header at 1000
    // with offset 200 seeks to 1200.
    if (!accessor.Seek(static_cast<int64_t>(headerPosition + directoryOffset), kSeekBegin))
        return 1;

    uint32_t dataOffset = 0;
    if (!ReadBigEndianUInt32(accessor, &dataOffset))
        return 1;
    // The node records sit between the data offset and the block count, so they must be read first
    // to leave the accessor at the count.
    const int nodesResult = ReadArchiveNodeRecords(accessor, nodes);
    if (nodesResult != 0)
        return nodesResult;

    uint32_t blockCount = 0;
    if (!ReadBigEndianUInt32(accessor, &blockCount))
        return 1;
    blocks->blocks.clear();
    if (blockCount > 0)
    {
        // N + 1 uncompressed boundaries, then N + 1 (compressed boundary, type, flags) records; the
        // sizes are the differences, taken in 32 bits.
        uint64_t previous = 0;
        // The 64-bit index lets i <= blockCount end even for the largest 32-bit count. Boundaries
        // 0, 100, 250 give two blocks of 100 and 150 bytes; compressed size and flags are filled
        // in by the second loop.
        for (uint64_t i = 0; i <= blockCount; ++i)
        {
            uint64_t boundary = 0;
            if (!ReadBigEndianUInt64(accessor, &boundary))
                return 1;
            if (i > 0)
                blocks->blocks.push_back(ArchiveStorageBlock{uint32_t(boundary - previous), 0, 0});
            previous = boundary;
        }
        // previous still holds the last uncompressed boundary on entry. That does no harm, as the
        // first pass uses no difference and then overwrites it.
        for (uint64_t i = 0; i <= blockCount; ++i)
        {
            uint64_t boundary = 0;
            uint32_t type = 0;
            uint32_t flags = 0;
            if (!ReadBigEndianUInt64(accessor, &boundary) || !ReadBigEndianUInt32(accessor, &type) || !ReadBigEndianUInt32(accessor, &flags))
                return 1;
            // A record's boundary ends block i - 1, while its type and flags describe block i.
            // Boundaries 0, 60, 130 give compressed sizes 60 and 70, and the last record's type
            // and flags go unused.
            if (i > 0)
                blocks->blocks[i - 1].compressedSize = uint32_t(boundary - previous);
            if (i < blockCount)
                blocks->blocks[i].flags = uint16_t((type & kArchiveBlockCompressionMask) | ((flags & 1) ? kArchiveBlockStreamed : 0));
            previous = boundary;
        }
    }
    header->compressedInfoSize = dataOffset;
    header->uncompressedInfoSize = dataOffset;
    header->flags = kArchiveHasDirectory;
    return 0;
}

// Needs the signature read beforehand. A web stream gets -1 here, since its asset list lies inside
// LZMA data and cannot be read straight from the file.
int ReadLegacyArchiveDirectory(FileAccessor& accessor, ArchiveStorageHeader* header, ArchiveBlocksInfo* blocks, ArchiveNodeList* nodes)
{
    if (header->signature == kArchiveSignatureArchive)
        return ReadArchiveLayout(accessor, header, blocks, nodes);
    if (header->signature != kArchiveSignatureRaw)
        return -1;
    const int result = ReadLegacyStreamHeader(accessor, header, blocks);
    if (result != 0)
        return result;
    // A raw stream's asset list is stored as is at the start of the stream.
    if (!accessor.Seek(static_cast<int64_t>(header->compressedInfoSize), kSeekBegin))
        return 1;
    return ReadLegacyAssetList(accessor, nodes);
}

// Reads from the accessor's current position, so the caller seeks to the list first. A short read
// answers 1 and can leave the entries read so far in nodes; use them only after 0.
int ReadLegacyAssetList(FileAccessor& accessor, ArchiveNodeList* nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(accessor, &count))
        return 1;
    nodes->clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!ReadZeroTerminatedString(accessor, &node.path) || !ReadBigEndianUInt32(accessor, &offset) ||
            !ReadBigEndianUInt32(accessor, &size))
            return 1;
        node.offset = offset;
        node.size = size;
        const core::string extension = GetPathExtension(node.path);
        // The flag is judged from the name alone, as the list stores none: "level0" and "a.assets"
        // count as serialized files, "a.bin" does not.
        node.flags = (extension.empty() || extension == "assets" || extension == "sharedAssets") ? uint32_t(kArchiveNodeSerializedFile) : 0u;
        nodes->push_back(std::move(node));
    }
    return 0;
}
