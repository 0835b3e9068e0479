#pragma once

#include <mutex>

#include "Platform/Metal/MetalTypes.h"

class MTLDevice;

// A buffer in host-visible, coherent memory, mapped for its whole life.
class MTLBuffer : public MTLObject
{
public:
    void* contents() const { return m_Contents; }
    uint64_t length() const { return m_Length; }
    VkBuffer vulkanBuffer() const { return m_Buffer; }

private:
    friend class MTLDevice;
    MTLBuffer(MTLDevice& device) : m_Device(device) {}
    ~MTLBuffer() override;

    MTLDevice& m_Device;
    VkBuffer m_Buffer = nullptr;
    VkDeviceMemory m_Memory = nullptr;
    void* m_Contents = nullptr;
    uint64_t m_Length = 0;
};

struct MTLTextureDescriptor
{
    MTLTextureType textureType = MTLTextureType2D;
    MTLPixelFormat pixelFormat = MTLPixelFormatRGBA8Unorm;
    uint64_t width = 1;
    uint64_t height = 1;
    uint64_t depth = 1;
    uint64_t mipmapLevelCount = 1;
    uint64_t sampleCount = 1;
    uint64_t arrayLength = 1;
    uint64_t usage = MTLTextureUsageShaderRead;

    static MTLTextureDescriptor texture2DDescriptor(MTLPixelFormat format, uint64_t width, uint64_t height, bool mipmapped);
};

// A device-local image kept in the general layout, so that every encoder may use it as it comes.
class MTLTexture : public MTLObject
{
public:
    MTLTextureType textureType() const { return m_Descriptor.textureType; }
    MTLPixelFormat pixelFormat() const { return m_Descriptor.pixelFormat; }
    uint64_t width() const { return m_Descriptor.width; }
    uint64_t height() const { return m_Descriptor.height; }
    uint64_t depth() const { return m_Descriptor.depth; }
    uint64_t mipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }
    uint64_t sampleCount() const { return m_Descriptor.sampleCount; }
    uint64_t arrayLength() const { return m_Descriptor.arrayLength; }
    uint64_t usage() const { return m_Descriptor.usage; }
    MTLDevice& device() const { return m_Device; }

    // CPU copies from and into one slice of a level; rows are bytesPerRow apart, top row first. They
    // wait for the GPU, so work that wrote the texture must have been committed. False when Vulkan
    // fails or the region leaves the level.
    bool replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes, uint64_t bytesPerRow);
    bool getBytes(void* bytes, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level, uint64_t slice) const;

    VkImage vulkanImage() const { return m_Image; }
    // The view shaders sample (every level and layer), made on first use; null when Vulkan refuses it.
    VkImageView vulkanSampledView() const;
    // Layers of the image: 6 per cube, the array length, or the depth of a 3D texture (which the
    // layer lets attachments address slice by slice).
    uint32_t vulkanLayerCount() const;

private:
    friend class MTLDevice;
    MTLTexture(MTLDevice& device, const MTLTextureDescriptor& descriptor) : m_Device(device), m_Descriptor(descriptor) {}
    ~MTLTexture() override;
    bool Transfer(const MTLRegion& region, uint64_t level, uint64_t slice, void* bytes, uint64_t bytesPerRow, bool upload) const;

    MTLDevice& m_Device;
    MTLTextureDescriptor m_Descriptor;
    VkImage m_Image = nullptr;
    VkDeviceMemory m_Memory = nullptr;
    mutable std::mutex m_ViewMutex;
    mutable VkImageView m_SampledView = nullptr;
};

// Bytes of one texel of a colour, depth or stencil format the layer knows; 0 for the others.
uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat format); // 0 for the block-compressed formats
// Bytes of one 4 x 4 block of a block-compressed format; 0 for the others.
uint32_t MTLPixelFormatBlockBytes(MTLPixelFormat format);
bool MTLPixelFormatIsDepth(MTLPixelFormat format);
bool MTLPixelFormatHasStencil(MTLPixelFormat format);
