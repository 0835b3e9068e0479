// The Shape module's mesh source: which mesh the three mesh types emit from, its bounds, the module's
// place in the mesh's user list and the mesh contents (with a skinned source's pose) held for the
// length of one update.
#include <algorithm>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Particles/Modules/ShapeModule.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
void SetBounds(Vector3f& center, Vector3f& extent, const AABB& bounds)
{
    center = bounds.m_Center;
    extent = bounds.m_Extent;
}
} // namespace

ShapeModule::~ShapeModule()
{
    ReleaseMeshData();
    UnlinkFromMesh();
}

bool ShapeModule::IsMeshType() const
{
    return type == kParticleShapeMeshAsset || type == kParticleShapeMeshRenderer || type == kParticleShapeSkinnedMeshRenderer;
}

void ShapeModule::OnSystemLoaded(ParticleSystem& system, const ParticleSystemMainSettings& settings)
{
    UnlinkFromMesh();
    meshUser.owner = &system;
    ResolveMeshSource();
    SeedRandom(settings);
}

void ShapeModule::ResolveMeshSource()
{
    Mesh* found = nullptr;
    AABB bounds = AABB::zero;
    if (type == kParticleShapeMeshRenderer)
    {
        if (MeshRenderer* renderer = meshRenderer)
        {
            renderer->UpdateCachedMesh();
            found = renderer->GetCachedMesh();
            renderer->GetLocalAABB(bounds);
        }
    }
    else if (type == kParticleShapeSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* renderer = skinnedMeshRenderer)
        {
            found = renderer->GetSharedMesh();
            renderer->GetLocalAABB(bounds);
        }
    }
    else
    {
        // The other types resolve the mesh reference too, so a mesh kept on a primitive shape is
        // ready when the type changes.
        found = mesh;
        if (found != nullptr)
            bounds = found->GetLocalAABB();
    }
    resolvedMesh = found;
    SetBounds(meshBoundsCenter, meshBoundsExtent, found != nullptr || IsMeshType() ? bounds : AABB::zero);
    if (found != nullptr)
    {
        // At the front of the mesh's users, so its messages reach the owning system.
        if (meshUser.owner != nullptr)
            found->AddUser(meshUser);
        meshMaterialIndex = std::clamp(meshMaterialIndex, 0, std::max(found->GetSubMeshCount() - 1, 0));
    }
    BuildTriangleTable();
}

void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToEmitter)
{
    if (!IsMeshType() || meshData != nullptr)
        return;
    const bool rendererSource = type == kParticleShapeMeshRenderer || type == kParticleShapeSkinnedMeshRenderer;
    const bool rendererGone = type == kParticleShapeMeshRenderer ? static_cast<MeshRenderer*>(meshRenderer) == nullptr
                                                                 : static_cast<SkinnedMeshRenderer*>(skinnedMeshRenderer) == nullptr;
    if (rendererSource && rendererGone)
    {
        resolvedMesh = nullptr;
        meshBoundsCenter = meshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    }
    if (resolvedMesh == nullptr)
        ResolveMeshSource();
    if (resolvedMesh == nullptr)
        return;
    meshData = resolvedMesh->AcquireSharedMeshData();
    if (type == kParticleShapeSkinnedMeshRenderer && !rendererGone)
    {
        SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(skinnedMeshRenderer);
        // The pose's weights are the held data's: another mesh on the renderer would not fit them.
        renderer.UpdateCachedMesh();
        if (renderer.GetCachedMesh() == resolvedMesh)
            skinning = BuildSkinningSnapshot(renderer, worldToEmitter, meshData->GetVertexCount());
    }
}

void ShapeModule::ReleaseMeshData()
{
    ReleaseSkinningSnapshot(skinning);
    if (meshData != nullptr)
        meshData->Release();
    meshData = nullptr;
}

bool SkinningSnapshot::HasBones() const
{
    return pose != nullptr && pose->boneCount > 0 && pose->matrices != nullptr && pose->boneWeights != nullptr;
}

bool SkinningSnapshot::HasBlendShapes() const
{
    return pose != nullptr && pose->activeBlendShapes > 0 && pose->blendWeights != nullptr && shapeSource != nullptr;
}

SkinningSnapshot BuildSkinningSnapshot(SkinnedMeshRenderer& renderer, const Matrix4x4f& worldToEmitter, uint32_t vertexCount)
{
    SkinningSnapshot snapshot;
    const Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr)
        return snapshot;
    snapshot.pose = renderer.PrepareForSampling(worldToEmitter);
    snapshot.shapeSource = mesh;
    // Fewer influence records than vertices would be read past their end.
    if (snapshot.HasBones() && mesh->GetBoneWeightsArray().size() < vertexCount)
        ReleaseSkinningSnapshot(snapshot);
    return snapshot;
}

void ReleaseSkinningSnapshot(SkinningSnapshot& snapshot)
{
    SkinMeshInfo::Free(snapshot.pose);
    snapshot = SkinningSnapshot();
}

void ShapeModule::UnlinkFromMesh()
{
    Mesh::RemoveUser(meshUser);
}
