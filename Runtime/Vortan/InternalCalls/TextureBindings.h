#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Textures from scripts ("TavixEngine.Texture", "TavixEngine.Texture2D"). Pixel calls on a texture
// that is not readable raise TavixException with the not-readable message and change nothing; a null
// receiver, or one whose texture is gone, raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(Texture_Internal_GetWidth, "TavixEngine.Texture::Internal_GetWidth(TavixEngine.Texture)",
                             int32_t(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(Texture_Internal_GetHeight, "TavixEngine.Texture::Internal_GetHeight(TavixEngine.Texture)",
                             int32_t(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(Texture_set_filterMode, "TavixEngine.Texture::set_filterMode(TavixEngine.FilterMode)",
                             void(ScriptingObject* self, int32_t mode))
VORTAN_DECLARE_INTERNAL_CALL(Texture_set_anisoLevel, "TavixEngine.Texture::set_anisoLevel(System.Int32)", void(ScriptingObject* self, int32_t level))
VORTAN_DECLARE_INTERNAL_CALL(Texture_get_wrapMode, "TavixEngine.Texture::get_wrapMode()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Texture_set_wrapMode, "TavixEngine.Texture::set_wrapMode(TavixEngine.TextureWrapMode)",
                             void(ScriptingObject* self, int32_t mode))
VORTAN_DECLARE_INTERNAL_CALL(Texture_INTERNAL_get_texelSize, "TavixEngine.Texture::INTERNAL_get_texelSize(TavixEngine.Vector2&)",
                             void(ScriptingObject* self, Vector2f& value))

// Raises TavixException "Failed to create texture because of invalid parameters." when the texture
// refuses them; no engine texture is left behind then.
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_Internal_Create,
                             "TavixEngine.Texture2D::Internal_Create(TavixEngine.Texture2D,System.Int32,System.Int32,TavixEngine.TextureFormat,"
                             "System.Boolean,System.Boolean,System.IntPtr)",
                             void(ScriptingObject* self, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                  intptr_t nativeTexture))
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_get_whiteTexture, "TavixEngine.Texture2D::get_whiteTexture()", ScriptingObject*())
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_INTERNAL_CALL_SetPixel,
                             "TavixEngine.Texture2D::INTERNAL_CALL_SetPixel(TavixEngine.Texture2D,System.Int32,System.Int32,TavixEngine.Color&)",
                             void(ScriptingObject* self, int32_t x, int32_t y, ColorRGBAf& color))
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_INTERNAL_CALL_GetPixel,
                             "TavixEngine.Texture2D::INTERNAL_CALL_GetPixel(TavixEngine.Texture2D,System.Int32,System.Int32,TavixEngine.Color&)",
                             void(ScriptingObject* self, int32_t x, int32_t y, ColorRGBAf& color))
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_INTERNAL_CALL_GetPixelBilinear,
                             "TavixEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(TavixEngine.Texture2D,System.Single,System.Single,"
                             "TavixEngine.Color&)",
                             void(ScriptingObject* self, float u, float v, ColorRGBAf& color))
// The block must lie inside the mip and the array must hold width x height colours; otherwise the
// error is logged and nothing is written.
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_SetPixels,
                             "TavixEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,TavixEngine.Color[],"
                             "System.Int32)",
                             void(ScriptingObject* self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptingArray* colors,
                                  int32_t mip))
// A block that cannot lie inside the mip gives an empty array after a logged error.
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_GetPixels,
                             "TavixEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",
                             ScriptingArray*(ScriptingObject* self, int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip))
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_Apply, "TavixEngine.Texture2D::Apply(System.Boolean,System.Boolean)",
                             void(ScriptingObject* self, bool updateMipmaps, bool makeNoLongerReadable))
// The rectangle (truncated to whole pixels) of the active render target into image 0 at (destX, destY).
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_INTERNAL_CALL_ReadPixels,
                             "TavixEngine.Texture2D::INTERNAL_CALL_ReadPixels(TavixEngine.Texture2D,TavixEngine.Rect&,System.Int32,System.Int32,"
                             "System.Boolean)",
                             void(ScriptingObject* self, Rectf& source, int32_t destX, int32_t destY, bool recalculateMipMaps))
// Null when the texture cannot be encoded (logged).
VORTAN_DECLARE_INTERNAL_CALL(Texture2D_EncodeToPNG, "TavixEngine.Texture2D::EncodeToPNG()", ScriptingArray*(ScriptingObject* self))

// Texture3D: creation raises as Texture2D's does; pixel calls check the readable flag the same way.
VORTAN_DECLARE_INTERNAL_CALL(Texture3D_Internal_Create,
                             "TavixEngine.Texture3D::Internal_Create(TavixEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
                             "TavixEngine.TextureFormat,System.Boolean)",
                             void(ScriptingObject* self, int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap))
VORTAN_DECLARE_INTERNAL_CALL(Texture3D_SetPixels, "TavixEngine.Texture3D::SetPixels(TavixEngine.Color[],System.Int32)",
                             void(ScriptingObject* self, ScriptingArray* colors, int32_t mip))
VORTAN_DECLARE_INTERNAL_CALL(Texture3D_Apply, "TavixEngine.Texture3D::Apply(System.Boolean,System.Boolean)",
                             void(ScriptingObject* self, bool updateMipmaps, bool makeNoLongerReadable))
