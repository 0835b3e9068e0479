/*
 * Cooks, hands out and gives back the collision meshes of one Mesh, with one slot per kind. A
 * request first drops both slots if the geometry was marked changed, then cooks only the kind it
 * wants. Precook and Adopt fill slots ahead of that first request.
 */
#include "Runtime/Meshes/MeshCollisionData.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// m_MeshUsageFlags values that ask for a cooked mesh at load.
constexpr int32_t kPrecookTriangles = 4;
constexpr int32_t kPrecookConvex = 2;

void ReleaseSlot(PhysicsKit::BaseMesh*& slot)
{
    if (slot == nullptr)
        return;
    if (IPhysics* physics = GetIPhysics())
        physics->ReleaseKitMesh(slot);
    // Cleared even without a physics module, so no caller sees a pointer that was given back.
    slot = nullptr;
}
} // namespace

void MeshCollisionData::Release()
{
    ReleaseSlot(convex);
    ReleaseSlot(triangles);
    changed = false;
}

void MeshCollisionData::MarkChanged()
{
    // With both slots empty nothing is outdated; the next request cooks from the current geometry
    // anyway.
    if (convex != nullptr || triangles != nullptr)
        changed = true;
}

PhysicsKit::BaseMesh* MeshCollisionData::Get(Mesh& mesh, bool wantConvex)
{
    if (changed)
        Release();
    PhysicsKit::BaseMesh*& slot = wantConvex ? convex : triangles;
    if (slot == nullptr)
    {
        // Without a physics module the slot stays empty, and the next request tries again.
        if (IPhysics* physics = GetIPhysics())
            slot = physics->CreateKitMesh(mesh, wantConvex, false, Matrix4x4f::identity, 0, 0.0f);
    }
    return slot;
}

PhysicsKit::BaseMesh* MeshCollisionData::GetConvex(Mesh& mesh)
{
    return Get(mesh, true);
}

PhysicsKit::BaseMesh* MeshCollisionData::GetTriangle(Mesh& mesh)
{
    return Get(mesh, false);
}

void MeshCollisionData::Precook(Mesh& mesh)
{
    if (mesh.GetMeshUsageFlags() == kPrecookTriangles && triangles == nullptr)
        GetTriangle(mesh);
    if (mesh.GetMeshUsageFlags() == kPrecookConvex && convex == nullptr)
        GetConvex(mesh);
}

void MeshCollisionData::Adopt(PhysicsKit::BaseMesh* mesh, bool isConvex)
{
    PhysicsKit::BaseMesh*& slot = isConvex ? convex : triangles;
    ReleaseSlot(slot);
    slot = mesh;
}
