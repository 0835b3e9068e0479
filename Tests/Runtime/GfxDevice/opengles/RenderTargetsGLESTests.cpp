/*
 * Checks the ways pixels leave a render target: read-back into an image, copies into a texture,
 * multisample resolves and screenshots. Read-backs and copies take their pixels from the current
 * render target, so the order of the fills matters: the surface filled last is the one read. Both
 * fixture helpers that fill or sample a surface change the target and leave it changed. Expected
 * colours are mostly pure channel values, which makes a shifted rectangle or swapped channels show
 * up at once.
 */
#include "Runtime/GfxDevice/ScreenCapture.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

class RenderTargetsGLESTest : public GfxDeviceGLESTest
{
protected:
    void Fill(RenderSurfaceHandle color, const ColorRGBAf& value)
    {
        // The surface stays bound after the clear, and callers rely on that to choose the source
        // of the next copy or read-back.
        Device().SetRenderTargets(Setup(color, nullptr));
        Device().Clear(kGfxClearColor, value, 1.0f, 0);
    }
    // Pixel (x, y) of a texture-backed surface, read by making it the target.
    Pixel PixelOf(RenderSurfaceHandle color, int x, int y)
    {
        // This replaces the current target, so a test has to bind its source again before it
        // copies once more.
        Device().SetRenderTargets(Setup(color, nullptr));
        return ReadOne(x, y);
    }
    RenderSurfaceHandle MakeMultisampled(int width, int height)
    {
        // Returns null where multisampling is unavailable, and the caller must then skip.
        // Otherwise four samples are requested without a texture; the surface may get fewer if the
        // limit is lower.
        if (!GetGraphicsCaps().hasMultiSample || GetGraphicsCaps().maxSamples < 2)
            return nullptr;
        return MakeColorTarget(width, height, false, 0, 4);
    }
};

TEST_F(RenderTargetsGLESTest, ReadbackConvertsIntoTheImageAndStaysInsideIt)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle target = MakeColorTarget(4, 4);
    Fill(target, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    // The expected bytes are read from the target, not written as constants, because 0.5 and 0.25
    // do not map exactly to 8 bits: 0.5 * 255 is 127.5.
    const Pixel orange = ReadOne(0, 0);

    struct Case
    {
        TextureFormat format;
        int bytes;
        // For ARGB32 the order {3, 0, 1, 2} puts alpha in byte 0 and red in byte 1. The -1 of
        // RGB24 is not used, as the loop over k stops at 3 bytes.
        int order[4]; // image byte k holds channel order[k]
    };
    for (const Case& c : {Case{kTexFormatRGBA32, 4, {0, 1, 2, 3}}, Case{kTexFormatARGB32, 4, {3, 0, 1, 2}},
                          Case{kTexFormatRGB24, 3, {0, 1, 2, -1}}})
    {
        // A 6x6 image read into at (1, 1): the 4x4 rectangle lands there, the border stays zero.
        OwnedImage owned(6, 6, c.format);
        // Zeroed first, so any byte written outside the rectangle is noticed.
        owned.Clear(ColorRGBA32(0, 0, 0, 0), kClearColorChannels | kClearAlphaChannel);
        ImageReference image(owned);
        ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, 4, 4, 1, 1)) << c.format;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
            {
                // Offset 1 plus size 4 covers columns and rows 1 to 4; 0 and 5 are the border.
                const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 4;
                const uint8_t* pixel = owned.GetRowPtr(y) + x * c.bytes;
                for (int k = 0; k < c.bytes; ++k)
                    EXPECT_EQ(pixel[k], inside ? orange[c.order[k]] : 0) << c.format << " at " << x << "," << y;
            }
    }

    // A rectangle larger than the image is clipped to it; a format without a read path is refused.
    OwnedImage small(2, 2, kTexFormatRGBA32);
    small.Clear(ColorRGBA32(0, 0, 0, 0), kClearColorChannels | kClearAlphaChannel);
    ImageReference smallImage(small);
    EXPECT_TRUE(Device().ReadbackImage(smallImage, 0, 0, 4, 4, 1, 1));
    // Placed at (1, 1), only one pixel of the 4x4 rectangle fits a 2x2 image. It starts at byte 4
    // of row 1, while pixel (0, 0) stays zero.
    EXPECT_EQ(small.GetRowPtr(1)[4], orange[0]);
    EXPECT_EQ(small.GetRowPtr(0)[0], 0);
    ImageReference bgra(OwnedImage(4, 4, kTexFormatBGRA32));
    EXPECT_FALSE(Device().ReadbackImage(bgra, 0, 0, 4, 4, 0, 0));
    Device().DestroyRenderSurface(target);
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTargetsGLESTest, FramebufferCopiesLandAtTheTextureOrigin)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle source = MakeColorTarget(4, 4);
    RenderSurfaceHandle destination = MakeColorTarget(4, 4);
    Fill(destination, ColorRGBAf(0, 0, 1, 1));
    Fill(source, ColorRGBAf(1, 0, 0, 1));
    // The source was filled last and is therefore what gets copied. The rectangle from (1, 1) to
    // (2, 2) lands on (0, 0) to (1, 1), so a red pixel at (2, 2) would mean that the source offset
    // had been kept.
    Device().CopyFramebufferToTexture(destination, nullptr, 1, 1, 2, 2);
    for (auto [x, y, red] : {std::tuple{0, 0, true}, std::tuple{1, 1, true}, std::tuple{2, 2, false}, std::tuple{3, 0, false}})
        EXPECT_TRUE(Near(PixelOf(destination, x, y), red ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255})) << x << "," << y;

    // Into the back buffer: nothing happens, no texture is bound for it and the target stays.
    Fill(source, ColorRGBAf(1, 1, 1, 1));
    // The binding query answers for the active texture unit, so the unit is fixed before the first
    // of the two queries.
    Api().glActiveTexture(GL_TEXTURE0);
    const GLint boundBefore = Get(GL_TEXTURE_BINDING_2D);
    Device().CopyFramebufferToTexture(Device().GetBackBufferColorSurface(), nullptr, 0, 0, 4, 4);
    Device().CopyFramebufferToTexture(nullptr, nullptr, 0, 0, 4, 4);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), boundBefore);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), source);
    EXPECT_TRUE(Near(ReadOne(0, 0), Pixel{255, 255, 255, 255}));
    Device().DestroyRenderSurface(source);
    Device().DestroyRenderSurface(destination);
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTargetsGLESTest, MultisampledSourcesAreResolvedBeforeTheyAreRead)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle multisampled = MakeMultisampled(4, 4);
    if (multisampled == nullptr)
        GTEST_SKIP() << "no multisampling";
    ASSERT_GT(multisampled->samples, 1);
    RenderSurfaceHandle destination = MakeColorTarget(4, 4);
    Fill(destination, ColorRGBAf(0, 0, 0, 1));
    Fill(multisampled, ColorRGBAf(0, 1, 0, 1));

    // Whole and of the same format: resolved straight into the destination, no temporary surface.
    const TextureID before = Device().CreateTextureID();
    Device().CopyFramebufferToTexture(destination, nullptr, 0, 0, 4, 4);
    // The check counts on ids being handed out in sequence: after 40 the next must be 41, and a
    // temporary surface in between would make it 42.
    EXPECT_EQ(Device().CreateTextureID(), before + 1) << "no texture id was taken for a temporary copy";
    EXPECT_TRUE(Near(PixelOf(destination, 3, 3), Pixel{0, 255, 0, 255}));

    // Part of it: through a resolved temporary copy, which is gone afterwards.
    Fill(destination, ColorRGBAf(0, 0, 0, 1));
    // PixelOf and the fill of the destination moved the target away; this fill makes the
    // multisampled surface the source again.
    Fill(multisampled, ColorRGBAf(1, 0, 1, 1));
    const TextureID partBefore = Device().CreateTextureID();
    Device().CopyFramebufferToTexture(destination, nullptr, 2, 2, 2, 2);
    // The id following partBefore is the one the temporary copy takes during the call.
    const TextureID temporary = partBefore + 1;
    EXPECT_EQ(TextureRecord(temporary), nullptr) << "the temporary copy is destroyed";
    // The 2x2 block from (2, 2) ends up at (0, 0) to (1, 1), and pixel (2, 2) of the destination
    // keeps its black.
    EXPECT_TRUE(Near(PixelOf(destination, 1, 1), Pixel{255, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelOf(destination, 2, 2), Pixel{0, 0, 0, 255}));

    // Read-back of a multisampled target.
    Fill(multisampled, ColorRGBAf(1, 1, 0, 1));
    OwnedImage owned(4, 4, kTexFormatRGBA32);
    ImageReference image(owned);
    ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    // Bytes 1 and 2 are green and blue of the first pixel in row 2; yellow has 255 and 0 there.
    EXPECT_EQ(owned.GetRowPtr(2)[1], 255);
    EXPECT_EQ(owned.GetRowPtr(2)[2], 0);

    // Colour resolves: surfaces of the wrong kind or without storage only warn.
    LogCapture log;
    RenderSurfaceHandle depth = MakeDepthTarget(4, 4);
    Device().ResolveColorSurface(multisampled, depth);
    EXPECT_EQ(log.CountContaining("RenderTexture: Resolving non-color surfaces."), 1u);
    Device().ResolveColorSurface(multisampled, MakeColorTarget(4, 4, false));
    EXPECT_EQ(log.CountContaining("RenderTexture: Resolving NULL buffers."), 1u);
    // A colour not used before in this test, so the pixel read next can only come from this
    // resolve.
    Fill(multisampled, ColorRGBAf(0, 1, 1, 1));
    Device().ResolveColorSurface(multisampled, destination);
    EXPECT_TRUE(Near(PixelOf(destination, 0, 0), Pixel{0, 255, 255, 255}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderTargetsGLESTest, ScreenshotsForFilesComeTopRowFirst)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle target = MakeColorTarget(2, 2);
    Fill(target, ColorRGBAf(0, 0, 0, 1));
    Device().SetScissorRect(RectInt{0, 1, 2, 1}); // the top row only
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    Device().DisableScissor();
    // Two rows of two pixels at 4 bytes each make 16 bytes, so the second row starts at byte 8.
    uint8_t bottomFirst[16] = {}, topFirst[16] = {};
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, 2, 2, bottomFirst));
    ASSERT_TRUE(CaptureScreenshotTopDown(Device(), 0, 0, 2, 2, topFirst));
    // Only the top row is white: bottom-first output has it at byte 8, top-first output at byte 0.
    EXPECT_EQ(bottomFirst[0], 0);
    EXPECT_EQ(bottomFirst[8], 255);
    EXPECT_EQ(topFirst[0], 255);
    EXPECT_EQ(topFirst[8], 0);
    // A width of 0 is refused with false.
    EXPECT_FALSE(CaptureScreenshotTopDown(Device(), 0, 0, 0, 2, topFirst));
    Device().DestroyRenderSurface(target);
}
