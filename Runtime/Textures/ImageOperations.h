#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Textures/Formats/TextureFormat.h"

class ImageView;

// Fills mip levels 1..n-1 that follow level 0 in one buffer: each level is w x h x d pixels, tightly
// packed, halved per level (at least 1). 2D levels are bilinear halvings of the previous level;
// volume levels average the bilinear halvings of two slices. The format must be image-capable (the
// texture classes refuse compressed data first); a zero width or height is refused with a warning.
// The buffer must hold ComputeMipMapBufferSize bytes.
void CreateMipMaps(uint8_t* pixels, int width, int height, int depth, TextureFormat format);
// Bytes CreateMipMaps reads and writes for the layout: every level w x h x d x bytes per pixel; 0 when
// the layout has no pixels or the size does not fit.
size_t ComputeMipMapBufferSize(int width, int height, int depth, TextureFormat format);

// Copies a block-compressed image into a larger block grid: ceil(srcHeight/N) block rows of
// ceil(srcWidth/N) blocks, the rest of every destination block row and the block rows below zeroed
// when zeroPad is set. Returns false (and copies nothing) for formats not stored in block rows
// (uncompressed ones and PVRTC) and for a destination smaller than the source.
bool CopyBlockRowsPadded(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                         int destinationWidth, int destinationHeight, bool zeroPad);

// The top-left usedWidth x usedHeight pixels hold data; the last used column is repeated to the
// right edge, then the last used row (with its last pixel repeated) fills the rows below.
void PadImageEdges(ImageView& image, int usedWidth, int usedHeight);
