#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/FileSystem/Archive/ArchiveFileMapping.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

class MemoryFile;

// One decoded block (or, for a streamed block, the current window of it) in the reader's cache.
struct ArchiveBlockCacheEntry
{
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

    ArchiveBlockCacheEntry() : data(MemoryLabel::DynamicArray), input(MemoryLabel::DynamicArray) {}

    uint32_t blockIndex = kNoBlock;
    uint32_t windowStart = kNoBlock; // position inside the block of data[0]
    dynamic_array<uint8_t> data;
    std::atomic<int32_t> refCount{0}; // readers using the entry; a used entry is never recycled
    std::atomic<int32_t> busy{0};     // 1 while decoding, or while a streamed block is held by its reader
    int32_t lastUse = 0;
    void* streamState = nullptr;
    dynamic_array<uint8_t> input; // stored bytes being decoded (streamed: the current piece)
    uint32_t inputPos = 0;
    uint32_t compressedRead = 0;
};

// Opens one archive and serves any byte range of its uncompressed address space, decoding blocks
// on demand through a small cache (a request that covers a whole block that is not cached is
// decoded straight into the caller's buffer). Shared by reference count (label File); Read may be called from
// several threads at once while the file is held open (OpenFile/CloseFile).
//
// An archive opened from a path is a complete file: its blocks and nodes must lie inside it, and a
// short read is an error. An archive opened from an adapter entry (a memory file that may still be
// receiving a download) answers short reads with fewer bytes, and a later read continues.
class ArchiveStorageReader : public ThreadSharedObject
{
public:
    // Streamed blocks are decoded in windows and input pieces of this size.
    static constexpr uint32_t kStreamPieceSize = 65536;

    ArchiveStorageReader();
    ~ArchiveStorageReader() override;

    // 0 when the archive was read; 1 when data ended early (for a path: a truncated archive is -1);
    // -1 when the file cannot be opened or is not a readable archive (logged). On success the file
    // stays open for the caller, who ends that use with CloseFile.
    int InitializeFromPath(const core::string& path, uint64_t startOffset);
    int Initialize(const FileEntryData& entry, uint64_t startOffset);

    // Counted open and close of the archive file; the last close empties the block cache.
    bool OpenFile();
    void CloseFile();

    // Copies the uncompressed bytes [offset, offset + size). True with fewer bytes when the data is
    // not (yet) available; false on a read or decode error or an offset outside the address space.
    bool Read(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead);

    // Some block is streamed and compressed.
    bool HasStreamedCompressedBlocks() const;
    // File position of the first stored byte a later Read at offset may need again: the start of
    // the block holding offset when that block is decoded whole (a short read of it starts over),
    // else UINT64_MAX (raw bytes are read where they lie; a streamed block keeps its place).
    uint64_t GetRereadPosition(uint64_t offset) const;

    const ArchiveStorageHeader& GetHeader() const { return m_Header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const ArchiveNodeList& GetNodes() const { return m_Nodes; }
    bool HasDirectory() const { return m_HasDirectory.load(std::memory_order_acquire); }
    const dynamic_array<uint64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    // Size of the uncompressed address space (0 before the open).
    uint64_t GetAddressSpaceSize() const;
    uint32_t GetMaxBlockSizeEstimate() const { return m_MaxBlockSizeEstimate; }
    const core::string& GetMountPrefix() const { return m_MountPrefix; }
    void SetMountPrefix(const core::string& prefix) { m_MountPrefix = prefix; }
    const char* GetPath() const { return m_FileEntry.GetPath(); }
    // Cache entries ever made (they are reused, never freed while the file is open).
    size_t GetCacheEntryCount();

private:
    int ReadHeaderAndInfo(uint64_t startOffset);
    int ReadCompressedBlocksInfo(uint64_t startOffset);
    int ParseBlocksInfo(FileAccessor& accessor);
    int ValidateLayout(uint64_t startOffset);
    void ComputeOffsets();

    bool ReadFromBlock(uint32_t block, uint32_t inner, uint32_t size, uint8_t* destination, uint32_t* copied);
    // Positioned read of stored bytes, position counted from the data offset.
    bool ReadRaw(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead);
    // Positioned read at a file position: from the mapping when there is one, else the file.
    bool ReadStored(uint64_t filePosition, uint64_t size, void* destination, uint64_t* bytesRead);
    // The stored bytes of a non-streamed block inside the mapping, or null.
    const uint8_t* MappedStored(uint32_t block) const;
    void CollectDirectoryFromData(uint64_t offset, const void* data, uint64_t size);

    // Block cache (ArchiveBlockCache.cpp).
    IDecompressor* GetDecompressor(int compression);
    ArchiveBlockCacheEntry* FindCachedBlock(uint32_t block, uint32_t inner);
    ArchiveBlockCacheEntry* AcquireBlock(uint32_t block, int* status);
    void ResetCacheEntry(ArchiveBlockCacheEntry* entry, uint32_t block);
    int DecodeWholeBlock(ArchiveBlockCacheEntry* entry);
    // The whole non-streamed block straight into destination, bypassing the cache.
    int DecodeWholeBlockInto(uint32_t block, uint8_t* destination);
    // 0 when the block's codec exists and its stored bytes are there; else what a decode gives.
    int CheckBlockReadable(uint32_t block);
    // Reads the stored bytes of a non-streamed block into input (or, stored raw, into output) and
    // decodes them into output: 0, 1 short, -1 decode error or no codec, -2 read error.
    int DecodeBlock(uint32_t block, uint8_t* input, uint8_t* output);
    int DecodeNextWindow(ArchiveBlockCacheEntry* entry);
    void ReleaseBlock(ArchiveBlockCacheEntry* entry);
    void FreeCacheEntry(ArchiveBlockCacheEntry* entry);
    void FreeCache();
    int32_t NextStamp() { return static_cast<int32_t>(++m_UseCounter); }
    bool IsStreamed(uint32_t block) const { return (m_BlocksInfo.blocks[block].flags & kArchiveBlockStreamed) != 0; }
    int CompressionOf(uint32_t block) const { return m_BlocksInfo.blocks[block].flags & kArchiveBlockCompressionMask; }

    ArchiveStorageHeader m_Header;
    ArchiveBlocksInfo m_BlocksInfo;
    ArchiveNodeList m_Nodes;
    dynamic_array<uint64_t> m_UncompressedOffsets;
    dynamic_array<uint64_t> m_CompressedOffsets;
    uint32_t m_MaxBlockSizeEstimate = 0;
    MemoryFile* m_DirectoryData = nullptr;
    std::atomic<bool> m_HasDirectory{false};
    FileEntryData m_FileEntry;
    FileAccessor m_File;
    // A local archive is mapped while it is open (see ArchiveFileMapping).
    ArchiveFileMapping m_Mapping;
    uint64_t m_DataOffset = 0;
    int32_t m_OpenCount = 0;
    Mutex m_FileMutex;
    core::string m_MountPrefix;
    bool m_SkipLzmaSizeField = false;
    // Opened from a path: the file is complete (see the class comment).
    bool m_CompleteFile = false;
    dynamic_array<ArchiveBlockCacheEntry*> m_CacheEntries;
    Mutex m_CacheMutex;
    uint32_t m_UseCounter = 0;
    IDecompressor* m_Decompressors[kCompressionTypeCount] = {};
};

// Largest decoded size a non-streamed block of this stored size and codec can have; blocks that
// claim more are refused when the archive opens, so a block never asks for more memory than its
// stored bytes can produce.
uint64_t GetMaxDecodedBlockSize(int compression, uint64_t compressedSize);
