#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class ContextRegistryGLES;

// What a render-target setup attaches, as one totally ordered value: colour count, the (texture id,
// renderbuffer) pair of each colour surface, the depth part (present, texture id, depth and stencil
// renderbuffers), mip level, slice, cube face. Surfaces without native storage attach nothing.
struct FramebufferKeyGLES
{
    static constexpr int kSize = 1 + 2 * kMaxRenderTargets + 4 + 3;
    std::array<uint32_t, kSize> values{};

    static FramebufferKeyGLES Make(const GfxRenderTargetSetup& setup);
    bool operator<(const FramebufferKeyGLES& other) const { return values < other.values; }
    bool operator==(const FramebufferKeyGLES& other) const { return values == other.values; }
    bool UsesTexture(TextureID texture, bool colorOnly) const;
    bool UsesRenderbuffer(uint32_t renderbuffer) const;
    bool UsesSurface(const RenderSurfaceGLES* surface) const;
    bool HasDepth() const { return values[1 + 2 * kMaxRenderTargets] != 0; }
};

// What the framebuffer state needs from its device: the mip queue, the clear with write-enabled
// states, and forgetting a destroyed surface.
class FramebufferDeviceHooksGLES
{
public:
    virtual ~FramebufferDeviceHooksGLES() = default;
    virtual void GeneratePendingMips() = 0;
    virtual void QueueMipGeneration(RenderSurfaceBase* surface) = 0;
    virtual void ClearWithWriteStates(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void ForgetSurface(RenderSurfaceBase* surface) = 0;
};

// One per GL context: turns render-target setups into framebuffer objects (one per distinct attachment
// set, kept in a cache), binds lazily at the first draw or clear, keeps viewport and scissor in step,
// and uses load and store actions to drop attachment contents nobody needs.
class FramebufferStateGLES
{
public:
    struct Rect
    {
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };

    FramebufferStateGLES(GLESApiLayer& api, FramebufferDeviceHooksGLES* hooks);
    ~FramebufferStateGLES();
    FramebufferStateGLES(const FramebufferStateGLES&) = delete;
    FramebufferStateGLES& operator=(const FramebufferStateGLES&) = delete;

    // The window target.
    void SetDefaultFramebuffer(FramebufferHandleGLES framebuffer);
    void SetDefaultSurfaces(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth, FramebufferHandleGLES framebuffer);
    void SetDefaultSurfacesAndCreate(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth);

    FramebufferHandleGLES GetOrCreateFramebuffer(const GfxRenderTargetSetup& setup);
    FramebufferHandleGLES GetFramebufferForColor(RenderSurfaceGLES* color);
    FramebufferHandleGLES GetFramebufferForDepth(RenderSurfaceGLES* depth);
    // The shell's own framebuffer for the setup: used for it, and forgotten (never deleted) when a
    // surface of the setup is destroyed.
    void SetCachedFramebuffer(const GfxRenderTargetSetup& setup, FramebufferHandleGLES framebuffer);
    // The cached framebuffer of the setup's attachments, or fallback when none is cached.
    FramebufferHandleGLES FindCachedFramebuffer(const GfxRenderTargetSetup& setup, FramebufferHandleGLES fallback) const;

    // which: 0 default, 1 requested, 2 bound.
    void SelectSetup(int which, bool contentsNotNeeded);
    void SetRequestedSetup(const GfxRenderTargetSetup& setup);
    // which: 0 default, 1 requested.
    void BindSetup(int which);
    // Before anything draws or clears: binds the requested target and performs its load actions.
    void ApplyPendingBind();
    void ClearActive(uint32_t clearFlags, const float color[4], float depth, int stencil);
    void SetViewport(const Rect& rect);
    void SetScissor(const Rect& rect);
    void DiscardAttachments(const bool colors[kMaxRenderTargets], bool depth);
    void DiscardDefaultDepth();
    void MarkSurfaceDiscardable(RenderSurfaceBase* surface);
    void MarkBindingUnknown();
    void ResetToDefault();

    void OnSurfaceDestroyed(RenderSurfaceGLES* surface, ContextRegistryGLES* registry);
    void NoteSurfaceDestroyed(const RenderSurfaceGLES* surface);
    void OnTextureDeleted(TextureID texture);
    void OnRenderbufferDeleted(uint32_t renderbuffer);
    void ProcessDeletions();
    // Empties the cache without deleting the objects (they go with the context).
    void ForgetCache();

    const GfxRenderTargetSetup& GetRequestedSetup() const { return m_RequestedSetup; }
    const GfxRenderTargetSetup& GetBoundSetup() const { return m_BoundSetup; }
    const GfxRenderTargetSetup& GetDefaultSetup() const { return m_DefaultSetup; }
    FramebufferHandleGLES GetBoundFramebuffer() const { return m_BoundFramebuffer; }
    FramebufferHandleGLES GetRequestedFramebuffer() const { return m_RequestedFramebuffer; }
    FramebufferHandleGLES GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    uint32_t GetDefaultFramebufferName() const { return m_DefaultFramebufferName; }
    RenderSurfaceGLES* GetDefaultColorSurface() { return &m_DefaultColorSurface; }
    RenderSurfaceGLES* GetDefaultDepthSurface() { return &m_DefaultDepthSurface; }
    bool IsBindPending() const { return m_BindPending; }
    bool IsRequestedSetupValid() const { return m_RequestedSetupValid; }
    bool IsBoundSetupValid() const { return m_BoundSetupValid; }
    size_t GetCacheSize() const { return m_Cache.size(); }
    const Rect& GetAppliedViewport() const { return m_AppliedViewport; }
    const Rect& GetAppliedScissor() const { return m_AppliedScissor; }

private:
    void ApplyRects();
    void RemoveCachedIf(bool (*test)(const FramebufferKeyGLES&, uint64_t), uint64_t value);
    void Fallback();

    GLESApiLayer& m_Api;
    FramebufferDeviceHooksGLES* m_Hooks;
    std::map<FramebufferKeyGLES, FramebufferHandleGLES> m_Cache;
    // Names of the framebuffers the shell registered (SetCachedFramebuffer): never deleted here.
    std::vector<uint32_t> m_ExternalFramebuffers;
    uint32_t m_DefaultFramebufferName = 0;
    GfxRenderTargetSetup m_DefaultSetup{};
    GfxRenderTargetSetup m_BoundSetup{};
    FramebufferHandleGLES m_BoundFramebuffer = kGLNoFramebuffer;
    Rect m_AppliedViewport, m_AppliedScissor;
    bool m_BoundSetupValid = false;
    GfxRenderTargetSetup m_RequestedSetup{};
    FramebufferHandleGLES m_RequestedFramebuffer = kGLNoFramebuffer;
    Rect m_RequestedViewport, m_RequestedScissor;
    bool m_RequestedSetupValid = false;
    bool m_BindPending = false;
    bool m_BindingUnknown = true;
    FramebufferHandleGLES m_DefaultFramebuffer{0, kGLNoContext};
    RenderSurfaceGLES m_DefaultColorSurface{};
    RenderSurfaceGLES m_DefaultDepthSurface{};
    std::vector<uint32_t> m_DeletedTextures;
    std::vector<uint32_t> m_DeletedRenderbuffers;
};

// A one-target setup: colour (or none), depth (or none), mip 0, face -1, everything else zero.
void InitRenderTargetSetupGLES(GfxRenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);
