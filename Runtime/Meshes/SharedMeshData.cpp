/*
 * Builds the shared bulk of a mesh, either empty or as a full copy.
 */
#include "Runtime/Meshes/SharedMeshData.h"

SharedMeshData::SharedMeshData(MemoryLabel label) : ThreadSharedObject(label)
{
    // Submesh 0 exists before any geometry does.
    m_SubMeshes.push_back(SubMesh());
}

// The base receives only the label, so the source's reference count is not copied.
SharedMeshData::SharedMeshData(MemoryLabel label, const SharedMeshData& source)
    : ThreadSharedObject(label)
    , m_VertexData(source.m_VertexData, source.m_VertexData.GetChannelMask())
    , m_IndexBuffer(source.m_IndexBuffer)
    , m_SubMeshes(source.m_SubMeshes)
    , m_BindPoses(source.m_BindPoses)
    , m_BoneWeights(source.m_BoneWeights)
    , m_BoneWeights2(source.m_BoneWeights2)
    , m_BoneIndices1(source.m_BoneIndices1)
{
}
