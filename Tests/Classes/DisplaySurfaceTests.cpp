#include <gtest/gtest.h>

#include "Classes/UI/SnapshotView.h"
#include "Platform/Shell/ShellDeviceProfile.h"
#include "Tests/Classes/DisplaySurfaceTestSupport.h"

// The GLES display surface in its three configurations, pixel-checked on the driver.

TEST_F(DisplayTest, AtTheScreensSizeOneFramebufferCarriesColourAndDepthAndNothingIsCopied)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, -1, -1);
    const TavixDisplaySurfaceGLES& surface = Surface();
    EXPECT_EQ(surface.systemWidth, 64u);
    EXPECT_EQ(surface.targetHeight, 96u);
    EXPECT_EQ(surface.targetFramebuffer, 0u);
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_EQ(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.depthFormat, 0x88F0u); // packed depth-stencil under ES 3
    EXPECT_EQ(AttachmentName(surface.systemFramebuffer, GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface.depthRenderbuffer));
    EXPECT_EQ(AttachmentName(surface.systemFramebuffer, GL_STENCIL_ATTACHMENT), static_cast<GLint>(surface.depthRenderbuffer));

    EngineClear(kRed);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(ReadFramebuffer(surface.systemFramebuffer, 10, 10), kRedPixel));
    EXPECT_TRUE(Near(Screen(63, 95), kRedPixel));

    // The same request and layer size rebuild nothing.
    const uint32_t system = surface.systemFramebuffer, color = surface.systemColorRenderbuffer, depth = surface.depthRenderbuffer;
    Rebuild(0, -1, -1);
    EXPECT_EQ(surface.systemFramebuffer, system);
    EXPECT_EQ(surface.systemColorRenderbuffer, color);
    EXPECT_EQ(surface.depthRenderbuffer, depth);

    // Depth disabled: no depth renderbuffer, and an engine depth surface without a GL buffer.
    Rebuild(0, -1, -1, 1);
    EXPECT_EQ(surface.depthRenderbuffer, 0u);
    ASSERT_NE(surface.renderDepthBuffer, nullptr);
    EXPECT_EQ(surface.renderDepthBuffer->flags, kSurfaceNoNativeStorage);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, ALowerRenderingSizeIsDrawnOffScreenAndScaledToTheScreen)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, 32, 48);
    const TavixDisplaySurfaceGLES& surface = Surface();
    ASSERT_NE(surface.targetColorRT, 0u);
    ASSERT_NE(surface.targetFramebuffer, 0u);
    EXPECT_NE(surface.systemColorBuffer, nullptr);
    EXPECT_NE(surface.systemDepthBuffer, nullptr);
    EXPECT_EQ(surface.resolvedColorBuffer, nullptr);
    EXPECT_EQ(RenderbufferParameter(surface.depthRenderbuffer, GL_RENDERBUFFER_WIDTH), 32);
    EXPECT_EQ(AttachmentName(surface.targetFramebuffer, GL_DEPTH_ATTACHMENT), static_cast<GLint>(surface.depthRenderbuffer));
    EXPECT_EQ(Device().GetBackBufferColorSurface()->width, 32);
    EXPECT_EQ(ScreenManagerIPhone::GetScreenWidth(), 32);

    // At 32 x 48: cleared green, a drawn blue quad over the right half, a red rectangle cleared over
    // the upper left quarter. The screen shows them at 64 x 96, the right way up.
    EngineClear(kGreen);
    EngineTriangles({{0, -1}, {0, 1}, {1, 1}, {0, -1}, {1, 1}, {1, -1}}, kBlue);
    EngineRectangle(RectInt{0, 24, 16, 24}, kRed);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(8, 24), kGreenPixel));
    EXPECT_TRUE(Near(Screen(8, 72), kRedPixel));
    EXPECT_TRUE(Near(Screen(40, 24), kBluePixel));
    EXPECT_TRUE(Near(Screen(56, 90), kBluePixel));
    EXPECT_TRUE(Near(Screen(24, 30), kGreenPixel));
    EXPECT_TRUE(Near(ReadFramebuffer(surface.systemFramebuffer, 60, 90), kBluePixel));

    // Only the width changes: target, depth and engine surfaces are rebuilt, the screen's are not.
    const uint32_t system = surface.systemFramebuffer, color = surface.systemColorRenderbuffer;
    Rebuild(0, 16, 48);
    EXPECT_EQ(surface.systemFramebuffer, system);
    EXPECT_EQ(surface.systemColorRenderbuffer, color);
    EXPECT_EQ(RenderbufferParameter(surface.depthRenderbuffer, GL_RENDERBUFFER_WIDTH), 16);
    EngineClear(kRed);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(56, 48), kRedPixel));

    // Back at the screen's size the off-screen pieces go.
    Rebuild(0, -1, -1);
    EXPECT_EQ(surface.targetColorRT, 0u);
    EXPECT_EQ(surface.systemColorBuffer, nullptr);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, FourSamplesAreResolvedIntoTheShownImageAndACaptureReadsTheResolvedOne)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    static Pixel s_Captured;
    static int s_Captures;
    s_Captures = 0;
    PlayerScreenshotHooks hooks;
    hooks.pending = [] { return true; };
    hooks.capture = [] {
        ++s_Captures;
        s_Captured = Pixel{};
        // A read of a multisampled framebuffer would fail and leave the pixel empty.
        gGLESApi->glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, s_Captured.data());
    };
    SetPlayerScreenshotHooks(hooks);
    struct Case
    {
        int width, height;
        bool target;
    };
    for (const Case c : {Case{-1, -1, false}, Case{32, 48, true}})
    {
        SCOPED_TRACE(c.width);
        Rebuild(4, c.width, c.height);
        TavixDisplaySurfaceGLES& surface = Surface();
        surface.allowScreenshot = 1;
        ASSERT_NE(surface.msaaFramebuffer, 0u);
        EXPECT_EQ(surface.targetFramebuffer != 0, c.target);
        EXPECT_EQ(surface.resolvedColorBuffer != nullptr, c.target);
        EXPECT_GE(RenderbufferParameter(surface.msaaColorRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
        EXPECT_GE(RenderbufferParameter(surface.depthRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
        EngineClear(c.target ? kBlue : kGreen);
        DisplayManager::Instance().Present();
        const Pixel expected = c.target ? kBluePixel : kGreenPixel;
        EXPECT_TRUE(Near(Screen(40, 70), expected));
        EXPECT_TRUE(Near(s_Captured, expected));
    }
    EXPECT_EQ(s_Captures, 2);
    SetPlayerScreenshotHooks(PlayerScreenshotHooks{});

    // A drawn diagonal edge: resolved samples shade the pixels it cuts; one sample leaves none between.
    const auto EdgePixels = [this] {
        EngineClear(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        EngineTriangles({{-1, -1}, {1, 1}, {1, -1}}, kRed);
        DisplayManager::Instance().Present();
        int shaded = 0;
        for (int y = 0; y < kScreenHeight; ++y)
        {
            const uint8_t red = Screen(y * kScreenWidth / kScreenHeight, y)[0];
            shaded += red > 20 && red < 235 ? 1 : 0;
        }
        return shaded;
    };
    Rebuild(4, -1, -1);
    EXPECT_GT(EdgePixels(), kScreenHeight / 4);
    EXPECT_TRUE(Near(Screen(60, 4), kRedPixel));
    EXPECT_TRUE(Near(Screen(4, 90), Pixel{0, 0, 0, 255}));
    Rebuild(0, -1, -1);
    EXPECT_EQ(EdgePixels(), 0);
    EXPECT_TRUE(Near(Screen(60, 4), kRedPixel));
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, ARequestedResolutionIsAppliedAfterTheNextPresentShowedTheOldFrame)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, -1, -1);
    EngineClear(kRed);
    Main().RequestRenderingResolution(800, 600);
    EXPECT_TRUE(Main().IsRecreatePending());
    EXPECT_EQ(Surface().targetWidth, 64u);

    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(5, 5), kRedPixel)) << "the old frame is shown first";
    EXPECT_FALSE(Main().IsRecreatePending());
    EXPECT_EQ(Surface().targetWidth, 800u);
    EXPECT_EQ(Surface().targetHeight, 600u);
    EXPECT_EQ(Main().GetRequestedWidth(), 800.0);
    EXPECT_EQ(Main().GetRequestedHeight(), 600.0);

    // The engine now draws at 800 x 600; the copy fills the screen.
    EXPECT_EQ(Device().GetBackBufferColorSurface()->width, 800);
    EngineClear(kBlue);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(5, 5), kBluePixel));
    EXPECT_TRUE(Near(Screen(60, 90), kBluePixel));
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, SizesAndSamplesBeyondTheDeviceAreClampedWithAnErrorAndTheSurfaceStaysComplete)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    GLint maxSize = 0, maxSamples = 0;
    Api().glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    Api().glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    LogCapture log;
    Rebuild(64, 1 << 20, 48);
    EXPECT_EQ(Surface().targetWidth, static_cast<uint32_t>(maxSize));
    EXPECT_EQ(Surface().targetHeight, 48u);
    EXPECT_EQ(Surface().msaaSampleCount, maxSamples);
    EXPECT_EQ(log.CountContaining("beyond the device's largest surface", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("anti-aliasing samples are beyond the device's", kLogTypeError), 1u);
    std::string what;
    EXPECT_TRUE(IsSurfaceCompleteGLES(&Surface(), what)) << what;

    // A framebuffer that lost its attachment is reported, not drawn into silently (deleting a texture
    // detaches it from the bound framebuffer).
    PlayerBindFramebufferGLES(0, Surface().targetFramebuffer);
    Api().glDeleteTextures(1, &Surface().targetColorRT);
    EXPECT_FALSE(IsSurfaceCompleteGLES(&Surface(), what));
    EXPECT_NE(what.find("the target framebuffer"), std::string::npos) << what;
}

TEST_F(DisplayTest, WithoutTheMultisampleExtensionOfES2TheSampleCountBecomesZero)
{
    ASSERT_TRUE(StartDisplays(kRenderingAPIOpenGLES2)) << m_InitLog;
    const ShellRenderingFlagsGLES& flags = GetShellRenderingFlagsGLES();
    EXPECT_EQ(flags.supportsMSAA, PlayerHasGLESExtension("GL_APPLE_framebuffer_multisample"));
    EXPECT_EQ(flags.supportsDiscard, PlayerHasGLESExtension("GL_EXT_discard_framebuffer"));
    ASSERT_FALSE(flags.supportsMSAA) << "Mesa's ES 2 has no multisample extension";
    Rebuild(4, -1, -1);
    EXPECT_EQ(Surface().msaaSampleCount, 0);
    EXPECT_EQ(Surface().msaaFramebuffer, 0u);
    EngineClear(kGreen);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(ReadFramebuffer(Surface().systemFramebuffer, 3, 3), kGreenPixel));
    // A changed request alone rebuilds nothing.
    const uint32_t system = Surface().systemFramebuffer;
    Rebuild(2, -1, -1);
    EXPECT_EQ(Surface().systemFramebuffer, system);
}

// Whatever a rebuild changes, the engine's next frame reaches the screen: the main pair's framebuffer
// follows its new storage (multisampling and the off-screen target coming and going in every order).
TEST_F(DisplayTest, AfterEveryRebuildTheEnginesFrameReachesTheScreen)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    struct Step
    {
        int samples, width, height;
    };
    const Step steps[] = {{4, -1, -1}, {0, -1, -1}, {4, 32, 48}, {0, 32, 48}, {4, -1, -1}, {4, 32, 48},
                          {0, -1, -1}, {0, 32, 48}, {4, 32, 48}, {0, -1, -1}, {0, 32, 48}, {0, -1, -1}};
    const ColorRGBAf colors[] = {kRed, kGreen, kBlue};
    const Pixel pixels[] = {kRedPixel, kGreenPixel, kBluePixel};
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        SCOPED_TRACE(i);
        Rebuild(steps[i].samples, steps[i].width, steps[i].height);
        std::string what;
        EXPECT_TRUE(IsSurfaceCompleteGLES(&Surface(), what)) << what;
        EngineClear(colors[i % 3]);
        DisplayManager::Instance().Present();
        EXPECT_TRUE(Near(Screen(5, 5), pixels[i % 3]));
        EXPECT_TRUE(Near(Screen(60, 90), pixels[i % 3]));
        EXPECT_TRUE(NoGLError());
    }
}

// The still kept while the application is inactive is the frame the screen showed last, at the screen's
// pixel size whatever the rendering size; systems before 8 make none.
TEST_F(DisplayTest, ASnapshotHoldsTheShownFrameFromSystemEightOn)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, 32, 48);
    EngineClear(kGreen);
    EngineRectangle(RectInt{0, 24, 16, 24}, kRed);
    DisplayManager::Instance().Present();
    // Drawn after the present: not shown, so not in the snapshot.
    EngineClear(kBlue);

    std::unique_ptr<SnapshotView> snapshot = CreateSnapshotView(*m_View);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetBoundsWidth(), kScreenWidth);
    EXPECT_EQ(snapshot->GetBoundsHeight(), kScreenHeight);
    ASSERT_EQ(snapshot->GetPixelWidth(), kScreenWidth);
    ASSERT_EQ(snapshot->GetPixelHeight(), kScreenHeight);
    const auto At = [&](int x, int y) {
        const uint8_t* p = snapshot->GetPixels().data() + (static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x)) * 4u;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(Near(At(8, 72), kRedPixel));
    EXPECT_TRUE(Near(At(8, 24), kGreenPixel));
    EXPECT_TRUE(Near(At(60, 90), kGreenPixel));
    EXPECT_TRUE(NoGLError());

    ShellDeviceProfile system7;
    system7.systemMajorVersion = 7;
    ShellSetDeviceProfile(&system7);
    EXPECT_EQ(CreateSnapshotView(*m_View), nullptr);
    ShellSetDeviceProfile(nullptr);
}
