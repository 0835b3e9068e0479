/*
 * Checks where an allocator puts its blocks relative to page boundaries, what touching the page
 * behind a block does, and how the counters follow. The page helpers turn a block's pointer and
 * size into the range of pages it covers, and the tests compare that range with what the allocator
 * promises. Accesses that must fault run inside EXPECT_DEATH, in a child process, so the parent
 * goes on with its blocks intact. Each test builds its own allocator, which lets the counters be
 * checked against absolute values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/DebugAllocator.h"
#include "Tests/Common/LogCapture.h"

namespace
{
uintptr_t PageSize()
{
    return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
}
// The mask works because a page size is a power of two: with 4096-byte pages, 5000 becomes 4096.
uintptr_t PageDown(uintptr_t address)
{
    return address & ~(PageSize() - 1);
}
// Leaves a page boundary where it is: with 4096-byte pages, 4096 stays 4096 and 4097 becomes 8192.
uintptr_t PageUp(uintptr_t address)
{
    return PageDown(address + PageSize() - 1);
}
uintptr_t Address(const void* ptr)
{
    return reinterpret_cast<uintptr_t>(ptr);
}
}

TEST(DebugAllocator, BlocksEndRightBeforeTheirGuardPage)
{
    DebugAllocator allocator("ALLOC_DEBUG_TEST");
    EXPECT_EQ(allocator.GetGuardMode(), DebugAllocator::kGuardNoAccess);
    std::vector<std::pair<void*, size_t>> blocks;
    size_t used = 0;
    for (size_t size : {1, 100, 4096, 5000})
    {
        for (int alignment : {16, 64, 4096})
        {
            unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ(Address(ptr) % alignment, 0u);
            const uintptr_t end = Address(ptr) + size;
            // The start must be aligned, so a block cannot always touch the guard page; the gap
            // only has to stay below the alignment. With 4096-byte pages, 100 bytes aligned to 16
            // start at offset 3984 and end at 4084, 12 bytes short.
            EXPECT_LT(PageUp(end) - end, static_cast<uintptr_t>(alignment)) << size << " bytes, alignment " << alignment;
            EXPECT_EQ(allocator.GetAllocationSize(ptr), size);
            EXPECT_TRUE(allocator.Owns(ptr));
            std::memset(ptr, 0xEE, size);
            blocks.emplace_back(ptr, size);
            used += size;
        }
    }
    EXPECT_EQ(allocator.GetAllocationCount(), static_cast<int>(blocks.size()));
    EXPECT_EQ(allocator.GetUsedBytes(), used);
    EXPECT_EQ(allocator.GetReservedBytes() % PageSize(), 0u);
    EXPECT_EQ(allocator.GetOverheadBytes(), allocator.GetReservedBytes() - used);

    for (const auto& [ptr, size] : blocks)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetUsedBytes(), 0u);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);
    EXPECT_EQ(allocator.GetOverheadBytes(), 0u);
    // The blocks were all live together, so the peak equals their sum, and it must survive the
    // frees.
    EXPECT_EQ(allocator.GetPeakUsedBytes(), used);
}

TEST(DebugAllocatorDeathTest, GuardPageFaultsAsItsModeSays)
{
    struct Case
    {
        int mode;
        bool readFaults;
        bool writeFaults;
    };
    for (const Case& test : {Case{2, true, true}, Case{1, false, true}, Case{0, false, false}})
    {
        SCOPED_TRACE(test.mode);
        DebugAllocator allocator("ALLOC_DEBUG_TEST");
        allocator.SetGuardMode(test.mode);
        // 128 is a multiple of 16, so the block ends exactly on the page boundary and ptr[128] is
        // the first guard byte. Volatile keeps the compiler from dropping reads whose value is
        // unused.
        volatile unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(128, 16));
        ASSERT_NE(ptr, nullptr);
        ptr[127] = 1; // the last byte of the block is fine

        if (test.readFaults)
            EXPECT_DEATH({ [[maybe_unused]] unsigned char value = ptr[128]; }, "");
        else
            EXPECT_EQ(ptr[128], 0);
        if (test.writeFaults)
        {
            EXPECT_DEATH(ptr[128] = 1, "");
        }
        else
        {
            ptr[128] = 1;
            EXPECT_EQ(ptr[128], 1);
        }
        allocator.Deallocate(const_cast<unsigned char*>(ptr));
    }
}

TEST(DebugAllocatorDeathTest, FreedBlockIsUnmapped)
{
    DebugAllocator allocator("ALLOC_DEBUG_TEST");
    volatile unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(64, 16));
    ASSERT_NE(ptr, nullptr);
    ptr[0] = 7;
    allocator.Deallocate(const_cast<unsigned char*>(ptr));
    EXPECT_DEATH({ [[maybe_unused]] unsigned char value = ptr[0]; }, "");
}

// Every page a block ever covered (header page to guard page) stays out of later blocks.
TEST(DebugAllocator, NeverPlacesABlockWhereAnEarlierOneWas)
{
    DebugAllocator allocator("ALLOC_DEBUG_TEST");
    std::vector<std::pair<uintptr_t, uintptr_t>> earlier;
    std::vector<void*> live;
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i)
    {
        const size_t size = 1 + random() % 20000;
        void* ptr = allocator.Allocate(size, 16);
        ASSERT_NE(ptr, nullptr);
        // Going back 16 bytes reaches the header's page even when the block starts on a page
        // boundary: with 4096-byte pages, 0x5000 gives 0x4000.
        const uintptr_t low = PageDown(Address(ptr) - 16);
        const uintptr_t high = PageUp(Address(ptr) + size) + PageSize();
        // The ranges are half open, so two of them may touch but not overlap.
        for (const auto& [earlierLow, earlierHigh] : earlier)
            ASSERT_TRUE(high <= earlierLow || low >= earlierHigh) << "block " << i << " reuses addresses";
        earlier.emplace_back(low, high);
        // About two blocks in three are freed at once, so an allocator that reused addresses would
        // soon be caught.
        if (random() % 3 == 0)
            live.push_back(ptr);
        else
            allocator.Deallocate(ptr);
    }
    for (void* ptr : live)
        allocator.Deallocate(ptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

TEST(DebugAllocator, ReallocateMovesToAFreshMappingAndKeepsTheOldOnFailure)
{
    DebugAllocator allocator("ALLOC_DEBUG_TEST");
    unsigned char* ptr = static_cast<unsigned char*>(allocator.Allocate(100, 16));
    ASSERT_NE(ptr, nullptr);
    std::memset(ptr, 0x3C, 100);

    unsigned char* grown = static_cast<unsigned char*>(allocator.Reallocate(ptr, 300, 16));
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, ptr);
    EXPECT_EQ(std::count(grown, grown + 100, 0x3C), 100);
    EXPECT_EQ(allocator.GetAllocationSize(grown), 300u);
    unsigned char* shrunk = static_cast<unsigned char*>(allocator.Reallocate(grown, 50, 16));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(std::count(shrunk, shrunk + 50, 0x3C), 50);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);

    // The system refuses the size: null, the block stays, and placement goes on where it was.
    EXPECT_EQ(allocator.Reallocate(shrunk, size_t(1) << 60, 16), nullptr);
    EXPECT_TRUE(allocator.Owns(shrunk));
    EXPECT_EQ(std::count(shrunk, shrunk + 50, 0x3C), 50);
    EXPECT_EQ(allocator.GetAllocationCount(), 1);
    void* next = allocator.Reallocate(nullptr, 64, 16);
    ASSERT_NE(next, nullptr);
    // The subtraction is unsigned, so a block placed below shrunk gives a huge value and fails
    // too. The refused request must not have moved the placement by its own size.
    EXPECT_LT(Address(next) - Address(shrunk), uintptr_t(1) << 20);

    allocator.Deallocate(shrunk);
    allocator.Deallocate(next);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
}

TEST(DebugAllocator, RefusesWhatItCannotServeAndForeignBlocks)
{
    LogCapture log;
    DebugAllocator allocator("ALLOC_DEBUG_TEST");
    // The pointers passed below lie 32 bytes in, so a look at a header just in front of them still
    // reads zeroed bytes of this buffer.
    alignas(16) unsigned char buffer[64] = {};
    EXPECT_FALSE(allocator.Owns(nullptr));
    EXPECT_FALSE(allocator.Owns(buffer + 32));
    EXPECT_EQ(allocator.GetAllocationSize(nullptr), 0u);

    allocator.Deallocate(buffer + 32); // must not unmap anything
    EXPECT_EQ(allocator.Reallocate(buffer + 32, 10, 16), nullptr);
    EXPECT_EQ(log.CountContaining("ALLOC_DEBUG_TEST cannot free", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("ALLOC_DEBUG_TEST cannot reallocate", kLogTypeError), 1u);

    // The header keeps offsets in 16 bits; such an alignment cannot be recorded.
    EXPECT_EQ(allocator.Allocate(16, 65536), nullptr);
    EXPECT_EQ(log.CountContaining("cannot align a block to 65536 bytes", kLogTypeError), 1u);
    EXPECT_EQ(allocator.Allocate(16, 48), nullptr);
    EXPECT_EQ(log.CountContaining("Invalid alignment 48 in allocator.", kLogTypeError), 1u);
    // So near SIZE_MAX that adding even one page wraps around.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 100, 16), nullptr);
    EXPECT_EQ(allocator.GetAllocationCount(), 0);
    EXPECT_EQ(allocator.GetReservedBytes(), 0u);

    // A mode that does not exist leaves the earlier one in force.
    allocator.SetGuardMode(7);
    EXPECT_EQ(allocator.GetGuardMode(), DebugAllocator::kGuardNoAccess);
    allocator.SetGuardMode(1);
    EXPECT_EQ(allocator.GetGuardMode(), DebugAllocator::kGuardReadOnly);
}
