#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Operations whose Metal forms come with draws, buffers, programs, textures, read-back and the native
// plug-in interface. Until then each one says once that it is not supported and does nothing, so a
// caller sees no success: creation answers null, queries false.

void GfxDeviceMetal::LogPendingOnce(MetalPendingOperation group, const char* text)
{
    if (m_LoggedPending[group])
        return;
    m_LoggedPending[group] = true;
    ConsolePrintf("Metal: %s is not supported yet\n", text);
}

#define TAVIX_METAL_PENDING(group, text) LogPendingOnce(group, text)

void GfxDeviceMetal::SetTextures(int, int count, const TextureBinding*)
{
    if (count > 0)
        TAVIX_METAL_PENDING(kMetalPendingTextures, "texture binding");
}

void GfxDeviceMetal::SetTextureParams(TextureID, int, int, int, int, bool, int, float, int)
{
    TAVIX_METAL_PENDING(kMetalPendingTextures, "texture binding");
}


void GfxDeviceMetal::UploadTexture2D(TextureID, int, const uint8_t*, size_t, int, int, int, int, uint32_t, int, int)
{
    TAVIX_METAL_PENDING(kMetalPendingUploads, "texture upload");
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, int, int, int, int, int, int)
{
    TAVIX_METAL_PENDING(kMetalPendingUploads, "texture upload");
}

void GfxDeviceMetal::UploadTextureCube(TextureID, const uint8_t*, size_t, int, int, int, int, uint32_t, int)
{
    TAVIX_METAL_PENDING(kMetalPendingUploads, "texture upload");
}

void GfxDeviceMetal::UploadTexture3D(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t)
{
    TAVIX_METAL_PENDING(kMetalPendingUploads, "texture upload");
}

void GfxDeviceMetal::DeleteTexture(TextureID)
{
    // Nothing is uploaded yet, so there is nothing to delete.
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceHandle color)
{
    RenderColorSurfaceMetal* surface = static_cast<RenderColorSurfaceMetal*>(color);
    if (surface == nullptr || surface->texture == nullptr || !m_Commands.commandBuffer)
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

