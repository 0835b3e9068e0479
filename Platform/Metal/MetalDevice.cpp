/*
 * Brings up the Vulkan instance, device and queue, answers capability queries from what was found
 * then, and runs the thread that completes command buffers. Init stores its handles in one shared
 * state as it goes, so the destructor can clear up after a start that stopped halfway. Work
 * reaches the GPU here through RunImmediate, which blocks until it is done, while
 * QueueForCompletion hands committed buffers to CompletionLoop, which waits for their fences in
 * order. The queue mutex guards the Vulkan queue; the completion mutex guards the pending list and
 * its flags.
 */
#include "Platform/Metal/MetalDevice.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Metal/MetalVulkan.h"

namespace
{
// Vulkan's sample-count bits equal the counts themselves, so this mask is 2 + 4 + 8 = 14. A count
// of 1 is answered separately, and 16 and above are never offered.
constexpr uint32_t kSampleCountsAsked = VK_SAMPLE_COUNT_2_BIT | VK_SAMPLE_COUNT_4_BIT | VK_SAMPLE_COUNT_8_BIT;

// A variable that is set but empty counts as absent.
bool EnvironmentNames(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0';
}

// Accepts absolute paths only: "wayland-0" is refused, "/run/wayland-0" accepted.
bool EnvironmentNamesPath(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/';
}

// Whether this process could reach the window system behind a surface extension. The loader's
// device-selection layer connects to the server of every enabled one (and complains where there is
// none), so a run without a display asks for none.
bool WindowSystemReachable(const char* extension)
{
    if (std::strcmp(extension, "VK_KHR_wayland_surface") == 0)
    {
        // The compositor's socket lives in the runtime folder unless its name is a whole path.
        return EnvironmentNamesPath("XDG_RUNTIME_DIR") || EnvironmentNamesPath("WAYLAND_DISPLAY");
    }
    return EnvironmentNames("DISPLAY");
}
} // namespace

// The strings are literals, so callers may keep the pointer. Results not listed share the last
// name.
const char* MTLVkResultName(VkResult result)
{
    switch (result)
    {
    case VK_SUCCESS: return "VK_SUCCESS";
    case VK_TIMEOUT: return "VK_TIMEOUT";
    case VK_ERROR_OUT_OF_HOST_MEMORY: return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY: return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED: return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST: return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_FEATURE_NOT_PRESENT: return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER: return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_FORMAT_NOT_SUPPORTED: return "VK_ERROR_FORMAT_NOT_SUPPORTED";
    case VK_ERROR_INVALID_SHADER_NV: return "VK_ERROR_INVALID_SHADER_NV";
    default: return "VK_ERROR_UNKNOWN";
    }
}

// Returns the first type that is both allowed and has all the wanted flags. With allowedTypes 6
// (binary 110) type 0 is passed over and types 1 and 2 are tested in turn. Callers must check for
// UINT32_MAX, which means no type fits and is not a valid index.
uint32_t MTLFindMemoryType(const MTLVulkanState& vulkan, uint32_t allowedTypes, VkMemoryPropertyFlags flags)
{
    for (uint32_t i = 0; i < vulkan.memory.memoryTypeCount; ++i)
        if ((allowedTypes & (1u << i)) != 0 && (vulkan.memory.memoryTypes[i].propertyFlags & flags) == flags)
            return i;
    return UINT32_MAX;
}

// Makes all earlier writes visible to all later commands, at the price of letting nothing overlap
// across it. It is a plain memory barrier and changes no image layout.
void MTLFullBarrier(VkCommandBuffer commands)
{
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0,
                         nullptr, 0, nullptr);
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    MTLDevice* device = new MTLDevice();
    if (!device->Init())
    {
        // Init may have stopped at any step, which is why the destructor tests each handle before
        // destroying it.
        device->release();
        return nullptr;
    }
    return device;
}

bool MTLDevice::Init()
{
    m_Vulkan = new MTLVulkanState();
    MTLVulkanState& vk = *m_Vulkan;

    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "Tavix";
    app.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    // No window is needed, but where the loader offers surfaces for a reachable window system a
    // layer may later present to one.
    uint32_t extensionCount = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateInstanceExtensionProperties(nullptr, &extensionCount, available.data());
    std::vector<const char*> surfaceExtensions;
    for (const char* wanted : {"VK_KHR_surface", "VK_KHR_xlib_surface", "VK_KHR_xcb_surface", "VK_KHR_wayland_surface"})
    {
        // VK_KHR_surface comes first and skips the display test, as the window-system extensions
        // depend on it. With only DISPLAY set and everything available, the list becomes surface,
        // xlib, xcb.
        if (std::strcmp(wanted, "VK_KHR_surface") != 0 && !WindowSystemReachable(wanted))
            continue;
        for (const VkExtensionProperties& extension : available)
            if (std::strcmp(extension.extensionName, wanted) == 0)
                surfaceExtensions.push_back(wanted);
    }
    // The base extension alone can make no surface, so at least one window system must have joined
    // it. Otherwise the instance is created without extensions and vk.surfaces is left alone.
    if (surfaceExtensions.size() > 1 && std::strcmp(surfaceExtensions[0], "VK_KHR_surface") == 0)
    {
        instanceInfo.enabledExtensionCount = static_cast<uint32_t>(surfaceExtensions.size());
        instanceInfo.ppEnabledExtensionNames = surfaceExtensions.data();
        vk.surfaces = surfaceExtensions.size() > 1;
    }
    if (vkCreateInstance(&instanceInfo, nullptr, &vk.instance) != VK_SUCCESS)
        return false;

    // The first device at Vulkan 1.3 with a graphics queue; a software rasteriser is taken last
    // only when a hardware device offers the same.
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(vk.instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(vk.instance, &count, devices.data());
    for (VkPhysicalDevice candidate : devices)
    {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(candidate, &properties);
        // The device's own version is tested, since a 1.3 instance may also list older devices.
        if (properties.apiVersion < VK_API_VERSION_1_3)
            continue;
        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(candidate, &familyCount, families.data());
        for (uint32_t f = 0; f < familyCount; ++f)
        {
            if ((families[f].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0)
            {
                vk.physicalDevice = candidate;
                vk.queueFamily = f;
                vk.properties = properties;
                // Leaves only the family loop; the test after it ends the search over devices.
                break;
            }
        }
        if (vk.physicalDevice != VK_NULL_HANDLE)
            break;
    }
    if (vk.physicalDevice == VK_NULL_HANDLE)
        return false;
    m_Name = vk.properties.deviceName;
    vkGetPhysicalDeviceMemoryProperties(vk.physicalDevice, &vk.memory);

    VkPhysicalDeviceVulkan12Properties properties12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties2.pNext = &properties12;
    vkGetPhysicalDeviceProperties2(vk.physicalDevice, &properties2);
    // Only modes that work for both depth and stencil remain: if depth offers sample-zero and
    // average but stencil only sample-zero, the result is sample-zero.
    vk.depthResolveModes = properties12.supportedDepthResolveModes & properties12.supportedStencilResolveModes;

    VkPhysicalDeviceVulkan13Features features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features2.pNext = &features13;
    vkGetPhysicalDeviceFeatures2(vk.physicalDevice, &features2);
    // Render passes are recorded as dynamic rendering, so a device without it is of no use here.
    if (features13.dynamicRendering != VK_TRUE)
        return false;
    vk.astc = features2.features.textureCompressionASTC_LDR == VK_TRUE;
    vk.bc = features2.features.textureCompressionBC == VK_TRUE;
    vk.fillModeNonSolid = features2.features.fillModeNonSolid == VK_TRUE;

    VkPhysicalDeviceVulkan13Features enable13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    enable13.dynamicRendering = VK_TRUE;
    VkPhysicalDeviceFeatures2 enable{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    enable.pNext = &enable13;
    // Optional features are copied from what the device reported, because vkCreateDevice fails
    // when asked for one it lacks. A feature not named here stays off even where the hardware has
    // it, so code that needs another must have it added.
    enable.features.fillModeNonSolid = features2.features.fillModeNonSolid;
    enable.features.independentBlend = features2.features.independentBlend;
    enable.features.textureCompressionASTC_LDR = features2.features.textureCompressionASTC_LDR;
    enable.features.textureCompressionBC = features2.features.textureCompressionBC;
    enable.features.imageCubeArray = features2.features.imageCubeArray;
    enable.features.samplerAnisotropy = features2.features.samplerAnisotropy;
    vk.samplerAnisotropy = features2.features.samplerAnisotropy == VK_TRUE;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = vk.queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = &enable;
    const char* swapchainExtension = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    uint32_t deviceExtensionCount = 0;
    vkEnumerateDeviceExtensionProperties(vk.physicalDevice, nullptr, &deviceExtensionCount, nullptr);
    std::vector<VkExtensionProperties> deviceExtensions(deviceExtensionCount);
    vkEnumerateDeviceExtensionProperties(vk.physicalDevice, nullptr, &deviceExtensionCount, deviceExtensions.data());
    // Swapchains need the surface extension on the instance, so they stay off without one even if
    // the device lists the extension.
    for (const VkExtensionProperties& extension : deviceExtensions)
        vk.swapchains = vk.swapchains || (vk.surfaces && std::strcmp(extension.extensionName, swapchainExtension) == 0);
    if (vk.swapchains)
    {
        deviceInfo.enabledExtensionCount = 1;
        deviceInfo.ppEnabledExtensionNames = &swapchainExtension;
    }
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    if (vkCreateDevice(vk.physicalDevice, &deviceInfo, nullptr, &vk.device) != VK_SUCCESS)
        return false;
    vkGetDeviceQueue(vk.device, vk.queueFamily, 0, &vk.queue);

    if (!MTLCreateArgumentLayout(vk) || !MTLCreateComputeArgumentLayout(vk))
        return false;

    // Started only once the handles it uses exist. If the defaults below fail, the thread is
    // already running and the destructor stops it.
    m_CompletionThread = std::thread([this] { CompletionLoop(); });
    return CreateArgumentDefaults();
}

MTLDevice::~MTLDevice()
{
    // Work still in flight may read the default arguments freed below: it ends first (its handlers
    // then run on the completion thread, which stops after them).
    if (m_Vulkan != nullptr && m_Vulkan->device != VK_NULL_HANDLE)
        vkDeviceWaitIdle(m_Vulkan->device);
    if (m_CompletionThread.joinable())
    {
        {
            // The flag is set under the mutex so that the thread cannot test it, miss the change
            // and then sleep through the notification.
            std::lock_guard<std::mutex> lock(m_CompletionMutex);
            m_Stopping = true;
        }
        m_CompletionReady.notify_all();
        m_CompletionIdle.notify_all();
        // The loop leaves only when its list is empty, so buffers still pending are finished
        // first, even while completions are paused.
        m_CompletionThread.join();
    }
    if (m_Vulkan == nullptr)
        return;
    MTLVulkanState& vk = *m_Vulkan;
    // The defaults must be released while the Vulkan device still exists, hence before
    // vkDestroyDevice.
    m_DefaultArgumentBuffer.reset();
    m_DefaultArgumentTexture.reset();
    m_DefaultArgumentSampler.reset();
    if (vk.device != VK_NULL_HANDLE)
    {
        vkDeviceWaitIdle(vk.device);
        if (vk.argumentSetLayout != VK_NULL_HANDLE)
            vkDestroyDescriptorSetLayout(vk.device, vk.argumentSetLayout, nullptr);
        if (vk.pipelineLayout != VK_NULL_HANDLE)
            vkDestroyPipelineLayout(vk.device, vk.pipelineLayout, nullptr);
        if (vk.computeSetLayout != VK_NULL_HANDLE)
            vkDestroyDescriptorSetLayout(vk.device, vk.computeSetLayout, nullptr);
        if (vk.computePipelineLayout != VK_NULL_HANDLE)
            vkDestroyPipelineLayout(vk.device, vk.computePipelineLayout, nullptr);
        vkDestroyDevice(vk.device, nullptr);
    }
    // The instance goes after the device made from it, and the state holding both handles last.
    if (vk.instance != VK_NULL_HANDLE)
        vkDestroyInstance(vk.instance, nullptr);
    delete m_Vulkan;
}

bool MTLDevice::supportsFeatureSet(MTLFeatureSet featureSet) const
{
    switch (featureSet)
    {
    case MTLFeatureSet_iOS_GPUFamily1_v1: return true;
    case MTLFeatureSet_iOS_GPUFamily2_v1: return m_Vulkan->astc;
    // Rests on the combined mask from Init, so sample-zero resolve must work for depth and stencil
    // alike.
    case MTLFeatureSet_iOS_GPUFamily3_v1: return (m_Vulkan->depthResolveModes & VK_RESOLVE_MODE_SAMPLE_ZERO_BIT) != 0;
    }
    return false;
}

bool MTLDevice::supportsTextureSampleCount(uint64_t sampleCount) const
{
    if (sampleCount == 1)
        return true;
    const VkPhysicalDeviceLimits& limits = m_Vulkan->properties.limits;
    const uint32_t counts = limits.framebufferColorSampleCounts & limits.framebufferDepthSampleCounts & kSampleCountsAsked;
    // Suppose the device allows 1, 2 and 4, so counts is 6. Then 4 passes: 4 & 6 is not zero and 4
    // & 3 is 0. 6 shares bits with the mask but fails the power-of-two test, as 6 & 5 = 4. 8 and 0
    // share no bit and fail. The bound of 64 is tested before the cast to 32 bits.
    return sampleCount <= 64 && (counts & static_cast<uint32_t>(sampleCount)) != 0 && (sampleCount & (sampleCount - 1)) == 0;
}

uint64_t MTLDevice::maxTextureSize() const
{
    return m_Vulkan->properties.limits.maxImageDimension2D;
}

bool MTLDevice::supportsBCTextureCompression() const
{
    return m_Vulkan->bc;
}

uint64_t MTLDevice::minimumBufferOffsetAlignment() const
{
    // Never returns 0, so callers can divide or round by it.
    return std::max<uint64_t>(m_Vulkan->properties.limits.minUniformBufferOffsetAlignment, 1);
}

int MTLDevice::livePipelineCount() const
{
    // Counts pipelines of all states on this device that add to the shared counter, compute ones
    // among them; a refused size adds nothing.
    return m_Vulkan->livePipelines.load();
}

MTLCommandQueue* MTLDevice::newCommandQueue()
{
    return new MTLCommandQueue(*this);
}

MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor)
{
    // Takes no device: the state is built from the descriptor alone, and nothing here can fail on
    // Vulkan's side.
    MTLDepthStencilState* state = new MTLDepthStencilState(descriptor);
    state->setLabel(descriptor.label);
    return state;
}

// Pool, buffer and fence serve a single submission. The caller must pass pool and fence as null
// and call MTLDestroyOneTimeCommands even after a false result, since a failure at a later step
// leaves the earlier handles in them.
bool MTLBeginOneTimeCommands(MTLVulkanState& vk, VkCommandPool& pool, VkCommandBuffer& commands, VkFence& fence)
{
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = vk.queueFamily;
    if (vkCreateCommandPool(vk.device, &poolInfo, nullptr, &pool) != VK_SUCCESS)
        return false;
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = pool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkAllocateCommandBuffers(vk.device, &allocateInfo, &commands) != VK_SUCCESS ||
        vkCreateFence(vk.device, &fenceInfo, nullptr, &fence) != VK_SUCCESS)
        return false;
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    return vkBeginCommandBuffer(commands, &begin) == VK_SUCCESS;
}

void MTLDestroyOneTimeCommands(MTLVulkanState& vk, VkCommandPool pool, VkFence fence)
{
    if (fence != VK_NULL_HANDLE)
        vkDestroyFence(vk.device, fence, nullptr);
    // Destroying the pool frees its command buffer too, which is why no buffer is passed in.
    if (pool != VK_NULL_HANDLE)
        vkDestroyCommandPool(vk.device, pool, nullptr);
}

// Records through the callback, submits and blocks until the GPU is done, so the caller may free
// what the commands used as soon as this returns. The callback is not called when the command
// buffer cannot be started.
bool MTLDevice::RunImmediate(const std::function<void(VkCommandBuffer)>& record)
{
    MTLVulkanState& vk = *m_Vulkan;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    bool ok = MTLBeginOneTimeCommands(vk, pool, commands, fence);
    if (ok)
    {
        // The barriers on both sides order the commands against work submitted earlier and later
        // on the same queue, so the callback need not care about either.
        MTLFullBarrier(commands);
        record(commands);
        MTLFullBarrier(commands);
        ok = vkEndCommandBuffer(commands) == VK_SUCCESS;
    }
    if (ok)
    {
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        {
            // A Vulkan queue allows one user at a time. The lock ends before the fence wait, so
            // other threads can submit meanwhile. An injected fault skips the submission and takes
            // the same path as a real failure.
            std::lock_guard<std::mutex> lock(vk.queueMutex);
            ok = m_Fault != MTLInjectedFault::SubmitDeviceLost && vkQueueSubmit(vk.queue, 1, &submit, fence) == VK_SUCCESS;
        }
        ok = ok && vkWaitForFences(vk.device, 1, &fence, VK_TRUE, UINT64_MAX) == VK_SUCCESS;
    }
    MTLDestroyOneTimeCommands(vk, pool, fence);
    return ok;
}

void MTLDevice::QueueForCompletion(MTLCommandBuffer* buffer, bool submitted)
{
    // This reference belongs to the completion thread, which releases it after Finish; the caller
    // may drop its own at once.
    buffer->retain();
    {
        std::lock_guard<std::mutex> lock(m_CompletionMutex);
        m_Pending.emplace_back(buffer, submitted);
    }
    m_CompletionReady.notify_one();
}

void MTLDevice::pauseCompletions(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_CompletionMutex);
        // A buffer the thread has already taken is still finished; the pause holds back only those
        // in the list.
        m_Paused = paused;
    }
    m_CompletionReady.notify_all();
}

void MTLDevice::CompletionLoop()
{
    for (;;)
    {
        std::pair<MTLCommandBuffer*, bool> next;
        {
            std::unique_lock<std::mutex> lock(m_CompletionMutex);
            // Stopping overrides a pause. The loop then runs on until the list is empty, so each
            // queued buffer still gets its Finish.
            m_CompletionReady.wait(lock, [this] { return m_Stopping || (!m_Paused && !m_Pending.empty()); });
            if (m_Pending.empty())
                return;
            next = m_Pending.front();
            m_Pending.pop_front();
            // Set under the same lock as the removal; otherwise waitUntilCompletionsIdle could see
            // an empty list while this buffer is still being finished.
            m_Completing = true;
        }
        MTLCommandBuffer* buffer = next.first;
        if (next.second)
        {
            const VkResult result = vkWaitForFences(m_Vulkan->device, 1, &buffer->m_Fence, VK_TRUE, UINT64_MAX);
            // Runs without the completion mutex, since handlers are outside code: one that led to
            // QueueForCompletion would lock up if the mutex were held.
            buffer->Finish(result == VK_SUCCESS, MTLVkResultName(result));
        }
        else
        {
            // Never submitted, so its fence would not be signalled and a wait would not end. The
            // buffer still passes through the list, which keeps completions in the order they were
            // queued.
            buffer->Finish(false, nullptr);
        }
        // Released before m_Completing is cleared, so once the device reports idle this thread's
        // reference is gone too.
        buffer->release();
        {
            std::lock_guard<std::mutex> lock(m_CompletionMutex);
            m_Completing = false;
        }
        m_CompletionIdle.notify_all();
    }
}

// Must not be called from a completion handler: m_Completing is true while one runs, so the thread
// would wait for itself. While completions are paused with buffers pending, it blocks until they
// resume or the device stops.
void MTLDevice::waitUntilCompletionsIdle()
{
    std::unique_lock<std::mutex> lock(m_CompletionMutex);
    m_CompletionIdle.wait(lock, [this] { return m_Stopping || (m_Pending.empty() && !m_Completing); });
}

void MTLDevice::waitUntilIdle()
{
    if (m_Vulkan == nullptr || m_Vulkan->device == VK_NULL_HANDLE)
        return;
    // Waiting for the device counts as use of its queues, so submissions from other threads are
    // held off until both waits are over. Handlers may still be running afterwards;
    // waitUntilCompletionsIdle covers those.
    std::lock_guard<std::mutex> lock(m_Vulkan->queueMutex);
    // The driver signals a submission before it frees what was released meanwhile; its next
    // submission is only taken after that: the second wait returns once the clean-up is over.
    vkDeviceWaitIdle(m_Vulkan->device);
    vkDeviceWaitIdle(m_Vulkan->device);
}
