#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Strided vertex kernels: transform positions (and normals, tangents) of a vertex stream with
// stride bytes per vertex into packed records: position, normal, the copied words, tangent.
// Entry group·6 + k: group 0 position, 1 position and normal (normal at byte 12 of the vertex),
// 2 position, normal and tangent (tangent read at tangentSrc); k words are copied from copySrc.
// copySrc and tangentSrc advance by stride too; copySrc is not read when k is 0, tangentSrc only in
// group 2. srcEnd = src + stride · vertexCount, at least one vertex. Nothing is normalised and
// nothing is checked; only the output records are written.
using StridedVertexTransformKernel = void (*)(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc,
                                              const Matrix4x4f* matrix, uint8_t* dst, size_t stride, const uint8_t* tangentSrc);
constexpr int kStridedVertexTransformKernelCount = 18;
extern const std::array<StridedVertexTransformKernel, kStridedVertexTransformKernelCount> StridedVertexTransformKernels;

// Bytes of one output record of strided entry index.
constexpr size_t StridedVertexTransformRecordSize(int index)
{
    return size_t(12 + (index >= 6 ? 12 : 0) + 4 * (index % 6) + (index >= 12 ? 16 : 0));
}

// Sprite vertex kernels: 20-byte input records (position, uv) to packed output records: position,
// normal (when present: the negated matrix column 2), colour (the color argument, the same for all
// vertices, stored as its native 32-bit word), uv, tangent (when present: matrix column 0 with w = −1).
// Entries: 0 position only (24-byte records), 1 with normal (36), 2 with normal and tangent (52).
// Vertices are processed while src < srcEnd, at least one.
using SpriteVertexTransformKernel = void (*)(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f* matrix,
                                             uint8_t* dst, uint32_t color);
constexpr int kSpriteVertexTransformKernelCount = 3;
extern const std::array<SpriteVertexTransformKernel, kSpriteVertexTransformKernelCount> TransformKernelsNeon;
