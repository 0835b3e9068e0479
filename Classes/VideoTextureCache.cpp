/*
 * Turns CPU-side BGRA pictures into GL or Metal textures and recycles GL names, so that successive
 * frames of one size can reuse the same storage. A cache comes first, then textures made from it;
 * each texture holds a reference to its picture and counts as live in its cache. Releasing a GL
 * texture puts its name into the cache's pool, making one of equal size takes it out again, and
 * flushing deletes names left there too long. Cache and textures may be released in either order,
 * because a released cache stays in memory until its live count is zero.
 */
#include "Classes/VideoTextureCache.h"

#include <algorithm>
#include "Runtime/Foundation/Logging/Console.h"

#include "Classes/GlesHelper.h"
#include "Classes/MetalHelper.h"
#include "Classes/ShellAssert.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr const char* kSourcePath = "Classes/Tavix/CVTextureCache";
constexpr int kBytesPerPixel = 4;
constexpr int kReadBinding = 1;


// Asked afresh on each call, while a cache settles its path once through metalDevice. The selected
// API must therefore stay the same from a cache's creation until its last texture is gone.
bool UnderMetal()
{
    return GetSelectedRenderingAPI() == apiMetal;
}

// BGRA rows to RGBA rows, for devices without BGRA textures. A GL_RGBA texture fed BGRA data is
// one vendor's extension; converting keeps one texture format for pictures and render targets.
void SwapRedBlue(const uint8_t* from, uint8_t* to, size_t bytes)
{
    // Testing i + 3 instead of bytes - 3 keeps the unsigned arithmetic from wrapping on short
    // input, and a trailing partial pixel is left alone: 10 bytes convert two pixels. The bytes
    // 10, 20, 30, 255 come out as 30, 20, 10, 255.
    for (size_t i = 0; i + 3 < bytes; i += kBytesPerPixel)
    {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
        to[i + 3] = from[i + 3];
    }
}
} // namespace

struct VideoTextureCache
{
    // The context the names are created in and deleted in; 0 under Metal.
    GLContextHandle context = 0;
    MTLRef<MTLDevice> metalDevice; // under Metal; its textures are not pooled
    // Names released by their textures, kept for the next texture of their size; a flush deletes the
    // ones that stayed unused over a whole flush interval.
    struct Pooled
    {
        uint32_t name;
        int width;
        int height;
        // The cache's generation when the name was released, which tells a flush how long it has
        // lain unused.
        unsigned generation;
    };
    std::vector<Pooled> pool;
    // Holds the converted RGBA rows; kept between uploads so that its memory is reused.
    std::vector<uint8_t> staging;
    unsigned generation = 0;
    // Textures handed out and not yet released. Each of them points back to this cache, so it must
    // not be deleted while the count is above zero.
    int liveTextures = 0;
    bool released = false;

    // Takes a range of the pool, deletes its GL names and drops its entries. The entries go even
    // when there is no device to delete the names on, and an empty range touches no GL state.
    void DeleteNames(std::vector<Pooled>::iterator first, std::vector<Pooled>::iterator last)
    {
        GfxDeviceGLES* device = ShellDeviceGLES();
        if (device != nullptr && first != last)
        {
            ScopedGfxBackEndAccess access;
            ContextScopeGLES scope(context);
            for (auto it = first; it != last; ++it)
                device->GetApi().glDeleteTextures(1, &it->name);
        }
        pool.erase(first, last);
    }

    // Called after either event that can end the cache: its own release and the release of a
    // texture. It may delete the object, so callers must not touch the cache afterwards.
    void DeleteIfDone()
    {
        if (!released || liveTextures != 0)
            return;
        DeleteNames(pool.begin(), pool.end());
        delete this;
    }
};

VideoTextureCache* CreateCVTextureCache()
{
    MTLDevice* metal = UnderMetal() ? ShellGetMetalDevice() : nullptr;
    const GLContextHandle context = UnderMetal() ? 0 : ShellMainDisplayContextGLES();
    if (UnderMetal() ? metal == nullptr : (context == 0 || ShellDeviceGLES() == nullptr))
    {
        // A Metal cache needs the shell's Metal device, a GLES cache the main display's context.
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreate: %d\n", kVideoCacheNoContext);
        return nullptr;
    }
    auto* cache = new VideoTextureCache();
    cache->context = context;
    // Left empty for GLES. Texture creation tests this reference to choose between the two paths.
    cache->metalDevice = MTLRef<MTLDevice>(metal);
    return cache;
}

void FlushCVTextureCache(VideoTextureCache* cache)
{
    if (cache == nullptr)
        return;
    // A name survives the first flush after its release and goes at the second. Released at
    // generation 0, it passes the flush where before is 0, then fails the one where before is 1,
    // unless a new texture has taken it meanwhile.
    const unsigned before = cache->generation++;
    // The partition moves the stale entries to the tail, so that they form the one contiguous
    // range DeleteNames can erase.
    const auto stale = std::stable_partition(cache->pool.begin(), cache->pool.end(),
                                             [before](const VideoTextureCache::Pooled& entry) { return entry.generation >= before; });
    cache->DeleteNames(stale, cache->pool.end());
}

namespace
{
// A BGRA texture holding the picture's pixels (plane 0), readable by shaders and renderable.
VideoCacheTexture* CreateMetalTexture(VideoTextureCache* cache, VideoPixelBuffer* image)
{
    MTLTextureDescriptor descriptor = MTLTextureDescriptor::texture2DDescriptor(
        MTLPixelFormatBGRA8Unorm, static_cast<uint64_t>(image->width), static_cast<uint64_t>(image->height), false);
    // Render target usage is asked for every texture because CreateReadableRTFromCVTextureCache
    // goes through here as well.
    descriptor.usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    MTLTexture* native = cache->metalDevice->newTextureWithDescriptor(descriptor);
    const MTLRegion region = MTLRegionMake2D(0, 0, static_cast<uint64_t>(image->width), static_cast<uint64_t>(image->height));
    // Rows are tightly packed, so a 640 pixel wide picture has a stride of 2560 bytes. The caller
    // has already checked that the picture holds exactly that many bytes for each row.
    if (native == nullptr || !native->replaceRegion(region, 0, 0, image->Pixels(), static_cast<uint64_t>(image->width) * kBytesPerPixel))
    {
        // The texture may exist although the copy failed; it is released here since no
        // VideoCacheTexture will own it.
        if (native != nullptr)
            native->release();
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kVideoCacheNoContext);
        return nullptr;
    }
    auto* texture = new VideoCacheTexture();
    texture->cache = cache;
    texture->picture = image;
    // The texture takes a reference of its own, so the caller still has to release the one it
    // holds.
    RetainPixelBuffer(image);
    texture->metalTexture = native;
    texture->width = image->width;
    texture->height = image->height;
    ++cache->liveTextures;
    return texture;
}
} // namespace

// Returns null and prints a status when a check fails. The checks run in order, each relying on
// the ones before: the pointers are known to be good before the device test reads the cache and
// the size test reads the picture.
VideoCacheTexture* CreateTextureFromCVTextureCache(VideoTextureCache* cache, VideoPixelBuffer* image, size_t width, size_t height)
{
    int status = kVideoCacheOK;
    GfxDeviceGLES* device = ShellDeviceGLES();
    if (cache == nullptr || image == nullptr || width == 0 || height == 0)
        status = kVideoCacheInvalidArgument;
    else if (cache->metalDevice ? false : device == nullptr)
        status = kVideoCacheNoContext;
    else if (static_cast<size_t>(image->width) != width || static_cast<size_t>(image->height) != height ||
             image->PixelBytes() != width * height * kBytesPerPixel)
        status = kVideoCacheInvalidSize; // never copied past the texture
    // Past this point a 640 x 360 picture is known to hold 921600 bytes, which is what both upload
    // paths read from it.
    if (status != kVideoCacheOK)
    {
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", status);
        return nullptr;
    }
    if (cache->metalDevice)
        return CreateMetalTexture(cache, image);
    ScopedGfxBackEndAccess access;
    ContextScopeGLES scope(cache->context);
    GLESApiLayer& api = device->GetApi();
    const GLsizei w = static_cast<GLsizei>(width);
    const GLsizei h = static_cast<GLsizei>(height);
    // BGRA goes up as it is where the device takes BGRA textures, else converted to RGBA on the way.
    const bool bgraTextures = api.QueryExtension("GL_EXT_texture_format_BGRA8888");
    // Serves as internal format and as upload format, since unsized formats have to match in
    // OpenGL ES.
    const GLenum format = bgraTextures ? GL_BGRA_EXT : GL_RGBA;
    const uint8_t* pixels = image->Pixels();
    if (!bgraTextures)
    {
        // The conversion goes to a separate buffer because the picture may be a shared decoded
        // one, reachable only as const. GL copies client memory before the upload call returns, so
        // the next upload can overwrite it.
        cache->staging.resize(image->PixelBytes());
        SwapRedBlue(pixels, cache->staging.data(), image->PixelBytes());
        pixels = cache->staging.data();
    }

    // Size is the only key: the format depends on the device alone, so pooled names of equal size
    // have interchangeable storage.
    auto reuse = std::find_if(cache->pool.begin(), cache->pool.end(),
                              [w, h](const VideoTextureCache::Pooled& entry) { return entry.width == w && entry.height == h; });
    uint32_t name = 0;
    GLint previous = 0;
    // The upload has to bind its texture, so the current 2D binding is saved here and put back
    // afterwards for whoever set it.
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    // Rows of four-byte pixels end on a multiple of four, so this alignment implies no padding: a
    // row 3 pixels wide is 12 bytes.
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, kBytesPerPixel);
    if (reuse != cache->pool.end())
    {
        name = reuse->name;
        // The name leaves the pool before use, otherwise a second texture of this size could be
        // given the same one.
        cache->pool.erase(reuse);
        api.glBindTexture(GL_TEXTURE_2D, name);
        // The storage already has this size, so its contents are replaced without a new
        // allocation.
        api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, pixels);
    }
    else
    {
        api.glGenTextures(1, &name);
        api.glBindTexture(GL_TEXTURE_2D, name);
        api.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    }
    api.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));

    auto* texture = new VideoCacheTexture();
    texture->cache = cache;
    texture->picture = image;
    RetainPixelBuffer(image);
    texture->glName = name;
    texture->width = w;
    texture->height = h;
    ++cache->liveTextures;
    return texture;
}

uint32_t GetGLTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    SHELL_ASSERT(!UnderMetal(), "TavixSelectedRenderingAPI() != apiMetal", kSourcePath);
    return texture != nullptr ? texture->glName : 0;
}

void* GetMetalTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    SHELL_ASSERT(UnderMetal(), "TavixSelectedRenderingAPI() == apiMetal", kSourcePath);
    return texture != nullptr ? texture->metalTexture : nullptr;
}

// Picks the getter whose assertion holds for the selected API. A null texture gives 0.
uintptr_t GetTextureFromCVTextureCache(const VideoCacheTexture* texture)
{
    if (UnderMetal())
        return reinterpret_cast<uintptr_t>(GetMetalTextureFromCVTextureCache(texture));
    return static_cast<uintptr_t>(GetGLTextureFromCVTextureCache(texture));
}

// Starts zero-filled with one reference, the caller's. A zero width or height gives null.
VideoPixelBuffer* CreatePixelBufferForCVTextureCache(size_t width, size_t height)
{
    if (width == 0 || height == 0)
        return nullptr;
    auto* buffer = new VideoPixelBuffer();
    buffer->width = static_cast<int>(width);
    buffer->height = static_cast<int>(height);
    buffer->bgra.assign(width * height * kBytesPerPixel, 0);
    buffer->metalCompatible = UnderMetal();
    buffer->glesCompatible = !UnderMetal();
    return buffer;
}

VideoPixelBuffer* CreatePixelBufferOverPicture(MediaPictureRef picture)
{
    if (picture == nullptr)
        return nullptr;
    auto* buffer = new VideoPixelBuffer();
    // The size is read before the picture is moved away on the line that follows. The buffer's own
    // bgra stays empty, and Pixels() goes to the picture instead.
    buffer->width = picture->width;
    buffer->height = picture->height;
    buffer->picture = std::move(picture);
    buffer->metalCompatible = UnderMetal();
    buffer->glesCompatible = !UnderMetal();
    return buffer;
}

// With pixelBuffer given, the caller receives a reference to the buffer even if making the texture
// fails, and has to release it. A zero size makes the buffer null, which texture creation then
// refuses.
VideoCacheTexture* CreateReadableRTFromCVTextureCache(VideoTextureCache* cache, size_t width, size_t height, VideoPixelBuffer** pixelBuffer)
{
    VideoPixelBuffer* buffer = CreatePixelBufferForCVTextureCache(width, height);
    if (pixelBuffer != nullptr)
        *pixelBuffer = buffer;
    VideoCacheTexture* texture = CreateTextureFromCVTextureCache(cache, buffer, width, height);
    // The count goes from 1 to 2 when the texture is made and back to 1 here, so the buffer ends
    // with the texture. If no texture was made, this deletes the buffer.
    if (pixelBuffer == nullptr)
        ReleasePixelBuffer(buffer); // the texture keeps its own reference
    return texture;
}

bool ReadBackCVTexture(VideoCacheTexture* texture)
{
    GfxDeviceGLES* device = ShellDeviceGLES();
    // A buffer over a decoded picture has an empty bgra vector, so there would be no room to write
    // the pixels to.
    if (texture == nullptr || texture->picture == nullptr || texture->picture->picture != nullptr)
        return false;
    // Handled before the device test because this path needs no GLES device.
    if (texture->metalTexture != nullptr)
    {
        // Both are BGRA, top row first; the GPU's writes must have been committed.
        const MTLRegion region = MTLRegionMake2D(0, 0, static_cast<uint64_t>(texture->width), static_cast<uint64_t>(texture->height));
        return texture->metalTexture->getBytes(texture->picture->bgra.data(), static_cast<uint64_t>(texture->width) * kBytesPerPixel,
                                               region, 0, 0);
    }
    if (device == nullptr)
        return false;
    ScopedGfxBackEndAccess access;
    ContextScopeGLES scope(texture->cache->context);
    GLESApiLayer& api = device->GetApi();
    GLint previousRead = 0;
    api.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    PlayerBindFramebufferGLES(kReadBinding, framebuffer);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName, 0);
    std::vector<uint8_t>& pixels = texture->picture->bgra;
    api.glPixelStorei(GL_PACK_ALIGNMENT, kBytesPerPixel);
    // OpenGL ES guarantees RGBA with unsigned bytes for reading normalised colour buffers,
    // whichever format the texture was made with. The loop below then swaps red and blue in place
    // to give the buffer's BGRA order.
    api.glReadPixels(0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    for (size_t i = 0; i + 3 < pixels.size(); i += kBytesPerPixel)
        std::swap(pixels[i], pixels[i + 2]);
    // Rebinding comes before deletion, since deleting a framebuffer that is still bound would
    // reset the binding to 0.
    PlayerBindFramebufferGLES(kReadBinding, static_cast<uint32_t>(previousRead));
    api.glDeleteFramebuffers(1, &framebuffer);
    return true;
}

void ReleaseCVTextureCache(VideoTextureCache* cache)
{
    if (cache == nullptr)
        return;
    cache->released = true;
    cache->DeleteIfDone();
}

// The order matters: the name enters the pool and the live count drops before DeleteIfDone, so
// that the last texture of a released cache has its own name deleted too. The cache pointer is
// copied first because the texture is gone by then.
void ReleaseCVTexture(VideoCacheTexture* texture)
{
    if (texture == nullptr)
        return;
    VideoTextureCache* cache = texture->cache;
    if (texture->metalTexture != nullptr)
        texture->metalTexture->release();
    else
        cache->pool.push_back(VideoTextureCache::Pooled{texture->glName, texture->width, texture->height, cache->generation});
    --cache->liveTextures;
    ReleasePixelBuffer(texture->picture);
    delete texture;
    cache->DeleteIfDone();
}

void RetainPixelBuffer(VideoPixelBuffer* buffer)
{
    if (buffer != nullptr)
        ++buffer->references;
}

// Deletes the buffer when the last reference goes. Each call must match a creation or a
// RetainPixelBuffer.
void ReleasePixelBuffer(VideoPixelBuffer* buffer)
{
    if (buffer != nullptr && --buffer->references == 0)
        delete buffer;
}

size_t CVTextureCachePooledCount(const VideoTextureCache* cache)
{
    return cache != nullptr ? cache->pool.size() : 0;
}

// A new GL texture's default minification filter expects mipmaps, which the upload does not make.
// Without this call such a texture is incomplete and does not show its picture.
void SetVideoTextureSamplingGLES(const VideoCacheTexture* texture)
{
    GfxDeviceGLES* device = ShellDeviceGLES();
    if (texture == nullptr || device == nullptr)
        return;
    ScopedGfxBackEndAccess access;
    ContextScopeGLES scope(texture->cache->context);
    GLESApiLayer& api = device->GetApi();
    GLint previous = 0;
    api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    api.glBindTexture(GL_TEXTURE_2D, texture->glName);
    SetLinearClampSamplingGLES(api);
    api.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}
