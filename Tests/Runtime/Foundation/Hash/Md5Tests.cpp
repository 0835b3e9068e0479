/*
 * Checks MD5 against known digests, and that feeding data to Update in pieces before Finish equals
 * one ComputeMD5 call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "Runtime/Foundation/Hash/Md5.h"

namespace
{
std::string Hex(const uint8_t digest[16])
{
    std::string text;
    // Room for two hex digits and the terminating null from snprintf; %02x keeps leading zeros, so
    // byte 5 gives 05.
    char pair[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        text += pair;
    }
    return text;
}
} // namespace

TEST(Md5, KnownDigestsAcrossBlockBoundaries)
{
    // Padding needs at least 9 bytes, so 55 bytes just fit one 64-byte block, 56 spill into a
    // second, and 64 are followed by a block of padding alone.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    };
    for (const auto& [text, expected] : cases)
    {
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMD5(text.data(), text.size(), digest));
        EXPECT_EQ(Hex(digest), expected) << text.size() << " bytes";
    }
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole)
{
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data += static_cast<char>(i * 7);
    uint8_t whole[16];
    ComputeMD5(data.data(), data.size(), whole);
    Md5 pieces;
    // Piece sizes run 1, 4, 13, 40, 24, 73 and so on within 1 to 97, so pieces end at varied
    // points in a block. The position advances before the step changes, and min cuts the last
    // piece to what is left.
    for (size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 97 + 1)
        pieces.Update(data.data() + at, std::min(step, data.size() - at));
    uint8_t digest[16];
    pieces.Finish(digest);
    EXPECT_EQ(Hex(digest), Hex(whole));
}
