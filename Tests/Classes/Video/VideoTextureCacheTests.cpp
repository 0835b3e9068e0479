#include <gtest/gtest.h>

#include "Classes/ShellAssert.h"
#include "Classes/VideoTextureCache.h"
#include "Tests/Classes/DisplaySurfaceTestSupport.h"
#include "Tests/Common/ConsoleCapture.h"

// The video texture cache on the GLES device: pictures become textures with their exact pixels, a
// flush keeps the names the next picture wants, wrong sizes are refused, and the display surface's
// cache-backed target is read back by the CPU.

namespace
{
constexpr int kW = 4;
constexpr int kH = 2;

VideoPixelBuffer* Picture(uint8_t b, uint8_t g, uint8_t r)
{
    VideoPixelBuffer* picture = CreatePixelBufferForCVTextureCache(kW, kH);
    for (size_t i = 0; i < picture->bgra.size(); i += 4)
    {
        picture->bgra[i] = b;
        picture->bgra[i + 1] = g;
        picture->bgra[i + 2] = r;
        picture->bgra[i + 3] = 255;
    }
    return picture;
}
} // namespace

using VideoTextureCacheTest = DisplayTest;

TEST_F(VideoTextureCacheTest, PicturesBecomeTexturesWithTheirPixelsAndFlushedNamesAreReused)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    VideoTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);

    VideoPixelBuffer* picture = Picture(10, 20, 200);
    VideoCacheTexture* texture = CreateTextureFromCVTextureCache(cache, picture, kW, kH);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = GetGLTextureFromCVTextureCache(texture);
    ASSERT_NE(name, 0u);
    EXPECT_EQ(GetTextureFromCVTextureCache(texture), static_cast<uintptr_t>(name));
    // The picture is read back through the texture, BGRA as it went in.
    std::fill(picture->bgra.begin(), picture->bgra.end(), 0);
    ASSERT_TRUE(ReadBackCVTexture(texture));
    EXPECT_EQ(picture->bgra[0], 10);
    EXPECT_EQ(picture->bgra[1], 20);
    EXPECT_EQ(picture->bgra[2], 200);
    ReleasePixelBuffer(picture); // the texture keeps its own reference

    // The player's order: release, flush, make the next: the same name is filled again.
    ReleaseCVTexture(texture);
    FlushCVTextureCache(cache);
    VideoPixelBuffer* next = Picture(1, 2, 3);
    VideoCacheTexture* again = CreateTextureFromCVTextureCache(cache, next, kW, kH);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetGLTextureFromCVTextureCache(again), name);
    ASSERT_TRUE(ReadBackCVTexture(again));
    EXPECT_EQ(next->bgra[2], 3);
    ReleasePixelBuffer(next);

    // A name nobody takes over a whole flush interval is deleted.
    ReleaseCVTexture(again);
    EXPECT_EQ(CVTextureCachePooledCount(cache), 1u);
    FlushCVTextureCache(cache);
    FlushCVTextureCache(cache);
    EXPECT_EQ(CVTextureCachePooledCount(cache), 0u);
    ReleaseCVTextureCache(cache);
    EXPECT_TRUE(NoGLError());
}

TEST_F(VideoTextureCacheTest, WrongSizesAndMissingContextsAreRefusedWithTheStatus)
{
    {
        ConsoleCapture console;
        EXPECT_EQ(CreateCVTextureCache(), nullptr); // no device, no main display context yet
        EXPECT_TRUE(console.Contains("Error at CVOpenGLESTextureCacheCreate: -6660")) << console.Text();
    }
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    VideoTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    VideoPixelBuffer* picture = Picture(0, 0, 0);
    ConsoleCapture console;
    // A picture whose size differs from the texture's is never copied past it.
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, picture, kW * 2, kH), nullptr);
    picture->bgra.resize(8); // a buffer shorter than its stated size
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, picture, kW, kH), nullptr);
    EXPECT_EQ(CreateTextureFromCVTextureCache(cache, nullptr, kW, kH), nullptr);
    EXPECT_EQ(console.Count("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6662"), 2u) << console.Text();
    EXPECT_TRUE(console.Contains("Error at CVOpenGLESTextureCacheCreateTextureFromImage: -6661"));
    ReleasePixelBuffer(picture);
    ReleaseCVTextureCache(cache);

    // The Metal getter is a programming error under GLES.
    try
    {
        GetMetalTextureFromCVTextureCache(nullptr);
        ADD_FAILURE() << "no assertion";
    }
    catch (const ShellAssertionFailure& failure)
    {
        EXPECT_NE(std::string(failure.what()).find("TavixSelectedRenderingAPI() == apiMetal"), std::string::npos) << failure.what();
    }
}

TEST_F(VideoTextureCacheTest, TheSurfacesCacheTargetTakesTheEngineFrameAndTheCpuReadsItBack)
{
    ASSERT_TRUE(StartDisplays()) << m_InitLog;
    Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 1});
    PlayerMainSurfacesRecreated(Surface().renderColorBuffer, Surface().renderDepthBuffer);
    TavixDisplaySurfaceGLES& surface = Surface();
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.pixelBuffer, nullptr);
    auto* texture = static_cast<VideoCacheTexture*>(surface.textureCacheTexture);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(surface.targetColorRT, texture->glName);
    EXPECT_EQ(texture->width, kScreenWidth);

    EngineClear(kGreen);
    DisplayManager::Instance().Present();
    EXPECT_TRUE(Near(Screen(5, 5), kGreenPixel));
    ASSERT_TRUE(ReadBackCVTexture(texture));
    const auto* pixels = static_cast<VideoPixelBuffer*>(surface.pixelBuffer);
    EXPECT_EQ(pixels->bgra[1], 255); // green
    EXPECT_EQ(pixels->bgra[2], 0);

    // Rebuilt without the cache: a plain target, the cache's objects gone.
    Main().RecreateSurface(RenderingSurfaceParams{0, 32, 48, 0, 0, 0});
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_EQ(surface.textureCacheTexture, nullptr);
    EXPECT_NE(surface.targetColorRT, 0u);
    EXPECT_TRUE(NoGLError());
}
