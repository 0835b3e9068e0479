#pragma once

#include <cstdint>

// The reference permutation of 0..255 twice over, so that P[i + 1] and P[A + 1] never wrap, followed
// by the two one-dimensional gradients +1 and -1 (indexed by a hash bit, no second table needed).
// Constant-initialised: readable from any static initialiser and any thread.
struct NoisePermutationTable
{
    int32_t entries[512];
    float gradients1D[2];
};
extern const NoisePermutationTable NoisePermutation;

// Improved gradient noise in the plane z = 0, mirrored about both axes, period 256. 0 on lattice
// points. Any thread.
float PerlinNoise2D(float x, float y);
// The script-facing value: (PerlinNoise2D + 0.69) / 1.483, about 0..1.
float PerlinNoiseForScript(float x, float y);
