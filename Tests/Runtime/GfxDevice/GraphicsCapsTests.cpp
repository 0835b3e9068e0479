/*
 * Checks the capability record by itself, with no device behind it. The tests cover the limits a
 * newly built record holds, the derivation of the deferred path from shader level, format support
 * and memory, and the release of the strings.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"

TEST(GraphicsCaps, FreshRecordHoldsSmallSafeLimits)
{
    const GraphicsCaps caps;
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubemapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxRenderTargets, 1);
    EXPECT_EQ(caps.maxAnisotropy, 1);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    for (int format = 0; format < GraphicsCaps::kRenderTextureFormatCount; ++format)
    {
        // Formats 7 and 9 alone start out supported as render textures, while random write starts
        // out true for each format.
        EXPECT_EQ(caps.renderTextureFormatSupported[format], format == 7 || format == 9) << format;
        EXPECT_TRUE(caps.randomWriteFormatSupported[format]) << format;
    }
}

TEST(GraphicsCaps, DeferredPathNeedsLevelDepthTargetsAndMemory)
{
    struct Case
    {
        int shaderLevel;
        bool depthTargets;
        uint64_t memoryMB;
        bool deferred;
    };
    // Rows one and two pin the memory limit: 449 fails and 450 passes. A memory size of 0 passes
    // too, so it is not treated as too little.
    const Case cases[] = {{30, true, 449, false}, {30, true, 450, true}, {30, true, 0, true},
                          {25, true, 4096, false}, {40, false, 4096, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderLevel = c.shaderLevel;
        caps.renderTextureFormatSupported[1] = c.depthTargets;
        // Set first so that the last check proves the call clears it, whichever way the deferred
        // result goes.
        caps.legacyDeferredPathSupported = true;
        caps.InitializeRenderingPathSupport(c.memoryMB);
        EXPECT_EQ(caps.deferredPathSupported, c.deferred) << c.shaderLevel << " " << c.memoryMB;
        EXPECT_FALSE(caps.legacyDeferredPathSupported);
    }
}

TEST(GraphicsCaps, ReleasingStringsKeepsTheRecord)
{
    GraphicsCaps caps;
    caps.rendererName = "Renderer";
    caps.driverText = "1.0";
    caps.maxTextureSize = 4096;
    caps.ReleaseStrings();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.driverText.empty());
    EXPECT_EQ(caps.maxTextureSize, 4096);
}
