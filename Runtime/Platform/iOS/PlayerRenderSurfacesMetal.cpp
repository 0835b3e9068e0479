#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/ScreenManager.h"

// The Metal half of the shell's engine surfaces: records over the shell's Metal textures, made and
// refreshed through the plug-in interface's native-texture entry points.

namespace
{
constexpr int32_t kDepthOnly = 1;
constexpr int32_t kDepthWithStencil = 2;
constexpr uint8_t kLoadDontCare = 2;

// The final copy's pipeline and quad, made at the first copy, kept until the shell lets Metal go.
MetalFinalBlit& FinalBlit()
{
    static MetalFinalBlit blit;
    return blit;
}

GfxDeviceMetal* CurrentDeviceMetal()
{
    if (!IsGfxDevicePresent())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    return device.GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(&device) : nullptr;
}

// The back-end record behind an engine handle (the client's record when there is a client).
RenderSurfaceBase* RealSurface(RenderSurfaceHandle surface)
{
    return surface != nullptr ? GetInstalledGfxDevice().GetRealRenderSurface(surface) : nullptr;
}
} // namespace

bool PlayerDeviceIsMetal()
{
    return CurrentDeviceMetal() != nullptr;
}

RenderSurfaceHandle PlayerCreateRenderSurfaceMTL(RenderSurfaceHandle surface, bool color, MTLTexture* texture,
                                                 const RenderSurfaceDesc& desc)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceMetal* device = CurrentDeviceMetal();
    if (device == nullptr)
        return nullptr;
    const TextureID id = RegisterExternalMetalTexture(surface != nullptr ? RealSurface(surface)->textureID : kTextureIDNone, texture);
    const int format = texture != nullptr ? static_cast<int>(texture->pixelFormat()) : 0;
    surface = CreateRenderSurfaceForNativeTexture(surface, color, kTexDim2D, id, format, 0, desc);
    if (surface == nullptr)
        return nullptr;
    RenderSurfaceBase* real = RealSurface(surface);
    real->colorSurface = color ? 1 : 0;
    MetalAssignTexture(color ? static_cast<RenderColorSurfaceMetal*>(real)->texture : static_cast<RenderDepthSurfaceMetal*>(real)->texture,
                       texture);
    return surface;
}

RenderSurfaceHandle PlayerSetDrawableTextureMTL(RenderSurfaceHandle surface, MTLTexture* texture, MTLTexture* resolveTexture,
                                                const RenderSurfaceDesc& desc)
{
    surface = PlayerCreateRenderSurfaceMTL(surface, true, texture, desc);
    if (surface != nullptr)
        MetalAssignTexture(static_cast<RenderColorSurfaceMetal*>(RealSurface(surface))->resolveTexture,
                           resolveTexture);
    return surface;
}

RenderSurfaceHandle PlayerSetDepthStencilTextureMTL(RenderSurfaceHandle surface, MTLTexture* depthTexture, MTLTexture* stencilTexture,
                                                    const RenderSurfaceDesc& desc)
{
    surface = PlayerCreateRenderSurfaceMTL(surface, false, depthTexture, desc);
    if (surface == nullptr)
        return nullptr;
    auto* real = static_cast<RenderDepthSurfaceMetal*>(RealSurface(surface));
    MetalAssignTexture(real->stencilTexture, stencilTexture);
    real->depthFormat = stencilTexture != nullptr ? kDepthWithStencil : kDepthOnly;
    return surface;
}

RenderSurfaceHandle PlayerCreateRenderBufferMTL(RenderSurfaceHandle surface, bool color, const RenderSurfaceDesc& desc)
{
    ScopedGfxBackEndAccess backEndAccess;
    if (CurrentDeviceMetal() == nullptr)
        return nullptr;
    // The surface's texture goes and the record is reset to one without a native buffer.
    return CreateRenderSurfaceForNativeTexture(surface, color, kTexDim2D, kTextureIDNone, 0, kNativeSurfaceFlagNoNativeSurface, desc);
}

void PlayerDestroyRenderBufferMTL(RenderSurfaceHandle surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceMetal* device = CurrentDeviceMetal();
    if (device == nullptr || surface == nullptr)
        return;
    // The installed device frees its own record and the back-end's behind it.
    device->DestroyRenderSurfacePlatform(RealSurface(surface));
    GetInstalledGfxDevice().DeallocRenderSurface(surface);
}

void PlayerSetBlitSourceTextureMTL(LowerResBlitTexture& blitTexture, MTLTexture* nativeTexture, int width, int height)
{
    blitTexture.SetSize(width, height);
    if (GfxDeviceMetal* device = CurrentDeviceMetal(); device != nullptr && blitTexture.GetTextureID() != kTextureIDNone)
        device->RegisterNativeTextureMetal(blitTexture.GetTextureID(), nativeTexture);
}

void PlayerBlitToDisplayMTL(RenderSurfaceHandle source, RenderSurfaceHandle targetColor, RenderSurfaceHandle targetDepth)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceMetal* device = CurrentDeviceMetal();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr || source == nullptr || targetColor == nullptr)
        return;
    auto* realSource = static_cast<RenderColorSurfaceMetal*>(RealSurface(source));
    RenderSurfaceBase* realColor = RealSurface(targetColor);
    RenderSurfaceBase* realDepth = RealSurface(targetDepth);
    LowerResBlitTexture* blitTexture = screen->GetLowerResBlitTexture();
    // A multisampled frame is read where it was resolved.
    MTLTexture* frame = realSource->resolveTexture != nullptr ? realSource->resolveTexture : realSource->texture;
    if (blitTexture == nullptr || frame == nullptr)
        return;
    // The id keeps the frame until the next copy re-points it: the GPU may still read it after this.
    PlayerSetBlitSourceTextureMTL(*blitTexture, frame, realSource->width, realSource->height);

    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, realColor, realDepth);
    setup.colorLoadAction[0] = kLoadDontCare;
    setup.depthLoadAction = kLoadDontCare;
    device->SetRenderTargetsWithSlice(setup);
    MetalFinalBlit& blit = FinalBlit();
    if (PrepareFinalBlit(blit, *device, realColor))
        DrawFinalBlit(blit, *device, blitTexture->GetTextureID());
}

void PlayerReleaseFinalBlitMTL()
{
    FinalBlit() = MetalFinalBlit{};
}
