/*
 * Sends byte, int, vector and string containers through TransferContainer and checks the stored
 * bytes, the values read back and the refusal of damaged data. A container is stored as a 4-byte
 * count followed directly by its elements, with no padding added. WriteStream collects what a
 * callback writes, and ReadStream runs a callback over such bytes with a chosen block size and
 * returns where reading ended. Small blocks force values across block ends, where a reader has to
 * piece them together. Fields carry no names here, so reads must follow the order of the writes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializationTestSupport.h"

namespace
{
template <class T>
dynamic_array<T> MakeArray(std::initializer_list<T> values, MemoryLabel label = MemoryLabel::Default)
{
    // The elements are pushed one by one, so capacity may exceed size; tests that check an exact
    // capacity start from an array without storage instead.
    dynamic_array<T> array(label);
    for (const T& value : values)
        array.push_back(value);
    return array;
}

template <class T>
void ExpectSameElements(const dynamic_array<T>& actual, const dynamic_array<T>& expected)
{
    // A failed ASSERT leaves only this helper, but that is enough to keep the comparison below
    // from running past the shorter array.
    ASSERT_EQ(actual.size(), expected.size());
    // An empty array may have no data pointer, and memcmp must not be given a null one. The
    // comparison is bitwise, so floats must match exactly, down to the sign of zero.
    if (!expected.empty())
    {
        EXPECT_EQ(std::memcmp(actual.data(), expected.data(), expected.size() * sizeof(T)), 0);
    }
}

// One of each container, with sizes that leave every later value unaligned.
struct Record
{
    // A count and five bytes take 9 bytes, so the next count starts at offset 9 of the record.
    dynamic_array<uint8_t> bytes = MakeArray<uint8_t>({1, 2, 3, 250, 255});
    dynamic_array<int> ints = MakeArray<int>({7, -1, 0x12345678});
    dynamic_array<Vector3f> vectors = MakeArray<Vector3f>({Vector3f(1.5f, -2.0f, 3.25f), Vector3f(0.0f, 1e-3f, -7e8f)});
    core::string text = core::string(300, 'x') + "end"; // longer than a writer block
    // The empty containers come last: each is stored as just a zero count, and each must clear
    // whatever the target held.
    dynamic_array<int> noInts;
    core::string noText;
};

// The order of these calls is the layout of the stream; the reads in the round trip test repeat it
// exactly.
void WriteRecord(StreamWriter& writer, const Record& record)
{
    TransferContainer(writer, record.bytes);
    TransferContainer(writer, record.ints);
    TransferContainer(writer, record.vectors);
    TransferContainer(writer, record.text);
    TransferContainer(writer, record.noInts);
    TransferContainer(writer, record.noText);
}

// Big-endian stream bytes, as a machine of the other byte order writes them.
struct BigEndianBytes
{
    std::vector<uint8_t> bytes;

    // Pushes the highest byte first, whatever the byte order of the machine: 0x01020304 becomes 01
    // 02 03 04. Returning the object lets calls be chained.
    BigEndianBytes& U32(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    // Takes the bit pattern of the float, not its converted value: 1.5f is 0x3FC00000 and is
    // stored as 3F C0 00 00.
    BigEndianBytes& F32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return U32(bits);
    }
    // Adds the characters up to the first zero byte and no count, so the caller stores the count
    // with U32 beforehand.
    BigEndianBytes& Raw(const char* text)
    {
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        return *this;
    }
};
}

TEST(ContainerTransfers, RoundTripAcrossBlockEnds)
{
    // A filler of 0-3 or 250-253 bytes shifts the record across the writer's 256-byte block end and
    // across every small reader block end.
    const Record record;
    // The filler's own count takes 4 bytes, so a filler of 252 puts the record exactly on the
    // block end at 256, and one of 250 splits the record's first count, two bytes on each side.
    for (size_t filler : {0u, 1u, 2u, 3u, 250u, 251u, 252u, 253u})
    {
        dynamic_array<uint8_t> fill(MemoryLabel::Default);
        fill.resize_initialized(filler, 0x5A);
        const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) {
            TransferContainer(writer, fill);
            WriteRecord(writer, record);
        });
        // One term for each container, count plus payload. With no filler that makes 372 bytes,
        // and any padding slipped in between would show up here.
        ASSERT_EQ(bytes.size(), 4 + filler + (4 + 5) + (4 + 12) + (4 + 24) + (4 + 303) + 4 + 4);

        // A block of 4 holds a count but less than one Vector3f, 12 holds exactly one, and 256
        // holds several containers at once.
        for (size_t blockSize : {4u, 8u, 12u, 256u})
        {
            SCOPED_TRACE(testing::Message() << "filler " << filler << ", block " << blockSize);
            // Other contents than written, so a read that changes nothing fails.
            Record read;
            read.bytes.clear();
            read.ints.clear();
            read.vectors.clear();
            read.text = "stale";
            read.noInts = MakeArray<int>({9});
            read.noText = "stale";
            dynamic_array<uint8_t> readFill(MemoryLabel::Default);
            const size_t end = ReadStream<StreamReader>(bytes, blockSize, [&](StreamReader& reader) {
                TransferContainer(reader, readFill);
                TransferContainer(reader, read.bytes);
                TransferContainer(reader, read.ints);
                TransferContainer(reader, read.vectors);
                TransferContainer(reader, read.text);
                TransferContainer(reader, read.noInts);
                TransferContainer(reader, read.noText);
                EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
            });
            // The end position must equal the stream length, so a read that takes too few or too
            // many bytes is caught even if the values look right.
            EXPECT_EQ(end, bytes.size());
            ExpectSameElements(readFill, fill);
            ExpectSameElements(read.bytes, record.bytes);
            ExpectSameElements(read.ints, record.ints);
            ExpectSameElements(read.vectors, record.vectors);
            EXPECT_EQ(read.text, record.text);
            EXPECT_TRUE(read.noInts.empty());
            EXPECT_TRUE(read.noText.empty());
        }
    }
}

TEST(ContainerTransfers, StringsReadFromOneBlockOrAcrossBlocksIntoAnyOldString)
{
    // Each stored text is read after a filler that puts it inside a block or across a block end,
    // into strings that start empty, at the same length, longer or shorter (in place, from the
    // locked block, or through the checked read).
    const core::string texts[] = {"", "a", "Crate", "Lantern_07_long", "Lantern_07_longer", core::string(40, 'q') + "!"};
    const char* const oldTexts[] = {"", "#", "#####", "###############", "################", "too long to be any of them....................."};
    for (const core::string& text : texts)
    {
        // The characters start at offset 4 + filler + 4. In blocks of 8, filler 2 splits the count
        // over bytes 6 to 9, while "Crate" at 10 to 14 stays inside a block; filler 5 puts it at
        // 13 to 17, across the edge at 16.
        for (size_t filler : {0u, 2u, 5u})
        {
            dynamic_array<uint8_t> fill(MemoryLabel::Default);
            fill.resize_initialized(filler, 0x5A);
            const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) {
                TransferContainer(writer, fill);
                TransferContainer(writer, text);
            });
            for (size_t blockSize : {8u, 256u})
            {
                for (const char* oldText : oldTexts)
                {
                    SCOPED_TRACE(testing::Message() << "'" << text << "', filler " << filler << ", block " << blockSize << ", old '" << oldText << "'");
                    core::string read = oldText;
                    dynamic_array<uint8_t> readFill(MemoryLabel::Default);
                    const size_t end = ReadStream<StreamReader>(bytes, blockSize, [&](StreamReader& reader) {
                        TransferContainer(reader, readFill);
                        TransferContainer(reader, read);
                        EXPECT_FALSE(reader.GetCachedReader().IsOutOfBounds());
                    });
                    EXPECT_EQ(end, bytes.size());
                    EXPECT_EQ(read, text);
                }
            }
        }
    }
}

TEST(ContainerTransfers, ReaderResizesExactlyAndLabelsArraysWithoutStorage)
{
    const std::vector<uint8_t> bytes = WriteStream([](StreamWriter& writer) {
        TransferContainer(writer, MakeArray<int>({1, 2, 3}));
        TransferContainer(writer, MakeArray<int>({4, 5, 6}));
    });

    dynamic_array<int> fresh(MemoryLabel::Default);
    // Ten elements of old storage under another label: the target owns memory before the read,
    // unlike the fresh one.
    dynamic_array<int> owned = MakeArray<int>({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, MemoryLabel::Animation);
    ReadStream<StreamReader>(bytes, 8, [&](StreamReader& reader) {
        TransferContainer(reader, fresh);
        TransferContainer(reader, owned);
    });
    ExpectSameElements(fresh, MakeArray<int>({1, 2, 3}));
    // The count is known before the elements are read, so storage is made for exactly three.
    EXPECT_EQ(fresh.capacity(), 3u);
    EXPECT_EQ(fresh.get_label(), MemoryLabel::Serialization); // the reader's label
    ExpectSameElements(owned, MakeArray<int>({4, 5, 6}));
    // An array that already owns storage keeps its own label; the reader's label is given only to
    // one without any.
    EXPECT_EQ(owned.get_label(), MemoryLabel::Animation);
}

TEST(ContainerTransfers, SwappingReaderReversesCountsAndEachElement)
{
    // The stored example: a count of 2, then the ints 1 and 2, big-endian.
    {
        const std::vector<uint8_t> bytes = {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2};
        dynamic_array<int> ints(MemoryLabel::Default);
        ReadStream<SwappingStreamReader>(bytes, 4, [&](SwappingStreamReader& reader) { TransferContainer(reader, ints); });
        ExpectSameElements(ints, MakeArray<int>({1, 2}));
    }

    BigEndianBytes stored;
    stored.U32(3).Raw("\x01\x02\xFF");
    // 0xFFFFFFFE is how -2 looks as an unsigned value, so this also shows that the sign survives
    // the reversal.
    stored.U32(2).U32(0xFFFFFFFE).U32(0x01020304);
    // A Vector3f is stored as three separate big-endian floats: the reader has to reverse each
    // group of 4 bytes, not the 12 bytes as a whole.
    stored.U32(2).F32(1.5f).F32(-2.0f).F32(3.25f).F32(0.0f).F32(1e-3f).F32(-7e8f);
    stored.U32(5).Raw("hello");
    for (size_t blockSize : {4u, 8u, 256u})
    {
        SCOPED_TRACE(testing::Message() << "block " << blockSize);
        dynamic_array<uint8_t> bytes(MemoryLabel::Default);
        dynamic_array<int> ints(MemoryLabel::Default);
        dynamic_array<Vector3f> vectors(MemoryLabel::Default);
        core::string text;
        const size_t end = ReadStream<SwappingStreamReader>(stored.bytes, blockSize, [&](SwappingStreamReader& reader) {
            TransferContainer(reader, bytes);
            TransferContainer(reader, ints);
            TransferContainer(reader, vectors);
            TransferContainer(reader, text);
        });
        EXPECT_EQ(end, stored.bytes.size());
        ExpectSameElements(bytes, MakeArray<uint8_t>({1, 2, 0xFF}));
        ExpectSameElements(ints, MakeArray<int>({-2, 0x01020304}));
        ExpectSameElements(vectors, MakeArray<Vector3f>({Vector3f(1.5f, -2.0f, 3.25f), Vector3f(0.0f, 1e-3f, -7e8f)}));
        EXPECT_EQ(text, "hello");
    }
}

namespace
{
// Every cut of a stream holding one non-empty container leaves the target empty, the reader flagged
// and exactly one corrupt-data error: a cut count reads as 0, a cut payload is refused.
template <class Reader, class Container>
void ExpectEveryCutLeavesTheContainerEmpty(const Container& written, const Container& stale)
{
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { TransferContainer(writer, written); });
    // The full length is left out because it is a valid stream. For five bytes the stream is 9
    // long: cuts 0 to 3 damage the count, and cuts 4 to 8 keep it but leave too little payload.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(testing::Message() << "cut at " << cut << " of " << bytes.size());
        const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
        LogCapture log;
        Container read = stale;
        bool outOfBounds = false;
        ReadStream<Reader>(truncated, 4, [&](Reader& reader) {
            TransferContainer(reader, read);
            // The flag is copied out inside the callback, where the reader is at hand.
            outOfBounds = reader.GetCachedReader().IsOutOfBounds();
        });
        EXPECT_TRUE(read.empty());
        EXPECT_TRUE(outOfBounds);
        EXPECT_EQ(log.CountContaining("is corrupted!", kLogTypeError), 1u);
        // Together with the line above, this shows that the corrupt-data error is the only
        // message: a second report for the same damage fails the test.
        EXPECT_EQ(log.Count(), 1u);
    }
}

template <class Reader>
void ExpectTruncatedStreamsAreRefused()
{
    // The old contents are never empty, so a target that was simply left alone can't pass as
    // refused.
    ExpectEveryCutLeavesTheContainerEmpty<Reader>(MakeArray<uint8_t>({1, 2, 3, 4, 5}), MakeArray<uint8_t>({9}));
    ExpectEveryCutLeavesTheContainerEmpty<Reader>(MakeArray<int>({1, 2, 3}), MakeArray<int>({9}));
    ExpectEveryCutLeavesTheContainerEmpty<Reader>(MakeArray<Vector3f>({Vector3f(1, 2, 3), Vector3f(4, 5, 6)}),
                                                  MakeArray<Vector3f>({Vector3f(9, 9, 9)}));
    ExpectEveryCutLeavesTheContainerEmpty<Reader>(core::string("seven c"), core::string("stale"));
}
}

TEST(ContainerTransfers, TruncatedStreamsLeaveContainersEmpty)
{
    ExpectTruncatedStreamsAreRefused<StreamReader>();
    // The streams are written in the machine's own order, so this reader sees a count of 5 as
    // 0x05000000. That is far more than the bytes can hold, and the outcome is the same refusal.
    ExpectTruncatedStreamsAreRefused<SwappingStreamReader>();
}

TEST(ContainerTransfers, CountsTheDataCannotHoldAllocateNothing)
{
    // The first is the largest signed 32-bit number, the second is -1 when taken as signed, and 2
    // is small but would need 24 bytes of vectors where 4 are left.
    for (uint32_t count : {0x7FFFFFFFu, 0xFFFFFFFFu, 2u})
    {
        SCOPED_TRACE(testing::Message() << "count " << count);
        // The count, then 4 bytes: enough for 4 bytes or 4 characters, never for 2 Vector3f.
        std::vector<uint8_t> bytes(8, 1);
        std::memcpy(bytes.data(), &count, sizeof(count));
        LogCapture log;
        dynamic_array<Vector3f> vectors(MemoryLabel::Default);
        ReadStream<StreamReader>(bytes, 4, [&](StreamReader& reader) {
            TransferContainer(reader, vectors);
            EXPECT_TRUE(reader.GetCachedReader().IsOutOfBounds());
        });
        EXPECT_TRUE(vectors.empty());
        // A capacity of 0 shows that the count was refused before storage was requested, not after
        // a large allocation.
        EXPECT_EQ(vectors.capacity(), 0u);
        // Counted before the reads below, which use the same log and may add errors of their own.
        EXPECT_EQ(log.CountContaining("is corrupted!"), 1u);

        // Two characters or two bytes do fit in the 4 bytes left, so for strings and byte arrays
        // this count is valid and there is nothing to refuse.
        if (count == 2u)
            continue;
        core::string text = "stale";
        dynamic_array<uint8_t> raw(MemoryLabel::Default);
        ReadStream<StreamReader>(bytes, 4, [&](StreamReader& reader) { TransferContainer(reader, text); });
        ReadStream<StreamReader>(bytes, 4, [&](StreamReader& reader) { TransferContainer(reader, raw); });
        EXPECT_TRUE(text.empty());
        // The string held "stale" before the read and may keep that small buffer, so its capacity
        // is only bounded, not compared with 0.
        EXPECT_LT(text.capacity(), 64u);
        EXPECT_EQ(raw.capacity(), 0u);
    }
}

TEST(ContainerTransfers, WriterRefusesCountsBeyondTheStoredField)
{
    // A view claiming 2^31 elements over 4 real bytes: the writer must not touch the elements.
    uint8_t storage[4] = {1, 2, 3, 4};
    // 2^31 is one more than the largest signed 32-bit count. The shift is done in size_t because 1
    // << 31 doesn't fit in an int.
    const dynamic_array<uint8_t> huge(storage, size_t(1) << 31, MemoryLabel::Default);
    LogCapture log;
    const std::vector<uint8_t> bytes = WriteStream([&](StreamWriter& writer) { TransferContainer(writer, huge); });
    // A refused container is stored as a count of 0, so the stream stays readable and gives an
    // empty container at this place.
    EXPECT_EQ(bytes, std::vector<uint8_t>(4, 0));
    EXPECT_EQ(log.CountContaining("Cannot serialize a container of 2147483648 elements", kLogTypeError), 1u);
}
