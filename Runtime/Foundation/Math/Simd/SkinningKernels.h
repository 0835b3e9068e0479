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
