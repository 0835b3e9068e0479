#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"

// Clears inside a pass, read-back, frame-buffer copies and the final blit, on the GPU.
namespace
{
using namespace metal_test;

constexpr int kSide = 8;
constexpr int kHalfFloatFormat = 2; // render-texture format of RGBA16Float surfaces
constexpr uint8_t kUntouched = 0xCD;
const Pixel kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

class ReadbackMetalTest : public GfxDeviceMetalDrawTest
{
protected:
    void SetUp() override
    {
        InstallTextureDataHooks();
        CreateTextureIdMap();
        GfxDeviceMetalDrawTest::SetUp();
    }
    void TearDown() override
    {
        GfxDeviceMetalDrawTest::TearDown();
        DestroyTextureIdMap();
    }

    // A target whose lower half is red and upper half green: a load-action clear, then a clear inside
    // the pass limited to the upper half by the viewport.
    RenderSurfaceHandle HalvedTarget(RenderSurfaceHandle color = nullptr)
    {
        if (color == nullptr)
            color = Color(kSide, kSide);
        device->BeginFrame();
        device->SetRenderTargets(Setup(color, nullptr));
        device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        device->SetViewport(RectInt{0, color->height / 2, color->width, color->height / 2});
        device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
        device->SetViewport(RectInt{0, 0, color->width, color->height});
        return color;
    }
    // The back buffer drawn halved: what a screenshot reads.
    RenderSurfaceHandle HalvedBackBuffer() { return HalvedTarget(device->GetBackBufferColorSurface()); }
};

// A clear after a draw stays in the pass: the quad covers what was drawn, and the caller's state
// objects, programs, matrices and wireframe come back as they were.
TEST_F(ReadbackMetalTest, AClearAfterADrawDrawsTheQuadAndLeavesTheStateAsItWas)
{
    RenderSurfaceHandle color = Color(kSide, kSide);
    RenderSurfaceHandle depth = Depth(kSide, kSide, 1, 1);
    device->BeginFrame();
    device->SetRenderTargets(Setup(color, depth));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.25f, 0);
    GfxBlendState additive;
    additive.renderTargets[0].dstBlend = kBlendOne;
    GfxRasterState culled;
    culled.cullMode = kCullFront;
    const DeviceBlendState* blend = device->CreateBlendState(additive);
    const DeviceDepthState* depthState = device->CreateDepthState(GfxDepthState{});
    const DeviceStencilState* stencil = device->CreateStencilState(GfxStencilState{});
    const DeviceRasterState* raster = device->CreateRasterState(culled);
    device->SetBlendState(blend);
    device->SetDepthState(depthState);
    device->SetStencilState(stencil, 3);
    device->SetRasterState(raster);
    device->SetWireframe(true);
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -2.0f, 2.0f, 0.1f, 10.0f);
    device->SetProjectionMatrix(projection);
    ASSERT_TRUE(Draw());
    const int passes = device->GetPassCount();

    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0.5f, 0);
    EXPECT_EQ(device->GetPassCount(), passes);
    EXPECT_EQ(device->GetCurrentBlendState(), blend);
    EXPECT_EQ(device->GetCurrentDepthState(), depthState);
    EXPECT_EQ(device->GetCurrentStencilState(), stencil);
    EXPECT_EQ(device->GetCurrentRasterState(), raster);
    EXPECT_EQ(device->GetActiveProgram(kMetalStageVertex), vertexProgram.get());
    EXPECT_EQ(device->GetActiveProgram(kMetalStageFragment), fragmentProgram.get());
    EXPECT_TRUE(device->GetWireframe());
    EXPECT_EQ(std::memcmp(device->GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
    const MetalClearResources& clear = device->GetClearResources();
    ASSERT_NE(clear.vertexProgram, nullptr);
    EXPECT_TRUE(clear.vertexProgram->IsSupported());
    EXPECT_EQ(clear.vertexProgram->GetName(), "Hidden/InternalClearMetal");

    device->SubmitAndWait();
    // The triangle covered the lower-left half; the clear wrote blue over all of it, and only colour.
    EXPECT_EQ(ReadPixel(TextureOf(color), 1, kSide - 2), kBlue);
    EXPECT_EQ(ReadPixel(TextureOf(color), kSide - 2, 1), kBlue);
    float depthValue = 0.0f;
    ASSERT_TRUE(TextureOf(depth)->getBytes(&depthValue, 4, MTLRegionMake2D(kSide - 2, 1, 1, 1), 0, 0));
    EXPECT_FLOAT_EQ(depthValue, 0.75f);
}

// Clearing depth and stencil in the pass writes the far depth and stencil 0, whatever was asked.
TEST_F(ReadbackMetalTest, AShaderClearOfDepthWritesTheFarDepth)
{
    RenderSurfaceHandle color = Color(kSide, kSide);
    RenderSurfaceHandle depth = Depth(kSide, kSide, 1, 1);
    device->BeginFrame();
    device->SetRenderTargets(Setup(color, depth));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 0.25f, 0);
    ASSERT_TRUE(Draw());
    device->Clear(kGfxClearDepth, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 0.5f, 0);
    device->SubmitAndWait();
    float depthValue = 1.0f;
    ASSERT_TRUE(TextureOf(depth)->getBytes(&depthValue, 4, MTLRegionMake2D(kSide / 2, kSide / 2, 1, 1), 0, 0));
    EXPECT_NEAR(depthValue, 0.0f, 1e-6f) << "reversed depth: far is 0";
    EXPECT_EQ(ReadPixel(TextureOf(color), kSide - 2, 1), (Pixel{0, 0, 0, 255})) << "colour not written";
}

// A 2 x 2 screenshot across the halves: RGBA32, the bottom row first.
TEST_F(ReadbackMetalTest, AScreenshotOfATwoByTwoRegionComesBottomRowFirst)
{
    RenderSurfaceHandle back = HalvedBackBuffer();
    std::vector<uint8_t> pixels(2 * 2 * 4, kUntouched);
    ASSERT_TRUE(device->CaptureScreenshot(3, back->height / 2 - 1, 2, 2, pixels.data()));
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(pixels, expected);
    device->SubmitAndWait();

    // An odd number of rows: the middle one stays where it is and is converted once.
    HalvedBackBuffer();
    std::vector<uint8_t> column(3 * 4, kUntouched);
    ASSERT_TRUE(device->CaptureScreenshot(3, back->height / 2 - 2, 1, 3, column.data()));
    const std::vector<uint8_t> redRedGreen = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255};
    EXPECT_EQ(column, redRedGreen);
    device->SubmitAndWait();
}

// A rectangle leaving the target is cut to it: what lies outside is neither read nor written, and
// nothing lands past the destination.
TEST_F(ReadbackMetalTest, ARectangleLeavingTheTargetIsCutToIt)
{
    RenderSurfaceHandle back = HalvedBackBuffer();
    // Screenshot: 3 x 3 from two pixels inside the top-right corner: the lower-left 2 x 2 of the buffer.
    std::vector<uint8_t> shot(3 * 3 * 4 + 16, kUntouched);
    ASSERT_TRUE(device->CaptureScreenshot(back->width - 2, back->height - 2, 3, 3, shot.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const uint8_t* p = &shot[static_cast<size_t>(y * 3 + x) * 4];
            const Pixel got{p[0], p[1], p[2], p[3]};
            EXPECT_EQ(got, (x < 2 && y < 2 ? kGreen : Pixel{kUntouched, kUntouched, kUntouched, kUntouched})) << x << "," << y;
        }
    for (size_t i = 3 * 3 * 4; i < shot.size(); ++i)
        ASSERT_EQ(shot[i], kUntouched) << "past the buffer at " << i;

    // Image: the rectangle starts left of and below the target, and the image is smaller than it.
    HalvedTarget();
    OwnedImage image(3, 3, kTexFormatRGBA32);
    std::memset(image.GetData(), kUntouched, 3 * 3 * 4);
    ImageReference reference(image);
    ASSERT_TRUE(device->ReadbackImage(reference, -2, -2, 16, 16, 0, 0));
    // Target pixel (0, 0) lands at image (2, 2); everything left of or below it was outside.
    EXPECT_EQ(image.GetPixel(2, 2).r, 1.0f);
    EXPECT_EQ(image.GetRowPtr(1)[0], kUntouched);
    EXPECT_EQ(image.GetRowPtr(2)[4], kUntouched);
    device->SubmitAndWait();
}

// Into an image of another format, at a destination offset.
TEST_F(ReadbackMetalTest, ReadbackIntoAnImageConvertsAndPlacesThePixels)
{
    HalvedTarget();
    OwnedImage image(4, 4, kTexFormatRGB24);
    std::memset(image.GetData(), 0, static_cast<size_t>(image.GetRowBytes()) * 4);
    ImageReference reference(image);
    ASSERT_TRUE(device->ReadbackImage(reference, 0, kSide / 2 - 1, 2, 2, 1, 1));
    EXPECT_FALSE(device->IsRenderPassOpen());
    const uint8_t* lower = image.GetRowPtr(1) + 3;
    const uint8_t* upper = image.GetRowPtr(2) + 3;
    EXPECT_EQ((std::vector<uint8_t>(lower, lower + 6)), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0}));
    EXPECT_EQ((std::vector<uint8_t>(upper, upper + 6)), (std::vector<uint8_t>{0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(image.GetRowPtr(0)[3], 0) << "row 0 not written";
    // The next draw opens a pass that keeps what the target holds.
    device->EnsureRenderPass();
    EXPECT_EQ(device->GetCurrentPassDescriptor()->colorAttachments[0].loadAction, MTLLoadActionLoad);
    device->SubmitAndWait();
}

TEST_F(ReadbackMetalTest, CopyFramebufferToTextureCopiesOnlyFromAnOpenPass)
{
    struct Case
    {
        const char* name;
        int destinationFormat;
        bool passOpen;
    };
    const Case cases[] = {{"same format", 0, true}, {"half floats", kHalfFloatFormat, true}, {"no pass", 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HalvedTarget();
        surfaces.push_back(device->CreateRenderColorSurface(0, 4, 4, 1, 1, kTexDim2D, c.destinationFormat, 0));
        RenderSurfaceHandle destination = surfaces.back();
        MTLTexture* texture = TextureOf(destination);
        ASSERT_NE(texture, nullptr);
        const size_t texel = c.destinationFormat == kHalfFloatFormat ? 8 : 4;
        const std::vector<uint8_t> zeros(4 * 4 * texel, 0);
        ASSERT_TRUE(texture->replaceRegion(MTLRegionMake2D(0, 0, 4, 4), 0, 0, zeros.data(), 4 * texel));
        if (!c.passOpen)
            device->SubmitAndWait();
        // The 2 x 2 across the halves at x 2: its bottom row (red) goes to the destination's row 0, as
        // render textures keep the engine's bottom row first.
        device->CopyFramebufferToTexture(destination, nullptr, 2, kSide / 2 - 1, 2, 2);
        device->SubmitAndWait();
        std::vector<uint8_t> rows(2 * 2 * texel);
        ASSERT_TRUE(texture->getBytes(rows.data(), 2 * texel, MTLRegionMake2D(0, 0, 2, 2), 0, 0));
        std::vector<uint8_t> expected(rows.size(), 0);
        if (c.passOpen && texel == 4)
            expected = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
        if (c.passOpen && texel == 8)
        {
            // Halves: 1.0 is 0x3C00, little endian.
            const uint16_t one = 0x3C00, zero = 0;
            const uint16_t halves[16] = {one, zero, zero, one, one, zero, zero, one, zero, one, zero, one, zero, one, zero, one};
            std::memcpy(expected.data(), halves, sizeof(halves));
        }
        EXPECT_EQ(rows, expected);
    }
}

// The final blit: one pipeline per pixel format, and the source drawn over the whole drawable.
TEST_F(ReadbackMetalTest, TheFinalBlitBuildsOnePipelinePerFormatAndCopiesTheFrame)
{
    MetalFinalBlit blit;
    device->BeginFrame();
    RenderSurfaceHandle display = device->GetBackBufferColorSurface();
    MTLTexture* drawable = TextureOf(display);
    ASSERT_NE(drawable, nullptr);
    const int livePipelines = device->GetMetalDevice()->livePipelineCount();
    ASSERT_TRUE(PrepareFinalBlit(blit, *device, display));
    ASSERT_TRUE(PrepareFinalBlit(blit, *device, display));
    EXPECT_EQ(device->GetMetalDevice()->livePipelineCount(), livePipelines + 1);
    MTLRenderPipelineState* first = blit.pipelineState.get();
    RenderSurfaceHandle other = Color(kSide, kSide); // RGBA8, the drawable is BGRA8
    ASSERT_TRUE(PrepareFinalBlit(blit, *device, other));
    EXPECT_NE(blit.pipelineState.get(), first);
    ASSERT_TRUE(PrepareFinalBlit(blit, *device, display));

    // The source: the halved target's texture under a texture id, scaled over the drawable.
    RenderSurfaceHandle source = HalvedTarget();
    const TextureID id = 0x7001;
    device->RegisterNativeTextureMetal(id, TextureOf(source));
    DrawFinalBlit(blit, *device, id);
    device->SubmitAndWait();
    const int width = static_cast<int>(drawable->width()), height = static_cast<int>(drawable->height());
    // The source's first layer row (its red half: the engine draws render textures turned over) goes
    // to the drawable's top.
    const Pixel top = ReadPixel(drawable, width / 2, height / 8), bottom = ReadPixel(drawable, width / 2, height - height / 8);
    EXPECT_EQ(top, (Pixel{0, 0, 255, 255})) << "red in a BGRA drawable reads as its third byte";
    EXPECT_EQ(bottom, (Pixel{0, 255, 0, 255}));
    device->DeleteTexture(id);
}
} // namespace
