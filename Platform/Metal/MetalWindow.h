#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class MTLDevice;
class MTLTexture;
struct SDL_Window;
struct MTLWindowSwapchainState;

// Presents a layer's drawables into a window: SDL's Vulkan surface on a window made with the Vulkan
// flag, and a swapchain whose images receive each presented drawable by a blit.
class MTLWindowSwapchain
{
public:
    // Null with the reason in error when the window, the surface or the swapchain cannot be had.
    static std::unique_ptr<MTLWindowSwapchain> Create(MTLDevice& device, SDL_Window* window, std::string& error);
    ~MTLWindowSwapchain();

    // Copies the image into the next swapchain image and queues it for display; false (with the
    // reason kept) when Vulkan refuses any step.
    bool Present(const MTLTexture& image);
    uint64_t presentedCount() const { return m_Presented.load(); }
    const std::string& lastError() const { return m_LastError; }

private:
    explicit MTLWindowSwapchain(MTLDevice& device);
    // (Re)makes the swapchain at the surface's current size, replacing the old one.
    bool BuildSwapchain(std::string& error);

    MTLDevice& m_Device;
    std::unique_ptr<MTLWindowSwapchainState> m_State;
    std::atomic<uint64_t> m_Presented{0};
    std::string m_LastError;
};
