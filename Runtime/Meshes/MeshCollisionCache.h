#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Meshes/TransferKinds.h"

class Mesh;
namespace PhysicsKit
{
class BaseMesh;
}

// The collision meshes cooked from a Mesh as it is (no transform, no inflation, skin width 0), shared
// by the colliders that can use them unchanged: one convex and one triangle kit mesh. The cache holds
// one reference on each; getters hand out the pointer without one. A geometry change after something
// was cooked marks the cache stale for good: the old objects stay and the getters still return them,
// so a user that must follow the new geometry asks IsStale and cooks its own. No lock: one thread at
// a time per mesh.
class MeshCollisionCache
{
public:
    // Cook on a miss (a failed cook leaves the slot empty and is tried again next time); a filled
    // slot is returned whatever the stale flag says.
    PhysicsKit::BaseMesh* GetTriangleMesh(Mesh& mesh);
    PhysicsKit::BaseMesh* GetConvexMesh(Mesh& mesh);
    // m_MeshUsageFlags bit 4 cooks the triangle mesh, then bit 2 the convex one, each into an empty
    // slot only. Runs in the mesh's threaded after-load step, before the CPU copy may go.
    void PrecookForUsage(Mesh& mesh);
    void MarkStale();
    bool IsStale() const { return m_Stale; }
    // Triangle slot first, then convex; the stale flag keeps its value.
    void Release();

    // The held objects, without cooking.
    PhysicsKit::BaseMesh* GetHeldConvexMesh() const { return m_ConvexMesh; }
    PhysicsKit::BaseMesh* GetHeldTriangleMesh() const { return m_TriangleMesh; }

    // Stored cooked bytes fill the slots when read (a slot stays empty for bytes the kit cannot
    // read); both fields are always written empty, cooked objects are never stored back.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer, TransferMetaFlags metaFlags);

private:
    void ReadStoredBytes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles);

    PhysicsKit::BaseMesh* m_ConvexMesh = nullptr;
    PhysicsKit::BaseMesh* m_TriangleMesh = nullptr;
    bool m_Stale = false;
};

template <class TransferFunction>
void MeshCollisionCache::Transfer(TransferFunction& transfer, TransferMetaFlags metaFlags)
{
    dynamic_array<uint8_t> convex(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> triangles(MemoryLabel::TempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", metaFlags);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", metaFlags);
    transfer.Align();
    if constexpr (kTransferReadsStream<TransferFunction>)
        ReadStoredBytes(convex, triangles);
}
