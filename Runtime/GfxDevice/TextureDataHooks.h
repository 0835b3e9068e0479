#pragma once

#include <cstddef>
#include <cstdint>

struct ImageReference;

// What a back-end needs of texture data whose code lives above the device (Runtime/Textures): image
// sizes, pixel conversion and software decoding. Formats are TextureFormat codes. The textures
// subsystem installs the table (InstallTextureDataHooks); until then every member is null and a
// back-end uploads only what needs none of them.
struct TextureDataHooks
{
    // Bytes of one image; 0 for no image.
    size_t (*computeTextureSize)(int width, int height, int format) = nullptr;
    // Compressed and not sampled by the device.
    bool (*isUnsupportedCompressedFormat)(int format) = nullptr;
    void (*printDecompressionWarning)(int format) = nullptr;
    // One image of an uncompressed format into another, rows tightly packed; false when impossible.
    bool (*convertImage)(int width, int height, int sourceFormat, const uint8_t* source, int destinationFormat,
                         uint8_t* destination) = nullptr;
    // One compressed image (sourceSize bytes) decoded to RGBA32 rows of width x 4 bytes; false, writing
    // nothing, without a decoder.
    bool (*decompressImage)(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                            uint8_t* destination) = nullptr;
    // Pixels of an uncompressed format (rows bottom first, sourceRowBytes apart) into the image with
    // their first pixel at (x, y), clipped to the image and converted to its format; false when the
    // image holds no pixels.
    bool (*copyIntoImage)(ImageReference& image, int x, int y, int width, int height, int sourceFormat, const uint8_t* source,
                          size_t sourceRowBytes) = nullptr;
};

const TextureDataHooks& GetTextureDataHooks();
void SetTextureDataHooks(const TextureDataHooks& hooks);
