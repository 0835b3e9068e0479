/*
 * Keeps the kit's sphere geometry in step with a serialized radius and centre. The stored radius
 * stays unscaled; the radius that reaches the shape or the bounds comes from GetScaledRadius, so
 * the transform's scale is applied in one place. The setters store first and touch the shape only
 * when there is one, so they also work before Create has run.
 */
#include "Runtime/Physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/ColliderCreationDefaults.h"
#include "Runtime/Physics/PhysicsTransfer.h"

TAVIX_IMPLEMENT_OBJECT(SphereCollider, 135)

namespace
{
constexpr float kMinRadius = 1e-5f;
} // namespace

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Radius, "m_Radius");
    TransferPhysicsVector3(transfer, m_Center, "m_Center");
}

TAVIX_IMPLEMENT_TRANSFER(SphereCollider)
TAVIX_IMPLEMENT_JSON_TRANSFER(SphereCollider)

void SphereCollider::OnAfterLoad(unsigned modeFlags)
{
    // Without a shape the loaded values simply wait in the fields; with one, the setters push them
    // into it.
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::OnAfterLoad(modeFlags);
}

void SphereCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero;
}

void SphereCollider::ApplyCreationDefaults()
{
    AABB bounds;
    if (GetRendererLocalBounds(GetGameObjectPtr(), bounds))
    {
        // Half extents (0.5, 1, 0.25) give radius 1: the sphere reaches the farthest face but need
        // not enclose the box's corners.
        SetRadius(std::max({bounds.m_Extent.x, bounds.m_Extent.y, bounds.m_Extent.z}));
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetCenter(Vector3f::zero);
    }
}

// A product that is not finite never reaches the kit: it takes the minimum.
float SphereCollider::GetScaledRadius(const Vector3f& extra)
{
    Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f::one;
    const float largest = std::max({std::fabs(s.x * extra.x), std::fabs(s.y * extra.y), std::fabs(s.z * extra.z)});
    // Radius 0.5 under scale (1, -3, 2) gives 0.5 × 3 = 1.5; radius 0 ends at kMinRadius.
    const float r = std::fabs(m_Radius * largest);
    return std::isfinite(r) ? std::fmax(r, kMinRadius) : kMinRadius;
}

Vector3f SphereCollider::GetWorldCenter()
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

PhysicsKit::Pose SphereCollider::GetWorldPose()
{
    Transform* transform = GetTransform();
    return PhysicsKit::Pose(GetWorldCenter(), transform != nullptr ? transform->GetRotation() : Quaternionf::identity);
}

AABB SphereCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const float r = GetScaledRadius();
    return AABB(GetWorldCenter(), Vector3f(r, r, r));
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry;
    if (m_Shape->getSphereGeometry(geometry))
    {
        geometry.radius = GetScaledRadius();
        m_Shape->setGeometry(geometry);
    }
    // Comes after setGeometry, so the mass update meets the new radius.
    UpdateBodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kCenterChanged);
}

void SphereCollider::Create(const Rigidbody* ignoredBody)
{
    // A repeated call replaces the shape, so the old one has to go first.
    if (m_Shape != nullptr)
        Cleanup();
    CreateShape(PhysicsKit::Geometry::Sphere(GetScaledRadius()), ignoredBody);
}

void SphereCollider::ScaleChanged()
{
    PhysicsKit::Geometry geometry;
    if (m_Shape == nullptr || !m_Shape->getSphereGeometry(geometry))
        return;
    geometry.radius = GetScaledRadius();
    m_Shape->setGeometry(geometry);
}
