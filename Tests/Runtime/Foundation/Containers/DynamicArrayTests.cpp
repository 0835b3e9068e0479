/*
 * Pins the growth, ownership and copying rules of dynamic_array, using int and uint16_t elements.
 * Arrays are built on an allocator label, filled by pushes, resizes or inserts, and judged by
 * size, capacity and contents. Ownership is checked through the label's allocator, by its
 * allocation count or by asking whether it owns the buffer. The wrapping cases start from a stack
 * array, which must keep its contents once the container moves to storage of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"

TEST(DynamicArray, GrowsByDoublingFromOne)
{
    dynamic_array<int> values(MemoryLabel::Default);
    EXPECT_EQ(values.capacity(), 0u);
    // Capacity after each push: only a full array grows, so pushes 3 and 4 share 4, and the ninth
    // takes 8 to 16.
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    {
        values.push_back(static_cast<int>(i));
        EXPECT_EQ(values.capacity(), expected[i]) << "after push " << i + 1;
    }
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], static_cast<int>(i));
}

TEST(DynamicArray, ResizeGrowthRule)
{
    // An inexact resize past the capacity takes the larger of twice the capacity and the request:
    // 8 to 10 gives 16, 8 to 20 gives 20. An exact one takes the request itself, and going down to
    // 4 keeps the 8.
    const struct
    {
        size_t capacity, newSize;
        bool exact;
        size_t expectedCapacity;
    } cases[] = {
        {8, 10, false, 16}, {8, 20, false, 20}, {8, 10, true, 10}, {8, 16, false, 16}, {8, 4, false, 8},
    };
    for (const auto& c : cases)
    {
        dynamic_array<int> values(MemoryLabel::Default);
        values.reserve(c.capacity);
        values.resize_uninitialized(c.newSize, c.exact);
        EXPECT_EQ(values.size(), c.newSize);
        EXPECT_EQ(values.capacity(), c.expectedCapacity) << c.capacity << " -> " << c.newSize;
    }

    dynamic_array<uint16_t> filled(MemoryLabel::Default);
    filled.push_back(1);
    // Only the elements added here take the fill value, so element 0 stays 1.
    filled.resize_initialized(4, 9);
    EXPECT_EQ(filled[0], 1);
    EXPECT_EQ(filled[3], 9);
}

TEST(DynamicArray, WrapsExternalMemoryUntilItGrows)
{
    int external[3] = {1, 2, 3};
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(MemoryLabel::Default);
    const int countBefore = allocator->GetAllocationCount();
    {
        dynamic_array<int> view(external, 3, MemoryLabel::Default);
        EXPECT_FALSE(view.owns_data());
        EXPECT_EQ(view.data(), external);
        EXPECT_EQ(view.capacity(), 3u);
    }
    EXPECT_EQ(allocator->GetAllocationCount(), countBefore); // the wrapper freed nothing

    dynamic_array<int> view(external, 3, MemoryLabel::Default);
    // The wrapped block is full at 3, so this push moves the elements to an owned block of twice
    // that capacity.
    view.push_back(4);
    EXPECT_TRUE(view.owns_data());
    EXPECT_NE(view.data(), external);
    EXPECT_EQ(view.capacity(), 6u);
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[3], 4);
    EXPECT_EQ(external[2], 3);

    // Copying into a wrapper never writes into the wrapped memory.
    dynamic_array<int> other(MemoryLabel::Default);
    other.push_back(42);
    dynamic_array<int> wrapper(external, 3, MemoryLabel::Default);
    wrapper = other;
    EXPECT_TRUE(wrapper.owns_data());
    EXPECT_EQ(wrapper.size(), 1u);
    EXPECT_EQ(external[0], 1);
}

TEST(DynamicArray, CopiesAreOwnedAndCarryTheLabel)
{
    dynamic_array<int> source(MemoryLabel::BaseObject);
    for (int i = 0; i < 5; ++i)
        source.push_back(i);
    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_label(), MemoryLabel::BaseObject);
    // The source reached capacity 8 by doubling, but a copy is sized to its 5 elements.
    EXPECT_EQ(copy.capacity(), 5u);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(MemoryLabel::BaseObject)->Owns(copy.data()));
    copy.assign(source.begin() + 1, source.begin() + 3);
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_EQ(copy[0], 1);
    copy.clear_dealloc();
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(copy.capacity(), 0u);

    // Pushing an element of the array itself while it grows.
    dynamic_array<int> self(MemoryLabel::Default);
    self.push_back(11);
    // The array is full at 1, so it reallocates while the argument still refers into the old
    // block.
    self.push_back(self[0]);
    EXPECT_EQ(self[1], 11);
}

TEST(DynamicArray, InsertAndEraseMoveTheTail)
{
    dynamic_array<int> values(MemoryLabel::Default);
    for (int i = 0; i < 4; ++i)
        values.push_back(i); // 0 1 2 3, capacity 4
    ASSERT_TRUE(values.insert(1, 9));
    EXPECT_EQ(values.capacity(), 8u);
    ASSERT_TRUE(values.insert(values.size(), values[0])); // at the end, from its own storage
    const int afterInsert[] = {0, 9, 1, 2, 3, 0};
    ASSERT_EQ(values.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], afterInsert[i]);
    // The end index is exclusive: 9 and 1 go, and the tail 2 3 0 moves down to index 1.
    values.erase(1, 3);
    const int afterErase[] = {0, 2, 3, 0};
    ASSERT_EQ(values.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(values[i], afterErase[i]);
}
