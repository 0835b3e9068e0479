/*
 * Deforms the vertex stream of a skinned mesh on the CPU. Allocate makes one block for the record,
 * its matrices and its blend weights; the caller fills it and either calls DeformSkinnedMesh
 * directly or hands it to SkinMeshJob, which picks the output and may free the record afterwards.
 * Blend shapes are applied to a temporary copy, which then feeds the bone kernels. Layout and
 * influence count are checked before anything is written, because the kernels are called without
 * further tests.
 */
#include "Runtime/Meshes/SkinningDeform.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"

namespace
{
constexpr int kSkinMeshInfoAlignment = 64;
constexpr uint32_t kPositionBytes = 12;
constexpr uint32_t kNormalBytes = 12;
constexpr uint32_t kTangentBytes = 16;

// The stream-0 layout of deformable meshes: position, then normal, then tangent, nothing else.
bool IsPackedLayout(const SkinMeshInfo& info)
{
    // The packed tangent offset of 24 counts the 12 normal bytes, so tangents alone cannot be
    // packed.
    if (info.hasTangents && !info.hasNormals)
        return false;
    // With both channels this is 12 + 12 + 16 = 40 bytes.
    const uint32_t size = kPositionBytes + (info.hasNormals ? kNormalBytes : 0) + (info.hasTangents ? kTangentBytes : 0);
    return info.inputStride == size && info.outputStride == size && (!info.hasNormals || info.normalOffset == kPositionBytes) &&
           (!info.hasTangents || info.tangentOffset == kPositionBytes + kNormalBytes);
}

// Every channel inside both strides and the strides within what the general kernels take.
bool IsValidLayout(const SkinMeshInfo& info)
{
    // Input and output use the same channel offsets, so the smaller stride sets the limit.
    const uint32_t stride = info.inputStride < info.outputStride ? info.inputStride : info.outputStride;
    if (stride < kPositionBytes || info.inputStride > kMaxStridedSkinningStride || info.outputStride > kMaxStridedSkinningStride)
        return false;
    // The offset is compared first because the unsigned subtraction would wrap beyond the stride.
    // In a stride of 24, a normal at 12 fits exactly, while one at 16 leaves 8 bytes and is
    // refused.
    if (info.hasNormals && (info.normalOffset > stride || stride - info.normalOffset < kNormalBytes))
        return false;
    return !info.hasTangents || (info.tangentOffset <= stride && stride - info.tangentOffset >= kTangentBytes);
}

// Expects the whole vertices to be in the output already: only the positions are overwritten,
// without translation, and one stride serves both streams.
void RotatePositions(const Matrix4x4f& matrix, const uint8_t* input, uint8_t* output, uint32_t stride, int32_t count)
{
    for (int32_t v = 0; v < count; ++v)
    {
        Vector3f p;
        // Copying through a local avoids assuming that the byte stream is aligned for a vector.
        std::memcpy(&p, input + size_t(v) * stride, sizeof(p));
        p = matrix.MultiplyVector3(p);
        std::memcpy(output + size_t(v) * stride, &p, sizeof(p));
    }
}

void SkinWithBones(const SkinMeshInfo& info, const uint8_t* input, uint8_t* output)
{
    if (IsPackedLayout(info))
    {
        // Packed kernels get the end of the input in place of a vertex count, and no offsets, as
        // the layout is fixed.
        const SkinningKernel kernel = GetSkinningKernel(info.influences, info.hasNormals, info.hasTangents);
        kernel(info.matrices, input, input + size_t(info.vertexCount) * info.inputStride, info.boneWeights, output);
        return;
    }
    const StridedSkinningKernel kernel = GetStridedSkinningKernel(info.influences, info.hasNormals, info.hasTangents);
    const StridedSkinningLayout layout{info.inputStride, info.outputStride, info.normalOffset, info.tangentOffset};
    kernel(info.matrices, input, output, uint32_t(info.vertexCount), info.boneWeights, layout);
}
} // namespace

SkinMeshInfo* SkinMeshInfo::Allocate(int bones, int activeBlendShapes, bool wantsMatrix)
{
    // Bones take precedence over wantsMatrix: 3 bones give 3 matrices either way, and 0 bones give
    // 1 or none. Negative counts are treated as zero.
    const int matrixCount = bones > 0 ? bones : (wantsMatrix ? 1 : 0);
    const int weightCount = activeBlendShapes > 0 ? activeBlendShapes : 0;
    const size_t size = kSkinMeshInfoHeaderSize + sizeof(Matrix4x4f) * size_t(matrixCount) + sizeof(float) * size_t(weightCount);
    void* block = MemAlloc(size, kSkinMeshInfoAlignment, MemoryLabel::TempJobAlloc, kAllocateOptionQuiet, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    // The empty braces clear every field, so pointers not set below stay null. The matrices and
    // weights themselves are left for the caller to fill.
    SkinMeshInfo* info = new (block) SkinMeshInfo{};
    info->freeAfterJob = true;
    uint8_t* tail = static_cast<uint8_t*>(block) + kSkinMeshInfoHeaderSize;
    if (matrixCount > 0)
        info->matrices = reinterpret_cast<Matrix4x4f*>(tail);
    if (weightCount > 0)
        info->blendWeights = reinterpret_cast<float*>(tail + sizeof(Matrix4x4f) * size_t(matrixCount));
    return info;
}

void SkinMeshInfo::Free(SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // The pose job may still be using the matrices in this block, so it has to finish before the
    // memory goes.
    WaitForJobs(info->poseJob);
    if (info->sharedMeshData != nullptr)
        info->sharedMeshData->Release();
    // Placement new built the record, so its destructor is called by hand before the raw block is
    // returned.
    info->~SkinMeshInfo();
    MemFree(info, MemoryLabel::TempJobAlloc);
}

// 1. wait for the pose; 2. plain copy (positions turned by a matrix); 3. blend shapes into a
// temporary stream; 4. the bone kernels.
void DeformSkinnedMesh(SkinMeshInfo& info)
{
    // Waiting precedes even the early returns, so the pose is finished however this function ends.
    WaitForJobs(info.poseJob);
    if (info.output == nullptr || info.input == nullptr || info.vertexCount <= 0)
        return;
    if (!IsValidLayout(info))
    {
        ErrorString("Skinned vertices have a layout the deformation cannot read.");
        return;
    }
    const size_t inputBytes = size_t(info.vertexCount) * info.inputStride;
    const bool bones = info.boneCount > 0;
    // The kernel lookup serves as the test for a supported influence count; SkinWithBones relies
    // on it and calls its kernel unchecked.
    if (bones && (info.matrices == nullptr || info.boneWeights == nullptr || GetStridedSkinningKernel(info.influences, false, false) == nullptr))
    {
        ErrorString("Skinned vertices cannot be deformed: bone weights or matrices are missing.");
        return;
    }
    const bool blend = info.activeBlendShapes > 0 && info.blendWeights != nullptr && info.blendShapes != nullptr;
    if (!bones && !blend)
    {
        std::memcpy(info.output, info.input, inputBytes);
        if (info.matrices != nullptr)
            RotatePositions(*info.matrices, info.input, info.output, info.inputStride, info.vertexCount);
        return;
    }

    const uint8_t* source = info.input;
    uint8_t* blended = nullptr;
    if (blend)
    {
        // The input is read-only, while blend shapes are added in place, hence the private copy.
        blended = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, inputBytes));
        if (blended == nullptr)
            return;
        std::memcpy(blended, info.input, inputBytes);
        // An offset of -1 marks a channel the vertices do not have.
        ApplyBlendShapesToStream(*info.blendShapes, info.blendWeights, info.activeBlendShapes, blended, uint32_t(info.vertexCount),
                                 info.inputStride, info.hasNormals ? int(info.normalOffset) : -1,
                                 info.hasTangents ? int(info.tangentOffset) : -1);
        if (!bones)
        {
            std::memcpy(info.output, blended, inputBytes);
            TAVIX_FREE(MemoryLabel::TempAlloc, blended);
            return;
        }
        source = blended;
    }
    SkinWithBones(info, source, info.output);
    if (blended != nullptr)
        TAVIX_FREE(MemoryLabel::TempAlloc, blended);
}

void SkinMeshJob(void* data)
{
    SkinMeshInfo& info = *static_cast<SkinMeshInfo*>(data);
    if (info.mapped.vertexData != nullptr)
    {
        info.output = static_cast<uint8_t*>(info.mapped.vertexData);
        // The product is taken in 64 bits: 100 vertices of 40 bytes need 4000 bytes mapped.
        if (info.vertexCount > 0 && info.mapped.vertexByteSize < uint64_t(info.vertexCount) * info.outputStride)
        {
            ErrorString("The mapped skin buffer is smaller than the deformed vertices.");
            // A null output makes the deformation return after its wait, and the record is still
            // freed below.
            info.output = nullptr;
        }
    }
    DeformSkinnedMesh(info);
    // The record must not be touched after this when the flag is set.
    if (info.freeAfterJob)
        SkinMeshInfo::Free(&info);
}
