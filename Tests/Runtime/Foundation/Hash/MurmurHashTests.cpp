/*
 * Checks two Murmur hashes, one with 64-bit and one with 32-bit results, against tables of length,
 * seed and expected value. The table tests hash a prefix of one shared byte pattern for each row.
 * MurmurHash64A12, which takes twelve bytes as two words, is checked against a table value and
 * against MurmurHash64A itself. Negative lengths must log an error and give the value of length 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Runtime/Foundation/Hash/MurmurHash.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Foundation/Hash/HashTestPattern.h"

namespace
{
// Word is the width of both the seed and the result, so one layout serves the 64-bit and the
// 32-bit table.
template <class Word>
struct MurmurCase
{
    int length;
    Word seed;
    Word hash;
};

// From the published reference implementations, over every tail length.
constexpr MurmurCase<uint64_t> kMurmur64ACases[] = {
    {0, 0, 0x0000000000000000ull},
    {1, 0, 0xeff73957675199d4ull},
    {2, 0, 0xde292153f3dcfa60ull},
    {3, 0, 0x0a2e491497d7cb50ull},
    {4, 0, 0x0b0f98949f6ebb81ull},
    {5, 0, 0xad5ad1ebdf7986d5ull},
    {7, 0, 0x1d5d24eb3d5f786dull},
    {8, 0, 0xf7b07c9937b469c3ull},
    {9, 0, 0x67b2fe24ebcf6f34ull},
    {15, 0, 0x93a13a1da234c08aull},
    {16, 0, 0xb75f542ce5e16faaull},
    {17, 0, 0x4eb6d236ba5ba4c2ull},
    {100, 0, 0x20792e74c818a864ull},
    {0, kCollisionCacheMurmurSeed, 0xe2ef2636501701d7ull},
    {7, kCollisionCacheMurmurSeed, 0x674ead92d7bac264ull},
    {8, kCollisionCacheMurmurSeed, 0xc26c039977710916ull},
    // A collision-cache cell: one word and a 4-byte tail.
    {12, kCollisionCacheMurmurSeed, 0x6c549e2fd97e7d06ull},
    {100, kCollisionCacheMurmurSeed, 0xfe213bc8334dd1a6ull},
};

// MurmurHash2A works in 4-byte words, so lengths 1 to 3 are tail only, 4 and 8 have no tail, and
// 17 is four words and one byte.
constexpr MurmurCase<uint32_t> kMurmur2ACases[] = {
    {0, 0, 0x00000000u},
    {1, 0, 0x812d2986u},
    {2, 0, 0x69d2fe03u},
    {3, 0, 0x69e9f4d0u},
    {4, 0, 0xc2da9e84u},
    {5, 0, 0xbc98b41cu},
    {7, 0, 0x1432213bu},
    {8, 0, 0x049a1976u},
    {17, 0, 0x8e45cc87u},
    {100, 0, 0x7b75e391u},
    {0, kShaderPropertySheetMurmurSeed, 0xe37c4f59u},
    {3, kShaderPropertySheetMurmurSeed, 0xb1631ca9u},
    {12, kShaderPropertySheetMurmurSeed, 0xbdf22eddu},
    {16, kScriptMethodCacheKeyMurmurSeed, 0x8c86db01u},
    {9, kScriptMethodNameMurmurSeed, 0xf6bf7be8u},
    {15, kScriptMethodNameMurmurSeed, 0x22d25478u},
};
}

TEST(MurmurHash, MurmurHash64AMatchesReferenceValues)
{
    // Byte i of the pattern depends on i alone, so the first n bytes of this buffer equal a
    // pattern built with size n.
    const std::vector<uint8_t> input = MakeHashTestPattern(100);
    for (const auto& c : kMurmur64ACases)
        EXPECT_EQ(MurmurHash64A(input.data(), c.length, c.seed), c.hash) << "length " << c.length;
}

TEST(MurmurHash, TheTwelveByteWordFormHashesAsTheBytesDo)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(12);
    uint64_t first8;
    uint32_t last4;
    std::memcpy(&first8, input.data(), sizeof(first8));
    std::memcpy(&last4, input.data() + sizeof(first8), sizeof(last4));
    EXPECT_EQ(MurmurHash64A12(first8, last4, kCollisionCacheMurmurSeed), 0x6c549e2fd97e7d06ull) << "the reference value of 12 bytes";

    // Cells as the collision cache makes them, negative ones included.
    const int32_t cells[][3] = {{0, 0, 0}, {-1, 2, -3}, {INT32_MIN, INT32_MAX, 7}, {123456, -654321, INT32_MIN}};
    for (const auto& cell : cells)
    {
        // Cells 0 and 1 fill the 8-byte word and cell 2 the tail. On a little-endian machine {-1,
        // 2, -3} gives 0x00000002FFFFFFFF and 0xFFFFFFFD.
        std::memcpy(&first8, cell, sizeof(first8));
        std::memcpy(&last4, cell + 2, sizeof(last4));
        for (uint64_t seed : {uint64_t{0}, kCollisionCacheMurmurSeed})
            EXPECT_EQ(MurmurHash64A12(first8, last4, seed), MurmurHash64A(cell, sizeof(cell), seed)) << cell[0] << " " << cell[1] << " " << cell[2];
    }
}

TEST(MurmurHash, MurmurHash2AMatchesReferenceValues)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(100);
    for (const auto& c : kMurmur2ACases)
        EXPECT_EQ(MurmurHash2A(input.data(), c.length, c.seed), c.hash) << "length " << c.length;
    EXPECT_EQ(MurmurHash2A("hello", 5, kShaderPropertySheetMurmurSeed), 0xf78ab527u);
}

TEST(MurmurHash, NegativeLengthIsRefusedAndHashesAsEmpty)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(16);
    ConsoleCapture console;
    LogCapture log;
    // Both expected values are those of the length 0 rows with the same seeds. Taken as unsigned,
    // -5 would be a huge length that runs far past the 16 bytes.
    EXPECT_EQ(MurmurHash64A(input.data(), -5, kCollisionCacheMurmurSeed), 0xe2ef2636501701d7ull);
    EXPECT_EQ(MurmurHash2A(input.data(), -1, kShaderPropertySheetMurmurSeed), 0xe37c4f59u);
    EXPECT_EQ(log.CountContaining("negative length", kLogTypeError), 2u);
}
