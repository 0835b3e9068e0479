#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Operations whose Metal forms come with read-back and frame-buffer copies. Until then each one says once that it is not supported and does nothing, so a
// caller sees no success: creation answers null, queries false.

void GfxDeviceMetal::LogPendingOnce(MetalPendingOperation group, const char* text)
{
    if (m_LoggedPending[group])
        return;
    m_LoggedPending[group] = true;
    ConsolePrintf("Metal: %s is not supported yet\n", text);
}

#define TAVIX_METAL_PENDING(group, text) LogPendingOnce(group, text)

void GfxDeviceMetal::GenerateMips(RenderSurfaceHandle color)
{
    RenderColorSurfaceMetal* surface = static_cast<RenderColorSurfaceMetal*>(color);
    // Only a surface made with its mip chain has levels to fill.
    if (surface == nullptr || surface->texture == nullptr || (surface->flags & kSurfaceFullMipChain) == 0 || !m_Commands.commandBuffer)
        return;
    EndRenderPass();
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(m_Commands.commandBuffer->blitCommandEncoder());
    if (!blit)
        return;
    blit->generateMipmapsForTexture(surface->resolveTexture != nullptr ? surface->resolveTexture : surface->texture);
    blit->endEncoding();
}

bool GfxDeviceMetal::CaptureScreenshot(int, int, int, int, uint8_t*)
{
    TAVIX_METAL_PENDING(kMetalPendingReadback, "read-back");
    return false;
}

bool GfxDeviceMetal::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    TAVIX_METAL_PENDING(kMetalPendingReadback, "read-back");
    return false;
}

void GfxDeviceMetal::CopyFramebufferToTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int)
{
    TAVIX_METAL_PENDING(kMetalPendingCopy, "frame-buffer copy");
}

