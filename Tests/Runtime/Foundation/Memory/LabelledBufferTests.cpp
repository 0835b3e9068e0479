/*
 * Checks that buffers allocated under a memory label own their block, copy and move it correctly
 * and give it back. Allocation goes through the shared memory manager, so the tests read the
 * label's allocator count first, let the buffers die in an inner scope and compare again. The fill
 * pattern makes lost or shifted bytes visible.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Memory/AutoFreeTempBuffer.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/LabelledBuffer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr MemoryLabel kLabel = MemoryLabel::Test;

// This counts what the label's allocator holds for the whole process, so only differences from an
// earlier reading mean anything.
int AllocationCount(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}

// The value wraps at 256: with seed 3, byte 36 is 255 and byte 37 is 6. Neighbouring bytes differ,
// so contents moved by one place are noticed.
void FillPattern(uint8_t* bytes, size_t count, uint8_t seed)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
}
} // namespace

TEST(AutoFreeTempBuffer, FreesAHeapArrayUnderItsLabelAndLeavesNullAlone)
{
    const int before = AllocationCount(kLabel);
    {
        void* heapArray = MemAlloc(4096, 16, kLabel, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(heapArray, nullptr);
        AutoFreeTempBuffer guard(heapArray, kLabel);
        // Stands for the case where the array lives on the stack and there is nothing to free.
        AutoFreeTempBuffer stackArrayGuard(nullptr, kLabel);
        EXPECT_EQ(AllocationCount(kLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kLabel), before);
}

TEST(LabelledBuffer, CopyTakesTheSourceCapacityUnderItsLabelWithTheBytesInUse)
{
    const int before = AllocationCount(kLabel);
    {
        LabelledBuffer source(kLabel);
        // Reserving more than is filled keeps capacity (200) and size (100) apart, so the copy
        // must carry over both.
        ASSERT_TRUE(source.Reserve(200));
        uint8_t pattern[100];
        FillPattern(pattern, sizeof(pattern), 3);
        ASSERT_TRUE(source.Append(pattern, sizeof(pattern)));
        source.SetExtra(0xABCD1234u);

        LabelledBuffer copy = LabelledBufferCopy(source);
        EXPECT_EQ(copy.GetLabel(), kLabel);
        EXPECT_EQ(copy.GetCapacity(), 200u);
        EXPECT_EQ(copy.GetSize(), 100u);
        EXPECT_EQ(copy.GetExtra(), 0xABCD1234u);
        ASSERT_NE(copy.GetData(), nullptr);
        EXPECT_NE(copy.GetData(), source.GetData());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.GetData()) % LabelledBuffer::kAlignment, 0u);
        EXPECT_EQ(std::memcmp(copy.GetData(), pattern, sizeof(pattern)), 0);
        EXPECT_EQ(AllocationCount(kLabel), before + 2);

        source.GetData()[0] ^= 0xFF;
        EXPECT_EQ(copy.GetData()[0], pattern[0]) << "the copy owns its own block";
    }
    EXPECT_EQ(AllocationCount(kLabel), before);
}

TEST(LabelledBuffer, EmptySourceCopiesWithoutAllocating)
{
    const int before = AllocationCount(kLabel);
    LabelledBuffer source(kLabel);
    // The extra value must be copied even when there is no block to copy.
    source.SetExtra(5);
    LabelledBuffer copy = LabelledBufferCopy(source);
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_EQ(copy.GetCapacity(), 0u);
    EXPECT_EQ(copy.GetSize(), 0u);
    EXPECT_EQ(copy.GetExtra(), 5u);
    EXPECT_EQ(AllocationCount(kLabel), before);
}

TEST(LabelledBuffer, AppendGrowsKeepingTheBytesAndAMoveHandsTheBlockOver)
{
    const int before = AllocationCount(kLabel);
    {
        uint8_t pattern[300];
        FillPattern(pattern, sizeof(pattern), 11);
        LabelledBuffer buffer(kLabel);
        ASSERT_TRUE(buffer.Append(pattern, 10));
        // The second append needs 300 bytes in all; the 10 already stored must survive any growth.
        ASSERT_TRUE(buffer.Append(pattern + 10, 290));
        EXPECT_GE(buffer.GetCapacity(), 300u);
        EXPECT_EQ(buffer.GetSize(), 300u);
        EXPECT_EQ(std::memcmp(buffer.GetData(), pattern, sizeof(pattern)), 0);

        LabelledBuffer moved(std::move(buffer));
        // The source must let go of the block, or both destructors would free it.
        EXPECT_EQ(buffer.GetData(), nullptr);
        EXPECT_EQ(moved.GetSize(), 300u);
        EXPECT_EQ(AllocationCount(kLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kLabel), before);
}
