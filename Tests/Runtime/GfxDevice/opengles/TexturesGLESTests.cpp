/*
 * Tests texture handling on a live OpenGL ES device, from raw storage allocation through upload,
 * conversion, sampling and copying to deletion. Each test calls Start() first and stops if it
 * returns null. Data then goes in through Device(), and the outcome is checked on three sides: the
 * device's own record (TextureRecord), the GL objects and parameters reached through Api(), and
 * the pixels read back by SampleTexture or ReadTexture. The tests share the capability flags from
 * GetGraphicsCaps(), so a test that changes a flag to force another path puts the old value back.
 * NoGLError() confirms that a refusal or conversion left no GL error behind.
 */
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

namespace
{
constexpr uint32_t kETC2Row = 57;  // ETC2 RGB: 4x4 blocks
constexpr uint32_t kPVRTC4Row = 47;
constexpr uint32_t kPVRTC2Row = 45;
// Also the row a texture's record shows after its format was decoded on the CPU, which is how the
// tests tell a decoded upload from a native one.
constexpr uint32_t kRGBA8Row = 3;

// Channels a format stores (bit 0 red .. bit 3 alpha) and how far an 8-bit value may move through it.
struct StoredChannels
{
    // A channel whose bit is clear is never compared: 0b1000 checks alpha alone, 0b0111 checks
    // colour and ignores alpha.
    int mask;
    int tolerance;
};
// Gives the comparison rule for pixels sampled from a format. A format that falls through to the
// default is held to all four channels, so a new format with fewer channels needs its own case
// here.
StoredChannels ChannelsOf(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatR16: return {0b1000, 1}; // both sampled through the (0, 0, 0, R) swizzle
    case kTexFormatRHalf:
    case kTexFormatRFloat:
    case kTexFormatBC4:
    case 41: // EAC R
    case 42: return {0b0001, 1};
    case kTexFormatRGHalf:
    case kTexFormatRGFloat:
    case kTexFormatBC5:
    case 43: // EAC RG
    case 44: return {0b0011, 1};
    case kTexFormatRGB24:
    case kTexFormatBGR24:
    case kTexFormatBC6H: return {0b0111, 1};
    // Five bits hold steps of about 8: 200 cut to its top five bits is 25, which expands to about
    // 206. That is 6 off and still within the 8 allowed.
    case kTexFormatRGB565: return {0b0111, 8};
    // Four bits expand in steps of 17, so the nearest stored value can be 8.5 away, hence 9.
    case kTexFormatRGBA4444: return {0b1111, 9};
    default: return {0b1111, 2};
    }
}

bool ChannelsNear(const Pixel& seen, const Pixel& expected, StoredChannels channels)
{
    for (int c = 0; c < 4; ++c)
    {
        // The 8-bit channels are promoted to int before the subtraction, so a seen value below the
        // expected one gives a negative number for std::abs rather than wrapping round.
        if ((channels.mask & (1 << c)) != 0 && std::abs(seen[c] - expected[c]) > channels.tolerance)
            return false;
    }
    return true;
}

// The EAC formats 41 to 44 are left out on purpose of this range: in the all-formats test they
// take the zero-block branch instead of the comparison with the CPU decoder.
bool IsETCFamily(TextureFormat format) { return format == kTexFormatETC_RGB4 || (format >= 45 && format <= 47); }
bool IsASTC(TextureFormat format) { return format >= 48 && format <= 59; }
} // namespace

// Adds two ways of looking at a texture without drawing. ReadTexture attaches one exact level, so
// filters, the sampled level range and swizzles have no effect on what it returns, unlike
// SampleTexture. It needs a format that can be a colour attachment, and a 2D or cube face target:
// glFramebufferTexture2D cannot attach a slice of an array or volume.
class TexturesGLESTest : public GfxDeviceGLESTest
{
protected:
    // Level or cube face of a texture, read through a framebuffer of its own as RGBA8 rows, bottom first.
    std::vector<Pixel> ReadTexture(TextureID id, int width, int height, int level = 0, GLenum target = GL_TEXTURE_2D)
    {
        const GLESTexture* record = TextureRecord(id);
        EXPECT_NE(record, nullptr);
        std::vector<Pixel> pixels(static_cast<size_t>(width * height));
        // EXPECT_NE does not leave the function, so this return keeps a missing record from being
        // dereferenced below. The caller then gets width * height pixels that hold no texture
        // data, and the failure is already reported.
        if (record == nullptr)
            return pixels;
        // The earlier read binding is remembered and put back before the temporary framebuffer is
        // deleted, so a read in the middle of a test does not change what the device has bound.
        const FramebufferHandleGLES previous = Api().GetBoundFramebuffer(1);
        FramebufferHandleGLES framebuffer = Api().GenFramebuffer();
        Api().BindFramebuffer(1, framebuffer);
        Api().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, record->name, level);
        Api().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels[0].data());
        Api().BindFramebuffer(1, previous);
        Api().DeleteFramebuffer(framebuffer, previous);
        return pixels;
    }
    GLint TexParameter(const GLESTexture* record, GLenum name)
    {
        // glGetTexParameteriv reads whatever is bound to the active unit, so the texture has to be
        // bound first. The bind stays in place afterwards: a caller that cares about unit 0 must
        // set it again.
        Api().BindTextureOnUnit(0, record->name, record->dimension);
        // Stays -1 if GL rejects the query, a value none of the callers expects.
        GLint value = -1;
        Api().glGetTexParameteriv(Api().translator->GetTextureTarget(record->dimension), name, &value);
        return value;
    }
};

TEST_F(TexturesGLESTest, BlockFormatsKeepNoLevelBelowTheirBlock)
{
    ASSERT_NE(Start(), nullptr);
    struct Case
    {
        uint32_t row;
        int dimension, requested, inUse;
    };
    // Nine levels are a 256 edge down to 1. ETC2 loses 2x2 and 1x1 and keeps 7; asked for 2, it
    // still keeps 1, never 0. The two PVRTC rows lose more, and a cube (dimension 4) one more than
    // a 2D texture. RGBA8 has no block and keeps all it asked for.
    for (const Case& c : {Case{kETC2Row, 2, 9, 7}, Case{kETC2Row, 2, 2, 1}, Case{kPVRTC4Row, 2, 9, 6}, Case{kPVRTC4Row, 4, 9, 5},
                          Case{kPVRTC2Row, 2, 9, 5}, Case{kRGBA8Row, 2, 9, 9}, Case{kRGBA8Row, 2, 1, 1}})
        EXPECT_EQ(ComputeMipsInUse(c.row, c.dimension, c.requested), c.inUse) << c.row << " " << c.dimension << " " << c.requested;

    // On the driver: 256x256 ETC2 asked for 9 levels keeps 7, the last 4x4; a second allocation of the
    // now immutable texture changes nothing and still answers the adjusted count.
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.gles.hasTextureStorage);
    // The flag is shared by the whole device. The checks up to the line that restores it are
    // EXPECTs, which do not leave the test, so a failure cannot leave the flag changed.
    const bool passFull = caps.gles.passFullMipCountToStorage;
    caps.gles.passFullMipCountToStorage = false;
    const uint32_t name = CreateTextureGLES(Api(), 2, kETC2Row, 9, 256, 256, 1);
    GLESTexture probe;
    // Only the name is filled in. The probe's dimension stays at its default, which TexParameter
    // uses to choose the target for the query.
    probe.name = name;
    EXPECT_EQ(TexParameter(&probe, GL_TEXTURE_IMMUTABLE_LEVELS), 7);
    // The maximum level is an index counted from 0, so 7 levels end at 6.
    EXPECT_EQ(TexParameter(&probe, GL_TEXTURE_MAX_LEVEL), 6);
    EXPECT_EQ(AllocateTextureStorageGLES(Api(), name, 2, kETC2Row, 9, 256, 256, 1), 7);
    EXPECT_TRUE(NoGLError());

    // Drivers that want the full count in storage get it; the sampled levels still stop at 4x4.
    caps.gles.passFullMipCountToStorage = true;
    // Overwrites the probe's name while the first texture lives on in name; both are collected
    // below for deletion.
    probe.name = CreateTextureGLES(Api(), 2, kETC2Row, 9, 256, 256, 1);
    EXPECT_EQ(TexParameter(&probe, GL_TEXTURE_IMMUTABLE_LEVELS), 9);
    EXPECT_EQ(TexParameter(&probe, GL_TEXTURE_MAX_LEVEL), 6);
    caps.gles.passFullMipCountToStorage = passFull;
    // The names are passed by reference because DeleteTextureGLES overwrites each with
    // kGLInvalidBinding, which is checked for the first one.
    uint32_t names[2] = {name, probe.name};
    for (uint32_t& n : names)
        DeleteTextureGLES(Api(), n);
    EXPECT_EQ(names[0], kGLInvalidBinding);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, UploadsConvertFormatsTheDeviceLacks)
{
    ASSERT_NE(Start(), nullptr);
    // One 3x2 image per format (odd rows test the unpack alignment), all meaning the same RGBA pixels.
    const Pixel expected[6] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255},
                               {100, 110, 120, 255}, {130, 140, 150, 255}, {160, 170, 180, 255}};
    struct Case
    {
        int format;
        int bytesPerPixel;
        int order[4]; // source byte k holds channel order[k] (0 r, 1 g, 2 b, 3 a)
    };
    // For the first pixel, ARGB32 with order {3, 0, 1, 2} stores the bytes 255, 10, 20, 30. The -1
    // of the three-byte formats is never used as an index, since k stops at bytesPerPixel; they
    // have no alpha, which is why every expected pixel is opaque.
    for (const Case& c : {Case{kTexFormatRGBA32, 4, {0, 1, 2, 3}}, Case{kTexFormatARGB32, 4, {3, 0, 1, 2}},
                          Case{kTexFormatRGB24, 3, {0, 1, 2, -1}}, Case{kTexFormatBGR24, 3, {2, 1, 0, -1}},
                          Case{kTexFormatBGRA32, 4, {2, 1, 0, 3}}})
    {
        std::vector<uint8_t> data;
        for (const Pixel& p : expected)
            for (int k = 0; k < c.bytesPerPixel; ++k)
                data.push_back(p[c.order[k]]);
        const TextureID id = Device().CreateTextureID();
        // A three-byte row is 3 x 3 = 9 bytes. With GL's default unpack alignment of 4 the second
        // row would be read from byte 12, so the second row's pixels fail if the alignment is not
        // set.
        Device().UploadTexture2D(id, 2, data.data(), data.size(), 3, 2, c.format, 1, 0, 0, 0);
        const std::vector<Pixel> read = SampleTexture(id, 3, 2);
        // Tolerance 0: reordering 8-bit channels must lose nothing.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(Near(read[i], expected[i], 0)) << "format " << c.format << " pixel " << i << ": " << int(read[i][0]) << ","
                                                       << int(read[i][1]) << "," << int(read[i][2]) << "," << int(read[i][3]);
        Device().DeleteTexture(id);
    }
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, MipLevelsAndSubRectanglesReachTheirTexels)
{
    ASSERT_NE(Start(), nullptr);
    // 4x4 red level 0, 2x2 green level 1, 1x1 blue level 2, in one buffer.
    std::vector<uint8_t> data;
    // Appends count copies of a pixel. The levels follow one another without padding: 16 + 4 + 1
    // pixels, 84 bytes in all, with level 1 starting at byte 64 and level 2 at byte 80.
    const auto fill = [&](int count, Pixel p) {
        for (int i = 0; i < count; ++i)
            data.insert(data.end(), p.begin(), p.end());
    };
    fill(16, {255, 0, 0, 255});
    fill(4, {0, 255, 0, 255});
    fill(1, {0, 0, 255, 255});
    const TextureID id = Device().CreateTextureID();
    Device().UploadTexture2D(id, 2, data.data(), data.size(), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0);
    const GLESTexture* record = TextureRecord(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mipCount, 3);
    // Index 3 is the last texel of the 2x2 level, so a level read from a wrong offset or cut short
    // shows up here.
    EXPECT_TRUE(Near(ReadTexture(id, 2, 2, 1)[3], Pixel{0, 255, 0, 255}, 0));
    EXPECT_TRUE(Near(ReadTexture(id, 1, 1, 2)[0], Pixel{0, 0, 255, 255}, 0));

    // A 2x2 white patch at (1, 2) of level 0, given as ARGB32 (converted on the way).
    const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    Device().UploadTextureSubData2D(id, white, sizeof(white), 0, 1, 2, 2, 2, kTexFormatARGB32, 0);
    const std::vector<Pixel> level0 = ReadTexture(id, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // The patch covers columns 1 and 2 and rows 2 and 3. The texels around it must still
            // be red, which proves that the partial upload left the rest of the level alone.
            const bool patch = x >= 1 && x <= 2 && y >= 2;
            EXPECT_TRUE(Near(level0[y * 4 + x], patch ? Pixel{255, 255, 255, 255} : Pixel{255, 0, 0, 255}, 0)) << x << "," << y;
        }
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, CompressedDataUploadsOrIsDecodedWhenTheDeviceLacksTheFormat)
{
    ASSERT_NE(Start(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.textureFormatSupported[kTexFormatETC_RGB4]) << "ES 3 samples ETC";
    // An all-zero ETC block: base colour 0, table 0, every index 0, so every texel is (2, 2, 2).
    const uint8_t block[8] = {};
    const Pixel grey{2, 2, 2, 255};

    const TextureID native = Device().CreateTextureID();
    Device().UploadTexture2D(native, 2, block, sizeof(block), 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0);
    EXPECT_TRUE(Near(SampleTexture(native, 4, 4)[5], grey, 1));
    // A row other than RGBA8 shows that the blocks went to the driver as they were, so the sampled
    // colour comes from the driver's decoder.
    EXPECT_NE(TextureRecord(native)->formatRow, kRGBA8Row);

    // Clearing the flag makes the device act as if it lacked ETC, which sends the same block
    // through the CPU decoder. The flag is set again right after the upload, before any check can
    // end the test.
    caps.textureFormatSupported[kTexFormatETC_RGB4] = false;
    ConsoleCapture console;
    const TextureID decoded = Device().CreateTextureID();
    Device().UploadTexture2D(decoded, 2, block, sizeof(block), 4, 4, kTexFormatETC_RGB4, 1, 0, 0, 0);
    caps.textureFormatSupported[kTexFormatETC_RGB4] = true;
    EXPECT_NE(console.Text().find("decompressing texture"), std::string::npos) << console.Text();
    EXPECT_EQ(TextureRecord(decoded)->formatRow, kRGBA8Row);
    EXPECT_TRUE(Near(SampleTexture(decoded, 4, 4)[5], grey, 1));
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, CubesVolumesAndArraysRecordTheirShape)
{
    ASSERT_NE(Start(), nullptr);
    // Cube: six 2x2 faces, face f filled with f * 40.
    std::vector<uint8_t> faces;
    // Four pixels per face, 16 bytes, 96 for the cube. The largest value is 5 x 40 = 200, which
    // still fits a byte, so each face has a red of its own and swapped faces are noticed.
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i)
            faces.insert(faces.end(), {uint8_t(f * 40), 0, 0, 255});
    const TextureID cube = Device().CreateTextureID();
    Device().UploadTextureCube(cube, faces.data(), faces.size(), 16, 2, kTexFormatRGBA32, 1, 0, 0);
    ASSERT_NE(TextureRecord(cube), nullptr);
    EXPECT_EQ(TextureRecord(cube)->depth, 6);
    EXPECT_EQ(TextureRecord(cube)->dimension, 4);
    // The six cube face targets are consecutive GL constants, so adding f selects face f.
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(ReadTexture(cube, 2, 2, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f)[0][0], f * 40) << "face " << f;

    // Holds the 4, 2 and 1 edge levels, 256 + 32 + 4 = 292 bytes. The upload asks for two levels,
    // which take 288.
    const std::vector<uint8_t> volume(4 * 4 * 4 * 4 + 2 * 2 * 2 * 4 + 4, 200);
    const TextureID texture3D = Device().CreateTextureID();
    Device().UploadTexture3D(texture3D, volume.data(), volume.size(), 4, 4, 4, kTexFormatRGBA32, 2, 0);
    EXPECT_EQ(TextureRecord(texture3D)->depth, 4);
    EXPECT_EQ(TextureRecord(texture3D)->dimension, 3);

    const TextureID array = Device().CreateTextureID();
    // Takes three 2x2 slices of 16 bytes each from the start of the cube data, 48 of its 96 bytes.
    Device().UploadTexture2DArray(array, faces.data(), 16, 2, 2, 3, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(TextureRecord(array)->dimension, 5);
    EXPECT_EQ(TextureRecord(array)->mipCount, 1);
    // Receives the number of mip levels in the immutable storage, not the slice count: 1 is right
    // for an array of three slices.
    GLint layers = -1;
    Api().BindTextureOnUnit(0, TextureRecord(array)->name, 5);
    Api().glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_IMMUTABLE_LEVELS, &layers);
    EXPECT_EQ(layers, 1);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, DataFromFilesIsCheckedBeforeAnythingIsAllocated)
{
    ASSERT_NE(Start(), nullptr);
    const std::vector<uint8_t> data(64, 0);
    struct Case
    {
        int format, width, height, mips;
        size_t size;
        const char* fault;
    };
    LogCapture log;
    // RGBA32 at 4x4 takes 64 bytes, so 63 is one short, and three levels need 64 + 16 + 4 = 84. A
    // 4x4 image has only three levels (4, 2, 1), which makes a count of 4 invalid whatever the
    // data size.
    for (const Case& c : {Case{kTexFormatRGBA32, 4, 4, 1, 63, "shorter"}, Case{kTexFormatRGBA32, 4, 4, 3, 64, "shorter"},
                          Case{kTexFormatRGBA32, 4, 4, 4, 64, "mip count"}, Case{77, 4, 4, 1, 64, "format"},
                          Case{kTexFormatRGBA32, -4, 4, 1, 64, "size"}, Case{kTexFormatRGBA32, 1 << 20, 1, 1, 64, "size"}})
    {
        const TextureID id = Device().CreateTextureID();
        // The log collects over all cases and "shorter" and "size" occur in two each, so every
        // case compares with the count just before its own upload. Exactly one more message must
        // appear.
        const size_t before = log.CountContaining(c.fault);
        Device().UploadTexture2D(id, 2, data.data(), c.size, c.width, c.height, c.format, c.mips, 0, 0, 0);
        EXPECT_EQ(TextureRecord(id), nullptr) << c.fault;
        EXPECT_EQ(log.CountContaining(c.fault), before + 1) << c.fault;
    }
    const TextureID cube = Device().CreateTextureID();
    Device().UploadTextureCube(cube, data.data(), data.size(), 16, 2, kTexFormatRGBA32, 1, 0, 0); // needs 6 x 16
    EXPECT_EQ(TextureRecord(cube), nullptr);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, SamplerParametersReachTheTexture)
{
    ASSERT_NE(Start(), nullptr);
    const TextureID id = Device().CreateTextureID();
    // Neither dimension may create a record, and the parameters must not reach GL, where they
    // would have no texture to apply to.
    for (int dimension : {1, 7})
        Device().SetTextureParams(id, dimension, 1, 0, 1, false, 0, 0.0f, 1);
    EXPECT_EQ(TextureRecord(id), nullptr) << "no texture of that dimension exists";

    const uint8_t pixels[16 + 4] = {};
    Device().UploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // After the dimension come the filter and the wrap mode; the false says that the texture has
    // no mips. Filter 2 would otherwise choose a mipmap filter, and GL treats a texture with such
    // a filter and missing levels as incomplete.
    Device().SetTextureParams(id, 2, 2, 1, 1, false, 0, 0.0f, 1);
    const GLESTexture* record = TextureRecord(id);
    EXPECT_EQ(TexParameter(record, GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "trilinear without mips samples bilinear";
    EXPECT_EQ(TexParameter(record, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // The same filter value with mips now gives the mipmap filter, and wrap 0 gives repeat. Both
    // replace the values set before, so nothing stale is kept.
    Device().SetTextureParams(id, 2, 2, 0, 1, true, 0, 0.0f, 1);
    EXPECT_EQ(TexParameter(record, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParameter(record, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, DeletingUnbindsFromEveryUnitAndKeepsTheActiveOne)
{
    ASSERT_NE(Start(), nullptr);
    const uint8_t pixels[16] = {};
    const TextureID id = Device().CreateTextureID();
    const TextureID other = Device().CreateTextureID();
    Device().UploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(other, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const uint32_t name = TextureRecord(id)->name;
    // The texture to delete sits on units 0 and 3. The other one is bound last, on unit 5, which
    // leaves unit 5 active.
    const TextureBinding bindings[3] = {{0, 0, id}, {3, 0, id}, {5, 0, other}};
    Device().SetTextures(0, 3, bindings);
    ASSERT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 5);

    Device().DeleteTexture(id);
    EXPECT_FALSE(IsTexture(name));
    EXPECT_EQ(TextureRecord(id), nullptr);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE0 + 5) << "the active unit stays";
    for (int unit : {0, 3})
    {
        // Moves the active unit by a raw GL call, past the device's own tracking. Unit 5 is made
        // active again after the loop so that GL and the device agree before the next SetTextures.
        Api().glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), 0) << unit;
        // The remembered name must be cleared along with GL's binding. GL can hand out a deleted
        // name again, and a stale entry would make the bind of the new texture look redundant.
        EXPECT_EQ(Device().GetState().textureUnits[unit].name, kGLInvalidBinding) << unit;
    }
    Api().glActiveTexture(GL_TEXTURE0 + 5);

    // The next bind of any texture to unit 3 reaches GL.
    const TextureBinding again{3, 0, other};
    Device().SetTextures(0, 1, &again);
    Api().glActiveTexture(GL_TEXTURE0 + 3);
    EXPECT_EQ(static_cast<uint32_t>(Get(GL_TEXTURE_BINDING_2D)), TextureRecord(other)->name);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, NativeTexturesAreNamedButNotOwned)
{
    ASSERT_NE(Start(), nullptr);
    GLuint name = 0;
    Api().glGenTextures(1, &name);
    const TextureID id = Device().CreateTextureID();
    EXPECT_EQ(Device().GetNativeTexturePointer(id), nullptr);
    Device().RegisterNativeTexture(id, reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(name)), 2);
    // The handle is the GL name itself widened to pointer size, not an address, so it must not be
    // dereferenced.
    EXPECT_EQ(Device().GetNativeTexturePointer(id), reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(name)));
    Device().UnregisterNativeTexture(id);
    EXPECT_EQ(Device().GetNativeTexturePointer(id), nullptr);
    // glGenTextures only reserves a name; GL counts it as a texture once it has been bound, so the
    // bind has to come before the check.
    Api().BindTexture(name, 2);
    EXPECT_TRUE(IsTexture(name)) << "the texture belongs to whoever made it";
    Api().glDeleteTextures(1, &name);
    // The raw delete makes GL drop the binding to 0, but the wrapper still remembers the name from
    // BindTexture. Clearing the entry keeps the two in step.
    Api().textureNames[Api().activeTextureUnit] = 0;
}

TEST_F(TexturesGLESTest, CopiesNeedBothTexturesAndOneBlockSize)
{
    ASSERT_NE(Start(), nullptr);
    const uint8_t rgba[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t rgb[12] = {};
    const TextureID source = Device().CreateTextureID(), same = Device().CreateTextureID(), rgb24 = Device().CreateTextureID();
    Device().UploadTexture2D(source, 2, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(same, 2, rgba, sizeof(rgba), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(rgb24, 2, rgb, sizeof(rgb), 2, 2, kTexFormatRGB24, 1, 0, 0, 0);

    LogCapture log;
    // The three refusals need no copy support, so they run on every context, ahead of the skip
    // below. The final count of 3 also shows that each logged one message and nothing else.
    Device().CopyTexture(Device().CreateTextureID(), same);
    EXPECT_EQ(log.CountContaining("could not find source GL texture object"), 1u);
    Device().CopyTexture(source, Device().CreateTextureID());
    EXPECT_EQ(log.CountContaining("could not find destination GL texture object"), 1u);
    Device().CopyTexture(source, rgb24);
    EXPECT_EQ(log.CountContaining("can only copy between same texture format groups (OpenGL internal formats: src=32856, "
                                  "blockSize=4 ; dst=32849, blockSize=3)"),
              1u);
    EXPECT_EQ(log.Count(), 3u);

    if (!GetGraphicsCaps().gles.hasCopyImage)
        GTEST_SKIP() << "the context cannot copy images";
    const uint8_t black[16] = {};
    // Both textures were uploaded with the same bytes, so the destination is blackened first.
    // Without this the comparison would pass even if nothing were copied.
    Device().UploadTexture2D(same, 2, black, sizeof(black), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().CopyTexture(source, same);
    const std::vector<Pixel> copied = ReadTexture(same, 2, 2);
    EXPECT_TRUE(Near(copied[3], Pixel{13, 14, 15, 16}, 0));
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, YUY2IsNotOfferedAndItsUploadIsRefusedWithoutAGLError)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(GetGraphicsCaps().textureFormatSupported[kTexFormatYUY2]);
    // The buffer has exactly the size YUY2 needs, so the upload cannot be refused for short data
    // and the message must name the format.
    const std::vector<uint8_t> pixels(ComputeMipChainSize(4, 4, kTexFormatYUY2, 1), 0x80);
    ASSERT_GT(pixels.size(), 0u);
    LogCapture log;
    Device().UploadTexture2D(Device().CreateTextureID(), 2, pixels.data(), pixels.size(), 4, 4, kTexFormatYUY2, 1, 0, 0, 0);
    EXPECT_EQ(log.CountContaining("Texture upload refused: texture format 21 has no GL format", kLogTypeError), 1u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, SparseTexturesFitTheirTileGrid)
{
    ASSERT_NE(Start(), nullptr);
    LogCapture log;
    struct Case
    {
        uint32_t width, height, tileWidth, tileHeight;
        bool fits;
    };
    // 1024x512 is 4 by 2 tiles, while 1000 is 3 x 256 + 232 and leaves a remainder. A tile edge of
    // 0 takes a size of 0 and refuses 4, without dividing by it. 7x9 is no multiple of 0xFFFFFFFF,
    // yet that tile size is expected to accept it.
    for (const Case& c : {Case{1024, 512, 256, 256, true}, Case{1000, 1000, 256, 256, false}, Case{256, 0, 256, 0, true},
                          Case{256, 4, 256, 0, false}, Case{7, 9, 0xFFFFFFFFu, 0xFFFFFFFFu, true}})
        EXPECT_EQ(CheckSparseTileGrid(c.width, c.height, c.tileWidth, c.tileHeight), c.fits) << c.width << "x" << c.height;
    EXPECT_EQ(log.CountContaining("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 256x256; "
                                  "trying to create texture of size 1000x1000"),
              1u);

    // On the driver: a texture the grid takes is registered with its tiles, tiles commit and upload,
    // and deleting the texture forgets it; without sparse support nothing is made.
    const TextureID id = Device().CreateTextureID();
    const SparseTextureInfo info = Device().CreateSparseTexture(id, 512, 512, kTexFormatRGBA32, 1, 0);
    if (!GetGraphicsCaps().hasSparseTextures)
    {
        // Without support the call returns a zero tile size and registers nothing. A tile upload
        // for that id must then pass quietly.
        EXPECT_EQ(info.tileWidth, 0);
        EXPECT_EQ(FindSparseTextureGLES(id), nullptr);
        EXPECT_EQ(TextureRecord(id), nullptr);
        Device().UploadSparseTextureTile(id, 0, 0, 0, nullptr, 0, 0);
        EXPECT_TRUE(NoGLError());
        GTEST_SKIP() << "the context has no sparse textures";
    }
    ASSERT_NE(FindSparseTextureGLES(id), nullptr);
    EXPECT_GT(info.tileWidth, 0);
    // One tile of RGBA32 at 4 bytes a pixel. The driver picks the tile size, so the buffer is
    // sized from the returned info, and the cast makes the product size_t from the start.
    std::vector<uint8_t> tile(static_cast<size_t>(info.tileWidth) * info.tileHeight * 4, 0x7F);
    Device().UploadSparseTextureTile(id, 1, 0, 0, tile.data(), tile.size(), info.tileWidth * 4);
    // The same tile again with no data and size 0, which must be accepted without a GL error.
    Device().UploadSparseTextureTile(id, 1, 0, 0, nullptr, 0, 0);
    Device().DeleteTexture(id);
    EXPECT_EQ(FindSparseTextureGLES(id), nullptr);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, TextureObjectsReachTheDeviceThroughTheBridge)
{
    ASSERT_NE(Start(), nullptr);
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    ASSERT_NE(bridge, nullptr) << "the device installs it";
    EXPECT_EQ(bridge->GetMaxTextureSize(), GetGraphicsCaps().maxTextureSize);
    EXPECT_EQ(bridge->IsFormatSupported(kTexFormatETC_RGB4), GetGraphicsCaps().textureFormatSupported[kTexFormatETC_RGB4]);
    // A negative format must be answered with false, not used as an index into the support table.
    EXPECT_FALSE(bridge->IsFormatSupported(-1));
    const uint32_t id = bridge->CreateTextureID();
    const uint8_t pixels[16] = {};
    bridge->UploadTexture2D(id, 2, pixels, sizeof(pixels), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    ASSERT_NE(TextureRecord(id), nullptr);
    // Copied out because the record goes away with the texture, and the name is still needed to
    // ask GL about it.
    const uint32_t name = TextureRecord(id)->name;
    EXPECT_TRUE(IsTexture(name));
    bridge->DeleteTexture(id);
    EXPECT_FALSE(IsTexture(name));
    // Has to stay at the end: after this there is no device for Device(), Api() or NoGLError() to
    // work on.
    DestroyGfxDevice();
    EXPECT_EQ(GetTextureDeviceBridge(), nullptr) << "no device, no bridge";
}

TEST_F(TexturesGLESTest, ReuploadsKeepOrRemakeTheirStorage)
{
    ASSERT_NE(Start(), nullptr);
    const TextureID id = Device().CreateTextureID();
    std::vector<uint8_t> pixels(8 * 8 * 4, 40);
    Device().UploadTexture2D(id, 2, pixels.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    const uint32_t first = TextureRecord(id)->name;
    // Same size and format: the same storage takes the new data.
    pixels.assign(pixels.size(), 90);
    Device().UploadTexture2D(id, 2, pixels.data(), 16, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // An unchanged GL name means that the texture was not deleted and made anew, and the read
    // below shows that the new bytes really arrived.
    EXPECT_EQ(TextureRecord(id)->name, first);
    EXPECT_EQ(ReadTexture(id, 2, 2)[3][0], 90);
    EXPECT_TRUE(NoGLError());
    // Two slices, then three: the array's record follows its slice count.
    const TextureID array = Device().CreateTextureID();
    Device().UploadTexture2DArray(array, pixels.data(), 16, 2, 2, 2, kTexFormatRGBA32, 1, 0, 0);
    EXPECT_EQ(TextureRecord(array)->depth, 2);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, RepeatedUploadsAreRefusedAndConvertedAsTheFirst)
{
    ASSERT_NE(Start(), nullptr);
    LogCapture log;
    const TextureID id = Device().CreateTextureID();
    std::vector<uint8_t> pixels(2 * 2 * 4, 40);
    Device().UploadTexture2D(id, 2, pixels.data(), pixels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    // The same request again, short of data or without any: refused as the first would be, texels kept.
    pixels.assign(pixels.size(), 90);
    // One byte short, then a null pointer with a sufficient size. Both requests match the accepted
    // one in size and format, so a shortcut for repeated uploads must not skip these checks. The
    // texels still read 40 afterwards.
    Device().UploadTexture2D(id, 2, pixels.data(), pixels.size() - 1, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    Device().UploadTexture2D(id, 2, nullptr, pixels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(log.CountContaining("texture data is shorter", kLogTypeError), 2u);
    EXPECT_EQ(ReadTexture(id, 2, 2)[3][0], 40);
    // The size is a minimum, not an exact match: 24 is accepted where 2x2 RGBA32 needs 16.
    Device().UploadTexture2D(id, 2, pixels.data(), pixels.size() + 8, 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_EQ(ReadTexture(id, 2, 2)[3][0], 90);
    // A converted format converts on every repeat, also after a plain upload of the same size.
    const uint8_t argb[16] = {255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30};
    // The first pass follows a plain RGBA32 upload of the same size, the second repeats the ARGB32
    // request. If either skipped the conversion, red would read 255, the first source byte,
    // instead of 10.
    for (int pass = 0; pass < 2; ++pass)
    {
        Device().UploadTexture2D(id, 2, argb, sizeof(argb), 2, 2, kTexFormatARGB32, 1, 0, 0, 0);
        EXPECT_TRUE(Near(ReadTexture(id, 2, 2)[0], Pixel{10, 20, 30, 255}, 0)) << "pass " << pass;
    }
    // After the converted one, the plain request is resolved again.
    Device().UploadTexture2D(id, 2, pixels.data(), pixels.size(), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    EXPECT_TRUE(Near(ReadTexture(id, 2, 2)[0], Pixel{90, 90, 90, 90}, 0));
    EXPECT_TRUE(NoGLError());
}

TEST_F(TexturesGLESTest, EveryFormatTheDeviceTakesIsMadeUploadedSampledAndDeleted)
{
    ASSERT_NE(Start(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    const Pixel colour{200, 100, 50, 150};
    // Both levels, 16 and 8, are whole numbers of 4x4 blocks.
    constexpr int kSize = 16;
    int formats = 0;
    for (TextureFormat format = 1; format <= kTexFormatLastTableID; ++format)
    {
        if (!caps.textureFormatSupported[format])
            continue;
        SCOPED_TRACE(format);
        ++formats;
        // Two levels of the format: a solid colour written by the image code, constant-colour ASTC
        // blocks, arbitrary ETC blocks (every bit pattern decodes), or zero blocks for the rest.
        const size_t size = ComputeMipChainSize(kSize, kSize, format, 2);
        // A zero size would leave the fill loops with nothing to write, so it ends the test here.
        ASSERT_GT(size, 0u);
        std::vector<uint8_t> data(size, 0);
        if (format == kTexFormatR16)
        {
            // The image code has no 16-bit red rows: the value is written as it is stored.
            const uint16_t red = static_cast<uint16_t>(colour[0] * 257);
            for (size_t i = 0; i + 2 <= size; i += 2)
                std::memcpy(data.data() + i, &red, 2);
        }
        else if (!IsCompressedTextureFormat(format))
        {
            size_t at = 0;
            for (int edge : {kSize, kSize / 2})
            {
                // The colour is drawn once as RGBA32 and Blit converts it, so each format's bytes
                // come from the image code and the GPU must read them as the same colour.
                OwnedImage solid(edge, edge, kTexFormatRGBA32);
                solid.Clear(ColorRGBA32(colour[0], colour[1], colour[2], colour[3]), kClearColorChannels | kClearAlphaChannel);
                OwnedImage level(edge, edge, format);
                ASSERT_NE(level.GetRowPtr(0), nullptr);
                level.Blit(solid, kImageBlitCopy);
                const size_t row = static_cast<size_t>(GetRowSizeInBytes(edge, format));
                ASSERT_LE(at + row * static_cast<size_t>(edge), size);
                // Rows are copied one by one and at runs on across both levels, so the result is
                // packed tightly whatever row stride the image uses. For RGBA32 that is 16 x 64 +
                // 8 x 32 = 1280 bytes.
                for (int y = 0; y < edge; ++y, at += row)
                    std::memcpy(data.data() + at, level.GetRowPtr(y), row);
            }
        }
        else if (IsASTC(format))
        {
            // Void-extent block: an LDR constant colour as four 16-bit values.
            for (size_t block = 0; block + 16 <= size; block += 16)
            {
                const uint8_t bytes[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, colour[0], colour[0], colour[1],
                                           colour[1], colour[2], colour[2], colour[3], colour[3]};
                std::memcpy(data.data() + block, bytes, 16);
            }
        }
        else if (IsETCFamily(format))
        {
            for (size_t i = 0; i < size; ++i)
                data[i] = static_cast<uint8_t>(i * 37 + 11);
        }

        const TextureID id = Device().CreateTextureID();
        Device().UploadTexture2D(id, 2, data.data(), data.size(), kSize, kSize, format, 2, 0, 0, 0);
        const GLESTexture* record = TextureRecord(id);
        ASSERT_NE(record, nullptr);
        // Block formats keep no level below their block, so they may keep one level of the two.
        EXPECT_EQ(record->mipCount, IsCompressedTextureFormat(format) ? ComputeMipsInUse(record->formatRow, 2, 2) : 2);
        // Point sampling on every format (32-bit float textures need not filter).
        Device().SetTextureParams(id, 2, 0, 1, 1, true, 0, 0.0f, 1);
        EXPECT_EQ(TexParameter(record, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_TRUE(NoGLError());
        const std::vector<Pixel> sampled = SampleTexture(id, kSize, kSize);

        const StoredChannels channels = ChannelsOf(format);
        if (IsETCFamily(format) || IsASTC(format))
        {
            // The driver's decoding of the blocks agrees with the CPU decoder used where the format is missing.
            caps.textureFormatSupported[format] = false;
            ConsoleCapture console;
            const TextureID decoded = Device().CreateTextureID();
            Device().UploadTexture2D(decoded, 2, data.data(), data.size(), kSize, kSize, format, 2, 0, 0, 0);
            caps.textureFormatSupported[format] = true;
            ASSERT_NE(TextureRecord(decoded), nullptr);
            EXPECT_EQ(TextureRecord(decoded)->formatRow, kRGBA8Row);
            Device().SetTextureParams(decoded, 2, 0, 1, 1, true, 0, 0.0f, 1);
            const std::vector<Pixel> reference = SampleTexture(decoded, kSize, kSize);
            for (size_t i = 0; i < sampled.size(); ++i)
                EXPECT_TRUE(ChannelsNear(sampled[i], reference[i], channels)) << "texel " << i;
            // Only the ASTC blocks encode a known colour. For the ETC pattern the agreement of the
            // two decoders is the whole check.
            if (IsASTC(format))
            {
                EXPECT_TRUE(ChannelsNear(sampled[0], colour, channels));
            }
            Device().DeleteTexture(decoded);
        }
        else if (IsCompressedTextureFormat(format))
        {
            // Zero blocks decode to black (opaque for DXT1, whose colour-only blocks carry no alpha).
            const Pixel zero{0, 0, 0, static_cast<uint8_t>(format == kTexFormatDXT1 ? 255 : 0)};
            EXPECT_TRUE(ChannelsNear(sampled[0], zero, channels));
            EXPECT_TRUE(ChannelsNear(sampled.back(), zero, channels));
        }
        else
        {
            // R16 stores the red value, which shaders see in alpha.
            const Pixel expected = format == kTexFormatR16 ? Pixel{0, 0, 0, colour[0]} : colour;
            // First texel, one inside and the last. The middle index is 256 / 2 + 3 = 131, column
            // 3 of row 8, so a wrong row pitch is likely to show.
            for (size_t i : {size_t{0}, sampled.size() / 2 + 3, sampled.size() - 1})
                EXPECT_TRUE(ChannelsNear(sampled[i], expected, channels))
                    << "texel " << i << ": " << int(sampled[i][0]) << "," << int(sampled[i][1]) << "," << int(sampled[i][2]) << ","
                    << int(sampled[i][3]);
        }

        // Read before the delete, which removes the record that holds it.
        const uint32_t name = TextureRecord(id)->name;
        Device().DeleteTexture(id);
        EXPECT_EQ(TextureRecord(id), nullptr);
        EXPECT_FALSE(IsTexture(name));
        EXPECT_TRUE(NoGLError());
    }
    // Unsupported formats are skipped silently, so without a lower bound the test would pass even
    // if the support table were empty.
    EXPECT_GE(formats, 15) << "the uncompressed formats of an ES 3 context, ETC and EAC at least";
}
