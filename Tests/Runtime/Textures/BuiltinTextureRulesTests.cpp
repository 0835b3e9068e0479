#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Textures/BuiltinTextures.h"

TEST(BuiltinTextureRules, DitherPatternsGrowByOneAndMirrorEachOther)
{
    uint8_t masks[256];
    BuiltinTextureRules::FillDitherMasks(masks);
    const int expectedCoverage[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    for (int pattern = 0; pattern < 16; ++pattern)
    {
        int lit = 0;
        for (int pixel = 0; pixel < 16; ++pixel)
        {
            const uint8_t value = masks[pattern * 16 + pixel];
            EXPECT_TRUE(value == 0 || value == 255);
            lit += value == 255;
            // Pattern 15 - k is the complement of pattern k.
            EXPECT_EQ(value, 255 - masks[(15 - pattern) * 16 + pixel]) << pattern << " " << pixel;
        }
        EXPECT_EQ(lit, expectedCoverage[pattern]) << pattern;
    }
    // Pattern 1 lights the pixel of rank 0 only; pattern 2 adds rank 1 at (2, 2).
    EXPECT_EQ(masks[16 + 0], 255);
    EXPECT_EQ(masks[32 + 10], 255);
}

TEST(BuiltinTextureRules, AttenuationAndSpecularLookupEdges)
{
    EXPECT_EQ(BuiltinTextureRules::Attenuation(0, 1024), 1.0f);
    // Before the fade the curve is 1 / (1 + 25 u); the fade reaches 0 at u = 1.
    EXPECT_NEAR(BuiltinTextureRules::Attenuation(512, 1024), 1.0f / 13.5f, 1e-6f);
    const float atFadeStart = 1.0f / (1.0f + 25.0f * 0.64f);
    EXPECT_LT(BuiltinTextureRules::Attenuation(700, 1024), atFadeStart);
    EXPECT_NEAR(BuiltinTextureRules::Attenuation(1023, 1024), 0.0f, 0.01f);

    // The last column fades to 0 at row 0 (r = 0).
    EXPECT_EQ(BuiltinTextureRules::NHxRoughness(255, 0, 256, 64), 0.0f);
    EXPECT_GT(BuiltinTextureRules::NHxRoughness(255, 10, 256, 64), 0.0f);
    EXPECT_EQ(BuiltinTextureRules::NHxRoughness(0, 10, 256, 64), 0.0f);
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 256; x += 17)
        {
            const float v = BuiltinTextureRules::NHxRoughness(x, y, 256, 64);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
        }
}
