#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/DS_Table.h"
#include "Platform/NetKit/NetKitHandshake.h"
#include "Platform/NetKit/StringCompressor.h"

TEST(NetKitBitStream, ValuesOfAnyWidthReadBackAcrossByteBoundaries)
{
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteUInt(0x2A5, 10);
    stream.Write(int32_t{-7});
    stream.WriteUInt(3, 2);
    stream.Write(1.5f);
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 10u + 32u + 2u + 32u);

    bool bit = false;
    uint32_t ten = 0;
    int32_t integer = 0;
    uint32_t two = 0;
    float real = 0.0f;
    EXPECT_TRUE(stream.ReadBit(bit) && stream.ReadUInt(ten, 10) && stream.Read(integer) && stream.ReadUInt(two, 2) && stream.Read(real));
    EXPECT_TRUE(bit);
    EXPECT_EQ(ten, 0x2A5u);
    EXPECT_EQ(integer, -7);
    EXPECT_EQ(two, 3u);
    EXPECT_EQ(real, 1.5f);
    EXPECT_FALSE(stream.ReadBit(bit)) << "nothing left";
}

TEST(NetKitBitStream, AlignedValuesKeepTheWritersByteOrderAndShortReadsChangeNothing)
{
    BitStream stream;
    stream.Write(uint32_t{0x04030201});
    ASSERT_EQ(stream.GetNumberOfBytesUsed(), 4u);
    EXPECT_EQ(std::memcmp(stream.GetData(), "\x01\x02\x03\x04", 4), 0);

    uint64_t wide = 99;
    EXPECT_FALSE(stream.Read(wide));
    EXPECT_EQ(wide, 99u);
    EXPECT_EQ(stream.GetReadOffset(), 0u);
    EXPECT_FALSE(stream.IgnoreBits(33));
    EXPECT_TRUE(stream.IgnoreBits(32));
}

// Cursor writes land exactly where bit-by-bit writes would: the windowed cursor's every width at
// every bit offset, and flagged words from every offset, with runs of 0 flags longer than a word and
// calls that pick up the partial byte the one before left; the room past the written bits stays zero.
TEST(NetKitBitStream, CursorWritesMatchBitByBitWrites)
{
    constexpr uint64_t kPattern = 0x1F0E2D3C4B5A6978ull;
    auto writeBits = [](BitStream& stream, uint64_t bits, unsigned count) {
        for (unsigned i = count; i-- > 0;)
            stream.WriteBit(((bits >> i) & 1) != 0);
    };
    auto expectSame = [](BitStream& written, BitStream& reference, unsigned lead) {
        ASSERT_EQ(written.GetNumberOfBitsUsed(), reference.GetNumberOfBitsUsed()) << lead;
        // Bits appended the plain way: the room the cursor wrote over stayed zero.
        written.WriteUInt(0x5, 3);
        reference.WriteUInt(0x5, 3);
        const size_t bytes = reference.GetNumberOfBytesUsed();
        ASSERT_EQ(written.GetNumberOfBytesUsed(), bytes);
        EXPECT_EQ(std::memcmp(written.GetData(), reference.GetData(), bytes), 0) << lead;
    };
    struct Run
    {
        uint64_t flags;
        size_t count;
    };
    const Run runs[] = {
        {0, 5},                            // no word at all
        {~uint64_t{0}, BitStream::kMostFlags}, // a word after every flag
        {uint64_t{1} << 63, BitStream::kMostFlags}, // 63 zero flags pass a word or two first
        {kPattern, BitStream::kMostFlags},
        {0x5, 3},
        {uint64_t{1} << 40 | 1, 41},
        {0, 0},
        {uint64_t{1} << 31 | uint64_t{1} << 32, 33},
        {kPattern, 9}, // the pattern's bits past the count are not flags
    };
    uint8_t words[BitStream::kMostFlags * sizeof(uint32_t)];
    for (size_t i = 0; i < sizeof(words); ++i)
        words[i] = static_cast<uint8_t>(i * 37 + 11);
    for (unsigned lead = 0; lead < 40; ++lead)
    {
        BitStream windowed;
        BitStream reference;
        writeBits(windowed, kPattern, lead);
        writeBits(reference, kPattern, lead);
        for (unsigned count : {1u, 7u, 33u, BitStream::kMostBitsFirstHigh})
        {
            windowed.WriteBitsFirstHigh(kPattern >> lead, count);
            writeBits(reference, kPattern >> lead, count);
        }
        expectSame(windowed, reference, lead);

        BitStream flagged;
        BitStream flaggedReference;
        writeBits(flagged, kPattern, lead);
        writeBits(flaggedReference, kPattern, lead);
        for (const Run& run : runs)
        {
            flagged.WriteFlaggedWords(run.flags, run.count, words);
            for (size_t i = 0; i < run.count; ++i)
            {
                const bool set = ((run.flags >> i) & 1) != 0;
                flaggedReference.WriteBit(set);
                if (set)
                    flaggedReference.WriteBytes(words + i * sizeof(uint32_t), sizeof(uint32_t));
            }
        }
        // The next cursor picks up the partial byte the flags left.
        flagged.WriteBitsFirstHigh(kPattern, 33);
        writeBits(flaggedReference, kPattern, 33);
        expectSame(flagged, flaggedReference, lead);
    }
}

// Zero flags only move the position over room the stream keeps zeroed: after a reset, every byte the
// last contents held must read zero again, whether the stream held fewer or more bytes than the block
// a short stream clears at once.
TEST(NetKitBitStream, ResetLeavesEveryHeldByteZero)
{
    constexpr size_t kLongest = 300;
    uint8_t ones[kLongest];
    std::memset(ones, 0xFF, sizeof(ones));
    const uint8_t noWords[BitStream::kMostFlags * sizeof(uint32_t)] = {};
    struct Contents
    {
        const char* name;
        size_t bits;
        bool fromData; // given as data (no room kept past it) rather than written
    };
    const Contents cases[] = {
        {"one bit", 1, false},
        {"35 bytes and a bit", 35 * 8 + 1, false},
        {"the quick block exactly", BitStream::kQuickClearBytes * 8, false},
        {"one byte past the quick block", (BitStream::kQuickClearBytes + 1) * 8, false},
        {"300 bytes", kLongest * 8, false},
        {"40 bytes of data", 40 * 8, true},
        {"300 bytes of data", kLongest * 8, true},
    };
    for (const Contents& c : cases)
    {
        BitStream stream;
        if (c.fromData)
            stream.SetData(ones, c.bits / 8);
        else
            stream.WriteBits(ones, c.bits);
        stream.Reset();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u) << c.name;
        // Past the old contents by a block of flags, so the room kept beyond them is read too.
        const size_t zeroBytes = (c.bits + 7) / 8 + BitStream::kMostFlags / 8;
        while (stream.GetNumberOfBytesUsed() < zeroBytes)
            stream.WriteFlaggedWords(0, BitStream::kMostFlags, noWords);
        const uint8_t* data = stream.GetData();
        size_t nonZero = 0;
        for (size_t i = 0; i < stream.GetNumberOfBytesUsed(); ++i)
            nonZero += data[i] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u) << c.name;
    }
}

TEST(NetKitStringCompressor, TextsRoundTripInTheirSmallestCoding)
{
    struct Case
    {
        std::string text;
        size_t bits;
    };
    const Case cases[] = {
        {"", 17},
        {"hello", 17 + 5 * 7},
        {"caf\xc3\xa9", 17 + 5 * 8}, // a byte above 127: eight bits each
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        StringCompressor::Instance().EncodeString(c.text.c_str(), 4096, stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.text;
        char decoded[StringCompressor::kDecodeCapacity];
        ASSERT_TRUE(StringCompressor::Instance().DecodeString(decoded, sizeof(decoded), stream)) << c.text;
        EXPECT_EQ(std::string(decoded), c.text);
    }
}

TEST(NetKitStringCompressor, DecodeFailsOnShortStreamsAndTextsLargerThanTheBuffer)
{
    BitStream stream;
    StringCompressor::Instance().EncodeString("abcdef", 4096, stream);
    BitStream cut(stream.GetData(), 3); // the length and a few characters
    char decoded[16] = "x";
    EXPECT_FALSE(StringCompressor::Instance().DecodeString(decoded, sizeof(decoded), cut));
    EXPECT_STREQ(decoded, "");
    EXPECT_EQ(cut.GetReadOffset(), 0u);

    BitStream small(stream.GetData(), stream.GetNumberOfBytesUsed());
    char tiny[4];
    EXPECT_FALSE(StringCompressor::Instance().DecodeString(tiny, sizeof(tiny), small)) << "6 bytes do not fit in 4";

    // The encoder cuts a text to what the decoder's capacity holds.
    BitStream limited;
    StringCompressor::Instance().EncodeString("abcdef", 4, limited);
    ASSERT_TRUE(StringCompressor::Instance().DecodeString(tiny, sizeof(tiny), limited));
    EXPECT_STREQ(tiny, "abc");
}

TEST(NetKitTable, TableBytesRoundTripAndTruncationsAreRefused)
{
    DS_Table table;
    table.AddColumn("port", DS_Table::NUMERIC);
    table.AddColumn("name", DS_Table::STRING);
    DS_Table::Row& first = table.AddRow(7);
    table.SetNumericCell(first, 0, 25000);
    table.SetDataCell(first, 1, "room", 4);
    table.AddRow(9); // empty cells
    std::vector<uint8_t> bytes;
    table.Serialize(bytes);

    DS_Table read;
    ASSERT_TRUE(read.Deserialize(bytes.data(), bytes.size()));
    ASSERT_EQ(read.GetRows().size(), 2u);
    EXPECT_EQ(read.GetColumnIndex("name"), 1u);
    EXPECT_EQ(read.GetRows()[0].rowId, 7u);
    EXPECT_EQ(read.GetRows()[0].cells[0].i, 25000.0);
    EXPECT_EQ(read.GetRows()[0].cells[1].i, 4.0) << "a data cell keeps its length in the number";
    EXPECT_EQ(std::string(read.GetRows()[0].cells[1].c.begin(), read.GetRows()[0].cells[1].c.end()), "room");
    EXPECT_TRUE(read.GetRows()[1].cells[0].isEmpty);

    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(read.Deserialize(bytes.data(), cut)) << cut;
    EXPECT_TRUE(read.GetRows().empty());

    // A row count far beyond the bytes allocates nothing and fails.
    std::vector<uint8_t> hostile = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(read.Deserialize(hostile.data(), hostile.size()));
}

TEST(NetKitHandshake, MessagesRoundTripAndEveryTruncationFails)
{
    NetKitHandshake::Hello hello;
    hello.guid = 0x1122334455667788ull;
    hello.password = {'p', 'w'};
    const std::vector<uint8_t> helloBytes = NetKitHandshake::WriteHello(hello);
    const std::vector<uint8_t> welcomeBytes = NetKitHandshake::WriteWelcome({7, 0x0100007F, 4242});
    const std::vector<uint8_t> refusedBytes = NetKitHandshake::WriteRefused(23);

    NetKitHandshake::Hello readHello;
    ASSERT_TRUE(NetKitHandshake::ReadHello(helloBytes.data(), helloBytes.size(), readHello));
    EXPECT_EQ(readHello.guid, hello.guid);
    EXPECT_EQ(readHello.password, hello.password);
    NetKitHandshake::Welcome welcome;
    ASSERT_TRUE(NetKitHandshake::ReadWelcome(welcomeBytes.data(), welcomeBytes.size(), welcome));
    EXPECT_EQ(welcome.seenPort, 4242);
    uint8_t id = 0;
    ASSERT_TRUE(NetKitHandshake::ReadRefused(refusedBytes.data(), refusedBytes.size(), id));
    EXPECT_EQ(id, 23);

    for (size_t cut = 0; cut < helloBytes.size(); ++cut)
        EXPECT_FALSE(NetKitHandshake::ReadHello(helloBytes.data(), cut, readHello)) << cut;
    for (size_t cut = 0; cut < welcomeBytes.size(); ++cut)
        EXPECT_FALSE(NetKitHandshake::ReadWelcome(welcomeBytes.data(), cut, welcome)) << cut;
    EXPECT_FALSE(NetKitHandshake::ReadRefused(refusedBytes.data(), 1, id));
    EXPECT_FALSE(NetKitHandshake::ReadWelcome(helloBytes.data(), helloBytes.size(), welcome)) << "another message";

    hello.password.assign(300, 'x');
    const std::vector<uint8_t> cutPassword = NetKitHandshake::WriteHello(hello);
    ASSERT_TRUE(NetKitHandshake::ReadHello(cutPassword.data(), cutPassword.size(), readHello));
    EXPECT_EQ(readHello.password.size(), 255u);
}
