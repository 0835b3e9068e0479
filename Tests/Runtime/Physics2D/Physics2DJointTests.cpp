#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Physics2D/PhysicsJoint2D.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A ball hanging 5 below the world point (0, 10) on a rigid distance joint to the ground body.
class Physics2DJointTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        TestJoint2D::s_Breaks = 0;
        TestJoint2D::s_LastArgument = nullptr;
        m_Ball = Make("Ball", Vector3f(0.0f, 5.0f, 0.0f));
        m_Body = AddBody(m_Ball);
        Add<TestCircleCollider2D>(m_Ball);
        m_Receiver = Add<TestJoint2D>(m_Ball); // records "OnJointBreak2D"; never linked to the manager
        m_Joint = Add<PhysicsJoint2D>(m_Ball);
        b2DistanceJointDefinition definition;
        definition.localAnchorA = b2Vector(0.0f, 0.0f);
        definition.localAnchorB = b2Vector(0.0f, 10.0f);
        definition.length = 5.0f;
        ASSERT_TRUE(m_Joint->SetDefinition(definition));
        ASSERT_NE(m_Joint->GetLibraryJoint(), nullptr);
    }

    GameObject* m_Ball = nullptr;
    PhysicsBody2D* m_Body = nullptr;
    TestJoint2D* m_Receiver = nullptr;
    PhysicsJoint2D* m_Joint = nullptr;
};
} // namespace

TEST_F(Physics2DJointTest, AJointComponentHoldsItsBodyAndBreaksOnceOverItsLimit)
{
    Simulate(30);
    EXPECT_NEAR(m_Body->GetBody()->GetPosition().y, 5.0f, 0.01f) << "held at its length";
    const float weight = m_Body->GetBody()->GetMass() * 9.81f;
    EXPECT_NEAR(b2Length(m_Joint->ReactionForce(50.0f)), weight, 0.05f * weight);
    EXPECT_EQ(TestJoint2D::s_Breaks, 0);

    m_Joint->SetBreakTorque(0.0f); // the distance joint carries no torque: never over 0
    Simulate(1);
    EXPECT_EQ(TestJoint2D::s_Breaks, 0);

    const int32_t id = m_Joint->GetInstanceID();
    m_Joint->SetBreakForce(0.5f * weight);
    Simulate(1);
    EXPECT_EQ(TestJoint2D::s_Breaks, 1);
    EXPECT_EQ(TestJoint2D::s_LastArgument, m_Joint) << "the message carries the joint";
    EXPECT_EQ(InstanceIDToObject(id), nullptr) << "the broken joint is destroyed";
    EXPECT_FALSE(m_Body->GetBody()->HasJointLinks());
    Simulate(5);
    EXPECT_EQ(TestJoint2D::s_Breaks, 1) << "once";
    EXPECT_LT(m_Body->GetBody()->GetPosition().y, 5.0f) << "free: it falls";
}

TEST_F(Physics2DJointTest, TheLibraryJointFollowsTheComponentAndItsBody)
{
    m_Joint->SetEnabled(false);
    EXPECT_EQ(m_Joint->GetLibraryJoint(), nullptr);
    EXPECT_FALSE(m_Body->GetBody()->HasJointLinks());
    m_Joint->SetEnabled(true);
    ASSERT_NE(m_Joint->GetLibraryJoint(), nullptr);

    // The body's joints are made again with it reset; the component keeps a joint of the same kind.
    m_Body->RecreateBodyJoints();
    ASSERT_NE(m_Joint->GetLibraryJoint(), nullptr);
    EXPECT_EQ(b2GetJointKind(m_Joint->GetLibraryJoint()), kDistanceJoint);

    // The body going takes the library joint; the component is told and breaks nothing afterwards.
    m_Body->SetEnabled(false);
    EXPECT_EQ(m_Joint->GetLibraryJoint(), nullptr);
    EXPECT_EQ(m_Joint->ReactionForce(50.0f), b2Vector());
    m_Joint->SetBreakForce(0.0f);
    Simulate(2);
    EXPECT_EQ(TestJoint2D::s_Breaks, 0);

    EXPECT_FALSE(m_Joint->SetDefinition(b2GearJointDefinition())) << "gears need other joint components";
    m_Joint->SetBreakForce(kInfinity);
}

// A hinge's own motor is no load on it: a wheel driven hard on a motorised hinge with a small break
// torque keeps its joint.
TEST_F(Physics2DJointTest, AMotorisedHingeDoesNotBreakUnderItsOwnDrive)
{
    GameObject* wheelObject = Make("Wheel", Vector3f(20.0f, 0.0f, 0.0f));
    PhysicsBody2D* wheel = AddBody(wheelObject);
    Add<TestCircleCollider2D>(wheelObject);
    Add<TestJoint2D>(wheelObject); // hears "OnJointBreak2D"
    PhysicsJoint2D* hinge = Add<PhysicsJoint2D>(wheelObject);
    b2RevoluteJointDefinition definition;
    definition.localAnchorB = b2Vector(20.0f, 0.0f); // on the ground body, at the wheel's centre
    definition.enableMotor = true;
    definition.motorSpeed = 50.0f;
    definition.maxMotorTorque = 100.0f;
    ASSERT_TRUE(hinge->SetDefinition(definition));
    hinge->SetBreakTorque(1.0f);
    const int32_t id = hinge->GetInstanceID();
    Simulate(10);
    EXPECT_EQ(TestJoint2D::s_Breaks, 0);
    ASSERT_NE(InstanceIDToObject(id), nullptr) << "broken";
    EXPECT_NE(hinge->GetLibraryJoint(), nullptr);
    EXPECT_GT(std::fabs(wheel->GetBody()->GetAngularVelocity()), 1.0f) << "the motor drives the wheel";
}
