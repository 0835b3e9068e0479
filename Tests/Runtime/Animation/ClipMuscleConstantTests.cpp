/*
 * Checks how a clip's muscle constant survives being written and read back, through the plain
 * stream reader, the byte-swapping one and the reader that converts by a type tree. Tests write a
 * clip to bytes, change the bytes, the stored size or the tree where needed, and read the result
 * into another clip. That shows what falls back to defaults, where the data is allocated and
 * whether the fields behind a changed part still line up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"

namespace
{
void ExpectIdentity(const gaitmor::math::xform& x)
{
    EXPECT_EQ(x.t.x, 0.0f);
    EXPECT_EQ(x.q.w, 1.0f);
    EXPECT_EQ(x.q.x, 0.0f);
    EXPECT_EQ(x.s.y, 1.0f);
}

// Where the stored m_IndexArray begins: its count 155 followed by the first entries.
size_t FindIndexArray(const std::vector<uint8_t>& bytes, int32_t first)
{
    // The second entry must be -1 for a match, so this suits clips whose array is still at its
    // default from there on.
    const int32_t pattern[3] = {ClipMuscleConstant::kIndexArraySize, first, -1};
    // Steps by 4 because the array starts on a 4-byte boundary. A result of bytes.size() means not
    // found, which a caller has to rule out before using the offset.
    for (size_t at = 0; at + sizeof(pattern) <= bytes.size(); at += 4)
    {
        if (std::memcmp(bytes.data() + at, pattern, sizeof(pattern)) == 0)
            return at;
    }
    return bytes.size();
}

// The stored index array rewritten with `count` entries (values 0, 1, 2, ...).
std::vector<uint8_t> WithIndexArray(const std::vector<uint8_t>& bytes, size_t at, int32_t count)
{
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
    AppendBytes(out, count);
    for (int32_t i = 0; i < count; ++i)
        AppendBytes(out, i);
    // Skips the old count and its 155 entries, 4 + 620 = 624 bytes, so the input must still hold
    // the full array. Three entries shorten the result by 608 bytes, 157 lengthen it by 8.
    const size_t rest = at + 4 + ClipMuscleConstant::kIndexArraySize * 4;
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(rest), bytes.end());
    return out;
}
} // namespace

TEST_F(ClipTest, AClipWithoutConstantWritesTheDefaultOne)
{
    AnimationClip* source = NewClip();
    const std::vector<uint8_t> bytes = Write(*source);
    ASSERT_NE(source->GetMuscleClipConstant(), nullptr) << "the writer made it";
    // Writing makes the constant but leaves the size at 0, and that 0 is what the reading side
    // goes by.
    EXPECT_EQ(source->GetMuscleClipSize(), 0u);

    AnimationClip* read = NewClip();
    Read<StreamReader>(*read, bytes);
    EXPECT_EQ(read->GetMuscleClip(), nullptr) << "size 0: no muscle clip for its users";
    const ClipMuscleConstant* constant = read->GetMuscleClipConstant();
    ASSERT_NE(constant, nullptr);
    for (const gaitmor::math::xform* frame : {&constant->m_StartX, &constant->m_StopX, &constant->m_LeftFootStartX,
                                              &constant->m_RightFootStartX, &constant->m_DeltaPose.m_RootX,
                                              &constant->m_DeltaPose.m_GoalArray[2].m_X})
        ExpectIdentity(*frame);
    EXPECT_EQ(constant->m_StopTime, 1.0f);
    EXPECT_TRUE(std::all_of(std::begin(constant->m_IndexArray), std::end(constant->m_IndexArray), [](int32_t i) { return i == -1; }));
    EXPECT_TRUE(constant->m_StartAtOrigin);
    EXPECT_TRUE(constant->m_KeepOriginalPositionY);
    EXPECT_FALSE(constant->m_LoopTime);
    EXPECT_EQ(constant->m_ValueArrayDelta.m_Count, 0u);
    EXPECT_TRUE(constant->m_ValueArrayDelta.m_Data.IsNull());
    // An empty clip still has its nested records; it is the arrays in them that are null.
    ASSERT_NE(constant->m_Clip.Get(), nullptr);
    EXPECT_TRUE(constant->m_Clip->m_StreamedClip.data.m_Data.IsNull());
    ASSERT_NE(constant->m_Clip->m_Binding.Get(), nullptr);
    EXPECT_EQ(constant->m_Clip->m_Binding->m_ValueArray.m_Count, 0u);
}

TEST_F(ClipTest, ReadingAgainKeepsTheRecordsAndGivesArraysFreshStorage)
{
    AnimationClip* source = MakeFullClip();
    const std::vector<uint8_t> bytes = Write(*source);
    AnimationClip* read = NewClip();
    Read<StreamReader>(*read, bytes);
    ClipMuscleConstant* constant = read->GetMuscleClip();
    ASSERT_NE(constant, nullptr);
    const Clip* clip = constant->m_Clip.Get();
    // After the second read this serves only as an address to compare with the new array; it is
    // not read through again.
    const float* samples = constant->m_Clip->m_DenseClip.m_SampleArray.begin();
    EXPECT_EQ(samples[2], 1.0f);
    Read<StreamReader>(*read, bytes);
    EXPECT_EQ(read->GetMuscleClip(), constant);
    EXPECT_EQ(constant->m_Clip.Get(), clip);
    EXPECT_NE(constant->m_Clip->m_DenseClip.m_SampleArray.begin(), samples);
    ExpectSameClip(*source, *read);

    read->ReleaseMuscleClip();
    EXPECT_EQ(read->GetMuscleClipConstant(), nullptr);
    EXPECT_EQ(read->GetClipAllocator().GetBlockCount(), 0u);
    EXPECT_TRUE(read->GetBindingConstant().genericBindings.empty());
}

TEST_F(ClipTest, AStoredSizeThatHoldsTheBlobPutsItInOneBlock)
{
    AnimationClip* source = MakeFullClip();
    // The stored size becomes the capacity of the first block, so the whole constant lands in one
    // allocation of exactly 2600 bytes.
    source->SetMuscleClipSize(2600);
    AnimationClip* read = NewClip();
    Read<StreamReader>(*read, Write(*source));
    EXPECT_EQ(read->GetClipAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(read->GetClipAllocator().GetTotalCapacity(), 2600u);
    EXPECT_EQ(read->GetMuscleClipSize(), 2600u);

    // Too small a size is only a hint: the chain grows.
    source->SetMuscleClipSize(64);
    AnimationClip* small = NewClip();
    Read<StreamReader>(*small, Write(*source));
    EXPECT_GT(small->GetClipAllocator().GetBlockCount(), 1u);
    ExpectSameClip(*source, *small);
}

TEST_F(ClipTest, FixedCapacityArraysTakeWhatFits)
{
    AnimationClip* source = NewClip();
    source->SetName("Walk");
    const std::vector<uint8_t> bytes = Write(*source);
    const size_t at = FindIndexArray(bytes, -1);
    // Not found would be bytes.size(), and cutting the array out there would run past the end.
    ASSERT_LT(at, bytes.size());

    // Fewer entries: the rest keep -1 in a new constant.
    AnimationClip* fewer = NewClip();
    const std::vector<uint8_t> three = WithIndexArray(bytes, at, 3);
    // Reaching the end exactly shows that the reader went by the stored count of 3 and not by the
    // capacity.
    EXPECT_EQ(Read<StreamReader>(*fewer, three), three.size());
    const int32_t* entries = fewer->GetMuscleClipConstant()->m_IndexArray;
    EXPECT_EQ(entries[2], 2);
    EXPECT_EQ(entries[3], -1);
    EXPECT_EQ(entries[154], -1);

    // More entries than the capacity: the excess is stepped over, the fields after it read right.
    for (bool swapped : {false, true})
    {
        AnimationClip* more = NewClip();
        // 157 entries for a capacity of 155. Only the unswapped round reads these; the swapped one
        // gets exactly 155, so its stream is as long as the original while this one is 8 bytes
        // longer.
        const std::vector<uint8_t> extra = WithIndexArray(bytes, at, ClipMuscleConstant::kIndexArraySize + 2);
        size_t end = 0;
        if (swapped)
            end = Read<SwappingStreamReader>(*more, Swapped(*source, WithIndexArray(bytes, at, ClipMuscleConstant::kIndexArraySize)));
        else
            end = Read<StreamReader>(*more, extra);
        EXPECT_EQ(end, swapped ? bytes.size() : extra.size());
        const ClipMuscleConstant* constant = more->GetMuscleClipConstant();
        // The last slot holds its own index, so neither of the excess values 155 and 156 overwrote
        // it. The flags checked next show that reading resumed at the right place.
        EXPECT_EQ(constant->m_IndexArray[154], 154);
        EXPECT_TRUE(constant->m_StartAtOrigin);
        EXPECT_TRUE(constant->m_KeepOriginalPositionY);
        EXPECT_FALSE(constant->m_Mirror);
    }

    // The converting reader skips the excess by position.
    AnimationClip* converted = NewClip();
    // The tree describes types and not the number of entries, so the source's tree fits the
    // lengthened bytes too.
    TypeTree tree = TreeOf(*source);
    const std::vector<uint8_t> extra = WithIndexArray(bytes, at, ClipMuscleConstant::kIndexArraySize + 2);
    ASSERT_TRUE(ReadConverted(tree, extra, *converted, "AnimationClip"));
    EXPECT_EQ(converted->GetMuscleClipConstant()->m_IndexArray[154], 154);
    EXPECT_TRUE(converted->GetMuscleClipConstant()->m_KeepOriginalPositionY);
}

TEST_F(ClipTest, StoredConstantOfVersionOneLoopsAsItBlends)
{
    AnimationClip* source = MakeFullClip();
    ClipMuscleConstant* constant = source->GetMuscleClip();
    constant->m_LoopTime = false;
    constant->m_LoopBlend = true;
    const std::vector<uint8_t> bytes = Write(*source);
    // Both rounds read the same bytes; only the version in the tree differs. At version 1
    // m_LoopTime follows m_LoopBlend and reads true, at version 2 the stored false stays.
    for (int16_t version : {1, 2})
    {
        TypeTree tree = TreeOf(*source);
        TypeTreeIterator node = tree.Root().FirstChild();
        while (std::strcmp(node.Name(), "m_MuscleClip") != 0)
            node = node.Next();
        tree.GetMutableNode(node).m_Version = version;
        AnimationClip* read = NewClip();
        ASSERT_TRUE(ReadConverted(tree, bytes, *read, "AnimationClip"));
        EXPECT_EQ(read->GetMuscleClip()->m_LoopTime, version == 1) << version;
        EXPECT_TRUE(read->GetMuscleClip()->m_LoopBlend);
    }
}

TEST_F(ClipTest, NewValueConstantsMissingATypeKeepTheDefaultType)
{
    AnimationClip* source = MakeFullClip();
    const std::vector<uint8_t> bytes = Write(*source);
    TypeTree tree = TreeOf(*source);
    // The stored binding constants lack "m_Type" (stored under another name).
    TypeTreeIterator node = tree.Root();
    // One name per level, each looked up among the children of the node before. "Array" and the
    // "data" below it lead to the element type, so the rename applies to each stored value
    // constant.
    for (const char* name : {"m_MuscleClip", "m_Clip", "data", "m_Binding", "data", "m_ValueArray", "Array", "data", "m_Type"})
    {
        node = node.FirstChild();
        while (!node.IsNull() && std::strcmp(node.Name(), name) != 0)
            node = node.Next();
        ASSERT_FALSE(node.IsNull()) << name;
    }
    // Only the name changes: the bytes and the node's place stay, so the reader can step over the
    // unknown value and still find m_Index behind it.
    tree.SetName(node, "m_Kind");
    AnimationClip* read = NewClip();
    ASSERT_TRUE(ReadConverted(tree, bytes, *read, "AnimationClip"));
    const gaitmor::BlobArray<ValueConstant>& values = read->GetMuscleClip()->m_Clip->m_Binding->m_ValueArray;
    ASSERT_EQ(values.m_Count, 2u);
    EXPECT_EQ(values[1].m_ID, 101u);
    EXPECT_EQ(values[1].m_Type, ValueConstant::kDefaultType);
    EXPECT_EQ(values[1].m_Index, 2u);
}
