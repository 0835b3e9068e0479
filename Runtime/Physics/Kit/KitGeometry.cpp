/*
 * Builds, checks and measures the geometry values used for sweeps, mass and bounds. The factories
 * only fill in a type and its fields; IsValid on geometry and pose is a separate step, which
 * GeometryQuery::sweep runs before it uses either. ComputeGeometryWorldBounds does no such check
 * and turns a geometry and a pose into an axis-aligned box.
 */
#include <cmath>

#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/Kit/KitTypes.h"

namespace PhysicsKit
{
namespace
{
// A rotation counts as unit within this distance of length 1.
constexpr float kUnitQuaternionTolerance = 1e-3f;
} // namespace

bool Pose::IsFinite() const
{
    return ::IsFinite(p) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool Pose::IsValid() const
{
    // The rotation's length may be off by less than 0.001: 1.0005 passes, 1.002 and the all-zero
    // quaternion fail.
    return IsFinite() && std::fabs(Magnitude(q) - 1.0f) < kUnitQuaternionTolerance;
}

Pose Pose::GetInverse() const
{
    // x' = R·x + p gives x = R⁻¹·x' − R⁻¹·p. With a quarter turn about Z and p = (1, 0, 0), R⁻¹·p
    // is (0, −1, 0), so the inverse's position is (0, 1, 0).
    const Quaternionf inverse = Inverse(q);
    return Pose(-RotateVectorByQuat(inverse, p), inverse);
}

Geometry Geometry::Box(const Vector3f& halfExtents)
{
    Geometry g;
    g.type = GeometryType::Box;
    g.halfExtents = halfExtents;
    return g;
}

Geometry Geometry::Sphere(float radius)
{
    Geometry g;
    g.type = GeometryType::Sphere;
    g.radius = radius;
    return g;
}

// halfHeight leaves out the round ends: radius 0.5 and halfHeight 1 make a capsule 3 long along X.
Geometry Geometry::Capsule(float radius, float halfHeight)
{
    Geometry g;
    g.type = GeometryType::Capsule;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}

Geometry Geometry::Convex(ConvexMesh* mesh, const MeshScale& scale)
{
    Geometry g;
    g.type = GeometryType::ConvexMesh;
    g.convexMesh = mesh;
    g.meshScale = scale;
    return g;
}

// convexMesh must stay null here: the world bounds take whichever mesh is set, convexMesh first.
Geometry Geometry::Triangles(TriangleMesh* mesh, const MeshScale& scale, uint8_t flags)
{
    Geometry g;
    g.type = GeometryType::TriangleMesh;
    g.triangleMesh = mesh;
    g.meshScale = scale;
    g.meshFlags = flags;
    return g;
}

bool Geometry::IsValid() const
{
    const Vector3f& s = meshScale.scale;
    // A negative scale mirrors the mesh and is allowed; a zero would flatten it.
    const bool scaleValid = ::IsFinite(s) && s.x != 0.0f && s.y != 0.0f && s.z != 0.0f;
    switch (type)
    {
        case GeometryType::Box:
            return ::IsFinite(halfExtents) && halfExtents.x > 0.0f && halfExtents.y > 0.0f && halfExtents.z > 0.0f;
        case GeometryType::Sphere:
            return std::isfinite(radius) && radius > 0.0f;
        case GeometryType::Capsule:
            return std::isfinite(radius) && radius > 0.0f && std::isfinite(halfHeight) && halfHeight >= 0.0f;
        case GeometryType::ConvexMesh:
            return convexMesh != nullptr && scaleValid;
        case GeometryType::TriangleMesh:
            return triangleMesh != nullptr && scaleValid;
        default:
            return false;
    }
}

// Bounds of the rotated shape: for a box, |R|·h per axis; for a capsule, the core segment's rotated
// half axis plus the radius on every side.
void ComputeGeometryWorldBounds(const Geometry& geometry, const Pose& pose, float inflation, Vector3f& min, Vector3f& max)
{
    // An unknown type or a missing mesh keeps zero extents, and the result is the single point
    // pose.p.
    Vector3f extents = Vector3f::zero;
    switch (geometry.type)
    {
        case GeometryType::Box:
        {
            // Half extents (1, 2, 3) turned a quarter about Z give ax = (0, 1, 0), ay = (2, 0, 0)
            // and az = (0, 0, 3), so the extents are (2, 1, 3).
            const Vector3f ax = Abs(RotateVectorByQuat(pose.q, Vector3f(geometry.halfExtents.x, 0.0f, 0.0f)));
            const Vector3f ay = Abs(RotateVectorByQuat(pose.q, Vector3f(0.0f, geometry.halfExtents.y, 0.0f)));
            const Vector3f az = Abs(RotateVectorByQuat(pose.q, Vector3f(0.0f, 0.0f, geometry.halfExtents.z)));
            extents = ax + ay + az;
            break;
        }
        case GeometryType::Sphere:
            extents = Vector3f(geometry.radius, geometry.radius, geometry.radius);
            break;
        case GeometryType::Capsule:
        {
            const Vector3f axis = Abs(RotateVectorByQuat(pose.q, Vector3f(geometry.halfHeight, 0.0f, 0.0f)));
            extents = axis + Vector3f(geometry.radius, geometry.radius, geometry.radius);
            break;
        }
        case GeometryType::ConvexMesh:
        case GeometryType::TriangleMesh:
        {
            // The mesh's local box, scaled, placed and rotated; a convex mesh's margin on every side.
            const BaseMesh* mesh = geometry.convexMesh != nullptr ? static_cast<const BaseMesh*>(geometry.convexMesh)
                                                                  : static_cast<const BaseMesh*>(geometry.triangleMesh);
            if (mesh == nullptr)
                break;
            Vector3f localMin, localMax;
            mesh->getLocalBounds(localMin, localMax);
            const Vector3f& s = geometry.meshScale.scale;
            // A negative scale swaps the corners, hence the Abs below: x from 1 to 3 scaled by −2
            // gives a = −2, b = −6, centre −4 and half 2.
            const Vector3f a = Scale(localMin, s), b = Scale(localMax, s);
            const Vector3f centre = (a + b) * 0.5f;
            const Vector3f half = Abs(b - a) * 0.5f;
            const Vector3f ax = Abs(RotateVectorByQuat(pose.q, Vector3f(half.x, 0.0f, 0.0f)));
            const Vector3f ay = Abs(RotateVectorByQuat(pose.q, Vector3f(0.0f, half.y, 0.0f)));
            const Vector3f az = Abs(RotateVectorByQuat(pose.q, Vector3f(0.0f, 0.0f, half.z)));
            const float margin = geometry.convexMesh != nullptr ? geometry.convexMesh->getMargin() : 0.0f;
            // The mesh's box need not be centred on the pose, so inflation scales it about its own
            // centre and this case returns early.
            extents = (ax + ay + az + Vector3f(margin, margin, margin)) * inflation;
            const Vector3f worldCentre = pose.TransformPoint(centre);
            min = worldCentre - extents;
            max = worldCentre + extents;
            return;
        }
        default:
            break;
    }
    extents = extents * inflation;
    min = pose.p - extents;
    max = pose.p + extents;
}
} // namespace PhysicsKit
