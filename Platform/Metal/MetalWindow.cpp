/*
 * Shows finished textures in an SDL window through a Vulkan swapchain. Create checks the window
 * and device, makes the surface, and has BuildSwapchain choose format, size and image count;
 * Present then acquires an image, blits the texture into it and queues it for display. Size
 * changes are handled by marking the swapchain out of date and building it again in a later step.
 * The Vulkan objects live in one state record, whose handles start null so that the destructor can
 * clear up after a Create that stopped halfway.
 */
#include "Platform/Metal/MetalWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_vulkan.h>

#include <algorithm>
#include <vector>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalVulkan.h"

namespace
{
// A present waits at most this long for a swapchain image, so a stuck window system cannot hang it.
constexpr uint64_t kAcquireTimeoutNs = 2'000'000'000ull;
// A wish that BuildSwapchain fits into the limits the surface reports.
constexpr uint32_t kWantedImageCount = 2;

// Records a layout change that also orders everything before it against everything after it. The
// range is one level and one layer, which matches the swapchain's single-layer images.
void Transition(VkCommandBuffer commands, VkImage image, VkImageLayout from, VkImageLayout to)
{
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
}
} // namespace

// Defined here so that the header needs no Vulkan include. The images belong to the swapchain and
// go with it; the window is borrowed and must outlive this object.
struct MTLWindowSwapchainState
{
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    std::vector<VkImage> images;
    VkExtent2D extent{};
    // Signalled when an acquired image may be written. One fence serves every present, so it has
    // to be reset before the next acquire.
    VkFence acquired = VK_NULL_HANDLE;
    SDL_Window* window = nullptr;
    bool outOfDate = false; // the window changed size: the next present rebuilds the swapchain
};

MTLWindowSwapchain::MTLWindowSwapchain(MTLDevice& device) : m_Device(device), m_State(new MTLWindowSwapchainState()) {}

// On any failure the partly filled result is destroyed on return, and its destructor frees just
// the handles that were made.
std::unique_ptr<MTLWindowSwapchain> MTLWindowSwapchain::Create(MTLDevice& device, SDL_Window* window, std::string& error)
{
    MTLVulkanState& vk = device.vulkan();
    if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_VULKAN) == 0)
    {
        error = "the window was not made for Vulkan";
        return nullptr;
    }
    if (!vk.swapchains)
    {
        error = "the Vulkan device offers no window surfaces or swapchains";
        return nullptr;
    }
    std::unique_ptr<MTLWindowSwapchain> result(new MTLWindowSwapchain(device));
    MTLWindowSwapchainState& state = *result->m_State;
    if (SDL_Vulkan_CreateSurface(window, vk.instance, &state.surface) != SDL_TRUE)
    {
        error = std::string("no Vulkan surface for the window: ") + SDL_GetError();
        return nullptr;
    }
    // Starts false, so a failed query is treated as no support.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(vk.physicalDevice, vk.queueFamily, state.surface, &supported);
    VkSurfaceCapabilitiesKHR caps{};
    // Frames arrive by a blit, so the surface must accept images used as transfer destinations.
    if (supported != VK_TRUE ||
        vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.physicalDevice, state.surface, &caps) != VK_SUCCESS ||
        (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) == 0)
    {
        error = "the window's surface cannot be presented to from the graphics queue";
        return nullptr;
    }
    // Must be set before BuildSwapchain, which may ask the window for its size.
    state.window = window;
    if (!result->BuildSwapchain(error))
        return nullptr;
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (vkCreateFence(vk.device, &fenceInfo, nullptr, &state.acquired) != VK_SUCCESS)
    {
        error = "no fence for the swapchain";
        return nullptr;
    }
    return result;
}

// Also serves as the rebuild after a resize. Failing before the create call keeps the old
// swapchain; failing in that call leaves none, and the next Present tries again.
bool MTLWindowSwapchain::BuildSwapchain(std::string& error)
{
    MTLVulkanState& vk = m_Device.vulkan();
    MTLWindowSwapchainState& state = *m_State;
    {
        // The old swapchain's images may still be on the queue.
        std::lock_guard<std::mutex> lock(vk.queueMutex);
        // Vulkan requires that no two threads use a queue at once, hence the shared lock around
        // the wait.
        vkQueueWaitIdle(vk.queue);
    }
    uint32_t formatCount = 0;
    // The first call gets the count, the second fills the array.
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physicalDevice, state.surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(vk.physicalDevice, state.surface, &formatCount, formats.data());
    if (formats.empty())
    {
        error = "the window's surface offers no formats";
        return false;
    }
    // Falls back to the first format offered when the preferred one is missing. The blit converts
    // between formats, so the source texture need not match.
    VkSurfaceFormatKHR format = formats[0];
    for (const VkSurfaceFormatKHR& candidate : formats)
        if (candidate.format == VK_FORMAT_B8G8R8A8_UNORM)
            format = candidate;

    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.physicalDevice, state.surface, &caps) != VK_SUCCESS)
    {
        error = "the window's surface reports no capabilities";
        return false;
    }
    state.extent = caps.currentExtent;
    // This special width means the surface takes its size from the swapchain. SDL is then asked
    // for the size in pixels, which can exceed the window's nominal size on high-density displays.
    if (state.extent.width == UINT32_MAX)
    {
        int width = 0, height = 0;
        SDL_Vulkan_GetDrawableSize(state.window, &width, &height);
        state.extent = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    }
    // Happens with a minimised window, for instance; Vulkan does not allow a swapchain without
    // area.
    if (state.extent.width == 0 || state.extent.height == 0)
    {
        error = "the window has no area to show frames in";
        return false;
    }
    VkSwapchainCreateInfoKHR info{VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    info.surface = state.surface;
    // A maximum of 0 means no limit. Limits of 3 and 0 give 3 images, 1 and 8 give 2, 1 and 1 give
    // 1.
    info.minImageCount = std::max(caps.minImageCount, kWantedImageCount);
    if (caps.maxImageCount != 0)
        info.minImageCount = std::min(info.minImageCount, caps.maxImageCount);
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = state.extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = caps.currentTransform;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    // Takes the first supported mode in this order, preferring opaque so that the frame's alpha
    // does not let the desktop show through.
    for (VkCompositeAlphaFlagBitsKHR alpha : {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR,
                                              VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR})
    {
        if ((caps.supportedCompositeAlpha & alpha) != 0)
        {
            info.compositeAlpha = alpha;
            break;
        }
    }
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR; // the one mode every surface offers
    info.clipped = VK_TRUE;
    // Passing the old swapchain retires it even when creation fails, so it is destroyed below in
    // either case.
    info.oldSwapchain = state.swapchain;
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult result = vkCreateSwapchainKHR(vk.device, &info, nullptr, &made);
    if (state.swapchain != VK_NULL_HANDLE)
        vkDestroySwapchainKHR(vk.device, state.swapchain, nullptr);
    state.swapchain = made;
    state.outOfDate = false;
    if (result != VK_SUCCESS)
    {
        error = std::string("the swapchain cannot be made: ") + MTLVkResultName(result);
        return false;
    }
    // The driver may make more images than the minimum asked for, so the real count is read back.
    uint32_t imageCount = 0;
    vkGetSwapchainImagesKHR(vk.device, state.swapchain, &imageCount, nullptr);
    state.images.resize(imageCount);
    vkGetSwapchainImagesKHR(vk.device, state.swapchain, &imageCount, state.images.data());
    return true;
}

// Waits for the queue first, since its work may still use the images, and destroys the swapchain
// before the surface it was made from.
MTLWindowSwapchain::~MTLWindowSwapchain()
{
    MTLVulkanState& vk = m_Device.vulkan();
    {
        std::lock_guard<std::mutex> lock(vk.queueMutex);
        vkQueueWaitIdle(vk.queue);
    }
    if (m_State->acquired != VK_NULL_HANDLE)
        vkDestroyFence(vk.device, m_State->acquired, nullptr);
    if (m_State->swapchain != VK_NULL_HANDLE)
        vkDestroySwapchainKHR(vk.device, m_State->swapchain, nullptr);
    if (m_State->surface != VK_NULL_HANDLE)
        vkDestroySurfaceKHR(vk.instance, m_State->surface, nullptr);
}

// Only the queue calls are locked; the state and the error text are not, so presents on one object
// must not overlap.
bool MTLWindowSwapchain::Present(const MTLTexture& image)
{
    MTLVulkanState& vk = m_Device.vulkan();
    MTLWindowSwapchainState& state = *m_State;
    // Not every window system reports a resized window as out of date: the surface's extent tells.
    VkSurfaceCapabilitiesKHR caps{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(vk.physicalDevice, state.surface, &caps) == VK_SUCCESS &&
        caps.currentExtent.width != UINT32_MAX &&
        (caps.currentExtent.width != state.extent.width || caps.currentExtent.height != state.extent.height))
        state.outOfDate = true;
    if ((state.swapchain == VK_NULL_HANDLE || state.outOfDate) && !BuildSwapchain(m_LastError))
        return false;
    uint32_t index = 0;
    // Seeded with the out-of-date result so that the loop runs at least once. The first pass tries
    // the current swapchain; the second rebuilds it and tries again.
    VkResult result = VK_ERROR_OUT_OF_DATE_KHR;
    // A window that changed size gets a swapchain of its new size, once per present.
    for (int attempt = 0; attempt < 2 && result == VK_ERROR_OUT_OF_DATE_KHR; ++attempt)
    {
        if (attempt > 0 && !BuildSwapchain(m_LastError))
            return false;
        result = vkAcquireNextImageKHR(vk.device, state.swapchain, kAcquireTimeoutNs, VK_NULL_HANDLE, state.acquired, &index);
    }
    // A suboptimal swapchain still delivered an image, so the frame goes on. A timeout delivered
    // none and ends here.
    if (result != VK_SUCCESS && result != VK_SUBOPTIMAL_KHR)
    {
        m_LastError = std::string("no swapchain image: ") + MTLVkResultName(result);
        return false;
    }
    // Acquiring returns an index possibly before the image is free to write, so the CPU waits here
    // instead of passing a semaphore to the copy.
    vkWaitForFences(vk.device, 1, &state.acquired, VK_TRUE, kAcquireTimeoutNs);
    vkResetFences(vk.device, 1, &state.acquired);

    const VkImage target = state.images[index];
    const bool copied = m_Device.RunImmediate([&](VkCommandBuffer commands) {
        // Coming from the undefined layout discards the old contents, which is fine because the
        // blit covers the whole image.
        Transition(commands, target, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        // The first corners stay at zero, so level 0 of the first layer is stretched over the
        // whole window: 1280 x 720 into 1920 x 1080 scales by 1.5. Differing proportions are not
        // preserved.
        blit.srcOffsets[1] = {static_cast<int32_t>(image.width()), static_cast<int32_t>(image.height()), 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        blit.dstOffsets[1] = {static_cast<int32_t>(state.extent.width), static_cast<int32_t>(state.extent.height), 1};
        vkCmdBlitImage(commands, image.vulkanImage(), VK_IMAGE_LAYOUT_GENERAL, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1,
                       &blit, VK_FILTER_LINEAR);
        Transition(commands, target, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    });
    if (!copied)
    {
        m_LastError = "the drawable could not be copied into the swapchain image";
        return false;
    }
    // No wait semaphore is given, so the order of copy and display rests on RunImmediate.
    VkPresentInfoKHR present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    present.swapchainCount = 1;
    present.pSwapchains = &state.swapchain;
    present.pImageIndices = &index;
    {
        std::lock_guard<std::mutex> lock(vk.queueMutex);
        result = vkQueuePresentKHR(vk.queue, &present);
    }
    // Both results ask for a new swapchain and are not treated as failures: the call still counts
    // as presented, and the next one rebuilds.
    state.outOfDate = result == VK_SUBOPTIMAL_KHR || result == VK_ERROR_OUT_OF_DATE_KHR;
    if (result != VK_SUCCESS && !state.outOfDate)
    {
        m_LastError = std::string("the window refused the image: ") + MTLVkResultName(result);
        return false;
    }
    ++m_Presented;
    return true;
}
