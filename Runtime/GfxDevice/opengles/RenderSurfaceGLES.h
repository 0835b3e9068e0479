#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GLESApiLayer;
struct GLESTexture;

// Surface flag bits read by the GL storage code.
enum RenderSurfaceFlagsGLES : uint32_t
{
    kSurfaceDepthCompare = 0x8,
    kSurfaceVRStorage = 0x400,
    // The GL texture or renderbuffer belongs to the shell (a display surface): never deleted here.
    kSurfaceShellStorage = 0x1000,
};

// A render surface of the OpenGL ES device: a GL texture registered under its TextureID when it is
// sampled, else renderbuffers. Records that alias one storage share a count; the last one destroyed
// frees the GL objects.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    std::atomic<int32_t>* sharedCount;
    uint32_t renderbuffer;        // colour or depth renderbuffer of a surface without a texture
    uint32_t formatRow;           // row of the GL format table
    uint32_t stencilRenderbuffer; // separate stencil when depth and stencil cannot be packed
};
static_assert(sizeof(RenderSurfaceGLES) == 56, "the device's surface records are 56 bytes");

// What the platform layer passes for placeholder and external surfaces.
struct NativeSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    int32_t backBuffer = 0;
};

inline RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceGLES*>(surface); }

void CreateColorSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, uint32_t formatRow);
void CreateDepthSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, uint32_t formatRow);
GLESTexture* InitSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface);
void CreateSurfaceStorage(GLESApiLayer& api, RenderSurfaceGLES* surface, int srgbDecode);
GLESTexture* GetOrCreateTextureRecord(GLESApiLayer& api, RenderSurfaceGLES* surface);
// Once per destroyed surface record: the last holder of the storage frees it, others only drop their
// texture id's registration.
void DestroyRenderSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface);
// After the engine gave the surface a new TextureID: both ids name the same GL texture.
void RetargetRenderSurfaceTextureGL(RenderSurfaceGLES* surface, TextureID previous);
inline bool IsNoStorageSurface(const RenderSurfaceBase* surface) { return (surface->flags & kSurfaceNoNativeStorage) != 0; }

// Placeholder surfaces: no GL objects; framebuffer keys and attachments ignore them. Records are allocated
// by the installed device (null without one).
void InitDummySurface(RenderSurfaceGLES* surface, bool color, const NativeSurfaceDesc& desc);
RenderSurfaceGLES* AllocDummySurface(bool color, const NativeSurfaceDesc& desc);
// Registers a GL texture made outside the engine under the surface's id (or a new one); 0 when none.
TextureID RegisterSurfaceGLTexture(RenderSurfaceGLES* surface, uint32_t glTexture);
// Wraps GL objects made outside the engine (the display's framebuffer) as a surface.
RenderSurfaceGLES* CreateExternalSurface(GLESApiLayer& api, RenderSurfaceGLES* surface, bool color, int dimension,
                                         TextureID texture, uint32_t renderbuffer, uint32_t formatRow, uint32_t flags,
                                         const NativeSurfaceDesc& desc);
RenderSurfaceGLES* CreateExternalSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, bool color, int dimension,
                                           TextureID texture, uint32_t renderbuffer, uint32_t internalFormat,
                                           uint32_t flags, const NativeSurfaceDesc& desc);
