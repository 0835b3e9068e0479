#pragma once

// The layer's private view of Vulkan; included by Platform/Metal sources only.

#include <vulkan/vulkan.h>

#include <atomic>
#include <mutex>

#include "Platform/Metal/MetalTypes.h"

struct MTLVulkanState
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory{};
    VkResolveModeFlags depthResolveModes = 0;
    bool astc = false;
    bool bc = false;
    bool fillModeNonSolid = false;
    bool surfaces = false;   // window-system surface extensions enabled on the instance
    bool swapchains = false; // and swapchains on the device
    bool samplerAnisotropy = false;
    VkDescriptorSetLayout argumentSetLayout = VK_NULL_HANDLE; // the argument table's slots (MetalArguments.h)
    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;         // that one set, shared by every pipeline
    VkDescriptorSetLayout computeSetLayout = VK_NULL_HANDLE;  // the compute argument table (MetalCompute.h)
    VkPipelineLayout computePipelineLayout = VK_NULL_HANDLE;  // that set, shared by every compute pipeline
    std::mutex queueMutex;                            // vkQueueSubmit and vkQueueWaitIdle
    std::atomic<int> livePipelines{0};
};

VkFormat MTLToVkFormat(MTLPixelFormat format);
VkImageAspectFlags MTLAspectOf(MTLPixelFormat format);
VkCompareOp MTLToVkCompare(MTLCompareFunction function);
// The memory type index with the flags among the allowed types; UINT32_MAX when none.
uint32_t MTLFindMemoryType(const MTLVulkanState& vulkan, uint32_t allowedTypes, VkMemoryPropertyFlags flags);
const char* MTLVkResultName(VkResult result);
// A transient pool with one primary command buffer, begun for a single submission, and its fence.
// On failure what was made is left for MTLDestroyOneTimeCommands.
bool MTLBeginOneTimeCommands(MTLVulkanState& vulkan, VkCommandPool& pool, VkCommandBuffer& commands, VkFence& fence);
void MTLDestroyOneTimeCommands(MTLVulkanState& vulkan, VkCommandPool pool, VkFence fence);
// The argument set layout and the pipeline layout every pipeline is made with.
bool MTLCreateArgumentLayout(MTLVulkanState& vulkan);
bool MTLCreateComputeArgumentLayout(MTLVulkanState& vulkan);
// Writes a set whose bindings are bufferCount buffers of the type, then imageCount combined image samplers.
void MTLWriteArgumentSet(MTLVulkanState& vulkan, VkDescriptorSet set, VkDescriptorType bufferType, const VkDescriptorBufferInfo* buffers,
                         uint32_t bufferCount, const VkDescriptorImageInfo* images, uint32_t imageCount);
// A full memory barrier between everything recorded before and after.
void MTLFullBarrier(VkCommandBuffer commands);
