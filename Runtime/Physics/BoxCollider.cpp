/*
 * Keeps a box shape in the physics kit in step with the collider's size, centre and transform
 * scale. Size and scale are folded into half extents by GetGlobalExtents, which Create, SetSize
 * and ScaleChanged all use, while the centre and rotation go into the pose. Setters store their
 * value first and touch the kit only when a shape exists, so fields may be set before Create. Two
 * warnings follow the shape and are dropped when it is cleaned up.
 */
#include "Runtime/Physics/BoxCollider.h"

#include <cmath>
#include <limits>

#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/ColliderCreationDefaults.h"
#include "Runtime/Physics/PhysicsTransfer.h"

TAVIX_IMPLEMENT_OBJECT(BoxCollider, 65)

namespace
{
// The smallest kit half extent: the float epsilon.
constexpr float kMinHalfExtent = std::numeric_limits<float>::epsilon();
// Stored versions before 2 keep half sizes as "m_Extents".
constexpr int kVersionWithSize = 2;
} // namespace

BoxCollider::~BoxCollider()
{
    m_NegativeScaleWarning.Unlink();
    m_StaticBatchingWarning.Unlink();
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    TransferClassVersion(transfer, kClassVersion);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (!transfer.StoredVersionEquals(kVersionWithSize))
        {
            // Seeded from the current size, so the field starts with a matching half size before
            // the read. Stored extents of (1, 2, 3) become a size of (2, 4, 6).
            Vector3f extents = m_Size * 0.5f;
            TransferPhysicsVector3(transfer, extents, "m_Extents");
            // Without this test a missing field would still overwrite the size.
            if (transfer.DidReadLastField())
                m_Size = extents * 2.0f;
            TransferPhysicsVector3(transfer, m_Center, "m_Center");
            return;
        }
    }
    TransferPhysicsVector3(transfer, m_Size, "m_Size");
    TransferPhysicsVector3(transfer, m_Center, "m_Center");
}

TAVIX_IMPLEMENT_TRANSFER(BoxCollider)
TAVIX_IMPLEMENT_JSON_TRANSFER(BoxCollider)

void BoxCollider::CleanupBeforeDestroy()
{
    m_NegativeScaleWarning.Unlink();
    m_StaticBatchingWarning.Unlink();
    Super::CleanupBeforeDestroy();
}

void BoxCollider::OnAfterLoad(unsigned modeFlags)
{
    // Transfer writes the fields directly, so a shape that already exists must get them through
    // the setters.
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::OnAfterLoad(modeFlags);
}

void BoxCollider::Reset()
{
    Super::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::ApplyCreationDefaults()
{
    AABB bounds;
    if (GetRendererLocalBounds(GetGameObjectPtr(), bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetSize(Vector3f::one);
        SetCenter(Vector3f::zero);
    }
    // Dropped first, so repeated calls leave the warning filed only if the renderer is still
    // statically batched.
    m_StaticBatchingWarning.Unlink();
    if (m_Shape != nullptr && IsRendererStaticallyBatched(GetGameObjectPtr()))
        m_StaticBatchingWarning.File(kStaticBatchingWarning, this, true);
}

Vector3f BoxCollider::GetGlobalExtents(const Vector3f& extra)
{
    Transform* transform = GetTransform();
    const Vector3f scale = transform != nullptr ? transform->GetLossyScale() : Vector3f::one;
    // Cleared on every call, so the warning reflects the latest size and scale.
    m_NegativeScaleWarning.Unlink();
    Vector3f half;
    bool negative = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float v = m_Size[axis] * scale[axis] * extra[axis] * 0.5f;
        // Written as a negated test so that NaN counts as negative too. Size 2 with scale -3 gives
        // v = -3: the half extent becomes 3 and the warning is due. Two negative factors cancel
        // and raise none.
        negative |= !(v >= 0.0f);
        // A product that is not finite never reaches the kit: it takes the minimum.
        half[axis] = std::isfinite(v) ? std::fmax(std::fabs(v), kMinHalfExtent) : kMinHalfExtent;
    }
    if (m_Shape != nullptr && negative)
        m_NegativeScaleWarning.File(kNegativeScaleWarning, this, true);
    return half;
}

Vector3f BoxCollider::GetWorldCenter()
{
    Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

PhysicsKit::Pose BoxCollider::GetWorldPose()
{
    Transform* transform = GetTransform();
    // The pose carries no scale; that is already in the half extents.
    return PhysicsKit::Pose(GetWorldCenter(), transform != nullptr ? transform->GetRotation() : Quaternionf::identity);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry;
    // The current geometry is read first and only its half extents are replaced. If the shape
    // yields no box geometry it is left as it is.
    if (m_Shape->getBoxGeometry(geometry))
    {
        geometry.halfExtents = GetGlobalExtents();
        m_Shape->setGeometry(geometry);
    }
    UpdateBodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The box geometry holds no centre, so a new centre reaches the shape as a transform change.
    if (m_Shape != nullptr)
        TransformChanged(kCenterChanged);
}

void BoxCollider::Create(const Rigidbody* ignoredBody)
{
    // An existing shape is cleaned up first, so a collider never holds two.
    if (m_Shape != nullptr)
        Cleanup();
    CreateShape(PhysicsKit::Geometry::Box(GetGlobalExtents()), ignoredBody);
}

void BoxCollider::ScaleChanged()
{
    // A new scale changes the half extents, which the kit cannot derive by itself because it sees
    // only final sizes.
    PhysicsKit::Geometry geometry;
    if (m_Shape == nullptr || !m_Shape->getBoxGeometry(geometry))
        return;
    geometry.halfExtents = GetGlobalExtents();
    m_Shape->setGeometry(geometry);
}

void BoxCollider::Cleanup()
{
    m_NegativeScaleWarning.Unlink();
    m_StaticBatchingWarning.Unlink();
    Super::Cleanup();
}
