/*
 * Turns the engine's target setup into Metal render encoders, and makes, aliases and releases the
 * textures behind the targets. Setting targets records them in m_CurrentSetup and opens nothing;
 * the encoder comes later, from EnsureRenderPass or from a Clear, because Metal fixes load and
 * clear actions when an encoder is made. m_RenderPassOpen must follow the encoder held in
 * m_Commands: whatever ends the encoder also clears the flag, so that the next draw opens a new
 * pass. Surfaces carry a main texture and, when multisampled, a single-sampled one, which is what
 * shaders sample.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Code 0 stands for load: LoadFromCode turns everything but these two into a load, and
// BreakRenderPass zeroes the codes to keep what was drawn.
constexpr uint8_t kLoadActionClear = 1;
constexpr uint8_t kLoadActionDontCare = 2;
constexpr uint8_t kStoreActionDontCare = 1;
constexpr uint32_t kClearColorBit = 1, kClearDepthBit = 2, kClearStencilBit = 4;

// An unchecked downcast: the caller must know, from the slot or from colorSurface, that the handle
// is of this kind. Null stays null, so the result can be tested in place of the handle.
RenderColorSurfaceMetal* AsColor(RenderSurfaceHandle surface)
{
    return static_cast<RenderColorSurfaceMetal*>(surface);
}
RenderDepthSurfaceMetal* AsDepth(RenderSurfaceHandle surface)
{
    return static_cast<RenderDepthSurfaceMetal*>(surface);
}

// What a shader samples of a depth surface: the single-sampled copy where there is one.
MTLTexture* SampledDepthTexture(const RenderDepthSurfaceMetal& surface)
{
    return surface.resolvedDepthTexture != nullptr ? surface.resolvedDepthTexture : surface.texture;
}

// Level, slice and depth plane of an attachment for the setup's mip, face and slice.
void ConfigureLevelAndSlice(MTLRenderPassAttachmentDescriptor& attachment, const RenderSurfaceBase& surface,
                            const GfxRenderTargetSetup& setup)
{
    const MTLTexture* texture = attachment.texture.get();
    // The level count is read from the attachment, so its texture must be set before this call.
    // Mip 5 on a texture of 3 levels becomes level 2, and a negative mip becomes 0.
    attachment.level = texture != nullptr ? static_cast<uint64_t>(std::clamp<int64_t>(setup.mipLevel, 0, static_cast<int64_t>(texture->mipmapLevelCount()) - 1)) : 0;
    attachment.slice = 0;
    attachment.depthPlane = 0;
    // depthSlice picks a plane of a 3D texture but a slice of an array; a cube takes its face as
    // the slice. For other dimensions both stay 0, whatever the setup holds.
    if (surface.dim == kTexDim3D)
        attachment.depthPlane = static_cast<uint64_t>(std::max(setup.depthSlice, 0));
    else if (surface.dim == kTexDim2DArray)
        attachment.slice = static_cast<uint64_t>(std::max(setup.depthSlice, 0));
    else if (surface.dim == kTexDimCube)
        attachment.slice = static_cast<uint64_t>(std::clamp(setup.cubemapFace, 0, 5));
}

MTLLoadAction LoadFromCode(uint8_t code)
{
    return code == kLoadActionDontCare ? MTLLoadActionDontCare : code == kLoadActionClear ? MTLLoadActionClear : MTLLoadActionLoad;
}

// The whole colour array is compared, so a handle left in a slot past colorCount makes two setups
// differ. Load and store actions are not compared: a setup that differs in those alone counts as
// the same targets.
bool SameTargets(const GfxRenderTargetSetup& a, const GfxRenderTargetSetup& b)
{
    return std::memcmp(a.color, b.color, sizeof(a.color)) == 0 && a.depth == b.depth && a.colorCount == b.colorCount &&
           a.mipLevel == b.mipLevel && a.cubemapFace == b.cubemapFace && a.depthSlice == b.depthSlice;
}

MTLTextureType TextureTypeOf(const RenderSurfaceBase& surface, uint64_t samples)
{
    // The sample count matters for plain 2D alone, where Metal wants a type of its own for
    // multisampled textures.
    switch (surface.dim)
    {
    case kTexDim3D: return MTLTextureType3D;
    case kTexDimCube: return MTLTextureTypeCube;
    case kTexDim2DArray: return MTLTextureType2DArray;
    default: return samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D;
    }
}

void LabelResolved(MTLTexture* resolved, const MTLTexture* texture)
{
    // Without a label on the main texture the resolved one keeps what it has; "Shadow" gives
    // "Shadow resolved".
    if (resolved != nullptr && texture != nullptr && !texture->label().empty())
        resolved->setLabel(texture->label() + " resolved");
}
} // namespace

MTLPixelFormat MetalRenderTextureFormat(int format, bool sRGB)
{
    // The sRGB request changes code 7 and the default; the other formats ignore it. An unlisted
    // code falls back to 8-bit RGBA, so code 0 with sRGB gives RGBA8Unorm_sRGB.
    switch (format)
    {
    case 2:
    case 9: return MTLPixelFormatRGBA16Float;
    case 4: return MTLPixelFormatB5G6R5Unorm;
    case 5: return MTLPixelFormatABGR4Unorm;
    case 6: return MTLPixelFormatBGR5A1Unorm;
    case 7: return sRGB ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    case 8: return MTLPixelFormatRGB10A2Unorm;
    case 11: return MTLPixelFormatRGBA32Float;
    case 12: return MTLPixelFormatRG32Float;
    case 13: return MTLPixelFormatRG16Float;
    case 14: return MTLPixelFormatR32Float;
    case 15: return MTLPixelFormatR16Float;
    case 16: return MTLPixelFormatR8Unorm;
    case 22: return MTLPixelFormatRG11B10Float;
    default: return sRGB ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    }
}

// --- Targets and passes ---

bool MetalCommandState::BeginRenderEncoding(const MTLRef<MTLRenderPassDescriptor>& descriptor)
{
    passDescriptor = descriptor;
    // Without a command buffer the encoder is null and the result false, which BeginRenderPass
    // records as no open pass.
    renderEncoder = MTLRef<MTLRenderCommandEncoder>::adopt(commandBuffer ? commandBuffer->renderCommandEncoderWithDescriptor(descriptor.get()) : nullptr);
    return static_cast<bool>(renderEncoder);
}

// With no encoder open this drops the descriptor and nothing more. It knows nothing of the
// device's m_RenderPassOpen, which the caller has to clear.
void MetalCommandState::EndRenderEncoding()
{
    passDescriptor.reset();
    // Metal requires endEncoding before an encoder is released and before another one is made on
    // the same command buffer.
    if (renderEncoder)
        renderEncoder->endEncoding();
    renderEncoder.reset();
}

void GfxDeviceMetal::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    // Setting the same targets again leaves an open pass running and the viewport and scissor as
    // they are.
    if (SameTargets(setup, m_CurrentSetup))
        return;
    m_Stats.GetCounters().renderTargetChanges++;
    InvalidateState();
    SetMetalRenderPassTargets(setup);
}

// Switches targets in a fixed order: the flags of the outgoing surfaces, the end of the old pass,
// then the new setup. The new pass is not opened here.
void GfxDeviceMetal::SetMetalRenderPassTargets(const GfxRenderTargetSetup& setup)
{
    // Multisampled surfaces that stop being targets render multisampled again.
    for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        // This has to run before EndRenderPass, which replaces colour slot 0 and the depth target,
        // so that the outgoing surfaces could no longer be found. The comparison goes slot by
        // slot: a surface that moves from slot 0 to slot 1 loses its flag too.
        RenderColorSurfaceMetal* surface = AsColor(m_CurrentSetup.color[i]);
        if (surface != nullptr && surface->samples >= 2 && surface != setup.color[i])
            surface->platformFlags &= ~kMetalSurfaceRenderResolved;
    }
    if (RenderDepthSurfaceMetal* depth = AsDepth(m_CurrentSetup.depth); depth != nullptr && depth->samples >= 2 && depth != setup.depth)
        depth->platformFlags &= ~kMetalSurfaceRenderResolved;
    EndRenderPass();
    // Stored after EndRenderPass, which writes the back buffer into m_CurrentSetup and would
    // otherwise overwrite the new targets.
    m_CurrentSetup = setup;
    m_RenderPassOpen = false;
    const RenderSurfaceBase* color0 = m_CurrentSetup.color[0];
    const int mip = std::max(m_CurrentSetup.mipLevel, 0);
    const int width = color0 != nullptr ? color0->width >> mip : 0;
    const int height = color0 != nullptr ? color0->height >> mip : 0;
    // Viewport and scissor start over at the full size of the chosen mip: a 1024x512 target at mip
    // 2 gives 256x128. Without a colour target in slot 0 they are empty until the caller sets
    // them.
    m_Viewport = m_Scissor = m_AppliedViewport = m_AppliedScissor = RectInt{0, 0, width, height};
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < kMaxRenderTargets ? m_CurrentSetup.color[index] : nullptr;
}

void GfxDeviceMetal::EnsureRenderPass()
{
    // No clear bits are passed, so the values given here count only for attachments whose own load
    // code in the setup asks for a clear.
    if (!m_RenderPassOpen)
        BeginRenderPass(0, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
}

// Builds a pass descriptor from m_CurrentSetup and opens an encoder with it. It ends no running
// encoder, so it must be called with no pass open, as EnsureRenderPass and Clear do.
void GfxDeviceMetal::BeginRenderPass(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    EnsureCommandBuffer();
    // m_RenderPassOpen stays false here, so a later draw tries again.
    if (!m_Commands.commandBuffer)
        return;
    MTLRef<MTLRenderPassDescriptor> pass = MTLRef<MTLRenderPassDescriptor>::adopt(MTLRenderPassDescriptor::renderPassDescriptor());
    GfxRenderTargetSetup& setup = m_CurrentSetup;
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
    {
        // A slot without a surface or texture is skipped and leaves its attachment unset; the
        // slots after it keep their indices.
        RenderColorSurfaceMetal* surface = AsColor(setup.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor& attachment = pass->colorAttachments[i];
        attachment.texture = MTLRef<MTLTexture>(surface->texture);
        MTLTexture* resolve = nullptr;
        // A multisampled surface is drawn in one of two ways. With kMetalSurfaceRenderResolved the
        // draws go straight into the single-sampled texture and nothing is left to resolve;
        // otherwise they go into the multisampled one, which is resolved when the pass ends.
        if (surface->samples >= 2 && surface->resolveTexture != nullptr)
        {
            if ((surface->platformFlags & kMetalSurfaceRenderResolved) != 0)
                attachment.texture = MTLRef<MTLTexture>(surface->resolveTexture);
            else
                resolve = surface->resolveTexture;
        }
        ConfigureLevelAndSlice(attachment, *surface, setup);
        attachment.clearColor = {color.r, color.g, color.b, color.a};
        // A clear bit wins over the slot's load code, and one clear colour serves all slots.
        // Without the bit a slot can still clear through its own code.
        attachment.loadAction = (clearFlags & kClearColorBit) != 0 ? MTLLoadActionClear : LoadFromCode(setup.colorLoadAction[i]);
        if (resolve != nullptr)
        {
            attachment.resolveTexture = MTLRef<MTLTexture>(resolve);
            attachment.resolveLevel = attachment.level;
            attachment.resolveSlice = attachment.slice;
            // Don't-care refers to the samples: the resolve takes place all the same, because
            // shaders read the resolved texture. The other branch keeps the samples as well, so
            // that a later pass can load them.
            attachment.storeAction = setup.colorStoreAction[i] == kStoreActionDontCare ? MTLStoreActionMultisampleResolve
                                                                                       : MTLStoreActionStoreAndMultisampleResolve;
        }
        else
        {
            attachment.storeAction = setup.colorStoreAction[i] == kStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
        }
    }

    if (RenderDepthSurfaceMetal* surface = AsDepth(setup.depth))
    {
        const bool renderResolved = (surface->platformFlags & kMetalSurfaceRenderResolved) != 0;
        if (surface->samples >= 2)
        {
            // The single-sampled depth is made when a pass first needs it. A surface with no
            // recorded format gets code 2, depth with stencil.
            if (renderResolved && surface->resolvedDepthTexture == nullptr)
                CreateResolvedDepthTextures(*surface, surface->depthFormat != 0 ? surface->depthFormat : 2);
            // setup is a reference, so this stays in m_CurrentSetup and holds for later passes on
            // the same targets.
            setup.depthStoreAction = kStoreActionDontCare;
        }
        // When the draws already go into the single-sampled texture there is nothing to resolve.
        const bool resolveDepth = surface->resolvedDepthTexture != nullptr && !renderResolved && m_DepthResolveAllowed;
        if (surface->texture != nullptr)
        {
            MTLRenderPassDepthAttachmentDescriptor& attachment = pass->depthAttachment;
            attachment.texture = MTLRef<MTLTexture>(renderResolved && surface->resolvedDepthTexture != nullptr ? surface->resolvedDepthTexture : surface->texture);
            ConfigureLevelAndSlice(attachment, *surface, setup);
            attachment.clearDepth = depth;
            // Depth clears on the bit or on the load code. Load codes 0 and above 2 keep the
            // contents.
            attachment.loadAction = (clearFlags & kClearDepthBit) != 0 || setup.depthLoadAction == kLoadActionClear ? MTLLoadActionClear
                                    : setup.depthLoadAction == kLoadActionDontCare ? MTLLoadActionDontCare
                                                                                   : MTLLoadActionLoad;
            attachment.storeAction = setup.depthStoreAction == kStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
            if (resolveDepth)
            {
                // Replaces the store action chosen above: the samples are resolved and then
                // dropped, and the resolved texture holds the depth from here on.
                attachment.storeAction = MTLStoreActionMultisampleResolve;
                attachment.resolveTexture = MTLRef<MTLTexture>(surface->resolvedDepthTexture);
            }
        }
        if (surface->stencilTexture != nullptr)
        {
            // With a combined format this is the same texture as the depth attachment's. The setup
            // has no load or store codes for stencil, so it follows the depth codes; the clear bit
            // alone is its own.
            MTLRenderPassStencilAttachmentDescriptor& attachment = pass->stencilAttachment;
            attachment.texture = MTLRef<MTLTexture>(renderResolved && surface->resolvedStencilTexture != nullptr ? surface->resolvedStencilTexture : surface->stencilTexture);
            ConfigureLevelAndSlice(attachment, *surface, setup);
            attachment.clearStencil = static_cast<uint32_t>(stencil);
            attachment.loadAction = (clearFlags & kClearStencilBit) != 0 || setup.depthLoadAction == kLoadActionClear ? MTLLoadActionClear
                                    : setup.depthLoadAction == kLoadActionDontCare ? MTLLoadActionDontCare
                                                                                   : MTLLoadActionLoad;
            attachment.storeAction = setup.depthStoreAction == kStoreActionDontCare ? MTLStoreActionDontCare : MTLStoreActionStore;
            // Overrides the load action above: a stencil drawn straight into the resolved texture
            // starts from clearStencil, even when the setup asks for a load.
            if (surface->resolvedStencilTexture != nullptr && renderResolved && m_DepthResolveAllowed)
                attachment.loadAction = MTLLoadActionClear;
            if (resolveDepth && surface->resolvedStencilTexture != nullptr)
            {
                attachment.storeAction = MTLStoreActionMultisampleResolve;
                attachment.resolveTexture = MTLRef<MTLTexture>(surface->resolvedStencilTexture);
            }
        }
    }

    // A pass without a usable attachment has no encoder: its draws are skipped.
    m_RenderPassOpen = m_Commands.BeginRenderEncoding(pass);
    // A new Metal encoder inherits no pipeline, buffers or textures from the one before, so state
    // held as already set must be set again.
    InvalidateState();
    if (m_RenderPassOpen)
    {
        m_PassCount++;
        // The viewport and scissor do not carry over between encoders either. This call comes
        // after m_RenderPassOpen is assigned, since it returns early while the flag is false.
        ApplyViewportAndScissor();
    }
}

// Ends the pass and returns slot 0, depth and mip to the back buffer; the other colour slots and
// colorCount stay as they were. Use BreakRenderPass when drawing is to go on in the same targets.
void GfxDeviceMetal::EndRenderPass()
{
    if (!m_RenderPassOpen)
        return;
    // Must come before the setup is changed: it reads the colour targets to find those whose mips
    // are due.
    FinishRenderEncoding();
    m_CurrentSetup.color[0] = m_BackBufferColor;
    m_CurrentSetup.depth = m_BackBufferDepth;
    m_CurrentSetup.mipLevel = 0;
    m_Viewport = m_Scissor = m_AppliedViewport = m_AppliedScissor = RectInt{0, 0, m_BackBufferColor->width, m_BackBufferColor->height};
    m_RenderPassOpen = false;
}

// Ends the encoder but keeps the targets, viewport and scissor, so that other GPU work can be
// slipped in between draws.
void GfxDeviceMetal::BreakRenderPass()
{
    // With no pass open the load codes are left alone: a clear that is still waiting for its pass
    // must not turn into a load.
    if (!m_RenderPassOpen)
        return;
    FinishRenderEncoding();
    // A clear or don't-care load would throw away what the pass before the break drew.
    std::memset(m_CurrentSetup.colorLoadAction, 0, sizeof(m_CurrentSetup.colorLoadAction));
    // The stencil attachment takes its load action from this code too, so both are kept.
    m_CurrentSetup.depthLoadAction = 0;
    m_RenderPassOpen = false;
}

void GfxDeviceMetal::FinishRenderEncoding()
{
    // The render encoder has to end first, because a command buffer takes one open encoder at a
    // time and the mips below need a blit encoder.
    m_Commands.EndRenderEncoding();
    for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        RenderColorSurfaceMetal* surface = AsColor(m_CurrentSetup.color[i]);
        // Both flags are needed here. A surface with kSurfaceFullMipChain alone has the levels but
        // is filled when GenerateMips is called.
        if (surface == nullptr || surface->texture == nullptr || (surface->flags & (kSurfaceFullMipChain | kSurfaceAutoMips)) != (kSurfaceFullMipChain | kSurfaceAutoMips))
            continue;
        MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(m_Commands.commandBuffer->blitCommandEncoder());
        if (blit)
        {
            // The resolved texture is the one with levels: NewSurfaceTexture gives a mip chain to
            // single-sampled textures only.
            blit->generateMipmapsForTexture(surface->resolveTexture != nullptr ? surface->resolveTexture : surface->texture);
            blit->endEncoding();
        }
    }
}

void GfxDeviceMetal::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil)
{
    // First in a pass the clear is the pass's load actions (reversed depth: the cleared value mirrors
    // the requested one); inside a pass it draws the clear quad, keeping what was drawn before.
    if (!m_RenderPassOpen)
    {
        // A requested depth of 1 clears to 0, and 0.25 clears to 0.75. The flags use the same bits
        // as kClearColorBit and its neighbours.
        BeginRenderPass(flags & kGfxClearAll, color, 1.0f - depth, stencil);
        return;
    }
    EnsureClearShader();
    ClearWithShader(flags & kGfxClearAll, color);
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceHandle color)
{
    RenderColorSurfaceMetal* surface = static_cast<RenderColorSurfaceMetal*>(color);
    // Only a surface made with its mip chain has levels to fill.
    if (surface == nullptr || surface->texture == nullptr || (surface->flags & kSurfaceFullMipChain) == 0 || !m_Commands.commandBuffer)
        return;
    // A break, not an end: the draws after the mips go on in the targets the engine set.
    BreakRenderPass();
    // Possible only after the break above, since no blit encoder can be made while the render
    // encoder is open.
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(m_Commands.commandBuffer->blitCommandEncoder());
    if (!blit)
        return;
    blit->generateMipmapsForTexture(surface->resolveTexture != nullptr ? surface->resolveTexture : surface->texture);
    blit->endEncoding();
}

// --- Viewport and scissor ---

RectInt GfxDeviceMetal::ToTopLeft(const RectInt& rect) const
{
    RectInt converted = rect;
    const RenderSurfaceBase* color0 = m_CurrentSetup.color[0];
    // Render textures keep the engine's rows as they are; the back buffer alone is turned over,
    // because Metal counts its rows from the top.
    if (color0 != nullptr && color0->backBuffer != 0)
    {
        const int height = color0->height;
        // On a back buffer 1080 high, y 100 and height 200 become y 780 and height 200. A
        // rectangle that leaves the top is cut: y 900 and height 300 give y 0 and height 180.
        converted.y = std::max(height - rect.y - rect.height, 0);
        converted.height = std::max(height - rect.y - converted.y, 0);
    }
    return converted;
}

void GfxDeviceMetal::ApplyViewportAndScissor()
{
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    // Without an open pass nothing is sent; the applied rectangles stay stored and BeginRenderPass
    // sends them to the new encoder.
    if (!m_RenderPassOpen || encoder == nullptr)
        return;
    const RectInt& v = m_AppliedViewport;
    encoder->setViewport(MTLViewport{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.width),
                                     static_cast<double>(v.height), 0.0, 1.0});
    const RectInt& s = m_AppliedScissor;
    // Metal's fields are unsigned: a negative value cast directly would become a huge one, so it
    // is raised to 0 first.
    encoder->setScissorRect(MTLScissorRect{static_cast<uint64_t>(std::max(s.x, 0)), static_cast<uint64_t>(std::max(s.y, 0)),
                                           static_cast<uint64_t>(std::max(s.width, 0)), static_cast<uint64_t>(std::max(s.height, 0))});
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    // The rectangle is kept twice, as the engine gave it and as Metal takes it. The conversion
    // depends on the current slot 0 target, so targets are set first; setting them afterwards
    // resets both rectangles.
    m_Viewport = rect;
    m_AppliedViewport = ToTopLeft(rect);
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_AppliedScissor = ToTopLeft(rect);
    ApplyViewportAndScissor();
}

// Metal has no switch for the scissor test, so it is opened to the whole colour target. m_Scissor
// keeps the last rectangle asked for.
void GfxDeviceMetal::DisableScissor()
{
    const RenderSurfaceBase* color0 = m_CurrentSetup.color[0];
    m_AppliedScissor = RectInt{0, 0, color0 != nullptr ? color0->width : 0, color0 != nullptr ? color0->height : 0};
    ApplyViewportAndScissor();
}

// --- Surfaces ---

int GfxDeviceMetal::RenderSurfaceStructSize(bool color)
{
    return color ? static_cast<int>(sizeof(RenderColorSurfaceMetal)) : static_cast<int>(sizeof(RenderDepthSurfaceMetal));
}

MTLTexture* GfxDeviceMetal::NewSurfaceTexture(const RenderSurfaceBase& surface, MTLPixelFormat format, bool renderResolved)
{
    // With renderResolved the surface's own sample count is ignored, which is how one description
    // yields both the multisampled texture and its single-sampled partner.
    const uint64_t samples = renderResolved ? 1 : static_cast<uint64_t>(std::max(surface.samples, 1));
    // Sizes are raised to at least 1, as Metal accepts no empty texture. Multisampled textures
    // cannot have mips, so the chain is asked for with one sample only.
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(format, static_cast<uint64_t>(std::max(surface.width, 1)),
                                                                                static_cast<uint64_t>(std::max(surface.height, 1)),
                                                                                (surface.flags & kSurfaceFullMipChain) != 0 && samples == 1);
    // The helper above describes a plain 2D texture; type, sample count and layers are put right
    // here. surface.depth means planes for a 3D texture and layers for an array.
    descriptor.textureType = TextureTypeOf(surface, samples);
    descriptor.sampleCount = samples;
    if (surface.dim == kTexDim3D)
        descriptor.depth = static_cast<uint64_t>(std::max(surface.depth, 1));
    else if (surface.dim == kTexDim2DArray)
        descriptor.arrayLength = static_cast<uint64_t>(std::max(surface.depth, 1));
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    MTLTexture* texture = m_Device->newTextureWithDescriptor(descriptor);
    // The flag belongs to the device, so the first failure is logged and later ones are silent;
    // callers see them as null.
    if (texture == nullptr && !m_LoggedSurfaceFailure)
    {
        // The surface stays without a texture and renders nothing.
        m_LoggedSurfaceFailure = true;
        ConsolePrintf("Metal: could not make a %dx%d render surface texture\n", surface.width, surface.height);
    }
    return texture;
}

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceHandle handle, int colorFormat)
{
    RenderColorSurfaceMetal& surface = *AsColor(handle);
    // A surface flagged as having no native storage counts as made, though it gets no textures.
    if ((surface.flags & kSurfaceNoNativeStorage) != 0)
        return true;
    const MTLPixelFormat format = MetalRenderTextureFormat(colorFormat, (surface.flags & kSurfaceSRGB) != 0);
    const bool renderResolved = (surface.platformFlags & kMetalSurfaceRenderResolved) != 0;
    // An existing texture is kept, so a second call fills in only what is missing.
    if (surface.texture == nullptr)
        surface.texture = NewSurfaceTexture(surface, format, renderResolved);
    if (surface.samples > 1 && surface.resolveTexture == nullptr)
    {
        // A copy of the base part serves as the description of the single-sampled texture. It
        // keeps size and flags, so a surface with a mip chain gets its levels on this texture.
        RenderSurfaceBase single = surface;
        single.samples = 1;
        single.dim = 2;
        surface.resolveTexture = NewSurfaceTexture(single, format, true);
        LabelResolved(surface.resolveTexture, surface.texture);
    }
    // A surface whose texture could not be made says so: the base marks it as having no storage.
    const bool made = surface.texture != nullptr && (surface.samples <= 1 || surface.resolveTexture != nullptr);
    // Shaders sample a render texture by its id: the resolved texture where there is one.
    if (made && surface.textureID != 0)
        RegisterNativeTextureMetal(surface.textureID, surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture);
    return made;
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceHandle handle, int depthFormat)
{
    RenderDepthSurfaceMetal& surface = *AsDepth(handle);
    if ((surface.flags & kSurfaceNoNativeStorage) != 0)
        return true;
    // Vulkan keeps depth and stencil in one image: with stencil the depth texture is a combined one,
    // which serves as the stencil texture too.
    const MTLPixelFormat format = depthFormat == 0 ? MTLPixelFormatInvalid
                                  : depthFormat == 2 ? MTLPixelFormatDepth32Float_Stencil8
                                                     : MTLPixelFormatDepth32Float;
    const bool renderResolved = (surface.platformFlags & kMetalSurfaceRenderResolved) != 0;
    // The secondary textures go before anything is made, so none from an earlier format survives,
    // even when the new format is 0 and the method returns early.
    MetalAssignTexture(surface.stencilTexture, nullptr);
    MetalAssignTexture(surface.resolvedDepthTexture, nullptr);
    MetalAssignTexture(surface.resolvedStencilTexture, nullptr);
    surface.depthFormat = depthFormat;
    // Format 0 asks for no depth at all, which is a success without a texture.
    if (format == MTLPixelFormatInvalid)
        return true;
    if (surface.texture == nullptr)
        surface.texture = NewSurfaceTexture(surface, format, renderResolved);
    // Both fields now name one texture, each assigned by its own call;
    // DestroyRenderSurfacePlatform clears them one by one to match.
    if (depthFormat == 2)
        MetalAssignTexture(surface.stencilTexture, surface.texture);
    if (surface.samples > 1 && m_DepthResolveAllowed)
    {
        RenderSurfaceBase single = surface;
        single.samples = 1;
        surface.resolvedDepthTexture = NewSurfaceTexture(single, format, true);
        if (depthFormat == 2)
            MetalAssignTexture(surface.resolvedStencilTexture, surface.resolvedDepthTexture);
    }
    else if (!m_DepthResolveAllowed)
    {
        // Without depth resolve a single-sampled texture is made only for surfaces flagged
        // kMetalSurfaceRenderResolved. For the rest this records the format, and BeginRenderPass
        // makes the texture if the flag is set later.
        CreateResolvedDepthTextures(surface, depthFormat);
    }
    // Shaders sample a depth texture (a shadow map, a camera's depth) by its id, as a colour one.
    if (surface.texture != nullptr && surface.textureID != 0)
        RegisterNativeTextureMetal(surface.textureID, SampledDepthTexture(surface));
    // The main texture alone decides. If the resolved one is missing, SampledDepthTexture falls
    // back to the main one.
    return surface.texture != nullptr;
}

void GfxDeviceMetal::CreateResolvedDepthTextures(RenderDepthSurfaceMetal& surface, int depthFormat)
{
    // Recorded even when the method stops at the next check, because BeginRenderPass reads it when
    // it makes the texture later.
    surface.depthFormat = depthFormat;
    if ((surface.flags & kSurfaceNoNativeStorage) != 0 || (surface.platformFlags & kMetalSurfaceRenderResolved) == 0)
        return;
    const MTLPixelFormat format = depthFormat == 2 ? MTLPixelFormatDepth32Float_Stencil8 : MTLPixelFormatDepth32Float;
    // The old texture is let go first, since the next line overwrites the pointer directly.
    MetalAssignTexture(surface.resolvedDepthTexture, nullptr);
    surface.resolvedDepthTexture = NewSurfaceTexture(surface, format, true);
    LabelResolved(surface.resolvedDepthTexture, surface.texture);
    if (depthFormat == 2)
        MetalAssignTexture(surface.resolvedStencilTexture, surface.resolvedDepthTexture);
    // Until now the id may have stood for the main texture; shaders must sample the one that is
    // drawn into.
    if (surface.textureID != 0)
        RegisterNativeTextureMetal(surface.textureID, SampledDepthTexture(surface));
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceHandle handle)
{
    if (handle == nullptr)
        return;
    // A surface the current setup names ends the open pass first and leaves the setup: the pass's
    // end (also at the device's own teardown) reads its targets, which must not be gone.
    bool inSetup = m_CurrentSetup.depth == handle;
    for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
        inSetup = inSetup || m_CurrentSetup.color[i] == handle;
    if (inSetup)
    {
        // With a pass open this already puts the back buffer in slot 0 and depth. The checks after
        // it are still needed: with no pass open the setup is untouched, the other slots are never
        // replaced, and the handle may be the back buffer itself.
        EndRenderPass();
        for (int i = 0; i < m_CurrentSetup.colorCount && i < kMaxRenderTargets; ++i)
            if (m_CurrentSetup.color[i] == handle)
                m_CurrentSetup.color[i] = nullptr;
        if (m_CurrentSetup.depth == handle)
            m_CurrentSetup.depth = nullptr;
    }
    // colorSurface tells which of the two structs lies behind the handle, and so which cast is
    // valid.
    if (handle->colorSurface != 0)
    {
        RenderColorSurfaceMetal& surface = *AsColor(handle);
        // Only the id's own registration goes (an alias shares the id with its source).
        MTLTexture* sampled = surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture;
        if (surface.textureID != 0 && sampled != nullptr && GetMetalTexture(surface.textureID) == sampled)
            UnregisterNativeTexture(surface.textureID);
        MetalAssignTexture(surface.texture, nullptr);
        MetalAssignTexture(surface.resolveTexture, nullptr);
        return;
    }
    RenderDepthSurfaceMetal& surface = *AsDepth(handle);
    // Worked out while the fields still hold their textures, to be compared with what the id is
    // registered for.
    MTLTexture* sampled = SampledDepthTexture(surface);
    if (surface.textureID != 0 && sampled != nullptr && GetMetalTexture(surface.textureID) == sampled)
        UnregisterNativeTexture(surface.textureID);
    MetalAssignTexture(surface.texture, nullptr);
    MetalAssignTexture(surface.stencilTexture, nullptr);
    MetalAssignTexture(surface.resolvedDepthTexture, nullptr);
    MetalAssignTexture(surface.resolvedStencilTexture, nullptr);
}

void GfxDeviceMetal::AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    // Compared before the base part is copied, because afterwards these fields are equal in every
    // case.
    const bool same = destination->textureID == source->textureID && destination->width == source->width && destination->height == source->height;
    // The casts limit the copy to the base part. The texture pointers go through
    // MetalAssignTexture instead, so that the destination's old textures are released properly.
    static_cast<RenderSurfaceBase&>(*destination) = static_cast<const RenderSurfaceBase&>(*source);
    if (source->colorSurface != 0)
    {
        // The source decides the cast for both, so the destination must be a surface of the same
        // kind.
        RenderColorSurfaceMetal& to = *AsColor(destination);
        const RenderColorSurfaceMetal& from = *AsColor(source);
        MetalAssignTexture(to.texture, from.texture);
        MetalAssignTexture(to.resolveTexture, from.resolveTexture);
        // If both already stood for the same texture at the same size, the destination keeps its
        // own platform flags.
        if (!same)
            to.platformFlags = from.platformFlags;
        return;
    }
    RenderDepthSurfaceMetal& to = *AsDepth(destination);
    const RenderDepthSurfaceMetal& from = *AsDepth(source);
    MetalAssignTexture(to.texture, from.texture);
    MetalAssignTexture(to.stencilTexture, from.stencilTexture);
    MetalAssignTexture(to.resolvedDepthTexture, from.resolvedDepthTexture);
    MetalAssignTexture(to.resolvedStencilTexture, from.resolvedStencilTexture);
    if (!same)
    {
        to.platformFlags = from.platformFlags;
        to.depthFormat = from.depthFormat;
    }
}

void GfxDeviceMetal::SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask)
{
    if (surface == nullptr)
        return;
    uint32_t& flags = surface->colorSurface != 0 ? AsColor(surface)->platformFlags : AsDepth(surface)->platformFlags;
    // Keeps the masked bits, then adds the new ones: flags 0101 with mask 0001 and set bits 0010
    // give 0011. These are the platform flags, not the surface's general flags.
    flags = (flags & keepMask) | setBits;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // No GPU work: the pass that rendered the source resolved it as its store action.
    if (source == nullptr || destination == nullptr || source->colorSurface == 0 || destination->colorSurface == 0)
        return;
    // From here both surfaces share one texture, so a later pass that resolves the source changes
    // what the destination shows.
    MetalAssignTexture(AsColor(destination)->texture, AsColor(source)->resolveTexture);
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // The depth handle is preferred and the colour one is the fallback; either kind can receive
    // the copy.
    RenderSurfaceHandle destination = depth != nullptr ? depth : color;
    RenderDepthSurfaceMetal* current = AsDepth(m_CurrentSetup.depth);
    if (destination == nullptr || current == nullptr || current->texture == nullptr)
        return;
    MTLTexture* target = destination->colorSurface != 0 ? AsColor(destination)->texture : AsDepth(destination)->texture;
    if (target == nullptr || !m_Commands.commandBuffer)
        return;
    // Ends the encoder alone, so that the blit can be made. Unlike EndRenderPass it leaves the
    // targets in the setup, and the next draw goes on in them.
    m_Commands.EndRenderEncoding();
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(m_Commands.commandBuffer->blitCommandEncoder());
    if (blit)
    {
        blit->copyFromTexture(current->texture, 0, 0, MTLOrigin{}, MTLSize{current->texture->width(), current->texture->height(), 1}, target, 0, 0,
                              MTLOrigin{});
        blit->endEncoding();
    }
    // Without this EnsureRenderPass would take the ended pass for an open one and make no new
    // encoder.
    m_RenderPassOpen = false;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    // Marks the surface and does no GPU work. BeginRenderPass reads the codes in the setup, so a
    // pass already open is not affected.
    if (surface != nullptr)
        surface->loadAction = kLoadActionDontCare;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceNoNativeStorage) != 0)
        return;
    if (surface->colorSurface != 0)
    {
        RenderColorSurfaceMetal& color = *AsColor(surface);
        if (color.texture != nullptr)
            color.texture->setLabel(name);
        // Must follow the line that names the main texture, as the second label is built from the
        // first.
        LabelResolved(color.resolveTexture, color.texture);
        return;
    }
    RenderDepthSurfaceMetal& depth = *AsDepth(surface);
    if (depth.texture != nullptr)
        depth.texture->setLabel(name);
    LabelResolved(depth.resolvedDepthTexture, depth.texture);
}
