/*
 * Deforms vertices by a weighted blend of bone matrices, with the bone count and channel set fixed
 * at compile time. For each vertex the influence record is copied out, BlendBones builds one
 * matrix, and the VertexKernels transforms apply it to the channels. Skin handles the packed
 * layouts; SkinStrided handles caller-defined layouts with 16-byte accesses and therefore treats
 * its last vertex apart. The two constexpr tables list the instances in the order the lookup
 * functions index them.
 */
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

// Maps a bone count to its influence record. The primary template has no definition, so a count
// other than 1, 2 or 4 fails to compile.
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

// S = Σ w_i · bones[index_i], over all sixteen elements; one bone is used as is. Always inlined: as
// a call, the four columns travel through memory on every vertex.
template <class F, int Bones>
[[gnu::always_inline]] inline Columns<F> BlendBones(const Matrix4x4f* bones, const typename Influence<Bones>::Record& influence)
{
    if constexpr (Bones == 1)
    {
        return Columns<F>::Load(&bones[influence]);
    }
    else
    {
        // The first bone starts the sum, so no zero matrix is needed. Weights 0.75 and 0.25 give
        // 0.75 · A + 0.25 · B in every element, translation included; weights that sum to 0.5
        // would leave the result at half size.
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
        // The byte copy lets the influence stream start at any address, whatever alignment Record
        // needs.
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

// Four floats at p (any byte address); lane 3 is carried through unchanged.
template <class F>
typename F::V Load4(const uint8_t* p)
{
    float f[4];
    std::memcpy(f, p, sizeof(f));
    return F::Load(f);
}

// Puts the source's fourth float back over lane 3 of the result, because those four bytes may
// belong to the next channel or the next vertex.
template <class F>
void StoreXyzKeepW(uint8_t* p, typename F::V v, const float (&source)[4])
{
    float f[4];
    F::Store(f, v);
    f[3] = source[3];
    std::memcpy(p, f, sizeof(f));
}

// One vertex of the general layout; every input is read before anything is written.
template <class F, bool Normal, bool Tangent>
void SkinStridedVertex(const Columns<F>& m, const uint8_t* in, uint8_t* out, const StridedSkinningLayout& layout)
{
    float position[4], normal[4] = {}, tangent[4] = {};
    std::memcpy(position, in, sizeof(position));
    if constexpr (Normal)
        std::memcpy(normal, in + layout.normalOffset, sizeof(normal));
    if constexpr (Tangent)
        std::memcpy(tangent, in + layout.tangentOffset, sizeof(tangent));
    const typename F::V p = VertexKernels::TransformPoint<F>(m, reinterpret_cast<const uint8_t*>(position));
    // Position goes first because its store reaches bytes 12 to 15. With the normal at byte 12 it
    // puts the undeformed normal.x there, and the normal's own store then replaces it; the reverse
    // order would lose the deformed value.
    StoreXyzKeepW<F>(out, p, position);
    if constexpr (Normal)
        StoreXyzKeepW<F>(out + layout.normalOffset, VertexKernels::TransformVector<F>(m, reinterpret_cast<const uint8_t*>(normal)), normal);
    if constexpr (Tangent)
        StoreXyzKeepW<F>(out + layout.tangentOffset, VertexKernels::TransformVector<F>(m, reinterpret_cast<const uint8_t*>(tangent)), tangent);
}

template <class F, int Bones, int Channels>
void SkinStrided(const Matrix4x4f* bones, const uint8_t* src, uint8_t* dst, uint32_t vertexCount, const void* influences,
                 const StridedSkinningLayout& layout)
{
    using Record = typename Influence<Bones>::Record;
    constexpr bool kNormal = Channels == 1 || Channels == 2;
    constexpr bool kTangent = Channels == 2 || Channels == 3;
    // Without this return, vertexCount - 1 would wrap to 4294967295 and the loop would run far
    // past the streams.
    if (vertexCount == 0)
        return;
    const bool copy = src != dst;
    // The smaller stride bounds the copy on both sides: input 48 and output 32 copy 32 bytes per
    // vertex.
    const size_t copyBytes = layout.inputStride < layout.outputStride ? layout.inputStride : layout.outputStride;
    const uint8_t* influenceBytes = static_cast<const uint8_t*>(influences);
    auto blend = [&](uint32_t v) {
        Record influence;
        std::memcpy(&influence, influenceBytes + size_t(v) * sizeof(Record), sizeof(influence));
        return BlendBones<F, Bones>(bones, influence);
    };
    const uint32_t last = vertexCount - 1;
    for (uint32_t v = 0; v < last; ++v)
    {
        const uint8_t* in = src + size_t(v) * layout.inputStride;
        uint8_t* out = dst + size_t(v) * layout.outputStride;
        const Columns<F> m = blend(v);
        if (copy)
            std::memmove(out, in, copyBytes);
        // In place, the vertex is read at its output address, which is also its input address when
        // both strides are equal.
        SkinStridedVertex<F, kNormal, kTangent>(m, copy ? in : out, out, layout);
    }
    // The 16-byte accesses of the last vertex may reach past its stride: local buffers take them.
    uint8_t localIn[kMaxStridedSkinningStride + 16] = {};
    // Starts as a copy of the input so that undeformed channels arrive too. The 16 spare bytes
    // take the overhang: at stride 24 with a normal at byte 12, its access covers bytes 12 to 27.
    uint8_t localOut[kMaxStridedSkinningStride + 16] = {};
    std::memcpy(localIn, src + size_t(last) * layout.inputStride, layout.inputStride);
    std::memcpy(localOut, localIn, sizeof(localOut));
    SkinStridedVertex<F, kNormal, kTangent>(blend(last), localIn, localOut, layout);
    // Only bytes within the stride go back to the stream; the overhang stays behind in the buffer.
    std::memcpy(dst + size_t(last) * layout.outputStride, localOut, copy ? copyBytes : layout.outputStride);
}

// One row per bone count, one column per Channels value; moving an entry would make
// GetStridedSkinningKernel return the wrong kernel.
template <class F>
constexpr std::array<StridedSkinningKernel, kStridedSkinningKernelCount> kStridedSkinningTable = {{
    &SkinStrided<F, 1, 0>, &SkinStrided<F, 1, 1>, &SkinStrided<F, 1, 2>, &SkinStrided<F, 1, 3>,
    &SkinStrided<F, 2, 0>, &SkinStrided<F, 2, 1>, &SkinStrided<F, 2, 2>, &SkinStrided<F, 2, 3>,
    &SkinStrided<F, 4, 0>, &SkinStrided<F, 4, 1>, &SkinStrided<F, 4, 2>, &SkinStrided<F, 4, 3>,
}};
} // namespace SkinningKernels
