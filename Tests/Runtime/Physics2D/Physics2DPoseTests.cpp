/*
 * Checks how body poses and transforms keep in step: drawing between fixed steps, frozen axes, and
 * transforms moved from outside or by a parent. Simulate advances the solver and writes poses
 * back, while Interpolate sets the clocks by hand and places the drawn poses from the stored sync
 * record. A velocity set on a component reaches its body at the end of the next step, so movement
 * starts one step later. The clocks are global and are therefore zeroed before the base fixture
 * tears down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"

namespace
{
class Physics2DPoseTest : public Physics2DSceneTest
{
protected:
    void TearDown() override
    {
        GetTimeManager()->SetFixedStepTime(0.0);
        GetTimeManager()->SetFrameTime(0.0);
        Physics2DSceneTest::TearDown();
    }
    // A floating circle body with the given interpolation mode.
    PhysicsBody2D* MakeFloater(const char* name, int32_t mode, const Vector3f& position = Vector3f(0.0f, 5.0f, 3.0f))
    {
        GameObject* gameObject = Make(name, position);
        PhysicsBody2D* body = AddBody(gameObject);
        Add<TestCircleCollider2D>(gameObject);
        // No gravity and no contact: the floater stays where it is put unless a test gives it a
        // velocity, and it can fall asleep in mid-air.
        body->SetGravityScale(0.0f);
        body->SetInterpolationMode(mode);
        return body;
    }
    // The frame starts elapsed seconds after the last fixed step; then the poses are placed.
    void Interpolate(double elapsed)
    {
        TimeManager* time = GetTimeManager();
        // Only the distance between the two clocks matters; the base of 1.0 leaves room for a
        // frame time before the step.
        time->SetFixedStepTime(1.0);
        time->SetFrameTime(1.0 + elapsed);
        m_Manager->InterpolatePoses();
    }
    static Vector3f PositionOf(PhysicsBody2D* body) { return body->GetGameObjectPtr()->FindTransform()->GetPosition(); }
};
} // namespace

TEST_F(Physics2DPoseTest, InterpolationBlendsTheLastTwoStepsAndClampsItsFraction)
{
    PhysicsBody2D* body = MakeFloater("Interpolated", 1);
    body->SetVelocity(Vector2f(10.0f, 0.0f));
    Simulate(2); // the velocity arrives after the first step; the second moves the body 0.2
    const float step = GetTimeManager()->GetFixedTimestep();
    // A reference, so the expected values below are computed from the same two poses the blend
    // uses. Drawing must not alter them.
    const PhysicsBody2DSyncRecord& sync = body->GetSync();
    ASSERT_TRUE(sync.hasPrevious);
    ASSERT_NEAR(sync.currentPosition.x - sync.previousPosition.x, 10.0f * step, 1e-4f);

    struct Case
    {
        double elapsedSteps;
        float expectedFraction;
    };
    // The fraction is elapsed time over step length, held within 0 to 1. Half a step lands 0.1
    // past the previous position; three steps stay at the current one, and a frame before the step
    // stays at the previous one.
    const Case cases[] = {{0.0, 0.0f}, {0.5, 0.5f}, {1.0, 1.0f}, {3.0, 1.0f}, {-1.0, 0.0f}};
    for (const Case& c : cases)
    {
        Interpolate(c.elapsedSteps * step);
        const float expected = sync.previousPosition.x + c.expectedFraction * (sync.currentPosition.x - sync.previousPosition.x);
        EXPECT_NEAR(PositionOf(body).x, expected, 1e-4f) << c.elapsedSteps;
        EXPECT_EQ(PositionOf(body).z, 3.0f) << "z is never changed";
    }
}

TEST_F(Physics2DPoseTest, ExtrapolationMovesAheadByTheVelocityAndTurnsByTheAngularVelocity)
{
    PhysicsBody2D* body = MakeFloater("Extrapolated", 2);
    body->SetVelocity(Vector2f(2.0f, 0.0f));
    Simulate(2);
    // Copied as the base of each prediction below: extrapolation starts from the last simulated
    // pose, not from the last drawn one.
    const Vector3f current = body->GetSync().currentPosition;
    const Quaternionf currentRotation = body->GetSync().currentRotation;
    Interpolate(0.01);
    // 2 units per second for 0.01 seconds gives 0.02.
    EXPECT_NEAR(PositionOf(body).x, current.x + 0.02f, 1e-5f);
    EXPECT_NEAR(PositionOf(body).y, current.y, 1e-5f);
    EXPECT_NEAR(AngleAboutZ(body->GetGameObjectPtr()->FindTransform()->GetRotation()), AngleAboutZ(currentRotation), 1e-5f)
        << "no angular velocity: the last simulated rotation";

    body->SetReportedVelocity(true, Vector2f(0.0f, -4.0f));
    body->SetReportedAngularVelocity(true, 3.0f);
    // The same frame is placed again with other velocities. x returns to the simulated value, so
    // the earlier 0.02 was not accumulated; y moves by -4 times 0.01, and the angle by 3 times
    // 0.01.
    Interpolate(0.01);
    EXPECT_NEAR(PositionOf(body).x, current.x, 1e-5f) << "the reported velocity replaces the body's";
    EXPECT_NEAR(PositionOf(body).y, current.y - 0.04f, 1e-5f);
    EXPECT_NEAR(AngleAboutZ(body->GetGameObjectPtr()->FindTransform()->GetRotation()), AngleAboutZ(currentRotation) + 0.03f, 1e-5f);
    EXPECT_EQ(m_Manager->GetBodyVelocity(body), Vector2f(0.0f, -4.0f));

    // Withdrawing the reported velocity brings back the body's own, which was only hidden and
    // never overwritten.
    body->SetReportedVelocity(false, Vector2f::zero);
    EXPECT_NEAR(m_Manager->GetBodyVelocity(body).x, 2.0f, 1e-5f);
    body->SetKind(PhysicsBody2D::kStatic);
    // The kind decides here, even though the body was moving at 2 a moment ago; a null body also
    // answers zero.
    EXPECT_EQ(m_Manager->GetBodyVelocity(body), Vector2f::zero) << "a static component reports no velocity";
    EXPECT_EQ(m_Manager->GetBodyVelocity(nullptr), Vector2f::zero);
    EXPECT_FALSE(m_Manager->GetBodyKinematicContacts(body));
    body->SetKinematicContacts(true);
    EXPECT_TRUE(m_Manager->GetBodyKinematicContacts(body));
}

TEST_F(Physics2DPoseTest, FrozenAxesAreJointsToTheGroundThatHoldThroughSimulation)
{
    GameObject* gameObject = Make("Frozen", Vector3f(1.0f, 5.0f, 0.0f));
    PhysicsBody2D* body = AddBody(gameObject);
    Add<TestBoxCollider2D>(gameObject);
    // The flags combine, and each frozen axis gets a joint of its own.
    body->SetConstraints(PhysicsBody2D::kFreezePositionX | PhysicsBody2D::kFreezePositionY);
    EXPECT_NE(body->GetFreezeXJoint(), nullptr);
    EXPECT_NE(body->GetFreezeYJoint(), nullptr);
    EXPECT_TRUE(body->GetBody()->HasJointLinks());

    body->SetConstraints(PhysicsBody2D::kFreezePositionX);
    EXPECT_NE(body->GetFreezeXJoint(), nullptr);
    EXPECT_EQ(body->GetFreezeYJoint(), nullptr) << "the refresh removed the old joints first";
    // Pushes along the frozen axis. Unheld, 30 steps of 0.02 seconds at speed 3 would carry x from
    // 1.0 to about 2.8.
    body->SetVelocity(Vector2f(3.0f, 0.0f));
    Simulate(30);
    EXPECT_NEAR(PositionOf(body).x, 1.0f, 1e-3f) << "x frozen";
    // Free fall for 0.6 seconds is roughly 1.8 units, well past the 0.5 required, so the remaining
    // joint does not hold y as well.
    EXPECT_LT(PositionOf(body).y, 4.5f) << "falls along y";

    // A body reset to the origin takes its axis joint along.
    body->ResetNonFiniteBody();
    EXPECT_EQ(body->GetBody()->GetPosition(), b2Vector());
    EXPECT_EQ(body->GetBody()->GetLinearVelocity(), b2Vector());
    body->SetVelocity(Vector2f(3.0f, 0.0f));
    Simulate(10);
    // The joint now holds x at 0. Had it kept its old anchor, it would have pulled the body back
    // towards x = 1.
    EXPECT_NEAR(body->GetBody()->GetPosition().x, 0.0f, 1e-3f);

    body->SetKind(PhysicsBody2D::kStatic);
    EXPECT_EQ(body->GetFreezeXJoint(), nullptr) << "a static component gets none";
    // Each axis joint links both its body and the ground, so removal has to clear the ground's end
    // too.
    EXPECT_FALSE(m_Context->groundBody->HasJointLinks());
}

// A transform moved and turned from outside the step (a script's write) takes its body along, as a 3D
// body's does: an awake body steps on from there instead of being put back, a sleeping one wakes there
// instead of staying behind, and an interpolated one is not drawn back towards the old pose.
TEST_F(Physics2DPoseTest, AMovedTransformTakesItsBodyAlong)
{
    // An upper bound that keeps the wait from running forever if a body never sleeps; the
    // assertion after the loop then reports it.
    constexpr int kStepsToSleep = 500;
    constexpr float kQuarterTurn = 1.5707964f;
    constexpr float kCaseSpacing = 10.0f; // the cases' bodies never meet
    struct Case
    {
        const char* name;
        bool asleep;
        int32_t interpolation;
    };
    const Case cases[] = {{"awake", false, 0}, {"asleep", true, 0}, {"awake, interpolated", false, 1}};
    float x = 0.0f;
    for (const Case& c : cases)
    {
        x += kCaseSpacing;
        PhysicsBody2D* body = MakeFloater(c.name, c.interpolation, Vector3f(x, 5.0f, 3.0f));
        Simulate(2);
        // Steps only in the sleeping case, and stops at the first step that finds the body asleep.
        for (int i = 0; c.asleep && i < kStepsToSleep && !body->IsSleeping(); ++i)
            Simulate(1);
        ASSERT_EQ(body->IsSleeping(), c.asleep) << c.name;

        const Vector3f moved(x + 3.0f, 7.0f, 3.0f);
        Transform* transform = body->GetGameObjectPtr()->FindTransform();
        transform->SetPositionAndRotation(moved, RotationAboutZ(kQuarterTurn));
        // Checked before any step: the transform write itself wakes the body.
        EXPECT_FALSE(body->IsSleeping()) << c.name;
        if (c.interpolation != 0)
        {
            Interpolate(0.5 * GetTimeManager()->GetFixedTimestep());
            // Halfway between steps a blend with the old pose would show up as a position short of
            // the target, so the drawn position must equal the written one exactly.
            EXPECT_EQ(PositionOf(body), moved) << c.name;
        }
        // The body has no velocity, so one step must leave it in place. A body that had missed the
        // move would have its old pose written over the transform here.
        Simulate(1);
        EXPECT_NEAR(PositionOf(body).x, moved.x, 1e-4f) << c.name;
        EXPECT_NEAR(PositionOf(body).y, moved.y, 1e-4f) << c.name;
        EXPECT_EQ(PositionOf(body).z, moved.z) << c.name;
        EXPECT_NEAR(body->GetBody()->GetPosition().x, moved.x, 1e-4f) << c.name;
        EXPECT_NEAR(body->GetBody()->GetPosition().y, moved.y, 1e-4f) << c.name;
        EXPECT_NEAR(body->GetBody()->GetAngle(), kQuarterTurn, 1e-4f) << c.name;
        EXPECT_NEAR(AngleAboutZ(transform->GetRotation()), kQuarterTurn, 1e-4f) << c.name;
    }
}

// A sleeping body gets no write-back of its own, so when the step's write-back moves its parent's
// transform it follows (and wakes) rather than staying behind its transform.
TEST_F(Physics2DPoseTest, ASleepingChildBodyFollowsItsParentMovedByTheStep)
{
    constexpr int kStepsToSleep = 500;
    PhysicsBody2D* parent = MakeFloater("Parent", 0);
    GameObject* childObject = MakeChild("Child", parent->GetGameObjectPtr(), Vector3f(0.0f, 8.0f, 3.0f));
    PhysicsBody2D* child = AddBody(childObject);
    Add<TestCircleCollider2D>(childObject);
    child->SetGravityScale(0.0f);
    // Waits until both sleep at the same time, as the point is a child that gets no write-back of
    // its own.
    for (int i = 0; i < kStepsToSleep && !(parent->IsSleeping() && child->IsSleeping()); ++i)
        Simulate(1);
    ASSERT_TRUE(parent->IsSleeping());
    ASSERT_TRUE(child->IsSleeping());

    parent->SetVelocity(Vector2f(2.0f, 0.0f));
    Simulate(2); // the velocity arrives after the first step; the second moves the parent
    ASSERT_GT(PositionOf(parent).x, 0.0f);
    const Vector3f childPosition = childObject->FindTransform()->GetPosition();
    // The parent moves 2 times 0.02, so about 0.04 along x, and the child's transform goes with it
    // through the hierarchy.
    EXPECT_NEAR(childPosition.x, PositionOf(parent).x, 1e-4f) << "the parent carried the child's transform";
    // The child has no velocity of its own, so its body can be here only by following the
    // transform.
    EXPECT_NEAR(child->GetBody()->GetPosition().x, childPosition.x, 1e-4f);
    EXPECT_NEAR(child->GetBody()->GetPosition().y, childPosition.y, 1e-4f);
}

// A static body below an interpolated one follows the steps that carry its transform, but not the
// poses drawn between them: those are never stepped from.
TEST_F(Physics2DPoseTest, AStaticChildBodyFollowsItsParentsStepsButNotItsDrawnPoses)
{
    PhysicsBody2D* parent = MakeFloater("Parent", 1);
    GameObject* childObject = MakeChild("Child", parent->GetGameObjectPtr(), Vector3f(0.0f, 8.0f, 3.0f));
    PhysicsBody2D* child = AddBody(childObject);
    child->SetKind(PhysicsBody2D::kStatic);
    Add<TestCircleCollider2D>(childObject);
    parent->SetVelocity(Vector2f(2.0f, 0.0f));
    // The first step only delivers the velocity; the other two move the parent 0.04 each, to about
    // 0.08.
    Simulate(3);
    // Read before any drawing, so this is the pose of the last step.
    const float stepped = PositionOf(parent).x;
    ASSERT_GT(stepped, 0.0f);
    EXPECT_NEAR(child->GetBody()->GetPosition().x, stepped, 1e-4f);

    // Draws the parent halfway between its last two steps, at about 0.06.
    Interpolate(0.5 * GetTimeManager()->GetFixedTimestep());
    ASSERT_LT(PositionOf(parent).x, stepped) << "drawn between the last two steps";
    EXPECT_NEAR(childObject->FindTransform()->GetPosition().x, PositionOf(parent).x, 1e-4f);
    // The child's transform went back to 0.06 with the drawn parent, but its body must stay at
    // 0.08. Following drawn poses would make a static collider jitter with the frame rate.
    EXPECT_NEAR(child->GetBody()->GetPosition().x, stepped, 1e-4f);
}
