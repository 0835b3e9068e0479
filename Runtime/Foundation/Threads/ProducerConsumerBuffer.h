#pragma once

#include <atomic>
#include <cstdint>

class Semaphore;

// A single-writer single-reader byte stream. Values are written and read in place: each side
// reserves an item (ReserveWrite / ReserveRead, or its own offsets checked against the limit with
// MakeWriteRoom / MakeReadRoom) and both sides reserve the same items in the same order, so they
// land on the same offsets.
// - Ring mode: one writer thread and one reader thread share a fixed buffer. An item never
//   straddles the end: it moves to offset 0 and the tail is skipped. A side that must wait spins
//   first and then sleeps on its semaphore; publishing wakes the other side.
// - Read-only mode: a view of the caller's bytes, all readable; never written.
// - Growable mode: filled first, read afterwards, never both at once; the buffer grows as needed.
// Positions count bytes since creation (modulo 2^32), the skipped tails included. A side only ever
// waits for what the other side has published, so each side publishes before it may need the
// other's progress.
class alignas(64) ProducerConsumerBuffer
{
public:
    enum Mode : int32_t
    {
        kModeRing = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    static constexpr int32_t kDefaultGrowthStep = 8192;
    static constexpr int32_t kDefaultSpinCount = 10000;
    static constexpr uint32_t kStreamingMarker = 1234;

    // Called with sleeping 1 right before the side sleeps, and with 0, the new and the previous
    // total wait (seconds) once it woke.
    using WaitCallback = void (*)(int sleeping, double newTotal, double previousTotal);
    // Asked while the reader spins: true restarts the spin count, false yields the processor.
    using SpinCallback = bool (*)();

    ProducerConsumerBuffer();
    ProducerConsumerBuffer(int32_t mode, uint32_t size);
    ~ProducerConsumerBuffer();
    ProducerConsumerBuffer(const ProducerConsumerBuffer&) = delete;
    ProducerConsumerBuffer& operator=(const ProducerConsumerBuffer&) = delete;

    // Ring or growable mode with a buffer of its own (label Utility); releases what it held.
    bool Create(int32_t mode, uint32_t size);
    // Read-only view of data, which is not copied and must outlive the view.
    void AttachForReading(const void* data, uint32_t size);
    // Frees what the buffer owns and returns to the default state (an empty read-only view).
    void Release();
    // Back to position 0 on both sides; the buffer stays. Neither side may be inside a call.
    void ResetPositions();

    // Writer side. ReserveWrite answers where to write size bytes (start rounded up to the
    // alignment when above 4), waiting for room in a ring; null (logged) when it never fits.
    // The common case (the item fits below the limit) is inline: the threaded device reserves a few
    // items per command.
    void* ReserveWrite(uint32_t size, uint32_t alignment)
    {
        const uint32_t start = InlineItemStart(m_Writer.offset, alignment);
        const uint32_t end = start + size;
        if (end <= m_Writer.limit && end >= start)
        {
            m_Writer.offset = end;
            return m_Data + start;
        }
        return ReserveWriteSlow(size, alignment);
    }
    // Makes [start, end) writable when end passes the writer limit: grows, or moves the item to
    // offset 0 and waits for the reader. The caller then sets the writer offset to end
    // (ReserveWrite does both).
    bool MakeWriteRoom(uint32_t& start, uint32_t& end);
    void SetWriterOffset(uint32_t offset) { m_Writer.offset = offset; }
    void PublishWrites();
    // Size word, then the data in chunks, each followed by the marker and published, so data larger
    // than the ring passes through it while the reader consumes it.
    bool WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    void WakeReader();

    // Reader side, mirroring the writer.
    const void* ReserveRead(uint32_t size, uint32_t alignment)
    {
        const uint32_t start = InlineItemStart(m_Reader.offset, alignment);
        const uint32_t end = start + size;
        if (end <= m_Reader.limit && end >= start)
        {
            m_Reader.offset = end;
            return m_Data + start;
        }
        return ReserveReadSlow(size, alignment);
    }
    bool MakeReadRoom(uint32_t& start, uint32_t& end);
    void SetReaderOffset(uint32_t offset) { m_Reader.offset = offset; }
    void PublishReads();
    // destination may be null to drop the data and keep the stream in step.
    bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    void WakeWriter();

    // Bytes written in growable mode, else the buffer size.
    uint32_t GetSize() const;
    // Blocks larger than this are streamed.
    uint32_t GetChunkSize() const { return m_Size / 2; }
    // Bytes of the buffer (in growable mode the allocation, which runs ahead of GetSize).
    uint32_t GetCapacity() const { return m_Size; }
    uint8_t* GetData() const { return m_Data; }
    int32_t GetMode() const { return m_Mode; }
    uint32_t GetWriterOffset() const { return m_Writer.offset; }
    // How far each side may go in its lap without waiting (items ending at or below it are ready).
    uint32_t GetWriterLimit() const { return m_Writer.limit; }
    uint32_t GetReaderLimit() const { return m_Reader.limit; }
    uint32_t GetWriterBase() const { return m_Writer.base; }
    uint32_t GetReaderOffset() const { return m_Reader.offset; }
    uint32_t GetReaderBase() const { return m_Reader.base; }

    // Wait totals belong to their side's thread.
    double GetWriterWaitTime() const { return m_WriterWaitTime; }
    void SetWriterWaitTime(double seconds) { m_WriterWaitTime = seconds; }
    double GetReaderWaitTime() const { return m_ReaderWaitTime; }
    void SetReaderWaitTime(double seconds) { m_ReaderWaitTime = seconds; }

    void SetSpinCount(int32_t count) { m_SpinCount = count; }
    void SetGrowthStep(int32_t bytes) { m_GrowthStep = bytes; }
    void SetWaitCallbacks(WaitCallback reader, WaitCallback writer)
    {
        m_ReaderWaitCallback = reader;
        m_WriterWaitCallback = writer;
    }
    void SetReaderSpinCallback(SpinCallback callback) { m_ReaderSpinCallback = callback; }

    // How far into the current lap each side may go, given the other side's published position.
    // Positions compare modulo 2^32, so streams longer than 4 GiB keep working.
    static uint32_t ComputeWriteLimit(uint32_t size, uint32_t publishedRead, uint32_t writerBase);
    static uint32_t ComputeReadLimit(uint32_t size, uint32_t publishedWrite, uint32_t readerBase);

private:
    struct SideState
    {
        uint32_t offset;
        uint32_t limit;
        uint32_t base;
    };

    static uint32_t InlineItemStart(uint32_t offset, uint32_t alignment)
    {
        return alignment > 4 ? (offset + alignment - 1) / alignment * alignment : offset;
    }
    void* ReserveWriteSlow(uint32_t size, uint32_t alignment);
    const void* ReserveReadSlow(uint32_t size, uint32_t alignment);
    void SetDefaultState();
    bool IsValidItem(uint32_t start, uint32_t end) const;
    void WrapToStart(SideState& side, uint32_t& start, uint32_t& end) const;
    void WaitForRingRoom(uint32_t end);
    void WaitForRingData(uint32_t end);
    static void Sleep(Semaphore& semaphore, WaitCallback callback, double& total);
    static void Wake(std::atomic<int32_t>& sleeping, Semaphore* semaphore);

    // Shared, set up before the two sides start.
    int32_t m_Mode;
    uint8_t* m_Data;
    uint32_t m_Size;
    int32_t m_GrowthStep;
    int32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    std::atomic<int32_t> m_WriterSleeping;
    std::atomic<int32_t> m_ReaderSleeping;
    WaitCallback m_ReaderWaitCallback;
    WaitCallback m_WriterWaitCallback;
    SpinCallback m_ReaderSpinCallback;

    // Each on its own cache line so the two threads do not contend.
    alignas(64) std::atomic<uint32_t> m_PublishedReadPosition;
    alignas(64) std::atomic<uint32_t> m_PublishedWritePosition;
    alignas(64) SideState m_Reader;
    double m_ReaderWaitTime;
    alignas(64) SideState m_Writer;
    double m_WriterWaitTime;
};
