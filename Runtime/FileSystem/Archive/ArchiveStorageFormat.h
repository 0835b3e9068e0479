#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

class FileAccessor;

// The archive storage layout. Every integer is big-endian, every string its bytes plus a zero
// byte, no field is aligned. Readers answer 0 on success, 1 when the data ended early or a read
// failed (a truncated or still downloading file), -1 when the data is not an archive this program
// reads. They log nothing; their callers report.

inline constexpr const char* kArchiveSignatureFS = "TavixFS";
inline constexpr const char* kArchiveSignatureWeb = "TavixWeb";
inline constexpr const char* kArchiveSignatureRaw = "TavixRaw";
inline constexpr const char* kArchiveSignatureArchive = "TavixArchive";
inline constexpr uint32_t kArchiveFormatVersion = 6;
// Version text the header defaults to for the writing program's generic version.
inline constexpr const char* kArchiveGenericPlayerVersion = "5.x.x";

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveInfoCompressionMask = 0x3F, // CompressionType of the block-information section
    kArchiveHasDirectory = 0x40,        // the node directory follows the block table
    kArchiveInfoAtEnd = 0x80,           // the block information is the last thing in the archive
    kArchiveWebSignature = 0x100,       // the stored signature is "TavixWeb" (9 bytes)
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40, // one continuous compressed stream, decodable piece by piece
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4,
};

struct ArchiveStorageHeader
{
    ArchiveStorageHeader();

    core::string signature;
    core::string playerVersion;
    core::string engineRevision;
    uint32_t version;
    uint64_t totalSize;
    uint32_t compressedInfoSize;
    uint32_t uncompressedInfoSize;
    uint32_t flags;
};

struct ArchiveStorageBlock
{
    uint32_t uncompressedSize;
    uint32_t compressedSize;
    uint16_t flags;
};

struct ArchiveBlocksInfo
{
    ArchiveBlocksInfo() : blocks(MemoryLabel::File) {}

    uint8_t uncompressedDataHash[16] = {};
    dynamic_array<ArchiveStorageBlock> blocks;
};

struct ArchiveNode
{
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t flags = 0;
    core::string path;
};

// Nodes in directory order; storage under the label File.
using ArchiveNodeList = std::vector<ArchiveNode, LabelAllocator<ArchiveNode>>;
inline ArchiveNodeList MakeArchiveNodeList()
{
    return ArchiveNodeList(LabelAllocator<ArchiveNode>(MemoryLabel::File));
}

// Stored size of one block record and the fixed part of a node record.
constexpr uint64_t kArchiveBlockRecordSize = 10;
constexpr uint64_t kArchiveNodeRecordFixedSize = 21;

bool ReadBigEndianUInt32(FileAccessor& accessor, uint32_t* out);
bool ReadBigEndianUInt64(FileAccessor& accessor, uint64_t* out);
bool ReadBigEndianUInt16(FileAccessor& accessor, uint16_t* out);
bool ReadZeroTerminatedString(FileAccessor& accessor, core::string* out);
// Reads and drops count bytes.
bool SkipArchiveBytes(FileAccessor& accessor, uint64_t count);
bool WriteZeroTerminatedString(FileAccessor& accessor, const core::string& text);
bool WriteBigEndianUInt32(FileAccessor& accessor, uint32_t value);
bool WriteBigEndianUInt64(FileAccessor& accessor, uint64_t value);
bool WriteBigEndianUInt16(FileAccessor& accessor, uint16_t value);

// Reads the signature and classifies it: 0 recognised, -1 not. A "TavixWeb" file of version 6
// becomes "TavixFS" with the web-signature flag; the legacy layouts get the directory flag.
int ReadArchiveSignature(FileAccessor& accessor, ArchiveStorageHeader* header);
// The rest of a "TavixFS" header, the signature already read.
int ReadArchiveHeader(FileAccessor& accessor, ArchiveStorageHeader* header);
bool WriteArchiveHeader(FileAccessor& accessor, const ArchiveStorageHeader& header);
// The hash and the block table of the block-information section.
int ReadBlocksInfo(FileAccessor& accessor, ArchiveBlocksInfo* blocks);
// The hash, the block count and one record per block, as ReadBlocksInfo reads them.
bool WriteBlocksInfo(FileAccessor& accessor, const ArchiveBlocksInfo& blocks);
// The node count and one record per node, as ReadArchiveNodeRecords reads them.
bool WriteDirectory(FileAccessor& accessor, const ArchiveNodeList& nodes);
// The node directory; the asset list for the stream layouts; -1 for "TavixArchive".
int ReadDirectory(FileAccessor& accessor, const ArchiveStorageHeader& header, ArchiveNodeList* nodes);
// A node count and that many node records.
int ReadArchiveNodeRecords(FileAccessor& accessor, ArchiveNodeList* nodes);

// The older layouts ("TavixRaw", "TavixWeb" below version 6, "TavixArchive"), the signature read.
int ReadLegacyStreamHeader(FileAccessor& accessor, ArchiveStorageHeader* header, ArchiveBlocksInfo* blocks);
int ReadLegacyArchiveDirectory(FileAccessor& accessor, ArchiveStorageHeader* header, ArchiveBlocksInfo* blocks,
                               ArchiveNodeList* nodes);
int ReadLegacyAssetList(FileAccessor& accessor, ArchiveNodeList* nodes);

bool IsFSLayout(const ArchiveStorageHeader& header);
bool IsLegacyStreamLayout(const ArchiveStorageHeader& header);
uint64_t GetArchiveHeaderSize(const ArchiveStorageHeader& header);
// Relative to the archive start; -1 when the information is at the end of an archive of unknown size.
int64_t GetBlocksInfoOffset(const ArchiveStorageHeader& header);
uint64_t GetDataOffset(const ArchiveStorageHeader& header);
// Bytes from the archive start needed before block data can be used; 0 when it cannot be known.
uint64_t GetArchivePrefixSize(const ArchiveStorageHeader& header);
uint64_t GetDirectorySize(const ArchiveNodeList& nodes);
// Reads one string from the current position: whether it is one of the four signatures.
bool IsArchiveStream(FileAccessor& accessor);
