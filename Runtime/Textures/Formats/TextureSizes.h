#pragma once

#include <cstddef>

#include "Runtime/Textures/Formats/TextureFormat.h"

// Byte sizes of images and mip chains for every format family; block-compressed formats are sized
// by whole blocks. All arithmetic is 64-bit and
// checked: a size that does not fit in size_t is answered as 0, the same "no image" answer as a
// non-positive width or height, so no caller allocates a wrapped-around size.

// The largest texture edge any stored texture may announce.
constexpr int kTextureMaxEdge = 16384;

// Bytes of one image of the format.
size_t ComputeTextureSize(int width, int height, TextureFormat format);
// 1 + floor(log2(max(width, height, depth))) with the values taken as unsigned 32-bit; 0 when all
// three are 0.
int ComputeMipmapCount(int width, int height, int depth);
// Bytes of levels 0 .. levelCount-1, each level's edges halved (at least 1); 0 when width or height
// is 0 or the sum does not fit.
size_t ComputeMipChainSize(int width, int height, TextureFormat format, int levelCount);
size_t ComputeFullMipChainSize(int width, int height, TextureFormat format);
// Bytes of levels 0 .. levelCount-1 of a volume of an uncompressed format, each level's edges halved
// (at least 1) and stored slice after slice; 0 for a non-positive edge or a sum that does not fit.
size_t ComputeTexture3DDataSize(int width, int height, int depth, TextureFormat format, int levelCount);

// Block edge of the block-row families used by CopyBlockRowsPadded: 4, or the ASTC block edge.
int GetBlockRowEdge(TextureFormat format);
// Bytes of one block of those families: 8 or 16.
int GetBlockRowBlockBytes(TextureFormat format);
// Whether the format's data is stored as rows of square blocks (the formats CopyBlockRowsPadded
// can copy).
bool HasBlockRows(TextureFormat format);
