/*
 * Hands out the light and probe meshes from one table of instance ids, filled on first use. A
 * request returns the mesh its id still leads to; otherwise it asks the installed resolver and
 * then builds the primitive itself. A flag beside each id records which meshes were built here,
 * and clean-up destroys only those.
 */
#include "Runtime/Cameras/DeferredLightMeshes.h"

#include <cstdint>
#include <iterator>

#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
constexpr size_t kLightMeshCount = std::size(kDeferredLightMeshSources);
// The probe cube is the built-in resources' primitive cube, kept after the light meshes.
constexpr DeferredLightMeshSource kProbeVolumeSource = {DeferredLightShape::kQuad, "Cube.fbx", "Cube"};
constexpr size_t kProbeVolumeIndex = kLightMeshCount;
constexpr size_t kKeptMeshCount = kLightMeshCount + 1;
// Not saved, not shown: what the engine makes for itself.
constexpr unsigned kBuiltMeshHideFlags = 61;

BuiltinMeshResolver s_Resolver = nullptr;
// 0 means no mesh is kept.
int32_t s_MeshIDs[kKeptMeshCount] = {};
bool s_Built[kKeptMeshCount] = {};

const InitCleanupRegistrar s_LightMeshCleanup(nullptr, [](void*) { ForgetDeferredLightMeshes(); }, 0);

int SourceIndex(DeferredLightShape shape)
{
    for (size_t i = 0; i < kLightMeshCount; ++i)
    {
        if (kDeferredLightMeshSources[i].shape == shape)
            return static_cast<int>(i);
    }
    return -1;
}

Mesh* BuildLightMesh(const DeferredLightMeshSource& source)
{
    Mesh* mesh = NewObject<Mesh>();
    if (!BuildPrimitiveMesh(*mesh, source.primitiveShape))
    {
        // A failed build must not leave its new object behind.
        DestroyAndFreeObject(mesh);
        return nullptr;
    }
    mesh->SetName(source.resourceName);
    mesh->SetHideFlags(kBuiltMeshHideFlags);
    mesh->UploadToGfxDevice();
    return mesh;
}
} // namespace

void SetBuiltinMeshResolver(BuiltinMeshResolver resolver)
{
    // Meshes already kept are not fetched again, so a new resolver affects only slots that are
    // empty or whose mesh is gone.
    s_Resolver = resolver;
}

namespace
{
Mesh* GetKeptMesh(size_t index, const DeferredLightMeshSource& source)
{
    if (Mesh* kept = PPtr<Mesh>(s_MeshIDs[index]))
        return kept;
    Mesh* mesh = s_Resolver != nullptr ? s_Resolver(source.resourceName) : nullptr;
    // Records ownership: a resolver's mesh is only borrowed and must survive
    // ForgetDeferredLightMeshes.
    s_Built[index] = mesh == nullptr;
    if (mesh == nullptr)
        mesh = BuildLightMesh(source);
    // A failed build stores 0, so the next request tries again.
    s_MeshIDs[index] = mesh != nullptr ? mesh->GetInstanceID() : 0;
    return mesh;
}
} // namespace

Mesh* GetDeferredLightMesh(DeferredLightShape shape)
{
    const int index = SourceIndex(shape);
    if (index < 0)
        return nullptr;
    return GetKeptMesh(static_cast<size_t>(index), kDeferredLightMeshSources[index]);
}

Mesh* GetDeferredProbeVolumeMesh()
{
    return GetKeptMesh(kProbeVolumeIndex, kProbeVolumeSource);
}

void ForgetDeferredLightMeshes()
{
    for (size_t i = 0; i < kKeptMeshCount; ++i)
    {
        if (s_Built[i])
        {
            // Looking the id up again skips a built mesh that was already destroyed elsewhere.
            if (Mesh* mesh = PPtr<Mesh>(s_MeshIDs[i]))
                DestroyAndFreeObject(mesh);
        }
        s_MeshIDs[i] = 0;
        s_Built[i] = false;
    }
}
