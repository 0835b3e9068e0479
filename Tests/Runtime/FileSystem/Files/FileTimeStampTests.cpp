/*
 * Checks that a time in seconds is split into 16 high and 32 low bits, and that the reserved field
 * is reset.
 */
#include <gtest/gtest.h>

#include "Runtime/FileSystem/Files/FileTimeStamp.h"

TEST(FileTimeStamp, SplitsSecondsIntoHighAndLowBits)
{
    // 0x123456789ABC shifted right by 32 gives 0x1234, and the lower half is 0x56789ABC. For -1
    // every bit is set, so both parts are full.
    const struct
    {
        int64_t seconds;
        uint16_t high;
        uint32_t low;
    } cases[] = {
        {0, 0, 0},
        {1700000000, 0, 1700000000u},
        {0x123456789ABCll, 0x1234, 0x56789ABCu},
        {0x7FFF123456789ABCll, 0x1234, 0x56789ABCu}, // bits above 47 are dropped
        {-1, 0xFFFF, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
    {
        FileTimeStamp stamp;
        // A nonzero start shows that FromSeconds itself clears the field.
        stamp.reserved = 7;
        stamp.FromSeconds(c.seconds);
        EXPECT_EQ(stamp.high, c.high) << c.seconds;
        EXPECT_EQ(stamp.low, c.low) << c.seconds;
        EXPECT_EQ(stamp.reserved, 0) << c.seconds;
    }

    FileTimeStamp stamp;
    stamp.FromSeconds(0x123456789ABCll);
    stamp.reserved = 3;
    stamp.Clear();
    EXPECT_EQ(stamp.high, 0);
    EXPECT_EQ(stamp.reserved, 0);
    EXPECT_EQ(stamp.low, 0u);
}
