/*
 * Runs one simulation on the solver and keeps a layer record beside each solver body. AddBody
 * stores the record's address in the solver body's user data, and RecordOf reads it back, so the
 * loops here walk the solver's own body list instead of a second one. Values are checked before
 * they are handed to the solver, and the calls that add, remove or step return early while the
 * world is locked. One callbacks object, registered at construction, stands between the solver and
 * whatever filter and listener the engine installs. Teardown runs from joints to records to the
 * world, with the callbacks last.
 */
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"

#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Kit/b2SolverCallbacks.h"

namespace
{
b2Vec2 ToSolver(b2Vector v)
{
    return b2Vec2(v.x, v.y);
}

// The pointer is the one AddBody put in the definition, so this holds for bodies made there. The
// const_cast serves callers that hold a const body; nothing is written through it.
b2RigidBody* RecordOf(const b2Body* body)
{
    return reinterpret_cast<b2RigidBody*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// Gravity components beyond this are refused: a step under them overflows the solver's impulses.
constexpr float kMaxGravity = 1.0e6f;

// Position is held to the world limit of 1e9, while velocities and angle need only be finite.
// Damping must also be 0 or more: 0 passes, -0.1 is refused.
bool IsFiniteDefinition(const b2RigidBodyDef& d)
{
    return b2IsWithinWorld(d.position) && std::isfinite(d.angle) && b2IsFinite(d.linearVelocity) &&
           std::isfinite(d.angularVelocity) && std::isfinite(d.linearDamping) && d.linearDamping >= 0.0f &&
           std::isfinite(d.angularDamping) && d.angularDamping >= 0.0f && std::isfinite(d.gravityScale);
}

// Tested per axis, not by length: (0, -9.81) passes, (0, -2e6) is refused.
bool IsUsableGravity(b2Vector gravity)
{
    return b2IsFinite(gravity) && std::fabs(gravity.x) <= kMaxGravity && std::fabs(gravity.y) <= kMaxGravity;
}

// Any value other than kinematic or dynamic becomes static, the same fallback AddBody applies to
// the record's m_Kind, so record and solver body agree.
b2BodyType ToSolverKind(b2BodyKind kind)
{
    switch (kind)
    {
    case kKinematicBody:
        return b2_kinematicBody;
    case kDynamicBody:
        return b2_dynamicBody;
    default:
        return b2_staticBody;
    }
}
} // namespace

b2PhysicsWorld::b2PhysicsWorld(b2Vector gravity)
{
    if (!IsUsableGravity(gravity))
    {
        ErrorString("2D world: the gravity must be finite and at most 1e6 per axis; (0, 0) is used.");
        gravity = b2Vector();
    }
    m_World = TAVIX_NEW(b2World, MemoryLabel::Physics2D, ToSolver(gravity));
    m_Callbacks = TAVIX_NEW(b2SolverCallbacks, MemoryLabel::Physics2D);
    // The solver stores these as plain pointers, so m_Callbacks has to live at least as long as
    // m_World.
    m_World->SetContactListener(m_Callbacks);
    m_World->SetContactFilter(m_Callbacks);
}

// The joint loop fetches the list head anew each time because detaching one joint can take the
// gears over it as well, which would leave a saved next pointer dangling. It ends because every
// pass removes at least the head.
b2PhysicsWorld::~b2PhysicsWorld()
{
    // The solver frees its bodies, joints and fixtures with the world; our records go first.
    while (b2Joint* joint = m_World->GetJointList())
        DetachJoint(joint, true);
    // Freeing the record inside the loop does not disturb the walk: GetNext reads the solver body,
    // which lives until the world is deleted below.
    for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        b2RigidBody* record = RecordOf(body);
        b2Collider* collider = record->m_Colliders;
        while (collider != nullptr)
        {
            // Read before the delete, since the link lives in the collider being freed.
            b2Collider* next = collider->m_Next;
            TAVIX_DELETE(collider, MemoryLabel::Physics2D);
            collider = next;
        }
        TAVIX_DELETE(record, MemoryLabel::Physics2D);
    }
    TAVIX_DELETE(m_World, MemoryLabel::Physics2D);
    TAVIX_DELETE(m_Callbacks, MemoryLabel::Physics2D);
}

// Returns null without an error while the world is locked. All checks come before the record is
// allocated, so a refusal leaves nothing to free.
b2RigidBody* b2PhysicsWorld::AddBody(const b2RigidBodyDef& definition)
{
    if (m_World->IsLocked())
        return nullptr;
    if (!IsFiniteDefinition(definition))
    {
        ErrorString("2D body refused: its position (within the world), angle, velocities, damping (at least 0) and gravity "
                    "scale must be finite.");
        return nullptr;
    }
    if (definition.kind == kDynamicBody && definition.owner == nullptr)
    {
        ErrorString("2D body refused: a dynamic body needs an owner for its mass settings.");
        return nullptr;
    }
    b2RigidBody* record = TAVIX_NEW(b2RigidBody, MemoryLabel::Physics2D);
    record->m_World = this;
    record->m_Owner = definition.owner;
    record->m_Kind = definition.kind == kKinematicBody || definition.kind == kDynamicBody ? definition.kind : kStaticBody;

    b2BodyDef solverDef;
    solverDef.type = ToSolverKind(record->m_Kind);
    solverDef.position = ToSolver(definition.position);
    solverDef.angle = definition.angle;
    solverDef.linearVelocity = ToSolver(definition.linearVelocity);
    solverDef.angularVelocity = definition.angularVelocity;
    solverDef.linearDamping = definition.linearDamping;
    solverDef.angularDamping = definition.angularDamping;
    solverDef.allowSleep = definition.sleepAllowed;
    solverDef.awake = definition.awake;
    solverDef.fixedRotation = definition.rotationLocked;
    solverDef.bullet = definition.continuous;
    solverDef.enabled = definition.enabled;
    solverDef.gravityScale = definition.gravityScale;
    // Set in the definition rather than afterwards, so the solver body carries its record from the
    // moment it exists.
    solverDef.userData.pointer = reinterpret_cast<uintptr_t>(record);
    record->m_Body = m_World->CreateBody(&solverDef);
    return record;
}

// Returns false for null, for a body of another world and while locked. After true the pointer and
// those of the body's colliders are dead.
bool b2PhysicsWorld::RemoveBody(b2RigidBody* body)
{
    if (body == nullptr || body->m_World != this || m_World->IsLocked())
        return false;
    // Our joints first, so that their records go and their owners learn of it; contacts (ending touches)
    // and fixtures go with the solver body. The collider records go last: the listener reads them
    // while the body's touches end.
    DetachBodyJoints(body);
    m_World->DestroyBody(body->m_Body);
    b2Collider* collider = body->m_Colliders;
    while (collider != nullptr)
    {
        b2Collider* next = collider->m_Next;
        TAVIX_DELETE(collider, MemoryLabel::Physics2D);
        collider = next;
    }
    TAVIX_DELETE(body, MemoryLabel::Physics2D);
    return true;
}

// A dt of 0 or below skips the speed clamp but still reaches the solver's step, which updates
// contacts even when no time passes.
void b2PhysicsWorld::StepWorld(float dt, int velocityIterations, int positionIterations)
{
    if (m_World->IsLocked())
        return;
    if (!std::isfinite(dt))
    {
        ErrorString("2D world: the step time must be finite; the step was skipped.");
        return;
    }
    if (dt > 0.0f)
    {
        for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
            RecordOf(body)->ClampSpeeds(dt);
    }
    // A stored count can be anything: beyond this a step would run for minutes.
    velocityIterations = velocityIterations > kMaxSolverIterations ? kMaxSolverIterations : velocityIterations;
    // Only the upper end is capped: 8 stays 8, 5000 becomes 1000.
    positionIterations = positionIterations > kMaxSolverIterations ? kMaxSolverIterations : positionIterations;
    m_World->Step(dt, velocityIterations, positionIterations);
}

// A refused value leaves the previous gravity in force, unlike the constructor, which falls back
// to (0, 0). Sleeping bodies are not woken here; until something wakes them they do not feel the
// new value, which is what WakeBodiesUnderGravity is for.
bool b2PhysicsWorld::SetGravity(b2Vector gravity)
{
    if (!IsUsableGravity(gravity))
    {
        ErrorString("2D world: the gravity must be finite and at most 1e6 per axis; the value was refused.");
        return false;
    }
    m_World->SetGravity(ToSolver(gravity));
    return true;
}

b2Vector b2PhysicsWorld::GetGravity() const
{
    const b2Vec2 gravity = m_World->GetGravity();
    return b2Vector(gravity.x, gravity.y);
}

// Static and kinematic bodies are skipped because gravity does not move them, and so are dynamic
// bodies with a scale of 0.
void b2PhysicsWorld::WakeBodiesUnderGravity()
{
    for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
            RecordOf(body)->WakeUp();
    }
}

// Colliders are reached through their body's chain, as the world holds no list of them.
void b2PhysicsWorld::RefreshTuningValues()
{
    for (b2Body* body = m_World->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        for (b2Collider* collider = RecordOf(body)->GetColliders(); collider != nullptr; collider = collider->GetNext())
            collider->RefreshRestitutionThreshold();
    }
}

bool b2PhysicsWorld::IsLocked() const
{
    return m_World->IsLocked();
}

int b2PhysicsWorld::GetBodyCount() const
{
    return m_World->GetBodyCount();
}

int b2PhysicsWorld::GetContactCount() const
{
    return m_World->GetContactCount();
}

b2RigidBody* b2PhysicsWorld::GetFirstBody() const
{
    b2Body* body = m_World->GetBodyList();
    return body != nullptr ? RecordOf(body) : nullptr;
}

// Reads the given body's record, so fetch the next body before passing the current one to
// RemoveBody.
b2RigidBody* b2PhysicsWorld::GetNextBody(const b2RigidBody* body)
{
    const b2Body* next = body->m_Body->GetNext();
    return next != nullptr ? RecordOf(next) : nullptr;
}

// Changes only the pointer on the callbacks object; the solver stays registered with that object.
// The filter is not owned.
void b2PhysicsWorld::InstallContactFilter(b2WorldContactFilter* filter)
{
    m_Callbacks->filter = filter;
}

void b2PhysicsWorld::InstallContactListener(b2WorldContactListener* listener)
{
    m_Callbacks->listener = listener;
}

namespace
{
// The pair search's receiver that makes nothing of the pairs it is given.
struct DiscardedPairs
{
    // The solver's pair search calls this by name with the user data of both proxies. Creating
    // contacts is the receiver's job, so an empty body means none are made.
    void AddPair(void*, void*) {}
};
} // namespace

// UpdatePairs clears its buffer of moved proxies once it has reported the pairs, so the next step
// no longer sees those moves. Contacts that already exist stay.
void b2PhysicsWorld::DiscardPendingPairs()
{
    if (m_World->IsLocked())
        return;
    // The world hands out its contact manager read-only; the manager itself is not const.
    DiscardedPairs discard;
    const_cast<b2ContactManager&>(m_World->GetContactManager()).m_broadPhase.UpdatePairs(&discard);
}

// The list holds pairs whose bounding boxes overlap, so a contact in it need not be touching.
b2Contact* b2PhysicsWorld::GetFirstContact() const
{
    return m_World->GetContactList();
}

// The result carries no layer record, hence no owner to tell when it goes.
b2Joint* b2PhysicsWorld::AddAxisJoint(b2RigidBody* bodyA, b2RigidBody* bodyB, b2Vector anchor, b2Vector axis)
{
    if (m_World->IsLocked() || bodyA == nullptr || bodyB == nullptr || bodyA->m_World != this || bodyB->m_World != this)
        return nullptr;
    // The length test must come before the division below: a zero axis would yield non-finite
    // components.
    if (!b2IsWithinWorld(anchor) || !b2IsFinite(axis) || b2Length(axis) < b2FloatEpsilon)
    {
        ErrorString("2D world: an axis joint needs a finite anchor and a non-zero axis; none was made.");
        return nullptr;
    }
    b2WheelJointDef definition;
    // Initialize takes world-space values and converts them to each body's local frame at the
    // current poses, so place the bodies first. The axis is scaled to unit length: (3, 4) has
    // length 5 and becomes (0.6, 0.8).
    definition.Initialize(bodyA->m_Body, bodyB->m_Body, ToSolver(anchor), ToSolver((1.0f / b2Length(axis)) * axis));
    // Without this the solver would make no contacts between the two joined bodies.
    definition.collideConnected = true;
    definition.enableMotor = false;
    definition.maxMotorTorque = 0.0f;
    definition.motorSpeed = 0.0f;
    definition.stiffness = 0.0f; // no spring: the body slides freely along the axis
    definition.damping = 0.0f;
    return m_World->CreateJoint(&definition);
}

