#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Classes/DisplayManager.h"
#include "Classes/MetalHelper.h"
#include "Classes/TavixView.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTextureBridge.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Common/ConsoleCapture.h"

// The Metal display surface over the Metal device on lavapipe: its textures by request, the engine
// surfaces over them each frame, rebuilds, and the texture cache's Metal half.
namespace
{
constexpr uint32_t kScreenWidth = 64;
constexpr uint32_t kScreenHeight = 48;

class MetalDisplaySurfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateTextureIdMap();
        SetSelectedRenderingAPI(kRenderingAPIMetal);
        InstallMetalShellHooks();
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        ASSERT_NE(device, nullptr) << "no Vulkan device: is mesa-vulkan-drivers installed?";
        SetGfxDevice(device);
        InitRenderingMTL();
        surface = NewDisplaySurfaceMTL();
        ASSERT_NE(surface, nullptr);
    }
    void TearDown() override
    {
        if (device != nullptr)
            device->GetMetalDevice()->pauseCompletions(false);
        DeleteDisplaySurfaceMTL(surface);
        SetGfxDevice(nullptr);
        if (device != nullptr)
            TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        ShellDestroyMetal();
        SetSelectedRenderingAPI(kRenderingAPINone);
        DestroyTextureIdMap();
    }

    void Rebuild(int width, int height, int samples, int srgb, uint32_t screenWidth = kScreenWidth, uint32_t screenHeight = kScreenHeight)
    {
        RecreateSurfaceMTL(surface, screenWidth, screenHeight, RenderingSurfaceParams{samples, width, height, srgb, 0, 0});
    }
    RenderColorSurfaceMetal& Real(RenderSurfaceHandle handle) const
    {
        return *static_cast<RenderColorSurfaceMetal*>(GetInstalledGfxDevice().GetRealRenderSurface(handle));
    }
    RenderDepthSurfaceMetal& RealDepth(RenderSurfaceHandle handle) const
    {
        return *static_cast<RenderDepthSurfaceMetal*>(GetInstalledGfxDevice().GetRealRenderSurface(handle));
    }

    GfxDeviceMetal* device = nullptr;
    TavixDisplaySurfaceMTL* surface = nullptr;
};

TEST_F(MetalDisplaySurfaceTest, TexturesAndWhatTheEngineRendersIntoFollowTheRequest)
{
    // lavapipe makes 1 and 4 samples only: 2 falls back to 4.
    ASSERT_FALSE(device->GetMetalDevice()->supportsTextureSampleCount(2));
    struct Case
    {
        const char* name;
        int width, height, samples, srgb;
        bool offScreen;    // targetColorRT, drawn onto the drawable by the final copy
        uint64_t aaSamples; // targetAAColorRT's samples, 0 without
        MTLPixelFormat format;
    };
    const Case cases[] = {
        {"screen size", 0, 0, 0, 0, false, 0, MTLPixelFormatBGRA8Unorm},
        {"screen size, 4 samples", 0, 0, 4, 0, false, 4, MTLPixelFormatBGRA8Unorm},
        {"lower size", 32, 24, 0, 0, true, 0, MTLPixelFormatBGRA8Unorm},
        {"lower size, 4 samples", 32, 24, 4, 0, true, 4, MTLPixelFormatBGRA8Unorm},
        {"sRGB", 0, 0, 0, 1, false, 0, MTLPixelFormatBGRA8Unorm_sRGB},
        {"lower size sRGB, 2 samples denied", 32, 24, 2, 1, true, 4, MTLPixelFormatBGRA8Unorm_sRGB},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rebuild(c.width, c.height, c.samples, c.srgb);
        const uint64_t width = c.width > 0 ? static_cast<uint64_t>(c.width) : kScreenWidth;
        const uint64_t height = c.height > 0 ? static_cast<uint64_t>(c.height) : kScreenHeight;
        EXPECT_EQ(surface->colorFormat, static_cast<uint32_t>(c.format));
        ASSERT_EQ(static_cast<bool>(surface->targetColorRT), c.offScreen);
        if (c.offScreen)
        {
            EXPECT_EQ(surface->targetColorRT->label(), "targetColorRT");
            EXPECT_EQ(surface->targetColorRT->width(), width);
            EXPECT_EQ(surface->targetColorRT->pixelFormat(), c.format);
        }
        ASSERT_EQ(static_cast<bool>(surface->targetAAColorRT), c.aaSamples != 0);
        if (c.aaSamples != 0)
        {
            EXPECT_EQ(surface->targetAAColorRT->textureType(), MTLTextureType2DMultisample);
            EXPECT_EQ(surface->targetAAColorRT->sampleCount(), c.aaSamples);
            EXPECT_EQ(surface->targetAAColorRT->pixelFormat(), c.format);
            EXPECT_EQ(surface->targetAAColorRT->height(), height);
        }
        ASSERT_TRUE(surface->depthTexture);
        EXPECT_EQ(surface->depthTexture->pixelFormat(), MTLPixelFormatDepth32Float_Stencil8); // whatever srgb says
        EXPECT_EQ(surface->depthTexture->sampleCount(), c.aaSamples != 0 ? c.aaSamples : 1);
        EXPECT_EQ(surface->depthTexture->width(), width);

        StartFrameRenderingMTL(surface);
        ASSERT_TRUE(surface->drawable);
        MTLTexture* drawn = surface->systemColorTexture.get();
        EXPECT_EQ(drawn->pixelFormat(), c.format);
        EXPECT_EQ(drawn->width(), kScreenWidth);
        EXPECT_EQ(Real(surface->systemColorBuffer).texture, drawn);
        // What the engine renders into, and where it resolves.
        MTLTexture* const renderTexture = c.aaSamples != 0 ? surface->targetAAColorRT.get() : c.offScreen ? surface->targetColorRT.get() : drawn;
        MTLTexture* const resolveTexture = c.aaSamples == 0 ? nullptr : c.offScreen ? surface->targetColorRT.get() : drawn;
        EXPECT_EQ(Real(surface->renderColorBuffer).texture, renderTexture);
        EXPECT_EQ(Real(surface->renderColorBuffer).resolveTexture, resolveTexture);
        EXPECT_EQ(Real(surface->renderColorBuffer).samples, static_cast<int>(c.aaSamples != 0 ? c.aaSamples : 1));
        EXPECT_EQ(RealDepth(surface->renderDepthBuffer).texture, surface->depthTexture.get());
        EXPECT_EQ(RealDepth(surface->renderDepthBuffer).stencilTexture, surface->stencilTexture.get());
        EndFrameRenderingMTL(surface);
        EXPECT_FALSE(surface->drawable);
        EXPECT_FALSE(surface->systemColorTexture);
    }
}

TEST_F(MetalDisplaySurfaceTest, WithoutAnAnswerFromTheDeviceOnlyOneAndFourSamplesAreMade)
{
    for (int count : {0, 1, 2, 3, 4, 8})
        EXPECT_EQ(MetalSupportsSampleCount(nullptr, count), count == 1 || count == 4) << count;
    EXPECT_TRUE(MetalSupportsSampleCount(device->GetMetalDevice(), 4));
}

TEST_F(MetalDisplaySurfaceTest, ADisplayRebuiltAtAnotherSizeKeepsItsEngineSurfaces)
{
    Rebuild(0, 0, 0, 0);
    const RenderSurfaceHandle color = surface->renderColorBuffer;
    const RenderSurfaceHandle depth = surface->renderDepthBuffer;
    MTLRef<MTLTexture> oldDepth = surface->depthTexture;
    Rebuild(0, 0, 0, 0, 80, 60);
    EXPECT_EQ(surface->renderColorBuffer, color);
    EXPECT_EQ(surface->renderDepthBuffer, depth);
    EXPECT_NE(surface->depthTexture.get(), oldDepth.get());
    EXPECT_EQ(surface->depthTexture->width(), 80u);
    EXPECT_EQ(RealDepth(depth).texture, surface->depthTexture.get());
    EXPECT_EQ(RealDepth(depth).width, 80);
    StartFrameRenderingMTL(surface);
    EXPECT_EQ(surface->systemColorTexture->width(), 80u);
    EXPECT_EQ(surface->systemColorTexture->height(), 60u);
    EXPECT_EQ(Real(color).width, 80);
    EndFrameRenderingMTL(surface);

    // The same request again rebuilds nothing.
    MTLRef<MTLTexture> kept = surface->depthTexture;
    Rebuild(0, 0, 0, 0, 80, 60);
    EXPECT_EQ(surface->depthTexture.get(), kept.get());
}

TEST_F(MetalDisplaySurfaceTest, ARebuildWaitsForTheFrameInFlightBeforeItLetsTheTexturesGo)
{
    Rebuild(32, 24, 0, 0);
    device->BeginFrame();
    StartFrameRenderingMTL(surface);
    GfxRenderTargetSetup setup{};
    setup.color[0] = surface->renderColorBuffer;
    setup.depth = surface->renderDepthBuffer;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->EndFrame();
    device->GetMetalDevice()->pauseCompletions(true);
    const int32_t inFlight = MetalFrameNumber.load();
    device->PresentFrameImpl(); // committed; the GPU is held before completing it
    EndFrameRenderingMTL(surface);

    std::atomic<bool> rebuilt{false};
    std::atomic<int32_t> completedAtRebuild{-1};
    std::thread rebuild([&] {
        Rebuild(16, 12, 0, 0);
        completedAtRebuild = MetalCompletedFrameNumber.load();
        rebuilt = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(rebuilt.load());
    device->GetMetalDevice()->pauseCompletions(false);
    rebuild.join();
    EXPECT_TRUE(rebuilt.load());
    EXPECT_GE(completedAtRebuild.load(), inFlight);
    EXPECT_EQ(surface->targetColorRT->width(), 16u);
}

TEST_F(MetalDisplaySurfaceTest, TheMetalTextureCacheMakesBGRATexturesFromPictures)
{
    VideoTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    VideoPixelBuffer* picture = CreatePixelBufferForCVTextureCache(2, 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->metalCompatible);
    for (size_t i = 0; i < picture->bgra.size(); ++i)
        picture->bgra[i] = static_cast<uint8_t>(i * 10);
    VideoCacheTexture* texture = CreateTextureFromCVTextureCache(cache, picture, 2, 2);
    ASSERT_NE(texture, nullptr);
    auto* native = static_cast<MTLTexture*>(GetMetalTextureFromCVTextureCache(texture));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), reinterpret_cast<uintptr_t>(native));
    EXPECT_EQ(native->pixelFormat(), MTLPixelFormatBGRA8Unorm);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(native->getBytes(pixel, 4, MTLRegionMake2D(1, 1, 1, 1), 0, 0));
    EXPECT_EQ(pixel[0], 120);
    EXPECT_EQ(pixel[3], 150);

    // A picture of another size is refused, with the message once per attempt.
    ConsoleCapture console;
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, picture, 4, 4), nullptr);
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, picture, 4, 4), nullptr);
    EXPECT_EQ(console.Count("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6662\n"), 2u);

    // A readable target reads back what the GPU wrote.
    VideoPixelBuffer* readable = nullptr;
    VideoCacheTexture* target = CreateReadableRTFromCVTextureCache(cache, 2, 2, &readable);
    ASSERT_NE(target, nullptr);
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(target->metalTexture->replaceRegion(MTLRegionMake2D(0, 0, 2, 2), 0, 0, white, 8));
    ASSERT_TRUE(ReadBackCVTexture(target));
    EXPECT_EQ(readable->bgra[5], 255);

    ReleaseCVTexture(target);
    ReleasePixelBuffer(readable);
    ReleaseCVTexture(texture);
    ReleasePixelBuffer(picture);
    ReleaseCVTextureCache(cache);
}

TEST_F(MetalDisplaySurfaceTest, ATextureCacheTargetIsTheCachesReadableTexture)
{
    RecreateSurfaceMTL(surface, kScreenWidth, kScreenHeight, RenderingSurfaceParams{0, 0, 0, 0, 0, 1});
    ASSERT_NE(surface->textureCache, nullptr);
    ASSERT_NE(surface->textureCacheTexture, nullptr);
    ASSERT_NE(surface->pixelBuffer, nullptr);
    EXPECT_EQ(surface->targetColorRT.get(), static_cast<VideoCacheTexture*>(surface->textureCacheTexture)->metalTexture);
    EXPECT_EQ(surface->targetColorRT->label(), "targetColorRT");
    // Back to a plain surface: the cache's objects go.
    RecreateSurfaceMTL(surface, kScreenWidth, kScreenHeight, RenderingSurfaceParams{0, 0, 0, 0, 0, 0});
    EXPECT_EQ(surface->textureCache, nullptr);
    EXPECT_EQ(surface->textureCacheTexture, nullptr);
    EXPECT_FALSE(surface->targetColorRT);
}

// The main display as the controller builds it under Metal: the device's frames go through the
// display manager's connection and its surface.
class MetalMainDisplayTest : public MetalDisplaySurfaceTest
{
protected:
    void SetUp() override
    {
        MetalDisplaySurfaceTest::SetUp();
        if (device == nullptr)
            return;
        if (threaded)
        {
            // As the player runs the device: behind the client, on the graphics worker.
            client = CreateClientOverGfxDevice(device, true);
            SetGfxDevice(client);
        }
        // As the player: textures (the final copy's blit texture) take their ids from the device.
        InstallGfxDeviceTextureBridge();
        InitScreenManager();
        ShellSetMainScreen(kScreenWidth, kScreenHeight, 1.0);
        DisplayManager::Initialize();
        view = std::make_unique<TavixView>(kScreenWidth, kScreenHeight, 1.0, shell);
        window.screen = ShellGetMainScreen();
        Main().CreateWithWindow(&window, view.get());
        Main().InitRendering();
        shell.graphicsInitialized = true;
        Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
        PlayerMainSurfacesRecreated(Main().GetSurface()->renderColorBuffer, Main().GetSurface()->renderDepthBuffer);
    }
    void TearDown() override
    {
        if (DisplayManager::Exists())
            DisplayManager::Destroy();
        view.reset();
        CleanupScreenManager();
        UninstallGfxDeviceTextureBridge();
        ShellSetMainScreenSize(0, 0);
        ScreenManagerIPhone().RequestResolution(0, 0, -1, -1);
        if (client != nullptr)
        {
            // The worker destroys the device it owns when the client goes.
            DeleteDisplaySurfaceMTL(surface);
            surface = nullptr;
            TAVIX_DELETE(client, MemoryLabel::GfxDevice);
            device = nullptr;
            SetRealGfxDevice(nullptr);
            SetGfxThreadingMode(kGfxThreadingModeDirect);
        }
        MetalDisplaySurfaceTest::TearDown();
    }
    DisplayConnection& Main() { return *DisplayManager::Instance().MainDisplay(); }
    void Frame(const ColorRGBAf& color)
    {
        GfxDevice& engine = GetGfxDevice();
        engine.BeginFrame();
        engine.Clear(kGfxClearAll, color, 1.0f, 0);
        engine.EndFrame();
        engine.PresentFrame(nullptr);
        if (client != nullptr)
            client->Finish();
        device->WaitForFramesInFlight();
    }

    // The back buffer's lower half red, its upper half green: a clear, then one limited by the viewport.
    void HalvedFrame()
    {
        GfxDevice& engine = GetGfxDevice();
        engine.BeginFrame();
        engine.Clear(kGfxClearAll, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        // The surface's own size: a rebuild at the present happens on the device's thread, after the
        // engine's copy of the back buffer was taken.
        const TavixDisplaySurfaceMTL* main = Main().GetSurfaceMTL();
        const int width = int(main->targetWidth), height = int(main->targetHeight);
        engine.SetViewport(RectInt{0, height / 2, width, height / 2});
        engine.Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        engine.SetViewport(RectInt{0, 0, width, height});
        engine.EndFrame();
        engine.PresentFrame(nullptr);
        if (client != nullptr)
            client->Finish();
        device->WaitForFramesInFlight();
    }
    // Rebuilds the main display as a resolution request would, between frames.
    void Rebuild(int samples, int width, int height)
    {
        if (client != nullptr)
            client->Finish();
        Main().RecreateSurface(RenderingSurfaceParams{samples, width, height, 0, 0, 0});
        PlayerMainSurfacesRecreated(Main().GetSurface()->renderColorBuffer, Main().GetSurface()->renderDepthBuffer);
    }

    // The engine's frame in the drawable, then a lower resolution applied after a present.
    void CheckFrameAndNewResolution();
    // Off-screen frames (a rendering size below the screen's, with and without multisampling) scaled
    // into the drawable, rows the right way up; still after a rebuild at another size.
    void CheckOffScreenFramesReachTheDrawable();

    bool threaded = false;
    GfxDeviceClient* client = nullptr;
    TavixViewShellState shell;
    std::unique_ptr<TavixView> view;
    DisplayWindow window;
};

class MetalThreadedMainDisplayTest : public MetalMainDisplayTest
{
protected:
    void SetUp() override
    {
        threaded = true;
        MetalMainDisplayTest::SetUp();
    }
};

TEST_F(MetalMainDisplayTest, TheEnginesFrameReachesTheDrawableAndANewResolutionFollowsThePresent)
{
    CheckFrameAndNewResolution();
}

// The same behind the client: the worker takes the drawable, presents, and rebuilds at the present
// with the client's handles.
TEST_F(MetalThreadedMainDisplayTest, TheEnginesFrameReachesTheDrawableAndANewResolutionFollowsThePresent)
{
    CheckFrameAndNewResolution();
}

TEST_F(MetalMainDisplayTest, OffScreenFramesAreCopiedIntoTheDrawable)
{
    CheckOffScreenFramesReachTheDrawable();
}

TEST_F(MetalThreadedMainDisplayTest, OffScreenFramesAreCopiedIntoTheDrawable)
{
    CheckOffScreenFramesReachTheDrawable();
}

void MetalMainDisplayTest::CheckOffScreenFramesReachTheDrawable()
{
    TavixDisplaySurfaceMTL* main = Main().GetSurfaceMTL();
    ASSERT_NE(main, nullptr);
    struct Case
    {
        int samples, width, height;
    };
    // Halves of the rendering size: every sampled texel lies inside one half, away from the seam.
    for (const Case& c : {Case{0, 32, 24}, Case{4, 32, 24}, Case{0, 16, 12}})
    {
        SCOPED_TRACE(testing::Message() << c.samples << " samples at " << c.width << "x" << c.height);
        Rebuild(c.samples, c.width, c.height);
        ASSERT_TRUE(main->targetColorRT);
        EXPECT_EQ(bool(main->targetAAColorRT), c.samples > 1);
        HalvedFrame();
        MTLRef<MTLTexture> shown = MTLRef<MTLTexture>::adopt(ShellNewLastPresentedMetalTexture());
        ASSERT_TRUE(shown);
        ASSERT_EQ(shown->width(), kScreenWidth);
        ASSERT_EQ(shown->height(), kScreenHeight);
        // Each quarter row of the drawable holds what the same row of the rendered frame holds.
        uint8_t rendered[2][4] = {}, displayed[2][4] = {};
        for (int half = 0; half < 2; ++half)
        {
            const uint64_t renderedRow = (1 + 2 * half) * uint64_t(c.height) / 4;
            const uint64_t displayedRow = (1 + 2 * half) * uint64_t(kScreenHeight) / 4;
            ASSERT_TRUE(main->targetColorRT->getBytes(rendered[half], 4, MTLRegionMake2D(uint64_t(c.width) / 2, renderedRow, 1, 1), 0, 0));
            ASSERT_TRUE(shown->getBytes(displayed[half], 4, MTLRegionMake2D(kScreenWidth / 2, displayedRow, 1, 1), 0, 0));
            EXPECT_EQ(std::vector<uint8_t>(displayed[half], displayed[half] + 4), std::vector<uint8_t>(rendered[half], rendered[half] + 4))
                << "half " << half;
        }
        // Green over red, in BGRA.
        EXPECT_EQ(rendered[0][1] + rendered[1][1], 255);
        EXPECT_EQ(rendered[0][2] + rendered[1][2], 255);
    }
    // A rebuild at another size from a resolution request, applied at the present: the next frame
    // still reaches the drawable.
    Main().RequestRenderingResolution(40, 30);
    HalvedFrame();
    HalvedFrame();
    ASSERT_TRUE(main->targetColorRT);
    EXPECT_EQ(main->targetColorRT->width(), 40u);
    MTLRef<MTLTexture> shown = MTLRef<MTLTexture>::adopt(ShellNewLastPresentedMetalTexture());
    ASSERT_TRUE(shown);
    uint8_t top[4] = {}, bottom[4] = {};
    ASSERT_TRUE(shown->getBytes(top, 4, MTLRegionMake2D(5, 5, 1, 1), 0, 0));
    ASSERT_TRUE(shown->getBytes(bottom, 4, MTLRegionMake2D(5, kScreenHeight - 5, 1, 1), 0, 0));
    EXPECT_NE(top[1], bottom[1]);
    EXPECT_EQ(top[1] + bottom[1], 255);
}

void MetalMainDisplayTest::CheckFrameAndNewResolution()
{
    TavixDisplaySurfaceMTL* main = Main().GetSurfaceMTL();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->renderColorBuffer, nullptr);
    EXPECT_EQ(main->systemWidth, kScreenWidth);

    Frame(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_FALSE(main->drawable); // dropped at the frame's end
    MTLRef<MTLTexture> shown = MTLRef<MTLTexture>::adopt(ShellNewLastPresentedMetalTexture());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->width(), kScreenWidth);
    EXPECT_EQ(shown->height(), kScreenHeight);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(shown->getBytes(pixel, 4, MTLRegionMake2D(5, 5, 1, 1), 0, 0));
    EXPECT_EQ(pixel[1], 255); // green in BGRA
    EXPECT_EQ(pixel[2], 0);

    // A lower rendering resolution is applied after the next present: off screen at that size, and
    // the engine's main pair and screen size follow.
    const RenderSurfaceHandle color = main->renderColorBuffer;
    Main().RequestRenderingResolution(32, 24);
    Frame(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(main->targetWidth, 32u);
    ASSERT_TRUE(main->targetColorRT);
    EXPECT_EQ(main->targetColorRT->height(), 24u);
    EXPECT_EQ(main->renderColorBuffer, color);
    EXPECT_EQ(Real(color).texture, main->targetColorRT.get());
    EXPECT_EQ(ScreenManagerIPhone::GetScreenWidth(), 32);
    // The next frame renders into the off-screen target.
    Frame(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_TRUE(main->targetColorRT->getBytes(pixel, 4, MTLRegionMake2D(3, 3, 1, 1), 0, 0));
    EXPECT_EQ(pixel[0], 255); // blue in BGRA
}
} // namespace
