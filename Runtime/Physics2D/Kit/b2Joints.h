#pragma once

#include <cstdint>
#include <variant>

#include "Runtime/Physics2D/Kit/b2Math.h"

// Joints of a 2D world: the eleven kinds, made from our definitions by b2PhysicsWorld::CreateJoint and
// carried by the solver's own joint classes. Frequencies and damping ratios become the solver's spring
// stiffness and damping through its helpers; the rope is a distance joint with only a maximum length.
// Soft-constraint figures, warm starting and iteration details are the solver's. Main thread.

class b2Joint; // the solver's joint
class b2RigidBody;

enum b2JointKind : int32_t
{
    kRevoluteJoint = 1,
    kPrismaticJoint = 2,
    kDistanceJoint = 3,
    kPulleyJoint = 4,
    kMouseJoint = 5,
    kGearJoint = 6,
    kWheelJoint = 7,
    kWeldJoint = 8,
    kFrictionJoint = 9,
    kRopeJoint = 10,
    kMotorJoint = 11
};

// The engine component behind a joint: told when the joint goes without being asked to (one of its
// bodies or a joint it gears was removed, or the world ended).
class b2JointOwner
{
public:
    virtual void OnLibraryJointGone(b2Joint* joint) = 0;

protected:
    ~b2JointOwner() = default;
};

// The leading fields of every definition; kind is set by each definition's constructor.
struct b2JointDefBase
{
    b2JointKind kind;
    b2JointOwner* userData = nullptr;
    b2RigidBody* bodyA = nullptr;
    b2RigidBody* bodyB = nullptr;
    bool collideConnected = false;

protected:
    explicit b2JointDefBase(b2JointKind inKind) : kind(inKind) {}
};

struct b2RevoluteJointDefinition : b2JointDefBase
{
    b2RevoluteJointDefinition() : b2JointDefBase(kRevoluteJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;
};

struct b2PrismaticJointDefinition : b2JointDefBase
{
    b2PrismaticJointDefinition() : b2JointDefBase(kPrismaticJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    b2Vector localAxisA{1.0f, 0.0f};
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
};

struct b2DistanceJointDefinition : b2JointDefBase
{
    b2DistanceJointDefinition() : b2JointDefBase(kDistanceJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    float length = 1.0f;
    float frequencyHz = 0.0f; // 0: rigid
    float dampingRatio = 0.0f;
};

struct b2PulleyJointDefinition : b2JointDefBase
{
    b2PulleyJointDefinition() : b2JointDefBase(kPulleyJoint) {}
    b2Vector groundAnchorA{-1.0f, 1.0f};
    b2Vector groundAnchorB{1.0f, 1.0f};
    b2Vector localAnchorA{-1.0f, 0.0f};
    b2Vector localAnchorB{1.0f, 0.0f};
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f; // above float epsilon
};

// Pulls body B's anchor towards worldTarget; bodyA only anchors the joint.
struct b2MouseJointDefinition : b2JointDefBase
{
    b2MouseJointDefinition() : b2JointDefBase(kMouseJoint) {}
    b2Vector worldTarget;
    b2Vector localAnchorB;
    float maxForce = 0.0f;
    float frequencyHz = 5.0f; // below 0.0001 taken as 0.0001
    float dampingRatio = 0.7f;
};

// Couples two revolute or prismatic joints: coordinate1 + ratio * coordinate2 stays constant.
struct b2GearJointDefinition : b2JointDefBase
{
    b2GearJointDefinition() : b2JointDefBase(kGearJoint) {}
    b2Joint* joint1 = nullptr;
    b2Joint* joint2 = nullptr;
    float ratio = 1.0f;
};

struct b2WheelJointDefinition : b2JointDefBase
{
    b2WheelJointDefinition() : b2JointDefBase(kWheelJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    b2Vector localAxisA{1.0f, 0.0f};
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequencyHz = 2.0f; // 0: no spring
    float dampingRatio = 0.7f;
};

struct b2WeldJointDefinition : b2JointDefBase
{
    b2WeldJointDefinition() : b2JointDefBase(kWeldJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    float referenceAngle = 0.0f;
    float frequencyHz = 0.0f; // 0: rigid
    float dampingRatio = 0.0f;
};

struct b2FrictionJointDefinition : b2JointDefBase
{
    b2FrictionJointDefinition() : b2JointDefBase(kFrictionJoint) {}
    b2Vector localAnchorA;
    b2Vector localAnchorB;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
};

struct b2RopeJointDefinition : b2JointDefBase
{
    b2RopeJointDefinition() : b2JointDefBase(kRopeJoint) {}
    b2Vector localAnchorA{-1.0f, 0.0f};
    b2Vector localAnchorB{1.0f, 0.0f};
    float maxLength = 0.0f;
};

struct b2MotorJointDefinition : b2JointDefBase
{
    b2MotorJointDefinition() : b2JointDefBase(kMotorJoint) {}
    b2Vector linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f; // 0 to 1
};

// A definition of any kind, held by value.
using b2AnyJointDefinition =
    std::variant<b2RevoluteJointDefinition, b2PrismaticJointDefinition, b2DistanceJointDefinition, b2PulleyJointDefinition,
                 b2MouseJointDefinition, b2GearJointDefinition, b2WheelJointDefinition, b2WeldJointDefinition,
                 b2FrictionJointDefinition, b2RopeJointDefinition, b2MotorJointDefinition>;
// Copies a definition by its kind; false (nothing copied) for a kind outside 1-11.
bool b2CopyJointDefinition(const b2JointDefBase& from, b2AnyJointDefinition& to);
b2JointDefBase& b2GetDefinitionBase(b2AnyJointDefinition& definition);

// Fills bodies, both local anchors from a world anchor and localAxisA from a world axis.
void WheelJointDefSetUp(b2WheelJointDefinition& definition, b2RigidBody* bodyA, b2RigidBody* bodyB, b2Vector anchor,
                        b2Vector axis);

// Of a joint made by CreateJoint (a joint made otherwise, such as an axis joint, has kind 0, no owner and
// no definition).
int32_t b2GetJointKind(const b2Joint* joint);
b2JointOwner* b2GetJointOwner(const b2Joint* joint);
b2RigidBody* b2GetJointBodyA(const b2Joint* joint);
b2RigidBody* b2GetJointBodyB(const b2Joint* joint);
b2Vector b2GetJointWorldAnchorA(const b2Joint* joint);
b2Vector b2GetJointWorldAnchorB(const b2Joint* joint);
// The force and torque on body B over the last step: its accumulated impulse times inverseDt.
b2Vector b2GetJointReactionForce(const b2Joint* joint, float inverseDt);
float b2GetJointReactionTorque(const b2Joint* joint, float inverseDt);
// The number a definition dump prints for this joint; 0 until someone numbers the joints.
int32_t b2GetJointDumpIndex(const b2Joint* joint);
void b2SetJointDumpIndex(b2Joint* joint, int32_t index);
// Prints the joint as definition text to standard output, with the bodies' and joints' dump numbers
// as they stand.
void b2DumpJointDefinition(const b2Joint* joint);
