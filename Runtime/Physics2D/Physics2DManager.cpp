/*
 * Runs one fixed 2D physics step and, between steps, draws interpolated bodies at poses derived
 * from the last steps. Bodies, joints and per-step components sit in intrusive lists whose nodes
 * live inside their owners, so a node leaves its list when its owner is destroyed. Simulate
 * carries results from the library world to the transforms; InterpolatePoses later overwrites
 * those transforms from the sync records. Both silence transform messages through the shared
 * dispatch table, and each silencing call must be paired with a restoring call that passes the
 * same bodies flag. The remaining methods maintain the lists and the ignored pairs or forward to
 * free functions.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include <cmath>
#include <limits>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DJointRecord.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"

namespace
{
// An infinite threshold also saves work: the solver is not asked for that reaction at all.
constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

// Whether the joint's reaction breaks it after a step of dt seconds: force first, then torque.
bool ReactionBreaksJoint(const Physics2DJointRecord& record, float dt, float inverseDt)
{
    // With no solver joint, or a step under kMinimumBreakStep, the reaction counts as zero, which
    // exceeds no threshold of zero or more.
    const bool canEvaluate = record.joint != nullptr && dt >= Physics2DManager::kMinimumBreakStep;
    if (record.breakForce != kUnbreakable)
    {
        const b2Vector force = canEvaluate ? record.joint->ReactionForce(inverseDt) : b2Vector();
        // The comparison is strict: a force of (6, 8) has length 10 and leaves a joint with
        // breakForce 10 whole.
        if (b2Length(force) > record.breakForce)
            return true;
    }
    if (record.breakTorque != kUnbreakable)
    {
        const float torque = canEvaluate ? record.joint->ReactionTorque(inverseDt) : 0.0f;
        if (torque > record.breakTorque)
            return true;
    }
    return false;
}

// "OnJointBreak2D" to the joint's game object, with no immediate destruction allowed; then the joint
// component goes, unless a handler destroyed it already.
void BreakJoint(Physics2DJointRecord& record)
{
    Tavix::Component* component = record.component;
    // Read before the message goes out, because a handler may destroy the component and with it
    // the record embedded in it. After the dispatch only this id may be used.
    const int32_t instanceID = component->GetInstanceID();
    if (GameObject* gameObject = component->GetGameObjectPtr())
    {
        ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
        MessageData data;
        data.SetPointer(component, EngineMessages::OnJointBreak2D.parameterType);
        gameObject->DispatchMessage(EngineMessages::OnJointBreak2D, &data);
    }
    // Resolving the id again, instead of using the old pointer, is what makes a handler's own
    // destruction of the joint harmless here.
    Object* still = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    auto* joint = DynamicObjectCast<Tavix::Component>(still);
    if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        DestroyObjectChecked(joint, true);
}
} // namespace

Physics2DManager::Physics2DManager()
{
    for (ListElement& bucket : m_BodyBuckets)
        bucket.InitAsHead();
    m_StepComponents.InitAsHead();
    m_Joints.InitAsHead();
    m_Interpolated.InitAsHead();
    // SetTransformMessagesEnabled pairs its saved bits with this array by position, so the order
    // must not change between silencing and restoring.
    GetTypeRegistry().CollectDerivedTypes(TypeOf<Collider2D>(), m_ColliderTypes, true);
}

// Owners may outlive the manager. Nodes left linked would point at list heads that no longer
// exist, and their own destructors would then write through those pointers.
Physics2DManager::~Physics2DManager()
{
    auto unlinkAll = [](ListElement& head) {
        while (!head.IsEmptyHead())
            head.next->RemoveFromList();
    };
    for (ListElement& bucket : m_BodyBuckets)
        unlinkAll(bucket);
    unlinkAll(m_StepComponents);
    unlinkAll(m_Joints);
    unlinkAll(m_Interpolated);
}

void Physics2DManager::AddBody(PhysicsBody2D& body)
{
    Physics2DListNode<PhysicsBody2D>& node = body.GetBucketNode();
    // Unlinking first turns a repeated call into a move to the bucket the body reports now. The
    // bucket indexes the array unchecked, so it must lie in 0 to 63.
    node.RemoveFromList();
    m_BodyBuckets[body.GetBucket()].PushBack(node);
    // Only the rebuild inside Simulate links bodies into the interpolated list, so a newcomer has
    // to request one.
    m_RebuildInterpolationList = true;
}

void Physics2DManager::RemoveBody(PhysicsBody2D& body)
{
    // No rebuild is requested: taking one body out leaves the rest of the interpolated list
    // correct.
    body.GetBucketNode().RemoveFromList();
    body.GetSync().node.RemoveFromList();
}

void Physics2DManager::AddStepComponent(Physics2DStepRecord& record)
{
    // A record that is already linked moves to the tail, so it is still called once per step.
    record.node.RemoveFromList();
    m_StepComponents.PushBack(record.node);
}

void Physics2DManager::AddJoint(Physics2DJointRecord& record)
{
    record.node.RemoveFromList();
    m_Joints.PushBack(record.node);
}

// Answers from list membership, not from the body's mode: a body added for the first time reports
// false until a step has rebuilt the list.
bool Physics2DManager::IsInterpolated(PhysicsBody2D& body) const
{
    return body.GetSync().node.IsInList();
}

void Physics2DManager::IgnoreCollision(const Collider2D* a, const Collider2D* b, bool ignore)
{
    if (ignore)
        m_IgnoredPairs.Insert(a, b);
    else
        m_IgnoredPairs.Erase(a, b);
}

bool Physics2DManager::IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const
{
    return m_IgnoredPairs.Contains(a, b);
}

bool IsCollisionIgnored(const Physics2DManager& manager, const Collider2D* a, const Collider2D* b)
{
    // Settled here, because the member function hands its arguments to the pair set unchecked.
    if (a == b || a == nullptr || b == nullptr)
        return false;
    return manager.IsCollisionIgnored(a, b);
}

// Turning them back on restores each class's bit as it was (a class without a handler stays without).
void Physics2DManager::SetTransformMessagesEnabled(bool enabled, bool bodies)
{
    MessageDispatchTable& table = GetMessageDispatchTable();
    const int message = EngineMessages::OnTransformChanged.messageId;
    // The body class takes the slot after the collider classes: with 5 collider classes, i = 5 is
    // PhysicsBody2D.
    const size_t count = m_ColliderTypes.size() + (bodies ? 1 : 0);
    // Sized only when silencing; restoring reads what was saved then. Calls must not nest: a
    // second silencing would save the bits already cleared, and the restore would leave the
    // classes silent.
    if (!enabled)
        m_SavedTransformBits.resize_initialized(count, false);
    for (size_t i = 0; i < count; ++i)
    {
        const int classIndex = (i < m_ColliderTypes.size() ? m_ColliderTypes[i] : TypeOf<PhysicsBody2D>())->runtimeTypeIndex;
        if (!enabled)
            m_SavedTransformBits[i] = table.HasHandler(classIndex, message);
        table.SetHandledBit(classIndex, message, enabled && m_SavedTransformBits[i]);
    }
    m_TransformMessagesEnabled = enabled;
}

// 1. dt = the fixed time step.
// 2. Interpolated bodies keep their pose before the step.
// 3. The world step with the settings' iteration counts, read now.
// 4. Transform messages of the collider classes off; the interpolated list emptied when it is rebuilt.
// 5. Buckets 0..63: pending velocities, re-link into the interpolated list, pose to the transform.
// 6. Messages back on; the per-step components; joint breaks.
void Physics2DManager::Simulate()
{
    Physics2DContext* context = GetPhysics2DContext();
    TimeManager* time = GetTimeManager();
    if (context == nullptr || context->world == nullptr || time == nullptr)
        return;
    const float dt = time->GetFixedTimestep();

    // Must come before the world step and the write-back, while the current pose is still the one
    // the last step left. Copied afterwards, both ends of the blend could be the same pose.
    ForEachInList<PhysicsBody2D>(m_Interpolated, [](PhysicsBody2D* body) {
        PhysicsBody2DSyncRecord& sync = body->GetSync();
        // Cleared for a body that is not simulated or has mode 0, so InterpolatePoses skips it
        // instead of blending from a stale pose.
        sync.hasPrevious = body->IsSimulated() && body->GetInterpolationMode() != 0;
        if (sync.hasPrevious)
        {
            sync.previousPosition = sync.currentPosition;
            sync.previousRotation = sync.currentRotation;
        }
    });

    // Used only when no settings object exists.
    int velocityIterations = 8;
    int positionIterations = 3;
    if (const Physics2DSettings* settings = GetPhysics2DSettings())
    {
        velocityIterations = settings->m_VelocityIterations;
        positionIterations = settings->m_PositionIterations;
    }
    context->world->StepWorld(dt, velocityIterations, positionIterations);

    // Colliders hear nothing of the transforms written here.
    SetTransformMessagesEnabled(false);
    const bool rebuild = m_RebuildInterpolationList;
    if (rebuild)
    {
        // Emptied here and refilled in bucket order below, which also drops bodies whose mode has
        // become 0.
        while (!m_Interpolated.IsEmptyHead())
            m_Interpolated.next->RemoveFromList();
    }
    for (int bucket = 0; bucket < kBucketCount; ++bucket)
    {
        ForEachInList<PhysicsBody2D>(m_BodyBuckets[bucket], [&](PhysicsBody2D* body) {
            // The world step is already over, so what these calls change reaches the solver in the
            // next step.
            body->ApplyPendingLinearVelocity();
            body->ApplyPendingAngularVelocity();
            if (rebuild && body->GetInterpolationMode() != 0)
                m_Interpolated.PushBack(body->GetSync().node);
            body->WritePoseAfterStep(bucket);
        });
    }
    m_RebuildInterpolationList = false;
    // Restored before the step components and joint handlers run, so transforms they move are
    // heard by colliders again.
    SetTransformMessagesEnabled(true);

    ForEachInList<Physics2DStepRecord>(m_StepComponents, [dt](Physics2DStepRecord* record) {
        if (record->target != nullptr && record->step != nullptr)
            record->step(record->target, dt);
    });

    BreakJoints(dt);

    // Covers the contact messages alone: BreakJoint takes its own guard for each message, and the
    // step components above run outside both.
    ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
    context->listener.DispatchCollisionMessages(GetPhysics2DSettings());
}

void Physics2DManager::CreateScriptCollision2D(const Collision2D& record, ScriptCollision2D& out)
{
    ConvertCollision2DToScripting(record, out);
}

System::Object* Physics2DManager::CreateScriptCollision2DObject(const Collision2D& record)
{
    // The leading :: selects the free function; without it the method would call itself. The other
    // forwarding methods need it for the same reason.
    return ::CreateScriptCollision2DObject(record);
}

Vector2f Physics2DManager::GetBodyVelocity(const PhysicsBody2D* body)
{
    return body != nullptr ? body->GetVelocity() : Vector2f(0.0f, 0.0f);
}

bool Physics2DManager::GetBodyKinematicContacts(const PhysicsBody2D* body)
{
    return body != nullptr && body->GetKinematicContacts();
}

void Physics2DManager::BreakJoints(float dt)
{
    // A step of 0.02 gives 50. A zero step gives 0 instead of a division by zero.
    const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    ForEachInList<Physics2DJointRecord>(m_Joints, [&](Physics2DJointRecord* record) {
        // BreakJoint may destroy the component that holds the record, so nothing may touch the
        // record after that call.
        if (ReactionBreaksJoint(*record, dt, inverseDt))
            BreakJoint(*record);
    });
}

// t = (frame time - last fixed step time) / fixed step, in [0, 1]. Interpolate: previous to current
// by t (rotations by slerp). Extrapolate: current plus elapsed times the velocity. z stays the
// transform's own.
void Physics2DManager::InterpolatePoses()
{
    TimeManager* time = GetTimeManager();
    if (m_Interpolated.IsEmptyHead() || time == nullptr)
        return;
    // Bodies hear nothing either: a drawn pose is never stepped from.
    SetTransformMessagesEnabled(false, true);
    // Stays unclamped for extrapolation; only the ratio t is held to [0, 1]. With a step of 0.02
    // and 0.005 elapsed, t is 0.25, a quarter of the way from the previous to the current pose. A
    // step of zero gives t = 1, the current pose.
    const float elapsed = static_cast<float>(time->GetFrameTime() - time->GetFixedStepTime());
    const float step = time->GetFixedTimestep();
    float t = step > 0.0f ? elapsed / step : 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);

    ForEachInList<PhysicsBody2D>(m_Interpolated, [&](PhysicsBody2D* body) {
        PhysicsBody2DSyncRecord& sync = body->GetSync();
        b2RigidBody* library = body->GetBody();
        // A sleeping body keeps the transform it has. A missing library body is no reason to skip.
        if (!body->IsSimulated() || body->GetInterpolationMode() == 0 || !sync.hasPrevious ||
            (library != nullptr && !library->IsAwake()))
            return;
        GameObject* gameObject = body->GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        if (transform == nullptr)
            return;
        Vector3f position;
        Quaternionf rotation;
        if (body->GetInterpolationMode() == 1)
        {
            position = sync.currentPosition * t + sync.previousPosition * (1.0f - t);
            rotation = Slerp(sync.previousRotation, sync.currentRotation, t);
        }
        else if (body->GetInterpolationMode() == 2)
        {
            const Vector2f velocity = body->GetVelocity();
            position = sync.currentPosition;
            // At a velocity of 4 along x and 0.005 seconds elapsed, the drawn body sits 0.02 ahead
            // of its stepped pose.
            position.x += elapsed * velocity.x;
            position.y += elapsed * velocity.y;
            // Our choice for the turn: on about z by the angular velocity over the elapsed time.
            rotation = sync.currentRotation;
            const float angular = body->GetAngularVelocityForExtrapolation();
            if (angular != 0.0f)
                rotation = RotationAboutZ(elapsed * angular) * rotation;
        }
        else
        {
            return;
        }
        position.z = transform->GetPosition().z;
        // The flag spans both the write and the note of what was written, so a pose that came from
        // here can be told from one set elsewhere.
        sync.writing = true;
        transform->SetPositionAndRotation(position, rotation);
        sync.lastWrittenPosition = position;
        sync.lastWrittenRotation = rotation;
        sync.writing = false;
    });
    // The second argument must match the silencing call: without it the body class's bit would
    // stay cleared.
    SetTransformMessagesEnabled(true, true);
}

bool Physics2DManager::GetRayIntersection(const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance)
{
    // Asks for a single hit, so hit receives the first one in travel order and stays untouched
    // when the result is false.
    return GetRayIntersectionInto(this, ray, layerMask, nullptr, &hit, 1, distance) == 1;
}

GameObject* Physics2DManager::GetHitMessageTarget(const RaycastHit2D& hit)
{
    return ::GetHitMessageTarget(hit);
}

void Physics2DManager::CastParticles2D(const ParticleCastPacket2D* packets, int liveCount,
                                       dynamic_array<ParticleCollision2D>& results, uint32_t layerMask)
{
    ::CastParticles2D(packets, liveCount, results, layerMask);
}

int Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* ids, int count, dynamic_array<Collider2D*>& colliders)
{
    return ::GetCollidersFromInstanceIDs(ids, count, colliders);
}

void Physics2DManager::MarkParticlesInsideColliders(ParticleInsidePacket2D* packets, int packetCount,
                                                    Collider2D* const* colliders, int colliderCount)
{
    ::MarkParticlesInsideColliders(packets, packetCount, colliders, colliderCount);
}
