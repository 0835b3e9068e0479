#include "Runtime/GfxDevice/opengles/TextureGLES.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/Materials/GraphicsCaps.h"

namespace
{
// Restores the active unit's binding of a dimension when it goes out of scope.
struct KeepBinding
{
    GLESApiLayer& api;
    uint32_t unit;
    uint32_t name;
    int dimension;
    KeepBinding(GLESApiLayer& layer, int dim)
        : api(layer), unit(layer.activeTextureUnit < kGLMaxTextureUnits ? layer.activeTextureUnit : 0),
          name(layer.textureNames[unit]), dimension(static_cast<int>(layer.textureDims[unit]))
    {
        if (dimension < 2 || dimension > 6)
            dimension = dim;
    }
    ~KeepBinding() { api.BindTexture(name, dimension); }
};
} // namespace

int ComputeMipLevelCount(int width, int height, int depth)
{
    int size = width > height ? width : height;
    size = size > depth ? size : depth;
    int levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t GenTextureGLES(GLESApiLayer& api)
{
    GLuint name = 0;
    api.glGenTextures(1, &name);
    return name;
}

int AllocateTextureStorageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int mipCount,
                               int width, int height, int depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(formatRow);
    const GLenum target = api.translator->GetTextureTarget(dimension);
    const int levels = mipCount < 1 ? 1 : mipCount;
    KeepBinding keep(api, dimension);
    api.BindTexture(name, dimension);

    if (g.hasTextureStorage && api.glGetTexParameteriv != nullptr)
    {
        GLint immutable = 0;
        api.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable != 0)
            return levels;
    }
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (g.hasTextureBaseLevel)
        api.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    if (g.hasTextureMaxLevel)
        api.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);

    const bool threeD = dimension == 3 || dimension == 5 || dimension == 6;
    const bool storage = threeD ? api.glTexStorage3D != nullptr : api.glTexStorage2D != nullptr;
    if ((desc.flags & kGLFormatImmutable) != 0 && storage)
    {
        if (threeD)
            api.glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        else
            api.glTexStorage2D(target, levels, desc.internalFormat, width, height);
        return levels;
    }
    const GLint internal = static_cast<GLint>(caps.glesContextLevel == kGLESContextES20 ? desc.externalFormat : desc.internalFormat);
    if (threeD)
        api.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
    else if (dimension == 4)
    {
        for (GLenum face = 0; face < 6; ++face)
            api.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, desc.externalFormat,
                             desc.type, nullptr);
    }
    else
        api.glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
    if (levels > 1)
        api.glGenerateMipmap(target);
    return levels;
}

void SetRenderTextureParamsGLES(GLESApiLayer& api, int dimension)
{
    const GLenum target = api.translator->GetTextureTarget(dimension);
    api.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    api.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLESTexture* GetOrCreateGLESTexture(TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    if (texture == kTextureIDNone || map == nullptr)
        return nullptr;
    GLESTexture* record = map->LookupAs<GLESTexture>(texture);
    if (record == nullptr)
    {
        record = TAVIX_NEW(GLESTexture, MemoryLabel::GfxDevice);
        if (!map->Insert(texture, record))
        {
            TAVIX_DELETE(record, MemoryLabel::GfxDevice);
            return nullptr;
        }
    }
    return record;
}

void DeleteGLESTexture(GLESApiLayer& api, TextureID texture)
{
    TextureIdMap* map = GetTextureIdMap();
    GLESTexture* record = map != nullptr ? map->LookupAs<GLESTexture>(texture) : nullptr;
    if (record == nullptr)
        return;
    map->Erase(texture);
    if (record->name != 0)
    {
        // GL unbinds a deleted texture from the current context's units; the cache must forget it too.
        for (int unit = 0; unit < kGLMaxTextureUnits; ++unit)
        {
            if (api.textureNames[unit] == record->name)
                api.textureNames[unit] = 0;
            if (gDeviceStateGLES != nullptr && gDeviceStateGLES->textureUnits[unit].name == record->name)
                gDeviceStateGLES->textureUnits[unit] = TextureUnitStateGLES{};
        }
        api.glDeleteTextures(1, &record->name);
    }
    TAVIX_DELETE(record, MemoryLabel::GfxDevice);
}
