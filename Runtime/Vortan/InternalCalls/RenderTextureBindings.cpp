/*
 * Connects script calls on render textures, render targets and clearing to the native engine.
 * RegisterRenderTextureBindings pairs each declared call with its handler, and the handlers turn
 * the script wrapper into a native texture before doing anything with it. Property-style handlers
 * go through TextureReceiver and raise when the texture is missing. Releasing a temporary, reading
 * a buffer and setting the active target go through TextureOrNull instead and accept a missing
 * texture. The temporary pool and the shared pass context are global state that can be absent, and
 * the handlers using them check for that first.
 */
#include "Runtime/Vortan/InternalCalls/RenderTextureBindings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Depth bits as scripts give them: 0 or less none, up to 16 a 16-bit buffer, more a 24-bit one.
int DepthFormatForBits(int32_t bits)
{
    // The result is a format index, not a bit count: -1 and 0 give 0, 16 gives 1, and 17, 24 or 32
    // all give 2.
    return bits <= 0 ? 0 : bits <= 16 ? 1 : 2;
}

// Gives null both when the wrapper yields no native object and when that object is not a
// RenderTexture, so callers cannot tell the two apart. The type check has to come before the
// static_cast, which checks nothing itself.
RenderTexture* TextureOrNull(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}

RenderTexture& TextureReceiver(ScriptingObject* wrapper)
{
    RenderTexture* texture = TextureOrNull(wrapper);
    // The raise must not come back here, because the next statement dereferences the pointer.
    // Callers can therefore use the returned reference without a check of their own.
    if (texture == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *texture;
}

void RenderTexture_Internal_CreateRenderTexture_Impl(ScriptingObject* self)
{
    RenderTexture* texture = NewObject<RenderTexture>(MemoryLabel::BaseObject);
    // The texture is flagged and reset to its defaults before the wrapper is bound to it, and the
    // after-load step runs last, when both the state and the binding are in place.
    texture->SetCreatedFromScript(true);
    texture->Reset();
    BindScriptingWrapper(self, texture);
    texture->OnAfterLoad(kAfterLoadCreated);
}

ScriptingObject* RenderTexture_GetTemporary_Impl(int32_t width, int32_t height, int32_t depthBits, int32_t format, int32_t readWrite,
                                                 int32_t antiAliasing)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    // Without a pool the script gets null rather than an exception, the same answer as when the
    // pool hands out no buffer.
    if (pool == nullptr)
        return nullptr;
    // The pool takes the depth as a format index, so a script's 24 bits arrive as 2. The colour
    // format and read/write mode are passed on as the script gave them.
    RenderTexture* texture =
        pool->GetTempBuffer(width, height, DepthFormatForBits(depthBits), format, kTempBufferScriptTemporary, readWrite, 0, antiAliasing);
    return texture != nullptr ? GetScriptingObjectForNative(texture) : nullptr;
}

void RenderTexture_ReleaseTemporary_Impl(ScriptingObject* texture)
{
    // With no pool the call does nothing. A null wrapper or one of another type does not raise
    // either: the pool is then given a null texture.
    if (TempBufferPool* pool = GetTempRenderTargetPool())
        pool->ReleaseTempBuffer(TextureOrNull(texture));
}

int32_t RenderTexture_Internal_GetWidth_Impl(ScriptingObject* texture)
{
    return TextureReceiver(texture).GetWidth();
}

void RenderTexture_Internal_SetWidth_Impl(ScriptingObject* texture, int32_t width)
{
    TextureReceiver(texture).SetWidth(width);
}

int32_t RenderTexture_Internal_GetHeight_Impl(ScriptingObject* texture)
{
    return TextureReceiver(texture).GetHeight();
}

void RenderTexture_Internal_SetHeight_Impl(ScriptingObject* texture, int32_t height)
{
    TextureReceiver(texture).SetHeight(height);
}

void RenderTexture_Internal_SetSRGBReadWrite_Impl(ScriptingObject* texture, bool sRGB)
{
    TextureReceiver(texture).SetSRGBReadWrite(sRGB);
}

void RenderTexture_set_depth_Impl(ScriptingObject* self, int32_t bits)
{
    // Uses the same mapping as GetTemporary, so a depth of 16 selects format 1 in both places.
    TextureReceiver(self).SetDepthFormat(DepthFormatForBits(bits));
}

int32_t RenderTexture_get_format_Impl(ScriptingObject* self)
{
    return TextureReceiver(self).GetColorFormat();
}

void RenderTexture_set_format_Impl(ScriptingObject* self, int32_t format)
{
    // The script's enum value goes through unmapped, and get_format returns the native value the
    // same way, so both sides have to number the formats alike.
    TextureReceiver(self).SetColorFormat(format);
}

void RenderTexture_INTERNAL_CALL_DiscardContents_Impl(ScriptingObject* texture)
{
    TextureReceiver(texture).DiscardContents();
}

void RenderTexture_INTERNAL_CALL_MarkRestoreExpected_Impl(ScriptingObject* texture)
{
    TextureReceiver(texture).MarkRestoreExpected();
}

// The texture's id and surface after creating it; a missing texture gives id 0 and no surface.
void FillBuffer(ScriptingObject* self, ScriptRenderBuffer& buffer, bool color)
{
    // Both fields are cleared before the lookup, so the caller's struct holds defined values on
    // the early return too.
    buffer.instanceID = 0;
    buffer.surface = nullptr;
    RenderTexture* texture = TextureOrNull(self);
    if (texture == nullptr)
        return;
    // Create comes before the surfaces are read, since they are taken from the created texture.
    // Merely asking for a buffer can therefore allocate the texture.
    texture->Create();
    buffer.instanceID = texture->GetInstanceID();
    buffer.surface = color ? texture->GetColorSurface() : texture->GetDepthSurface();
}

void RenderTexture_GetColorBuffer_Impl(ScriptingObject* self, ScriptRenderBuffer& buffer)
{
    FillBuffer(self, buffer, true);
}

void RenderTexture_GetDepthBuffer_Impl(ScriptingObject* self, ScriptRenderBuffer& buffer)
{
    FillBuffer(self, buffer, false);
}

void RenderTexture_set_active_Impl(ScriptingObject* texture)
{
    // A null texture is a valid argument here and reaches SetActive as null, which is why this
    // does not use TextureReceiver.
    RenderTexture::SetActive(TextureOrNull(texture), 0, -1, 0, 0);
}

void Graphics_Internal_SetRTSimple_Impl(ScriptRenderBuffer& color, ScriptRenderBuffer& depth, int32_t mipLevel, int32_t face,
                                        int32_t depthSlice)
{
    Internal_SetRTSimple(color, depth, mipLevel, face, depthSlice);
}

void GL_INTERNAL_CALL_Internal_Clear_Impl(bool clearDepth, bool clearColor, const ColorRGBAf& color, float depth)
{
    // Starts from the full set and takes away what the script did not ask for. Stencil has no
    // switch of its own and follows depth: with clearDepth false and clearColor true, both depth
    // and stencil are removed and colour stays.
    int flags = kGfxClearAll;
    if (!clearColor)
        flags -= kGfxClearColor;
    if (!clearDepth)
        flags -= kGfxClearDepth | kGfxClearStencil;
    // The clear needs the shared property sheet, so without a pass context the call returns
    // without clearing or raising.
    if (g_SharedPassContext == nullptr)
        return;
    ClearRenderTarget(flags, color, depth, 0, g_SharedPassContext->properties);
}
} // namespace

void RegisterRenderTextureBindings()
{
    // The template argument is the declared call, which carries the script-side name and
    // signature, and the function pointer is its handler. A new call needs its declaration in the
    // header and a line here.
    RegisterInternalCall<RenderTexture_Internal_CreateRenderTexture>(&RenderTexture_Internal_CreateRenderTexture_Impl);
    RegisterInternalCall<RenderTexture_GetTemporary>(&RenderTexture_GetTemporary_Impl);
    RegisterInternalCall<RenderTexture_ReleaseTemporary>(&RenderTexture_ReleaseTemporary_Impl);
    RegisterInternalCall<RenderTexture_Internal_GetWidth>(&RenderTexture_Internal_GetWidth_Impl);
    RegisterInternalCall<RenderTexture_Internal_SetWidth>(&RenderTexture_Internal_SetWidth_Impl);
    RegisterInternalCall<RenderTexture_Internal_GetHeight>(&RenderTexture_Internal_GetHeight_Impl);
    RegisterInternalCall<RenderTexture_Internal_SetHeight>(&RenderTexture_Internal_SetHeight_Impl);
    RegisterInternalCall<RenderTexture_Internal_SetSRGBReadWrite>(&RenderTexture_Internal_SetSRGBReadWrite_Impl);
    RegisterInternalCall<RenderTexture_set_depth>(&RenderTexture_set_depth_Impl);
    RegisterInternalCall<RenderTexture_get_format>(&RenderTexture_get_format_Impl);
    RegisterInternalCall<RenderTexture_set_format>(&RenderTexture_set_format_Impl);
    RegisterInternalCall<RenderTexture_INTERNAL_CALL_DiscardContents>(&RenderTexture_INTERNAL_CALL_DiscardContents_Impl);
    RegisterInternalCall<RenderTexture_INTERNAL_CALL_MarkRestoreExpected>(&RenderTexture_INTERNAL_CALL_MarkRestoreExpected_Impl);
    RegisterInternalCall<RenderTexture_GetColorBuffer>(&RenderTexture_GetColorBuffer_Impl);
    RegisterInternalCall<RenderTexture_GetDepthBuffer>(&RenderTexture_GetDepthBuffer_Impl);
    RegisterInternalCall<RenderTexture_set_active>(&RenderTexture_set_active_Impl);
    RegisterInternalCall<Graphics_Internal_SetRTSimple>(&Graphics_Internal_SetRTSimple_Impl);
    RegisterInternalCall<GL_INTERNAL_CALL_Internal_Clear>(&GL_INTERNAL_CALL_Internal_Clear_Impl);
}
