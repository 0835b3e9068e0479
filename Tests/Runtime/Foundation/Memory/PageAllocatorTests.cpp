#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "Runtime/Foundation/Memory/CombinedAllocation.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Tests/Common/LogCapture.h"

namespace
{
bool AlignedTo(const void* ptr, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(ptr) % alignment == 0;
}

// Takes tiny pages until the table is full.
void ExhaustPages(PageAllocator& pages)
{
    while (pages.GetPageCount() < PageAllocator::kMaxPages)
        ASSERT_NE(pages.AllocatePage(16), nullptr);
}
}

TEST(PageAllocator, PagesAreAlignedUntilTheTableIsFull)
{
    LogCapture log;
    auto pages = std::make_unique<PageAllocator>("TestPages", MemoryLabel::Test);
    for (size_t size : {1u, 100u, 40000u})
    {
        void* page = pages->AllocatePage(size);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(AlignedTo(page, PageAllocator::kPageAlignment));
        std::memset(page, 0xCD, size);
    }
    EXPECT_EQ(pages->GetPageCount(), 3);

    ExhaustPages(*pages);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(pages->AllocatePage(16), nullptr);
    EXPECT_EQ(log.CountContaining("TestPages Page Allocator out of memory. Maximum allowed memory: 256.0 MB", kLogTypeError), 1u);
    EXPECT_EQ(pages->GetPageCount(), PageAllocator::kMaxPages);

    pages->ReleaseAll();
    EXPECT_EQ(pages->GetPageCount(), 0);
    EXPECT_NE(pages->AllocatePage(16), nullptr);
}

TEST(PagedLinearBuffer, BumpsThroughPagesInEightByteSteps)
{
    PageAllocator pages("TestBuffer", MemoryLabel::Test);
    PagedLinearBuffer buffer;
    buffer.Init(&pages);
    ASSERT_NE(buffer.GetCurrentPage(), nullptr);
    EXPECT_EQ(buffer.GetPageSize(), PagedLinearBuffer::kDefaultPageSize);
    EXPECT_EQ(pages.GetPageCount(), 1);

    char* first = static_cast<char*>(buffer.Allocate(5));
    EXPECT_EQ(first, buffer.GetCurrentPage());
    EXPECT_EQ(buffer.Allocate(8), first + 8);
    EXPECT_EQ(buffer.Allocate(1), first + 16);

    // Filling the page to the byte stays on it; one more byte takes a new page.
    EXPECT_EQ(buffer.Allocate(PagedLinearBuffer::kDefaultPageSize - 24), first + 24);
    EXPECT_EQ(buffer.GetUsedBytes(), PagedLinearBuffer::kDefaultPageSize);
    char* second = static_cast<char*>(buffer.Allocate(1));
    EXPECT_EQ(pages.GetPageCount(), 2);
    EXPECT_EQ(second, buffer.GetCurrentPage());

    // A request larger than a default page gets a page of its own size.
    void* large = buffer.Allocate(40000);
    EXPECT_EQ(pages.GetPageCount(), 3);
    EXPECT_EQ(buffer.GetPageSize(), 40000u);
    std::memset(large, 0, 40000);

    void* fresh = buffer.StartNewPage(100);
    EXPECT_EQ(fresh, buffer.GetCurrentPage());
    EXPECT_EQ(buffer.GetUsedBytes(), 0u);
    EXPECT_EQ(buffer.GetPageSize(), 100u);
}

TEST(PagedLinearBuffer, RefusedPageGivesNullAndKeepsTheCurrentPage)
{
    LogCapture log;
    auto pages = std::make_unique<PageAllocator>("TestRefusal", MemoryLabel::Test);
    PagedLinearBuffer buffer;
    buffer.Init(pages.get());
    char* first = static_cast<char*>(buffer.Allocate(16));
    ExhaustPages(*pages);

    EXPECT_EQ(buffer.Allocate(PagedLinearBuffer::kDefaultPageSize), nullptr);
    EXPECT_EQ(buffer.StartNewPage(64), nullptr);
    EXPECT_EQ(log.CountContaining("TestRefusal Page Allocator out of memory"), 2u);
    EXPECT_EQ(buffer.GetCurrentPage(), first);
    EXPECT_EQ(buffer.GetUsedBytes(), 16u);
    EXPECT_EQ(buffer.Allocate(16), first + 16) << "requests that still fit are served";

    // Without any page there is nothing to hand out.
    PagedLinearBuffer empty;
    empty.Init(pages.get());
    EXPECT_EQ(empty.GetCurrentPage(), nullptr);
    EXPECT_EQ(empty.Allocate(8), nullptr);
    EXPECT_EQ(empty.Allocate(0), nullptr);
}

namespace
{
struct alignas(16) Vector4
{
    float v[4];
};

struct Record
{
    int count;
    Vector4* positions;
    float* sizes;
};
}

TEST(CombinedAllocation, LaysOutOneBlockAndFillsEveryPointer)
{
    Record* record = nullptr;
    unsigned char* flags = nullptr;
    InlineCombinedAllocation<4> combined;
    const int head = combined.AddArray(&record, 1);
    ASSERT_EQ(head, 0);
    EXPECT_EQ(combined.AddChildArray<Vector4>(head, offsetof(Record, positions), 3, 16), 1);
    EXPECT_EQ(combined.AddChildArray<float>(head, offsetof(Record, sizes), 5, 4), 2);
    EXPECT_EQ(combined.AddArray(&flags, 7, 1), 3);

    // Record: 24 bytes; positions at 32 (aligned to 16), 48 bytes; sizes at 80, 20 bytes; flags at 100.
    const size_t expectedOffsets[] = {0, 32, 80, 100};
    for (size_t i = 0; i < std::size(expectedOffsets); ++i)
        EXPECT_EQ(combined.GetMember(i).offset, expectedOffsets[i]) << i;
    EXPECT_EQ(combined.GetTotalSize(), 107u);
    EXPECT_EQ(combined.GetLargestAlignment(), 16u);

    char* block = static_cast<char*>(combined.Commit(MemoryLabel::Test));
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(AlignedTo(block, 16));
    EXPECT_EQ(reinterpret_cast<char*>(record), block);
    EXPECT_EQ(reinterpret_cast<char*>(record->positions), block + 32);
    EXPECT_TRUE(AlignedTo(record->positions, 16));
    EXPECT_EQ(reinterpret_cast<char*>(record->sizes), block + 80);
    EXPECT_EQ(reinterpret_cast<char*>(flags), block + 100);
    std::memset(record->positions, 0, 3 * sizeof(Vector4));
    std::memset(record->sizes, 0, 5 * sizeof(float));
    std::memset(flags, 0, 7);
    MemFree(block, MemoryLabel::Test);

    // Small alignments keep the starting alignment of 4.
    InlineCombinedAllocation<1> bytes;
    EXPECT_EQ(bytes.AddArray(&flags, 3, 1), 0);
    EXPECT_EQ(bytes.GetLargestAlignment(), 4u);
}

TEST(CombinedAllocation, RefusesBadMembersAndThenTheCommit)
{
    Record* record = nullptr;
    const struct
    {
        const char* what;
        int parent;
        size_t slot;
        size_t alignment;
    } cases[] = {
        {"parent must be a member added before", 1, 0, 8},
        {"pointer slot lies outside its parent", 0, sizeof(Record) - 4, 8},
        {"alignment is not a power of two", 0, offsetof(Record, sizes), 12},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        InlineCombinedAllocation<4> combined;
        ASSERT_EQ(combined.AddArray(&record, 1), 0);
        EXPECT_EQ(combined.AddArray(c.slot, c.parent, sizeof(float), 4, c.alignment), -1) << c.what;
        EXPECT_EQ(log.CountContaining(c.what, kLogTypeError), 1u) << c.what;
        EXPECT_EQ(combined.GetMemberCount(), 1u);
        EXPECT_EQ(combined.Commit(MemoryLabel::Test), nullptr) << c.what;
    }

    InlineCombinedAllocation<1> full;
    EXPECT_EQ(full.AddArray(&record, 1), 0);
    EXPECT_EQ(full.AddArray(&record, 1), -1);
    EXPECT_EQ(full.Commit(MemoryLabel::Test), nullptr);
}
