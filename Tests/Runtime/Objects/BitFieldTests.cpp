/*
 * Checks that a bit mask is stored as a single 32-bit value, in plain and in byte-swapped streams,
 * and how version 1 masks are upgraded.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Utilities/BitField.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

TEST(BitField, StoredAsOneUnsignedIntInEveryStreamBackend)
{
    // Bits 31, 5 and 0 are set, so the bytes read differently in reverse and a missed swap would
    // show.
    BitField source(0x80000021u);
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { writer.Transfer(source, "mask"); });
    std::vector<uint8_t> expected;
    AppendBytes(expected, uint32_t(0x80000021u));
    EXPECT_EQ(bytes, expected);

    BitField read;
    EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { reader.Transfer(read, "mask"); }), 4u);
    EXPECT_EQ(read, source);

    std::vector<uint8_t> swapped;
    AppendReversedBytes(swapped, uint32_t(0x80000021u));
    BitField readSwapped;
    ReadWithOptions<SwappingStreamReader>(swapped, 0, [&](SwappingStreamReader& reader) { reader.Transfer(readSwapped, "mask"); });
    EXPECT_EQ(readSwapped, source);
}

TEST(BitField, Version1MasksWithBit5CoverTheUpperLayers)
{
    struct Case
    {
        uint32_t stored;
        uint32_t expected;
    };
    // Bit 5 (0x20) alone triggers the upgrade, which sets the upper 16 bits and keeps the lower
    // ones: 0x00120021 | 0xFFFF0000 = 0xFFFF0021.
    const Case cases[] = {
        {0x20u, 0xFFFF0020u},
        {0x10u, 0x10u},
        {0xFFDFu, 0xFFDFu},         // every other low bit: unchanged
        {0x0u, 0x0u},
        {0x00120021u, 0xFFFF0021u}, // stray upper bits are covered too
    };
    for (const Case& c : cases)
        EXPECT_EQ(BitField::UpgradeVersion1Bits(c.stored), c.expected) << std::hex << c.stored;
}
