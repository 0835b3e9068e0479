#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"
#include "Runtime/Foundation/Math/Simd/VertexKernelsCommon.h"

namespace SkinningKernels
{
template <class F>
using Columns = MatrixKernels::Columns<F>;

template <int Bones>
struct Influence;
template <>
struct Influence<1>
{
    using Record = uint32_t;
};
template <>
struct Influence<2>
{
    using Record = BoneInfluence2;
};
template <>
struct Influence<4>
{
    using Record = BoneInfluence4;
};

// S = Σ w_i · bones[index_i], over all sixteen elements; one bone is used as is.
template <class F, int Bones>
Columns<F> BlendBones(const Matrix4x4f* bones, const typename Influence<Bones>::Record& influence)
{
    if constexpr (Bones == 1)
    {
        return Columns<F>::Load(&bones[influence]);
    }
    else
    {
        Columns<F> sum = Columns<F>::Load(&bones[influence.boneIndex[0]]);
        typename F::V weight = F::Splat(influence.weight[0]);
        for (int c = 0; c < 4; ++c)
            sum.c[c] = F::Mul(sum.c[c], weight);
        for (int b = 1; b < Bones; ++b)
        {
            Columns<F> bone = Columns<F>::Load(&bones[influence.boneIndex[b]]);
            weight = F::Splat(influence.weight[b]);
            for (int c = 0; c < 4; ++c)
                sum.c[c] = F::MulAdd(bone.c[c], weight, sum.c[c]);
        }
        return sum;
    }
}

// Channels: 0 position, 1 position and normal, 2 position, normal and tangent.
template <class F, int Bones, int Channels>
void Skin(const Matrix4x4f* bones, const uint8_t* src, const uint8_t* srcEnd, const void* influences, uint8_t* dst)
{
    using Record = typename Influence<Bones>::Record;
    constexpr size_t kVertexSize = Channels == 0 ? 12 : (Channels == 1 ? 24 : 40);

    const uint8_t* influenceBytes = static_cast<const uint8_t*>(influences);
    const size_t end = size_t(srcEnd - src);
    for (size_t offset = 0; offset < end; offset += kVertexSize, influenceBytes += sizeof(Record))
    {
        Record influence;
        std::memcpy(&influence, influenceBytes, sizeof(influence));
        const Columns<F> m = BlendBones<F, Bones>(bones, influence);

        // Everything is read before the record is written, so dst may be src.
        typename F::V position = VertexKernels::TransformPoint<F>(m, src + offset);
        if constexpr (Channels >= 1)
        {
            typename F::V normal = VertexKernels::TransformVector<F>(m, src + offset + 12);
            if constexpr (Channels == 2)
                VertexKernels::TransformTangent<F>(m, src + offset + 24, dst + offset + 24);
            F::Store3(dst + offset + 12, normal);
        }
        F::Store3(dst + offset, position);
    }
}

template <class F>
constexpr std::array<SkinningKernel, kSkinningKernelCount> kSkinningTable = {{
    &Skin<F, 1, 0>, &Skin<F, 1, 1>, &Skin<F, 1, 2>,
    &Skin<F, 2, 0>, &Skin<F, 2, 1>, &Skin<F, 2, 2>,
    &Skin<F, 4, 0>, &Skin<F, 4, 1>, &Skin<F, 4, 2>,
}};
} // namespace SkinningKernels
