#pragma once

#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class GfxBuffer;
class Matrix4x4f;
class SharedMeshData;
struct BlendShapeData;

// One deformation of a skinned mesh's first vertex stream: blend shapes, then bone skinning. A single
// 64-byte aligned block (label TempJobAlloc) holds this header, the bone matrices and the blend-shape
// weights. The mapped part comes first so a device geometry job can hand the record itself to
// SkinMeshJob as its output. Used by one job at a time.
struct SkinMeshInfo
{
    GeometryJobOutput mapped;        // filled by a geometry job; mapped vertices replace output
    int32_t influences;              // bones per vertex: 1, 2 or 4
    const void* boneWeights;         // one record of that influence count per vertex
    int32_t boneCount;               // 0: no bone skinning
    const uint8_t* input;            // first vertex of the source stream
    uint8_t* output;                 // null: nothing to do
    uint32_t inputStride;
    uint32_t outputStride;
    uint32_t normalOffset;
    uint32_t tangentOffset;
    bool hasNormals;
    bool hasTangents;
    int32_t vertexCount;
    Matrix4x4f* matrices;            // into the block, or null
    float* blendWeights;             // into the block, or null
    int32_t activeBlendShapes;       // channels 0 .. n-1 are applied
    const BlendShapeData* blendShapes;
    JobTicket poseJob;               // waited on before the matrices are read
    bool freeAfterJob;
    bool gpuSkinning;
    GfxBuffer* gpuBoneWeights;
    SharedMeshData* sharedMeshData;  // one reference while a job reads the mesh's data, or null

    // A cleared record with room for the matrices and weights (one matrix when bones is 0 and
    // wantsMatrix is set); freeAfterJob is set. Null when the block cannot be had.
    static SkinMeshInfo* Allocate(int bones, int activeBlendShapes, bool wantsMatrix);
    // Waits for the pose job, releases the shared data reference and frees the block. Null is ignored.
    static void Free(SkinMeshInfo* info);
};

// Byte size of the header in front of the matrices (keeps them 64-byte aligned).
constexpr uint32_t kSkinMeshInfoHeaderSize = (sizeof(SkinMeshInfo) + 63u) & ~63u;

// The deformation on the calling thread: copies (optionally turning positions by the matrix's 3x3
// part), applies blend shapes and skins by bones. A record whose layout or influence count the
// kernels cannot handle is logged and nothing is written.
void DeformSkinnedMesh(SkinMeshInfo& info);

// The job function of the job system and of the device's geometry jobs: deforms into the mapped
// vertices when they are set, then frees the record when it is flagged to be freed after the job.
void SkinMeshJob(void* info);
