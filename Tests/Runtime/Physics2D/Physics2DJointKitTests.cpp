/*
 * Builds small scenes of balls tied to a static anchor body, steps the physics world a fixed
 * number of times and compares positions, angles, speeds and joint forces with values worked out
 * from mass, gravity and step length. The fixture owns the world, the anchor and the balls'
 * owners, and a fresh one serves each test. Within a test, scenes share that world, so they are
 * spaced apart, and a gravity change reaches the earlier scenes too. Further tests cover refused
 * definitions, the printed form of a definition and which owners hear that a joint is gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "Runtime/Physics2D/Kit/b2Joints.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DKitWorld.h"

namespace
{
// Keeps the joint from the latest call, so null means the owner was never told. A second call
// would overwrite the first: the probe shows which joint went, not how many.
struct OwnerProbe final : b2JointOwner
{
    void OnLibraryJointGone(b2Joint* joint) override { gone = joint; }
    b2Joint* gone = nullptr;
};

// Carries a kind that no concrete definition has. There are no derived fields behind it, so world
// code has to refuse it by the kind before treating it as a larger type.
struct UnknownKindDefinition : b2JointDefBase
{
    explicit UnknownKindDefinition(int kind) : b2JointDefBase(static_cast<b2JointKind>(kind)) {}
};

// Bodies hanging from a static anchor body (no colliders: nothing collides).
class JointKitTest : public testing::Test
{
protected:
    void SetUp() override
    {
        b2WriteTuningValues(kInitialTuningValues); // other tests' settings change the speed limits
        b2RigidBodyDef anchor;
        m_Anchor = m_World.AddBody(anchor);
    }
    b2RigidBody* AddBall(b2Vector position, float radius = 0.5f)
    {
        // The body keeps a pointer to this element. A deque does not move its elements when it
        // grows at the end, so pointers given to earlier balls stay valid; a vector could leave
        // them dangling.
        m_Owners.emplace_back();
        b2RigidBodyDef definition;
        definition.kind = kDynamicBody;
        definition.position = position;
        definition.owner = &m_Owners.back();
        // A ball at rest goes on being solved, so a reaction force read after a long run still
        // comes from the latest step.
        definition.sleepAllowed = false;
        b2RigidBody* body = m_World.AddBody(definition);
        const b2ShapeGeometry shape = Circle(radius);
        b2ColliderDef collider;
        collider.shape = &shape;
        // Mass is density times area: about 0.785 for the default radius of 0.5 and 1.54 for 0.7.
        // A test makes a ball heavier through its radius.
        collider.density = 1.0f;
        body->AddCollider(collider);
        return body;
    }
    void Run(int steps)
    {
        // The two counts are the solver's iterations per step. The tolerances in the tests depend
        // on this accuracy, so lowering the counts can make them fail.
        for (int i = 0; i < steps; ++i)
            m_World.StepWorld(kStep, 8, 3);
    }
    void SetGravity(b2Vector gravity) { m_World.SetGravity(gravity); }
    // A hinge holding body at the anchor body's point.
    b2RevoluteJointDefinition HingeAt(b2RigidBody* body, b2Vector point) const
    {
        b2RevoluteJointDefinition hinge;
        hinge.bodyA = m_Anchor;
        hinge.bodyB = body;
        // The point can be given in world coordinates only because the anchor body stays unrotated
        // at the origin, where local and world points agree. The hinge's own anchor on the body is
        // left at its default.
        hinge.localAnchorA = point;
        return hinge;
    }

    b2PhysicsWorld m_World{b2Vector(0.0f, -10.0f)};
    b2RigidBody* m_Anchor = nullptr;
    std::deque<TestOwner> m_Owners;
};

float Distance(b2Vector a, b2Vector b)
{
    return b2Length(b - a);
}
} // namespace

TEST_F(JointKitTest, KindsOutsideTheTableAndBadValuesMakeNoJoint)
{
    b2RigidBody* ball = AddBall(b2Vector(0.0f, 5.0f));
    // A negative number is included because it would index before the start of a table if only the
    // upper end were checked.
    for (int kind : {0, 12, -1})
    {
        UnknownKindDefinition definition(kind);
        definition.bodyA = m_Anchor;
        definition.bodyB = ball;
        EXPECT_EQ(m_World.CreateJoint(definition), nullptr) << kind;
    }
    // A refused joint must leave no link on the ball, or later stepping and body removal would
    // follow it.
    EXPECT_FALSE(ball->HasJointLinks());

    // Capture starts after the unknown kinds, so the count of six below belongs to the six bad
    // definitions alone, one message each.
    LogCapture log;
    b2DistanceJointDefinition nonFinite;
    nonFinite.bodyA = m_Anchor;
    nonFinite.bodyB = ball;
    // NaN makes every ordered comparison false, so a check such as "length < 0" would let it
    // through.
    nonFinite.length = kNaN;
    b2PulleyJointDefinition noRatio;
    noRatio.bodyA = m_Anchor;
    noRatio.bodyB = ball;
    noRatio.ratio = 0.0f;
    b2RevoluteJointDefinition sameBody;
    sameBody.bodyA = sameBody.bodyB = ball;
    b2RevoluteJointDefinition noBody;
    noBody.bodyA = m_Anchor;
    // A gear reaches its bodies through its two joints, so leaving those unset is its form of a
    // missing body.
    b2GearJointDefinition noJoints;
    b2MotorJointDefinition badFactor;
    badFactor.bodyA = m_Anchor;
    badFactor.bodyB = ball;
    badFactor.correctionFactor = 2.0f;
    // Pointers to the base leave the definitions whole. Copying them into a list of base objects
    // would slice off the very fields that are wrong.
    for (const b2JointDefBase* definition :
         std::initializer_list<const b2JointDefBase*>{&nonFinite, &noRatio, &sameBody, &noBody, &noJoints, &badFactor})
        EXPECT_EQ(m_World.CreateJoint(*definition), nullptr) << definition->kind;
    EXPECT_EQ(log.CountContaining("2D joint refused"), 6u);
    EXPECT_FALSE(ball->HasJointLinks());
}

TEST_F(JointKitTest, DistanceAndRopeJoints)
{
    // Rigid: the length holds under gravity and the reaction is the weight, scaled by the inverse step given.
    b2RigidBody* rigid = AddBall(b2Vector(0.0f, 8.0f));
    b2DistanceJointDefinition distance;
    distance.bodyA = m_Anchor;
    distance.bodyB = rigid;
    // The ball starts exactly at the joint's length, 10 - 8 = 2, so no initial correction disturbs
    // the result.
    distance.localAnchorA = b2Vector(0.0f, 10.0f);
    distance.length = 2.0f;
    b2Joint* rigidJoint = m_World.CreateJoint(distance);
    ASSERT_NE(rigidJoint, nullptr);
    EXPECT_EQ(b2GetJointKind(rigidJoint), kDistanceJoint);

    // Soft: a spring stretches under the weight.
    b2RigidBody* soft = AddBall(b2Vector(5.0f, 8.0f));
    // The definition is reused, so the length of 2 carries over. The spring's stiffness is mass
    // times (2 * pi * 1)^2, so it settles about 10 / 39.5 = 0.25 longer, near 2.25. That is why
    // the check below asks for more than 2.1.
    distance.bodyB = soft;
    distance.localAnchorA = b2Vector(5.0f, 10.0f);
    distance.frequencyHz = 1.0f;
    distance.dampingRatio = 1.0f;
    ASSERT_NE(m_World.CreateJoint(distance), nullptr);

    // Rope: slack at first (free fall), then it stops the ball at its length; it never pushes.
    b2RigidBody* roped = AddBall(b2Vector(10.0f, 9.5f));
    b2RopeJointDefinition rope;
    rope.bodyA = m_Anchor;
    rope.bodyB = roped;
    rope.localAnchorA = b2Vector(10.0f, 10.0f);
    rope.localAnchorB = b2Vector();
    rope.maxLength = 2.0f;
    b2Joint* ropeJoint = m_World.CreateJoint(rope);
    ASSERT_NE(ropeJoint, nullptr);

    // This run must end before the slack of 2.0 - 0.5 = 1.5 is used up. Until then only gravity
    // acts, and ten steps give a speed of 10 * 10 * kStep.
    Run(10);
    EXPECT_NEAR(roped->GetLinearVelocity().y, -10.0f * 10.0f * kStep, 0.05f) << "slack: free fall";
    EXPECT_EQ(b2GetJointReactionForce(ropeJoint, 60.0f), b2Vector());

    Run(170);
    EXPECT_NEAR(Distance(rigid->GetPosition(), b2Vector(0.0f, 10.0f)), 2.0f, 0.01f);
    EXPECT_GT(Distance(soft->GetPosition(), b2Vector(5.0f, 10.0f)), 2.1f) << "the spring stretched";
    EXPECT_NEAR(Distance(roped->GetPosition(), b2Vector(10.0f, 10.0f)), 2.0f, 0.02f) << "taut at its length";

    const float weight = rigid->GetMass() * 10.0f;
    const b2Vector reaction = b2GetJointReactionForce(rigidJoint, 1.0f / kStep);
    // At rest the joint cancels gravity, so the force is about 0.785 * 10 = 7.85.
    EXPECT_NEAR(b2Length(reaction), weight, 0.05f * weight);
    EXPECT_GT(reaction.y, 0.0f) << "the force on the ball holds it up";
    EXPECT_NEAR(b2Length(b2GetJointReactionForce(rigidJoint, 0.5f / kStep)), 0.5f * b2Length(reaction), 1e-4f);
    EXPECT_GT(b2GetJointReactionForce(ropeJoint, 60.0f).y, 0.0f) << "a rope only pulls towards its anchor";

    // Thrown towards the anchor, the roped ball flies freely: a rope never pushes.
    roped->SetLinearVelocity(b2Vector(0.0f, 6.0f));
    Run(10);
    EXPECT_NEAR(roped->GetLinearVelocity().y, 6.0f - 10.0f * 10.0f * kStep, 0.05f);
    // The reaction describes the latest step only; the pull from the time the rope was taut must
    // not linger.
    EXPECT_EQ(b2GetJointReactionForce(ropeJoint, 60.0f), b2Vector());
}

TEST_F(JointKitTest, RevoluteLimitAndMotorAndGearRatio)
{
    SetGravity(b2Vector(0.0f, -10.0f));
    // A pendulum arm hinged at the anchor with limits of +-0.25 rad, released horizontally.
    b2RigidBody* arm = AddBall(b2Vector(2.0f, 0.0f));
    b2RevoluteJointDefinition hinge;
    hinge.bodyA = m_Anchor;
    hinge.bodyB = arm;
    // The hinge point is the origin, two units left of the ball's centre. The falling arm turns
    // clockwise, so its angle goes negative and meets the lower limit.
    hinge.localAnchorB = b2Vector(-2.0f, 0.0f);
    hinge.enableLimit = true;
    hinge.lowerAngle = -0.25f;
    hinge.upperAngle = 0.25f;
    ASSERT_NE(m_World.CreateJoint(hinge), nullptr);
    float lowest = 0.0f;
    for (int i = 0; i < 120; ++i)
    {
        Run(1);
        // The lowest angle is tracked over each step because an overshoot could be corrected again
        // before the run ends.
        lowest = std::fmin(lowest, arm->GetAngle());
    }
    EXPECT_GT(lowest, -0.25f - 0.04f) << "the lower limit holds";
    EXPECT_LT(arm->GetAngle(), -0.2f) << "it rests on the limit";

    // Limits closer than the angular slop are one angle, the lower: a spinning arm stops there.
    {
        b2RigidBody* held = AddBall(b2Vector(30.0f, 0.0f));
        b2RevoluteJointDefinition narrow = HingeAt(held, b2Vector(30.0f, 0.0f));
        narrow.enableLimit = true;
        // Treated as an ordinary range, these limits would let the arm run on to 0.25; the
        // tolerance of 0.005 around 0.2 rules that out.
        narrow.lowerAngle = 0.2f;
        narrow.upperAngle = 0.25f;
        ASSERT_NE(m_World.CreateJoint(narrow), nullptr);
        held->SetAngularVelocity(2.0f);
        Run(120);
        EXPECT_NEAR(held->GetAngle(), 0.2f, 0.005f);
    }

    // A motor with a small torque accelerates a wheel no faster than that torque allows.
    SetGravity(b2Vector());
    b2RigidBody* wheel = AddBall(b2Vector(10.0f, 0.0f));
    b2RevoluteJointDefinition motor = HingeAt(wheel, b2Vector(10.0f, 0.0f));
    motor.enableMotor = true;
    motor.motorSpeed = 100.0f;
    motor.maxMotorTorque = 0.5f;
    ASSERT_NE(m_World.CreateJoint(motor), nullptr);
    Run(1);
    // Inertia is half of mass times radius squared, about 0.098, so the torque allows 0.5 / 0.098
    // = 5.1 rad/s of gain per second. One step stays far below the motor speed of 100, which
    // leaves the torque as the limiting value.
    const float limit = motor.maxMotorTorque / wheel->GetRotationalInertia() * kStep;
    // The lower bound shows that the motor acts at all; a wheel at rest would satisfy the upper
    // bound alone.
    EXPECT_GT(wheel->GetAngularVelocity(), 0.5f * limit);
    EXPECT_LE(wheel->GetAngularVelocity(), limit * 1.001f);

    // A gear of ratio 2 between two hinged wheels: angle1 + 2 * angle2 stays constant.
    b2RigidBody* first = AddBall(b2Vector(20.0f, 0.0f));
    b2RigidBody* second = AddBall(b2Vector(22.0f, 0.0f));
    b2RevoluteJointDefinition axle;
    axle.bodyA = m_Anchor;
    axle.bodyB = first;
    axle.localAnchorA = b2Vector(20.0f, 0.0f);
    b2Joint* axle1 = m_World.CreateJoint(axle);
    axle.bodyB = second;
    axle.localAnchorA = b2Vector(22.0f, 0.0f);
    b2Joint* axle2 = m_World.CreateJoint(axle);
    b2GearJointDefinition gear;
    gear.joint1 = axle1;
    gear.joint2 = axle2;
    gear.ratio = 2.0f;
    b2Joint* gearJoint = m_World.CreateJoint(gear);
    ASSERT_NE(gearJoint, nullptr);
    // The gear's bodies are the moving body of each axle, not the anchor the axles share.
    EXPECT_EQ(b2GetJointBodyA(gearJoint), first);
    EXPECT_EQ(b2GetJointBodyB(gearJoint), second);
    first->SetAngularVelocity(3.0f);
    Run(60);
    // Without this check two motionless wheels would also pass the next one. With the first wheel
    // at 1.0 rad, the second has to be at -0.5.
    EXPECT_GT(std::fabs(first->GetAngle()), 0.1f);
    EXPECT_NEAR(first->GetAngle() + 2.0f * second->GetAngle(), 0.0f, 0.01f);
}

TEST_F(JointKitTest, PrismaticWheelWeldAndPulleyConstraints)
{
    // Prismatic along y with limits [-1, 0]: the ball falls one unit and stops; x never changes.
    b2RigidBody* slider = AddBall(b2Vector(0.0f, 0.0f));
    slider->SetLinearVelocity(b2Vector(3.0f, 0.0f));
    b2PrismaticJointDefinition prismatic;
    prismatic.bodyA = m_Anchor;
    prismatic.bodyB = slider;
    prismatic.localAxisA = b2Vector(0.0f, 2.0f); // taken as the unit axis
    prismatic.enableLimit = true;
    prismatic.lowerTranslation = -1.0f;
    prismatic.upperTranslation = 0.0f;
    ASSERT_NE(m_World.CreateJoint(prismatic), nullptr);

    // Wheel along y without spring or motor: a point on a line, free to turn.
    b2RigidBody* wheel = AddBall(b2Vector(5.0f, 0.0f));
    // The joint has to take away the sideways speed but leave the spin alone, so the wheel starts
    // with both.
    wheel->SetLinearVelocity(b2Vector(3.0f, 0.0f));
    wheel->SetAngularVelocity(2.0f);
    b2WheelJointDefinition wheelDefinition;
    WheelJointDefSetUp(wheelDefinition, m_Anchor, wheel, b2Vector(5.0f, 0.0f), b2Vector(0.0f, 1.0f));
    wheelDefinition.frequencyHz = 0.0f;
    ASSERT_NE(m_World.CreateJoint(wheelDefinition), nullptr);

    // A soft weld lets its body swing about the anchor but keeps the anchors together.
    b2RigidBody* welded = AddBall(b2Vector(12.0f, 0.0f));
    b2WeldJointDefinition weld;
    weld.bodyA = m_Anchor;
    weld.bodyB = welded;
    weld.localAnchorA = b2Vector(10.0f, 0.0f);
    // The anchors meet at (10, 0), two units from the ball's centre, and that lever arm lets the
    // ball's weight bend the weld.
    weld.localAnchorB = b2Vector(-2.0f, 0.0f);
    weld.frequencyHz = 2.0f;
    weld.dampingRatio = 0.1f;
    b2Joint* weldJoint = m_World.CreateJoint(weld);
    ASSERT_NE(weldJoint, nullptr);

    // Pulley of ratio 1: the two sides' lengths add up to a constant.
    b2RigidBody* left = AddBall(b2Vector(20.0f, -2.0f));
    b2RigidBody* right = AddBall(b2Vector(24.0f, -3.0f), 0.7f);
    b2PulleyJointDefinition pulley;
    pulley.bodyA = left;
    pulley.bodyB = right;
    pulley.groundAnchorA = b2Vector(20.0f, 2.0f);
    pulley.groundAnchorB = b2Vector(24.0f, 2.0f);
    pulley.localAnchorA = pulley.localAnchorB = b2Vector();
    // The lengths match the starting positions, 2 - (-2) = 4 and 2 - (-3) = 5, so the sum to be
    // kept is 9. If the right ball sinks by 0.5, the left one rises by 0.5.
    pulley.lengthA = 4.0f;
    pulley.lengthB = 5.0f;
    pulley.ratio = 1.0f;
    ASSERT_NE(m_World.CreateJoint(pulley), nullptr);

    float largestWeldAngle = 0.0f;
    float largestWeldGap = 0.0f;
    for (int i = 0; i < 120; ++i)
    {
        Run(1);
        // The weld swings back and forth, so its angle after the last step could be near zero; the
        // peaks are recorded instead.
        largestWeldAngle = std::fmax(largestWeldAngle, std::fabs(welded->GetAngle()));
        largestWeldGap = std::fmax(largestWeldGap, Distance(b2GetJointWorldAnchorA(weldJoint), b2GetJointWorldAnchorB(weldJoint)));
    }
    EXPECT_NEAR(slider->GetPosition().x, 0.0f, 0.01f);
    EXPECT_NEAR(slider->GetPosition().y, -1.0f, 0.02f);
    EXPECT_NEAR(wheel->GetPosition().x, 5.0f, 0.01f);
    EXPECT_LT(wheel->GetPosition().y, -5.0f) << "free along the axis";
    EXPECT_GT(std::fabs(wheel->GetAngle()), 1.0f) << "free to turn";
    EXPECT_GT(largestWeldAngle, 0.1f) << "the soft weld swings";
    EXPECT_LT(largestWeldGap, 0.02f);
    EXPECT_NEAR(Distance(left->GetPosition(), pulley.groundAnchorA) + Distance(right->GetPosition(), pulley.groundAnchorB),
                9.0f, 0.02f);
    EXPECT_LT(right->GetPosition().y, -3.1f) << "the heavier side goes down";
}

TEST_F(JointKitTest, ForceLimitedJointsStayWithinTheirForce)
{
    // Without gravity, the joint's force is the only thing that changes a ball's speed.
    SetGravity(b2Vector());
    const float maxForce = 2.0f;
    for (b2JointKind kind : {kMouseJoint, kFrictionJoint, kMotorJoint})
    {
        SCOPED_TRACE(kind);
        // Joints and balls of earlier rounds stay in the world, so each kind gets its own height,
        // 50 units from the next.
        b2RigidBody* ball = AddBall(b2Vector(0.0f, 50.0f * static_cast<float>(kind)));
        const b2Vector start = ball->GetPosition();
        b2Joint* joint = nullptr;
        // Holds the x speed before the step, from which the change is measured: zero, except for
        // the friction case, which starts at 5.
        float expectedSpeed = 0.0f;
        if (kind == kMouseJoint)
        {
            b2MouseJointDefinition mouse;
            mouse.bodyA = m_Anchor;
            mouse.bodyB = ball;
            // The target is so far away that the spring asks for much more than maxForce, so the
            // cap decides the result.
            mouse.worldTarget = start + b2Vector(100.0f, 0.0f);
            mouse.maxForce = maxForce;
            mouse.frequencyHz = 5.0f;
            joint = m_World.CreateJoint(mouse);
        }
        else if (kind == kFrictionJoint)
        {
            ball->SetLinearVelocity(b2Vector(5.0f, 0.0f));
            b2FrictionJointDefinition friction;
            friction.bodyA = m_Anchor;
            friction.bodyB = ball;
            friction.localAnchorA = start;
            friction.maxForce = maxForce;
            joint = m_World.CreateJoint(friction);
            expectedSpeed = 5.0f;
        }
        else
        {
            b2MotorJointDefinition motor;
            motor.bodyA = m_Anchor;
            motor.bodyB = ball;
            motor.linearOffset = start + b2Vector(100.0f, 0.0f);
            motor.maxForce = maxForce;
            motor.correctionFactor = 1.0f;
            joint = m_World.CreateJoint(motor);
        }
        ASSERT_NE(joint, nullptr);
        Run(1);
        // The largest change one step allows is force over mass times step, here 2 / 0.785 = 2.55
        // times kStep. Friction slows its ball while the others speed theirs up, hence the
        // absolute difference.
        const float change = maxForce / ball->GetMass() * kStep;
        const float speedChange = std::fabs(ball->GetLinearVelocity().x - expectedSpeed);
        EXPECT_GT(speedChange, 0.5f * change);
        EXPECT_LE(speedChange, change * 1.001f);
        EXPECT_LE(b2Length(b2GetJointReactionForce(joint, 1.0f / kStep)), maxForce * 1.001f);
    }
}

TEST_F(JointKitTest, AMouseJointWithoutFrequencyIsAFaintFiniteSpring)
{
    SetGravity(b2Vector());
    b2RigidBody* ball = AddBall(b2Vector());
    b2MouseJointDefinition mouse;
    mouse.bodyA = m_Anchor;
    mouse.bodyB = ball;
    mouse.worldTarget = b2Vector(10.0f, 0.0f);
    // The cap is set high so that the weak pull can only come from the spring.
    mouse.maxForce = 1000.0f;
    mouse.frequencyHz = 0.0f; // taken as 0.0001
    ASSERT_NE(m_World.CreateJoint(mouse), nullptr);
    Run(10);
    // With stiffness and damping both zero, the solver's softness term would divide by zero and
    // spread non-finite values into the position.
    EXPECT_TRUE(b2IsFinite(ball->GetPosition()));
    EXPECT_GE(ball->GetLinearVelocity().x, 0.0f);
    // At a frequency of 0.0001 the pull over a distance of 10 is about 10 * (2 * pi * 0.0001)^2 =
    // 4e-6 per unit of mass, far too little to reach this bound in ten steps.
    EXPECT_LT(ball->GetLinearVelocity().x, 0.001f);
}

TEST_F(JointKitTest, DefinitionTextNamesTheBodiesAndJointsByTheirNumbers)
{
    b2RigidBody* ball = AddBall(b2Vector(1.0f, 0.0f));
    m_Anchor->SetDumpIndex(0);
    ball->SetDumpIndex(1);
    b2RevoluteJointDefinition hinge;
    hinge.bodyA = m_Anchor;
    hinge.bodyB = ball;
    hinge.localAnchorB = b2Vector(-1.0f, 0.5f);
    hinge.enableMotor = true;
    hinge.motorSpeed = 2.0f;
    b2Joint* joint = m_World.CreateJoint(hinge);
    ASSERT_NE(joint, nullptr);
    // This is the first joint in the world, so a printed 3 can only come from the number stored
    // here, not from a position in a list.
    b2SetJointDumpIndex(joint, 3);

    testing::internal::CaptureStdout();
    b2DumpJointDefinition(joint);
    // The whole text is compared, so field order, spacing and digits all matter. The values
    // chosen, such as -1 and 0.5, are exact in binary and print without rounding noise.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "  b2RevoluteJointDef jd;\n"
              "  jd.bodyA = bodies[0];\n"
              "  jd.bodyB = bodies[1];\n"
              "  jd.collideConnected = bool(0);\n"
              "  jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);\n"
              "  jd.localAnchorB.Set(-1.000000000000000e+00f, 5.000000000000000e-01f);\n"
              "  jd.referenceAngle = 0.000000000000000e+00f;\n"
              "  jd.enableLimit = bool(0);\n"
              "  jd.lowerAngle = 0.000000000000000e+00f;\n"
              "  jd.upperAngle = 0.000000000000000e+00f;\n"
              "  jd.enableMotor = bool(1);\n"
              "  jd.motorSpeed = 2.000000000000000e+00f;\n"
              "  jd.maxMotorTorque = 0.000000000000000e+00f;\n"
              "  joints[3] = m_world->CreateJoint(&jd);\n");

    // The slide axis is kept as a unit vector, and printed as kept.
    b2PrismaticJointDefinition slide;
    slide.bodyA = m_Anchor;
    slide.bodyB = ball;
    // The axis has length 5, so it is kept as (0.6, 0.8). Neither is exact as a float, which
    // explains the trailing digits expected below.
    slide.localAxisA = b2Vector(3.0f, 4.0f);
    b2Joint* slideJoint = m_World.CreateJoint(slide);
    ASSERT_NE(slideJoint, nullptr);
    // gtest allows one stdout capture at a time, so each must be read back before the next begins.
    testing::internal::CaptureStdout();
    b2DumpJointDefinition(slideJoint);
    const std::string slideText = testing::internal::GetCapturedStdout();
    EXPECT_NE(slideText.find("  jd.localAxisA.Set(6.000000238418579e-01f, 8.000000119209290e-01f);\n"), std::string::npos) << slideText;

    b2MouseJointDefinition mouse;
    mouse.bodyA = m_Anchor;
    mouse.bodyB = ball;
    b2Joint* mouseJoint = m_World.CreateJoint(mouse);
    testing::internal::CaptureStdout();
    b2DumpJointDefinition(mouseJoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mouse joint dumping is not supported.\n");
}

TEST_F(JointKitTest, RemovingABodyTakesItsJointsAndTheGearsOverThemAndTellsTheirOwners)
{
    b2RigidBody* first = AddBall(b2Vector(0.0f, 0.0f));
    b2RigidBody* second = AddBall(b2Vector(2.0f, 0.0f));
    OwnerProbe axleOwner;
    OwnerProbe gearOwner;
    OwnerProbe otherOwner;
    b2RevoluteJointDefinition axle;
    axle.bodyA = m_Anchor;
    axle.bodyB = first;
    axle.userData = &axleOwner;
    b2Joint* axle1 = m_World.CreateJoint(axle);
    // The definition is reused, so the anchor, owner and body have to be replaced as needed before
    // the second axle is made.
    axle.bodyB = second;
    axle.localAnchorA = b2Vector(2.0f, 0.0f);
    axle.userData = &otherOwner;
    b2Joint* axle2 = m_World.CreateJoint(axle);
    b2GearJointDefinition gear;
    gear.joint1 = axle1;
    gear.joint2 = axle2;
    gear.userData = &gearOwner;
    b2Joint* gearJoint = m_World.CreateJoint(gear);
    ASSERT_NE(gearJoint, nullptr);
    EXPECT_EQ(b2GetJointOwner(gearJoint), &gearOwner);

    dynamic_array<b2JointOwner*> owners(MemoryLabel::TempAlloc);
    // The gear counts for this body because its second side is the body turned by axle2.
    second->GetJointOwners(owners);
    EXPECT_EQ(owners.size(), 2u) << "its axle and the gear";

    // An owner that asks for the removal is not told.
    EXPECT_TRUE(m_World.RemoveJoint(axle1));
    EXPECT_EQ(axleOwner.gone, nullptr);
    // The pointer is compared as an address only; the joint it named is gone and must not be read.
    EXPECT_EQ(gearOwner.gone, gearJoint) << "the gear over the removed axle went with it";
    EXPECT_EQ(otherOwner.gone, nullptr);

    EXPECT_TRUE(m_World.RemoveBody(second));
    // Here the removal asked for was the body's, so the owner of the joint that went with it is
    // told.
    EXPECT_EQ(otherOwner.gone, axle2);
    EXPECT_FALSE(m_Anchor->HasJointLinks());
    // Steps the world after the removals, when a leftover link to a removed body or joint would be
    // followed.
    Run(2);
}
