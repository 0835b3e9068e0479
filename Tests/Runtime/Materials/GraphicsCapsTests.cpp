/*
 * Checks the record of graphics limits without a real device: its defaults, the choice of deferred
 * rendering, the texts for unmet requirements, and the release of its strings. Each test builds
 * its own GraphicsCaps, sets the few fields its rule reads and calls one function, so no state
 * passes between tests.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/GraphicsCaps.h"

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
        // Only render texture formats 7 and 9 start out as supported, whereas every format starts
        // with random write allowed.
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
    // The first two rows fix the memory limit: 449 MB is refused and 450 MB is enough. A reported
    // size of 0 does not rule the path out. The last two rows have ample memory and fail on shader
    // level 25 and on missing depth targets.
    const Case cases[] = {{30, true, 449, false}, {30, true, 450, true}, {30, true, 0, true},
                          {25, true, 4096, false}, {40, false, 4096, false}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderLevel = c.shaderLevel;
        // Format 1 is the entry that InitializeRenderingPathSupport reads for depth targets.
        caps.renderTextureFormatSupported[1] = c.depthTargets;
        // Set to true so that the check below proves the call clears it, even in the rows where
        // the deferred path is supported.
        caps.legacyDeferredPathSupported = true;
        caps.InitializeRenderingPathSupport(c.memoryMB);
        EXPECT_EQ(caps.deferredPathSupported, c.deferred) << c.shaderLevel << " " << c.memoryMB;
        EXPECT_FALSE(caps.legacyDeferredPathSupported);
    }
}

TEST(GraphicsCaps, RequirementCheckMessages)
{
    struct Case
    {
        int renderer;
        int contextLevel;
        int major, minor;
        bool srgb;
        int colorSpace;
        const char* expected;
    };
    // The colour space rule comes into play with colour space 1 and no sRGB support, and the null
    // renderer is exempt from it. For OpenGL ES 3 the context level picks the version needed:
    // level 2 asks for 3.0 and level 3 for 3.1. The major number is compared first, so 2.9 is too
    // old for 3.0. A major number of 0 gives the text without version numbers.
    const Case cases[] = {
        {kGfxRendererMetal, 0, 0, 0, false, 1, "Your GPU (Test GPU) or driver doesn't support linear rendering"},
        {kGfxRendererMetal, 0, 0, 0, true, 1, ""},
        {kGfxRendererNull, 0, 0, 0, false, 1, ""},
        {kGfxRendererOpenGLES3x, 2, 3, 0, true, 0, ""},
        {kGfxRendererOpenGLES3x, 2, 2, 9, true, 0,
         "OpenGL ES 3.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 2.9"},
        {kGfxRendererOpenGLES3x, 2, 0, 0, true, 0, "Your GPU (Test GPU) or driver doesn't support OpenGL ES 3"},
        {kGfxRendererOpenGLES3x, 3, 3, 0, true, 0,
         "OpenGL ES 3.1 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 3.0"},
        {kGfxRendererOpenGLES3x, 4, 3, 2, true, 0, ""},
        {kGfxRendererOpenGLES20, 1, 1, 9, true, 0,
         "OpenGL ES 2.0 is required. Your GPU (Test GPU) or OpenGL ES drivers only supports OpenGL 1.9"},
        {kGfxRendererOpenGLES20, 1, 2, 0, true, 0, ""},
        {kGfxRendererOpenGLES20, 7, 0, 0, true, 0, ""},
        {kGfxRendererOpenGLCore, 0, 3, 1, true, 0,
         "OpenGL 3.2 is required. Your GPU (Test GPU) or OpenGL drivers only supports OpenGL 3.1"},
        {kGfxRendererOpenGLCore, 0, 3, 2, true, 0, ""},
    };
    for (const Case& c : cases)
    {
        // A fresh record for each row keeps the fields of one case from reaching the next.
        GraphicsCaps caps;
        caps.rendererName = "Test GPU";
        caps.hasSRGBReadWrite = c.srgb;
        caps.glesContextLevel = c.contextLevel;
        caps.glMajorVersion = c.major;
        caps.glMinorVersion = c.minor;
        EXPECT_EQ(GetGraphicsRequirementsError(caps, c.renderer, c.colorSpace), c.expected)
            << c.renderer << " level " << c.contextLevel << " " << c.major << "." << c.minor;
    }
}

TEST(GraphicsCaps, ReleasingStringsKeepsTheRecord)
{
    GraphicsCaps caps;
    caps.rendererName = "Renderer";
    caps.driverText = "1.0";
    // A value other than the default 256, so a release that reset the whole record would be
    // noticed.
    caps.maxTextureSize = 4096;
    caps.ReleaseStrings();
    EXPECT_TRUE(caps.rendererName.empty());
    EXPECT_TRUE(caps.driverText.empty());
    EXPECT_EQ(caps.maxTextureSize, 4096);
}
