#pragma once

#include <cstddef>
#include <cstdint>

// What the texture base asks of the graphics device: texture ids and sampler state, and the few
// capabilities that decide sampler settings. The device layer installs an implementation once it
// runs; until then (and in tools without a device) texture ids are 0 and settings reach nothing,
// while every CPU-side texture and image path keeps working. Main thread.

class SharedTextureData;

// Device capabilities read by sampler settings.
struct TextureSamplerCaps
{
    int npotSupport = 2;              // 0 none, 1 restricted, 2 full
    bool hasHalfLinearFiltering = true;
    bool hasFloatLinearFiltering = true;
    bool hasDepthFiltering = true;    // render-texture depth formats can be filtered
};

class TextureDeviceBridge
{
public:
    virtual ~TextureDeviceBridge() = default;

    // A new device texture id (never 0).
    virtual uint32_t CreateTextureID() = 0;
    virtual void FreeTextureID(uint32_t textureID) = 0;
    // Sampler state of a device texture, arguments in the device's order.
    virtual void SetTextureParams(uint32_t textureID, int dimension, int filterMode, int wrapMode, int anisotropy, bool hasMipMap,
                                  int colorSpace, float mipBias, int compareMode) = 0;
    virtual const TextureSamplerCaps& GetSamplerCaps() const = 0;

    // Uploads and device facts of the classes with CPU pixels. The defaults stand for a device that
    // takes every format and keeps nothing, so a layer that only handles sampler state still works.
    virtual bool IsFormatSupported(int32_t /*textureFormat*/) const { return true; }
    virtual int GetMaxTextureSize() const { return 16384; }
    // Level 0 first, mipCount levels; the pixels are copied before the call returns.
    virtual void UploadTexture2D(uint32_t /*textureID*/, int /*dimension*/, const uint8_t* /*pixels*/, size_t /*byteCount*/, int /*width*/,
                                 int /*height*/, int32_t /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, int /*usageMode*/,
                                 int /*colorSpace*/)
    {
    }
    // Six faces of faceSize bytes each (every face with its mip chain), in the device's face order.
    virtual void UploadTextureCube(uint32_t /*textureID*/, const uint8_t* /*pixels*/, size_t /*byteCount*/, int /*faceSize*/, int /*width*/,
                                   int32_t /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, int /*colorSpace*/)
    {
    }
    // Levels one after another, each a stack of depth slices.
    virtual void UploadTexture3D(uint32_t /*textureID*/, const uint8_t* /*pixels*/, size_t /*byteCount*/, int /*width*/, int /*height*/,
                                 int /*depth*/, int32_t /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/)
    {
    }
    // depth slices of sliceSize bytes, each with its mip chain.
    virtual void UploadTexture2DArray(uint32_t /*textureID*/, const uint8_t* /*pixels*/, size_t /*sliceSize*/, int /*width*/, int /*height*/,
                                      int /*depth*/, int32_t /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, int /*colorSpace*/)
    {
    }
    // count x 6 faces of faceSize bytes, each with its mip chain.
    virtual void UploadTextureCubeArray(uint32_t /*textureID*/, const uint8_t* /*pixels*/, size_t /*faceSize*/, int /*width*/, int /*count*/,
                                        int32_t /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, int /*colorSpace*/)
    {
    }
    // Hands the device one reference the caller took on pixel data it uploaded; the device drops it
    // once its own thread is done with the data.
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    // Texture shapes beyond 2D and cube, and the array layer limit.
    virtual bool Has3DTextures() const { return true; }
    virtual bool Has2DArrayTextures() const { return true; }
    virtual bool HasCubeArrayTextures() const { return true; }
    virtual int GetMaxTextureArraySlices() const { return 2048; }
    virtual void DeleteTexture(uint32_t /*textureID*/) {}
    virtual void SetTextureName(uint32_t /*textureID*/, const char* /*name*/) {}
    virtual void RegisterNativeTexture(uint32_t /*textureID*/, intptr_t /*nativeTexture*/, int /*dimension*/) {}
    virtual void UnregisterNativeTexture(uint32_t /*textureID*/) {}
};

// Null while no device layer is installed.
TextureDeviceBridge* GetTextureDeviceBridge();
// The caller keeps ownership; null uninstalls.
void SetTextureDeviceBridge(TextureDeviceBridge* bridge);
