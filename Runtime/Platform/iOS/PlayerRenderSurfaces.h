#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class LowerResBlitTexture;
struct GLESTexture;
class MTLTexture;

// The engine's side of the shell's display surfaces: engine render surfaces made and refreshed over the
// shell's GL textures and renderbuffers, released, the main pair made current, the final copy of an
// off-screen frame, and the small setting queries the surface code reads. Each runs on the thread that
// owns the device; without a GLES device the surface calls do nothing and answer null.

// Width, height, a third value (1), sample count, back-buffer flag (1 for display surfaces).
using RenderSurfaceDesc = NativeSurfaceDesc;

// Whether a screen capture is waiting for this frame, and taking it from the current read framebuffer.
// The capture code installs both; without it nothing is ever pending.
bool PlayerScreenshotPending();
void PlayerCaptureScreenshot();
struct PlayerScreenshotHooks
{
    bool (*pending)() = nullptr;
    void (*capture)() = nullptr;
};
void SetPlayerScreenshotHooks(const PlayerScreenshotHooks& hooks);

// The player settings' disableDepthAndStencilBuffers (0 before they are loaded).
int PlayerDisableDepthAndStencilSetting();
// The current quality level's anti-aliasing while the quality settings exist, else defaultCount;
// clamped to 0..4.
int PlayerGetDesiredMSAASampleCount(int defaultCount);
// Whether the project renders in linear colour space.
bool PlayerSurfaceColorSetting();

// Fills surface (a new record when null) as a 2D colour or depth surface over the shell's GL texture or
// renderbuffer (glFormat: the GL internal format). The surface keeps its texture id, else gets one when a
// texture is given; samples are clamped to the device's maximum. The GL objects stay the shell's.
RenderSurfaceHandle PlayerCreateRenderSurfaceGLES(RenderSurfaceHandle surface, bool color, uint32_t glTexture,
                                                  uint32_t glRenderbuffer, uint32_t glFormat, const RenderSurfaceDesc& desc);
// A surface with no native buffer: a new one from the device, or surface reset in place (its texture
// registration dropped, size from desc, one sample).
RenderSurfaceHandle PlayerCreateRenderBuffer(RenderSurfaceHandle surface, bool color, const RenderSurfaceDesc& desc);
// Metal (PlayerRenderSurfacesMetal.cpp): a surface (a new one when null) over a Metal texture of the
// shell, registered under the surface's texture id (a new id when it has none); the texture is
// retained by the surface. Null without a Metal device.
RenderSurfaceHandle PlayerCreateRenderSurfaceMTL(RenderSurfaceHandle surface, bool color, MTLTexture* texture,
                                                 const RenderSurfaceDesc& desc);
// As colour, with a resolve texture (or none) retained in place of the previous one.
RenderSurfaceHandle PlayerSetDrawableTextureMTL(RenderSurfaceHandle surface, MTLTexture* texture, MTLTexture* resolveTexture,
                                                const RenderSurfaceDesc& desc);
// As depth, with the stencil texture beside it.
RenderSurfaceHandle PlayerSetDepthStencilTextureMTL(RenderSurfaceHandle surface, MTLTexture* depthTexture, MTLTexture* stencilTexture,
                                                    const RenderSurfaceDesc& desc);
// Whether the real device is the Metal one; PlayerCreateRenderBuffer and PlayerDestroyRenderBuffer
// then take these.
bool PlayerDeviceIsMetal();
RenderSurfaceHandle PlayerCreateRenderBufferMTL(RenderSurfaceHandle surface, bool color, const RenderSurfaceDesc& desc);
void PlayerDestroyRenderBufferMTL(RenderSurfaceHandle surface);
// Forgets the surface everywhere in the device (its registered framebuffers are only forgotten) and
// frees the record.
void PlayerDestroyRenderBuffer(RenderSurfaceHandle surface);
// A display went away: waits for the GPU, then every camera drawing into its colour or depth surface
// draws to the main back buffer again.
void PlayerDisplayDisconnected(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// Makes the pair the current render target.
void PlayerUpdateMainSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth);
// The final copy: source scaled over the whole target through the screen manager's blit texture.
void PlayerBlitToDisplay(RenderSurfaceHandle source, RenderSurfaceHandle targetColor, RenderSurfaceHandle targetDepth);
// Metal: the final copy reads the source's resolve texture (else its texture) through the blit texture's
// id, with the built-in blit pipeline for the target's pixel format; PlayerBlitToDisplay takes it under a
// Metal device. The pipeline and quad live until PlayerReleaseFinalBlitMTL (the shell's Metal shutdown).
void PlayerBlitToDisplayMTL(RenderSurfaceHandle source, RenderSurfaceHandle targetColor, RenderSurfaceHandle targetDepth);
void PlayerSetBlitSourceTextureMTL(LowerResBlitTexture& blitTexture, MTLTexture* nativeTexture, int width, int height);
void PlayerReleaseFinalBlitMTL();
// Points the blit texture at a GL texture record of width x height (texel size 1/width, 1/height).
void PlayerSetBlitSourceTexture(LowerResBlitTexture& blitTexture, int api, const GLESTexture& nativeTexture, int width,
                                int height);
