/*
 * Checks how a name stores its text: a text from the common string block is kept as a pointer into
 * that block, and other text is copied to a heap block with a reference count in front. The tests
 * read that header directly through RefCountOf and StoredLabelOf. Leaks and double allocations
 * show up as a difference in the allocation count of one memory label, taken before a scope and
 * compared after it. Copying, moving, self-assignment, null text and use from several threads are
 * each checked this way.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Serialization/CommonStrings.h"
#include "Runtime/Objects/InternedName.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// A heap name's header sits right before its characters: int32 count, then the int32 label.
int32_t RefCountOf(const InternedName& name)
{
    // Valid for heap names only: a common name points into the shared block, where no header
    // precedes the text. The count starts 8 bytes before the characters.
    int32_t count;
    std::memcpy(&count, name.c_str() - 8, sizeof(count));
    return count;
}

MemoryLabel StoredLabelOf(const InternedName& name)
{
    // The label is the second half of the 8-byte header, 4 bytes before the characters.
    MemoryLabel label;
    std::memcpy(&label, name.c_str() - 4, sizeof(label));
    return label;
}

// Other code may hold allocations under the same label, so tests compare two readings and never
// expect an absolute number.
int AllocationCount(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}

constexpr MemoryLabel kNameLabel = MemoryLabel::BaseObject;
}

// An unset name points at a real empty string instead of null, so c_str can be read without a
// check.
TEST(InternedName, DefaultReadsAsTheBlocksEmptyString)
{
    const InternedName name;
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_EQ(name.c_str(), GetCommonEmptyString());
    EXPECT_TRUE(name.is_common());
}

TEST(InternedName, CommonTextsPointIntoTheBlockWithoutAllocating)
{
    const int before = AllocationCount(kNameLabel);
    for (const char* text : {"GameObject", "m_Name", "Transform", ""})
    {
        // The text goes in through a short-lived buffer, so a name that kept the caller's pointer
        // would fail the address comparison below.
        const std::string source(text);
        InternedName name(source.c_str(), kNameLabel);
        InternedName again;
        again.assign(source.c_str(), kNameLabel);
        // A common name has no count to raise; its copy just holds the same pointer.
        const InternedName copy(name);

        EXPECT_TRUE(name.is_common()) << text;
        EXPECT_EQ(name.c_str(), LookupCommonString(GetCommonStringIndex(), text));
        EXPECT_EQ(again.c_str(), name.c_str()); // the same text twice shares the block's copy
        EXPECT_EQ(copy.c_str(), name.c_str());
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}

TEST(InternedName, PointerIntoTheBlockIsKeptAsIs)
{
    const char* middle = GetCommonStringBuffer() + 2; // "BB", the tail of "AABB": not a listed name
    InternedName name(middle, kNameLabel);
    // A pointer inside the block is recognised by its address. A lookup by text would not find
    // \"BB\" and would copy it to the heap.
    EXPECT_EQ(name.c_str(), middle);
    EXPECT_TRUE(name.is_common());
}

TEST(InternedName, UncommonTextIsCopiedWithCountOneUnderItsLabel)
{
    const int before = AllocationCount(kNameLabel);
    {
        // Another letter case of a common name is not that name.
        for (const char* text : {"PlayerShip", "gameobject"})
        {
            InternedName name(text, kNameLabel);
            EXPECT_FALSE(name.is_common());
            EXPECT_STREQ(name.c_str(), text);
            // A different address shows that the characters were copied, not borrowed from the
            // caller.
            EXPECT_NE(name.c_str(), text);
            EXPECT_EQ(RefCountOf(name), 1);
            EXPECT_EQ(StoredLabelOf(name), kNameLabel);

            const void* block = name.c_str() - 8;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            BaseAllocator* allocator = GetMemoryManager().GetAllocator(kNameLabel);
            ASSERT_TRUE(allocator->Owns(block));
            // The 9 extra bytes are the 8-byte header and the terminating zero: \"PlayerShip\" has
            // 10 characters and needs at least 19 bytes.
            EXPECT_GE(allocator->GetAllocationSize(block), std::strlen(text) + 9);
        }
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}

TEST(InternedName, CopiesShareOneBlockFreedOnceWithTheLastHandle)
{
    const int before = AllocationCount(kNameLabel);
    {
        InternedName original("EnemySpawner", kNameLabel);
        EXPECT_EQ(AllocationCount(kNameLabel), before + 1);
        {
            InternedName copied(original);
            InternedName assigned;
            assigned.assign(original);
            EXPECT_EQ(copied.c_str(), original.c_str());
            EXPECT_EQ(assigned.c_str(), original.c_str());
            // One reference each for original, copied and assigned.
            EXPECT_EQ(RefCountOf(original), 3);
            EXPECT_EQ(AllocationCount(kNameLabel), before + 1);

            // Re-pointing a sharer at a common name drops only its own reference.
            assigned.assign("Object", kNameLabel);
            EXPECT_EQ(RefCountOf(original), 2);
        }
        // Leaving the inner scope released copied; assigned had already let go, so the count fell
        // from 2 to 1.
        EXPECT_EQ(RefCountOf(original), 1);
        EXPECT_EQ(AllocationCount(kNameLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}

TEST(InternedName, AssigningFromItselfKeepsTheText)
{
    const int before = AllocationCount(kNameLabel);
    {
        InternedName name("OnlyHandle", kNameLabel);
        // Writing *&name avoids the compiler warning for a plain self-assignment. With a count of
        // 1, releasing the old text before taking the new reference would free the very text being
        // assigned.
        name = *&name;
        EXPECT_STREQ(name.c_str(), "OnlyHandle");
        EXPECT_EQ(RefCountOf(name), 1);

        // The text may be the handle's own heap copy, which the release would otherwise free first.
        name.assign(name.c_str() + 4, kNameLabel);
        // Skipping the 4 characters of \"Only\" leaves \"Handle\", which now lives in a new block
        // of its own; the old block is gone, as the allocation count shows.
        EXPECT_STREQ(name.c_str(), "Handle");
        EXPECT_EQ(RefCountOf(name), 1);
        EXPECT_EQ(AllocationCount(kNameLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}

TEST(InternedName, MoveHandsOverTheReference)
{
    const int before = AllocationCount(kNameLabel);
    {
        InternedName source("MovedName", kNameLabel);
        const char* text = source.c_str();
        InternedName target(std::move(source));
        EXPECT_EQ(target.c_str(), text);
        // The moved-from name is read on purpose: it must be left as the common empty name, with
        // no reference to release in its destructor.
        EXPECT_EQ(source.c_str(), GetCommonEmptyString());
        EXPECT_EQ(RefCountOf(target), 1);

        InternedName other("Other", kNameLabel);
        other = std::move(target); // frees "Other", takes "MovedName"
        EXPECT_EQ(other.c_str(), text);
        // Two heap names existed just before the move; freeing \"Other\" brings the count back to
        // one.
        EXPECT_EQ(AllocationCount(kNameLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}

TEST(InternedName, NullTextIsRefusedAndLeavesTheEmptyName)
{
    const int before = AllocationCount(kNameLabel);
    ConsoleCapture console;
    LogCapture log;
    InternedName name("Previous", kNameLabel);
    name.assign(nullptr, kNameLabel);
    // Null does not leave the old text in place: the name becomes empty and an error is logged.
    EXPECT_EQ(name.c_str(), GetCommonEmptyString());
    EXPECT_EQ(log.CountContaining("InternedName", kLogTypeError), 1u);
    EXPECT_EQ(AllocationCount(kNameLabel), before); // "Previous" was released
}

TEST(InternedName, SharedHeapNameSurvivesCopiesAndReleasesOnManyThreads)
{
    const int before = AllocationCount(kNameLabel);
    {
        // This handle outlives the threads, so the count stays at 1 or more while they run and the
        // block cannot be freed under them.
        const InternedName shared("SharedAcrossThreads", kNameLabel);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
        {
            threads.emplace_back([&shared] {
                for (int i = 0; i < 20000; ++i)
                {
                    // Each pass takes two references and drops both, 80000 passes over the four
                    // threads. A count without atomic updates would be likely to lose some and not
                    // end at 1.
                    InternedName copy(shared);
                    InternedName other;
                    other.assign(copy);
                    other.assign("Transform", kNameLabel); // common names: lookups only, no allocation
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        // Read after the joins, because RefCountOf is a plain read with no synchronisation.
        EXPECT_EQ(RefCountOf(shared), 1);
        EXPECT_EQ(AllocationCount(kNameLabel), before + 1);
    }
    EXPECT_EQ(AllocationCount(kNameLabel), before);
}
