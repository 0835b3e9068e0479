/*
 * Presents cleared drawables to SDL windows on a private X server and reads the colours back from
 * that server's screen. The server lives for the whole suite; video subsystem, device and queue
 * are set up per test, and windows are kept in a list to be destroyed at the end of it. Each test
 * makes a drawable layer, tries to attach a window, presents through the command queue, then
 * checks the layer's counters or error text and what the screen shows.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Tests/Common/OwnXServer.h"

// Drawables shown in a real window: the suite starts its own X server with its framebuffer in a file,
// so what the swapchain put on screen is read back from there.
namespace
{
// The screen has to hold the window at its largest, three times 32 = 96 pixels a side.
constexpr int kScreenWidth = 160, kScreenHeight = 120;
constexpr int kWindowSize = 32;
constexpr auto kVideoStartGuard = std::chrono::seconds(10);

class MetalWindowTest : public testing::Test
{
protected:
    // One server for the suite, started only when its tests run.
    static void SetUpTestSuite() { server = new OwnXServer(kScreenWidth, kScreenHeight); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->Running()) << "Xvfb could not be started: is the xvfb package installed?";
        // Display and driver must be chosen before the video subsystem starts, as SDL reads them
        // then.
        setenv("DISPLAY", server->Display().c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // A server just started on a busy machine may refuse its first client for a moment.
        const auto deadline = std::chrono::steady_clock::now() + kVideoStartGuard;
        int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        while (started != 0 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            started = SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        ASSERT_EQ(started, 0) << SDL_GetError();
        device = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
        ASSERT_TRUE(device);
        queue = MTLRef<MTLCommandQueue>::adopt(device->newCommandQueue());
    }
    void TearDown() override
    {
        // The layers are locals of the test bodies and are already gone here. Queue and device are
        // let go next, then the windows, and the video subsystem last, because SDL_DestroyWindow
        // needs it running.
        queue.reset();
        device.reset();
        for (SDL_Window* window : windows)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("DISPLAY");
    }
    SDL_Window* Window(Uint32 flags)
    {
        // At position 0, 0 the window's pixels have the same coordinates on the screen.
        windows.push_back(SDL_CreateWindow("metal", 0, 0, kWindowSize, kWindowSize, flags | SDL_WINDOW_SHOWN));
        return windows.back();
    }
    // Clears the layer's next drawable and presents it.
    void PresentCleared(MTLDrawableLayer& layer, double red, double green, double blue)
    {
        MTLRef<MTLDrawable> drawable = MTLRef<MTLDrawable>::adopt(layer.nextDrawable());
        ASSERT_TRUE(drawable);
        MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
        pass->colorAttachments[0].texture = MTLRef<MTLTexture>(drawable->texture());
        pass->colorAttachments[0].loadAction = MTLLoadActionClear;
        pass->colorAttachments[0].storeAction = MTLStoreActionStore;
        pass->colorAttachments[0].clearColor = {red, green, blue, 1.0};
        MTLRef<MTLCommandBuffer> buffer = MTLRef<MTLCommandBuffer>::adopt(queue->commandBuffer());
        MTLRef<MTLRenderCommandEncoder> encoder = MTLRef<MTLRenderCommandEncoder>::adopt(buffer->renderCommandEncoderWithDescriptor(pass.get()));
        encoder->endEncoding();
        buffer->presentDrawable(drawable.get());
        buffer->commit();
        // The status is not checked here; the callers judge by the layer's counters and the
        // screen.
        buffer->waitUntilCompleted();
    }
    // Polls up to 40 times with 50 ms between, about two seconds, because the server may show an
    // image later than the present returns. The match is exact in all three channels. The default
    // point is the window's centre, (16, 16).
    bool ScreenShows(std::array<uint8_t, 3> expected, int x = kWindowSize / 2, int y = kWindowSize / 2)
    {
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            if (server->ScreenPixel(x, y) == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static OwnXServer* server;
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> queue;
    std::vector<SDL_Window*> windows;
};
OwnXServer* MetalWindowTest::server = nullptr;

TEST_F(MetalWindowTest, PresentedDrawablesAppearInTheWindow)
{
    // The drawable is 16x16 and the window 32x32, so a picture left unscaled at the top-left
    // corner would end at pixel 15 and miss the point that is read.
    MTLRef<MTLDrawableLayer> layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, 16, 16));
    std::string error;
    ASSERT_TRUE(layer->attachWindow(Window(SDL_WINDOW_VULKAN), error)) << error;

    PresentCleared(*layer, 1.0, 0.0, 0.0);
    EXPECT_EQ(layer->windowPresentedCount(), 1u) << layer->windowError();
    EXPECT_TRUE(ScreenShows({255, 0, 0})) << "the window does not show the red drawable";

    // The next frame replaces it, and the off-screen record of the last image is kept as before.
    PresentCleared(*layer, 0.0, 0.0, 1.0);
    EXPECT_EQ(layer->windowPresentedCount(), 2u) << layer->windowError();
    EXPECT_EQ(layer->presentedCount(), 2u);
    EXPECT_TRUE(ScreenShows({0, 0, 255})) << "the window does not show the blue drawable";
}

TEST_F(MetalWindowTest, AWindowThatGrowsIsFilledByTheNextPresents)
{
    MTLRef<MTLDrawableLayer> layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, 16, 16));
    SDL_Window* window = Window(SDL_WINDOW_VULKAN);
    std::string error;
    ASSERT_TRUE(layer->attachWindow(window, error)) << error;
    PresentCleared(*layer, 0.0, 1.0, 0.0);
    ASSERT_TRUE(ScreenShows({0, 255, 0}));

    // The swapchain made for the small window cannot reach the grown part; a rebuilt one can.
    constexpr int kGrown = 3 * kWindowSize;
    SDL_SetWindowSize(window, kGrown, kGrown);
    SDL_PumpEvents();
    // Three presents give the layer room to notice the new size and rebuild; only the outcome
    // after the third counts. Red instead of green keeps the old picture from passing, and the
    // point read, 96 - 4 = 92, lies far outside the first 32 pixels.
    for (int frame = 0; frame < 3; ++frame)
        PresentCleared(*layer, 1.0, 0.0, 0.0);
    EXPECT_EQ(layer->windowError(), "");
    EXPECT_TRUE(ScreenShows({255, 0, 0}, kGrown - 4, kGrown - 4)) << "the grown window's corner is not drawn";
}

TEST_F(MetalWindowTest, AWindowWithoutTheVulkanFlagIsRefusedAndTheLayerStaysOffScreen)
{
    MTLRef<MTLDrawableLayer> layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, 16, 16));
    std::string error;
    // A refused window leaves the layer usable: the present below still counts off screen and not
    // for a window. A null window is refused too.
    EXPECT_FALSE(layer->attachWindow(Window(0), error));
    EXPECT_EQ(error, "the window was not made for Vulkan");
    EXPECT_FALSE(layer->attachWindow(nullptr, error));
    PresentCleared(*layer, 0.0, 1.0, 0.0);
    EXPECT_EQ(layer->presentedCount(), 1u);
    EXPECT_EQ(layer->windowPresentedCount(), 0u);
}
} // namespace
