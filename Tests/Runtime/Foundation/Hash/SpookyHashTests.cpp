/*
 * Checks the 128-bit Spooky hash against reference values, and how a Hash128 is printed. The last
 * two arguments of SpookyHash::Hash128 and Short go in as seeds and come out as the result, so
 * they must be set before a call, and passing the same pair again chains the inputs. Inputs of 192
 * bytes or more take a long form, and smaller ones the form that Short runs directly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Tests/Runtime/Foundation/Hash/HashTestPattern.h"

namespace
{
// The seeds are what the two in/out words hold before the call, and the hashes what they must hold
// after it.
struct SpookyCase
{
    size_t length;
    uint64_t seed1;
    uint64_t seed2;
    uint64_t hash1;
    uint64_t hash2;
};

// From the published reference implementation. The lengths cover every tail size class of the
// short form, whole and partial 32- and 96-byte blocks, and both sides of the 192-byte switch.
constexpr SpookyCase kSpookyCases[] = {
    {0, 0, 0, 0x232706fc6bf50919ull, 0x8b72ee65b4e851c7ull},
    {1, 0, 0, 0x4b87fa4c899cff30ull, 0x81b68b651a1176a5ull},
    {3, 0, 0, 0x5770d2148ccb1962ull, 0x130bcab08ad82f45ull},
    {4, 0, 0, 0xfd22a0b73e207989ull, 0x2757e5a7749819a1ull},
    {7, 0, 0, 0xa99e9412beb02c42ull, 0x688a0dbbb53289ebull},
    {8, 0, 0, 0x93fa88e896a3c5fdull, 0xd5695d769aef7819ull},
    {9, 0, 0, 0x0a8a835fa235aef0ull, 0x4721cd530cba0b00ull},
    {11, 0, 0, 0xbda337a6dfff4456ull, 0x4fc72efcea28b077ull},
    {12, 0, 0, 0x55c0306fc907b8e3ull, 0x88580fb4eec096a4ull},
    {13, 0, 0, 0x711e5d011841c19cull, 0xc5a1548a5c57ce39ull},
    {15, 0, 0, 0x80ff2557a5f3fce9ull, 0x9f9124303074ed55ull},
    {16, 0, 0, 0x996b234d7cd0c4edull, 0x8a808f0f205dfad7ull},
    {17, 0, 0, 0xe0fdf7e05d4532b1ull, 0x7eec84bc0a6d79fdull},
    {31, 0, 0, 0xb8cc43d889b92e0cull, 0x833b8c390ccc43c5ull},
    {32, 0, 0, 0xe10b9985690e40f4ull, 0x28554cf193842d36ull},
    {33, 0, 0, 0x126b358fac1ab794ull, 0x7d7471da8cecbd07ull},
    {47, 0, 0, 0xc3eb8b9737232ebdull, 0x0bc3957d311ec26aull},
    {48, 0, 0, 0xf091978edcfaf617ull, 0x918b6eb70dd4be18ull},
    {63, 0, 0, 0xca1cae9c64df1f4dull, 0x50085c8ff26e412dull},
    {95, 0, 0, 0x0a04c3f05543399dull, 0xbbb50efe8502cfffull},
    {96, 0, 0, 0x1f928ec4e1b51a12ull, 0x5a481a7089a84595ull},
    {97, 0, 0, 0x2700a2ae8303333cull, 0xc1e96df79b0937d4ull},
    {191, 0, 0, 0x5a8b556721e70004ull, 0xbfbe8ba61a7acb43ull},
    {192, 0, 0, 0x4bd5231fc1b3b9cfull, 0xf70d440762d6f476ull},
    {193, 0, 0, 0x898f9ebe5674b3c2ull, 0xe9529fbaf0941aa2ull},
    {287, 0, 0, 0xef60b12696bcb0ecull, 0x4b891c4440f99a7cull},
    {288, 0, 0, 0x70a2ef669478aefbull, 0x338f2a05aa705160ull},
    {300, 0, 0, 0x5fed2a2acbdfb6a4ull, 0x11142dfa3d3e2a8cull},
    {1000, 0, 0, 0x85072d3218a51b05ull, 0x2412672ca9b5bf48ull},
    // The analytics seed.
    {0, 0x12345678, 0x12345678, 0xd18c50dd572d0f21ull, 0x5b265261beb2fb70ull},
    {12, 0x12345678, 0x12345678, 0xa8cb68572e7bb0fdull, 0xeefafdc3477ab2cfull},
    {191, 0x12345678, 0x12345678, 0xb68c8154b0995c0dull, 0x85c67fee7535ffc2ull},
    {192, 0x12345678, 0x12345678, 0x41d133c7c099743full, 0xbc067e65a6991742ull},
    {1000, 0x12345678, 0x12345678, 0xa48c55855deb8f97ull, 0x7233894ba25dd738ull},
    // Different seed halves: each seed feeds its own state words.
    {0, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x9650bc819f542799ull, 0xf0d126948b81e07full},
    {15, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x360014c17ab22875ull, 0xd95ceaf8ff2bde85ull},
    {191, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x2b384eaed405d0ccull, 0x5448a02b3b5169ebull},
    {192, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x1ab0f7a71b553f7dull, 0x7a88093acaba1f8eull},
    {288, 0x0123456789abcdefull, 0xfedcba9876543210ull, 0x254c2ab568e7f970ull, 0xdfc441d8fd14ed08ull},
};
}

TEST(SpookyHash, Hash128MatchesReferenceValues)
{
    // As long as the longest row; the other rows hash a prefix of it.
    const std::vector<uint8_t> input = MakeHashTestPattern(1000);
    for (const SpookyCase& c : kSpookyCases)
    {
        // Copied into locals because the call overwrites its seeds and the table is constant.
        uint64_t hash1 = c.seed1;
        uint64_t hash2 = c.seed2;
        SpookyHash::Hash128(input.data(), c.length, &hash1, &hash2);
        EXPECT_EQ(hash1, c.hash1) << "length " << c.length << " seed " << c.seed1;
        EXPECT_EQ(hash2, c.hash2) << "length " << c.length << " seed " << c.seed1;
    }
}

TEST(SpookyHash, ShortFormAppliesToAnyLength)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(300);
    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    // Hash128 would take the long form for 300 bytes, and its table row for this length with zero
    // seeds begins 0x5fed. Short does not switch by length, so the result here is a different one.
    SpookyHash::Short(input.data(), 300, &hash1, &hash2);
    EXPECT_EQ(hash1, 0x5600786b9dc48d27ull);
    EXPECT_EQ(hash2, 0x64647076068d4ef4ull);
}

TEST(SpookyHash, ReadsUnalignedInput)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(201);
    uint64_t hash1 = 0;
    uint64_t hash2 = 0;
    // Starting one byte into the buffer takes the input off the alignment of the vector's storage,
    // and 200 bytes select the long form, so its word reads must cope with an odd address.
    SpookyHash::Hash128(input.data() + 1, 200, &hash1, &hash2);
    EXPECT_EQ(hash1, 0xc7f795d1fc2a0a28ull);
    EXPECT_EQ(hash2, 0x1632c1681a0bfe8eull);
}

TEST(SpookyHash, ChainedFieldsFeedEachResultIntoTheNextSeed)
{
    const std::vector<uint8_t> input = MakeHashTestPattern(250);
    const int32_t first = 7;
    const float second = 1.5f;

    // A new Hash128 is zero, so the first call runs with both seeds 0. Its result seeds the second
    // call, and that result seeds the third. The two 4-byte values take the short form and the 250
    // bytes the long one.
    Hash128 hash;
    SpookyHash::Hash128(&first, sizeof(first), &hash.u64[0], &hash.u64[1]);
    SpookyHash::Hash128(&second, sizeof(second), &hash.u64[0], &hash.u64[1]);
    SpookyHash::Hash128(input.data(), input.size(), &hash.u64[0], &hash.u64[1]);
    EXPECT_EQ(hash.u64[0], 0x6819d60747e345c3ull);
    EXPECT_EQ(hash.u64[1], 0x430be210209fe6b8ull);

    // The field order is part of the result.
    Hash128 swapped;
    // Only the order of the first two fields changes. Both are four bytes, so the same lengths are
    // hashed at each step and the difference comes from the bytes alone.
    SpookyHash::Hash128(&second, sizeof(second), &swapped.u64[0], &swapped.u64[1]);
    SpookyHash::Hash128(&first, sizeof(first), &swapped.u64[0], &swapped.u64[1]);
    SpookyHash::Hash128(input.data(), input.size(), &swapped.u64[0], &swapped.u64[1]);
    EXPECT_NE(swapped, hash);
}

TEST(Hash128, StartsZeroAndPrintsBytesInMemoryOrder)
{
    EXPECT_EQ(Hash128ToHex(Hash128()), "00000000000000000000000000000000");

    Hash128 hash;
    hash.u64[0] = 0x0123456789abcdefull;
    // Within a byte the high digit prints first: the low byte 0xf0 of this half appears as f0, not
    // 0f.
    hash.u64[1] = 0xfedcba98765432f0ull;
    // Little-endian halves: the low byte of each half prints first.
    EXPECT_EQ(Hash128ToHex(hash), "efcdab8967452301f032547698badcfe");
}
