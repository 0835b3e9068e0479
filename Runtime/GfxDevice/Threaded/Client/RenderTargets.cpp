/*
 * Callers hold client records, each of which points to the back-end's surface through its real
 * field. Direct calls translate a record to that surface first, while serialized calls send the
 * record itself, so it can be used before the back-end surface exists. Binding, clearing, drawing
 * and discarding also move a usage mark on the records, partly only while statistics are measured.
 * The bound targets are remembered on the client, which lets size and target queries work without
 * a command.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// The client's render surfaces with their usage states, the bound targets, resolves and framebuffer
// copies.

void GfxDeviceClient::ForEachActiveSurface(uint32_t usage, bool colors, bool depth)
{
    if (colors)
    {
        // The count is stored as the caller gave it, so the loop is also bounded by the array
        // size.
        for (int i = 0; i < m_ActiveCount && i < kMaxRenderTargets; ++i)
        {
            if (m_ActiveColor[i] != nullptr)
                AsClientSurface(m_ActiveColor[i])->usage = usage;
        }
    }
    if (depth && m_ActiveDepth != nullptr)
        AsClientSurface(m_ActiveDepth)->usage = usage;
}

void GfxDeviceClient::BeforeDrawCall()
{
    // Usage marks for draws and clears are kept only while statistics are measured, which spares
    // each draw the loop over the targets.
    if (MeasuringStats())
        ForEachActiveSurface(kSurfaceUsageDrawn, true, true);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResolveColorSurface(RealSurfaceOf(source), RealSurfaceOf(destination)));
    Write<kGfxCmdResolveColorSurface>({AsClientSurface(source), AsClientSurface(destination)});
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResolveDepthIntoTexture(RealSurfaceOf(color), RealSurfaceOf(depth)));
    Write<kGfxCmdResolveDepthIntoTexture>({{AsClientSurface(color), AsClientSurface(depth)}});
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    AsClientSurface(surface)->usage = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        // The device takes the handle by reference, so it gets a local copy; whatever it does to
        // it, the caller's client handle stays unchanged.
        RenderSurfaceHandle real = RealSurfaceOf(surface);
        if (m_Device != nullptr)
            m_Device->DiscardContents(real);
        return;
    }
    Write<kGfxCmdDiscardContents>({AsClientSurface(surface)});
}

void GfxDeviceClient::ResetActiveSurfaceUsageState()
{
    ForEachActiveSurface(kSurfaceUsageNone, true, true);
}

void GfxDeviceClient::ResetSurfaceUsageState(RenderSurfaceHandle surface)
{
    if (surface != nullptr)
        AsClientSurface(surface)->usage = kSurfaceUsageNone;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    // An index out of range gives null, the same answer as an unbound slot.
    return index >= 0 && index < kMaxRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    // The client's own width wins. Only a record whose width is 0 falls back to the real surface,
    // and 0 is returned if there is none. The height works in the same way.
    if (surface->width != 0)
        return surface->width;
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->height : 0;
}

void GfxDeviceClient::CopySurfaceRecord(ClientRenderSurface& target, const ClientRenderSurface& source)
{
    // Only the base part and the two fields below are copied. Assigning the whole record would
    // also overwrite real and tie the target to the source's back-end surface.
    std::memcpy(static_cast<void*>(&target), static_cast<const void*>(&source), sizeof(RenderSurfaceBase));
    target.reserved = source.reserved;
    target.usage = source.usage;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // The device or the worker gets the surfaces as passed in; the client's own back buffer
    // records take over their description afterwards. A null surface leaves its record as it was.
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    }
    else
    {
        Write<kGfxCmdSetBackBufferColorDepthSurface>({AsClientSurface(color), AsClientSurface(depth)});
    }
    if (color != nullptr)
    {
        CopySurfaceRecord(*AsClientSurface(m_BackBufferColor), *AsClientSurface(color));
        // Set after the copy, which has just replaced this field with the source's value.
        // SetRenderTargets relies on it to skip the size check.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        CopySurfaceRecord(*AsClientSurface(m_BackBufferDepth), *AsClientSurface(depth));
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceHandle GfxDeviceClient::AllocRenderSurface(bool color)
{
    void* memory = MemAlloc(sizeof(ClientRenderSurface), 16, MemoryLabel::GfxThread, kAllocateOptionNone, "", __LINE__);
    // The record is raw memory without a constructor call, so the zeroing is what gives real and
    // every field not set below a defined value.
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(memory);
    surface->samples = 1;
    surface->dim = 2;
    surface->colorSurface = color ? 1 : 0;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            surface->real = m_Device->AllocRenderSurface(color);
        return surface;
    }
    // The real pointer is still null when the handle is returned. Later commands may name the
    // record all the same, since they follow this one in the stream.
    Write<kGfxCmdAllocRenderSurface>({surface, static_cast<uint8_t>(color ? 1 : 0)});
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_Device != nullptr && RealSurfaceOf(surface) != nullptr)
            m_Device->DeallocRenderSurface(RealSurfaceOf(surface));
        // Freed with the label it was allocated with. This is done at once only on the direct
        // path.
        TAVIX_FREE(MemoryLabel::GfxThread, surface);
        return;
    }
    // The record is not freed here, because commands written earlier may still refer to it. It
    // goes with the command, and the caller must not use the handle again.
    Write<kGfxCmdDeallocRenderSurface>({AsClientSurface(surface)});
}

bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceHandle surface, int format, bool color)
{
    if (!m_Serializing)
    {
        RenderSurfaceBase* real = RealSurfaceOf(surface);
        if (m_Device == nullptr || real == nullptr)
            return false;
        // The caller fills in the client record, so its description has to reach the real surface
        // before the platform part is created. The flags are copied back because the device may
        // change them.
        CopyDescriptionToReal(surface);
        const bool made = color ? m_Device->CreateColorSurfacePlatform(real, format) : m_Device->CreateDepthSurfacePlatform(real, format);
        surface->flags = real->flags;
        return made;
    }
    if (color)
        Write<kGfxCmdCreateColorSurfacePlatform>({AsClientSurface(surface), format});
    else
        Write<kGfxCmdCreateDepthSurfacePlatform>({AsClientSurface(surface), format});
    // True means only that the command was written; a failure in the back-end does not show in
    // this result.
    return true;
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat)
{
    return CreateSurfacePlatform(surface, colorFormat, true);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat)
{
    return CreateSurfacePlatform(surface, depthFormat, false);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceHandle surface)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroyRenderSurfacePlatform(RealSurfaceOf(surface)));
    Write<kGfxCmdDestroyRenderSurfacePlatform>({AsClientSurface(surface)});
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    // Aliasing a surface to itself is a no-op, which also keeps the memory copy below from working
    // on overlapping records.
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // The client record is updated at once, so a size query right after this call already sees the
    // source's size.
    CopySurfaceRecord(*AsClientSurface(destination), *AsClientSurface(source));
    TAVIX_CLIENT_FORWARD_OR(m_Device->AliasRenderSurfacePlatform(RealSurfaceOf(destination), RealSurfaceOf(source)));
    Write<kGfxCmdAliasRenderSurfacePlatform>({AsClientSurface(destination), AsClientSurface(source)});
}

void GfxDeviceClient::RetargetRenderSurfaceTexture(RenderSurfaceHandle surface, TextureID previous)
{
    if (!m_Serializing)
    {
        RenderSurfaceBase* real = RealSurfaceOf(surface);
        if (m_Device == nullptr || real == nullptr)
            return;
        // The real surface gets the current description first, so the device retargets it with the
        // values now in the client record.
        CopyDescriptionToReal(surface);
        m_Device->RetargetRenderSurfaceTexture(real, previous);
        return;
    }
    Write<kGfxCmdRetargetRenderSurfaceTexture>({AsClientSurface(surface), previous});
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height)
{
    // Asked of the device directly in both modes, since the caller needs the answer now. Without a
    // device, any size is accepted.
    return m_Device != nullptr ? m_Device->IsRenderTargetSizeSupported(width, height) : true;
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRenderSurfaceFlags(RealSurfaceOf(surface), setBits, keepMask));
    Write<kGfxCmdSetRenderSurfaceFlags>({{AsClientSurface(surface), setBits, keepMask}});
}

// Builds a copy of the setup with the back-end's surfaces in it. A colour or depth target without
// a real surface becomes the device's back buffer. m_Device must not be null, which
// SetRenderTargets checks before the call.
GfxRenderTargetSetup GfxDeviceClient::TranslateTargets(const GfxRenderTargetSetup& setup)
{
    GfxRenderTargetSetup real = setup;
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
    {
        RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : m_Device->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : m_Device->GetBackBufferDepthSurface();
    return real;
}

void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // This must run before the new targets overwrite the old ones. Going from targets A and B to A
    // and C keeps the mark of A, while B becomes left if it had been used; a target with no use
    // stays unmarked.
    if (MeasuringStats())
    {
        for (int i = 0; i < m_ActiveCount && i < kMaxRenderTargets; ++i)
        {
            RenderSurfaceHandle old = m_ActiveColor[i];
            const bool kept = i < setup.colorCount && setup.color[i] == old;
            if (old != nullptr && !kept && AsClientSurface(old)->usage != kSurfaceUsageNone)
                AsClientSurface(old)->usage = kSurfaceUsageLeft;
        }
        if (m_ActiveDepth != nullptr && m_ActiveDepth != setup.depth && AsClientSurface(m_ActiveDepth)->usage != kSurfaceUsageNone)
            AsClientSurface(m_ActiveDepth)->usage = kSurfaceUsageLeft;
    }
    // Slots beyond the new count are set to null, so no target of an earlier, larger setup stays
    // visible to the queries.
    for (int i = 0; i < kMaxRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = setup.colorCount;
    RenderSurfaceHandle color0 = setup.colorCount > 0 ? setup.color[0] : nullptr;
    // A mismatch is only reported and the targets are still bound. A back buffer as first colour
    // target is exempt.
    if (color0 != nullptr && setup.depth != nullptr && color0->backBuffer == 0 &&
        (color0->width != setup.depth->width || color0->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->SetRenderTargetsWithSlice(TranslateTargets(setup));
        return;
    }
    Write<kGfxCmdSetRenderTargets>({setup});
}

void GfxDeviceClient::GenerateMips(RenderSurfaceHandle color)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->GenerateMips(RealSurfaceOf(color)));
    Write<kGfxCmdGenerateMips>({AsClientSurface(color)});
}

void GfxDeviceClient::CopyFramebufferToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CopyFramebufferToTexture(RealSurfaceOf(color), RealSurfaceOf(depth), x, y, width, height));
    Write<kGfxCmdCopyFramebufferToTexture>({{AsClientSurface(color), AsClientSurface(depth), x, y, width, height}});
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRenderSurfaceName(RealSurfaceOf(surface), name));
    WriteName<kGfxCmdSetRenderSurfaceName>(surface, name);
}
