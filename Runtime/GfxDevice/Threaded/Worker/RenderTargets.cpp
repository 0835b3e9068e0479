/*
 * Plays the render surface commands by exchanging each client record for the back-end surface in
 * its real field. The alloc command fills that field, the create commands give the surface its
 * storage, and the dealloc command returns the surface and frees the record, so they have to
 * arrive in that order. Before a create or a retarget the client's shared fields are copied over
 * the real surface's. Bound targets fall back to the back buffer when no real surface is there;
 * the other commands pass null on or expect a record.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

// The worker's render surfaces, the bound targets, resolves and framebuffer copies: each client
// record names the back-end's surface it holds.

namespace
{
// The real surface of a client record, the back-end's back buffer for a record without one.
RenderSurfaceBase* RealOrBackBuffer(GfxDevice& device, RenderSurfaceHandle surface, bool color)
{
    // Null stands for two cases, a null handle and a record whose real surface is null, and both
    // end at the back buffer.
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    if (real != nullptr)
        return real;
    return color ? device.GetBackBufferColorSurface() : device.GetBackBufferDepthSurface();
}

// The back-end creates from the client's description; a surface it could not make is marked so
// on both records.
void CreateSurface(GfxDevice& device, CmdCreateSurface& c, bool color)
{
    CopyDescriptionToReal(c.surface);
    const bool made = color ? device.CreateColorSurfacePlatform(c.surface->real, c.format)
                            : device.CreateDepthSurfacePlatform(c.surface->real, c.format);
    if (!made)
    {
        // Both copies need the flag: a later CopyDescriptionToReal overwrites the real surface's
        // flags with the client's and would otherwise lose the mark.
        c.surface->real->flags |= kSurfaceNoNativeStorage;
        c.surface->flags |= kSurfaceNoNativeStorage;
    }
}
} // namespace

template <>
void GfxDeviceWorker::Play<kGfxCmdAllocRenderSurface>(CmdAllocSurface& c)
{
    c.surface->real = Device().AllocRenderSurface(c.color != 0);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDeallocRenderSurface>(CmdSurface& c)
{
    // The real surface goes back first, because its address is read from the record that is freed
    // next.
    if (c.surface->real != nullptr)
        Device().DeallocRenderSurface(c.surface->real);
    TAVIX_FREE(MemoryLabel::GfxThread, c.surface);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateColorSurfacePlatform>(CmdCreateSurface& c)
{
    CreateSurface(Device(), c, true);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateDepthSurfacePlatform>(CmdCreateSurface& c)
{
    CreateSurface(Device(), c, false);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdRetargetRenderSurfaceTexture>(CmdRetargetSurface& c)
{
    // The copy replaces the real surface's old fields, so what the device needs from before
    // travels in the command as c.previous.
    CopyDescriptionToReal(c.surface);
    Device().RetargetRenderSurfaceTexture(c.surface->real, c.previous);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroyRenderSurfacePlatform>(CmdSurface& c)
{
    // The record and its real pointer stay in place, since the dealloc command still needs both.
    Device().DestroyRenderSurfacePlatform(c.surface->real);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdAliasRenderSurfacePlatform>(CmdAliasSurface& c)
{
    Device().AliasRenderSurfacePlatform(RealSurfaceOf(c.destination), RealSurfaceOf(c.source));
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDiscardContents>(CmdSurface& c)
{
    RenderSurfaceHandle real = c.surface->real;
    Device().DiscardContents(real);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRenderTargets>(CmdSetRenderTargets& c)
{
    GfxRenderTargetSetup& setup = c.setup;
    // The setup is changed in place from client records to real surfaces, so this may run only
    // once per decoded command; a second pass would read real surfaces as client records. The
    // second bound keeps the loop inside the color array.
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
        setup.color[i] = RealOrBackBuffer(Device(), setup.color[i], true);
    // A setup without a depth surface gets the back buffer's depth surface, not null.
    setup.depth = RealOrBackBuffer(Device(), setup.depth, false);
    Device().SetRenderTargetsWithSlice(setup);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdResolveColorSurface>(CmdResolveColor& c)
{
    // No back buffer steps in here as it does for bound targets: a missing surface reaches the
    // device as null.
    Device().ResolveColorSurface(RealSurfaceOf(c.source), RealSurfaceOf(c.destination));
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdResolveDepthIntoTexture>(CmdResolveDepth& c)
{
    Device().ResolveDepthIntoTexture(RealSurfaceOf(c.record.source), RealSurfaceOf(c.record.destination));
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetBackBufferColorDepthSurface>(CmdBackBufferSurfaces& c)
{
    Device().SetBackBufferColorDepthSurface(RealSurfaceOf(c.color), RealSurfaceOf(c.depth));
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRenderSurfaceFlags>(CmdSetSurfaceFlags& c)
{
    // Changes the real surface only; the flags in the client's record are not touched here.
    Device().SetRenderSurfaceFlags(RealSurfaceOf(c.record.surface), c.record.setBits, c.record.keepMask);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdGenerateMips>(CmdSurface& c)
{
    Device().GenerateMips(RealSurfaceOf(c.surface));
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCopyFramebufferToTexture>(CmdCopyFramebuffer& c)
{
    const CmdCopyFramebuffer::Record& r = c.record;
    Device().CopyFramebufferToTexture(RealSurfaceOf(r.color), RealSurfaceOf(r.depth), r.x, r.y, r.width, r.height);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRenderSurfaceName>(CmdObjectName& c)
{
    // The command holds the object untyped, so it is cast back to the client record before its
    // real surface can be looked up.
    Device().SetRenderSurfaceName(RealSurfaceOf(static_cast<ClientRenderSurface*>(c.record.object)), static_cast<const char*>(c.name));
}
