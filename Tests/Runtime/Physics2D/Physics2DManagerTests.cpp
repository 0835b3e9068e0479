/*
 * Drives the 2D physics manager through small scenes and compares three views of the same state:
 * the transforms, the components and the bodies of the solver world. A typical test makes a game
 * object, adds a body and a collider, steps with Simulate, then reads back what the step wrote.
 * Settings, the message table, the play state and the break counters are shared beyond a single
 * test, so tests that change settings put them back. Objects made through the fixture are also
 * kept in its m_Objects list, which has to be trimmed when a test destroys them itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"

namespace
{
// As a joint limit this means unbreakable: a check against it is skipped, not merely passed, as
// the evaluation counts of the joint test show.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
using Physics2DManagerTest = Physics2DSceneTest;
} // namespace

TEST_F(Physics2DManagerTest, ModuleStartMadeTheWorldTheGroundBodyAndTheHooks)
{
    b2RigidBody* ground = m_Context->groundBody;
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetKind(), kStaticBody);
    EXPECT_FALSE(ground->IsAwake());
    EXPECT_EQ(ground->GetPosition(), b2Vector());
    EXPECT_EQ(m_Context->manager, GetIPhysics2D());
    // The hooks are compared by address at fixed slots, so moving either one to another slot of
    // the callback table fails here even if it still runs.
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[39], &Physics2DSimulateHook);
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[43], &Physics2DPostFixedHook);
    EXPECT_EQ(m_Manager->GetColliderTypes().size(), 5u) << "the five concrete test colliders";
}

TEST_F(Physics2DManagerTest, TheWorldIsReplacedOnlyWhenNothingButTheBareGroundLivesInIt)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    ASSERT_NE(settings, nullptr);
    // Writing the field does not reach the world by itself, which is why the old gravity can still
    // be read below until a reset really replaces the world.
    settings->m_Gravity = Vector2f(0.0f, -2.0f);

    GameObject* gameObject = Make("Body", Vector3f(0.0f, 5.0f, 0.0f));
    AddBody(gameObject);
    ResetPhysics2DWorldIfEmpty(*m_Context);
    EXPECT_EQ(m_Context->world->GetGravity(), b2Vector(0.0f, -9.81f)) << "a body lives in it: unchanged";

    DestroyObjectChecked(gameObject, true);
    // The list still points to the object just destroyed; dropping the entry keeps the fixture
    // from holding a dangling pointer.
    m_Objects.clear();
    // A collider without a body of its own attaches to the ground body, so the body count alone
    // would not show that the world is in use.
    TestCircleCollider2D* onGround = Add<TestCircleCollider2D>(Make("OnGround", Vector3f::zero));
    ResetPhysics2DWorldIfEmpty(*m_Context);
    EXPECT_EQ(m_Context->world->GetGravity(), b2Vector(0.0f, -9.81f)) << "the ground carries a collider";

    DestroyObjectChecked(onGround->GetGameObjectPtr(), true);
    m_Objects.clear();
    ResetPhysics2DWorldIfEmpty(*m_Context);
    EXPECT_EQ(m_Context->world->GetGravity(), b2Vector(0.0f, -2.0f)) << "recreated with the settings' gravity";
    // The one body is the new ground. The context has to be read again after a reset, as pointers
    // into the replaced world are stale.
    EXPECT_EQ(m_Context->world->GetBodyCount(), 1);
    settings->Reset();
    // The settings object outlives the world change, so both it and the live world are put back to
    // the default gravity.
    SetWorldGravityFromSettings(*settings);
}

TEST_F(Physics2DManagerTest, CollidersFollowTheBodyOfTheirGameObject)
{
    GameObject* gameObject = Make("Box", Vector3f(3.0f, 4.0f, 0.0f));
    TestBoxCollider2D* box = Add<TestBoxCollider2D>(gameObject);
    ASSERT_NE(box->GetCollider(), nullptr);
    EXPECT_EQ(box->GetCollider()->GetBody(), m_Context->groundBody);
    // The ground body sits at the origin, so shape coordinates on it are world coordinates: centre
    // 3 minus half width 0.5 gives 2.5.
    EXPECT_NEAR(box->GetCollider()->GetShape().vertices[0].x, 2.5f, 1e-5f) << "placed at the transform on the ground";

    PhysicsBody2D* body = AddBody(gameObject);
    ASSERT_NE(body->GetBody(), nullptr);
    // Adding the body moves the existing collider over from the ground, leaving the ground with
    // none; a collider left on both would collide twice.
    EXPECT_EQ(box->GetCollider()->GetBody(), body->GetBody());
    EXPECT_EQ(m_Context->groundBody->GetColliderCount(), 0);
    EXPECT_NEAR(body->GetBody()->GetMass(), 1.0f, 1e-5f) << "a unit box of density 1";
    EXPECT_NEAR(body->GetMass(), 1.0f, 1e-5f) << "written back under automatic mass";

    // Mass is density times area, so the 1 by 1 box goes from 1 to 3 without any step in between.
    box->SetDensity(3.0f);
    EXPECT_NEAR(body->GetBody()->GetMass(), 3.0f, 1e-5f) << "recomputed after the collider changed";

    // Disabling the component removes its solver body, but the collider stays enabled and must
    // find a new home at once.
    body->SetEnabled(false);
    EXPECT_EQ(body->GetBody(), nullptr);
    EXPECT_EQ(box->GetCollider()->GetBody(), m_Context->groundBody) << "back on the ground body";
}

TEST_F(Physics2DManagerTest, SimulateWritesPosesBackAndAPileOfBoxesAndCapsulesSleeps)
{
    AddGround();
    std::vector<PhysicsBody2D*> bodies;
    for (int i = 0; i < 9; ++i)
    {
        // Three columns at x = -1.2, 0 and 1.2, and three rows at y = 0.6, 2.8 and 5.0. Piece 5,
        // for example, is column 2 of row 1 and starts at (1.2, 2.8).
        const Vector3f position(static_cast<float>(i % 3) * 1.2f - 1.2f, 0.6f + static_cast<float>(i / 3) * 2.2f, 7.0f);
        GameObject* gameObject = Make("Piece", position);
        PhysicsBody2D* body = AddBody(gameObject);
        if (i % 2 == 0)
            Add<TestBoxCollider2D>(gameObject);
        else
            Add<TestCapsuleCollider2D>(gameObject)->SetSize(2.0f, 0.5f);
        bodies.push_back(body);
    }
    // 500 fixed steps of 0.02 seconds, so ten seconds for the pile to settle.
    Simulate(50 * 10);
    for (PhysicsBody2D* body : bodies)
    {
        // Sleep is asserted first because the pose comparison below is about bodies that no longer
        // get a write-back: their last written pose must still match.
        EXPECT_TRUE(body->IsSleeping());
        const Vector3f position = body->GetGameObjectPtr()->FindTransform()->GetPosition();
        // Written after the last step it was awake in.
        EXPECT_NEAR(position.x, body->GetBody()->GetPosition().x, 1e-3f);
        EXPECT_NEAR(position.y, body->GetBody()->GetPosition().y, 1e-3f);
        // Compared exactly: z has no counterpart in the solver and must pass through the
        // write-back untouched, without rounding.
        EXPECT_EQ(position.z, 7.0f) << "z is kept";
        EXPECT_GT(position.y, 0.2f);
    }
}

TEST_F(Physics2DManagerTest, ThePoseWriteKeepsTiltsAndPendingVelocitiesReachTheBody)
{
    GameObject* gameObject = Make("Tilted", Vector3f(0.0f, 10.0f, 0.0f));
    // The tilt is in radians about x, a rotation the solver's single angle cannot hold. The
    // write-back therefore has to combine the body's angle with what the transform already has.
    const Quaternionf tilt = EulerToQuaternion(Vector3f(0.3f, 0.0f, 0.0f));
    gameObject->FindTransform()->SetPositionAndRotation(Vector3f(0.0f, 10.0f, 0.0f), tilt);
    PhysicsBody2D* body = AddBody(gameObject);
    Add<TestCircleCollider2D>(gameObject);
    // Without gravity the linear velocity stays at the value set, so it can be compared exactly
    // after the step.
    body->SetGravityScale(0.0f);
    body->SetAngularVelocity(1.0f);
    body->SetVelocity(Vector2f(2.0f, 0.0f));
    EXPECT_EQ(body->GetBody()->GetLinearVelocity(), b2Vector()) << "pending until the write-back";
    // The velocity is handed over by this step's write-back, after the solver has run, so the body
    // first moves in the following step.
    Simulate(1);
    EXPECT_EQ(body->GetBody()->GetLinearVelocity(), b2Vector(2.0f, 0.0f));
    Simulate(10);
    const Quaternionf written = gameObject->FindTransform()->GetRotation();
    // Turning about the world z axis leaves the z part of any vector alone. The rotated z axis
    // thus keeps z = cos(0.3), about 0.955, however far the body has spun.
    const Vector3f tiltAxis = RotateVectorByQuat(written, Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(tiltAxis.z, std::cos(0.3f), 1e-4f) << "the tilt away from z survives";
    EXPECT_NEAR(AngleAboutZ(written), body->GetBody()->GetAngle(), 1e-4f) << "the turn about z is the body's";
    EXPECT_NEAR(gameObject->FindTransform()->GetPosition().x, body->GetBody()->GetPosition().x, 1e-5f);
}

TEST_F(Physics2DManagerTest, IterationCountsAreReadAtEachStep)
{
    // Velocity iterations change how far a heavy box sinks into a light one in the first steps.
    Physics2DSettings* settings = GetPhysics2DSettings();
    // Builds the same two-box stack with the given count and returns the distance between the
    // centres. They start exactly touching, 1.0 apart, so a smaller gap means overlap. The
    // settings fields are written directly and nothing is applied, so a count cached at module
    // start would give equal results.
    auto sinkWith = [&](int iterations) {
        settings->m_VelocityIterations = iterations;
        settings->m_PositionIterations = 1;
        GameObject* lower = Make("Lower", Vector3f(0.0f, 0.5f, 0.0f));
        AddBody(lower);
        Add<TestBoxCollider2D>(lower);
        GameObject* upper = Make("Upper", Vector3f(0.0f, 1.5f, 0.0f));
        AddBody(upper);
        // At 50 times the mass of the box below, the upper one makes the solver converge slowly,
        // which is what lets the iteration count show.
        Add<TestBoxCollider2D>(upper)->SetDensity(50.0f);
        Simulate(5);
        const float gap = upper->FindTransform()->GetPosition().y - lower->FindTransform()->GetPosition().y;
        DestroyObjectChecked(lower, true);
        DestroyObjectChecked(upper, true);
        // Removes the two entries just destroyed. They are the last ones because the ground is
        // made before the first call.
        m_Objects.resize(m_Objects.size() - 2);
        return gap;
    };
    AddGround();
    const float few = sinkWith(1);
    const float many = sinkWith(20);
    // Only a difference is required, not its direction, since that depends on how the solver
    // converges.
    EXPECT_NE(few, many);
    settings->Reset();
}

TEST_F(Physics2DManagerTest, JointsBreakOnTheirLimits)
{
    struct Case
    {
        float breakForce, breakTorque;
        b2Vector force;
        float torque;
        bool breaks;
        // Expected number of force and torque reads in one step, checked only for joints that
        // survive, as a broken one is gone by then.
        int evaluations;
    };
    // Finite limits alone cost an evaluation: the fourth row reads force and torque and counts 2,
    // the first reads torque only and counts 1. Force is compared by length, so (3, 4) breaks a
    // limit of 4 but not one of 6, while torque keeps its sign.
    const Case cases[] = {
        {kInfinity, 5.0f, b2Vector(), -10.0f, false, 1}, // signed torque below the limit
        {kInfinity, 5.0f, b2Vector(), 6.0f, true, 1},
        {4.0f, kInfinity, b2Vector(3.0f, 4.0f), 0.0f, true, 1}, // length 5
        {6.0f, 5.0f, b2Vector(3.0f, 4.0f), 1.0f, false, 2},
        {kInfinity, kInfinity, b2Vector(100.0f, 0.0f), 100.0f, false, 0}, // never evaluated
    };
    for (const Case& c : cases)
    {
        TestJoint2D* joint = Add<TestJoint2D>(Make("Joint", Vector3f::zero));
        joint->record.breakForce = c.breakForce;
        joint->record.breakTorque = c.breakTorque;
        // The manager is handed only the record, so the record must lead back to the component
        // that receives the message and is destroyed.
        joint->record.joint = joint;
        joint->force = c.force;
        joint->torque = c.torque;
        m_Manager->AddJoint(joint->record);
        // Taken while the joint is alive; after a break the pointer may no longer be followed, and
        // the id is the way to ask whether the object still exists.
        const int32_t id = joint->GetInstanceID();
        TestJoint2D::s_Breaks = 0;
        Simulate(1);
        EXPECT_EQ(TestJoint2D::s_Breaks, c.breaks ? 1 : 0);
        if (c.breaks)
        {
            // Compares addresses only, so it is valid even though the joint has been destroyed.
            EXPECT_EQ(TestJoint2D::s_LastArgument, joint);
            EXPECT_EQ(InstanceIDToObject(id), nullptr) << "destroyed after the message";
        }
        else
        {
            EXPECT_EQ(joint->evaluations, c.evaluations);
            // A surviving joint would otherwise stay registered and be evaluated again in the next
            // case's step.
            DestroyObjectChecked(joint, true);
        }
    }
}

TEST_F(Physics2DManagerTest, ANoImmediateDestroyScopeSurroundsTheBreakMessage)
{
    LogCapture log;
    TestJoint2D* joint = Add<TestJoint2D>(Make("Joint", Vector3f::zero));
    joint->record.breakTorque = 1.0f;
    joint->record.joint = joint;
    joint->torque = 2.0f;
    // Torque 2 exceeds the limit of 1, so the break message is sent, and its handler then tries to
    // destroy the joint while the manager is still using it.
    joint->destroySelfInHandler = true;
    const int32_t id = joint->GetInstanceID();
    m_Manager->AddJoint(joint->record);
    TestJoint2D::s_Breaks = 0;
    Simulate(1);
    EXPECT_EQ(TestJoint2D::s_Breaks, 1);
    EXPECT_GE(log.CountContaining("", kLogTypeError), 1u) << "the handler's destroy was refused";
    EXPECT_EQ(InstanceIDToObject(id), nullptr) << "the manager destroyed it once, after the scope";
}

TEST_F(Physics2DManagerTest, StepComponentsAndTransformMessagesAroundTheWriteBack)
{
    struct Counter
    {
        int calls = 0;
        float dt = 0.0f;
    } counter;
    // The records are linked into the manager's list through their own nodes and live on this
    // stack frame, so they must be unlinked before the test returns.
    Physics2DStepRecord withTarget;
    withTarget.target = &counter;
    withTarget.step = [](void* target, float dt) {
        auto* c = static_cast<Counter*>(target);
        ++c->calls;
        c->dt = dt;
    };
    Physics2DStepRecord withoutTarget;
    withoutTarget.step = [](void*, float) { ADD_FAILURE() << "called without its target"; };
    m_Manager->AddStepComponent(withTarget);
    m_Manager->AddStepComponent(withoutTarget);

    MessageDispatchTable& table = GetMessageDispatchTable();
    const int message = EngineMessages::OnTransformChanged.messageId;
    // Remembers which collider types handle the transform message, so the table can be compared
    // after the steps. A step that left the handlers switched off would make later transform
    // changes go unnoticed by the colliders.
    std::vector<bool> before;
    for (const TypeRecord* type : m_Manager->GetColliderTypes())
        before.push_back(table.HasHandler(type->runtimeTypeIndex, message));
    Simulate(2);
    // Once per fixed step, each time with the fixed step length and not the total of 0.04.
    EXPECT_EQ(counter.calls, 2);
    EXPECT_FLOAT_EQ(counter.dt, 0.02f);
    EXPECT_TRUE(m_Manager->AreTransformMessagesEnabled());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(table.HasHandler(m_Manager->GetColliderTypes()[i]->runtimeTypeIndex, message), before[i]);
    withTarget.node.RemoveFromList();
    withoutTarget.node.RemoveFromList();
}

TEST_F(Physics2DManagerTest, IgnoredPairsAreUnorderedAndNeverSelfOrNull)
{
    std::vector<TestCircleCollider2D*> colliders;
    for (int i = 0; i < 40; ++i)
        colliders.push_back(Add<TestCircleCollider2D>(Make("Circle", Vector3f(static_cast<float>(i) * 3.0f, 50.0f, 0.0f))));
    TestCircleCollider2D* a = colliders[0];
    TestCircleCollider2D* b = colliders[1];
    // Stored as (b, a) and then asked for in both orders, so the lookup cannot depend on argument
    // order.
    m_Manager->IgnoreCollision(b, a, true);
    EXPECT_TRUE(IsCollisionIgnored(*m_Manager, a, b));
    EXPECT_TRUE(IsCollisionIgnored(*m_Manager, b, a));
    EXPECT_FALSE(IsCollisionIgnored(*m_Manager, a, a));
    EXPECT_FALSE(IsCollisionIgnored(*m_Manager, a, nullptr));
    // Past the first 32 buckets every pair is still found; erased pairs are gone.
    for (int i = 1; i < 40; ++i)
        m_Manager->IgnoreCollision(colliders[static_cast<size_t>(i)], colliders[static_cast<size_t>(i - 1)], true);
    // Asks in the reverse of the order used for insertion, across all 39 neighbouring pairs.
    for (int i = 1; i < 40; ++i)
        EXPECT_TRUE(IsCollisionIgnored(*m_Manager, colliders[static_cast<size_t>(i - 1)], colliders[static_cast<size_t>(i)]));
    for (int i = 1; i < 40; ++i)
        m_Manager->IgnoreCollision(colliders[static_cast<size_t>(i)], colliders[static_cast<size_t>(i - 1)], false);
    // This pair was ignored twice, once on its own and once in the loop, yet a single removal
    // clears it: ignoring is a flag, not a count.
    EXPECT_FALSE(IsCollisionIgnored(*m_Manager, a, b));
}

TEST_F(Physics2DManagerTest, TheHooksRunOnlyOnceThePlayerPlays)
{
    GameObject* gameObject = Make("Falling", Vector3f(0.0f, 20.0f, 0.0f));
    AddBody(gameObject);
    Add<TestCircleCollider2D>(gameObject);
    // The captured play state is process-wide, so an earlier test may already have set it; the
    // first half can be checked only while it is unset.
    if (!GetPlayStateAtFrameStart())
    {
        Physics2DSimulateHook();
        EXPECT_EQ(gameObject->FindTransform()->GetPosition().y, 20.0f) << "not playing yet";
    }
    CapturePlayStateAtFrameStart();
    // Called by hand in the order of their slots, simulation before the post-fixed work.
    Physics2DSimulateHook();
    Physics2DPostFixedHook();
    EXPECT_LT(gameObject->FindTransform()->GetPosition().y, 20.0f);
}
