#pragma once

#include <cstdint>

// Software decoders of the ETC1 / ETC2 / EAC block families into RGBA32 (bytes R, G, B, A).
// The source holds ceil(width / 4) x ceil(height / 4) blocks, row by row (8 bytes a block, 16 for
// RGBA8); the destination has rows of destinationWidth x 4 bytes. Blocks are clipped to the
// destination's size, so a destination smaller than the block grid is never overrun.

// One 4 x 4 block at dst (row pitch in bytes), writing clipW x clipH texels.
void DecodeETC2RGBBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH);
void DecodeETC2RGBA1Block(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH);
// The colour half of an RGBA8 block; alpha bytes are left alone.
void DecodeETC2ColourBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH);
// Writes only the alpha byte of each texel.
void DecodeEACAlphaBlock(const uint8_t* block, uint8_t* dst, int pitch, int clipW, int clipH);

void DecodeETC2RGB(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
void DecodeETC2RGBA1(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
void DecodeETC2RGBA8(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight);
