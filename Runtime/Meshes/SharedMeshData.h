#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/VertexData.h"

// The bulk of a mesh, shared by reference count with the threads that read it (render jobs,
// particles, the canvas, skinning). Never changed while anybody but its mesh holds it: the mesh
// copies it first (Mesh::UnshareMeshData). Created with TAVIX_NEW under label VertexData.
class SharedMeshData : public ThreadSharedObject
{
public:
    explicit SharedMeshData(MemoryLabel label);
    // A full copy: every channel, index, submesh, bind pose and bone record.
    SharedMeshData(MemoryLabel label, const SharedMeshData& source);

    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    uint32_t GetIndexCount() const { return uint32_t(m_IndexBuffer.size() / 2); }
    const uint16_t* GetIndices() const { return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data()); }
    uint16_t* GetIndices() { return reinterpret_cast<uint16_t*>(m_IndexBuffer.data()); }

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer{MemoryLabel::VertexData}; // 16-bit indices
    dynamic_array<SubMesh> m_SubMeshes{MemoryLabel::Geometry};
    dynamic_array<Matrix4x4f> m_BindPoses{MemoryLabel::Geometry};
    dynamic_array<BoneWeights4> m_BoneWeights{MemoryLabel::Geometry};
    dynamic_array<BoneWeights2> m_BoneWeights2{MemoryLabel::Geometry}; // cache, empty until asked for
    dynamic_array<int32_t> m_BoneIndices1{MemoryLabel::Geometry};      // cache, empty until asked for
};
