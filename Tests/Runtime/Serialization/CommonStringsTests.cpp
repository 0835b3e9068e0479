/*
 * Pins down the block of common strings, the index built over it and the lookup that joins them.
 * One group of tests walks the raw block and its offsets, another sends texts through
 * LookupCommonString, and the last recomputes hashes and bucket places. A found text comes back as
 * a pointer into the block, so its offset can be taken from the pointer alone. The stored offsets
 * and the checksum are fixed numbers: moving, adding or renaming one string breaks them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Serialization/CommonStrings.h"

namespace
{
const char* Block()
{
    return GetCommonStringBuffer();
}
}

TEST(CommonStrings, BlockHoldsOneHundredNamesThenTheEmptyString)
{
    // Checksum of the stored block, byte for byte, as type trees written elsewhere expect it.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(Block());
    EXPECT_EQ(Crc32End(Crc32Update(Crc32Begin(), bytes, kCommonStringBufferSize)), 0x036293F6u);

    int named = 0;
    size_t offset = 0;
    const char* last = nullptr;
    // Names lie end to end, each closed by one zero byte, so strlen + 1 leads to the next: "AABB"
    // at 0 leads to 5. "Gradient" at 1050 leads to 1059, where an empty string ends the walk. The
    // size test comes first so that no byte past the block is read.
    while (offset < kCommonStringBufferSize && Block()[offset] != '\0')
    {
        last = Block() + offset;
        ++named;
        offset += std::strlen(last) + 1;
    }
    EXPECT_EQ(named, kCommonStringCount);
    EXPECT_EQ(offset, kCommonStringEmptyOffset);
    EXPECT_STREQ(Block(), "AABB");
    EXPECT_STREQ(last, "Gradient");
    // EXPECT_EQ on two char pointers compares addresses, while EXPECT_STREQ compares the text.
    EXPECT_EQ(GetCommonEmptyString(), Block() + 1059);
    EXPECT_STREQ(GetCommonEmptyString(), "");
}

TEST(CommonStrings, LookupFindsEachNameAtItsStoredOffset)
{
    const struct
    {
        uint32_t offset;
        const char* text;
    } cases[] = {
        {0, "AABB"},           {5, "AnimationClip"}, {172, "GameObject"},   {263, "VortanBehaviour"},
        {431, "m_Name"},       {540, "Object"},      {641, "PPtr<Object>"}, {815, "SInt32"},
        {922, "UInt32"},       {942, "unsigned int"}, {1023, "m_ScriptingClassIdentifier"},
        {1050, "Gradient"},    {1059, ""},
    };
    const CommonStringIndex* index = GetCommonStringIndex();
    ASSERT_NE(index, nullptr);
    for (const auto& c : cases)
    {
        const std::string copy(c.text); // a text outside the block, as a reader hands it over
        const char* found = LookupCommonString(index, copy.c_str());
        ASSERT_NE(found, nullptr) << c.text;
        EXPECT_TRUE(IsInCommonStringBuffer(found));
        // The offset is only meaningful because the result points into the block and not at the
        // copy passed in.
        EXPECT_EQ(GetCommonStringOffset(found), c.offset) << c.text;
    }
}

TEST(CommonStrings, LookupRefusesNearMissesAndNull)
{
    const CommonStringIndex* index = GetCommonStringIndex();
    // Covers wrong case, one letter too few, one character too many, an unlisted type argument and
    // a bare prefix: a match needs the whole text, byte for byte.
    for (const char* text : {"gameobject", "GAMEOBJECT", "GameObjec", "GameObject ", "PPtr<Mesh>", "Vortan", "bool\n"})
    {
        const std::string copy(text);
        EXPECT_EQ(LookupCommonString(index, copy.c_str()), nullptr) << text;
    }
    EXPECT_EQ(LookupCommonString(index, nullptr), nullptr);
}

TEST(CommonStrings, PointerInsideTheBlockIsReturnedAsIs)
{
    // Even the middle of a name, and even without an index: no search is made.
    for (const CommonStringIndex* index : {GetCommonStringIndex(), static_cast<const CommonStringIndex*>(nullptr)})
    {
        // Two bytes into "AABB" is the text "BB", which is no entry of its own, yet the same
        // pointer comes back.
        EXPECT_EQ(LookupCommonString(index, Block() + 2), Block() + 2);
        EXPECT_EQ(LookupCommonString(index, Block() + 172), Block() + 172);
    }
    const std::string outside("GameObject");
    EXPECT_EQ(LookupCommonString(nullptr, outside.c_str()), nullptr);
    // The range is half open: the first byte after the block is already outside.
    EXPECT_FALSE(IsInCommonStringBuffer(Block() + kCommonStringBufferSize));
    EXPECT_FALSE(IsInCommonStringBuffer(Block() - 1));
}

TEST(CommonStrings, HashIsTheElfHashOverSignedBytes)
{
    // Each step shifts the hash left by 4 and adds the next byte. "AABB" goes 0x41, 0x451, 0x4552,
    // 0x45562. "\xE9" adds -23, giving 0xFFFFFFE9; the top nibble is folded in as 0xF0 and
    // cleared, which leaves 0x0FFFFF19.
    const struct
    {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0u},
        {"AABB", 0x00045562u},
        {"GameObject", 0x0A5DD394u},
        {"m_ScriptingClassIdentifier", 0x03761A22u}, // long enough to fold the top nibble back in
        {"\xE9", 0x0FFFFF19u},                        // a byte above 127 counts as negative
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonStringHash(c.text), c.hash) << c.text;
}

TEST(CommonStrings, IndexFilesEveryStringUnderItsHashInTrimmedBuckets)
{
    const CommonStringIndex* index = GetCommonStringIndex();
    ASSERT_NE(index, nullptr);
    size_t total = 0;
    for (int b = 0; b < kCommonStringBucketCount; ++b)
    {
        const dynamic_array<CommonStringEntry>& bucket = index->buckets[b];
        EXPECT_EQ(bucket.get_label(), MemoryLabel::String);
        EXPECT_EQ(bucket.capacity(), bucket.size());
        // An empty bucket need not have storage, so the allocator is asked only about buckets that
        // hold something.
        if (!bucket.empty())
        {
            EXPECT_TRUE(GetMemoryManager().GetAllocator(MemoryLabel::String)->Owns(bucket.data()));
        }
        for (const CommonStringEntry& entry : bucket)
        {
            EXPECT_TRUE(IsInCommonStringBuffer(entry.text));
            EXPECT_EQ(entry.hash, CommonStringHash(entry.text));
            // The bucket number follows from the full hash, which is stored with the entry; a
            // changed hash or bucket count moves entries.
            EXPECT_EQ(entry.hash % kCommonStringBucketCount, static_cast<uint32_t>(b)) << entry.text;
        }
        total += bucket.size();
    }
    EXPECT_EQ(total, static_cast<size_t>(kCommonStringCount + 1)); // the names and the final empty string
    EXPECT_EQ(index->buckets[0].size(), 6u);  // "" hashes to 0, with five names
    EXPECT_EQ(index->buckets[12].size(), 12u); // the fullest bucket ("GameObject" among them)
}
