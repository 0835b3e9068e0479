/*
 * Checks an upload request in stages, where each stage relies on the ones before it: format,
 * edges, mip count, then the byte count. It sums one element's mip chain, works out the span of
 * all elements with their stride, and compares that with the data held. The first fault ends the
 * check, and chainBytes is written only on success.
 */
#include "Runtime/Textures/Formats/TextureUploadCheck.h"

#include <algorithm>
#include <limits>

#include "Runtime/Textures/Formats/TextureSizes.h"

TextureUploadCheckResult CheckTextureUpload(const TextureUploadRequest& request, size_t* chainBytes)
{
    if (!IsValidTextureFormat(request.format))
        return kTextureUploadBadFormat;
    const auto inRange = [](int value, int limit) { return value >= 1 && value <= limit; };
    if (!inRange(request.width, kMaxTextureUploadEdge) || !inRange(request.height, kMaxTextureUploadEdge) ||
        !inRange(request.depth, kMaxTextureUploadEdge) || !inRange(request.elements, kMaxTextureUploadElements))
        return kTextureUploadBadSize;
    // Must follow the edge test: with edges of at least 1 the full chain has at least one level. A
    // 16x4x1 texture allows 1 to 5 levels.
    if (!inRange(request.mipCount, ComputeMipmapCount(request.width, request.height, request.depth)))
        return kTextureUploadBadMipCount;

    // One element: every level, each as deep as the volume at that level.
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    size_t chain = 0;
    for (int level = 0; level < request.mipCount; ++level)
    {
        const size_t slice = ComputeTextureSize(std::max(request.width >> level, 1), std::max(request.height >> level, 1),
                                                request.format);
        const size_t depth = static_cast<size_t>(std::max(request.depth >> level, 1));
        // A slice of 0 means the size did not fit or the format has no byte size, as with id 22.
        // Dividing instead of multiplying keeps the test itself from overflowing; depth is at
        // least 1.
        if (slice == 0 || slice > (kMax - chain) / depth)
            return kTextureUploadBadSize;
        chain += slice * depth;
    }
    const size_t stride = request.elementStride != 0 ? request.elementStride : chain;
    // A stride below the chain would make neighbouring elements overlap.
    if (stride < chain)
        return kTextureUploadShortData;
    // A 4x4 RGBA32 texture with 3 levels has a chain of 64 + 16 + 4 = 84 bytes; six elements with
    // stride 0 need 5 x 84 + 84 = 504. The division test comes first so that this sum cannot wrap.
    const size_t elements = static_cast<size_t>(request.elements);
    // The last element needs only its chain, not a whole stride.
    if (stride > (kMax - chain) / elements || (elements - 1) * stride + chain > request.dataSize)
        return kTextureUploadShortData;
    if (chainBytes != nullptr)
        *chainBytes = chain;
    return kTextureUploadOK;
}

const char* GetTextureUploadCheckMessage(TextureUploadCheckResult result)
{
    switch (result)
    {
    case kTextureUploadOK: return "";
    case kTextureUploadBadFormat: return "Texture upload refused: unknown texture format";
    case kTextureUploadBadSize: return "Texture upload refused: texture size out of range";
    case kTextureUploadBadMipCount: return "Texture upload refused: mip count out of range";
    case kTextureUploadShortData: return "Texture upload refused: texture data is shorter than its size and format need";
    }
    // Reached only for a value outside the enum.
    return "Texture upload refused";
}
