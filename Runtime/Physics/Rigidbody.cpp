/*
 * Holds a body's stored settings and keeps them in step with a kit actor that may be absent.
 * Loading, activation and deactivation go through Create, which builds the actor or replaces it
 * while carrying its state over; ReleaseActor takes it down together with its colliders' shapes.
 * Settings can be stored without an actor, while velocity, pose and force calls need one.
 * Transform changes and root motion arrive as messages and are pushed into the actor; the physics
 * manager copies simulated poses back unless m_PoseFlags says that the transform owns the pose.
 */
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Rigidbody, 54, .initialize = &Rigidbody::InitializeClass)

namespace
{
constexpr TransferMetaFlags kConstraintsMetaFlags = 0x400001;
constexpr float kFloatEpsilon = 1.1920929e-7f;
// Largest allowed distance of a quaternion's length from 1 before SetRotation and MoveRotation
// refuse it.
constexpr float kUnitQuaternionTolerance = 0.01f;
constexpr uint32_t kMaskCollisionStay = 1u;
constexpr uint32_t kMaskCollisionEnterExit = 2u;
constexpr uint32_t kMaskTriggerStay = 0x200u;
// Shapes fetched per getShapes call in OnNotificationMaskChanged.
constexpr uint32_t kShapeBatch = 8;
constexpr uint32_t kMaxSolverCount = 255;
// The deactivation mode in which Deactivate builds no replacement actor, because
// CleanupBeforeDestroy releases the body anyway.
constexpr int kDeactivateBeforeDestroy = 2;
// On a load from disk, OnAfterLoad skips its pass of setters: Create has just given the new actor
// its mass, drags, gravity and kinematic flag from the fields.
constexpr unsigned kAfterLoadKeepKitValues = kAfterLoadFromDisk;
constexpr unsigned kAfterLoadRecreateColliders = kAfterLoadActivated;
// Neutral inertia for a body without solid shapes. A zero tensor would not do, since the kit reads
// zero as infinite inertia.
const Vector3f kUnitTensor(1.0f, 1.0f, 1.0f);

// The integer argument holds the change flags. Unlike the root motion handler below, this one
// needs non-null data.
void OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(static_cast<uint32_t>(data->GetInt()));
}

void OnAnimatorMoveBuiltinHandler(Tavix::Component* receiver, int, MessageData* data)
{
    if (RootMotionData* motion = data != nullptr ? data->GetPointer<RootMotionData>() : nullptr)
        static_cast<Rigidbody*>(receiver)->ApplyRootMotion(*motion);
}

// Keeps a solver count within 1..255: 0 becomes 1 and 300 becomes 255.
uint32_t ClampSolverCount(uint32_t value)
{
    return std::clamp<uint32_t>(value, 1, kMaxSolverCount);
}

// The message to the game object of transform and of everything below it.
void SendToSubtree(Transform& transform, const EngineMessage& message)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        gameObject->DispatchMessage(message, nullptr);
    // The child count is read anew on each pass, because a handler may change the hierarchy while
    // the message travels down.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            SendToSubtree(*child, message);
    }
}

bool IsKitKinematic(const PhysicsKit::RigidDynamic& actor)
{
    return (actor.getRigidBodyFlags() & PhysicsKit::kRigidBodyKinematic) != 0;
}
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode)
{
    // The manager's list walks dereference the owner without a test, so it is set before the node
    // can be linked anywhere.
    m_DepthListNode.owner = this;
    // An empty list is a head that points at itself; the loops over it rely on that to stop.
    m_NonConvexMeshColliders.InitAsHead();
}

Rigidbody::~Rigidbody()
{
    // The members are unlinked by CleanupBeforeDestroy; the head only forgets them here.
    m_NonConvexMeshColliders.InitAsHead();
    // The node lives inside this object, so leaving it linked would keep a pointer to freed memory
    // in the manager's depth list.
    m_DepthListNode.RemoveFromList();
}

void Rigidbody::InitializeClass()
{
    // Handlers are registered under message ids, so nothing is added here while the message has
    // none.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void Rigidbody::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<Rigidbody>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(TypeOf<Rigidbody>(), EngineMessages::OnAnimatorMoveBuiltin, &OnAnimatorMoveBuiltinHandler,
                             MessageArgumentType(kMessageArgumentRootMotionData));
}

// --- Stored form ------------------------------------------------------------------------------------

template <class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    // In binary data the order of these calls is the stored layout. Moving, adding or removing a
    // field needs a new class version and a branch for the old one.
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    // Pads after the small fields above so that the next value starts aligned. A field moved
    // across this line changes the layout.
    TransferAlign(transfer);
    // Only the converting binary reader and the JSON reader can meet the older version; every
    // other back-end uses the current layout.
    bool freezeRotationVersion = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        freezeRotationVersion = transfer.StoredVersionEquals(kVersionWithFreezeRotation);
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        freezeRotationVersion = transfer.QueryVersion() == kVersionWithFreezeRotation;
    if (freezeRotationVersion)
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        // The old single switch maps onto the constraint bits: true becomes kFreezeRotation and
        // false becomes 0, with no position axis frozen.
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Transfer(m_Constraints, "m_Constraints", kConstraintsMetaFlags);
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

TAVIX_IMPLEMENT_TRANSFER(Rigidbody)
TAVIX_IMPLEMENT_JSON_TRANSFER(Rigidbody)

// A NaN mass becomes the smallest mass too.
void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negated comparison because every comparison with NaN is false, so NaN enters
    // the branch as well.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
    if (m_Mass > kMaxMass)
        m_Mass = kMaxMass;
    // Stored drags and modes that the kit would refuse or misread.
    if (!(m_Drag >= 0.0f) || !IsFinite(m_Drag))
        m_Drag = 0.0f;
    // The negated test catches negative values and NaN, and IsFinite catches positive infinity.
    // All of them become 0.
    if (!(m_AngularDrag >= 0.0f) || !IsFinite(m_AngularDrag))
        m_AngularDrag = 0.0f;
    // A stored mode beyond the last known one turns interpolation off.
    if (m_Interpolate > kExtrapolate)
        m_Interpolate = kNoInterpolation;
}

void Rigidbody::Reset()
{
    Super::Reset();
    // Without an actor, writing the fields is enough, because Create reads them later. With one,
    // the setters are used so that the kit follows at once.
    if (m_Actor == nullptr)
    {
        m_Mass = 1.0f;
        m_Drag = 0.0f;
        m_AngularDrag = 0.05f;
        m_Constraints = 0;
        // The stored and the applied value are set together, so a later
        // SetCollisionDetectionMode(0) sees no change.
        m_CollisionDetection = m_AppliedCollisionDetection = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_DetectCollisions = m_AppliedDetectCollisions = true;
    }
    else
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    m_Interpolate = kNoInterpolation;
}

// --- Kit body ---------------------------------------------------------------------------------------

void Rigidbody::Create(bool addToScene)
{
    // Nothing to do when the actor already exists in the wanted place. OnAfterLoad relies on this
    // and can call Create each time without losing the body's state.
    if (m_Actor != nullptr && m_IsInScene == addToScene)
        return;
    PhysicsKit::Physics* physics = GetKitPhysics();
    PhysicsManager* manager = GetPhysicsManager();
    if (physics == nullptr || manager == nullptr)
        return;
    PhysicsKit::RigidDynamic* created = physics->createRigidDynamic(PhysicsKit::Pose());
    // The replacement is created before the old actor is touched, so a failure here leaves the
    // body as it was.
    if (created == nullptr)
        return;
    created->setSolverIterationCounts(static_cast<uint32_t>(manager->GetDefaultSolverIterations()),
                                      static_cast<uint32_t>(manager->GetDefaultSolverVelocityIterations()));
    created->setSleepThreshold(manager->GetSleepThreshold());
    // The way back from a kit actor to its component.
    created->userData = this;

    if (PhysicsKit::RigidDynamic* old = m_Actor)
    {
        // Everything the fields do not hold is read now, because ReleaseActor frees the old actor.
        const PhysicsKit::Pose massFrame = old->getCMassLocalPose();
        const Vector3f tensor = old->getMassSpaceInertiaTensor();
        const Vector3f velocity = old->getLinearVelocity();
        const Vector3f angularVelocity = old->getAngularVelocity();
        uint32_t positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleepThreshold = old->getSleepThreshold();
        const float maxAngular = old->getMaxAngularVelocity();
        const float maxDepenetration = old->getMaxDepenetrationVelocity();
        const PhysicsKit::Pose pose = old->getGlobalPose();

        // Has to come before m_Actor is assigned: it works on m_Actor and sets it to null at the
        // end, so it would otherwise release the new actor.
        ReleaseActor(true);
        m_IsInScene = addToScene;
        m_Actor = created;
        created->setGlobalPose(pose, false);
        // An inertia that was set explicitly is carried over by hand. An implicit one is not, as
        // UpdateMassDistribution computes it from the shapes.
        if (!m_ImplicitTensor)
        {
            SetInertiaTensorRotation(massFrame.q);
            SetInertiaTensor(tensor);
        }
        if (!m_ImplicitCenterOfMass)
            SetCenterOfMass(massFrame.p);
        // The kit sets both counts in one call, so each half is written together with the current
        // value of the other. With old counts (10, 2) and defaults (6, 1), the first call gives
        // (10, 1) and the second (10, 2).
        uint32_t currentPosition = 0, currentVelocity = 0;
        created->getSolverIterationCounts(currentPosition, currentVelocity);
        created->setSolverIterationCounts(ClampSolverCount(positionIterations), currentVelocity);
        created->getSolverIterationCounts(currentPosition, currentVelocity);
        created->setSolverIterationCounts(currentPosition, ClampSolverCount(velocityIterations));
        created->setSleepThreshold(sleepThreshold);
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        created->setLinearDamping(m_Drag);
        created->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
        created->setMaxAngularVelocity(maxAngular);
        created->setMaxDepenetrationVelocity(maxDepenetration);
        if (addToScene)
        {
            if (PhysicsKit::Scene* scene = GetKitScene())
                scene->addActor(*created);
        }
        // Velocities go on once the body is where it simulates (a body outside a scene keeps them too).
        SetVelocity(velocity);
        // Like SetVelocity, this clears the components of frozen axes before the value reaches the
        // new actor.
        SetAngularVelocity(angularVelocity);
    }
    else
    {
        m_IsInScene = addToScene;
        m_Actor = created;
        // The first actor has no shapes yet, so there is no volume to derive inertia from and the
        // fields go straight to the kit.
        created->setMassSpaceInertiaTensor(kUnitTensor);
        created->setMass(m_Mass);
        created->setLinearDamping(m_Drag);
        created->setAngularDamping(m_AngularDrag);
        created->setActorFlag(PhysicsKit::kActorDisableGravity, !m_UseGravity);
        created->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, m_IsKinematic);
        if (addToScene)
        {
            if (PhysicsKit::Scene* scene = GetKitScene())
                scene->addActor(*created);
        }
    }
    if (addToScene)
    {
        if (const GameObject* gameObject = GetGameObjectPtr())
            OnNotificationMaskChanged(gameObject->GetNotificationMask());
    }
    // ReleaseActor deleted the record of the old actor, so a rebuilt body in the scene gets a
    // fresh one that points at the new actor.
    UpdateInterpolationRecord();
}

// Removes the kit body and whatever refers to it. With recreateColliders, the colliders get shapes
// again without this body; without it they are only cleaned up. A missing actor is fine, and the
// depth node is unlinked either way.
void Rigidbody::ReleaseActor(bool recreateColliders)
{
    if (PhysicsKit::RigidDynamic* actor = m_Actor)
    {
        // The colliders are gathered before any Cleanup, because removing shapes during the loop
        // would shift the indices getShapes uses.
        dynamic_array<Collider*> colliders(MemoryLabel::TempAlloc);
        const uint32_t count = actor->getNbShapes();
        for (uint32_t i = 0; i < count; ++i)
        {
            PhysicsKit::Shape* shape = nullptr;
            actor->getShapes(&shape, 1, i);
            if (shape != nullptr && shape->userData != nullptr)
                colliders.push_back(static_cast<Collider*>(shape->userData));
        }
        for (Collider* collider : colliders)
            collider->Cleanup();
        if (m_IsInScene && actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor, true);
        // Cleared before the colliders are re-created, so code that looks at this body meanwhile
        // finds no actor instead of one being freed.
        m_Actor = nullptr;
        actor->release();
        if (recreateColliders)
        {
            for (Collider* collider : colliders)
                collider->RecreateIgnoringBody(this);
        }
        // The record holds a pointer to the released actor, and the manager would dereference it
        // in the next snapshot or interpolation pass.
        if (m_InterpolationRecord != nullptr)
        {
            m_InterpolationRecord->node.RemoveFromList();
            TAVIX_DELETE(m_InterpolationRecord, MemoryLabel::Physics);
            m_InterpolationRecord = nullptr;
        }
        // No shape built for an older mode is left, so the stored values count as applied and the
        // setters do not rebuild shapes needlessly.
        m_AppliedCollisionDetection = m_CollisionDetection;
        m_AppliedDetectCollisions = m_DetectCollisions;
    }
    m_DepthListNode.RemoveFromList();
}

// The actor goes while the component is still complete, and the colliders are not re-created for a
// body about to disappear.
void Rigidbody::CleanupBeforeDestroy()
{
    ReleaseActor(false);
    UnlinkNonConvexMeshColliders();
    Super::CleanupBeforeDestroy();
}

void Rigidbody::UnlinkNonConvexMeshColliders()
{
    // Each removal moves the head's next pointer on, so the loop ends when the head points at
    // itself again.
    while (!m_NonConvexMeshColliders.IsEmptyHead())
        m_NonConvexMeshColliders.next->RemoveFromList();
}

void Rigidbody::LinkNonConvexMeshCollider(NonConvexMeshColliderNode& node)
{
    // The node may still be in another body's list; linking it here without unlinking would
    // corrupt that list.
    node.RemoveFromList();
    node.prev = &m_NonConvexMeshColliders;
    node.next = m_NonConvexMeshColliders.next;
    m_NonConvexMeshColliders.next->prev = &node;
    m_NonConvexMeshColliders.next = &node;
}

// Brings the actor in line with the fields, the transform and the active state. It may run
// repeatedly on the same body, so each step has to cope with an actor that already exists.
void Rigidbody::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    const GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // An inactive object still gets an actor, but outside the scene, so its settings and
    // velocities have somewhere to live.
    Create(active);
    if (m_Actor == nullptr)
        return;
    if ((modeFlags & kAfterLoadKeepKitValues) == 0)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        m_Actor->setLinearDamping(m_Drag);
        m_Actor->setAngularDamping(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationRecord();
    Transform* transform = GetTransform();
    if (active && transform != nullptr)
    {
        Vector3f position;
        Quaternionf rotation;
        transform->GetPositionAndRotation(position, rotation);
        const PhysicsKit::Pose pose(position, NormalizeSafe(rotation));
        // A transform with an infinite or NaN pose is not passed on, and the actor keeps the pose
        // it has.
        if (pose.IsFinite())
        {
            if (m_IsKinematic)
            {
                // A kinematic target is set only while the body is in the scene; outside it, the
                // global pose below is enough.
                if (m_IsInScene)
                    m_Actor->setKinematicTarget(pose);
                // From here WriteBackBodies leaves the transform alone, because the transform
                // drives this body.
                m_PoseFlags |= kTransformOwnsPose;
            }
            m_Actor->setGlobalPose(pose, true);
        }
    }
    if (!m_IsKinematic)
        m_PoseFlags &= ~kTransformOwnsPose;
    // On activation, every collider below the transform is told to rebuild, so its shapes can
    // attach to the body that now exists.
    if ((modeFlags & kAfterLoadRecreateColliders) != 0 && transform != nullptr)
        SendToSubtree(*transform, EngineMessages::ForceRecreateCollider);
    // Linked anew on every load, since the transform's depth may have changed while Create
    // returned early and left the node in its old list. Bodies outside the scene stay unlinked.
    m_DepthListNode.RemoveFromList();
    if (m_IsInScene && transform != nullptr)
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->LinkBodyAtDepth(transform->GetDepth(), m_DepthListNode);
    }
}

void Rigidbody::Deactivate(int deactivateMode)
{
    // The pairs are dropped first, while the actor and shapes they refer to still exist.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->ForgetBodyPairs(*this);
    // Moves the body out of the scene by rebuilding it there, which keeps its velocities and mass
    // settings for the next activation.
    if (deactivateMode != kDeactivateBeforeDestroy)
        Create(false);
    // Also covers the cases where ReleaseActor did not run: before destruction, or when Create
    // returned early.
    m_DepthListNode.RemoveFromList();
}

// Mass from the non-trigger shapes' volumes; with only triggers (or none) the centre goes to the
// origin and the tensor to (1, 1, 1).
void Rigidbody::UpdateMassDistribution()
{
    PhysicsKit::RigidDynamic* actor = m_Actor;
    if (actor == nullptr)
        return;
    // A kinematic body is not moved by forces, so its mass is enough and its inertia is left as it
    // is.
    if (IsKitKinematic(*actor))
    {
        actor->setMass(m_Mass);
        return;
    }
    // With both centre and tensor set explicitly, nothing is left to derive from the shapes.
    if (!m_ImplicitTensor && !m_ImplicitCenterOfMass)
        return;
    bool hasSolidShape = false;
    const uint32_t count = actor->getNbShapes();
    // One solid shape settles the question, so the scan stops at the first.
    for (uint32_t i = 0; i < count && !hasSolidShape; ++i)
    {
        PhysicsKit::Shape* shape = nullptr;
        actor->getShapes(&shape, 1, i);
        hasSolidShape = shape != nullptr && !shape->IsTriggerShape();
    }
    PhysicsManager* manager = GetPhysicsManager();
    if (hasSolidShape)
    {
        // The kit's helper overwrites mass, centre and inertia together, so the explicit parts are
        // saved first. An explicit centre is passed in; a null pointer lets the helper derive it
        // from the shapes.
        const PhysicsKit::Pose frame = actor->getCMassLocalPose();
        const Vector3f tensor = actor->getMassSpaceInertiaTensor();
        const Vector3f* center = m_ImplicitCenterOfMass ? nullptr : &frame.p;
        PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*actor, m_Mass, center, false);
        // Puts the explicit inertia and its axes back over the computed ones, while the centre
        // keeps its updated value.
        if (!m_ImplicitTensor)
        {
            PhysicsKit::Pose updated = actor->getCMassLocalPose();
            updated.q = frame.q;
            actor->setCMassLocalPose(updated);
            actor->setMassSpaceInertiaTensor(tensor);
        }
        // The computed tensor has positive inertia on frozen axes again, so the constraints have
        // to be applied after it.
        if (m_Constraints != 0 && manager != nullptr)
            manager->EnforceBodyConstraints(*this);
        return;
    }
    if (m_ImplicitCenterOfMass)
    {
        PhysicsKit::Pose frame = actor->getCMassLocalPose();
        frame.p = Vector3f::zero;
        actor->setCMassLocalPose(frame);
    }
    if (m_ImplicitTensor)
    {
        actor->setMass(m_Mass);
        actor->setMassSpaceInertiaTensor(kUnitTensor);
        if (m_Constraints != 0 && manager != nullptr)
            manager->EnforceBodyConstraints(*this);
    }
}

void Rigidbody::WakeUp()
{
    // The kit is called only for a dynamic body that is in a scene and asleep; in every other case
    // this does nothing.
    if (m_Actor != nullptr && !IsKitKinematic(*m_Actor) && m_Actor->getScene() != nullptr && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::UpdateInterpolationRecord()
{
    PhysicsManager* manager = GetPhysicsManager();
    // A record exists exactly while interpolation is wanted, the body is in the scene and both
    // actor and manager are there. Callers run this after changing any of these, and it creates,
    // refreshes or deletes the record to match.
    if (m_Interpolate != kNoInterpolation && m_IsInScene && m_Actor != nullptr && manager != nullptr)
    {
        if (m_InterpolationRecord == nullptr)
        {
            m_InterpolationRecord = TAVIX_NEW(RigidbodyInterpolationRecord, MemoryLabel::Physics);
            m_InterpolationRecord->node.owner = this;
            // ForEachRecord gets from the list node to the record through this pointer, so it is
            // set before the node is linked.
            m_InterpolationRecord->node.record = m_InterpolationRecord;
            manager->LinkInterpolatedBody(m_InterpolationRecord->node);
        }
        // Refreshed on each call, because the mode can change while the record stays linked.
        m_InterpolationRecord->actor = m_Actor;
        m_InterpolationRecord->transform = GetTransform();
        m_InterpolationRecord->mode = m_Interpolate;
        return;
    }
    if (m_InterpolationRecord != nullptr)
    {
        m_InterpolationRecord->node.RemoveFromList();
        TAVIX_DELETE(m_InterpolationRecord, MemoryLabel::Physics);
        m_InterpolationRecord = nullptr;
    }
}

Transform* Rigidbody::GetTransform() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
}

// --- Settings ---------------------------------------------------------------------------------------

// NaN stores the smallest mass, as loading does.
void Rigidbody::SetMass(float mass)
{
    // NaN needs its own test: std::clamp compares with less-than, which is false for NaN, and
    // would return it unchanged.
    m_Mass = std::isnan(mass) ? kMinMass : std::clamp(mass, kMinMass, kMaxMass);
    if (m_Actor == nullptr)
        return;
    // Derived inertia grows with the mass, so it is recomputed. An explicit tensor stays and only
    // the mass is written.
    if (m_ImplicitTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    // A refused value leaves both the field and the kit as they were.
    if (RefuseNonFinite(IsFinite(drag) && drag >= 0.0f, "drag"))
        return;
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (RefuseNonFinite(IsFinite(drag) && drag >= 0.0f, "angular drag"))
        return;
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    if (constraints == m_Constraints)
        return;
    // True when a set bit is being cleared. Going from X and Y to X alone frees Y, and a sleeping
    // body must wake to start moving along it; adding constraints does not wake it.
    if ((m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // Recomputing the mass distribution gives freed rotation axes their derived inertia back and
    // applies the new constraints.
    UpdateMassDistribution();
}

// Non-convex mesh colliders only work on a kinematic body: they are re-created before the flag goes
// off and after it goes on.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    // Without an actor the field alone is kept and Create applies it later. If the kit flag
    // already matches, the shapes need no rebuild.
    if (m_Actor == nullptr || IsKitKinematic(*m_Actor) == kinematic)
        return;
    // Copied into an array first, because re-creating a collider can unlink or relink its node and
    // upset a walk over the live list.
    dynamic_array<Collider*> meshColliders(MemoryLabel::TempAlloc);
    for (ListElement* node = m_NonConvexMeshColliders.next; node != &m_NonConvexMeshColliders; node = node->next)
    {
        if (meshColliders.empty())
            meshColliders.reserve(32);
        meshColliders.push_back(static_cast<NonConvexMeshColliderNode*>(node)->owner);
    }
    const auto recreate = [&] {
        // Outside the scene the shapes are left as they are.
        if (!m_IsInScene)
            return;
        for (Collider* collider : meshColliders)
            collider->ForceRecreate();
    };
    if (!kinematic)
        recreate();
    m_Actor->setRigidBodyFlag(PhysicsKit::kRigidBodyKinematic, kinematic);
    if (kinematic)
        recreate();
    UpdateInterpolationRecord();
    // Must follow the flag change: it reads the kinematic state from the kit, and a body turned
    // dynamic now needs real inertia.
    UpdateMassDistribution();
    m_IsKinematic = IsKitKinematic(*m_Actor);
    // A switch in either direction hands the pose back to the simulation. A kinematic body's
    // transform claims it again with its next change.
    m_PoseFlags &= ~kTransformOwnsPose;
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetUseGravity(bool useGravity)
{
    // Tested before the field is overwritten: a resting body has to wake to start falling, while
    // turning gravity off wakes nothing.
    if (useGravity && !m_UseGravity)
        WakeUp();
    if (m_Actor != nullptr)
        m_Actor->setActorFlag(PhysicsKit::kActorDisableGravity, !useGravity);
    m_UseGravity = useGravity;
}

void Rigidbody::RecreateColliderShapes()
{
    if (m_Actor == nullptr)
        return;
    // ReCreate changes the actor's shape list, so the colliders are collected before the first one
    // is rebuilt.
    dynamic_array<Collider*> colliders(MemoryLabel::TempAlloc);
    const uint32_t count = m_Actor->getNbShapes();
    for (uint32_t i = 0; i < count; ++i)
    {
        PhysicsKit::Shape* shape = nullptr;
        m_Actor->getShapes(&shape, 1, i);
        if (shape != nullptr && shape->userData != nullptr)
            colliders.push_back(static_cast<Collider*>(shape->userData));
    }
    for (Collider* collider : colliders)
        collider->ReCreate();
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    // Compared with the applied value, not the stored one: loading writes the stored field
    // directly, and this comparison is how the difference gets noticed.
    if (mode == m_AppliedCollisionDetection)
        return;
    // Both values are set before the rebuild, so the new shapes can pick up the mode and a nested
    // call returns at once.
    m_CollisionDetection = m_AppliedCollisionDetection = mode;
    RecreateColliderShapes();
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = m_AppliedDetectCollisions = detect;
    RecreateColliderShapes();
}

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode <= kExtrapolate ? mode : static_cast<uint8_t>(kNoInterpolation);
    UpdateInterpolationRecord();
}

// --- State ------------------------------------------------------------------------------------------

bool Rigidbody::RefuseNonFinite(bool finite, const char* what) const
{
    // The caller passes the outcome of its own test, and true means refused, so a setter can write
    // "if refused, return".
    if (finite)
        return false;
    LogMessage((core::string("Rigidbody: the ") + what + " must be finite; the value was ignored.").c_str(), 0, TAVIX_LOG_FILE, __LINE__,
               kLogModeError, GetInstanceID(), 0, 0);
    return true;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    // The value is checked before the actor, so a bad one is logged even when there is no body to
    // receive it.
    if (RefuseNonFinite(IsFinite(velocity), "velocity") || m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    // Frozen axes are cleared here so they do not move before the next enforcement: (3, 4, 5) with
    // Y frozen becomes (3, 0, 5).
    if ((m_Constraints & kFreezePositionX) != 0)
        v.x = 0.0f;
    if ((m_Constraints & kFreezePositionY) != 0)
        v.y = 0.0f;
    if ((m_Constraints & kFreezePositionZ) != 0)
        v.z = 0.0f;
    m_Actor->setLinearVelocity(v, true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (RefuseNonFinite(IsFinite(velocity), "angular velocity") || m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    if ((m_Constraints & kFreezeRotationX) != 0)
        v.x = 0.0f;
    if ((m_Constraints & kFreezeRotationY) != 0)
        v.y = 0.0f;
    if ((m_Constraints & kFreezeRotationZ) != 0)
        v.z = 0.0f;
    m_Actor->setAngularVelocity(v, true);
}

Vector3f Rigidbody::GetVelocity() const
{
    // Without an actor the body counts as standing still.
    return m_Actor != nullptr ? m_Actor->getLinearVelocity() : Vector3f::zero;
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->getAngularVelocity() : Vector3f::zero;
}

void Rigidbody::SetDensity(float density)
{
    if (RefuseNonFinite(IsFinite(density), "density") || m_Actor == nullptr)
        return;
    PhysicsKit::RigidBodyExt::updateMassAndInertia(*m_Actor, density, nullptr, false);
    // Kept as the body's mass, so rebuilding the shapes (collision detection switched) keeps it too.
    m_Mass = m_Actor->getMass();
}

// Makes the centre explicit. The kit frame is written and the flag cleared before the
// recomputation, which then reads that centre from the actor and passes it on instead of deriving
// one.
void Rigidbody::SetCenterOfMass(const Vector3f& center)
{
    if (RefuseNonFinite(IsFinite(center), "centre of mass") || m_Actor == nullptr)
        return;
    PhysicsKit::Pose frame = m_Actor->getCMassLocalPose();
    frame.p = center;
    m_Actor->setCMassLocalPose(frame);
    m_ImplicitCenterOfMass = false;
    UpdateMassDistribution();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (RefuseNonFinite(IsFinite(tensor), "inertia tensor"))
        return;
    m_ImplicitTensor = false;
    // Each component must exceed a tiny positive value; (1, 0, 1) is refused, because zero would
    // mean infinite inertia about that axis.
    if (!(tensor.x > kFloatEpsilon && tensor.y > kFloatEpsilon && tensor.z > kFloatEpsilon))
    {
        LogMessage("Inertia tensor must be larger then zero in all coordinates.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(tensor);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (RefuseNonFinite(IsFinite(rotation.x) && IsFinite(rotation.y) && IsFinite(rotation.z) && IsFinite(rotation.w),
                        "inertia tensor rotation"))
        return;
    m_ImplicitTensor = false;
    if (m_Actor == nullptr)
        return;
    // Only the frame's rotation is replaced; the centre of mass stored beside it is read and
    // written back unchanged.
    PhysicsKit::Pose frame = m_Actor->getCMassLocalPose();
    frame.q = NormalizeSafe(rotation);
    m_Actor->setCMassLocalPose(frame);
}

bool Rigidbody::IsUnitQuaternion(const Quaternionf& q)
{
    if (!IsFinite(q.x) || !IsFinite(q.y) || !IsFinite(q.z) || !IsFinite(q.w))
        return false;
    // The length must be within 0.01 of 1: (0, 0, 0, 0.995) passes and (0, 0, 0, 0.98) does not.
    // Callers normalize what passes.
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < kUnitQuaternionTolerance;
}

void Rigidbody::SetKinematicTargetPosition(const Vector3f& position)
{
    if (!m_IsInScene || m_Actor == nullptr)
        return;
    PhysicsKit::Pose target;
    // Starts from the pending target if there is one, so a position and a rotation set before the
    // same step both take effect. Starting from the current pose would throw the other half away.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.p = position;
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetKinematicTargetRotation(const Quaternionf& rotation)
{
    if (!m_IsInScene || m_Actor == nullptr)
        return;
    PhysicsKit::Pose target;
    // As with the position, the other half of a pending target is kept.
    if (!m_Actor->getKinematicTarget(target))
        target = m_Actor->getGlobalPose();
    target.q = NormalizeSafe(rotation);
    m_Actor->setKinematicTarget(target);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (RefuseNonFinite(IsFinite(position), "position") || m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.p = position;
    if (IsKitKinematic(*m_Actor))
    {
        // The target is moved along with the pose, so an older target does not pull the body back
        // in the next step. Clearing the flag lets write-back carry the new pose to the transform.
        SetKinematicTargetPosition(position);
        m_PoseFlags &= ~kTransformOwnsPose;
    }
    else if (m_InterpolationRecord != nullptr)
    {
        // Marks the jump, so the body is not drawn sliding from its old place until the next
        // snapshot.
        m_InterpolationRecord->reset = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    // Besides non-finite values, this refuses quaternions of clearly wrong length, such as all
    // zeros, which stand for no rotation.
    if (!IsUnitQuaternion(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, GetInstanceID(), 0, 0);
        return;
    }
    if (m_Actor == nullptr)
        return;
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = NormalizeSafe(rotation);
    if (IsKitKinematic(*m_Actor))
    {
        SetKinematicTargetRotation(rotation);
        m_PoseFlags &= ~kTransformOwnsPose;
    }
    else if (m_InterpolationRecord != nullptr)
    {
        m_InterpolationRecord->reset = 1;
    }
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    if (RefuseNonFinite(IsFinite(position), "position") || m_Actor == nullptr)
        return;
    // A kinematic body only gets a target here, so the next step moves it there and it can push
    // others on the way. SetPosition places it at once.
    if (IsKitKinematic(*m_Actor))
    {
        SetKinematicTargetPosition(position);
        m_PoseFlags &= ~kTransformOwnsPose;
        return;
    }
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.p = position;
    // The interpolation record is not marked for reset, unlike in SetPosition, so the display
    // blends from the previous pose to this one.
    m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    if (!IsUnitQuaternion(rotation))
    {
        LogMessage("Rotation quaternions must be unit length.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, m_Actor != nullptr ? GetInstanceID() : 0, 0, 0);
        return;
    }
    if (m_Actor == nullptr)
        return;
    // Same split as in MovePosition: a target for a kinematic body, a direct pose for a dynamic
    // one.
    if (IsKitKinematic(*m_Actor))
    {
        SetKinematicTargetRotation(rotation);
        m_PoseFlags &= ~kTransformOwnsPose;
        return;
    }
    PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    pose.q = NormalizeSafe(rotation);
    m_Actor->setGlobalPose(pose, true);
}

// 1 impulse; 2 velocity change (an impulse of v × mass); 5 acceleration (a force of a × mass); every
// other mode a force.
void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (RefuseNonFinite(IsFinite(force), "force"))
        return;
    // A zero force returns before reaching the kit, and a kinematic body takes no forces.
    if (!m_IsInScene || m_Actor == nullptr || (force.x == 0.0f && force.y == 0.0f && force.z == 0.0f) || IsKitKinematic(*m_Actor))
        return;
    Vector3f vector = force;
    PhysicsKit::ForceMode kitMode = PhysicsKit::ForceMode::Force;
    switch (mode)
    {
        case kImpulse:
            kitMode = PhysicsKit::ForceMode::Impulse;
            break;
        case kVelocityChange:
            kitMode = PhysicsKit::ForceMode::Impulse;
            // A change of 3 units per second on a mass of 2 becomes an impulse of 6, so the result
            // does not depend on the mass.
            vector = vector * m_Mass;
            break;
        case kAcceleration:
            vector = vector * m_Mass;
            break;
        default:
            break;
    }
    m_Actor->addForce(vector, kitMode, true);
}

// --- Messages ---------------------------------------------------------------------------------------

void Rigidbody::OnTransformChanged(uint32_t changeFlags)
{
    // Carries a transform change into the kit. Kinematic bodies take it as a target and let the
    // transform own the pose; dynamic bodies are teleported.
    PhysicsKit::RigidDynamic* actor = m_Actor;
    if (actor == nullptr)
        return;
    const bool kinematic = IsKitKinematic(*actor);
    const PhysicsManager* manager = GetPhysicsManager();
    // While the manager writes poses back, an awake dynamic body gets its pose from the kit
    // itself, and a parent's move must not teleport it. Kinematic and sleeping bodies still follow
    // their parents.
    if (manager != nullptr && !manager->GetTransformMessagesEnabled() && !kinematic && !actor->isSleeping())
        return;
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return;
    const bool position = (changeFlags & kChangedPosition) != 0;
    const bool rotation = (changeFlags & kChangedRotation) != 0;
    const bool byAnimatePhysics = (changeFlags & kChangedByAnimatePhysics) != 0;
    // Starts from the kit's pose, so the half the flags do not mention keeps its simulated value.
    PhysicsKit::Pose pose = actor->getGlobalPose();
    Vector3f worldPosition;
    Quaternionf worldRotation;
    transform->GetPositionAndRotation(worldPosition, worldRotation);
    worldRotation = NormalizeSafe(worldRotation);
    enum
    {
        kBoth,
        kRotationOnly,
        kPositionOnly
    } what;
    // A scale change takes both halves from the transform, whichever other flags are set.
    if ((position && rotation) || (changeFlags & kChangedScale) != 0)
    {
        what = kBoth;
        pose = PhysicsKit::Pose(worldPosition, worldRotation);
    }
    else if (rotation)
    {
        what = kRotationOnly;
        pose.q = worldRotation;
    }
    else if (position)
    {
        what = kPositionOnly;
        pose.p = worldPosition;
    }
    else
    {
        return;
    }
    // A transform that reached infinity must not reach the kit's broad phase.
    if (!pose.IsFinite())
    {
        RefuseNonFinite(false, "transform pose");
        return;
    }
    if (kinematic)
    {
        // A move made by animation in step with physics sets only the target, so the body travels
        // there during the step. Any other move also places it at once.
        if (!byAnimatePhysics)
            actor->setGlobalPose(pose, true);
        if (what == kBoth)
        {
            if (m_IsInScene)
                actor->setKinematicTarget(pose);
        }
        else if (what == kRotationOnly)
        {
            // Goes through the setter so that a pending target position survives; the position
            // branch below does the same for a rotation.
            SetKinematicTargetRotation(pose.q);
        }
        else
        {
            SetKinematicTargetPosition(pose.p);
        }
        m_PoseFlags |= kTransformOwnsPose;
        return;
    }
    actor->setGlobalPose(pose, true);
    // The snapshot in the record predates this teleport, so blending waits until the next
    // Simulate.
    if (m_InterpolationRecord != nullptr)
        m_InterpolationRecord->reset = 1;
}

void Rigidbody::ApplyRootMotion(RootMotionData& data)
{
    // The handled flag, set at the end, keeps the same motion from being applied twice.
    if (m_Actor == nullptr || data.handled)
        return;
    const PhysicsKit::Pose pose = m_Actor->getGlobalPose();
    if (IsKitKinematic(*m_Actor))
    {
        // SetPosition and SetRotation place a kinematic body directly, with no velocity to blend.
        SetPosition(pose.p + data.deltaPosition);
        SetRotation(data.targetRotation);
    }
    else
    {
        const Quaternionf q = pose.q;
        const Quaternionf inverse = Inverse(q);
        const float inverseDeltaTime = PhysicsManager::GetFrameInverseDeltaTime();
        const Vector3f localVelocity = RotateVectorByQuat(inverse, m_Actor->getLinearVelocity());
        // A displacement of 0.02 in a frame with inverse delta time 50 is a velocity of 1. Both
        // velocities are turned into the body's own axes so that the vertical part can be treated
        // separately.
        const Vector3f animationVelocity = RotateVectorByQuat(inverse, data.deltaPosition * inverseDeltaTime);
        const float w = data.gravityWeight;
        // Sideways and forward motion come from the animation alone, and the weight blends only
        // the vertical part. With w 0.25, a body velocity of -4 and an animation velocity of 2,
        // the result is -1 + 1.5 = 0.5.
        const Vector3f newLocal(animationVelocity.x, w * localVelocity.y + (1.0f - w) * animationVelocity.y, animationVelocity.z);
        if ((m_Actor->getActorFlags() & PhysicsKit::kActorDisableGravity) == 0)
        {
            // The part of gravity the weight leaves out is opposed: w 0.25 and gravity y -9.81 add
            // a force of 7.3575 upward, and w 1 adds nothing.
            if (const PhysicsManager* manager = GetPhysicsManager())
                AddForce(manager->GetGravity() * -(1.0f - w), kForce);
        }
        // Set through SetVelocity, so frozen position axes stay at 0 whatever the animation asks
        // for.
        SetVelocity(RotateVectorByQuat(q, newLocal));
        MoveRotation(data.targetRotation);
    }
    data.handled = true;
}

// Report bits: 0x21C00 for a stay handler, 0x21400 for enter or exit; the low byte (layer) is kept.
void Rigidbody::OnNotificationMaskChanged(unsigned mask)
{
    if (m_Actor == nullptr)
        return;
    // The stay bit is tested first, so an object that handles both stay and enter gets the stay
    // set of report bits.
    const uint32_t reportBits = (mask & kMaskCollisionStay) != 0 ? Collider::kReportStayBits
                                : (mask & kMaskCollisionEnterExit) != 0 ? Collider::kReportEnterExitBits
                                                                         : 0u;
    // Pairs already touching were recorded before the handler existed, so they are promoted here
    // instead of waiting for a new contact.
    if ((mask & kMaskTriggerStay) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManager())
            manager->PromoteBodyPairsToStay(*this);
    }
    PhysicsKit::Shape* shapes[kShapeBatch];
    uint32_t start = 0;
    for (;;)
    {
        const uint32_t read = m_Actor->getShapes(shapes, kShapeBatch, start);
        for (uint32_t i = 0; i < read; ++i)
        {
            PhysicsKit::FilterData data = shapes[i]->getSimulationFilterData();
            // For layer 5, word0 0x21C05 becomes 0x21405 when only enter or exit is handled, and
            // 0x5 with no collision handler. PhysicsFilterShader later shifts these bits down by 8
            // into pair flags.
            const uint32_t word0 = (data.word0 & 0xFFu) | reportBits;
            // Shapes whose word is already right are left alone, which spares the kit a needless
            // filter update.
            if (word0 == data.word0)
                continue;
            data.word0 = word0;
            shapes[i]->setSimulationFilterData(data);
        }
        start += read;
        // A batch that is not full was the last one. Ten shapes are read as 8 and 2; exactly 8
        // need a second read, which returns 0.
        if (read < kShapeBatch)
            break;
    }
}
