/*
 * Ties a scene component to a body in the 2D solver. The body exists from CreateBody to
 * DestroyBody, and m_Body is null outside that span, so setters store their value first and
 * forward it only when there is a body; a body made later starts from the stored values. New
 * velocities wait in m_Sync until they are applied or a new body takes them. Poses travel both
 * ways: OnTransformChanged moves the body after an outside move, and WritePoseAfterStep copies the
 * stepped pose back, with m_Sync.writing keeping the second from triggering the first.
 */
#include "Runtime/Physics2D/PhysicsBody2D.h"

#include <cmath>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/PhysicsJoint2D.h"

TAVIX_IMPLEMENT_OBJECT(PhysicsBody2D, 50, .initialize = &PhysicsBody2D::InitializeClass)

namespace
{
// Any stored number other than the kinematic and static values gives a dynamic body, so an unknown
// kind still yields a usable one.
b2BodyKind ToBodyKind(int32_t kind)
{
    switch (kind)
    {
    case PhysicsBody2D::kKinematic:
        return kKinematicBody;
    case PhysicsBody2D::kStatic:
        return kStaticBody;
    default:
        return kDynamicBody;
    }
}

// Can return null, so each caller checks it before use.
Physics2DManager* GetManager()
{
    return static_cast<Physics2DManager*>(GetPhysics2DManager());
}

// The cast holds because the handler is registered for this class only. The message's integer
// carries the change flags.
void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<PhysicsBody2D*>(receiver)->OnTransformChanged(static_cast<int>(data->GetInt()));
}
} // namespace

PhysicsBody2D::PhysicsBody2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BucketNode(this), m_Sync(this)
{
}

// As for the colliders: a table without message ids yet registers the handler through
// RegisterMessageHandlers.
void PhysicsBody2D::InitializeClass()
{
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void PhysicsBody2D::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<PhysicsBody2D>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
}

void PhysicsBody2D::RegisterWithUpdateManager()
{
    // A repeated registration does no harm: CreateBody returns at once when a body already exists.
    CreateBody();
}

void PhysicsBody2D::UnregisterFromUpdateManager()
{
    DestroyBody();
}

int PhysicsBody2D::ComputeBucket() const
{
    // Parents before children: the bucket is the depth in the hierarchy.
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    int depth = 0;
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
        ++depth;
    // A root gives 0 and a grandchild gives 2. Everything at depth kBucketCount - 1 or deeper
    // shares the last bucket, so there a parent and its child are no longer told apart by bucket.
    return depth < kBucketCount ? depth : kBucketCount - 1;
}

// Does nothing if a body already exists or if the world or game object is absent. Other methods
// rely on m_Body staying null in those cases.
void PhysicsBody2D::CreateBody()
{
    Physics2DContext* context = GetPhysics2DContext();
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Body != nullptr || context == nullptr || context->world == nullptr || gameObject == nullptr)
        return;
    Transform* transform = gameObject->FindTransform();
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
    if (transform != nullptr)
        transform->GetPositionAndRotation(position, rotation);

    b2RigidBodyDef definition;
    definition.kind = ToBodyKind(m_Kind);
    definition.position = b2Vector(position.x, position.y);
    // The solver sees only x, y and the turn about z. The z position and any tilt stay in the
    // transform, and WritePoseAfterStep preserves them.
    definition.angle = AngleAboutZ(rotation);
    definition.linearDamping = m_LinearDamping;
    definition.angularDamping = m_AngularDamping;
    definition.sleepAllowed = m_SleepAllowed;
    definition.rotationLocked = (m_Constraints & kFreezeRotation) != 0;
    definition.continuous = m_Continuous;
    definition.owner = this;
    definition.gravityScale = m_GravityScale;
    // A velocity set before the body existed is handed over in the definition, so it is there from
    // the first step.
    if (m_Sync.linearVelocityPending)
        definition.linearVelocity = b2Vector(m_Sync.pendingLinearVelocity.x, m_Sync.pendingLinearVelocity.y);
    if (m_Sync.angularVelocityPending)
        definition.angularVelocity = m_Sync.pendingAngularVelocity;
    m_Body = context->world->AddBody(definition);
    if (m_Body == nullptr)
        return;
    // Cleared only once the body exists. If AddBody fails, the velocities stay pending for the
    // next attempt.
    m_Sync.linearVelocityPending = false;
    m_Sync.angularVelocityPending = false;
    m_Sync.currentPosition = position;
    m_Sync.currentRotation = rotation;
    // A new body has no earlier pose to interpolate from.
    m_Sync.hasPrevious = false;

    // The order matters from here on. The colliders are made again while m_Body is set so that
    // they can attach to it, the mass is computed once they are there, and the bucket is known
    // before the manager receives the body.
    RebuildGameObjectColliders();
    m_Body->RecomputeMass();
    m_Bucket = ComputeBucket();
    if (Physics2DManager* manager = GetManager())
        manager->AddBody(*this);
}

// Undoes CreateBody roughly in reverse. The manager and the contact listener let go of the
// component first, while the body is still whole, and the body itself goes last.
void PhysicsBody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    if (Physics2DManager* manager = GetManager())
        manager->RemoveBody(*this);
    if (Physics2DContext* context = GetPhysics2DContext())
        context->listener.ForgetBody(this);
    // Must run while m_Body is still set, because it compares the body's world with the current
    // one before it removes a joint.
    RemoveAxisJoints();
    b2RigidBody* body = m_Body;
    // Cleared before the colliders are made again, so that they no longer find this body. The
    // local pointer keeps it reachable for the removal below.
    m_Body = nullptr;
    // The colliders leave for the ground body before their body goes.
    RebuildGameObjectColliders();
    Physics2DContext* context = GetPhysics2DContext();
    if (context != nullptr && context->world == body->GetWorld())
        context->world->RemoveBody(body);
}

namespace
{
// Visits the object's own colliders, then each child's, down the whole subtree. It does not stop
// at a child with a body of its own, so the colliders there are made again too.
void RecreateCollidersBelow(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (Collider2D* collider = DynamicObjectCast<Collider2D>(gameObject->GetComponentPtrAtIndex(i)))
                collider->RecreateCollider();
        }
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        RecreateCollidersBelow(*transform.GetChild(i));
}
} // namespace

// Colliders on child objects can belong to this body as well, so the whole hierarchy below is
// covered and not just this object.
void PhysicsBody2D::RebuildGameObjectColliders()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr)
        RecreateCollidersBelow(*transform);
}

// A joint is removed through the world only if that world is the body's own. The pointers are
// cleared in either case, so no stale joint remains to be removed a second time.
void PhysicsBody2D::RemoveAxisJoints()
{
    Physics2DContext* context = GetPhysics2DContext();
    const bool sameWorld = context != nullptr && m_Body != nullptr && context->world == m_Body->GetWorld();
    for (b2Joint** joint : {&m_FreezeXJoint, &m_FreezeYJoint})
    {
        if (*joint != nullptr && sameWorld)
            context->world->RemoveJoint(*joint);
        *joint = nullptr;
    }
}

// Brings the solver in line with m_Constraints by dropping both axis joints and adding the ones
// needed, so it can be called repeatedly without piling up joints. With noAxisJoints set, only the
// rotation lock is brought up to date.
void PhysicsBody2D::RefreshBodyConstraints(bool noAxisJoints)
{
    if (m_Body == nullptr)
        return;
    m_Body->SetRotationLocked((m_Constraints & kFreezeRotation) != 0);
    RemoveAxisJoints();
    Physics2DContext* context = GetPhysics2DContext();
    if (context == nullptr || context->world != m_Body->GetWorld())
        return;
    if (!GetGlobalPlayStateFlag())
        context->world->DiscardPendingPairs();
    if (noAxisJoints || m_Kind == kStatic || context->groundBody == nullptr)
        return;
    // The body can then move only along the axis; no spring holds it anywhere on it.
    const b2Vector centre = m_Body->GetWorldCenter();
    // The axis given is the one left free: freezing x passes (0, 1), so the body can slide in y
    // while x stays put. With both flags set the two joints together leave no direction free.
    if ((m_Constraints & kFreezePositionX) != 0)
        m_FreezeXJoint = context->world->AddAxisJoint(context->groundBody, m_Body, centre, b2Vector(0.0f, 1.0f));
    if ((m_Constraints & kFreezePositionY) != 0)
        m_FreezeYJoint = context->world->AddAxisJoint(context->groundBody, m_Body, centre, b2Vector(1.0f, 0.0f));
}

void PhysicsBody2D::SetKinematicContacts(bool on)
{
    m_KinematicContacts = on;
    // Pairs the filter refused may now be accepted, and the other way round.
    if (m_Body != nullptr)
    {
        for (b2Collider* collider = m_Body->GetColliders(); collider != nullptr; collider = collider->GetNext())
            collider->RefreshFilter();
    }
}

// One non-finite component rejects the whole report, and GetVelocity then falls back to the
// solver's value. The cached vector is zeroed too, so no bad number stays in it.
void PhysicsBody2D::SetReportedVelocity(bool valid, Vector2f linear)
{
    m_CachedVelocityValid = valid && std::isfinite(linear.x) && std::isfinite(linear.y);
    m_CachedLinearVelocity = m_CachedVelocityValid ? linear : Vector2f::zero;
}

void PhysicsBody2D::SetReportedAngularVelocity(bool valid, float angular)
{
    m_CachedAngularValid = valid && std::isfinite(angular);
    m_CachedAngularVelocity = m_CachedAngularValid ? angular : 0.0f;
}

// A valid reported velocity takes precedence over the solver's. A velocity passed to SetVelocity
// does not show here until it has been applied.
Vector2f PhysicsBody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_Kind == kStatic)
        return Vector2f::zero;
    if (m_CachedVelocityValid)
        return m_CachedLinearVelocity;
    const b2Vector velocity = m_Body->GetLinearVelocity();
    return Vector2f(velocity.x, velocity.y);
}

float PhysicsBody2D::GetAngularVelocityForExtrapolation() const
{
    if (m_Body == nullptr || m_Kind == kStatic)
        return 0.0f;
    return m_CachedAngularValid ? m_CachedAngularVelocity : m_Body->GetAngularVelocity();
}

void PhysicsBody2D::SetKind(Kind kind)
{
    if (m_Kind == kind)
        return;
    // Stored before the rebuild because CreateBody reads it. An unchanged kind returned above,
    // which spares rebuilding the body and all colliders below it.
    m_Kind = kind;
    // The solver cannot change a body's kind with our mass rules in force: make it again.
    if (m_Body != nullptr)
    {
        DestroyBody();
        CreateBody();
    }
}

void PhysicsBody2D::SetMass(float mass)
{
    // Written as a negated comparison so that a NaN is refused along with 0 and negative numbers.
    // A refused mass leaves the earlier one in force.
    if (!(mass > 0.0f) || !std::isfinite(mass))
        return;
    m_MassSettings.mass = mass;
    if (m_Body != nullptr)
        m_Body->RecomputeMass();
}

void PhysicsBody2D::SetAutomaticMass(bool automatic)
{
    m_MassSettings.automaticMass = automatic;
    if (m_Body != nullptr)
        m_Body->RecomputeMass();
}

void PhysicsBody2D::SetExplicitCentreOfMass(bool explicitCentre, Vector2f centre)
{
    m_MassSettings.explicitCentre = explicitCentre;
    m_MassSettings.centreOfMass = b2Vector(centre.x, centre.y);
    if (m_Body != nullptr)
        m_Body->RecomputeMass();
}

void PhysicsBody2D::SetExplicitInertia(bool explicitInertia, float inertia)
{
    // The number is checked only when it is going to be used. Switching the explicit inertia off
    // accepts any number and keeps the stored one.
    if (explicitInertia && (!(inertia > 0.0f) || !std::isfinite(inertia)))
        return;
    m_MassSettings.explicitInertia = explicitInertia;
    if (explicitInertia)
        m_MassSettings.inertia = inertia;
    if (m_Body != nullptr)
        m_Body->RecomputeMass();
}

void PhysicsBody2D::SetConstraints(uint32_t constraints)
{
    m_Constraints = constraints;
    RefreshBodyConstraints(false);
}

void PhysicsBody2D::SetInterpolationMode(int32_t mode)
{
    m_InterpolationMode = mode;
    // The manager keeps a list that depends on the mode, so it must be told of the change.
    if (Physics2DManager* manager = GetManager())
        manager->RequestInterpolationListRebuild();
}

void PhysicsBody2D::SetContinuous(bool continuous)
{
    m_Continuous = continuous;
    if (m_Body != nullptr)
        m_Body->SetContinuous(continuous);
}

void PhysicsBody2D::SetGravityScale(float scale)
{
    if (!std::isfinite(scale))
        return;
    m_GravityScale = scale;
    if (m_Body != nullptr)
        m_Body->SetGravityScale(scale);
}

void PhysicsBody2D::SetDamping(float linear, float angular)
{
    // Both values are accepted or neither: a NaN in one leaves the other unchanged as well.
    if (!std::isfinite(linear) || !std::isfinite(angular))
        return;
    m_LinearDamping = linear;
    m_AngularDamping = angular;
    if (m_Body != nullptr)
    {
        m_Body->SetLinearDamping(linear);
        m_Body->SetAngularDamping(angular);
    }
}

// Only queues the value, so it also works without a body. A second call before it is applied
// replaces the first, and a non-finite velocity leaves an earlier pending one in place.
void PhysicsBody2D::SetVelocity(Vector2f velocity)
{
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y))
        return;
    m_Sync.pendingLinearVelocity = velocity;
    m_Sync.linearVelocityPending = true;
}

void PhysicsBody2D::SetAngularVelocity(float velocity)
{
    if (!std::isfinite(velocity))
        return;
    m_Sync.pendingAngularVelocity = velocity;
    m_Sync.angularVelocityPending = true;
}

bool PhysicsBody2D::IsSleeping() const
{
    // Without a body the answer is false, so false does not prove that an awake body exists.
    return m_Body != nullptr && !m_Body->IsAwake();
}

// The body's own write-back is not a move. While the manager writes poses back, an awake body waits
// for its own write; a sleeping one gets none, so it follows a parent that the write-back moved. The
// interpolation's pose is drawn only and never stepped from: it is not a move either (no message then).
void PhysicsBody2D::OnTransformChanged(int flags)
{
    // The writing flag marks the message caused by WritePoseAfterStep itself. A change of neither
    // position nor rotation, such as scale alone, does not move the body.
    if (m_Body == nullptr || m_Sync.writing || (flags & (kTransformPositionChanged | kTransformRotationChanged)) == 0)
        return;
    const Physics2DManager* manager = GetManager();
    if (manager != nullptr && !manager->AreTransformMessagesEnabled() && m_Body->IsAwake())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    // If the body does not take the pose, it is not woken and the interpolation data keeps its old
    // values.
    if (!m_Body->SetPose(b2Vector(position.x, position.y), AngleAboutZ(rotation)))
        return;
    m_Body->WakeUp();
    // Interpolation starts again from here after the next step.
    m_Sync.currentPosition = position;
    m_Sync.currentRotation = rotation;
    m_Sync.hasPrevious = false;
}

void PhysicsBody2D::ApplyPendingLinearVelocity()
{
    if (!m_Sync.linearVelocityPending)
        return;
    // Cleared before the body check, so a velocity still pending when this runs without a body is
    // dropped and not kept for a later one.
    m_Sync.linearVelocityPending = false;
    if (m_Body == nullptr)
        return;
    if (m_Body->GetKind() != kStaticBody)
    {
        const b2Vector velocity(m_Sync.pendingLinearVelocity.x, m_Sync.pendingLinearVelocity.y);
        // Setting a zero velocity must not wake a sleeping body, so only a non-zero one does.
        if (velocity != b2Vector())
            m_Body->WakeUp();
        m_Body->SetLinearVelocity(velocity);
    }
    m_Body->SetLinearDamping(m_LinearDamping);
}

void PhysicsBody2D::ApplyPendingAngularVelocity()
{
    if (!m_Sync.angularVelocityPending)
        return;
    m_Sync.angularVelocityPending = false;
    if (m_Body == nullptr)
        return;
    // A locked rotation discards the pending value as a static body does, but the damping below is
    // still sent.
    if (m_Body->GetKind() != kStaticBody && !m_Body->IsRotationLocked())
    {
        if (m_Sync.pendingAngularVelocity != 0.0f && !m_Body->IsAwake())
            m_Body->WakeUp();
        m_Body->SetAngularVelocity(m_Sync.pendingAngularVelocity);
    }
    m_Body->SetAngularDamping(m_AngularDamping);
}

// Puts the body at the origin with angle 0 and stops it, since a bad velocity would spoil the pose
// again in the next step. The joints are rebuilt last because they must be made from the new pose.
void PhysicsBody2D::ResetNonFiniteBody()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetPose(b2Vector(), 0.0f);
    if (m_Body->GetKind() != kStaticBody)
    {
        m_Body->SetLinearVelocity(b2Vector());
        if (!m_Body->IsRotationLocked())
            m_Body->SetAngularVelocity(0.0f);
    }
    // Axis joints anchored at the old centre would pull the body back there.
    if (m_FreezeXJoint != nullptr || m_FreezeYJoint != nullptr)
        RefreshBodyConstraints(false);
    RecreateBodyJoints();
}

void PhysicsBody2D::RecreateBodyJoints()
{
    if (m_Body == nullptr)
        return;
    // Collected first: a joint made again links the body anew.
    dynamic_array<b2JointOwner*> owners(MemoryLabel::TempAlloc);
    m_Body->GetJointOwners(owners);
    for (b2JointOwner* owner : owners)
        RecreateJointComponent(*static_cast<PhysicsJoint2D*>(owner), !GetGlobalPlayStateFlag());
}

// 1. Only a simulated component with a body, awake (or, past the first bucket, a static one).
// 2. A non-finite pose is reset first.
// 3. x and y from the body (z kept); the turn about z becomes the body's angle, tilts survive:
//    new rotation = rotation about z by (angle - theta) times q, theta = q's own turn about z.
void PhysicsBody2D::WritePoseAfterStep(int bucket)
{
    if (!m_Simulated || m_Body == nullptr)
        return;
    // A static body below a parent is written although it never wakes: the parent's own write may
    // have carried its transform along, and this puts it back at the body's pose.
    if (!m_Body->IsAwake() && !(bucket >= 1 && m_Kind == kStatic))
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    b2Vector bodyPosition = m_Body->GetPosition();
    float bodyAngle = m_Body->GetAngle();
    if (!b2IsFinite(bodyPosition) || !std::isfinite(bodyAngle))
    {
        ResetNonFiniteBody();
        // Read again after the reset; otherwise the non-finite numbers fetched earlier would go
        // into the transform.
        bodyPosition = m_Body->GetPosition();
        bodyAngle = m_Body->GetAngle();
    }

    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    position.x = bodyPosition.x;
    position.y = bodyPosition.y;
    // A quaternion and its negative describe the same rotation. Choosing the one with w not below
    // 0 gives the angle calculation a consistent input.
    const Quaternionf q = rotation.w < 0.0f ? rotation * -1.0f : rotation;
    // With q turned 30 degrees about z and the body at 45, the left factor adds 15 degrees. Being
    // on the left, it turns about the world's z axis and so leaves the tilt as it was.
    const Quaternionf written = RotationAboutZ(bodyAngle - AngleAboutZ(q)) * q;

    // Raised before the transform is set because that can send OnTransformChanged back to this
    // body, which would then set its pose and wake it for its own write.
    m_Sync.writing = true;
    transform->SetPositionAndRotation(position, written);
    m_Sync.currentPosition = position;
    m_Sync.currentRotation = written;
    // OnTransformChanged updates the current pose but not this pair, so the two differ after an
    // outside move until the next write.
    m_Sync.lastWrittenPosition = position;
    m_Sync.lastWrittenRotation = written;
    m_Sync.writing = false;
}
