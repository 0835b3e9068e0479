#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class FileAccessor;
class IRingLender;
class MemoryFile;
class RingBufferMemoryFileData;

// Told by the converter (on its thread when it has one) as the archive becomes known.
class IArchiveStorageConverterListener
{
public:
    virtual ~IArchiveStorageConverterListener() = default;
    // The header and block information are known; expected to call OpenOutput. False stops.
    virtual bool OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) = 0;
    // The node directory is known. False stops.
    virtual bool OnDirectoryReady(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) = 0;
};

// Turns an archive that arrives in pieces (a download) into an archive file while it arrives:
// the bytes go through a ring buffer; once the header and block information are in, a reader is
// built over them and the listener chooses the output, which is either a plain copy of the
// download or a re-encoding through the archive writer. The conversion runs in the thread that
// calls Write, or (threaded) on a thread of its own that sleeps until bytes or the end arrive.
// Write and Finish come from one thread; the owner destroys the converter whatever the outcome
// and removes an incomplete output.
class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // Appends downloaded bytes. Not threaded: converts what it can and answers 1 (more data
    // needed), 0 (all converted so far) or -1 (failed). Threaded: 0, or -1 once the conversion
    // thread stopped after a failure; blocks while the bounded ring is full. With a lender the
    // bytes are read where they are instead of copied (see IRingLender): they never wait for room.
    int Write(const void* data, uint64_t size, IRingLender* lender = nullptr);
    // Chooses the output (from OnHeaderReady): an unchanged copy when every block already has the
    // wanted compression, else a re-encoding into blocks of chunkSize (one raw streamed block for
    // compression 0), with the block information at the end.
    bool OpenOutput(const core::string& path, int compressionId, uint32_t chunkSize);
    // After the last Write: converts the rest and completes the output. False when the download
    // did not hold the whole archive or a step failed. *crcOut: 0 (the output has its information
    // at the end).
    bool Finish(uint32_t* crcOut);

    // The reader's nodes, or null while the reader or its directory is missing.
    const ArchiveNodeList* GetNodes() const;
    uint64_t GetArchiveSize() const;
    // Size of the archive written with uncompressed data and the same blocks; the listener checks
    // free space with it. 0 before the header is ready.
    uint64_t GetMaxOutputSize() const;
    float GetProgress() const;
    // The output is a re-encoding (else an unchanged copy, or none yet).
    bool IsReencoding() const { return m_Writer != nullptr; }
    void SetThreadPriority(int priority);

    // 1 more data is needed, 0 all available data converted, -1 failure or stop.
    enum StepResult
    {
        kStepFailed = -1,
        kStepDone = 0,
        kStepNeedsData = 1,
    };

private:
    static void* ThreadEntry(void* self);
    void ThreadBody();
    void StopThread();
    int Step();
    int RunStep();
    int TryReadHeader();
    // Tells the listener once the reader knows its directory; false when it refuses.
    bool ReportDirectory();
    int CopyAvailable();
    int ReencodeAvailable();
    bool NeedsRecompression(int compressionId) const;
    // Hands the ring back the bytes before what the next read can need.
    void Consume(uint64_t position);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Ring = nullptr;
    uint64_t m_Received = 0;
    uint64_t m_Consumed = 0;
    MemoryFile* m_Input = nullptr;
    ArchiveStorageReader* m_Reader = nullptr;
    uint64_t m_PrefixBytes = 0;
    uint64_t m_HeaderRetrySize = 0;
    std::atomic<uint64_t> m_Position{0};
    std::atomic<uint64_t> m_Total{0};
    std::atomic<bool> m_HeaderReady{false};
    bool m_DirectoryReported = false;
    FileAccessor* m_CopyOutput = nullptr;
    ArchiveStorageWriter* m_Writer = nullptr;
    dynamic_array<uint8_t> m_Buffer;
    uint32_t m_ChunkSize = 0;
    Thread m_Thread;
    const bool m_Threaded;
    bool m_ThreadStarted = false;
    std::atomic<bool> m_ThreadFinished{false};
    // A failed step leaves the writer or reader unusable: every later step fails at once.
    bool m_Failed = false;

    // The conversion thread sleeps here between steps: signalled by the stop and by every Write,
    // or once per so many bytes for an unchanged copy (its ring never fills, so the writer never
    // waits for the thread).
    Semaphore m_Wake;
    std::atomic<bool> m_BatchWakes{false};
    uint64_t m_ReceivedAtWake = 0;
    std::atomic<bool> m_StopRequested{false};
};
