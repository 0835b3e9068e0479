/*
 * Checks SHA-1 against known digests with processor instructions allowed and disallowed, and that
 * updating in pieces gives the digest of a single update.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Hash/Sha1.h"

TEST(Sha1, KnownDigestsAcrossBlockBoundaries)
{
    const std::pair<std::string, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits the first block's padding.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // Both the processor's instructions (where there are some) and the portable rounds.
    for (bool hardware : {true, false})
    {
        const bool used = SetSha1ProcessorInstructionsAllowed(hardware);
        for (const auto& c : cases)
            EXPECT_EQ(Sha1HexDigest(c.first.data(), c.first.size()), c.second) << c.first.size() << " bytes, instructions " << used;
    }
    // The setting outlasts this test, so it is switched back on. A failed EXPECT does not leave
    // the function, so this line is still reached.
    SetSha1ProcessorInstructionsAllowed(true);
}

TEST(Sha1, PiecesGiveTheDigestOfTheWhole)
{
    const std::string text = "The quick brown fox jumps over the lazy dog, then again and again until the block ends twice over.";
    uint8_t whole[20];
    uint8_t pieces[20];
    Sha1 one;
    one.Update(text.data(), text.size());
    one.Finish(whole);
    Sha1 many;
    // The text has 98 bytes, which makes fourteen pieces of 7. The tenth covers bytes 63 to 69 and
    // so crosses the end of the first 64-byte block.
    for (size_t i = 0; i < text.size(); i += 7)
        many.Update(text.data() + i, std::min<size_t>(7, text.size() - i));
    many.Finish(pieces);
    EXPECT_EQ(std::string(whole, whole + 20), std::string(pieces, pieces + 20));
}
