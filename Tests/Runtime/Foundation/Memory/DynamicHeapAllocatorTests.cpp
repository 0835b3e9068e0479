/*
 * Runs a heap made of pools and separate large blocks on a system allocator that counts its blocks
 * and can refuse requests. The fixture resets that allocator's static state, Heap() builds the
 * heap under test, and TearDown destroys it and checks that no system block is left. Tests tell
 * pools from large blocks by the reserved bytes, the block size and the live count; a pool and a
 * large block each cost two system blocks, the memory and its record. The last test leaves the
 * fixture and puts four threads on the real low level allocator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
// The request sizes below are chosen against this value: a quarter of it, 262144, is where
// requests stop searching older pools.
constexpr size_t kPoolSize = 1048576;

// The system allocator as the heap sees it: counts live blocks, refuses requests of a size on
// command, and records the pauses between retries instead of sleeping.
struct TestLowLevel
{
    // The state is static and so shared by all heaps of this type, including two living in one
    // test. Reset must run before a test relies on it.
    static inline int s_LiveBlocks = 0;
    static inline size_t s_RefuseFrom = SIZE_MAX; // refuse requests of at least this many bytes
    static inline int s_RefusalsLeft = -1; // how many of those to refuse; -1: all
    static inline std::vector<double> s_Sleeps;

    // A refused request does not count as a live block. With s_RefuseFrom at 2000000 and
    // s_RefusalsLeft at 2, the first two requests for 3000000 bytes return null; the counter is
    // then 0 and the third goes through.
    static void* Malloc(size_t size)
    {
        if (size >= s_RefuseFrom && s_RefusalsLeft != 0)
        {
            if (s_RefusalsLeft > 0)
                --s_RefusalsLeft;
            return nullptr;
        }
        ++s_LiveBlocks;
        return std::malloc(size);
    }
    // The count stays as it is, since a resized block is still one block. The refusal settings
    // have no effect here.
    static void* Realloc(void* ptr, size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr)
    {
        // Freeing null is legal and releases nothing, so it must not lower the count.
        if (ptr != nullptr)
            --s_LiveBlocks;
        std::free(ptr);
    }
    static void Sleep(double seconds) { s_Sleeps.push_back(seconds); }

    static void Reset()
    {
        s_LiveBlocks = 0;
        s_RefuseFrom = SIZE_MAX;
        s_RefusalsLeft = -1;
        s_Sleeps.clear();
    }
};

using TestHeap = DynamicHeapAllocator<TestLowLevel>;

class DynamicHeapAllocatorTest : public ::testing::Test
{
protected:
    void SetUp() override { TestLowLevel::Reset(); }
    // The heap has to go first: its destructor returns the pools and large blocks that the count
    // then checks.
    void TearDown() override
    {
        m_Heap.reset();
        EXPECT_EQ(TestLowLevel::s_LiveBlocks, 0) << "the heap leaked system blocks";
    }

    // Replaces the heap of an earlier call, so a reference from that call dangles afterwards.
    // Blocks of the old heap must not be used any more either.
    TestHeap& Heap(size_t poolSize = kPoolSize, size_t smallPoolThreshold = 0)
    {
        m_Heap = std::make_unique<TestHeap>(poolSize, smallPoolThreshold, true, "ALLOC_TEST");
        return *m_Heap;
    }

    std::unique_ptr<TestHeap> m_Heap;
};

// Answers true for a size of 0.
bool HoldsByte(const void* ptr, size_t size, unsigned char value)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(ptr);
    return std::all_of(bytes, bytes + size, [value](unsigned char byte) { return byte == value; });
}

// Flips the "previous block is free" bit of a pool block's size word.
void FlipPreviousFreeBit(void* ptr)
{
    *reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(ptr) - 8) ^= 2;
}
}

// Instantiates every member, so one that no test calls still has to compile.
template class DynamicHeapAllocator<TestLowLevel>;

TEST_F(DynamicHeapAllocatorTest, PoolLivesFromFirstBlockToLastFree)
{
    TestHeap& heap = Heap();
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 0); // construction takes nothing from the system

    void* first = heap.Allocate(100, 16);
    void* second = heap.Allocate(100, 16);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 2); // pool memory and its record
    // Each request of 100 bytes is served by a block of 112, and two of them make 224.
    EXPECT_EQ(heap.GetUsedBytes(), 224u);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    EXPECT_TRUE(heap.Owns(first));

    // The second block still lives in the pool, so the pool must stay.
    heap.Deallocate(first);
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    heap.Deallocate(second);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetPeakUsedBytes(), 224u);
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 0);
    // With its pool gone, the old address belongs to nobody; the pointer is only compared here,
    // not read.
    EXPECT_FALSE(heap.Owns(first));
}

// Requests are rounded to their TLSF class before they reach the pool, so the block is exactly that.
TEST_F(DynamicHeapAllocatorTest, RoundsRequestsToTheirSizeClass)
{
    struct Case
    {
        size_t size;
        int alignment;
        size_t blockSize;
    };
    // Small sizes go up to a multiple of the alignment: 100 gives 112 at 16, 1000 gives 1024 at
    // 64. Larger ones go up to a class whose step grows with the size: 4097 lands on 33 steps of
    // 128, which is 4224, and 200000 on 49 steps of 4096, which is 200704. A single byte still
    // takes 24.
    const Case cases[] = {{1, 16, 24}, {24, 16, 32}, {33, 16, 48}, {100, 16, 112}, {1000, 16, 1008},
                          {1000, 64, 1024}, {4097, 16, 4224}, {200000, 16, 200704}};
    for (const Case& test : cases)
    {
        // A new heap for each case, so the used bytes are those of this one block.
        TestHeap& heap = Heap();
        void* ptr = heap.Allocate(test.size, test.alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % test.alignment, 0u);
        EXPECT_EQ(heap.GetAllocationSize(ptr), test.blockSize) << test.size << " bytes";
        EXPECT_EQ(heap.GetUsedBytes(), test.blockSize);
        heap.Deallocate(ptr);
    }
}

TEST_F(DynamicHeapAllocatorTest, PoolSizedRequestBecomesLargeBlock)
{
    TestHeap& heap = Heap();
    unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(kPoolSize, 64));
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % 64, 0u);
    EXPECT_EQ(heap.GetAllocationSize(ptr), kPoolSize);
    EXPECT_EQ(heap.GetUsedBytes(), kPoolSize);
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    // The worst-case padding for an alignment of 64 is 63 bytes, and the header takes 8 more.
    // These count as overhead, not as reserved bytes.
    EXPECT_EQ(heap.GetOverheadBytes(), 63u + 8u);
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 2); // the block and its record, no pool
    EXPECT_EQ(PaddedHeader::GetSize(ptr), kPoolSize);
    std::memset(ptr, 0x11, kPoolSize);
    EXPECT_TRUE(heap.Owns(ptr));
    EXPECT_FALSE(heap.Owns(ptr + 16)); // a large block is known by its pointer only

    heap.Deallocate(ptr);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetOverheadBytes(), 0u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 0);
}

TEST_F(DynamicHeapAllocatorTest, SmallRequestOpensSecondPoolWhenFirstIsFull)
{
    TestHeap& heap = Heap();
    std::vector<void*> blocks;
    // The reserved bytes pass one pool's size when the second pool opens, so the loop ends with a
    // single block in that pool.
    while (heap.GetReservedBytes() <= kPoolSize)
    {
        void* ptr = heap.Allocate(100, 16);
        ASSERT_NE(ptr, nullptr);
        blocks.push_back(ptr);
    }
    // At 112 bytes a block, a pool of 1048576 bytes could hold at most 9362, and fewer with
    // headers. The bound leaves room for that and still shows that the second pool did not open
    // early.
    EXPECT_GT(blocks.size(), 6000u); // the first pool really was full
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kPoolSize);
    // Two pools, each with its record.
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 4);
    EXPECT_TRUE(heap.VerifyHeap());

    for (void* ptr : blocks)
        heap.Deallocate(ptr);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
}

// Requests of a quarter pool or more try the most recent pool only, then go to the system.
TEST_F(DynamicHeapAllocatorTest, LargeRequestSkipsOlderPools)
{
    TestHeap& heap = Heap();
    std::vector<void*> blocks;
    // Each block takes 200704 bytes: five make 1003520 and fit into 1048576, a sixth does not.
    for (int i = 0; i < 6; ++i) // five fill the first pool, the sixth opens a second
        blocks.push_back(heap.Allocate(200000, 16));
    ASSERT_EQ(heap.GetReservedBytes(), 2 * kPoolSize);
    heap.Deallocate(blocks[0]);
    heap.Deallocate(blocks[1]); // the first pool now has 400 KB free
    // With the sixth block from above, these four make five in the second pool, so it has no room
    // for another 200704 bytes.
    for (int i = 0; i < 4; ++i) // fill the second (most recent) pool
        blocks.push_back(heap.Allocate(200000, 16));
    ASSERT_EQ(heap.GetReservedBytes(), 2 * kPoolSize);

    // 300000 is over the quarter of 262144, so the room in the first pool is not looked at and the
    // system is asked instead.
    void* large = heap.Allocate(300000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetAllocationSize(large), 300000u); // unrounded: a large block
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kPoolSize + 300000);

    void* scanned = heap.Allocate(200000, 16); // below a quarter: found in the first pool
    EXPECT_EQ(heap.GetAllocationSize(scanned), 200704u);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kPoolSize + 300000);

    heap.Deallocate(large);
    heap.Deallocate(scanned);
    // The first two blocks were freed above and must not be freed again.
    for (size_t i = 2; i < blocks.size(); ++i)
        heap.Deallocate(blocks[i]);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// With a threshold of 256, the requests for 100 and 1000 bytes fall on different sides and cannot
// share a pool. Each opens its own, and each pool goes back when its one block is freed.
TEST_F(DynamicHeapAllocatorTest, SmallPoolThresholdKeepsTwoPoolLists)
{
    TestHeap& heap = Heap(kPoolSize, 256);
    void* small = heap.Allocate(100, 16);
    void* large = heap.Allocate(1000, 16);
    ASSERT_TRUE(small && large);
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kPoolSize);
    EXPECT_TRUE(heap.Owns(small) && heap.Owns(large));
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    heap.Deallocate(small);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

// A refused pool is retried at half the size while that stays above twice the request (and big
// enough for a heap); below that the request becomes a large block.
TEST_F(DynamicHeapAllocatorTest, RefusedPoolIsHalvedThenFallsBackToLargeBlock)
{
    struct Case
    {
        size_t poolSize;
        size_t refuseFrom;
        size_t request;
        size_t expectedReserved;
        size_t expectedBlockSize;
    };
    // Second case: 1048576, 524288 and 262144 are refused and 131072 is granted, an eighth of the
    // pool size. Third case: after the same three refusals the next size, 131072, is below twice
    // the request of 100000, so the request becomes a large block of exactly its own size.
    const Case cases[] = {
        {kPoolSize, kPoolSize, 100, kPoolSize / 2, 112},
        {kPoolSize, kPoolSize / 4, 1000, kPoolSize / 8, 1008},
        {kPoolSize, 200000, 100000, 100000, 100000},
        {8192, 8192, 2000, 2000, 2000}, // 4096 would be too small to hold a heap
    };
    for (const Case& test : cases)
    {
        // Created anew for each case, so the check for empty output covers this case alone:
        // halving and falling back print nothing.
        ConsoleCapture console;
        TestLowLevel::s_RefuseFrom = test.refuseFrom;
        TestHeap& heap = Heap(test.poolSize);
        void* ptr = heap.Allocate(test.request, 16);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(heap.GetReservedBytes(), test.expectedReserved) << test.request << " bytes";
        EXPECT_EQ(heap.GetAllocationSize(ptr), test.expectedBlockSize);
        EXPECT_EQ(console.Text(), "");
        heap.Deallocate(ptr);
        EXPECT_EQ(heap.GetReservedBytes(), 0u);
        TestLowLevel::s_RefuseFrom = SIZE_MAX;
    }
}

TEST_F(DynamicHeapAllocatorTest, RefusedLargeBlockIsProbedFourTimesThenGivenUp)
{
    ConsoleCapture console;
    // Reset left s_RefusalsLeft at -1, so every request from this size on is refused. 3000000 is
    // also more than a pool holds, which sends the request straight to the large blocks.
    TestLowLevel::s_RefuseFrom = 2000000;
    TestHeap& heap = Heap();
    EXPECT_EQ(heap.Allocate(3000000, 16), nullptr);
    EXPECT_EQ(console.Text(),
              "DynamicHeapAllocator allocation probe 1 failed - Could not get memory for large allocation 3000000.\n"
              "DynamicHeapAllocator allocation probe 2 failed - Could not get memory for large allocation 3000000.\n"
              "DynamicHeapAllocator allocation probe 3 failed - Could not get memory for large allocation 3000000.\n"
              "DynamicHeapAllocator allocation probe 4 failed - Could not get memory for large allocation 3000000.\n"
              "DynamicHeapAllocator out of memory - Could not get memory for large allocation 3000000!\n");
    ASSERT_EQ(TestLowLevel::s_Sleeps.size(), 4u);
    // The pauses grow by 0.05 seconds a probe: 0.05, 0.10, 0.15 and 0.20. They are recorded, not
    // slept, so the test does not wait.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(TestLowLevel::s_Sleeps[i], 0.05 * static_cast<double>(i + 1));
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}

TEST_F(DynamicHeapAllocatorTest, LargeBlockProbeThatSucceedsEndsTheRetries)
{
    ConsoleCapture console;
    TestLowLevel::s_RefuseFrom = 2000000;
    // Both refusals are used up by the first two probes. The third attempt succeeds, which leaves
    // two messages, two pauses and no final out-of-memory line.
    TestLowLevel::s_RefusalsLeft = 2;
    TestHeap& heap = Heap();
    void* ptr = heap.Allocate(3000000, 16);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(console.Count("allocation probe"), 2u);
    EXPECT_EQ(console.Count("out of memory"), 0u);
    EXPECT_EQ(TestLowLevel::s_Sleeps.size(), 2u);
    EXPECT_EQ(heap.GetAllocationSize(ptr), 3000000u);
    heap.Deallocate(ptr);
}

TEST_F(DynamicHeapAllocatorTest, SizeOverflowIsAnErrorAndReleasesTheLock)
{
    LogCapture log;
    TestHeap& heap = Heap();
    // SIZE_MAX - 8 already wraps when it is rounded up to a multiple of 16.
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 20000, 16), nullptr); // fits the alignment, not the class
    EXPECT_EQ(log.CountContaining("Size overflow in allocator.", kLogTypeError), 2u);
    EXPECT_EQ(heap.GetAllocationCount(), 0);

    void* fromOtherThread = nullptr;
    // The request comes from another thread because a recursive lock left held would still admit
    // this one. If either failure above had kept the lock, the join would hang.
    std::thread([&] { fromOtherThread = heap.Allocate(64, 16); }).join();
    EXPECT_NE(fromOtherThread, nullptr);
    heap.Deallocate(fromOtherThread);
}

TEST_F(DynamicHeapAllocatorTest, ReallocateGrowsInPlaceMovesAndShrinks)
{
    TestHeap& heap = Heap();
    unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(100, 16));
    ASSERT_NE(ptr, nullptr);
    std::memset(ptr, 0x42, 100);

    // The rest of the fresh pool follows the block: it grows where it is.
    EXPECT_EQ(heap.Reallocate(ptr, 3000, 16), ptr);
    EXPECT_TRUE(HoldsByte(ptr, 100, 0x42));
    // The counters must follow growth in place: the used bytes are the new block size, not the sum
    // of old and new.
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetAllocationSize(ptr));
    EXPECT_EQ(heap.GetAllocationCount(), 1);

    // Into a large block and back into a pool, content kept each time.
    unsigned char* large = static_cast<unsigned char*>(heap.Reallocate(ptr, 2 * kPoolSize, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetAllocationSize(large), 2 * kPoolSize);
    EXPECT_TRUE(HoldsByte(large, 100, 0x42));
    EXPECT_EQ(heap.GetReservedBytes(), 2 * kPoolSize); // the emptied pool went back
    // Together with the first 100 bytes this gives known contents to all 500 bytes that the shrink
    // below has to keep.
    std::memset(large + 100, 0x43, 400);

    unsigned char* small = static_cast<unsigned char*>(heap.Reallocate(large, 500, 16));
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(HoldsByte(small, 100, 0x42));
    EXPECT_TRUE(HoldsByte(small + 100, 400, 0x43));
    // The large block is gone and a fresh pool has been opened for the 500 bytes.
    EXPECT_EQ(heap.GetReservedBytes(), kPoolSize);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    EXPECT_EQ(heap.GetUsedBytes(), heap.GetAllocationSize(small));

    EXPECT_EQ(heap.Reallocate(small, 0, 16), nullptr); // size 0 frees
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    void* fresh = heap.Reallocate(nullptr, 64, 16); // null allocates
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(heap.GetAllocationCount(), 1);
    heap.Deallocate(fresh);
}

TEST_F(DynamicHeapAllocatorTest, FailedReallocateKeepsTheOldBlock)
{
    ConsoleCapture console;
    LogCapture log;
    TestHeap& heap = Heap();
    unsigned char* pooled = static_cast<unsigned char*>(heap.Allocate(1000, 16));
    unsigned char* large = static_cast<unsigned char*>(heap.Allocate(1500000, 16));
    ASSERT_TRUE(pooled && large);
    std::memset(pooled, 0x5C, 1000);
    std::memset(large, 0x5D, 1500000);
    // Taken once both blocks exist; the failed calls must leave it unchanged.
    const size_t used = heap.GetUsedBytes();

    // Refuses the 3000000 bytes both reallocations ask for, while the existing block of 1500000
    // stays below the limit. The third call fails earlier, on its size alone, and is the one that
    // logs the overflow.
    TestLowLevel::s_RefuseFrom = 2000000;
    EXPECT_EQ(heap.Reallocate(pooled, 3000000, 16), nullptr);
    EXPECT_EQ(heap.Reallocate(large, 3000000, 16), nullptr);
    EXPECT_EQ(heap.Reallocate(large, SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(log.CountContaining("Size overflow in allocator."), 1u);
    TestLowLevel::s_RefuseFrom = SIZE_MAX;

    EXPECT_TRUE(heap.Owns(pooled) && heap.Owns(large));
    EXPECT_TRUE(HoldsByte(pooled, 1000, 0x5C));
    EXPECT_TRUE(HoldsByte(large, 1500000, 0x5D));
    EXPECT_EQ(heap.GetUsedBytes(), used);
    EXPECT_EQ(heap.GetAllocationCount(), 2);
    EXPECT_TRUE(heap.VerifyHeap());
    heap.Deallocate(pooled);
    heap.Deallocate(large);
}

TEST_F(DynamicHeapAllocatorTest, AnswersOnlyForItsOwnBlocks)
{
    LogCapture log;
    TestHeap& heap = Heap();
    // Draws on the same TestLowLevel counters as the fixture's heap. It is a local, so it is
    // destroyed before TearDown checks the count.
    TestHeap other(kPoolSize, 0, false, "ALLOC_OTHER");
    void* mine = heap.Allocate(100, 16);
    void* theirs = other.Allocate(100, 16);
    int onStack = 0;

    EXPECT_FALSE(heap.Owns(nullptr));
    EXPECT_TRUE(heap.Owns(mine));
    EXPECT_TRUE(heap.Owns(static_cast<char*>(mine) + 50)); // anywhere in a pool
    EXPECT_FALSE(heap.Owns(theirs));
    EXPECT_FALSE(heap.Owns(&onStack));
    EXPECT_EQ(heap.GetAllocationSize(theirs), 0u);
    // Null counts as dealt with, while a foreign pointer returns false and stays allocated, so a
    // caller can offer it to another allocator.
    EXPECT_TRUE(heap.DeallocateIfOwned(nullptr));
    EXPECT_FALSE(heap.DeallocateIfOwned(theirs));
    EXPECT_FALSE(heap.DeallocateIfOwned(&onStack));
    EXPECT_EQ(other.GetAllocationCount(), 1);

    EXPECT_EQ(heap.Reallocate(&onStack, 64, 16), nullptr);
    EXPECT_EQ(log.CountContaining("ALLOC_TEST cannot reallocate", kLogTypeError), 1u);
    // 24 is no power of two.
    EXPECT_EQ(heap.Allocate(64, 24), nullptr);
    EXPECT_EQ(log.CountContaining("Invalid alignment 24 in allocator.", kLogTypeError), 1u);

    EXPECT_TRUE(heap.DeallocateIfOwned(mine));
    EXPECT_TRUE(other.DeallocateIfOwned(theirs));
}

TEST_F(DynamicHeapAllocatorTest, VerifyHeapReportsACorruptPool)
{
    TestHeap& heap = Heap();
    void* first = heap.Allocate(100, 16);
    void* second = heap.Allocate(100, 16);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(heap.VerifyHeap());
    // The block now claims that its neighbour is free although first is in use, a contradiction
    // the check must find.
    FlipPreviousFreeBit(second);
    EXPECT_FALSE(heap.VerifyHeap());
    // A second flip restores the bit. This has to happen before the frees, because a TLSF heap
    // reads the bit to decide whether to merge with the block in front.
    FlipPreviousFreeBit(second);
    EXPECT_TRUE(heap.VerifyHeap());
    heap.Deallocate(first);
    heap.Deallocate(second);
}

TEST_F(DynamicHeapAllocatorTest, DestructorReleasesPoolsAndLargeBlocks)
{
    TestHeap& heap = Heap(kPoolSize, 256);
    EXPECT_NE(heap.Allocate(100, 16), nullptr);
    EXPECT_NE(heap.Allocate(1000, 16), nullptr);
    EXPECT_NE(heap.Allocate(3 * kPoolSize, 16), nullptr);
    // The threshold of 256 gives the first two requests a pool each and the third is a large
    // block: three system blocks with a record for each. None is freed here on purpose.
    EXPECT_EQ(TestLowLevel::s_LiveBlocks, 6);
    // TearDown destroys the heap and checks that nothing is left.
}

TEST(DynamicHeapAllocator, ConcurrentThreadsKeepTheHeapSound)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(kPoolSize, 0, true, "ALLOC_THREADS");
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so the counting needs no lock; the main thread
    // reads after the joins.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop variable changes while the
        // thread runs.
        threads.emplace_back([&heap, &failures, t] {
            std::mt19937 random(static_cast<unsigned>(t + 1));
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int step = 0; step < 3000; ++step)
            {
                // Two steps in three allocate, so the set of live blocks keeps growing and frees
                // hit blocks of varied age.
                if (live.empty() || random() % 3 != 0)
                {
                    // About one request in fifty is 300000 bytes, more than a quarter pool, which
                    // brings in the large-block path beside the pools.
                    const size_t size = random() % 50 == 0 ? 300000 : 1 + random() % 3000;
                    unsigned char* ptr = static_cast<unsigned char*>(heap.Allocate(size, 16));
                    if (ptr == nullptr)
                    {
                        ++failures[t];
                        continue;
                    }
                    // The fill byte differs for each thread, so a block handed to two threads
                    // shows up as a wrong byte at the check before the free.
                    std::memset(ptr, t + 1, size);
                    live.emplace_back(ptr, size);
                }
                else
                {
                    const size_t index = random() % live.size();
                    if (!HoldsByte(live[index].first, live[index].second, static_cast<unsigned char>(t + 1)))
                        ++failures[t];
                    heap.Deallocate(live[index].first);
                    // The last entry fills the gap, since order does not matter; the freed pointer
                    // is thereby forgotten.
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (const auto& [ptr, size] : live)
                heap.Deallocate(ptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_TRUE(heap.VerifyHeap());
    EXPECT_EQ(heap.GetAllocationCount(), 0);
    EXPECT_EQ(heap.GetUsedBytes(), 0u);
    EXPECT_EQ(heap.GetReservedBytes(), 0u);
}
