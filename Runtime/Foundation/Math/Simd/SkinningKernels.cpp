#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"

#include "Runtime/Foundation/Math/Simd/SkinningKernelsImpl.h"

constinit const std::array<SkinningKernel, kSkinningKernelCount> SkinningKernelsNeon = SkinningKernels::kSkinningTable<Float4Native>;

SkinningKernel GetSkinningKernel(int bonesPerVertex, bool hasNormal, bool hasTangent)
{
    if (hasTangent && !hasNormal)
        return nullptr;
    int row;
    switch (bonesPerVertex)
    {
        case 1: row = 0; break;
        case 2: row = 1; break;
        case 4: row = 2; break;
        default: return nullptr;
    }
    int column = hasTangent ? 2 : (hasNormal ? 1 : 0);
    return SkinningKernelsNeon[size_t(row * 3 + column)];
}
