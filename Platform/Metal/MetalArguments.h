#pragma once

#include <cstdint>
#include <string>

#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalTypes.h"

class MTLDevice;

enum MTLSamplerMinMagFilter : uint64_t
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};

enum MTLSamplerMipFilter : uint64_t
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};

enum MTLSamplerAddressMode : uint64_t
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeRepeat = 2,
};

struct MTLSamplerDescriptor
{
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    uint64_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    std::string label;
};

class MTLSamplerState : public MTLObject
{
public:
    const MTLSamplerDescriptor& descriptor() const { return m_Descriptor; }
    VkSampler vulkanSampler() const { return m_Sampler; }

private:
    friend class MTLDevice;
    MTLSamplerState(MTLDevice& device, const MTLSamplerDescriptor& descriptor) : m_Device(device), m_Descriptor(descriptor) {}
    ~MTLSamplerState() override;

    MTLDevice& m_Device;
    MTLSamplerDescriptor m_Descriptor;
    VkSampler m_Sampler = nullptr;
};

// Shader arguments: every pipeline shares one descriptor set (set 0) whose bindings stand for the
// argument table's slots, so a shader names a slot by its binding number:
//   vertex-stage buffer i (i < 8)        binding i       uniform block
//   fragment-stage buffer i (i < 8)      binding 8 + i   uniform block
//   fragment texture and sampler t (<16) binding 16 + t  combined image sampler
//   vertex texture and sampler t (< 4)   binding 32 + t  combined image sampler
// Vertex-stage buffer indices the vertex descriptor reads are vertex streams as well.
constexpr int kMTLArgumentBuffers = 8;
constexpr int kMTLFragmentArgumentTextures = 16;
constexpr int kMTLVertexArgumentTextures = 4;
constexpr uint32_t kMTLVertexBufferBinding = 0;
constexpr uint32_t kMTLFragmentBufferBinding = 8;
constexpr uint32_t kMTLFragmentTextureBinding = 16;
constexpr uint32_t kMTLVertexTextureBinding = 32;
constexpr uint32_t kMTLArgumentBindingCount = 36;

// What one render encoder has bound per slot. Weak pointers: the encoder's command buffer keeps
// every bound object alive.
struct MTLArgumentTable
{
    struct BufferSlot
    {
        MTLBuffer* buffer = nullptr;
        uint64_t offset = 0;
    };
    BufferSlot vertexBuffers[kMTLArgumentBuffers];
    BufferSlot fragmentBuffers[kMTLArgumentBuffers];
    MTLTexture* fragmentTextures[kMTLFragmentArgumentTextures] = {};
    MTLSamplerState* fragmentSamplers[kMTLFragmentArgumentTextures] = {};
    MTLTexture* vertexTextures[kMTLVertexArgumentTextures] = {};
    MTLSamplerState* vertexSamplers[kMTLVertexArgumentTextures] = {};
    bool dirty = true;
};
