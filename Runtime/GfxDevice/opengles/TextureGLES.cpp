/*
 * Allocates, fills, configures and deletes GL textures and samplers, and ties each GL texture to
 * its TextureID through a record in the shared id map. Allocation and uploads bind the texture on
 * the active unit under a KeepBinding, which puts the earlier binding back on return. The format
 * row's flags choose between immutable storage and image calls level by level, so allocation and
 * uploads of one texture must use the same row. The parameter setters take just a dimension and
 * change whatever texture is bound to that target. Deletion removes the name from the cached
 * bindings before GL frees it.
 */
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr GLenum kGL_TEXTURE_MAX_ANISOTROPY = 0x84FE;
constexpr GLenum kGL_TEXTURE_LOD_BIAS = 0x8501;
constexpr GLenum kGL_TEXTURE_SRGB_DECODE = 0x8A48;

// Restores the active unit's binding of a dimension when it goes out of scope.
struct KeepBinding
{
    GLESApiLayer& api;
    // Must stay declared ahead of name and dimension: members initialise in declaration order, and
    // both index the cached tables with it. An active unit outside the tables falls back to 0.
    uint32_t unit;
    uint32_t name;
    int dimension;
    KeepBinding(GLESApiLayer& layer, int dim)
        : api(layer), unit(layer.activeTextureUnit < kGLMaxTextureUnits ? layer.activeTextureUnit : 0),
          name(layer.textureNames[unit]), dimension(static_cast<int>(layer.textureDims[unit]))
    {
        // A unit without a usable cached dimension is restored through the target the caller is
        // about to use, as only 2 to 6 are accepted here.
        if (dimension < 2 || dimension > 6)
            dimension = dim;
    }
    ~KeepBinding() { api.BindTexture(name, dimension); }
};

bool IsArrayDimension(int dimension) { return dimension == 5 || dimension == 6; }
bool IsVolumeOrArray(int dimension) { return dimension == 3 || IsArrayDimension(dimension); }

bool IsPVRTC2(uint32_t row) { return row == 45 || row == 46 || row == 49 || row == 50; }
bool IsPVRTC4(uint32_t row) { return row == 47 || row == 48 || row == 51 || row == 52; }

// ASTC rows 67-78 come in linear/sRGB pairs of block edges 4, 5, 6, 8, 10, 12.
int BlockEdgeOfRow(uint32_t row)
{
    static constexpr int kASTCEdges[6] = {4, 5, 6, 8, 10, 12};
    // Integer division puts both rows of a pair on one edge: rows 71 and 72 both give index 2,
    // edge 6.
    if (row >= 67 && row <= 78)
        return kASTCEdges[(row - 67) / 2];
    // Rows outside the ASTC range count as 4x4 blocks.
    return 4;
}

// The byte size of one compressed level: GL rejects a size that does not match the level.
size_t CompressedLevelSize(uint32_t row, const GLFormatDesc& desc, int width, int height)
{
    // Levels shifted down to 0 still hold one texel.
    const size_t w = static_cast<size_t>(std::max(width, 1)), h = static_cast<size_t>(std::max(height, 1));
    // Two bits per texel, hence the division by 4, and never less than 16x8 texels: an 8x8 level
    // takes 16 * 8 / 4 = 32 bytes.
    if (IsPVRTC2(row))
        return std::max<size_t>(w, 16) * std::max<size_t>(h, 8) / 4;
    // Four bits per texel with a minimum of 8x8: a 4x4 level takes 8 * 8 / 2 = 32 bytes.
    if (IsPVRTC4(row))
        return std::max<size_t>(w, 8) * std::max<size_t>(h, 8) / 2;
    const size_t edge = static_cast<size_t>(BlockEdgeOfRow(row));
    // Partly covered blocks count whole: a 10x10 level with edge 4 needs 3 * 3 = 9 blocks, or 144
    // bytes at 16 bytes a block.
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * desc.blockSize;
}

GLint UncompressedInternalArgument(const GLFormatDesc& desc)
{
    // OpenGL ES 2.0 requires the internal format argument of glTexImage2D to equal the external
    // format; sized formats are for later contexts.
    return static_cast<GLint>(GetGraphicsCaps().glesContextLevel == kGLESContextES20 ? desc.externalFormat : desc.internalFormat);
}
} // namespace

int ComputeMipLevelCount(int width, int height, int depth)
{
    // The largest edge decides: 256x64x1 halves eight times to reach 1, giving 9 levels. Sizes of
    // 0 or 1 give one level.
    int size = std::max({width, height, depth});
    int levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

int ComputeMipsInUse(uint32_t formatRow, int dimension, int mipCount)
{
    // Nothing can be dropped from 0 or 1 levels, so the count passes through, and callers that
    // need a level must clamp 0 themselves.
    if (mipCount < 2)
        return mipCount;
    // An edge of 1 makes the tail one level long, so the formula at the end keeps the full count.
    int minEdge = 1;
    if (IsPVRTC2(formatRow))
        minEdge = 16;
    else if (IsPVRTC4(formatRow))
        minEdge = dimension == 2 ? 8 : 16;
    else if (gGLESApi != nullptr && (gGLESApi->translator->GetFormatDesc(formatRow).flags & kGLFormatStopsAt4x4) != 0)
        minEdge = 4;
    // Levels from the smallest allowed edge down to 1. With an edge of 8 the tail is 4 levels, so
    // 9 mips (256 to 1) keep 9 - 4 + 1 = 6, ending at 8. The result assumes a chain that runs down
    // to 1, and a shorter one than the tail keeps one level.
    const int tail = ComputeMipLevelCount(minEdge, minEdge, 1);
    return mipCount < tail ? 1 : mipCount - tail + 1;
}

uint32_t GenTextureGLES(GLESApiLayer& api)
{
    GLuint name = 0;
    TAVIX_GL_CHECK(api.glGenTextures(1, &name));
    return name;
}

uint32_t CreateTextureGLES(GLESApiLayer& api, int dimension, uint32_t formatRow, int mipCount, int width, int height,
                           int depth)
{
    const uint32_t name = GenTextureGLES(api);
    AllocateTextureStorageGLES(api, name, dimension, formatRow, mipCount, width, height, depth);
    return name;
}

int AllocateTextureStorageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int mipCount,
                               int width, int height, int depth)
{
    // 1. Block formats keep no level smaller than their block.
    const int inUse = ComputeMipsInUse(formatRow, dimension, mipCount);
    const GraphicsCapsGLES& g = GetGraphicsCaps().gles;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(formatRow);
    const GLenum target = api.translator->GetTextureTarget(dimension);
    if (dimension < 2 || dimension > 6)
        return inUse;

    // Has to be constructed before the bind, since it reads the binding to restore from the cached
    // tables.
    KeepBinding keep(api, dimension);
    api.BindTexture(name, dimension);

    // 3. Immutable storage cannot be given again.
    if (g.hasTextureStorage && api.glGetTexParameteriv != nullptr)
    {
        GLint immutable = 0;
        TAVIX_GL_CHECK(api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable));
        if (immutable != 0)
            return inUse;
    }

    // A mip count of 0 still allocates one level, and keeps the max level below from becoming -1.
    const int levels = std::max(inUse, 1);
    // GL's default minification filter reads mipmaps, which would leave a texture with a single
    // level incomplete. These filters are placeholders until SetTextureParamsGLES or
    // SetRenderTextureParamsGLES sets others.
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    if (g.hasTextureBaseLevel)
        TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0));
    // Keeps sampling off the levels dropped above: with 6 of 9 levels in use the last one is 5,
    // and GL does not count the missing three against completeness.
    if (g.hasTextureMaxLevel)
        TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1));

    const bool threeD = IsVolumeOrArray(dimension);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    // The format flag alone is not enough: without the matching entry point, allocation goes on to
    // the image calls below.
    const bool hasStorage = threeD ? api.glTexStorage3D != nullptr : api.glTexStorage2D != nullptr;
    if ((desc.flags & kGLFormatImmutable) != 0 && hasStorage)
    {
        // The capability flag asks for the whole chain in the storage call; the returned count
        // still covers only the levels in use.
        const int storageLevels = std::max(g.passFullMipCountToStorage ? mipCount : inUse, 1);
        if (threeD)
            TAVIX_GL_CHECK(api.glTexStorage3D(target, storageLevels, desc.internalFormat, width, height, depth));
        else
            TAVIX_GL_CHECK(api.glTexStorage2D(target, storageLevels, desc.internalFormat, width, height));
        return inUse;
    }
    if (compressed)
    {
        // Compressed volumes and arrays need immutable storage: their level-0 entry point is not there.
        if (threeD)
            return inUse;
        // GL checks this size even though no data is passed.
        const GLsizei size = static_cast<GLsizei>(CompressedLevelSize(formatRow, desc, width, height));
        // A cube map has no image of its own: each of the six faces is a separate target, numbered
        // consecutively from positive X.
        if (dimension == 4)
        {
            for (GLenum face = 0; face < 6; ++face)
                TAVIX_GL_CHECK(api.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, desc.internalFormat, width, height, 0,
                                           size, nullptr));
        }
        else
            TAVIX_GL_CHECK(api.glCompressedTexImage2D(target, 0, desc.internalFormat, width, height, 0, size, nullptr));
        // Compressed levels come from the uploads: GL cannot generate them.
        return inUse;
    }
    const GLint internal = UncompressedInternalArgument(desc);
    if (threeD)
        TAVIX_GL_CHECK(api.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr));
    else if (dimension == 4)
    {
        for (GLenum face = 0; face < 6; ++face)
            TAVIX_GL_CHECK(api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, desc.externalFormat,
                             desc.type, nullptr));
    }
    else
        TAVIX_GL_CHECK(api.glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr));
    // Run on empty contents to make GL define the remaining levels; the texels come with later
    // uploads.
    if (mipCount >= 2)
        TAVIX_GL_CHECK(api.glGenerateMipmap(target));
    return inUse;
}

void UploadTextureImageGLES(GLESApiLayer& api, uint32_t name, int dimension, int faceOrLayer, uint32_t formatRow, int level,
                            int width, int height, int depth, size_t imageSize, const void* data)
{
    if (dimension < 2 || dimension > 6)
        return;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(formatRow);
    // For cube maps faceOrLayer picks the face target; for arrays it is the layer offset passed
    // further down.
    const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(faceOrLayer)
                                         : api.translator->GetTextureTarget(dimension);
    const bool compressed = (desc.flags & kGLFormatCompressed) != 0;
    const bool isArray = IsArrayDimension(dimension);
    const GLsizei size = static_cast<GLsizei>(imageSize);
    KeepBinding keep(api, dimension);
    api.BindTexture(name, dimension);

    // Immutable storage rejects calls that redefine a level, so its contents are replaced through
    // sub-image calls.
    if ((desc.flags & kGLFormatImmutable) != 0)
    {
        if (compressed && isArray)
            TAVIX_GL_CHECK(api.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.internalFormat, size, data));
        else if (compressed)
            TAVIX_GL_CHECK(api.glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, size, data));
        else if (dimension == 3)
            TAVIX_GL_CHECK(api.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data));
        else if (isArray)
            TAVIX_GL_CHECK(api.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.externalFormat, desc.type, data));
        else
            TAVIX_GL_CHECK(api.glTexSubImage2D(target, level, 0, 0, width, height, desc.externalFormat, desc.type, data));
        return;
    }
    // Without immutable storage an upload normally defines its level. Arrays are the exception:
    // defining the level again for one layer would discard the others, so a layer is written as a
    // sub-image into a level that must already exist.
    if (compressed && isArray)
        TAVIX_GL_CHECK(api.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.internalFormat, size, data));
    else if (compressed)
        TAVIX_GL_CHECK(api.glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, size, data));
    else if (isArray)
        TAVIX_GL_CHECK(api.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.externalFormat, desc.type, data));
    else if (dimension == 3)
        TAVIX_GL_CHECK(api.glTexImage3D(target, level, UncompressedInternalArgument(desc), width, height, depth, 0, desc.externalFormat,
                         desc.type, data));
    else
        TAVIX_GL_CHECK(api.glTexImage2D(target, level, UncompressedInternalArgument(desc), width, height, 0, desc.externalFormat, desc.type,
                         data));
}

void UploadTextureSubImageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int level, int x, int y,
                               int z, int width, int height, int depth, size_t imageSize, const void* data)
{
    if (dimension < 2 || dimension > 6)
        return;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(formatRow);
    const GLenum target = api.translator->GetTextureTarget(dimension);
    KeepBinding keep(api, dimension);
    api.BindTexture(name, dimension);
    // imageSize matters to compressed formats only; for the others GL works out the byte count
    // from format, type and extent.
    if ((desc.flags & kGLFormatCompressed) != 0)
        TAVIX_GL_CHECK(api.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, static_cast<GLsizei>(imageSize),
                                      data));
    else if (dimension == 3)
        TAVIX_GL_CHECK(api.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data));
    else
        TAVIX_GL_CHECK(api.glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data));
}

void SetTextureParamsGLES(GLESApiLayer& api, int dimension, int filterMode, int wrapMode, int anisotropy, bool hasMips,
                          int compareMode, float mipBias, int sRGBDecode)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target = api.translator->GetTextureTarget(dimension);
    const GLint wrap = static_cast<GLint>(GetGLWrapMode(wrapMode));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap));
    // The third wrap axis is set only where volume textures are supported.
    if (caps.has3DTextures)
        TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GetGLMagFilter(filterMode))));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GetGLMinFilter(filterMode, hasMips))));
    // An anisotropy of 0 leaves the texture's setting alone, and larger requests are capped: 16 on
    // a device limited to 8 sets 8.
    if (anisotropy > 0 && caps.hasAnisoFilter)
        TAVIX_GL_CHECK(api.glTexParameteri(target, kGL_TEXTURE_MAX_ANISOTROPY, std::min(anisotropy, caps.maxAnisotropy)));
    if (caps.hasMipLodBias && api.glTexParameterf != nullptr)
        TAVIX_GL_CHECK(api.glTexParameterf(target, kGL_TEXTURE_LOD_BIAS, mipBias));
    if (caps.gles.hasShadowSamplers || caps.hasNativeShadowMaps)
    {
        // 0 turns depth comparison on, 1 turns it off, and other values leave the texture's mode
        // as it was.
        if (compareMode == 0)
        {
            TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
            // The comparison passes where the reference depth is less than or equal to the stored
            // one.
            TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
        }
        else if (compareMode == 1)
            TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, 0));
    }
    if (caps.gles.hasSRGBDecode)
        TAVIX_GL_CHECK(api.glTexParameteri(target, kGL_TEXTURE_SRGB_DECODE, static_cast<GLint>(GetGLSRGBDecode(sRGBDecode))));
}

void SetTextureSwizzleGLES(GLESApiLayer& api, int dimension, int pattern)
{
    const GLenum target = api.translator->GetTextureTarget(dimension);
    // Four sources in the order red, green, blue, alpha, each naming what that channel reads.
    const uint32_t* sources = GetGLSwizzle(pattern);
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, static_cast<GLint>(sources[0])));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(sources[1])));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(sources[2])));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, static_cast<GLint>(sources[3])));
}

void GenerateMipsGLES(GLESApiLayer& api, uint32_t name, int dimension)
{
    if (dimension < 2 || dimension > 6)
        return;
    KeepBinding keep(api, dimension);
    api.BindTexture(name, dimension);
    TAVIX_GL_CHECK(api.glGenerateMipmap(api.translator->GetTextureTarget(dimension)));
}

void CopyImageGLES(GLESApiLayer& api, uint32_t source, int sourceDimension, int sourceLevel, int sourceX, int sourceY,
                   int sourceSlice, uint32_t destination, int destinationDimension, int destinationLevel,
                   int destinationX, int destinationY, int destinationSlice, int width, int height, int depth,
                   int layerCount, int mipCount)
{
    // Does nothing without copy support, and the caller is not told.
    if (!GetGraphicsCaps().gles.hasCopyImage || api.glCopyImageSubData == nullptr)
        return;
    const GLenum sourceTarget = api.translator->GetTextureTarget(sourceDimension);
    const GLenum destinationTarget = api.translator->GetTextureTarget(destinationDimension);
    for (int layer = 0; layer < layerCount; ++layer)
    {
        // One GL call copies one mip of one layer; source and destination levels and slices
        // advance in step from their own starting points.
        for (int mip = 0; mip < mipCount; ++mip)
        {
            // Volumes shrink in depth with each mip while array layers do not: a depth of 8 at mip
            // 2 becomes 2 for a volume and stays 8 otherwise.
            const int copyDepth = destinationDimension == 3 ? std::max(depth >> mip, 1) : depth;
            // Width and height stop at 1: a 64x16 copy at mip 5 is 2x1, not 2x0.
            TAVIX_GL_CHECK(api.glCopyImageSubData(source, sourceTarget, sourceLevel + mip, sourceX, sourceY, sourceSlice + layer,
                                   destination, destinationTarget, destinationLevel + mip, destinationX, destinationY,
                                   destinationSlice + layer, std::max(width >> mip, 1), std::max(height >> mip, 1),
                                   copyDepth));
        }
    }
}

void DeleteTextureGLES(GLESApiLayer& api, uint32_t& name)
{
    // The sentinel is what this function leaves behind, so deleting the same variable twice is
    // harmless.
    if (name == 0 || name == kGLInvalidBinding)
        return;
    const uint32_t active = api.activeTextureUnit;
    const int units = std::min(GetGraphicsCaps().maxTextureUnits, kGLMaxTextureUnits);
    bool moved = false;
    for (int unit = 0; unit < units; ++unit)
    {
        // A unit left alone would keep a cached name that no longer exists, and GL may give the
        // same number to a later texture.
        if (api.textureNames[unit] != name)
            continue;
        const int dimension = static_cast<int>(api.textureDims[unit]);
        // The unit's recorded dimension picks the target to unbind; an out-of-range one falls back
        // to 2.
        api.BindTextureOnUnit(unit, 0, dimension >= 2 && dimension <= 6 ? dimension : 2);
        moved = true;
    }
    // Unbinding works on other units, so the one active before is selected again, but only if a
    // unit was touched.
    if (moved && active < kGLMaxTextureUnits)
        api.ActiveTexture(static_cast<int>(active));
    TAVIX_GL_CHECK(api.glDeleteTextures(1, &name));
    // Written through the reference, so the caller's own variable stops naming the deleted
    // texture.
    name = kGLInvalidBinding;
}

uint32_t CreateSamplerGLES(GLESApiLayer& api, int filterMode, int wrapMode, int anisotropy)
{
    // 0 tells the caller there are no sampler objects; DeleteSamplerGLES accepts it and does
    // nothing.
    if (api.glGenSamplers == nullptr)
        return 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    TAVIX_GL_CHECK(api.glGenSamplers(1, &sampler));
    const GLint wrap = static_cast<GLint>(GetGLWrapMode(wrapMode));
    TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap));
    TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap));
    if (caps.has3DTextures)
        TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap));
    TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(GetGLMagFilter(filterMode))));
    // The filter is chosen as for a texture without mips, so lookups through this sampler stay on
    // the base level.
    TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(GetGLMinFilter(filterMode, false))));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        TAVIX_GL_CHECK(api.glSamplerParameteri(sampler, kGL_TEXTURE_MAX_ANISOTROPY, std::min(anisotropy, caps.maxAnisotropy)));
    return sampler;
}

void DeleteSamplerGLES(GLESApiLayer& api, uint32_t& sampler)
{
    if (sampler == 0 || sampler == kGLInvalidBinding)
        return;
    if (api.glDeleteSamplers != nullptr)
        TAVIX_GL_CHECK(api.glDeleteSamplers(1, &sampler));
    // Set even when the delete entry point is absent, so the old name is not used again.
    sampler = kGLInvalidBinding;
}

void SetRenderTextureParamsGLES(GLESApiLayer& api, int dimension)
{
    const GLenum target = api.translator->GetTextureTarget(dimension);
    // A filter that reads no mipmaps keeps a single-level target complete. Clamping to the edge is
    // also what OpenGL ES 2.0 demands for sizes that are not powers of two.
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    TAVIX_GL_CHECK(api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
}

// --- records ---

GLESTexture* GetOrCreateGLESTexture(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (texture == kTextureIDNone || map == nullptr)
        return nullptr;
    // An id that already has a record keeps it, so repeated calls return the same pointer until
    // DeleteGLESTexture.
    GLESTexture* record = map->LookupAs<GLESTexture>(texture);
    if (record == nullptr)
    {
        record = TAVIX_NEW(GLESTexture, MemoryLabel::GfxDevice);
        // When the map refuses the entry nothing else would hold the record, so it is freed here
        // and the caller gets null.
        if (!map->Insert(texture, record))
        {
            TAVIX_DELETE(record, MemoryLabel::GfxDevice);
            return nullptr;
        }
    }
    return record;
}

GLESTexture* FindOrCreateTextureGLES(GLESApiLayer& api, TextureID texture, int dimension)
{
    GLESTexture* record = GetOrCreateGLESTexture(texture);
    // A name of 0 marks a record that has no GL texture yet. Once a name exists, the dimension
    // argument is ignored and the recorded one stays.
    if (record != nullptr && record->name == 0)
    {
        record->name = GenTextureGLES(api);
        record->dimension = dimension;
    }
    return record;
}

GLESTexture* FindTextureGLES(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    // Null covers no map, the none id and an unregistered id alike, so callers must check before
    // using the record.
    return map != nullptr && texture != kTextureIDNone ? map->LookupAs<GLESTexture>(texture) : nullptr;
}

void DeleteGLESTexture(GLESApiLayer& api, TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    GLESTexture* record = FindTextureGLES(texture);
    // A record can only have come from the map, so the map is known to exist past this check.
    if (record == nullptr)
        return;
    // Also safe for textures that are not sparse, as erasing an absent key does nothing.
    DestroySparseTextureGLES(texture);
    // Units of the device state that hold the name must reach GL on their next bind.
    if (gDeviceStateGLES != nullptr && record->name != 0)
    {
        // Has to run while record->name still holds the GL name, because DeleteTextureGLES
        // overwrites it with the sentinel.
        for (TextureUnitStateGLES& unit : gDeviceStateGLES->textureUnits)
        {
            if (unit.name == record->name)
                unit = TextureUnitStateGLES{kGLInvalidBinding, kSamplerKindNone, 0};
        }
    }
    // The id leaves the map before the record is freed, so no lookup can return a dangling
    // pointer.
    map->Erase(texture);
    DeleteTextureGLES(api, record->name);
    TAVIX_DELETE(record, MemoryLabel::GfxDevice);
}
