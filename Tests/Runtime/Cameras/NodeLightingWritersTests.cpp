/*
 * Checks two helpers that prepare lighting data for a draw: packing spherical harmonics into
 * shader vectors, and deciding whether two objects' forward light sets differ. The light set tests
 * build blocks with their pointer lists directly behind them, then change one thing at a time
 * against a base block.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"

namespace
{
// A block followed by its light pointers, as the light-block buffer lays them out.
struct BlockWithLights
{
    ForwardLightsBlock block;
    const ActiveLight* lights[2];
};
// The comparison gets just the block's address and finds the light pointers right behind it, so
// padding between the two would make it read the wrong bytes.
static_assert(offsetof(BlockWithLights, lights) == sizeof(ForwardLightsBlock));

// One additional light followed by one vertex light, matching the two counts of 1. The main light
// doubles as the vertex light, so changing it also changes the second pointer.
BlockWithLights MakeBlock(const ActiveLight* main, const ActiveLight* additional, float fade)
{
    BlockWithLights b{};
    b.block.mainLight = main;
    b.block.additionalLightCount = 1;
    b.block.vertexLightCount = 1;
    b.block.lastAdditionalLightFade = fade;
    b.block.lastVertexLightFade = 1.0f;
    b.block.mainLightOcclusion = 1.0f;
    b.lights[0] = additional;
    b.lights[1] = main;
    return b;
}
} // namespace

TEST(NodeLightingWriters, SHPacking)
{
    // With just the constant coefficient set, light is equal from all directions: each channel
    // keeps 1 in w and every directional term is 0.
    SphericalHarmonicsL2 sh{};
    for (int c = 0; c < 3; ++c)
        sh.GetCoefficient(c, 0) = 1.0f;
    Vector4f v[kPackedSHVectorCount];
    PackSHVectors(sh, v);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(v[c], Vector4f(0, 0, 0, 1));
        EXPECT_EQ(v[3 + c], Vector4f(0, 0, 0, 0));
    }
    EXPECT_EQ(v[6], Vector4f(0, 0, 0, 1));

    // Every coefficient distinct: each lands where the shaders read it.
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 9; ++i)
            sh.GetCoefficient(c, i) = float(c * 10 + i + 1);
    }
    PackSHVectors(sh, v);
    // Channel c holds c * 10 + i + 1, so green runs from 11 to 19. Its first vector takes
    // coefficients 3, 1, 2, then 0 minus 6: the -1 of the 3z² - 1 term joins the constant, and its
    // factor 3 shows in the blue check.
    EXPECT_EQ(v[1], Vector4f(14, 12, 13, 11 - 17)) << "green SHA";
    EXPECT_EQ(v[5], Vector4f(25, 26, 3 * 27, 28)) << "blue SHB";
    EXPECT_EQ(v[6], Vector4f(9, 19, 29, 1));
}

TEST(NodeLightingWriters, ForwardLightSetComparison)
{
    // Just the addresses of these lights matter; their contents stay empty.
    ActiveLight a{}, b{};
    const BlockWithLights base = MakeBlock(&a, &b, 0.5f);
    EXPECT_TRUE(ForwardLightSetDiffers(nullptr, &base.block));
    EXPECT_TRUE(ForwardLightSetDiffers(&base.block, nullptr));

    const struct
    {
        BlockWithLights other;
        bool differs;
        const char* what;
    } cases[] = {
        {MakeBlock(&a, &b, 0.5f), false, "same content"},
        {MakeBlock(&a, &b, 0.5f + 5e-7f), false, "fade within 1e-6"},
        {MakeBlock(&a, &b, 0.5f + 2e-6f), true, "fade beyond 1e-6"},
        {MakeBlock(&b, &b, 0.5f), true, "another main light"},
        {MakeBlock(&a, &a, 0.5f), true, "another listed light"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ForwardLightSetDiffers(&base.block, &c.other.block), c.differs) << c.what;

    BlockWithLights fewer = MakeBlock(&a, &b, 0.5f);
    // The pointers behind the block are unchanged here, so the count alone has to make the sets
    // differ.
    fewer.block.vertexLightCount = 0;
    EXPECT_TRUE(ForwardLightSetDiffers(&base.block, &fewer.block));
}
