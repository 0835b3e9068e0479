/*
 * Opens an archive and serves its decoded contents as one continuous range of bytes, whatever
 * blocks it is stored in. Initialize reads the header and block table, ValidateLayout turns the
 * block sizes into two tables of running offsets, and Read looks an offset up in them and takes
 * each block raw, from the cache or through a codec. Reads need a successful Initialize and the
 * file held open, which OpenFile and CloseFile count under m_FileMutex. For old web streams the
 * node list is gathered from the decoded data while it is being read.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/MultiBlocksMemoryFileData.h"
#include "Runtime/FileSystem/MemoryFiles/SingleBlockMemoryFileData.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AutoFreeTempBuffer.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// LZ4 sequences add at most 255 bytes of length per stored byte.
constexpr uint64_t kLz4MaxRatio = 255;
// An LZMA bit costs at least -log2(2017/2048) of a stored bit, so a byte of stored data codes at
// most about 7100 decoded bytes; rounded up.
constexpr uint64_t kLzmaMaxRatio = 8192;
// Fixed overhead a tiny block may carry beyond the ratio.
constexpr uint64_t kDecodedSizeSlack = 65536;
// Block-information buffers up to this size live on the stack.
constexpr uint32_t kStackInfoBufferSize = 1999;
} // namespace

// Upper bound for refusing a claimed decoded size before memory is allocated for it. 100 stored
// LZ4 bytes may claim up to 100 * 255 + 65536 = 91036 bytes.
uint64_t GetMaxDecodedBlockSize(int compression, uint64_t compressedSize)
{
    switch (compression)
    {
    case kCompressionLz4:
    case kCompressionLz4Alt:
        return compressedSize * kLz4MaxRatio + kDecodedSizeSlack;
    case kCompressionLzma:
        return compressedSize * kLzmaMaxRatio + kDecodedSizeSlack;
    default:
        // No codec: the read fails before any buffer is made.
        return UINT64_MAX;
    }
}

ArchiveStorageReader::ArchiveStorageReader()
    : ThreadSharedObject(MemoryLabel::File), m_Nodes(MakeArchiveNodeList()), m_UncompressedOffsets(MemoryLabel::File),
      m_CompressedOffsets(MemoryLabel::File), m_CacheEntries(MemoryLabel::File)
{
}

// Closes the file directly rather than through CloseFile, since m_OpenCount can still be above 1
// here and a single CloseFile would then only lower it.
ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryData != nullptr)
        TAVIX_DELETE(m_DirectoryData, MemoryLabel::File);
    FreeCache();
    for (IDecompressor*& codec : m_Decompressors)
    {
        DestroyDecompressor(codec, MemoryLabel::File);
        codec = nullptr;
    }
    if (m_OpenCount > 0)
        m_File.Close();
}

int ArchiveStorageReader::InitializeFromPath(const core::string& path, uint64_t startOffset)
{
    return Initialize(FileEntryData(path.c_str()), startOffset);
}

// Answers 1 only for an entry without a handler whose data ends early; a later attempt may find
// more. On success the open made here stays counted, so the caller owes one CloseFile; on failure
// it has already been given back.
int ArchiveStorageReader::Initialize(const FileEntryData& entry, uint64_t startOffset)
{
    m_FileEntry = entry;
    m_CompleteFile = entry.GetHandler() != nullptr;
    if (!OpenFile())
    {
        // OpenFile counts the attempt even when it fails, so the count has to be taken back;
        // otherwise the next OpenFile would return true with no file open.
        CloseFile();
        return -1;
    }

    int result = ReadHeaderAndInfo(startOffset);
    if (result == 0)
        result = ValidateLayout(startOffset);
    // A file on a file system is all there will ever be: data that ends early is a broken
    // archive, not a download still in progress.
    if (result == 1 && m_CompleteFile)
        result = -1;
    if (result != 0)
    {
        if (result == -1)
            ErrorString(Format("Unable to read header from archive file: %s", m_FileEntry.GetPath()));
        CloseFile();
        return result;
    }

    // Estimate of the largest block, for the stream converter's ring: the largest stored
    // non-streamed block, scaled by the best compression ratio seen.
    float bestRatio = FLT_MAX;
    uint32_t largest = kStreamPieceSize;
    for (const ArchiveStorageBlock& block : m_BlocksInfo.blocks)
    {
        if (!(block.flags & kArchiveBlockStreamed) && block.compressedSize > largest)
            largest = block.compressedSize;
        // A block of no bytes has no ratio.
        if (block.uncompressedSize != 0 && block.compressedSize != 0)
            bestRatio = std::min(bestRatio, float(block.compressedSize) / float(block.uncompressedSize));
    }
    // Dividing by the smallest stored-to-decoded ratio gives at least the size any non-streamed
    // block with stored bytes decodes to, float rounding aside: 200000 stored bytes at a ratio of
    // 0.25 give 800000. Without a ratio the stored size stands.
    const float estimate = bestRatio == FLT_MAX ? float(largest) : float(largest) / bestRatio;
    m_MaxBlockSizeEstimate = m_BlocksInfo.blocks.empty() ? 0 : estimate >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(estimate);

    // An adapter entry serves one open-close cycle: the reader holds it open until it is destroyed.
    if (entry.GetHandler() == nullptr)
    {
        Mutex::AutoLock lock(m_FileMutex);
        // The count is now 2, so the caller's CloseFile brings it to 1 and the entry stays open;
        // the destructor does the final close.
        ++m_OpenCount;
    }
    return 0;
}

// Fills m_Header, the block table and m_DataOffset, and leaves the file at the first data byte.
// The signature has to be read first, as it decides which reader continues from there.
int ArchiveStorageReader::ReadHeaderAndInfo(uint64_t startOffset)
{
    if (!m_File.Seek(static_cast<int64_t>(startOffset), kSeekBegin))
        return 1;
    if (ReadArchiveSignature(m_File, &m_Header) != 0)
        return -1;

    int result;
    const bool legacyWebStream = m_Header.signature == kArchiveSignatureWeb;
    if (m_Header.signature == kArchiveSignatureArchive || m_Header.signature == kArchiveSignatureRaw)
    {
        result = ReadLegacyArchiveDirectory(m_File, &m_Header, &m_BlocksInfo, &m_Nodes);
        m_HasDirectory = result == 0;
    }
    else if (legacyWebStream)
    {
        result = ReadLegacyStreamHeader(m_File, &m_Header, &m_BlocksInfo);
        // The asset list of this layout lies inside the compressed data, so Read gathers it later
        // through CollectDirectoryFromData.
        m_HasDirectory = false;
    }
    else
    {
        result = ReadArchiveHeader(m_File, &m_Header);
        if (result != 0)
            return result;
        // Has to come before GetBlocksInfoOffset, which subtracts the two: 50 - 80 would wrap to a
        // huge offset.
        if ((m_Header.flags & kArchiveInfoAtEnd) && m_Header.totalSize != 0 && m_Header.totalSize < m_Header.compressedInfoSize)
            return -1;
        const int64_t infoOffset = GetBlocksInfoOffset(m_Header);
        if (infoOffset < 0 || !m_File.Seek(static_cast<int64_t>(startOffset) + infoOffset, kSeekBegin))
            return 1;
        if ((m_Header.flags & kArchiveInfoCompressionMask) == 0)
            result = ParseBlocksInfo(m_File);
        else
            result = ReadCompressedBlocksInfo(startOffset);
    }
    if (result != 0)
        return result;

    // Only the main layout honours a start position other than the file's start.
    m_DataOffset = (IsFSLayout(m_Header) ? startOffset : 0) + GetDataOffset(m_Header);
    if (!m_File.Seek(static_cast<int64_t>(m_DataOffset), kSeekBegin))
        return 1;
    // The web stream's 8-byte size field after the LZMA properties is hidden from the decoder.
    if (legacyWebStream && !m_BlocksInfo.blocks.empty() && m_BlocksInfo.blocks[0].compressedSize > 8)
    {
        m_SkipLzmaSizeField = true;
        // Done before ValidateLayout builds the offset tables, so that later blocks line up: a
        // stored block of 100 bytes counts as 92, and ReadRaw adds the 8 back. The test for more
        // than 8 keeps the size from wrapping.
        m_BlocksInfo.blocks[0].compressedSize -= 8;
    }
    return 0;
}

int ArchiveStorageReader::ParseBlocksInfo(FileAccessor& accessor)
{
    int result = ReadBlocksInfo(accessor, &m_BlocksInfo);
    if (result != 0)
        return result;
    if (m_Header.flags & kArchiveHasDirectory)
    {
        result = ReadDirectory(accessor, m_Header, &m_Nodes);
        m_HasDirectory = result == 0;
        return result;
    }
    // Set even though no node was read, since Read would otherwise treat the decoded data as an
    // asset list to collect.
    m_HasDirectory = true;
    return 0;
}

// Expects m_File at the start of the information section. Decodes the section into memory and
// parses it there with ParseBlocksInfo, just like an uncompressed one. Answers 1 when the file
// does not hold all its stored bytes.
int ArchiveStorageReader::ReadCompressedBlocksInfo(uint64_t)
{
    const int compression = m_Header.flags & kArchiveInfoCompressionMask;
    const uint32_t compressedSize = m_Header.compressedInfoSize;
    const uint32_t uncompressedSize = m_Header.uncompressedInfoSize;

    // Never allocate for bytes that are not there, nor for more than they can decode to.
    const uint64_t fileSize = m_File.Size();
    const uint64_t position = m_File.Position();
    if (position > fileSize || compressedSize > fileSize - position)
        return 1;
    if (uncompressedSize > GetMaxDecodedBlockSize(compression, compressedSize))
        return -1;

    IDecompressor* codec = CreateDecompressor(compression, MemoryLabel::TempAlloc);
    if (codec == nullptr)
        return -1;

    uint8_t stackInput[kStackInfoBufferSize];
    uint8_t stackOutput[kStackInfoBufferSize];
    uint8_t* input = compressedSize <= kStackInfoBufferSize ? stackInput
                                                          : static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, compressedSize));
    uint8_t* output = uncompressedSize <= kStackInfoBufferSize ? stackOutput
                                                             : static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, uncompressedSize));
    AutoFreeTempBuffer freeInput(input != stackInput ? input : nullptr, MemoryLabel::TempAlloc);
    AutoFreeTempBuffer freeOutput(output != stackOutput ? output : nullptr, MemoryLabel::TempAlloc);

    int result = 1;
    uint64_t read = 0;
    if (input != nullptr && output != nullptr && m_File.Read(compressedSize, input, &read) && read == compressedSize)
    {
        size_t consumed = compressedSize;
        size_t produced = uncompressedSize;
        // A codec that stops short would leave the tail of output unset, so the exact size is
        // required before anything is parsed.
        if (codec->Decompress(input, &consumed, output, &produced) && produced == uncompressedSize)
        {
            FileAccessor info;
            info.Open(CreateMemoryFileEntry(MemoryLabel::TempAlloc, kFileOpenModeRead, output, uncompressedSize, false), kFileOpenModeRead, 0);
            result = ParseBlocksInfo(info);
            info.Close();
        }
    }
    DestroyDecompressor(codec, MemoryLabel::TempAlloc);
    return result;
}

// Checks block sizes against the archive, the file and the codecs, and nodes against the decoded
// range, before reads rely on them. The tables come first because both totals are their last
// entries, which exist even without a block.
int ArchiveStorageReader::ValidateLayout(uint64_t startOffset)
{
    ComputeOffsets();
    const uint64_t addressSpace = m_UncompressedOffsets.back();
    const uint64_t storedSize = m_CompressedOffsets.back();

    // The stored blocks must fit the archive's own size and, for a complete file, the file.
    if (IsFSLayout(m_Header) && m_Header.totalSize != 0)
    {
        const uint64_t infoSize = m_Header.compressedInfoSize;
        if (GetArchiveHeaderSize(m_Header) + infoSize + storedSize > m_Header.totalSize)
            return -1;
    }
    if (m_CompleteFile)
    {
        const uint64_t fileSize = m_File.Size();
        if (m_DataOffset > fileSize || storedSize > fileSize - m_DataOffset)
            return 1;
        if (IsFSLayout(m_Header) && (startOffset > fileSize || m_Header.totalSize > fileSize - startOffset))
            return 1;
    }

    // A block decoded whole gets a buffer of its decoded size: that size must be one its stored
    // bytes can produce.
    for (const ArchiveStorageBlock& block : m_BlocksInfo.blocks)
    {
        const int compression = block.flags & kArchiveBlockCompressionMask;
        const bool decodedWhole = !(block.flags & kArchiveBlockStreamed) && compression != kCompressionNone &&
                                  block.compressedSize != block.uncompressedSize;
        // An LZMA block of 10 stored bytes may claim 10 * 8192 + 65536 = 147456 decoded bytes; one
        // more is refused.
        if (decodedWhole && block.uncompressedSize > GetMaxDecodedBlockSize(compression, block.compressedSize))
            return -1;
    }

    for (const ArchiveNode& node : m_Nodes)
    {
        // In a range of 1000 bytes a node at 900 may hold 100 bytes but not 101. The subtraction
        // is reached only when offset lies within the range, so it cannot wrap.
        if (node.offset > addressSpace || node.size > addressSpace - node.offset)
            return -1;
    }
    return 0;
}

// Builds running sums with one extra entry for the total: blocks that decode to 100 and 50 bytes
// give 0, 100, 150. Lookups rely on ascending entries and on that last one, so a block size must
// not change after this without building them again.
void ArchiveStorageReader::ComputeOffsets()
{
    const size_t count = m_BlocksInfo.blocks.size();
    m_UncompressedOffsets.resize_uninitialized(count + 1, true);
    m_CompressedOffsets.resize_uninitialized(count + 1, true);
    uint64_t uncompressed = 0;
    uint64_t compressed = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedOffsets[i] = uncompressed;
        m_CompressedOffsets[i] = compressed;
        uncompressed += m_BlocksInfo.blocks[i].uncompressedSize;
        compressed += m_BlocksInfo.blocks[i].compressedSize;
    }
    m_UncompressedOffsets[count] = uncompressed;
    m_CompressedOffsets[count] = compressed;
}

uint64_t ArchiveStorageReader::GetAddressSpaceSize() const
{
    return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveStorageBlock& block : m_BlocksInfo.blocks)
    {
        if ((block.flags & kArchiveBlockStreamed) && (block.flags & kArchiveBlockCompressionMask) != kCompressionNone)
            return true;
    }
    return false;
}

// Gives the start of the stored block that holds offset when that block is compressed and not
// streamed. UINT64_MAX stands for no such position: the offset is outside the range, or its block
// is streamed or stored raw.
uint64_t ArchiveStorageReader::GetRereadPosition(uint64_t offset) const
{
    const size_t blockCount = m_BlocksInfo.blocks.size();
    if (m_UncompressedOffsets.empty() || offset >= m_UncompressedOffsets[blockCount])
        return UINT64_MAX;
    // upper_bound finds the first start above offset, and the block before it holds the offset.
    // With entries 0, 100, 100, 150 and offset 100 it finds index 3, giving block 2 and passing
    // over the empty block 1. The range test above guarantees that such an entry exists.
    const size_t block = static_cast<size_t>(std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), offset) -
                                             m_UncompressedOffsets.begin()) - 1;
    if (IsStreamed(static_cast<uint32_t>(block)) || CompressionOf(static_cast<uint32_t>(block)) == kCompressionNone)
        return UINT64_MAX;
    return m_DataOffset + m_CompressedOffsets[block];
}

// Only the first of nested opens touches the file. The lock keeps a second thread from seeing the
// raised count before the file is really open.
bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount++ != 0)
        return true;
    if (!m_File.Open(m_FileEntry, kFileOpenModeRead, 0))
    {
        ErrorString(Format("Unable to open archive file: %s", m_FileEntry.GetPath()));
        return false;
    }
    // A file of the device is mapped; reads fall back to the file when that fails.
    FileSystem* fileSystem = GetFileSystem();
    // In the other cases a mapping kept from an earlier open is dropped, so that ReadStored goes
    // through m_File.
    if (m_CompleteFile && fileSystem != nullptr && m_File.GetEntry().GetHandler() == fileSystem->GetLocalFileSystem())
        m_Mapping.Map(fileSystem->GetLocalFileSystem()->ToAbsolute(m_File.GetEntry().GetPath()).c_str());
    else
        m_Mapping.Unmap();
    return true;
}

void ArchiveStorageReader::CloseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount <= 0 || --m_OpenCount != 0)
        return;
    // The mapping stays for the next open (it is checked against the file again then).
    m_File.Close();
    // Cached blocks are given up with the last close; this runs with m_FileMutex still held.
    FreeCache();
}

// Answers true with fewer bytes than asked when the data is not there yet or the range ends, so
// callers compare bytesRead with size. On false bytesRead is 0, even if earlier blocks have
// already been written to destination. An offset at or behind the end is refused, even for a size
// of 0.
bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* destination, uint64_t* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_UncompressedOffsets.empty())
        return false;
    const size_t blockCount = m_BlocksInfo.blocks.size();
    if (offset >= m_UncompressedOffsets[blockCount])
        return false;
    if (size == 0)
        return true;

    // The block that holds offset: the last start at or before it.
    size_t block = static_cast<size_t>(std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), offset) -
                                       m_UncompressedOffsets.begin()) - 1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    uint64_t inner = offset - m_UncompressedOffsets[block];
    // With blocks of 100 and 50 bytes, a read of 30 at 90 takes 10 from block 0 and 20 from block
    // 1. inner applies to the first block only, so the loop step clears it, also after a continue.
    for (; done < size && block < blockCount; ++block, inner = 0)
    {
        const uint64_t blockLength = m_BlocksInfo.blocks[block].uncompressedSize;
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(size - done, blockLength - inner));
        if (take == 0)
            continue;
        uint32_t got = 0;
        if (!ReadFromBlock(static_cast<uint32_t>(block), static_cast<uint32_t>(inner), take, out + done, &got))
            return false;
        done += got;
        // The following bytes are not available yet.
        if (got < take)
            break;
    }
    if (done > 0 && !m_HasDirectory)
        CollectDirectoryFromData(offset, destination, done);
    if (bytesRead != nullptr)
        *bytesRead = done;
    return true;
}

// Goes one of three ways: raw bytes by position, a whole block decoded straight into destination,
// or copies from a cached entry that holds one window of the block at a time. A negative status is
// a failure; a positive one answers true with what was copied so far, which Read takes as bytes
// not available yet.
bool ArchiveStorageReader::ReadFromBlock(uint32_t block, uint32_t inner, uint32_t size, uint8_t* destination, uint32_t* copied)
{
    *copied = 0;
    if (CompressionOf(block) == kCompressionNone)
    {
        uint64_t got = 0;
        const bool ok = ReadRaw(m_CompressedOffsets[block] + inner, size, destination, &got);
        *copied = static_cast<uint32_t>(got);
        return ok;
    }

    int status = 0;
    ArchiveBlockCacheEntry* entry = FindCachedBlock(block, inner);
    // A request for a whole block that is not cached is decoded straight into the caller's buffer.
    if (entry == nullptr && inner == 0 && size == m_BlocksInfo.blocks[block].uncompressedSize && !IsStreamed(block))
    {
        status = DecodeWholeBlockInto(block, destination);
        *copied = status == 0 ? size : 0;
        return status >= 0;
    }
    if (entry == nullptr)
        entry = AcquireBlock(block, &status);
    if (entry == nullptr)
        return status >= 0;

    uint32_t done = 0;
    while (done < size)
    {
        const uint32_t position = inner + done;
        const uint32_t windowEnd = entry->windowStart + static_cast<uint32_t>(entry->data.size());
        if (position >= entry->windowStart && position < windowEnd)
        {
            // A window from 65536 to 131072 serves a request for 1000 bytes at 131000 with 72 of
            // them; the loop then asks for the next window for the other 928.
            const uint32_t count = std::min(size - done, windowEnd - position);
            std::memcpy(destination + done, entry->data.data() + (position - entry->windowStart), count);
            done += count;
            continue;
        }
        status = DecodeNextWindow(entry);
        // Leaves the loop instead of returning, as ReleaseBlock below has to run for an acquired
        // entry on failure too.
        if (status != 0)
            break;
        // Defensive: an empty window before the block's end would never advance.
        if (entry->data.empty())
        {
            status = -1;
            break;
        }
    }
    ReleaseBlock(entry);
    *copied = done;
    return status >= 0;
}

// position counts from the start of the stored data as the block table sees it. With the size
// field hidden, 0 to 4 map to themselves and later positions lie 8 bytes further on: 20 bytes from
// 0 come from 0 to 4 and 13 to 27.
bool ArchiveStorageReader::ReadRaw(uint64_t position, uint64_t size, void* destination, uint64_t* bytesRead)
{
    *bytesRead = 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // size shrinks when the property bytes are read first, so the full request is kept for the
    // final test.
    uint64_t requested = size;
    uint64_t properties = 0;
    if (m_SkipLzmaSizeField)
    {
        if (position <= 4)
        {
            const uint64_t count = std::min<uint64_t>(size, 5 - position);
            if (!ReadStored(m_DataOffset + position, count, out, &properties))
                return false;
            out += properties;
            size -= properties;
            position += properties;
        }
        position += 8;
    }
    uint64_t got = 0;
    if (size > 0 && !ReadStored(m_DataOffset + position, size, out, &got))
        return false;
    *bytesRead = properties + got;
    // A complete file that ends early is broken; a download may just not be there yet.
    return !m_CompleteFile || *bytesRead == requested;
}

// The mapped path clips at the end of the mapping and answers true, with 0 bytes for a position
// behind it; ReadRaw decides whether a short result is an error. Only the path through the shared
// m_File takes the lock.
bool ArchiveStorageReader::ReadStored(uint64_t filePosition, uint64_t size, void* destination, uint64_t* bytesRead)
{
    // The mapping lives while the file is held open, as every reader must while it reads.
    if (m_Mapping.IsMapped())
    {
        const uint64_t mapped = m_Mapping.GetSize();
        const uint64_t count = filePosition >= mapped ? 0 : std::min(size, mapped - filePosition);
        if (count > 0)
            std::memcpy(destination, m_Mapping.GetData() + filePosition, count);
        *bytesRead = count;
        return true;
    }
    Mutex::AutoLock lock(m_FileMutex);
    return m_File.ReadAt(filePosition, size, destination, bytesRead);
}

// Points at the block's stored bytes without a copy, valid only while the mapping stays. Null
// means they have to be read another way; that includes the hidden size field, since the visible
// bytes are then not contiguous in the file.
const uint8_t* ArchiveStorageReader::MappedStored(uint32_t block) const
{
    if (!m_Mapping.IsMapped() || m_SkipLzmaSizeField)
        return nullptr;
    const uint64_t start = m_DataOffset + m_CompressedOffsets[block];
    const uint64_t mapped = m_Mapping.GetSize();
    if (start > mapped || m_BlocksInfo.blocks[block].compressedSize > mapped - start)
        return nullptr;
    return m_Mapping.GetData() + start;
}

// Tries to parse the asset list from the decoded bytes of a read and, while it is still cut short,
// gathers them in m_DirectoryData for another try after the next read.
void ArchiveStorageReader::CollectDirectoryFromData(uint64_t offset, const void* data, uint64_t size)
{
    Mutex::AutoLock lock(m_FileMutex);
    // Tested again under the lock, as another thread may have completed the directory since Read
    // looked.
    if (m_HasDirectory)
        return;
    if (offset == 0 && m_DirectoryData == nullptr)
    {
        // Most often the first read covers the asset list: parse it in place.
        SingleBlockMemoryFileData* bytes =
            TAVIX_NEW(SingleBlockMemoryFileData, MemoryLabel::TempAlloc, MemoryLabel::TempAlloc, const_cast<void*>(data), size, false);
        MemoryFile* file = TAVIX_NEW(MemoryFile, MemoryLabel::TempAlloc, MemoryLabel::TempAlloc, bytes, kFileOpenModeRead);
        bytes->Release();
        FileAccessor accessor;
        accessor.Open(MakeAdapterEntry(MemoryLabel::TempAlloc, file, true), kFileOpenModeRead, 0);
        // Parsed into a local list, so that a list cut short never replaces m_Nodes.
        ArchiveNodeList nodes = MakeArchiveNodeList();
        if (ReadDirectory(accessor, m_Header, &nodes) == 0)
        {
            m_Nodes = std::move(nodes);
            m_HasDirectory = true;
        }
        accessor.Close();
        if (m_HasDirectory)
            return;
    }

    if (m_DirectoryData == nullptr)
        m_DirectoryData = TAVIX_NEW(MemoryFile, MemoryLabel::File, MemoryLabel::File, nullptr, kFileOpenModeReadWrite);
    // The collection relies on the stream being read in order from its start.
    if (offset < m_DirectoryData->Size())
        return;
    m_DirectoryData->WriteAt(offset, size, data, nullptr);

    FileAccessor accessor;
    accessor.Open(MakeAdapterEntry(MemoryLabel::File, m_DirectoryData, false), kFileOpenModeRead, 0);
    accessor.Seek(0, kSeekBegin);
    ArchiveNodeList nodes = MakeArchiveNodeList();
    if (ReadDirectory(accessor, m_Header, &nodes) == 0)
    {
        m_Nodes = std::move(nodes);
        m_HasDirectory = true;
    }
    accessor.Close();
    if (m_HasDirectory)
    {
        // Comes after Close because the accessor works on this file until then. The null
        // afterwards lets the destructor skip it.
        TAVIX_DELETE(m_DirectoryData, MemoryLabel::File);
        m_DirectoryData = nullptr;
    }
}
