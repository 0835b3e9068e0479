#pragma once

#include <cstddef>
#include <cstdint>

// The CPU side of albedo rendering: the read-back image (RGBA8 texels) is grown into its
// uncovered texels and then halved, so thin geometry keeps its colour at the system's resolution.

// One pass: an uncovered texel (alpha 0) gets the alpha-weighted mean of its covered neighbours
// (3 x 3 inside, 6 on an edge, 4 in a corner; with a chart map only those of its own chart) and is
// left as dest held it when none is covered. Covered texels are copied. source and dest are
// width x height texels and must not overlap.
void DilateAlbedo(const uint32_t* source, uint32_t* dest, int width, int height, const uint32_t* chartMap);

// Each output texel is the truncated mean of a 2 x 2 block per channel; the output is
// ((width - 1) / 2 + 1) x ((height - 1) / 2 + 1). A block that runs past the edge repeats its last
// row or column.
void HalveAlbedo(const uint32_t* source, uint32_t* dest, int width, int height);

// dilations dilation passes, then downsamples halvings, into dest (the final size). The work buffers
// come from the temporary allocator; false when they cannot be had.
bool DilateAndHalveAlbedo(const uint32_t* image, int width, int height, int dilations, int downsamples,
                          const uint32_t* chartMap, uint32_t* dest);
