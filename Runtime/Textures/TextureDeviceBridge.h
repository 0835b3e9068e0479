#pragma once

#include <cstddef>
#include <cstdint>

// What the texture base asks of the graphics device: texture ids and sampler state, and the few
// capabilities that decide sampler settings. The device layer installs an implementation once it
// runs; until then (and in tools without a device) texture ids are 0 and settings reach nothing,
// while every CPU-side texture and image path keeps working. Main thread.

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
    virtual void DeleteTexture(uint32_t /*textureID*/) {}
    virtual void SetTextureName(uint32_t /*textureID*/, const char* /*name*/) {}
    virtual void RegisterNativeTexture(uint32_t /*textureID*/, intptr_t /*nativeTexture*/, int /*dimension*/) {}
    virtual void UnregisterNativeTexture(uint32_t /*textureID*/) {}
};

// Null while no device layer is installed.
TextureDeviceBridge* GetTextureDeviceBridge();
// The caller keeps ownership; null uninstalls.
void SetTextureDeviceBridge(TextureDeviceBridge* bridge);
