#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GLESApiLayer;
struct DeviceStateGLES;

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
    bool hasUploadStorage = false; // storage made by an upload for the format row, size and mips above
    // The last upload that passed its check and went to GL without a conversion or a swizzle: a repeat
    // of it with at least lastUploadBytes of data passes the check again and goes to lastUploadRow.
    struct UploadRequest
    {
        int32_t format = -1; // none yet
        int32_t dimension = 0;
        int32_t colorSpace = 0;
        int32_t width = 0, height = 0, depth = 0;
        int32_t mipCount = 0;
        int32_t elements = 0;
        size_t elementStride = 0;
        bool operator==(const UploadRequest&) const = default;
    };
    UploadRequest lastUpload;
    size_t lastUploadBytes = 0;
    uint32_t lastUploadRow = 0;
};

// Sampler kinds of BindTextureUnitGLES: 0 point clamp, 1 bilinear clamp, 2 point repeat, 3 bilinear
// repeat; 4 and above bind no sampler object.
constexpr int kSamplerKindNone = 4;

// --- GL texture objects (TextureGLES.cpp). Every call keeps the active unit's binding unless said
// otherwise; none reads GL errors (the caller's error check does). Dimensions 2-6 as in GLESTexture.

uint32_t GenTextureGLES(GLESApiLayer& api);
// Generates a name and allocates its storage; the reserved argument of the device interface is dropped.
uint32_t CreateTextureGLES(GLESApiLayer& api, int dimension, uint32_t formatRow, int mipCount, int width, int height,
                           int depth);
// Levels of a full mip chain down to one texel.
int ComputeMipLevelCount(int width, int height, int depth);
// The levels a texture of the row keeps when mipCount are asked for: block formats stop at their
// smallest block edge (PVRTC 2-bit 16, PVRTC 4-bit 8 in 2D and 16 otherwise, 4x4 blocks 4).
int ComputeMipsInUse(uint32_t formatRow, int dimension, int mipCount);
// Storage for the levels in use (immutable where the row asks for it, else level 0 plus generated
// mips); an already immutable texture is left alone. Returns the mip count in use.
int AllocateTextureStorageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int mipCount,
                               int width, int height, int depth);
// One level of one face (cubes) or layer (arrays) of the texture; imageSize is the compressed size.
void UploadTextureImageGLES(GLESApiLayer& api, uint32_t name, int dimension, int faceOrLayer, uint32_t formatRow, int level,
                            int width, int height, int depth, size_t imageSize, const void* data);
void UploadTextureSubImageGLES(GLESApiLayer& api, uint32_t name, int dimension, uint32_t formatRow, int level, int x, int y,
                               int z, int width, int height, int depth, size_t imageSize, const void* data);
// Sampling parameters of the texture bound on the active unit with that dimension.
void SetTextureParamsGLES(GLESApiLayer& api, int dimension, int filterMode, int wrapMode, int anisotropy, bool hasMips,
                          int compareMode, float mipBias, int sRGBDecode);
void SetTextureSwizzleGLES(GLESApiLayer& api, int dimension, int pattern);
void GenerateMipsGLES(GLESApiLayer& api, uint32_t name, int dimension);
// Copies layerCount layers (slices for 3D) and mipCount levels; nothing without copy-image support.
void CopyImageGLES(GLESApiLayer& api, uint32_t source, int sourceDimension, int sourceLevel, int sourceX, int sourceY,
                   int sourceSlice, uint32_t destination, int destinationDimension, int destinationLevel,
                   int destinationX, int destinationY, int destinationSlice, int width, int height, int depth,
                   int layerCount, int mipCount);
// Unbinds the texture from every unit that holds it (keeping the active unit), deletes it and sets the
// name to 0xFFFFFFFF. Names 0 and 0xFFFFFFFF are left alone.
void DeleteTextureGLES(GLESApiLayer& api, uint32_t& name);
uint32_t CreateSamplerGLES(GLESApiLayer& api, int filterMode, int wrapMode, int anisotropy);
void DeleteSamplerGLES(GLESApiLayer& api, uint32_t& sampler);
// Bilinear, clamped, no mips: the sampling state of a render texture.
void SetRenderTextureParamsGLES(GLESApiLayer& api, int dimension);

// --- records in the texture id map ---

// The record of an id, made and registered on first request; null for id 0 or without a map.
GLESTexture* GetOrCreateGLESTexture(TextureID texture);
// The record, with a GL texture of the dimension generated when it has none yet.
GLESTexture* FindOrCreateTextureGLES(GLESApiLayer& api, TextureID texture, int dimension);
// The record or null; never creates.
GLESTexture* FindTextureGLES(TextureID texture);
// Deletes the GL texture (unbinding it from every unit the device state and the layer hold it on),
// drops the id from the map and frees the record. Nothing for an id without a record.
void DeleteGLESTexture(GLESApiLayer& api, TextureID texture);
