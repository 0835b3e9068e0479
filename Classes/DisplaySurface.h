#pragma once

#include <cstdint>

#include "Platform/GLContext/GLContext.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class TavixRenderingView;

// The display surface records the display manager keeps per screen, and the request for a rebuild.
// Records are allocated zero-filled by the connection's InitRendering and owned by it.

// Rendering API codes of the shell (RenderingAPI.h holds the same numbers for the engine).
enum DisplayRenderingAPI : int32_t
{
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

struct TavixDisplaySurfaceBase
{
    RenderSurfaceHandle renderColorBuffer; // what the engine renders the frame into
    RenderSurfaceHandle renderDepthBuffer;
    RenderSurfaceHandle systemColorBuffer; // the screen's own colour, when the engine renders off screen
    RenderSurfaceHandle systemDepthBuffer;
    void* textureCache; // VideoTextureCache (Classes/VideoTextureCache.h) when the target comes from it
    void* textureCacheTexture; // VideoCacheTexture of the target
    void* pixelBuffer; // VideoPixelBuffer the CPU reads the target back into
    uint32_t targetWidth; // rendering resolution, pixels
    uint32_t targetHeight;
    uint32_t systemWidth; // screen size, pixels
    uint32_t systemHeight;
    int32_t msaaSampleCount; // 0 or 1: none
    int32_t useTextureCache;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t allowScreenshot;
    int32_t api;
};

// The view's drawable whose storage backs the screen's colour renderbuffer; on the main screen a present
// also reaches the GL context's own surface (the window or the headless surface).
struct RenderingLayer
{
    TavixRenderingView* view = nullptr;
    bool opaque = false;
    bool presentsToContextSurface = false;
};

struct TavixDisplaySurfaceGLES : TavixDisplaySurfaceBase
{
    RenderingLayer* layer;
    GLContextHandle context;
    uint32_t systemFramebuffer;
    uint32_t systemColorRenderbuffer;
    uint32_t targetFramebuffer; // 0 when rendering straight to the screen
    uint32_t targetColorRT;
    uint32_t msaaFramebuffer;
    uint32_t msaaColorRenderbuffer;
    RenderSurfaceHandle resolvedColorBuffer; // over targetColorRT when both a target and multisampling exist
    uint32_t depthRenderbuffer;
    uint32_t colorFormat; // always GL_RGBA8
    uint32_t depthFormat;
};

// The Metal display surface: the layer's drawable of the frame, optional off-screen and multisampled
// colour textures at the rendering resolution, depth and stencil, and the engine surfaces over them.
struct TavixDisplaySurfaceMTL : TavixDisplaySurfaceBase
{
    MTLRef<MTLDrawableLayer> layer;
    MTLRef<MTLDevice> device;
    MTLRef<MTLCommandQueue> commandQueue;
    MTLRef<MTLDrawable> drawable; // the current frame's, between frame start and end
    MTLRef<MTLTexture> systemColorTexture;
    MTLRef<MTLTexture> targetColorRT;   // none when rendering straight to the drawable
    MTLRef<MTLTexture> targetAAColorRT; // none without multisampling
    MTLRef<MTLTexture> depthTexture;
    MTLRef<MTLTexture> stencilTexture;
    uint32_t colorFormat;
    uint32_t depthFormat; // not written
};

// A rebuild request: a size of 0 or less means the screen's in that direction.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t srgb;
    int32_t disableDepthAndStencil;
    int32_t useTextureCache;
};
