/*
 * Makes, removes, reads and prints the joints of a 2D world on top of Box2D. CreateJoint takes one
 * of our definitions, copies it by kind while checking its values, builds the matching solver
 * joint and hangs a JointRecord with that copy on the joint's user data. Kind, owner and dump
 * number are later read back through that record, while bodies, anchors and loads come from the
 * solver joint itself. Removal runs through DetachJoint, which takes down dependent gears first,
 * then frees the record and tells the owner if asked. The dump prints the stored definition, so
 * body and joint dump numbers must be set before it runs.
 */
#include "Runtime/Physics2D/Kit/b2Joints.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <variant>

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_friction_joint.h>
#include <box2d/b2_gear_joint.h>
#include <box2d/b2_motor_joint.h>
#include <box2d/b2_mouse_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_pulley_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_weld_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"

namespace
{
using JointDefinition = b2AnyJointDefinition;

// What the layer keeps beside each joint it made (the joint's user data): the definition it came from
// (the dump prints it; the solver keeps springs as stiffness) and the dump number.
struct JointRecord
{
    // A gear's copy holds pointers to the two joints it couples. They stay valid as long as the
    // record does, because DetachJoint destroys a gear before either of its joints.
    JointDefinition definition;
    // Set from outside through b2SetJointDumpIndex; 0 until then, which looks the same as a real
    // index of 0.
    int32_t dumpIndex = 0;
};

// A mouse joint's frequency below this is taken as this.
constexpr float kMinMouseFrequency = 0.0001f;
// Revolute limits closer than this act as one angle.
constexpr float kFixedLimitSpread = 2.0f * kAngularTolerance;

b2Vec2 ToSolver(b2Vector v)
{
    return b2Vec2(v.x, v.y);
}

b2Vector FromSolver(const b2Vec2& v)
{
    return b2Vector(v.x, v.y);
}

// Declared ahead because CopyBase and MakeSolverJoint use it before its definition at the end of
// this namespace.
b2Body* SolverBody(const b2RigidBody* body);

// The user data pointer is set by CreateJoint right after the solver joint is made. Null in gives
// null out, so the readers below need no null check of their own before calling this.
JointRecord* RecordOf(const b2Joint* joint)
{
    return joint != nullptr
               ? reinterpret_cast<JointRecord*>(const_cast<b2Joint*>(joint)->GetUserData().pointer)
               : nullptr;
}

// The variant's alternatives all derive from b2JointDefBase, and the spelled-out return type gives
// the visitor one result type for them. The pointer leads into the record and dies with it.
const b2JointDefBase* BaseOf(const JointRecord* record)
{
    return record != nullptr ? std::visit([](const auto& d) -> const b2JointDefBase* { return &d; }, record->definition)
                             : nullptr;
}

// A solver body's user data holds its b2RigidBody, the way back from the solver's objects to ours.
b2RigidBody* BodyRecordOf(b2Body* body)
{
    return body != nullptr ? reinterpret_cast<b2RigidBody*>(body->GetUserData().pointer) : nullptr;
}

// Rejects NaN as well as the infinities. NaN matters most: it would pass the range tests in
// RefusalOf, since NaN < 0 and NaN > x are both false.
bool Finite(std::initializer_list<float> values)
{
    for (float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

bool Within(std::initializer_list<b2Vector> values)
{
    for (const b2Vector& value : values)
    {
        if (!b2IsWithinWorld(value))
            return false;
    }
    return true;
}

// The kinds with a single coordinate, an angle or a translation, which is what a gear can couple.
// Null counts as no, so the gear check needs no separate null test.
bool IsCoordinateJoint(const b2Joint* joint)
{
    return joint != nullptr && (joint->GetType() == e_revoluteJoint || joint->GetType() == e_prismaticJoint);
}

// Why a definition cannot be made, or null.
const char* RefusalOf(const b2RevoluteJointDefinition& d)
{
    // The finiteness test comes before the comparisons in each of these overloads, because a NaN
    // torque would answer false to "below 0" and be accepted.
    if (!Within({d.localAnchorA, d.localAnchorB}) ||
        !Finite({d.referenceAngle, d.lowerAngle, d.upperAngle, d.motorSpeed, d.maxMotorTorque}))
        return "its anchors and angles must be finite";
    return d.lowerAngle > d.upperAngle || d.maxMotorTorque < 0.0f ? "the lower angle is above the upper one or the torque below 0"
                                                                  : nullptr;
}
const char* RefusalOf(const b2PrismaticJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB, d.localAxisA}) ||
        !Finite({d.referenceAngle, d.lowerTranslation, d.upperTranslation, d.maxMotorForce, d.motorSpeed}))
        return "its anchors, axis and limits must be finite";
    // The solver normalises this axis, so its length does not matter as long as it has a
    // direction: (0, 2) acts as (0, 1), while (0, 0) has nothing to normalise.
    if (b2Length(d.localAxisA) < b2FloatEpsilon)
        return "its axis is zero";
    return d.lowerTranslation > d.upperTranslation || d.maxMotorForce < 0.0f
               ? "the lower translation is above the upper one or the force below 0"
               : nullptr;
}
const char* RefusalOf(const b2DistanceJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB}) || !Finite({d.length, d.frequencyHz, d.dampingRatio}))
        return "its anchors and values must be finite";
    return d.length < 0.0f || d.frequencyHz < 0.0f || d.dampingRatio < 0.0f ? "a value is below 0" : nullptr;
}
const char* RefusalOf(const b2PulleyJointDefinition& d)
{
    if (!Within({d.groundAnchorA, d.groundAnchorB, d.localAnchorA, d.localAnchorB}) ||
        !Finite({d.lengthA, d.lengthB, d.ratio}))
        return "its anchors and values must be finite";
    // The solver keeps lengthA + ratio * lengthB constant, so a ratio near 0 would cut side B out
    // of the constraint.
    return d.ratio <= b2FloatEpsilon || d.lengthA < 0.0f || d.lengthB < 0.0f ? "its ratio must be above 0 and its lengths at least 0"
                                                                             : nullptr;
}
const char* RefusalOf(const b2MouseJointDefinition& d)
{
    if (!Within({d.worldTarget, d.localAnchorB}) || !Finite({d.maxForce, d.frequencyHz, d.dampingRatio}))
        return "its target, anchor and values must be finite";
    return d.maxForce < 0.0f || d.frequencyHz < 0.0f || d.dampingRatio < 0.0f ? "a value is below 0" : nullptr;
}
const char* RefusalOf(const b2GearJointDefinition& d)
{
    if (!Finite({d.ratio}))
        return "its ratio must be finite";
    // Null joints fail here too, through IsCoordinateJoint. CreateJoint relies on that when it
    // follows joint1 and joint2 after this check has passed.
    if (!IsCoordinateJoint(d.joint1) || !IsCoordinateJoint(d.joint2) || d.joint1 == d.joint2)
        return "it needs two different revolute or prismatic joints";
    return nullptr;
}
const char* RefusalOf(const b2WheelJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB, d.localAxisA}) ||
        !Finite({d.maxMotorTorque, d.motorSpeed, d.frequencyHz, d.dampingRatio}))
        return "its anchors, axis and values must be finite";
    if (b2Length(d.localAxisA) < b2FloatEpsilon)
        return "its axis is zero";
    return d.maxMotorTorque < 0.0f || d.frequencyHz < 0.0f || d.dampingRatio < 0.0f ? "a value is below 0" : nullptr;
}
const char* RefusalOf(const b2WeldJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB}) || !Finite({d.referenceAngle, d.frequencyHz, d.dampingRatio}))
        return "its anchors and values must be finite";
    return d.frequencyHz < 0.0f || d.dampingRatio < 0.0f ? "a value is below 0" : nullptr;
}
const char* RefusalOf(const b2FrictionJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB}) || !Finite({d.maxForce, d.maxTorque}))
        return "its anchors and limits must be finite";
    return d.maxForce < 0.0f || d.maxTorque < 0.0f ? "a limit is below 0" : nullptr;
}
const char* RefusalOf(const b2RopeJointDefinition& d)
{
    if (!Within({d.localAnchorA, d.localAnchorB}) || !Finite({d.maxLength}))
        return "its anchors and length must be finite";
    return d.maxLength < 0.0f ? "its length is below 0" : nullptr;
}
const char* RefusalOf(const b2MotorJointDefinition& d)
{
    if (!Within({d.linearOffset}) || !Finite({d.angularOffset, d.maxForce, d.maxTorque, d.correctionFactor}))
        return "its offsets and values must be finite";
    // The correction factor is the share of the remaining offset error the joint tries to close in
    // one step: at 0.3 an error of 1 aims at 0.3, within the force and torque limits.
    return d.maxForce < 0.0f || d.maxTorque < 0.0f || d.correctionFactor < 0.0f || d.correctionFactor > 1.0f
               ? "a limit is below 0 or the correction factor outside 0 to 1"
               : nullptr;
}

// The owner in userData is not passed to the solver: the solver joint's user data is reserved for
// the JointRecord, whose definition carries the owner.
void CopyBase(const b2JointDefBase& from, b2JointDef& to)
{
    to.bodyA = SolverBody(from.bodyA);
    to.bodyB = SolverBody(from.bodyB);
    to.collideConnected = from.collideConnected;
}

// The base and the two local anchors, which most kinds share.
template <class Definition, class SolverDefinition>
void CopyBaseAndAnchors(const Definition& from, SolverDefinition& to)
{
    CopyBase(from, to);
    to.localAnchorA = ToSolver(from.localAnchorA);
    to.localAnchorB = ToSolver(from.localAnchorB);
}

// The solver joint of one definition.
b2Joint* CreateSolverJoint(b2World& world, const b2RevoluteJointDefinition& d, b2Body*, b2Body*)
{
    // The limits below are adjusted only in the solver's definition. The record keeps the caller's
    // values, so a dump prints the original upper angle even when the joint was made with both
    // limits equal.
    b2RevoluteJointDef s;
    CopyBaseAndAnchors(d, s);
    s.referenceAngle = d.referenceAngle;
    s.enableLimit = d.enableLimit;
    s.lowerAngle = d.lowerAngle;
    // Limits closer than the angular slop are one fixed angle, the lower one: the solver would
    // leave the arm anywhere between them.
    s.upperAngle = std::fabs(d.upperAngle - d.lowerAngle) < kFixedLimitSpread ? d.lowerAngle : d.upperAngle;
    s.enableMotor = d.enableMotor;
    s.motorSpeed = d.motorSpeed;
    s.maxMotorTorque = d.maxMotorTorque;
    return world.CreateJoint(&s);
}

b2Joint* CreateSolverJoint(b2World& world, const b2PrismaticJointDefinition& d, b2Body*, b2Body*)
{
    b2PrismaticJointDef s;
    CopyBaseAndAnchors(d, s);
    s.localAxisA = ToSolver(d.localAxisA);
    s.referenceAngle = d.referenceAngle;
    s.enableLimit = d.enableLimit;
    s.lowerTranslation = d.lowerTranslation;
    s.upperTranslation = d.upperTranslation;
    s.enableMotor = d.enableMotor;
    s.maxMotorForce = d.maxMotorForce;
    s.motorSpeed = d.motorSpeed;
    return world.CreateJoint(&s);
}

// Frequency picks between two joints: above 0 a spring that rests at the length, at 0 a rigid rod.
// With length 3 and frequency 0 both bounds become 3, and the solver holds the distance there.
b2Joint* CreateSolverJoint(b2World& world, const b2DistanceJointDefinition& d, b2Body* bodyA, b2Body* bodyB)
{
    b2DistanceJointDef s;
    CopyBaseAndAnchors(d, s);
    s.length = d.length;
    if (d.frequencyHz > 0.0f)
    {
        // A spring around the length, free to stretch and close.
        b2LinearStiffness(s.stiffness, s.damping, d.frequencyHz, d.dampingRatio, bodyA, bodyB);
        // The bounds must differ for the spring to act: with equal bounds the solver treats the
        // joint as rigid and ignores the stiffness.
        s.minLength = 0.0f;
        s.maxLength = FLT_MAX; // the solver clamps it to its own bound
    }
    else
    {
        s.stiffness = s.damping = 0.0f;
        s.minLength = s.maxLength = d.length;
    }
    return world.CreateJoint(&s);
}

// Slack up to the maximum length, then a hard stop: only the upper bound of a distance joint.
b2Joint* CreateSolverJoint(b2World& world, const b2RopeJointDefinition& d, b2Body*, b2Body*)
{
    // With no stiffness and the lower bound at 0 nothing pushes or pulls inside the range. For a
    // maximum of 5 the bodies move freely at distance 3 and are held back only at 5.
    b2DistanceJointDef s;
    CopyBaseAndAnchors(d, s);
    s.length = d.maxLength;
    s.minLength = 0.0f;
    s.maxLength = d.maxLength;
    s.stiffness = s.damping = 0.0f;
    return world.CreateJoint(&s);
}

// The ground anchors are world points and the local anchors lie in each body's frame. With lengths
// 4 and 3 and ratio 2 the solver keeps 4 + 2 * 3 = 10, so side A growing by 2 shortens side B by
// 1.
b2Joint* CreateSolverJoint(b2World& world, const b2PulleyJointDefinition& d, b2Body*, b2Body*)
{
    b2PulleyJointDef s;
    CopyBase(d, s);
    s.groundAnchorA = ToSolver(d.groundAnchorA);
    s.groundAnchorB = ToSolver(d.groundAnchorB);
    s.localAnchorA = ToSolver(d.localAnchorA);
    s.localAnchorB = ToSolver(d.localAnchorB);
    s.lengthA = d.lengthA;
    s.lengthB = d.lengthB;
    s.ratio = d.ratio;
    return world.CreateJoint(&s);
}

// The solver anchors body B where the target is at creation; made there at the given anchor, the
// target then moves to where it belongs.
b2Joint* CreateSolverJoint(b2World& world, const b2MouseJointDefinition& d, b2Body* bodyA, b2Body* bodyB)
{
    b2MouseJointDef s;
    CopyBase(d, s);
    // The constructor derives the anchor on body B from this target. Giving it the final target
    // straight away would anchor the body at that point instead of at localAnchorB, and nothing
    // would pull.
    s.target = bodyB->GetWorldPoint(ToSolver(d.localAnchorB));
    s.maxForce = d.maxForce;
    // RefusalOf lets a frequency of 0 through, so the floor applies here and keeps the spring from
    // having zero stiffness.
    b2LinearStiffness(s.stiffness, s.damping, std::fmax(d.frequencyHz, kMinMouseFrequency), d.dampingRatio, bodyA,
                      bodyB);
    b2MouseJoint* joint = static_cast<b2MouseJoint*>(world.CreateJoint(&s));
    joint->SetTarget(ToSolver(d.worldTarget));
    return joint;
}

// The definition's own bodyA and bodyB are ignored, and CreateJoint does not check them for this
// kind.
b2Joint* CreateSolverJoint(b2World& world, const b2GearJointDefinition& d, b2Body*, b2Body*)
{
    b2GearJointDef s;
    s.collideConnected = d.collideConnected;
    // The gear's bodies are those the two joints drive.
    s.bodyA = d.joint1->GetBodyB();
    s.bodyB = d.joint2->GetBodyB();
    // The solver's gear keeps these two pointers and reads the joints while it solves, hence the
    // removal order in DetachJoint.
    s.joint1 = d.joint1;
    s.joint2 = d.joint2;
    // The solver holds coordinate1 + ratio * coordinate2 constant: with ratio 2, joint 1 turning
    // by 1 radian moves joint 2 by -0.5.
    s.ratio = d.ratio;
    return world.CreateJoint(&s);
}

b2Joint* CreateSolverJoint(b2World& world, const b2WheelJointDefinition& d, b2Body* bodyA, b2Body* bodyB)
{
    b2WheelJointDef s;
    CopyBaseAndAnchors(d, s);
    s.localAxisA = ToSolver(d.localAxisA);
    s.enableMotor = d.enableMotor;
    s.maxMotorTorque = d.maxMotorTorque;
    s.motorSpeed = d.motorSpeed;
    // Zero stiffness means no suspension here: the wheel then slides freely along the axis. That
    // differs from the distance and weld joints, where frequency 0 means rigid.
    s.stiffness = s.damping = 0.0f;
    if (d.frequencyHz > 0.0f)
        b2LinearStiffness(s.stiffness, s.damping, d.frequencyHz, d.dampingRatio, bodyA, bodyB);
    return world.CreateJoint(&s);
}

// The spring acts on the angle only. At frequency 0 the stiffness stays 0 and the solver holds the
// angle rigidly, while the anchor point is held rigidly in both cases.
b2Joint* CreateSolverJoint(b2World& world, const b2WeldJointDefinition& d, b2Body* bodyA, b2Body* bodyB)
{
    b2WeldJointDef s;
    CopyBaseAndAnchors(d, s);
    s.referenceAngle = d.referenceAngle;
    s.stiffness = s.damping = 0.0f;
    // The stiffness comes from the bodies' inertia at this moment, as b2LinearStiffness takes it
    // from their masses for the other springs. Changing a mass later leaves it as it was, and the
    // spring then swings at another frequency.
    if (d.frequencyHz > 0.0f)
        b2AngularStiffness(s.stiffness, s.damping, d.frequencyHz, d.dampingRatio, bodyA, bodyB);
    return world.CreateJoint(&s);
}

b2Joint* CreateSolverJoint(b2World& world, const b2FrictionJointDefinition& d, b2Body*, b2Body*)
{
    b2FrictionJointDef s;
    CopyBaseAndAnchors(d, s);
    s.maxForce = d.maxForce;
    s.maxTorque = d.maxTorque;
    return world.CreateJoint(&s);
}

b2Joint* CreateSolverJoint(b2World& world, const b2MotorJointDefinition& d, b2Body*, b2Body*)
{
    b2MotorJointDef s;
    CopyBase(d, s);
    s.linearOffset = ToSolver(d.linearOffset);
    s.angularOffset = d.angularOffset;
    s.maxForce = d.maxForce;
    s.maxTorque = d.maxTorque;
    s.correctionFactor = d.correctionFactor;
    return world.CreateJoint(&s);
}

// The definition's kind picks its overload.
b2Joint* MakeSolverJoint(b2World& world, const b2JointDefBase& base)
{
    // Handed to each overload so that they share one signature; only those that compute a spring
    // or the mouse anchor read them. For a gear they may be null, which its overload does not
    // notice.
    b2Body* bodyA = SolverBody(base.bodyA);
    b2Body* bodyB = SolverBody(base.bodyB);
    switch (base.kind)
    {
    case kRevoluteJoint: return CreateSolverJoint(world, static_cast<const b2RevoluteJointDefinition&>(base), bodyA, bodyB);
    case kPrismaticJoint: return CreateSolverJoint(world, static_cast<const b2PrismaticJointDefinition&>(base), bodyA, bodyB);
    case kDistanceJoint: return CreateSolverJoint(world, static_cast<const b2DistanceJointDefinition&>(base), bodyA, bodyB);
    case kRopeJoint: return CreateSolverJoint(world, static_cast<const b2RopeJointDefinition&>(base), bodyA, bodyB);
    case kPulleyJoint: return CreateSolverJoint(world, static_cast<const b2PulleyJointDefinition&>(base), bodyA, bodyB);
    case kMouseJoint: return CreateSolverJoint(world, static_cast<const b2MouseJointDefinition&>(base), bodyA, bodyB);
    case kGearJoint: return CreateSolverJoint(world, static_cast<const b2GearJointDefinition&>(base), bodyA, bodyB);
    case kWheelJoint: return CreateSolverJoint(world, static_cast<const b2WheelJointDefinition&>(base), bodyA, bodyB);
    case kWeldJoint: return CreateSolverJoint(world, static_cast<const b2WeldJointDefinition&>(base), bodyA, bodyB);
    case kFrictionJoint: return CreateSolverJoint(world, static_cast<const b2FrictionJointDefinition&>(base), bodyA, bodyB);
    case kMotorJoint: return CreateSolverJoint(world, static_cast<const b2MotorJointDefinition&>(base), bodyA, bodyB);
    }
    // Reached only for a kind outside the list. CreateJoint has turned those away through
    // CopyDefinition, and so it uses the result without a null check.
    return nullptr;
}

// The result says only whether the kind matched. A definition with bad values still returns true
// and is still copied, with the reason left in refusal. The cast trusts kind, so it must name the
// definition's real type.
template <class Definition>
bool StoreIfKind(const b2JointDefBase& base, b2JointKind kind, JointDefinition& out, const char*& refusal)
{
    if (base.kind != kind)
        return false;
    const auto& definition = static_cast<const Definition&>(base);
    refusal = RefusalOf(definition);
    out = definition;
    return true;
}

// The definition copied by its kind; false for a kind outside 1-11.
bool CopyDefinition(const b2JointDefBase& base, JointDefinition& out, const char*& refusal)
{
    // The first match ends the chain, so the variant holds the alternative that belongs to kind.
    // Without a match neither out nor refusal is written.
    return StoreIfKind<b2RevoluteJointDefinition>(base, kRevoluteJoint, out, refusal) ||
           StoreIfKind<b2PrismaticJointDefinition>(base, kPrismaticJoint, out, refusal) ||
           StoreIfKind<b2DistanceJointDefinition>(base, kDistanceJoint, out, refusal) ||
           StoreIfKind<b2PulleyJointDefinition>(base, kPulleyJoint, out, refusal) ||
           StoreIfKind<b2MouseJointDefinition>(base, kMouseJoint, out, refusal) ||
           StoreIfKind<b2GearJointDefinition>(base, kGearJoint, out, refusal) ||
           StoreIfKind<b2WheelJointDefinition>(base, kWheelJoint, out, refusal) ||
           StoreIfKind<b2WeldJointDefinition>(base, kWeldJoint, out, refusal) ||
           StoreIfKind<b2FrictionJointDefinition>(base, kFrictionJoint, out, refusal) ||
           StoreIfKind<b2RopeJointDefinition>(base, kRopeJoint, out, refusal) ||
           StoreIfKind<b2MotorJointDefinition>(base, kMotorJoint, out, refusal);
}

// --- definition text ------------------------------------------------------------------------------

void PrintVector(const char* name, b2Vector v)
{
    // The f after %.15le is a literal suffix that makes the number a C++ float: 0.5 prints as
    // 5.000000000000000e-01f. Sixteen significant digits are more than enough to read the same
    // float back.
    std::printf("  jd.%s.Set(%.15lef, %.15lef);\n", name, static_cast<double>(v.x), static_cast<double>(v.y));
}
void PrintFloat(const char* name, float value)
{
    std::printf("  jd.%s = %.15lef;\n", name, static_cast<double>(value));
}
void PrintBool(const char* name, bool value)
{
    std::printf("  jd.%s = bool(%d);\n", name, value ? 1 : 0);
}

void PrintFields(const b2RevoluteJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("referenceAngle", d.referenceAngle);
    PrintBool("enableLimit", d.enableLimit);
    PrintFloat("lowerAngle", d.lowerAngle);
    PrintFloat("upperAngle", d.upperAngle);
    PrintBool("enableMotor", d.enableMotor);
    PrintFloat("motorSpeed", d.motorSpeed);
    PrintFloat("maxMotorTorque", d.maxMotorTorque);
}
void PrintFields(const b2PrismaticJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintVector("localAxisA", d.localAxisA);
    PrintFloat("referenceAngle", d.referenceAngle);
    PrintBool("enableLimit", d.enableLimit);
    PrintFloat("lowerTranslation", d.lowerTranslation);
    PrintFloat("upperTranslation", d.upperTranslation);
    PrintBool("enableMotor", d.enableMotor);
    PrintFloat("motorSpeed", d.motorSpeed);
    PrintFloat("maxMotorForce", d.maxMotorForce);
}
void PrintFields(const b2DistanceJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("length", d.length);
    PrintFloat("frequencyHz", d.frequencyHz);
    PrintFloat("dampingRatio", d.dampingRatio);
}
void PrintFields(const b2PulleyJointDefinition& d)
{
    PrintVector("groundAnchorA", d.groundAnchorA);
    PrintVector("groundAnchorB", d.groundAnchorB);
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("lengthA", d.lengthA);
    PrintFloat("lengthB", d.lengthB);
    PrintFloat("ratio", d.ratio);
}
// Prints nothing, but std::visit needs an overload for each alternative. b2DumpJointDefinition
// returns before it would get here with a mouse joint.
void PrintFields(const b2MouseJointDefinition&) {}
void PrintFields(const b2GearJointDefinition& d)
{
    // Refers to the coupled joints by their dump numbers, so in the printed text both must be
    // numbered and created ahead of the gear.
    std::printf("  jd.joint1 = joints[%d];\n", b2GetJointDumpIndex(d.joint1));
    std::printf("  jd.joint2 = joints[%d];\n", b2GetJointDumpIndex(d.joint2));
    PrintFloat("ratio", d.ratio);
}
void PrintFields(const b2WheelJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintVector("localAxisA", d.localAxisA);
    PrintBool("enableMotor", d.enableMotor);
    PrintFloat("motorSpeed", d.motorSpeed);
    PrintFloat("maxMotorTorque", d.maxMotorTorque);
    PrintFloat("frequencyHz", d.frequencyHz);
    PrintFloat("dampingRatio", d.dampingRatio);
}
void PrintFields(const b2WeldJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("referenceAngle", d.referenceAngle);
    PrintFloat("frequencyHz", d.frequencyHz);
    PrintFloat("dampingRatio", d.dampingRatio);
}
void PrintFields(const b2FrictionJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("maxForce", d.maxForce);
    PrintFloat("maxTorque", d.maxTorque);
}
void PrintFields(const b2RopeJointDefinition& d)
{
    PrintVector("localAnchorA", d.localAnchorA);
    PrintVector("localAnchorB", d.localAnchorB);
    PrintFloat("maxLength", d.maxLength);
}
void PrintFields(const b2MotorJointDefinition& d)
{
    PrintVector("linearOffset", d.linearOffset);
    PrintFloat("angularOffset", d.angularOffset);
    PrintFloat("maxForce", d.maxForce);
    PrintFloat("maxTorque", d.maxTorque);
    PrintFloat("correctionFactor", d.correctionFactor);
}

// The mouse kind has no name here and gives null, which must not reach printf;
// b2DumpJointDefinition leaves early for that kind.
const char* DefinitionNameOf(int32_t kind)
{
    switch (kind)
    {
    case kRevoluteJoint: return "b2RevoluteJointDef";
    case kPrismaticJoint: return "b2PrismaticJointDef";
    case kDistanceJoint: return "b2DistanceJointDef";
    case kPulleyJoint: return "b2PulleyJointDef";
    case kGearJoint: return "b2GearJointDef";
    case kWheelJoint: return "b2WheelJointDef";
    case kWeldJoint: return "b2WeldJointDef";
    case kFrictionJoint: return "b2FrictionJointDef";
    case kRopeJoint: return "b2RopeJointDef";
    case kMotorJoint: return "b2MotorJointDef";
    default: return nullptr;
    }
}

b2Body* SolverBody(const b2RigidBody* body)
{
    return body != nullptr ? body->GetSolverBody() : nullptr;
}
} // namespace

// Copies a definition even if CreateJoint would refuse its values, since the refusal is dropped
// here. False means an unknown kind, and then the target keeps what it held.
bool b2CopyJointDefinition(const b2JointDefBase& from, b2AnyJointDefinition& to)
{
    const char* refusal = nullptr;
    return CopyDefinition(from, to, refusal);
}

// The reference points into the variant itself: writes through it change the stored definition,
// and it ends when the variant takes another kind or is destroyed.
b2JointDefBase& b2GetDefinitionBase(b2AnyJointDefinition& definition)
{
    return std::visit([](auto& d) -> b2JointDefBase& { return d; }, definition);
}

// --- world: making and removing joints ------------------------------------------------------------

b2Joint* b2PhysicsWorld::CreateJoint(const b2JointDefBase& definition)
{
    // The solver makes no joints during a step. This case and an unknown kind return null
    // silently; the refusals further down are logged as well.
    if (m_World->IsLocked())
        return nullptr;
    JointDefinition copy;
    const char* refusal = nullptr;
    if (!CopyDefinition(definition, copy, refusal))
        return nullptr; // not a joint kind
    // Both null tests stand first so that GetWorld is not called on a missing body. The solver
    // needs two different bodies, so a joint from a body to itself is turned away too.
    const bool ownBodies = definition.bodyA != nullptr && definition.bodyB != nullptr &&
                           definition.bodyA->GetWorld() == this && definition.bodyB->GetWorld() == this &&
                           definition.bodyA != definition.bodyB;
    if (refusal == nullptr && !ownBodies && definition.kind != kGearJoint)
        refusal = "it needs two different bodies of this world";
    // Must follow the value check: only when refusal is still null are joint1 and joint2 known to
    // be non-null joints of the right types.
    if (refusal == nullptr && definition.kind == kGearJoint)
    {
        const auto& gear = static_cast<const b2GearJointDefinition&>(definition);
        if (gear.joint1->GetBodyA()->GetWorld() != m_World || gear.joint2->GetBodyA()->GetWorld() != m_World)
            refusal = "its joints belong to another world";
        else if (gear.joint1->GetBodyB() == gear.joint2->GetBodyB())
            refusal = "its two joints drive the same body";
    }
    if (refusal != nullptr)
    {
        ErrorString(Format("2D joint refused: %s.", refusal));
        return nullptr;
    }
    b2Joint* joint = MakeSolverJoint(*m_World, definition);
    // The joint owns this record from here on. The solver does not free user data, so a joint has
    // to leave through DetachJoint for the record to be deleted.
    JointRecord* record = TAVIX_NEW(JointRecord, MemoryLabel::Physics2D);
    record->definition = copy;
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(record);
    return joint;
}

// Walks the whole joint list of the world for gears that couple this joint. The nested call goes
// one level deep at most, as a gear cannot couple another gear.
void b2PhysicsWorld::DetachJoint(b2Joint* joint, bool notifyOwner)
{
    // A gear reads the joints it couples: it goes first.
    for (b2Joint* other = m_World->GetJointList(); other != nullptr;)
    {
        // Read before anything is destroyed, since the joint in hand may be freed below.
        b2Joint* next = other->GetNext();
        if (other->GetType() == e_gearJoint)
        {
            b2GearJoint* gear = static_cast<b2GearJoint*>(other);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint)
            {
                // The gear's owner is told even when the caller asked for silence about its own
                // joint, because that owner did not request the removal. Its callback may remove
                // further joints, so the saved next pointer cannot be kept and the walk restarts
                // at the head.
                DetachJoint(gear, true);
                next = m_World->GetJointList(); // the list changed under us
            }
        }
        other = next;
    }
    // The record and the owner are fetched while the joint still exists; after DestroyJoint its
    // user data can no longer be read.
    JointRecord* record = RecordOf(joint);
    b2JointOwner* owner = record != nullptr ? BaseOf(record)->userData : nullptr;
    m_World->DestroyJoint(joint);
    if (record != nullptr)
        TAVIX_DELETE(record, MemoryLabel::Physics2D);
    // Called last, when joint and record are both gone. The pointer passed is only good for
    // comparing with one the owner kept and must not be dereferenced.
    if (notifyOwner && owner != nullptr)
        owner->OnLibraryJointGone(joint);
}

void b2PhysicsWorld::DetachBodyJoints(b2RigidBody* body)
{
    // Takes the head of the list anew each time instead of following edges: one DetachJoint can
    // remove a gear as well, and that gear may hold the next edge. The loop ends when the body has
    // no joints left, so owners must not attach new ones to it from their callback.
    while (b2JointEdge* edge = body->GetSolverBody()->GetJointList())
        DetachJoint(edge->joint, true);
}

bool b2PhysicsWorld::RemoveJoint(b2Joint* joint)
{
    if (joint == nullptr || m_World->IsLocked())
        return false;
    // The caller knows about this joint, so its owner is not called. Owners of gears that fall
    // with it still are.
    DetachJoint(joint, false);
    return true;
}

// Lists an owner once per joint, so one with two joints on this body appears twice. Joints without
// an owner are left out, and a gear shows up only on the two bodies it drives.
void b2RigidBody::GetJointOwners(dynamic_array<b2JointOwner*>& owners) const
{
    owners.clear();
    for (b2JointEdge* edge = m_Body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        const JointRecord* record = RecordOf(edge->joint);
        if (record != nullptr && BaseOf(record)->userData != nullptr)
            owners.push_back(BaseOf(record)->userData);
    }
}

// --- reading joints --------------------------------------------------------------------------------

void WheelJointDefSetUp(b2WheelJointDefinition& definition, b2RigidBody* bodyA, b2RigidBody* bodyB, b2Vector anchor,
                        b2Vector axis)
{
    // The bodies are stored even when one is null; the anchors and the axis then keep their
    // earlier values.
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    if (bodyA == nullptr || bodyB == nullptr)
        return;
    const b2Body* a = bodyA->GetSolverBody();
    const b2Body* b = bodyB->GetSolverBody();
    // World values are converted at the bodies' current poses. With A unrotated at (2, 0) and B at
    // (3, 1), the anchor (3, 1) becomes (1, 1) on A and (0, 0) on B. The axis is only rotated, not
    // shifted, as it is a direction.
    definition.localAnchorA = FromSolver(a->GetLocalPoint(ToSolver(anchor)));
    definition.localAnchorB = FromSolver(b->GetLocalPoint(ToSolver(anchor)));
    definition.localAxisA = FromSolver(a->GetLocalVector(ToSolver(axis)));
}

// Taken from the record and not from the solver's type, because rope and distance joints are both
// distance joints to the solver. 0 stands for null or a joint without a record and is no valid
// kind.
int32_t b2GetJointKind(const b2Joint* joint)
{
    const b2JointDefBase* base = BaseOf(RecordOf(joint));
    return base != nullptr ? base->kind : 0;
}

b2JointOwner* b2GetJointOwner(const b2Joint* joint)
{
    const b2JointDefBase* base = BaseOf(RecordOf(joint));
    return base != nullptr ? base->userData : nullptr;
}

// Asks the solver joint and not the stored definition. For a gear the two differ: the solver's
// bodies are the ones its joints drive.
b2RigidBody* b2GetJointBodyA(const b2Joint* joint)
{
    return joint != nullptr ? BodyRecordOf(const_cast<b2Joint*>(joint)->GetBodyA()) : nullptr;
}

b2RigidBody* b2GetJointBodyB(const b2Joint* joint)
{
    return joint != nullptr ? BodyRecordOf(const_cast<b2Joint*>(joint)->GetBodyB()) : nullptr;
}

b2Vector b2GetJointWorldAnchorA(const b2Joint* joint)
{
    return joint != nullptr ? FromSolver(joint->GetAnchorA()) : b2Vector();
}

b2Vector b2GetJointWorldAnchorB(const b2Joint* joint)
{
    return joint != nullptr ? FromSolver(joint->GetAnchorB()) : b2Vector();
}

b2Vector b2GetJointReactionForce(const b2Joint* joint, float inverseDt)
{
    // The solver stores impulses and multiplies them by inverseDt to get a force: at 60 steps a
    // second pass 60, and an impulse of 0.5 reads as 30.
    return joint != nullptr && std::isfinite(inverseDt) ? FromSolver(joint->GetReactionForce(inverseDt)) : b2Vector();
}

float b2GetJointReactionTorque(const b2Joint* joint, float inverseDt)
{
    if (joint == nullptr || !std::isfinite(inverseDt))
        return 0.0f;
    // What the hinge's motor does is not a load on it: the solver's reaction counts the motor impulse,
    // which is taken out again so that a motorised joint does not break under its own drive.
    if (joint->GetType() == e_revoluteJoint)
    {
        const auto* revolute = static_cast<const b2RevoluteJoint*>(joint);
        // What remains is the torque of the angle limits. With a total of 12 of which the motor
        // gives 10, the result is 2.
        return revolute->GetReactionTorque(inverseDt) - revolute->GetMotorTorque(inverseDt);
    }
    return joint->GetReactionTorque(inverseDt);
}

int32_t b2GetJointDumpIndex(const b2Joint* joint)
{
    const JointRecord* record = RecordOf(joint);
    return record != nullptr ? record->dumpIndex : 0;
}

void b2SetJointDumpIndex(b2Joint* joint, int32_t index)
{
    if (JointRecord* record = RecordOf(joint))
        record->dumpIndex = index;
}

// Apart from the bodies, the collide flag and the prismatic axis, the text shows the definition as
// given at creation. Motor speeds or limits changed on the solver joint since then do not appear.
void b2DumpJointDefinition(const b2Joint* joint)
{
    const JointRecord* record = RecordOf(joint);
    if (record == nullptr)
        return;
    const int32_t kind = BaseOf(record)->kind;
    if (kind == kMouseJoint)
    {
        std::fputs("Mouse joint dumping is not supported.\n", stdout);
        return;
    }
    std::printf("  %s jd;\n", DefinitionNameOf(kind));
    // For a gear these are the driven bodies. The indices must match the bodies array printed
    // elsewhere in the dump, so the bodies are numbered first.
    std::printf("  jd.bodyA = bodies[%d];\n", b2GetJointBodyA(joint)->GetDumpIndex());
    std::printf("  jd.bodyB = bodies[%d];\n", b2GetJointBodyB(joint)->GetDumpIndex());
    std::printf("  jd.collideConnected = bool(%d);\n", joint->GetCollideConnected() ? 1 : 0);
    // Works on a copy, so that replacing the axis below leaves the record with the caller's own
    // value.
    JointDefinition printed = record->definition;
    // The prismatic joint keeps its axis as a unit vector: the text says what the joint holds.
    if (auto* prismatic = std::get_if<b2PrismaticJointDefinition>(&printed))
        prismatic->localAxisA = FromSolver(static_cast<const b2PrismaticJoint*>(joint)->GetLocalAxisA());
    std::visit([](const auto& d) { PrintFields(d); }, printed);
    std::printf("  joints[%d] = m_world->CreateJoint(&jd);\n", record->dumpIndex);
}
