#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Walks the 4 x 4 blocks of a compressed image, row by row, handing decode(block, out, pitch, clipW,
// clipH) each block's source and its place in an RGBA32 destination with rows of dstWidth x 4 bytes.
// Blocks are clipped to the destination's size, so a destination smaller than the block grid is never
// overrun.
template <class BlockFunction>
void WalkBlocks(uint8_t* dst, const uint8_t* src, int width, int height, int dstWidth, int dstHeight, int blockBytes, BlockFunction&& decode)
{
    if (width <= 0 || height <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return;
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int pitch = dstWidth * 4;
    for (int by = 0; by < blocksY; ++by)
    {
        const int clipH = std::min(4, dstHeight - 4 * by);
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = src + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
            const int clipW = std::min(4, dstWidth - 4 * bx);
            if (clipW <= 0 || clipH <= 0)
                continue;
            decode(block, dst + static_cast<size_t>(4 * by) * pitch + static_cast<size_t>(4 * bx) * 4, pitch, clipW, clipH);
        }
    }
}
