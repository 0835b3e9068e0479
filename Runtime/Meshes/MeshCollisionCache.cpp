#include "Runtime/Meshes/MeshCollisionCache.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// m_MeshUsageFlags bits that ask for a cooked mesh at load.
constexpr int32_t kPrecookTriangles = 4;
constexpr int32_t kPrecookConvex = 2;

// Cooked from the mesh as it is: no inflation, identity transform, transform flags 0, skin width 0.
PhysicsKit::BaseMesh* Cook(Mesh& mesh, bool convex)
{
    IPhysics* physics = GetIPhysics();
    return physics != nullptr ? physics->CreateKitMesh(mesh, convex, false, Matrix4x4f::identity, 0, 0.0f) : nullptr;
}

void ReleaseSlot(PhysicsKit::BaseMesh*& slot)
{
    if (slot == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseKitMesh(slot);
    slot = nullptr;
}
} // namespace

PhysicsKit::BaseMesh* MeshCollisionCache::GetTriangleMesh(Mesh& mesh)
{
    if (m_TriangleMesh == nullptr)
        m_TriangleMesh = Cook(mesh, false);
    return m_TriangleMesh;
}

PhysicsKit::BaseMesh* MeshCollisionCache::GetConvexMesh(Mesh& mesh)
{
    if (m_ConvexMesh == nullptr)
        m_ConvexMesh = Cook(mesh, true);
    return m_ConvexMesh;
}

void MeshCollisionCache::PrecookForUsage(Mesh& mesh)
{
    const int32_t flags = mesh.GetMeshUsageFlags();
    if ((flags & kPrecookTriangles) != 0 && m_TriangleMesh == nullptr)
        m_TriangleMesh = Cook(mesh, false);
    if ((flags & kPrecookConvex) != 0 && m_ConvexMesh == nullptr)
        m_ConvexMesh = Cook(mesh, true);
}

void MeshCollisionCache::MarkStale()
{
    if (m_ConvexMesh != nullptr || m_TriangleMesh != nullptr)
        m_Stale = true;
}

void MeshCollisionCache::Release()
{
    ReleaseSlot(m_TriangleMesh);
    ReleaseSlot(m_ConvexMesh);
}

void MeshCollisionCache::ReadStoredBytes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles)
{
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr)
        return;
    // Read while loading, before anything filled the slots; an earlier object is given back anyway
    // so a second read into a live mesh leaks nothing.
    if (!convex.empty())
    {
        ReleaseSlot(m_ConvexMesh);
        m_ConvexMesh = physics->CreateKitMeshFromBytes(true, convex.data(), static_cast<uint32_t>(convex.size()));
    }
    if (!triangles.empty())
    {
        ReleaseSlot(m_TriangleMesh);
        m_TriangleMesh = physics->CreateKitMeshFromBytes(false, triangles.data(), static_cast<uint32_t>(triangles.size()));
    }
}
