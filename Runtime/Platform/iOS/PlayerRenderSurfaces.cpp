/*
 * Gives the shell's display surfaces to the OpenGL ES device: creates, rewraps and destroys them,
 * sets them as the render target and copies a lower-resolution image onto them. Creating,
 * destroying and blitting are handed to Metal counterparts when that device is in use. The
 * kSurfaceShellStorage flag records who owns the GL objects and so decides what may be deleted.
 * Cached framebuffers have to be dropped before a surface's storage changes, and the texture id
 * map ties engine ids to GL textures, which the blit uses to lend the source's texture to another
 * id for one draw.
 */
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
PlayerScreenshotHooks s_ScreenshotHooks;
constexpr int kMaxDesiredSamples = 4;
constexpr uint8_t kLoadDontCare = 2;

GfxDeviceGLES* CurrentDeviceGLES()
{
    // The device's presence is tested before GetRealGfxDevice is called. Null also results for
    // another rendering API or a device of another type, and the callers then skip their GL work.
    const int api = GetSelectedRenderingAPI();
    if (!IsGfxDevicePresent() || (api != kRenderingAPIOpenGLES2 && api != kRenderingAPIOpenGLES3))
        return nullptr;
    return dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
}

// The device's framebuffers made over the surface's current storage go from its cache (the shell's own
// are only forgotten): the storage is about to change.
void ForgetCachedFramebuffers(GfxDeviceGLES& device, const RenderSurfaceGLES* surface)
{
    // Both attachments are checked because a surface can have a texture and a renderbuffer. GL may
    // reuse a deleted name, so a stale cache entry could otherwise match a new object.
    FramebufferStateGLES* framebuffers = device.GetContextRecord();
    if (framebuffers == nullptr)
        return;
    if (surface->textureID != kTextureIDNone)
        framebuffers->OnTextureDeleted(surface->textureID);
    if (surface->renderbuffer != 0)
        framebuffers->OnRenderbufferDeleted(surface->renderbuffer);
}

// Drops the texture id's record; the GL texture is deleted only when the device made it.
void DropTextureRegistration(GfxDeviceGLES& device, RenderSurfaceGLES* surface)
{
    if (surface->textureID == kTextureIDNone)
        return;
    if ((surface->flags & kSurfaceShellStorage) == 0)
    {
        device.DeleteTexture(surface->textureID);
        return;
    }
    TextureIdMap* map = GetTextureIdMap();
    if (GLESTexture* record = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr)
    {
        // The record leaves the map before it is freed, so no lookup can return a dangling
        // pointer. The GL texture itself stays with the shell.
        map->Erase(surface->textureID);
        TAVIX_DELETE(record, MemoryLabel::GfxDevice);
    }
}
} // namespace

bool PlayerScreenshotPending()
{
    // With no hook set nothing is ever pending, and PlayerCaptureScreenshot does nothing.
    return s_ScreenshotHooks.pending != nullptr && s_ScreenshotHooks.pending();
}

void PlayerCaptureScreenshot()
{
    if (s_ScreenshotHooks.capture != nullptr)
        s_ScreenshotHooks.capture();
}

void SetPlayerScreenshotHooks(const PlayerScreenshotHooks& hooks)
{
    s_ScreenshotHooks = hooks;
}

int PlayerDisableDepthAndStencilSetting()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0;
}

int PlayerGetDesiredMSAASampleCount(int defaultCount)
{
    // The caller's default counts only when there are no quality settings, and either value is
    // then clamped to 0..4: 8 becomes 4, -1 becomes 0 and 2 stays 2.
    const int samples = GetQualitySettingsPtr() != nullptr ? GetCurrentAntiAliasing() : defaultCount;
    return samples < 0 ? 0 : samples > kMaxDesiredSamples ? kMaxDesiredSamples : samples;
}

bool PlayerSurfaceColorSetting()
{
    // The answer is whether the active color space is linear, not a color.
    return GetActiveColorSpace() == kLinearColorSpace;
}

RenderSurfaceHandle PlayerCreateRenderSurfaceGLES(RenderSurfaceHandle surface, bool color, uint32_t glTexture,
                                                  uint32_t glRenderbuffer, uint32_t glFormat, const RenderSurfaceDesc& desc)
{
    GfxDeviceGLES* device = CurrentDeviceGLES();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceGLES* gles = surface != nullptr ? AsGLES(device->GetRealRenderSurface(surface)) : nullptr;
    // This has to run while the surface still holds its old texture id and renderbuffer, since
    // those are the keys by which the cached framebuffers are found.
    if (gles != nullptr)
        ForgetCachedFramebuffers(*device, gles);
    const TextureID texture = RegisterSurfaceGLTexture(gles, glTexture);
    // The flag marks the GL objects as the shell's. DropTextureRegistration and
    // PlayerCreateRenderBuffer read it later and leave such objects undeleted.
    return CreateExternalSurfaceGL(device->GetApi(), gles, color, 2, texture, glRenderbuffer, glFormat,
                                   kSurfaceShellStorage, desc);
}

RenderSurfaceHandle PlayerCreateRenderBuffer(RenderSurfaceHandle surface, bool color, const RenderSurfaceDesc& desc)
{
    if (PlayerDeviceIsMetal())
        return PlayerCreateRenderBufferMTL(surface, color, desc);
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = CurrentDeviceGLES();
    if (device == nullptr)
        return nullptr;
    // A first call allocates a surface. Later calls pass the old one, which is reset in place and
    // returned, so handles held elsewhere stay valid.
    if (surface == nullptr)
        return AllocDummySurface(color, desc);
    RenderSurfaceGLES* gles = AsGLES(device->GetRealRenderSurface(surface));
    // The steps down to InitDummySurface depend on their order: the cache and the texture record
    // are found through the old ids, and the ownership flag must be read before the surface is
    // initialized again.
    ForgetCachedFramebuffers(*device, gles);
    DropTextureRegistration(*device, gles);
    if ((gles->flags & kSurfaceShellStorage) == 0)
    {
        device->GetApi().DeleteRenderbuffer(gles->renderbuffer);
        device->GetApi().DeleteRenderbuffer(gles->stencilRenderbuffer);
    }
    // The names are cleared in both cases. For shell storage this only forgets them, as the shell
    // still owns the renderbuffers.
    gles->renderbuffer = gles->stencilRenderbuffer = 0;
    InitDummySurface(gles, color, desc);
    return surface;
}

void PlayerDestroyRenderBuffer(RenderSurfaceHandle surface)
{
    if (PlayerDeviceIsMetal())
        return PlayerDestroyRenderBufferMTL(surface);
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = CurrentDeviceGLES();
    if (device == nullptr || surface == nullptr)
        return;
    RenderSurfaceBase* real = device->GetRealRenderSurface(surface);
    // Not DestroyRenderSurface: display surfaces are back-buffer surfaces, which it refuses.
    device->DestroyRenderSurfacePlatform(real);
    // The memory goes last, because the platform step above still reads the surface.
    device->DeallocRenderSurface(real);
}

void PlayerDisplayDisconnected(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    ScopedGfxBackEndAccess backEndAccess;
    // The device finishes its work before any camera loses its target. The camera loop below runs
    // even without a GLES device.
    if (CurrentDeviceGLES() != nullptr)
        GetGfxDevice().Finish();
    dynamic_array<Object*> cameras(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Camera>(), cameras, false);
    for (Object* object : cameras)
    {
        Camera* camera = static_cast<Camera*>(object);
        // A null handle must match nothing, or a camera without a depth buffer would match a null
        // depth. The count is tested before buffer 0 is asked for.
        const bool drawsColor = color != nullptr && camera->GetTargetColorBufferCount() > 0 && camera->GetTargetColorBuffer(0) == color;
        const bool drawsDepth = depth != nullptr && camera->GetTargetDepthBuffer() == depth;
        // One matching buffer is enough to detach the camera. The surfaces are not destroyed here;
        // that is left to PlayerDestroyRenderBuffer.
        if (drawsColor || drawsDepth)
            camera->SetTargetTexture(nullptr);
    }
}

void PlayerUpdateMainSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = CurrentDeviceGLES();
    if (device == nullptr)
        return;
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, color, depth);
    setup.flags = GfxRenderTargetSetup::kFlagForceSet;
    device->SetRenderTargets(setup);
}

// The unnamed int is ignored, though PlayerBlitToDisplay passes the selected API in it. The native
// texture is copied into a record, while its GL name still belongs to whoever made it.
void PlayerSetBlitSourceTexture(LowerResBlitTexture& blitTexture, int, const GLESTexture& nativeTexture, int width, int height)
{
    ScopedGfxBackEndAccess backEndAccess;
    blitTexture.SetSize(width, height);
    const TextureID textureID = blitTexture.GetTextureID();
    TextureIdMap* map = GetTextureIdMap();
    if (map == nullptr || textureID == kTextureIDNone)
        return;
    // An existing record is overwritten in place, so the map's pointer stays valid and the id
    // never has two records.
    if (GLESTexture* record = map->LookupAs<GLESTexture>(textureID))
    {
        *record = nativeTexture;
        return;
    }
    // Once inserted, the record is reached through the map and must be erased and freed from
    // there. If the insert fails nothing else refers to it, so it is freed at once.
    GLESTexture* record = TAVIX_NEW(GLESTexture, MemoryLabel::GfxDevice, nativeTexture);
    if (!map->Insert(textureID, record))
        TAVIX_DELETE(record, MemoryLabel::GfxDevice);
}

void PlayerBlitToDisplay(RenderSurfaceHandle source, RenderSurfaceHandle targetColor, RenderSurfaceHandle targetDepth)
{
    if (PlayerDeviceIsMetal())
    {
        PlayerBlitToDisplayMTL(source, targetColor, targetDepth);
        return;
    }
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = CurrentDeviceGLES();
    ScreenManager* screen = GetScreenManagerPtr();
    // Only the depth target is optional; without a source, a color target or a screen manager
    // there is nothing to copy.
    if (device == nullptr || screen == nullptr || source == nullptr || targetColor == nullptr)
        return;
    // 1.-2.
    RenderSurfaceBase* realSource = device->GetRealRenderSurface(source);
    RenderSurfaceBase* realColor = device->GetRealRenderSurface(targetColor);
    RenderSurfaceBase* realDepth = targetDepth != nullptr ? device->GetRealRenderSurface(targetDepth) : nullptr;
    LowerResBlitTexture* blitTexture = screen->GetLowerResBlitTexture();
    if (blitTexture == nullptr)
        return;

    // 3.-4. The blit texture's id stands for the source's GL texture.
    const GLESTexture* sourceTexture = FindTextureGLES(realSource->textureID);
    // GL name 0 is no texture. A source backed only by a renderbuffer has nothing to sample, so
    // the blit stops before any target is changed.
    if (sourceTexture == nullptr || sourceTexture->name == 0)
        return;
    GLESTexture native;
    native.name = sourceTexture->name;
    native.formatRow = sourceTexture->formatRow;
    native.width = realSource->width;
    native.height = realSource->height;
    // From here until the cleanup below, two ids lead to the same GL texture through separate
    // records.
    PlayerSetBlitSourceTexture(*blitTexture, GetSelectedRenderingAPI(), native, realSource->width, realSource->height);

    // 5. The engine's own target comes back afterwards: the next frame draws where it drew.
    const RenderSurfaceHandle previousColor = device->GetActiveRenderColorSurface(0);
    const RenderSurfaceHandle previousDepth = device->GetActiveRenderDepthSurface();
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, realColor, realDepth);
    // The old contents of the display need not be loaded, since the clear below overwrites them.
    setup.colorLoadAction[0] = kLoadDontCare;
    setup.depthLoadAction = kLoadDontCare;
    device->SetRenderTargetsWithSlice(setup);

    // The new target may still be waiting to be bound. Applying it now makes the clear reach the
    // display's framebuffer and not the one bound before.
    if (FramebufferStateGLES* framebuffers = device->GetContextRecord())
        framebuffers->ApplyPendingBind();
    device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Linear values must be encoded for the display: by the sRGB curve a linear 0.5 becomes about
    // 0.735. In any other color space the blitter without conversion is asked for.
    const bool toSRGB = GetActiveColorSpace() == kLinearColorSpace;
    // Without a blitter the display just stays cleared, and the cleanup and the restored target
    // below still follow.
    if (BlitProgramGLES* blitter = GetGLESBlitter(toSRGB))
    {
        const float wholeTarget[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        blitter->Draw(*device, blitTexture->GetTextureID(), wholeTarget);
    }
    // The id stood for the source during the copy only: its record goes (never the source's texture).
    if (TextureIdMap* map = GetTextureIdMap())
    {
        if (GLESTexture* record = map->LookupAs<GLESTexture>(blitTexture->GetTextureID()))
        {
            map->Erase(blitTexture->GetTextureID());
            TAVIX_DELETE(record, MemoryLabel::GfxDevice);
        }
    }
    // One earlier surface is enough to restore. If both were null there was no target to return
    // to, and the display's surfaces stay set.
    if (previousColor != nullptr || previousDepth != nullptr)
    {
        GfxRenderTargetSetup previous;
        InitRenderTargetSetupGLES(previous, previousColor, previousDepth);
        device->SetRenderTargets(previous);
    }
}
