/*
 * Checks 2D textures against a fake graphics device that records what is uploaded: size and format
 * checks, the sizes and formats that reach the device, pixel access, and the stored form. A bridge
 * installs itself globally for its lifetime, and tests declare it before their textures, so the
 * textures are destroyed while it is still installed. The storage tests need no device; they write
 * a texture to bytes, alter the bytes or the type tree, and read them back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Records the uploads and deletions textures ask of the device.
class UploadBridge : public TextureDeviceBridge
{
public:
    struct Upload
    {
        uint32_t id;
        int width, height, format, mipCount;
        uint32_t flags;
        // A copy of the bytes, so a test can still compare them after the texture has released its
        // own pixel data.
        std::vector<uint8_t> pixels;
    };

    // Installed for the whole process, so only one bridge may be alive at a time: the destructor
    // clears the slot without restoring an earlier bridge.
    UploadBridge() { SetTextureDeviceBridge(this); }
    ~UploadBridge() override { SetTextureDeviceBridge(nullptr); }

    // Every call gives a new number, which lets a test tell a texture's main ID from that of a
    // second upload.
    uint32_t CreateTextureID() override { return ++m_NextID; }
    void FreeTextureID(uint32_t) override {}
    void SetTextureParams(uint32_t, int, int, int, int, bool, int, float, int) override {}
    const TextureSamplerCaps& GetSamplerCaps() const override { return caps; }
    // Refuses a single format, which a test picks through the public field; the default value
    // matches none of the formats used here.
    bool IsFormatSupported(int32_t format) const override { return format != unsupportedFormat; }
    int GetMaxTextureSize() const override { return maxSize; }
    void UploadTexture2D(uint32_t id, int, const uint8_t* pixels, size_t bytes, int width, int height, int32_t format, int mipCount,
                         uint32_t flags, int, int) override
    {
        uploads.push_back({id, width, height, format, mipCount, flags, std::vector<uint8_t>(pixels, pixels + bytes)});
    }
    void DeleteTexture(uint32_t id) override { deleted.push_back(id); }

    TextureSamplerCaps caps;
    int unsupportedFormat = -100;
    int maxSize = 16384;
    std::vector<Upload> uploads;
    std::vector<uint32_t> deleted;

private:
    uint32_t m_NextID = 500;
};

// Frees the texture when the scope ends, which also covers the early return of a failed ASSERT.
struct TextureHolder
{
    Texture2D* texture = NewObject<Texture2D>();
    ~TextureHolder() { DestroyAndFreeObject(texture); }
    Texture2D* operator->() const { return texture; }
};
} // namespace

TEST(Texture2D, InitTextureChecks)
{
    UploadBridge bridge;
    bridge.unsupportedFormat = kTexFormatRGBAHalf;
    TextureHolder texture;
    struct Case
    {
        int width, height, format;
        const char* message;
    };
    // 16385 is one past the largest accepted edge, 16384. The last case needs the bridge to refuse
    // the half-float format, as set up above.
    const Case cases[] = {
        {16385, 1, kTexFormatRGBA32, "Texture has out of range width / height"},
        {-1, 4, kTexFormatRGBA32, "Texture has out of range width / height"},
        {4, 4, 28, "TextureFormat is invalid!"},
        {4, 4, kTexFormatRGBAHalf, "TextureFormat 17 is not supported on this platform"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format));
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
    }
    // Compressed formats the device lacks are accepted (they are decoded at upload).
    bridge.unsupportedFormat = kTexFormatETC_RGB4;
    EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatETC_RGB4));
    // The byte count overflows 32 bits: refused without a message.
    LogCapture log;
    // 16384 * 16384 pixels of 16 bytes are already 2^32, one more than 32 bits can hold, even
    // before the last argument of 2 is counted.
    EXPECT_FALSE(texture->InitTexture(16384, 16384, kTexFormatRGBAFloat, 0, 2));
    EXPECT_EQ(log.Count(), 0u);

    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatRGBA32, Texture2D::kMipmapMask));
    // The longer edge sets the chain: 256, 128, 64, 32, 16, 8, 4, 2, 1 makes 9 levels.
    EXPECT_EQ(texture->CountMipmaps(), 9);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
}

TEST(Texture2D, UploadFollowsTheDeviceRules)
{
    UploadBridge bridge;
    bridge.caps.npotSupport = 1; // restricted
    {
        TextureHolder texture;
        // Under restricted support, mipmaps rule out the 100 x 60 size, so each edge grows to the
        // next power of two, 128 x 64.
        ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask));
        EXPECT_EQ(texture->GetGLWidth(), 128);
        EXPECT_EQ(texture->GetGLHeight(), 64);
        texture->UploadTexture();
        ASSERT_EQ(bridge.uploads.size(), 2u);
        EXPECT_EQ(bridge.uploads[0].width, 128);
        EXPECT_EQ(bridge.uploads[1].width, 128);
        EXPECT_EQ(bridge.uploads[1].id, texture->GetTextureID());
        // Two images go up under different IDs, and the one under the texture's own ID comes
        // second.
        EXPECT_NE(bridge.uploads[0].id, bridge.uploads[1].id);
        // Texel size follows the authored width of 100, not the padded 128.
        EXPECT_FLOAT_EQ(texture->GetTexelSize().x, 1.0f / 100);
        EXPECT_TRUE(texture->GetCPUData() != nullptr); // readable
    }
    // The bridge serves all the blocks, so the list is emptied to let each one count its uploads
    // from zero.
    bridge.uploads.clear();
    {
        TextureHolder texture;
        // The same size without mipmaps is allowed under restricted support and goes up once,
        // unpadded.
        ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0));
        EXPECT_TRUE(texture->CanUseNPOT());
        texture->SetIsReadable(false);
        texture->UploadTexture();
        ASSERT_EQ(bridge.uploads.size(), 1u);
        EXPECT_EQ(bridge.uploads[0].width, 100);
        EXPECT_EQ(bridge.uploads[0].flags, 1u);
        // A texture that is not readable gives up its pixels once they are uploaded.
        EXPECT_TRUE(texture->GetCPUData() == nullptr);
    }
    bridge.uploads.clear();
    bridge.caps.npotSupport = 2;
    {
        // Master texture limit 2 on 64 x 16 with 7 mips: one level is skipped (8 stays the smallest edge).
        Texture::SetMasterTextureLimit(2, false);
        TextureHolder texture;
        ASSERT_TRUE(texture->InitTexture(64, 16, kTexFormatRGBA32, Texture2D::kMipmapMask));
        texture->UploadTexture();
        // The limit is static and has to be reset after the upload that uses it, but before the
        // first ASSERT, whose early return would leave it set for later tests.
        Texture::SetMasterTextureLimit(0, false);
        ASSERT_EQ(bridge.uploads.size(), 1u);
        // Skipping two levels would give 16 x 4, with an edge below 8, so the upload starts at 32
        // x 8 and keeps 7 - 1 = 6 levels.
        EXPECT_EQ(bridge.uploads[0].width, 32);
        EXPECT_EQ(bridge.uploads[0].height, 8);
        EXPECT_EQ(bridge.uploads[0].mipCount, 6);
    }
    bridge.uploads.clear();
    {
        bridge.maxSize = 2048;
        TextureHolder texture;
        // InitTexture accepts 4096 although the device now stops at 2048; the device limit takes
        // effect at upload.
        ASSERT_TRUE(texture->InitTexture(4096, 4096, kTexFormatAlpha8, 0));
        texture->UploadTexture();
        bridge.maxSize = 16384;
        ASSERT_EQ(bridge.uploads.size(), 1u);
        // Instead of the oversized image a single pixel is sent; four bytes are exactly one ARGB32
        // pixel.
        EXPECT_EQ(bridge.uploads[0].width, 1);
        EXPECT_EQ(bridge.uploads[0].format, kTexFormatARGB32);
        EXPECT_EQ(bridge.uploads[0].pixels, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
    }
    bridge.uploads.clear();
    {
        // Block-compressed 30 x 30: the width is no multiple of 4, so a padded copy goes up as well.
        TextureHolder texture;
        ASSERT_TRUE(texture->InitTexture(30, 30, kTexFormatETC_RGB4, 0));
        EXPECT_EQ(texture->GetGLWidth(), 32);
        texture->UploadTexture();
        ASSERT_EQ(bridge.uploads.size(), 2u);
        // The padded 32 x 32 copy is sent first, as decoded RGBA32, and the compressed blocks
        // follow in their own format.
        EXPECT_EQ(bridge.uploads[0].format, kTexFormatRGBA32);
        EXPECT_EQ(bridge.uploads[1].format, kTexFormatETC_RGB4);
    }
}

TEST(Texture2D, PixelAccessApplyAndErrors)
{
    UploadBridge bridge;
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    const std::vector<ColorRGBAf> red(16, ColorRGBAf(1, 0, 0, 1));
    ASSERT_TRUE(texture->SetPixels(0, 0, 4, 4, 16, red.data(), 0, 0));
    // Pixel (1, 1) lies in the 2 x 2 block that level 1 averages into its pixel (0, 0), which is
    // the one read back below.
    texture->SetPixel(0, 1, 1, ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(texture->GetPixel(0, 1, 1).b, 1.0f);
    texture->Apply(true, false);
    // Level 1 was rebuilt from level 0 (box filter: one of four blue).
    ColorRGBAf level1;
    ASSERT_TRUE(texture->GetPixels(0, 0, 1, 1, 1, &level1, 0));
    // (0 + 0 + 0 + 1) / 4 = 0.25. An 8-bit channel cannot hold that exactly, 64 / 255 being about
    // 0.251, hence the wide tolerance.
    EXPECT_NEAR(level1.b, 0.25f, 0.01f);
    ASSERT_EQ(bridge.uploads.size(), 1u);
    EXPECT_EQ(bridge.uploads[0].mipCount, 3);

    // The second argument gives up the CPU copy for good: from here on reads fail and another
    // upload has nothing to send.
    texture->Apply(false, true);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_FALSE(texture->IsReloadable());
    LogCapture log;
    ColorRGBAf out[1];
    EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, out, 0));
    EXPECT_EQ(log.CountContaining("is not readable, the texture memory can not be accessed from scripts"), 1u);
    texture->UploadTexture();
    EXPECT_EQ(log.CountContaining("No texture data available to upload"), 1u);

    // Resize works even on the unreadable texture and gives it a compressed format, which the
    // mipmap rebuild then refuses.
    ASSERT_TRUE(texture->Resize(8, 2, kTexFormatETC_RGB4, true));
    texture->RebuildMipMap();
    EXPECT_EQ(log.CountContaining("Rebuilding mipmaps of compressed textures is not supported"), 1u);
}

TEST(Texture2D, StoredFormRoundTripAndCorruptSizes)
{
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(4, 2, kTexFormatRGB24, 0));
    std::vector<ColorRGBAf> colors;
    for (int i = 0; i < 8; ++i)
        colors.emplace_back(i / 8.0f, 0.5f, 1.0f, 1.0f);
    ASSERT_TRUE(texture->SetPixels(0, 0, 4, 2, 8, colors.data(), 0, 0));
    texture->SetName("bricks");
    const std::vector<uint8_t> bytes = WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { texture->VirtualTransfer(writer); });

    TextureHolder read;
    ReadWithOptions<StreamReader>(bytes, TransferOptions(0), [&](StreamReader& reader) { read->VirtualTransfer(reader); });
    ASSERT_TRUE(read->GetCPUData() != nullptr);
    EXPECT_EQ(read->GetDataWidth(), 4);
    EXPECT_EQ(read->GetTextureFormat(), kTexFormatRGB24);
    // 4 x 2 pixels of 3 bytes are 24 bytes, the whole image.
    EXPECT_EQ(std::memcmp(read->GetCPUData()->GetData(), texture->GetCPUData()->GetData(), 24), 0);
    EXPECT_STREQ(read->GetName(), "bricks");

    // Offsets after the name "bricks" (4 + 6 bytes, padded to 12): width at 12, height 16, image
    // size 20, format 24, mip count 28.
    struct Corruption
    {
        size_t offset;
        int32_t value;
    };
    // Each value breaks one rule: a width too large or negative; 4 bytes where the image needs 24;
    // an unknown format; a format needing 4 * 2 * 16 = 128 bytes; 40 mips where 4 x 2 allows 3;
    // and a size far beyond the stream.
    const Corruption corruptions[] = {{12, 100000}, {12, -4}, {20, 4}, {24, 200}, {24, kTexFormatRGBAFloat}, {28, 40}, {20, 0x7FFFFFFF}};
    for (const Corruption& c : corruptions)
    {
        // Every case starts from the good bytes, so only one field is wrong at a time.
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        LogCapture log;
        TextureHolder target;
        ReadWithOptions<StreamReader>(bad, TransferOptions(0), [&](StreamReader& reader) { target->VirtualTransfer(reader); });
        EXPECT_TRUE(target->GetCPUData() == nullptr) << c.offset;
        // A refused texture ends up empty, not with the dimensions read before the error was
        // found.
        EXPECT_EQ(target->GetDataWidth(), 0);
        EXPECT_EQ(log.CountContaining("Texture data is corrupt"), 1u) << c.offset;
    }
}

TEST(Texture2D, VersionOneMipMapFlagGivesTheFullChain)
{
    TextureHolder texture;
    ASSERT_TRUE(texture->InitTexture(256, 128, kTexFormatRGBA32, Texture2D::kMipmapMask));
    const std::vector<uint8_t> current = WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { texture->VirtualTransfer(writer); });

    // The version 1 tree: a bool m_MipMap where m_MipCount is now.
    TypeTree tree(MemoryLabel::Test);
    // The old tree is derived from the current one: build it from a live texture, then patch the
    // version and the one field that differs.
    TypeTreeBuilder builder(0, tree, texture.texture, static_cast<int32_t>(sizeof(Texture2D)));
    builder.BeginTransfer("Base", "Texture2D", texture.texture, kNoTransferMetaFlags);
    texture->VirtualTransfer(builder);
    builder.EndTransfer();
    tree.GetMutableNode(tree.Root()).m_Version = 1;
    const TypeTreeIterator mip = tree.Root().FindChild("m_MipCount");
    ASSERT_FALSE(mip.IsNull());
    tree.SetTypeName(mip, "bool");
    tree.SetName(mip, "m_MipMap");
    // Has to agree with the bytes below; a size of 4 would make the reader take m_IsReadable and
    // the padding as part of the flag.
    tree.GetMutableNode(mip).m_ByteSize = 1;

    // Empty name (4 bytes), four ints, then the bool, m_IsReadable and padding to 24.
    std::vector<uint8_t> old(current.begin(), current.begin() + 20);
    // True, meaning a full chain. Taken as a count, it would give one level instead of 9.
    old.push_back(1);
    // In the current layout the mip count fills bytes 20 to 23, which puts m_IsReadable at 24.
    old.push_back(current[24]);
    old.push_back(0);
    old.push_back(0);
    // The rest is copied from byte 28, where the current layout is aligned again. It now starts at
    // 24, also a multiple of 4, so later fields keep their alignment.
    old.insert(old.end(), current.begin() + 28, current.end());

    TextureHolder read;
    EXPECT_TRUE(ReadConverted(tree, old, *read.texture, "Texture2D"));
    ASSERT_TRUE(read->GetCPUData() != nullptr);
    EXPECT_EQ(read->CountMipmaps(), 9);
    EXPECT_EQ(read->GetDataWidth(), 256);
}
