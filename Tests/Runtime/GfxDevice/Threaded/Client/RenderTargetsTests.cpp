#include <gtest/gtest.h>

#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's render surfaces and bound targets.

TEST_F(ClientOverRecording, SurfacesTranslateAndFallBackToTheBackBuffer)
{
    Start(true);
    RenderSurfaceHandle color = m_Client->AllocRenderSurface(true);
    EXPECT_EQ(color->width, 0);
    GfxRenderTargetSetup setup{};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    m_Client->SetRenderTargets(setup);
    Sync();
    ASSERT_NE(RealSurfaceOf(color), nullptr);
    RealSurfaceOf(color)->width = 32;
    EXPECT_EQ(m_Client->GetCurrentTargetWidth(), 32) << "a record of width 0 answers its real surface's";
    // The worker bound the real surface, and the back buffer's depth for the missing depth entry.
    EXPECT_EQ(m_BackEnd->activeTargets.color[0], RealSurfaceOf(color));
    EXPECT_EQ(m_BackEnd->activeTargets.depth, m_BackEnd->GetBackBufferDepthSurface());
    m_Client->DeallocRenderSurface(color);
    Sync();
}
