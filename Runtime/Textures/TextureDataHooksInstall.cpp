/*
 * Fills a table of function pointers that take texture formats as plain ints and passes it to the
 * graphics layer, each entry casting the int back to TextureFormat.
 */
#include "Runtime/Textures/TextureDataHooksInstall.h"

#include "Runtime/GfxDevice/TextureDataHooks.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"

namespace
{
size_t ImageSize(int width, int height, int format)
{
    return ComputeTextureSize(width, height, static_cast<TextureFormat>(format));
}

bool Unsupported(int format)
{
    return IsUnsupportedCompressedFormat(static_cast<TextureFormat>(format));
}

void Warn(int format)
{
    PrintTextureDecompressionWarning(static_cast<TextureFormat>(format));
}

// Both images are described as tightly packed rows, so a 64 pixel wide image in a 4-byte format
// has a 256-byte stride.
bool Convert(int width, int height, int sourceFormat, const uint8_t* source, int destinationFormat, uint8_t* destination)
{
    const TextureFormat from = static_cast<TextureFormat>(sourceFormat);
    const TextureFormat to = static_cast<TextureFormat>(destinationFormat);
    const size_t sourceRow = ComputeTextureSize(width, 1, from);
    const size_t destinationRow = ComputeTextureSize(width, 1, to);
    // A zero row size leaves no usable stride, so the call reports false before the destination is
    // touched.
    if (sourceRow == 0 || destinationRow == 0)
        return false;
    // ImageView takes a mutable pointer; the cast is for that alone, as this view is the source of
    // the blit.
    const ImageView input(width, height, static_cast<int>(sourceRow), from, const_cast<uint8_t*>(source));
    ImageView output(width, height, static_cast<int>(destinationRow), to, destination);
    output.Blit(input, kImageBlitCopy);
    return true;
}

bool Decompress(int format, int width, int height, const uint8_t* source, size_t sourceSize, uint8_t* destination)
{
    // Source and destination sizes are the same pair, so the image is decoded without rescaling.
    return DecompressNativeTextureFormat(static_cast<TextureFormat>(format), width, height, source, sourceSize, width, height,
                                         destination);
}
bool CopyIntoImage(ImageReference& image, int x, int y, int width, int height, int sourceFormat, const uint8_t* source,
                   size_t sourceRowBytes)
{
    if (!image.HasData())
        return false;
    // The stride comes from the caller here, so source rows may carry padding.
    const ImageView pixels(width, height, static_cast<int>(sourceRowBytes), static_cast<TextureFormat>(sourceFormat),
                           const_cast<uint8_t*>(source));
    image.CopyAt(x, y, pixels);
    return true;
}
} // namespace

void InstallTextureDataHooks()
{
    TextureDataHooks hooks;
    hooks.computeTextureSize = &ImageSize;
    hooks.isUnsupportedCompressedFormat = &Unsupported;
    hooks.printDecompressionWarning = &Warn;
    hooks.convertImage = &Convert;
    hooks.decompressImage = &Decompress;
    hooks.copyIntoImage = &CopyIntoImage;
    SetTextureDataHooks(hooks);
}
