#pragma once

// The per-pixel formulas of the kit's nodes. Images are width x height pixels of four floats, bottom
// row first; coordinates are pixel centres over [0, 1). Patterns tile: noise lattices and cells wrap.
#include <cstdint>

#include "Platform/ProceduralKit/ProcKitPackage.h"

namespace ProcKit
{
struct ImageValue;

struct NodeRows
{
    NodeKind kind = NodeKind::Constant;
    const float* parameters = nullptr;     // kNodeParameterCount, bindings applied
    const float* sources[3] = {};          // images of the sources, null past the node's count
    const ImageValue* image = nullptr;     // an image input's pixels
    uint32_t randomSeed = 0;               // "$randomseed", added to every pattern's own seed
    int width = 0;
    int height = 0;
};

// Writes rows [rowBegin, rowEnd) of the node's image into out (the whole image's storage).
void EvaluateNodeRows(const NodeRows& node, int rowBegin, int rowEnd, float* out);

// The same formulas, one pixel at a time, for a caller that computes without images (the benchmark's
// straight loop): gradient noise with octaves and levels as the nodes compute them.
float GradientNoise(float u, float v, int cells, uint32_t seed, int octaves, float persistence);
float ApplyLevels(float value, const float parameters[kNodeParameterCount]);
} // namespace ProcKit
