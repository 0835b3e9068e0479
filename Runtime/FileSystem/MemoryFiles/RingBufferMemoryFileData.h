#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/FileSystem/MemoryFiles/MemoryFileData.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

// The owner of bytes a ring reads in place instead of copying them. While the ring holds a
// reference the bytes stay valid and do not move; the owner keeps on appending after them.
class IRingLender
{
public:
    virtual void RetainLent() = 0;
    virtual void ReleaseLent() = 0;

protected:
    ~IRingLender() = default;
};

// A bounded queue of blocks between exactly one writer thread and one reader thread. The writer
// appends (positions are ignored), copying into blocks of its own or lending bytes it keeps in
// place; the reader reads at increasing positions and hands consumed bytes back with
// DiscardBefore. Reads wait until the bytes arrive and block acquisition waits for a free block
// while the buffer is bounded (lent bytes take no block), unless waits are disabled. Bytes of a
// partly filled block become readable when it fills, when lent bytes follow them or at
// FinishWriting; the reader is woken once per write (and before the writer waits for a free
// block), not once per block.
class RingBufferMemoryFileData final : public MemoryFileData
{
public:
    static constexpr uint64_t kBlockSize = 32768;
    static constexpr uint64_t kDefaultMaxBlocks = 4;

    explicit RingBufferMemoryFileData(MemoryLabel label);
    ~RingBufferMemoryFileData() override;

    // Not offered: false and nothing.
    bool Lock(void** contents) override;
    void Unlock(void*) override {}
    // Blocks until size bytes have arrived unless waits are disabled; 0 below the discarded front.
    uint64_t Read(uint64_t position, uint64_t size, void* destination) override;
    // The reader's view of the bytes at position without copying them: up to size readable bytes
    // of one block or lent stretch, valid until the reader discards past them. Never waits: 0
    // (and null) when nothing at position is readable yet or it lies below the discarded front.
    uint64_t Borrow(uint64_t position, uint64_t size, const uint8_t** bytes);
    // Short only when no block could be acquired (waits disabled); 0 after FinishWriting.
    uint64_t Write(uint64_t position, uint64_t size, const void* source) override;
    // Appends the bytes at source without copying them: readable at once, held (with one
    // reference on the lender per stretch of adjoining bytes) until the reader discards past
    // them or the ring goes. size, or 0 after FinishWriting.
    uint64_t WriteLent(const void* source, uint64_t size, IRingLender* lender);
    void SetSize(uint64_t) override {}
    // Discarded plus queued bytes.
    uint64_t GetSize() override;
    MemoryFileData* Clone() override { return nullptr; }

    void SetUnbounded(bool unbounded);
    // Never lowers the bound.
    void RaiseMaxBlocks(uint64_t count);
    // false wakes every waiter and makes later waits return at once with what they have.
    void SetWaitsEnabled(bool enabled);
    // Gives back the blocks and lent stretches that end at or before position.
    void DiscardBefore(uint64_t position);
    // Makes the partly filled block readable and refuses further writes.
    void FinishWriting();

    uint64_t GetMaxBlocks();
    uint64_t GetBlocksAllocated();

private:
    // Readable bytes in order: a block of the ring's own (block set) or bytes a lender keeps.
    struct Stretch
    {
        const uint8_t* bytes;
        uint64_t size;
        uint8_t* block;
        IRingLender* lender;
    };

    // Wakes a waiting reader first when it would have to wait itself with blocks committed.
    uint8_t* AcquireBlock(bool* wakePending);
    // Makes the block being filled readable (writer thread).
    void CommitWriteBlock();
    // The readable bytes at position (under the readable mutex).
    const uint8_t* FindReadable(uint64_t position, uint64_t* available, bool* discarded);
    void WakeReader();

    uint64_t m_BlocksAllocated = 0;
    uint64_t m_MaxBlocks = kDefaultMaxBlocks;
    uint64_t m_WriteFill = 0;
    uint8_t* m_WriteBlock = nullptr;
    uint64_t m_Discarded = 0;
    uint64_t m_Committed = 0;
    dynamic_array<Stretch> m_Readable;
    Mutex m_ReadableMutex;
    dynamic_array<uint8_t*> m_FreeBlocks;
    Mutex m_FreeMutex;
    std::atomic<bool> m_Unbounded{true};
    std::atomic<bool> m_WriteFinished{false};
    std::atomic<bool> m_WriterShutdown{false};
    std::atomic<bool> m_WriterWaitDisabled{false};
    Semaphore m_BlockFreed;
    std::atomic<bool> m_ReaderShutdown{false};
    std::atomic<bool> m_ReaderWaitDisabled{false};
    Semaphore m_DataReady;
};
