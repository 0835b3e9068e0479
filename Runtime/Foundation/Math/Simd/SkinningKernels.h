#pragma once

#include <array>
#include <cstdint>

class Matrix4x4f;

// Per-vertex bone influences. Weights are used as stored (not normalised).
struct BoneInfluence2
{
    float weight[2];
    uint32_t boneIndex[2];
};

struct BoneInfluence4
{
    float weight[4];
    uint32_t boneIndex[4];
};

// Skinning kernels: each vertex of src (packed records of position; position and normal; or
// position, normal and tangent: 12, 24 or 40 bytes) is transformed by its skinning matrix, the
// weighted sum of its bones' matrices element by element, into dst with the same layout (dst may
// be src). influences holds one record per vertex: a uint32 bone index, a BoneInfluence2 or a
// BoneInfluence4. Indices are not checked. Vertices are processed while src < srcEnd.
using SkinningKernel = void (*)(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd,
                                const void* influences, uint8_t* dst);

// Entry row·3 + column: row 0, 1, 2 for 1, 2, 4 bones per vertex; column 0 position, 1 position and
// normal, 2 position, normal and tangent.
constexpr int kSkinningKernelCount = 9;
extern const std::array<SkinningKernel, kSkinningKernelCount> SkinningKernelsNeon;

// The kernel for a bones-per-vertex setting and the channels present; null for a setting other
// than 1, 2 or 4 and for a tangent without a normal (the caller reports the failure).
SkinningKernel GetSkinningKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);

// General skinning kernels for any vertex layout: the position at offset 0, the normal and the
// tangent at the given byte offsets. Each vertex is first copied whole when dst is not src (so the
// channels that are not deformed arrive too), then its position, normal and tangent are written in
// that order as four floats each: x, y, z deformed and the fourth copied from the input. Those
// 16-byte accesses stay inside the stream because the last vertex is deformed through local
// buffers. Strides are at most kMaxStridedSkinningStride and the channels lie inside them (the
// caller checks).
struct StridedSkinningLayout
{
    uint32_t inputStride;
    uint32_t outputStride;
    uint32_t normalOffset;
    uint32_t tangentOffset;
};

constexpr uint32_t kMaxStridedSkinningStride = 256;

using StridedSkinningKernel = void (*)(const Matrix4x4f* bones, const uint8_t* src, uint8_t* dst, uint32_t vertexCount,
                                       const void* influences, const StridedSkinningLayout& layout);

// Entry row·4 + column: rows as above; column 0 position, 1 position and normal, 2 position, normal
// and tangent, 3 position and tangent (the tangent's xyz transformed as a normal would be).
constexpr int kStridedSkinningKernelCount = 12;
extern const std::array<StridedSkinningKernel, kStridedSkinningKernelCount> StridedSkinningKernels;

// Null for a bones-per-vertex setting other than 1, 2 or 4.
StridedSkinningKernel GetStridedSkinningKernel(int bonesPerVertex, bool hasNormal, bool hasTangent);
