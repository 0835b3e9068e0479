#include "Classes/MetalHelper.h"

#include <string>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
constexpr int kTexDim2D = 2;
constexpr int kDepthWithStencil = 2;
constexpr int kDefaultScreenSide = 256; // before the screen manager knows a size

enum class Availability
{
    Unknown,
    Available,
    Unavailable,
};
Availability g_Availability = Availability::Unknown;
MTLRef<MTLDevice> g_Device;
MTLRef<MTLCommandQueue> g_Queue;
MTLRef<MTLDrawableLayer> g_Layer;
MTLRef<MTLDrawable> g_Drawable;
SDL_Window* g_Window = nullptr;
bool g_LoggedWindowRefusal = false;
RenderColorSurfaceMetal g_MainColor{};
RenderDepthSurfaceMetal g_MainDepth{};

void ScreenSize(int* width, int* height)
{
    const int w = ScreenManagerIPhone::GetScreenWidth();
    const int h = ScreenManagerIPhone::GetScreenHeight();
    *width = w > 0 ? w : kDefaultScreenSide;
    *height = h > 0 ? h : kDefaultScreenSide;
}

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

MTLCommandQueue* ShellGetMetalCommandQueue()
{
    if (!g_Queue && ShellMetalAvailable())
        g_Queue = MTLRef<MTLCommandQueue>::adopt(g_Device->newCommandQueue());
    return g_Queue.get();
}

void ShellInitMainScreenRenderingForAPI(int api)
{
    if (api != kRenderingAPIMetal || !ShellMetalAvailable() || g_Layer)
        return;
    int width = 0, height = 0;
    ScreenSize(&width, &height);
    g_Layer = MTLRef<MTLDrawableLayer>::adopt(new MTLDrawableLayer(*g_Device, MTLPixelFormatBGRA8Unorm, width, height));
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
    MTLTexture* depth = g_Device->newTextureWithDescriptor(descriptor);
    MetalAssignTexture(g_MainDepth.texture, depth);
    MetalAssignTexture(g_MainDepth.stencilTexture, depth);
    g_MainDepth.depthFormat = kDepthWithStencil;
    if (depth != nullptr)
        depth->release();
}

RenderSurfaceHandle ShellGetMainColorSurface()
{
    return g_Layer ? &g_MainColor : nullptr;
}

RenderSurfaceHandle ShellGetMainDepthSurface()
{
    return g_Layer ? &g_MainDepth : nullptr;
}

void ShellStartFrameRenderingMetal()
{
    if (!g_Layer)
        return;
    g_Drawable = MTLRef<MTLDrawable>::adopt(g_Layer->nextDrawable());
    MetalAssignTexture(g_MainColor.texture, g_Drawable ? g_Drawable->texture() : nullptr);
}

void ShellNotifyPresent(const TavixFrameStats&)
{
    if (!g_Drawable || !IsGfxDevicePresent() || GetRealGfxDevice().GetRenderer() != kGfxRendererMetal)
        return;
    if (MTLCommandBuffer* buffer = static_cast<GfxDeviceMetal&>(GetRealGfxDevice()).GetMetalCurrentCommandBuffer())
        buffer->presentDrawable(g_Drawable.get());
}

void ShellEndFrameRenderingMetal()
{
    g_Drawable.reset();
    if (g_Layer && !g_LoggedWindowRefusal)
    {
        const std::string refusal = g_Layer->windowError();
        if (!refusal.empty())
        {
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
    if (window == nullptr && g_Layer)
        g_Layer->detachWindow();
    g_Window = window;
}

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

void ShellDestroyMetal()
{
    g_Drawable.reset();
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
