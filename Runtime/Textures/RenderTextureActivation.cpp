// Making a render texture, a set of surfaces or the back buffer the device's render target.
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
constexpr uint8_t kLoadActionDontCare = 2;

// These bits go into setup.flags and have their own numbering, so SetActiveMRT translates the
// caller's kActivate flags one at a time. The bits in the pass-through mask have the same value in
// both sets and are copied as they are, which is why ApplyRenderTargetSetup can test
// kActivateSkipResolve on setup.flags.
enum SetupFlags : uint8_t
{
    kSetupDontCareColorLoad = 1,
    kSetupDontCareDepthLoad = 2,
    kSetupResolveStaying = 8,
    kSetupPassThroughMask = kActivatePassThrough16 | kActivateSkipResolve,
};

// Moves the surface's pending load and store actions out, resetting them.
void TakePendingActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store)
{
    if (surface == nullptr)
    {
        load = 0;
        store = 0;
        return;
    }
    load = surface->loadAction;
    store = surface->storeAction;
    // An action set on a surface holds for one activation; the next one finds 0 unless it is set
    // again.
    surface->loadAction = 0;
    surface->storeAction = 0;
}

// Null counts as the back buffer, so a caller may read the surface's size whenever this answers
// false.
bool IsBackBufferSurface(const RenderSurfaceBase* surface)
{
    return surface == nullptr || surface->backBuffer != 0;
}

// Tries the current camera's pixel rectangle, then the screen manager's size, then the size of the
// device's back buffer surface. With none of them the rectangle stays empty.
RectInt BackBufferViewport(GfxDevice& device)
{
    RectInt rect;
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    if (hooks.getCurrentCameraPixelRect != nullptr && hooks.getCurrentCameraPixelRect(rect, true))
        return rect;
    // A hook that answers false may already have written to rect, so the fallbacks start from a
    // fresh one.
    rect = RectInt{};
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        rect.width = screen->GetWidth();
        rect.height = screen->GetHeight();
    }
    else if (RenderSurfaceBase* backBuffer = device.GetBackBufferColorSurface())
    {
        rect.width = backBuffer->width;
        rect.height = backBuffer->height;
    }
    return rect;
}
} // namespace

// Whether the surfaces exist is asked only after CreateSurfaces. A texture that still has none is
// treated like null: the back buffer is bound at mip level 0.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (texture != nullptr)
        texture->CreateSurfaces();
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    if (texture != nullptr && texture->IsCreated())
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        mipLevel = texture->m_MipCount > 1 ? mipLevel : 0;
    }
    else
    {
        color = device.GetBackBufferColorSurface();
        depth = device.GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    RenderTexture* textures[1] = {texture};
    return SetActiveMRT(1, &color, depth, textures, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveMRT(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, RenderTexture** textures,
                                 int mipLevel, int cubeFace, int depthSlice, int flags)
{
    // A count outside the setup's slots would write past them: refused.
    if (count < 1 || count > kMaxRenderTargets)
    {
        ErrorString("RenderTexture.SetActive: the colour target count must be 1 to 8");
        return true;
    }
    GfxDevice& device = GetGfxDevice();
    GfxRenderTargetSetup setup;
    // Colour slots from count upwards keep these zeros.
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceHandle surface = colors != nullptr && colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        // Taken even when the flag below replaces the load action, so that no old action waits for
        // a later activation. A surface named in two slots gives its actions to the first; the
        // second gets 0.
        TakePendingActions(surface, setup.colorLoadAction[i], setup.colorStoreAction[i]);
        if ((flags & kActivateDontCareColorLoad) != 0)
            setup.colorLoadAction[i] = kLoadActionDontCare;
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    TakePendingActions(setup.depth, setup.depthLoadAction, setup.depthStoreAction);
    if ((flags & kActivateDontCareDepthLoad) != 0)
        setup.depthLoadAction = kLoadActionDontCare;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;

    int maxLevel = 0;
    // The back buffer has level 0 only. For other targets the size of colour target 0 sets the
    // limit, and the subtraction turns a count of levels into the last level's index. A negative
    // request becomes 0.
    if (!IsBackBufferSurface(setup.color[0]))
        maxLevel = ComputeMipmapCount(std::max(setup.color[0]->width, 1), std::max(setup.color[0]->height, 1), 1) - 1;
    setup.mipLevel = std::clamp(mipLevel, 0, maxLevel);

    uint8_t setupFlags = 0;
    if ((flags & kActivateDontCareColorLoad) != 0)
        setupFlags |= kSetupDontCareColorLoad;
    if ((flags & kActivateDontCareDepthLoad) != 0)
        setupFlags |= kSetupDontCareDepthLoad;
    if ((flags & kActivateResolveStayingTargets) != 0)
        setupFlags |= kSetupResolveStaying;
    setupFlags |= static_cast<uint8_t>(flags & kSetupPassThroughMask);
    setup.flags = setupFlags;

    ApplyRenderTargetSetup(setup, textures, flags);
    return true;
}

// The order matters: the resolve step asks the device for the targets still bound, so it has to
// run before the new setup replaces them. Of the two flag words, setup.flags steers the resolve
// and the flags argument steers the viewport.
void ApplyRenderTargetSetup(GfxRenderTargetSetup& setup, RenderTexture** textures, int flags)
{
    GfxDevice& device = GetGfxDevice();
    if (setup.colorCount < 1 || setup.colorCount > kMaxRenderTargets)
    {
        ErrorString("ApplyRenderTargetSetup: the colour target count must be 1 to 8");
        return;
    }
    // 1. Resolve multisampled targets being left (and, when asked, those that stay).
    if ((setup.flags & kActivateSkipResolve) == 0)
    {
        const int bound = std::min(device.GetActiveRenderTargetCount(), static_cast<int>(kMaxRenderTargets));
        for (int i = 0; i < bound; ++i)
        {
            RenderSurfaceHandle surface = device.GetActiveRenderColorSurface(i);
            if (surface == nullptr)
                continue;
            // The whole new list is searched, so a surface that only changes its slot counts as
            // staying. Going from A, B to B, C resolves A, and resolves B only with
            // kSetupResolveStaying.
            const bool stays = std::find(setup.color, setup.color + setup.colorCount, surface) != setup.color + setup.colorCount;
            if (stays && (setup.flags & kSetupResolveStaying) == 0)
                continue;
            RenderTexture* texture = RenderTexture::FindBySurface(surface);
            if (texture != nullptr && texture->GetAntiAliasing() > 1)
                texture->ResolveAntiAliasedSurface();
        }
    }
    // 2. The device's setup.
    device.SetRenderTargetsWithSlice(setup);

    // 3. Viewport.
    RenderSurfaceBase* color0 = setup.color[0];
    const bool backBuffer = IsBackBufferSurface(color0);
    if ((flags & kActivateNoViewport) == 0)
    {
        RectInt viewport;
        if (backBuffer)
            viewport = BackBufferViewport(device);
        else
        {
            // Each level halves the size, rounded down but at least 1: a 100 by 5 target at level
            // 3 gets a viewport of 12 by 1.
            viewport.width = std::max(color0->width >> setup.mipLevel, 1);
            viewport.height = std::max(color0->height >> setup.mipLevel, 1);
        }
        device.SetViewport(viewport);
    }
    // 4. Projection flip, even without a viewport.
    (void)textures;
    // Set on each successful pass, so going back to the back buffer also takes an earlier flip
    // away.
    device.SetProjectionFlipY(!backBuffer && !GetGraphicsCaps().hasUprightRenderTargets);
}

RenderTexture* RenderTexture::GetActive(int index)
{
    GfxDevice& device = GetGfxDevice();
    // With no colour surface at this index the lookup goes by the depth surface, which is the same
    // one for every index.
    if (RenderSurfaceHandle color = device.GetActiveRenderColorSurface(index))
        return FindBySurface(color);
    return FindBySurface(device.GetActiveRenderDepthSurface());
}
