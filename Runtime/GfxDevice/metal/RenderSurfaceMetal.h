#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class MTLTexture;

// The Metal records behind the engine's render surfaces. The base allocates them zero-filled in the
// size the device names, so the textures are plain pointers holding one reference each (retained
// when stored, released when replaced or destroyed).
enum : uint32_t
{
    kMetalSurfaceRenderResolved = 4, // platform flag: a multisampled surface renders into its resolve textures
};

struct RenderColorSurfaceMetal : RenderSurfaceBase
{
    MTLTexture* texture;
    uint32_t platformFlags;
    MTLTexture* resolveTexture;
};

struct RenderDepthSurfaceMetal : RenderSurfaceBase
{
    MTLTexture* texture;
    uint32_t platformFlags;
    MTLTexture* stencilTexture;
    int32_t depthFormat; // 0 none, 1 depth only, 2 depth with stencil
    MTLTexture* resolvedDepthTexture;
    MTLTexture* resolvedStencilTexture;
};

// Stores a strong reference in a record field.
void MetalAssignTexture(MTLTexture*& field, MTLTexture* texture);
