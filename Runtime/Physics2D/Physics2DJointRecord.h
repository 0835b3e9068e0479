#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Physics2D/Kit/b2Math.h"
#include "Runtime/Physics2D/Physics2DListNode.h"

namespace Tavix
{
class Component;
}

// A joint of the solver as the manager sees it: the reaction it carries at the last step.
class b2PhysicsJoint
{
public:
    virtual b2Vector ReactionForce(float inverseDt) const = 0;
    virtual float ReactionTorque(float inverseDt) const = 0;

protected:
    ~b2PhysicsJoint() = default;
};

// What the manager reads of a 2D joint component, embedded in it and linked into the manager's joint
// list while the joint exists. The joint breaks after a step whose reaction force is longer than
// breakForce, or whose (signed) reaction torque is greater than breakTorque; infinity never breaks.
struct Physics2DJointRecord
{
    explicit Physics2DJointRecord(Tavix::Component* inComponent) : node(this), component(inComponent) {}

    Physics2DListNode<Physics2DJointRecord> node;
    Tavix::Component* component;
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    b2PhysicsJoint* joint = nullptr; // may be null
};

// A component that takes one call per fixed step while linked into the manager's list.
struct Physics2DStepRecord
{
    using StepFunction = void (*)(void* target, float dt);
    Physics2DStepRecord() : node(this) {}

    Physics2DListNode<Physics2DStepRecord> node;
    void* target = nullptr; // the call happens only when non-null
    StepFunction step = nullptr;
};
