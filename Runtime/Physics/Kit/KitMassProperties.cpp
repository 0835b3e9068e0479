// Mass, centre and principal inertia of a body from its shapes' volumes.
#include <cmath>

#include "Runtime/Physics/Kit/KitFoundation.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// What one shape adds, before any density: MassOfGeometry fills it, then Compute scales the
// inertia by density times volume and moves it into the body's frame.
struct ShapeMass
{
    float volume = 0.0f;
    // Inertia per unit mass about the shape's centre, in the shape's frame: the diagonal, and the
    // products (xy, xz, yz) that only a mesh has.
    Vector3f unitInertia = Vector3f::zero;
    Vector3f unitProducts = Vector3f::zero;
    // The centre in the shape's frame.
    Vector3f centre = Vector3f::zero;
};

// A convex mesh scaled by S: volume × |det S|, centre S·c, covariance S·C·S (C = trace(I)/2 − I).
bool MassOfConvex(const Geometry& geometry, ShapeMass& out)
{
    const ConvexMesh& mesh = *geometry.convexMesh;
    const Vector3f& s = geometry.meshScale.scale;
    // The absolute value keeps a mirrored mesh's volume positive. A flat hull has volume 0 and is
    // refused here, so it adds no mass.
    out.volume = mesh.getVolume() * std::fabs(s.x * s.y * s.z);
    if (!(out.volume > 0.0f))
        return false;
    out.centre = Scale(mesh.getCenterOfMass(), s);
    const float* inertia = mesh.getUnitInertia();
    const float halfTrace = 0.5f * (inertia[0] + inertia[4] + inertia[8]);
    float c[3][3];
    const float sv[3] = {s.x, s.y, s.z};
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 3; ++k)
            c[r][k] = sv[r] * sv[k] * ((r == k ? halfTrace : 0.0f) - inertia[r * 3 + k]);
    }
    const float trace = c[0][0] + c[1][1] + c[2][2];
    out.unitInertia = Vector3f(trace - c[0][0], trace - c[1][1], trace - c[2][2]);
    out.unitProducts = Vector3f(-c[0][1], -c[0][2], -c[1][2]);
    return true;
}

bool MassOfGeometry(const Geometry& geometry, ShapeMass& out)
{
    switch (geometry.type)
    {
        case GeometryType::Box:
        {
            // Half extents (1, 2, 3) give volume 48 and unit inertia (13/3, 10/3, 5/3). The centre
            // stays at the default zero, as for the sphere and capsule.
            const Vector3f& h = geometry.halfExtents;
            out.volume = 8.0f * h.x * h.y * h.z;
            out.unitInertia = Vector3f(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) / 3.0f;
            return true;
        }
        case GeometryType::Sphere:
        {
            const float r = geometry.radius;
            out.volume = 4.0f / 3.0f * kPi * r * r * r;
            const float i = 0.4f * r * r;
            out.unitInertia = Vector3f(i, i, i);
            return true;
        }
        case GeometryType::Capsule:
        {
            // A cylinder of length 2h along X and two half spheres at its ends.
            const float r = geometry.radius;
            const float h = geometry.halfHeight;
            const float cylinder = kPi * r * r * 2.0f * h;
            const float sphere = 4.0f / 3.0f * kPi * r * r * r;
            out.volume = cylinder + sphere;
            if (!(out.volume > 0.0f))
                return false;
            // Mass shares of the cylinder and the two ends, adding up to 1. With h = 0 the share
            // mc is 0 and both axial and cross come to 0.4·r², a sphere.
            const float mc = cylinder / out.volume;
            const float ms = sphere / out.volume;
            const float axial = mc * 0.5f * r * r + ms * 0.4f * r * r;
            const float crossCylinder = mc * (r * r / 4.0f + (2.0f * h) * (2.0f * h) / 12.0f);
            // Each half sphere: its own inertia plus its offset (h + 3r/8) from the centre.
            const float crossSpheres = ms * (0.4f * r * r + h * h + 0.75f * h * r);
            const float cross = crossCylinder + crossSpheres;
            out.unitInertia = Vector3f(axial, cross, cross);
            return true;
        }
        case GeometryType::ConvexMesh:
            return geometry.convexMesh != nullptr && MassOfConvex(geometry, out);
        // A triangle mesh ends up here and so adds no mass.
        default:
            return false;
    }
}

bool Counts(const Shape& shape, bool includeNonSimShapes)
{
    // A trigger is left out even when it also has the simulation or query flag.
    if (shape.IsTriggerShape())
        return false;
    return (shape.getFlags() & kShapeSimulation) != 0 || (includeNonSimShapes && (shape.getFlags() & kShapeSceneQuery) != 0);
}

// Total mass from either a mass (spread by volume) or a density.
bool Compute(RigidDynamic& body, float massOrDensity, bool isDensity, const Vector3f* massCenter, bool includeNonSimShapes)
{
    // Three passes over the same shapes: total volume, centre, then inertia about that centre.
    // Each pass must apply the same test, or the shares of volume would not add up to 1. The body
    // is written only after the last check, so a false return leaves it as it was.
    const uint32_t count = body.getNbShapes();
    float totalVolume = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        Shape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        ShapeMass mass;
        if (Counts(*shape, includeNonSimShapes) && MassOfGeometry(shape->getGeometry(), mass))
            totalVolume += mass.volume;
    }
    // Without a counted shape that has a volume there is nothing to spread the mass over.
    if (!(totalVolume > 0.0f) || !IsFinite(totalVolume))
        return false;
    // A mass of 10 over volumes 1 and 4 gives density 2, and the shapes get 2 and 8.
    const float totalMass = isDensity ? massOrDensity * totalVolume : massOrDensity;
    const float density = totalMass / totalVolume;
    if (!IsFinite(totalMass) || !(totalMass >= 0.0f))
        return false;

    // Volume-weighted mean of the shapes' centres in the body's frame; volumes 1 and 4 weigh 0.2
    // and 0.8.
    btVector3 centre(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
    {
        Shape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        ShapeMass mass;
        if (Counts(*shape, includeNonSimShapes) && MassOfGeometry(shape->getGeometry(), mass))
            centre += ToSolver(shape->getLocalPose().TransformPoint(mass.centre)) * (mass.volume / totalVolume);
    }
    // A given centre replaces the computed one before the tensor is summed, so the offsets d, and
    // with them the inertia, refer to the given point.
    if (massCenter != nullptr)
        centre = ToSolver(*massCenter);

    // Sum of each shape's rotated tensor and its offset from the centre (parallel axes).
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        Shape* shape = nullptr;
        body.getShapes(&shape, 1, i);
        ShapeMass mass;
        if (!Counts(*shape, includeNonSimShapes) || !MassOfGeometry(shape->getGeometry(), mass))
            continue;
        const float m = density * mass.volume;
        const btMatrix3x3 rotation(ToSolver(shape->getLocalPose().q));
        btMatrix3x3 local(0, 0, 0, 0, 0, 0, 0, 0, 0);
        local[0][0] = m * mass.unitInertia.x;
        local[1][1] = m * mass.unitInertia.y;
        local[2][2] = m * mass.unitInertia.z;
        local[0][1] = local[1][0] = m * mass.unitProducts.x;
        local[0][2] = local[2][0] = m * mass.unitProducts.y;
        local[1][2] = local[2][1] = m * mass.unitProducts.z;
        // The shape's tensor turned into the body's axes; the loop below then adds m·((d·d)·1 −
        // d·dᵀ).
        btMatrix3x3 rotated = rotation * local * rotation.transpose();
        const btVector3 d = ToSolver(shape->getLocalPose().TransformPoint(mass.centre)) - centre;
        const btScalar dd = d.dot(d);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                rotated[r][c] += m * ((r == c ? dd : 0.0f) - d[r] * d[c]);
        }
        for (int r = 0; r < 3; ++r)
            tensor[r] += rotated[r];
    }
    // Principal axes: tensor = R·diag·Rᵀ.
    btMatrix3x3 axes = btMatrix3x3::getIdentity();
    // At most 32 rotation steps, which leave the principal moments on tensor's diagonal and the
    // turn from those axes to the body's in axes. The fabs below removes a small negative moment
    // left by rounding.
    tensor.diagonalize(axes, btScalar(1e-6), 32);
    btQuaternion frameRotation;
    axes.getRotation(frameRotation);
    const Vector3f diagonal(std::fabs(tensor[0][0]), std::fabs(tensor[1][1]), std::fabs(tensor[2][2]));
    if (!IsFinite(diagonal) || !IsFinite(FromSolver(centre)))
        return false;

    body.setMass(totalMass);
    body.setCMassLocalPose(Pose(FromSolver(centre), NormalizeSafe(FromSolver(frameRotation))));
    body.setMassSpaceInertiaTensor(diagonal);
    return true;
}
} // namespace

bool RigidBodyExt::setMassAndUpdateInertia(RigidDynamic& body, float mass, const Vector3f* massCenter, bool includeNonSimShapes)
{
    // Written as a negated comparison so that NaN fails too. Zero is accepted here, whereas a
    // density must be above 0.
    if (!(mass >= 0.0f) || !IsFinite(mass))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidBodyExt::setMassAndUpdateInertia: the mass must be finite and not negative");
        return false;
    }
    return Compute(body, mass, false, massCenter, includeNonSimShapes);
}

bool RigidBodyExt::updateMassAndInertia(RigidDynamic& body, float density, const Vector3f* massCenter, bool includeNonSimShapes)
{
    if (!(density > 0.0f) || !IsFinite(density))
    {
        KIT_REPORT_INVALID_PARAMETER("RigidBodyExt::updateMassAndInertia: the density must be finite and above 0");
        return false;
    }
    return Compute(body, density, true, massCenter, includeNonSimShapes);
}
} // namespace PhysicsKit
