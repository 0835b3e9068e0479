/*
 * Keeps a tile grid per TextureID for textures whose GL memory is committed page by page. Creation
 * makes or reuses the texture's record, binds it on unit 0, asks GL for the page size of the
 * format, allocates the sparse storage and commits the mip tail; the grid is entered in the map
 * last. Tile uploads read the grid back from that map, commit or release one tile, and hand the
 * texels to the ordinary sub-image upload. The storage and commitment calls work on the texture
 * bound on the active unit, so the bind has to come before them.
 */
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr GLenum kGL_VIRTUAL_PAGE_SIZE_X = 0x9195;
constexpr GLenum kGL_VIRTUAL_PAGE_SIZE_Y = 0x9196;
constexpr GLenum kGL_TEXTURE_SPARSE = 0x91A6;
constexpr GLenum kGL_NUM_SPARSE_LEVELS = 0x91AA;

std::map<TextureID, SparseTextureGLES>& Registry()
{
    // Built on the first call, so no other static object can reach the map before it exists.
    static std::map<TextureID, SparseTextureGLES> registry;
    return registry;
}

bool FitsTiles(uint32_t size, uint32_t tile)
{
    if (tile == 0xFFFFFFFFu)
        return true;
    // Tested ahead of the modulo below, which would otherwise divide by zero.
    if (tile == 0)
        return size == 0;
    // With a tile edge of 256, a size of 1024 leaves 0 and fits, while 1000 leaves 232 and is
    // refused.
    return size % tile == 0;
}

// Binds the texture on unit 0 the way SetTextures does.
void BindOnUnitZero(GfxDevice& device, TextureID texture)
{
    const TextureBinding binding{0, kSamplerKindNone, texture};
    device.SetTextures(0, 1, &binding);
}
} // namespace

bool CheckSparseTileGrid(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight)
{
    if (FitsTiles(width, tileWidth) && FitsTiles(height, tileHeight))
        return true;
    char line[200];
    std::snprintf(line, sizeof(line),
                  "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to "
                  "create texture of size %ix%i",
                  static_cast<int>(tileWidth), static_cast<int>(tileHeight), static_cast<int>(width), static_cast<int>(height));
    ErrorString(line);
    return false;
}

void TexPageCommitmentGLES(GLESApiLayer& api, int dimension, int level, int x, int y, int z, int width, int height, int depth,
                           bool commit)
{
    // Without the entry point a commit or release is silently skipped.
    if (api.glTexPageCommitmentARB == nullptr)
        return;
    TAVIX_GL_CHECK(api.glTexPageCommitmentARB(api.translator->GetTextureTarget(dimension), level, x, y, z, width, height, depth,
                               commit ? GL_TRUE : GL_FALSE));
}

bool CreateSparseTextureStorageGLES(GLESApiLayer& api, int dimension, uint32_t formatRow, int mipCount, int width, int height,
                                    int& tileWidth, int& tileHeight, int& sparseLevelCount)
{
    const GLFormatDesc& desc = api.translator->GetFormatDesc(formatRow);
    const GLenum target = api.translator->GetTextureTarget(dimension);
    // Stays 0x0 when the query below is unavailable, and the grid check then refuses every size
    // but 0x0.
    GLint tile[2] = {0, 0};
    if (api.glGetInternalformativ != nullptr)
    {
        TAVIX_GL_CHECK(api.glGetInternalformativ(target, desc.internalFormat, kGL_VIRTUAL_PAGE_SIZE_X, 1, &tile[0]));
        TAVIX_GL_CHECK(api.glGetInternalformativ(target, desc.internalFormat, kGL_VIRTUAL_PAGE_SIZE_Y, 1, &tile[1]));
    }
    tileWidth = tile[0];
    tileHeight = tile[1];
    // Refused before any storage call, so the texture is not made immutable with a size that GL
    // would reject.
    if (!CheckSparseTileGrid(static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(tileWidth),
                             static_cast<uint32_t>(tileHeight)))
        return false;
    // Must precede glTexStorage2D: GL refuses to change the sparse setting once the storage is
    // immutable.
    TAVIX_GL_CHECK(api.glTexParameteri(target, kGL_TEXTURE_SPARSE, 1));
    TAVIX_GL_CHECK(api.glTexStorage2D(target, std::max(mipCount, 1), desc.internalFormat, width, height));
    GLint levels = 0;
    TAVIX_GL_CHECK(api.glGetTexParameteriv(target, kGL_NUM_SPARSE_LEVELS, &levels));
    // Known only after allocation. For a 1024x512 texture with 11 mips and 3 sparse levels, the
    // tail starts at level 3 and the commit below covers 128x64 there, which GL applies to the
    // entire tail.
    sparseLevelCount = levels;
    // 4. The mip tail is committed whole, once.
    if (sparseLevelCount < mipCount)
        TexPageCommitmentGLES(api, dimension, sparseLevelCount, 0, 0, 0, std::max(width >> sparseLevelCount, 1),
                              std::max(height >> sparseLevelCount, 1), 1, true);
    return true;
}

SparseTextureInfo CreateSparseTextureGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int width, int height,
                                          uint32_t formatRow, int mipCount)
{
    // The old grid goes first, so a failed re-creation leaves no entry through which uploads could
    // use outdated tile sizes.
    Registry().erase(texture);
    if (!GetGraphicsCaps().hasSparseTextures)
        return SparseTextureInfo{};
    GLESTexture* record = FindOrCreateTextureGLES(api, texture, 2);
    if (record == nullptr)
        return SparseTextureInfo{};
    record->formatRow = formatRow;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    // 3.-4.
    BindOnUnitZero(device, texture);
    SparseTextureGLES sparse;
    if (!CreateSparseTextureStorageGLES(api, 2, formatRow, mipCount, width, height, sparse.tileWidth, sparse.tileHeight,
                                        sparse.sparseLevelCount))
        return SparseTextureInfo{1, 1};
    sparse.width = width;
    sparse.height = height;
    sparse.formatRow = formatRow;
    // Reached only after the grid check passed, so a refused texture is never found as sparse.
    Registry()[texture] = sparse;
    return SparseTextureInfo{sparse.tileWidth, sparse.tileHeight};
}

void UploadSparseTextureTileGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int tileX, int tileY, int level,
                                 const uint8_t* data)
{
    const auto found = Registry().find(texture);
    if (found == Registry().end() || level < 0)
        return;
    const SparseTextureGLES& sparse = found->second;
    FindOrCreateTextureGLES(api, texture, 2);
    BindOnUnitZero(device, texture);
    // Tile indices become texel offsets: tile 3 of a grid with 256-texel tiles starts at 768.
    const int x = tileX * sparse.tileWidth, y = tileY * sparse.tileHeight;
    // Tail levels were committed at creation and are not released here, so null data for one of
    // them changes nothing.
    if (level < sparse.sparseLevelCount)
        TexPageCommitmentGLES(api, 2, level, x, y, 0, sparse.tileWidth, sparse.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    const GLESTexture* record = FindTextureGLES(texture);
    // A level can be smaller than a tile: level 3 of a 1024-wide texture is 128 wide, so a
    // 256-texel tile uploads only 128.
    const int width = std::min(sparse.tileWidth, std::max(sparse.width >> level, 1));
    const int height = std::min(sparse.tileHeight, std::max(sparse.height >> level, 1));
    UploadTextureSubImageGLES(api, record->name, 2, sparse.formatRow, level, x, y, 0, width, height, 1, 0, data);
}

void DestroySparseTextureGLES(TextureID texture)
{
    // Forgets the grid only; the GL texture itself is deleted by DeleteGLESTexture, which calls
    // this on its way.
    Registry().erase(texture);
}

const SparseTextureGLES* FindSparseTextureGLES(TextureID texture)
{
    // Map nodes do not move, so the returned pointer holds until this id is erased, created anew,
    // or the registry is cleared.
    const auto found = Registry().find(texture);
    return found != Registry().end() ? &found->second : nullptr;
}

void ClearSparseTextureRegistryGLES()
{
    Registry().clear();
}
