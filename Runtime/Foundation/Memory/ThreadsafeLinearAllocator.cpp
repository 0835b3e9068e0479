/*
 * Serves allocations from many threads by bumping an atomic offset in a current block, and takes a
 * mutex to change which block is current. Space is not returned piece by piece: each block counts
 * its live allocations, and one whose count is zero can be reset and filled again. Each pointer
 * has a size and a packed tag in front of it; the tag tells Deallocate which block or overflow
 * piece to release and which frame counter to lower. Requests that the blocks cannot take go to
 * the TempOverflow label. EndOfFrame reads and then stores the frame index, so it must not run on
 * two threads at once.
 */
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/AllocatorAlignment.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Keeps the 32-bit used counters far from wrapping while racing threads overshoot a block's end.
constexpr int32_t kMaxBlockSize = 1 << 24;
// The distance from the raw piece to the caller's pointer must fit the tag's 23 bits.
constexpr int kMaxAlignment = 1 << 22;

// This is the size asked for at allocation, without header or padding. Copying avoids an unaligned
// read, since ptr may have any alignment the caller chose.
uint64_t ReadStoredSize(const void* ptr)
{
    uint64_t size;
    std::memcpy(&size, static_cast<const char*>(ptr) - ThreadsafeLinearAllocator::kHeaderSize, sizeof(size));
    return size;
}

// The size goes at the start of the header and the tag into the last 8 bytes before ptr, where
// GetTag looks for it.
void WriteHeader(char* ptr, uint64_t size, uint64_t tag)
{
    std::memcpy(ptr - ThreadsafeLinearAllocator::kHeaderSize, &size, sizeof(size));
    std::memcpy(ptr - sizeof(tag), &tag, sizeof(tag));
}

void WriteTag(void* ptr, uint64_t tag)
{
    std::memcpy(static_cast<char*>(ptr) - sizeof(tag), &tag, sizeof(tag));
}

bool HasLiveMagic(uint64_t tag)
{
    using T = ThreadsafeLinearAllocator;
    return ((tag >> T::kTagMagicShift) & T::kTagMagicMask) == T::kLiveMagic;
}

// The upper limit bounds the distance in the tag: alignment 4194304 gives at most 4194304 + 15
// bytes, which is below the 8388608 values that 23 bits can hold.
bool CheckAlignment(int alignment)
{
    if (IsValidAlignment(alignment) && alignment <= kMaxAlignment)
        return true;
    ErrorString(Format("ThreadsafeLinearAllocator: unsupported alignment %d", alignment));
    return false;
}
}

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name)
    : BaseAllocator(name)
    , m_BlockSize(std::clamp(blockSize, 0, kMaxBlockSize))
    , m_MaxBlocks(std::clamp(maxBlocks, 0, kMaxBlockCount))
{
    if (m_BlockSize != blockSize || m_MaxBlocks != maxBlocks)
        ErrorString(Format("ThreadsafeLinearAllocator %s: block size %d or block count %d out of range", name, blockSize, maxBlocks));
    if (m_BlockSize == 0)
        m_MaxBlocks = 0; // everything overflows

    // Asking for at least one element keeps the size above zero, because malloc(0) may return null
    // and would look like a failure here.
    m_Blocks = static_cast<Block*>(std::malloc(sizeof(Block) * static_cast<size_t>(std::max(m_MaxBlocks, 1))));
    if (m_Blocks == nullptr)
    {
        m_MaxBlocks = 0;
        return;
    }
    // The memory is raw, so every Block, with its atomics, must be constructed before use. The
    // destructor ends the same m_MaxBlocks objects by hand.
    for (int32_t i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}, {0}};

    // AcquireBlock expects the mutex to be held. With -1 it excludes no block, and as none exists
    // yet it makes the first one.
    Mutex::AutoLock lock(m_Mutex);
    AcquireBlock(-1);
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    Mutex::AutoLock lock(m_Mutex);
    const int32_t count = m_BlockCount.load();
    // Only the first count blocks ever received memory, while all m_MaxBlocks objects were
    // constructed; hence two loops with different bounds.
    for (int32_t i = 0; i < count; ++i)
        std::free(m_Blocks[i].memory);
    for (int32_t i = 0; i < m_MaxBlocks; ++i)
        m_Blocks[i].~Block();
    std::free(m_Blocks);
    m_Blocks = nullptr;
    m_BlockCount.store(0);
    m_CurrentBlock.store(-1);
}

// Caller holds m_Mutex. Prefers an emptied block over making a new one.
bool ThreadsafeLinearAllocator::AcquireBlock(int32_t current)
{
    const int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        // The current block is passed over because the caller has just found it full. A live count
        // of zero means that no allocation or claim in progress is counted on the block, so its
        // offset may go back to 0.
        if (i != current && m_Blocks[i].live.load() == 0)
        {
            // Reset before the index is published, so that threads which pick up the new current
            // block start from offset 0.
            m_Blocks[i].used.store(0);
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(std::malloc(static_cast<size_t>(m_BlockSize)));
    if (memory == nullptr)
        return false;
    Block& block = m_Blocks[count];
    block.memory = memory;
    block.used.store(0);
    block.live.store(0);
    m_BlockCount.store(count + 1); // published after the block is complete: Owns reads without the lock
    m_CurrentBlock.store(count);
    return true;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, int alignment)
{
    if (!CheckAlignment(alignment))
        return nullptr;
    // Rejects sizes for which the sum below would wrap to a small number.
    if (size > SIZE_MAX - static_cast<size_t>(alignment) - 15)
    {
        ErrorString(Format("ThreadsafeLinearAllocator: allocation of %zu bytes is too large", size));
        return nullptr;
    }
    // alignment + 15 covers 16 bytes of header and up to alignment - 1 bytes of padding, because
    // pieces are packed without rounding. Size 100 at alignment 16 needs 131 bytes. A piece at
    // offset 0 returns offset 16; the next one starts at 131, returns 160 and ends at 260, inside
    // its limit of 262.
    const size_t need = size + static_cast<size_t>(alignment) + 15;

    // 1-3: claim room in the current block; switch blocks under the mutex when it is full.
    char* raw = nullptr;
    int32_t blockIndex = -1;
    if (need < static_cast<size_t>(m_BlockSize))
    {
        const int32_t need32 = static_cast<int32_t>(need);
        for (;;)
        {
            // A negative index means that no block is current, and the request goes straight to
            // the overflow.
            const int32_t current = m_CurrentBlock.load();
            if (current < 0)
                break;
            Block& block = m_Blocks[current];
            // Counted before room is claimed, so that the block does not look empty to
            // AcquireBlock while the claim is under way.
            block.live.fetch_add(1);
            // A failed claim is not taken back. With block size 1000 and 900 used, a need of 200
            // moves the offset to 1100, and later claims on this block fail too until it is reset.
            const int32_t end = block.used.fetch_add(need32) + need32;
            if (end <= m_BlockSize)
            {
                raw = block.memory + (end - need32);
                blockIndex = current;
                break;
            }
            block.live.fetch_sub(1);

            Mutex::AutoLock lock(m_Mutex);
            // Also retry when every block was full: our own claim may have been the last one on
            // a block, and no free would then make it current again.
            const int32_t now = m_CurrentBlock.load();
            // Another thread has switched blocks while we waited for the mutex, so try its block
            // before acquiring another.
            if (now != current && now >= 0)
                continue;
            if (AcquireBlock(now))
                continue;
            int32_t expected = now;
            if (now < 0 || m_CurrentBlock.compare_exchange_strong(expected, -1))
                break;
        }
    }

    // 4: block size or more, or every block full.
    if (raw == nullptr)
    {
        // Raised before the memory exists and lowered after it is freed, so that Owns does not
        // skip its overflow test while such a piece is live.
        m_OverflowCount.fetch_add(1);
        raw = static_cast<char*>(MemAlloc(need, 16, MemoryLabel::TempOverflow, kAllocateOptionNone, "", __LINE__));
        if (raw == nullptr)
        {
            m_OverflowCount.fetch_sub(1);
            return nullptr;
        }
    }

    // 5: header and frame bookkeeping.
    char* ptr = raw + (AlignUp(reinterpret_cast<uintptr_t>(raw) + kHeaderSize, static_cast<size_t>(alignment)) - reinterpret_cast<uintptr_t>(raw));
    // MemFree needs the raw piece, but the caller only hands back ptr; the stored distance leads
    // from one to the other.
    const uint64_t distance = static_cast<uint64_t>(ptr - raw);
    const int32_t frame = m_FrameIndex.load();
    // An overflow piece has no block, so the overflow bit stands in place of an index.
    const uint64_t where = blockIndex >= 0 ? static_cast<uint64_t>(blockIndex) : kTagOverflowBit;
    const uint64_t tag = where | (distance << kTagDistanceShift) | (kLiveMagic << kTagMagicShift) |
                         (static_cast<uint64_t>(frame) << kTagFrameShift);
    WriteHeader(ptr, size, tag);
    // The frame is also in the tag, so a free in a later frame lowers the counter that was raised
    // here.
    m_FrameLive[frame].fetch_add(1);
    return ptr;
}

void ThreadsafeLinearAllocator::ReleaseBlockAllocation(int32_t blockIndex)
{
    Block& block = m_Blocks[blockIndex];
    // fetch_sub returns the old count, so 1 means that this call emptied the block. While some
    // block is current the free ends here without the mutex, and AcquireBlock can find the emptied
    // block later.
    if (block.live.fetch_sub(1) != 1 || m_CurrentBlock.load() >= 0)
        return;
    // Every block was full and this one just emptied: make it current again.
    Mutex::AutoLock lock(m_Mutex);
    // Both conditions are tested again, since another thread may have set a current block or
    // claimed room before the mutex was taken.
    if (m_CurrentBlock.load() < 0 && block.live.load() == 0)
    {
        block.used.store(0);
        m_CurrentBlock.store(blockIndex);
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    uint64_t tag = GetTag(ptr);
    const int32_t blockIndex = static_cast<int32_t>(tag & kTagBlockIndexMask);
    const bool overflow = (tag & kTagOverflowBit) != 0;
    // The magic must be tested before the other fields mean anything, and the index before it is
    // used on m_Blocks.
    if (!HasLiveMagic(tag) || (!overflow && blockIndex >= m_BlockCount.load()))
    {
        LogMessage(Format("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!").c_str(), 0, TAVIX_LOG_FILE,
                   __LINE__, kLogModeError, 0, 0, 0);
        return;
    }

    // The tag is marked as freed before the block is released, because afterwards another thread
    // may reuse the memory. Only the magic changes, so frame and distance can still be read from
    // the local copy.
    tag = (tag & ~(kTagMagicMask << kTagMagicShift)) | (kFreedMagic << kTagMagicShift);
    WriteTag(ptr, tag);
    // The mask equals the modulo in EndOfFrame only while kFrameCount is a power of two.
    m_FrameLive[(tag >> kTagFrameShift) & (kFrameCount - 1)].fetch_sub(1);

    if (overflow)
    {
        const uint64_t distance = (tag >> kTagDistanceShift) & kTagDistanceMask;
        MemFree(static_cast<char*>(ptr) - distance, MemoryLabel::TempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }
    ReleaseBlockAllocation(blockIndex);
}

// Returns true for null and also for a pointer that Deallocate has rejected with a message.
bool ThreadsafeLinearAllocator::DeallocateIfOwned(void* ptr)
{
    Deallocate(ptr);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, int alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!CheckAlignment(alignment))
        return nullptr;
    // Copying out of a freed or foreign block would read garbage of unknown size.
    if (!HasLiveMagic(GetTag(ptr)))
    {
        LogMessage(Format("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!").c_str(), 0, TAVIX_LOG_FILE,
                   __LINE__, kLogModeError, 0, 0, 0);
        return nullptr;
    }
    const uint64_t stored = ReadStoredSize(ptr);
    // The stored size is left alone: a block of 100 bytes cut to 40 still reports 100, and can go
    // back to 90 without moving.
    if (stored >= size && IsAligned(ptr, static_cast<size_t>(alignment)))
        return ptr;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    // Reached with a smaller size too, when only the alignment did not fit, hence the minimum. The
    // old block is freed after the copy, so a failed allocation leaves it usable.
    std::memcpy(moved, ptr, static_cast<size_t>(std::min<uint64_t>(stored, size)));
    Deallocate(ptr);
    return moved;
}

// Works without the mutex, because a block's memory pointer is set before the count includes it
// and then stays the same until destruction. Any address inside a block matches, whether or not
// its allocation is still live.
bool ThreadsafeLinearAllocator::InBlocks(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    const int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        const char* begin = m_Blocks[i].memory;
        if (std::less_equal<const char*>()(begin, p) && std::less<const char*>()(p, begin + m_BlockSize))
            return true;
    }
    return false;
}

bool ThreadsafeLinearAllocator::Owns(const void* ptr) const
{
    if (InBlocks(ptr))
        return true;
    // Without overflow pieces the answer is known here, and the tag in front of ptr need not be
    // read.
    if (m_OverflowCount.load() <= 0)
        return false;
    const BaseAllocator* overflow = GetMemoryManager().GetAllocator(MemoryLabel::TempOverflow);
    if (overflow == nullptr || ptr == nullptr)
        return false;
    // Our overflow pointers lie inside the raw piece, and the overflow allocator knows the raw piece.
    // Every engine pointer has a header in front of it, so the tag can be read.
    const uint64_t tag = GetTag(ptr);
    if (HasLiveMagic(tag) && (tag & kTagOverflowBit) != 0)
        return overflow->Owns(static_cast<const char*>(ptr) - ((tag >> kTagDistanceShift) & kTagDistanceMask));
    return overflow->Owns(ptr);
}

size_t ThreadsafeLinearAllocator::GetAllocationSize(const void* ptr) const
{
    return ptr != nullptr ? static_cast<size_t>(ReadStoredSize(ptr)) : 0;
}

// Counts how far each block is filled, headers, padding and freed pieces included, and not the
// live bytes. The minimum cuts off failed claims: an offset of 1100 in a block of 1000 counts as
// 1000. Blocks without live allocations count as 0, although their offset may not have been reset
// yet.
size_t ThreadsafeLinearAllocator::GetUsedBytes() const
{
    size_t total = 0;
    const int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
        if (m_Blocks[i].live.load() > 0)
            total += static_cast<size_t>(std::min(m_Blocks[i].used.load(), m_BlockSize));
    return total;
}

size_t ThreadsafeLinearAllocator::GetReservedBytes() const
{
    return static_cast<size_t>(m_BlockSize) * static_cast<size_t>(m_BlockCount.load());
}

// An index outside the blocks made so far gives 0.
int ThreadsafeLinearAllocator::GetBlockLiveCount(int block) const
{
    return block >= 0 && block < m_BlockCount.load() ? m_Blocks[block].live.load() : 0;
}

uint64_t ThreadsafeLinearAllocator::GetTag(const void* ptr)
{
    uint64_t tag;
    std::memcpy(&tag, static_cast<const char*>(ptr) - sizeof(tag), sizeof(tag));
    return tag;
}

void ThreadsafeLinearAllocator::EndOfFrame(bool final)
{
    // The counter of the frame we enter still holds what was allocated four frames ago.
    const int32_t next = (m_FrameIndex.load() + 1) % kFrameCount;
    if (m_FrameLive[next].exchange(0) > 0)
        LogMessage("Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak",
                   0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, 0, 0, 0);
    // Stored after the counter was cleared, so that the counts of allocations made in the new
    // frame are not wiped.
    m_FrameIndex.store(next);

    if (!final || m_LeakReported.load())
        return;
    const int32_t count = m_BlockCount.load();
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Blocks[i].live.load() > 0)
        {
            // The exchange lets a single caller report, and later final calls return before the
            // scan.
            if (!m_LeakReported.exchange(true))
                LogMessage("Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                           0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, 0, 0, 0);
            return;
        }
    }
}
