// Objects read one after another under one stored tree: the first records its field lookups, the
// later ones follow them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
constexpr const char* kPlannedType = "Planned";
const char* const kCorrupt = "is corrupted! Remove it and launch tavix again!";

// An array element of variable size.
struct Tagged
{
    int32_t id = 0;
    core::string tag;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(tag, "tag");
        transfer.Align();
    }
};

// The stored layout: a field the running class lacks first, the fields in another order, "first"
// under its former name and "mask" as a signed int.
struct StoredPlanned
{
    core::string skipped;
    std::vector<Tagged> tagged;
    int32_t oldFirst = 0;
    int32_t mask = 0;
    dynamic_array<Vector3f> points{MemoryLabel::Test};
    int32_t last = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(skipped, "skipped");
        transfer.Align();
        transfer.Transfer(tagged, "tagged");
        transfer.Transfer(oldFirst, "oldFirst");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(points, "points");
        transfer.Transfer(last, "last");
    }
};

struct Planned
{
    int32_t first = -1;
    uint32_t mask = 0;
    float added = 2.5f; // not stored
    dynamic_array<Vector3f> points{MemoryLabel::Test};
    std::vector<Tagged> tagged;
    int32_t last = -1;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(mask, "mask");
        transfer.Transfer(added, "added");
        transfer.Transfer(points, "points");
        transfer.Transfer(tagged, "tagged");
        transfer.Transfer(last, "last");
    }
};

// Object i of a series: its strings and arrays differ in length, so its fields lie elsewhere.
StoredPlanned StoredObject(int i)
{
    StoredPlanned stored;
    stored.skipped = core::string(static_cast<size_t>(1 + 3 * i), 's');
    for (int k = 0; k <= i; ++k)
        stored.tagged.push_back(Tagged{10 * i + k, core::string(static_cast<size_t>(k + i), 't')});
    stored.oldFirst = 100 + i;
    stored.mask = -1 - i;
    for (int k = 0; k < 3 - i % 2; ++k)
        stored.points.push_back(Vector3f(static_cast<float>(i), static_cast<float>(k), 0.5f));
    stored.last = 1000 + i;
    return stored;
}

TypeTree StoredPlannedTree()
{
    StoredPlanned value = StoredObject(0);
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &value, static_cast<int32_t>(sizeof(value)));
    builder.BeginTransfer("Base", kPlannedType, &value, kNoTransferMetaFlags);
    value.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

// The bytes a stream writer writes for stored (it writes no arrays of records: laid out here).
std::vector<uint8_t> StoredBytesOf(const StoredPlanned& stored)
{
    StoredBytes bytes;
    bytes.AddText(stored.skipped.c_str()).AlignTo4();
    bytes.Add<int32_t>(static_cast<int32_t>(stored.tagged.size()));
    for (const Tagged& element : stored.tagged)
        bytes.Add<int32_t>(element.id).AddText(element.tag.c_str()).AlignTo4();
    bytes.Add<int32_t>(stored.oldFirst).Add<int32_t>(stored.mask);
    bytes.Add<int32_t>(static_cast<int32_t>(stored.points.size()));
    for (const Vector3f& point : stored.points)
        bytes.Add<float>(point.x).Add<float>(point.y).Add<float>(point.z);
    bytes.Add<int32_t>(stored.last);
    return bytes.Bytes();
}

void ExpectRead(const Planned& read, const StoredPlanned& stored)
{
    EXPECT_EQ(read.first, stored.oldFirst);
    EXPECT_EQ(read.mask, static_cast<uint32_t>(stored.mask));
    EXPECT_FLOAT_EQ(read.added, 2.5f);
    ASSERT_EQ(read.points.size(), stored.points.size());
    for (size_t k = 0; k < read.points.size(); ++k)
        EXPECT_TRUE(read.points[k] == stored.points[k]) << k;
    ASSERT_EQ(read.tagged.size(), stored.tagged.size());
    for (size_t k = 0; k < read.tagged.size(); ++k)
    {
        EXPECT_EQ(read.tagged[k].id, stored.tagged[k].id) << k;
        EXPECT_EQ(read.tagged[k].tag, stored.tagged[k].tag) << k;
    }
    EXPECT_EQ(read.last, stored.last);
}

class ConvertingReadPlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterDefaultConversions();
        RegisterFieldRename(kPlannedType, "oldFirst", "first");
    }
    void TearDown() override { ClearConversions(); }
};
} // namespace

TEST_F(ConvertingReadPlanTest, LaterObjectsFollowTheLookupsOfTheFirstAndReadTheirOwnValues)
{
    const TypeTree tree = StoredPlannedTree();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        StoredPlanned stored = StoredObject(i);
        Planned read;
        EXPECT_TRUE(ReadConverted(tree, StoredBytesOf(stored), read, kPlannedType));
        ExpectRead(read, stored);
    }
    // Kept with the tree: one lookup per field the class asked for, "added" among them.
    const ConvertingReadPlan* plan = tree.GetPlan().FindReadPlan(0, kPlannedType, nullptr, GetConvertingTablesGeneration(),
                                                                 ConvertingReadPlan::kOwnLayoutReadsKey);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->stepCount, 6u);
}

namespace
{
// Fields asked for in their stored order: after the first object they are read by their steps.
struct Mixed
{
    int8_t tiny = 0;
    uint16_t small = 0;
    int64_t large = 0;
    double ratio = 0.0;
    bool flag = false;
    core::string name;
    dynamic_array<int32_t> numbers{MemoryLabel::Test};
    dynamic_array<Vector3f> points{MemoryLabel::Test};
    dynamic_array<uint8_t> bytes{MemoryLabel::Test};
    int32_t last = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(tiny, "tiny");
        transfer.Transfer(small, "small");
        transfer.Transfer(large, "large");
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(points, "points");
        transfer.Transfer(bytes, "bytes");
        transfer.Align();
        transfer.Transfer(last, "last");
    }
};

Mixed MixedObject(int i)
{
    Mixed value;
    value.tiny = static_cast<int8_t>(-1 - i);
    value.small = static_cast<uint16_t>(0xBEE0 + i);
    value.large = -0x0102030405060708 + i;
    value.ratio = 0.125 * i;
    value.flag = (i & 1) != 0;
    value.name = core::string(static_cast<size_t>(2 * i + 1), static_cast<char>('a' + i));
    for (int k = 0; k < i; ++k)
        value.numbers.push_back(-k * 1000);
    for (int k = 0; k < 3 - i; ++k)
        value.points.push_back(Vector3f(static_cast<float>(k), -0.5f * static_cast<float>(i), 8.0f));
    for (int k = 0; k < 2 * i + 1; ++k)
        value.bytes.push_back(static_cast<uint8_t>(200 + k));
    value.last = 4000 + i;
    return value;
}

// Reads the object in [start, start + size) of bytes served in blocks of blockSize bytes; answers
// whether the reader stayed within the data.
template <class T>
bool ReadInBlocks(const TypeTree& tree, std::vector<uint8_t> bytes, size_t start, size_t size, size_t blockSize, T& read,
                  const char* typeName, TransferOptions flags)
{
    std::vector<uint8_t*> blocks;
    bytes.resize((bytes.size() + blockSize - 1) / blockSize * blockSize);
    for (size_t at = 0; at < bytes.size(); at += blockSize)
        blocks.push_back(bytes.data() + at);
    MemoryCacherReadBlocks source(blocks.data(), bytes.size(), blockSize);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), start, size, flags, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, start, size);
    reader.TransferRoot(read, typeName);
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

void ExpectSameMixed(const Mixed& read, const Mixed& stored)
{
    EXPECT_EQ(read.tiny, stored.tiny);
    EXPECT_EQ(read.small, stored.small);
    EXPECT_EQ(read.large, stored.large);
    EXPECT_DOUBLE_EQ(read.ratio, stored.ratio);
    EXPECT_EQ(read.flag, stored.flag);
    EXPECT_EQ(read.name, stored.name);
    EXPECT_EQ(std::vector<int32_t>(read.numbers.begin(), read.numbers.end()), std::vector<int32_t>(stored.numbers.begin(), stored.numbers.end()));
    ASSERT_EQ(read.points.size(), stored.points.size());
    for (size_t k = 0; k < read.points.size(); ++k)
        EXPECT_TRUE(read.points[k] == stored.points[k]) << k;
    EXPECT_EQ(std::vector<uint8_t>(read.bytes.begin(), read.bytes.end()), std::vector<uint8_t>(stored.bytes.begin(), stored.bytes.end()));
    EXPECT_EQ(read.last, stored.last);
}

TypeTree MixedTree()
{
    Mixed sample = MixedObject(0);
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &sample, static_cast<int32_t>(sizeof(sample)));
    builder.BeginTransfer("Base", "Mixed", &sample, kNoTransferMetaFlags);
    sample.Transfer(builder);
    builder.EndTransfer();
    return tree;
}

std::vector<uint8_t> MixedBytes(const Mixed& value, bool reversed)
{
    StoredBytes bytes(reversed);
    bytes.Add(value.tiny).Add(value.small).Add(value.large).Add(value.ratio).Add<uint8_t>(value.flag ? 1 : 0).AlignTo4();
    bytes.AddText(value.name.c_str()).AlignTo4();
    bytes.Add<int32_t>(static_cast<int32_t>(value.numbers.size()));
    for (int32_t number : value.numbers)
        bytes.Add(number);
    bytes.Add<int32_t>(static_cast<int32_t>(value.points.size()));
    for (const Vector3f& point : value.points)
        bytes.Add(point.x).Add(point.y).Add(point.z);
    bytes.Add<int32_t>(static_cast<int32_t>(value.bytes.size()));
    for (uint8_t byte : value.bytes)
        bytes.Add(byte);
    bytes.AlignTo4().Add(value.last);
    return bytes.Bytes();
}
} // namespace

TEST_F(ConvertingReadPlanTest, ValuesTextsAndArraysInStoredOrderReadBackInBothByteOrders)
{
    const TypeTree tree = MixedTree();
    for (bool reversed : {false, true})
    {
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "reversed " << reversed << ", object " << i);
            const Mixed stored = MixedObject(i);
            Mixed read;
            EXPECT_TRUE(ReadConverted(tree, MixedBytes(stored, reversed), read, "Mixed", reversed ? kTransferSwapEndianess : 0));
            ExpectSameMixed(read, stored);
        }
    }

    // A count the data cannot hold, met by a step: reported once, read as empty.
    Mixed stored = MixedObject(2);
    std::vector<uint8_t> bytes = MixedBytes(stored, false);
    const size_t countAt = 20 + ((4 + stored.name.size() + 3) & ~size_t(3));
    const int32_t tooMany = 0x7FFFFFF;
    std::memcpy(bytes.data() + countAt, &tooMany, sizeof(tooMany));
    LogCapture log;
    Mixed read;
    EXPECT_FALSE(ReadConverted(tree, bytes, read, "Mixed"));
    EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
    EXPECT_EQ(read.name, stored.name);
    EXPECT_TRUE(read.numbers.empty());
}

// Objects whose runs of values, texts and arrays cross block boundaries at every distance from
// their start: each field reads back as within one block, and a count past the data is still
// refused once with the fields before it read.
TEST_F(ConvertingReadPlanTest, RunsOfTextsAndArraysSplitOverBlocksReadBackWhereverTheSplitFalls)
{
    const TypeTree tree = MixedTree();
    for (bool reversed : {false, true})
    {
        for (size_t blockSize : {8u, 12u, 20u, 256u})
        {
            for (size_t lead = 0; lead < 24; lead += 4)
            {
                for (int i = 0; i < 4; ++i)
                {
                    SCOPED_TRACE(testing::Message() << "reversed " << reversed << ", blocks of " << blockSize << ", lead " << lead << ", object " << i);
                    const Mixed stored = MixedObject(i);
                    std::vector<uint8_t> bytes(lead, 0xEE);
                    const std::vector<uint8_t> object = MixedBytes(stored, reversed);
                    bytes.insert(bytes.end(), object.begin(), object.end());
                    Mixed read;
                    EXPECT_TRUE(ReadInBlocks(tree, bytes, lead, object.size(), blockSize, read, "Mixed", reversed ? kTransferSwapEndianess : 0));
                    ExpectSameMixed(read, stored);
                }
            }
        }
    }

    for (size_t lead = 0; lead < 24; lead += 4)
    {
        SCOPED_TRACE(lead);
        Mixed stored = MixedObject(2);
        std::vector<uint8_t> bytes(lead, 0xEE);
        const std::vector<uint8_t> object = MixedBytes(stored, false);
        bytes.insert(bytes.end(), object.begin(), object.end());
        const size_t countAt = lead + 20 + ((4 + stored.name.size() + 3) & ~size_t(3));
        const int32_t tooMany = 0x7FFFFFF;
        std::memcpy(bytes.data() + countAt, &tooMany, sizeof(tooMany));
        LogCapture log;
        Mixed read;
        EXPECT_FALSE(ReadInBlocks(tree, bytes, lead, object.size(), 8, read, "Mixed", 0));
        EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
        EXPECT_EQ(read.name, stored.name);
        EXPECT_TRUE(read.numbers.empty());
    }
}

namespace
{
// Asks for b or c depending on a mode set before the read.
struct Branching
{
    int32_t mode = 0;
    int32_t a = -1;
    int32_t b = -1;
    int32_t c = -1;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        if (mode == 0)
            transfer.Transfer(b, "b");
        else
            transfer.Transfer(c, "c");
    }
};
} // namespace

TEST_F(ConvertingReadPlanTest, ATransferAskingForOtherFieldsThanRecordedIsSearchedByName)
{
    const TypeTree tree = MakeStoredTree({{0, "Branching", "Base", 12}, {1, "int", "c", 4}, {1, "int", "a", 4}, {1, "int", "b", 4}});
    const std::vector<uint8_t> bytes = StoredBytes().Add<int32_t>(3).Add<int32_t>(1).Add<int32_t>(2).Bytes();
    for (int mode : {0, 1, 0, 1})
    {
        SCOPED_TRACE(mode);
        Branching read;
        read.mode = mode;
        EXPECT_TRUE(ReadConverted(tree, bytes, read, "Branching"));
        EXPECT_EQ(read.a, 1);
        EXPECT_EQ(read.b, mode == 0 ? 2 : -1);
        EXPECT_EQ(read.c, mode == 1 ? 3 : -1);
    }
}

namespace
{
struct Renamed
{
    int32_t value = -1;
    uint32_t count = 7;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(count, "count");
    }
};
} // namespace

TEST_F(ConvertingReadPlanTest, RenamesAndConversionsRegisteredAfterARecordedReadApplyToTheNext)
{
    const TypeTree tree = MakeStoredTree({{0, "Renamed", "Base", 8}, {1, "int", "formerValue", 4}, {1, "int", "count", 4}});
    const std::vector<uint8_t> bytes = StoredBytes().Add<int32_t>(5).Add<int32_t>(9).Bytes();
    ClearConversions();
    Renamed before;
    EXPECT_TRUE(ReadConverted(tree, bytes, before, "Renamed"));
    EXPECT_EQ(before.value, -1);
    EXPECT_EQ(before.count, 7u); // no conversion from int

    RegisterFieldRename("Renamed", "formerValue", "value");
    RegisterDefaultConversions();
    Renamed after;
    EXPECT_TRUE(ReadConverted(tree, bytes, after, "Renamed"));
    EXPECT_EQ(after.value, 5);
    EXPECT_EQ(after.count, 9u);
}

TEST_F(ConvertingReadPlanTest, ACorruptCountAfterARecordedObjectIsReportedOnceAndTheFieldsBeforeItAreRead)
{
    const TypeTree tree = StoredPlannedTree();
    const StoredPlanned good = StoredObject(1);
    Planned first;
    EXPECT_TRUE(ReadConverted(tree, StoredBytesOf(good), first, kPlannedType));

    // The count of "points" (four bytes before its floats, which end four bytes before the end)
    // says more than the data holds.
    const StoredPlanned stored = StoredObject(2);
    std::vector<uint8_t> bytes = StoredBytesOf(stored);
    const size_t countAt = bytes.size() - 4 - stored.points.size() * sizeof(Vector3f) - 4;
    const int32_t tooMany = 0x7FFFFFF;
    std::memcpy(bytes.data() + countAt, &tooMany, sizeof(tooMany));

    LogCapture log;
    Planned read;
    EXPECT_FALSE(ReadConverted(tree, bytes, read, kPlannedType));
    EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
    EXPECT_EQ(read.first, stored.oldFirst);
    EXPECT_EQ(read.mask, static_cast<uint32_t>(stored.mask));
    EXPECT_TRUE(read.points.empty());
}

namespace
{
// Records nested Depth deep: deeper than the records a reader holds in itself.
template <int Depth>
struct Nested
{
    Nested<Depth - 1> inner;
    int32_t value = 0;

    static const char* GetTypeString() { return "Nested"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(inner, "inner");
        transfer.Transfer(value, "value");
    }
};
template <>
struct Nested<0>
{
    int32_t value = 0;

    static const char* GetTypeString() { return "Nested"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
    }
};
} // namespace

TEST_F(ConvertingReadPlanTest, RecordsNestedDeeperThanTheReadersOwnRecordsReadBack)
{
    constexpr int kDepth = 40;
    Nested<kDepth> sample;
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &sample, static_cast<int32_t>(sizeof(sample)));
    builder.BeginTransfer("Base", "Nested", &sample, kNoTransferMetaFlags);
    sample.Transfer(builder);
    builder.EndTransfer();
    for (int i = 0; i < 2; ++i)
    {
        // The innermost value first, then one per level on the way out.
        StoredBytes bytes;
        for (int level = 0; level <= kDepth; ++level)
            bytes.Add<int32_t>(100 * i + level);
        Nested<kDepth> read;
        EXPECT_TRUE(ReadConverted(tree, bytes.Bytes(), read, "Nested"));
        EXPECT_EQ(read.value, 100 * i + kDepth);
        EXPECT_EQ(read.inner.inner.value, 100 * i + kDepth - 2);
    }
}

namespace
{
struct PlainPart
{
    static constexpr bool kReadsAsPlainStream = true;
    float u = 0;
    float v = 0;

    static const char* GetTypeString() { return "PlainPart"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(u, "u");
        transfer.Transfer(v, "v");
    }
};

// Stored with a field between "small" and "optional" that the running class no longer has.
struct StoredRunHolder
{
    int32_t id = 0;
    uint8_t flag = 0;
    PlainPart part;
    int16_t small = 0;
    int32_t skipped = 0;
    int32_t optional = 0;
    int64_t last = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(part, "part");
        transfer.Transfer(small, "small");
        transfer.Transfer(skipped, "skipped");
        transfer.Transfer(optional, "optional");
        transfer.Transfer(last, "last");
    }
};

// Asks for "optional" only when the flag read before it is set.
struct RunHolder
{
    int32_t id = -1;
    uint8_t flag = 0;
    PlainPart part;
    int16_t small = -1;
    int32_t optional = -1;
    int64_t last = -1;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Transfer(flag, "flag");
        transfer.Align();
        transfer.Transfer(part, "part");
        transfer.Transfer(small, "small");
        if (flag != 0)
            transfer.Transfer(optional, "optional");
        transfer.Transfer(last, "last");
    }
};

StoredRunHolder StoredRunObject(int i, uint8_t flag)
{
    StoredRunHolder stored;
    stored.id = 7 + i;
    stored.flag = flag;
    stored.part = {0.5f * static_cast<float>(i), -2.0f};
    stored.small = static_cast<int16_t>(-300 - i);
    stored.skipped = 99;
    stored.optional = 1000 + i;
    stored.last = (int64_t(1) << 40) + i;
    return stored;
}

// The object's bytes after `start` bytes of other data (its padding falls on absolute positions).
std::vector<uint8_t> StoredRunBytes(const StoredRunHolder& stored, size_t start, bool reversed)
{
    StoredBytes bytes(reversed);
    for (size_t i = 0; i < start; ++i)
        bytes.Add<uint8_t>(0xEE);
    bytes.Add(stored.id).Add(stored.flag).AlignTo4().Add(stored.part.u).Add(stored.part.v).Add(stored.small);
    bytes.Add(stored.skipped).Add(stored.optional).Add(stored.last);
    return bytes.Bytes();
}

// Reads the object in [start, start + size) of bytes served in blocks of blockSize bytes.
bool ReadRunHolder(const TypeTree& tree, std::vector<uint8_t> bytes, size_t start, size_t size, size_t blockSize, RunHolder& read,
                   TransferOptions flags)
{
    return ReadInBlocks(tree, std::move(bytes), start, size, blockSize, read, "RunHolder", flags);
}

// Reads the first `size` bytes of the stored object, which the reader must refuse with one corrupt-data
// error; what it read.
RunHolder ReadRefusedOnce(const TypeTree& tree, const StoredRunHolder& stored, size_t size)
{
    LogCapture log;
    RunHolder read;
    EXPECT_FALSE(ReadRunHolder(tree, StoredRunBytes(stored, 0, false), 0, size, 4096, read, 0));
    EXPECT_EQ(log.CountContaining(kCorrupt, kLogTypeError), 1u);
    return read;
}

TypeTree StoredRunTree()
{
    StoredRunHolder sample;
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &sample, static_cast<int32_t>(sizeof(sample)));
    builder.BeginTransfer("Base", "RunHolder", &sample, kNoTransferMetaFlags);
    sample.Transfer(builder);
    builder.EndTransfer();
    return tree;
}
} // namespace

// Fixed-size fields and a plain record one after another: after the first object they are read at
// their distances from the first of them; an unaligned start, a run split over blocks and a
// transfer that asks for a field the first object did not all leave the values as a walk reads them.
TEST_F(ConvertingReadPlanTest, FieldsAtFixedDistancesReadBackWhereverTheObjectLiesAndWhateverItAsksFor)
{
    constexpr size_t kStoredEnd = 34; // the padding after "flag" takes what a start of 2 adds
    for (bool reversed : {false, true})
    {
        for (uint8_t firstFlag : {0, 1})
        {
            const TypeTree tree = StoredRunTree();
            for (int i = 0; i < 6; ++i)
            {
                const uint8_t flag = static_cast<uint8_t>((firstFlag + i) & 1);
                const size_t start = i % 3 == 2 ? 2 : 0;
                const size_t blockSize = i == 3 ? 8 : 4096;
                SCOPED_TRACE(testing::Message() << "reversed " << reversed << ", first flag " << int(firstFlag) << ", object " << i);
                const StoredRunHolder stored = StoredRunObject(i, flag);
                const std::vector<uint8_t> bytes = StoredRunBytes(stored, start, reversed);
                ASSERT_EQ(bytes.size(), kStoredEnd);
                RunHolder read;
                EXPECT_TRUE(ReadRunHolder(tree, bytes, start, bytes.size() - start, blockSize, read, reversed ? kTransferSwapEndianess : 0));
                EXPECT_EQ(read.id, stored.id);
                EXPECT_EQ(read.flag, stored.flag);
                EXPECT_FLOAT_EQ(read.part.u, stored.part.u);
                EXPECT_FLOAT_EQ(read.part.v, stored.part.v);
                EXPECT_EQ(read.small, stored.small);
                EXPECT_EQ(read.optional, flag != 0 ? stored.optional : -1);
                EXPECT_EQ(read.last, stored.last);
            }
        }
    }
}

TEST_F(ConvertingReadPlanTest, AnObjectCutShortInsideAFixedDistanceRunIsReportedOnceAndNothingPastItIsRead)
{
    const TypeTree tree = StoredRunTree();
    const StoredRunHolder good = StoredRunObject(0, 0);
    RunHolder first;
    EXPECT_TRUE(ReadRunHolder(tree, StoredRunBytes(good, 0, false), 0, 34, 4096, first, 0));

    // The range ends inside "small": the bytes after it belong to something else.
    const StoredRunHolder stored = StoredRunObject(1, 0);
    const RunHolder read = ReadRefusedOnce(tree, stored, 17);
    EXPECT_EQ(read.id, stored.id);
    EXPECT_FLOAT_EQ(read.part.v, stored.part.v);
    EXPECT_NE(read.last, stored.last);
}

// A corrupt tree whose skipped field claims more than the data holds, up to sizes whose sum with the
// fields before it leaves 32 bits: the fields before it read back, the rest is refused as corrupt,
// and the later objects (which follow the plan) see the same.
TEST_F(ConvertingReadPlanTest, AStoredSizeBeyondTheDataEndsTheRunAndIsReportedAsCorrupt)
{
    for (int32_t claimed : {1000, std::numeric_limits<int32_t>::max() - 4, std::numeric_limits<int32_t>::max()})
    {
        SCOPED_TRACE(claimed);
        TypeTree tree = StoredRunTree();
        tree.GetMutableNode(tree.Root().FindChild("skipped")).m_ByteSize = claimed;
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i == 0 ? "first object" : "planned object");
            const StoredRunHolder stored = StoredRunObject(i, 1);
            const RunHolder read = ReadRefusedOnce(tree, stored, 34);
            EXPECT_EQ(read.id, stored.id);
            EXPECT_FLOAT_EQ(read.part.u, stored.part.u);
            EXPECT_EQ(read.small, stored.small);
            EXPECT_NE(read.optional, stored.optional) << "nothing past the claimed size is taken as read";
            EXPECT_NE(read.last, stored.last);
        }
    }
}
