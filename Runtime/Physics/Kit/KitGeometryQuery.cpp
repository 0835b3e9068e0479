// Geometry sweeps without a scene: the solver's closest-point and continuous convex casts.
#include <cmath>
#include <memory>

#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitQueries.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
// delete on a Bullet shape uses the class's own aligned operator, so the memory goes back through
// the hooks the foundation installed.
struct SolverShapeDeleter
{
    void operator()(btCollisionShape* shape) const { delete shape; }
};
using SolverShapePtr = std::unique_ptr<btCollisionShape, SolverShapeDeleter>;
} // namespace

// 1. Closest points at the start: touching or overlapping is a hit at distance 0.
// 2. Otherwise a continuous cast along the direction; the hit fraction times the distance is the
//    hit distance.
bool GeometryQuery::sweep(const Vector3f& unitDir, float distance, const Geometry& moved, const Pose& pose, const Geometry& geometry,
                          const Pose& geometryPose, SweepHit& hit, uint32_t hitFlags)
{
    // unitDir is tested for being finite, not for its length; the caller must pass length 1,
    // because hit.distance below is a fraction of distance. A false return leaves hit untouched,
    // here and further down.
    if (!IsFinite(unitDir) || !std::isfinite(distance) || distance < 0.0f || !moved.IsValid() || !geometry.IsValid() ||
        !pose.IsValid() || !geometryPose.IsValid())
    {
        KIT_REPORT_INVALID_PARAMETER("GeometryQuery::sweep: invalid direction, distance, geometry or pose");
        return false;
    }
    if (moved.type == GeometryType::TriangleMesh || geometry.type == GeometryType::TriangleMesh)
    {
        KIT_REPORT_INVALID_PARAMETER("GeometryQuery::sweep: triangle meshes take no part in geometry sweeps");
        return false;
    }
    // The solver shapes live for this call alone. The casts to btConvexShape depend on the
    // triangle-mesh refusal above, since a triangle mesh is not a convex shape in Bullet.
    SolverShapePtr movedShape(NewSolverShape(moved));
    SolverShapePtr targetShape(NewSolverShape(geometry));
    btConvexShape* a = static_cast<btConvexShape*>(movedShape.get());
    btConvexShape* b = static_cast<btConvexShape*>(targetShape.get());
    const btTransform fromA = ToSolver(pose);
    const btTransform atB = ToSolver(geometryPose);

    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector detector(a, b, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = fromA;
    input.m_transformB = atB;
    btPointCollector closest;
    detector.getClosestPoints(input, closest, nullptr);
    // A negative distance is an overlap; its depth is not passed on. Only kHitMTD asks for the
    // contact normal; otherwise the hit simply faces against the motion.
    if (closest.m_hasResult && closest.m_distance <= 0.0f)
    {
        hit.distance = 0.0f;
        hit.position = FromSolver(closest.m_pointInWorld);
        // The collector's normal points from B to A: the way A leaves B.
        hit.normal = (hitFlags & kHitMTD) != 0 ? NormalizeSafe(FromSolver(closest.m_normalOnBInWorld)) : -unitDir;
        hit.flags = hitFlags;
        return true;
    }
    // A sweep with no travel is only the overlap test above, and that found nothing.
    if (distance <= 0.0f || SqrMagnitude(unitDir) == 0.0f)
        return false;

    // Only A moves: B gets the same transform for start and end. The simplex still holds points
    // from the closest-point test, so it is emptied before the cast reuses it.
    btTransform toA = fromA;
    toA.setOrigin(fromA.getOrigin() + ToSolver(unitDir) * distance);
    simplex.reset();
    btContinuousConvexCollision cast(a, b, &simplex, &penetration);
    btConvexCast::CastResult result;
    if (!cast.calcTimeOfImpact(fromA, toA, atB, atB, result))
        return false;
    // A fraction of 0.25 over a distance of 10 is a hit at 2.5.
    hit.distance = result.m_fraction * distance;
    hit.position = FromSolver(result.m_hitPoint);
    hit.normal = NormalizeSafe(FromSolver(result.m_normal));
    hit.flags = hitFlags;
    return true;
}
} // namespace PhysicsKit
