#pragma once

#include <cstddef>
#include <cstdint>

// PVRTC 1 decoding (2 and 4 bits per pixel) into RGBA32 rows of destinationWidth x 4 bytes. The
// block grid is at least 2 x 2, so small levels decode from that minimum grid; false when the source
// holds fewer blocks than the grid.
bool DecodePVRTC(const uint8_t* source, size_t sourceSize, int width, int height, bool twoBitsPerPixel, int destinationWidth,
                 int destinationHeight, uint8_t* destination);

// Morton index of block (x, y) in a grid of xSize x ySize blocks.
uint32_t PVRTCTwiddleIndex(uint32_t xSize, uint32_t ySize, uint32_t x, uint32_t y);
