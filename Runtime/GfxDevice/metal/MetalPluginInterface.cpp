/*
 * Gives native plug-ins and the application shell access to the Metal device through a table of
 * free functions, and ties textures made outside the engine to engine ids and surfaces.
 * RealMetalDevice is the gate for device access: it looks the device up on each call and yields
 * null when another back-end runs, which callers turn into a null result or no action. Surface
 * handles belong to the installed device, which may be a client in front of the real one, so they
 * are translated to the real record before textures are read or fields are filled.
 */
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
constexpr int kMaxNativeSurfaceSamples = 4;

// Static storage, because the registry is given this table's address rather than a local one.
MetalPluginInterface s_Interface = {};

// The Metal back-end behind the current device, or null (no device, or another back-end).
GfxDeviceMetal* RealMetalDevice()
{
    if (!IsGfxDevicePresent())
        return nullptr;
    GfxDevice& device = GetRealGfxDevice();
    // The renderer check must come before the cast, since the device may be of another back-end's
    // class.
    return device.GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(&device) : nullptr;
}

// The extra retain pairs with the release the pool does later, so the object's own reference count
// is unchanged once the pool drains. Callers that want to keep the object longer must retain it
// themselves.
template <class T>
T* Autoreleased(T* object)
{
    if (object != nullptr)
    {
        object->retain();
        object->autorelease();
    }
    return object;
}

void* MetalBundle()
{
    // The layer is linked into the program: there is no framework bundle to hand out.
    return nullptr;
}

MTLDevice* MetalDevice()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? Autoreleased(device->GetMetalDevice()) : nullptr;
}

MTLCommandBuffer* CurrentCommandBuffer()
{
    return GetMetalCurrentCommandBuffer();
}

MTLRenderCommandEncoder* CurrentCommandEncoder()
{
    GfxDeviceMetal* device = RealMetalDevice();
    if (device == nullptr || !device->IsRenderPassOpen())
        return nullptr;
    return device->GetMetalRenderEncoder();
}

void EndCurrentCommandEncoder()
{
    if (GfxDeviceMetal* device = RealMetalDevice())
        device->EndRenderPass();
}

// Translates a handle into the real device's record, the form the three texture getters below
// expect. They cast it to the Metal surface types, which a client's record need not be.
RenderSurfaceBase* RenderSurfaceFromHandle(RenderSurfaceHandle surface)
{
    if (surface == nullptr || !IsGfxDevicePresent())
        return nullptr;
    return GetInstalledGfxDevice().GetRealRenderSurface(surface);
}

MTLTexture* TextureFromRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    // colorSurface decides which structure the record really is; the two types are distinct, so
    // the cast must follow it.
    MTLTexture* texture = surface->colorSurface != 0 ? static_cast<RenderColorSurfaceMetal*>(surface)->texture
                                                     : static_cast<RenderDepthSurfaceMetal*>(surface)->texture;
    return Autoreleased(texture);
}

MTLTexture* ResolvedTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface == 0)
        return nullptr;
    // Returned without a retain, unlike the main texture above, so the pointer is good for as long
    // as the surface keeps its resolve texture.
    return static_cast<RenderColorSurfaceMetal*>(surface)->resolveTexture;
}

MTLTexture* StencilTextureFromRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr || surface->colorSurface != 0)
        return nullptr;
    return static_cast<RenderDepthSurfaceMetal*>(surface)->stencilTexture;
}

// The surface's own fields and, when the surface is a client's record, the real one's.
template <class Function>
void ForSurfaceAndReal(RenderSurfaceHandle surface, RenderSurfaceBase* real, Function function)
{
    // Without a client both pointers are the same record, and the function then runs once.
    function(*surface);
    if (real != surface)
        function(*real);
}
} // namespace

void RegisterMetalPluginInterface()
{
    s_Interface.MetalBundle = &MetalBundle;
    s_Interface.MetalDevice = &MetalDevice;
    s_Interface.CurrentCommandBuffer = &CurrentCommandBuffer;
    s_Interface.CurrentCommandEncoder = &CurrentCommandEncoder;
    s_Interface.EndCurrentCommandEncoder = &EndCurrentCommandEncoder;
    s_Interface.RenderSurfaceFromHandle = &RenderSurfaceFromHandle;
    s_Interface.TextureFromRenderSurface = &TextureFromRenderSurface;
    s_Interface.ResolvedTextureFromRenderSurface = &ResolvedTextureFromRenderSurface;
    s_Interface.StencilTextureFromRenderSurface = &StencilTextureFromRenderSurface;
    GetPluginInterfaces()->RegisterInterface(&kMetalPluginInterfaceID, &s_Interface);
}

MTLCommandBuffer* GetMetalCurrentCommandBuffer()
{
    // From a frame's present on the device already holds the next frame's buffer: work encoded then
    // runs at the start of that frame. Before the first frame there is none.
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? Autoreleased(device->GetMetalCurrentCommandBuffer()) : nullptr;
}

TextureID RegisterExternalMetalTexture(TextureID texture, MTLTexture* native)
{
    // A new id is drawn when there is a texture to put behind it; no id and no texture gives back
    // kTextureIDNone.
    if (texture == kTextureIDNone && native != nullptr && IsGfxDevicePresent())
        texture = GetInstalledGfxDevice().CreateTextureID();
    // A null texture with an existing id is passed on to the device as well. The id is returned
    // even when no Metal device is there to register it.
    if (texture != kTextureIDNone)
        if (GfxDeviceMetal* device = RealMetalDevice())
            device->RegisterNativeTextureMetal(texture, native);
    return texture;
}

// Fills the handle's record and the real one alike, so both sides agree on size and flags. A
// surface without a native surface is cleared and rebuilt from scratch; otherwise the listed
// fields are overwritten and the rest, texture pointers included, stay as they are. Without a
// device the given handle comes back untouched.
RenderSurfaceHandle CreateRenderSurfaceForNativeTexture(RenderSurfaceHandle surface, bool color, int dimension,
                                                        TextureID texture, int, uint32_t surfaceFlags,
                                                        const NativeSurfaceDesc& desc)
{
    if (!IsGfxDevicePresent())
        return surface;
    // Handles are the installed device's (the client's when there is one), on whichever thread.
    GfxDevice& device = GetInstalledGfxDevice();
    if (surface == nullptr)
    {
        surface = device.AllocRenderSurface(color);
        device.AcquireContextOnCurrentThread();
        device.ReleaseContextFromCurrentThread();
    }
    if (surface == nullptr)
        return nullptr;
    RenderSurfaceBase* real = device.GetRealRenderSurface(surface);
    // With no separate real record the handle's own is used, so real is non-null from here on.
    if (real == nullptr)
        real = surface;

    if ((surfaceFlags & kNativeSurfaceFlagNoNativeSurface) != 0)
    {
        // The real record is cleared whole: its textures are let go first, so clearing drops no reference.
        size_t realSize = sizeof(RenderSurfaceBase);
        if (GfxDeviceMetal* metal = RealMetalDevice())
        {
            metal->DestroyRenderSurfacePlatform(real);
            // The Metal record is larger than the base, and its size follows color, so color must
            // match the kind of surface passed in. Without a Metal device just the base part is
            // cleared.
            realSize = static_cast<size_t>(metal->RenderSurfaceStructSize(color));
        }
        // A client's record is cleared for the size of the base structure alone, not the Metal
        // size used for the real one.
        if (real != surface)
            std::memset(static_cast<void*>(surface), 0, sizeof(RenderSurfaceBase));
        std::memset(static_cast<void*>(real), 0, realSize);
        // Runs after the clearing, which would wipe these values. Fields not set here, such as
        // textureID and depth, stay zero, and flags holds this one bit whatever else surfaceFlags
        // carried.
        ForSurfaceAndReal(surface, real, [&](RenderSurfaceBase& record) {
            record.dim = kTexDim2D;
            record.colorSurface = color ? 1 : 0;
            record.width = desc.width;
            record.height = desc.height;
            record.samples = 1;
            record.flags = kNativeSurfaceFlagNoNativeSurface;
            record.backBuffer = static_cast<uint8_t>(desc.backBuffer);
        });
        return surface;
    }

    // Zero means no multisampling and becomes 1; larger counts are capped, so 2 stays 2 and 8
    // becomes 4.
    const int samples = desc.samples == 0 ? 1 : std::min(desc.samples, kMaxNativeSurfaceSamples);
    ForSurfaceAndReal(surface, real, [&](RenderSurfaceBase& record) {
        record.textureID = texture;
        record.flags = surfaceFlags;
        record.dim = dimension;
        record.width = desc.width;
        record.height = desc.height;
        record.depth = desc.depth;
        record.backBuffer = static_cast<uint8_t>(desc.backBuffer);
        record.samples = samples;
    });
    return surface;
}
