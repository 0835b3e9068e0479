#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Formats/TextureFormat.h"

// Software decoding of compressed texture data the device cannot sample, and of compressed pixels
// that CPU-side image operations must read. Output is always RGBA32 (bytes R, G, B, A).

// Compressed, and the device's format table has no entry for it (false without a device).
bool IsUnsupportedCompressedFormat(TextureFormat format);
// The console line the upload code prints before it decodes a level of format.
void PrintTextureDecompressionWarning(TextureFormat format);

// Decodes one level of width x height pixels of format from source (sourceSize bytes) into rows of
// destinationWidth x 4 bytes, at most destinationHeight rows. False, writing nothing, for formats
// without a decoder (DXT, BC4-BC7, Crunch, ATC, EAC) and for a source shorter than the
// level or a destination smaller than width x height.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination);

// ASTC: 16-byte blocks of blockWidth x blockHeight, source of exactly the image's block count.
bool DecompressASTCImage(const uint8_t* source, size_t sourceSize, int width, int height, int destinationWidth, int destinationHeight,
                         uint8_t* destination, int blockWidth, int blockHeight);
