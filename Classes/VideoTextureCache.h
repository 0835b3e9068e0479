#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/GLContext/GLContext.h"
#include "Platform/Media/MediaTypes.h"

// The video texture cache: GL textures made from BGRA pictures (decoded video, pixel buffers) on the
// main display's context, or Metal textures on the shell's Metal device, and readable render targets (a
// texture whose pixels the CPU can read back into its pixel buffer). The functions test the selected
// rendering API. Caches, textures
// and pixel buffers returned here belong to the caller, who releases them. Main thread.

// A BGRA picture in CPU memory, top row first, reference counted (a texture keeps its picture). Its
// pixels are its own (bgra) or a decoded picture it keeps without copying (picture).
struct VideoPixelBuffer
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;
    MediaPictureRef picture;
    bool glesCompatible = false;
    bool metalCompatible = false;
    int references = 1;

    const uint8_t* Pixels() const { return picture != nullptr ? picture->bgra.data() : bgra.data(); }
    size_t PixelBytes() const { return picture != nullptr ? picture->bgra.size() : bgra.size(); }
};

// A pixel buffer over a decoded picture (no copy of its pixels).
VideoPixelBuffer* CreatePixelBufferOverPicture(MediaPictureRef picture);

struct VideoTextureCache;
class MTLTexture;

// A texture made by a cache from a pixel buffer, which it keeps.
struct VideoCacheTexture
{
    VideoTextureCache* cache = nullptr;
    VideoPixelBuffer* picture = nullptr;
    uint32_t glName = 0;
    MTLTexture* metalTexture = nullptr; // under Metal: one reference, BGRA (pixel format 80)
    int width = 0;
    int height = 0;
};

// Status codes the cache prints on failure.
enum VideoTextureCacheStatus : int
{
    kVideoCacheOK = 0,
    kVideoCacheNoContext = -6660,    // no GL context / device to make textures on
    kVideoCacheInvalidArgument = -6661,
    kVideoCacheInvalidSize = -6662,  // the picture's size differs from the texture's asked size
};

VideoTextureCache* CreateCVTextureCache();
void FlushCVTextureCache(VideoTextureCache* cache);
VideoCacheTexture* CreateTextureFromCVTextureCache(VideoTextureCache* cache, VideoPixelBuffer* image, size_t width, size_t height);
uint32_t GetGLTextureFromCVTextureCache(const VideoCacheTexture* texture);
void* GetMetalTextureFromCVTextureCache(const VideoCacheTexture* texture);
uintptr_t GetTextureFromCVTextureCache(const VideoCacheTexture* texture);
VideoPixelBuffer* CreatePixelBufferForCVTextureCache(size_t width, size_t height);
VideoCacheTexture* CreateReadableRTFromCVTextureCache(VideoTextureCache* cache, size_t width, size_t height, VideoPixelBuffer** pixelBuffer);

// The CPU reads a readable render target: the texture's pixels go into its pixel buffer (BGRA, top row
// first as the GL rows are). False without a texture or device, or for a buffer over a decoded picture.
bool ReadBackCVTexture(VideoCacheTexture* texture);

// Releasing (null is ignored). A cache released with textures still out leaves them valid until
// they are released; their GL names go with the last of them.
void ReleaseCVTextureCache(VideoTextureCache* cache);
void ReleaseCVTexture(VideoCacheTexture* texture);
void RetainPixelBuffer(VideoPixelBuffer* buffer);
void ReleasePixelBuffer(VideoPixelBuffer* buffer);
// Textures the cache holds for reuse (tests: a flush keeps the names a frame may want again).
size_t CVTextureCachePooledCount(const VideoTextureCache* cache);

// The texture path's sampling: the texture bound to the 2D target with linear filtering and
// clamp-to-edge wrapping in both directions, the previous binding restored. GLES only.
void SetVideoTextureSamplingGLES(const VideoCacheTexture* texture);
