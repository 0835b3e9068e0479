#pragma once

#include "Platform/Metal/MetalAutoreleasePool.h"
#include "Runtime/Foundation/Plugins/PluginInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class MTLDevice;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLTexture;

// What native rendering plug-ins reach of the Metal device, published in the plug-in interface
// registry under its identifier; and the entry points the application shell and the graphics worker
// use. Every function reads the device when called (the table is registered before any device
// exists) and runs on the thread that executes device commands; none takes a lock. Objects marked
// autoreleased are retained and handed to the calling thread's autorelease pool.

// The table's layout and identifier are what compiled plug-ins were built against.
struct MetalPluginInterface
{
    void* (*MetalBundle)();                                // the framework bundle the shell loaded
    MTLDevice* (*MetalDevice)();                           // autoreleased
    MTLCommandBuffer* (*CurrentCommandBuffer)();           // autoreleased; null before the first frame
    MTLRenderCommandEncoder* (*CurrentCommandEncoder)();   // null without an open pass
    void (*EndCurrentCommandEncoder)();                    // ends the pass; the target is the back buffer again
    RenderSurfaceBase* (*RenderSurfaceFromHandle)(RenderSurfaceHandle surface);
    MTLTexture* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);         // autoreleased
    MTLTexture* (*ResolvedTextureFromRenderSurface)(RenderSurfaceBase* surface); // colour surfaces only
    MTLTexture* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);  // depth surfaces only
};

constexpr PluginInterfaceID kMetalPluginInterfaceID = {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull};

// Fills the table and registers it; runs once from the start-up list.
void RegisterMetalPluginInterface();

// The real Metal device's current command buffer (autoreleased): the frame's, or after a present the
// next frame's; null before the first frame. The shell presents its drawable on it.
MTLCommandBuffer* GetMetalCurrentCommandBuffer();

// The given id, or a new one when it is 0 and a texture is given; a non-zero id is registered with the
// texture on the Metal device.
TextureID RegisterExternalMetalTexture(TextureID texture, MTLTexture* native);

// Surface flag: the surface has no native surface of its own.
constexpr uint32_t kNativeSurfaceFlagNoNativeSurface = 0x40;
// Fills an engine surface (a new one when surface is null) for a texture the caller puts into the real
// surface afterwards. The pixel format is not read. See kNativeSurfaceFlagNoNativeSurface.
RenderSurfaceHandle CreateRenderSurfaceForNativeTexture(RenderSurfaceHandle surface, bool color, int dimension,
                                                        TextureID texture, int pixelFormat, uint32_t surfaceFlags,
                                                        const NativeSurfaceDesc& desc);

// Calls the member function on the object inside an autorelease pool, so that what the call
// autoreleases on this thread is released when it returns (virtual calls dispatch as usual). The
// graphics worker runs each command through it.
template <class Object, class... Parameters, class... Arguments>
void RunWithAutoreleasePool(Object* object, void (Object::*method)(Parameters...), Arguments&&... arguments)
{
    MTLAutoreleasePool pool;
    (object->*method)(static_cast<Arguments&&>(arguments)...);
}
