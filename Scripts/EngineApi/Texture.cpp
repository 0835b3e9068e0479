/*
 * Registers the texture classes with the script runtime and implements their methods, mostly as
 * one-line forwards to engine internal calls. Colours, rectangles and vectors cross that border as
 * engine structs, converted bit for bit. Whole-mip transfers on a 2D texture first ask for the
 * texture's size through a managed virtual call, turn it into a block size and then use the block
 * overload. A render texture replaces the size accessors of the base class, and its constructor
 * must create the engine object before it sets size, depth and format. No pixel data or texture
 * state is kept on this side of the calls.
 */
#include "Scripts/EngineApi/Texture.h"

#include <bit>

#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/InternalCalls/RenderTextureBindings.h"
#include "Runtime/Vortan/InternalCalls/TextureBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

namespace
{
// Keeps a shift count within 0 to 31, because C++ leaves shifting a 32-bit value by a negative
// count or by 32 or more undefined. A count of 33 becomes 1, and -1 becomes 31.
constexpr int32_t kShiftMask = 31;
// Compared with the active colour space in the RenderTexture constructor, so it has to agree with
// the number the engine reports for linear.
constexpr int32_t kLinearColorSpace = 1;

// Turns the engine's buffer record into the script struct. The surface pointer is stored as a
// plain integer, so holding a RenderBuffer does not keep the surface alive.
RenderBuffer ToScript(const ScriptRenderBuffer& buffer)
{
    RenderBuffer result;
    result.renderTextureInstanceId = buffer.instanceID;
    result.bufferPtr = reinterpret_cast<intptr_t>(buffer.surface);
    return result;
}
} // namespace

// The virtual flag on the four size accessors is what lets a call made through Texture reach the
// versions RenderTexture registers below. Without it on both sides, a render texture would get the
// base behaviour, and its constructor would hit the setters that throw.
VORTAN_CLASS_BEGIN(TavixEngine::Texture, kImage, "TavixEngine", "Texture", kVortanTypeAttrPublic)
    VORTAN_METHOD(get_width, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_height, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_width, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_height, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_filterMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_anisoLevel, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_wrapMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_wrapMode, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_texelSize, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Texture2D, kImage, "TavixEngine", "Texture2D", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_whiteTexture, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(SetPixel, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPixel, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPixelBilinear, kVortanMethodAttrPublic);
    // The name alone is ambiguous between the overloads, so the member pointer type picks the one
    // to register: here the whole-mip form rather than the block form. The type must match the
    // declaration exactly or the registration does not compile.
    VORTAN_METHOD_OVERLOAD(SetPixels, void (Texture2D::*)(System::ArrayOf<Color>*, int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(GetPixels, System::ArrayOf<Color>* (Texture2D::*)(int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Apply, void (Texture2D::*)(bool, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(ReadPixels, void (Texture2D::*)(Rect, int32_t, int32_t, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(EncodeToPNG, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Texture3D, kImage, "TavixEngine", "Texture3D", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD_OVERLOAD(SetPixels, void (Texture3D::*)(System::ArrayOf<Color>*, int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Apply, void (Texture3D::*)(bool, bool), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RenderBuffer, kImage, "TavixEngine", "RenderBuffer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(renderTextureInstanceId, kVortanFieldAttrPrivate);
    // Both fields are registered as private, so scripts receive the buffer as an opaque value to
    // hand on.
    VORTAN_FIELD(bufferPtr, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::RenderTexture, kImage, "TavixEngine", "RenderTexture", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD_OVERLOAD(GetTemporary, RenderTexture* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t),
                           kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(ReleaseTemporary, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(set_active, kVortanMethodAttrPublic | kVortanMethodAttrStatic | kVortanMethodAttrSpecialName);
    // These four repeat the names and flags used for Texture, so they act as overrides and not as
    // unrelated methods.
    VORTAN_METHOD(get_width, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_height, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_width, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_height, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_depth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_format, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_format, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(DiscardContents, kVortanMethodAttrPublic);
    VORTAN_METHOD(MarkRestoreExpected, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_colorBuffer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_depthBuffer, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// --- Texture ----------------------------------------------------------------------------------------
int32_t Texture::get_width()
{
    return VortanCallInternal<Texture_Internal_GetWidth>(this);
}

int32_t Texture::get_height()
{
    return VortanCallInternal<Texture_Internal_GetHeight>(this);
}

void Texture::set_width(int32_t)
{
    // Reached when the object's class does not override the setter. The requested value is
    // ignored, hence the unnamed parameter, and the engine is not called.
    VortanThrow<System::Exception>("The width of a texture cannot be set.");
}

void Texture::set_height(int32_t)
{
    VortanThrow<System::Exception>("The height of a texture cannot be set.");
}

void Texture::set_filterMode(int32_t mode)
{
    VortanCallInternal<Texture_set_filterMode>(this, mode);
}

void Texture::set_anisoLevel(int32_t level)
{
    VortanCallInternal<Texture_set_anisoLevel>(this, level);
}

int32_t Texture::get_wrapMode()
{
    return VortanCallInternal<Texture_get_wrapMode>(this);
}

void Texture::set_wrapMode(int32_t mode)
{
    VortanCallInternal<Texture_set_wrapMode>(this, mode);
}

Vector2 Texture::get_texelSize()
{
    // The engine writes its answer through this local, so it starts at zero to have a defined
    // value whatever the call does.
    Vector2f value(0.0f, 0.0f);
    VortanCallInternal<Texture_INTERNAL_get_texelSize>(this, value);
    // The cast compiles only while both structs have the same size and are trivially copyable. It
    // does not notice a change in field order, so the two layouts must be edited together.
    return std::bit_cast<Vector2>(value);
}

// --- Texture2D --------------------------------------------------------------------------------------
Texture2D::Texture2D(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
{
    // The shorter constructors delegate here, so a Texture2D gets its engine object in one place.
    // Texture2D(64, 32) arrives with format 4, mipmap true and linear false.
    VortanCallInternal<Texture2D_Internal_Create>(this, width, height, format, mipmap, linear, intptr_t(0));
}

Texture2D* Texture2D::get_whiteTexture()
{
    return static_cast<Texture2D*>(VortanCallInternal<Texture2D_get_whiteTexture>());
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color)
{
    ColorRGBAf value = std::bit_cast<ColorRGBAf>(color);
    VortanCallInternal<Texture2D_INTERNAL_CALL_SetPixel>(this, x, y, value);
}

Color Texture2D::GetPixel(int32_t x, int32_t y)
{
    // Starts with all four channels at zero, alpha included, so an unwritten result would read as
    // transparent black.
    ColorRGBAf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Texture2D_INTERNAL_CALL_GetPixel>(this, x, y, value);
    return std::bit_cast<Color>(value);
}

Color Texture2D::GetPixelBilinear(float u, float v)
{
    ColorRGBAf value(0.0f, 0.0f, 0.0f, 0.0f);
    VortanCallInternal<Texture2D_INTERNAL_CALL_GetPixelBilinear>(this, u, v, value);
    return std::bit_cast<Color>(value);
}

// Halves the edge once per mip level, rounding down: 256 at mip 3 gives 32, and 5 at mip 1 gives
// 2. Because the count wraps, mip 32 gives the full size again.
int32_t Texture2D::MipEdge(int32_t size, int32_t mip)
{
    const int32_t edge = size >> (mip & kShiftMask);
    // Long thin textures need the lower limit. For 256 by 4 at mip 4 the width is 16, but 4 >> 4
    // is 0, so the height is raised to 1 and the block still covers 16 texels.
    return edge > 0 ? edge : 1;
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, System::ArrayOf<Color>* colors, int32_t mip)
{
    // The block, the array and the mip go on as given; this layer checks neither bounds nor array
    // length.
    VortanCallInternal<Texture2D_SetPixels>(this, x, y, blockWidth, blockHeight, colors, mip);
}

void Texture2D::SetPixels(System::ArrayOf<Color>* colors, int32_t mip)
{
    // The size comes through the managed dispatch and not a direct C++ call, so the object's own
    // class decides which getter answers.
    const int32_t width = VortanCallVirtual<&Texture::get_width>(this);
    const int32_t height = VortanCallVirtual<&Texture::get_height>(this);
    // For a 128 by 64 texture at mip 2 this is a 32 by 16 block at the origin, which takes 512
    // colours.
    SetPixels(0, 0, MipEdge(width, mip), MipEdge(height, mip), colors, mip);
}

System::ArrayOf<Color>* Texture2D::GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip)
{
    // The cast is not checked at run time, so the element type rests on what the engine call
    // creates. A null result stays null.
    return static_cast<System::ArrayOf<Color>*>(VortanCallInternal<Texture2D_GetPixels>(this, x, y, blockWidth, blockHeight, mip));
}

System::ArrayOf<Color>* Texture2D::GetPixels(int32_t mip)
{
    const int32_t width = VortanCallVirtual<&Texture::get_width>(this);
    const int32_t height = VortanCallVirtual<&Texture::get_height>(this);
    // Uses the same block as the whole-mip SetPixels, so an array read here can be written back
    // with the same mip.
    return GetPixels(0, 0, MipEdge(width, mip), MipEdge(height, mip), mip);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    VortanCallInternal<Texture2D_Apply>(this, updateMipmaps, makeNoLongerReadable);
}

void Texture2D::ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    // The rectangle is reinterpreted, not converted, so the script and engine structs must keep
    // their four floats in the same order.
    Rectf engineSource = std::bit_cast<Rectf>(source);
    VortanCallInternal<Texture2D_INTERNAL_CALL_ReadPixels>(this, engineSource, destX, destY, recalculateMipMaps);
}

System::ArrayOf<uint8_t>* Texture2D::EncodeToPNG()
{
    return static_cast<System::ArrayOf<uint8_t>*>(VortanCallInternal<Texture2D_EncodeToPNG>(this));
}

// --- Texture3D ------------------------------------------------------------------------------------
Texture3D::Texture3D(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
{
    VortanCallInternal<Texture3D_Internal_Create>(this, width, height, depth, format, mipmap);
}

void Texture3D::SetPixels(System::ArrayOf<Color>* colors, int32_t mip)
{
    // Unlike the 2D version, no block size is worked out here: the engine gets the array and the
    // mip, and MipEdge plays no part.
    VortanCallInternal<Texture3D_SetPixels>(this, colors, mip);
}

void Texture3D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    VortanCallInternal<Texture3D_Apply>(this, updateMipmaps, makeNoLongerReadable);
}

// --- RenderTexture ----------------------------------------------------------------------------------
TavixEngine::RenderTexture::RenderTexture(int32_t width, int32_t height, int32_t depth, int32_t format)
{
    // Has to come first, since the setters that follow act on the engine object this call creates.
    VortanCallInternal<RenderTexture_Internal_CreateRenderTexture>(this);
    // The virtual call lands in the RenderTexture override. Texture's own set_width would throw
    // instead.
    VortanCallVirtual<&Texture::set_width>(this, width);
    VortanCallVirtual<&Texture::set_height>(this, height);
    set_depth(depth);
    set_format(format);
    // The flag is true when the active colour space is linear and false otherwise. It is worked
    // out once, here, so a later change of colour space does not update this texture.
    VortanCallInternal<RenderTexture_Internal_SetSRGBReadWrite>(this, VortanCallInternal<QualitySettings_get_activeColorSpace>() ==
                                                                          kLinearColorSpace);
}

// The shorter overloads end up here. GetTemporary(256, 128) arrives with depth 0, format 7,
// readWrite 0 and antiAliasing 1. Textures obtained this way are handed back through
// ReleaseTemporary.
TavixEngine::RenderTexture* TavixEngine::RenderTexture::GetTemporary(int32_t width, int32_t height, int32_t depthBuffer, int32_t format,
                                                                    int32_t readWrite, int32_t antiAliasing)
{
    return static_cast<TavixEngine::RenderTexture*>(
        VortanCallInternal<RenderTexture_GetTemporary>(width, height, depthBuffer, format, readWrite, antiAliasing));
}

void TavixEngine::RenderTexture::ReleaseTemporary(TavixEngine::RenderTexture* texture)
{
    VortanCallInternal<RenderTexture_ReleaseTemporary>(texture);
}

// Static because the active target is one engine-wide setting and not a property of a texture. Set
// it before Texture2D::ReadPixels, which copies from the active target.
void TavixEngine::RenderTexture::set_active(TavixEngine::RenderTexture* texture)
{
    VortanCallInternal<RenderTexture_set_active>(texture);
}

int32_t TavixEngine::RenderTexture::get_width()
{
    return VortanCallInternal<RenderTexture_Internal_GetWidth>(this);
}

int32_t TavixEngine::RenderTexture::get_height()
{
    return VortanCallInternal<RenderTexture_Internal_GetHeight>(this);
}

// Replaces the base setter that throws; the constructor depends on this override and the one for
// height.
void TavixEngine::RenderTexture::set_width(int32_t value)
{
    VortanCallInternal<RenderTexture_Internal_SetWidth>(this, value);
}

void TavixEngine::RenderTexture::set_height(int32_t value)
{
    VortanCallInternal<RenderTexture_Internal_SetHeight>(this, value);
}

void TavixEngine::RenderTexture::set_depth(int32_t bits)
{
    VortanCallInternal<RenderTexture_set_depth>(this, bits);
}

int32_t TavixEngine::RenderTexture::get_format()
{
    return VortanCallInternal<RenderTexture_get_format>(this);
}

void TavixEngine::RenderTexture::set_format(int32_t format)
{
    VortanCallInternal<RenderTexture_set_format>(this, format);
}

void TavixEngine::RenderTexture::DiscardContents()
{
    VortanCallInternal<RenderTexture_INTERNAL_CALL_DiscardContents>(this);
}

void TavixEngine::RenderTexture::MarkRestoreExpected()
{
    VortanCallInternal<RenderTexture_INTERNAL_CALL_MarkRestoreExpected>(this);
}

RenderBuffer TavixEngine::RenderTexture::get_colorBuffer()
{
    // Starts as id 0 with a null surface, the pair that stands for no buffer, so a call that fills
    // nothing in still yields a meaningful value.
    ScriptRenderBuffer buffer{0, nullptr};
    VortanCallInternal<RenderTexture_GetColorBuffer>(this, buffer);
    return ToScript(buffer);
}

RenderBuffer TavixEngine::RenderTexture::get_depthBuffer()
{
    // Same starting value as for the colour buffer, with the same meaning.
    ScriptRenderBuffer buffer{0, nullptr};
    VortanCallInternal<RenderTexture_GetDepthBuffer>(this, buffer);
    return ToScript(buffer);
}
