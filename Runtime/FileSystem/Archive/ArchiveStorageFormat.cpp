/*
 * Reads and writes the stored form of an archive's header, block table and node directory through
 * a FileAccessor, and works out from a header where the sections lie. Parsing starts with
 * ReadArchiveSignature, whose result picks the layout; ReadArchiveHeader continues from the
 * position it left, and ReadBlocksInfo and ReadDirectory follow once the accessor stands at the
 * information section. Reading is sequential, so the order of fields in a reader is the format
 * itself, and the matching writer has to keep to it.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"

#include <cstring>

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/Foundation/Utilities/Version.h"

// Starts as a current-version header with sizes and flags at 0. GetBlocksInfoOffset takes a
// totalSize of 0 as unknown, so a writer that puts the information at the end has to fill it in
// first.
ArchiveStorageHeader::ArchiveStorageHeader()
    : signature(kArchiveSignatureFS), playerVersion(kArchiveGenericPlayerVersion), engineRevision(kTavixVersionString),
      version(kArchiveFormatVersion), totalSize(0), compressedInfoSize(0), uncompressedInfoSize(0), flags(0)
{
}

// Stores to out only after all four bytes arrived, so a failed read leaves the caller's value
// alone. Each byte is widened before its shift, because a promoted int would overflow when a first
// byte of 0x80 or more moves up 24 bits.
bool ReadBigEndianUInt32(FileAccessor& accessor, uint32_t* out)
{
    uint8_t bytes[4];
    uint64_t read = 0;
    if (!accessor.Read(sizeof(bytes), bytes, &read) || read != sizeof(bytes))
        return false;
    *out = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
    return true;
}

bool ReadBigEndianUInt64(FileAccessor& accessor, uint64_t* out)
{
    uint8_t bytes[8];
    uint64_t read = 0;
    if (!accessor.Read(sizeof(bytes), bytes, &read) || read != sizeof(bytes))
        return false;
    uint64_t value = 0;
    for (uint8_t byte : bytes)
        value = value << 8 | byte;
    *out = value;
    return true;
}

bool ReadBigEndianUInt16(FileAccessor& accessor, uint16_t* out)
{
    uint8_t bytes[2];
    uint64_t read = 0;
    if (!accessor.Read(sizeof(bytes), bytes, &read) || read != sizeof(bytes))
        return false;
    *out = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
    return true;
}

// Reads instead of seeking, so missing bytes show up as false. A count of 40 takes steps of 16, 16
// and 8; a count of 0 succeeds without touching the accessor.
bool SkipArchiveBytes(FileAccessor& accessor, uint64_t count)
{
    uint8_t scratch[16];
    while (count > 0)
    {
        const uint64_t take = count < sizeof(scratch) ? count : sizeof(scratch);
        uint64_t read = 0;
        if (!accessor.Read(take, scratch, &read) || read != take)
            return false;
        count -= take;
    }
    return true;
}

// Goes byte by byte so that the position ends right behind the zero byte, where the next field
// starts. When the data ends first, out holds a partial string, so it is of use only after true.
bool ReadZeroTerminatedString(FileAccessor& accessor, core::string* out)
{
    out->clear();
    out->reserve(64);
    for (;;)
    {
        char c = 0;
        uint64_t read = 0;
        if (!accessor.Read(1, &c, &read) || read != 1)
            return false;
        if (c == '\0')
            return true;
        out->push_back(c);
    }
}

bool WriteZeroTerminatedString(FileAccessor& accessor, const core::string& text)
{
    uint64_t written = 0;
    // The extra byte is the terminator that c_str() supplies. A zero byte inside text would end
    // the string early when it is read back.
    return accessor.Write(text.size() + 1, text.c_str(), &written) && written == text.size() + 1;
}

bool WriteBigEndianUInt32(FileAccessor& accessor, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    uint64_t written = 0;
    return accessor.Write(sizeof(bytes), bytes, &written) && written == sizeof(bytes);
}

bool WriteBigEndianUInt64(FileAccessor& accessor, uint64_t value)
{
    return WriteBigEndianUInt32(accessor, uint32_t(value >> 32)) && WriteBigEndianUInt32(accessor, uint32_t(value));
}

bool WriteBigEndianUInt16(FileAccessor& accessor, uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value >> 8), uint8_t(value)};
    uint64_t written = 0;
    return accessor.Write(sizeof(bytes), bytes, &written) && written == sizeof(bytes);
}

int ReadArchiveSignature(FileAccessor& accessor, ArchiveStorageHeader* header)
{
    if (!ReadZeroTerminatedString(accessor, &header->signature))
        return -1;
    const core::string& signature = header->signature;
    if (signature == kArchiveSignatureFS)
        return 0;
    if (signature == kArchiveSignatureArchive || signature == kArchiveSignatureRaw)
    {
        // Clears the compression bits and the directory bit before setting the latter; bits from
        // 0x80 up are kept.
        header->flags = (header->flags & ~0x7Fu) | kArchiveHasDirectory;
        return 0;
    }
    if (signature == kArchiveSignatureWeb)
    {
        const uint64_t position = accessor.Position();
        // Version 6 shares the main header layout, so the signature is rewritten and later code
        // takes the main path. Another version, or one that cannot be read, stays a legacy stream
        // and still answers 0.
        if (ReadBigEndianUInt32(accessor, &header->version) && header->version == kArchiveFormatVersion)
        {
            header->signature = kArchiveSignatureFS;
            header->flags |= kArchiveWebSignature;
        }
        // The version is read again by the header reader.
        accessor.Seek(static_cast<int64_t>(position), kSeekBegin);
        header->flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

int ReadArchiveHeader(FileAccessor& accessor, ArchiveStorageHeader* header)
{
    if (header->signature != kArchiveSignatureFS)
        return -1;
    if (!ReadBigEndianUInt32(accessor, &header->version))
        return 1;
    if (header->version > kArchiveFormatVersion)
        return -1;
    if (!ReadZeroTerminatedString(accessor, &header->playerVersion) || !ReadZeroTerminatedString(accessor, &header->engineRevision) ||
        !ReadBigEndianUInt64(accessor, &header->totalSize) || !ReadBigEndianUInt32(accessor, &header->compressedInfoSize) ||
        !ReadBigEndianUInt32(accessor, &header->uncompressedInfoSize))
        return 1;
    if (header->compressedInfoSize > header->uncompressedInfoSize)
        return -1;
    // The stored word replaces flags whole, including what ReadArchiveSignature set there.
    // WriteArchiveHeader stores the web bit along with the others, so an archive it wrote gets
    // that bit back here.
    if (!ReadBigEndianUInt32(accessor, &header->flags))
        return 1;
    return 0;
}

bool WriteArchiveHeader(FileAccessor& accessor, const ArchiveStorageHeader& header)
{
    // Undoes the renaming in ReadArchiveSignature: the header in memory says TavixFS, while the
    // web bit asks for TavixWeb in the file.
    const core::string signature = (header.flags & kArchiveWebSignature) ? core::string(kArchiveSignatureWeb) : header.signature;
    return WriteZeroTerminatedString(accessor, signature) && WriteBigEndianUInt32(accessor, header.version) &&
           WriteZeroTerminatedString(accessor, header.playerVersion) && WriteZeroTerminatedString(accessor, header.engineRevision) &&
           WriteBigEndianUInt64(accessor, header.totalSize) && WriteBigEndianUInt32(accessor, header.compressedInfoSize) &&
           WriteBigEndianUInt32(accessor, header.uncompressedInfoSize) && WriteBigEndianUInt32(accessor, header.flags);
}

int ReadBlocksInfo(FileAccessor& accessor, ArchiveBlocksInfo* blocks)
{
    uint64_t read = 0;
    if (!accessor.Read(sizeof(blocks->uncompressedDataHash), blocks->uncompressedDataHash, &read) ||
        read != sizeof(blocks->uncompressedDataHash))
        return 1;
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(accessor, &count))
        return 1;
    // Not reserved from the stored count: a corrupt count must not allocate before the data runs out.
    blocks->blocks.clear();
    // A record takes 4 + 4 + 2 = 10 bytes, so a table of 3 blocks ends 16 + 4 + 30 = 50 bytes into
    // the section. If the data ends early, the records read so far stay in the list.
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveStorageBlock block;
        if (!ReadBigEndianUInt32(accessor, &block.uncompressedSize) || !ReadBigEndianUInt32(accessor, &block.compressedSize) ||
            !ReadBigEndianUInt16(accessor, &block.flags))
            return 1;
        blocks->blocks.push_back(block);
    }
    return 0;
}

bool WriteBlocksInfo(FileAccessor& accessor, const ArchiveBlocksInfo& blocks)
{
    uint64_t written = 0;
    if (!accessor.Write(sizeof(blocks.uncompressedDataHash), blocks.uncompressedDataHash, &written) ||
        written != sizeof(blocks.uncompressedDataHash) || !WriteBigEndianUInt32(accessor, static_cast<uint32_t>(blocks.blocks.size())))
        return false;
    for (const ArchiveStorageBlock& block : blocks.blocks)
    {
        if (!WriteBigEndianUInt32(accessor, block.uncompressedSize) || !WriteBigEndianUInt32(accessor, block.compressedSize) ||
            !WriteBigEndianUInt16(accessor, block.flags))
            return false;
    }
    return true;
}

bool WriteDirectory(FileAccessor& accessor, const ArchiveNodeList& nodes)
{
    if (!WriteBigEndianUInt32(accessor, static_cast<uint32_t>(nodes.size())))
        return false;
    for (const ArchiveNode& node : nodes)
    {
        if (!WriteBigEndianUInt64(accessor, node.offset) || !WriteBigEndianUInt64(accessor, node.size) ||
            !WriteBigEndianUInt32(accessor, node.flags) || !WriteZeroTerminatedString(accessor, node.path))
            return false;
    }
    return true;
}

static bool ReadNodeRecord(FileAccessor& accessor, ArchiveNode* node)
{
    return ReadBigEndianUInt64(accessor, &node->offset) && ReadBigEndianUInt64(accessor, &node->size) &&
           ReadBigEndianUInt32(accessor, &node->flags) && ReadZeroTerminatedString(accessor, &node->path);
}

// Node records after their count; shared by the main and the "TavixArchive" directory.
int ReadArchiveNodeRecords(FileAccessor& accessor, ArchiveNodeList* nodes)
{
    uint32_t count = 0;
    if (!ReadBigEndianUInt32(accessor, &count))
        return 1;
    nodes->clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        ArchiveNode node;
        if (!ReadNodeRecord(accessor, &node))
            return 1;
        nodes->push_back(std::move(node));
    }
    return 0;
}

int ReadDirectory(FileAccessor& accessor, const ArchiveStorageHeader& header, ArchiveNodeList* nodes)
{
    // The nodes of this layout come from ReadLegacyArchiveDirectory together with its header, so
    // there is no separate directory to read here.
    if (header.signature == kArchiveSignatureArchive)
        return -1;
    if (IsLegacyStreamLayout(header))
        return ReadLegacyAssetList(accessor, nodes);
    return ReadArchiveNodeRecords(accessor, nodes);
}

bool IsFSLayout(const ArchiveStorageHeader& header)
{
    return header.signature == kArchiveSignatureFS;
}

bool IsLegacyStreamLayout(const ArchiveStorageHeader& header)
{
    return header.signature == kArchiveSignatureRaw || header.signature == kArchiveSignatureWeb;
}

uint64_t GetArchiveHeaderSize(const ArchiveStorageHeader& header)
{
    const uint64_t versions = header.playerVersion.size() + header.engineRevision.size();
    if (header.flags & kArchiveWebSignature)
        return versions + 36;
    // The 27 bytes are three string terminators, the version (4), totalSize (8), both information
    // sizes (4 + 4) and flags (4). With the 7 characters of TavixFS and 15 characters of version
    // text the header takes 7 + 15 + 27 = 49 bytes.
    return header.signature.size() + versions + 27;
}

int64_t GetBlocksInfoOffset(const ArchiveStorageHeader& header)
{
    if (header.flags & kArchiveInfoAtEnd)
    {
        if (header.totalSize == 0)
            return -1;
        // A total of 1000 with 80 information bytes gives 920. The caller has to rule out a
        // totalSize below compressedInfoSize first, or the unsigned subtraction wraps.
        return static_cast<int64_t>(header.totalSize - header.compressedInfoSize);
    }
    return static_cast<int64_t>(GetArchiveHeaderSize(header));
}

uint64_t GetDataOffset(const ArchiveStorageHeader& header)
{
    // The legacy layouts keep their data offset in the information sizes.
    if (!IsFSLayout(header))
        return header.compressedInfoSize;
    const uint64_t headerSize = GetArchiveHeaderSize(header);
    // With a 50-byte header and 80 bytes of information the data starts at 130, or at 50 when the
    // information sits at the end.
    return (header.flags & kArchiveInfoAtEnd) ? headerSize : headerSize + header.compressedInfoSize;
}

uint64_t GetArchivePrefixSize(const ArchiveStorageHeader& header)
{
    if (!IsFSLayout(header))
        return header.compressedInfoSize;
    // With the information at the end, the block table is known only once the whole archive is
    // there; a totalSize of 0 passes through as the unknown answer.
    if (header.flags & kArchiveInfoAtEnd)
        return header.totalSize;
    return GetArchiveHeaderSize(header) + header.compressedInfoSize;
}

uint64_t GetDirectorySize(const ArchiveNodeList& nodes)
{
    // Starts with the 4-byte node count. The fixed part of a record is 8 + 8 + 4 plus the path's
    // zero byte, so one node with a 6-character path gives 4 + 21 + 6 = 31.
    uint64_t size = 4;
    for (const ArchiveNode& node : nodes)
        size += kArchiveNodeRecordFixedSize + node.path.size();
    return size;
}

// Consumes the string it tests, so a caller that goes on to parse the archive has to seek back
// first.
bool IsArchiveStream(FileAccessor& accessor)
{
    core::string signature;
    if (!ReadZeroTerminatedString(accessor, &signature))
        return false;
    return signature == kArchiveSignatureFS || signature == kArchiveSignatureWeb || signature == kArchiveSignatureRaw ||
           signature == kArchiveSignatureArchive;
}
