#pragma once

// Improved gradient noise in the plane z = 0, mirrored about both axes, period 256. 0 on lattice
// points. Any thread.
float PerlinNoise2D(float x, float y);
// The script-facing value: (PerlinNoise2D + 0.69) / 1.483, about 0..1.
float PerlinNoiseForScript(float x, float y);
