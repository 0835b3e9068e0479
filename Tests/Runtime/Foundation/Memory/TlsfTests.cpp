/*
 * Exercises the TLSF allocator through its public functions on pools whose memory each test
 * supplies. A test builds a pool, allocates, resizes or frees blocks in it, and then compares a
 * snapshot of the heap with what the calls should have left behind. tlsf_check serves as the
 * common oracle: 0 means the bookkeeping agrees with itself, a negative result means it doesn't.
 * One test replaces hand-picked sequences with thousands of random operations checked against a
 * separate model.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sys/mman.h>
#include <vector>

#include "Runtime/Foundation/Memory/Tlsf.h"
#include "Tests/Common/ConsoleCapture.h"

namespace
{
// Copy of what the heap walk reports for one block, so a test can inspect it after the walk has
// ended. It goes stale with the next allocation or free.
struct WalkedBlock
{
    void* ptr;
    size_t size;
    bool used;
};

std::vector<WalkedBlock> Walk(tlsf_t tlsf)
{
    std::vector<WalkedBlock> blocks;
    // The walker is a plain function pointer, so the lambda can't capture anything; the vector
    // travels through the user argument instead and is cast back inside.
    tlsf_walk_heap(
        tlsf,
        [](void* ptr, size_t size, int used, void* user) {
            static_cast<std::vector<WalkedBlock>*>(user)->push_back(WalkedBlock{ptr, size, used != 0});
        },
        &blocks);
    return blocks;
}

// 16-byte aligned pool memory owned by the test.
class PoolMemory
{
public:
    // Storage is rounded up to whole 16-byte chunks while m_Bytes keeps the exact figure. For 6575
    // bytes that gives 6575 / 16 + 1 = 411 chunks, or 6576 bytes, yet tlsf_create is still told
    // 6575.
    explicit PoolMemory(size_t bytes) : m_Chunks(bytes / sizeof(Chunk) + 1), m_Bytes(bytes) {}
    // The returned handle works inside m_Chunks, so this object has to outlive every use of it.
    tlsf_t Create() { return tlsf_create(m_Chunks.data(), m_Bytes); }

private:
    struct alignas(16) Chunk
    {
        unsigned char bytes[16];
    };
    std::vector<Chunk> m_Chunks;
    size_t m_Bytes;
};

// Edits the 8-byte size word directly in front of a block's memory. The bit argument is a mask,
// not an index: 1 marks the block itself as free, 2 marks the block before it as free.
void SetSizeWordBit(void* ptr, uint64_t bit, bool set)
{
    uint64_t* sizeWord = reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(ptr) - 8);
    *sizeWord = set ? (*sizeWord | bit) : (*sizeWord & ~bit);
}
}

TEST(Tlsf, PoolNeedsRoomForOneMinimalBlock)
{
    {
        ConsoleCapture console;
        PoolMemory memory(6575);
        EXPECT_EQ(memory.Create(), nullptr);
        EXPECT_EQ(console.Text(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
    }

    PoolMemory memory(6576);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    // 6576 bytes leave a single block of 24, so 6552 bytes of this pool go to bookkeeping.
    EXPECT_EQ(blocks[0].size, 24u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // 20 bytes are rounded up to the 24-byte minimum, which uses up the only block.
    void* ptr = tlsf_memalign(tlsf, 8, 20);
    ASSERT_NE(ptr, nullptr);
    EXPECT_EQ(tlsf_block_size(ptr), 24u);
    std::memset(ptr, 0x5A, 24); // the whole block is the caller's
    EXPECT_EQ(tlsf_memalign(tlsf, 8, 1), nullptr);
    // Had the 24-byte fill reached any bookkeeping, this check would notice.
    EXPECT_EQ(tlsf_check(tlsf), 0);
    tlsf_free(tlsf, ptr);
    blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_FALSE(blocks[0].used);
    EXPECT_EQ(tlsf_check(tlsf), 0);
    tlsf_destroy(tlsf);
}

// A pool of exactly 2^32 bytes would index past the last size class; the largest valid one works.
TEST(Tlsf, PoolSizeStaysBelowFourGigabytes)
{
    // With the overhead added on top, the free block would be exactly 2^32 bytes, one step beyond
    // the limit.
    const size_t bytes = (size_t(1) << 32) + kTlsfPoolOverhead;
    // MAP_NORESERVE asks for address space without reserving swap, and pages get memory only once
    // touched, so a 4 GB mapping is affordable here.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        GTEST_SKIP() << "no address space for a 4 GB pool";
    {
        ConsoleCapture console;
        EXPECT_EQ(tlsf_create(memory, bytes), nullptr);
        // A pool that is too large is reported with the same message as one that is too small.
        EXPECT_EQ(console.Count("Pool size must be at least 6576 bytes"), 1u);
    }
    // Eight bytes less give a block of 2^32 - 8, the largest size accepted.
    tlsf_t tlsf = tlsf_create(memory, bytes - 8);
    ASSERT_NE(tlsf, nullptr);
    EXPECT_EQ(Walk(tlsf)[0].size, (size_t(1) << 32) - 8);
    // The test never writes to this 3 GB block, so its pages need not be backed by real memory.
    void* big = tlsf_memalign(tlsf, 8, size_t(3) << 30);
    EXPECT_NE(big, nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 8, size_t(1) << 32), nullptr); // beyond any block
    EXPECT_EQ(tlsf_check(tlsf), 0);
    munmap(memory, bytes);
}

TEST(Tlsf, MemalignHonoursAlignmentAndSize)
{
    PoolMemory memory(1 << 20);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    std::vector<void*> blocks;
    // Blocks stay allocated across all rounds, so later, stricter alignments have to be carved out
    // of a heap that is already in use.
    for (size_t alignment : {8, 16, 32, 64, 256, 4096})
    {
        for (size_t size : {1, 24, 100, 1000, 5000})
        {
            void* ptr = tlsf_memalign(tlsf, alignment, size);
            ASSERT_NE(ptr, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(ptr) % alignment, 0u) << "alignment " << alignment;
            // Together these two bounds limit the waste: a request for 100 bytes must yield 100 to
            // 131, and a request for 1 byte yields 24 to 55 because of the minimum.
            EXPECT_GE(tlsf_block_size(ptr), std::max<size_t>(size, 24));
            EXPECT_LT(tlsf_block_size(ptr), std::max<size_t>(size, 24) + 32); // the tail went back
            // Filling the full block size, not only the requested size, would damage a neighbour
            // if blocks overlapped; the check after each alignment looks for that.
            std::memset(ptr, 0xC3, tlsf_block_size(ptr));
            blocks.push_back(ptr);
        }
        EXPECT_EQ(tlsf_check(tlsf), 0);
    }
    // Sizes of zero and of 2^32 are refused with null, as is an alignment that isn't a power of
    // two.
    EXPECT_EQ(tlsf_memalign(tlsf, 8, 0), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 8, size_t(1) << 32), nullptr);
    EXPECT_EQ(tlsf_memalign(tlsf, 24, 100), nullptr); // not a power of two
    EXPECT_EQ(tlsf_block_size(nullptr), 0u);
    for (void* ptr : blocks)
        tlsf_free(tlsf, ptr);
    EXPECT_EQ(Walk(tlsf).size(), 1u); // everything merged back
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, ReallocGrowsIntoFreeNeighbourWithoutMoving)
{
    PoolMemory memory(64 * 1024);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    unsigned char* first = static_cast<unsigned char*>(tlsf_memalign(tlsf, 8, 64));
    void* second = tlsf_memalign(tlsf, 8, 64);
    // The third block stays in use so that the freed second one can't merge with the rest of the
    // pool. Growth therefore has to come from the second block alone, and 64 + 64 bytes already
    // cover the 120 asked for.
    void* third = tlsf_memalign(tlsf, 8, 64);
    ASSERT_TRUE(first && second && third);
    for (int i = 0; i < 64; ++i)
        first[i] = static_cast<unsigned char>(i);
    tlsf_free(tlsf, second);

    EXPECT_EQ(tlsf_realloc(tlsf, first, 8, 120), first);
    EXPECT_GE(tlsf_block_size(first), 120u);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(first[i], i);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // Shrinking stays in place and returns the tail.
    EXPECT_EQ(tlsf_realloc(tlsf, first, 8, 24), first);
    EXPECT_EQ(tlsf_block_size(first), 24u);
    // The walk goes in address order with first at the front, so index 1 is the block right behind
    // it: the tail given back by shrinking.
    EXPECT_FALSE(Walk(tlsf)[1].used);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, ReallocMovesOrFailsKeepingTheOldBlock)
{
    PoolMemory memory(16 * 1024);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    unsigned char* first = static_cast<unsigned char*>(tlsf_memalign(tlsf, 8, 100));
    void* second = tlsf_memalign(tlsf, 8, 100);
    ASSERT_TRUE(first && second);
    std::memset(first, 0x7E, 100);

    // The used neighbour forces a move; the content comes along.
    unsigned char* moved = static_cast<unsigned char*>(tlsf_realloc(tlsf, first, 8, 500));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, first);
    // Only the 100 bytes written earlier are compared; the rest of the 500 has no defined content.
    EXPECT_EQ(std::count(moved, moved + 100, 0x7E), 100);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // Too big for the pool: null, and the block is untouched.
    const size_t before = tlsf_block_size(moved);
    EXPECT_EQ(tlsf_realloc(tlsf, moved, 8, 64 * 1024), nullptr);
    // 2^40 is beyond the block size limit as well as beyond this pool, so an oversized request
    // must not wrap round to a small one.
    EXPECT_EQ(tlsf_realloc(tlsf, moved, 8, size_t(1) << 40), nullptr);
    EXPECT_EQ(tlsf_block_size(moved), before);
    EXPECT_EQ(std::count(moved, moved + 100, 0x7E), 100);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // A misaligned block moves to honour a larger alignment.
    void* aligned = tlsf_realloc(tlsf, moved, 256, 200);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    // Null is the normal result here and not a failure: the block is gone and aligned must not be
    // used again.
    EXPECT_EQ(tlsf_realloc(tlsf, aligned, 8, 0), nullptr); // size 0 frees
    EXPECT_NE(tlsf_realloc(tlsf, nullptr, 8, 40), nullptr); // null allocates
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

// Random allocations, reallocations and frees against a model of the live blocks: blocks never
// overlap, keep their content, the heap stays consistent, and everything merges back at the end.
TEST(Tlsf, RandomOperationsKeepTheHeapSound)
{
    constexpr size_t kPoolBytes = 256 * 1024;
    PoolMemory memory(kPoolBytes);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    // Size of the single free block before any allocation, compared again at the end to show that
    // nothing was lost.
    const size_t wholePool = Walk(tlsf)[0].size;

    // Model of one live block, keyed by its address. The size is the requested one, which may be
    // smaller than the block the allocator handed out.
    struct Live
    {
        size_t size;
        unsigned char fill;
    };
    std::map<uintptr_t, Live> live;
    // The constant seed repeats the same sequence on each run with a given standard library, so a
    // failing step number can be reproduced.
    std::mt19937 random(20240611);
    // Returns 0 to count - 1. The count must not be zero, since count - 1 would wrap; the loop
    // tests live.empty() before picking a victim.
    auto pick = [&random](size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); };
    const size_t alignments[] = {8, 16, 32, 64, 128};

    auto largestFree = [&tlsf] {
        size_t largest = 0;
        for (const WalkedBlock& block : Walk(tlsf))
            largest = block.used ? largest : std::max(largest, block.size);
        return largest;
    };
    // Checks a new block against its neighbours in the model and then records it. The ASSERT
    // macros leave only this lambda, not the test around it.
    auto place = [&](void* ptr, size_t size, size_t alignment) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(ptr);
        ASSERT_EQ(address % alignment, 0u);
        ASSERT_GE(tlsf_block_size(ptr), size);
        // Finds the first live block at or after the address. If the allocator handed out an
        // address that is still live, next would be that very entry and the comparison below would
        // fail, as size is at least 1.
        auto next = live.lower_bound(address);
        if (next != live.end())
        {
            ASSERT_LE(address + size, next->first);
        }
        if (next != live.begin())
        {
            ASSERT_LE(std::prev(next)->first + std::prev(next)->second.size, address);
        }
        // Fill values run from 1 to 255, so zeroed memory can never pass for a block's content.
        const unsigned char fill = static_cast<unsigned char>(pick(255) + 1);
        std::memset(ptr, fill, size);
        live[address] = Live{size, fill};
    };
    auto verifyContents = [&] {
        for (const auto& [address, block] : live)
        {
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(address);
            ASSERT_EQ(static_cast<size_t>(std::count(bytes, bytes + block.size, block.fill)), block.size);
        }
    };

    for (int step = 0; step < 6000; ++step)
    {
        // Out of 100 values, 0 to 44 allocate, 45 to 79 free and 80 to 99 reallocate. An empty
        // model forces an allocation, because the other two need a victim.
        const size_t choice = pick(100);
        // One request in ten may reach 20000 bytes and the rest stay within 600, which mixes large
        // blocks with many small ones and breaks up the 256 KB pool.
        const size_t size = pick(10) == 0 ? 1 + pick(20000) : 1 + pick(600);
        const size_t alignment = alignments[pick(5)];
        if (choice < 45 || live.empty())
        {
            // Null is acceptable when the pool is full or fragmented, but only if no large free
            // block remained. For size 600 and alignment 8 the largest must be below 2 * (600 + 8
            // + 64) = 1344 bytes.
            void* ptr = tlsf_memalign(tlsf, alignment, size);
            // On failure: a block twice the search size would sit in a higher class and be found.
            if (ptr != nullptr)
                place(ptr, size, alignment);
            else
                EXPECT_LT(largestFree(), 2 * (size + alignment + 64)) << "step " << step;
        }
        else
        {
            auto victim = std::next(live.begin(), static_cast<long>(pick(live.size())));
            void* ptr = reinterpret_cast<void*>(victim->first);
            // Copied because the map entry is erased before the old values are last needed.
            const Live old = victim->second;
            if (choice < 80)
            {
                live.erase(victim);
                tlsf_free(tlsf, ptr);
            }
            else
            {
                void* moved = tlsf_realloc(tlsf, ptr, alignment, size);
                // A failed reallocation must leave the old block alive and unchanged, so its model
                // entry stays too.
                if (moved == nullptr)
                {
                    ASSERT_EQ(static_cast<size_t>(std::count(static_cast<unsigned char*>(ptr),
                                                             static_cast<unsigned char*>(ptr) + old.size, old.fill)),
                              old.size);
                }
                else
                {
                    // Content is preserved up to the smaller size: going from 500 to 200 or from
                    // 200 to 500 compares 200 bytes either way.
                    const size_t kept = std::min(old.size, size);
                    ASSERT_EQ(static_cast<size_t>(std::count(static_cast<unsigned char*>(moved),
                                                             static_cast<unsigned char*>(moved) + kept, old.fill)),
                              kept);
                    // Must come before place: if the block stayed where it was, its old entry
                    // would look like an overlapping neighbour.
                    live.erase(victim);
                    place(moved, size, alignment);
                }
            }
        }
        ASSERT_EQ(tlsf_check(tlsf), 0) << "step " << step;
        // Reading every live block and walking the heap is slower than tlsf_check, so it runs on
        // every hundredth step only.
        if (step % 100 == 0)
        {
            verifyContents();
            size_t used = 0;
            for (const WalkedBlock& block : Walk(tlsf))
                used += block.used ? 1 : 0;
            // Equal counts show that no block is still marked used after its free, and that none
            // of the live ones has vanished.
            ASSERT_EQ(used, live.size());
        }
    }

    verifyContents();
    for (const auto& [address, block] : live)
        tlsf_free(tlsf, reinterpret_cast<void*>(address));
    const std::vector<WalkedBlock> blocks = Walk(tlsf);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].size, wholePool);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, CheckCountsInconsistencies)
{
    PoolMemory memory(16 * 1024);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    void* first = tlsf_memalign(tlsf, 8, 100);
    void* second = tlsf_memalign(tlsf, 8, 100);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // Claim the used predecessor is free.
    SetSizeWordBit(second, 2, true);
    EXPECT_LT(tlsf_check(tlsf), 0);
    // Each corruption is undone before the next one, so that every negative result has a single
    // cause.
    SetSizeWordBit(second, 2, false);
    EXPECT_EQ(tlsf_check(tlsf), 0);

    // A free block marked used while still listed.
    tlsf_free(tlsf, first);
    // Clearing bit 1 makes the freed block claim to be in use.
    SetSizeWordBit(first, 1, false);
    EXPECT_LT(tlsf_check(tlsf), 0);
    SetSizeWordBit(first, 1, true);
    EXPECT_EQ(tlsf_check(tlsf), 0);
}

TEST(Tlsf, WalkWithoutWalkerPrintsEveryBlock)
{
    PoolMemory memory(16 * 1024);
    tlsf_t tlsf = memory.Create();
    ASSERT_NE(tlsf, nullptr);
    void* ptr = tlsf_memalign(tlsf, 8, 64);
    ASSERT_NE(ptr, nullptr);
    // Capturing starts after the setup, so only output from the walk is counted.
    ConsoleCapture console;
    tlsf_walk_heap(tlsf, nullptr, nullptr);
    const std::string text = console.Text();
    // One tab per printed block: the allocated one and the free remainder.
    EXPECT_EQ(console.Count("\t"), 2u);
    char expected[64];
    // The size is printed in hexadecimal, so the 64-byte block appears as 40.
    snprintf(expected, sizeof(expected), "\t%p used size: 40 (", ptr);
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(console.Count(" free size: "), 1u);
}
