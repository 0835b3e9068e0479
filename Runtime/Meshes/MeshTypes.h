#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/InternedName.h"

// The records a mesh is made of: submeshes, bone weights and blend shapes. Their stored forms are
// in MeshRecordTransfer.h.

// A submesh's topology is the device's primitive type.
using MeshTopology = GfxPrimitiveType;

// Primitives of indexCount indices of a topology; 0 for an unknown topology.
uint32_t GetPrimitiveCountForTopology(int32_t topology, uint32_t indexCount);

// One index range of the mesh's 16-bit index buffer. Submeshes are contiguous: each starts where
// the previous one ends.
struct SubMesh
{
    uint32_t triangleListFirstByte = 0; // the device's triangle-list form of a strip or quads
    uint32_t triangleListIndexCount = 0;
    AABB localAABB = AABB::zero;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstVertex = 0; // smallest index used
    uint32_t vertexCount = 0; // largest - smallest + 1

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Four influences per vertex: weights, then bone indices.
struct BoneWeights4
{
    float weight[4] = {};
    int32_t boneIndex[4] = {};

    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(BoneWeights4) == 32);

// The two strongest influences renormalised to sum 1.
struct BoneWeights2
{
    float weight[2] = {};
    int32_t boneIndex[2] = {};
};

// Where a blend shape moves one vertex.
struct BlendShapeVertex
{
    Vector3f vertex = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f tangent = Vector3f::zero;
    uint32_t index = 0;

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One blend-shape frame: a run of the blend-shape vertex array, sorted by vertex index.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A named channel of frames: frames frameIndex .. frameIndex + frameCount - 1 of the shapes and
// the full weights, in ascending full weight.
struct MeshBlendShapeChannel
{
    InternedName name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

using BlendShapeChannelArray = std::vector<MeshBlendShapeChannel, LabelAllocator<MeshBlendShapeChannel>>;

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{MemoryLabel::Geometry};
    dynamic_array<MeshBlendShape> shapes{MemoryLabel::Geometry};
    BlendShapeChannelArray channels{LabelAllocator<MeshBlendShapeChannel>(MemoryLabel::Geometry)};
    dynamic_array<float> fullWeights{MemoryLabel::Geometry};

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Clear()
    {
        vertices.clear();
        shapes.clear();
        channels.clear();
        fullWeights.clear();
    }
};
