// The collider's kit shape: creation on a static actor (or, with bodies, on the nearest body), its
// filter data and flags, poses, material, layer, bounds and release.
#include <cstdint>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
constexpr char kCouldNotCreateActor[] = "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";
// Ends in a space because the collider's description is appended to it.
constexpr char kNonFinitePose[] = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
// Shapes start with simulation, scene query and visualization.
constexpr uint8_t kInitialShapeFlags = PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization;

// A collider's address is split over two filter words: 0x00007F1234567890 gives 0x34567890 here
// for word1 and 0x00007F12 from AddressHigh for word3. Collider::FromFilterData joins them again,
// so both halves must be written together.
uint32_t AddressLow(const Collider* collider)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider));
}

uint32_t AddressHigh(const Collider* collider)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(collider) >> 32);
}

// Trigger: keep visualization and above, no simulation, query and trigger. Other: query and simulation,
// no trigger; a non-kinematic body's mesh or height-field shape only answers queries.
uint8_t ShapeFlagsForTrigger(uint8_t flags, bool trigger, const PhysicsKit::Shape& shape)
{
    if (trigger)
        return static_cast<uint8_t>((flags & ~PhysicsKit::kShapeSimulation) | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger);
    uint8_t result = static_cast<uint8_t>((flags & ~PhysicsKit::kShapeTrigger) | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeSimulation);
    // The shape must already hang on an actor, since the actor is used without a null test.
    const PhysicsKit::Actor* actor = shape.getActor();
    const bool meshLike = shape.getGeometryType() == PhysicsKit::GeometryType::TriangleMesh ||
                          shape.getGeometryType() == PhysicsKit::GeometryType::HeightField;
    // The kinematic flag is read at the time of the call, so the result does not follow a later
    // change of the body by itself. A new mesh shape on a non-kinematic body goes from simulation,
    // query and visualization to query and visualization.
    if (actor->isRigidDynamic() && meshLike &&
        (static_cast<const PhysicsKit::RigidDynamic*>(actor)->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
        result = static_cast<uint8_t>(result & ~PhysicsKit::kShapeSimulation);
    return result;
}

// Tests the upper three rows, which hold rotation, scale and position, and the corner element: 13
// values in all. The other three elements of the bottom row are not looked at.
bool IsFiniteMatrix(const Matrix4x4f& m)
{
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 3; ++row)
        {
            if (!IsFinite(m.Get(row, column)))
                return false;
        }
    }
    return IsFinite(m.Get(3, 3));
}
} // namespace

// The collider's own game object first, then the parents upward: the first body whose game object is
// active in the hierarchy and that is not the ignored one. Kinematic or detect-collisions play no part.
Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignoredBody) const
{
    // Accepts a null game object and answers null for it, so the callers below need no test of
    // their own.
    const auto usable = [ignoredBody](GameObject* gameObject) -> Rigidbody* {
        Rigidbody* body = gameObject != nullptr ? gameObject->GetComponent<Rigidbody>() : nullptr;
        if (body != nullptr && body != ignoredBody && body->GetGameObjectPtr()->IsActiveInHierarchy())
            return body;
        return nullptr;
    };
    if (Rigidbody* own = usable(GetGameObjectPtr()))
        return own;
    Transform* transform = GetTransform();
    // Starts at the parent because the collider's own object was tested above. A body that is
    // inactive or ignored does not end the walk: with such a body on the parent and a usable one
    // on the grandparent, the grandparent's is returned.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        if (Rigidbody* body = usable(parent->GetGameObjectPtr()))
            return body;
    }
    return nullptr;
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    // The actor's user data tells the two cases apart: a body's actor names its Rigidbody, while
    // CreateShape sets null on a static actor. Cleanup and OnNotificationMaskChanged rely on the
    // same rule.
    return m_Shape != nullptr ? static_cast<Rigidbody*>(m_Shape->getActor()->userData) : nullptr;
}

// Falls back to the first material the kit knows when none is assigned or the assigned one has no
// kit material. The result is null without physics or without any kit material, and SetupShape
// then creates no shape.
PhysicsKit::Material* Collider::ResolveKitMaterial() const
{
    if (const PhysicMaterial* material = static_cast<PhysicMaterial*>(m_Material))
    {
        if (PhysicsKit::Material* kitMaterial = material->GetKitMaterial())
            return kitMaterial;
    }
    PhysicsKit::Material* first = nullptr;
    if (PhysicsKit::Physics* physics = GetKitPhysics())
        physics->getMaterials(&first, 1, 0);
    return first;
}

// Without a body: a static actor of the collider's own at the identity pose, the shape on it, the
// collider's pose, then into the scene.
void Collider::CreateShape(const PhysicsKit::Geometry& geometry, const Rigidbody* ignoredBody)
{
    // Any old shape must have been released before this point. SetupShape overwrites m_Shape, and
    // the null tests after it detect a failed creation only if the pointer was null beforehand.
    PhysicsKit::Physics* physics = GetKitPhysics();
    PhysicsKit::Scene* scene = GetKitScene();
    if (physics == nullptr || scene == nullptr)
        return;
    if (Rigidbody* body = FindNewAttachedRigidbody(ignoredBody))
    {
        body->Create(true);
        PhysicsKit::RigidDynamic* kitBody = body->GetActor();
        if (kitBody == nullptr)
        {
            LogMessage(kCouldNotCreateActor, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
            return;
        }
        const int mode = body->GetCollisionDetectionMode();
        // Both continuous modes, 1 and 2, switch the body's flag on; any other mode switches it
        // off. The difference between the two is kept in the shape's filter word2.
        kitBody->setRigidBodyFlag(PhysicsKit::kRigidBodyEnableCCD, mode == 1 || mode == 2);
        SetupShape(geometry, *kitBody, mode, !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        Transform* bodyTransform = body->GetTransform();
        PhysicsKit::Pose localPose;
        // If the local pose cannot be computed, the shape stays on the body with the pose it was
        // created with.
        if (bodyTransform != nullptr && ComputeLocalPose(*bodyTransform, localPose))
            SetShapeLocalPose(localPose);
        // Comes after the pose, because the mass distribution depends on where the shape sits on
        // the body.
        UpdateBodyMass();
        return;
    }

    PhysicsKit::RigidStatic* actor = physics->createRigidStatic(PhysicsKit::Pose());
    if (actor == nullptr)
    {
        LogMessage(kCouldNotCreateActor, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    // Null user data marks the actor as the collider's own, so Cleanup releases the whole actor
    // and GetAttachedRigidbody answers null.
    actor->userData = nullptr;
    SetupShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Without a shape nothing would refer to this actor any more, so it has to be released
        // here.
        actor->release();
        return;
    }
    // Posed before it is added, so the actor enters the scene at the collider's place and not at
    // the identity pose.
    SetStaticPose();
    scene->addActor(*actor);
    // SetupShape has already put this mask's report bits into word0, so what the call adds is the
    // promotion of the collider's pairs when the mask has the trigger-stay bit.
    if (const GameObject* gameObject = GetGameObjectPtr())
        OnNotificationMaskChanged(gameObject->GetNotificationMask());
}

// Failure is reported only through m_Shape staying null, which happens when no material is found
// or the kit creates no shape; the callers must test it.
void Collider::SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::Actor& actor, int collisionDetectionMode, bool collisionsDisabled)
{
    PhysicsKit::Material* material = ResolveKitMaterial();
    if (material == nullptr)
        return;
    m_Shape = actor.createShape(geometry, *material, kInitialShapeFlags);
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    const uint8_t flags = ShapeFlagsForTrigger(m_Shape->getFlags(), m_IsTrigger, *m_Shape);

    const GameObject* gameObject = GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
    uint32_t mask = gameObject != nullptr ? gameObject->GetNotificationMask() : 0;
    // Handlers on the body's game object count too. If the collider's object has mask 0 and the
    // body's has bit 0, the shape still gets the stay bits. A static actor's user data is null, so
    // it adds nothing.
    if (const Rigidbody* body = static_cast<const Rigidbody*>(actor.userData); body != nullptr && body->GetGameObjectPtr() != nullptr)
        mask |= body->GetGameObjectPtr()->GetNotificationMask();
    // The layer takes the low byte and the report bits lie above it: layer 8 with mask 1 gives
    // 0x21C08. With mask 3 the result is the same, since bit 0 is tested first.
    const uint32_t word0 = layer | ReportBitsForMask(mask);
    // The parts share no bits, so adding them works like combining flags: a body in mode 2 with
    // collisions off gives 2 + 12 + 16 = 30.
    uint32_t word2 = actor.isRigidDynamic() ? kWord2Body : kWord2Static;
    if (collisionDetectionMode == 1)
        word2 += kWord2Continuous;
    else if (collisionDetectionMode == 2)
        word2 += kWord2ContinuousDynamic;
    if (collisionsDisabled)
        word2 += kWord2CollisionsDisabled;

    m_Shape->setSimulationFilterData(PhysicsKit::FilterData(word0, AddressLow(this), word2, AddressHigh(this)));
    // Queries get the same layer and collider address, but word2 stays 0, so actor kind and
    // collision mode are not visible there.
    m_Shape->setQueryFilterData(PhysicsKit::FilterData(word0, AddressLow(this), 0, AddressHigh(this)));
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
}

// A static actor is the collider's own and takes the shape with it; a body only loses the shape.
void Collider::Cleanup()
{
    // Makes repeated calls harmless: the pointer is cleared at the end, and a second call stops
    // here.
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Actor* actor = m_Shape->getActor();
    if (actor->userData != nullptr)
        actor->detachShape(*m_Shape, true);
    else
        actor->release();
    m_Shape = nullptr;
}

void Collider::ReCreate()
{
    // Replaces an existing shape only; CreateIfNeeded covers the opposite case. Because Create
    // searches for the body again, the new shape may land on a different actor.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && IsActiveAndEnabled())
        Create(nullptr);
}

void Collider::RecreateIgnoringBody(const Rigidbody* body)
{
    // Unlike CreateIfNeeded, this calls Create even when a shape exists. With the given body left
    // out of the search, the shape moves to the next usable body upward or to a static actor.
    if (IsActiveAndEnabled())
        Create(body);
}

void Collider::UpdateBodyMass()
{
    // Does nothing for a collider without a shape or on a static actor, so callers need not check.
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

PhysicsKit::Pose Collider::GetWorldPose()
{
    // The static pose and, through GetGlobalPoseMatrix, the local pose on a body both start here,
    // so an override shifts both alike.
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return PhysicsKit::Pose();
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    return PhysicsKit::Pose(position, rotation);
}

Matrix4x4f Collider::GetGlobalPoseMatrix(Transform& /*transform: the collider's own*/)
{
    const PhysicsKit::Pose pose = GetWorldPose();
    Matrix4x4f matrix;
    matrix.SetRotationTranslation(pose.p, pose.q);
    return matrix;
}

// A pose that is not finite is refused here with the error a body's local pose gets, so the actor keeps
// its old pose instead of handing the kit garbage.
void Collider::SetStaticPose()
{
    // Meant for a shape on a static actor. The pose goes to the whole actor, so on a body this
    // would move the body itself.
    if (m_Shape == nullptr)
        return;
    const PhysicsKit::Pose pose = GetWorldPose();
    if (!pose.IsFinite())
    {
        LogMessage((core::string(kNonFinitePose) + GetDescription()).c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    // The rotation is normalized first, so the actor is given a unit quaternion.
    m_Shape->getActor()->setGlobalPose(PhysicsKit::Pose(pose.p, NormalizeSafe(pose.q)), true);
}

bool Collider::ComputeLocalPose(Transform& bodyTransform, PhysicsKit::Pose& localPose)
{
    Transform* own = GetTransform();
    if (own == nullptr)
        return false;
    // Takes the collider's world pose into the body's space. For an unrotated body at (10, 0, 0)
    // and a collider at (12, 1, 0) the local position is (2, 1, 0). The body's scale is left out:
    // at scale 2 the offset is still 2 along x, not 1, because the kit's body pose carries no
    // scale.
    const Matrix4x4f local = bodyTransform.GetWorldToLocalMatrixWithoutScale() * GetGlobalPoseMatrix(*own);
    if (!IsFiniteMatrix(local))
    {
        LogMessage((core::string(kNonFinitePose) + GetDescription()).c_str(), 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return false;
    }
    Quaternionf rotation;
    MatrixToQuaternion(local, rotation);
    localPose = PhysicsKit::Pose(local.GetPosition(), rotation);
    return true;
}

void Collider::SetShapeLocalPose(const PhysicsKit::Pose& localPose)
{
    if (m_Shape == nullptr)
        return;
    m_Shape->setLocalPose(localPose);
    PhysicsKit::Actor* actor = m_Shape->getActor();
    // A sleeping body would not react to its moved shape, so it is woken. Kinematic bodies and
    // bodies outside a scene are left alone.
    if (actor->isRigidDynamic() && actor->getScene() != nullptr &&
        (static_cast<PhysicsKit::RigidDynamic*>(actor)->getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) == 0)
        static_cast<PhysicsKit::RigidDynamic*>(actor)->wakeUp();
}

void Collider::TransformChanged(uint32_t mask)
{
    // A new parent can mean a new body. If a collider on a static actor is moved under an active
    // Rigidbody, the attached body is null and the search finds one, so the shape is made anew.
    // Creation sets pose and mass itself, hence the return. If the body is the same, the shape is
    // kept and only updated.
    if ((mask & kTransformParentChanged) != 0 && m_Shape != nullptr && GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
    {
        ReCreate();
        return;
    }
    PrimitiveTransformChanged(mask);
}

void Collider::PrimitiveTransformChanged(uint32_t mask)
{
    if (m_Shape == nullptr)
        return;
    // The geometry is brought up to date first, so that the mass update at the end counts the new
    // size.
    if ((mask & kTransformScaleChanged) != 0)
        ScaleChanged();
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        SetStaticPose();
        return;
    }
    Transform* bodyTransform = body->GetGameObjectPtr() != nullptr ? body->GetGameObjectPtr()->FindTransform() : nullptr;
    PhysicsKit::Pose localPose;
    if (bodyTransform != nullptr && ComputeLocalPose(*bodyTransform, localPose))
        SetShapeLocalPose(localPose);
    // When collider and body share a game object, a plain move carries both along and leaves the
    // shape's place on the body unchanged, so the mass update is skipped. A changed scale, a
    // collider on another object, or the forced bit does need it; kCenterChanged contains that
    // bit, so a moved centre is covered.
    if ((mask & (kTransformScaleChanged | kForcePoseUpdate)) != 0 ||
        body->GetGameObjectPtr() != GetGameObjectPtr())
        UpdateBodyMass();
}

void Collider::SetIsTrigger(bool value)
{
    // Stored even without a shape, since SetupShape reads it when one is created.
    m_IsTrigger = value;
    if (m_Shape == nullptr)
        return;
    m_Shape->setFlags(ShapeFlagsForTrigger(m_Shape->getFlags(), value, *m_Shape));
    // The shape may have gained or lost its simulation flag, so the body's mass distribution is
    // worked out again.
    UpdateBodyMass();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
        LogMessage(Format("Setting the Material property is not supported for Colliders of type %s.", GetType()->className).c_str(),
                   0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
    // Must be stored before ResolveKitMaterial runs, which reads this field. Assigning null
    // therefore gives the shape the kit's first material.
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Material* kitMaterial = ResolveKitMaterial();
    if (kitMaterial != nullptr)
        m_Shape->setMaterials(&kitMaterial, 1);
}

// Shapes on a body get their report bits from the body.
void Collider::OnNotificationMaskChanged(unsigned mask)
{
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    // Done before the comparison of word0 below, because the trigger-stay bit does not show in the
    // report bits: a mask of 0x200 alone yields 0 there.
    if ((mask & kNotifyTriggerStay) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->PromoteColliderPairsToStay(*this);
    }
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer byte and replaces everything above it: 0x21C05 with mask 2 becomes 0x21405.
    const uint32_t word0 = (data.word0 & 0xFFu) | ReportBitsForMask(mask);
    // Unchanged words would only make the kit pair the shape again, to the same decisions.
    if (word0 == data.word0)
        return;
    data.word0 = word0;
    m_Shape->setSimulationFilterData(data);
}

AABB Collider::GetBounds()
{
    // Without a shape the answer is a box of zero size at the transform's position, or at the
    // origin when there is no transform.
    if (m_Shape == nullptr)
    {
        Transform* transform = GetTransform();
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f::zero, Vector3f::zero);
    }
    // The actor's pose combined with the shape's local pose gives the world pose. Both are read
    // from the kit, so a Transform change that has not been passed on yet does not show in the
    // bounds.
    const PhysicsKit::Pose pose = m_Shape->getActor()->getGlobalPose().Transform(m_Shape->getLocalPose());
    Vector3f min, max;
    PhysicsKit::ComputeGeometryWorldBounds(m_Shape->getGeometry(), pose, 1.0f, min, max);
    return AABB::FromMinMax(min, max);
}

void Collider::RefreshLayer()
{
    if (m_Shape == nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    PhysicsKit::FilterData simulation = m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = m_Shape->getQueryFilterData();
    // Replaces the layer byte and keeps the report bits above it: going from layer 3 to layer 9
    // turns 0x21403 into 0x21409. Both filter data get this word, while each keeps its own word2.
    const uint32_t word0 = (simulation.word0 & ~0xFFu) | (gameObject != nullptr ? gameObject->GetLayer() : 0u);
    simulation.word0 = query.word0 = word0;
    simulation.word1 = query.word1 = AddressLow(this);
    simulation.word3 = query.word3 = AddressHigh(this);
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
}
