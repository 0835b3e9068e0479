/*
 * Builds the Bullet shape that stands for a kit shape and keeps it in step with the shape's
 * geometry. Setters that check their argument report a bad one and return with the shape
 * unchanged. Changes of geometry, pose, filter words or world-related flags go on to the owning
 * actor's SyncSolverObjects, while offsets and material are simply stored. A global epoch counter
 * moves when a shape is made or destroyed, or when its filter words or trigger flag change.
 */
#include <atomic>
#include <cmath>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
// Atomic: shapes may be made or released off the main thread.
std::atomic<uint32_t> s_ShapeFilterEpoch{0};

// Boxes keep no rounding margin: their faces are where the half extents say, for queries and bounds.
constexpr btScalar kBoxMargin = 0.0f;

// Null for kinds without a mesh, which callers take as nothing to count. A Geometry does not own
// its mesh, so the Shape itself holds one reference for as long as it uses it.
BaseMesh* MeshOf(const Geometry& geometry)
{
    if (geometry.type == GeometryType::ConvexMesh)
        return geometry.convexMesh;
    if (geometry.type == GeometryType::TriangleMesh)
        return geometry.triangleMesh;
    return nullptr;
}
} // namespace

uint32_t ShapeFilterEpoch()
{
    // Relaxed is enough for a bare change counter: it orders no other memory. An equal value means
    // no counted change was seen; a different one does not tell which shape changed.
    return s_ShapeFilterEpoch.load(std::memory_order_relaxed);
}

btCollisionShape* NewSolverShape(const Geometry& geometry)
{
    switch (geometry.type)
    {
        case GeometryType::Box:
        {
            btBoxShape* box = new btBoxShape(ToSolver(geometry.halfExtents));
            box->setMargin(kBoxMargin);
            return box;
        }
        case GeometryType::Sphere:
            return new btSphereShape(geometry.radius);
        case GeometryType::Capsule:
            // The solver's X capsule takes the full core height.
            return new btCapsuleShapeX(geometry.radius, 2.0f * geometry.halfHeight);
        case GeometryType::ConvexMesh:
        {
            const ConvexMesh& mesh = *geometry.convexMesh;
            // The stride tells Bullet that the vertices are packed Vector3f and not its own wider
            // vectors. It copies the points unscaled; the scale is applied by setLocalScaling.
            btConvexHullShape* hull = new btConvexHullShape(&mesh.getVertices()->x, static_cast<int>(mesh.getNbVertices()), sizeof(Vector3f));
            hull->setLocalScaling(ToSolver(geometry.meshScale.scale));
            hull->setMargin(mesh.getMargin());
            return hull;
        }
        case GeometryType::TriangleMesh:
            // The shared tree, scaled per shape.
            return new btScaledBvhTriangleMeshShape(geometry.triangleMesh->GetSolverMesh(), ToSolver(geometry.meshScale.scale));
        default:
            return nullptr;
    }
}

Shape::Shape(Actor& actor, const Geometry& geometry, Material* material, uint8_t flags)
    : m_Actor(&actor), m_Geometry(geometry), m_Material(material), m_Flags(flags)
{
    s_ShapeFilterEpoch.fetch_add(1, std::memory_order_relaxed);
    if (BaseMesh* mesh = MeshOf(m_Geometry))
        mesh->acquireReference();
    RebuildSolverShape();
}

Shape::~Shape()
{
    s_ShapeFilterEpoch.fetch_add(1, std::memory_order_relaxed);
    // The mesh reference goes last: a scaled triangle shape points into the mesh's shared solver
    // tree, so the solver shape has to be deleted while the mesh is still held.
    delete m_TriggerObject;
    delete m_SolverShape;
    if (BaseMesh* mesh = MeshOf(m_Geometry))
        mesh->release();
}

void Shape::RebuildSolverShape()
{
    btCollisionShape* previous = m_SolverShape;
    // The new shape is in place before the actor is synced, and the old one is deleted only
    // afterwards. Kinds that NewSolverShape does not build leave m_SolverShape null.
    m_SolverShape = NewSolverShape(m_Geometry);
    if (m_SolverShape != nullptr)
        m_SolverShape->setUserPointer(this);
    if (previous != nullptr)
    {
        // The actor's objects still refer to the old shape until they are rebuilt.
        m_Actor->SyncSolverObjects();
        delete previous;
    }
}

bool Shape::GetGeometryOf(GeometryType type, Geometry& out) const
{
    if (m_Geometry.type != type)
        return false;
    out = m_Geometry;
    return true;
}

void Shape::setGeometry(const Geometry& geometry)
{
    if (geometry.type != m_Geometry.type || !geometry.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setGeometry: the geometry is of another kind or not valid");
        return;
    }
    // The new mesh is held before the old one goes: they may be the same.
    if (BaseMesh* mesh = MeshOf(geometry))
        mesh->acquireReference();
    // The old mesh is released after the rebuild, because until then the old solver shape may
    // still refer to its tree. The kind of geometry stays fixed for the shape's whole life.
    BaseMesh* previous = MeshOf(m_Geometry);
    m_Geometry = geometry;
    RebuildSolverShape();
    if (previous != nullptr)
        previous->release();
}

void Shape::setLocalPose(const Pose& pose)
{
    if (!pose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setLocalPose: invalid pose");
        return;
    }
    m_LocalPose = pose;
    m_Actor->SyncSolverObjects();
}

void Shape::setSimulationFilterData(const FilterData& data)
{
    m_SimulationFilter = data;
    ++m_FilterStamp;
    s_ShapeFilterEpoch.fetch_add(1, std::memory_order_relaxed);
    // The broad phase decided this shape's pairs with the old words: pair it again.
    if (m_Actor->m_InWorld)
        m_Actor->SyncSolverObjects();
}

void Shape::setFlags(uint8_t flags)
{
    if ((flags & kShapeSimulation) != 0 && (flags & kShapeTrigger) != 0)
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setFlags: a trigger shape cannot take part in the simulation");
        return;
    }
    // XOR leaves the bits that differ: going from 3 to 2 gives 1, the simulation flag, so the
    // actor is synced. A change of the visualization flag alone is stored without a sync.
    const bool changesWorld = ((flags ^ m_Flags) & (kShapeSimulation | kShapeSceneQuery | kShapeTrigger)) != 0;
    // The trigger flag is one of the filter's attributes.
    if (((flags ^ m_Flags) & kShapeTrigger) != 0)
        s_ShapeFilterEpoch.fetch_add(1, std::memory_order_relaxed);
    m_Flags = flags;
    if (changesWorld)
        m_Actor->SyncSolverObjects();
}

void Shape::setRestOffset(float offset)
{
    // The two offset setters together keep rest below contact, so their order matters. To go from
    // 0 and 0.01 to 0.05 and 0.06, raise the contact offset first; this call would refuse 0.05
    // while the contact offset is 0.01.
    if (!std::isfinite(offset) || offset >= m_ContactOffset)
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setRestOffset: must be finite and below the contact offset");
        return;
    }
    m_RestOffset = offset;
}

void Shape::setContactOffset(float offset)
{
    if (!std::isfinite(offset) || offset <= m_RestOffset)
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setContactOffset: must be finite and above the rest offset");
        return;
    }
    m_ContactOffset = offset;
}

void Shape::setMaterials(Material* const* materials, uint16_t count)
{
    if (materials == nullptr || count != 1 || materials[0] == nullptr)
    {
        KIT_REPORT_INVALID_PARAMETER("Shape::setMaterials: a shape of this kind takes exactly one material");
        return;
    }
    m_Material = materials[0];
}
} // namespace PhysicsKit
