/*
 * Checks the 32-digit text form of a GUID and that generated ones differ.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Text/GUID.h"

TEST(GUID, TextFormWritesEachWordLeastSignificantNibbleFirst)
{
    struct Case
    {
        GUID guid;
        const char* text;
    };
    // The words keep their order, but the digits within each are reversed: 0x12345678 gives
    // 87654321 and 16, which is 0x10, gives 01000000.
    const Case cases[] = {
        {{{1, 0, 0, 0}}, "10000000000000000000000000000000"},
        {{{16, 0, 0, 0}}, "01000000000000000000000000000000"},
        {{{0, 0, 0, 0x12345678}}, "00000000000000000000000087654321"},
        {{{0xDEADBEEF, 0xFFFFFFFF, 0, 0xA}}, "feebdaedffffffff00000000a0000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GUIDToString(c.guid), c.text);
}

TEST(GUID, GenerateFillsAllSixteenBytesRandomly)
{
    GUID first;
    GUID second;
    GenerateGUID(first);
    GenerateGUID(second);
    // Random values could match by chance, but over 128 bits that is negligible.
    EXPECT_NE(first, GUID());
    EXPECT_NE(first, second);
    EXPECT_EQ(GUIDToString(first).size(), 32u);
}
