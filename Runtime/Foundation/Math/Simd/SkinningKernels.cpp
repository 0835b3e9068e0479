/*
 * Instantiates the packed and strided kernel tables with Float4Native; both lookups share one
 * mapping from bone count to row, and a rejected setting returns null before a table is indexed.
 */
#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"

#include "Runtime/Foundation/Math/Simd/SkinningKernelsImpl.h"

constinit const std::array<SkinningKernel, kSkinningKernelCount> SkinningKernelsNeon = SkinningKernels::kSkinningTable<Float4Native>;

constinit const std::array<StridedSkinningKernel, kStridedSkinningKernelCount> StridedSkinningKernels =
    SkinningKernels::kStridedSkinningTable<Float4Native>;

namespace
{
int SkinningRow(int bonesPerVertex)
{
    switch (bonesPerVertex)
    {
        case 1: return 0;
        case 2: return 1;
        case 4: return 2;
        default: return -1;
    }
}
} // namespace

SkinningKernel GetSkinningKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    if (hasTangent && !hasNormal)
        return nullptr;
    const int row = SkinningRow(bonesPerVertex);
    if (row < 0)
        return nullptr;
    // A tangent implies a normal by now, so 4 bones with both give 2 · 3 + 2 = entry 8, the last.
    int column = hasTangent ? 2 : (hasNormal ? 1 : 0);
    return SkinningKernelsNeon[size_t(row * 3 + column)];
}

StridedSkinningKernel GetStridedSkinningKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    const int row = SkinningRow(bonesPerVertex);
    if (row < 0)
        return nullptr;
    // A tangent without a normal has its own column here: with 2 bones it gives 1 · 4 + 3 = entry
    // 7.
    const int column = hasNormal ? (hasTangent ? 2 : 1) : (hasTangent ? 3 : 0);
    return StridedSkinningKernels[size_t(row * 4 + column)];
}
