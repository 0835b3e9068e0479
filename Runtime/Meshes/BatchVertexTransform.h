#pragma once

#include <cstddef>
#include <cstdint>

class Matrix4x4f;

// Fill flags of TransformVerticesStrided.
enum TransformVerticesFill : uint32_t
{
    kFillDefaultNormal = 0x1,
    kFillDefaultColor = 0x2,
    kFillDefaultUV0 = 0x4,
    kFillDefaultTangent = 0x8,
    kNormalsByInverseTranspose = 0x10,
};

// The extra channels of a batched mesh: byte size (a multiple of 4) in the high half, stride in the low.
constexpr uint64_t MakeExtraChannelsDescription(uint32_t bytes, uint32_t stride)
{
    return (uint64_t(bytes) << 32) | stride;
}

// Copies vertexCount vertices into packed records while transforming them: position by the matrix,
// normal and tangent by its 3x3 part (the normal by the inverse transpose with
// kNormalsByInverseTranspose), the extra words unchanged, missing channels filled as flagged. Record:
// position, normal (or default), colour (default), uv0 (default), extra words, tangent (or default).
// source points at the first vertex's position (3 floats); normalOffset / tangentOffset are byte
// offsets inside a source vertex or negative. Returns the end of what was written. Nothing is
// renormalised. Any thread; nothing shared.
uint8_t* TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                  int normalOffset, int tangentOffset, size_t sourceStride, const uint8_t* extraSource,
                                  uint64_t extraDescription, uint32_t fillFlags);
// The general path of the same call (every combination of channels and fills).
uint8_t* TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                  int normalOffset, int tangentOffset, size_t sourceStride, const uint8_t* extraSource,
                                  uint64_t extraDescription, uint32_t fillFlags);
