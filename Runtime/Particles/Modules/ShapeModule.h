#pragma once

// The Shape module: where new particles start and which way they go.

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/Modules/ShapeModuleMesh.h"

class ParticleStorage;
class ParticleSystem;
class SharedMeshData;
struct ParticleSystemRuntimeState;
class MeshRenderer;
class SkinnedMeshRenderer;
struct ParticleSystemMainSettings;

enum ParticleShapeType : int
{
    kParticleShapeSphereVolume = 0,
    kParticleShapeSphereSurface = 1,
    kParticleShapeHemisphereVolume = 2,
    kParticleShapeHemisphereSurface = 3,
    kParticleShapeConeBase = 4,
    kParticleShapeBoxVolume = 5,
    kParticleShapeMeshAsset = 6,
    kParticleShapeConeBaseRim = 7,
    kParticleShapeConeVolume = 8,
    kParticleShapeConeSurface = 9,
    kParticleShapeDisc = 10,
    kParticleShapeDiscRim = 11,
    kParticleShapeLine = 12,
    kParticleShapeMeshRenderer = 13,
    kParticleShapeSkinnedMeshRenderer = 14,
    kParticleShapeBoxSurface = 15,
    kParticleShapeBoxEdges = 16,
};

class ShapeModule : public ParticleSystemModule
{
public:
    static constexpr int kVersion = 3;
    static constexpr int kLastShapeType = kParticleShapeBoxEdges;
    static constexpr int kLastPlacementMode = TrianglePlacement;
    static constexpr float kMaxAngle = 90.0f;
    static constexpr float kMinRadius = 0.01f;
    static constexpr float kFullArc = 360.0f;

    TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(ShapeModule)
    ShapeModule();
    ~ShapeModule();
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;
    // The three mesh references stay.
    void ResetToDefaults();
    // The limits of every setting; the material index is kept inside the resolved mesh's submeshes.
    void ValidateProperties();
    // Lane i from randomSeed + 367·i.
    void SeedRandom(const ParticleSystemMainSettings& settings);
    // The owning system was loaded or created: the module leaves the list of a mesh it used, records
    // its owner, finds its mesh source again and reseeds its generator.
    void OnSystemLoaded(ParticleSystem& system, const ParticleSystemMainSettings& settings);

    // --- The mesh source (main thread) ---
    // The mesh and its local bounds from the mesh reference, or the renderer's mesh for the two
    // renderer types; joins the mesh's user list, keeps the material index inside its submeshes and
    // builds the triangle table.
    void ResolveMeshSource();
    // The emitting triangles of the resolved mesh; also the answer to "OnDidModifyMesh". Forgets the
    // mesh when a submesh taking part has no indices or is neither a triangle list nor a strip.
    void BuildTriangleTable();
    // "OnDidModifyMeshDelete": the mesh is gone (the table stays until the next build); the next
    // acquisition resolves again. The caller has synced the particle jobs.
    void OnMeshDeleted() { resolvedMesh = nullptr; }
    // Holds the mesh contents for one update or emit of a mesh type (nothing for the other types or
    // when already held), with the skinned source's pose placed by `worldToEmitter`.
    void AcquireMeshData(const Matrix4x4f& worldToEmitter);
    // Drops what AcquireMeshData took; harmless when nothing is held.
    void ReleaseMeshData();
    // Leaves the mesh's user list; the owning system's destruction calls it.
    void UnlinkFromMesh();
    Mesh* GetResolvedMesh() const { return resolvedMesh; }
    const SharedMeshData* GetAcquiredMeshData() const { return meshData; }
    const SkinningSnapshot& GetSkinningSnapshot() const { return skinning; }
    const MeshTriangleTable& GetTriangleTable() const { return triangleTable; }
    bool IsMeshType() const;

    // Moves the new particles from `first` to the count onto the shape, in groups of four: start
    // point, direction (the velocity's length kept), the random and outward blends, the alignment
    // and, with `fillAxis`, the rotation axis. `emissionBasis`'s 3x3 takes emitter space into
    // simulation space; the runtime state's emitter scale scales the shape. The mesh shapes leave
    // particles where they are (and untinted) while they have no triangles or no held mesh data.
    void EmitBatch(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int first,
                   bool fillAxis);

private:
    // The three mesh types: samples, scales and offsets the points, finishes, then tints the colours.
    void EmitFromMesh(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int first,
                      bool fillAxis, float randomAmount, float sphericalAmount);
    // The finishing step of one group: normalise, blend, place, aim, align, fill the axis.
    void ApplyToParticles(const ParticleSystemRuntimeState& state, ParticleStorage& particles, const Matrix4x4f& emissionBasis, int group, int lanes,
                     const Vector3f* p, Vector3f* d, float randomAmount, float sphericalAmount, bool fillAxis);

public:
    // Overwrites the settings-based box [min, max] with the box the shape (scaled by `shapeScale`)
    // and particles travelling d0 and d1 from it along their start directions can reach.
    void ComputeBounds(Vector3f& min, Vector3f& max, const Vector3f& shapeScale, float d0, float d1) const;

    int type = kParticleShapeConeBase;
    float radius = 1.0f;
    // The cone's half angle, degrees.
    float angle = 25.0f;
    float length = 5.0f;
    // Full box sizes.
    float boxX = 1.0f;
    float boxY = 1.0f;
    float boxZ = 1.0f;
    // Degrees of the disc shapes.
    float arc = kFullArc;
    int placementMode = 0;
    PPtr<Mesh> mesh;
    PPtr<MeshRenderer> meshRenderer;
    PPtr<SkinnedMeshRenderer> skinnedMeshRenderer;
    int meshMaterialIndex = 0;
    float meshNormalOffset = 0.0f;
    float meshScale = 1.0f;
    bool useMeshMaterialIndex = false;
    bool useMeshColors = true;
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;
    // Not stored: the mesh source's local bounds (zero without a source) and the placement draws.
    Vector3f meshBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f meshBoundsExtent = Vector3f(0.0f, 0.0f, 0.0f);
    RandomState4 random;

private:
    // The mesh found by ResolveMeshSource with its triangles, its contents and the skinned pose held
    // during an update, and the module's node in the mesh's user list (its owner the system, which
    // relays the mesh's messages).
    Mesh* resolvedMesh = nullptr;
    MeshTriangleTable triangleTable;
    SharedMeshData* meshData = nullptr;
    SkinningSnapshot skinning;
    MeshUser meshUser;
};
