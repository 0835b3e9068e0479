/*
 * Tests 2D arrays and volumes without a graphics device: RecordingTextureBridge stands in for it
 * and records uploads and deletions. For both types the tests go through the checks of
 * InitTexture, the layout of mip levels and slices in the buffer, and what is kept after an
 * upload. The stored form is written, read back and then damaged one field at a time, and
 * LogCapture counts the messages. A bridge is declared before the textures that use it, so it
 * outlives them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
// Owns one engine object for a scope, so an ASSERT that leaves the test early still destroys it.
// It must not be copied, as the copy would destroy the same object again.
template <class T>
struct Holder
{
    T* object = NewObject<T>();
    ~Holder() { DestroyAndFreeObject(object); }
    T* operator->() const { return object; }
};

// Writes the object's stored form with options 0. Read uses the same options, and the byte offsets
// in the corruption tables depend on them.
template <class T>
std::vector<uint8_t> Write(T& object)
{
    return WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { object.VirtualTransfer(writer); });
}

template <class T>
void Read(const std::vector<uint8_t>& bytes, T& object)
{
    ReadWithOptions<StreamReader>(bytes, TransferOptions(0), [&](StreamReader& reader) { object.VirtualTransfer(reader); });
}

bool AllBytes(const uint8_t* data, size_t size, uint8_t value)
{
    return std::all_of(data, data + size, [value](uint8_t b) { return b == value; });
}
} // namespace

// Each row is refused with its own message. Row two has a bad size as well as the invalid format
// 28 and must report the size, which fixes the order of those two checks.
TEST(Texture2DArray, InitTextureChecksInOrder)
{
    RecordingTextureBridge bridge;
    bridge.maxSize = 2048;
    bridge.maxSlices = 256;
    struct Case
    {
        bool supported;
        int width, height, depth, format;
        const char* message;
    };
    const Case cases[] = {
        {false, 4, 4, 1, kTexFormatRGBA32, "Texture2DArray is not supported on this platform/GPU"},
        {true, 4, 12, 1, 28, "Texture2DArray has non-power of two size"},
        {true, 4, 4, 1, 28, "Invalid texture format (28) for Texture2DArray"},
        {true, 0, 256, 4, kTexFormatRGBA32, "Texture2DArray has out of range width (got 0 max supported 2048)"},
        {true, 4, 4096, 4, kTexFormatRGBA32, "Texture2DArray has out of range height (got 4096 max supported 2048)"},
        {true, 256, 256, 0, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 0 max supported 256)"},
        {true, 4, 4, 257, kTexFormatRGBA32, "Texture2DArray has out of range depth (got 257 max supported 256)"},
    };
    Holder<Texture2DArray> kept;
    // A small valid texture of 2 * 2 * 4 = 16 bytes, there to show that a refused call does not
    // touch it.
    ASSERT_TRUE(kept->InitTexture(2, 2, 1, kTexFormatRGBA32, false));
    for (const Case& c : cases)
    {
        bridge.has2DArray = c.supported;
        LogCapture log;
        EXPECT_FALSE(kept->InitTexture(c.width, c.height, c.depth, c.format, false)) << c.message;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        // A failure leaves the previous buffer in place.
        EXPECT_EQ(kept->GetDataWidth(), 2);
        EXPECT_EQ(kept->GetDataSize(), 16u);
    }

    bridge.has2DArray = true;
    Holder<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(128, 64, 3, kTexFormatRGBA32, true));
    // The longer edge decides the count: 128, 64, 32, 16, 8, 4, 2, 1 makes 8 levels.
    EXPECT_EQ(array->CountMipmaps(), 8);
    EXPECT_EQ(array->GetSliceSize(), ComputeMipChainSize(128, 64, kTexFormatRGBA32, 8));
    // Each slice holds its complete mip chain and the slices follow one another without gaps.
    EXPECT_EQ(array->GetDataSize(), array->GetSliceSize() * 3);
    EXPECT_TRUE(AllBytes(array->GetData(), array->GetDataSize(), 0xFF));
    // Compressed formats are accepted.
    EXPECT_TRUE(array->InitTexture(8, 8, 2, kTexFormatETC_RGB4, false));
}

TEST(Texture2DArray, UploadsSlicesKeepsTheBufferAndRebuildsMipsPerSlice)
{
    RecordingTextureBridge bridge;
    Holder<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    array->SetIsReadable(false);
    // A slice is 20 bytes: 16 for the 2x2 level and 4 for the 1x1 level. Level 1 thus starts at
    // byte 16 of a slice.
    const size_t slice = array->GetSliceSize();
    // Only level 0 is filled. Level 1 keeps its initial 0xFF until Apply(true) rebuilds it, so
    // finding 40 and 80 there proves the rebuild and that the slices are not mixed.
    std::memset(array->GetData(), 40, 16);
    std::memset(array->GetData() + slice, 80, 16);
    array->Apply(true);
    ASSERT_EQ(bridge.uploads.size(), 1u);
    const RecordingTextureBridge::Upload& upload = bridge.uploads[0];
    EXPECT_EQ(upload.shape, RecordingTextureBridge::k2DArray);
    EXPECT_EQ(upload.depth, 2);
    EXPECT_EQ(upload.mipCount, 2);
    EXPECT_EQ(upload.elementSize, slice);
    EXPECT_EQ(upload.flags, 0u);
    // Level 1 of each slice is its own average.
    EXPECT_EQ(upload.pixels[16], 40);
    EXPECT_EQ(upload.pixels[slice + 16], 80);
    // Although marked unreadable, an array keeps its buffer after the upload; the volume further
    // down gives it up.
    EXPECT_NE(array->GetData(), nullptr);

    OwnedImage image(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(array->ExtractImage(image, kImageBlitCopy, false, 1));
    EXPECT_TRUE(AllBytes(image.GetData(), 16, 40));

    Holder<Texture2DArray> compressed;
    ASSERT_TRUE(compressed->InitTexture(8, 8, 1, kTexFormatETC_RGB4, true));
    LogCapture log;
    // Nothing is recomputed for a block format; the call only reports that.
    compressed->RebuildMipMap();
    EXPECT_EQ(log.CountContaining("Rebuilding mipmaps of compressed 2DArray textures is not supported"), 1u);
}

TEST(Texture2DArray, StoredFormRoundTripAndCorruptSizes)
{
    Holder<Texture2DArray> array;
    ASSERT_TRUE(array->InitTexture(4, 2, 3, kTexFormatRGB24, false));
    // Byte 30 is byte 6 of the second slice, as a 4x2 RGB24 slice has 24 bytes. Its survival shows
    // that data beyond the first slice is stored.
    array->GetData()[30] = 9;
    const std::vector<uint8_t> bytes = Write(*array.object);

    Holder<Texture2DArray> read;
    Read(bytes, *read.object);
    ASSERT_EQ(read->GetDataSize(), 72u);
    EXPECT_EQ(read->GetSliceSize(), 24u);
    EXPECT_EQ(read->GetData()[30], 9);
    EXPECT_EQ(read->GetTexelSize().y, 0.5f);

    // Empty name: width 4, height 8, depth 12, format 16, mip count 20, data size 24.
    const std::pair<size_t, int32_t> corruptions[] = {{4, 8}, {8, 4}, {12, 2}, {16, kTexFormatRGBA32}, {20, 2}, {16, 300}, {12, -1}};
    // Each change makes the header disagree with the 72 stored bytes or is invalid by itself.
    // Width 8 would need 144 bytes and depth 2 only 48, so surplus data is refused just like
    // missing data.
    for (const auto& [offset, value] : corruptions)
    {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + offset, &value, 4);
        LogCapture log;
        RecordingTextureBridge bridge;
        Holder<Texture2DArray> target;
        Read(bad, *target.object);
        // A corrupt texture ends up with no buffer at all, so no later step can read past the
        // stored bytes by relying on the damaged sizes.
        EXPECT_EQ(target->GetData(), nullptr) << offset;
        EXPECT_EQ(log.CountContaining("Texture data is corrupt"), 1u) << offset;
        // The after-load step must cope with the missing buffer and upload nothing.
        target->OnAfterLoad(1);
        EXPECT_TRUE(bridge.uploads.empty()) << offset;
    }
}

// Runs the refusals of the volume, including sizes that pass one check and fail a later one: a
// zero edge gets past the power-of-two test and is caught by the range test. The last row asks for
// 2048 * 2048 * 128 * 16 bytes, or 8 GB, which would wrap to 0 in 32 bits.
TEST(Texture3D, InitTextureChecksInOrder)
{
    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    const Case cases[] = {
        {24, 32, 32, kTexFormatRGBA32, "Texture3D has non-power of two size (24x32x32)"},
        {4, 4, 4, 28, "Invalid texture format (28) for Texture3D"},
        {32, 32, 32, kTexFormatETC_RGB4, "Texture3D does not support compressed formats (format 34)"},
        {4096, 1, 1, kTexFormatRGBA32, "Texture3D has out of range width / height / depth (4096x1x1, max allowed 2048)"},
        {-4, 1, 1, kTexFormatRGBA32, "Texture3D has non-power of two size (-4x1x1)"},
        // A zero edge makes no volume.
        {4, 0, 4, kTexFormatRGBA32, "Texture3D has out of range width / height / depth (4x0x4, max allowed 2048)"},
        {2048, 2048, 128, kTexFormatRGBAFloat, "Texture3D (2048x2048x128) is too large, currently up to 2GB is allowed"},
    };
    Holder<Texture3D> volume;
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_FALSE(volume->InitTexture(c.width, c.height, c.depth, c.format, false)) << c.message;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_EQ(volume->GetData(), nullptr);
    }
    ASSERT_TRUE(volume->InitTexture(16, 8, 4, kTexFormatRGBA32, true));
    EXPECT_EQ(volume->CountMipmaps(), 5);
    // All three edges halve and stop at 1: 16x8x4, 8x4x2, 4x2x1, 2x1x1 and 1x1x1 have 512, 64, 8,
    // 2 and 1 pixels.
    EXPECT_EQ(volume->GetDataSize(), 4u * (512 + 64 + 8 + 2 + 1));
    // One spare pixel after the end, filled like the rest.
    EXPECT_TRUE(AllBytes(volume->GetData(), volume->GetDataSize() + 4, 0xCD));
}

TEST(Texture3D, SetPixelsWritesALevelAsItsSlicesStacked)
{
    Holder<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(16, 8, 4, kTexFormatRGBA32, true));
    std::vector<ColorRGBAf> colors(64, ColorRGBAf(0, 0, 1, 1));
    // Pixel 63 is the last one of the second slice, so it lands in the right place only if both
    // slices are written one after the other.
    colors[63] = ColorRGBAf(1, 0, 0, 1);
    ASSERT_TRUE(volume->SetPixels(64, colors.data(), 1));
    // Level 1 (8 x 4 x 2) starts after level 0's 512 pixels; its last pixel is the red one.
    const uint8_t* level1 = volume->GetData() + 512 * 4;
    EXPECT_EQ(level1[0], 0);
    EXPECT_EQ(level1[2], 255);
    EXPECT_EQ(level1[63 * 4], 255);
    EXPECT_EQ(level1[64 * 4], 0xCD); // level 2 untouched

    LogCapture log;
    // A count of zero fails without a message, unlike the other refusals here.
    EXPECT_FALSE(volume->SetPixels(0, colors.data(), 0));
    EXPECT_EQ(log.Count(), 0u);
    // The volume has levels 0 to 4, so 5 is the first invalid one.
    EXPECT_FALSE(volume->SetPixels(64, colors.data(), 5));
    EXPECT_EQ(log.CountContaining("Invalid mip level"), 1u);
    // Level 1 needs 8 * 4 * 2 = 64 colours; 16 are refused before anything could be read past the
    // array.
    EXPECT_FALSE(volume->SetPixels(16, colors.data(), 1));
    EXPECT_EQ(log.CountContaining("Array size must be at least width*height"), 1u);
    Holder<Texture3D> empty;
    EXPECT_FALSE(empty->SetPixels(64, colors.data(), 0));
    EXPECT_EQ(log.CountContaining("Texture has no data"), 1u);
}

TEST(Texture3D, UnreadableVolumeDropsItsBufferAfterUpload)
{
    RecordingTextureBridge bridge;
    // The caller owns the returned volume, and this test destroys it by hand at the end.
    Texture3D* volume = CreateScriptTexture3D(4, 4, 2, kTexFormatAlpha8, true);
    ASSERT_NE(volume, nullptr);
    ASSERT_EQ(bridge.uploads.size(), 1u); // after-load mode 4 with data uploads
    EXPECT_EQ(bridge.uploads[0].shape, RecordingTextureBridge::k3D);
    EXPECT_EQ(bridge.uploads[0].mipCount, 3);
    // The levels are 4x4x2, 2x2x1 and 1x1x1, at one byte per pixel.
    EXPECT_EQ(bridge.uploads[0].pixels.size(), 32u + 4u + 1u);

    volume->MakeNoLongerReadable();
    // The upload comes first and the buffer is dropped after it, hence a second recorded upload
    // and no data. From here on the CPU side cannot serve any more reads.
    volume->Apply(true);
    EXPECT_EQ(bridge.uploads.size(), 2u);
    EXPECT_EQ(volume->GetData(), nullptr);
    OwnedImage image(4, 4, kTexFormatAlpha8);
    EXPECT_FALSE(volume->ExtractImage(image, kImageBlitCopy, false, 0));
    // Not reloadable: a global reload leaves it alone.
    volume->UnloadFromGfxDevice(false);
    EXPECT_TRUE(bridge.deleted.empty());
    // With true the device texture goes even though there is no buffer to restore it from.
    volume->UnloadFromGfxDevice(true);
    EXPECT_EQ(bridge.deleted.size(), 1u);
    DestroyAndFreeObject(volume);

    LogCapture log;
    // On failure the function returns null and not a half-made object, so there is nothing to
    // destroy.
    EXPECT_EQ(CreateScriptTexture3D(3, 4, 4, kTexFormatRGBA32, false), nullptr);
    EXPECT_EQ(log.CountContaining("Texture3D has non-power of two size (3x4x4)"), 1u);
}

TEST(Texture3D, StoredFormsOfBothVersionsAndCorruptSizes)
{
    Holder<Texture3D> volume;
    ASSERT_TRUE(volume->InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    volume->GetData()[3] = 11;
    const std::vector<uint8_t> bytes = Write(*volume.object);
    {
        Holder<Texture3D> read;
        Read(bytes, *read.object);
        EXPECT_EQ(read->GetDataSize(), volume->GetDataSize());
        EXPECT_EQ(read->CountMipmaps(), 3);
        EXPECT_EQ(read->GetData()[3], 11);
    }

    // Version 1: a bool m_MipMap where m_MipCount is now (empty name, four ints, then the bool).
    TypeTree tree(MemoryLabel::Test);
    // The old layout is made from the current one: the type tree is built from a live volume, then
    // its version and the one changed field are edited.
    TypeTreeBuilder builder(0, tree, volume.object, static_cast<int32_t>(sizeof(Texture3D)));
    builder.BeginTransfer("Base", "Texture3D", volume.object, kNoTransferMetaFlags);
    volume->VirtualTransfer(builder);
    builder.EndTransfer();
    tree.GetMutableNode(tree.Root()).m_Version = 1;
    const TypeTreeIterator mip = tree.Root().FindChild("m_MipCount");
    // The edits below need a real node, so the test stops here if the field is not found.
    ASSERT_FALSE(mip.IsNull());
    tree.SetTypeName(mip, "bool");
    tree.SetName(mip, "m_MipMap");
    // The bool takes one byte in the tree, but three bytes of padding follow it in the data, so it
    // fills the same four bytes as the mip count.
    tree.GetMutableNode(mip).m_ByteSize = 1;
    std::vector<uint8_t> old(bytes.begin(), bytes.begin() + 20);
    old.insert(old.end(), {1, 0, 0, 0});
    // Bytes 0 to 19 and everything from 24 on are the same in both versions; only the four bytes
    // between them are replaced.
    old.insert(old.end(), bytes.begin() + 24, bytes.end());
    Holder<Texture3D> converted;
    EXPECT_TRUE(ReadConverted(tree, old, *converted.object, "Texture3D"));
    // The old form stores no count, only that there are mips; reading it yields the full chain of
    // 4x2x2, which is 3 levels.
    EXPECT_EQ(converted->CountMipmaps(), 3);
    ASSERT_NE(converted->GetData(), nullptr);
    EXPECT_EQ(converted->GetData()[3], 11);

    // Empty name: width 4, height 8, depth 12, format 16, mip count 20.
    const std::pair<size_t, int32_t> corruptions[] = {{4, 8}, {12, 4}, {16, kTexFormatETC_RGB4}, {20, 1}, {20, 9}, {8, 4096}};
    // The intact volume stores 64 + 8 + 4 = 76 bytes in 3 levels. A mip count of 1 would account
    // for only 64 of them, 9 is more than the size allows, and the height 4096 is above the limit
    // of 2048.
    for (const auto& [offset, value] : corruptions)
    {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + offset, &value, 4);
        LogCapture log;
        Holder<Texture3D> target;
        Read(bad, *target.object);
        EXPECT_EQ(target->GetData(), nullptr) << offset;
        EXPECT_EQ(log.CountContaining("Texture data is corrupt"), 1u) << offset;
    }
}
