/*
 * Builds the engine's small constant and lookup textures once, keeps them in one static set, and
 * publishes them as the default texture per dimension and as the device's built-in parameters.
 * CreateBuiltinTextures drives everything: 2D textures go through one fill routine that calls a
 * per-texel function, while cubes, volumes and arrays get their bytes set directly. The order
 * matters, because the tables of IDs and device parameters are copied from textures that must
 * exist by then. The accessors at the end just read the set, so they give null or 0 until creation
 * has run.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
constexpr int kDimensionCount = 7;
constexpr unsigned kFilledHideFlags = 125;
constexpr unsigned kOtherHideFlags = 61;
constexpr int kColorSpaceLinear = 0;
constexpr int kColorSpaceSRGB = 1;
constexpr int kWrapClamp = 1;
constexpr int kFilterPoint = 0;
// 16 patterns of 4x4 one-byte pixels, which is also the texel count of both a 4x64 texture and a
// 4x4x16 volume.
constexpr int kDitherBytes = 256;

using FillTexel = void (*)(uint8_t* texel, int x, int y, int width, int height);

// Every built-in texture, in creation order.
struct BuiltinSet
{
    bool created = false;
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* greyscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* default2D = nullptr;
    Texture3D* default3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    // Indexed by texture dimension. An entry stays 0 when the dimension has no default, for
    // instance when the device lacks 3D textures.
    uint32_t defaultTextureIDs[kDimensionCount] = {};
    ShaderTextureEntry defaultTexEnvs[kDimensionCount];
};
BuiltinSet s_Builtins;

// The rotation table's xorshift128 generator, in the state that seeding with 0 gives.
struct RotationGenerator
{
    uint32_t x = 0, y = 1, z = 0x6C078966u, w = 0x714ACB3Fu;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
// The state is fixed at start and advanced once per texel, so the rotation table comes out the
// same on every run as long as nothing else draws from it.
RotationGenerator s_Rotation;

// Rounds to nearest: 0.5 gives 128 and 1.0 gives 255. The input must already lie in 0..1, since
// nothing is clamped here.
uint8_t ToByte(float value) { return static_cast<uint8_t>(value * 255.0f + 0.5f); }
uint16_t ToWord(float value) { return static_cast<uint16_t>(value * 65535.0f + 0.5f); }
float Saturate(float value) { return std::clamp(value, 0.0f, 1.0f); }

// Texture2D and Texture3D come from their own factory functions; the other types are allocated
// here and must go through Reset and then OnAfterLoad before they are used.
template <class T>
T* MakeTexture(unsigned hideFlags)
{
    T* texture = nullptr;
    if constexpr (std::is_same_v<T, Texture2D>)
        texture = CreateTexture2DInstance(kAfterLoadCreated, MemoryLabel::BaseObject);
    else if constexpr (std::is_same_v<T, Texture3D>)
        texture = CreateTexture3DInstance(kAfterLoadCreated, MemoryLabel::BaseObject);
    else
    {
        texture = NewObject<T>(MemoryLabel::BaseObject);
        texture->Reset();
        texture->OnAfterLoad(kAfterLoadCreated);
    }
    texture->SetHideFlags(hideFlags);
    return texture;
}

// Copies the settings, changes one field and stores them back, so the remaining settings survive.
void SetAnisoNoApply(Texture& texture, int aniso)
{
    GLTextureSettings settings = texture.GetSettings();
    settings.m_Aniso = aniso;
    texture.SetSettingsNoApply(settings);
}

// The fill routine: a new texture with every texel written by fill (rows outer, columns inner,
// texels tightly packed), then mips rebuilt when asked and uploaded.
Texture2D* CreateFilledTexture2D(const char* name, int width, int height, TextureFormat format, FillTexel fill, int colorSpace, bool mipChain)
{
    Texture2D* texture = MakeTexture<Texture2D>(kFilledHideFlags);
    // The mip flag is decided here and again at the upload below; both must follow mipChain.
    texture->InitTexture(width, height, format, mipChain ? Texture2D::kMipmapMask : 0, 1, -1, 0);
    texture->SetStoredColorSpaceNoDirtyNoApply(colorSpace);
    if (name != nullptr)
        texture->SetName(name);
    SetAnisoNoApply(*texture, 0);
    // Straight into the level's bytes: some of these formats (16-bit lookups) have no image view.
    if (uint8_t* texels = texture->GetWritableLevelData(0, 0))
    {
        const int bytesPerTexel = GetBytesPerPixel(format);
        for (int y = 0; y < height; ++y)
        {
            // Widened to size_t before multiplying. In a 64x64 one-byte texture, row 2 starts at
            // byte 128.
            uint8_t* row = texels + static_cast<size_t>(y) * static_cast<size_t>(width) * static_cast<size_t>(bytesPerTexel);
            for (int x = 0; x < width; ++x)
                fill(row + x * bytesPerTexel, x, y, width, height);
        }
    }
    else
    {
        // A failed fill is reported but not fatal: the texture is still uploaded and returned, so
        // callers may dereference the result without a check.
        ErrorStringObject(Format("Built-in texture '%s' could not be filled", name != nullptr ? name : ""), texture->GetInstanceID());
    }
    if (mipChain)
        texture->UpdateImageData();
    else
        texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void Clamp(Texture& texture) { texture.SetWrapMode(kWrapClamp); }

// The colour is a template argument because a FillTexel pointer carries no state. Four bytes are
// written, so this suits four-byte formats only.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColor(uint8_t* texel, int, int, int, int)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

void FillRandomRotation(uint8_t* texel, int, int, int, int)
{
    const float kUnit = 1.1920930e-7f; // one unit above 2^-23
    const float kTwoPi = 6.2831855f;
    // The low 23 bits of a draw become a fraction of a full turn.
    const float angle = static_cast<float>(s_Rotation.Next() & 0x7FFFFFu) * kUnit * kTwoPi;
    const float s = std::sin(angle), c = std::cos(angle);
    // The texel holds the 2x2 rotation matrix (cos, -sin, sin, cos), each moved from -1..1 to
    // 0..1; a reader undoes it with v * 2 - 1. Angle 0 gives 255, 128, 128, 255. Saturate catches
    // rounding that would push a value outside ToByte's range.
    texel[0] = ToByte(Saturate(c * 0.5f + 0.5f));
    texel[1] = ToByte(Saturate(0.5f - s * 0.5f));
    texel[2] = ToByte(Saturate(s * 0.5f + 0.5f));
    texel[3] = texel[0];
}

void FillGreyRamp(uint8_t* texel, int x, int, int, int)
{
    // memset keeps the low byte of x, so the ramp needs a width of 256 to run from 0 to 255
    // without repeating. All four channels get the same value.
    std::memset(texel, x, 4);
}

void FillHalo(uint8_t* texel, int x, int y, int width, int height)
{
    const int halfWidth = width >> 1, halfHeight = height >> 1;
    // The half-texel offset measures from texel centres, which keeps the disc symmetric: at width
    // 64, columns 0 and 63 give -0.984 and 0.984. The squared distance is capped at 1, so the
    // corners become 0 instead of negative.
    const float fx = (x - halfWidth + 0.5f) / halfWidth;
    const float fy = (y - halfHeight + 0.5f) / halfHeight;
    texel[0] = ToByte(1.0f - std::min(fx * fx + fy * fy, 1.0f));
}

void FillAttenuation16(uint8_t* texel, int x, int, int width, int)
{
    const uint16_t value = ToWord(BuiltinTextureRules::Attenuation(x, width));
    // The destination is a plain byte pointer, so the word is copied instead of stored through a
    // cast.
    std::memcpy(texel, &value, sizeof(value));
}

void FillAttenuation8(uint8_t* texel, int x, int, int width, int) { texel[0] = ToByte(BuiltinTextureRules::Attenuation(x, width)); }

void FillNHxRoughness16(uint8_t* texel, int x, int y, int width, int height)
{
    const uint16_t value = ToWord(BuiltinTextureRules::NHxRoughness(x, y, width, height));
    std::memcpy(texel, &value, sizeof(value));
}

void FillNHxRoughness8(uint8_t* texel, int x, int y, int width, int height)
{
    texel[0] = ToByte(BuiltinTextureRules::NHxRoughness(x, y, width, height));
}

// A 1x1 cube map of one colour on all faces, clamped.
Cubemap* CreateCube(const char* name, uint8_t value)
{
    Cubemap* cube = MakeTexture<Cubemap>(kOtherHideFlags);
    cube->SetName(name);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0);
    cube->SetStoredColorSpaceNoDirtyNoApply(kColorSpaceSRGB);
    // The bytes are written below through a const_cast, so the texture's data is unshared first.
    cube->UnshareCPUData();
    // Every byte of all faces gets the value, alpha included: the black cube has alpha 0 and the
    // grey one alpha 128.
    if (const SharedTextureData* data = cube->GetCPUData())
        std::memset(const_cast<uint8_t*>(data->GetData()), value, data->GetImageSize() * Cubemap::kFaceCount);
    cube->UpdateImageDataDontTouchMipmap();
    Clamp(*cube);
    return cube;
}

// Equal to the 128 used for the 2D default, so defaults look alike in every dimension; the
// separate grey texture uses 127.
constexpr uint8_t kDefaultGrey = 128;

// Each block runs only when the device supports its kind; otherwise the pointer stays null and the
// default ID stays 0. If InitTexture fails, the fill is skipped because there is no storage to
// write.
void CreateOptionalDefaults(BuiltinSet& set, const GraphicsCaps& caps)
{
    if (caps.has3DTextures)
    {
        Texture3D* texture = MakeTexture<Texture3D>(kOtherHideFlags);
        texture->SetName("TavixDefault3D");
        texture->SetStoredColorSpaceNoDirtyNoApply(kColorSpaceSRGB);
        if (texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
            std::memset(texture->GetData(), kDefaultGrey, texture->GetDataSize());
        texture->Apply(false);
        set.default3D = texture;
        set.defaultTextureIDs[kTexDim3D] = texture->GetTextureID();
    }
    if (caps.has2DArrayTextures)
    {
        Texture2DArray* texture = MakeTexture<Texture2DArray>(kOtherHideFlags);
        texture->SetName("TavixDefault2DArray");
        texture->SetStoredColorSpaceNoDirtyNoApply(kColorSpaceSRGB);
        if (texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
            std::memset(texture->GetData(), kDefaultGrey, texture->GetDataSize());
        texture->Apply(false);
        set.default2DArray = texture;
        set.defaultTextureIDs[kTexDim2DArray] = texture->GetTextureID();
    }
    if (caps.hasCubeArrayTextures)
    {
        CubemapArray* texture = MakeTexture<CubemapArray>(kOtherHideFlags);
        texture->SetName("TavixDefaultCubeArray");
        texture->SetStoredColorSpaceNoDirtyNoApply(kColorSpaceSRGB);
        if (texture->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
            std::memset(texture->GetData(), kDefaultGrey, texture->GetDataSize());
        texture->Apply(false);
        set.defaultCubeArray = texture;
        set.defaultTextureIDs[kTexDimCubeArray] = texture->GetTextureID();
    }
}

// Point sampling returns the mask bytes as stored, 0 or 255, where a blend of neighbours would
// blur the pattern.
void SetPointFilterNoAniso(Texture& texture)
{
    GLTextureSettings settings = texture.GetSettings();
    settings.m_FilterMode = kFilterPoint;
    settings.m_Aniso = 0;
    texture.SetSettingsNoApply(settings);
}

void CreateDitherMasks(BuiltinSet& set, const GraphicsCaps& caps)
{
    // The same 256 bytes serve both textures. Pattern p fills rows 4p to 4p + 3 of the 2D mask and
    // slice p of the volume, so pattern 5 sits in rows 20 to 23.
    uint8_t masks[kDitherBytes];
    BuiltinTextureRules::FillDitherMasks(masks);

    Texture2D* mask2D = MakeTexture<Texture2D>(kOtherHideFlags);
    mask2D->SetName("TavixDitherMask2D");
    mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0);
    mask2D->UnshareCPUData();
    if (const SharedTextureData* data = mask2D->GetCPUData())
        std::memcpy(const_cast<uint8_t*>(data->GetData()), masks, kDitherBytes);
    SetPointFilterNoAniso(*mask2D);
    mask2D->UpdateImageDataDontTouchMipmap();
    set.ditherMask2D = mask2D;

    // ditherMask3D then stays null, and its device parameter is set to no texture.
    if (!caps.has3DTextures)
        return;
    Texture3D* mask3D = MakeTexture<Texture3D>(kOtherHideFlags);
    mask3D->SetName("TavixDitherMask3D");
    if (mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        std::memcpy(mask3D->GetData(), masks, kDitherBytes);
    SetPointFilterNoAniso(*mask3D);
    mask3D->Apply(false);
    set.ditherMask3D = mask3D;
}

void AssignDefaultTexEnvs(BuiltinSet& set)
{
    FastPropertyName name;
    name.Init("default TexEnvs");
    for (int dimension = 0; dimension < kDimensionCount; ++dimension)
    {
        // The position in the table is the dimension itself, and all entries share one property
        // name.
        ShaderTextureEntry& entry = set.defaultTexEnvs[dimension];
        entry.textureID = set.defaultTextureIDs[dimension];
        entry.dimension = dimension;
        entry.textureFlag = 0;
        entry.defaultTextureName = name.index;
    }
}

// The device's built-in texture parameters, by the index of their names.
void AssignDeviceBuiltins(const BuiltinSet& set)
{
    // Without a device the textures still exist, but no parameter is assigned.
    if (!IsGfxDevicePresent())
        return;
    // The position in this list is the parameter index, so entries must not be moved, dropped or
    // inserted on their own. Several indices deliberately share a texture; index 15 is the volume
    // mask, which can be null.
    const Texture* const textures[] = {
        set.white,          set.black,      set.red,          set.grey,         set.grey,         set.greyscaleRamp, set.greyscaleRamp,
        set.normalMap,      set.blackCube,  set.black,        set.black,        set.black,        set.black,         set.black,
        set.black,          set.ditherMask3D, set.ditherMask2D, set.randomRotation, set.nhxRoughness, set.blackCube,
    };
    GfxDevice& device = GetGfxDevice();
    int index = 0;
    for (const Texture* texture : textures)
    {
        if (texture != nullptr)
            device.SetBuiltinTexture(index, texture->GetTextureID(), texture->GetDimension());
        else
            device.SetBuiltinTexture(index, 0, kTexDimNone);
        ++index;
    }
}
} // namespace

namespace BuiltinTextureRules
{
void FillDitherMasks(uint8_t out[256])
{
    // Ranks 0 to 7 sit on one colour of a checkerboard and give the order in which pixels light
    // up. The 9s lie above every sparse threshold, so they light only in the complements.
    static const int kRank[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    constexpr int kPatterns = 16;
    constexpr int kLastSparsePattern = 7;
    for (int pattern = 0; pattern < kPatterns; ++pattern)
        for (int pixel = 0; pixel < 16; ++pixel)
        {
            // Patterns 0-7 light the k lowest ranks; 8-15 are the complements of 7-0.
            const bool lit = pattern <= kLastSparsePattern ? kRank[pixel] < pattern : kRank[pixel] >= kPatterns - 1 - pattern;
            // Pattern 3 lights ranks 0, 1 and 2, three pixels. Pattern 8 lights ranks of 7 and up,
            // nine pixels, the complement of pattern 7. Pattern 0 is empty and pattern 15 full; no
            // pattern has exactly eight lit.
            out[pattern * 16 + pixel] = lit ? 255 : 0;
        }
}

float Attenuation(int x, int width)
{
    constexpr float kFadeStart = 0.64000005f;
    constexpr float kFadeLength = 0.35999995f;
    // Dividing by width rather than width - 1 means the last texel stays just below 1. For x 512
    // of 1024, u is 0.5 and the result is 1 / 13.5, about 0.074, stored as 19 in the 8-bit form.
    const float u = static_cast<float>(x) / static_cast<float>(width);
    const float a = 1.0f / (1.0f + 25.0f * u);
    if (u < kFadeStart)
        return a;
    if (u > 1.0f)
        return 0.0f;
    // The plain curve would still be about 0.038 at u = 1, so the last part is faded linearly to
    // reach 0 there. At u = 0.82 half of the value is left.
    return a * (1.0f - (u - kFadeStart) / kFadeLength);
}

float NHxRoughness(int x, int y, int width, int height)
{
    constexpr float kTwoPi = 6.2831855f;
    constexpr float kNormalisation = 445.72195f;
    constexpr float kLastColumnFade = 0.05f;
    // The fourth root spends most columns on values near 1, where the highlight changes fastest:
    // of 256 columns, column 16 already stands for about 0.5. A lookup therefore has to use the
    // fourth power as its coordinate.
    const float nh = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
    const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
    // The scale and offset keep the argument between 0.03 and 0.998, so the logarithm is never 0
    // and the division below is defined. The exponent n falls from about three million in row 0 to
    // about 1.1 in the last of 64 rows.
    const float s = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = (10.0f / s) * (10.0f / s) * 0.25f;
    // A power lobe with the usual (n + 2) / 2pi normalisation, scaled into the texture's range. In
    // the last column, where nh is 1, it saturates once n passes roughly 2800.
    float v = Saturate(std::pow(nh, n) * ((n + 2.0f) / kTwoPi) / kNormalisation);
    // sRGB encoding.
    if (v <= 0.0f)
        v = 0.0f;
    else if (v <= 0.0031308f)
        v = 12.92f * v;
    else if (v < 1.0f)
        v = 1.055f * std::pow(v, 0.41666669f) - 0.055f;
    else
        v = 1.0f;
    // Dims the sharpest end of the last column, which would otherwise be saturated. With 64 rows
    // this touches rows 0 to 3: row 0 becomes 0 and row 3 keeps about 94 percent.
    if (x >= width - 1 && r <= kLastColumnFade)
        v *= r / kLastColumnFade;
    return v;
}
} // namespace BuiltinTextureRules

void CreateBuiltinTextures()
{
    BuiltinSet& set = s_Builtins;
    // A second call changes nothing, so the pointers and IDs already handed out stay valid.
    if (set.created)
        return;
    set.created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const TextureFormat lookupFormat = caps.textureFormatSupported[kTexFormatR16] ? kTexFormatR16 : kTexFormatAlpha8;
    // Format and fill function must be chosen together: the 16-bit fills write two bytes per texel
    // and would run past the end of a one-byte texture.
    const bool wideLookups = lookupFormat == kTexFormatR16;

    // Decoded with v * 2 - 1 the first three bytes give about (0, 0, 1), an unbent normal. It is
    // marked linear because it holds a direction, not a colour.
    set.normalMap = CreateFilledTexture2D("TavixNormalMap", 4, 4, kTexFormatRGBA32, FillColor<127, 127, 255, 127>, kColorSpaceLinear, false);
    set.white = CreateFilledTexture2D("TavixWhite", 4, 4, kTexFormatRGBA32, FillColor<255, 255, 255, 255>, kColorSpaceSRGB, false);
    set.black = CreateFilledTexture2D("TavixBlack", 4, 4, kTexFormatRGBA32, FillColor<0, 0, 0, 0>, kColorSpaceSRGB, false);
    set.randomRotation = CreateFilledTexture2D("TavixRandomRotation", 16, 16, kTexFormatRGBA32, FillRandomRotation, kColorSpaceLinear, false);
    set.red = CreateFilledTexture2D("TavixRed", 4, 4, kTexFormatRGBA32, FillColor<255, 0, 0, 0>, kColorSpaceSRGB, true);
    set.grey = CreateFilledTexture2D("TavixGrey", 4, 4, kTexFormatRGBA32, FillColor<127, 127, 127, 127>, kColorSpaceSRGB, false);
    set.greyscaleRamp = CreateFilledTexture2D("TavixGrayscaleRamp", 256, 2, kTexFormatRGBA32, FillGreyRamp, kColorSpaceLinear, false);
    // With repeat wrapping, filtering at the right edge would mix 255 with the 0 from the left
    // edge. The other lookups are clamped for the same kind of reason.
    Clamp(*set.greyscaleRamp);
    set.halo = CreateFilledTexture2D("TavixHalo", 64, 64, kTexFormatAlpha8, FillHalo, kColorSpaceLinear, false);
    Clamp(*set.halo);
    set.attenuation = CreateFilledTexture2D("TavixAttenuation", 1024, 1, lookupFormat, wideLookups ? FillAttenuation16 : FillAttenuation8,
                                            kColorSpaceLinear, false);
    Clamp(*set.attenuation);
    set.blackCube = CreateCube("TavixBlackCube", 0);
    set.default2D = CreateFilledTexture2D("TavixDefault2D", 16, 16, kTexFormatRGBA32, FillColor<128, 128, 128, 128>, kColorSpaceSRGB, false);
    set.defaultTextureIDs[kTexDim2D] = set.default2D->GetTextureID();
    CreateOptionalDefaults(set, caps);
    set.defaultCube = CreateCube("TavixDefaultCube", kDefaultGrey);
    set.defaultTextureIDs[kTexDimCube] = set.defaultCube->GetTextureID();

    // The entries copy the IDs by value, so this comes after the 2D, 3D, array and cube defaults
    // have been made.
    AssignDefaultTexEnvs(set);
    CreateDitherMasks(set, caps);
    set.nhxRoughness = CreateFilledTexture2D("TavixNHxRoughness", 256, 64, lookupFormat, wideLookups ? FillNHxRoughness16 : FillNHxRoughness8,
                                             kColorSpaceLinear, false);
    Clamp(*set.nhxRoughness);
    // A request that does not name a dimension gets the 2D default.
    set.defaultTextureIDs[kTexDimAny] = set.defaultTextureIDs[kTexDim2D];
    // Registered once the ID table is filled, so the callback finds the finished IDs.
    SetDefaultTextureIDFunc(&GetDefaultTextureID);
    // Must come last: it reads the dither masks and the roughness lookup, which are created just
    // above.
    AssignDeviceBuiltins(set);
}

Texture2D* GetBuiltinWhiteTexture() { return s_Builtins.white; }
Texture2D* GetBuiltinBlackTexture() { return s_Builtins.black; }
Texture2D* GetBuiltinAttenuationTexture() { return s_Builtins.attenuation; }
Texture2D* GetBuiltinHaloTexture() { return s_Builtins.halo; }
Cubemap* GetBuiltinBlackCube() { return s_Builtins.blackCube; }
// Unlike the pointer accessors, the two ID accessors check for null and give 0 before creation.
uint32_t GetBuiltinBlackTextureID() { return s_Builtins.black != nullptr ? s_Builtins.black->GetTextureID() : 0; }
uint32_t GetBuiltinBlackCubeTextureID() { return s_Builtins.blackCube != nullptr ? s_Builtins.blackCube->GetTextureID() : 0; }
// The dimension indexes the table directly, so it must lie in 0 to kDimensionCount - 1.
uint32_t GetDefaultTextureID(int dimension) { return s_Builtins.defaultTextureIDs[dimension]; }
// Points into static storage, so the address never changes and can be kept.
const ShaderTextureEntry* GetDefaultTexEnv(int dimension) { return &s_Builtins.defaultTexEnvs[dimension]; }
