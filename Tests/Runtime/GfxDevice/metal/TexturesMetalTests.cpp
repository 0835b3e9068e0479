/*
 * Drives the Metal device through its texture calls and checks the results by reading bytes,
 * formats, sampler settings and console text back. Most tests take a fresh id from the fixture,
 * upload under it and look the layer's texture up by the same id; those reads need no submit.
 * Tests that draw, clear or make mips record work between BeginFrame and SubmitAndWait, and read
 * the targets after the wait. The drawing tests bind the id through a hand-built parameter stream,
 * so the id map, upload, sampler and binding code all take part. The entry pool is tested alone,
 * without a device.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTextureBridge.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/TextureEntryPool.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/MetalChunkPrograms.h"
#include "Tests/Runtime/GfxDevice/metal/GfxDeviceMetalFixture.h"

// Textures and samplers on the Metal device: entries by id, uploads by format read back from the
// layer's textures, sampler settings, and a textured draw across a pass break.
namespace
{
using namespace metal_test;

// These numbers are passed to the uploads and also index textureFormatSupported in the graphics
// caps, so they have to agree with the engine's own format numbering.
constexpr int kFormatAlpha8 = 1, kFormatRGB24 = 3, kFormatRGBA32 = 4, kFormatARGB32 = 5, kFormatBGRA32 = 14;
constexpr int kFormatPVRTCRGB2 = 30, kFormatPVRTCRGB4 = 32;
constexpr int kFormatDXT1 = 10, kFormatDXT3 = 11, kFormatDXT5 = 12, kFormatETC2RGB = 45;

// Remembers the ids a test takes, so that tear-down can delete them while the device and the id
// map both still exist.
class MetalTexturesTest : public GfxDeviceMetalTest
{
protected:
    void SetUp() override
    {
        // The hooks and the id map are in place before the base fixture runs its set-up, and the
        // map goes after the base tear-down, so it outlives the device calls made in both.
        InstallTextureDataHooks();
        CreateTextureIdMap();
        GfxDeviceMetalTest::SetUp();
    }
    void TearDown() override
    {
        // Runs over every id handed out, including those a test never uploaded or has already
        // deleted; deleting such an id does nothing. The null check matters because gtest runs
        // TearDown even after a fatal failure in SetUp.
        for (TextureID id : ids)
            if (device != nullptr)
                device->DeleteTexture(id);
        GfxDeviceMetalTest::TearDown();
        DestroyTextureIdMap();
    }
    // The list's size is read before the push, so a test gets kFirstTextureID, then
    // kFirstTextureID + 1 and so on. The list never shrinks during a test, so an id is not handed
    // out twice even after its texture is deleted.
    TextureID NewId()
    {
        ids.push_back(static_cast<TextureID>(kFirstTextureID + ids.size()));
        return ids.back();
    }
    std::vector<TextureID> ids;
};

// Covers the three ways an upload can go: RGBA32 and BGRA32 keep their bytes under a matching
// pixel format, RGB24 is widened with alpha 255, and ARGB32 has its bytes reordered, so 40, 10,
// 20, 30 is stored as 10, 20, 30, 40.
TEST_F(MetalTexturesTest, FormatsAreUploadedAsTheLayerSamplesThem)
{
    struct Case
    {
        int format;
        std::vector<uint8_t> texel;
        MTLPixelFormat pixelFormat;
        Pixel stored; // the layer texture's bytes
    };
    const Case cases[] = {
        {kFormatRGBA32, {10, 20, 30, 40}, MTLPixelFormatRGBA8Unorm, {10, 20, 30, 40}},
        {kFormatRGB24, {10, 20, 30}, MTLPixelFormatRGBA8Unorm, {10, 20, 30, 255}},
        {kFormatARGB32, {40, 10, 20, 30}, MTLPixelFormatRGBA8Unorm, {10, 20, 30, 40}},
        {kFormatBGRA32, {30, 20, 10, 40}, MTLPixelFormatBGRA8Unorm, {30, 20, 10, 40}},
    };
    for (const Case& c : cases)
    {
        const TextureID id = NewId();
        // 2x1, the second texel black: the conversion must keep texels apart.
        std::vector<uint8_t> data = c.texel;
        // Doubles the source texel's own size, giving 6 bytes for RGB24 and 8 for the others. That
        // is exactly what a 2x1 level needs in the source format; a shorter buffer would be
        // refused.
        data.resize(c.texel.size() * 2, 0);
        device->UploadTexture2D(id, 2, data.data(), data.size(), 2, 1, c.format, 1, 0, 0, 0);
        MTLTexture* texture = device->GetMetalTexture(id);
        ASSERT_NE(texture, nullptr) << "format " << c.format;
        EXPECT_EQ(texture->pixelFormat(), c.pixelFormat) << "format " << c.format;
        Pixel pixels[2];
        ASSERT_TRUE(texture->getBytes(pixels, 8, MTLRegionMake2D(0, 0, 2, 1), 0, 0));
        EXPECT_EQ(pixels[0], c.stored) << "format " << c.format;
    }
    int upload = 0;
    // Asks for the pixel format without uploading. The flag selects the sRGB variant, and the out
    // parameter names the format the data must be in when it reaches the layer, which for RGB24 is
    // RGBA32.
    EXPECT_EQ(MetalTexturePixelFormat(kFormatRGBA32, true, &upload), MTLPixelFormatRGBA8Unorm_sRGB);
    EXPECT_EQ(MetalTexturePixelFormat(kFormatAlpha8, false, &upload), MTLPixelFormatA8Unorm);
    EXPECT_EQ(MetalTexturePixelFormat(kFormatRGB24, false, &upload), MTLPixelFormatRGBA8Unorm);
    EXPECT_EQ(upload, kFormatRGBA32);
}

// Compressed formats: DXT is held in the BC pixel formats where the device samples BC (the caps claim it)
// and its blocks are stored as given; where the caps do not claim a format (a device without BC, or a
// family the layer has no pixel format for) it is decompressed into RGBA32 with its family's warning.
TEST_F(MetalTexturesTest, CompressedFormatsAreHeldNativelyWhereClaimedElseDecompressedWithTheirWarning)
{
    // Both are a single 4x4 block, 8 bytes for DXT1 and 16 for DXT5. The last 8 bytes of the DXT5
    // block repeat the DXT1 block, so both decode to a red first texel and differ in alpha: 255
    // for DXT1, 0 for DXT5.
    const std::vector<uint8_t> dxt1 = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0}; // red first
    const std::vector<uint8_t> dxt5 = {0, 255, 0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    struct Case
    {
        int format;
        std::vector<uint8_t> block;
        bool claimed; // as the caps of a device with BC; false forces the decode of one without
        // Passed on to the upload: 0 keeps the linear pixel format, and 1 picks the sRGB one, as
        // in the DXT5 row that expects BC3_RGBA_sRGB.
        int colorSpace;
        MTLPixelFormat pixelFormat;
        Pixel first; // decoded cases: the first texel
        const char* warning;
    };
    const char* const kDxtWarning = "WARNING: DXT texture format is not supported";
    const Case cases[] = {
        {kFormatDXT1, dxt1, true, 0, MTLPixelFormatBC1_RGBA, {}, nullptr},
        {kFormatDXT3, std::vector<uint8_t>(16, 0x11), true, 0, MTLPixelFormatBC2_RGBA, {}, nullptr},
        {kFormatDXT5, dxt5, true, 1, MTLPixelFormatBC3_RGBA_sRGB, {}, nullptr},
        {kFormatDXT1, dxt1, false, 0, MTLPixelFormatRGBA8Unorm, {255, 0, 0, 255}, kDxtWarning},
        {kFormatDXT5, dxt5, false, 0, MTLPixelFormatRGBA8Unorm, {255, 0, 0, 0}, kDxtWarning},
        {kFormatETC2RGB, {0x88, 0x44, 0x22, 0, 0, 0, 0, 0}, false, 0, MTLPixelFormatRGBA8Unorm, {138, 70, 36, 255},
         "WARNING: ETC2 texture format is not supported"},
    };
    // The rows marked as claimed hold only on a device that samples BC, so the test stops here on
    // any other.
    ASSERT_TRUE(device->GetMetalDevice()->supportsBCTextureCompression()) << "lavapipe samples BC";
    EXPECT_FALSE(GetGraphicsCaps().textureFormatSupported[kFormatETC2RGB]);
    InstallGfxDeviceTextureBridge();
    for (const Case& c : cases)
    {
        // This is a reference into the global caps, so writing it changes what the upload sees.
        // The real value is put back straight after the upload, before an ASSERT can leave the
        // test; DXT1 and DXT5 come up twice, and their second round checks the untouched claim
        // again.
        bool& claim = GetGraphicsCaps().textureFormatSupported[c.format];
        EXPECT_EQ(claim, c.format != kFormatETC2RGB) << c.format;
        const bool saved = claim;
        claim = c.claimed;
        const TextureID id = NewId();
        // A new capture for each case, so a warning printed by an earlier case cannot satisfy a
        // later one or spoil a case that expects silence.
        ConsoleCapture console;
        device->UploadTexture2D(id, 2, c.block.data(), c.block.size(), 4, 4, c.format, 1, 0, 0, c.colorSpace);
        claim = saved;
        MTLTexture* texture = device->GetMetalTexture(id);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->pixelFormat(), c.pixelFormat) << c.format;
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(console.Contains(c.warning)) << console.Text();
            // Decoded texels are RGBA32, so a row of four takes 16 bytes and the whole level 16
            // pixels.
            Pixel pixels[16];
            ASSERT_TRUE(texture->getBytes(pixels, 16, MTLRegionMake2D(0, 0, 4, 4), 0, 0));
            EXPECT_EQ(pixels[0], c.first) << c.format;
        }
        else
        {
            EXPECT_EQ(console.Text(), "") << c.format;
            // The level is one block wide, so the bytes per row are the size of one block, 8 or
            // 16, and a single row holds the whole 4x4 level.
            std::vector<uint8_t> stored(c.block.size());
            ASSERT_TRUE(texture->getBytes(stored.data(), stored.size(), MTLRegionMake2D(0, 0, 4, 4), 0, 0));
            EXPECT_EQ(stored, c.block) << c.format;
        }
    }
    UninstallGfxDeviceTextureBridge();
}

// A BC texture's levels below one block and its sub-uploads move whole blocks: a row is a row of blocks.
TEST_F(MetalTexturesTest, BcLevelsSmallerThanABlockAndBlockSubUploads)
{
    // 8x8 with 4 levels: 4 blocks, then one block each for 4x4, 2x2 and 1x1.
    std::vector<uint8_t> chain(7 * 8);
    // Each byte holds its own offset from 0 to 55, so a block read back tells where in the chain
    // it came from: the 1x1 level must hold 48 to 55, and the top block row of level 0 must hold 0
    // to 15.
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = static_cast<uint8_t>(i);
    const TextureID id = NewId();
    device->UploadTexture2D(id, 2, chain.data(), chain.size(), 8, 8, kFormatDXT1, 4, 0, 0, 0);
    MTLTexture* texture = device->GetMetalTexture(id);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->pixelFormat(), MTLPixelFormatBC1_RGBA);
    EXPECT_EQ(texture->mipmapLevelCount(), 4u);
    uint8_t block[8] = {};
    // The region is given in texels and the data in blocks: one texel of level 3 still yields all
    // 8 bytes of its block.
    ASSERT_TRUE(texture->getBytes(block, 8, MTLRegionMake2D(0, 0, 1, 1), 3, 0));
    EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(chain.end() - 8, chain.end())) << "the 1x1 level";
    uint8_t top[16] = {};
    ASSERT_TRUE(texture->getBytes(top, 16, MTLRegionMake2D(0, 0, 8, 4), 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(top, top + 16), std::vector<uint8_t>(chain.begin(), chain.begin() + 16)) << "a row of two blocks";

    // One block into the lower-right of level 0: 8 bytes for 4x4 texels.
    const uint8_t replacement[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ConsoleCapture console;
    // Offset and size are in texels, here x 4, y 4 and 4 x 4, while the data length counts the
    // bytes of the one block. The empty console shows that the region was accepted.
    device->UploadTextureSubData2D(id, replacement, sizeof(replacement), 0, 4, 4, 4, 4, kFormatDXT1, 0);
    EXPECT_EQ(console.Text(), "");
    ASSERT_TRUE(texture->getBytes(block, 8, MTLRegionMake2D(4, 4, 4, 4), 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(block, block + 8), std::vector<uint8_t>(replacement, replacement + 8));
    // A region that does not start on a block is refused by the layer.
    EXPECT_FALSE(texture->replaceRegion(MTLRegionMake2D(2, 0, 4, 4), 0, 0, replacement, 8));
}

TEST_F(MetalTexturesTest, AnUploadShorterThanItsLevelsIsRefusedAndMakesNoTexture)
{
    const TextureID id = NewId();
    std::vector<uint8_t> data(4 * 4 + 4 - 1); // 2x2 RGBA32 with two mips needs 20 bytes
    ConsoleCapture console;
    device->UploadTexture2D(id, 2, data.data(), data.size(), 2, 2, kFormatRGBA32, 2, 0, 0, 0);
    // The shortfall is only in the last level, yet nothing is kept: the id stays without a texture
    // instead of getting a partly filled one.
    EXPECT_EQ(device->GetMetalTexture(id), nullptr);
    EXPECT_TRUE(console.Contains("Metal: Texture upload of 19 bytes refused")) << console.Text();
    // A 2x2 RGBA32 face takes 16 bytes, so six need 96 and this buffer holds 95. The upload gets
    // both the total and the size of one face.
    const std::vector<uint8_t> cube(6 * 16 - 1);
    device->UploadTextureCube(id, cube.data(), cube.size(), 16, 2, kFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(device->GetMetalTexture(id), nullptr) << "five whole faces and a short one";
}

TEST_F(MetalTexturesTest, LevelsAndSubUploadsByMip)
{
    // Levels under the smallest side a format allows are neither made nor uploaded.
    EXPECT_EQ(MetalUploadLevelCount(kFormatPVRTCRGB2, 2, 9), 5); // 256 down to 16
    EXPECT_EQ(MetalUploadLevelCount(kFormatPVRTCRGB4, 2, 9), 6); // down to 8
    EXPECT_EQ(MetalUploadLevelCount(kFormatPVRTCRGB4, 4, 9), 5); // cubes stop at 16
    EXPECT_EQ(MetalUploadLevelCount(kFormatRGBA32, 2, 4), 4);
    // The level count implies the largest side: 9 levels start at 256, 2 levels at 2. A side of 2
    // is already under this format's limit of 16, but the count stops at 1, so there is still a
    // level to upload.
    EXPECT_EQ(MetalUploadLevelCount(kFormatPVRTCRGB2, 2, 2), 1);

    const TextureID id = NewId();
    // Texels of the 8x8, 4x4, 2x2 and 1x1 levels laid end to end, four bytes each. With 7 in every
    // byte, anything a later sub-upload changes stands out.
    std::vector<uint8_t> chain((64 + 16 + 4 + 1) * 4, 7);
    device->UploadTexture2D(id, 2, chain.data(), chain.size(), 8, 8, kFormatRGBA32, 4, 0, 0, 0);
    MTLTexture* texture = device->GetMetalTexture(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->mipmapLevelCount(), 4u);
    const uint8_t red[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    // Goes to level 2, which is 2x2, at x 0 and y 1 with size 2 x 1. That is its bottom row,
    // entries 2 and 3 of the pixels read back.
    device->UploadTextureSubData2D(id, red, sizeof(red), 2, 0, 1, 2, 1, kFormatRGBA32, 0);
    Pixel level2[4];
    ASSERT_TRUE(texture->getBytes(level2, 8, MTLRegionMake2D(0, 0, 2, 2), 2, 0));
    EXPECT_EQ(level2[0], (Pixel{7, 7, 7, 7}));
    EXPECT_EQ(level2[2], (Pixel{255, 0, 0, 255})) << "row 1 of level 2";
    EXPECT_EQ(level2[3], (Pixel{255, 0, 0, 255}));
    // Reads the same x and y in level 1, where the data would have landed had the level been taken
    // wrongly.
    Pixel level1{};
    ASSERT_TRUE(texture->getBytes(level1.data(), 4, MTLRegionMake2D(0, 1, 1, 1), 1, 0));
    EXPECT_EQ(level1, (Pixel{7, 7, 7, 7})) << "level 1 untouched";
    // A region outside the level lands nowhere.
    device->UploadTextureSubData2D(id, red, sizeof(red), 2, 1, 0, 2, 1, kFormatRGBA32, 0);
    ASSERT_TRUE(texture->getBytes(level2, 8, MTLRegionMake2D(0, 0, 2, 2), 2, 0));
    EXPECT_EQ(level2[1], (Pixel{7, 7, 7, 7}));
}

TEST_F(MetalTexturesTest, SamplersAreSharedBySettingsWithAnisotropyClampedTo16)
{
    const uint8_t texel[4] = {};
    const TextureID a = NewId(), b = NewId();
    for (TextureID id : {a, b})
        device->UploadTexture2D(id, 2, texel, 4, 1, 1, kFormatRGBA32, 1, 0, 0, 0);
    // After the id and dimension come the filter, the wrap mode and the anisotropy. Filter 0 with
    // wrap 1 must give nearest filtering and clamping, and 32 is over the limit, so 16 is stored.
    device->SetTextureParams(a, 2, 0, 1, 32, true, 0, 0.0f, 0);
    device->SetTextureParams(b, 2, 0, 1, 32, true, 0, 0.0f, 0);
    const MetalTextureEntry& entryA = *GetTextureIdMap()->LookupAs<MetalTextureEntry>(a);
    MTLSamplerState* sampler = device->GetSamplerState(entryA);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(device->GetSamplerState(*GetTextureIdMap()->LookupAs<MetalTextureEntry>(b)), sampler);
    EXPECT_EQ(sampler->descriptor().maxAnisotropy, 16u);
    EXPECT_EQ(sampler->descriptor().mipFilter, MTLSamplerMipFilterNearest) << "point filtering still reads mips";
    EXPECT_EQ(sampler->descriptor().minFilter, MTLSamplerMinMagFilterNearest);
    EXPECT_EQ(sampler->descriptor().sAddressMode, MTLSamplerAddressModeClampToEdge);
    EXPECT_EQ(sampler->label(), "Sampler_flt0_wrap1");

    // Only b changes. It has to move to another sampler, since altering the shared one would
    // change how a is sampled too.
    device->SetTextureParams(b, 2, 2, 0, 0, true, 0, 0.0f, 0);
    MTLSamplerState* trilinear = device->GetSamplerState(*GetTextureIdMap()->LookupAs<MetalTextureEntry>(b));
    EXPECT_NE(trilinear, sampler);
    EXPECT_EQ(trilinear->descriptor().maxAnisotropy, 1u) << "anisotropy 0 keeps the default";
    EXPECT_EQ(trilinear->descriptor().mipFilter, MTLSamplerMipFilterLinear);
    EXPECT_EQ(trilinear->descriptor().tAddressMode, MTLSamplerAddressModeRepeat);
    // One sampler per distinct group of settings, not per texture or per lookup: three lookups for
    // two textures leave two.
    EXPECT_EQ(device->GetSamplerCacheSize(), 2u);
}

TEST_F(MetalTexturesTest, EntriesComeAndGoByIdAndReleasingTwiceDoesNothing)
{
    const TextureID id = NewId();
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    // Adopting takes over the reference the new texture comes with, so the count starts at 1.
    // Registering adds the device's own reference and makes it 2; unregistering drops that one and
    // returns it to 1.
    MTLRef<MTLTexture> native = MTLRef<MTLTexture>::adopt(device->GetMetalDevice()->newTextureWithDescriptor(
        MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatRGBA8Unorm, 1, 1, false)));
    device->RegisterNativeTexture(id, native.get(), 2);
    EXPECT_EQ(device->GetNativeTexturePointer(id), native.get());
    EXPECT_EQ(native->retainCount(), 2);
    device->SetTextureName(id, "Main");
    EXPECT_EQ(native->label(), "Main");
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(native->retainCount(), 1);
    // The id has no entry by now, so this call and the delete below must find nothing to release,
    // while native still holds its own reference. The map ends up empty.
    device->UnregisterNativeTexture(id);
    device->DeleteTexture(id);
    EXPECT_EQ(device->GetNativeTexturePointer(id), nullptr);
    EXPECT_EQ(GetTextureIdMap()->Size(), 0u);
}

TEST_F(MetalTexturesTest, ARenderTextureIsSampledByItsIdUntilItGoes)
{
    const TextureID id = NewId();
    RenderSurfaceHandle surface = device->CreateRenderColorSurface(id, 4, 4, 1, 1, 2, 0, 0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(device->GetMetalTexture(id), TextureOf(surface));
    // A multisampled surface has a second texture that its samples are resolved into. Shaders read
    // that one, so it is what the id must lead to.
    RenderSurfaceHandle multisampled = device->CreateRenderColorSurface(NewId(), 4, 4, 4, 1, 2, 0, 0);
    EXPECT_EQ(device->GetMetalTexture(ids.back()), static_cast<RenderColorSurfaceMetal*>(multisampled)->resolveTexture)
        << "the resolved texture is the one sampled";
    // Destroying a surface also takes away the entry for its id, so a later lookup gives null and
    // not a texture that is gone. The deletes in TearDown then find nothing left to do.
    device->DestroyRenderSurface(surface);
    device->DestroyRenderSurface(multisampled);
    EXPECT_EQ(device->GetMetalTexture(id), nullptr);
}

TEST_F(MetalTexturesTest, MipsAreMadeOnlyForSurfacesWithAMipChain)
{
    constexpr uint32_t kFullMipChain = 0x02;
    RenderSurfaceHandle plain = Color(8, 8);
    surfaces.push_back(device->CreateRenderColorSurface(0, 8, 8, 1, 1, 2, 0, kFullMipChain));
    RenderSurfaceHandle mipped = surfaces.back();
    ASSERT_EQ(TextureOf(mipped)->mipmapLevelCount(), 4u);
    // The mipped surface is cleared and then left without a draw. The clear must still reach level
    // 0 before the mips are made from it, or level 2 would not read green at the end.
    device->BeginFrame();
    device->SetRenderTargets(Setup(mipped, nullptr));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->SetRenderTargets(Setup(plain, nullptr));
    // Opens the pass on the plain target, so that the next two checks can tell a call that leaves
    // it alone from one that ends it.
    device->EnsureRenderPass();
    device->GenerateMips(plain);
    EXPECT_TRUE(device->IsRenderPassOpen()) << "nothing to make: the pass goes on";
    // Metal makes mips in a blit encoder, which cannot be open on a command buffer together with a
    // render encoder, so the pass has to end first.
    device->GenerateMips(mipped);
    EXPECT_FALSE(device->IsRenderPassOpen());
    device->SubmitAndWait();
    Pixel level2{};
    ASSERT_TRUE(TextureOf(mipped)->getBytes(level2.data(), 4, MTLRegionMake2D(0, 0, 1, 1), 2, 0));
    EXPECT_EQ(level2, (Pixel{0, 255, 0, 255}));
}

TEST(TextureEntryPool, The256thEntryStartsASecondBlockAndFreedCellsAreReused)
{
    TextureEntryPool pool;
    std::vector<MetalTextureEntry*> entries;
    for (int i = 0; i < TextureEntryPool::kCellsPerBlock; ++i)
        entries.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1);
    MetalTextureEntry* extra = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2);
    // The first block now has one free cell, number 17, and the second has all but one free. The
    // next allocation shows which block is tried first.
    pool.Free(entries[17]);
    MetalTextureEntry* again = pool.Allocate();
    EXPECT_NE(again, entries[17]) << "the block last allocated from comes first";
    pool.Free(extra);
    pool.Free(again);
    // With extra and again freed the second block is empty, so a full block's worth of allocations
    // fits there and no third block is made. The one after that has to fall back to cell 17 of the
    // first block.
    for (int i = 0; i < TextureEntryPool::kCellsPerBlock; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2);
    MetalTextureEntry* reused = pool.Allocate();
    EXPECT_EQ(reused, entries[17]) << "the first block's free cell once the second is full";
    EXPECT_EQ(reused->texture, nullptr);
    EXPECT_EQ(reused->SamplerKey(), 0u);
}

// The chunk's UV vertex and textured fragment programs, sampling one texture id as _MainTex.
class TexturedPrograms
{
public:
    // Writes the fragment stage's parameter stream by hand in the order it is read: the end of an
    // empty value list, the count of texture bindings, the one binding as raw bytes, and the end
    // of the block. The count has to match the bindings that follow it.
    TexturedPrograms(GfxDeviceMetal& device, TextureID id) : m_Device(device)
    {
        CreateGpuProgramOutput output;
        const std::string vertexData = MetalProgramData("vertex", kMetalChunkUVVertex);
        const std::string fragmentData = MetalProgramData("fragment", kMetalChunkTexturedFragment);
        // The length is given explicitly because the program data is binary, and a zero byte in it
        // must not end the string.
        m_Vertex = device.CreateGpuProgram(23, core::string(vertexData.data(), vertexData.size()), output);
        m_Fragment = device.CreateGpuProgram(24, core::string(fragmentData.data(), fragmentData.size()), output);
        m_Layout.AddTextureParam("_MainTex", 0, 0, 2, nullptr);
        auto word = [this](uint32_t w) { m_Stream.insert(m_Stream.end(), reinterpret_cast<uint8_t*>(&w), reinterpret_cast<uint8_t*>(&w) + 4); };
        word(kParamListEnd);
        word(1);
        const TextureBinding binding{0, 0, id};
        m_Stream.insert(m_Stream.end(), reinterpret_cast<const uint8_t*>(&binding), reinterpret_cast<const uint8_t*>(&binding) + sizeof(binding));
        word(kParamBlockEnd);
    }
    ~TexturedPrograms()
    {
        m_Device.DestroyGpuProgram(m_Vertex);
        m_Device.DestroyGpuProgram(m_Fragment);
    }
    // The destructor destroys both programs, so a copy would destroy them a second time.
    TexturedPrograms(const TexturedPrograms&) = delete;
    TexturedPrograms& operator=(const TexturedPrograms&) = delete;

    bool Supported() const { return m_Vertex->IsSupported() && m_Fragment->IsSupported(); }
    // Sets both programs with the texture's binding.
    void Set()
    {
        // The three arrays are indexed by shader stage and have to line up: entry 1 is the vertex
        // stage, entry 2 the fragment stage, and the rest are unused. The vertex stage takes no
        // parameters, so it gets the empty layout and no stream.
        GpuProgram* stages[6] = {nullptr, m_Vertex, m_Fragment, nullptr, nullptr, nullptr};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &m_None, &m_Layout, nullptr, nullptr, nullptr};
        const uint8_t* streams[6] = {nullptr, nullptr, m_Stream.data(), nullptr, nullptr, nullptr};
        m_Device.SetShadersOnRenderThread(stages, layouts, streams);
    }

private:
    // Used again in the destructor, so the device must outlive this object. In the tests it is a
    // local, which goes before TearDown does.
    GfxDeviceMetal& m_Device;
    GpuProgram* m_Vertex = nullptr;
    GpuProgram* m_Fragment = nullptr;
    GpuProgramParamLayout m_Layout;
    GpuProgramParamLayout m_None;
    std::vector<uint8_t> m_Stream;
};

// A 2x1 red | green texture on a quad covering the target, through the chunk's programs.
TEST_F(MetalTexturesTest, ATexturedQuadKeepsItsTextureAcrossAPassBreak)
{
    const TextureID id = NewId();
    TexturedPrograms programs(*device, id);
    ASSERT_TRUE(programs.Supported());
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    device->UploadTexture2D(id, 2, texels, sizeof(texels), 2, 1, kFormatRGBA32, 1, 0, 0, 0);
    // Point filtering keeps a hard edge in the middle of the 8 pixel target: columns 0 to 3 are
    // red and 4 to 7 green. Pixels 1 and 6 sit well inside each half.
    device->SetTextureParams(id, 2, 0, 1, 0, false, 0, 0.0f, 0);

    MetalFullScreenTriangle triangle(*device);

    device->BeginFrame();
    // With culling off, the winding of the covering triangle does not matter.
    device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    RenderSurfaceHandle first = Color(8, 8), second = Color(8, 8);
    device->SetRenderTargets(Setup(first, nullptr));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    programs.Set();
    // The binding is recorded as soon as the programs are set, before any draw.
    EXPECT_EQ(device->GetBoundTexture(kMetalStageFragment, 0), id);
    triangle.Draw();
    // The pass break: the new encoder gets the bound texture again without a new SetTextures, and the
    // draw opens the pass itself.
    device->SetRenderTargets(Setup(second, nullptr));
    triangle.Draw();
    device->SubmitAndWait();
    for (RenderSurfaceHandle target : {first, second})
    {
        EXPECT_EQ(ReadPixel(TextureOf(target), 1, 4), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(ReadPixel(TextureOf(target), 6, 4), (Pixel{0, 255, 0, 255}));
    }
}

// A texture deleted and made again under its id while bound: the next draw of the pass samples the
// new texture, never the one that went.
TEST_F(MetalTexturesTest, ATextureMadeAgainUnderItsIdInAPassIsTheOneTheNextDrawSamples)
{
    const TextureID id = NewId();
    TexturedPrograms programs(*device, id);
    ASSERT_TRUE(programs.Supported());
    const uint8_t first[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    // Neither colour occurs in the first texture, so a pixel still sampled from the old one cannot
    // pass for the new.
    const uint8_t second[8] = {0, 0, 255, 255, 255, 255, 255, 255};
    // The sampler settings belong to the id's entry, which goes when the texture is deleted, so
    // they are set again after every upload.
    auto upload = [&](const uint8_t* texels) {
        device->UploadTexture2D(id, 2, texels, 8, 2, 1, kFormatRGBA32, 1, 0, 0, 0);
        device->SetTextureParams(id, 2, 0, 1, 0, false, 0, 0.0f, 0);
    };
    upload(first);

    MetalFullScreenTriangle triangle(*device);
    device->BeginFrame();
    device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    RenderSurfaceHandle target = Color(8, 8);
    device->SetRenderTargets(Setup(target, nullptr));
    device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    programs.Set();
    triangle.Draw();
    // The first draw is recorded but not yet submitted when its texture is deleted, so this also
    // covers deleting a texture that pending work still uses.
    device->DeleteTexture(id);
    upload(second);
    // The id is the same as before, so comparing ids alone would show no change and leave the old
    // texture in the encoder. Setting the programs again has to bind the new one.
    programs.Set();
    triangle.Draw();
    device->SubmitAndWait();
    // Both draws cover the whole target, so what is read here comes from the second one.
    EXPECT_EQ(ReadPixel(TextureOf(target), 1, 4), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(ReadPixel(TextureOf(target), 6, 4), (Pixel{255, 255, 255, 255}));
}
} // namespace
