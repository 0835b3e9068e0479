#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/BlobWriter.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Reads a blob in place: values and offsets in the writer's layout, byte order undone.
class BlobView
{
public:
    BlobView(const dynamic_array<uint8_t>& blob, bool wide, bool reversed) : m_Blob(blob), m_Wide(wide), m_Reversed(reversed) {}

    template <class T>
    T Value(uint64_t position) const
    {
        EXPECT_LE(position + sizeof(T), m_Blob.size());
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, m_Blob.data() + position, sizeof(T));
        if (m_Reversed)
            std::reverse(bytes, bytes + sizeof(T));
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // The position the offset at slot points at; 0 for a null offset.
    uint64_t Resolve(uint64_t slot) const
    {
        const int64_t offset = m_Wide ? Value<int64_t>(slot) : Value<int32_t>(slot);
        if (offset == 0)
            return 0;
        const int64_t target = static_cast<int64_t>(slot) + offset;
        EXPECT_GE(target, 0);
        EXPECT_LT(target, static_cast<int64_t>(m_Blob.size()));
        return static_cast<uint64_t>(target);
    }
    std::vector<float> Floats(uint64_t position, size_t count) const
    {
        std::vector<float> values;
        for (size_t i = 0; i < count; ++i)
            values.push_back(Value<float>(position + i * 4));
        return values;
    }

private:
    const dynamic_array<uint8_t>& m_Blob;
    bool m_Wide;
    bool m_Reversed;
};

// A root with a count and two pointers to float arrays, written as the animation data is.
struct Written
{
    uint64_t firstSlot;
    uint64_t secondSlot;
};
Written WriteRoot(BlobWriter& writer, const std::vector<float>& first, const std::vector<float>& second)
{
    writer.Reserve(24, nullptr, 8);
    uint32_t count = static_cast<uint32_t>(first.size());
    writer.Transfer(count, "count");
    const BlobWriter::OffsetRecord a = WriteBlobArray(writer, first.data(), first.size());
    const BlobWriter::OffsetRecord b = WriteBlobArray(writer, second.data(), second.size());
    writer.PopReservation();
    return {a.slot, b.slot};
}
} // namespace

TEST(BlobWriter, OffsetsResolveForEveryWidthAndByteOrder)
{
    struct Case
    {
        int32_t platform;
        TransferOptions options;
        bool wide;
    };
    for (const Case c : {Case{-2, 0, true}, Case{9, 0, false}, Case{19, kTransferSwapEndianess, true},
                         Case{9, kTransferSwapEndianess, false}})
    {
        SCOPED_TRACE(c.platform);
        dynamic_array<uint8_t> blob(MemoryLabel::Test);
        BlobWriter writer(blob, c.options, c.platform);
        EXPECT_EQ(writer.HasWideOffsets(), c.wide);
        EXPECT_EQ(writer.GetTargetPlatform(), c.platform);
        const Written w = WriteRoot(writer, {1.5f, 2.5f, 3.5f}, {-4.0f});
        EXPECT_EQ(writer.GetReservationDepth(), 0u);

        const BlobView view(blob, c.wide, c.options != 0);
        EXPECT_EQ(view.Value<uint32_t>(0), 3u);
        EXPECT_EQ(w.secondSlot - w.firstSlot, c.wide ? 8u : 4u);
        EXPECT_EQ(view.Floats(view.Resolve(w.firstSlot), 3), (std::vector<float>{1.5f, 2.5f, 3.5f}));
        EXPECT_EQ(view.Floats(view.Resolve(w.secondSlot), 1), (std::vector<float>{-4.0f}));
    }
    // Reversed offsets are reversed as a whole: the first stored byte of a small positive 8-byte one is 0.
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, kTransferSwapEndianess, -2);
    const Written w = WriteRoot(writer, {1.0f}, {});
    EXPECT_EQ(blob[w.firstSlot], 0);
    EXPECT_NE(blob[w.firstSlot + 7], 0);
}

TEST(BlobWriter, ANullPointerWritesZeroAndIsNeverShared)
{
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, -2);
    writer.SetShareIdentical(true);
    writer.Reserve(8, nullptr, 8);
    BlobWriter::OffsetRecord record;
    record.slot = 1;
    ASSERT_TRUE(writer.WriteOffsetPointer(false, &record, 4));
    EXPECT_EQ(record.slot, BlobWriter::kNullRecord);
    EXPECT_EQ(record.target, BlobWriter::kNullRecord);
    EXPECT_EQ(record.sizeBeforeAlignment, BlobWriter::kNullRecord);
    EXPECT_FALSE(writer.ReservesNext());
    EXPECT_FALSE(writer.ShareIdenticalData(record, 4));
    writer.PopReservation();
    EXPECT_EQ(blob.size(), 8u);
    EXPECT_EQ(BlobView(blob, true, false).Resolve(0), 0u);
}

TEST(BlobWriter, IdenticalArraysAreStoredOnce)
{
    const std::vector<float> values{1, 2, 3, 4};
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, 9);
    writer.SetShareIdentical(true);
    writer.Reserve(24, nullptr, 8);
    uint32_t count = 4;
    writer.Transfer(count, "count");
    const BlobWriter::OffsetRecord first = WriteBlobArray(writer, values.data(), values.size());
    const size_t sizeAfterFirst = blob.size();
    const BlobWriter::OffsetRecord second = WriteBlobArray(writer, values.data(), values.size());
    writer.PopReservation();

    EXPECT_EQ(blob.size(), sizeAfterFirst);
    const BlobView view(blob, false, false);
    EXPECT_EQ(view.Resolve(second.slot), view.Resolve(first.slot));
    EXPECT_EQ(view.Floats(view.Resolve(second.slot), 4), values);

    // Without sharing both copies stay.
    dynamic_array<uint8_t> plain(MemoryLabel::Test);
    BlobWriter unshared(plain, 0, 9);
    WriteRoot(unshared, values, values);
    EXPECT_EQ(plain.size(), sizeAfterFirst + 16);
}

TEST(BlobWriter, WritesStayInsideTheirRegion)
{
    LogCapture log;
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, -2);
    const uint32_t value = 7;
    EXPECT_FALSE(writer.WriteValue(&value, 4, 4, 4)); // no region open
    writer.Reserve(6, nullptr, 4);
    EXPECT_TRUE(writer.WriteValue(&value, 4, 4, 4));
    EXPECT_FALSE(writer.WriteValue(&value, 4, 4, 4)); // 4 more bytes would leave the 6 reserved
    EXPECT_FALSE(writer.WriteOffsetPointer(true, nullptr, 4));
    writer.PopReservation();
    EXPECT_EQ(blob.size(), 6u);
    EXPECT_EQ(log.CountContaining("does not fit the region"), 2u);
}

TEST(BlobWriter, SharingNeverFoldsOntoAParentsUnwrittenBytes)
{
    // The parent reserves zeroed room for a pointer and four floats but writes the pointer first: its
    // floats' zero bytes are not final and must not stand in for the zero floats of the target.
    const std::vector<float> zeros{0, 0, 0, 0};
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, 9);
    writer.SetShareIdentical(true);
    writer.Reserve(20, nullptr, 4);
    const BlobWriter::OffsetRecord record = WriteBlobArray(writer, zeros.data(), zeros.size());
    for (int i = 0; i < 4; ++i)
    {
        const float seven = 7.0f;
        writer.WriteValue(&seven, 4, 4, 4);
    }
    writer.PopReservation();
    const BlobView view(blob, false, false);
    EXPECT_EQ(view.Floats(view.Resolve(record.slot), 4), zeros);
    EXPECT_EQ(view.Floats(4, 4), (std::vector<float>{7, 7, 7, 7}));
}

TEST(BlobWriter, SharingNeverMovesBytesThatHoldOffsets)
{
    // Layout: root (three pointer slots), E = [7, 8], T1 = raw [1, V], T2 = {1, pointer to [7, 8]}. T2's
    // array folds onto E, which leaves T2's bytes equal to T1's; folding T2 onto T1 would make its
    // pointer resolve from T1's place, somewhere else.
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, 9);
    writer.SetShareIdentical(true);
    writer.Reserve(12, nullptr, 4);
    const int32_t e[] = {7, 8};
    const BlobWriter::OffsetRecord toE = WriteBlobArray(writer, e, 2);
    const uint64_t positionE = toE.target;
    const uint64_t positionT1 = blob.size();
    const uint64_t positionT2 = positionT1 + 8;
    const int32_t t1[] = {1, static_cast<int32_t>(static_cast<int64_t>(positionE) - static_cast<int64_t>(positionT2 + 4))};
    WriteBlobArray(writer, t1, 2);

    BlobWriter::OffsetRecord toT2;
    writer.WriteOffsetPointer(true, &toT2, 4);
    ASSERT_EQ(toT2.target, positionT2);
    writer.Reserve(8, nullptr, 4);
    int32_t id = 1;
    writer.Transfer(id, "id");
    const BlobWriter::OffsetRecord inner = WriteBlobArray(writer, e, 2);
    writer.PopReservation();
    ASSERT_EQ(std::memcmp(blob.data() + positionT1, blob.data() + positionT2, 8), 0);
    EXPECT_FALSE(writer.ShareIdenticalData(toT2, 4));
    writer.PopReservation();

    const BlobView view(blob, false, false);
    EXPECT_EQ(view.Resolve(toT2.slot), positionT2);
    EXPECT_EQ(view.Resolve(inner.slot), positionE);
}

TEST(BlobWriter, AMatchRunningPastTheCutIsNotFolded)
{
    // [5] then [5, 5]: the bytes [5, 5] start at the first array, but its second half is the new target
    // itself, which the fold would cut away.
    dynamic_array<uint8_t> blob(MemoryLabel::Test);
    BlobWriter writer(blob, 0, 9);
    writer.SetShareIdentical(true);
    writer.Reserve(8, nullptr, 4);
    const int32_t one[] = {5};
    const int32_t two[] = {5, 5};
    WriteBlobArray(writer, one, 1);
    const BlobWriter::OffsetRecord second = WriteBlobArray(writer, two, 2);
    writer.PopReservation();
    const BlobView view(blob, false, false);
    const uint64_t target = view.Resolve(second.slot);
    EXPECT_EQ(view.Value<int32_t>(target), 5);
    EXPECT_EQ(view.Value<int32_t>(target + 4), 5);
    EXPECT_EQ(blob.size(), target + 8);
}
