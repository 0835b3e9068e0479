/*
 * Transforms vertex streams by one matrix into packed output records, with one template instance
 * per record layout. Each kernel loads the matrix once, takes its output offsets from compile-time
 * constants, then walks the input by its stride and the output by the record size. The tables list
 * the instances in the order of the header's entry numbers.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Math/Simd/VertexKernelsCommon.h"
#include "Runtime/Foundation/Math/Simd/VertexTransformKernels.h"

namespace VertexKernels
{
// Group 0: position; 1: + normal; 2: + normal and tangent. CopyWords words are copied unchanged.
template <class F, int Group, int CopyWords>
void StridedTransform(const uint8_t* src, const uint8_t* srcEnd, const uint8_t* copySrc, const Matrix4x4f* matrix,
                      uint8_t* dst, size_t stride, const uint8_t* tangentSrc)
{
    constexpr size_t kCopyOffset = Group >= 1 ? 24 : 12;
    constexpr size_t kCopyBytes = 4 * CopyWords;
    // Group 2 with 3 copied words puts the words at 24, the tangent at 24 + 12 = 36 and the record
    // end at 52.
    constexpr size_t kTangentOffset = kCopyOffset + kCopyBytes;
    constexpr size_t kRecordSize = StridedVertexTransformRecordSize(Group * 6 + CopyWords);
    // Ties the header's size function to the offsets written here, so a change to only one of them
    // stops the build.
    static_assert(kRecordSize == kTangentOffset + (Group == 2 ? 16 : 0));

    const Columns<F> m = Columns<F>::Load(matrix);
    // Offsets rather than advancing pointers: copySrc and tangentSrc never step past their streams.
    const size_t end = size_t(srcEnd - src);
    // One offset serves src, copySrc and tangentSrc, so all three share the stride, which must be
    // above zero for the loop to end.
    for (size_t offset = 0; offset < end; offset += stride, dst += kRecordSize)
    {
        F::Store3(dst, TransformPoint<F>(m, src + offset));
        if constexpr (Group >= 1)
            F::Store3(dst + 12, TransformVector<F>(m, src + offset + 12));
        if constexpr (CopyWords > 0)
            std::memcpy(dst + kCopyOffset, copySrc + offset, kCopyBytes);
        if constexpr (Group == 2)
            TransformTangent<F>(m, tangentSrc + offset, dst + kTangentOffset);
    }
}

template <class F, size_t... Index>
constexpr std::array<StridedVertexTransformKernel, sizeof...(Index)> MakeStridedTable(std::index_sequence<Index...>)
{
    // Entry 8 becomes group 8 / 6 = 1 with 8 % 6 = 2 copied words.
    return {{&StridedTransform<F, int(Index / 6), int(Index % 6)>...}};
}

template <class F>
constexpr std::array<StridedVertexTransformKernel, kStridedVertexTransformKernelCount> kStridedTable =
    MakeStridedTable<F>(std::make_index_sequence<kStridedVertexTransformKernelCount>());

constexpr size_t kSpriteInputSize = 20;

template <class F, bool WithNormal, bool WithTangent>
void SpriteTransform(const uint8_t* src, const uint8_t* srcEnd, const Matrix4x4f* matrix, uint8_t* dst, uint32_t color)
{
    // Each offset builds on the one before, so a missing normal leaves no gap: colour, uv and the
    // end of uv fall at 12, 16 and 24 without it, and at 24, 28 and 36 with it.
    constexpr size_t kColorOffset = WithNormal ? 24 : 12;
    constexpr size_t kUVOffset = kColorOffset + 4;
    constexpr size_t kTangentOffset = kUVOffset + 8;
    constexpr size_t kRecordSize = kTangentOffset + (WithTangent ? 16 : 0);

    const Columns<F> m = Columns<F>::Load(matrix);
    // Sprites face −z of their transform: one normal and tangent serve every vertex.
    const float* e = matrix->GetPtr();
    const float normal[3] = {-e[8], -e[9], -e[10]};
    const float tangent[4] = {e[0], e[1], e[2], -1.0f};

    const size_t end = size_t(srcEnd - src);
    for (size_t offset = 0; offset < end; offset += kSpriteInputSize, dst += kRecordSize)
    {
        F::Store3(dst, TransformPoint<F>(m, src + offset));
        if constexpr (WithNormal)
            std::memcpy(dst + 12, normal, sizeof(normal));
        std::memcpy(dst + kColorOffset, &color, sizeof(color));
        std::memcpy(dst + kUVOffset, src + offset + 12, 8);
        if constexpr (WithTangent)
            std::memcpy(dst + kTangentOffset, tangent, sizeof(tangent));
    }
}

template <class F>
constexpr std::array<SpriteVertexTransformKernel, kSpriteVertexTransformKernelCount> kSpriteTable = {{
    &SpriteTransform<F, false, false>,
    &SpriteTransform<F, true, false>,
    &SpriteTransform<F, true, true>,
}};
} // namespace VertexKernels
