#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalDrawable.h"

// Drawables shown in a real window: the suite starts its own X server with its framebuffer in a file,
// so what the swapchain put on screen is read back from there.
namespace
{
constexpr int kFirstDisplay = 90;
constexpr int kLastDisplay = 160;
constexpr int kScreenWidth = 160, kScreenHeight = 120;
constexpr int kWindowSize = 32;

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

uint32_t BigEndianAt(const std::vector<uint8_t>& bytes, size_t field)
{
    const uint8_t* p = bytes.data() + field * 4;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

class OwnXServer
{
public:
    OwnXServer()
    {
        char directory[] = "/tmp/tavix-xvfb-XXXXXX";
        if (mkdtemp(directory) == nullptr)
            return;
        m_FramebufferDir = directory;
        for (int display = kFirstDisplay; display <= kLastDisplay && m_Pid <= 0; ++display)
        {
            const std::string number = std::to_string(display);
            if (Exists("/tmp/.X" + number + "-lock") || Exists("/tmp/.X11-unix/X" + number))
                continue;
            const pid_t pid = fork();
            if (pid == 0)
            {
                const std::string screen = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
                const std::string display = ":" + number;
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-fbdir", directory, "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 100 && pid > 0; ++wait)
            {
                if (Exists("/tmp/.X11-unix/X" + number) && Exists(FramebufferPath()))
                {
                    m_Pid = pid;
                    m_Display = ":" + number;
                    break;
                }
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break; // that number was taken after all, or there is no server to start
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (m_Pid <= 0 && pid > 0)
            {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    ~OwnXServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        std::remove(FramebufferPath().c_str());
        if (!m_FramebufferDir.empty())
            rmdir(m_FramebufferDir.c_str());
    }
    bool Running() const { return m_Pid > 0; }
    const std::string& Display() const { return m_Display; }
    std::string FramebufferPath() const { return m_FramebufferDir + "/Xvfb_screen0"; }

    // The screen's pixel at (x, y) as (red, green, blue), from the server's own framebuffer file.
    std::array<uint8_t, 3> ScreenPixel(int x, int y) const
    {
        std::ifstream file(FramebufferPath(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.size() < 100)
            return {};
        const uint32_t headerSize = BigEndianAt(bytes, 0);
        const uint32_t bitsPerPixel = BigEndianAt(bytes, 11);
        const uint32_t bytesPerLine = BigEndianAt(bytes, 12);
        const uint32_t colors = BigEndianAt(bytes, 19);
        const size_t offset = headerSize + colors * 12 + size_t(y) * bytesPerLine + size_t(x) * (bitsPerPixel / 8);
        if (bitsPerPixel != 32 || offset + 4 > bytes.size())
            return {};
        // A little-endian server stores each pixel as blue, green, red, unused.
        return {bytes[offset + 2], bytes[offset + 1], bytes[offset]};
    }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
    std::string m_FramebufferDir;
};

class MetalWindowTest : public testing::Test
{
protected:
    // One server for the suite, started only when its tests run.
    static void SetUpTestSuite() { server = new OwnXServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(server->Running()) << "Xvfb could not be started: is the xvfb package installed?";
        setenv("DISPLAY", server->Display().c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        device = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
        ASSERT_TRUE(device);
        queue = MTLRef<MTLCommandQueue>::adopt(device->newCommandQueue());
    }
    void TearDown() override
    {
        queue.reset();
        device.reset();
        for (SDL_Window* window : windows)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        unsetenv("DISPLAY");
    }
    SDL_Window* Window(Uint32 flags)
    {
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
        buffer->waitUntilCompleted();
    }
    bool ScreenShows(std::array<uint8_t, 3> expected)
    {
        for (int attempt = 0; attempt < 40; ++attempt)
        {
            if (server->ScreenPixel(kWindowSize / 2, kWindowSize / 2) == expected)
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

TEST_F(MetalWindowTest, AWindowWithoutTheVulkanFlagIsRefusedAndTheLayerStaysOffScreen)
{
    MTLRef<MTLDrawableLayer> layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*device, MTLPixelFormatBGRA8Unorm, 16, 16));
    std::string error;
    EXPECT_FALSE(layer->attachWindow(Window(0), error));
    EXPECT_EQ(error, "the window was not made for Vulkan");
    EXPECT_FALSE(layer->attachWindow(nullptr, error));
    PresentCleared(*layer, 0.0, 1.0, 0.0);
    EXPECT_EQ(layer->presentedCount(), 1u);
    EXPECT_EQ(layer->windowPresentedCount(), 0u);
}
} // namespace
