/*
 * Bytes handed to AddData are cut into blocks, compressed or stored raw, and written to the open
 * file at once, while the block table and node list grow in memory. Finalize flushes the last
 * block, checks the nodes against the data total, then writes block information and header,
 * because their contents are known only by then. With the information at the end, header space is
 * reserved first and blocks follow it directly. Otherwise the blocks collect in a temporary file,
 * which is copied behind the information. m_UncompressedTotal and m_StoredTotal run through all of
 * this and serve as the final checks.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AutoFreeTempBuffer.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Piece size of the copy from the temporary file into the archive.
constexpr uint64_t kCopyPieceSize = 32768;
// Stored size of the hash and the block count that open the block information.
constexpr uint64_t kBlocksInfoFixedSize = 16 + 4;

const char* kBeginBlockFirstMessage = "BeginBlock must be called before adding any data to the archive '%s'!";

// Open and Finalize both derive the temporary name here, so the file that was written is the one
// later copied and deleted.
core::string TemporaryPathOf(const core::string& path)
{
    return path + ".tmp";
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter()
    : m_NodeIndexByPath(LabelAllocator<std::pair<const core::string, size_t>>(MemoryLabel::File)), m_Nodes(MakeArchiveNodeList()),
      m_Pending(MemoryLabel::DynamicArray), m_Compressed(MemoryLabel::DynamicArray)
{
}

ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
}

// The stream state is destroyed through the compressor that made it, so it has to go first. Both
// pointers end up null, which makes a repeated call harmless to them.
void ArchiveStorageWriter::ReleaseCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
    ::DestroyCompressor(m_Compressor, MemoryLabel::File);
    m_Compressor = nullptr;
}

// Forgets the caller's pointer as well as the copied bytes. AddData runs this on success and on
// failure, so no borrowed pointer outlives the call that supplied it.
void ArchiveStorageWriter::DropPending()
{
    m_Borrowed = nullptr;
    m_BorrowedSize = 0;
    m_Pending.clear();
}

bool ArchiveStorageWriter::Open(const core::string& path, bool infoAfterHeader)
{
    m_Path = path;
    m_NodeIndexByPath.clear();
    m_BlocksInfo.blocks.clear();
    std::memset(m_BlocksInfo.uncompressedDataHash, 0, sizeof(m_BlocksInfo.uncompressedDataHash));
    m_Nodes.clear();
    m_UncompressedTotal = 0;
    m_StoredTotal = 0;
    // The layout bit must be set before the first InfoAtEnd() below, since the checksum start, the
    // target file and the header reservation all follow from it.
    if (infoAfterHeader)
        m_Header.flags &= ~kArchiveInfoAtEnd;
    else
        m_Header.flags |= kArchiveInfoAtEnd;
    m_Crc = InfoAtEnd() ? 0 : Crc32Begin();

    const core::string target = InfoAtEnd() ? path : TemporaryPathOf(path);
    if (m_File.IsOpen())
        m_File.Close();
    if (!m_File.OpenPath(target.c_str(), kFileOpenModeWrite, 0))
    {
        ErrorString(Format("Unable to open archive file for writing: '%s'", target.c_str()));
        return false;
    }
    // A temporary file begins directly with block data, so nothing is reserved in it. Finalize
    // reserves the space in the final file instead.
    if (InfoAtEnd() && !ReserveHeader())
        return false;
    return true;
}

// Sets the file length to the header size and moves to the end, so the next write lands just
// behind the header. Finalize later seeks back and fills the gap.
bool ArchiveStorageWriter::ReserveHeader()
{
    const uint64_t headerSize = GetArchiveHeaderSize(m_Header);
    if (!m_File.Truncate(headerSize) || !m_File.Seek(0, kSeekEnd))
    {
        ErrorString(Format("Unable to reserve header in the archive file: '%s'", m_Path.c_str()));
        return false;
    }
    return true;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, int compressionId, int level, uint32_t blockSize)
{
    // Pending bytes belong to the previous kind, so they are written before the compressor, block
    // size and flags change below.
    if (m_BlockBegun && !EndBlock(true))
        return false;

    // A kept compressor gets a fresh stream state below; one of another kind goes.
    if (m_Compressor != nullptr)
    {
        if (m_StreamState != nullptr)
            m_Compressor->DestroyStreamState(m_StreamState);
        m_StreamState = nullptr;
        // A compressor of the same type is reused for the next block kind. After a release the
        // pointer is null, and for kCompressionNone it stays null, which WriteChunk takes as an
        // order to store raw.
        if (m_Compressor->GetCompressionType() != compressionId)
            ReleaseCompressor();
    }
    m_BlockSize = blockSize;
    m_CompressionLevel = level;

    if (!streamed && blockSize == 0)
    {
        // A chunk of no bytes would never fill.
        ErrorString(Format("Block size must not be 0 for the archive '%s'", m_Path.c_str()));
        return false;
    }
    if (compressionId != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionId, MemoryLabel::File);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && !m_Compressor->CreateStreamState(&m_StreamState, level))
    {
        m_StreamState = nullptr;
        ErrorString(Format("Streamed blocks of the archive '%s' cannot be compressed with this format (%d)", m_Path.c_str(),
                           compressionId));
        return false;
    }

    m_CurrentUncompressed = 0;
    m_CurrentCompressed = 0;
    // These flags are the template for the records to come. WriteChunk replaces the compression
    // bits per block with what was really stored, and CloseStreamedBlock clears them.
    m_CurrentBlock = {0, 0, static_cast<uint16_t>((compressionId & kArchiveBlockCompressionMask) | (streamed ? kArchiveBlockStreamed : 0))};
    m_BlockBegun = true;
    return true;
}

bool ArchiveStorageWriter::AddData(const void* data, uint64_t size)
{
    if (!m_BlockBegun)
    {
        ErrorString(Format(kBeginBlockFirstMessage, m_Path.c_str()));
        return false;
    }
    if (size == 0)
        return true;

    const uint8_t* in = static_cast<const uint8_t*>(data);
    if (IsStreamedBlock())
    {
        if (!m_Pending.empty())
        {
            ErrorString("Compression buffer must not be used for the streamed block!");
            return false;
        }
        // Streamed bytes go to the file within this call without being copied. Passing false
        // leaves the block record open, so the next AddData extends the same block.
        m_Borrowed = in;
        m_BorrowedSize = size;
        const bool result = WriteStreamed(false);
        DropPending();
        return result;
    }

    uint64_t left = size;
    // With a block size of 100 and 30 bytes pending, adding 250 bytes copies 70 to complete the
    // first chunk, borrows the next 100 for a second one, and copies the last 80 to wait for more
    // data.
    while (left > 0)
    {
        // A full chunk is written and dropped at the bottom of the loop, so fewer than m_BlockSize
        // bytes are pending here. The subtraction cannot wrap and take is at least 1.
        const uint64_t take = std::min(left, m_BlockSize - PendingSize());
        if (PendingSize() == 0 && take == m_BlockSize)
        {
            // A whole chunk goes to the compressor straight from the caller's bytes.
            m_Borrowed = in;
            m_BorrowedSize = take;
        }
        else
        {
            const size_t old = m_Pending.size();
            m_Pending.resize_uninitialized(old + take);
            std::memcpy(m_Pending.data() + old, in, take);
        }
        in += take;
        left -= take;
        if (PendingSize() == m_BlockSize && !WriteChunk())
        {
            DropPending();
            return false;
        }
    }
    return true;
}

bool ArchiveStorageWriter::WriteChunk()
{
    const uint64_t length = PendingSize();
    // Data that ended exactly on a chunk boundary leaves nothing pending. Ending the block then
    // succeeds without adding an empty record.
    if (length == 0)
        return true;
    const uint8_t* pending = PendingData();
    // The checksum covers the uncompressed bytes, so it does not depend on the codec or on which
    // chunks end up stored raw.
    if (!InfoAtEnd())
        m_Crc = Crc32Update(m_Crc, pending, length);

    const uint8_t* out = pending;
    uint64_t outLength = length;
    uint16_t compression = kCompressionNone;
    if (m_Compressor != nullptr)
    {
        // An output buffer no larger than the input: data that does not shrink fails to fit and is
        // stored raw.
        m_Compressed.resize_uninitialized(length);
        size_t outSize = length;
        // A failed compression is no error here, it just means raw storage. A 1000-byte chunk that
        // shrinks to 400 is recorded as 1000/400 with the codec, while one that comes out at 1000
        // is recorded as 1000/1000 with no compression.
        if (m_Compressor->Compress(pending, length, m_Compressed.data(), &outSize, m_CompressionLevel) && outSize < length)
        {
            out = m_Compressed.data();
            outLength = outSize;
            compression = static_cast<uint16_t>(m_Compressor->GetCompressionType() & kArchiveBlockCompressionMask);
        }
    }

    uint64_t written = 0;
    if (!m_File.Write(outLength, out, &written) || written != outLength)
    {
        ErrorString(Format("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str()));
        return false;
    }
    // Totals and table change only after the complete write, so they describe bytes that reached
    // the file. The 32-bit casts below hold because a chunk is no longer than the block size,
    // which BeginBlock takes as 32 bits.
    m_UncompressedTotal += length;
    m_StoredTotal += outLength;
    const uint16_t flags = static_cast<uint16_t>((m_CurrentBlock.flags & ~kArchiveBlockCompressionMask) | compression);
    m_BlocksInfo.blocks.push_back({static_cast<uint32_t>(length), static_cast<uint32_t>(outLength), flags});
    m_CurrentBlock.uncompressedSize = 0;
    m_CurrentBlock.compressedSize = 0;
    DropPending();
    return true;
}

// Adds the table record and restarts the two block counters. The archive totals are left alone
// because WriteStreamed has already counted these bytes. Both sizes fit 32 bits since
// WriteStreamed closes a block as soon as it reaches the limit.
void ArchiveStorageWriter::CloseStreamedBlock()
{
    const uint16_t flags = static_cast<uint16_t>((m_CurrentBlock.flags & ~kArchiveBlockCompressionMask) | kArchiveBlockStreamed);
    m_BlocksInfo.blocks.push_back({static_cast<uint32_t>(m_CurrentUncompressed), static_cast<uint32_t>(m_CurrentCompressed), flags});
    m_CurrentUncompressed = 0;
    m_CurrentCompressed = 0;
}

bool ArchiveStorageWriter::WriteStreamed(bool final)
{
    const uint64_t length = PendingSize();
    if (length > 0)
    {
        const uint8_t* pending = PendingData();
        if (!InfoAtEnd())
            m_Crc = Crc32Update(m_Crc, pending, length);
        uint64_t written = 0;
        if (!m_File.Write(length, pending, &written) || written != length)
        {
            ErrorString(Format("Failed to write compressed stream to the archive '%s'!", m_Path.c_str()));
            return false;
        }
        m_UncompressedTotal += length;
        m_StoredTotal += length;
        // Raw bytes: a block record holds at most 4 GiB - 1 of them, so a longer stream continues
        // in the next block rather than wrapping the stored size.
        uint64_t left = length;
        while (left > 0)
        {
            // If 3 GiB are already in the block and 3 GiB more arrive, the first pass takes 1 GiB
            // - 1 and closes the full record, and the second puts the remaining 2 GiB + 1 into a
            // new one.
            const uint64_t take = std::min(left, kArchiveMaxStreamedBlockSize - m_CurrentCompressed);
            m_CurrentUncompressed += take;
            m_CurrentCompressed += take;
            left -= take;
            if (m_CurrentCompressed == kArchiveMaxStreamedBlockSize)
                CloseStreamedBlock();
        }
        DropPending();
    }
    // A stream that is empty, or that ended exactly at the limit, has nothing left to record, so
    // no zero-length block is added.
    if (final && m_CurrentUncompressed > 0)
        CloseStreamedBlock();
    return true;
}

// The final argument matters just for streamed blocks, where false keeps the record open.
// m_BlockBegun stays set, so more data of the same kind may follow and Finalize can call this
// again after the caller did.
bool ArchiveStorageWriter::EndBlock(bool final)
{
    if (!m_BlockBegun)
    {
        ErrorString(Format(kBeginBlockFirstMessage, m_Path.c_str()));
        return false;
    }
    return IsStreamedBlock() ? WriteStreamed(final) : WriteChunk();
}

bool ArchiveStorageWriter::AddNode(const core::string& path, uint32_t flags, uint64_t offset, uint64_t size)
{
    // One emplace both tests for a duplicate path and stores the index the node will get when it
    // is appended below.
    if (!m_NodeIndexByPath.emplace(path, m_Nodes.size()).second)
    {
        ErrorString(Format("Node '%s' already exists in the archive", path.c_str()));
        return false;
    }
    // Compared without forming offset + size where it could wrap.
    for (const ArchiveNode& node : m_Nodes)
    {
        // For an existing node at 100 with size 50, a new one at 140 overlaps because 40 < 50,
        // while one at 150 is accepted because 50 < 50 is false. An empty node is refused strictly
        // inside another range but accepted at its start or end.
        const bool startsBeforeNewEnd = node.offset < offset || node.offset - offset < size;
        const bool newStartsBeforeEnd = offset < node.offset || offset - node.offset < node.size;
        if (startsBeforeNewEnd && newStartsBeforeEnd)
        {
            ErrorString(Format("Node '%s' overlaps with existing node '%s' in the archive", path.c_str(), node.path.c_str()));
            return false;
        }
    }
    // The range is not compared with the data written so far, because that data may still be added
    // later. Finalize makes that check.
    m_Nodes.push_back({offset, size, flags, path});
    return true;
}

// Builds the section in memory and writes it in one piece at the current file position: behind the
// blocks when the information is at the end, else right behind the reserved header. The header
// fields are set here but written by Finalize, which also logs a failure.
bool ArchiveStorageWriter::WriteInfo()
{
    const uint64_t infoSize = kBlocksInfoFixedSize + kArchiveBlockRecordSize * m_BlocksInfo.blocks.size() + GetDirectorySize(m_Nodes);
    // The header stores the section's size in 32 bits.
    if (infoSize > 0xFFFFFFFFu)
        return false;
    void* buffer = TAVIX_MALLOC(MemoryLabel::TempAlloc, infoSize);
    if (buffer == nullptr)
        return false;
    AutoFreeTempBuffer freeBuffer(buffer, MemoryLabel::TempAlloc);

    FileAccessor info;
    if (!info.Open(CreateMemoryFileEntry(MemoryLabel::TempAlloc, kFileOpenModeReadWrite, buffer, infoSize, false), kFileOpenModeReadWrite, 0))
        return false;
    // The buffer is sized in advance, so the final position must equal infoSize. This catches a
    // size calculation that disagrees with what the two write functions produce.
    const bool built = info.Truncate(0) && WriteBlocksInfo(info, m_BlocksInfo) && WriteDirectory(info, m_Nodes) && info.Position() == infoSize;
    info.Close();
    if (!built)
        return false;

    uint64_t written = 0;
    if (!m_File.Write(infoSize, buffer, &written) || written != infoSize)
        return false;

    // The section is never compressed; the layout bit stays as Open chose it.
    m_Header.flags = (m_Header.flags & ~0x7Fu) | kArchiveHasDirectory;
    // Both sizes are equal because the section is stored uncompressed.
    m_Header.compressedInfoSize = static_cast<uint32_t>(infoSize);
    m_Header.uncompressedInfoSize = static_cast<uint32_t>(infoSize);
    m_Header.totalSize = GetArchiveHeaderSize(m_Header) + infoSize + m_StoredTotal;
    return true;
}

bool ArchiveStorageWriter::CopyTemporaryData(const core::string& temporaryPath)
{
    FileAccessor source;
    if (!source.OpenPath(temporaryPath.c_str(), kFileOpenModeRead, 0))
    {
        ErrorString(Format("Unable to open temporary archive file for reading: '%s'", temporaryPath.c_str()));
        return false;
    }
    void* buffer = TAVIX_MALLOC(MemoryLabel::TempAlloc, kCopyPieceSize);
    AutoFreeTempBuffer freeBuffer(buffer, MemoryLabel::TempAlloc);
    uint64_t copied = 0;
    // End of data, a read error, a short write and a failed allocation all just leave the loop.
    // The comparison of copied with m_StoredTotal afterwards decides whether the copy was
    // complete.
    while (buffer != nullptr)
    {
        uint64_t read = 0;
        if (!source.Read(kCopyPieceSize, buffer, &read) || read == 0)
            break;
        uint64_t written = 0;
        if (!m_File.Write(read, buffer, &written) || written != read)
            break;
        copied += read;
    }
    source.Close();
    if (copied != m_StoredTotal)
    {
        ErrorString(Format("Copying data failed when creating archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // The temporary file is deleted only once its whole content is in the archive, and after
    // source has been closed.
    if (FileSystem* fileSystem = GetFileSystem())
        fileSystem->Delete(temporaryPath.c_str(), true);
    return true;
}

bool ArchiveStorageWriter::Finalize(uint32_t* crcOut)
{
    if (!EndBlock(true))
    {
        ErrorString(Format("Unable to process final block of to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    const uint64_t headerSize = GetArchiveHeaderSize(m_Header);
    // A node past the data would make the archive one that no reader opens.
    for (const ArchiveNode& node : m_Nodes)
    {
        // The offset is tested first so that the subtraction cannot wrap. With 1000 bytes of data,
        // a node at 900 with size 200 is refused because 200 exceeds the remaining 100.
        if (node.offset > m_UncompressedTotal || node.size > m_UncompressedTotal - node.offset)
        {
            ErrorString(Format("Node '%s' lies outside the data of the archive '%s'", node.path.c_str(), m_Path.c_str()));
            return false;
        }
    }

    if (!InfoAtEnd())
    {
        // m_File is handed over from the temporary file to the final one. The temporary file must
        // be closed first so that its data is complete when CopyTemporaryData opens it for
        // reading.
        if (!m_File.Close())
        {
            ErrorString(Format("Failed to close temporary archive file: '%s'", m_Path.c_str()));
            return false;
        }
        if (!m_File.OpenPath(m_Path.c_str(), kFileOpenModeWrite, 0))
        {
            ErrorString(Format("Unable to open final archive file for writing: %s", m_Path.c_str()));
            return false;
        }
        if (!ReserveHeader())
            return false;
        m_Crc = Crc32End(m_Crc);
    }

    // In temporary-file mode this has to come before the copy, since both append at the current
    // position and the information belongs in front of the blocks.
    if (!WriteInfo())
    {
        ErrorString(Format("Unable to write directory to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (!InfoAtEnd() && !CopyTemporaryData(TemporaryPathOf(m_Path)))
        return false;

    // The header goes last because WriteInfo has only now filled in its sizes and flags. It
    // overwrites the reserved space at the start.
    if (!m_File.Seek(0, kSeekBegin))
    {
        ErrorString(Format("Unable to seek archive file: '%s'", m_Path.c_str()));
        return false;
    }
    if (!WriteArchiveHeader(m_File, m_Header))
    {
        ErrorString(Format("Unable to write header to archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // Header, information and stored blocks must account for the whole file, so missing or surplus
    // bytes show up as a size mismatch.
    const uint64_t expected = m_StoredTotal + headerSize + m_Header.compressedInfoSize;
    const uint64_t actual = m_File.Size();
    if (actual != expected)
    {
        ErrorString(Format("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(), static_cast<unsigned long long>(expected),
                           static_cast<unsigned long long>(actual)));
        return false;
    }
    if (!m_File.Close())
    {
        ErrorString(Format("Failed to close archive file: '%s'", m_Path.c_str()));
        return false;
    }
    // The caller's value is set only after the file has closed successfully, and a failed run
    // leaves it untouched.
    if (crcOut != nullptr)
        *crcOut = m_Crc;
    return true;
}
