/*
 * Drives the process-wide memory manager through MemAlloc, MemRealloc and MemFree and checks which
 * allocator serves a label, who takes a block back when labels differ, and what failures report.
 * Because the manager is shared by the whole test process, tests compare counters with values read
 * beforehand. Choosing the debug allocator and tearing the manager down would affect the other
 * tests, so those two run as disabled tests in child processes, which ordinary tests start from
 * their own executable and judge by the exit code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include <unistd.h>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Tests/Common/LogCapture.h"

namespace
{
MemoryManager& Manager()
{
    return GetMemoryManager();
}

// The line passed on is that of this wrapper, not of the calling test, so a report does not point
// at the test itself.
void* Alloc(size_t size, MemoryLabel label, int alignment = 16, unsigned options = kAllocateOptionNone)
{
    return MemAlloc(size, alignment, label, options, "", __LINE__);
}

bool IsAligned(const void* ptr, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(ptr) % alignment == 0;
}
}

TEST(MemoryManager, RoutesLabelsToTheirAllocators)
{
    ASSERT_TRUE(Manager().IsActive());
    // Several labels share one allocator, so the table compares names and not one allocator per
    // label.
    const struct
    {
        MemoryLabel label;
        const char* allocator;
    } cases[] = {
        {MemoryLabel::Default, "ALLOC_DEFAULT"},         {MemoryLabel::TempOverflow, "ALLOC_DEFAULT"},
        {MemoryLabel::TempLabels, "ALLOC_DEFAULT"},      {MemoryLabel::Particles, "ALLOC_DEFAULT"},
        {MemoryLabel::TempAlloc, "ALLOC_TEMP_THREAD"},   {MemoryLabel::TempJobAlloc, "ALLOC_TEMP_JOB"},
        {MemoryLabel::NewDelete, "IOS new_delete"},      {MemoryLabel::BaseObject, "ALLOC_GAMEOBJECT"},
        {MemoryLabel::VertexData, "ALLOC_GFX"},          {MemoryLabel::Texture, "ALLOC_GFX"},
        {MemoryLabel::Shader, "ALLOC_DEFAULT"},          {MemoryLabel::Profiler, "ALLOC_PROFILER"},
        {MemoryLabel::MemoryProfilerString, "ALLOC_PROFILER"},
    };
    for (const auto& c : cases)
    {
        BaseAllocator* allocator = Manager().GetAllocator(c.label);
        ASSERT_NE(allocator, nullptr) << GetMemoryLabelName(c.label);
        EXPECT_STREQ(allocator->GetName(), c.allocator) << GetMemoryLabelName(c.label);
    }
    // An empty custom slot has no allocator; labels outside every range neither.
    EXPECT_EQ(Manager().GetAllocator(static_cast<MemoryLabel>(200)), nullptr);
    EXPECT_EQ(Manager().GetAllocator(static_cast<MemoryLabel>(kMemoryLabelLastCustom + 1)), nullptr);

    // The order counts: the out-of-memory report is checked against the same sequence further
    // down.
    const char* const registrationOrder[] = {"ALLOC_DEFAULT",  "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT",
                                             "ALLOC_GFX",      "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"};
    // An assertion, so that a wrong count ends the test before the loop indexes past the list.
    ASSERT_EQ(Manager().GetRegisteredAllocatorCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(Manager().GetRegisteredAllocator(i)->GetName(), registrationOrder[i]);
}

TEST(MemoryManager, LabelNames)
{
    EXPECT_STREQ(GetMemoryLabelName(MemoryLabel::TempLabels), "TempLabels");
    EXPECT_STREQ(GetMemoryLabelName(MemoryLabel::NewDelete), "NewDelete");
    EXPECT_STREQ(GetMemoryLabelName(MemoryLabel::HolographicAnchors), "HolographicAnchors");
    // Numbers without a label name of their own answer with a fixed text, not null.
    EXPECT_STREQ(GetMemoryLabelName(static_cast<MemoryLabel>(127)), "Custom");
    EXPECT_STREQ(GetMemoryLabelName(static_cast<MemoryLabel>(638)), "Custom");
}

TEST(MemoryManager, AlignmentIsRaisedToSixteenAndHonouredAbove)
{
    // The labels reach different allocators, as the rule must hold whichever one serves the
    // request.
    const MemoryLabel labels[] = {MemoryLabel::Default, MemoryLabel::NewDelete, MemoryLabel::BaseObject,
                                  MemoryLabel::TempAlloc, MemoryLabel::TempJobAlloc};
    for (MemoryLabel label : labels)
    {
        for (int alignment : {1, 4, 8, 16, 32, 64, 256})
        {
            void* ptr = Alloc(24, label, alignment);
            ASSERT_NE(ptr, nullptr);
            // Requests of 1, 4 and 8 are expected at 16; from 16 on the requested value itself
            // must hold.
            EXPECT_TRUE(IsAligned(ptr, alignment < 16 ? 16 : static_cast<size_t>(alignment)))
                << GetMemoryLabelName(label) << " alignment " << alignment;
            std::memset(ptr, 0x5A, 24);
            MemFree(ptr, label);
        }
        // An alignment that is no power of two is raised to the next one.
        void* odd = Alloc(24, label, 48);
        ASSERT_NE(odd, nullptr);
        // 48 is expected to give 64. The manager corrects it; handed directly to an allocator,
        // such a value is refused as invalid.
        EXPECT_TRUE(IsAligned(odd, 64)) << GetMemoryLabelName(label);
        MemFree(odd, label);
    }
}

TEST(MemoryManager, ZeroSizesAndNulls)
{
    // A request for nothing still returns a real block, which must be freed like the others.
    void* ptr = Alloc(0, MemoryLabel::Default);
    ASSERT_NE(ptr, nullptr);
    EXPECT_GE(Manager().GetAllocator(MemoryLabel::Default)->GetAllocationSize(ptr), 1u);
    MemFree(ptr, MemoryLabel::Default);

    void* fromNew = ::operator new(0);
    ASSERT_NE(fromNew, nullptr);
    // operator new(0) must return a usable pointer, and here it gets a block of 4 bytes.
    EXPECT_EQ(Manager().GetAllocator(MemoryLabel::NewDelete)->GetAllocationSize(fromNew), 4u);
    ::operator delete(fromNew);

    // Freeing null must do nothing under a heap label and under both temporary ones.
    MemFree(nullptr, MemoryLabel::Default);
    MemFree(nullptr, MemoryLabel::TempAlloc);
    MemFree(nullptr, MemoryLabel::TempJobAlloc);

    void* grown = MemRealloc(nullptr, 40, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__);
    ASSERT_NE(grown, nullptr);
    // Read after the allocation, so that the free done by the reallocation to size 0 shows as
    // exactly one less.
    const int countBefore = Manager().GetAllocator(MemoryLabel::Default)->GetAllocationCount();
    EXPECT_EQ(MemRealloc(grown, 0, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(Manager().GetAllocator(MemoryLabel::Default)->GetAllocationCount(), countBefore - 1);
}

// An empty array's first growth reallocates from null: it must give what an allocation gives, small
// blocks of the Default-type allocators from the calling thread's cache included.
TEST(MemoryManager, ReallocatingFromNullAnswersAsAllocating)
{
    // The table brackets the limits of the thread cache: 512 bytes are served from it and 513 are
    // not, and an alignment of 64 goes past it even for 40 bytes. The NewDelete and TempAlloc
    // cases do not use it at all.
    const struct
    {
        MemoryLabel label;
        size_t size;
        int alignment;
        bool fromThreadCache;
    } cases[] = {
        {MemoryLabel::Default, 40, 16, true},       {MemoryLabel::Default, 0, 4, true},
        {MemoryLabel::Default, 512, 8, true},       {MemoryLabel::Default, 513, 16, false},
        {MemoryLabel::Default, 40, 64, false},      {MemoryLabel::BaseObject, 200, 16, true},
        {MemoryLabel::Texture, 96, 16, true},       {MemoryLabel::Profiler, 16, 16, true},
        {MemoryLabel::NewDelete, 40, 16, false},    {MemoryLabel::TempAlloc, 40, 16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << GetMemoryLabelName(c.label) << " size " << c.size << " alignment " << c.alignment);
        BaseAllocator* allocator = Manager().GetAllocator(c.label);
        // Read after the trace message is built, because strings allocate through operator new and
        // would shift the counters in the NewDelete case.
        const int count0 = allocator->GetAllocationCount();
        const size_t used0 = allocator->GetUsedBytes();
        void* allocated = Alloc(c.size, c.label, c.alignment);
        const int count1 = allocator->GetAllocationCount();
        const size_t used1 = allocator->GetUsedBytes();
        void* reallocated = MemRealloc(nullptr, c.size, c.alignment, c.label, kAllocateOptionNone, "", __LINE__);
        ASSERT_NE(allocated, nullptr);
        ASSERT_NE(reallocated, nullptr);
        // Compares the two steps: whatever the allocation added to the count, the reallocation
        // from null must add again. The next line does the same for the bytes.
        EXPECT_EQ(allocator->GetAllocationCount() - count1, count1 - count0);
        EXPECT_EQ(allocator->GetUsedBytes() - used1, used1 - used0);
        // The owner is looked up and not assumed to be the label's allocator; both blocks must
        // have the same one.
        BaseAllocator* owner = Manager().FindOwningAllocator(allocated);
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(Manager().FindOwningAllocator(reallocated), owner);
        EXPECT_EQ(owner->GetAllocationSize(reallocated), owner->GetAllocationSize(allocated));
        const size_t alignment = c.alignment < 16 ? 16 : static_cast<size_t>(c.alignment);
        EXPECT_TRUE(IsAligned(allocated, alignment));
        EXPECT_TRUE(IsAligned(reallocated, alignment));
        // This part relies on no other allocation of the same kind on this thread between the free
        // and the next call, or the slot would go elsewhere.
        if (c.fromThreadCache)
        {
            // The cache hands back the slot freed last, to either call.
            MemFree(reallocated, c.label);
            void* again = MemRealloc(nullptr, c.size, c.alignment, c.label, kAllocateOptionNone, "", __LINE__);
            EXPECT_EQ(again, reallocated);
            MemFree(again, c.label);
            void* allocatedAgain = Alloc(c.size, c.label, c.alignment);
            EXPECT_EQ(allocatedAgain, reallocated);
            // Keeps the variable on the live block, so the common frees below release it once.
            reallocated = allocatedAgain;
        }
        // Freed in the reverse order of allocation, as suits the TempAlloc case, which is served
        // from a stack.
        MemFree(reallocated, c.label);
        MemFree(allocated, c.label);
        EXPECT_EQ(allocator->GetAllocationCount(), count0);
        EXPECT_EQ(allocator->GetUsedBytes(), used0);
    }

    // A label without an allocator fails the same way on both.
    const MemoryLabel custom = static_cast<MemoryLabel>(300);
    LogCapture log;
    // The quiet option suppresses the report but not the failure; the same call without it logs
    // once.
    EXPECT_EQ(MemRealloc(nullptr, 64, 16, custom, kAllocateOptionQuiet, "", __LINE__), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(MemRealloc(nullptr, 64, 16, custom, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(log.CountContaining("Could not allocate memory: System out of memory!"), 1u);
}

TEST(MemoryManager, OverflowingSizeFailsWithOneMessage)
{
    LogCapture log;
    EXPECT_EQ(Alloc(SIZE_MAX - 100, MemoryLabel::Default), nullptr);
    EXPECT_EQ(log.CountContaining("Overflow in memory allocator.", kLogTypeError), 1u);
    // The total is checked as well, so that no out-of-memory report follows the overflow message.
    EXPECT_EQ(log.Count(), 1u);

    log.Clear();
    // A size with more room below SIZE_MAX than the first must be refused too. Under the quiet
    // option the message is still logged, but as a warning.
    EXPECT_EQ(Alloc(SIZE_MAX - 65536, MemoryLabel::Default, 16, kAllocateOptionQuiet), nullptr);
    EXPECT_EQ(log.CountContaining("Overflow in memory allocator.", kLogTypeWarning), 1u);
    EXPECT_EQ(log.Count(), 1u);

    void* ptr = Alloc(16, MemoryLabel::Default);
    log.Clear();
    // The failed call leaves the old block with the caller, who frees it below.
    EXPECT_EQ(MemRealloc(ptr, SIZE_MAX, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(log.CountContaining("Overflow in memory allocator."), 1u);
    MemFree(ptr, MemoryLabel::Default);
}

TEST(MemoryManager, CustomLabelWithoutAllocatorBehavesAsOutOfMemory)
{
    const MemoryLabel custom = static_cast<MemoryLabel>(300);
    LogCapture log;
    EXPECT_EQ(Alloc(64, custom, 16, kAllocateOptionQuiet), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(Alloc(64, custom), nullptr);
    EXPECT_EQ(log.CountContaining("Could not allocate memory: System out of memory!"), 1u);
    // Looks for a second text in the same report: a label without a name appears as Custom.
    EXPECT_EQ(log.CountContaining("MemoryLabel: Custom"), 1u);
}

TEST(MemoryManager, OutOfMemoryReportListsEveryAllocatorInOrder)
{
    LogCapture log;
    // Calls the report directly, so its exact text can be checked without running out of memory.
    // The arguments reappear in the lines below.
    ReportOutOfMemory(1234, 32, MemoryLabel::Texture, 77, "Somewhere.cpp");
    // Ends the test if nothing was logged, since the next lines read the first entry.
    ASSERT_EQ(log.Count(), 1u);
    const std::string text = log.Entries()[0].message;
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    EXPECT_NE(text.find("Trying to allocate: 1234B with 32 alignment. MemoryLabel: Texture\n"), std::string::npos);
    EXPECT_NE(text.find("Allocation happend at: Line:77 in Somewhere.cpp\n"), std::string::npos);
    EXPECT_NE(text.find("Memory overview\n\n"), std::string::npos);
    size_t position = 0;
    for (int i = 0; i < Manager().GetRegisteredAllocatorCount(); ++i)
    {
        const std::string line = std::string("[ ") + Manager().GetRegisteredAllocator(i)->GetName() + " ] used: ";
        // The search starts at the previous hit, so an allocator listed before its predecessor is
        // not found and the order is checked along with the presence.
        const size_t found = text.find(line, position);
        ASSERT_NE(found, std::string::npos) << line;
        position = found;
    }
}

TEST(MemoryManager, BlocksFreedUnderAnotherLabelReachTheirOwner)
{
    BaseAllocator* defaultAllocator = Manager().GetAllocator(MemoryLabel::Default);
    BaseAllocator* gameObjectAllocator = Manager().GetAllocator(MemoryLabel::BaseObject);
    const int defaultCount = defaultAllocator->GetAllocationCount();
    void* ptr = Alloc(100, MemoryLabel::Default);
    EXPECT_EQ(Manager().FindOwningAllocator(ptr), defaultAllocator);
    EXPECT_FALSE(gameObjectAllocator->Owns(ptr));
    // The label names the wrong allocator on purpose; the manager has to find the real owner,
    // whose count returns to its old value.
    MemFree(ptr, MemoryLabel::BaseObject);
    EXPECT_EQ(defaultAllocator->GetAllocationCount(), defaultCount);

    // Reallocating under another label moves the block to that label's allocator.
    char* text = static_cast<char*>(Alloc(6, MemoryLabel::Default));
    // Six bytes take in the terminating zero, which the comparison after the move needs.
    std::memcpy(text, "hello", 6);
    char* moved = static_cast<char*>(MemRealloc(text, 200, 16, MemoryLabel::BaseObject, kAllocateOptionNone, "", __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "hello");
    EXPECT_TRUE(gameObjectAllocator->Owns(moved));
    // The old block must have been freed by its own allocator, not left behind after the copy.
    EXPECT_EQ(defaultAllocator->GetAllocationCount(), defaultCount);
    MemFree(moved, MemoryLabel::BaseObject);
}

// A small block freed twice (or an interior pointer of one) is refused with an error: it must
// neither reach the system's free nor enter a cache twice and be handed out to two owners.
TEST(MemoryManager, FreeingASmallBlockTwiceIsRefused)
{
    // Tries two labels with different allocators, because each must recognise a dead block of its
    // own.
    for (MemoryLabel label : {MemoryLabel::Default, MemoryLabel::BaseObject})
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        BaseAllocator* allocator = Manager().GetAllocator(label);
        const int count = allocator->GetAllocationCount();
        const size_t used = allocator->GetUsedBytes();
        char* block = static_cast<char*>(Alloc(64, label));
        ASSERT_NE(block, nullptr);
        MemFree(block, label);
        {
            LogCapture log;
            // The block is already free. The next line offers it once more under the Default
            // label, so the refusal must not depend on the label used.
            MemFree(block, label);
            MemFree(block, MemoryLabel::Default);
            char* other = static_cast<char*>(Alloc(64, label));
            // An address 16 bytes into a live block is the third refused free; the block itself
            // stays live and is freed normally below.
            MemFree(other + 16, label);
            EXPECT_EQ(log.CountContaining("no live block starts there", kLogTypeError), 3u);
            // Just the one block is live; a refused free that still lowered the count would show
            // here.
            EXPECT_EQ(allocator->GetAllocationCount(), count + 1);
            MemFree(other, label);
        }
        EXPECT_EQ(allocator->GetAllocationCount(), count);
        EXPECT_EQ(allocator->GetUsedBytes(), used);
        void* first = Alloc(64, label);
        void* second = Alloc(64, label);
        // Had the slot entered the cache twice, both requests would receive the same address.
        EXPECT_NE(first, second);
        MemFree(first, label);
        MemFree(second, label);
    }
}

TEST(MemoryManager, BlocksOfTheFallbackHeapAreFreedThroughIt)
{
    // What was allocated before the manager became active lives in the fallback heap.
    BaseAllocator* fallback = Manager().GetFallbackAllocator();
    const int fallbackCount = fallback->GetAllocationCount();
    // Allocated directly from the fallback heap, which gives the same kind of block as an early
    // allocation without restarting the manager.
    void* early = fallback->Allocate(48, 16);
    ASSERT_NE(early, nullptr);
    MemFree(early, MemoryLabel::Default);
    EXPECT_EQ(fallback->GetAllocationCount(), fallbackCount);

    char* earlyText = static_cast<char*>(fallback->Allocate(8, 16));
    // The copy takes the terminating zero along: five letters and one more byte in a block of 8.
    std::memcpy(earlyText, "early", 6);
    char* moved = static_cast<char*>(MemRealloc(earlyText, 4000, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "early");
    // The move to the Default label must also release the block in the fallback heap.
    EXPECT_EQ(fallback->GetAllocationCount(), fallbackCount);
    MemFree(moved, MemoryLabel::Default);
}

TEST(MemoryManager, ReallocatingABlockOfNoAllocatorFailsAndKeepsIt)
{
    // Comes straight from the C library, so none of the manager's allocators knows it.
    char* foreign = static_cast<char*>(std::malloc(32));
    std::strcpy(foreign, "kept");
    LogCapture log;
    EXPECT_EQ(MemRealloc(foreign, 64, 16, MemoryLabel::Default, kAllocateOptionNone, "", __LINE__), nullptr);
    EXPECT_EQ(log.CountContaining("belongs to no allocator", kLogTypeError), 1u);
    // The caller still owns the block after the failure, with its contents unchanged.
    EXPECT_STREQ(foreign, "kept");
    // A free under a label releases it through the system.
    MemFree(foreign, MemoryLabel::Default);
}

TEST(MemoryManager, TempAllocOnAThreadWithoutStackUsesTempOverflow)
{
    bool ownedByOverflow = false;
    bool notUsable = false;
    // A plain std::thread has no temporary stack set up for it. It stores its findings in the two
    // flags, and they are read only after the join.
    std::thread plain([&] {
        BaseAllocator* temp = Manager().GetAllocator(MemoryLabel::TempAlloc);
        notUsable = !temp->IsUsableOnThisThread();
        void* ptr = Alloc(128, MemoryLabel::TempAlloc);
        ownedByOverflow = Manager().GetAllocator(MemoryLabel::TempOverflow)->Owns(ptr);
        MemFree(ptr, MemoryLabel::TempAlloc);
        void* grown = MemRealloc(nullptr, 16, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
        // Growing must work on a block that lies in the overflow allocator although its label is
        // TempAlloc.
        grown = MemRealloc(grown, 4096, 16, MemoryLabel::TempAlloc, kAllocateOptionNone, "", __LINE__);
        MemFree(grown, MemoryLabel::TempAlloc);
    });
    plain.join();
    EXPECT_TRUE(notUsable);
    EXPECT_TRUE(ownedByOverflow);
}

TEST(MemoryManager, TempAllocOnTheMainThreadComesFromItsStack)
{
    BaseAllocator* temp = Manager().GetAllocator(MemoryLabel::TempAlloc);
    ASSERT_TRUE(temp->IsUsableOnThisThread());
    const size_t usedBefore = temp->GetUsedBytes();
    void* a = Alloc(100, MemoryLabel::TempAlloc);
    void* b = Alloc(200, MemoryLabel::TempAlloc);
    // The used bytes grow by exactly the 300 requested, without padding or headers.
    EXPECT_EQ(temp->GetUsedBytes(), usedBefore + 300);
    EXPECT_EQ(Manager().FindOwningAllocator(b), temp);
    // Given back in reverse order, as a stack expects.
    MemFree(b, MemoryLabel::TempAlloc);
    MemFree(a, MemoryLabel::TempAlloc);
    EXPECT_EQ(temp->GetUsedBytes(), usedBefore);
}

TEST(MemoryManager, GlobalNewAndDeleteGoThroughTheNewDeleteLabel)
{
    BaseAllocator* newDelete = Manager().GetAllocator(MemoryLabel::NewDelete);
    const int countBefore = newDelete->GetAllocationCount();
    int* single = new int(7);
    int* array = new int[10];
    // An alignment of 64 is above what plain operator new has to provide, so the compiler calls
    // the overload that takes an alignment.
    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* wide = new Wide;
    // The nothrow form is a separate overload and must end up in the same allocator.
    int* quiet = new (std::nothrow) int[3];
    EXPECT_TRUE(IsAligned(wide, 64));
    EXPECT_TRUE(newDelete->Owns(single));
    EXPECT_TRUE(newDelete->Owns(array));
    EXPECT_TRUE(newDelete->Owns(wide));
    EXPECT_TRUE(newDelete->Owns(quiet));
    EXPECT_EQ(newDelete->GetAllocationCount(), countBefore + 4);
    delete single;
    delete[] array;
    delete wide;
    delete[] quiet;
    EXPECT_EQ(newDelete->GetAllocationCount(), countBefore);
}

// The debug allocator is chosen when the manager is first set up, so it is checked in a child
// process started with "-debugallocator 1".
// Disabled in the normal run: the next test runs it in a child process.
TEST(MemoryManagerDebugAllocator, DISABLED_ChildServesEveryLabelInGuardModeOne)
{
    // Ends the test if it is started by hand without the argument, since the checks below hold
    // only with it.
    ASSERT_TRUE(HasCommandLineArgument("debugallocator"));
    EXPECT_TRUE(Manager().IsDebugAllocatorInUse());
    for (MemoryLabel label : {MemoryLabel::Default, MemoryLabel::NewDelete, MemoryLabel::TempJobAlloc, MemoryLabel::BaseObject})
        EXPECT_STREQ(Manager().GetAllocator(label)->GetName(), "ALLOC_DEBUG");
    // No thread gets a stack allocator: TempAlloc is served by the debug allocator too.
    void* temp = Alloc(10, MemoryLabel::TempAlloc);
    EXPECT_STREQ(Manager().FindOwningAllocator(temp)->GetName(), "ALLOC_DEBUG");
    // Guard mode 1: the page after a block can be read, not written.
    volatile char* block = static_cast<char*>(Alloc(16, MemoryLabel::Default));
    // The block is 16 bytes with an alignment of 16, so index 16 is the first byte of the page
    // behind it. Volatile forces the reads to happen; the comparison itself is trivial, what
    // counts is that they do not fault.
    EXPECT_EQ(block[16], block[16]);
    // The write runs in a further child process, so this one survives to free its blocks.
    EXPECT_DEATH(block[16] = 1, "");
    MemFree(const_cast<char*>(block), MemoryLabel::Default);
    MemFree(temp, MemoryLabel::TempAlloc);
}

TEST(MemoryManagerDebugAllocator, ServesEveryLabelWhenChosenOnTheCommandLine)
{
    char self[4096] = {};
    // readlink does not add a terminating zero. The zeroed array and the one byte held back
    // provide it.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    // The filter names the disabled test as text, so renaming that test means changing this string
    // as well. The child's output is discarded; its exit code carries the result.
    const std::string command = std::string(self) +
                                " --gtest_also_run_disabled_tests --gtest_filter=MemoryManagerDebugAllocator.DISABLED_ChildServesEveryLabelInGuardModeOne"
                                " -debugallocator 1 > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// Threads the engine does not run (a driver's queue thread) may allocate and free while the main
// thread tears the manager down: the calls already inside finish on live allocators, the later
// ones find the fallback heap, and blocks of the destroyed allocators are left alone. The teardown
// ends the child's memory, so the child leaves at once with its verdict.
// Disabled in the normal run: the next test runs it in child processes.
TEST(MemoryManagerTeardown, DISABLED_ChildTearsDownWhileForeignThreadsAllocateAndFree)
{
    constexpr int kForeignThreads = 4;
    // A small and a large block, each freed under its own label and under another (the owner search).
    constexpr size_t kSizes[] = {48, 8192};
    ASSERT_TRUE(Manager().IsActive());
    // Counts the threads that have finished a full pass, so the teardown starts only when all of
    // them are really at work.
    std::atomic<int> running{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> foreign;
    for (int t = 0; t < kForeignThreads; ++t)
    {
        foreign.emplace_back([&] {
            bool counted = false;
            // Relaxed order is enough, as the flag only ends the loop and no other data depends on
            // it.
            while (!stop.load(std::memory_order_relaxed))
            {
                for (size_t size : kSizes)
                {
                    MemFree(Alloc(size, MemoryLabel::Default), MemoryLabel::Default);
                    MemFree(Alloc(size, MemoryLabel::Default), MemoryLabel::BaseObject);
                    // Covers the third path: the block leaves one allocator, is copied into
                    // another at twice its size and is freed there.
                    void* moved = MemRealloc(Alloc(size, MemoryLabel::BaseObject), size * 2, 16, MemoryLabel::Texture,
                                             kAllocateOptionNone, "", __LINE__);
                    MemFree(moved, MemoryLabel::Texture);
                }
                if (!counted)
                {
                    counted = true;
                    running.fetch_add(1);
                }
            }
        });
    }
    // Gives up the processor while waiting, so the threads get to run even on few cores.
    while (running.load() < kForeignThreads)
        sched_yield();
    // Taken from a live allocator before the teardown, to be freed after that allocator is gone.
    void* heldFromBefore = Alloc(kSizes[1], MemoryLabel::Default);

    // The other threads are still allocating and freeing at this point; that overlap is what is
    // tested.
    CleanupMemory();

    EXPECT_FALSE(Manager().IsActive());
    void* after = Alloc(kSizes[0], MemoryLabel::Default);
    // Allocation must go on working after the teardown, now served by the fallback heap.
    EXPECT_EQ(Manager().FindOwningAllocator(after), Manager().GetFallbackAllocator());
    MemFree(after, MemoryLabel::Default);
    MemFree(heldFromBefore, MemoryLabel::Default); // its allocator is gone: ignored
    // Set only after the checks, so the threads also call in for a while after the teardown. They
    // use this function's locals by reference and must be joined before it ends.
    stop.store(true);
    for (std::thread& thread : foreign)
        thread.join();
    // Leaves without running static destructors or exit handlers, which could touch memory that
    // went with the teardown. As the test framework gets no chance to report, failures so far are
    // turned into the exit code that the parent reads.
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(MemoryManagerTeardown, ForeignThreadsCallingDuringTheTeardownDoNotBreakIt)
{
    // One teardown per process; a few of them, as the race falls differently each time.
    constexpr int kChildRuns = 4;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const std::string command = std::string(self) +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=MemoryManagerTeardown.DISABLED_ChildTearsDownWhileForeignThreadsAllocateAndFree"
                                " > /dev/null 2>&1";
    // The runs follow one another, since std::system waits for its child. One failing child fails
    // the test, and the message names the run.
    for (int run = 0; run < kChildRuns; ++run)
        EXPECT_EQ(std::system(command.c_str()), 0) << "run " << run;
}
