#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Metal/MetalResources.h"
#include "Platform/Metal/MetalWindow.h"

class MTLDrawableLayer;

// One image of the layer; presented when the command buffer that presents it completes.
class MTLDrawable : public MTLObject
{
public:
    MTLTexture* texture() const { return m_Texture.get(); }
    MTLDrawableLayer& layer() const { return m_Layer; }

private:
    friend class MTLDrawableLayer;
    friend class MTLCommandBuffer;
    MTLDrawable(MTLDrawableLayer& layer, MTLTexture* texture) : m_Layer(layer), m_Texture(texture) {}
    void Present();
    MTLDrawableLayer& m_Layer;
    MTLRef<MTLTexture> m_Texture;
};

// The layer the display surface draws into. Its drawables are off-screen images, and a present keeps
// the image as the layer's last presented one (read back by tests and screenshots); with a window
// attached, each presented image is also shown in it.
class MTLDrawableLayer : public MTLObject
{
public:
    MTLDrawableLayer(MTLDevice& device, MTLPixelFormat format, uint64_t width, uint64_t height);
    MTLDevice& device() const { return m_Device; }
    MTLPixelFormat pixelFormat() const { return m_Format; }
    uint64_t width() const { return m_Width; }
    uint64_t height() const { return m_Height; }
    // Later drawables take the new format or size; images already handed out stay as they are.
    void setPixelFormat(MTLPixelFormat format);
    void setDrawableSize(uint64_t width, uint64_t height);
    // Retained for the caller; null when the image cannot be made.
    MTLDrawable* nextDrawable();
    // The texture of the newest presented drawable, retained for the caller, and the present count.
    MTLTexture* newLastPresentedTexture() const;
    uint64_t presentedCount() const { return m_Presented.load(); }

    // Shows later presents in the window (made with SDL's Vulkan flag); false with the reason in
    // error, the layer staying off-screen.
    bool attachWindow(SDL_Window* window, std::string& error);
    // Back to off-screen only; the swapchain goes before its window may.
    void detachWindow();
    // Images the window accepted; the reason of the last refusal.
    uint64_t windowPresentedCount() const;
    std::string windowError() const;

private:
    friend class MTLDrawable;
    ~MTLDrawableLayer() override;
    void dropImages();
    static constexpr int kImageCount = 3;
    MTLDevice& m_Device;
    MTLPixelFormat m_Format;
    uint64_t m_Width, m_Height;
    MTLRef<MTLTexture> m_Images[kImageCount];
    int m_Next = 0;
    mutable std::mutex m_Mutex;
    MTLRef<MTLTexture> m_LastPresented;
    std::atomic<uint64_t> m_Presented{0};
    std::unique_ptr<MTLWindowSwapchain> m_Window;
};
