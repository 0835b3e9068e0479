#pragma once

#include <cstdint>

// Software decoders of DXT1, DXT3 and DXT5 into RGBA32 (bytes R, G, B, A), for devices without them.
// The source holds ceil(width / 4) x ceil(height / 4) blocks, row by row (8 bytes a block for DXT1, 16
// for the others); the destination has rows of dstWidth x 4 bytes and is never overrun.
void DecodeDXT1(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
void DecodeDXT3(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
void DecodeDXT5(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
