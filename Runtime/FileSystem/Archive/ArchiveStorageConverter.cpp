#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"

#include <algorithm>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"
#include "Runtime/FileSystem/MemoryFiles/MemoryFile.h"
#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// An unchanged copy moves at most this much per write (less at a ring block's end).
constexpr uint64_t kCopyPieceSize = 65536;
// The longest signature ("TavixArchive") with its zero byte.
constexpr uint64_t kLongestSignatureSize = 13;
// A header that is still incomplete after this many bytes is not a header: parsing it again for
// every piece of a long download would cost time without end.
constexpr uint64_t kMaxHeaderBytes = 65536;
// An unchanged copy's thread is woken once this much has arrived since its last wake: a wake
// costs the writer about as much as copying a few hundred KiB, and the copy never holds the
// writer back.
constexpr uint64_t kCopyWakeBytes = 1u << 20;
// Compression level the re-encoding asks for.
constexpr int kReencodeLevel = 1;

uint64_t SaturatingAdd(uint64_t a, uint64_t b)
{
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Buffer(MemoryLabel::File), m_Threaded(threaded)
{
    m_Ring = TAVIX_NEW(RingBufferMemoryFileData, MemoryLabel::File, MemoryLabel::File);
    m_Ring->SetUnbounded(true);
    m_Ring->SetWaitsEnabled(threaded);
    m_Input = TAVIX_NEW(MemoryFile, MemoryLabel::File, MemoryLabel::File, m_Ring, kFileOpenModeRead);
    // The input holds the only reference from here on.
    m_Ring->Release();
    m_Thread.SetName("ArchiveConvert");
}

ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Ring->SetWaitsEnabled(false);
    StopThread();
    if (m_CopyOutput != nullptr)
        TAVIX_DELETE(m_CopyOutput, MemoryLabel::File);
    if (m_Writer != nullptr)
        TAVIX_DELETE(m_Writer, MemoryLabel::File);
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
    }
    TAVIX_DELETE(m_Input, MemoryLabel::File);
}

void ArchiveStorageConverter::StopThread()
{
    m_StopRequested = true;
    m_Wake.Signal();
    m_Thread.Join(true);
}

int ArchiveStorageConverter::Write(const void* data, uint64_t size, IRingLender* lender)
{
    // A stopped thread frees no ring space any more: refuse before the ring could block.
    if (m_Threaded && m_ThreadFinished)
        return kStepFailed;
    const uint64_t stored = lender != nullptr ? m_Ring->WriteLent(data, size, lender) : m_Ring->Write(0, size, data);
    if (stored < size)
        return kStepFailed;
    m_Received += size;
    if (!m_Threaded)
        return Step();
    if (m_ThreadFinished)
        return kStepFailed;
    if (!m_ThreadStarted)
    {
        m_ThreadStarted = true;
        if (!m_Thread.Run(&ThreadEntry, this))
        {
            m_ThreadFinished = true;
            return kStepFailed;
        }
    }
    if (!m_BatchWakes || m_Received - m_ReceivedAtWake >= kCopyWakeBytes)
    {
        m_ReceivedAtWake = m_Received;
        m_Wake.Signal();
    }
    return kStepDone;
}

void* ArchiveStorageConverter::ThreadEntry(void* self)
{
    static_cast<ArchiveStorageConverter*>(self)->ThreadBody();
    return nullptr;
}

void ArchiveStorageConverter::ThreadBody()
{
    while (!m_StopRequested)
    {
        // Steps block inside ring reads for bytes that are on their way; a step that answers
        // "more data" or "done" sleeps until the next Write or the stop.
        if (Step() == kStepFailed)
        {
            if (m_StopRequested)
                return;
            m_ThreadFinished = true;
            // Release a writer waiting for ring space and refuse further waits for good.
            m_Ring->SetWaitsEnabled(false);
            m_Ring->DiscardBefore(m_Ring->GetSize());
            return;
        }
        m_Wake.Wait();
        while (m_Wake.TryWait())
        {
        }
    }
}

int ArchiveStorageConverter::Step()
{
    if (m_Failed)
        return kStepFailed;
    const int result = RunStep();
    if (result == kStepFailed)
        m_Failed = true;
    return result;
}

int ArchiveStorageConverter::RunStep()
{
    if (!m_HeaderReady)
    {
        const int result = TryReadHeader();
        if (result != 0)
            return result;
        if (m_Listener != nullptr && !m_Listener->OnHeaderReady(this, m_Reader))
            return kStepFailed;
    }
    if (!ReportDirectory())
        return kStepFailed;
    if (m_CopyOutput != nullptr)
        return CopyAvailable();
    if (m_Writer != nullptr)
        return ReencodeAvailable();
    return kStepFailed;
}

bool ArchiveStorageConverter::ReportDirectory()
{
    if (m_DirectoryReported || !m_Reader->HasDirectory())
        return true;
    m_DirectoryReported = true;
    return m_Listener == nullptr || m_Listener->OnDirectoryReady(this, m_Reader);
}

int ArchiveStorageConverter::TryReadHeader()
{
    if (m_PrefixBytes == 0)
    {
        // An incomplete header is parsed again only once the ring has grown by half: pieces of a
        // few bytes each would otherwise parse it anew for every piece.
        if (m_Ring->GetSize() < std::max(kLongestSignatureSize, m_HeaderRetrySize))
            return kStepNeedsData;
        if (!m_Input->Seek(0, kSeekBegin))
            return kStepFailed;
        FileAccessor accessor;
        if (!accessor.Open(MakeAdapterEntry(MemoryLabel::TempAlloc, m_Input, false), kFileOpenModeRead, 0))
            return kStepFailed;
        ArchiveStorageHeader header;
        ArchiveBlocksInfo blocks;
        if (ReadArchiveSignature(accessor, &header) != 0)
            return kStepFailed;
        const bool legacyStream = header.signature == kArchiveSignatureWeb || header.signature == kArchiveSignatureRaw;
        const int result = legacyStream ? ReadLegacyStreamHeader(accessor, &header, &blocks) : ReadArchiveHeader(accessor, &header);
        accessor.Close();
        if (result == kStepNeedsData && m_Ring->GetSize() >= kMaxHeaderBytes)
            return kStepFailed;
        if (result == kStepNeedsData)
            m_HeaderRetrySize = std::min(m_Ring->GetSize() + m_Ring->GetSize() / 2, kMaxHeaderBytes);
        if (result != 0)
            return result;
        // Zero for an archive with its information at the end and no size: it cannot be
        // converted while it streams.
        m_PrefixBytes = GetArchivePrefixSize(header);
        if (m_PrefixBytes == 0)
            return kStepNeedsData;
    }
    if (m_Ring->GetSize() < std::max(m_PrefixBytes, m_HeaderRetrySize))
        return kStepNeedsData;

    if (!m_Input->Seek(0, kSeekBegin))
        return kStepFailed;
    ArchiveStorageReader* reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    const int result = reader->Initialize(MakeAdapterEntry(MemoryLabel::File, m_Input, false), 0);
    if (result != 0)
    {
        reader->Release();
        // A raw stream's asset list follows its prefix and can be any length; sizes that are
        // wrong ask for more as well. Parsed again only once the ring has grown by half, and a
        // last time when the download ends.
        if (result == kStepNeedsData)
            m_HeaderRetrySize = m_Ring->GetSize() + m_Ring->GetSize() / 2;
        return result;
    }
    m_Reader = reader;
    m_Consumed = m_Input->Position();
    m_Position = 0;
    m_Total = reader->GetAddressSpaceSize();
    m_HeaderReady = true;
    return kStepDone;
}

void ArchiveStorageConverter::Consume(uint64_t position)
{
    m_Consumed = std::max(m_Consumed, position);
    m_Ring->DiscardBefore(m_Consumed);
}

int ArchiveStorageConverter::CopyAvailable()
{
    // Straight from the ring's blocks into the output: no bounce through a buffer of our own.
    for (;;)
    {
        const uint64_t position = m_Position;
        const uint64_t total = m_Total;
        if (position >= total)
            return kStepDone;
        const uint8_t* bytes = nullptr;
        const uint64_t read = m_Ring->Borrow(position, std::min(total - position, kCopyPieceSize), &bytes);
        if (read == 0)
            return kStepNeedsData;
        uint64_t written = 0;
        if (!m_CopyOutput->Write(read, bytes, &written) || written != read)
            return kStepFailed;
        m_Position = position + read;
        Consume(position + read);
    }
}

int ArchiveStorageConverter::ReencodeAvailable()
{
    m_Buffer.resize_uninitialized(m_ChunkSize);
    for (;;)
    {
        const uint64_t position = m_Position;
        const uint64_t total = m_Total;
        if (position >= total)
            return kStepDone;
        uint64_t read = 0;
        if (!m_Reader->Read(position, std::min<uint64_t>(total - position, m_ChunkSize), m_Buffer.data(), &read))
            return kStepFailed;
        if (read == 0)
            return kStepNeedsData;
        if (!m_Writer->AddData(m_Buffer.data(), read))
            return kStepFailed;
        // A stream's asset list shows up in its decoded data: tell the listener at once, also
        // when this is the last step.
        if (!ReportDirectory())
            return kStepFailed;
        m_Position = position + read;
        // A block decoded whole that was not all there yet is read again from its start: keep
        // its stored bytes.
        Consume(std::min(m_Input->Position(), m_Reader->GetRereadPosition(position + read)));
    }
}

bool ArchiveStorageConverter::NeedsRecompression(int compressionId) const
{
    const auto isLz4 = [](int compression) { return compression == kCompressionLz4 || compression == kCompressionLz4Alt; };
    bool hasLz4Block = false;
    for (const ArchiveStorageBlock& block : m_Reader->GetBlocksInfo().blocks)
        hasLz4Block = hasLz4Block || isLz4(block.flags & kArchiveBlockCompressionMask);
    for (const ArchiveStorageBlock& block : m_Reader->GetBlocksInfo().blocks)
    {
        const int compression = block.flags & kArchiveBlockCompressionMask;
        const bool streamed = (block.flags & kArchiveBlockStreamed) != 0;
        if (streamed && compression != kCompressionNone)
            return true;
        // A raw block beside LZ4 blocks is one the LZ4 writer could not shrink: encoding it again
        // would store it raw again.
        const bool same = compression == compressionId ||
                          (compressionId == kCompressionLz4 &&
                           (isLz4(compression) || (compression == kCompressionNone && !streamed && hasLz4Block)));
        if (!same)
            return true;
    }
    return false;
}

bool ArchiveStorageConverter::OpenOutput(const core::string& path, int compressionId, uint32_t chunkSize)
{
    if (m_CopyOutput != nullptr || m_Writer != nullptr || m_Reader == nullptr)
        return false;

    if (NeedsRecompression(compressionId))
    {
        // Chunks of no bytes would never move the conversion on.
        if (chunkSize == 0)
            return false;
        m_ChunkSize = chunkSize;
        m_Writer = TAVIX_NEW(ArchiveStorageWriter, MemoryLabel::File);
        const bool streamed = compressionId == kCompressionNone;
        if (!m_Writer->Open(path, false) || !m_Writer->BeginBlock(streamed, compressionId, kReencodeLevel, streamed ? 0xFFFFFFFFu : chunkSize))
        {
            TAVIX_DELETE(m_Writer, MemoryLabel::File);
            m_Writer = nullptr;
            return false;
        }
        if (m_Threaded)
        {
            // Room for a few of the largest blocks and two output chunks, so the download waits
            // only when the conversion falls behind. Sizes are 32-bit: no overflow in 64 bits.
            const uint64_t largest = std::max<uint64_t>(3ull * m_Reader->GetMaxBlockSizeEstimate(), chunkSize);
            m_Ring->SetUnbounded(false);
            m_Ring->RaiseMaxBlocks(2 * largest / RingBufferMemoryFileData::kBlockSize + 2);
        }
        return true;
    }

    m_CopyOutput = TAVIX_NEW(FileAccessor, MemoryLabel::File);
    if (!m_CopyOutput->OpenPath(path.c_str(), kFileOpenModeWrite, 0))
    {
        TAVIX_DELETE(m_CopyOutput, MemoryLabel::File);
        m_CopyOutput = nullptr;
        ErrorString(Format("Unable to open archive file for writing: '%s'", path.c_str()));
        return false;
    }
    // An archive that does not state its size ends after its last block.
    const ArchiveStorageHeader& header = m_Reader->GetHeader();
    uint64_t stored = 0;
    for (const ArchiveStorageBlock& block : m_Reader->GetBlocksInfo().blocks)
        stored += block.compressedSize;
    m_Total = header.totalSize != 0 ? header.totalSize : SaturatingAdd(GetDataOffset(header), stored);
    m_BatchWakes = true;
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* crcOut)
{
    m_Ring->FinishWriting();
    m_Ring->SetWaitsEnabled(false);
    StopThread();

    // Everything has arrived: the header gets its last parse whatever the ring has grown by.
    m_HeaderRetrySize = 0;
    if (Step() != kStepDone)
        return false;

    if (m_CopyOutput != nullptr)
    {
        const bool closed = m_CopyOutput->Close();
        TAVIX_DELETE(m_CopyOutput, MemoryLabel::File);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        if (crcOut != nullptr)
            *crcOut = 0;
        return true;
    }
    if (m_Writer == nullptr)
        return true;
    if (!m_Reader->HasDirectory())
        return false;
    // A refused node does not stop the others. A stream's asset list is not checked against its
    // data when it is read: nodes that lie past the data are left out.
    const uint64_t total = m_Total;
    for (const ArchiveNode& node : m_Reader->GetNodes())
    {
        if (node.offset > total || node.size > total - node.offset)
        {
            ErrorString(Format("Node '%s' lies outside the converted archive data", node.path.c_str()));
            continue;
        }
        m_Writer->AddNode(node.path, node.flags, node.offset, node.size);
    }
    return m_Writer->Finalize(crcOut);
}

const ArchiveNodeList* ArchiveStorageConverter::GetNodes() const
{
    return m_Reader != nullptr && m_Reader->HasDirectory() ? &m_Reader->GetNodes() : nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderReady ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveStorageConverter::GetMaxOutputSize() const
{
    if (!m_HeaderReady)
        return 0;
    uint64_t size = SaturatingAdd(m_Total, GetArchiveHeaderSize(m_Reader->GetHeader()));
    size = SaturatingAdd(size, GetDirectorySize(m_Reader->GetNodes()));
    size = SaturatingAdd(size, SaturatingAdd(kArchiveBlockRecordSize * m_Reader->GetBlocksInfo().blocks.size(), 20));
    return size;
}

float ArchiveStorageConverter::GetProgress() const
{
    const uint64_t total = m_Total;
    if (!m_HeaderReady || total == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(m_Position.load()) / static_cast<double>(total));
}

void ArchiveStorageConverter::SetThreadPriority(int priority)
{
    m_Thread.SetPriority(priority);
}
