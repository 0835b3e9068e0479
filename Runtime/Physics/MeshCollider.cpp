/*
 * Builds and maintains the physics shape of a mesh collider, using either a kit mesh shared
 * through the Mesh's cache or one cooked for this collider alone. Setters, loading and transform
 * changes lead to Create, which cleans up, has PrepareKitMesh pick or cook the kit mesh and its
 * scale, and passes both to CreateWithKitMesh. ScaleChanged takes the same preparation step but
 * swaps the geometry of the existing shape. m_SharedMeshFlag records who owns the kit mesh, and
 * every release depends on it.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsTransfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(MeshCollider, 64, .initialize = &MeshCollider::InitializeClass)

namespace
{
constexpr char kConcaveTrigger[] = "Triggers on concave MeshColliders are not supported";
constexpr char kNotReadable[] =
    "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";
constexpr char kNonConvexOnBody[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Tavix 5.\nIf you want to use a non-convex "
    "mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr char kNonConvexTrigger[] =
    "Non-convex MeshCollider cannot be used as a trigger in Tavix 5.\nIf you want to use this mesh as a trigger you have to make "
    "the MeshCollider convex.";
constexpr char kScaleFailed[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";
// An off-diagonal element of the rotation-scale matrix above this is skew.
constexpr float kSkewTolerance = 0.01f;

void OnDidModifyMeshHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<MeshCollider*>(receiver)->SetMeshModified();
}

void OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

float ClampSkinWidth(float value)
{
    // NaN falls to the minimum as well.
    return value >= MeshCollider::kMinSkinWidth ? std::min(value, MeshCollider::kMaxSkinWidth) : MeshCollider::kMinSkinWidth;
}
} // namespace

MeshCollider::MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_MeshUser.owner = this;
    m_BodyNode.owner = this;
}

MeshCollider::~MeshCollider()
{
    m_NonConvexWarning.Unlink();
}

void MeshCollider::InitializeClass()
{
    if (EngineMessages::OnDidModifyMesh.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void MeshCollider::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<MeshCollider>(), EngineMessages::OnDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler, nullptr);
    table.AddMessageCallback(TypeOf<MeshCollider>(), EngineMessages::OnDidModifyMesh, &OnDidModifyMeshHandler, nullptr);
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    // The alignment follows the two flags so that the width starts on an aligned offset; order and
    // names here are the serialized layout.
    TransferAlign(transfer);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

TAVIX_IMPLEMENT_TRANSFER(MeshCollider)
TAVIX_IMPLEMENT_JSON_TRANSFER(MeshCollider)

void MeshCollider::UnlinkLists()
{
    // Takes the collider out of the mesh's user list, the body's list and the pending warning, so
    // none of them keeps a node whose owner is gone.
    Mesh::RemoveUser(m_MeshUser);
    m_BodyNode.RemoveFromList();
    m_NonConvexWarning.Unlink();
}

void MeshCollider::CleanupBeforeDestroy()
{
    UnlinkLists();
    Super::CleanupBeforeDestroy();
}

bool MeshCollider::IsGameObjectActive() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void MeshCollider::OnAfterLoad(unsigned modeFlags)
{
    // The shape tells which kind was actually built, while m_Convex already holds the loaded
    // value; a mismatch forces a rebuild.
    if (m_Shape != nullptr && m_Convex != (m_Shape->getGeometryType() == PhysicsKit::GeometryType::ConvexMesh))
        SetConvex(m_Convex);
    // Tested again because the rebuild above can end without a shape. After a successful rebuild
    // SetSharedMesh sees the same mesh, unmodified, and returns without cooking twice.
    if (m_Shape != nullptr)
    {
        SetSharedMesh(m_Mesh);
        SetSkinWidth(m_SkinWidth);
    }
    Super::OnAfterLoad(modeFlags);
}

void MeshCollider::Reset()
{
    Super::Reset();
    GameObject* gameObject = GetGameObjectPtr();
    // An assigned mesh is kept; only an empty reference, instance ID 0, is filled from the
    // MeshFilter.
    if (gameObject != nullptr && m_Mesh.GetInstanceID() == 0)
    {
        if (const MeshFilter* filter = gameObject->GetComponent<MeshFilter>())
        {
            m_Mesh = filter->GetSharedMesh();
            if (m_Mesh.GetInstanceID() != 0 && gameObject->IsActiveInHierarchy())
                Create(nullptr);
        }
    }
    m_Convex = false;
    m_MeshModified = true;
    m_InflateMesh = false;
    m_SkinWidth = kDefaultSkinWidth;
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::SetIsTrigger(bool value)
{
    // SetConvex refuses the opposite change, so neither setter can produce a concave trigger.
    if (value && !m_Convex)
    {
        LogMessage(kConcaveTrigger, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    Super::SetIsTrigger(value);
}

bool MeshCollider::NeedsBakedScale(uint32_t transformType, const Matrix3x3f& m)
{
    if ((transformType & kTransformNonUniformScale) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            const float value = m.Get(row, column);
            // The negated comparison makes an off-diagonal NaN count as skew.
            if (row == column ? value < 0.0f : !(std::fabs(value) <= kSkewTolerance))
                return true;
        }
    }
    return false;
}

// Returns the kit mesh this collider must release, or null when there is no shape or the mesh is
// shared. It asks the shape for both kinds rather than trusting m_Convex, which may have changed
// since the shape was built.
PhysicsKit::BaseMesh* MeshCollider::GetOwnKitMesh() const
{
    if (m_Shape == nullptr || m_SharedMeshFlag)
        return nullptr;
    PhysicsKit::Geometry geometry;
    if (m_Shape->getConvexMeshGeometry(geometry))
        return geometry.convexMesh;
    if (m_Shape->getTriangleMeshGeometry(geometry))
        return geometry.triangleMesh;
    return nullptr;
}

// Picks the kit mesh for the current transform and writes the scale the shape must apply to it.
// Null means no usable mesh, and scale is then not to be used. On success m_SharedMeshFlag tells
// the caller whether it now owns the result.
PhysicsKit::BaseMesh* MeshCollider::PrepareKitMesh(Vector3f& scale)
{
    Mesh* mesh = m_Mesh;
    Transform* transform = GetTransform();
    if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0 || transform == nullptr)
        return nullptr;
    const TransformAccess access = transform->GetTransformAccess();
    const uint32_t transformType = TransformHierarchy::ComputeTransformType(*access.hierarchy, access.index);
    const Matrix3x3f rotationScale = transform->GetWorldScaleMatrix();
    // SetSkinWidth compares against this to decide whether a new width needs cooking.
    if (m_InflateMesh)
        m_CookedSkinWidth = m_SkinWidth;
    // Must be read before m_SharedMeshFlag is overwritten below, since GetOwnKitMesh uses the flag
    // to judge the old mesh.
    PhysicsKit::BaseMesh* previous = GetOwnKitMesh();

    PhysicsKit::BaseMesh* kitMesh = nullptr;
    if (m_InflateMesh || NeedsBakedScale(transformType, rotationScale) || mesh->GetCollisionNeedsOwnCopy() ||
        mesh->GetCollisionCache().IsStale())
    {
        // Cooking a private copy reads the mesh data; the shared path below has no such check.
        if (!mesh->GetIsReadable())
        {
            LogMessage(kNotReadable, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
            return nullptr;
        }
        m_SharedMeshFlag = false;
        kitMesh = CreateKitMesh(*mesh, m_Convex, m_InflateMesh, Matrix4x4f(rotationScale), transformType, m_SkinWidth);
        // The matrix is already in the cooked vertices, so any other scale here would apply it
        // twice.
        scale = Vector3f::one;
    }
    else
    {
        scale = Vector3f(rotationScale.Get(0, 0), rotationScale.Get(1, 1), rotationScale.Get(2, 2));
        m_SharedMeshFlag = true;
        kitMesh = m_Convex ? mesh->GetCookedConvexMesh() : mesh->GetCookedTriangleMesh();
    }
    // Without a replacement the previous mesh is kept, because the shape still uses it.
    if (previous != nullptr && kitMesh != nullptr)
        previous->release();
    return kitMesh;
}

void MeshCollider::Create(const Rigidbody* ignoredBody)
{
    // Cleanup also unlinks the list nodes, so it has to come before the mesh and body links are
    // made again.
    if (m_Shape != nullptr)
        Cleanup();
    // SetSharedMesh compares with this ID, recorded even if preparation then fails.
    m_CreationMesh = m_Mesh.GetInstanceID();
    m_CreationInflate = m_InflateMesh;
    Vector3f scale;
    PhysicsKit::BaseMesh* kitMesh = PrepareKitMesh(scale);
    if (kitMesh == nullptr)
        return;
    if (Mesh* mesh = m_Mesh)
        mesh->AddUser(m_MeshUser);
    CreateWithKitMesh(kitMesh, ignoredBody, scale);
    m_MeshModified = false;
}

void MeshCollider::CreateWithKitMesh(PhysicsKit::BaseMesh* kitMesh, const Rigidbody* ignoredBody, const Vector3f& scale)
{
    if (kitMesh == nullptr)
        return;
    // A warning from an earlier attempt may no longer apply; it is filed again below if it does.
    m_NonConvexWarning.Unlink();
    const PhysicsKit::MeshScale meshScale(scale, Quaternionf::identity);
    if (m_Convex)
    {
        CreateShape(PhysicsKit::Geometry::Convex(static_cast<PhysicsKit::ConvexMesh*>(kitMesh), meshScale), ignoredBody);
    }
    else
    {
        Rigidbody* body = FindNewAttachedRigidbody(ignoredBody);
        if (body != nullptr)
        {
            // The node may still sit in another body's list. The link is made even when a
            // non-kinematic body means that no shape is created.
            m_BodyNode.RemoveFromList();
            body->LinkNonConvexMeshCollider(m_BodyNode);
        }
        // At most one warning is filed, the body's taking precedence. Convex colliders skip both
        // tests.
        if (body != nullptr && !body->IsKinematic())
            m_NonConvexWarning.File(kNonConvexOnBody, this, false);
        else if (GetIsTrigger())
            m_NonConvexWarning.File(kNonConvexTrigger, this, false);
        else
            CreateShape(PhysicsKit::Geometry::Triangles(static_cast<PhysicsKit::TriangleMesh*>(kitMesh), meshScale, 0), ignoredBody);
    }
    // A mesh cooked for this collider that no shape took would be lost.
    if (m_Shape == nullptr && !m_SharedMeshFlag)
        kitMesh->release();
}

void MeshCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    Vector3f scale;
    PhysicsKit::BaseMesh* kitMesh = PrepareKitMesh(scale);
    // The shape stays as it was, with its former mesh and scale.
    if (kitMesh == nullptr)
    {
        LogMessage(kScaleFailed, 0, TAVIX_LOG_FILE, __LINE__, kLogModeWarning, GetInstanceID(), 0, 0);
        return;
    }
    PhysicsKit::Geometry geometry;
    // Starting from the current geometry keeps the fields that are not replaced below.
    const bool read = m_Convex ? m_Shape->getConvexMeshGeometry(geometry) : m_Shape->getTriangleMeshGeometry(geometry);
    if (!read)
    {
        // No shape will take the newly cooked mesh, so it is released here; a shared one is left
        // alone.
        if (!m_SharedMeshFlag)
            kitMesh->release();
        return;
    }
    if (m_Convex)
        geometry.convexMesh = static_cast<PhysicsKit::ConvexMesh*>(kitMesh);
    else
        geometry.triangleMesh = static_cast<PhysicsKit::TriangleMesh*>(kitMesh);
    geometry.meshScale.scale = scale;
    m_Shape->setGeometry(geometry);
    // The new scale changes the collider's volume, on which the body's mass properties can depend.
    UpdateBodyMass();
}

void MeshCollider::Cleanup()
{
    UnlinkLists();
    // Fetched while m_Shape still exists, since the shape holds the only pointer to it, and
    // released only after the base class has cleaned up.
    PhysicsKit::BaseMesh* own = GetOwnKitMesh();
    Super::Cleanup();
    if (own != nullptr)
        own->release();
    m_MeshModified = false;
}

void MeshCollider::TransformChanged(uint32_t mask)
{
    // An earlier attempt may have failed, for instance on an empty mesh, so a transform change
    // tries again. Create reads the current transform, which leaves nothing for the base class to
    // update.
    if (m_Shape == nullptr)
    {
        if (IsActiveAndEnabled())
            Create(nullptr);
        return;
    }
    Super::TransformChanged(mask);
}

void MeshCollider::SetConvex(bool value)
{
    if (!value && GetIsTrigger())
    {
        LogMessage(kConcaveTrigger, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    // There is no early return for an unchanged value: OnAfterLoad passes m_Convex itself and
    // relies on the rebuild. On an inactive object only the flag is stored.
    m_Convex = value;
    if (IsGameObjectActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Compared with the mesh last used for creation, not with m_Mesh, because OnAfterLoad passes
    // m_Mesh itself and would otherwise always match.
    if (mesh.GetInstanceID() == m_CreationMesh && !m_MeshModified)
        return;
    m_Mesh = mesh;
    if (IsGameObjectActive())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float value)
{
    m_SkinWidth = ClampSkinWidth(value);
    // The width matters only to an inflated convex mesh, and cooking is costly, so a value equal
    // to the cooked one after clamping changes nothing.
    if (m_Convex && m_InflateMesh && m_SkinWidth != m_CookedSkinWidth && IsGameObjectActive())
        Create(nullptr);
}
