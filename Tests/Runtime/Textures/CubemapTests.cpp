/*
 * Exercises cube maps, cube map arrays and the map from texture ids to textures, through their
 * public calls and their stored byte form. RecordingTextureBridge stands in for the graphics
 * device and keeps what is sent to it, so a test inspects uploads, parameters and deletions
 * instead of rendering. Write turns an object into bytes through VirtualTransfer and Read feeds
 * bytes into another object, which lets a test alter the stored form in between. Refusals are
 * checked by counting log messages, so a LogCapture has to exist before the call that logs. Where
 * a bridge is declared before the holders, reverse destruction order keeps it alive until those
 * textures are gone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
// Owns one object from creation to the end of the scope, so a failed ASSERT that returns early
// still frees it. Keep it a local and do not copy it, since both copies would destroy the same
// object.
template <class T>
struct Holder
{
    T* object = NewObject<T>();
    ~Holder() { DestroyAndFreeObject(object); }
    T* operator->() const { return object; }
};

// Uses the same transfer options (0) as Read, so bytes made here are read back under equal
// settings.
template <class T>
std::vector<uint8_t> Write(T& object)
{
    return WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { object.VirtualTransfer(writer); });
}

// The reader type is named by the caller, while T is deduced: StreamReader takes bytes in native
// order, SwappingStreamReader takes them in the opposite order.
template <class Reader, class T>
void Read(const std::vector<uint8_t>& bytes, T& object)
{
    ReadWithOptions<Reader>(bytes, TransferOptions(0), [&](Reader& reader) { object.VirtualTransfer(reader); });
}
} // namespace

TEST(Cubemap, InitTextureRefusesNonPowerOfTwoThenNonSquareFaces)
{
    struct Case
    {
        int width, height;
        const char* message;
    };
    const Case cases[] = {
        {64, 32, "Cubemap faces must be square"},
        {48, 48, "Texture has non-power of two size"},
        {48, 32, "Texture has non-power of two size"}, // the power-of-two test runs first
    };
    for (const Case& c : cases)
    {
        // A fresh cube map per case, so the missing CPU data below is the result of this refusal
        // alone.
        Holder<Cubemap> cube;
        LogCapture log;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0)) << c.width << "x" << c.height;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.width << "x" << c.height;
        EXPECT_EQ(cube->GetCPUData(), nullptr);
    }
    Holder<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ASSERT_NE(cube->GetCPUData(), nullptr);
    EXPECT_EQ(cube->GetCPUData()->GetImageCount(), 6);
    // The levels are 16, 8, 4, 2 and 1 pixels wide, which makes 5.
    EXPECT_EQ(cube->CountMipmaps(), 5);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    // A new cube map lists six null source textures.
    ASSERT_EQ(cube->GetSourceTextures().size(), 6u);
    for (const PPtr<Texture2D>& source : cube->GetSourceTextures())
        EXPECT_EQ(source.GetInstanceID(), 0);
}

TEST(Cubemap, UploadsSixFacesClampedAndDropsUnreadablePixels)
{
    RecordingTextureBridge bridge;
    Holder<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    cube->SetWrapMode(0);
    for (int face = 0; face < 6; ++face)
        cube->SetPixel(face, 0, 0, ColorRGBAf(face / 5.0f, 0, 0, 1));
    // Dropping what was recorded so far means the parameters checked below were sent by Apply, not
    // by SetWrapMode.
    bridge.params.clear();
    cube->Apply(false, true);

    ASSERT_EQ(bridge.uploads.size(), 1u);
    const RecordingTextureBridge::Upload& upload = bridge.uploads[0];
    EXPECT_EQ(upload.shape, RecordingTextureBridge::kCube);
    EXPECT_EQ(upload.width, 4);
    EXPECT_EQ(upload.mipCount, 3);
    EXPECT_EQ(upload.flags, 1u);
    // Size of one face with its levels 4, 2 and 1. Faces lie one after another at this distance,
    // so face n starts at faceSize * n with the red byte of its pixel (0, 0).
    const size_t faceSize = ComputeFullMipChainSize(4, 4, kTexFormatRGBA32);
    EXPECT_EQ(upload.elementSize, faceSize);
    ASSERT_EQ(upload.pixels.size(), faceSize * 6);
    // Red values of 0, 0.2, 0.4 and so on become the bytes 0, 51, 102, 153, 204 and 255, different
    // for each face, so swapped or repeated faces would show.
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(upload.pixels[faceSize * face], static_cast<uint8_t>(face / 5.0f * 255.0f + 0.5f)) << face;
    // Mode 0 was set above, yet 1 is reported and sent: the cube map stays clamped.
    EXPECT_EQ(cube->GetWrapMode(), 1);
    ASSERT_FALSE(bridge.params.empty());
    EXPECT_EQ(bridge.params.back().wrapMode, 1);
    EXPECT_EQ(bridge.params.back().dimension, kTexDimCube);
    EXPECT_EQ(FindTextureByID(cube->GetTextureID()), cube.object);
    // Not readable: the CPU copy is gone after the upload.
    EXPECT_EQ(cube->GetCPUData(), nullptr);
}

TEST(Cubemap, StoredDataWithoutSixSquareFacesIsNeverUploaded)
{
    // A texture's stored fields followed by an empty source list, read as a cube map: one square image,
    // and six images of 4 x 2.
    struct Case
    {
        int width, height, imageCount;
    };
    // Each case breaks one half of the condition: 4 x 4 x 1 is square but has one image, 4 x 2 x 6
    // has six images that are not square.
    for (const Case& c : {Case{4, 4, 1}, Case{4, 2, 6}})
    {
        Holder<Texture2D> flat;
        ASSERT_TRUE(flat->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, c.imageCount));
        std::vector<uint8_t> bytes = Write(*flat.object);
        // A Texture2D stream ends where a cube map goes on to read its source list, so a 32-bit
        // count of 0 completes it.
        AppendBytes<int32_t>(bytes, 0);

        RecordingTextureBridge bridge;
        Holder<Cubemap> cube;
        Read<StreamReader>(bytes, *cube.object);
        // Reading accepts the data as it is; the shape is only refused in OnAfterLoad, before
        // anything reaches the bridge.
        ASSERT_NE(cube->GetCPUData(), nullptr);
        EXPECT_EQ(cube->GetCPUData()->GetImageCount(), c.imageCount);
        LogCapture log;
        cube->OnAfterLoad(0);
        EXPECT_EQ(log.CountContaining("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"), 1u) << c.height;
        EXPECT_TRUE(bridge.uploads.empty()) << c.height;
    }
}

TEST(Cubemap, RebuildsTheMipChainOfEveryFace)
{
    Holder<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    for (int face = 0; face < 6; ++face)
    {
        // One flat colour per face: averaging leaves it unchanged, so the smallest level must show
        // its own face's green. Neighbouring faces differ by 0.2, far above the 0.01 tolerance, so
        // mixing faces would fail.
        const std::vector<ColorRGBAf> colors(16, ColorRGBAf(0, face / 5.0f, 0, 1));
        ASSERT_TRUE(cube->SetPixels(0, 0, 4, 4, 16, colors.data(), 0, face));
    }
    cube->RebuildMipMap();
    for (int face = 0; face < 6; ++face)
    {
        ColorRGBAf smallest;
        // Level 2 of the chain 4, 2, 1 is the single pixel.
        ASSERT_TRUE(cube->GetPixels(0, 0, 1, 1, 2, &smallest, face));
        EXPECT_NEAR(smallest.g, face / 5.0f, 0.01f) << face;
    }

    Holder<Cubemap> compressed;
    ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatETC_RGB4, Texture2D::kMipmapMask));
    LogCapture log;
    compressed->RebuildMipMap();
    EXPECT_EQ(log.CountContaining("Rebuilding mipmaps of compressed textures is not supported"), 1u);
}

TEST(Cubemap, SourceTexturesGoThroughTheStoredForm)
{
    Holder<Cubemap> cube;
    ASSERT_TRUE(cube->InitTexture(2, 2, kTexFormatRGBA32, 0));
    Holder<Texture2D> face;
    // Only slot 2 is filled, so the checks after reading show that entries keep their places and
    // that null ones stay null.
    cube->GetSourceTextures()[2] = PPtr<Texture2D>(face->GetInstanceID());
    const std::vector<uint8_t> bytes = Write(*cube.object);

    Holder<Cubemap> read;
    Read<StreamReader>(bytes, *read.object);
    ASSERT_EQ(read->GetSourceTextures().size(), 6u);
    EXPECT_EQ(read->GetSourceTextures()[2].GetInstanceID(), face->GetInstanceID());
    EXPECT_EQ(read->GetSourceTextures()[0].GetInstanceID(), 0);
    ASSERT_NE(read->GetCPUData(), nullptr);
    EXPECT_EQ(read->GetCPUData()->GetImageCount(), 6);

    // The remapping back-end visits all six entries and writes the new ids back.
    struct Negate : GenerateIDFunctor
    {
        int visited = 0;
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
        {
            ++visited;
            // Negation makes a written-back id differ from the one read, while a null id stays 0.
            return -id;
        }
    } negate;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&negate);
    read->VirtualTransfer(remapper);
    // Five of the six entries are null, so null references are visited as well.
    EXPECT_EQ(negate.visited, 6);
    EXPECT_EQ(read->GetSourceTextures()[2].GetInstanceID(), -face->GetInstanceID());
}

TEST(TextureIDMap, KeepsTheFirstTextureOfAnIdUntilItIsDestroyed)
{
    RecordingTextureBridge bridge;
    // A raw pointer instead of a Holder, because this texture is destroyed in the middle of the
    // test.
    Texture2D* first = NewObject<Texture2D>();
    Holder<Texture2D> second;
    const uint32_t id = first->GetTextureID();
    RegisterTextureID(id, first);
    RegisterTextureID(id, second.object);
    EXPECT_EQ(FindTextureByID(id), first);
    DestroyAndFreeObject(first);
    // The second registration was ignored, not kept in reserve: once the first texture is gone the
    // id finds nothing, although the second still lives.
    EXPECT_EQ(FindTextureByID(id), nullptr);
    EXPECT_EQ(FindTextureByID(0), nullptr);
}

TEST(CubemapArray, InitTextureChecksInOrder)
{
    RecordingTextureBridge bridge;
    bridge.maxSize = 1024;
    // A cube map takes six slices, so 2048 slices hold 341 of them (2046 slices); 342 would need
    // 2052.
    bridge.maxSlices = 2048;
    struct Case
    {
        bool supported;
        int width, height, count, format;
        const char* message;
    };
    // The rows pin the order of the checks. The 24-wide row also has the bad format 28 but reports
    // the size, so the power-of-two test precedes the format test. A width of 0 passes the
    // power-of-two test and is caught by the range test.
    const Case cases[] = {
        {false, 16, 16, 1, kTexFormatRGBA32, "TextureCubeArray is not supported on this platform/GPU"},
        {true, 24, 16, 1, 28, "TextureCubeArray has non-power of two size"},
        {true, 16, 16, 1, 28, "Invalid texture format (28) for TextureCubeArray"},
        {true, 0, 16, 1, kTexFormatRGBA32, "TextureCubeArray has out of range width (got 0 max supported 1024)"},
        {true, 2048, 16, 1, kTexFormatRGBA32, "TextureCubeArray has out of range width (got 2048 max supported 1024)"},
        {true, 16, 2048, 1, kTexFormatRGBA32, "TextureCubeArray has out of range height (got 2048 max supported 1024)"},
        {true, 16, 16, 0, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {true, 16, 16, 342, kTexFormatRGBA32, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
    };
    for (const Case& c : cases)
    {
        bridge.hasCubeArray = c.supported;
        Holder<CubemapArray> array;
        LogCapture log;
        EXPECT_FALSE(array->InitTexture(c.width, c.height, c.count, c.format, false)) << c.message;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
        EXPECT_EQ(array->GetData(), nullptr);
    }

    // The height is only validated: 64 x 32 gives 64 x 64 faces, every byte 0xFF.
    bridge.hasCubeArray = true;
    Holder<CubemapArray> array;
    ASSERT_TRUE(array->InitTexture(64, 32, 2, kTexFormatRGBA32, true));
    EXPECT_EQ(array->GetDataHeight(), 64);
    EXPECT_EQ(array->GetImageCount(), 12);
    EXPECT_EQ(array->CountMipmaps(), 7);
    EXPECT_EQ(array->GetFaceSize(), ComputeFullMipChainSize(64, 64, kTexFormatRGBA32));
    ASSERT_EQ(array->GetDataSize(), array->GetFaceSize() * 12u);
    const std::vector<uint8_t> filled(array->GetData(), array->GetData() + array->GetDataSize());
    // The count covers the smaller levels too, not just the top level of each face.
    EXPECT_EQ(std::count(filled.begin(), filled.end(), uint8_t{0xFF}), static_cast<long>(filled.size()));
}

TEST(CubemapArray, UploadsEveryFaceAndExtractsTheFirstFacesTopMip)
{
    RecordingTextureBridge bridge;
    Holder<CubemapArray> array;
    // Nothing to upload yet: the after-load modes 0 and 4 do nothing.
    array->OnAfterLoad(0);
    array->OnAfterLoad(4);
    EXPECT_TRUE(bridge.uploads.empty());

    ASSERT_TRUE(array->InitTexture(2, 2, 1, kTexFormatRGBA32, true));
    const uint32_t faceSize = array->GetFaceSize();
    for (int face = 0; face < 6; ++face)
        std::memset(array->GetData() + faceSize * face, 10 * (face + 1), faceSize);
    // The top level takes 2 x 2 x 4 = 16 bytes, so the 1x1 level begins at byte 16. The value 99
    // differs from the face's 10, which lets later checks tell the two levels apart.
    std::memset(array->GetData() + 16, 99, 4); // face 0's 1x1 level
    array->Apply(false);
    ASSERT_EQ(bridge.uploads.size(), 1u);
    EXPECT_EQ(bridge.uploads[0].shape, RecordingTextureBridge::kCubeArray);
    EXPECT_EQ(bridge.uploads[0].depth, 1);
    EXPECT_EQ(bridge.uploads[0].mipCount, 2);
    EXPECT_EQ(bridge.uploads[0].elementSize, faceSize);
    EXPECT_EQ(bridge.uploads[0].pixels[faceSize * 5], 60);
    EXPECT_TRUE(array->IsUploaded());

    OwnedImage image(2, 2, kTexFormatRGBA32);
    ASSERT_TRUE(array->ExtractImage(image, kImageBlitCopy, true, 3));
    // 10 is the fill of face 0; 99 would mean its small level was read, and 40 would mean face 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetData()[i], 10) << i;

    // Unloading deletes the device texture but keeps the CPU bytes, which the rebuild below still
    // works on.
    array->UnloadFromGfxDevice(false);
    EXPECT_EQ(bridge.deleted.size(), 1u);
    EXPECT_FALSE(array->IsUploaded());

    // Mips rebuilt per face from the top level.
    array->RebuildMipMaps();
    // The 99 is replaced by the average of four pixels of 10. Face 3 was filled with 10 * (3 + 1)
    // = 40 and must stay 40, untouched by face 0.
    EXPECT_EQ(array->GetData()[16], 10);
    EXPECT_EQ(array->GetData()[faceSize * 3 + 16], 40);
}

TEST(CubemapArray, StoredFormRoundTripEmptyCountAndCorruptSizes)
{
    RecordingTextureBridge bridge;
    Holder<CubemapArray> array;
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    // New data is filled with 0xFF, so a 7 here after reading can only have come from the stream.
    array->GetData()[5] = 7;
    const std::vector<uint8_t> bytes = Write(*array.object);

    for (int swapped = 0; swapped < 2; ++swapped)
    {
        Holder<CubemapArray> read;
        if (swapped == 0)
            Read<StreamReader>(bytes, *read.object);
        else
        {
            // The same fields in the other byte order: every 32-bit field up to the image data reversed.
            std::vector<uint8_t> other;
            // The first 52 bytes are thirteen 4-byte slots. Twelve are reversed; the slot at 44
            // holds a single byte with padding and is copied as it is, since reversing it would
            // move the byte.
            for (size_t i = 0; i < 52; i += 4)
            {
                if (i == 44) // the readable byte and its padding
                    other.insert(other.end(), bytes.begin() + 44, bytes.begin() + 48);
                else
                    for (size_t b = 4; b > 0; --b)
                        other.push_back(bytes[i + b - 1]);
            }
            // Pixel data is read byte by byte and has no byte order, so it is copied unchanged.
            other.insert(other.end(), bytes.begin() + 52, bytes.end());
            Read<SwappingStreamReader>(other, *read.object);
        }
        ASSERT_EQ(read->GetDataSize(), array->GetDataSize()) << swapped;
        EXPECT_EQ(read->GetFaceSize(), 64u);
        EXPECT_EQ(read->GetCubemapCount(), 2);
        EXPECT_EQ(read->GetData()[5], 7);
        // The texel size is 1 / 4 for a width of 4.
        EXPECT_EQ(read->GetTexelSize().x, 0.25f);
    }

    // Offsets with an empty name: width 4, count 8, format 12, mip count 16, data size 20.
    struct Corruption
    {
        size_t offset;
        int32_t value;
    };
    // The stored data is 4 x 4 x 4 bytes for 12 faces, 768 in all. The first four changes imply
    // another size: a count of 3, for example, needs 18 faces or 1152 bytes. The last two put in
    // the format 200 and a negative width.
    const Corruption corruptions[] = {{4, 8}, {8, 3}, {12, kTexFormatRGB24}, {16, 2}, {12, 200}, {4, -4}};
    for (const Corruption& c : corruptions)
    {
        std::vector<uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        LogCapture log;
        Holder<CubemapArray> read;
        Read<StreamReader>(bad, *read.object);
        EXPECT_EQ(read->GetData(), nullptr) << c.offset;
        EXPECT_EQ(log.CountContaining("Texture data is corrupt"), 1u) << c.offset;
        // The bridge is shared by the cases, so its record is emptied before checking that the
        // refused array uploads nothing.
        bridge.uploads.clear();
        read->OnAfterLoad(0);
        EXPECT_TRUE(bridge.uploads.empty()) << c.offset;
    }

    // A stored count of 0 with no bytes: face size 0, never uploaded.
    Holder<CubemapArray> empty;
    // Written without InitTexture, so the stream carries the count of 0 and no image bytes.
    const std::vector<uint8_t> emptyBytes = Write(*empty.object);
    Holder<CubemapArray> read;
    Read<StreamReader>(emptyBytes, *read.object);
    EXPECT_EQ(read->GetFaceSize(), 0u);
    bridge.uploads.clear();
    read->OnAfterLoad(1);
    EXPECT_TRUE(bridge.uploads.empty());
}
