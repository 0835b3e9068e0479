#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/AddressTracker.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/PaddedHeader.h"
#include "Runtime/Foundation/Memory/TavixDefaultAllocator.h"

namespace
{
// Hands out addresses that the test chooses, to reach the tracker's region limits.
struct RefusingLowLevel
{
    static inline bool s_Refuse = false;
    static void* Malloc(size_t size) { return s_Refuse ? nullptr : std::malloc(size); }
    static void* Realloc(void* ptr, size_t size) { return s_Refuse ? nullptr : std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
};
}
template class TavixDefaultAllocator<RefusingLowLevel>;

TEST(TavixDefaultAllocator, PadsTrackOwnershipAndStatistics)
{
    TavixDefaultAllocator<LowLevelAllocator> allocator("test");
    std::vector<void*> blocks;
    for (int alignment : {16, 32, 64, 128})
    {
        void* ptr = allocator.Allocate(100, alignment);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % alignment, 0u);
        EXPECT_EQ(allocator.GetAllocationSize(ptr), 100u);
        const size_t pad = PaddedHeader::GetPad(ptr);
        const unsigned char* start = static_cast<unsigned char*>(PaddedHeader::GetBlockStart(ptr));
        for (size_t i = 0; pad >= 4 && i < pad - 4; ++i)
            EXPECT_EQ(start[i], 0xAA);
        EXPECT_TRUE(allocator.Owns(ptr));
        EXPECT_FALSE(allocator.Owns(static_cast<char*>(ptr) + 16)); // interior pointer
        EXPECT_FALSE(allocator.Owns(static_cast<char*>(ptr) + 8));
        blocks.push_back(ptr);
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 4);
    EXPECT_EQ(allocator.GetUsedBytes(), 400u);
    EXPECT_EQ(allocator.GetReservedBytes(), 400u + 4 * 23);
    EXPECT_GT(allocator.GetOverheadBytes(), 4u * 23); // plus the tracker's nodes

    TavixDefaultAllocator<LowLevelAllocator> other("other");
    EXPECT_FALSE(other.Owns(blocks[0]));
    EXPECT_FALSE(other.DeallocateIfOwned(blocks[0]));

    for (void* ptr : blocks)
        EXPECT_TRUE(allocator.DeallocateIfOwned(ptr));
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetPeakUsedBytes(), 400u); // the highest total read above
}

TEST(TavixDefaultAllocator, ReallocateKeepsContentAndFailureKeepsTheBlock)
{
    TavixDefaultAllocator<RefusingLowLevel> allocator("test");
    char* text = static_cast<char*>(allocator.Allocate(6, 16));
    std::memcpy(text, "hello", 6);
    char* grown = static_cast<char*>(allocator.Reallocate(text, 5000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    EXPECT_STREQ(grown, "hello");
    EXPECT_EQ(allocator.GetAllocationSize(grown), 5000u);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);

    RefusingLowLevel::s_Refuse = true;
    EXPECT_EQ(allocator.Reallocate(grown, 100000, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(10000, 16), nullptr);
    // Small blocks need a page: an allocator that never got one has nothing to give.
    {
        TavixDefaultAllocator<RefusingLowLevel> starved("starved");
        EXPECT_EQ(starved.Allocate(10, 16), nullptr);
        EXPECT_EQ(starved.GetAllocationCount(), 0);
    }
    RefusingLowLevel::s_Refuse = false;
    EXPECT_TRUE(allocator.Owns(grown));
    EXPECT_STREQ(grown, "hello");
    allocator.Deallocate(grown);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// Small blocks live in size-class pages: ownership is exact there too, including freed slots,
// interior pointers, the page record and the blocks of another allocator.
TEST(TavixDefaultAllocator, SmallBlocksAnswerOwnershipExactly)
{
    TavixDefaultAllocator<LowLevelAllocator> allocator("test");
    TavixDefaultAllocator<LowLevelAllocator> other("other");
    std::vector<void*> blocks;
    for (size_t size : {1u, 8u, 9u, 16u, 24u, 100u, 256u, 264u, 265u, 512u})
    {
        void* ptr = allocator.Allocate(size, 16);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % 16, 0u);
        EXPECT_EQ(allocator.GetAllocationSize(ptr), size);
        EXPECT_EQ(PaddedHeader::GetPad(ptr), 0u);
        std::memset(ptr, 0x5C, size); // the whole block is the caller's
        EXPECT_TRUE(allocator.Owns(ptr));
        EXPECT_FALSE(allocator.Owns(static_cast<char*>(ptr) + 8)); // interior, or a slot's header
        EXPECT_FALSE(allocator.Owns(static_cast<char*>(ptr) - 8));
        EXPECT_FALSE(other.Owns(ptr));
        EXPECT_FALSE(other.DeallocateIfOwned(ptr));
        const uintptr_t page = reinterpret_cast<uintptr_t>(ptr) & ~uintptr_t{SizeClassHeap::kPageSize - 1};
        EXPECT_FALSE(allocator.Owns(reinterpret_cast<void*>(page)));
        blocks.push_back(ptr);
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 10);
    EXPECT_EQ(allocator.GetUsedBytes(), 1u + 8 + 9 + 16 + 24 + 100 + 256 + 264 + 265 + 512);
    for (void* ptr : blocks)
    {
        EXPECT_TRUE(allocator.DeallocateIfOwned(ptr));
        EXPECT_FALSE(allocator.Owns(ptr));
        EXPECT_FALSE(allocator.DeallocateIfOwned(ptr)); // a second release is refused
    }
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    // A freed slot is handed out again and owned again.
    void* again = allocator.Allocate(100, 16);
    EXPECT_TRUE(allocator.Owns(again));
    allocator.Deallocate(again);
}

// Many times a thread cache's room of one class, freed in an order unlike the allocation's: the
// cache fills from the shared lists, gives batches back when full, and never hands a slot out twice.
TEST(TavixDefaultAllocator, SlotsCycleThroughTheThreadCacheWithoutDuplicates)
{
    TavixDefaultAllocator<LowLevelAllocator> allocator("test");
    constexpr int kBlocks = 300;
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i)
        {
            void* ptr = allocator.Allocate(40, 16);
            ASSERT_NE(ptr, nullptr);
            std::memset(ptr, i & 0xFF, 40);
            blocks.push_back(ptr);
        }
        EXPECT_EQ(allocator.GetAllocationCount(), kBlocks);
        EXPECT_EQ(allocator.GetUsedBytes(), size_t{kBlocks} * 40);
        for (int i = 0; i < kBlocks; ++i)
            EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), i & 0xFF) << i;
        std::vector<void*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (int parity = 0; parity < 2; ++parity)
            for (int i = parity; i < kBlocks; i += 2)
                EXPECT_TRUE(allocator.DeallocateIfOwned(blocks[i]));
        EXPECT_EQ(allocator.GetAllocationCount(), 0);
        EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    }
}

// Blocks freed on other threads, threads that end with slots in their caches, and two threads
// releasing one block: the statistics stay exact and no slot is handed out twice.
TEST(TavixDefaultAllocator, SmallBlocksAcrossThreadsKeepStatisticsExact)
{
    TavixDefaultAllocator<LowLevelAllocator> allocator("test");
    constexpr int kThreads = 8;
    constexpr int kBlocks = 3000;
    std::vector<std::vector<void*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
            {
                void* ptr = allocator.Allocate(16 + static_cast<size_t>((i * 37) % 241), 16);
                std::memset(ptr, t, 16);
                made[t].push_back(ptr);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    EXPECT_EQ(allocator.GetAllocationCount(), kThreads * kBlocks);

    // Every block is distinct and kept its content.
    std::vector<void*> all;
    for (int t = 0; t < kThreads; ++t)
        for (void* ptr : made[t])
        {
            EXPECT_EQ(*static_cast<unsigned char*>(ptr), t);
            all.push_back(ptr);
        }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());

    // Each thread frees the blocks of its neighbour and allocates a few more before it ends.
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (void* ptr : made[(t + 1) % kThreads])
                if (!allocator.DeallocateIfOwned(ptr))
                    failures.fetch_add(1);
            for (int i = 0; i < 100; ++i)
                made[(t + 1) % kThreads][i] = allocator.Allocate(40, 16);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(allocator.GetAllocationCount(), kThreads * 100);
    EXPECT_EQ(allocator.GetUsedBytes(), size_t{kThreads} * 100 * 40);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < 100; ++i)
            allocator.Deallocate(made[t][i]);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);

    void* shared = allocator.Allocate(32, 16);
    std::atomic<int> released{0};
    std::thread a([&] { released += allocator.DeallocateIfOwned(shared) ? 1 : 0; });
    std::thread b([&] { released += allocator.DeallocateIfOwned(shared) ? 1 : 0; });
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

// A thread's cache outlives an allocator it served: a new allocator in the same storage must not
// receive the dead one's slots, and its own blocks are owned by it alone.
TEST(TavixDefaultAllocator, ThreadCacheOfADeadAllocatorIsNotReused)
{
    alignas(TavixDefaultAllocator<LowLevelAllocator>) unsigned char storage[sizeof(TavixDefaultAllocator<LowLevelAllocator>)];
    auto* first = new (storage) TavixDefaultAllocator<LowLevelAllocator>("first");
    void* old = first->Allocate(48, 16);
    first->Deallocate(old); // now in this thread's cache
    first->~TavixDefaultAllocator();

    auto* second = new (storage) TavixDefaultAllocator<LowLevelAllocator>("second");
    EXPECT_FALSE(second->Owns(old));
    void* fresh = second->Allocate(48, 16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(second->Owns(fresh));
    EXPECT_EQ(second->GetAllocationCount(), 1);
    second->Deallocate(fresh);
    EXPECT_EQ(second->GetAllocationCount(), 0);
    second->~TavixDefaultAllocator();
}

TEST(AddressTracker, RegionsAreSeparatedByHighWordAndLimited)
{
    AddressTracker tracker;
    std::vector<const void*> addresses;
    for (uint64_t region = 1; region <= AddressTracker::kRegionCount; ++region)
    {
        const void* address = reinterpret_cast<const void*>((region << 32) | 0x1230);
        ASSERT_EQ(tracker.Register(address), AddressTracker::RegisterResult::Registered);
        addresses.push_back(address);
    }
    // One region more than the table holds cannot be recorded, and trying disturbs nothing.
    const void* extra = reinterpret_cast<const void*>((uint64_t{AddressTracker::kRegionCount + 1} << 32) | 0x1230);
    EXPECT_EQ(tracker.Register(extra), AddressTracker::RegisterResult::NoFreeRegion);
    EXPECT_FALSE(tracker.Contains(extra));
    for (const void* address : addresses)
        EXPECT_TRUE(tracker.Contains(address));

    // The same low word in another region is another address.
    const void* low = reinterpret_cast<const void*>(uintptr_t{0x1230});
    EXPECT_FALSE(tracker.Contains(low));
    EXPECT_TRUE(tracker.Unregister(addresses[0]));
    EXPECT_FALSE(tracker.Unregister(addresses[0]));
    EXPECT_FALSE(tracker.Contains(addresses[0]));
    // A region whose tree emptied keeps its entry and takes blocks again.
    EXPECT_EQ(tracker.Register(addresses[0]), AddressTracker::RegisterResult::Registered);
    for (const void* address : addresses)
        EXPECT_TRUE(tracker.Unregister(address));
    for (const void* address : addresses)
        EXPECT_FALSE(tracker.Contains(address));
}

// Each thread remembers the last leaf it used: that memory must answer only for its own tracker, also
// when a new tracker is made in the storage of one that died, and when two trackers take turns on
// neighbouring addresses.
TEST(AddressTracker, RememberedLeafAnswersOnlyForItsTracker)
{
    alignas(AddressTracker) unsigned char storage[sizeof(AddressTracker)];
    const void* address = reinterpret_cast<const void*>(uintptr_t{0x7f0000451230});
    const void* neighbour = reinterpret_cast<const void*>(uintptr_t{0x7f0000451240});

    AddressTracker* first = new (storage) AddressTracker();
    ASSERT_EQ(first->Register(address), AddressTracker::RegisterResult::Registered);
    EXPECT_TRUE(first->Contains(address));
    first->~AddressTracker();

    AddressTracker* second = new (storage) AddressTracker();
    EXPECT_FALSE(second->Contains(address));
    EXPECT_FALSE(second->Unregister(address));
    ASSERT_EQ(second->Register(neighbour), AddressTracker::RegisterResult::Registered);
    EXPECT_FALSE(second->Contains(address));

    AddressTracker other;
    ASSERT_EQ(other.Register(address), AddressTracker::RegisterResult::Registered);
    EXPECT_FALSE(second->Contains(address));
    EXPECT_TRUE(second->Contains(neighbour));
    EXPECT_FALSE(other.Contains(neighbour));
    EXPECT_TRUE(other.Unregister(address));
    EXPECT_TRUE(second->Unregister(neighbour));
    EXPECT_FALSE(other.Contains(address));
    EXPECT_FALSE(second->Contains(neighbour));
    second->~AddressTracker();
}

TEST(AddressTracker, ConcurrentRegistrationAndReleaseLoseNothing)
{
    AddressTracker tracker;
    constexpr int kThreads = 8;
    constexpr int kBlocksPerThread = 2000;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // Neighbouring granules of different threads share leaf words and nodes.
            for (int round = 0; round < 3; ++round)
            {
                for (int i = 0; i < kBlocksPerThread; ++i)
                {
                    const uintptr_t address = (uint64_t{7} << 32) + (static_cast<uintptr_t>(i * kThreads + t) << 4);
                    if (tracker.Register(reinterpret_cast<const void*>(address)) != AddressTracker::RegisterResult::Registered)
                        failures.fetch_add(1);
                }
                for (int i = 0; i < kBlocksPerThread; ++i)
                {
                    const uintptr_t address = (uint64_t{7} << 32) + (static_cast<uintptr_t>(i * kThreads + t) << 4);
                    if (!tracker.Contains(reinterpret_cast<const void*>(address)) ||
                        !tracker.Unregister(reinterpret_cast<const void*>(address)))
                        failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Only one of two threads releasing the same block succeeds.
    const void* shared = reinterpret_cast<const void*>(uintptr_t{0x5000});
    ASSERT_EQ(tracker.Register(shared), AddressTracker::RegisterResult::Registered);
    std::atomic<int> released{0};
    std::thread a([&] { released += tracker.Unregister(shared) ? 1 : 0; });
    std::thread b([&] { released += tracker.Unregister(shared) ? 1 : 0; });
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 1);
}
