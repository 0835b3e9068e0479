/*
 * Checks Rigidbody against the running physics kit, mostly by calling a setter and then reading
 * both the component's getters and the kit body behind GetActor(). Objects made through MakeBody
 * or MakeObject are recorded by the fixture and destroyed in its TearDown, while those made with
 * NewObject are freed by the test itself. Time moves when a test calls Step(), so a check without
 * a step before it sees what the setter did at once. Tests that expect a refusal put a LogCapture
 * in place after their valid setup, so that the counts cover the refused calls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
constexpr float kTolerance = 1e-4f;

// Each axis is checked on its own, so a failure names the component, though it is reported at
// these lines and not at the caller's. A NaN component fails as well, because no comparison with
// NaN holds.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class RigidbodyTest : public PhysicsTest
{
protected:
    // A body with a unit box collider at position.
    Rigidbody* MakeBody(const char* name, const Vector3f& position, bool useGravity = false)
    {
        GameObject* gameObject = MakeObject(name, position);
        // The body goes on before the box, so the collider finds its body already there when it is
        // added.
        Rigidbody* body = Add<Rigidbody>(gameObject);
        Add<BoxCollider>(gameObject);
        // Gravity is off unless asked for, so a step changes the velocity by nothing but what the
        // test applied.
        body->SetUseGravity(useGravity);
        return body;
    }
};
} // namespace

// Version 2 stores a constraints field where version 1 had the bool m_FreezeRotation. An old true
// reads as 112 (16 + 32 + 64, three bits) and an old false as 0.
TEST_F(RigidbodyTest, StoredFormRoundTripsAndVersionOneFreezesRotation)
{
    // This body has no game object: the test touches its stored values alone and frees it at the
    // end.
    Rigidbody* body = NewObject<Rigidbody>();
    body->SetMass(3.0f);
    body->SetDrag(2.5f);
    body->SetConstraints(Rigidbody::kFreezePositionY | Rigidbody::kFreezeRotationZ);
    body->SetIsKinematic(true);
    body->SetInterpolation(Rigidbody::kExtrapolate);
    ExpectRoundTripsThroughEveryBackend(*body);
    const TypeTree tree = TypeTreeOf(*body);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    // Masking and then comparing with the whole mask requires both bits; a test for non-zero would
    // pass with one of them.
    EXPECT_EQ(tree.Root().FindChild("m_Constraints").GetNode().m_MetaFlags & 0x400001u, 0x400001u);

    // The last value of the root row is the version the reader goes by. The rows below it fix the
    // layout of the data: 4 bytes of mass, then 1 byte for the flag.
    const TypeTree versionOne = MakeStoredTree({
        {0, "Rigidbody", "Base", -1, 0, false, 1},
        {1, "float", "m_Mass", 4},
        {1, "bool", "m_FreezeRotation", 1},
    });
    for (const bool freeze : {true, false})
    {
        StoredBytes stored;
        // The bytes must follow the order of the tree above, float first and flag second, as
        // nothing in them names the fields.
        stored.Add<float>(4.0f).Add<uint8_t>(freeze ? 1 : 0);
        Rigidbody* read = NewObject<Rigidbody>();
        // The constraint set here must be gone after the read: the old flag replaces the value and
        // is not merged into it, so the results are exactly 112 or 0.
        read->SetConstraints(Rigidbody::kFreezePositionX);
        EXPECT_TRUE(ReadConvertedInto(*read, versionOne, stored.Bytes()));
        EXPECT_EQ(read->GetConstraints(), freeze ? 112 : 0);
        EXPECT_FLOAT_EQ(read->GetMass(), 4.0f);
        DestroyAndFreeObject(read);
    }
    // The JSON path performs the same upgrade. The Y position and Z rotation constraints set at
    // the top are replaced, not kept beside the new bits.
    ReadJsonInto(*body, R"({"serializedVersion": 1, "m_FreezeRotation": true})");
    EXPECT_EQ(body->GetConstraints(), 112);
    DestroyAndFreeObject(body);
}

// Mass is clamped to [1e-7, 1e9]; NaN (set or loaded) becomes the smallest mass.
TEST_F(RigidbodyTest, MassClampsAndNaNBecomesTheSmallest)
{
    Rigidbody* body = MakeBody("Body", Vector3f::zero);
    // Each row is the mass set and the mass expected, for example 2e9 is cut to 1e9. The kit body
    // must hold the clamped value too, not just the component.
    const float cases[][2] = {{5.0f, 5.0f}, {-1.0f, 1e-7f}, {2e9f, 1e9f}, {NAN, 1e-7f}};
    for (const auto& c : cases)
    {
        body->SetMass(c[0]);
        EXPECT_FLOAT_EQ(body->GetMass(), c[1]);
        EXPECT_FLOAT_EQ(body->GetActor()->getMass(), c[1]);
    }
    // A loaded mass reaches the range through CheckConsistency: 0 lies below the lower bound and
    // comes out as 1e-7.
    ReadJsonInto(*body, R"({"m_Mass": 0})");
    body->CheckConsistency();
    EXPECT_FLOAT_EQ(body->GetMass(), 1e-7f);
}

// Non-finite input from scripts or IPhysics would corrupt the broad phase: refused, logged, nothing changed.
TEST_F(RigidbodyTest, NonFiniteInputIsRefused)
{
    Rigidbody* body = MakeBody("Body", Vector3f(1, 2, 3));
    body->SetVelocity(Vector3f(1, 0, 0));
    const PhysicsKit::Pose before = body->GetActor()->getGlobalPose();
    // Captured from here on, so the valid SetVelocity above is outside the count.
    LogCapture log;
    // One bad component is enough to refuse the whole vector or quaternion. Seven calls follow and
    // each logs once, which gives the 7 below.
    body->SetVelocity(Vector3f(NAN, 0, 0));
    body->SetAngularVelocity(Vector3f(0, INFINITY, 0));
    body->SetPosition(Vector3f(INFINITY, 0, 0));
    body->MovePosition(Vector3f(0, NAN, 0));
    body->AddForce(Vector3f(0, 0, NAN), Rigidbody::kImpulse);
    body->SetRotation(Quaternionf(NAN, 0, 0, 1));
    body->SetCenterOfMass(Vector3f(NAN, 0, 0));
    EXPECT_EQ(log.Count(), 7u);
    ExpectNear(body->GetVelocity(), Vector3f(1, 0, 0));
    ExpectNear(body->GetAngularVelocity(), Vector3f::zero);
    ExpectNear(body->GetActor()->getGlobalPose().p, before.p);
    // The refused centre of mass must not switch the body to an explicit one either.
    EXPECT_TRUE(body->GetImplicitCenterOfMass());
}

// The setter itself zeroes the frozen axes, since no step runs here. With X and Z frozen (1, 2, 3)
// is kept as (0, 2, 0); with rotation about Y frozen the angular (1, 2, 3) is kept as (1, 0, 3).
TEST_F(RigidbodyTest, VelocitySettersDropFrozenComponents)
{
    Rigidbody* body = MakeBody("Body", Vector3f::zero);
    body->SetConstraints(Rigidbody::kFreezePositionX | Rigidbody::kFreezePositionZ | Rigidbody::kFreezeRotationY);
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(1, 2, 3));
    ExpectNear(body->GetVelocity(), Vector3f(0, 2, 0));
    ExpectNear(body->GetAngularVelocity(), Vector3f(1, 0, 3));
}

// Mode 1 impulse, 2 velocity change (× mass), 5 acceleration (× mass, over the step), others a force.
TEST_F(RigidbodyTest, AddForceModes)
{
    struct Case
    {
        int32_t mode;
        Vector3f vector;
        float velocityAfterStep;
    };
    // The fixture installs a new TimeManager for each test, so one Step() advances by the default
    // timestep.
    const float dt = TimeManager::kDefaultFixedTimestep;
    // All rows use mass 2. A force of 2 gives an acceleration of 1 and so a velocity of dt; an
    // impulse of 2 gives 2 / 2 = 1 at once; the velocity change of 3 and the acceleration of 1 do
    // not depend on the mass. Mode 3 has no name here and acts as a force.
    const Case cases[] = {
        {Rigidbody::kForce, Vector3f(0, 2, 0), 1.0f * dt},
        {Rigidbody::kImpulse, Vector3f(0, 2, 0), 1.0f},
        {Rigidbody::kVelocityChange, Vector3f(0, 3, 0), 3.0f},
        {Rigidbody::kAcceleration, Vector3f(0, 1, 0), 1.0f * dt},
        {3, Vector3f(0, 2, 0), 1.0f * dt},
    };
    for (const Case& c : cases)
    {
        Rigidbody* body = MakeBody("Body", Vector3f(0, 0, 0));
        body->SetAngularDrag(0.0f);
        body->SetMass(2.0f);
        body->AddForce(c.vector, c.mode);
        // The vector is applied with the next step, so the velocity is read after it.
        Step();
        EXPECT_NEAR(body->GetVelocity().y, c.velocityAfterStep, 1e-4f) << "mode " << c.mode;
        // The next case puts its box at the same place, and a box left here would collide with it.
        // The fixture's TearDown skips IDs that no longer lead to an object.
        DestroyGameObjectHierarchy(*body->GetGameObjectPtr());
    }
    // Nothing for a zero vector, a kinematic body or a body outside the scene.
    Rigidbody* kinematic = MakeBody("Kinematic", Vector3f::zero);
    kinematic->SetIsKinematic(true);
    kinematic->AddForce(Vector3f(0, 5, 0), Rigidbody::kImpulse);
    ExpectNear(kinematic->GetVelocity(), Vector3f::zero);
    Rigidbody* outside = MakeBody("Outside", Vector3f(5, 0, 0));
    outside->GetGameObjectPtr()->SetActive(false);
    outside->AddForce(Vector3f(0, 5, 0), Rigidbody::kImpulse);
    ExpectNear(outside->GetVelocity(), Vector3f::zero);
}

// Small deviations from unit length are accepted and normalised, larger ones are refused with a
// message and leave the pose alone.
TEST_F(RigidbodyTest, RotationsMustBeUnitLength)
{
    Rigidbody* body = MakeBody("Body", Vector3f::zero);
    LogCapture log;
    body->MoveRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(log.CountContaining("Rotation quaternions must be unit length."), 1u);
    EXPECT_EQ(body->GetActor()->getGlobalPose().q, Quaternionf::identity);
    const float s = std::sqrt(0.5f);
    // This quaternion has length 1.005. The result must be s (about 0.7071) and not the s * 1.005
    // (about 0.7106) passed in, which the tolerance of 1e-5 tells apart; the log count stays at 1.
    body->MoveRotation(Quaternionf(0, s * 1.005f, 0, s * 1.005f));
    EXPECT_NEAR(body->GetActor()->getGlobalPose().q.y, s, 1e-5f);
    EXPECT_EQ(log.Count(), 1u);
}

// Only triggers: centre at the origin and tensor (1, 1, 1). A solid box: the kit's volume computation.
TEST_F(RigidbodyTest, MassDistributionFromSolidShapesOnly)
{
    GameObject* gameObject = MakeObject("Body");
    Rigidbody* body = Add<Rigidbody>(gameObject);
    BoxCollider* trigger = Add<BoxCollider>(gameObject);
    // The offset makes the trigger visible if it were counted: the centre of mass would move
    // towards x = 3.
    trigger->SetCenter(Vector3f(3, 0, 0));
    trigger->SetIsTrigger(true);
    body->SetMass(2.0f);
    ExpectNear(body->GetActor()->getCMassLocalPose().p, Vector3f::zero);
    ExpectNear(body->GetActor()->getMassSpaceInertiaTensor(), Vector3f(1, 1, 1));

    GameObject* child = MakeObject("Child", Vector3f(0, 2, 0), gameObject);
    BoxCollider* solid = Add<BoxCollider>(child);
    solid->SetSize(Vector3f(2, 2, 2));
    // The child has no body of its own, so its box belongs to the parent's body and shifts that
    // body's centre of mass to the child's place, two units up.
    EXPECT_EQ(solid->GetAttachedRigidbody(), body);
    ExpectNear(body->GetActor()->getCMassLocalPose().p, Vector3f(0, 2, 0));
    // A 2-unit cube of mass 2: m (1 + 1) / 3 about every axis.
    ExpectNear(body->GetActor()->getMassSpaceInertiaTensor(), Vector3f(4.0f / 3, 4.0f / 3, 4.0f / 3));

    LogCapture log;
    // A zero on a single axis refuses the tensor. The old values stay, yet the call still ends the
    // implicit mode, unlike the refused centre of mass in NonFiniteInputIsRefused.
    body->SetInertiaTensor(Vector3f(1, 0, 1));
    EXPECT_EQ(log.CountContaining("Inertia tensor must be larger then zero in all coordinates."), 1u);
    EXPECT_FALSE(body->GetImplicitTensor());
    ExpectNear(body->GetActor()->getMassSpaceInertiaTensor(), Vector3f(4.0f / 3, 4.0f / 3, 4.0f / 3));
}

// Deactivating and activating re-creates the kit body; its explicit state comes along.
TEST_F(RigidbodyTest, RecreationKeepsTheBodysState)
{
    Rigidbody* body = MakeBody("Body", Vector3f::zero);
    body->SetCenterOfMass(Vector3f(0, 0.25f, 0));
    body->SetInertiaTensor(Vector3f(2, 3, 4));
    body->SetVelocity(Vector3f(1, 2, 3));
    body->SetAngularVelocity(Vector3f(0.5f, 0, 0));
    // These four values are set on the kit body directly and not through the component, so they
    // survive only if they are carried over from the old kit body to the new one.
    body->GetActor()->setSolverIterationCounts(9, 3);
    body->GetActor()->setSleepThreshold(0.25f);
    body->GetActor()->setMaxAngularVelocity(20.0f);
    body->GetActor()->setMaxDepenetrationVelocity(4.0f);
    const PhysicsKit::RigidDynamic* first = body->GetActor();

    GameObject* gameObject = body->GetGameObjectPtr();
    gameObject->SetActive(false);
    EXPECT_FALSE(body->IsInScene());
    gameObject->SetActive(true);
    // The checks that follow dereference the actor, so the test has to stop here if activation did
    // not create one.
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_TRUE(body->IsInScene());
    (void)first;
    // Fetched again after the activation; a pointer taken before SetActive(false) must not be used
    // for these checks.
    PhysicsKit::RigidDynamic* actor = body->GetActor();
    ExpectNear(body->GetVelocity(), Vector3f(1, 2, 3));
    ExpectNear(body->GetAngularVelocity(), Vector3f(0.5f, 0, 0));
    ExpectNear(actor->getCMassLocalPose().p, Vector3f(0, 0.25f, 0));
    ExpectNear(actor->getMassSpaceInertiaTensor(), Vector3f(2, 3, 4));
    uint32_t position = 0, velocity = 0;
    actor->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 9u);
    EXPECT_EQ(velocity, 3u);
    EXPECT_FLOAT_EQ(actor->getSleepThreshold(), 0.25f);
    EXPECT_FLOAT_EQ(actor->getMaxAngularVelocity(), 20.0f);
    EXPECT_FLOAT_EQ(actor->getMaxDepenetrationVelocity(), 4.0f);
    // The collider has to end up on the same component again, although the kit body behind it was
    // re-created.
    EXPECT_EQ(gameObject->GetComponent<BoxCollider>()->GetAttachedRigidbody(), body);
}

// The nearest active body up the hierarchy takes the shape; without one the collider is static, and a
// released body hands its colliders on.
TEST_F(RigidbodyTest, CollidersAttachToTheNearestActiveBody)
{
    GameObject* root = MakeObject("Root");
    Rigidbody* outer = Add<Rigidbody>(root);
    GameObject* middle = MakeObject("Middle", Vector3f::zero, root);
    Rigidbody* inner = Add<Rigidbody>(middle);
    GameObject* leaf = MakeObject("Leaf", Vector3f::zero, middle);
    SphereCollider* sphere = Add<SphereCollider>(leaf);
    // Leaf lies under Middle, which lies under Root. Both ancestors have a body, and the closer
    // one wins.
    EXPECT_EQ(sphere->GetAttachedRigidbody(), inner);
    EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word2 & Collider::kWord2Body, Collider::kWord2Body);

    // Only the component goes; its game object and the leaf below it stay, so the search upwards
    // now reaches Root.
    DestroyObjectChecked(inner, false);
    EXPECT_EQ(sphere->GetAttachedRigidbody(), outer);
    DestroyObjectChecked(outer, false);
    EXPECT_EQ(sphere->GetAttachedRigidbody(), nullptr);
    // Losing the last body must leave the collider with a shape, and the next line dereferences
    // it.
    ASSERT_NE(sphere->GetShape(), nullptr);
    EXPECT_EQ(sphere->GetShape()->getSimulationFilterData().word2 & Collider::kWord2Static, Collider::kWord2Static);
}

// Turning collisions off marks every shape of the body; before the kit body exists only the value is kept.
TEST_F(RigidbodyTest, DetectCollisionsMarksTheShapes)
{
    // A body without a game object: the setter must cope with having no shapes to mark.
    Rigidbody* loose = NewObject<Rigidbody>();
    loose->SetDetectCollisions(false);
    EXPECT_FALSE(loose->GetDetectCollisions());
    DestroyAndFreeObject(loose);

    Rigidbody* body = MakeBody("Body", Vector3f::zero);
    BoxCollider* box = body->GetGameObjectPtr()->GetComponent<BoxCollider>();
    body->SetDetectCollisions(false);
    // Turning collisions off twice must equal turning them off once, so the single call with true
    // at the end is enough to clear the mark.
    body->SetDetectCollisions(false);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & Collider::kWord2CollisionsDisabled, Collider::kWord2CollisionsDisabled);
    body->SetCollisionDetectionMode(2);
    // The low four bits are compared as a whole, so no other bit among them may be set. Collisions
    // are still off at this point, which shows that the detection mode is kept independently of
    // that mark.
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & 0xFu, Collider::kWord2Body + Collider::kWord2ContinuousDynamic);
    EXPECT_NE(body->GetActor()->getRigidBodyFlags() & PhysicsKit::kRigidBodyEnableCCD, 0);
    body->SetDetectCollisions(true);
    EXPECT_EQ(box->GetShape()->getSimulationFilterData().word2 & Collider::kWord2CollisionsDisabled, 0u);
}

// Kinematic: the root moves the body to its position plus the delta. Dynamic: the animation's velocity
// with the gravity weight blending in the body's own vertical velocity. Handled messages are left alone.
TEST_F(RigidbodyTest, RootMotionMovesTheBody)
{
    m_Time->SetFixedTimestep(0.02f);
    Rigidbody* kinematic = MakeBody("Kinematic", Vector3f(1, 0, 0));
    kinematic->SetIsKinematic(true);
    RootMotionData data;
    data.deltaPosition = Vector3f(0, 0, 2);
    MessageData message;
    // The message carries a pointer to data, so the handler's result and its handled flag are read
    // back from the same object.
    message.SetPointer(&data, EngineMessages::OnAnimatorMoveBuiltin.parameterType);
    kinematic->GetGameObjectPtr()->DispatchMessage(EngineMessages::OnAnimatorMoveBuiltin, &message);
    EXPECT_TRUE(data.handled);
    PhysicsKit::Pose target;
    // A kinematic body gets a target for the next step instead of a new pose, so the result is
    // read from the kit's target: (1, 0, 0) plus (0, 0, 2).
    ASSERT_TRUE(kinematic->GetActor()->getKinematicTarget(target));
    ExpectNear(target.p, Vector3f(1, 0, 2));
    kinematic->GetGameObjectPtr()->DispatchMessage(EngineMessages::OnAnimatorMoveBuiltin, &message);
    ASSERT_TRUE(kinematic->GetActor()->getKinematicTarget(target));
    ExpectNear(target.p, Vector3f(1, 0, 2));

    Rigidbody* dynamic = MakeBody("Dynamic", Vector3f(5, 0, 0));
    dynamic->SetVelocity(Vector3f(0, -4, 0));
    RootMotionData motion;
    motion.deltaPosition = Vector3f(1, 1, 0);
    motion.gravityWeight = 0.5f;
    dynamic->ApplyRootMotion(motion);
    const float inverseDelta = m_Time->GetInvDeltaTime();
    // The delta becomes a velocity when multiplied by the inverse delta time. The vertical part
    // mixes both sources by the weight of 0.5: with an inverse of 50 the result would be (50, -2 +
    // 25, 0) = (50, 23, 0).
    ExpectNear(dynamic->GetVelocity(), Vector3f(inverseDelta, 0.5f * -4 + 0.5f * inverseDelta, 0));
    EXPECT_TRUE(motion.handled);
}

TEST_F(RigidbodyTest, DeepBodiesShareTheLastDepthList)
{
    // The loop hangs 70 objects below this one, each under the one before, so the body added last
    // sits at depth 70, past the deepest list of its own.
    GameObject* parent = MakeObject("Level0");
    for (int depth = 1; depth <= 70; ++depth)
        parent = MakeObject("Level", Vector3f::zero, parent);
    LogCapture log;
    Rigidbody* body = Add<Rigidbody>(parent);
    EXPECT_GE(log.CountContaining("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange"), 1u);
    // The body's node comes directly after the list's head, so the body was really linked into the
    // last list and not just reported.
    EXPECT_EQ(m_Manager->GetDepthList(PhysicsManager::kDeepestBodyList).next, &body->GetDepthListNode());
}
