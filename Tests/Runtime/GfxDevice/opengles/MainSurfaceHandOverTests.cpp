/*
 * Checks that PlayerMainSurfacesRecreated takes the screen size from the colour surface and makes
 * the pair the current render target, and that it leaves the size alone when the colour surface is
 * null.
 */
#include <gtest/gtest.h>

#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

// The shell hands the main display's surface pair to the engine after it (re)built them.
TEST_F(GfxDeviceGLESTest, HandedOverMainSurfacesBecomeTheBackBufferTheScreenSizeAndTheTarget)
{
    // Set before Start, because the device sizes its back buffer from these defaults.
    GLContextDesc surface;
    surface.width = 96;
    surface.height = 48;
    SetGLContextDefaults(surface);
    ASSERT_NE(Start(), nullptr) << m_InitLog;
    RenderSurfaceHandle color = Device().GetBackBufferColorSurface();
    RenderSurfaceHandle depth = Device().GetBackBufferDepthSurface();
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->width, 96);

    ScreenManagerIPhone screen;
    // A size unlike the surface's, so a 1 read after the first call proves that nothing was handed
    // over.
    ScreenManagerIPhone::SetScreenSize(1, 1);
    PlayerMainSurfacesRecreated(nullptr, depth); // no colour surface: nothing to hand over
    EXPECT_EQ(screen.GetWidth(), 1);

    PlayerMainSurfacesRecreated(color, depth);
    EXPECT_EQ(screen.GetWidth(), 96);
    EXPECT_EQ(screen.GetHeight(), 48);
    EXPECT_EQ(Device().GetBackBufferColorSurface(), color);
    EXPECT_EQ(Device().GetBackBufferDepthSurface(), depth);
    const GfxRenderTargetSetup& bound = Framebuffers().GetRequestedSetup();
    EXPECT_EQ(bound.color[0], color);
    EXPECT_EQ(bound.depth, depth);
    EXPECT_EQ(bound.colorCount, 1);
    EXPECT_EQ(Device().GetActiveRenderTargetCount(), 1);
    // The size is static state and would otherwise carry over into later tests.
    ScreenManagerIPhone::SetScreenSize(0, 0);
}
