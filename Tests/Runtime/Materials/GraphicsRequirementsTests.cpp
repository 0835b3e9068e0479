/*
 * Checks the text that GetGraphicsRequirementsError returns for a renderer, a colour space and the
 * versions in a capability record. One table drives the test: each row fills a new GraphicsCaps
 * and compares the whole message, so a change of wording fails too.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/GraphicsRequirements.h"

TEST(GraphicsRequirements, CheckMessages)
{
    struct Case
    {
        int renderer;
        // Read for the OpenGL ES renderers, where it selects the version that is required; the
        // Metal, null and desktop OpenGL rows leave it at 0.
        int contextLevel;
        int major, minor;
        bool srgb;
        int colorSpace;
        const char* expected;
    };
    // Rows on either side of a limit belong together. Desktop OpenGL 3.1 is turned down because
    // 3.2 is needed, and ES 3.0 is too old at context level 3, which needs 3.1. ES 2.0 turns down
    // 1.9 although its minor number is higher. The texts call the found version "OpenGL" even
    // where an ES version is required.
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
        GraphicsCaps caps;
        // The name is quoted inside the messages, so it has to match the table.
        caps.rendererName = "Test GPU";
        caps.hasSRGBReadWrite = c.srgb;
        caps.glesContextLevel = c.contextLevel;
        caps.glMajorVersion = c.major;
        caps.glMinorVersion = c.minor;
        EXPECT_EQ(GetGraphicsRequirementsError(caps, c.renderer, c.colorSpace), c.expected)
            << c.renderer << " level " << c.contextLevel << " " << c.major << "." << c.minor;
    }
}
