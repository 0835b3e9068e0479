/*
 * Answers the script calls on textures by finding the native texture behind the script object and
 * passing the work on to it. Calls that read, write or upload pixels go through ReadableTexture
 * first, which raises instead of returning when the texture is not readable; size, filter and wrap
 * calls need only a live receiver. Creation keeps a fixed order: make the native object,
 * initialise it, bind it to the script object, then tell it that it is loaded.
 * RegisterTextureBindings connects these functions to the declared calls, so it has to run before
 * scripts use them.
 */
#include "Runtime/Vortan/InternalCalls/TextureBindings.h"

#include <algorithm>
#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

using namespace BindingReceivers;

namespace
{
constexpr int kSRGBColorSpace = 1;
constexpr int kLinearColorSpace = 0;
// Scripts have no argument for choosing an image, so the 2D pixel calls that take an image index
// are given 0.
constexpr int kFirstImage = 0;

// Scripts may touch the pixel memory only while the texture says so.
template <class T = Texture2D>
T& ReadableTexture(ScriptingObject* wrapper)
{
    // The receiver is resolved first, so a null or destroyed script object raises
    // NullReferenceException before the readable flag is looked at.
    T& texture = Receiver<T>(wrapper);
    if (!texture.IsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture "
                             "readable in the Texture Import Settings.",
                             texture.GetName());
    return texture;
}

ScriptingClass* ByteClass()
{
    // Looked up on the first call and kept in the static; later calls reuse the same class
    // pointer.
    static ScriptingClass* const s_Class = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte");
    return s_Class;
}

int32_t Texture_Internal_GetWidth_Impl(ScriptingObject* texture)
{
    // The size scripts see comes from GetGLWidth, while Texture2D_GetPixels_Impl checks its block
    // against GetDataWidth; do not swap one for the other.
    return Receiver<Texture>(texture).GetGLWidth();
}

int32_t Texture_Internal_GetHeight_Impl(ScriptingObject* texture)
{
    return Receiver<Texture>(texture).GetGLHeight();
}

void Texture_set_filterMode_Impl(ScriptingObject* self, int32_t mode)
{
    Receiver<Texture>(self).SetFilterMode(mode);
}

void Texture_set_anisoLevel_Impl(ScriptingObject* self, int32_t level)
{
    Receiver<Texture>(self).SetAnisoLevel(level);
}

int32_t Texture_get_wrapMode_Impl(ScriptingObject* self)
{
    return Receiver<Texture>(self).GetWrapMode();
}

void Texture_set_wrapMode_Impl(ScriptingObject* self, int32_t mode)
{
    Receiver<Texture>(self).SetWrapMode(mode);
}

void Texture_INTERNAL_get_texelSize_Impl(ScriptingObject* self, Vector2f& value)
{
    value = Receiver<Texture>(self).GetTexelSize();
}

void Texture2D_Internal_Create_Impl(ScriptingObject* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                    intptr_t nativeTexture)
{
    Texture2D* texture = NewObject<Texture2D>(MemoryLabel::BaseObject);
    texture->Reset();
    if (!texture->InitTexture(width, height, format, mipmap ? Texture2D::kMipmapMask : 0, 1, -1, nativeTexture))
    {
        // Freed before the raise, because the raise does not come back here. The script object is
        // not bound yet, so it never points at the freed texture.
        DestroyAndFreeObject(texture);
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    }
    texture->SetColorSpace(linear ? kLinearColorSpace : kSRGBColorSpace);
    // Bound only once InitTexture has succeeded. OnAfterLoad stays last so that it runs on a
    // texture that already has its colour space and its script object.
    BindScriptingWrapper(self, texture);
    texture->OnAfterLoad(kAfterLoadCreated);
}

ScriptingObject* Texture2D_get_whiteTexture_Impl()
{
    Texture2D* white = GetBuiltinWhiteTexture();
    return white != nullptr ? GetScriptingObjectForNative(white) : nullptr;
}

void Texture2D_INTERNAL_CALL_SetPixel_Impl(ScriptingObject* self, int32_t x, int32_t y, ColorRGBAf& color)
{
    ReadableTexture(self).SetPixel(kFirstImage, x, y, color);
}

// The colour goes back through the reference; when ReadableTexture raises, the caller's value
// stays as it was.
void Texture2D_INTERNAL_CALL_GetPixel_Impl(ScriptingObject* self, int32_t x, int32_t y, ColorRGBAf& color)
{
    color = ReadableTexture(self).GetPixel(kFirstImage, x, y);
}

void Texture2D_INTERNAL_CALL_GetPixelBilinear_Impl(ScriptingObject* self, float u, float v, ColorRGBAf& color)
{
    color = ReadableTexture(self).GetPixelBilinear(kFirstImage, u, v);
}

void Texture2D_SetPixels_Impl(ScriptingObject* self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArray* colors,
                              int32_t mip)
{
    Texture2D& texture = ReadableTexture(self);
    // The engine checks the mip, the block and the colour count against the array's own length.
    const int32_t count = int32_t(ScriptingArrayLengthSafe(colors));
    // An empty array has no first element to point at, so it is passed as null with a count of 0.
    // Otherwise the engine reads straight from the script array, which relies on a script colour
    // being laid out exactly as ColorRGBAf.
    const ColorRGBAf* data = count > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf))) : nullptr;
    texture.SetPixels(x, y, width, height, count, data, mip, kFirstImage);
}

ScriptingArray* Texture2D_GetPixels_Impl(ScriptingObject* self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip)
{
    Texture2D& texture = ReadableTexture(self);
    ScriptingClass* colorClass = GetCoreScriptingClasses().color;
    // A second check after the readable flag; a refusal here gives an empty array, not an
    // exception. It must stay ahead of the next step, which uses GetCPUData without a null test.
    if (!texture.CheckReadable())
        return ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), 0);
    const int mipCount = texture.GetCPUData()->GetMipCount();
    // With 9 levels the valid mips are 0 to 8; 9 or -1 is logged and gives an empty array. The
    // check also keeps a negative or oversized shift count out of the size calculation below.
    if (mip < 0 || mip >= mipCount)
    {
        ErrorStringObject("Invalid mip level", texture.GetInstanceID());
        return ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), 0);
    }
    // Checked before allocating: a block outside the mip would ask for an array it cannot fill.
    const int64_t mipWidth = std::max(1, texture.GetDataWidth() >> mip);
    // Each level halves the size but never goes below 1: a 256 x 64 texture at mip 7 gives 256 >>
    // 7 = 2 and 64 >> 7 = 0, which is raised to 1.
    const int64_t mipHeight = std::max(1, texture.GetDataHeight() >> mip);
    // The sums are made in 64 bits because x = 2147483647 with width = 1 would overflow an int32_t
    // and could slip past the test. An empty block on the far edge is accepted: x = 256 with width
    // = 0 on a mip 256 wide gives 256, which is not greater than 256.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > mipWidth || int64_t(y) + height > mipHeight)
    {
        ErrorStringObject("Texture rectangle is out of bounds", texture.GetInstanceID());
        return ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), 0);
    }
    // The read writes every element, so the array is not zeroed first; a failed read zeroes it.
    const size_t count = size_t(width) * size_t(height);
    ScriptingArray* array = VortanApiArrayNewForOverwrite(colorClass, count);
    if (array == nullptr)
        return ScriptingArrayNew(colorClass, sizeof(ColorRGBAf), count); // raises out-of-memory as before
    ColorRGBAf* pixels = static_cast<ColorRGBAf*>(ScriptingArrayElementPtr(array, 0, sizeof(ColorRGBAf)));
    // A block with no pixels skips both the read and the clearing, and the empty array is
    // returned. For others the clearing matters, since the array's memory was not initialised when
    // it was allocated.
    if (count != 0 && !texture.GetPixels(x, y, width, height, mip, pixels, kFirstImage))
        std::memset(static_cast<void*>(pixels), 0, count * sizeof(ColorRGBAf));
    return array;
}

// Applying needs a readable texture too, so once the texture stops reporting itself readable,
// another call raises.
void Texture2D_Apply_Impl(ScriptingObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    ReadableTexture(self).Apply(updateMipmaps, makeNoLongerReadable);
}

void Texture2D_INTERNAL_CALL_ReadPixels_Impl(ScriptingObject* self, Rectf& source, int32_t destX, int32_t destY, bool recalculateMipMaps)
{
    // Each of the four values is cut toward zero on its own: x = 1.5 with width = 2.5 reads from 1
    // for 2 pixels, although the float rectangle ends at 4.
    ReadableTexture(self).ReadPixelsFromActiveTarget(int(source.x), int(source.y), int(source.width), int(source.height), destX, destY,
                                                     recalculateMipMaps);
}

ScriptingArray* Texture2D_EncodeToPNG_Impl(ScriptingObject* self)
{
    Texture2D& texture = ReadableTexture(self);
    // The PNG is built in temporary native memory because its size is known only after encoding;
    // the script array is then made to fit and filled by one copy.
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (!texture.EncodeToPNG(bytes))
        return nullptr;
    ScriptingArray* array = ScriptingArrayNew(ByteClass(), 1, bytes.size());
    // With no bytes there is no element 0 to take the address of, so the copy is skipped and the
    // array stays empty.
    if (!bytes.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

// Follows the same order as Texture2D_Internal_Create_Impl, with a depth added. There is no linear
// argument, so no colour space is set here.
void Texture3D_Internal_Create_Impl(ScriptingObject* self, int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
{
    Texture3D* texture = NewObject<Texture3D>(MemoryLabel::BaseObject);
    texture->Reset();
    if (!texture->InitTexture(width, height, depth, format, mipmap))
    {
        DestroyAndFreeObject(texture);
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    }
    BindScriptingWrapper(self, texture);
    texture->OnAfterLoad(kAfterLoadCreated);
}

// Takes no block, unlike the 2D call: the colours are meant for the whole mip level.
void Texture3D_SetPixels_Impl(ScriptingObject* self, ScriptingArray* colors, int32_t mip)
{
    Texture3D& texture = ReadableTexture<Texture3D>(self);
    // The engine checks the colour count against the mip; the count is the array's own length.
    const int32_t count = int32_t(ScriptingArrayLengthSafe(colors));
    const ColorRGBAf* data = count > 0 ? static_cast<const ColorRGBAf*>(ScriptingArrayElementPtr(colors, 0, sizeof(ColorRGBAf))) : nullptr;
    texture.SetPixels(count, data, mip);
}

void Texture3D_Apply_Impl(ScriptingObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture3D& texture = ReadableTexture<Texture3D>(self);
    if (makeNoLongerReadable)
        texture.MakeNoLongerReadable();
    texture.Apply(updateMipmaps);
}
} // namespace

// The template argument names the declared call and the function argument is what runs for it. A
// new call needs its declaration in the header, a function above and a line here.
void RegisterTextureBindings()
{
    RegisterInternalCall<Texture_Internal_GetWidth>(&Texture_Internal_GetWidth_Impl);
    RegisterInternalCall<Texture_Internal_GetHeight>(&Texture_Internal_GetHeight_Impl);
    RegisterInternalCall<Texture_set_filterMode>(&Texture_set_filterMode_Impl);
    RegisterInternalCall<Texture_set_anisoLevel>(&Texture_set_anisoLevel_Impl);
    RegisterInternalCall<Texture_get_wrapMode>(&Texture_get_wrapMode_Impl);
    RegisterInternalCall<Texture_set_wrapMode>(&Texture_set_wrapMode_Impl);
    RegisterInternalCall<Texture_INTERNAL_get_texelSize>(&Texture_INTERNAL_get_texelSize_Impl);
    RegisterInternalCall<Texture2D_Internal_Create>(&Texture2D_Internal_Create_Impl);
    RegisterInternalCall<Texture2D_get_whiteTexture>(&Texture2D_get_whiteTexture_Impl);
    RegisterInternalCall<Texture2D_INTERNAL_CALL_SetPixel>(&Texture2D_INTERNAL_CALL_SetPixel_Impl);
    RegisterInternalCall<Texture2D_INTERNAL_CALL_GetPixel>(&Texture2D_INTERNAL_CALL_GetPixel_Impl);
    RegisterInternalCall<Texture2D_INTERNAL_CALL_GetPixelBilinear>(&Texture2D_INTERNAL_CALL_GetPixelBilinear_Impl);
    RegisterInternalCall<Texture2D_SetPixels>(&Texture2D_SetPixels_Impl);
    RegisterInternalCall<Texture2D_GetPixels>(&Texture2D_GetPixels_Impl);
    RegisterInternalCall<Texture2D_Apply>(&Texture2D_Apply_Impl);
    RegisterInternalCall<Texture2D_INTERNAL_CALL_ReadPixels>(&Texture2D_INTERNAL_CALL_ReadPixels_Impl);
    RegisterInternalCall<Texture2D_EncodeToPNG>(&Texture2D_EncodeToPNG_Impl);
    RegisterInternalCall<Texture3D_Internal_Create>(&Texture3D_Internal_Create_Impl);
    RegisterInternalCall<Texture3D_SetPixels>(&Texture3D_SetPixels_Impl);
    RegisterInternalCall<Texture3D_Apply>(&Texture3D_Apply_Impl);
}
