#pragma once

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "Platform/Metal/MetalArguments.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"

// Kernel arguments: a compute pipeline's own descriptor set (set 0), a binding per slot:
//   buffer i (i < 16)              binding i       storage buffer (constant blocks too: std140 buffers)
//   texture and sampler t (t < 16) binding 16 + t  combined image sampler
constexpr int kMTLComputeArgumentBuffers = 16;
constexpr int kMTLComputeArgumentTextures = 16;
constexpr uint32_t kMTLComputeTextureBinding = 16;
constexpr uint32_t kMTLComputeArgumentBindingCount = 32;

struct MTLComputePipelineDescriptor
{
    std::string label;
    MTLRef<MTLFunction> computeFunction;
};

// The kernel's thread-group size is given at dispatch; a kernel declares it with
// "layout(local_size_x_id = 0, local_size_y_id = 1, local_size_z_id = 2) in;", and the state makes a
// Vulkan pipeline per size (the 1 x 1 x 1 one with the state, so that creation errors reach its maker).
class MTLComputePipelineState : public MTLObject
{
public:
    const MTLComputePipelineDescriptor& descriptor() const { return m_Descriptor; }
    uint64_t maxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }
    // Null when Vulkan refuses the size.
    VkPipeline vulkanPipeline(const MTLSize& threadsPerThreadgroup);

private:
    friend class MTLDevice;
    MTLComputePipelineState(MTLDevice& device, const MTLComputePipelineDescriptor& descriptor, uint64_t maxThreads)
        : m_Device(device), m_Descriptor(descriptor), m_MaxThreads(maxThreads) {}
    ~MTLComputePipelineState() override;
    VkPipeline Build(const MTLSize& size, MTLError* error);

    using SizeKey = std::tuple<uint64_t, uint64_t, uint64_t>;
    MTLDevice& m_Device;
    MTLComputePipelineDescriptor m_Descriptor;
    uint64_t m_MaxThreads;
    std::mutex m_Mutex;
    std::map<SizeKey, VkPipeline> m_Pipelines; // null for a refused size
};

// What one compute encoder has bound per slot (weak: the command buffer keeps them alive).
struct MTLComputeArgumentTable
{
    MTLArgumentTable::BufferSlot buffers[kMTLComputeArgumentBuffers];
    MTLTexture* textures[kMTLComputeArgumentTextures] = {};
    MTLSamplerState* samplers[kMTLComputeArgumentTextures] = {};
    bool dirty = true;
};

// Dispatches recorded into the command buffer between full barriers, so a kernel sees what earlier
// work wrote and later work (draws, copies, the CPU after completion) sees what it wrote.
class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    void setComputePipelineState(MTLComputePipelineState* state);
    void setBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    void setTexture(MTLTexture* texture, uint64_t index);
    void setSamplerState(MTLSamplerState* sampler, uint64_t index);
    void dispatchThreadgroups(const MTLSize& threadgroupsPerGrid, const MTLSize& threadsPerThreadgroup);
    void endEncoding() override;

    const MTLComputeArgumentTable& arguments() const { return m_Arguments; }
    // Dispatches issued, and those skipped for want of a usable pipeline (for the back-end's tests).
    int dispatchCount() const { return m_Dispatches; }
    int skippedDispatchCount() const { return m_SkippedDispatches; }

private:
    friend class MTLCommandBuffer;
    explicit MTLComputeCommandEncoder(MTLCommandBuffer& buffer);
    bool BindArguments();

    VkCommandBuffer m_Commands = nullptr;
    MTLRef<MTLComputePipelineState> m_Pipeline;
    MTLComputeArgumentTable m_Arguments;
    int m_Dispatches = 0;
    int m_SkippedDispatches = 0;
};
