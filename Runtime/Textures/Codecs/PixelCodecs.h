#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

// Single-texel access for every image-capable format, compressed texel reads through block decoding,
// bilinear sampling, and the decode vectors of encoded textures.
using PackedColorRGBA = ColorRGBA32;

void EncodeTexel(void* texel, const ColorRGBAf& color, TextureFormat format);
void DecodeTexel(const void* texel, TextureFormat format, ColorRGBAf& out);
void DecodeTexel32(const void* texel, TextureFormat format, PackedColorRGBA& out);

// Repeat (x mod size into [0, size)) or clamp addressing; 0 for a size below 1.
int AddressTexel(int coordinate, int size, bool clamp);

// Formats whose texels GetPixelFromData decodes block by block: ETC 34, ETC2 45-47, ASTC 48-59.
bool HasBlockDecoder(TextureFormat format);

// A texel of raw texture data of width x height (dataSize bytes: reads never go past them); white
// with an error for formats without a reader.
ColorRGBAf GetPixelFromData(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, int x, int y);
// Bilinear sample at normalised (u, v); texel centres are not offset.
ColorRGBAf GetPixelBilinear(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, bool clamp, float u, float v);

// The blocks covering (x, y, w, h), decoded into a buffer of decodedWidth x decodedHeight texels
// (RGBA32 bytes); the region starts at the block corner at or below (x, y).
struct DecodedBlockRegion
{
    uint8_t* pixels = nullptr; // new[]; the caller deletes[] it
    int blockEdge = 0;
    int decodedWidth = 0;
    int decodedHeight = 0;
    bool isFloat = false;
};
// False when the format has no decoder or the data is too short.
bool DecodeBlockRegion(const uint8_t* data, size_t dataSize, int width, int height, TextureFormat format, int x, int y, int w, int h,
                       DecodedBlockRegion& out);

Vector4f GetEncodedTextureDecodeParams(int encoding, bool linear);
Vector4f GetEncodedTextureDecodeParamsScaled(int encoding, bool linear, int activeColorSpace, float intensity);
