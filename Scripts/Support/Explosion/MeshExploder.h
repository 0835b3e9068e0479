#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// The exploder's texts: its errors and warning, and the name given to what it spawns.
inline constexpr char kMissingMeshComponentText[] = " needs a MeshFilter or a SkinnedMeshRenderer on its object to explode.";
inline constexpr char kEmptyFilterText[] = "Mesh exploder: the MeshFilter holds no mesh.";
inline constexpr char kUnreadableMeshText[] = "Mesh exploder: the mesh is not readable, so it cannot be split into pieces.";
inline constexpr char kTooManyTrianglesOpening[] = "Mesh exploder: the mesh has too many triangles; one combined explosion takes at most ";
inline constexpr char kTooManyTrianglesClosing[] = " triangles.";
inline constexpr char kNoFadeShaderOpening[] = "Mesh exploder: the shader \"";
inline constexpr char kNoFadeShaderClosing[] = "\" has no fade counterpart, so the pieces will not fade.";
inline constexpr char kSkinnedMeshText[] = "Mesh exploder: the SkinnedMeshRenderer holds no mesh.";
inline constexpr char kPieceNameSuffix[] = " (pieces)";

// Every triangle becomes six vertices: its front face, then the same corners reversed as the back face.
inline constexpr int32_t kVerticesPerPiece = 6;
inline constexpr int32_t kCornersPerTriangle = 3;
// A prepared mesh stays below the 16-bit index range; in one combined mesh that is this many triangles.
inline constexpr int32_t kPreparedVertexLimit = 65535;
inline constexpr int32_t kCombinedTriangleLimit = (kPreparedVertexLimit - 1) / kVerticesPerPiece;

// Below this squared distance from (1, 1, 1) a scale counts as none.
inline constexpr float kUnitScaleThreshold = 9.9999994e-11f;

inline bool DiffersFromUnitScale(TavixEngine::Vector3 scale)
{
    return TavixEngine::Vector3::SqrMagnitude(scale - TavixEngine::Vector3::One()) >= kUnitScaleThreshold;
}

// low when the bounds are equal (no random value is drawn), else a uniform value between them.
inline float RandomBetween(float low, float high)
{
    return low == high ? low : low + (high - low) * TavixEngine::Random::get_value();
}

enum class ExplosionMode : int32_t
{
    CombinedMesh = 0,
    Fragments = 1,
};

// A mesh split into pieces, ready to explode; the empty value until a preparation succeeds.
struct MeshExplosionPreparation
{
    VORTAN_STRUCT(MeshExplosionPreparation)

    TavixEngine::Mesh* startMesh;                                     // combined mode: every piece in one mesh
    System::ArrayOf<TavixEngine::Vector3>* directions;                // per triangle, mesh space, unit or zero
    System::ArrayOf<TavixEngine::Vector3>* centres;                   // per triangle, mesh space
    int32_t triangleCount;
    System::ArrayOf<TavixEngine::Mesh*>* fragmentMeshes;              // fragment mode: one six-vertex mesh each
    System::ArrayOf<TavixEngine::Quaternion>* fragmentRotations;      // fragment mode: up onto the face normal
    System::ArrayOf<int32_t>* subMeshTriangleCounts;                  // fragment mode
};

// Shatters its object's mesh into two-sided triangles and throws them: as one animated mesh, or as one
// physics body per triangle. The pieces fade and go unless the fade time is 0; the exploder's own
// object is left as it is.
class MeshExploder : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MeshExploder, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDefaultSpeedLow = 1.0f;
    static constexpr float kDefaultSpeedHigh = 5.0f;
    static constexpr float kDefaultSpinLow = 90.0f;
    static constexpr float kDefaultSpinHigh = 360.0f;
    static constexpr float kDefaultFadeDelay = 0.5f;
    static constexpr float kDefaultFadeDuration = 2.0f;
    static constexpr float kDefaultColliderHeight = 0.125f;
    static constexpr int32_t kCacheCapacity = 10;

    void Start();
    void Prepare(TavixEngine::Mesh* mesh) { Prepare(mesh, false); }
    void Prepare(TavixEngine::Mesh* mesh, bool store);
    TavixEngine::GameObject* Explode();
    // Fills the back face of each of the first triangleCount pieces from its front face; normals and
    // tangents may be null. Index failures, never reads outside the arrays, when the arrays are short.
    static void BuildBackFaces(System::ArrayOf<TavixEngine::Vector3>* vertices, System::ArrayOf<TavixEngine::Vector3>* normals,
                               System::ArrayOf<TavixEngine::Vector4>* tangents, int32_t triangleCount);
    TavixEngine::GameObject* CreatePieceObject(System::String* name, bool withFader);

    bool IsFragmentMode() const { return mode == ExplosionMode::Fragments; }

    ExplosionMode mode = ExplosionMode::CombinedMesh;
    float speedLow = kDefaultSpeedLow;
    float speedHigh = kDefaultSpeedHigh;
    float spinLow = kDefaultSpinLow;
    float spinHigh = kDefaultSpinHigh;
    float fadeDelay = kDefaultFadeDelay;
    float fadeDuration = kDefaultFadeDuration;
    bool applyGravity = false;
    float fragmentColliderHeight = kDefaultColliderHeight;
    bool directionFromNormals = false;
    bool fromBoundsCentre = false;
    bool shadowsWhileFading = false;
    bool keepMaterialShaders = false;
    MeshExplosionPreparation preparation{};

    // Shared by every exploder, keyed by the mesh object itself, never cleared.
    static System::Collections::Generic::Dictionary<TavixEngine::Mesh*, MeshExplosionPreparation>* preparationCache;
    static System::Collections::Generic::Dictionary<TavixEngine::Mesh*, MeshExplosionPreparation>* PreparationCache();

private:
    bool Computes(TavixEngine::Mesh* mesh, bool store);
    void WarnAboutFadeShaders();
    void ExplodeFragments(System::String* name);
};
} // namespace Support
VORTAN_DECLARE_ENUM(Support::ExplosionMode)
