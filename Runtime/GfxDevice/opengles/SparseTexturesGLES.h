#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GLESApiLayer;
class GfxDevice;

// Sparse (partially resident) textures: storage committed tile by tile, levels from sparseLevelCount on
// (the mip tail) committed whole. The registry maps the device's sparse textures to their tile grid;
// device thread only, no lock.
struct SparseTextureGLES
{
    int32_t width = 0, height = 0;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t sparseLevelCount = 0;
    uint32_t formatRow = 0;
};

// Whether a texture of width x height is a whole number of tiles; logs the refusal when it is not. A
// tile edge of 0 fits only an edge of 0; 0xFFFFFFFF fits every edge.
bool CheckSparseTileGrid(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight);

// GL layer: page commitment of a region, and sparse storage for the texture bound on the active unit.
void TexPageCommitmentGLES(GLESApiLayer& api, int dimension, int level, int x, int y, int z, int width, int height, int depth,
                           bool commit);
bool CreateSparseTextureStorageGLES(GLESApiLayer& api, int dimension, uint32_t formatRow, int mipCount, int width, int height,
                                    int& tileWidth, int& tileHeight, int& sparseLevelCount);

// Device level. CreateSparseTexture answers the tile size, 1x1 when the size does not fit the grid and
// 0x0 without sparse texture support (nothing is made then).
SparseTextureInfo CreateSparseTextureGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int width, int height,
                                          uint32_t formatRow, int mipCount);
// Commits the tile (data given) or releases it (null) and uploads the data; nothing for an id that
// is not sparse.
void UploadSparseTextureTileGLES(GfxDevice& device, GLESApiLayer& api, TextureID texture, int tileX, int tileY, int level,
                                 const uint8_t* data);
void DestroySparseTextureGLES(TextureID texture);
const SparseTextureGLES* FindSparseTextureGLES(TextureID texture);
void ClearSparseTextureRegistryGLES();
