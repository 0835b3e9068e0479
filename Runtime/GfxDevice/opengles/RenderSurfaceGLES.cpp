/*
 * Creates, shares, wraps and releases the GL storage of render surfaces: a texture whose record
 * sits in the texture id map, or renderbuffers named by the surface itself. Colour and depth
 * creation set the format row, run InitSurfaceGL for the count, the sample clamp and the texture
 * record, then allocate storage. Surfaces that share one GL texture hold the same atomic count but
 * have separate map records, so destruction frees the GL objects only when the count runs out.
 * External surfaces take the caller's handles instead of allocating, and dummy surfaces carry just
 * a size and flags.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr uint32_t kStencilRow = 32; // GL_STENCIL_INDEX8

// The count starts at 1, standing for the surface that receives it.
std::atomic<int32_t>* NewSharedCount()
{
    return TAVIX_NEW(std::atomic<int32_t>, MemoryLabel::GfxDevice, 1);
}

// With a cap of 4, a request for 8 samples becomes 4 and a request for 2 stays. A cap of 0 turns
// any positive count into 1, so the result never drops to zero because of the cap.
void ClampSamples(RenderSurfaceGLES* surface)
{
    const int maxSamples = GetGraphicsCaps().maxSamples;
    if (surface->samples > maxSamples)
        surface->samples = maxSamples > 0 ? maxSamples : 1;
}
} // namespace

// The row has to be stored before InitSurfaceGL, which copies it into the texture record. A
// surface without storage still gets its count and record, so it can be destroyed like the others.
void CreateColorSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, uint32_t formatRow)
{
    surface->formatRow = formatRow;
    InitSurfaceGL(api, surface);
    if (!IsNoStorageSurface(surface))
        CreateSurfaceStorage(api, surface, 0);
}

void CreateDepthSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, uint32_t formatRow)
{
    surface->formatRow = formatRow;
    InitSurfaceGL(api, surface);
    if (IsNoStorageSurface(surface))
        return;
    CreateSurfaceStorage(api, surface, 0);
    TextureIdMap* map = GetTextureIdMap();
    const GLESTexture* texture = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr;
    // Comparison mode is sampler state, which GL does not accept on multisample textures, hence
    // the limit to fewer than 2 samples. Depth kept in a renderbuffer has no texture name and is
    // skipped too.
    if (texture != nullptr && texture->name != 0 && (surface->flags & kSurfaceDepthCompare) != 0 && surface->samples < 2)
    {
        // Still bound on unit 0 from the storage step.
        const GLenum target = api.translator->GetTextureTarget(surface->dim);
        // Sampling now returns the result of comparing the reference with the stored depth: a
        // reference of 0.4 against a stored 0.5 passes under LEQUAL.
        TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
        TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
    }
}

// Installs a fresh count without looking at an old one, so the surface must not hold a share when
// it gets here. Clamping comes before any storage step because renderbuffers are created with
// surface->samples.
GLESTexture* InitSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface)
{
    surface->sharedCount = NewSharedCount();
    ClampSamples(surface);
    GLESTexture* texture = GetOrCreateTextureRecord(api, surface);
    if (texture != nullptr)
        texture->formatRow = surface->formatRow;
    return texture;
}

// Finds the map record of the surface's texture id and makes sure it has a GL name. The result can
// be null, so callers test it.
GLESTexture* GetOrCreateTextureRecord(GLESApiLayer& api, RenderSurfaceGLES* surface)
{
    TextureIdMap* map = GetTextureIdMap();
    GLESTexture* texture = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr;
    // A surface without an id, or one already backed by a renderbuffer, needs no GL texture. It
    // gets whatever the map holds, and nothing is created.
    if (surface->textureID == kTextureIDNone || surface->renderbuffer != 0)
        return texture;
    if (texture == nullptr)
        texture = GetOrCreateGLESTexture(surface->textureID);
    // A name is generated only when the record has none, so a texture registered earlier under
    // this id keeps its GL object.
    if (texture != nullptr && texture->name == 0)
    {
        texture->name = GenTextureGLES(api);
        texture->dimension = surface->dim;
    }
    return texture;
}

void CreateSurfaceStorage(GLESApiLayer& api, RenderSurfaceGLES* surface, int)
{
    TextureIdMap* map = GetTextureIdMap();
    GLESTexture* texture = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr;

    // 1. On unit 0 through the device's unit state, so its cache stays true.
    BindTextureUnitGLES(api, gDeviceStateGLES, texture != nullptr ? texture->name : 0, surface->dim, 0, 0);

    // 2. A texture.
    if (texture != nullptr)
        texture->internalFormat = api.translator->GetFormatDesc(surface->formatRow).internalFormat;
    // A named texture takes all the storage and returns here; the renderbuffers below serve only
    // surfaces without one.
    if (texture != nullptr && texture->name != 0)
    {
        // No VR device provides storage here (no surface carries kSurfaceVRStorage).
        const int depth = surface->dim == 3 ? surface->depth : 1;
        // Depth counts towards the mip chain only for dimension 3; other dimensions pass 1, so
        // their depth value cannot lengthen the chain.
        const int mips = (surface->flags & kSurfaceFullMipChain) != 0 ? ComputeMipLevelCount(surface->width, surface->height, depth) : 1;
        AllocateTextureStorageGLES(api, texture->name, surface->dim, surface->formatRow, mips, surface->width,
                                   surface->height, surface->depth);
        texture->width = surface->width;
        texture->height = surface->height;
        // Dimension 4 records six layers, one per cube face, whatever depth the surface states.
        texture->depth = surface->dim == 4 ? 6 : surface->depth;
        texture->mipCount = mips;
        if (surface->dim == 2)
            SetRenderTextureParamsGLES(api, 2);
        return;
    }

    // 3. Renderbuffers.
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    // A handle that is already set is kept, so only the missing renderbuffers are created.
    if (surface->renderbuffer == 0)
        surface->renderbuffer = api.CreateRenderbuffer(surface->samples, surface->formatRow, surface->width, surface->height);
    // A separate stencil buffer is needed only where the format includes stencil and the driver
    // cannot pack it with depth.
    if (surface->stencilRenderbuffer == 0 && !g.noStencilInDepthTexture && !g.hasPackedDepthStencil &&
        IsDepthStencilFormat(surface->formatRow))
        surface->stencilRenderbuffer = api.CreateRenderbuffer(surface->samples, kStencilRow, surface->width, surface->height);
}

// Gives up this surface's share. The last holder also deletes the GL texture and renderbuffers,
// unless the surface is flagged kSurfaceShellStorage; then only the count and this id's record go.
void DestroyRenderSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface)
{
    if (surface->sharedCount == nullptr)
        return; // never given storage (or destroyed already)
    // fetch_sub returns the value before the subtraction. With two holders the first call gets 2
    // and computes 1, so the GL objects stay; the second gets 1, computes 0 and frees them.
    const int32_t remaining = surface->sharedCount->fetch_sub(1, std::memory_order_seq_cst) - 1;
    if (remaining <= 0 && (surface->flags & kSurfaceShellStorage) != 0)
        TAVIX_DELETE(surface->sharedCount, MemoryLabel::GfxDevice);
    else if (remaining <= 0)
    {
        TAVIX_DELETE(surface->sharedCount, MemoryLabel::GfxDevice);
        surface->sharedCount = nullptr;
        if (surface->textureID != kTextureIDNone)
            DeleteGLESTexture(api, surface->textureID);
        api.DeleteRenderbuffer(surface->renderbuffer);
        api.DeleteRenderbuffer(surface->stencilRenderbuffer);
        return;
    }
    // Clearing the pointer makes a second destroy of the same surface return at the top instead of
    // dropping another share.
    surface->sharedCount = nullptr;
    if (surface->textureID == kTextureIDNone)
        return;
    // Other holders keep the GL texture: only this id's registration goes.
    TextureIdMap* map = GetTextureIdMap();
    if (GLESTexture* texture = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr)
    {
        map->Erase(surface->textureID);
        TAVIX_DELETE(texture, MemoryLabel::GfxDevice);
    }
}

// Lets a surface that already carries another's count pointer share its GL texture under a new id.
// It adds a share, then registers a copy of the previous id's record, with the same GL name, under
// the surface's own id. A count of 1 becomes 2.
void RetargetRenderSurfaceTextureGL(RenderSurfaceGLES* surface, TextureID previous)
{
    if (surface->sharedCount != nullptr)
        surface->sharedCount->fetch_add(1, std::memory_order_seq_cst);
    TextureIdMap* map = GetTextureIdMap();
    if (previous == kTextureIDNone || map == nullptr)
        return;
    const GLESTexture* source = map->LookupAs<GLESTexture>(previous);
    if (source == nullptr)
        return;
    // Each id owns its own record, which is why destroying one sharer can delete its record
    // without disturbing the others.
    GLESTexture* copy = TAVIX_NEW(GLESTexture, MemoryLabel::GfxDevice, *source);
    if (GLESTexture* replaced = map->LookupAs<GLESTexture>(surface->textureID))
    {
        if (replaced != source)
            TAVIX_DELETE(replaced, MemoryLabel::GfxDevice);
    }
    if (!map->Insert(surface->textureID, copy))
        TAVIX_DELETE(copy, MemoryLabel::GfxDevice);
}

void InitDummySurface(RenderSurfaceGLES* surface, bool color, const NativeSurfaceDesc& desc)
{
    // Read before the reset below and put back at the end, so a surface that already holds a share
    // keeps it and no second count is allocated.
    std::atomic<int32_t>* count = surface->sharedCount;
    static_cast<RenderSurfaceBase&>(*surface) = RenderSurfaceBase{};
    surface->dim = 2;
    surface->colorSurface = color ? 1 : 0;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->backBuffer = desc.backBuffer != 0 ? 1 : 0;
    surface->samples = 1;
    surface->flags = kSurfaceNoNativeStorage;
    surface->sharedCount = count != nullptr ? count : NewSharedCount();
}

namespace
{
// A record from the device in use; null while there is none.
RenderSurfaceGLES* AllocSurfaceRecord(bool color)
{
    return IsGfxDevicePresent() ? AsGLES(GetRealGfxDevice().AllocRenderSurface(color)) : nullptr;
}
} // namespace

RenderSurfaceGLES* AllocDummySurface(bool color, const NativeSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = AllocSurfaceRecord(color);
    if (surface == nullptr)
        return nullptr;
    InitDummySurface(surface, color, desc);
    return surface;
}

// Puts an existing GL texture into the id map, under the surface's id or a newly made one. A new
// id is only returned, not written to the surface, so the caller must store it. With neither a
// texture nor an id, nothing is registered.
TextureID RegisterSurfaceGLTexture(RenderSurfaceGLES* surface, uint32_t glTexture)
{
    TextureID id = surface != nullptr ? surface->textureID : kTextureIDNone;
    if (glTexture != 0 && id == kTextureIDNone && IsGfxDevicePresent())
        id = GetGfxDevice().CreateTextureID();
    if (id == kTextureIDNone)
        return kTextureIDNone;
    GLESTexture* texture = GetOrCreateGLESTexture(id);
    if (texture == nullptr)
        return kTextureIDNone;
    texture->name = glTexture;
    texture->dimension = 2;
    // Without a surface the record falls back to fixed values, including a size of 1 by 1.
    texture->formatRow = surface != nullptr ? surface->formatRow : 3;
    texture->width = surface != nullptr ? surface->width : 1;
    texture->height = surface != nullptr ? surface->height : 1;
    texture->depth = 1;
    texture->mipCount = 1;
    return id;
}

// Fills a given or newly allocated surface around handles the caller supplies; no storage is
// allocated here. Returns null only when no surface was passed and none could be allocated.
RenderSurfaceGLES* CreateExternalSurface(GLESApiLayer& api, RenderSurfaceGLES* surface, bool color, int dimension,
                                         TextureID texture, uint32_t renderbuffer, uint32_t formatRow, uint32_t flags,
                                         const NativeSurfaceDesc& desc)
{
    if (surface == nullptr)
        surface = AllocSurfaceRecord(color);
    if (surface == nullptr)
        return nullptr;
    if ((flags & kSurfaceNoNativeStorage) != 0)
    {
        InitDummySurface(surface, color, desc);
        return surface;
    }
    surface->textureID = texture;
    surface->flags = flags;
    surface->dim = dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth;
    surface->samples = desc.samples;
    surface->backBuffer = desc.backBuffer != 0 ? 1 : 0;
    // A reused surface keeps its count, unlike in InitSurfaceGL, so its existing share stays
    // valid.
    if (surface->sharedCount == nullptr)
        surface->sharedCount = NewSharedCount();
    ClampSamples(surface);
    // Must be set before the record lookup below, which generates a GL texture name only while the
    // renderbuffer is 0.
    surface->renderbuffer = renderbuffer;
    surface->formatRow = formatRow;
    surface->stencilRenderbuffer = 0;
    if (GLESTexture* record = GetOrCreateTextureRecord(api, surface))
    {
        record->formatRow = formatRow;
        record->width = surface->width;
        record->height = surface->height;
        record->depth = 1;
        record->mipCount = 1;
    }
    return surface;
}

// Same as CreateExternalSurface, for callers that know the GL internal format rather than the
// format row.
RenderSurfaceGLES* CreateExternalSurfaceGL(GLESApiLayer& api, RenderSurfaceGLES* surface, bool color, int dimension,
                                           TextureID texture, uint32_t renderbuffer, uint32_t internalFormat,
                                           uint32_t flags, const NativeSurfaceDesc& desc)
{
    return CreateExternalSurface(api, surface, color, dimension, texture, renderbuffer,
                                 api.translator->GetRowForInternalFormat(internalFormat), flags, desc);
}
