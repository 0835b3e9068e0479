#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GLESApiLayer;

// The device's record per TextureID in the texture id map. A record made on demand starts as name 0,
// dimension 2, row 3, one texel, one mip. The map never owns it: whoever deletes the texture frees it.
struct GLESTexture
{
    uint32_t name = 0;
    uint64_t lastWrite = 0; // sequence number of the last random-write to it, 0 never
    int32_t dimension = 2;  // 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    uint32_t formatRow = 3;
    int32_t width = 1, height = 1, depth = 1;
    int32_t mipCount = 1;
    uint32_t internalFormat = 0;
};

// What render surfaces need of texture storage; the texture upload code completes these. Every call
// keeps the active unit's binding.
uint32_t GenTextureGLES(GLESApiLayer& api);
// Levels of a full mip chain down to one texel.
int ComputeMipLevelCount(int width, int height, int depth);
// Storage for mipCount levels of the row; the mip count in use.
int AllocateTextureStorageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int mipCount,
                               int width, int height, int depth);
// Bilinear, clamped, no mips: the sampling state of a render texture.
void SetRenderTextureParamsGLES(GLESApiLayer& api, int dimension);

// The record of an id, made and registered on first request; null for id 0 or without a map.
GLESTexture* GetOrCreateGLESTexture(TextureID texture);
// Deletes the GL texture (unbinding it from every unit the cache holds it on), drops the id from the
// map and frees the record. Nothing for an id without a record.
void DeleteGLESTexture(GLESApiLayer& api, TextureID texture);
