/*
 * Gives the engine its Metal device, queue, surfaces and frame calls, and builds the textures
 * behind each display. The engine reaches the first half through the installed hooks: before the
 * main display has a built surface, frames go to one layer and two static records, afterwards the
 * same hooks forward to the display code. The second half works on a TavixDisplaySurfaceMTL:
 * RecreateSurfaceMTL compares the wanted settings with the current ones and rebuilds what differs.
 * A frame then runs through StartFrameRenderingMTL, PreparePresentMTL, PresentMTL and
 * EndFrameRenderingMTL, in that order, around the drawable held in the surface.
 */
#include "Classes/MetalHelper.h"

#include <string>

#include "Classes/DisplayManager.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
constexpr int kDepthWithStencil = 2;
constexpr int kDefaultScreenSide = 256; // before the screen manager knows a size

// Three states, so that a failed device creation is remembered too and not tried again on every
// query.
enum class Availability
{
    Unknown,
    Available,
    Unavailable,
};
Availability g_Availability = Availability::Unknown;
MTLRef<MTLDevice> g_Device;
MTLRef<MTLCommandQueue> g_Queue;
// Shared with the main screen's display surface, which NewDisplaySurfaceMTL gives this same layer.
MTLRef<MTLDrawableLayer> g_Layer;
// The current frame's drawable while no display surface exists: taken at frame start, queued in
// ShellNotifyPresent, dropped at frame end.
MTLRef<MTLDrawable> g_Drawable;
// Not owned; remembered so that the layer can be attached to it when it is made.
SDL_Window* g_Window = nullptr;
bool g_LoggedWindowRefusal = false;
// ShellGetMainColorSurface and ShellGetMainDepthSurface can hand out the addresses of these two
// records, so they stay in place while their textures change.
RenderColorSurfaceMetal g_MainColor{};
RenderDepthSurfaceMetal g_MainDepth{};

// Each side falls back on its own: a reported 0 by 480 becomes 256 by 480.
void ScreenSize(int* width, int* height)
{
    const int w = ScreenManagerIPhone::GetScreenWidth();
    const int h = ScreenManagerIPhone::GetScreenHeight();
    *width = w > 0 ? w : kDefaultScreenSide;
    *height = h > 0 ? h : kDefaultScreenSide;
}

// The main display's Metal surface once the display manager built it; until then (and in device tests,
// which run without displays) the least form's records stand for it.
TavixDisplaySurfaceMTL* MainDisplaySurfaceMTL()
{
    if (!DisplayManager::Exists())
        return nullptr;
    const DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    TavixDisplaySurfaceMTL* surface = main != nullptr ? main->GetSurfaceMTL() : nullptr;
    // A new surface has no render colour buffer until RecreateSurfaceMTL has run, and loses it in
    // DestroyRenderBuffersMTL; at both times it does not count as built.
    return surface != nullptr && surface->renderColorBuffer != nullptr ? surface : nullptr;
}

// Fills in size and kind but no textures; those are assigned separately, for colour anew at each
// frame start.
void InitSurfaceRecord(RenderSurfaceBase& surface, bool color, int width, int height)
{
    surface.width = width;
    surface.height = height;
    surface.depth = 1;
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color ? 1 : 0;
    surface.backBuffer = 1;
}
} // namespace

// Creates the system's default device on the first call and answers from the stored state after
// that, until ShellDestroyMetal sets it back to Unknown.
bool ShellMetalAvailable()
{
    if (g_Availability == Availability::Unknown)
    {
        g_Device = MTLRef<MTLDevice>::adopt(MTLCreateSystemDefaultDevice());
        g_Availability = g_Device ? Availability::Available : Availability::Unavailable;
    }
    return g_Availability == Availability::Available;
}

MTLDevice* ShellGetMetalDevice()
{
    return ShellMetalAvailable() ? g_Device.get() : nullptr;
}

// The queue is made on first use and shared by the engine and the display surfaces. Null when
// there is no Metal device.
MTLCommandQueue* ShellGetMetalCommandQueue()
{
    if (!g_Queue && ShellMetalAvailable())
        g_Queue = MTLRef<MTLCommandQueue>::adopt(g_Device->newCommandQueue());
    return g_Queue.get();
}

// May be called repeatedly: once the layer exists it returns at once. The hook and
// NewDisplaySurfaceMTL both come here, and whichever is first makes the layer.
void ShellInitMainScreenRenderingForAPI(int api)
{
    if (api != kRenderingAPIMetal || !ShellMetalAvailable() || g_Layer)
        return;
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    g_Layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*g_Device, MTLPixelFormatBGRA8Unorm, width, height));
    // The one place where a window is attached, so ShellSetMetalWindow has to be called before the
    // layer is made. A failed attach is logged and the layer goes on without a window.
    if (g_Window != nullptr)
    {
        std::string error;
        if (g_Layer->attachWindow(g_Window, error))
            ConsolePrintf("-> Metal frames are shown in the window\n");
        else
            ConsolePrintf("Metal frames are drawn off screen: %s\n", error.c_str());
    }
    InitSurfaceRecord(g_MainColor, true, width, height);
    InitSurfaceRecord(g_MainDepth, false, width, height);
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::texture2DDescriptor(MTLPixelFormatDepth32Float_Stencil8, static_cast<uint64_t>(width), static_cast<uint64_t>(height), false);
    descriptor.usage = MTLTextureUsageRenderTarget;
    // One depth-stencil texture fills both fields of the depth record. The reference from its
    // creation is released below, once the record has been given the texture.
    MTLTexture* depth = g_Device->newTextureWithDescriptor(descriptor);
    MetalAssignTexture(g_MainDepth.texture, depth);
    MetalAssignTexture(g_MainDepth.stencilTexture, depth);
    g_MainDepth.depthFormat = kDepthWithStencil;
    if (depth != nullptr)
        depth->release();
}

RenderSurfaceHandle ShellGetMainColorSurface()
{
    // The device resolves no handle of the client it sits behind: it gets the records themselves.
    if (const TavixDisplaySurfaceMTL* main = MainDisplaySurfaceMTL())
        return GetInstalledGfxDevice().GetRealRenderSurface(main->renderColorBuffer);
    // Null until the layer exists, so a caller gets no record that has not been filled in.
    return g_Layer ? &g_MainColor : nullptr;
}

RenderSurfaceHandle ShellGetMainDepthSurface()
{
    if (const TavixDisplaySurfaceMTL* main = MainDisplaySurfaceMTL())
        return GetInstalledGfxDevice().GetRealRenderSurface(main->renderDepthBuffer);
    return g_Layer ? &g_MainDepth : nullptr;
}

void ShellStartFrameRenderingMetal()
{
    if (MainDisplaySurfaceMTL() != nullptr)
    {
        ShellStartFrameRendering();
        return;
    }
    if (!g_Layer)
        return;
    // Without a drawable the colour record's texture is set to null, so it does not keep pointing
    // at the image of the frame before.
    g_Drawable = MTLRef<MTLDrawable>::adopt(g_Layer->nextDrawable());
    MetalAssignTexture(g_MainColor.texture, g_Drawable ? g_Drawable->texture() : nullptr);
}

void ShellNotifyPresent(const TavixFrameStats&)
{
    // The renderer is checked first because the cast to GfxDeviceMetal further down is unchecked.
    if (!IsGfxDevicePresent() || GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        return;
    // A screenshot of this frame was read before its present was queued (PlayerPresentFrame): here,
    // behind the threaded client, the main thread may already be a frame ahead.
    if (MainDisplaySurfaceMTL() != nullptr)
    {
        DisplayManager::Instance().Present();
        return;
    }
    if (!g_Drawable)
        return;
    // The present is queued on the command buffer that carries the frame's drawing, so the image
    // is shown after that work. Without a current buffer nothing is presented.
    if (MTLCommandBuffer* buffer = static_cast<GfxDeviceMetal&>(GetRealGfxDevice()).GetMetalCurrentCommandBuffer())
        buffer->presentDrawable(g_Drawable.get());
}

void ShellEndFrameRenderingMetal()
{
    if (MainDisplaySurfaceMTL() != nullptr)
        ShellEndFrameRendering();
    // Reached with a display surface too, where g_Drawable is already empty. The window check
    // below is wanted in both cases, as the main surface draws to the same layer.
    g_Drawable.reset();
    if (g_Layer && !g_LoggedWindowRefusal)
    {
        const std::string refusal = g_Layer->windowError();
        if (!refusal.empty())
        {
            // Logged once, since a window that refuses one frame may refuse every later one.
            // ShellDestroyMetal clears the flag.
            g_LoggedWindowRefusal = true;
            ConsolePrintf("Metal: the window refused a frame: %s\n", refusal.c_str());
        }
    }
}

MTLTexture* ShellNewLastPresentedMetalTexture()
{
    return g_Layer ? g_Layer->newLastPresentedTexture() : nullptr;
}

void ShellSetMetalWindow(SDL_Window* window)
{
    // Passing null takes the layer off its window, which has to happen while the window still
    // exists.
    if (window == nullptr && g_Layer)
        g_Layer->detachWindow();
    g_Window = window;
}

// Hands over the complete set of functions in one call; ShellDestroyMetal replaces it with an
// empty set.
void InstallMetalShellHooks()
{
    MetalShellHooks hooks;
    hooks.initMainScreenRenderingForAPI = &ShellInitMainScreenRenderingForAPI;
    hooks.getScreenSize = &ScreenSize;
    hooks.getMetalDevice = &ShellGetMetalDevice;
    hooks.getMetalCommandQueue = &ShellGetMetalCommandQueue;
    hooks.startFrameRendering = &ShellStartFrameRenderingMetal;
    hooks.endFrameRendering = &ShellEndFrameRenderingMetal;
    hooks.getMainColorSurface = &ShellGetMainColorSurface;
    hooks.getMainDepthSurface = &ShellGetMainDepthSurface;
    hooks.notifyPresent = &ShellNotifyPresent;
    SetMetalShellHooks(hooks);
}

// Lets go of things in order of dependence: the drawable and textures first, then the layer and
// the queue, the device last. Afterwards the availability is unknown again, so a later query
// creates a new device.
void ShellDestroyMetal()
{
    PlayerReleaseFinalBlitMTL();
    g_Drawable.reset();
    // The depth and stencil fields refer to the same texture, so both must be cleared before it
    // can go.
    for (MTLTexture** texture : {&g_MainColor.texture, &g_MainDepth.texture, &g_MainDepth.stencilTexture})
        MetalAssignTexture(*texture, nullptr);
    g_Layer.reset();
    g_Window = nullptr;
    g_LoggedWindowRefusal = false;
    g_Queue.reset();
    g_Device.reset();
    g_Availability = Availability::Unknown;
    SetMetalShellHooks(MetalShellHooks{});
}

// --- The Metal display surface ---

namespace
{
// The sample count used when the device cannot make the one asked for.
constexpr int kFallbackSampleCount = 4;
// While this is false, RecreateSurfaceMTL uses 0 samples whatever count was asked for.
bool g_SupportsMSAA = false;

MTLPixelFormat ColorFormatMTL(const TavixDisplaySurfaceMTL& surface)
{
    return surface.srgb != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
}

// The multisampled textures' count: the one asked for, or the fall-back the device can make.
uint64_t SampleCountMTL(const TavixDisplaySurfaceMTL& surface)
{
    // The surface keeps the count asked for, not the one used. With 8 asked and not supported the
    // textures get 4, yet the next RecreateSurfaceMTL compares 8 with 8 and sees no change.
    const int asked = surface.msaaSampleCount;
    return static_cast<uint64_t>(MetalSupportsSampleCount(surface.device.get(), asked) ? asked : kFallbackSampleCount);
}

bool MultisampledMTL(const TavixDisplaySurfaceMTL& surface)
{
    // Both 0 and 1 mean no multisampled texture.
    return surface.msaaSampleCount > 1;
}

// Target description: the rendering size and the samples the colour and depth textures really have
// (the fall-back count when the device denied the one asked for), so the engine's passes match them.
RenderSurfaceDesc TargetDescMTL(const TavixDisplaySurfaceMTL& surface)
{
    // Multisampling is tested first because SampleCountMTL answers 4 for a count of 0, which a
    // device refuses; a plain target would then be described with four samples.
    const int samples = MultisampledMTL(surface) ? static_cast<int>(SampleCountMTL(surface)) : surface.msaaSampleCount;
    return RenderSurfaceDesc{static_cast<int32_t>(surface.targetWidth), static_cast<int32_t>(surface.targetHeight), 1, samples, 1};
}

RenderSurfaceDesc SystemDescMTL(const TavixDisplaySurfaceMTL& surface)
{
    return RenderSurfaceDesc{static_cast<int32_t>(surface.systemWidth), static_cast<int32_t>(surface.systemHeight), 1, 1, 1};
}

// Makes a texture of the rendering size, without mipmaps, that can be drawn into and then read by
// a shader. The result is null if the device could not make it.
MTLRef<MTLTexture> NewTargetTextureMTL(const TavixDisplaySurfaceMTL& surface, MTLPixelFormat format, bool multisampled,
                                       const char* label)
{
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::texture2DDescriptor(format, surface.targetWidth, surface.targetHeight, false);
    descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
    if (multisampled)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = SampleCountMTL(surface);
    }
    MTLRef<MTLTexture> texture = MTLRef<MTLTexture>::adopt(surface.device->newTextureWithDescriptor(descriptor));
    if (texture && label != nullptr)
        texture->setLabel(label);
    return texture;
}

// The engine may still run frames that render into the surface's textures: they finish first.
void WaitForFramesInFlightMTL()
{
    // With no device, or one that is not Metal, there are no Metal frames to wait for, and the
    // cast below would be wrong.
    if (!IsGfxDevicePresent() || GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        return;
    static_cast<GfxDeviceMetal&>(GetRealGfxDevice()).WaitForFramesInFlight();
}
} // namespace

void InitRenderingMTL()
{
    g_SupportsMSAA = true;
}

bool ShellMetalSupportsMSAA()
{
    return g_SupportsMSAA;
}

bool MetalSupportsSampleCount(const MTLDevice* device, int count)
{
    // The sign is tested before the cast, because a negative count would become a huge unsigned
    // one. Without a device, 1 and 4 are the counts taken as supported.
    if (device != nullptr)
        return count > 0 && device->supportsTextureSampleCount(static_cast<uint64_t>(count));
    return count == 1 || count == kFallbackSampleCount;
}

// Returns a surface that has its device, queue and layer but no size, textures or buffers;
// RecreateSurfaceMTL supplies those. Null without Metal. The caller gives it back through
// DeleteDisplaySurfaceMTL.
TavixDisplaySurfaceMTL* NewDisplaySurfaceMTL(bool mainScreen)
{
    if (!ShellMetalAvailable())
        return nullptr;
    if (mainScreen)
        ShellInitMainScreenRenderingForAPI(kRenderingAPIMetal);
    TavixDisplaySurfaceMTL* surface = TAVIX_NEW(TavixDisplaySurfaceMTL, MemoryLabel::GfxDevice);
    *surface = TavixDisplaySurfaceMTL{};
    surface->api = apiMetal;
    surface->device = g_Device;
    surface->commandQueue = MTLRef<MTLCommandQueue>(ShellGetMetalCommandQueue());
    // A further screen gets a layer of its own. Its 1 by 1 size is a placeholder until
    // CreateSystemSurfaceMTL sets the real one.
    surface->layer = mainScreen ? g_Layer : MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*g_Device, MTLPixelFormatBGRA8Unorm, 1, 1));
    return surface;
}

void DeleteDisplaySurfaceMTL(TavixDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return;
    // Waits first, since frames still running may use these textures. The render buffers go before
    // the textures they were made from.
    WaitForFramesInFlightMTL();
    DestroyRenderBuffersMTL(surface);
    DestroyDepthBufferMTL(surface);
    DestroyRenderingSurfaceMTL(surface);
    DestroySystemSurfaceMTL(surface);
    TAVIX_DELETE(surface, MemoryLabel::GfxDevice);
}

// Reads systemWidth, systemHeight and srgb from the surface, so those must be set before the call.
void CreateSystemSurfaceMTL(TavixDisplaySurfaceMTL* surface)
{
    surface->systemColorTexture.reset();
    const MTLPixelFormat format = ColorFormatMTL(*surface);
    // The layer's other settings (transactions, background, framebuffer-only) have no meaning here:
    // its drawables are plain images.
    surface->layer->setPixelFormat(format);
    surface->layer->setDrawableSize(surface->systemWidth, surface->systemHeight);
    // Also marks the surface as built: RecreateSurfaceMTL takes a colorFormat of 0 to mean that
    // this has not run yet.
    surface->colorFormat = static_cast<uint32_t>(format);
}

void DestroySystemSurfaceMTL(TavixDisplaySurfaceMTL* surface)
{
    surface->drawable.reset();
    surface->systemColorTexture.reset();
}

void CreateRenderingSurfaceMTL(TavixDisplaySurfaceMTL* surface)
{
    DestroyRenderingSurfaceMTL(surface);
    const MTLPixelFormat format = ColorFormatMTL(*surface);
    // A target of the screen's size can be drawn straight into the drawable and needs no texture.
    // Rendering 1024 by 768 on a 2048 by 1536 screen needs one, which PreparePresentMTL later
    // copies to the display.
    const bool offScreen = surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight;
    if (offScreen || surface->useTextureCache != 0)
    {
        if (surface->useTextureCache != 0)
            surface->textureCache = CreateCVTextureCache();
        if (surface->textureCache != nullptr)
        {
            VideoPixelBuffer* pixels = nullptr;
            VideoCacheTexture* texture = CreateReadableRTFromCVTextureCache(static_cast<VideoTextureCache*>(surface->textureCache),
                                                                            surface->targetWidth, surface->targetHeight, &pixels);
            // The cache texture and pixel buffer are kept beside targetColorRT because the Metal
            // texture comes from them; DestroyRenderingSurfaceMTL releases them.
            surface->textureCacheTexture = texture;
            surface->pixelBuffer = pixels;
            surface->targetColorRT = MTLRef<MTLTexture>(static_cast<MTLTexture*>(GetMetalTextureFromCVTextureCache(texture)));
        }
        // A cache that failed leaves the target a plain texture.
        if (!surface->targetColorRT)
            surface->targetColorRT = NewTargetTextureMTL(*surface, format, false, nullptr);
        if (surface->targetColorRT)
            surface->targetColorRT->setLabel("targetColorRT");
    }
    // Independent of the branch above. With multisampling but no targetColorRT, the samples are
    // resolved into the drawable's texture, which StartFrameRenderingMTL supplies.
    if (MultisampledMTL(*surface))
        surface->targetAAColorRT = NewTargetTextureMTL(*surface, format, true, "targetAAColorRT");
}

void DestroyRenderingSurfaceMTL(TavixDisplaySurfaceMTL* surface)
{
    // The texture reference goes before the cache objects it came from. The pointers are set to
    // null at the end, so a second call does not release the same objects again.
    surface->targetColorRT.reset();
    surface->targetAAColorRT.reset();
    ReleaseCVTexture(static_cast<VideoCacheTexture*>(surface->textureCacheTexture));
    ReleasePixelBuffer(static_cast<VideoPixelBuffer*>(surface->pixelBuffer));
    ReleaseCVTextureCache(static_cast<VideoTextureCache*>(surface->textureCache));
    surface->textureCacheTexture = surface->pixelBuffer = surface->textureCache = nullptr;
}

void CreateDepthBufferMTL(TavixDisplaySurfaceMTL* surface)
{
    DestroyDepthBufferMTL(surface);
    // The layer takes depth and stencil from one image, so one depth-stencil texture fills both
    // fields; made whatever disableDepthAndStencil says.
    surface->depthTexture = NewTargetTextureMTL(*surface, MTLPixelFormatDepth32Float_Stencil8, MultisampledMTL(*surface), nullptr);
    // Two references to one texture, which is why DestroyDepthBufferMTL resets both.
    surface->stencilTexture = surface->depthTexture;
}

void DestroyDepthBufferMTL(TavixDisplaySurfaceMTL* surface)
{
    surface->depthTexture.reset();
    surface->stencilTexture.reset();
}

// Registers the surface's textures with the engine. The old handle is passed in and the returned
// one stored, so the stored value must be taken from the result.
void CreateRenderBuffersMTL(TavixDisplaySurfaceMTL* surface)
{
    const RenderSurfaceDesc target = TargetDescMTL(*surface);
    const RenderSurfaceDesc system = SystemDescMTL(*surface);
    // Three cases: multisampled, resolving into targetColorRT if there is one; a plain texture of
    // its own; or neither, where the buffer is made at screen size and gets the drawable's texture
    // at frame start.
    if (surface->targetAAColorRT)
        surface->renderColorBuffer =
            PlayerSetDrawableTextureMTL(surface->renderColorBuffer, surface->targetAAColorRT.get(), surface->targetColorRT.get(), target);
    else if (surface->targetColorRT)
        surface->renderColorBuffer = PlayerSetDrawableTextureMTL(surface->renderColorBuffer, surface->targetColorRT.get(), nullptr, target);
    else
        surface->renderColorBuffer = PlayerCreateRenderBuffer(surface->renderColorBuffer, true, system);
    surface->renderDepthBuffer =
        PlayerSetDepthStencilTextureMTL(surface->renderDepthBuffer, surface->depthTexture.get(), surface->stencilTexture.get(), target);
    surface->systemColorBuffer = PlayerCreateRenderBuffer(surface->systemColorBuffer, true, system);
    surface->systemDepthBuffer = PlayerCreateRenderBuffer(surface->systemDepthBuffer, false, system);
}

void DestroyRenderBuffersMTL(TavixDisplaySurfaceMTL* surface)
{
    for (RenderSurfaceHandle* buffer :
         {&surface->renderColorBuffer, &surface->systemColorBuffer, &surface->renderDepthBuffer, &surface->systemDepthBuffer})
    {
        // The handle is set to null so that it is not destroyed twice, and so that
        // MainDisplaySurfaceMTL stops using this surface.
        if (*buffer != nullptr)
            PlayerDestroyRenderBuffer(*buffer);
        *buffer = nullptr;
    }
}

void RecreateSurfaceMTL(TavixDisplaySurfaceMTL* surface, uint32_t screenWidth, uint32_t screenHeight, const RenderingSurfaceParams& params)
{
    // A render size of 0 or less means the screen's, for each side alone: 1024 by 0 on a 2048 by
    // 1536 screen gives 1024 by 1536.
    const uint32_t width = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : screenWidth;
    const uint32_t height = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : screenHeight;
    const int32_t samples = g_SupportsMSAA ? params.msaaSampleCount : 0;
    // The comparisons need the old values, so they are made before any field is overwritten below.
    const bool screenChanged = surface->systemWidth != screenWidth || surface->systemHeight != screenHeight || !surface->colorFormat;
    const bool formatChanged = surface->srgb != params.srgb;
    const bool targetChanged = surface->targetWidth != width || surface->targetHeight != height;
    const bool samplesChanged = surface->msaaSampleCount != samples;
    const bool cacheChanged = surface->useTextureCache != params.useTextureCache;
    const bool depthChanged = surface->disableDepthAndStencil != params.disableDepthAndStencil;
    const bool systemRebuilt = screenChanged || formatChanged;
    // A new screen size or pixel format affects the colour textures too. Depth has no sRGB form,
    // so a format change alone leaves the depth texture as it is.
    const bool colorRebuilt = systemRebuilt || targetChanged || samplesChanged || cacheChanged;
    const bool depthRebuilt = screenChanged || targetChanged || samplesChanged || depthChanged;
    // With nothing changed the call costs only the comparisons: no wait for the device, and the
    // engine's buffers stay as they are.
    if (!systemRebuilt && !colorRebuilt && !depthRebuilt)
        return;

    // Must come before the first reset of a texture, as frames in flight may still draw into the
    // old ones.
    WaitForFramesInFlightMTL();
    // The creating functions below take sizes, samples and format from the surface, not from
    // params, so the fields are written first.
    surface->systemWidth = screenWidth;
    surface->systemHeight = screenHeight;
    surface->targetWidth = width;
    surface->targetHeight = height;
    surface->msaaSampleCount = samples;
    surface->useTextureCache = params.useTextureCache;
    surface->srgb = params.srgb;
    surface->disableDepthAndStencil = params.disableDepthAndStencil;
    if (systemRebuilt)
        CreateSystemSurfaceMTL(surface);
    if (colorRebuilt)
        CreateRenderingSurfaceMTL(surface);
    if (depthRebuilt)
        CreateDepthBufferMTL(surface);
    // Last, because the buffers refer to the textures just made. It runs after any rebuild, even
    // if just the colour or just the depth changed.
    CreateRenderBuffersMTL(surface);
}

void StartFrameRenderingMTL(TavixDisplaySurfaceMTL* surface)
{
    // The old drawable is let go before the next is requested, so the surface does not hold two at
    // once.
    surface->drawable.reset();
    surface->drawable = MTLRef<MTLDrawable>::adopt(surface->layer->nextDrawable());
    // With no drawable the frame start ends here, and PresentMTL finds none to show.
    if (!surface->drawable)
        return;
    surface->systemColorTexture = MTLRef<MTLTexture>(surface->drawable->texture());
    if (!surface->systemColorTexture)
    {
        PlayerDisplayDisconnected(surface->renderColorBuffer, surface->renderDepthBuffer);
        return;
    }
    const RenderSurfaceDesc system = SystemDescMTL(*surface);
    // The drawable's texture can differ from frame to frame, so the system colour buffer is
    // pointed at the new one each time.
    surface->systemColorBuffer = PlayerSetDrawableTextureMTL(surface->systemColorBuffer, surface->systemColorTexture.get(), nullptr, system);
    // With a texture of its own, the render buffer keeps what CreateRenderBuffersMTL gave it.
    // Otherwise drawing, or the multisample resolve, must end in this frame's drawable.
    if (surface->targetColorRT)
        return;
    const RenderSurfaceDesc target = TargetDescMTL(*surface);
    if (surface->targetAAColorRT)
        surface->renderColorBuffer = PlayerSetDrawableTextureMTL(surface->renderColorBuffer, surface->targetAAColorRT.get(),
                                                                 surface->systemColorTexture.get(), target);
    else
        surface->renderColorBuffer = PlayerSetDrawableTextureMTL(surface->renderColorBuffer, surface->systemColorTexture.get(), nullptr, target);
}

// Has to follow PresentMTL, which does nothing once the drawable is gone.
void EndFrameRenderingMTL(TavixDisplaySurfaceMTL* surface)
{
    surface->systemColorTexture.reset();
    surface->drawable.reset();
}

void PreparePresentMTL(TavixDisplaySurfaceMTL* surface, void (*frameResolved)(void* user), void* user)
{
    // Copies the finished picture to the display buffer when it was drawn into a separate texture;
    // otherwise it is already in the drawable.
    if (surface->targetColorRT)
        PlayerBlitToDisplay(surface->renderColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    // Called whether or not a copy was needed, at the point where the display buffer has been
    // given its picture and the present is still to come.
    if (frameResolved != nullptr)
        frameResolved(user);
}

void PresentMTL(TavixDisplaySurfaceMTL* surface)
{
    if (!surface->drawable)
        return;
    // Objects autoreleased while the present is queued are freed when this function returns.
    MTLAutoreleasePool pool;
    if (MTLCommandBuffer* buffer = GetMetalCurrentCommandBuffer())
        buffer->presentDrawable(surface->drawable.get());
}
