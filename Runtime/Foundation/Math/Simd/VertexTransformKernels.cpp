/*
 * Defines both kernel tables by instantiating the templates with Float4Native; constinit
 * guarantees static initialisation, so the tables are ready before dynamic initialisers run.
 */
#include "Runtime/Foundation/Math/Simd/VertexTransformKernels.h"

#include "Runtime/Foundation/Math/Simd/VertexTransformKernelsImpl.h"

constinit const std::array<StridedVertexTransformKernel, kStridedVertexTransformKernelCount> StridedVertexTransformKernels =
    VertexKernels::kStridedTable<Float4Native>;

constinit const std::array<SpriteVertexTransformKernel, kSpriteVertexTransformKernelCount> TransformKernelsNeon =
    VertexKernels::kSpriteTable<Float4Native>;
