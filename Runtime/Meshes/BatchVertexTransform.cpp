/*
 * Transforms vertices from a strided source into tightly packed records, for merging meshes into
 * one buffer. The strided entry point checks whether the layout fits one of the vector kernels and
 * otherwise passes the same arguments to the general loop, which handles each channel in turn.
 * Both routes return the address just past the last record, so a caller can append the next mesh
 * there. The destination must have room for all records, since no size is passed in or checked.
 */
#include "Runtime/Meshes/BatchVertexTransform.h"

#include <cstring>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Simd/VertexTransformKernels.h"

namespace
{
// Each kernel group has six entries, for zero to five extra words, so a longer run has no kernel.
constexpr uint32_t kMaxVectorExtraBytes = 20; // five words
// Three position floats take 12 bytes, so this offset means the normal starts right behind the
// position.
constexpr int kNormalFollowsPosition = 12;
const uint8_t kWhite[4] = {255, 255, 255, 255};
const float kZeroUV[2] = {0.0f, 0.0f};

// Copying bytes avoids reading a float through a pointer that may not be aligned for it.
Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Returns the advanced pointer, so chained calls lay the channels out without padding.
uint8_t* Write(uint8_t* destination, const void* source, size_t bytes)
{
    std::memcpy(destination, source, bytes);
    return destination + bytes;
}
} // namespace

// Per vertex: position, normal (or the default), colour and uv0 defaults, extra words, tangent.
uint8_t* TransformVerticesGeneric(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                  int normalOffset, int tangentOffset, size_t sourceStride, const uint8_t* extraSource,
                                  uint64_t extraDescription, uint32_t fillFlags)
{
    // The inverse transpose keeps normals perpendicular to the surface under uneven scale: a scale
    // of (2, 1, 1) becomes (0.5, 1, 1). Tangents lie in the surface and follow the plain 3x3 part.
    Matrix3x3f normalMatrix(matrix);
    if ((fillFlags & kNormalsByInverseTranspose) != 0)
        normalMatrix.InvertTranspose();
    const Matrix3x3f tangentMatrix(matrix);
    // A description made from 12 bytes and stride 32 gives 3 words here and 32 below. With a null
    // source the word count is 0 whatever the description says.
    const uint32_t extraWords = extraSource != nullptr ? uint32_t(extraDescription >> 32) / 4 : 0;
    const size_t extraStride = size_t(extraDescription & 0xFFFFFFFFu);
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    // Computed once, as it is the same for every vertex; it passes through the normal matrix so
    // that it ends up in the same space as normals read from the source.
    const Vector3f defaultNormal = normalMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    const float defaultTangent[4] = {matrix[0], matrix[1], matrix[2], 1.0f};

    uint8_t* out = destination;
    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride)
    {
        const Vector3f position = matrix.MultiplyPoint3(ReadVector3(source));
        out = Write(out, &position, sizeof(position));
        if (hasNormal)
        {
            const Vector3f normal = normalMatrix.MultiplyVector3(ReadVector3(source + normalOffset));
            out = Write(out, &normal, sizeof(normal));
        }
        else if ((fillFlags & kFillDefaultNormal) != 0)
        {
            out = Write(out, &defaultNormal, sizeof(defaultNormal));
        }
        if ((fillFlags & kFillDefaultColor) != 0)
            out = Write(out, kWhite, sizeof(kWhite));
        if ((fillFlags & kFillDefaultUV0) != 0)
            out = Write(out, kZeroUV, sizeof(kZeroUV));
        if (extraWords != 0)
        {
            // The extra pointer has its own stride and moves only when there are words to copy, so
            // a null one is never advanced.
            out = Write(out, extraSource, size_t(extraWords) * 4);
            extraSource += extraStride;
        }
        if (hasTangent)
        {
            float tangent[4];
            std::memcpy(tangent, source + tangentOffset, sizeof(tangent));
            const Vector3f xyz = tangentMatrix.MultiplyVector3(Vector3f(tangent[0], tangent[1], tangent[2]));
            // The fourth component is not part of the direction, so it is carried over
            // untransformed.
            const float result[4] = {xyz.x, xyz.y, xyz.z, tangent[3]};
            out = Write(out, result, sizeof(result));
        }
        else if ((fillFlags & kFillDefaultTangent) != 0)
        {
            out = Write(out, defaultTangent, sizeof(defaultTangent));
        }
    }
    return out;
}

// The vector kernels take position (+ normal right after it) (+ tangent) with up to five extra words
// from the same stream; everything else goes the general way.
uint8_t* TransformVerticesStrided(uint8_t* destination, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source,
                                  int normalOffset, int tangentOffset, size_t sourceStride, const uint8_t* extraSource,
                                  uint64_t extraDescription, uint32_t fillFlags)
{
    const uint32_t extraBytes = extraSource != nullptr ? uint32_t(extraDescription >> 32) : 0;
    const size_t extraStride = size_t(extraDescription & 0xFFFFFFFFu);
    const bool hasNormal = normalOffset >= 0;
    const bool hasTangent = tangentOffset >= 0;
    // The kernels get a single stride, so extra words must share the source's. Any flag, including
    // the inverse-transpose one, rules them out, and a tangent without a normal has no group.
    const bool vectorPath = vertexCount > 0 && extraBytes <= kMaxVectorExtraBytes && extraBytes % 4 == 0 &&
                            (extraBytes == 0 || extraStride == sourceStride) && fillFlags == 0 &&
                            (!hasTangent || hasNormal) && (!hasNormal || normalOffset == kNormalFollowsPosition);
    if (!vectorPath)
        return TransformVerticesGeneric(destination, matrix, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                        extraSource, extraDescription, fillFlags);
    const int group = hasTangent ? 2 : (hasNormal ? 1 : 0);
    // Position and normal with 8 extra bytes give 1 * 6 + 2 = 8; the highest index is 2 * 6 + 5 =
    // 17.
    const int index = group * 6 + int(extraBytes / 4);
    StridedVertexTransformKernels[size_t(index)](source, source + sourceStride * vertexCount, extraSource, &matrix, destination,
                                                sourceStride, hasTangent ? source + tangentOffset : nullptr);
    // The end is worked out from the record size for the same index, so kernel table and size
    // function must agree on the numbering.
    return destination + StridedVertexTransformRecordSize(index) * vertexCount;
}
