/*
 * Checks ThreadsafeLinearAllocator through its public counters, the tag stored with an allocation
 * and the messages it logs. Requests are carved from fixed-size blocks, and one that no block can
 * take goes to TempOverflow instead. The tests follow that choice through the tag's overflow bit
 * and block index, then free the memory and expect the block, frame and overflow counts to return
 * to zero. Frames matter separately: EndOfFrame advances a wrapping index and warns about memory
 * that is still live. The last test runs the same paths from several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"
#include "Tests/Common/LogCapture.h"

namespace
{
using JobAllocator = ThreadsafeLinearAllocator;

// These texts are matched as substrings of captured log messages, so they have to change together
// with the wording in the allocator.
const char* const kInvalidPointer = "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!";
const char* const kFourFramesOld =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";
const char* const kLeftAtShutdown =
    "Internal: There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance";

// The tag is reached from the pointer alone, so these helpers work without an allocator object,
// but only on pointers that an allocator returned.
uint64_t MagicOf(const void* ptr)
{
    return (JobAllocator::GetTag(ptr) >> JobAllocator::kTagMagicShift) & JobAllocator::kTagMagicMask;
}

int BlockOf(const void* ptr)
{
    return static_cast<int>(JobAllocator::GetTag(ptr) & JobAllocator::kTagBlockIndexMask);
}

bool IsOverflow(const void* ptr)
{
    return (JobAllocator::GetTag(ptr) & JobAllocator::kTagOverflowBit) != 0;
}

// The shift needs no mask because the frame index occupies the topmost bits of the tag.
int FrameOf(const void* ptr)
{
    return static_cast<int>(JobAllocator::GetTag(ptr) >> JobAllocator::kTagFrameShift);
}

bool AlignedTo(const void* ptr, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(ptr) % alignment == 0;
}
}

TEST(ThreadsafeLinearAllocator, AllocationsCarryTheirHeaderTag)
{
    JobAllocator jobs(4096, 2, "TestJob");
    // The first block exists from construction, before any request.
    ASSERT_EQ(jobs.GetBlockCount(), 1);
    for (int alignment : {16, 64, 256})
    {
        void* ptr = jobs.Allocate(40, alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_TRUE(AlignedTo(ptr, static_cast<size_t>(alignment)));
        EXPECT_EQ(jobs.GetAllocationSize(ptr), 40u);
        EXPECT_EQ(MagicOf(ptr), JobAllocator::kLiveMagic);
        EXPECT_FALSE(IsOverflow(ptr));
        EXPECT_EQ(BlockOf(ptr), 0);
        EXPECT_EQ(FrameOf(ptr), 0);
        // The distance covers the header plus the padding that alignment needs, and that padding
        // is always less than one alignment. With alignment 64 it may exceed the header size by at
        // most 63.
        const uint64_t distance = (JobAllocator::GetTag(ptr) >> JobAllocator::kTagDistanceShift) & JobAllocator::kTagDistanceMask;
        EXPECT_GE(distance, JobAllocator::kHeaderSize);
        EXPECT_LT(distance, JobAllocator::kHeaderSize + static_cast<uint64_t>(alignment));
        EXPECT_TRUE(jobs.Owns(ptr));
        EXPECT_EQ(jobs.GetFrameLiveCount(0), 1);

        jobs.Deallocate(ptr);
        // The header is still readable after the free because the block keeps its memory and
        // nothing has been allocated over it yet.
        EXPECT_EQ(MagicOf(ptr), JobAllocator::kFreedMagic);
        EXPECT_EQ(jobs.GetFrameLiveCount(0), 0);
        EXPECT_EQ(jobs.GetBlockLiveCount(0), 0);
        EXPECT_EQ(jobs.GetUsedBytes(), 0u);
    }
    int onStack = 0;
    EXPECT_FALSE(jobs.Owns(&onStack));
}

TEST(ThreadsafeLinearAllocator, RequestsOfTheBlockSizeOrMoreGoToTempOverflow)
{
    // need = size + alignment + 15 must stay below the block size to be served from a block.
    const struct
    {
        // With alignment 16, 262112 + 16 + 15 = 262143 still fits below 262144, while one byte
        // more reaches the block size exactly and overflows.
        size_t size;
        bool overflows;
    } cases[] = {{262112, false}, {262113, true}, {300000, true}};
    for (const auto& c : cases)
    {
        JobAllocator jobs(262144, 64, "TestJobLarge");
        unsigned char* ptr = static_cast<unsigned char*>(jobs.Allocate(c.size, 16));
        ASSERT_NE(ptr, nullptr) << c.size;
        EXPECT_EQ(IsOverflow(ptr), c.overflows) << c.size;
        EXPECT_EQ(jobs.GetOverflowCount(), c.overflows ? 1 : 0) << c.size;
        EXPECT_TRUE(jobs.Owns(ptr));
        // Writing every requested byte before the size is read back shows that the user range does
        // not overlap the header.
        std::memset(ptr, 0x77, c.size);
        EXPECT_EQ(jobs.GetAllocationSize(ptr), c.size);
        jobs.Deallocate(ptr);
        EXPECT_EQ(jobs.GetOverflowCount(), 0) << c.size;
        EXPECT_EQ(jobs.GetFrameLiveCount(0), 0);
    }
}

TEST(ThreadsafeLinearAllocator, FullBlocksAreSwitchedReusedAndFinallyOverflow)
{
    // 100-byte requests need 131 bytes: seven fit in a 1024-byte block.
    JobAllocator jobs(1024, 2, "TestJobBlocks");
    // Seven requests take 917 of the 1024 bytes. The 107 left cannot hold another 131, so the
    // eighth request has to leave the block.
    auto allocateSeven = [&jobs](int expectedBlock) {
        std::vector<void*> ptrs;
        for (int i = 0; i < 7; ++i)
        {
            ptrs.push_back(jobs.Allocate(100, 16));
            EXPECT_FALSE(IsOverflow(ptrs.back()));
            EXPECT_EQ(BlockOf(ptrs.back()), expectedBlock);
        }
        return ptrs;
    };
    auto freeAll = [&jobs](std::vector<void*>& ptrs) {
        for (void* ptr : ptrs)
            jobs.Deallocate(ptr);
        ptrs.clear();
    };

    std::vector<void*> block0 = allocateSeven(0);
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    std::vector<void*> block1 = allocateSeven(1);
    EXPECT_EQ(jobs.GetBlockCount(), 2);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 1);
    EXPECT_EQ(jobs.GetReservedBytes(), 2048u);

    // An emptied block is reused rather than a new one made, from its start.
    void* firstOfBlock0 = block0.front();
    freeAll(block0);
    // Usage counts the full 131 bytes per request, not the 100 asked for, and the emptied block 0
    // no longer adds anything.
    EXPECT_EQ(jobs.GetUsedBytes(), 7u * 131u);
    // Block 1 is still current here but full, so this first request is what makes the allocator
    // look for another block and find block 0 empty.
    block0 = allocateSeven(0);
    EXPECT_EQ(block0.front(), firstOfBlock0);
    EXPECT_EQ(jobs.GetBlockCount(), 2);

    // Every block is full and live: the request goes to TempOverflow and no block is current.
    void* overflow = jobs.Allocate(100, 16);
    ASSERT_NE(overflow, nullptr);
    EXPECT_TRUE(IsOverflow(overflow));
    EXPECT_EQ(jobs.GetOverflowCount(), 1);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), -1);

    // The free that empties a block makes it current again.
    void* firstOfBlock1 = block1.front();
    freeAll(block1);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 1);
    void* back = jobs.Allocate(100, 16);
    EXPECT_EQ(back, firstOfBlock1);

    jobs.Deallocate(back);
    jobs.Deallocate(overflow);
    freeAll(block0);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    EXPECT_EQ(jobs.GetBlockLiveCount(0), 0);
    EXPECT_EQ(jobs.GetBlockLiveCount(1), 0);
    EXPECT_EQ(jobs.GetUsedBytes(), 0u);
}

// Four frame slots are used in turn. Memory from frame 0 is reported when the fourth EndOfFrame
// wraps the index back to 0 while that slot still has a live allocation.
TEST(ThreadsafeLinearAllocator, WarnsAboutAllocationsFourFramesOld)
{
    LogCapture log;
    JobAllocator jobs(4096, 2, "TestJobFrames");

    void* freedInTime = jobs.Allocate(64, 16);
    void* kept = jobs.Allocate(64, 16);
    jobs.EndOfFrame(false);
    jobs.EndOfFrame(false);
    jobs.Deallocate(freedInTime);
    jobs.EndOfFrame(false);
    EXPECT_EQ(log.CountContaining(kFourFramesOld), 0u) << "three frames are allowed";
    EXPECT_EQ(jobs.GetFrameIndex(), 3);

    void* newer = jobs.Allocate(64, 16);
    EXPECT_EQ(FrameOf(newer), 3);
    jobs.EndOfFrame(false);
    EXPECT_EQ(jobs.GetFrameIndex(), 0);
    EXPECT_EQ(log.CountContaining(kFourFramesOld, kLogTypeWarning), 1u);

    jobs.Deallocate(kept);
    jobs.Deallocate(newer);
    // Eight frames pass every slot twice, so a count left behind by either free would raise a
    // second warning.
    for (int frame = 0; frame < 8; ++frame)
        jobs.EndOfFrame(false);
    EXPECT_EQ(log.CountContaining(kFourFramesOld), 1u);
    EXPECT_EQ(log.CountContaining(kLeftAtShutdown), 0u);
}

TEST(ThreadsafeLinearAllocator, FinalFrameReportsLeftoversOnce)
{
    LogCapture log;
    JobAllocator jobs(4096, 2, "TestJobFinal");
    // A final frame with nothing live logs nothing and does not use up the single report expected
    // below.
    jobs.EndOfFrame(true);
    EXPECT_EQ(log.CountContaining(kLeftAtShutdown), 0u);

    void* leaked = jobs.Allocate(64, 16);
    jobs.EndOfFrame(true);
    jobs.EndOfFrame(true);
    EXPECT_EQ(log.CountContaining(kLeftAtShutdown, kLogTypeWarning), 1u);
    jobs.Deallocate(leaked);
}

TEST(ThreadsafeLinearAllocator, FreeingTwiceLogsTheInvalidPointerError)
{
    LogCapture log;
    JobAllocator jobs(4096, 2, "TestJobTwice");
    void* inBlock = jobs.Allocate(64, 16);
    void* overflow = jobs.Allocate(8192, 16);
    ASSERT_TRUE(IsOverflow(overflow));
    void* keeper = jobs.Allocate(64, 16); // keeps block 0 from being recycled under us

    jobs.Deallocate(inBlock);
    EXPECT_EQ(log.CountContaining(kInvalidPointer), 0u);
    jobs.Deallocate(inBlock);
    EXPECT_EQ(log.CountContaining(kInvalidPointer, kLogTypeError), 1u);
    EXPECT_EQ(jobs.GetBlockLiveCount(0), 1) << "the second free must not touch the counters";
    // Three allocations were made in frame 0 and one was validly freed. The overflow allocation
    // counts towards its frame but not towards block 0, whose count is 1.
    EXPECT_EQ(jobs.GetFrameLiveCount(0), 2);

    jobs.Deallocate(overflow);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    jobs.Deallocate(keeper);
    EXPECT_EQ(jobs.GetFrameLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, ReallocateKeepsLargeEnoughBlocksAndMovesOthers)
{
    LogCapture log;
    JobAllocator jobs(4096, 2, "TestJobRealloc");
    char* ptr = static_cast<char*>(jobs.Allocate(64, 16));
    std::memset(ptr, 'J', 64);

    EXPECT_EQ(jobs.Reallocate(ptr, 32, 16), ptr);
    EXPECT_EQ(jobs.GetAllocationSize(ptr), 64u) << "the stored size stays";

    char* moved = static_cast<char*>(jobs.Reallocate(ptr, 256, 16));
    ASSERT_NE(moved, ptr);
    EXPECT_EQ(std::string(moved, 64), std::string(64, 'J'));
    EXPECT_EQ(jobs.GetAllocationSize(moved), 256u);
    // The old header can still be read because the moved allocation also lies in block 0 and keeps
    // it from being recycled.
    EXPECT_EQ(MagicOf(ptr), JobAllocator::kFreedMagic);

    EXPECT_EQ(jobs.Reallocate(ptr, 512, 16), nullptr) << "a freed block cannot be reallocated";
    EXPECT_EQ(log.CountContaining("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Reallocate!"), 1u);

    // Reallocating null acts as a plain allocation.
    void* fresh = jobs.Reallocate(nullptr, 16, 16);
    ASSERT_NE(fresh, nullptr);
    jobs.Deallocate(fresh);
    jobs.Deallocate(moved);
    EXPECT_EQ(jobs.GetFrameLiveCount(0), 0);
}

TEST(ThreadsafeLinearAllocator, ConcurrentAllocationsAndFreesStayIntact)
{
    // Small blocks make the threads switch, reuse and overflow blocks all the time.
    JobAllocator jobs(4096, 4, "TestJobStress");
    constexpr int kThreads = 4;
    constexpr int kIterations = 4000;
    constexpr int kLive = 8;
    struct Record
    {
        unsigned char* ptr = nullptr;
        size_t size = 0;
        unsigned char fill = 0;
    };
    std::mutex handoffMutex;
    std::vector<Record> handoff;
    std::atomic<int> faults{0};

    auto checkAndFree = [&](const Record& record) {
        if (jobs.GetAllocationSize(record.ptr) != record.size)
            ++faults;
        for (size_t i = 0; i < record.size; ++i)
        {
            if (record.ptr[i] != record.fill)
            {
                ++faults;
                break;
            }
        }
        jobs.Deallocate(record.ptr);
    };

    auto work = [&](uint32_t seed) {
        Record live[kLive];
        for (int i = 0; i < kIterations; ++i)
        {
            // Unsigned arithmetic wraps, which is well defined. Multiplier and increment are both
            // odd, so the lowest bit flips at each step and the alignment alternates between 16
            // and 64.
            seed = seed * 1664525u + 1013904223u;
            Record& slot = live[i % kLive];
            if (slot.ptr != nullptr)
                checkAndFree(slot);
            // The slot must be empty before the next allocation. If that fails, the loop continues
            // without refilling it, and a stale record would be freed a second time later.
            slot = Record{};

            // Sizes run from 1 to 700, so a request needs at most 700 + 64 + 15 = 779 bytes.
            // Overflow therefore comes from occupied blocks, never from size.
            const size_t size = 1 + (seed >> 8) % 700;
            const int alignment = (seed & 1) != 0 ? 16 : 64;
            unsigned char* ptr = static_cast<unsigned char*>(jobs.Allocate(size, alignment));
            if (ptr == nullptr || !AlignedTo(ptr, static_cast<size_t>(alignment)))
            {
                ++faults;
                continue;
            }
            const Record record{ptr, size, static_cast<unsigned char>(seed >> 24)};
            std::memset(ptr, record.fill, size);

            // Some memory is freed by another thread, as job memory is.
            Record foreign;
            {
                // The lock covers only the hand-over list, so allocations and frees still race
                // with each other. It also makes the filled bytes visible to the thread that takes
                // the record.
                std::lock_guard<std::mutex> lock(handoffMutex);
                if (i % 4 == 0)
                    handoff.push_back(record);
                else
                    slot = record;
                // At i = 12 a thread pushes and pops under one lock and gets its own record back.
                // At i = 3 it takes the newest record, whichever thread left it.
                if (i % 3 == 0 && !handoff.empty())
                {
                    foreign = handoff.back();
                    handoff.pop_back();
                }
            }
            if (foreign.ptr != nullptr)
                checkAndFree(foreign);
        }
        for (const Record& record : live)
            if (record.ptr != nullptr)
                checkAndFree(record);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, 12345u + static_cast<uint32_t>(t) * 7919u);
    for (std::thread& thread : threads)
        thread.join();
    // With all threads joined, the list can be read without the mutex. These records were handed
    // over but never taken.
    for (const Record& record : handoff)
        checkAndFree(record);

    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    // No frame ends during this test, so every allocation was counted in frame 0.
    EXPECT_EQ(jobs.GetFrameLiveCount(0), 0);
    for (int block = 0; block < jobs.GetBlockCount(); ++block)
        EXPECT_EQ(jobs.GetBlockLiveCount(block), 0) << block;
    EXPECT_EQ(jobs.GetUsedBytes(), 0u);
    EXPECT_LE(jobs.GetBlockCount(), 4);
}
