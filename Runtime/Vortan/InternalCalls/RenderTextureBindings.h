#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Render textures, their temporary pool and render targets from scripts ("TavixEngine.RenderTexture",
// "TavixEngine.Graphics", "TavixEngine.GL"). A null receiver, or one whose texture is gone, raises
// NullReferenceException with an empty message.
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_CreateRenderTexture,
                             "TavixEngine.RenderTexture::Internal_CreateRenderTexture(TavixEngine.RenderTexture)",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_GetTemporary,
                             "TavixEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,TavixEngine.RenderTextureFormat,"
                             "TavixEngine.RenderTextureReadWrite,System.Int32)",
                             ScriptingObject*(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                              int32_t antiAliasing))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_ReleaseTemporary, "TavixEngine.RenderTexture::ReleaseTemporary(TavixEngine.RenderTexture)",
                             void(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_GetWidth, "TavixEngine.RenderTexture::Internal_GetWidth(TavixEngine.RenderTexture)",
                             int32_t(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_SetWidth,
                             "TavixEngine.RenderTexture::Internal_SetWidth(TavixEngine.RenderTexture,System.Int32)",
                             void(ScriptingObject* texture, int32_t width))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_GetHeight, "TavixEngine.RenderTexture::Internal_GetHeight(TavixEngine.RenderTexture)",
                             int32_t(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_SetHeight,
                             "TavixEngine.RenderTexture::Internal_SetHeight(TavixEngine.RenderTexture,System.Int32)",
                             void(ScriptingObject* texture, int32_t height))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_Internal_SetSRGBReadWrite,
                             "TavixEngine.RenderTexture::Internal_SetSRGBReadWrite(TavixEngine.RenderTexture,System.Boolean)",
                             void(ScriptingObject* texture, bool sRGB))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_set_depth, "TavixEngine.RenderTexture::set_depth(System.Int32)",
                             void(ScriptingObject* self, int32_t bits))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_get_format, "TavixEngine.RenderTexture::get_format()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_set_format, "TavixEngine.RenderTexture::set_format(TavixEngine.RenderTextureFormat)",
                             void(ScriptingObject* self, int32_t format))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_INTERNAL_CALL_DiscardContents,
                             "TavixEngine.RenderTexture::INTERNAL_CALL_DiscardContents(TavixEngine.RenderTexture)",
                             void(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_INTERNAL_CALL_MarkRestoreExpected,
                             "TavixEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected(TavixEngine.RenderTexture)",
                             void(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_GetColorBuffer, "TavixEngine.RenderTexture::GetColorBuffer(TavixEngine.RenderBuffer&)",
                             void(ScriptingObject* self, ScriptRenderBuffer& buffer))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_GetDepthBuffer, "TavixEngine.RenderTexture::GetDepthBuffer(TavixEngine.RenderBuffer&)",
                             void(ScriptingObject* self, ScriptRenderBuffer& buffer))
VORTAN_DECLARE_INTERNAL_CALL(RenderTexture_set_active, "TavixEngine.RenderTexture::set_active(TavixEngine.RenderTexture)",
                             void(ScriptingObject* texture))
VORTAN_DECLARE_INTERNAL_CALL(Graphics_Internal_SetRTSimple,
                             "TavixEngine.Graphics::Internal_SetRTSimple(TavixEngine.RenderBuffer&,TavixEngine.RenderBuffer&,System.Int32,"
                             "TavixEngine.CubemapFace,System.Int32)",
                             void(ScriptRenderBuffer& color, ScriptRenderBuffer& depth, int32_t mipLevel, int32_t face, int32_t depthSlice))
VORTAN_DECLARE_INTERNAL_CALL(GL_INTERNAL_CALL_Internal_Clear,
                             "TavixEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,System.Boolean,TavixEngine.Color&,System.Single)",
                             void(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth))
