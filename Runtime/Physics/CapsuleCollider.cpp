/*
 * Keeps a capsule shape in the physics kit in step with the collider's radius, height, direction,
 * centre and transform scale. GetScaledDimensions turns the authored values into a radius and a
 * core height, which feed Create, the setters, ScaleChanged and GetBounds. The direction matters
 * twice: it picks the axis the height is scaled along, and through GetAxisRotation it turns the
 * kit's X-aligned capsule. Values are stored even without a shape and take effect when Create
 * runs.
 */
#include "Runtime/Physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/ColliderCreationDefaults.h"
#include "Runtime/Physics/PhysicsTransfer.h"

TAVIX_IMPLEMENT_OBJECT(CapsuleCollider, 136)

namespace
{
// Floor for both the radius and the core height, so neither reaches the kit as zero or negative.
constexpr float kMinDimension = 1e-5f;
// Sine and cosine of 45 degrees, the half angle in a quaternion for a 90 degree turn.
constexpr float kHalfSqrt2 = 0.70710677f;
} // namespace

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    TransferPhysicsVector3(transfer, m_Center, "m_Center");
}

TAVIX_IMPLEMENT_TRANSFER(CapsuleCollider)
TAVIX_IMPLEMENT_JSON_TRANSFER(CapsuleCollider)

void CapsuleCollider::OnAfterLoad(unsigned modeFlags)
{
    if (m_Shape != nullptr)
    {
        // Radius goes before height: the core height depends on the radius, and SetRadius writes
        // only the radius to the shape.
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        // The direction has no setter, so the forced update is what carries a loaded direction
        // into the shape's pose.
        TransformChanged(kForcePoseUpdate);
    }
    Super::OnAfterLoad(modeFlags);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::ApplyCreationDefaults()
{
    AABB bounds;
    if (GetRendererLocalBounds(GetGameObjectPtr(), bounds))
    {
        // The capsule will stand along Y, so the wider of the X and Z half extents becomes the
        // radius, and the full Y size the height.
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
    }
    m_Direction = 1;
    TransformChanged(kForcePoseUpdate);
}

// t = scale × extra; r from the two axes across the capsule (the radius itself keeps its sign), the
// height along it; the core is the height less both caps.
Vector2f CapsuleCollider::GetScaledDimensions(const Vector3f& extra)
{
    Transform* transform = GetTransform();
    const Vector3f t = Scale(transform != nullptr ? transform->GetLossyScale() : Vector3f::one, extra);
    // Wraps any stored direction into 0 to 2, negatives included: -1 gives 2 and 4 gives 1. The
    // indices below therefore stay in range.
    const int d = ((m_Direction % 3) + 3) % 3;
    const float a1 = std::fabs(t[(d + 1) % 3]);
    const float a2 = std::fabs(t[(d + 2) % 3]);
    // Values that are not finite never reach the kit: they take the minimum.
    const auto finiteOrMin = [](float value) { return std::isfinite(value) ? std::fmax(value, kMinDimension) : kMinDimension; };
    // Radius 0.5, height 2, direction 1 and scale (1, 3, 2) give r = 0.5 × 2 = 1, h = 2 × 3 = 6
    // and a core of 6 - 2 = 4.
    const float r = m_Radius * std::max(a1, a2);
    const float h = finiteOrMin(std::fabs(m_Height * t[d]));
    // When the caps use up the whole height the difference is zero or negative and the core takes
    // the minimum, leaving practically a sphere.
    const float core = finiteOrMin(h - 2.0f * r);
    return Vector2f(finiteOrMin(r), core);
}

Quaternionf CapsuleCollider::GetAxisRotation() const
{
    // Minus 90 degrees about Z lays the kit's X axis along Y. It points down, which makes no
    // difference to a symmetric capsule.
    if (m_Direction == 1)
        return Quaternionf(0.0f, 0.0f, -kHalfSqrt2, kHalfSqrt2);
    if (m_Direction == 2)
        return Quaternionf(0.0f, kHalfSqrt2, 0.0f, kHalfSqrt2);
    return Quaternionf::identity;
}

Vector3f CapsuleCollider::GetWorldCenter()
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

PhysicsKit::Pose CapsuleCollider::GetWorldPose()
{
    Transform* transform = GetTransform();
    const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf::identity;
    // The axis rotation sits on the right, so it acts first, in the capsule's local space, and the
    // transform's rotation follows.
    return PhysicsKit::Pose(GetWorldCenter(), rotation * GetAxisRotation());
}

AABB CapsuleCollider::GetBounds()
{
    if (m_Shape == nullptr)
        return Super::GetBounds();
    const Vector2f dimensions = GetScaledDimensions();
    Vector3f axis = Vector3f::zero;
    // The vector from the centre to one cap's centre. The range test guards the index, as the
    // direction is not wrapped here.
    if (m_Direction >= 0 && m_Direction <= 2)
        axis[m_Direction] = dimensions.y * 0.5f;
    Transform* transform = GetTransform();
    const Vector3f v = transform != nullptr ? transform->TransformDirection(axis) : axis;
    // The box around both cap centres, grown by the radius. Radius 0.5 and core 1 give extents
    // (0.5, 1, 0.5) upright, and (1, 0.5, 0.5) when lying along X.
    const Vector3f extents = Abs(v) + Vector3f(dimensions.x, dimensions.x, dimensions.x);
    return AABB(GetWorldCenter(), extents);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry;
    if (m_Shape->getCapsuleGeometry(geometry))
    {
        geometry.radius = GetScaledDimensions().x;
        m_Shape->setGeometry(geometry);
    }
    UpdateBodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry;
    if (m_Shape->getCapsuleGeometry(geometry))
    {
        // The kit takes half the core, without the caps.
        geometry.halfHeight = GetScaledDimensions().y * 0.5f;
        m_Shape->setGeometry(geometry);
    }
    UpdateBodyMass();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kCenterChanged);
}

void CapsuleCollider::Create(const Rigidbody* ignoredBody)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector2f dimensions = GetScaledDimensions();
    CreateShape(PhysicsKit::Geometry::Capsule(dimensions.x, dimensions.y * 0.5f), ignoredBody);
}

void CapsuleCollider::ScaleChanged()
{
    PhysicsKit::Geometry geometry;
    if (m_Shape == nullptr || !m_Shape->getCapsuleGeometry(geometry))
        return;
    // Both values are replaced together, because a scale change can alter the radius and the core
    // at once.
    const Vector2f dimensions = GetScaledDimensions();
    geometry.radius = dimensions.x;
    geometry.halfHeight = dimensions.y * 0.5f;
    m_Shape->setGeometry(geometry);
}
