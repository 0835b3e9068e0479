/*
 * Turns render-target setups into GL framebuffer objects and decides when they are bound.
 * SetRequestedSetup records a target and finds or builds its framebuffer through the key cache,
 * but the GL bind waits until ApplyPendingBind, which ClearActive also runs first. Requested,
 * bound and default setups are kept side by side, with rects held as requested and applied values
 * so that unchanged ones skip GL. Load and store actions sit on the surfaces themselves and are
 * reset to 0 once acted on. When a surface goes away, its cache entries are removed and Fallback
 * picks a target that is still valid.
 */
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Index of the depth part in the key: one count plus a pair per colour slot come before it. With 4
// slots it would be 9, since values 1 to 8 hold the colour pairs.
constexpr int kDepthBase = 1 + 2 * kMaxRenderTargets;
constexpr uint8_t kLoadDontCare = 2;
constexpr uint8_t kStoreDontCare = 1;

// Unchecked downcast: every surface that reaches this code must really be a RenderSurfaceGLES.
const RenderSurfaceGLES* Surface(const RenderSurfaceBase* surface)
{
    return static_cast<const RenderSurfaceGLES*>(surface);
}

bool HasStorage(const RenderSurfaceBase* surface)
{
    return surface != nullptr && !IsNoStorageSurface(surface);
}

// Reads the surface without a null test, so callers check HasStorage first. A null result sends
// the caller down the renderbuffer path.
const GLESTexture* TextureOf(const RenderSurfaceBase* surface)
{
    TextureIdMap* map = GetTextureIdMap();
    return map != nullptr && surface->textureID != kTextureIDNone ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr;
}

uint32_t RowFlags(GLESApiLayer& api, uint32_t row)
{
    return api.translator->GetFormatDesc(row).flags;
}

// Compares by pointer, not by texture id. The surface must not be null, because null would match a
// setup that has no depth.
bool SetupUses(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
    {
        if (setup.color[i] == surface)
            return true;
    }
    return setup.depth == surface;
}

// Removes the surface from a setup; whether it was there.
bool RemoveFromSetup(GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    // Compacts the colour slots in place: removing B from {A, B, C} gives {A, C, null} and a count
    // of 2, so C moves from slot 2 to slot 1.
    bool removed = false;
    int kept = 0;
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
    {
        if (setup.color[i] == surface)
        {
            removed = true;
            continue;
        }
        setup.color[kept++] = setup.color[i];
    }
    // Runs while colorCount still holds the old value, so the freed tail slots are cleared before
    // the count shrinks.
    for (int i = kept; i < setup.colorCount && i < kMaxRenderTargets; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
    {
        setup.depth = nullptr;
        removed = true;
    }
    return removed;
}
} // namespace

// --- the key ---

FramebufferKeyGLES FramebufferKeyGLES::Make(const GfxRenderTargetSetup& setup)
{
    FramebufferKeyGLES key;
    // The count is clamped to 0..kMaxRenderTargets because it bounds the writes into the
    // fixed-size array. GetOrCreateFramebuffer clamps the same way.
    const int count = setup.colorCount < 0 ? 0 : setup.colorCount > kMaxRenderTargets ? kMaxRenderTargets : setup.colorCount;
    // A lone colour surface without storage counts as no colour, so such a setup gets the same key
    // as a depth-only setup with the same depth, mip, slice and face.
    const bool onlyPlaceholder = count == 1 && setup.color[0] != nullptr && IsNoStorageSurface(setup.color[0]);
    key.values[0] = onlyPlaceholder ? 0u : static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* color = setup.color[i];
        // The slot stays zero but is still counted, so a setup with an empty slot 0 and a surface
        // in slot 1 differs from one with that surface in slot 0.
        if (!HasStorage(color))
            continue;
        key.values[1 + 2 * i] = color->textureID;
        key.values[2 + 2 * i] = Surface(color)->renderbuffer;
    }
    if (HasStorage(setup.depth))
    {
        // The presence mark keeps "no depth" apart from a depth surface whose ids are all 0;
        // HasDepth reads it.
        key.values[kDepthBase] = 1;
        key.values[kDepthBase + 1] = setup.depth->textureID;
        key.values[kDepthBase + 2] = Surface(setup.depth)->renderbuffer;
        key.values[kDepthBase + 3] = Surface(setup.depth)->stencilRenderbuffer;
    }
    // Part of the key because the same surface needs a separate framebuffer for each mip, slice or
    // face. Negative values wrap: slice -1 is stored as 4294967295 and so stays distinct from
    // slice 0. Load and store actions are left out, so setups that differ only in those share a
    // framebuffer.
    key.values[kDepthBase + 4] = static_cast<uint32_t>(setup.mipLevel);
    key.values[kDepthBase + 5] = static_cast<uint32_t>(setup.depthSlice);
    key.values[kDepthBase + 6] = static_cast<uint32_t>(setup.cubemapFace);
    return key;
}

bool FramebufferKeyGLES::UsesTexture(TextureID texture, bool) const
{
    // Surfaces without a texture put this id in the key, so without the early exit it would match
    // framebuffers that have nothing to do with the deleted texture.
    if (texture == kTextureIDNone)
        return false;
    for (int i = 0; i < kMaxRenderTargets; ++i)
    {
        if (values[1 + 2 * i] == texture)
            return true;
    }
    return HasDepth() && values[kDepthBase + 1] == texture;
}

bool FramebufferKeyGLES::UsesRenderbuffer(uint32_t renderbuffer) const
{
    // Zero is what empty slots and texture-backed surfaces hold, so it must not count as a match.
    if (renderbuffer == 0)
        return false;
    for (int i = 0; i < kMaxRenderTargets; ++i)
    {
        if (values[2 + 2 * i] == renderbuffer)
            return true;
    }
    return HasDepth() && (values[kDepthBase + 2] == renderbuffer || values[kDepthBase + 3] == renderbuffer);
}

bool FramebufferKeyGLES::UsesSurface(const RenderSurfaceGLES* surface) const
{
    // The stencil renderbuffer is tested by itself, since a depth surface can pair a depth texture
    // with a separate stencil renderbuffer. A match on any one of the ids is enough.
    return UsesTexture(surface->textureID, false) || UsesRenderbuffer(surface->renderbuffer) ||
           (HasDepth() && surface->stencilRenderbuffer != 0 && values[kDepthBase + 3] == surface->stencilRenderbuffer);
}

// --- the state ---

FramebufferStateGLES::FramebufferStateGLES(GLESApiLayer& api, FramebufferDeviceHooksGLES* hooks)
    : m_Api(api), m_Hooks(hooks)
{
    // The default surfaces are members, so the default setup can point at them for the whole life
    // of this object. That also ties the setup to this address.
    for (RenderSurfaceGLES* surface : {&m_DefaultColorSurface, &m_DefaultDepthSurface})
    {
        surface->colorSurface = surface == &m_DefaultColorSurface ? 1 : 0;
        surface->backBuffer = 1;
        surface->samples = 1;
        surface->dim = 2;
    }
    InitRenderTargetSetupGLES(m_DefaultSetup, &m_DefaultColorSurface, &m_DefaultDepthSurface);
}

FramebufferStateGLES::~FramebufferStateGLES() = default;

void FramebufferStateGLES::SetDefaultFramebuffer(FramebufferHandleGLES framebuffer)
{
    InitRenderTargetSetupGLES(m_DefaultSetup, &m_DefaultColorSurface, &m_DefaultDepthSurface);
    m_DefaultColorSurface.backBuffer = m_DefaultDepthSurface.backBuffer = 1;
    // Assignment replaces an entry already stored under this key. With the entry in place,
    // GetOrCreateFramebuffer returns the given framebuffer for the default setup and generates no
    // new one.
    m_Cache[FramebufferKeyGLES::Make(m_DefaultSetup)] = framebuffer;
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferStateGLES::ForgetCache()
{
    // The window framebuffer (name 0) is no object of the context: it stays reachable.
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
        it = it->second.name == 0 ? std::next(it) : m_Cache.erase(it);
    // Every entry with a non-zero name has just gone from the cache, so no external name is left
    // to protect.
    m_ExternalFramebuffers.clear();
}

void FramebufferStateGLES::SetDefaultSurfaces(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth,
                                              FramebufferHandleGLES framebuffer)
{
    // A null argument keeps the surface from the previous call, so colour and depth can be
    // replaced independently. The surface is copied, and the caller's object is not referenced
    // afterwards.
    if (color != nullptr)
        m_DefaultColorSurface = *color;
    if (depth != nullptr)
        m_DefaultDepthSurface = *depth;
    // Set again after the copies, which overwrite the flag with whatever the source surfaces
    // carried. ClearActive relies on it for the depth surface.
    m_DefaultColorSurface.backBuffer = m_DefaultDepthSurface.backBuffer = 1;
    InitRenderTargetSetupGLES(m_DefaultSetup, &m_DefaultColorSurface, &m_DefaultDepthSurface);
    m_Cache[FramebufferKeyGLES::Make(m_DefaultSetup)] = framebuffer;
    m_DefaultFramebuffer = framebuffer;
}

void FramebufferStateGLES::SetDefaultSurfacesAndCreate(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth)
{
    if (color != nullptr)
        m_DefaultColorSurface = *color;
    if (depth != nullptr)
        m_DefaultDepthSurface = *depth;
    m_DefaultColorSurface.backBuffer = m_DefaultDepthSurface.backBuffer = 1;
    InitRenderTargetSetupGLES(m_DefaultSetup, &m_DefaultColorSurface, &m_DefaultDepthSurface);
    // Unlike SetDefaultSurfaces, no framebuffer is handed in: one is built from the surfaces' own
    // attachments unless the key is already cached.
    m_DefaultFramebuffer = GetOrCreateFramebuffer(m_DefaultSetup);
}

FramebufferHandleGLES FramebufferStateGLES::GetOrCreateFramebuffer(const GfxRenderTargetSetup& setup)
{
    // The key alone decides a hit, so on a hit the setup's surfaces are not attached again.
    // Entries must therefore be removed when an id they hold is deleted, or a reused id would find
    // a stale framebuffer.
    const FramebufferKeyGLES key = FramebufferKeyGLES::Make(setup);
    const auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;

    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;

    const FramebufferHandleGLES framebuffer = m_Api.GenFramebuffer();
    // The attachment calls below act on the bound framebuffer, so the new one is bound for the
    // build and the old binding put back at the end. The bound setup and m_BoundFramebuffer are
    // not touched.
    const FramebufferHandleGLES previousDraw = m_Api.GetBoundFramebuffer(0);
    m_Api.BindFramebuffer(0, framebuffer);
    const GLenum target = g.attachmentFramebufferTarget;

    // 2. Colour attachments.
    const int count = setup.colorCount < 0 ? 0 : setup.colorCount > kMaxRenderTargets ? kMaxRenderTargets : setup.colorCount;
    for (int i = 0; i < count; ++i)
    {
        const RenderSurfaceBase* color = setup.color[i];
        if (!HasStorage(color))
            continue;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        const GLESTexture* texture = TextureOf(color);
        // Surfaces with no usable texture, or with format row 0, are attached as renderbuffers.
        if (texture == nullptr || texture->name == 0 || Surface(color)->formatRow == 0)
        {
            TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, Surface(color)->renderbuffer));
            continue;
        }
        int level = setup.mipLevel;
        // The key keeps the requested mip, so the warning comes when the framebuffer is built and
        // not on later cache hits.
        if (level != 0 && !caps.hasRenderToMipLevels)
        {
            WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
            level = 0;
        }
        const int dim = color->dim;
        if (dim == 3 || dim == 5 || dim == 6)
        {
            // Slice -1 asks for the whole texture with all its layers. Where glFramebufferTexture
            // is absent, layer 0 is attached instead; any other slice attaches just that layer.
            if (setup.depthSlice != -1)
                TAVIX_GL_CHECK(m_Api.glFramebufferTextureLayer(target, attachment, texture->name, level, setup.depthSlice));
            else if (m_Api.glFramebufferTexture != nullptr)
                TAVIX_GL_CHECK(m_Api.glFramebufferTexture(target, attachment, texture->name, level));
            else
                TAVIX_GL_CHECK(m_Api.glFramebufferTextureLayer(target, attachment, texture->name, level, 0));
        }
        else if (dim == 4)
        {
            if (setup.depthSlice == -1 && m_Api.glFramebufferTexture != nullptr)
                TAVIX_GL_CHECK(m_Api.glFramebufferTexture(target, attachment, texture->name, level));
            else
            {
                // Clamped to the six cube faces: -1, which InitRenderTargetSetupGLES sets, becomes
                // face 0, and 9 would become face 5. The GL face enums are consecutive, so the
                // index is simply added to the first.
                const int face = setup.cubemapFace < 0 ? 0 : setup.cubemapFace > 5 ? 5 : setup.cubemapFace;
                TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                                             texture->name, level));
            }
        }
        else if (color->samples > 1 && g.hasMultisampledRenderToTexture && m_Api.glFramebufferTexture2DMultisampleEXT != nullptr)
            TAVIX_GL_CHECK(m_Api.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture->name, level, color->samples));
        else
            TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture->name, level));
    }

    // 3. Depth and stencil.
    const RenderSurfaceBase* depth = setup.depth;
    if (HasStorage(depth))
    {
        const RenderSurfaceGLES* surface = Surface(depth);
        const GLESTexture* texture = TextureOf(depth);
        const bool depthStencil = IsDepthStencilFormat(surface->formatRow);
        if (texture != nullptr && texture->name != 0)
        {
            TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0));
            // Stencil has three sources: none when the format lacks it or the device cannot take
            // it from a depth texture, then a separate stencil renderbuffer if the surface has
            // one, otherwise the depth texture itself.
            if (!depthStencil || g.noStencilInDepthTexture)
                TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0));
            else if (surface->stencilRenderbuffer != 0)
                TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->stencilRenderbuffer));
            else
                TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture->name, 0));
        }
        else
        {
            TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->renderbuffer));
            // A packed depth-stencil renderbuffer is attached to both points. A separate stencil
            // renderbuffer takes precedence, and a format without stencil gives 0, which leaves
            // the point empty.
            const uint32_t stencil = !depthStencil ? 0u : surface->stencilRenderbuffer != 0 ? surface->stencilRenderbuffer : surface->renderbuffer;
            TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil));
        }
    }

    // 4. Draw buffers.
    if (count > 0 && g.hasDrawBuffers)
    {
        GLenum buffers[kMaxRenderTargets];
        // Slot i may only name colour attachment i or GL_NONE in OpenGL ES, so gaps are kept. With
        // surfaces in slots 0 and 2 the list is attachment 0, GL_NONE, attachment 2.
        for (int i = 0; i < count; ++i)
            buffers[i] = HasStorage(setup.color[i]) ? GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i) : GL_NONE;
        m_Api.SetDrawBuffers(count, buffers);
    }
    else if (count == 0 && g.needsDrawBufferNoneWithoutColor)
    {
        const GLenum none = GL_NONE;
        m_Api.SetDrawBuffers(1, &none);
    }

    // 5. A framebuffer whose attachments all carry one label carries it too.
    if (g.hasDebugLabelEXT)
    {
        std::string label;
        // The first surface read supplies the label and the rest must equal it. An unlabelled
        // surface reads as an empty string, so "A" followed by "" counts as a mismatch and the
        // framebuffer gets no label.
        bool consistent = true, any = false;
        const auto read = [&](const RenderSurfaceBase* surface) {
            if (!HasStorage(surface) || !consistent)
                return;
            const GLESTexture* texture = TextureOf(surface);
            const bool isTexture = texture != nullptr && texture->name != 0;
            char text[129] = {};
            int length = 0;
            GetObjectLabel(m_Api, isTexture ? 7 : 8, isTexture ? texture->name : Surface(surface)->renderbuffer, 128,
                           &length, text);
            // The reported length is used only within 1..128; anything else gives an empty label,
            // so the string never reads past the buffer.
            const std::string read(text, static_cast<size_t>(length > 0 && length <= 128 ? length : 0));
            if (any && read != label)
                consistent = false;
            label = read;
            any = true;
        };
        for (int i = 0; i < count; ++i)
            read(setup.color[i]);
        read(depth);
        if (any && consistent && !label.empty())
            SetObjectLabel(m_Api, 9, framebuffer.name, static_cast<int>(label.size()), label.c_str());
    }

    m_Api.BindFramebuffer(0, previousDraw);
    // Stored under the key computed at the start, so the next setup with the same attachments
    // returns at the lookup.
    m_Cache.emplace(key, framebuffer);
    return framebuffer;
}

FramebufferHandleGLES FramebufferStateGLES::GetFramebufferForColor(RenderSurfaceGLES* color)
{
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, color, nullptr);
    return GetOrCreateFramebuffer(setup);
}

FramebufferHandleGLES FramebufferStateGLES::GetFramebufferForDepth(RenderSurfaceGLES* depth)
{
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, nullptr, depth);
    return GetOrCreateFramebuffer(setup);
}

void FramebufferStateGLES::SetCachedFramebuffer(const GfxRenderTargetSetup& setup, FramebufferHandleGLES framebuffer)
{
    // Replaces a framebuffer cached earlier for the same attachments, and later lookups return the
    // registered one.
    m_Cache[FramebufferKeyGLES::Make(setup)] = framebuffer;
    // Each name is listed once even when registered for several setups, because RemoveCachedIf
    // erases a single list entry when the last cache entry goes.
    if (std::find(m_ExternalFramebuffers.begin(), m_ExternalFramebuffers.end(), framebuffer.name) == m_ExternalFramebuffers.end())
        m_ExternalFramebuffers.push_back(framebuffer.name);
}

FramebufferHandleGLES FramebufferStateGLES::FindCachedFramebuffer(const GfxRenderTargetSetup& setup,
                                                                  FramebufferHandleGLES fallback) const
{
    // Lookup only: a miss creates nothing and makes no GL call.
    const auto found = m_Cache.find(FramebufferKeyGLES::Make(setup));
    return found != m_Cache.end() ? found->second : fallback;
}

void FramebufferStateGLES::SelectSetup(int which, bool contentsNotNeeded)
{
    // A copy, because SetRequestedSetup writes m_RequestedSetup and the load actions changed below
    // must not alter the stored default or bound setup.
    GfxRenderTargetSetup setup = which == 0 ? m_DefaultSetup : which == 1 ? m_RequestedSetup : m_BoundSetup;
    if (contentsNotNeeded)
    {
        if (setup.color[0] != nullptr)
        {
            setup.colorLoadAction[0] = kLoadDontCare;
            // The action is set on the surface as well as in the setup, since ApplyPendingBind
            // reads it from the surface. Only colour slot 0 and depth are marked.
            setup.color[0]->loadAction = kLoadDontCare;
        }
        if (setup.depth != nullptr)
        {
            setup.depthLoadAction = kLoadDontCare;
            setup.depth->loadAction = kLoadDontCare;
        }
    }
    SetRequestedSetup(setup);
}

void FramebufferStateGLES::SetRequestedSetup(const GfxRenderTargetSetup& setup)
{
    // 1. Contents the bound target does not need kept are dropped as it is left.
    if (m_BoundSetupValid)
    {
        // Must come before the requested state changes, while the target being left is still the
        // bound one: DiscardAttachments takes its attachment list from m_BoundSetup.
        bool colors[kMaxRenderTargets] = {};
        bool any = false, depth = false;
        for (int i = 0; i < m_BoundSetup.colorCount && i < kMaxRenderTargets; ++i)
        {
            RenderSurfaceBase* color = m_BoundSetup.color[i];
            if (color != nullptr && color->storeAction == kStoreDontCare)
            {
                // Reset as it is consumed, so the contents are dropped once and a later pass over
                // the same surface keeps them.
                color->storeAction = 0;
                colors[i] = any = true;
            }
        }
        if (m_BoundSetup.depth != nullptr && m_BoundSetup.depth->storeAction == kStoreDontCare)
        {
            m_BoundSetup.depth->storeAction = 0;
            depth = any = true;
        }
        if (any)
            DiscardAttachments(colors, depth);
    }

    m_RequestedSetup = setup;
    m_RequestedSetupValid = true;
    m_BindPending = true;
    // The first colour surface gives the size, or depth when there is none. Selecting a target
    // therefore resets viewport and scissor to the whole surface, and callers set their own rects
    // afterwards.
    const RenderSurfaceBase* sized = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const Rect whole{0, 0, sized != nullptr ? sized->width : 0, sized != nullptr ? sized->height : 0};
    m_RequestedViewport = m_RequestedScissor = whole;

    // The framebuffer is found or built now, but bound only in BindSetup. Selecting several
    // targets without drawing costs no binds of those targets.
    m_RequestedFramebuffer = GetOrCreateFramebuffer(m_RequestedSetup);
}

void FramebufferStateGLES::ApplyRects()
{
    // GL is called only when the rect changed. MarkBindingUnknown and ResetToDefault zero the
    // applied rects so that a non-empty requested rect is sent again.
    if (!(m_RequestedViewport == m_AppliedViewport))
    {
        m_AppliedViewport = m_RequestedViewport;
        TAVIX_GL_CHECK(m_Api.glViewport(m_AppliedViewport.x, m_AppliedViewport.y, m_AppliedViewport.width, m_AppliedViewport.height));
    }
    if (!(m_RequestedScissor == m_AppliedScissor))
    {
        m_AppliedScissor = m_RequestedScissor;
        TAVIX_GL_CHECK(m_Api.glScissor(m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height));
    }
}

void FramebufferStateGLES::BindSetup(int which)
{
    // Any value other than 0 means the requested setup. m_BindPending is left alone, so a direct
    // call here does not perform the load actions; those still wait for ApplyPendingBind.
    m_BoundSetup = which == 0 ? m_DefaultSetup : m_RequestedSetup;
    m_BoundFramebuffer = which == 0 ? m_DefaultFramebuffer : m_RequestedFramebuffer;
    m_BoundSetupValid = true;
    m_Api.BindFramebuffer(0, m_BoundFramebuffer);
    ApplyRects();
}

void FramebufferStateGLES::ApplyPendingBind()
{
    if (!m_BindPending)
        return;
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;

    BindSetup(1);
    // Mips queued for earlier targets are asked for before the loop below queues this target's
    // surfaces, so those wait for a later bind, after they have been drawn to.
    if (m_Hooks != nullptr)
        m_Hooks->GeneratePendingMips();

    bool colors[kMaxRenderTargets] = {};
    bool anyColor = false;
    for (int i = 0; i < m_BoundSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        RenderSurfaceBase* color = m_BoundSetup.color[i];
        if (color == nullptr)
            continue;
        if (color->loadAction == kLoadDontCare)
            colors[i] = anyColor = true;
        // Consumed here: binding the same surface again loads its contents unless someone marks it
        // anew.
        color->loadAction = 0;
        // Both flags are required; a surface with only one of them is not queued.
        if ((color->flags & (kSurfaceAutoMips | kSurfaceFullMipChain)) == (kSurfaceAutoMips | kSurfaceFullMipChain) && m_Hooks != nullptr)
            m_Hooks->QueueMipGeneration(color);
    }
    bool depthDontCare = false;
    if (m_BoundSetup.depth != nullptr)
    {
        depthDontCare = m_BoundSetup.depth->loadAction == kLoadDontCare;
        m_BoundSetup.depth->loadAction = 0;
    }

    // 3. Tilers that would load the old contents: drop them instead.
    if (g.useAdrenoWorkarounds && (anyColor || depthDontCare))
        DiscardAttachments(colors, depthDontCare);

    // 4. Tilers where a clear is the cheapest way to say "no load".
    if (g.isPowerVROrMali && (anyColor || depthDontCare) && m_Hooks != nullptr)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Only what was marked is cleared. With a don't-care colour and a depth to keep, the flags
        // are kGfxClearColor alone, while a don't-care depth always brings stencil with it.
        const uint32_t flags = (anyColor ? kGfxClearColor : 0u) | (depthDontCare ? kGfxClearDepth | kGfxClearStencil : 0u);
        m_Hooks->ClearWithWriteStates(flags, black, 1.0f, 0);
    }

    m_BindPending = false;
}

void FramebufferStateGLES::ClearActive(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    if (GetGraphicsCaps().gles.isPowerVROrMali && m_BindingUnknown && m_RequestedSetup.colorCount > 0 &&
        m_RequestedSetup.color[0] != nullptr)
    {
        const RenderSurfaceBase* target = m_RequestedSetup.color[0];
        // The viewport must start at 0,0 and reach both far edges: on a 1024x768 target, 1024x768
        // qualifies and 512x768 does not. The load actions are then zeroed before the bind, so
        // ApplyPendingBind does not put its own clear in front of this one.
        if (m_RequestedViewport.x == 0 && m_RequestedViewport.y == 0 && m_RequestedViewport.width >= target->width &&
            m_RequestedViewport.height >= target->height)
        {
            m_RequestedSetup.color[0]->loadAction = 0;
            if (m_RequestedSetup.depth != nullptr)
                m_RequestedSetup.depth->loadAction = 0;
        }
    }
    // The bind comes before the flags are trimmed, because the tests below read m_BoundSetup,
    // which is only now the requested target.
    ApplyPendingBind();

    const RenderSurfaceBase* color0 = m_BoundSetup.colorCount > 0 ? m_BoundSetup.color[0] : nullptr;
    const RenderSurfaceBase* depthSurface = m_BoundSetup.depth;
    // Flags for attachments the target lacks are removed. On a depth surface whose format has no
    // stencil, colour + depth + stencil becomes colour + depth; back-buffer depth skips that
    // format test. If nothing remains the hook is not called, though the bind has been done.
    if (color0 == nullptr || IsNoStorageSurface(color0))
        clearFlags &= ~kGfxClearColor;
    if (depthSurface == nullptr || IsNoStorageSurface(depthSurface))
        clearFlags &= ~static_cast<uint32_t>(kGfxClearDepth | kGfxClearStencil);
    else if (depthSurface->backBuffer == 0 && (RowFlags(m_Api, Surface(depthSurface)->formatRow) & kGLFormatStencil) == 0)
        clearFlags &= ~static_cast<uint32_t>(kGfxClearStencil);
    if (clearFlags != 0 && m_Hooks != nullptr)
        m_Hooks->ClearWithWriteStates(clearFlags, color, depth, stencil);
}

void FramebufferStateGLES::SetViewport(const Rect& rect)
{
    // While a bind is pending the rect is only recorded, as GL still has the previous target;
    // BindSetup applies it. Call this after SetRequestedSetup, which overwrites it.
    m_RequestedViewport = rect;
    if (!m_BindPending)
        ApplyRects();
}

void FramebufferStateGLES::SetScissor(const Rect& rect)
{
    m_RequestedScissor = rect;
    if (!m_BindPending)
        ApplyRects();
}

void FramebufferStateGLES::DiscardAttachments(const bool colors[kMaxRenderTargets], bool depth)
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || m_Api.glInvalidateFramebuffer == nullptr)
        return;
    // Framebuffer 0 takes GL_COLOR, GL_DEPTH and GL_STENCIL for invalidation, while framebuffer
    // objects take attachment points. The test is on the name, so a default target built as an
    // object uses attachment points.
    const bool window = m_BoundFramebuffer.name == 0;
    // Room for every colour slot plus depth and stencil, the most the code below can add.
    GLenum attachments[kMaxRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < m_BoundSetup.colorCount && i < kMaxRenderTargets; ++i)
    {
        // A null array means no colour is dropped; DiscardDefaultDepth calls it that way.
        if (colors != nullptr && colors[i])
            attachments[count++] = window ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
    }
    if (depth)
    {
        const RenderSurfaceBase* depthSurface = m_BoundSetup.depth;
        if (!window)
        {
            attachments[count++] = GL_DEPTH_ATTACHMENT;
            attachments[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (depthSurface != nullptr && (RowFlags(m_Api, Surface(depthSurface)->formatRow) & kGLFormatDepth) != 0)
        {
            attachments[count++] = GL_DEPTH;
            attachments[count++] = GL_STENCIL;
        }
    }
    if (count > 0)
        TAVIX_GL_CHECK(m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments));
}

void FramebufferStateGLES::DiscardDefaultDepth()
{
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer)
        return;
    // Two handles named 0 both mean the window, whatever context each carries, so names are
    // compared before whole handles.
    const bool isDefault = (m_BoundFramebuffer.name == 0 && m_DefaultFramebuffer.name == 0) || m_BoundFramebuffer == m_DefaultFramebuffer;
    if (isDefault)
        DiscardAttachments(nullptr, true);
}

void FramebufferStateGLES::MarkSurfaceDiscardable(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The store action is set only for a surface of the requested setup and takes effect in
    // SetRequestedSetup when that target is left. For other surfaces it is reset to 0.
    const bool requested = SetupUses(m_RequestedSetup, surface);
    surface->storeAction = requested && GetGraphicsCaps().gles.hasInvalidateFramebuffer ? kStoreDontCare : 0;
    surface->loadAction = GetGraphicsCaps().clearRenderTargetsOnLoad ? kLoadDontCare : 0;
}

void FramebufferStateGLES::MarkBindingUnknown()
{
    m_BindingUnknown = true;
    // GL is asked for the real binding because other code may have changed it. The zeroed applied
    // rects make the next bind send viewport and scissor again.
    m_BoundFramebuffer = m_Api.GetBoundFramebuffer(0);
    m_AppliedViewport = m_AppliedScissor = Rect{};
    // Whatever GL has bound now (a state reset binds the window), the next draw goes to the target the
    // engine asked for.
    if (m_RequestedSetupValid)
        m_BindPending = true;
}

void FramebufferStateGLES::ResetToDefault()
{
    // Registers the default framebuffer in the cache again, so that entry exists before Fallback
    // may look up the default setup.
    SetDefaultFramebuffer(m_DefaultFramebuffer);
    m_BindPending = true;
    m_BoundFramebuffer = m_Api.GetBoundFramebuffer(0);
    m_AppliedViewport = m_AppliedScissor = Rect{};
    Fallback();
    ProcessDeletions();
}

void FramebufferStateGLES::Fallback()
{
    // Four cases: both setups valid, nothing changes; only the requested one valid, it is bound;
    // only the bound one valid, the default is requested; neither valid, the default is bound at
    // once and then requested too.
    if (!m_BoundSetupValid)
    {
        if (m_RequestedSetupValid)
        {
            BindSetup(1);
            return;
        }
        BindSetup(0);
    }
    else if (m_RequestedSetupValid)
        return;
    SetRequestedSetup(m_DefaultSetup);
}

void FramebufferStateGLES::RemoveCachedIf(bool (*test)(const FramebufferKeyGLES&, uint64_t), uint64_t value)
{
    // The loop binds each framebuffer it takes apart, so the current binding is kept to be
    // restored afterwards.
    const FramebufferHandleGLES previousDraw = m_Api.GetBoundFramebuffer(0);
    bool previousDeleted = false;
    const GLenum target = GetGraphicsCaps().gles.attachmentFramebufferTarget;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (it->second.name == 0 || !test(it->first, value))
        {
            ++it;
            continue;
        }
        // Copied out of the entry because the handle is still needed after erase has invalidated
        // the iterator.
        FramebufferHandleGLES framebuffer = it->second;
        // A framebuffer the shell registered is the shell's: the cache only forgets it.
        const auto external = std::find(m_ExternalFramebuffers.begin(), m_ExternalFramebuffers.end(), framebuffer.name);
        if (external != m_ExternalFramebuffers.end())
        {
            it = m_Cache.erase(it);
            // One registered framebuffer can serve several setups. If two keys hold it and one
            // goes, its name stays listed; otherwise removing the second key would delete an
            // object that is not owned here.
            const bool stillCached = std::any_of(m_Cache.begin(), m_Cache.end(), [&](const auto& entry) { return entry.second == framebuffer; });
            if (!stillCached)
                m_ExternalFramebuffers.erase(external);
            continue;
        }
        previousDeleted = previousDeleted || framebuffer == previousDraw;
        m_Api.BindFramebuffer(0, framebuffer);
        // The count comes from the key, as the setup is no longer at hand. Attachments are cleared
        // before deletion so the framebuffer no longer refers to the dying surface.
        const int count = static_cast<int>(it->first.values[0]);
        for (int i = 0; i < count; ++i)
            TAVIX_GL_CHECK(m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_TEXTURE_2D, 0, 0));
        if (it->first.HasDepth())
        {
            TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
            TAVIX_GL_CHECK(m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
        }
        m_Api.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
        it = m_Cache.erase(it);
    }
    // Skipped when the previous framebuffer was itself deleted, since its name no longer denotes a
    // live object.
    if (!previousDeleted)
        m_Api.BindFramebuffer(0, previousDraw);
}

void FramebufferStateGLES::OnSurfaceDestroyed(RenderSurfaceGLES* surface, ContextRegistryGLES* registry)
{
    // Other contexts and the hook are told first, while the surface still holds its ids.
    if (registry != nullptr)
        registry->NotifyOtherContexts(surface);
    if (m_Hooks != nullptr)
        m_Hooks->ForgetSurface(surface);

    const RenderSurfaceGLES* probe = surface;
    // The test is a plain function pointer, so the lambda cannot capture; the surface pointer
    // travels through the 64-bit value and is cast back. It has to stay valid for the whole walk.
    RemoveCachedIf([](const FramebufferKeyGLES& key, uint64_t value) {
        return key.UsesSurface(reinterpret_cast<const RenderSurfaceGLES*>(static_cast<uintptr_t>(value)));
    }, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(probe)));

    // Read back from GL because the removal may have deleted the framebuffer that was bound.
    m_BoundFramebuffer = m_Api.GetBoundFramebuffer(0);
    const bool requestedUsed = SetupUses(m_RequestedSetup, surface);
    m_RequestedSetupValid = m_RequestedSetupValid && !requestedUsed;
    m_BoundSetupValid = m_BoundSetupValid && !SetupUses(m_BoundSetup, surface);

    if (requestedUsed)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");

    // Must run before the surface is destroyed: it overwrites whichever of the requested and bound
    // setups still points at it.
    Fallback();

    DestroyRenderSurfaceGL(m_Api, surface);
}

void FramebufferStateGLES::NoteSurfaceDestroyed(const RenderSurfaceGLES* surface)
{
    // Makes no GL call: it drops the pointers at once and queues the ids, which ProcessDeletions
    // later uses to remove the cached framebuffers. The ids are copied because the surface may be
    // gone by then.
    if (RemoveFromSetup(m_RequestedSetup, surface))
        m_RequestedSetupValid = false;
    if (RemoveFromSetup(m_BoundSetup, surface))
        m_BoundSetupValid = false;
    m_DeletedTextures.push_back(surface->textureID);
    if (surface->renderbuffer != 0)
        m_DeletedRenderbuffers.push_back(surface->renderbuffer);
    if (surface->stencilRenderbuffer != 0)
        m_DeletedRenderbuffers.push_back(surface->stencilRenderbuffer);
}

void FramebufferStateGLES::OnTextureDeleted(TextureID texture)
{
    RemoveCachedIf([](const FramebufferKeyGLES& key, uint64_t value) {
        return key.UsesTexture(static_cast<TextureID>(value), false);
    }, texture);
}

void FramebufferStateGLES::OnRenderbufferDeleted(uint32_t renderbuffer)
{
    RemoveCachedIf([](const FramebufferKeyGLES& key, uint64_t value) {
        return key.UsesRenderbuffer(static_cast<uint32_t>(value));
    }, renderbuffer);
}

void FramebufferStateGLES::ProcessDeletions()
{
    // A queued id of kTextureIDNone matches no key, so surfaces backed only by renderbuffers do no
    // harm here.
    for (uint32_t texture : m_DeletedTextures)
        OnTextureDeleted(texture);
    for (uint32_t renderbuffer : m_DeletedRenderbuffers)
        OnRenderbufferDeleted(renderbuffer);
    m_DeletedTextures.clear();
    m_DeletedRenderbuffers.clear();
}

void InitRenderTargetSetupGLES(GfxRenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Zeroing gives mip 0, slice 0 and load actions of 0. The face is then set to -1, meaning none
    // chosen. With a null colour the count is 0, which makes a depth-only setup.
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.cubemapFace = -1;
}
