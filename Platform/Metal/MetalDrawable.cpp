/*
 * Hands out drawables over a small ring of off-screen textures made on first use, and records the
 * texture of each drawable as it is presented. nextDrawable fills and advances the ring, a change
 * of format or size empties it, and Present stores the image and passes it to an attached window.
 * The mutex covers the window and the last presented texture; format, size and ring are used
 * without it, so callers must not change them concurrently.
 */
#include "Platform/Metal/MetalDrawable.h"

#include "Platform/Metal/MetalDevice.h"

MTLDrawableLayer::MTLDrawableLayer(MTLDevice& device, MTLPixelFormat format, uint64_t width, uint64_t height)
    : m_Device(device), m_Format(format), m_Width(width), m_Height(height)
{
}

MTLDrawableLayer::~MTLDrawableLayer() = default;

bool MTLDrawableLayer::attachWindow(SDL_Window* window, std::string& error)
{
    // Made before the lock is taken, so a failure leaves m_Window as it was and a present never
    // waits for the creation.
    std::unique_ptr<MTLWindowSwapchain> swapchain = MTLWindowSwapchain::Create(m_Device, window, error);
    if (!swapchain)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Window = std::move(swapchain);
    return true;
}

void MTLDrawableLayer::detachWindow()
{
    // Declared before the lock: locals die in reverse order, so the swapchain is destroyed after
    // the mutex is released.
    std::unique_ptr<MTLWindowSwapchain> window;
    std::lock_guard<std::mutex> lock(m_Mutex);
    window = std::move(m_Window);
}

uint64_t MTLDrawableLayer::windowPresentedCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Window ? m_Window->presentedCount() : 0;
}

std::string MTLDrawableLayer::windowError() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Window ? m_Window->lastError() : std::string();
}

void MTLDrawableLayer::setPixelFormat(MTLPixelFormat format)
{
    if (format == m_Format)
        return;
    m_Format = format;
    dropImages();
}

void MTLDrawableLayer::setDrawableSize(uint64_t width, uint64_t height)
{
    if (width == m_Width && height == m_Height)
        return;
    m_Width = width;
    m_Height = height;
    dropImages();
}

void MTLDrawableLayer::dropImages()
{
    // A drawable still in use holds its own reference to its image.
    for (MTLRef<MTLTexture>& image : m_Images)
        image.reset();
    m_Next = 0;
}

MTLDrawable* MTLDrawableLayer::nextDrawable()
{
    MTLRef<MTLTexture>& image = m_Images[m_Next];
    if (!image)
    {
        MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(m_Format, m_Width, m_Height, false);
        descriptor.usage = MTLTextureUsageRenderTarget | MTLTextureUsageShaderRead;
        image = MTLRef<MTLTexture>::adopt(m_Device.newTextureWithDescriptor(descriptor));
        // m_Next has not moved yet, so the next call tries the same slot again.
        if (!image)
            return nullptr;
        image->setLabel("drawable " + std::to_string(m_Next));
    }
    // With three images the slots run 0, 1, 2, 0: the fourth call reuses the first one's image.
    m_Next = (m_Next + 1) % kImageCount;
    return new MTLDrawable(*this, image.get());
}

MTLTexture* MTLDrawableLayer::newLastPresentedTexture() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Retained under the lock, or a present could replace and release the texture before the
    // caller's reference is taken.
    MTLTexture* texture = m_LastPresented.get();
    if (texture != nullptr)
        texture->retain();
    return texture;
}

void MTLDrawable::Present()
{
    {
        std::lock_guard<std::mutex> lock(m_Layer.m_Mutex);
        m_Layer.m_LastPresented = m_Texture;
        // Runs on the completion thread, after the GPU finished the drawable's image.
        if (m_Layer.m_Window)
            m_Layer.m_Window->Present(*m_Texture);
    }
    // Raised after the image is stored, so a reader who sees the new count also finds that image
    // or a newer one.
    m_Layer.m_Presented.fetch_add(1);
}
