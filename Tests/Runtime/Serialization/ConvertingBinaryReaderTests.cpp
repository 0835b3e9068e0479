/*
 * Reads stored bytes through a type tree that may differ from the layout of the running types, and
 * checks which fields are found, converted, skipped or refused. A test builds a tree, by hand with
 * MakeStoredTree or from a type with BuildTree, produces matching bytes, and passes both to
 * ReadConverted along with the object to fill. Fields are found by name in the tree, so missing,
 * renamed and reordered ones can be told apart. Records stored in their own layout may instead be
 * read by a plain StreamReader, which several types here record in a flag. Conversions live in
 * state shared by the tests, so the fixture registers and clears them around each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

namespace
{
// Set on stored nodes whose data is followed by padding to a multiple of 4, such as the character
// array of a string.
constexpr uint32_t kAlign = kTransferMetaFlagAlignBytes;
// Set on the nodes above an aligned one, up to the root, so the hand-built trees have to carry it
// along the whole path.
constexpr uint32_t kHasAlign = kTransferMetaFlagAnyChildUsesAlignBytes;
// Only a piece of the logged message: the tests count the log entries that contain it.
const char* const kCorrupt = "is corrupted! Remove it and launch tavix again!";

// The running layout: a field added between a and c, and one renamed from "oldName".
struct ThreeInts
{
    // The starting values differ from all the stored ones (10, 30 and 40), so a field the reader
    // left alone is easy to tell from one it filled.
    int32_t a = -1;
    int32_t b = 77;
    int32_t c = -1;
    int32_t renamed = -1;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(renamed, "renamed");
    }
};

// This stored layout has no field b, and the name of its last field is left to the caller. The
// root's size of 12 is the sum of its three ints.
TypeTree StoredIntsTree(const char* lastName)
{
    return MakeStoredTree({{0, "ThreeInts", "Base", 12},
                           {1, "int", "a", 4},
                           {1, "int", "c", 4},
                           {1, "int", lastName, 4}});
}

// Values in stored order: a is 10, c is 30, and the field with the chosen name is 40.
std::vector<uint8_t> StoredInts()
{
    return StoredBytes().Add<int32_t>(10).Add<int32_t>(30).Add<int32_t>(40).Bytes();
}

template <class T>
struct Holder
{
    T value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};

// Reads one stored value of storedType (bytes given) as a field of type T that starts as `initial`.
template <class T>
T ReadFieldAs(const char* storedType, const std::vector<uint8_t>& bytes, T initial, TransferOptions flags = 0)
{
    // The initial value matters: if no conversion exists, it is what the caller gets back.
    Holder<T> holder{initial};
    const TypeTree tree = MakeStoredTree({{0, "Holder", "Base", static_cast<int32_t>(bytes.size())},
                                          {1, storedType, "value", static_cast<int32_t>(bytes.size())}});
    // The read must succeed even when the stored type can't be converted: the value is then
    // skipped, which is not an error.
    EXPECT_TRUE(ReadConverted(tree, bytes, holder, "Holder", flags)) << storedType;
    return holder.value;
}

class ConvertingBinaryReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultConversions(); }
    // Without this, a test that relies on missing conversions would depend on which tests ran
    // before it.
    void TearDown() override { ClearConversions(); }
};
} // namespace

TEST_F(ConvertingBinaryReaderTest, MissingFieldsKeepTheirValuesAndLaterFieldsAreFound)
{
    ThreeInts data;
    // The reader asks for b, which the tree lacks, and must still find c at offset 4. The stored
    // 40 has no taker, and that doesn't make the read fail.
    EXPECT_TRUE(ReadConverted(StoredIntsTree("unrelated"), StoredInts(), data, "ThreeInts"));
    EXPECT_EQ(data.a, 10);
    EXPECT_EQ(data.b, 77); // added after the data was stored
    EXPECT_EQ(data.c, 30);
    EXPECT_EQ(data.renamed, -1);
}

TEST_F(ConvertingBinaryReaderTest, FieldsAreFoundUnderRegisteredFormerNames)
{
    // The arguments are the class, the former name and then the running name.
    RegisterFieldRename("ThreeInts", "oldName", "renamed");
    ThreeInts data;
    EXPECT_TRUE(ReadConverted(StoredIntsTree("oldName"), StoredInts(), data, "ThreeInts"));
    EXPECT_EQ(data.renamed, 40);
    EXPECT_EQ(data.c, 30);

    // A per-reader table adds names of its own; the rename is looked up for the requested class only.
    FieldRenameTable local{LabelAllocator<FieldRenameTable::value_type>(MemoryLabel::Test)};
    // The key here is the class with the running name, and the value is the set of former names.
    // The set and the table each get a label allocator of their own.
    local.emplace(FieldNamePair{"ThreeInts", "renamed"}, FieldRenameSet({"readerName"}, FieldNameLess(), LabelAllocator<const char*>(MemoryLabel::Test)));
    ThreeInts fromLocal;
    EXPECT_TRUE(ReadConverted(StoredIntsTree("readerName"), StoredInts(), fromLocal, "ThreeInts", 0, &local));
    EXPECT_EQ(fromLocal.renamed, 40);
    ThreeInts otherClass;
    // Same tree and bytes as the first read, but asked for as another class: the rename registered
    // for ThreeInts must not apply, so the field keeps -1.
    EXPECT_TRUE(ReadConverted(StoredIntsTree("oldName"), StoredInts(), otherClass, "OtherClass"));
    EXPECT_EQ(otherClass.renamed, -1);
}

TEST_F(ConvertingBinaryReaderTest, ReorderedFieldsAreReadFromTheirStoredPlaces)
{
    // The fields are stored in reverse, so the first one asked for, a, lies last at offset 12. A
    // reader that only moved forward would lose the other three.
    const TypeTree tree = MakeStoredTree({{0, "ThreeInts", "Base", 16},
                                          {1, "int", "renamed", 4},
                                          {1, "int", "c", 4},
                                          {1, "int", "b", 4},
                                          {1, "int", "a", 4}});
    const std::vector<uint8_t> bytes = StoredBytes().Add<int32_t>(4).Add<int32_t>(3).Add<int32_t>(2).Add<int32_t>(1).Bytes();
    ThreeInts data;
    EXPECT_TRUE(ReadConverted(tree, bytes, data, "ThreeInts"));
    EXPECT_EQ(data.a, 1);
    EXPECT_EQ(data.b, 2);
    EXPECT_EQ(data.c, 3);
    EXPECT_EQ(data.renamed, 4);
}

TEST_F(ConvertingBinaryReaderTest, IntegerConversionsKeepTheStoredSignednessAndTheLowBits)
{
    // Widening follows the stored type: the signed byte -1 fills all 64 bits, while the unsigned
    // 255 in the next check stays 255.
    EXPECT_EQ(ReadFieldAs<uint64_t>("SInt8", StoredBytes().Add<int8_t>(-1).Bytes(), 0), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(ReadFieldAs<int32_t>("UInt8", StoredBytes().Add<uint8_t>(255).Bytes(), 0), 255);
    EXPECT_EQ(ReadFieldAs<int32_t>("bool", StoredBytes().Add<uint8_t>(2).Bytes(), 0), 2);
    // Conversion to bool tests the whole value against zero. The low byte of 256 is 0, so cutting
    // it down first would give false.
    EXPECT_EQ(ReadFieldAs<bool>("UInt16", StoredBytes().Add<uint16_t>(256).Bytes(), false), true);
    EXPECT_EQ(ReadFieldAs<bool>("int", StoredBytes().Add<int32_t>(0).Bytes(), true), false);
    // Narrowing keeps the low 16 bits, 0x8001, which is -32767 as a signed value.
    EXPECT_EQ(ReadFieldAs<int16_t>("unsigned int", StoredBytes().Add<uint32_t>(0xFFFF8001u).Bytes(), 0), -32767);
    // 70000 - 65536 = 4464, the low 16 bits of the stored int.
    EXPECT_EQ(ReadFieldAs<uint16_t>("int", StoredBytes().Add<int32_t>(70000).Bytes(), 0), 4464);
    EXPECT_EQ(ReadFieldAs<int64_t>("SInt16", StoredBytes().Add<int16_t>(-300).Bytes(), 0), -300);
    EXPECT_EQ(ReadFieldAs<int32_t>("UInt64", StoredBytes().Add<uint64_t>(0x1234567800000005ull).Bytes(), 0), 5);
    // 0x1FF keeps its low byte 0xFF, which reads as -1.
    EXPECT_EQ(ReadFieldAs<int8_t>("SInt16", StoredBytes().Add<int16_t>(0x1FF).Bytes(), 0), -1);
}

TEST_F(ConvertingBinaryReaderTest, FloatingPointConversionsAndTheirAbsence)
{
    // The number is converted, not its bits: -7 becomes -7.0f.
    EXPECT_FLOAT_EQ(ReadFieldAs<float>("int", StoredBytes().Add<int32_t>(-7).Bytes(), 0.0f), -7.0f);
    EXPECT_DOUBLE_EQ(ReadFieldAs<double>("float", StoredBytes().Add<float>(0.5f).Bytes(), 0.0), 0.5);
    EXPECT_FLOAT_EQ(ReadFieldAs<float>("double", StoredBytes().Add<double>(2.25).Bytes(), 0.0f), 2.25f);
    // No conversion: the field keeps its value.
    EXPECT_EQ(ReadFieldAs<int32_t>("float", StoredBytes().Add<float>(3.0f).Bytes(), 9), 9);
    // A signed 64-bit value has no conversion to int, although the unsigned one in the integer
    // test above does. The starting 9 is kept.
    EXPECT_EQ(ReadFieldAs<int32_t>("SInt64", StoredBytes().Add<int64_t>(3).Bytes(), 9), 9);
    // Small integers have no conversion to float either, while int does.
    EXPECT_FLOAT_EQ(ReadFieldAs<float>("UInt8", StoredBytes().Add<uint8_t>(3).Bytes(), 1.5f), 1.5f);
    // After ClearConversions nothing converts.
    ClearConversions();
    EXPECT_FLOAT_EQ(ReadFieldAs<float>("int", StoredBytes().Add<int32_t>(-7).Bytes(), 1.5f), 1.5f);
}

TEST_F(ConvertingBinaryReaderTest, ConversionsReverseSwappedValues)
{
    // Two things must agree: StoredBytes(true) stores the bytes reversed, and the flag tells the
    // reader to reverse them. The reversal has to come before the widening to 64 bits, otherwise
    // the sign would be taken from the wrong byte.
    EXPECT_EQ(ReadFieldAs<int64_t>("int", StoredBytes(true).Add<int32_t>(-2).Bytes(), 0, kTransferSwapEndianess), -2);
    EXPECT_FLOAT_EQ(ReadFieldAs<float>("int", StoredBytes(true).Add<int32_t>(5).Bytes(), 0.0f, kTransferSwapEndianess), 5.0f);
    // Stored and running type are the same here, so nothing is converted, but the bytes must still
    // be reversed.
    EXPECT_EQ(ReadFieldAs<uint16_t>("UInt16", StoredBytes(true).Add<uint16_t>(0x1234).Bytes(), 0, kTransferSwapEndianess), 0x1234);
}

TEST_F(ConvertingBinaryReaderTest, ClassIDsConvertToTypeRecords)
{
    using TypeRecordPointer = const TypeRecord*;
    // An address used only for comparison and never followed. It tells a field that was set to
    // null from one that was not touched.
    const TypeRecordPointer marker = reinterpret_cast<TypeRecordPointer>(uintptr_t(16));
    struct Case
    {
        const char* storedType;
        std::vector<uint8_t> bytes;
    };
    // All bits set means no type in each of the four widths. In the unsigned 16-bit case the
    // stored value is 65535, so that one must count as no type too and not as an ordinary ID.
    const Case noType[] = {{"SInt16", StoredBytes().Add<int16_t>(-1).Bytes()},
                           {"UInt16", StoredBytes().Add<uint16_t>(0xFFFF).Bytes()},
                           {"int", StoredBytes().Add<int32_t>(-1).Bytes()},
                           {"unsigned int", StoredBytes().Add<uint32_t>(0xFFFFFFFFu).Bytes()}};
    for (const Case& c : noType)
        EXPECT_EQ(ReadFieldAs<TypeRecordPointer>(c.storedType, c.bytes, marker), nullptr) << c.storedType;

    const TypeRecordPointer unknown = ReadFieldAs<TypeRecordPointer>("int", StoredBytes().Add<int32_t>(987654).Bytes(), marker);
    // Both assertions must hold before the name is read: null or the marker address can't be
    // followed.
    ASSERT_NE(unknown, nullptr);
    ASSERT_NE(unknown, marker);
    EXPECT_STREQ(unknown->className, "[UNREGISTERED]");
}

namespace
{
struct Point
{
    float x = 0, y = 0;

    // The name the tree uses for nodes of this type, as in the "Point" element node of the points
    // array.
    static const char* GetTypeString() { return "Point"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct Labelled
{
    // Allows the reader to fill this type with a plain stream when the stored layout equals its
    // own; otherwise its fields are looked up one by one.
    static constexpr bool kReadsAsPlainStream = true;
    core::string label;
    int32_t weight = 0;

    static const char* GetTypeString() { return "Labelled"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        // A label of 3 letters ends at an odd offset, so the weight is stored after padding. The
        // align flag on the stored string node has to match this call.
        transfer.Align();
        transfer.Transfer(weight, "weight");
    }
};

// Combines the kinds of array a reader has to treat differently: plain numbers, records of a fixed
// size, records of varying size and strings. The tail comes last, so it is only right if all the
// arrays before it took exactly their own bytes.
struct Collections
{
    dynamic_array<int32_t> numbers{MemoryLabel::Test};
    dynamic_array<Point> points{MemoryLabel::Test};
    std::vector<Labelled> entries;
    std::vector<core::string> names;
    int32_t tail = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(points, "points");
        transfer.Transfer(entries, "entries");
        transfer.Transfer(names, "names");
        transfer.Transfer(tail, "tail");
    }
};

// Nodes of a container field `name` (vector -> Array -> size, data) whose element starts at depth + 3.
#define VECTOR_NODES(depth, name) {depth, "vector", name, -1, 0, false}, {depth + 1, "Array", "Array", -1, 0, true}, {depth + 2, "int", "size", 4}
// Expands to the four nodes of a string. The flags go on the string node, while the inner array is
// the one marked for padding after its characters.
#define STRING_NODES(depth, name, flags)                                                       \
    {depth, "string", name, -1, flags | kHasAlign}, {depth + 1, "Array", "Array", -1, kAlign, true}, \
        {depth + 2, "int", "size", 4}, {depth + 2, "char", "data", 1}

// A size of -1 marks a node whose length depends on stored counts. Nodes are listed parent first,
// and the depth number alone decides the nesting: with VECTOR_NODES at depth 1, the element node
// stands at depth 3 beside the size.
TypeTree CollectionsTree()
{
    return MakeStoredTree({{0, "Collections", "Base", -1, kHasAlign},
                           VECTOR_NODES(1, "numbers"),
                           {3, "int", "data", 4},
                           VECTOR_NODES(1, "points"),
                           {3, "Point", "data", 8},
                           {4, "float", "x", 4},
                           {4, "float", "y", 4},
                           {1, "vector", "entries", -1, kHasAlign},
                           {2, "Array", "Array", -1, kHasAlign, true},
                           {3, "int", "size", 4},
                           {3, "Labelled", "data", -1, kHasAlign},
                           STRING_NODES(4, "label", kAlign),
                           {4, "int", "weight", 4},
                           {1, "vector", "names", -1, kHasAlign},
                           {2, "Array", "Array", -1, kHasAlign, true},
                           {3, "int", "size", 4},
                           STRING_NODES(3, "data", kAlign),
                           {1, "int", "tail", 4}});
}

// The byte offsets are used by later tests: numbers start at 0, points at 16, entries at 36, names
// at 76 and the tail at 100, for 104 bytes in all. The three entries take 12, 8 and 16 bytes,
// padding included.
std::vector<uint8_t> CollectionsBytes(bool reversed)
{
    StoredBytes bytes(reversed);
    bytes.Add<int32_t>(3).Add<int32_t>(5).Add<int32_t>(-6).Add<int32_t>(7);
    bytes.Add<int32_t>(2).Add<float>(1.0f).Add<float>(2.0f).Add<float>(3.0f).Add<float>(4.0f);
    bytes.Add<int32_t>(3);
    bytes.AddText("one").AlignTo4().Add<int32_t>(1);
    bytes.AddText("").AlignTo4().Add<int32_t>(2);
    bytes.AddText("three!").AlignTo4().Add<int32_t>(3);
    bytes.Add<int32_t>(2).AddText("ab").AlignTo4().AddText("cdefg").AlignTo4();
    bytes.Add<int32_t>(99);
    return bytes.Bytes();
}

// Only the last field is asked for: every array before it is skipped by its stored count.
struct TailOnly
{
    int32_t tail = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tail, "tail");
    }
};

// Asks for 64-bit elements, so a tree that stores narrower ones forces a conversion for each
// element.
struct Wide
{
    dynamic_array<int64_t> numbers{MemoryLabel::Test};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(numbers, "numbers");
    }
};

// Two of the flags start as the opposite of what the test expects, so those answers must really
// come from the reader.
struct Versioned
{
    bool matches = false, equals2 = false, atMost1 = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The running version has to be declared first, because the next call compares the stored
        // version with it.
        transfer.SetVersion(3);
        matches = transfer.StoredVersionMatchesCurrent();
        equals2 = transfer.StoredVersionEquals(2);
        atMost1 = transfer.StoredVersionAtMost(1);
    }
};

struct Blob
{
    std::vector<uint8_t> bytes;
    StreamingInfo info;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        uint32_t count = 0;
        // Here a reader fills in the stored byte count. Only then can the buffer get its size, and
        // only after that can the data be copied into it.
        transfer.TransferTypeless(&count, "image");
        bytes.assign(count, 0);
        transfer.TransferTypelessData(count, bytes.data());
        transfer.Transfer(info, "stream");
    }
};

struct Numbers
{
    dynamic_array<int32_t> numbers{MemoryLabel::Test};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(numbers, "numbers");
    }
};

// Checks the sizes with ASSERT before indexing, so a short array ends the helper instead of
// reading past its end.
void ExpectCollections(const Collections& data)
{
    ASSERT_EQ(data.numbers.size(), 3u);
    EXPECT_EQ(data.numbers[0], 5);
    EXPECT_EQ(data.numbers[1], -6);
    EXPECT_EQ(data.numbers[2], 7);
    ASSERT_EQ(data.points.size(), 2u);
    EXPECT_FLOAT_EQ(data.points[0].x, 1.0f);
    EXPECT_FLOAT_EQ(data.points[1].y, 4.0f);
    ASSERT_EQ(data.entries.size(), 3u);
    EXPECT_STREQ(data.entries[0].label.c_str(), "one");
    EXPECT_STREQ(data.entries[1].label.c_str(), "");
    EXPECT_STREQ(data.entries[2].label.c_str(), "three!");
    EXPECT_EQ(data.entries[2].weight, 3);
    ASSERT_EQ(data.names.size(), 2u);
    EXPECT_STREQ(data.names[1].c_str(), "cdefg");
    EXPECT_EQ(data.tail, 99);
}
} // namespace

TEST_F(ConvertingBinaryReaderTest, ArraysOfFixedAndVariableElementsInBothByteOrders)
{
    // Field by field, and as a plain stream of the type's own layout.
    const TypeTree tree = CollectionsTree();
    // Both ways of reading must give the same result, with the bytes in either order, so all four
    // combinations run over one tree.
    for (bool ownLayoutReads : {false, true})
    {
        for (bool reversed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "reversed " << reversed << ", own layout reads " << ownLayoutReads);
            Collections data;
            EXPECT_TRUE(ReadConverted(tree, CollectionsBytes(reversed), data, "Collections", reversed ? kTransferSwapEndianess : 0,
                                      nullptr, ownLayoutReads));
            ExpectCollections(data);
        }
    }
}

TEST_F(ConvertingBinaryReaderTest, SkippedArraysAreMeasuredWithTheirCountsInBothByteOrders)
{
    // Only the last field is asked for: every array before it is skipped by its stored count.
    const TypeTree tree = CollectionsTree();
    for (bool reversed : {false, true})
    {
        TailOnly data;
        // The counts must be reversed before they are used for skipping: a count of 3 taken as
        // 0x03000000 would put the tail far outside the 104 bytes.
        EXPECT_TRUE(ReadConverted(tree, CollectionsBytes(reversed), data, "Collections", reversed ? kTransferSwapEndianess : 0));
        EXPECT_EQ(data.tail, 99) << reversed;
    }
}

TEST_F(ConvertingBinaryReaderTest, ElementsStoredAsAnotherTypeAreConvertedOneByOne)
{
    Wide data;
    // Elements take 2 bytes in the stream and 8 in memory, so the array can't be copied as one
    // block. The bytes below are a 4-byte count and three such elements, 10 in all.
    const TypeTree tree = MakeStoredTree({{0, "Wide", "Base", -1}, VECTOR_NODES(1, "numbers"), {3, "SInt16", "data", 2}});
    const std::vector<uint8_t> bytes = StoredBytes().Add<int32_t>(3).Add<int16_t>(-1).Add<int16_t>(2).Add<int16_t>(300).Bytes();
    EXPECT_TRUE(ReadConverted(tree, bytes, data, "Wide"));
    ASSERT_EQ(data.numbers.size(), 3u);
    EXPECT_EQ(data.numbers[0], -1);
    EXPECT_EQ(data.numbers[2], 300);
}

TEST_F(ConvertingBinaryReaderTest, CountsTheDataCannotHoldAreRefusedBeforeAllocating)
{
    const TypeTree tree = CollectionsTree();
    // The count 0x40000000 times 4 bytes is 2^32, which is 0 in 32 bits: multiplied carelessly,
    // the array would seem to take no room. The negative counts must not pass as small numbers or
    // as huge unsigned ones.
    const struct
    {
        int32_t count;
        bool skipped; // only the tail is asked for, so the array is measured, not read
    } cases[] = {{0x7FFFFFFF, false}, {-5, false}, {0x40000000, true}, {-1, true}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = CollectionsBytes(false);
        // The stream starts with the count of the numbers array, so overwriting the first four
        // bytes changes just that count.
        std::memcpy(bytes.data(), &c.count, sizeof(c.count));
        LogCapture log;
        if (c.skipped)
        {
            TailOnly data;
            EXPECT_FALSE(ReadConverted(tree, bytes, data, "Collections")) << c.count;
        }
        else
        {
            Collections data;
            // One old element, so the check below shows that a refused count empties the target
            // and doesn't just leave it alone.
            data.numbers.push_back(1);
            EXPECT_FALSE(ReadConverted(tree, bytes, data, "Collections")) << c.count;
            EXPECT_TRUE(data.numbers.empty()) << c.count;
        }
        EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u) << c.count;
    }
}

// A fixed field before the label: a record's plan reads the label's count within a run.
struct TaggedLabel
{
    // The tag and the label's count lie next to each other with fixed sizes, so they can be read
    // together; the letters end that run.
    int32_t tag = 0;
    core::string label;
    int32_t weight = 0;

    static const char* GetTypeString() { return "TaggedLabel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tag, "tag");
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(weight, "weight");
    }
};

struct TaggedLabels
{
    std::vector<TaggedLabel> entries;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(entries, "entries");
    }
};

TEST_F(ConvertingBinaryReaderTest, ACountInsideAnElementLeavesTheLaterElementsTheirLeastBytes)
{
    // The element node is spelled out down to its label, because the least size of one entry is
    // added up from these nodes.
    const TypeTree tree = MakeStoredTree({{0, "TaggedLabels", "Base", -1, kHasAlign},
                                          {1, "vector", "entries", -1, kHasAlign},
                                          {2, "Array", "Array", -1, kHasAlign, true},
                                          {3, "int", "size", 4},
                                          {3, "TaggedLabel", "data", -1, kHasAlign},
                                          {4, "int", "tag", 4},
                                          STRING_NODES(4, "label", kAlign),
                                          {4, "int", "weight", 4}});
    // Four entries, the others at their least (a tag, an empty label and a weight: 12 bytes). After
    // the long label's count come its 8 letters, its weight and the later entries: the count may
    // claim 12 bytes, not one more. The first entry finds its fields, the second reads by the
    // first one's plan.
    const struct
    {
        size_t at;
        int32_t labelCount;
        size_t readLength; // 0: refused
    } cases[] = {{0, 8, 8}, {0, 12, 12}, {0, 13, 0}, {1, 8, 8}, {1, 12, 12}, {1, 13, 0}};
    // Take entry 0: behind its label count lie 8 letters, a 4-byte weight and three entries of 12,
    // or 48 bytes. Setting aside 36 for the later entries leaves 12. For entry 1 it is 36 minus
    // 24, again 12.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "entry " << c.at << ", count " << c.labelCount);
        StoredBytes stored;
        stored.Add<int32_t>(4);
        for (size_t i = 0; i < 4; ++i)
        {
            stored.Add<int32_t>(int32_t(10 + i));
            if (i != c.at)
            {
                // An empty text stores only its count of 0, which needs no padding, so this entry
                // takes 12 bytes with its tag and weight.
                stored.AddText("").Add<int32_t>(int32_t(i));
                continue;
            }
            // The count is stored by itself, followed by the same eight letters in all cases, so
            // that it can claim more than the label really has.
            stored.Add<int32_t>(c.labelCount);
            for (const char letter : std::string("abcdefgh"))
                stored.Add<char>(letter);
            stored.Add<int32_t>(int32_t(i));
        }
        LogCapture log;
        TaggedLabels data;
        // Through the tree: a plain stream of the elements' own layout does not know the array.
        const bool read = ReadConverted(tree, stored.Bytes(), data, "TaggedLabels", 0, nullptr, false);
        // Even when a label is refused, the outer array keeps its four entries: its own count was
        // fine.
        ASSERT_EQ(data.entries.size(), 4u);
        EXPECT_EQ(data.entries[c.at].label.size(), c.readLength);
        // With a count of 12 the label also swallows the weight, and all later fields are read 4
        // bytes too far on. The length is then the only thing worth checking.
        if (c.labelCount == 8)
        {
            EXPECT_TRUE(read);
            EXPECT_EQ(data.entries[c.at].label, "abcdefgh");
            EXPECT_EQ(data.entries[3].tag, 13);
            EXPECT_EQ(data.entries[3].weight, 3);
        }
        if (c.readLength == 0)
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
        }
    }
}

TEST_F(ConvertingBinaryReaderTest, EntriesWithAVariableSizeAreWalkedEvenWhenTheCountIsLarge)
{
    // 1000 entries claimed, but each takes at least 8 bytes and only a few remain.
    const TypeTree tree = CollectionsTree();
    std::vector<uint8_t> bytes = CollectionsBytes(false);
    const int32_t claimed = 1000;
    // The offset is that of the entries' count, 36: a count and three ints, then a count and two
    // points. At 8 bytes each, 1000 entries would need 8000 bytes, and only 64 follow.
    std::memcpy(bytes.data() + 4 + 12 + 4 + 16, &claimed, sizeof(claimed));
    LogCapture log;
    Collections data;
    EXPECT_FALSE(ReadConverted(tree, bytes, data, "Collections"));
    EXPECT_TRUE(data.entries.empty());
    // Arrays read before the bad count keep their contents; only the refused one is emptied.
    EXPECT_EQ(data.numbers.size(), 3u);
    EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
}

TEST_F(ConvertingBinaryReaderTest, RootNameMismatchIsLoggedAndReadingGoesOn)
{
    // The root is named "Root", while the other trees here use "Base".
    const TypeTree tree = MakeStoredTree({{0, "ThreeInts", "Root", 4}, {1, "int", "a", 4}});
    LogCapture log;
    ThreeInts data;
    // The mismatch is reported, but the fields are still looked up below this root, and the read
    // counts as successful.
    EXPECT_TRUE(ReadConverted(tree, StoredBytes().Add<int32_t>(5).Bytes(), data, "ThreeInts"));
    EXPECT_EQ(data.a, 5);
    EXPECT_EQ(log.CountContaining("name != m_OldBaseType.Name ()", kLogTypeError), 1u);
}

TEST_F(ConvertingBinaryReaderTest, VersionsCompareTheStoredNodeWithTheDeclaredOne)
{
    Versioned data;
    // The last number is the stored version, 2. The type has no fields, so the size is 0 and no
    // bytes are needed.
    const TypeTree tree = MakeStoredTree({{0, "Versioned", "Base", 0, 0, false, 2}});
    EXPECT_TRUE(ReadConverted(tree, {}, data, "Versioned"));
    // The stored 2 differs from the declared 3, equals 2 and is above 1, which gives the three
    // answers checked here.
    EXPECT_FALSE(data.matches);
    EXPECT_TRUE(data.equals2);
    EXPECT_FALSE(data.atMost1);
}

TEST_F(ConvertingBinaryReaderTest, TypelessDataAndStreamingInfo)
{
    Blob data;
    // The typeless node carries the array mark itself and holds size and data directly, without
    // the inner Array node that vectors and strings have.
    const TypeTree tree = MakeStoredTree({{0, "Blob", "Base", -1, kHasAlign},
                                          {1, "TypelessData", "image", -1, kAlign, true},
                                          {2, "int", "size", 4},
                                          {2, "UInt8", "data", 1},
                                          {1, "StreamingInfo", "stream", -1, kHasAlign},
                                          {2, "unsigned int", "offset", 4},
                                          {2, "unsigned int", "size", 4},
                                          STRING_NODES(2, "path", kAlign)});
    StoredBytes bytes;
    // A count of 5 and five bytes end at 9, so three bytes of padding bring the streaming info to
    // offset 12.
    bytes.Add<int32_t>(5).Add<uint8_t>(9).Add<uint8_t>(8).Add<uint8_t>(7).Add<uint8_t>(6).Add<uint8_t>(5).AlignTo4();
    bytes.Add<uint32_t>(128).Add<uint32_t>(64).AddText("res.bin").AlignTo4();
    EXPECT_TRUE(ReadConverted(tree, bytes.Bytes(), data, "Blob"));
    // Exactly five bytes: the padding is passed over and doesn't become part of the data.
    EXPECT_EQ(data.bytes, (std::vector<uint8_t>{9, 8, 7, 6, 5}));
    EXPECT_EQ(data.info.offset, 128u);
    EXPECT_EQ(data.info.size, 64u);
    EXPECT_STREQ(data.info.path.c_str(), "res.bin");
}

TEST_F(ConvertingBinaryReaderTest, ANodeThatIsNotAnArrayIsNotReadAsOne)
{
    Numbers data;
    data.numbers.push_back(42);
    // "numbers" holds an "Array" node that lost its array mark.
    const TypeTree tree = MakeStoredTree({{0, "Numbers", "Base", -1},
                                          {1, "vector", "numbers", -1},
                                          {2, "Array", "Array", -1},
                                          {3, "int", "size", 4},
                                          {3, "int", "data", 4}});
    // The field is treated like one that wasn't stored: its old contents stay, and the read as a
    // whole still succeeds.
    EXPECT_TRUE(ReadConverted(tree, StoredBytes().Add<int32_t>(1).Add<int32_t>(7).Bytes(), data, "Numbers"));
    ASSERT_EQ(data.numbers.size(), 1u);
    EXPECT_EQ(data.numbers[0], 42);
}

namespace
{
// Holds one field of nearly every kind the other tests read, so that writer, tree builder and
// reader can be checked against each other. All three run the same Transfer, and a field added
// there is covered in each of them.
struct Rich
{
    static constexpr bool kReadsAsPlainStream = true;
    int8_t tiny = 0;
    uint16_t small = 0;
    int64_t large = 0;
    double ratio = 0.0;
    bool flag = false;
    core::string name;
    dynamic_array<int> numbers{MemoryLabel::Test};
    dynamic_array<Vector3f> positions{MemoryLabel::Test};
    dynamic_array<Point> points{MemoryLabel::Test};
    Point origin;
    StreamingInfo stream;
    std::vector<uint8_t> blob;
    int32_t last = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tiny, "tiny");
        transfer.Transfer(small, "small");
        transfer.Transfer(large, "large");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(flag, "flag");
        // The flag is a single byte, and the name that follows is to start at a multiple of 4.
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(positions, "positions");
        transfer.Transfer(points, "points");
        transfer.Transfer(origin, "origin");
        transfer.Transfer(stream, "stream");
        // When writing, the count comes from the blob; a reader replaces it with the stored one in
        // the next call.
        uint32_t count = static_cast<uint32_t>(blob.size());
        transfer.TransferTypeless(&count, "blob");
        // Readers make room for the bytes (read as a plain stream when stored in this layout).
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader> || std::is_same_v<TransferFunction, StreamReader> ||
                      std::is_same_v<TransferFunction, SwappingStreamReader>)
            blob.assign(count, 0);
        // The writer and the tree builder get here with the blob unchanged. If the assign above
        // ran for them too, it would zero the bytes before they were written.
        transfer.TransferTypelessData(count, blob.data());
        transfer.Transfer(last, "last");
    }
};

// The type tree the builder makes of value, with "Base" as its root.
template <class T>
TypeTree BuildTree(T& value, const char* typeName)
{
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &value, static_cast<int32_t>(sizeof(value)));
    // Transfer lists only the fields, so the root node around them is opened and closed by hand.
    // The type name is a parameter, which lets an old layout be recorded under the name of a newer
    // type.
    builder.BeginTransfer("Base", typeName, &value, kNoTransferMetaFlags);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// The old layout of Evolved: an int count, a float ratio and a label under its former name.
struct Original
{
    int32_t count = 0;
    float ratio = 0.0f;
    core::string caption;
    int16_t kept = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(caption, "caption");
        // Puts kept on a multiple of 4 after a caption of any length.
        transfer.Align();
        transfer.Transfer(kept, "kept");
    }
};

// Shares the data of the old layout but asks for it in another order, with count as a float and
// ratio as a double. The added field was never stored and should keep its 5.
struct Evolved
{
    int16_t kept = 0;
    core::string label;
    float count = 0.0f;
    double ratio = 0.0;
    int32_t added = 5;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(kept, "kept");
        transfer.Transfer(label, "label");
        transfer.Align();
        transfer.Transfer(count, "count");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(added, "added");
    }
};
} // namespace

TEST_F(ConvertingBinaryReaderTest, WhatTheStreamWriterWroteReadsBackThroughTheBuiltTree)
{
    Rich source;
    source.tiny = -3;
    source.small = 0xBEEF;
    // Eight different bytes and a negative sign, so that a lost, swapped or repeated byte changes
    // the value.
    source.large = -0x0102030405060708;
    source.ratio = 0.125;
    source.flag = true;
    source.name = "lamp";
    source.numbers.push_back(4);
    source.numbers.push_back(-5);
    source.positions.push_back(Vector3f(1, 2, 3));
    source.points.push_back(Point{6, 7});
    source.points.push_back(Point{8, 9});
    source.origin = Point{-1, -2};
    source.stream.offset = 12;
    source.stream.size = 34;
    source.stream.path = "data.res";
    source.blob = {1, 2, 3};
    source.last = 1234;
    // The tree is built from the same object that is written next, so both describe one layout.
    const TypeTree tree = BuildTree(source, "Rich");
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { source.Transfer(writer); });

    // Field by field, and as a plain stream of the type's own layout.
    for (bool ownLayoutReads : {false, true})
    {
        SCOPED_TRACE(ownLayoutReads);
        Rich read;
        EXPECT_TRUE(ReadConverted(tree, bytes, read, "Rich", 0, nullptr, ownLayoutReads));
        EXPECT_EQ(read.tiny, -3);
        EXPECT_EQ(read.small, 0xBEEF);
        EXPECT_EQ(read.large, -0x0102030405060708);
        EXPECT_DOUBLE_EQ(read.ratio, 0.125);
        EXPECT_TRUE(read.flag);
        EXPECT_STREQ(read.name.c_str(), "lamp");
        ASSERT_EQ(read.numbers.size(), 2u);
        EXPECT_EQ(read.numbers[1], -5);
        ASSERT_EQ(read.positions.size(), 1u);
        EXPECT_FLOAT_EQ(read.positions[0].z, 3.0f);
        ASSERT_EQ(read.points.size(), 2u);
        EXPECT_FLOAT_EQ(read.points[1].x, 8.0f);
        EXPECT_FLOAT_EQ(read.origin.y, -2.0f);
        EXPECT_EQ(read.stream.offset, 12u);
        EXPECT_STREQ(read.stream.path.c_str(), "data.res");
        EXPECT_EQ(read.blob, (std::vector<uint8_t>{1, 2, 3}));
        // The field after the blob shows that its three bytes and their padding were passed
        // exactly.
        EXPECT_EQ(read.last, 1234);
    }
}

namespace
{
// Remembers whether a plain stream read it.
struct Inner
{
    static constexpr bool kReadsAsPlainStream = true;
    int32_t a = 0;
    core::string text;
    // Not part of the stored data: Transfer sets it but doesn't transfer it, so it has no node in
    // the tree and can't make the layouts differ.
    bool plain = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Set on each call, so the last one to fill the object decides. Only StreamReader itself
        // counts: under the writer or the converting reader it becomes false.
        plain = std::is_same_v<TransferFunction, StreamReader>;
        transfer.Transfer(a, "a");
        transfer.Transfer(text, "text");
        transfer.Align();
    }
};

// An array element that remembers whether a plain stream read it.
struct Pair
{
    static constexpr bool kReadsAsPlainStream = true;
    int32_t a = 0;
    float b = 0.0f;
    // As in Inner, this flag is left out of the transferred fields, so it stays out of the stored
    // layout.
    bool plain = false;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        plain = std::is_same_v<TransferFunction, StreamReader>;
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// Outer as stored: a leading field the running layout lacks, so the outer record is converted.
struct StoredOuter
{
    // Shifts everything after it by 4 bytes compared with the running layout, so the outer record
    // can't be read in one go, while the inner record and the pairs still can.
    int32_t dropped = 7;
    Inner inner;
    dynamic_array<Pair> pairs{MemoryLabel::Test};
    int32_t tail = 99;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(dropped, "dropped");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(pairs, "pairs");
        transfer.Transfer(tail, "tail");
    }
};

struct Outer
{
    Inner inner;
    dynamic_array<Pair> pairs{MemoryLabel::Test};
    int32_t tail = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(pairs, "pairs");
        transfer.Transfer(tail, "tail");
    }
};

// The pairs must have been read plainly in all cases; only the inner record's way of reading, and
// so its text, varies between the calls.
void ExpectOuter(const Outer& read, bool innerPlain, const char* innerText)
{
    EXPECT_EQ(read.inner.plain, innerPlain);
    EXPECT_EQ(read.inner.a, 5);
    EXPECT_STREQ(read.inner.text.c_str(), innerText);
    ASSERT_EQ(read.pairs.size(), 2u);
    EXPECT_TRUE(read.pairs[0].plain && read.pairs[1].plain);
    EXPECT_EQ(read.pairs[1].a, 2);
    EXPECT_FLOAT_EQ(read.pairs[1].b, 2.5f);
    EXPECT_EQ(read.tail, 99); // found after the plain reads
}
} // namespace

TEST_F(ConvertingBinaryReaderTest, RecordsStoredInTheirOwnLayoutAreReadAsAPlainStreamUntilTheTreeChanges)
{
    StoredOuter stored;
    stored.inner.a = 5;
    stored.inner.text = "five";
    stored.pairs.resize_initialized(2, Pair());
    stored.pairs[0] = Pair{1, 1.5f, false};
    stored.pairs[1] = Pair{2, 2.5f, false};
    // Recorded as "Outer", so the reader takes this for an older form of the type it fills.
    const TypeTree tree = BuildTree(stored, "Outer");
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { stored.Transfer(writer); });

    Outer read;
    EXPECT_TRUE(ReadConverted(tree, bytes, read, "Outer"));
    ExpectOuter(read, true, "five");

    // A copy read once, then changed: the inner record's field is renamed, so that record is read
    // field by field and its text is not found; the answers of the first read must not survive.
    TypeTree changed = tree;
    Outer first;
    EXPECT_TRUE(ReadConverted(changed, bytes, first, "Outer"));
    ExpectOuter(first, true, "five");
    // Only the tree changes; the bytes are the same as before. The path with a dot names a field
    // inside the inner record.
    changed.SetName(changed.Root().FindChild("inner.text"), "caption");
    Outer second;
    EXPECT_TRUE(ReadConverted(changed, bytes, second, "Outer"));
    // The renamed text is passed over by its stored count: it stays empty, yet the pairs and the
    // tail behind it are still found.
    ExpectOuter(second, false, "");
}

namespace
{
// A root that could read as a plain stream, stored under a layout with a leading field it lacks:
// the root is converted, its inner record (stored in its own layout) read plainly.
struct PlainRoot
{
    // The root has the same permission as its inner record, so it is the stored layout, not the
    // type, that decides which of them is read plainly.
    static constexpr bool kReadsAsPlainStream = true;
    Inner inner;
    int32_t tail = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(tail, "tail");
    }
};

struct StoredPlainRoot
{
    int32_t dropped = 7;
    Inner inner;
    int32_t tail = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(dropped, "dropped");
        transfer.Transfer(inner, "inner");
        transfer.Transfer(tail, "tail");
    }
};
} // namespace

TEST_F(ConvertingBinaryReaderTest, LaterObjectsOfATreeFollowItsOwnLayoutAnswers)
{
    StoredPlainRoot stored;
    // One tree serves every read below, since answers kept with it can only be reused by reading
    // through the same tree.
    const TypeTree tree = BuildTree(stored, "PlainRoot");
    // The first object asks both questions (the root: no; the inner record: yes); the others follow
    // the answers kept with the tree and must read the same way.
    const char* const texts[] = {"one", "", "a longer text than the others"};
    // The length of the text changes from object to object, so anything kept from the first one
    // may cover the layout but not the offsets behind the text.
    for (int i = 0; i < 3; ++i)
    {
        stored.inner.a = 10 + i;
        stored.inner.text = texts[i];
        stored.tail = -i;
        const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { stored.Transfer(writer); });
        PlainRoot read;
        // In the first round the stored tail is 0, which is also the default, so a different value
        // is needed to see that it was read.
        read.tail = 55;
        EXPECT_TRUE(ReadConverted(tree, bytes, read, "PlainRoot"));
        EXPECT_TRUE(read.inner.plain) << i;
        EXPECT_EQ(read.inner.a, 10 + i);
        EXPECT_STREQ(read.inner.text.c_str(), texts[i]);
        EXPECT_EQ(read.tail, -i);
    }

    // Own-layout reads off: the same tree, every field through it, the inner record's too.
    stored.inner.text = "off";
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { stored.Transfer(writer); });
    PlainRoot read;
    // The last argument turns own-layout reads off. Answers already kept with the tree must not
    // turn them on again.
    EXPECT_TRUE(ReadConverted(tree, bytes, read, "PlainRoot", 0, nullptr, false));
    EXPECT_FALSE(read.inner.plain);
    EXPECT_STREQ(read.inner.text.c_str(), "off");
    // The stored object still has the tail from the last round of the loop.
    EXPECT_EQ(read.tail, -2);
}

TEST_F(ConvertingBinaryReaderTest, ABadReadInsideAPlainStreamReadFlagsTheWholeObject)
{
    StoredOuter stored;
    stored.inner.a = 5;
    stored.inner.text = "five";
    const TypeTree tree = BuildTree(stored, "Outer");
    // The cut below keeps 14 bytes: the dropped field, the inner a, the text's count of 4 and two
    // of its four letters.
    std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { stored.Transfer(writer); });
    // Cut inside the inner record's text: its plain stream read runs past the data.
    bytes.resize(4 + 4 + 4 + 2);

    LogCapture log;
    Outer read;
    // The damage is met by the inner plain stream, but the result for the whole object has to be
    // false.
    EXPECT_FALSE(ReadConverted(tree, bytes, read, "Outer"));
    EXPECT_TRUE(read.inner.plain);
    // What was read before the cut stays: a lies in bytes 4 to 7, ahead of the damaged text.
    EXPECT_EQ(read.inner.a, 5);
    EXPECT_TRUE(read.inner.text.empty());
    EXPECT_TRUE(read.pairs.empty());
    // One error for one damaged object, although both an inner and an outer read were under way.
    EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
}

TEST_F(ConvertingBinaryReaderTest, AnOlderLayoutIsConvertedRenamedAndReordered)
{
    RegisterFieldRename("Evolved", "caption", "label");
    Original original;
    original.count = 42;
    original.ratio = 0.75f;
    original.caption = "old text";
    original.kept = -9;
    // The old layout gets the new type's name, so that the rename registered for "Evolved" applies
    // to it.
    const TypeTree tree = BuildTree(original, "Evolved");
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { original.Transfer(writer); });

    Evolved evolved;
    EXPECT_TRUE(ReadConverted(tree, bytes, evolved, "Evolved"));
    // The first field asked for is the last one stored, behind the 8 letters of the caption, at
    // offset 20.
    EXPECT_EQ(evolved.kept, -9);
    EXPECT_STREQ(evolved.label.c_str(), "old text");
    // The int 42 and the float 0.75 both fit their new types exactly, so the values can be
    // compared without allowing for rounding loss.
    EXPECT_FLOAT_EQ(evolved.count, 42.0f);
    EXPECT_DOUBLE_EQ(evolved.ratio, 0.75);
    EXPECT_EQ(evolved.added, 5);
}
