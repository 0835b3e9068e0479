#pragma once

#include <cstdint>
#include <map>

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

class ICompressor;

// Writes a "TavixFS" archive: uncompressed data is appended as one byte stream cut into blocks
// (compressed on the way, or stored raw when that does not pay) and nodes name ranges of it.
// Call order: Open, BeginBlock, AddData (more BeginBlocks as the block kind changes), AddNode at
// any time after Open, Finalize. Every failure is logged with the archive path and answered false;
// the writer is then not usable any more and leaves its partial output (and a temporary file)
// behind for the owner to remove. One thread at a time.
class ArchiveStorageWriter
{
public:
    ArchiveStorageWriter();
    // Closes an open file; does not delete a temporary file left by a failed run.
    ~ArchiveStorageWriter();
    ArchiveStorageWriter(const ArchiveStorageWriter&) = delete;
    ArchiveStorageWriter& operator=(const ArchiveStorageWriter&) = delete;

    // infoAfterHeader false: written in place, the block information last (InfoAtEnd). True: the
    // blocks go to path + ".tmp" first and Finalize puts the information right after the header.
    bool Open(const core::string& path, bool infoAfterHeader);
    // Ends the open block and starts a block kind. Streamed blocks collect every AddData into one
    // block and are stored raw (no codec here can stream); chunked blocks hold blockSize
    // uncompressed bytes each. level goes to the compressor.
    bool BeginBlock(bool streamed, int compressionId, int level, uint32_t blockSize);
    // A whole chunk is compressed straight from data; only partial chunks are copied.
    bool AddData(const void* data, uint64_t size);
    // Writes what is pending of the current block (a partial chunk becomes a short block).
    bool EndBlock(bool final);
    // [offset, offset + size) of the uncompressed data; paths are unique and ranges do not overlap.
    bool AddNode(const core::string& path, uint32_t flags, uint64_t offset, uint64_t size);
    // Writes the information and the header and closes the file. *crcOut (when given): the CRC-32
    // of all data added in temporary-file mode, 0 with the information at the end.
    bool Finalize(uint32_t* crcOut);

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const ArchiveNodeList& GetNodes() const { return m_Nodes; }
    uint64_t GetUncompressedTotal() const { return m_UncompressedTotal; }
    uint64_t GetStoredTotal() const { return m_StoredTotal; }

private:
    bool InfoAtEnd() const { return (m_Header.flags & kArchiveInfoAtEnd) != 0; }
    bool IsStreamedBlock() const { return (m_CurrentBlock.flags & kArchiveBlockStreamed) != 0; }
    bool ReserveHeader();
    bool WriteChunk();
    bool WriteStreamed(bool final);
    // Appends the streamed block collected so far to the table.
    void CloseStreamedBlock();
    bool WriteInfo();
    bool CopyTemporaryData(const core::string& temporaryPath);
    void ReleaseCompressor();
    // The bytes of the chunk being collected: the caller's (borrowed) or m_Pending's.
    const uint8_t* PendingData() const { return m_Borrowed != nullptr ? m_Borrowed : m_Pending.data(); }
    uint64_t PendingSize() const { return m_Borrowed != nullptr ? m_BorrowedSize : m_Pending.size(); }
    void DropPending();

    using NodeIndexMap = std::map<core::string, size_t, std::less<core::string>, LabelAllocator<std::pair<const core::string, size_t>>>;

    core::string m_Path;
    FileAccessor m_File;
    NodeIndexMap m_NodeIndexByPath;
    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    ArchiveNodeList m_Nodes;
    uint64_t m_UncompressedTotal = 0;
    uint64_t m_StoredTotal = 0;
    uint32_t m_Crc = 0;
    int32_t m_CompressionLevel = 5;
    uint64_t m_BlockSize = 0;
    ICompressor* m_Compressor = nullptr;
    void* m_StreamState = nullptr;
    dynamic_array<uint8_t> m_Pending;
    const uint8_t* m_Borrowed = nullptr;
    uint64_t m_BorrowedSize = 0;
    dynamic_array<uint8_t> m_Compressed;
    // Sizes of the streamed block so far (they can pass what a block record holds before the
    // split); the current kind's flags.
    uint64_t m_CurrentUncompressed = 0;
    uint64_t m_CurrentCompressed = 0;
    ArchiveStorageBlock m_CurrentBlock = {0, 0, 0};
    bool m_BlockBegun = false;
};

// Largest stored size of one streamed block; a longer stream continues in a new block.
constexpr uint64_t kArchiveMaxStreamedBlockSize = 0xFFFFFFFFu;
