/*
 * Converts bytes to hex digits and back, with the caller supplying the buffers in the raw forms.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Text/HexEncoding.h"

TEST(HexEncoding, BytesToLowercaseDigitsHighNibbleFirst)
{
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(HexStringFromBytes(bytes, sizeof(bytes)), "000fa5ff");
    EXPECT_EQ(HexStringFromBytes(bytes, 0), "");

    char out[3] = {'#', '#', '#'};
    // Writes exactly two characters per byte, so a caller who wants a C string must add the
    // terminator.
    BytesToHexString(bytes + 2, 1, out);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], '5');
    EXPECT_EQ(out[2], '#'); // no terminator
}

TEST(HexEncoding, HexStringToBytesReadsBothCasesWithoutValidation)
{
    uint8_t bytes[4] = {};
    // The count is in bytes, not digits: 4 reads eight characters.
    HexStringToBytes("000fA5fF", 4, bytes);
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x0F);
    EXPECT_EQ(bytes[2], 0xA5);
    EXPECT_EQ(bytes[3], 0xFF);

    // 'G' reads as 16, so the low digit carries into the high nibble unchecked.
    uint8_t odd = 0;
    HexStringToBytes("1G", 1, &odd);
    // 1 * 16 + 16 = 32, which is 0x20.
    EXPECT_EQ(odd, 0x20);
}
