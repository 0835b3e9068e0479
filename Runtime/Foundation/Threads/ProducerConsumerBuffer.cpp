/*
 * Moves items between one writer and one reader through a shared byte block: setup, the paths
 * taken when an item does not fit below a side's limit, and the waiting in ring mode. Such an item
 * is checked first; then the block grows, or the item wraps to the start if needed and its side
 * spins and finally sleeps until the other side's published position allows it. Each side keeps
 * its own offset, limit and base, and learns of the other's progress through the published
 * positions. PublishWrites makes bytes visible to the reader, PublishReads gives them back to the
 * writer.
 */
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sched.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

namespace
{
constexpr uint32_t kWordSize = 4;

// Divides, so the alignment need not be a power of two but must not be 0. RoundUp(5, 4) gives 8 /
// 4 * 4 = 8.
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Items start at the offset, rounded up only for alignments above the 4-byte word.
uint32_t ItemStart(uint32_t offset, uint32_t alignment)
{
    return alignment > kWordSize ? RoundUp(offset, alignment) : offset;
}

double MonotonicSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Takes a signed 64-bit value so that a negative distance, or one beyond size, arrives intact and
// is clamped instead of wrapping.
uint32_t ClampToRange(int64_t value, uint32_t size)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, size));
}
}

ProducerConsumerBuffer::ProducerConsumerBuffer()
{
    SetDefaultState();
}

ProducerConsumerBuffer::ProducerConsumerBuffer(int32_t mode, uint32_t size)
{
    // Create starts with Release, which reads the mode, the data and the semaphore pointers, so
    // these need defined values first.
    SetDefaultState();
    Create(mode, size);
}

ProducerConsumerBuffer::~ProducerConsumerBuffer()
{
    Release();
}

// Resets the tuning values, callbacks and wait totals along with the buffer. Create,
// AttachForReading and Release all pass through here, so spin count, growth step and callbacks
// have to be set after those calls.
void ProducerConsumerBuffer::SetDefaultState()
{
    m_Mode = kModeReadOnly;
    m_Data = nullptr;
    m_Size = 0;
    m_GrowthStep = kDefaultGrowthStep;
    m_SpinCount = kDefaultSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_WriterSleeping.store(0);
    m_ReaderSleeping.store(0);
    m_ReaderWaitCallback = nullptr;
    m_WriterWaitCallback = nullptr;
    m_ReaderSpinCallback = nullptr;
    m_ReaderWaitTime = 0.0;
    m_WriterWaitTime = 0.0;
    m_PublishedReadPosition.store(0);
    m_PublishedWritePosition.store(0);
    m_Reader = SideState{0, 0, 0};
    m_Writer = SideState{0, 0, 0};
}

bool ProducerConsumerBuffer::Create(int32_t mode, uint32_t size)
{
    Release();
    // A read-only view owns nothing (Release would never free it): it comes from AttachForReading.
    if (mode != kModeRing && mode != kModeGrowable)
    {
        ErrorString(Format("ProducerConsumerBuffer::Create: mode %d cannot own a buffer", mode));
        return false;
    }
    // Size 0 allocates nothing; a growable buffer then gets its memory from the first reservation
    // that needs room.
    if (size != 0)
    {
        m_Data = static_cast<uint8_t*>(MemAlloc(size, 64, MemoryLabel::Utility, kAllocateOptionNone, "", __LINE__));
        if (m_Data == nullptr)
            return false;
    }
    // Set only once the allocation succeeded, so a failed Create leaves the empty read-only state
    // behind.
    m_Mode = mode;
    m_Size = size;
    // Nothing is written yet, so the writer may fill the whole first lap without looking at the
    // reader's position.
    m_Writer.limit = size;
    if (mode == kModeRing)
    {
        m_WriterSemaphore = TAVIX_NEW(Semaphore, MemoryLabel::Utility);
        m_ReaderSemaphore = TAVIX_NEW(Semaphore, MemoryLabel::Utility);
    }
    return true;
}

void ProducerConsumerBuffer::AttachForReading(const void* data, uint32_t size)
{
    Release();
    if (data == nullptr && size != 0)
    {
        ErrorString(Format("ProducerConsumerBuffer::AttachForReading: no data for %u bytes", size));
        return;
    }
    m_Mode = kModeReadOnly;
    // Never written through: the writer limit stays 0 and writes are refused.
    m_Data = static_cast<uint8_t*>(const_cast<void*>(data));
    m_Size = size;
    m_Reader.limit = size;
    // MakeReadRoom recomputes the reader limit from this position, so it has to agree with the
    // limit set above.
    m_PublishedWritePosition.store(size);
}

// Destroys the semaphores too, so neither side may be waiting or publishing during the call.
void ProducerConsumerBuffer::Release()
{
    if (m_Mode != kModeReadOnly)
        MemFree(m_Data, MemoryLabel::Utility);
    TAVIX_DELETE(m_WriterSemaphore, MemoryLabel::Utility);
    TAVIX_DELETE(m_ReaderSemaphore, MemoryLabel::Utility);
    SetDefaultState();
}

void ProducerConsumerBuffer::ResetPositions()
{
    // A reader limit of 0 sends the next non-empty read through MakeReadRoom, which derives a new
    // limit from the published write position.
    m_Reader = SideState{0, 0, 0};
    m_Writer = SideState{0, m_Size, 0};
    // Stale published positions would let the reader run ahead into old bytes; a read-only view
    // keeps everything readable.
    m_PublishedReadPosition.store(0);
    m_PublishedWritePosition.store(m_Mode == kModeReadOnly ? m_Size : 0);
}

uint32_t ProducerConsumerBuffer::GetSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.offset : m_Size;
}

// With size 100, a writer on its second lap (base 100) and a reader that released 30 bytes,
// readAhead is -70 and the limit 30: bytes 0-29 may be overwritten. The signed difference stays
// right when the positions wrap around 2^32.
uint32_t ProducerConsumerBuffer::ComputeWriteLimit(uint32_t size, uint32_t publishedRead, uint32_t writerBase)
{
    // The writer may run one lap ahead of what the reader released.
    const int32_t readAhead = static_cast<int32_t>(publishedRead - writerBase);
    return ClampToRange(static_cast<int64_t>(size) + readAhead, size);
}

// With size 100 and 130 bytes published, a reader at base 0 gets 100, the rest of its lap, and a
// reader at base 100 gets 30.
uint32_t ProducerConsumerBuffer::ComputeReadLimit(uint32_t size, uint32_t publishedWrite, uint32_t readerBase)
{
    return ClampToRange(static_cast<int32_t>(publishedWrite - readerBase), size);
}

bool ProducerConsumerBuffer::IsValidItem(uint32_t start, uint32_t end) const
{
    // An end below the start is a size that overflowed; in a ring, larger items would wait forever
    // for room that cannot exist.
    const bool fits = m_Mode == kModeRing ? end - start <= m_Size : true;
    // Start 4294967290 plus 10 bytes wraps to end 4, which the first comparison catches.
    if (end >= start && fits)
        return true;
    ErrorString(Format("ProducerConsumerBuffer: an item of bytes %u-%u does not fit a buffer of %u bytes", start, end,
                       m_Size));
    return false;
}

// Moves an item that would cross the end to offset 0 of the next lap. With size 100, an item at
// 90-110 becomes 0-20 and base grows by 100, so the 10 skipped bytes count as passed. Both sides
// apply the same rule to the same items and so skip the same tails. An item ending exactly at
// m_Size stays where it is.
void ProducerConsumerBuffer::WrapToStart(SideState& side, uint32_t& start, uint32_t& end) const
{
    if (end <= m_Size)
        return;
    end -= start;
    start = 0;
    side.offset = 0;
    side.base += m_Size;
}

// --- Writer ---------------------------------------------------------------------------------

void* ProducerConsumerBuffer::ReserveWriteSlow(uint32_t size, uint32_t alignment)
{
    uint32_t start = ItemStart(m_Writer.offset, alignment);
    uint32_t end = start + size;
    if ((end > m_Writer.limit || end < start) && !MakeWriteRoom(start, end))
        return nullptr;
    m_Writer.offset = end;
    // The address is formed last because MakeWriteRoom may have replaced m_Data or moved start to
    // 0.
    return m_Data + start;
}

bool ProducerConsumerBuffer::MakeWriteRoom(uint32_t& start, uint32_t& end)
{
    if (!IsValidItem(start, end))
        return false;
    if (m_Mode == kModeGrowable)
    {
        // The item may start past the old end (alignment), so grow to cover it whole.
        const uint32_t grown = m_Size + std::max(end - start, static_cast<uint32_t>(m_GrowthStep));
        // With size 100, a growth step of 8 and a 16-byte item aligned from offset 98 to 128,
        // grown is 116 but the item ends at 144, so 144 wins.
        const uint32_t newSize = std::max(grown, end);
        if (newSize < m_Size)
        {
            ErrorString("ProducerConsumerBuffer: growable buffer exceeds 4 GiB");
            return false;
        }
        void* data = MemRealloc(m_Data, newSize, 16, MemoryLabel::Utility, kAllocateOptionNone, "", __LINE__);
        if (data == nullptr)
            return false;
        // The block may have moved: pointers from earlier reservations must not be used after a
        // growth.
        m_Data = static_cast<uint8_t*>(data);
        m_Size = newSize;
        m_Writer.limit = newSize;
        return true;
    }
    if (m_Mode != kModeRing)
    {
        ErrorString("ProducerConsumerBuffer: cannot write to a read-only buffer");
        return false;
    }
    WrapToStart(m_Writer, start, end);
    WaitForRingRoom(end);
    return true;
}

// Returns once the item ending at end fits in the current lap. Expects start, end and the writer
// base to be past WrapToStart already, since the limit is computed against that base.
void ProducerConsumerBuffer::WaitForRingRoom(uint32_t end)
{
    uint32_t seenRead = m_PublishedReadPosition.load();
    uint32_t limit = ComputeWriteLimit(m_Size, seenRead, m_Writer.base);
    while (end > limit)
    {
        // A spin count of 0 skips this loop and goes straight to sleep.
        for (int32_t spin = 0; spin < m_SpinCount && end > limit; ++spin)
        {
            CpuRelax();
            seenRead = m_PublishedReadPosition.load();
            limit = ComputeWriteLimit(m_Size, seenRead, m_Writer.base);
        }
        if (end <= limit)
            break;

        // Announce first, then look again: either we see the reader's progress or the reader sees
        // the flag and wakes us. Waking the reader keeps both sides from sleeping at once.
        m_WriterSleeping.fetch_add(1);
        // Signals the writer's own semaphore if the flag is still up, so the wait below returns at
        // once and the new position is examined.
        if (m_PublishedReadPosition.load() != seenRead)
            WakeWriter();
        WakeReader();
        Sleep(*m_WriterSemaphore, m_WriterWaitCallback, m_WriterWaitTime);

        // One wake-up may bring too little room, so the limit is computed afresh and the outer
        // loop decides again.
        seenRead = m_PublishedReadPosition.load();
        limit = ComputeWriteLimit(m_Size, seenRead, m_Writer.base);
    }
    // Cached so that later reservations below it need not touch the shared position.
    m_Writer.limit = limit;
}

// Stores the position before WakeReader looks at the sleeping flag. The reader raises its flag
// before it rereads the position, so at least one of the two notices the other; the opposite order
// here could lose a wake-up.
void ProducerConsumerBuffer::PublishWrites()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_PublishedWritePosition.store(m_Writer.base + m_Writer.offset);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeReader();
}

void ProducerConsumerBuffer::WakeReader()
{
    Wake(m_ReaderSleeping, m_ReaderSemaphore);
}

// A false result can come after earlier chunks were already published, so the stream may hold only
// part of the data.
bool ProducerConsumerBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0)
    {
        ErrorString("ProducerConsumerBuffer: streaming needs a chunk size above 0");
        return false;
    }
    alignment = std::max(alignment, 1u);
    // Chunks are padded to at least a word because 4-byte items are not aligned themselves and
    // rely on the offset staying a multiple of 4. A 5-byte chunk with alignment 1 takes 8 bytes, a
    // 20-byte chunk with alignment 16 takes 32.
    const uint32_t padding = std::max(alignment, kWordSize);

    void* sizeWord = ReserveWrite(kWordSize, kWordSize);
    if (sizeWord == nullptr)
        return false;
    std::memcpy(sizeWord, &size, kWordSize);

    const uint8_t* source = static_cast<const uint8_t*>(data);
    for (uint32_t left = size; left > 0;)
    {
        const uint32_t chunk = std::min(chunkSize, left);
        void* target = ReserveWrite(RoundUp(chunk, padding), alignment);
        if (target == nullptr)
            return false;
        std::memcpy(target, source, chunk);
        void* marker = ReserveWrite(kWordSize, kWordSize);
        if (marker == nullptr)
            return false;
        std::memcpy(marker, &kStreamingMarker, kWordSize);
        PublishWrites();
        source += chunk;
        left -= chunk;
    }
    // Needed for size 0, where the loop never runs and the size word would stay unpublished.
    PublishWrites();
    return true;
}

// --- Reader ---------------------------------------------------------------------------------

const void* ProducerConsumerBuffer::ReserveReadSlow(uint32_t size, uint32_t alignment)
{
    uint32_t start = ItemStart(m_Reader.offset, alignment);
    uint32_t end = start + size;
    if ((end > m_Reader.limit || end < start) && !MakeReadRoom(start, end))
        return nullptr;
    m_Reader.offset = end;
    return m_Data + start;
}

// In a ring this publishes everything read so far, so the writer may overwrite items returned
// earlier. Copy or finish using a pointer from ReserveRead before reserving the next item.
bool ProducerConsumerBuffer::MakeReadRoom(uint32_t& start, uint32_t& end)
{
    if (!IsValidItem(start, end))
        return false;
    if (m_Mode != kModeRing)
    {
        // Nothing more will arrive: the data is complete before reading starts.
        m_Reader.limit = ComputeReadLimit(m_Size, m_PublishedWritePosition.load(), m_Reader.base);
        if (end <= m_Reader.limit)
            return true;
        ErrorString(Format("ProducerConsumerBuffer: read of bytes %u-%u passes the end of the data (%u bytes)", start,
                           end, m_Reader.limit));
        return false;
    }
    // The writer can only reuse what the reader gave back: a reader that waits with reads it has not
    // published would wait for a writer that waits for it.
    PublishReads();
    WrapToStart(m_Reader, start, end);
    WaitForRingData(end);
    return true;
}

// The reader's counterpart of WaitForRingRoom, with a callback that can prolong the spinning.
void ProducerConsumerBuffer::WaitForRingData(uint32_t end)
{
    uint32_t seenWrite = m_PublishedWritePosition.load();
    uint32_t limit = ComputeReadLimit(m_Size, seenWrite, m_Reader.base);
    while (end > limit)
    {
        for (int32_t spin = 0; spin < m_SpinCount && end > limit; ++spin)
        {
            // A true answer sets spin to -1, which the loop increment turns into 0, so the reader
            // does not sleep while the callback keeps answering true.
            if (m_ReaderSpinCallback == nullptr)
                CpuRelax();
            else if (m_ReaderSpinCallback())
                spin = -1;
            else
                sched_yield();
            seenWrite = m_PublishedWritePosition.load();
            limit = ComputeReadLimit(m_Size, seenWrite, m_Reader.base);
        }
        if (end <= limit)
            break;

        // Same order as on the writer side: raise the flag, then reread the position, so that a
        // publish in between is not missed.
        m_ReaderSleeping.fetch_add(1);
        if (m_PublishedWritePosition.load() != seenWrite)
            WakeReader();
        WakeWriter();
        Sleep(*m_ReaderSemaphore, m_ReaderWaitCallback, m_ReaderWaitTime);

        seenWrite = m_PublishedWritePosition.load();
        limit = ComputeReadLimit(m_Size, seenWrite, m_Reader.base);
    }
    m_Reader.limit = limit;
}

void ProducerConsumerBuffer::PublishReads()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
    m_PublishedReadPosition.store(m_Reader.base + m_Reader.offset);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    WakeWriter();
}

void ProducerConsumerBuffer::WakeWriter()
{
    Wake(m_WriterSleeping, m_WriterSemaphore);
}

// Size, alignment and chunkSize must equal the writer's, or the two sides compute different
// offsets from here on.
bool ProducerConsumerBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (chunkSize == 0)
    {
        ErrorString("ProducerConsumerBuffer: streaming needs a chunk size above 0");
        return false;
    }
    alignment = std::max(alignment, 1u);
    const uint32_t padding = std::max(alignment, kWordSize);

    // Steps over the size word without using its value; the size argument drives the loop.
    if (ReserveRead(kWordSize, kWordSize) == nullptr)
        return false;
    uint8_t* target = static_cast<uint8_t*>(destination);
    for (uint32_t left = size; left > 0;)
    {
        const uint32_t chunk = std::min(chunkSize, left);
        const void* source = ReserveRead(RoundUp(chunk, padding), alignment);
        if (source == nullptr)
            return false;
        if (target != nullptr)
        {
            std::memcpy(target, source, chunk);
            target += chunk;
        }
        if (ReserveRead(kWordSize, kWordSize) == nullptr)
            return false;
        // Comes after the copy because published bytes may be overwritten at once. Releasing each
        // chunk lets a writer that waits for room continue with the next.
        PublishReads();
        left -= chunk;
    }
    return true;
}

// --- Sleeping and waking ----------------------------------------------------------------------

void ProducerConsumerBuffer::Sleep(Semaphore& semaphore, WaitCallback callback, double& total)
{
    if (callback != nullptr)
        callback(1, total, total);
    // Only the semaphore wait is timed; spinning and the callbacks are left out of the total.
    const double begin = MonotonicSeconds();
    semaphore.Wait();
    const double previous = total;
    total += MonotonicSeconds() - begin;
    if (callback != nullptr)
        callback(0, total, previous);
}

void ProducerConsumerBuffer::Wake(std::atomic<int32_t>& sleeping, Semaphore* semaphore)
{
    // Exactly one waker wins the flag, so every announced sleep gets exactly one signal. The plain
    // load keeps the common case (nobody asleep) off the other side's cache line.
    int32_t expected = 1;
    // Outside ring mode the flags stay 0, so publishing there ends at this load.
    if (sleeping.load() == 1 && sleeping.compare_exchange_strong(expected, 0) && semaphore != nullptr)
        semaphore->Signal();
}
