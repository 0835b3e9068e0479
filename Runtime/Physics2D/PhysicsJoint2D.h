#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics2D/Kit/b2Joints.h"
#include "Runtime/Physics2D/Physics2DJointRecord.h"

class PhysicsBody2D;

// The engine's 2D joint, as far as the world needs one: while it is enabled on an active game object
// that has a PhysicsBody2D with a body, it owns one library joint of its definition's kind between that
// body (A) and the connected body component's (B, the ground body without one), and is tested for
// breaking after every step. Gear joints need other joint components and are not made here. Not stored
// yet (its stored form arrives with the 2D joint components). Main thread.
class PhysicsJoint2D : public Behaviour, public b2PhysicsJoint, public b2JointOwner
{
    TAVIX_DECLARE_OBJECT(PhysicsJoint2D, Behaviour)

public:
    PhysicsJoint2D(MemoryLabel label, ObjectCreationMode mode);

    // Bodies and owner of the definition are filled in when the joint is made. The joint is made again.
    // False (nothing changes) for a kind outside 1-11 or a gear.
    bool SetDefinition(const b2JointDefBase& definition);
    // Null: the ground body. The joint is made again.
    void SetConnectedBody(PhysicsBody2D* body);
    // Infinity never breaks.
    void SetBreakForce(float force) { m_Record.breakForce = force; }
    void SetBreakTorque(float torque) { m_Record.breakTorque = torque; }
    float GetBreakForce() const { return m_Record.breakForce; }
    float GetBreakTorque() const { return m_Record.breakTorque; }

    b2Joint* GetLibraryJoint() const { return m_Joint; }
    // Destroys the library joint, then makes it again when the game object is active and the component
    // enabled.
    void RecreateLibraryJoint();

    // b2PhysicsJoint: the reaction over the last step (0 without a library joint).
    b2Vector ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    // b2JointOwner
    void OnLibraryJointGone(b2Joint* joint) override;

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    void CreateLibraryJoint();
    void DestroyLibraryJoint();

    b2AnyJointDefinition m_Definition = b2DistanceJointDefinition();
    int32_t m_ConnectedBodyID = 0; // instance id of the connected PhysicsBody2D; 0 for the ground body
    Physics2DJointRecord m_Record;
    b2Joint* m_Joint = nullptr;
};

// The joint component drops its library joint and, when its game object is active and it is enabled,
// makes it again. notPlaying makes no difference here: there is no edit-time joint.
void RecreateJointComponent(PhysicsJoint2D& joint, bool notPlaying);
