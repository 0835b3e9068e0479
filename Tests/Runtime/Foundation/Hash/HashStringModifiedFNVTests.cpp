/*
 * Checks a 32-bit string hash in the style of FNV-1a that sign-extends high bytes and takes null
 * as empty text.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Hash/HashStringModifiedFNV.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

TEST(HashStringModifiedFNV, MatchesKnownValues)
{
    const struct
    {
        const char* text;
        uint32_t hash;
    } cases[] = {
        {"", 0x5902879eu},
        {"abc", 0x02062503u},
        {"Horizontal", 0xf9ffccc3u},
        {"Mouse ScrollWheel", 0x906bb07eu},
        {"\xe9", 0xf0a9d8ecu},
        {"caf\xe9", 0x89ead2f6u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HashStringModifiedFNV(c.text), c.hash) << c.text;
}

// As a signed char, 0xE9 widens to 0xFFFFFFE9, so the exclusive-or also flips the upper 24 bits of
// the state, where the standard form touches only the low byte.
TEST(HashStringModifiedFNV, HighBytesAreSignExtended)
{
    // Standard FNV-1a with the same final mix gives 0xbe1402cf for the byte 0xE9.
    EXPECT_NE(HashStringModifiedFNV("\xe9"), 0xbe1402cfu);
}

TEST(HashStringModifiedFNV, NullTextHashesAsEmpty)
{
    ConsoleCapture console;
    LogCapture log;
    EXPECT_EQ(HashStringModifiedFNV(nullptr), 0x5902879eu);
    EXPECT_EQ(log.CountContaining("HashStringModifiedFNV", kLogTypeError), 1u);
}
