#pragma once

#include <cstdint>

#include "Runtime/Physics2D/Kit/b2Contacts.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"

class b2Joint; // the solver's joint
struct b2JointDefBase;
class b2SolverCallbacks;
class b2World;

// One 2D simulation on the solver: its bodies, gravity and the step. The solver keeps its own
// allocators, bounds tree, islands, contact solver and impact-time handling; this layer adds the
// tuning values it reads per step and refuses every non-finite number before it reaches the solver
// (the solver's own checks may end the process). Main thread.
//
// Where the solver differs from the documented library: a dynamic body without the continuous flag
// still gets impact-time handling against static bodies; chains are one-sided; the fat-box growth of
// the bounds tree and the solver's figures (block-solver tolerances, per-step limits of 2 units and
// pi/2 radians on top of the tuning values' speed limits) are the solver's.
class b2PhysicsWorld
{
public:
    // A non-finite gravity is replaced by (0, 0) with an error.
    explicit b2PhysicsWorld(b2Vector gravity);
    ~b2PhysicsWorld();
    b2PhysicsWorld(const b2PhysicsWorld&) = delete;
    b2PhysicsWorld& operator=(const b2PhysicsWorld&) = delete;

    // Null while the world steps, or (with an error) for non-finite values or a dynamic body without
    // an owner.
    b2RigidBody* AddBody(const b2RigidBodyDef& definition);
    // Removes the body with its colliders and contacts; refused while the world steps.
    bool RemoveBody(b2RigidBody* body);

    // Iteration counts above this are taken as this.
    static constexpr int kMaxSolverIterations = 1000;

    // Clamps every body's speeds (b2RigidBody::ClampSpeeds), then one solver step. Refused with an
    // error for a non-finite dt; a dt of 0 or below moves nothing.
    void StepWorld(float dt, int velocityIterations, int positionIterations);

    // Refused (false, an error) when not finite.
    bool SetGravity(b2Vector gravity);
    b2Vector GetGravity() const;
    // Wakes every dynamic body whose gravity scale is not 0.
    void WakeBodiesUnderGravity();
    // After the tuning values changed: every collider's restitution cut-off.
    void RefreshTuningValues();

    bool IsLocked() const;
    int GetBodyCount() const;
    int GetContactCount() const;
    // Newest first; null at the end.
    b2RigidBody* GetFirstBody() const;
    static b2RigidBody* GetNextBody(const b2RigidBody* body);

    // The engine's filter and listener (null: the default pair test, no events); they must outlive the
    // world or be replaced first.
    void InstallContactFilter(b2WorldContactFilter* filter);
    void InstallContactListener(b2WorldContactListener* listener);
    // Empties the pair search's moved proxies without making contacts: an empty pair search, as the
    // solver has no call of its own for it. Pairs of those moves appear once a proxy moves again.
    void DiscardPendingPairs();
    // Null at the end; b2GetNextContact walks on.
    b2Contact* GetFirstContact() const;

    // A wheel joint (no spring, no motor, limit off) that lets bodyB move only along axis (world) and
    // turn, anchored at anchor (world); the two bodies keep colliding. Null while the world steps.
    b2Joint* AddAxisJoint(b2RigidBody* bodyA, b2RigidBody* bodyB, b2Vector anchor, b2Vector axis);
    // A joint of the definition's kind between its two bodies of this world (b2Joints.h). Null for a kind
    // outside 1-11, while the world steps, or (with an error) for values the solver cannot take.
    b2Joint* CreateJoint(const b2JointDefBase& definition);
    // Refused while the world steps. Gears over the joint go with it (their owners are told). A joint goes
    // with either of its bodies on its own (its owner is told).
    bool RemoveJoint(b2Joint* joint);

    b2World* GetSolverWorld() const { return m_World; }
    b2SolverCallbacks* GetSolverCallbacks() const { return m_Callbacks; }

private:
    // Destroys the joint after the gears that read it, and frees the layer's record.
    void DetachJoint(b2Joint* joint, bool notifyOwner);
    void DetachBodyJoints(b2RigidBody* body);

    b2World* m_World = nullptr;
    b2SolverCallbacks* m_Callbacks = nullptr;
};
