#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "Platform/Metal/MetalArguments.h"
#include "Platform/Metal/MetalCommands.h"
#include "Platform/Metal/MetalCompute.h"
#include "Platform/Metal/MetalDrawable.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalTypes.h"

struct MTLVulkanState;

// Failures a test can make the layer report in place of Vulkan's answer, for paths no software
// rasteriser takes on its own (a lost device, exhausted memory).
enum class MTLInjectedFault
{
    None,
    SubmitDeviceLost,     // every commit fails as if the device were lost
    OutOfDeviceMemory,    // every buffer and texture allocation fails
};

// The GPU: a Vulkan 1.3 device made with no window. One graphics queue; submissions are serialised
// by the device. The completion thread waits for committed buffers in order and runs their handlers.
class MTLDevice : public MTLObject
{
public:
    const std::string& name() const { return m_Name; }
    bool supportsFeatureSet(MTLFeatureSet featureSet) const;
    bool supportsTextureSampleCount(uint64_t sampleCount) const;
    uint64_t maxTextureSize() const;
    // The BC1-BC3 pixel formats can be made and sampled.
    bool supportsBCTextureCompression() const;
    // Buffers bound to the render stages are uniform blocks: they start at multiples of this. A bind
    // between two multiples is seen from the multiple below it (vertex streams still read at theirs).
    uint64_t minimumBufferOffsetAlignment() const;

    // Each new object is retained for the caller; null on failure (with the reason in error where the
    // call has one).
    MTLCommandQueue* newCommandQueue();
    MTLBuffer* newBufferWithLength(uint64_t length);
    MTLBuffer* newBufferWithBytes(const void* bytes, uint64_t length);
    MTLTexture* newTextureWithDescriptor(const MTLTextureDescriptor& descriptor);
    MTLLibrary* newLibraryWithSource(const std::string& source, MTLError* error);
    MTLRenderPipelineState* newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor, MTLError* error);
    MTLDepthStencilState* newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor);
    MTLSamplerState* newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor);
    MTLComputePipelineState* newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor& descriptor, MTLError* error);

    // What an argument slot with nothing bound reads: zeros.
    MTLBuffer* defaultArgumentBuffer() const { return m_DefaultArgumentBuffer.get(); }
    MTLTexture* defaultArgumentTexture() const { return m_DefaultArgumentTexture.get(); }
    MTLSamplerState* defaultArgumentSampler() const { return m_DefaultArgumentSampler.get(); }

    void injectFault(MTLInjectedFault fault) { m_Fault = fault; }
    // Holds the completion thread before its next buffer, as a GPU that completes nothing would.
    void pauseCompletions(bool paused);
    // Returns once every committed buffer has been finished and released by the completion thread:
    // a buffer's handlers run before its release, so a handler having run does not mean that.
    void waitUntilCompletionsIdle();
    // Returns once the driver has finished all it was handed, its own deferred clean-up included
    // (released pipelines are freed on its queue's thread at its next submission).
    void waitUntilIdle();
    MTLInjectedFault injectedFault() const { return m_Fault; }
    // Vulkan objects made and not yet destroyed, by kind (pipelines), for leak and cache tests.
    int livePipelineCount() const;

    MTLVulkanState& vulkan() const { return *m_Vulkan; }
    // Hands a committed buffer to the completion thread (submitted: it carries a fence).
    void QueueForCompletion(MTLCommandBuffer* buffer, bool submitted);
    // Records and runs a one-time command buffer, waiting for it; false when Vulkan fails.
    bool RunImmediate(const std::function<void(VkCommandBuffer)>& record);

private:
    friend MTLDevice* MTLCreateSystemDefaultDevice();
    MTLDevice() = default;
    ~MTLDevice() override;
    bool Init();
    bool CreateArgumentDefaults();
    void CompletionLoop();

    std::string m_Name;
    MTLVulkanState* m_Vulkan = nullptr;
    MTLInjectedFault m_Fault = MTLInjectedFault::None;

    std::mutex m_CompletionMutex;
    std::condition_variable m_CompletionReady;
    std::deque<std::pair<MTLCommandBuffer*, bool>> m_Pending;
    bool m_Stopping = false;
    bool m_Paused = false;
    bool m_Completing = false; // the completion thread holds a buffer it took from m_Pending
    std::condition_variable m_CompletionIdle;
    std::thread m_CompletionThread;
    MTLRef<MTLBuffer> m_DefaultArgumentBuffer;
    MTLRef<MTLTexture> m_DefaultArgumentTexture;
    MTLRef<MTLSamplerState> m_DefaultArgumentSampler;
};

// The system's GPU, retained for the caller; null when no Vulkan device can be made. The loader is
// pointed at Mesa's software rasteriser when the environment names no driver and it is installed.
MTLDevice* MTLCreateSystemDefaultDevice();
