#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The physics kit's plain records: poses, filter data, flag words and geometry records. The kit is our
// own layer over the Debian solver (Bullet); nothing outside Runtime/Physics/Kit includes a solver
// header. Flag values are the ones the physics code passes and tests against.
namespace PhysicsKit
{
// Version value the creation functions are handed; checked, never interpreted further.
constexpr uint32_t kKitVersion = 0x03030300;

// A rigid pose: rotation q (unit quaternion) then position p. A point x maps to q·x + p.
struct Pose
{
    Quaternionf q = Quaternionf::identity;
    Vector3f p = Vector3f::zero;

    Pose() = default;
    Pose(const Vector3f& position, const Quaternionf& rotation) : q(rotation), p(position) {}

    bool IsFinite() const;
    bool IsValid() const; // finite with a unit rotation (within 1e-3)
    Vector3f TransformPoint(const Vector3f& x) const { return RotateVectorByQuat(q, x) + p; }
    Pose Transform(const Pose& local) const { return Pose(TransformPoint(local.p), q * local.q); }
    Pose GetInverse() const;
};

// Four words the filter shader and the queries read; their meaning is the engine's.
struct FilterData
{
    uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;

    FilterData() = default;
    FilterData(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const FilterData&) const = default;
};

// Shape flags.
enum ShapeFlag : uint8_t
{
    kShapeSimulation = 1,
    kShapeSceneQuery = 2,
    kShapeTrigger = 4,
    kShapeVisualization = 8,
};

// Rigid body flags.
enum RigidBodyFlag : uint8_t
{
    kRigidBodyKinematic = 1,
    kRigidBodyEnableCCD = 4,
};

// Actor kinds for counts (Scene::GetNbActors).
enum ActorTypeFlag : uint32_t
{
    kActorRigidStatic = 1,
    kActorRigidDynamic = 2,
};

// Filter shader answers and the attributes it is handed.
enum FilterFlag : uint32_t
{
    kFilterDefault = 0,
    kFilterKill = 1,
    kFilterSuppress = 2,
    // Or-ed into an answer that holds for this call only (the shader had an effect of its own): the
    // scene asks again next time instead of keeping the decision.
    kFilterDecideAgain = 4,
};
constexpr uint32_t kFilterObjectTrigger = 0x20;

// Pair flags written by the filter shader.
enum PairFlag : uint32_t
{
    kPairSolveContact = 1,
    kPairNotifyTouchFound = 4,
    kPairNotifyTouchPersists = 8,
    kPairNotifyTouchLost = 16,
    kPairNotifyContactPoints = 0x200,
    kPairDetectDiscreteContact = 0x400,
    kPairDetectCCDContact = 0x800,
};

// Scene flags.
enum SceneFlag : uint32_t
{
    kSceneEnableCCD = 4,
    kSceneAdaptiveForce = 0x10,
    kSceneEnablePCM = 0x200,
};

// Query hit flags and query flags.
enum HitFlag : uint32_t
{
    kHitPosition = 1,
    kHitNormal = 2,
    kHitDistance = 4,
    kHitUV = 8,
    kHitMeshBothSides = 0x80,
    kHitMTD = 0x200,
};
enum QueryFlag : uint32_t
{
    kQueryStatic = 1,
    kQueryDynamic = 2,
    kQueryPreFilter = 4,
    kQueryPostFilter = 8,
    kQueryAnyHit = 0x10,
};
enum class QueryHitType : int32_t
{
    None = 0,
    Touch = 1,
    Block = 2,
};

// Codes of ErrorCallback::reportError.
enum ErrorCode : int32_t
{
    kErrorNone = 0,
    kErrorDebugInfo = 1,
    kErrorDebugWarning = 2,
    kErrorInvalidParameter = 4,
    kErrorInvalidOperation = 8,
    kErrorOutOfMemory = 16,
    kErrorInternal = 32,
    kErrorAbort = 64,
    kErrorPerfWarning = 128,
};

enum class GeometryType : int32_t
{
    Sphere = 0,
    Plane = 1,
    Capsule = 2,
    Box = 3,
    ConvexMesh = 4,
    TriangleMesh = 5,
    HeightField = 6,
    Invalid = -1,
};

class ConvexMesh;
class TriangleMesh;

// The scale a mesh geometry applies to its kit mesh. The solver scales along the mesh's own axes, so
// the rotation is kept as given and must be the identity for the shape to follow it.
struct MeshScale
{
    Vector3f scale = Vector3f::one;
    Quaternionf rotation = Quaternionf::identity;

    MeshScale() = default;
    MeshScale(const Vector3f& s, const Quaternionf& r) : scale(s), rotation(r) {}
};

// One geometry record for every kind (a tagged record, as the kit's geometry holder). Box: half
// extents. Sphere: radius. Capsule: radius and the half height of the core segment along local X.
// Convex and triangle mesh: the kit mesh (not owned by the record) and its scale.
struct Geometry
{
    GeometryType type = GeometryType::Invalid;
    Vector3f halfExtents = Vector3f::zero;
    float radius = 0.0f;
    float halfHeight = 0.0f;
    MeshScale meshScale;
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    uint8_t meshFlags = 0;

    static Geometry Box(const Vector3f& halfExtents);
    static Geometry Sphere(float radius);
    static Geometry Capsule(float radius, float halfHeight);
    static Geometry Convex(ConvexMesh* mesh, const MeshScale& scale);
    static Geometry Triangles(TriangleMesh* mesh, const MeshScale& scale, uint8_t flags = 0);
    // Finite sizes above 0 (the capsule's half height may be 0); a mesh present with a finite scale
    // of no zero axis.
    bool IsValid() const;
};

// The world bounds of geometry at pose, extents scaled by inflation about the centre.
void ComputeGeometryWorldBounds(const Geometry& geometry, const Pose& pose, float inflation, Vector3f& min, Vector3f& max);

// The default tolerances scale: length 1, mass 1000, speed 10.
struct TolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};
} // namespace PhysicsKit
