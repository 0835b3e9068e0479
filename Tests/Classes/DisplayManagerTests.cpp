#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/ShellAssert.h"
#include "Tests/Classes/DisplaySurfaceTestSupport.h"

namespace
{
// Records what it hears; with a sample count set it also writes it into every rebuild's parameters.
class SampleDelegate : public RenderPluginDelegate
{
public:
    explicit SampleDelegate(int samples)
        : RenderPluginDelegate(kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved),
          m_Samples(samples)
    {
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        ++before;
        params->msaaSampleCount = m_Samples;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { ++after; }
    void OnFrameResolved() override { ++resolved; }
    int before = 0, after = 0, resolved = 0;

private:
    int m_Samples;
};
} // namespace

TEST_F(DisplayTest, TheManagerKeepsOneConnectionPerScreenAndRefusesWrongCreationPaths)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 1);
    EXPECT_THROW(DisplayManager::Initialize(), ShellAssertionFailure);
    EXPECT_THROW(Main().CreateView(true), ShellAssertionFailure);
    EXPECT_EQ(DisplayManager::Instance()[nullptr], nullptr);

    // A request on a display whose surface is not built yet stays pending.
    Main().RequestRenderingResolution(10, 10);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Main().IsRecreatePending());
}

TEST_F(DisplayTest, AVirtualScreenIsActivatedOnItsFirstQueryDrawnIntoAndTornDownWhenItGoes)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Rebuild(0, -1, -1);
    ShellScreen* screen = ShellAttachScreen(40, 30, 2.0);
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 2);
    ASSERT_TRUE(ShellIsDisplayAvailable(screen));
    DisplayConnection* display = DisplayManager::Instance()[screen];
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetSurface(), nullptr);
    // The connection shows the screen's preferred mode, scaled to fit its overscan.
    EXPECT_EQ(screen->currentMode.width, 80.0);
    EXPECT_EQ(screen->currentMode.height, 60.0);
    EXPECT_EQ(screen->overscanCompensation, 2);

    int width = 0, height = 0;
    ShellGetDisplayRenderingSize(screen, width, height);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 60);
    ASSERT_NE(display->GetView(), nullptr);
    EXPECT_TRUE(display->GetWindow()->visible);
    const TavixDisplaySurfaceGLES* surface = display->GetSurfaceGLES();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->systemFramebuffer, 0u);

    // The engine draws into the screen's pair; the main screen keeps its own image.
    EngineClear(kRed);
    PlayerUpdateMainSurface(surface->renderColorBuffer, surface->renderDepthBuffer);
    EngineClear(kGreen);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(ReadFramebuffer(surface->systemFramebuffer, 79, 59), kGreenPixel));
    EXPECT_TRUE(Near(Screen(3, 3), kRedPixel));

    // Its own resolution request.
    display->RequestRenderingResolution(20, 15);
    DisplayManager::Instance().Present();
    ShellGetDisplayRenderingSize(screen, width, height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 15);

    const uint32_t framebuffer = surface->systemFramebuffer;
    ShellDetachScreen(screen);
    EXPECT_EQ(DisplayManager::Instance().DisplayCount(), 1);
    EXPECT_EQ(ShellScreenCount(), 1);
    EXPECT_FALSE(IsFramebuffer(framebuffer));
    // The engine draws into the main screen again.
    PlayerUpdateMainSurface(Surface().renderColorBuffer, Surface().renderDepthBuffer);
    EngineClear(kBlue);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(3, 3), kBluePixel));
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, TheViewRebuildsForNewBoundsAndWantedSettingsAndTheDelegatesHaveTheLastWord)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    m_View->RecreateGLESSurface();
    EXPECT_EQ(Surface().targetWidth, 64u);
    EXPECT_EQ(Surface().msaaSampleCount, 0);

    // Unchanged bounds: no rebuild, the engine still hears the size and the orientation the root
    // controller gave the view.
    ScreenManagerIPhone::OrientationChanged(1, 1, 1);
    m_View->WillRotateToOrientation(kPortrait, kScreenOrientationUnknown);
    m_View->LayoutSubviews();
    EXPECT_FALSE(m_View->NeedsRecreate());
    EXPECT_EQ(ScreenManagerIPhone::GetSurfaceWidth(), 64);
    EXPECT_EQ(m_View->ContentOrientation(), 1);

    // Two delegates in an array: the first raises the samples to 4, the second lowers them to 2.
    SampleDelegate raise(4), lower(2);
    RenderPluginArrayDelegate array;
    array.SetDelegateArray({&raise, &lower});
    SetRenderDelegate(&array);
    array.MainDisplayInited(Main().GetSurface());
    EXPECT_EQ(array.mainDisplaySurface, Main().GetSurface());
    m_View->RecreateGLESSurface();
    EXPECT_EQ(Surface().msaaSampleCount, 2);
    EXPECT_GE(RenderbufferParameter(Surface().msaaColorRenderbuffer, GL_RENDERBUFFER_SAMPLES), 2);
    EXPECT_EQ(raise.before, 1);
    EXPECT_EQ(lower.after, 1);
    // The wanted samples (the quality default, 0) differ from the delegates' 2: the next check
    // rebuilds, asking the delegates again.
    m_View->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(lower.before, 2);
    EngineClear(kGreen);
    DisplayConnection::SetFrameResolvedHandler(
        [](void*) {
            if (RenderPluginDelegate* delegate = GetRenderDelegate(); delegate != nullptr && delegate->Answers(kOnFrameResolved))
                delegate->OnFrameResolved();
        },
        nullptr);
    DisplayManager::Instance().Present();
    DisplayConnection::SetFrameResolvedHandler(nullptr, nullptr);
    EXPECT_EQ(raise.resolved, 1);
    EXPECT_TRUE(Near(Screen(10, 10), kGreenPixel));
    SetRenderDelegate(nullptr);

    // New bounds (a window resize): the next check rebuilds at the new size.
    m_View->SetBounds(48, 80);
    EXPECT_TRUE(m_View->NeedsRecreate());
    m_View->RecreateGLESSurfaceIfNeeded();
    EXPECT_FALSE(m_View->NeedsRecreate());
    EXPECT_EQ(Surface().systemWidth, 48u);
    EXPECT_EQ(Surface().targetHeight, 80u);
    EXPECT_EQ(Device().GetBackBufferColorSurface()->width, 48);

    // A script's resolution request: the view's next check builds it.
    ScreenManagerIPhone().RequestResolution(24, 40, 1, -1);
    m_View->RecreateGLESSurfaceIfNeeded();
    EXPECT_EQ(Surface().targetWidth, 24u);
    EXPECT_NE(Surface().targetColorRT, 0u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DisplayTest, BeforeGraphicsStartsARebuildOnlyClearsTheFlag)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    m_Shell.graphicsInitialized = false;
    m_View->SetBounds(32, 32);
    EXPECT_TRUE(m_View->NeedsRecreate());
    m_View->RecreateGLESSurface();
    EXPECT_FALSE(m_View->NeedsRecreate());
    EXPECT_EQ(Main().GetSurfaceGLES()->systemFramebuffer, 0u);
}
