#pragma once

#include <cstddef>

#include "Runtime/Textures/Formats/TextureFormat.h"

// The check a device runs on texture data before it allocates anything for it. Formats, sizes and
// mip counts come from asset files, so none of them is trusted: a format no table knows, an edge
// outside 1..kMaxTextureUploadEdge, a mip count outside 1..full chain, or data shorter than the
// levels it claims is refused. Pure; any thread.

constexpr int kMaxTextureUploadEdge = 16384;
constexpr int kMaxTextureUploadElements = 2048 * 6; // slices of an array, faces of a cube array

enum TextureUploadCheckResult
{
    kTextureUploadOK = 0,
    kTextureUploadBadFormat,
    kTextureUploadBadSize,
    kTextureUploadBadMipCount,
    kTextureUploadShortData,
};

struct TextureUploadRequest
{
    TextureFormat format = 0;
    int width = 0, height = 0, depth = 1; // depth: slices of a volume texture, else 1
    int mipCount = 1;
    int elements = 1;          // faces or slices, each a whole mip chain
    size_t elementStride = 0;  // bytes from one element to the next; 0 means the chain size
    size_t dataSize = 0;       // bytes the caller holds
};

// kTextureUploadOK and the bytes of one element's chain in chainBytes, or the first fault found.
TextureUploadCheckResult CheckTextureUpload(const TextureUploadRequest& request, size_t* chainBytes = nullptr);
// One line for the log, naming the fault.
const char* GetTextureUploadCheckMessage(TextureUploadCheckResult result);
