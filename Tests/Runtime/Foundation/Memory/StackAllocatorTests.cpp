#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Tests/Common/LogCapture.h"

namespace
{
bool AlignedTo(const void* ptr, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(ptr) % alignment == 0;
}

class StackAllocatorTest : public ::testing::Test
{
protected:
    static constexpr size_t kBlockSize = 4096;
    StackAllocator m_Stack{kBlockSize, MemoryLabel::TempOverflow, "TestStack"};
};
}

TEST_F(StackAllocatorTest, OutOfOrderFreesAreReclaimedOnceEverythingAboveIsGone)
{
    void* first = m_Stack.Allocate(100, 16);
    void* second = m_Stack.Allocate(100, 16);
    void* third = m_Stack.Allocate(100, 16);
    ASSERT_TRUE(m_Stack.InBlock(first) && m_Stack.InBlock(second) && m_Stack.InBlock(third));
    EXPECT_EQ(m_Stack.GetUsedBytes(), 300u);
    EXPECT_EQ(m_Stack.GetOverheadBytes(), 3 * StackAllocator::kHeaderSize);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 3);
    EXPECT_EQ(m_Stack.GetReservedBytes(), kBlockSize);

    m_Stack.Deallocate(second);
    EXPECT_EQ(m_Stack.GetTopAllocation(), third);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 200u);
    // Freeing the same block twice must not take it off the statistics twice.
    m_Stack.Deallocate(second);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 2);

    m_Stack.Deallocate(third);
    EXPECT_EQ(m_Stack.GetTopAllocation(), first) << "the freed second block is popped with the third";
    m_Stack.Deallocate(first);
    EXPECT_EQ(m_Stack.GetTopAllocation(), nullptr);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 0u);
    EXPECT_EQ(m_Stack.GetOverheadBytes(), 0u);
    EXPECT_EQ(m_Stack.GetAllocationCount(), 0);
    EXPECT_EQ(m_Stack.GetPeakUsedBytes(), 300u);

    // The whole block is free again: the next allocation starts where the first did.
    void* again = m_Stack.Allocate(100, 16);
    EXPECT_EQ(again, first);
    m_Stack.Deallocate(again);
}

TEST_F(StackAllocatorTest, AllocationsAreAlignedAndKnowTheirSize)
{
    const int alignments[] = {4, 16, 32, 64, 256};
    void* blocks[std::size(alignments)];
    for (size_t i = 0; i < std::size(alignments); ++i)
    {
        blocks[i] = m_Stack.Allocate(10 + i, alignments[i]);
        ASSERT_TRUE(m_Stack.InBlock(blocks[i])) << alignments[i];
        EXPECT_TRUE(AlignedTo(blocks[i], static_cast<size_t>(alignments[i]))) << alignments[i];
        EXPECT_EQ(m_Stack.GetAllocationSize(blocks[i]), 10 + i);
        EXPECT_TRUE(m_Stack.Owns(blocks[i]));
        std::memset(blocks[i], 0xAB, 10 + i);
    }
    for (size_t i = std::size(alignments); i-- > 0;)
        m_Stack.Deallocate(blocks[i]);
    EXPECT_EQ(m_Stack.GetTopAllocation(), nullptr);
    EXPECT_FALSE(m_Stack.Owns(blocks[0])) << "an empty stack owns nothing in its block";
}

TEST(StackAllocator, RequestsThatDoNotFitOverflowToTheOverflowLabel)
{
    BaseAllocator* overflow = GetMemoryManager().GetAllocator(MemoryLabel::TempOverflow);
    ASSERT_NE(overflow, nullptr);

    // A 256-byte block holds exactly one 240-byte request with its 16-byte header.
    const struct
    {
        size_t size;
        bool fits;
    } cases[] = {{240, true}, {241, false}, {4096, false}};
    for (const auto& c : cases)
    {
        StackAllocator stack(256, MemoryLabel::TempOverflow, "SmallStack");
        void* ptr = stack.Allocate(c.size, 16);
        ASSERT_NE(ptr, nullptr);
        EXPECT_EQ(stack.InBlock(ptr), c.fits) << c.size;
        EXPECT_EQ(overflow->Owns(ptr), !c.fits) << c.size;
        EXPECT_TRUE(stack.Owns(ptr)) << "overflow memory is owned through the overflow allocator";
        EXPECT_EQ(stack.GetAllocationCount(), c.fits ? 1 : 0) << c.size;
        EXPECT_GE(stack.GetAllocationSize(ptr), c.size);
        std::memset(ptr, 0x5A, c.size);
        EXPECT_TRUE(stack.DeallocateIfOwned(ptr));
        EXPECT_EQ(stack.GetTopAllocation(), nullptr);
    }

    // Once the block is full even one byte overflows, and its free goes back to the overflow allocator.
    StackAllocator stack(256, MemoryLabel::TempOverflow, "FullStack");
    void* filling = stack.Allocate(240, 16);
    void* next = stack.Allocate(1, 16);
    ASSERT_TRUE(stack.InBlock(filling));
    EXPECT_FALSE(stack.InBlock(next));
    EXPECT_TRUE(overflow->Owns(next));
    stack.Deallocate(next);
    EXPECT_FALSE(overflow->Owns(next));
    EXPECT_EQ(stack.GetTopAllocation(), filling);
    stack.Deallocate(filling);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
}

TEST_F(StackAllocatorTest, ReallocateGrowsTheTopInPlaceAndMovesBlocksBelowIt)
{
    char* lower = static_cast<char*>(m_Stack.Allocate(64, 16));
    char* top = static_cast<char*>(m_Stack.Allocate(64, 16));
    std::memset(lower, 'L', 64);
    std::memset(top, 'T', 64);

    EXPECT_EQ(m_Stack.Reallocate(top, 512, 16), top);
    EXPECT_EQ(m_Stack.GetAllocationSize(top), 512u);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 64u + 512u);
    EXPECT_EQ(top[63], 'T');

    // Shrinking below the top stays in place.
    EXPECT_EQ(m_Stack.Reallocate(lower, 32, 16), lower);
    EXPECT_EQ(m_Stack.GetAllocationSize(lower), 32u);

    char* moved = static_cast<char*>(m_Stack.Reallocate(lower, 128, 16));
    ASSERT_NE(moved, lower);
    EXPECT_TRUE(m_Stack.InBlock(moved));
    EXPECT_EQ(m_Stack.GetTopAllocation(), moved);
    EXPECT_EQ(std::string(moved, 32), std::string(32, 'L'));
    EXPECT_EQ(m_Stack.GetAllocationCount(), 2) << "the old block was freed";

    // The top cannot grow past the block: it moves to overflow memory, contents kept.
    std::memset(moved, 'M', 128);
    char* outside = static_cast<char*>(m_Stack.Reallocate(moved, kBlockSize * 2, 16));
    ASSERT_NE(outside, nullptr);
    EXPECT_FALSE(m_Stack.InBlock(outside));
    EXPECT_EQ(std::string(outside, 128), std::string(128, 'M'));
    EXPECT_EQ(m_Stack.GetTopAllocation(), top);

    // Overflow memory reallocates through the overflow allocator.
    char* outsideAgain = static_cast<char*>(m_Stack.Reallocate(outside, kBlockSize * 3, 16));
    ASSERT_NE(outsideAgain, nullptr);
    EXPECT_EQ(outsideAgain[127], 'M');
    m_Stack.Deallocate(outsideAgain);

    m_Stack.Deallocate(top);
    EXPECT_EQ(m_Stack.GetTopAllocation(), nullptr);
    EXPECT_EQ(m_Stack.GetUsedBytes(), 0u);

    void* fresh = m_Stack.Reallocate(nullptr, 40, 16);
    EXPECT_TRUE(m_Stack.InBlock(fresh));
    m_Stack.Deallocate(fresh);
}

TEST(StackAllocator, BadInputIsRefusedWithAnError)
{
    LogCapture log;
    StackAllocator loops(1024, MemoryLabel::TempAlloc, "LoopingStack");
    EXPECT_EQ(loops.GetOverflowLabel(), MemoryLabel::TempOverflow);
    EXPECT_EQ(log.CountContaining("cannot be the overflow label", kLogTypeError), 1u);

    for (int alignment : {0, 3, -16})
    {
        EXPECT_EQ(loops.Allocate(8, alignment), nullptr) << alignment;
        EXPECT_EQ(log.CountContaining(Format("alignment %d is not a power of two", alignment).c_str(), kLogTypeError), 1u);
    }
    EXPECT_EQ(loops.GetAllocationCount(), 0);
}

TEST(StackAllocator, MainThreadServesTempAllocAndOverflowsToJobMemory)
{
    StackAllocator* stack = GetCurrentThreadStackAllocator();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetOverflowLabel(), MemoryLabel::TempJobAlloc);
    void* scratch = MemAlloc(256, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
    EXPECT_EQ(stack->GetTopAllocation(), scratch);
    MemFree(scratch, MemoryLabel::TempAlloc);
    EXPECT_NE(stack->GetTopAllocation(), scratch);

    // Larger than the main thread's stack: served as job memory, which in turn overflows, and the
    // free under TempAlloc finds its way back along the same chain.
    const size_t large = stack->GetBlockSize() + 1;
    char* big = static_cast<char*>(MemAlloc(large, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__));
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack->InBlock(big));
    EXPECT_TRUE(GetMemoryManager().GetAllocator(MemoryLabel::TempJobAlloc)->Owns(big));
    std::memset(big, 1, large);
    MemFree(big, MemoryLabel::TempAlloc);
}

TEST(TLSAllocator, ServesEachThreadFromItsOwnStack)
{
    LogCapture log;
    const char* const onlyOne = "Only one instance of the TLS allocator is allowed because of TLS implementation";
    const int before = TLSAllocator<StackAllocator>::GetInstanceCount();
    TLSAllocator<StackAllocator> tls("TestTLS");
    EXPECT_EQ(log.CountContaining(onlyOne, kLogTypeError), before > 0 ? 1u : 0u);
    {
        TLSAllocator<StackAllocator> second("SecondTLS");
        EXPECT_EQ(log.CountContaining(onlyOne, kLogTypeError), before > 0 ? 2u : 1u);
    }
    EXPECT_EQ(TLSAllocator<StackAllocator>::GetInstanceCount(), before + 1);

    // A plain std::thread is not attached by the manager, so its binding is ours to test.
    std::thread worker([&tls] {
        int local = 0;
        EXPECT_FALSE(tls.IsUsableOnThisThread());
        EXPECT_EQ(tls.Allocate(32, 16), nullptr);
        EXPECT_EQ(tls.Reallocate(nullptr, 32, 16), nullptr);
        EXPECT_FALSE(tls.DeallocateIfOwned(&local));
        EXPECT_FALSE(tls.Owns(&local));

        StackAllocator* stack = TAVIX_NEW(StackAllocator, MemoryLabel::Manager, 1024, MemoryLabel::TempOverflow, "WorkerStack");
        ASSERT_NE(stack, nullptr);
        tls.AttachThreadAllocator(stack);
        EXPECT_TRUE(tls.IsUsableOnThisThread());
        EXPECT_EQ(GetCurrentThreadStackAllocator(), stack);

        void* kept = tls.Allocate(100, 16);
        ASSERT_TRUE(stack->InBlock(kept));
        EXPECT_TRUE(tls.Owns(kept));
        EXPECT_EQ(tls.GetAllocationSize(kept), 100u);
        EXPECT_EQ(tls.GetUsedBytes(), 100u);
        EXPECT_EQ(tls.GetOverheadBytes(), StackAllocator::kHeaderSize);
        EXPECT_EQ(tls.GetReservedBytes(), 1024u);

        void* freed = tls.Reallocate(nullptr, 50, 16);
        EXPECT_TRUE(tls.DeallocateIfOwned(freed));
        EXPECT_EQ(tls.GetUsedBytes(), 100u);

        std::thread other([] { EXPECT_EQ(GetCurrentThreadStackAllocator(), nullptr); });
        other.join();

        // Detach destroys the stack even with a block still live.
        tls.DetachThreadAllocator();
        EXPECT_FALSE(tls.IsUsableOnThisThread());
        EXPECT_EQ(GetCurrentThreadStackAllocator(), nullptr);
        EXPECT_EQ(tls.GetUsedBytes(), 0u);
        EXPECT_EQ(tls.GetReservedBytes(), 0u);
        tls.DetachThreadAllocator(); // nothing attached: no effect
    });
    worker.join();
}
