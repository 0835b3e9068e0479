/*
 * Exercises the 2D kit directly: process-wide tuning values, shape builders, mass formulas, body
 * and collider state, filters, contacts, joints and the teardown of bodies. Cases that need ground
 * and gravity use the fixture's world and its ground body; a typical one adds bodies with a
 * TestOwner, steps the world, then reads positions, contact counts or a listener's record. Owners
 * carry the mass settings and receive the automatic mass back, so several cases change an owner
 * first and call RecomputeMass after it. Listeners and filters are locals installed by pointer, so
 * each is uninstalled before it leaves scope. Tuning values outlive a single case, so a case that
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Physics2D/Kit/b2Contacts.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2Shapes.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DKitWorld.h"

TEST(Physics2DKit, TuningValuesStartAtTheirInitialValuesAndRefuseNonFiniteOnes)
{
    // Tests that apply 2D settings change the process-wide set; the initial one comes back whole.
    ASSERT_TRUE(b2WriteTuningValues(kInitialTuningValues));
    const b2TuningValues& values = b2GetTuningValues();
    EXPECT_FLOAT_EQ(values.maxRotationSpeed, 157.07964f);
    // The limit and its square are separate fields, so both are checked: 157.07964 * 157.07964 is
    // about 24674.01.
    EXPECT_FLOAT_EQ(values.maxRotationSpeedSquared, 24674.012f);
    EXPECT_FLOAT_EQ(values.angularSleepTolerance, 0.034906588f);

    LogCapture log;
    // A full copy with one field spoiled, so nothing but the NaN can cause the refusal.
    b2TuningValues bad = values;
    bad.velocityThreshold = kNaN;
    EXPECT_FALSE(b2WriteTuningValues(bad));
    // Read back through the getter: NaN compares unequal to everything, so equality with 1 proves
    // that the refused set was not stored.
    EXPECT_EQ(b2GetTuningValues().velocityThreshold, 1.0f);
    EXPECT_EQ(log.CountContaining("2D tuning values refused"), 1u);
}

TEST(Physics2DKit, ShapeBuildersRefuseWhatTheSolverCannotTake)
{
    LogCapture log;
    b2ShapeGeometry shape;
    // Each array breaks one rule. The points of line enclose no area, twin and chainTwin repeat
    // their first point, and concave turns the wrong way at (1, 0.2): the edges (-1, 0.2) and (0,
    // 1.8) have cross product -1.8 while the other three corners are positive.
    const b2Vector line[3] = {{0, 0}, {1, 0}, {2, 0}};
    const b2Vector concave[4] = {{0, 0}, {2, 0}, {1, 0.2f}, {1, 2}};
    const b2Vector twin[3] = {{0, 0}, {0, 0}, {1, 1}};
    const b2Vector clockwise[3] = {{0, 0}, {0, 1}, {1, 0}};
    const b2Vector chainTwin[3] = {{0, 0}, {0, 0}, {1, 1}};
    EXPECT_FALSE(b2MakeCircle(shape, b2Vector(), -1.0f));
    EXPECT_FALSE(b2MakeCircle(shape, b2Vector(kNaN, 0.0f), 1.0f));
    EXPECT_FALSE(b2MakeBox(shape, kInfinity, 1.0f, b2Vector(), 0.0f));
    // Finite and positive, yet refused: a half width of 0.001 is too thin, so the builder has a
    // lower size limit as well as a sign check.
    EXPECT_FALSE(b2MakeBox(shape, 0.001f, 1.0f, b2Vector(), 0.0f));
    // The first two points are distinct, so here the count alone is at fault; the next call passes
    // all three and fails for lack of area.
    EXPECT_FALSE(b2MakePolygon(shape, line, 2));
    EXPECT_FALSE(b2MakePolygon(shape, line, 3));
    EXPECT_FALSE(b2MakePolygon(shape, concave, 4));
    EXPECT_FALSE(b2MakePolygon(shape, twin, 3));
    EXPECT_FALSE(b2MakeEdge(shape, b2Vector(1, 1), b2Vector(1, 1)));
    EXPECT_FALSE(b2MakeChain(shape, chainTwin, 3));
    EXPECT_FALSE(b2MakeCapsule(shape, b2Vector(), b2Vector(0, kInfinity), 1.0f));
    // One error for each of the eleven calls above. A builder that refuses silently, or logs
    // twice, changes the count.
    EXPECT_EQ(log.CountContaining("shape refused", kLogTypeError), 11u);

    // Either winding is accepted and stored counter-clockwise.
    ASSERT_TRUE(b2MakePolygon(shape, clockwise, 3));
    // The input turns clockwise, (0, 1) x (1, -1) = -1, so a positive cross product here means the
    // builder reversed the order.
    EXPECT_GT(b2Cross(shape.vertices[1] - shape.vertices[0], shape.vertices[2] - shape.vertices[1]), 0.0f);
}

TEST(Physics2DKit, MassPropertiesFollowTheShapeFormulas)
{
    struct Case
    {
        const char* name;
        b2ShapeGeometry shape;
        // The inertia is about the shape's own origin, not its centre of mass, which is why
        // off-centre cases add m |c|^2.
        float density, mass, centerX, inertia, area;
    };
    b2ShapeGeometry capsule;
    ASSERT_TRUE(b2MakeCapsule(capsule, b2Vector(0, -1), b2Vector(0, 1), 0.5f));
    b2ShapeGeometry edge;
    // An edge has no area, so even density 5 gives mass 0 and inertia 0, but its centre is still
    // reported as the midpoint, x = 1.
    ASSERT_TRUE(b2MakeEdge(edge, b2Vector(0, 0), b2Vector(2, 0)));
    const float pi = 3.1415927f;
    const Case cases[] = {
        // circle: m = rho pi r^2, I = m (r^2 / 2 + |c|^2)
        {"circle", Circle(2.0f, b2Vector(1, 0)), 1.0f, 4.0f * pi, 1.0f, 4.0f * pi * (2.0f + 1.0f), 4.0f * pi},
        // 2 x 4 box, density 2: m = 16, I about its centre = m (w^2 + h^2) / 12, moved by |c|^2 = 9
        {"box", Box(1.0f, 2.0f, b2Vector(3, 0)), 2.0f, 16.0f, 3.0f, 16.0f * 20.0f / 12.0f + 16.0f * 9.0f, 8.0f},
        // capsule: straight part L = 2 by 2r = 1, two half circles r = 0.5
        {"capsule", capsule, 1.0f, 2.0f + pi * 0.25f, 0.0f,
         2.0f * (4.0f + 1.0f) / 12.0f + pi * 0.25f * (1.0f + 0.125f), 2.0f + pi * 0.25f},
        {"edge", edge, 5.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The capsule row, traced: the straight part has mass 2 and inertia 2 * (2^2 + 1^2) / 12;
        // both caps together have mass pi / 4, placed at squared distance 1 from the centre, with
        // r^2 / 2 = 0.125 of their own.
        const b2MassProperties properties = b2ComputeMassProperties(c.shape, c.density);
        EXPECT_NEAR(properties.mass, c.mass, 1e-4f) << c.name;
        EXPECT_NEAR(properties.center.x, c.centerX, 1e-5f) << c.name;
        EXPECT_NEAR(properties.rotationalInertia, c.inertia, 1e-3f) << c.name;
        EXPECT_NEAR(properties.area, c.area, 1e-4f) << c.name;
    }
}

TEST_F(KitWorldTest, NonFiniteValuesNeverReachTheSolver)
{
    LogCapture log;
    TestOwner owner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.owner = &owner;
    definition.position = b2Vector(kNaN, 0.0f);
    EXPECT_EQ(m_World.AddBody(definition), nullptr);
    // The position is made valid again before the owner is taken away, so the second refusal can
    // only come from the missing owner.
    definition.position = b2Vector();
    definition.owner = nullptr;
    EXPECT_EQ(m_World.AddBody(definition), nullptr) << "a dynamic body needs its owner";

    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 5), Box(0.5f, 0.5f));
    EXPECT_FALSE(body->SetPose(b2Vector(0, kInfinity), 0.0f));
    EXPECT_FALSE(body->SetPose(b2Vector(), kNaN));
    EXPECT_FALSE(body->SetLinearVelocity(b2Vector(kNaN, 0)));
    EXPECT_FALSE(body->SetAngularVelocity(kInfinity));
    EXPECT_FALSE(m_World.SetGravity(b2Vector(0, kNaN)));
    // A refused step must not run at all: under gravity even one ordinary step would move the body
    // off y = 5.
    m_World.StepWorld(kNaN, 8, 3);
    EXPECT_EQ(body->GetPosition().y, 5.0f);
    EXPECT_EQ(m_World.GetGravity().y, -9.81f);

    // A non-finite owner mass is refused: the body keeps what it had.
    const float massBefore = body->GetMass();
    // With automatic mass on, the mass would come from the colliders and the infinite value would
    // not be used, so the switch has to be turned off first.
    owner.settings.automaticMass = false;
    owner.settings.mass = kInfinity;
    body->RecomputeMass();
    EXPECT_EQ(body->GetMass(), massBefore);
    // Seven calls above pass a non-finite value: AddBody, SetPose twice, SetLinearVelocity,
    // SetAngularVelocity, SetGravity and StepWorld.
    EXPECT_GE(log.CountContaining("must be finite", kLogTypeError), 7u);
    EXPECT_EQ(log.CountContaining("keeps its mass", kLogTypeError), 1u);
}

TEST_F(KitWorldTest, APileOfBoxesAndCapsulesComesToRestAndSleeps)
{
    TestOwner owners[12];
    b2RigidBody* bodies[12];
    b2ShapeGeometry capsule;
    ASSERT_TRUE(b2MakeCapsule(capsule, b2Vector(-0.3f, 0.0f), b2Vector(0.3f, 0.0f), 0.25f));
    for (int i = 0; i < 12; ++i)
    {
        // Three columns and four rows: i = 4 gives (0, 1.8) and i = 11 gives (1.1, 4.2). Boxes and
        // capsules alternate in both directions. A capsule reaches 0.55 sideways and a box 0.5, so
        // neighbours 1.1 apart start with a gap of 0.05.
        const b2Vector position(static_cast<float>(i % 3) * 1.1f - 1.1f, 0.6f + static_cast<float>(i / 3) * 1.2f);
        bodies[i] = AddDynamic(owners[i], position, i % 2 == 0 ? Box(0.5f, 0.5f) : capsule);
    }
    Run(60 * 8);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_FALSE(bodies[i]->IsAwake()) << i;
        EXPECT_LT(b2Length(bodies[i]->GetLinearVelocity()), 0.01f) << i;
        // A capsule lying on the ground has its centre at 0.25 and a flat box at 0.5, so 0.2 is
        // just below the lowest possible resting height.
        EXPECT_GT(bodies[i]->GetPosition().y, 0.2f) << i << " stays above the ground";
    }
}

TEST_F(KitWorldTest, AContinuousBodyDoesNotTunnelThroughAThinWallBetweenDynamicBodies)
{
    // A thin dynamic wall held in place by zero gravity; a fast small body crosses it in one step.
    m_World.SetGravity(b2Vector());
    TestOwner wallOwner, fastOwner;
    // Density 1000 gives the 0.1 by 4 wall mass 400 against about 0.03 for the ball, so a hit
    // hardly moves it and the ball's final side of x = 0 stays a clear answer.
    b2RigidBody* wall = AddDynamic(wallOwner, b2Vector(0, 5), Box(0.05f, 2.0f), 1000.0f);
    for (bool continuous : {false, true})
    {
        // Both passes must start alike, so any push the wall received from the first ball is
        // undone here.
        wall->SetPose(b2Vector(0, 5), 0.0f);
        wall->SetLinearVelocity(b2Vector());
        b2RigidBody* fast = AddDynamic(fastOwner, b2Vector(-2, 5), Circle(0.1f));
        fast->SetContinuous(continuous);
        // At this speed the ball covers 2 units in 0.02 s, twenty times the thickness of the wall.
        fast->SetLinearVelocity(b2Vector(100.0f, 0.0f));
        Run(3);
        if (continuous)
            EXPECT_LT(fast->GetPosition().x, 0.0f) << "the continuous body stops at the wall";
        else
            EXPECT_GT(fast->GetPosition().x, 0.0f) << "the plain body passes through";
        // The ball goes before the next pass so that it cannot touch its successor, which also
        // reuses fastOwner.
        m_World.RemoveBody(fast);
    }
}

TEST_F(KitWorldTest, RefreshingAFilterReparesItsProxy)
{
    TestOwner owner;
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 3), Box(0.5f, 0.5f));
    b2Collider* collider = body->GetColliders();
    b2CollisionFilter none;
    // A zero mask matches no category, so with no shared group to override it the collider
    // collides with nothing.
    none.maskBits = 0;
    collider->SetFilter(none);
    // Setting the filter is followed by a refresh each time, so that pairs are judged again under
    // the new filter rather than kept from the old one.
    collider->RefreshFilter();
    Run(60);
    EXPECT_LT(body->GetPosition().y, 0.0f) << "falls through the ground it does not collide with";

    // The half height is 0.5, so the box starts 0.05 deep in the ground. It reaches 0.5 only if
    // the pair is found again and the overlap is solved.
    body->SetPose(b2Vector(0, 0.45f), 0.0f);
    body->SetLinearVelocity(b2Vector());
    collider->SetFilter(b2CollisionFilter());
    collider->RefreshFilter();
    Run(60);
    EXPECT_NEAR(body->GetPosition().y, 0.5f, 0.05f) << "re-paired with the ground and pushed out onto it";
}

TEST_F(KitWorldTest, TheSpeedLimitsHoldPerStep)
{
    b2TuningValues limits = b2GetTuningValues();
    const b2TuningValues saved = limits;
    // The limit and its square must be written together, 0.5 * 0.5 = 0.25, or the two would
    // describe different limits.
    limits.maxTranslationSpeed = 0.5f;
    limits.maxTranslationSpeedSquared = 0.25f;
    ASSERT_TRUE(b2WriteTuningValues(limits));
    m_World.SetGravity(b2Vector());
    TestOwner owner;
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 10), Circle(0.5f));
    body->SetLinearVelocity(b2Vector(100.0f, 0.0f));
    Run(1, 0.02f);
    // Unlimited, the step would move 100 * 0.02 = 2 units. The limit allows 0.5, so the velocity
    // is scaled by 0.5 / 2 and 25 remains.
    EXPECT_NEAR(body->GetPosition().x, 0.5f, 1e-4f) << "moved exactly the limit";
    EXPECT_NEAR(body->GetLinearVelocity().x, 25.0f, 1e-3f);
    // The set is process-wide, so leaving the low limit in force would slow bodies in later tests.
    b2WriteTuningValues(saved);
}

TEST_F(KitWorldTest, RecomputeMassFollowsTheOwnersRules)
{
    TestOwner owner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.owner = &owner;
    b2RigidBody* body = m_World.AddBody(definition);
    // The arguments are half extents: a 1 by 2 box of area 2, centred one unit to the right of the
    // body's origin.
    b2ShapeGeometry box = Box(0.5f, 1.0f, b2Vector(1.0f, 0.0f)); // mass 2 at density 1
    b2ColliderDef collider;
    collider.shape = &box;
    collider.density = 1.0f;
    b2Collider* first = body->AddCollider(collider);
    EXPECT_NEAR(body->GetMass(), 2.0f, 1e-5f);
    EXPECT_NEAR(owner.settings.mass, 2.0f, 1e-5f) << "automatic mass is written back";
    EXPECT_NEAR(body->GetLocalCenter().x, 1.0f, 1e-5f);
    // This is the box's own inertia, about 0.833. Taken about the body's origin it would be larger
    // by m |c|^2 = 2.
    EXPECT_NEAR(body->GetRotationalInertia(), 2.0f * (1.0f + 4.0f) / 12.0f, 1e-4f) << "about the centre";
    EXPECT_GE(owner.refreshes, 1);

    // A sensor never adds mass; density 0 neither. Alone they give mass 1, inertia 1, centre at the origin.
    body->RemoveCollider(first, true);
    // The same definition is reused and altered between calls, so each collider gets the values
    // set just before it is added. These two massless colliders stay on the body for the rest of
    // the test.
    collider.sensor = true;
    body->AddCollider(collider);
    collider.sensor = false;
    collider.density = 0.0f;
    body->AddCollider(collider);
    body->RecomputeMass();
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_NEAR(body->GetRotationalInertia(), 1.0f, 1e-5f);
    EXPECT_EQ(body->GetLocalCenter(), b2Vector());

    // Clamps of the automatic mass: 1e-5 -> 1e-4, 1e7 -> 1e6.
    for (auto [density, expected] : {std::pair{0.000005f, 0.0001f}, std::pair{5000000.0f, 1000000.0f}})
    {
        // The box has area 2, so a density of 0.000005 means mass 0.00001 and 5000000 means
        // 10000000, one outside each end of the allowed range.
        collider.density = density;
        b2Collider* added = body->AddCollider(collider);
        EXPECT_FLOAT_EQ(body->GetMass(), expected);
        EXPECT_FLOAT_EQ(owner.settings.mass, expected);
        // Removed with a recompute, so the next density is measured alone and not on top of this
        // one.
        body->RemoveCollider(added, true);
    }

    // An explicit mass scales the centred inertia; explicit inertia and centre replace theirs.
    collider.density = 1.0f;
    body->AddCollider(collider);
    owner.settings.automaticMass = false;
    owner.settings.mass = 4.0f;
    body->RecomputeMass();
    EXPECT_FLOAT_EQ(body->GetMass(), 4.0f);
    // Density 1 gives mass 2 and centred inertia 0.833; mass 4 is twice that, so the inertia
    // doubles to about 1.667.
    EXPECT_NEAR(body->GetRotationalInertia(), 2.0f * 5.0f / 12.0f * 2.0f, 1e-4f);
    owner.settings.explicitInertia = true;
    owner.settings.inertia = 3.0f;
    owner.settings.explicitCentre = true;
    owner.settings.centreOfMass = b2Vector(0.0f, 0.25f);
    body->RecomputeMass();
    // The explicit 3 is taken as inertia about the centre: neither the mass of 4 nor the moved
    // centre changes it.
    EXPECT_NEAR(body->GetRotationalInertia(), 3.0f, 1e-4f);
    EXPECT_EQ(body->GetLocalCenter(), b2Vector(0.0f, 0.25f));
}

TEST_F(KitWorldTest, MovingTheCentreKeepsTheMotionAndRotationLockDropsInertia)
{
    TestOwner owner;
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 10), Box(0.5f, 0.5f));
    body->SetAngularVelocity(2.0f);
    body->SetLinearVelocity(b2Vector(1.0f, 0.0f));
    // The box's centre was at the origin, so the centre of mass moves by (0.5, 0). The linear
    // velocity belongs to that centre and has to change, or the body's actual motion would jump.
    owner.settings.explicitCentre = true;
    owner.settings.centreOfMass = b2Vector(0.5f, 0.0f);
    body->RecomputeMass();
    // v.x -= w dy = 1; v.y += w dx = 2 * 0.5
    EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(body->GetLinearVelocity().y, 1.0f, 1e-5f);

    body->SetRotationLocked(true);
    // Zero inverse inertia means that no impulse can turn the body; the spin it already had must
    // be cleared separately, as the next check shows. Mass is untouched by the lock.
    EXPECT_EQ(body->GetInverseInertia(), 0.0f);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    EXPECT_EQ(body->GetMass(), owner.settings.mass);
    // Dropped on a corner, a locked box lands without turning.
    body->SetPose(b2Vector(0, 2), 0.3f);
    body->SetLinearVelocity(b2Vector());
    Run(60);
    // Exact equality is intended: with no angular velocity and no inverse inertia nothing is added
    // to the angle, not even rounding.
    EXPECT_EQ(body->GetAngle(), 0.3f) << "no contact turns a locked body";
    EXPECT_LT(body->GetPosition().y, 1.0f) << "it fell onto the ground";
}

TEST_F(KitWorldTest, RemovingAColliderWithoutRecomputeKeepsTheOldMass)
{
    TestOwner owner;
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 10), Box(1.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 8.0f);
    // The false argument skips the recompute, so the body keeps mass 8 from its 2 by 2 box at
    // density 2 until RecomputeMass is called. With no colliders left, that call gives the
    // fallback mass of 1.
    EXPECT_TRUE(body->RemoveCollider(body->GetColliders(), false));
    EXPECT_EQ(body->GetColliderCount(), 0);
    EXPECT_FLOAT_EQ(body->GetMass(), 8.0f) << "the solver's own reset is not left in force";
    body->RecomputeMass();
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
}

TEST_F(KitWorldTest, ACapsuleIsABoxAndTwoCirclesWithTheCapsuleMass)
{
    TestOwner owner;
    b2ShapeGeometry capsule;
    ASSERT_TRUE(b2MakeCapsule(capsule, b2Vector(0, -1), b2Vector(0, 1), 0.5f));
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 3), capsule);
    EXPECT_EQ(body->GetColliders()->GetPartCount(), 3);
    // The parts overlap, so their masses must not simply be added: a 1 by 2 box and two full
    // circles would give about 3.57, while the capsule has 2 + pi / 4, about 2.79.
    EXPECT_NEAR(body->GetMass(), b2ComputeMassProperties(capsule, 1.0f).mass, 1e-5f);
    Run(120);
    // Half the segment plus the radius: 1 + 0.5.
    EXPECT_NEAR(body->GetPosition().y, 1.5f, 0.03f) << "stands on its end cap";

    b2ShapeGeometry ball;
    // Equal end points are accepted and give a capsule that is really a circle.
    ASSERT_TRUE(b2MakeCapsule(ball, b2Vector(), b2Vector(), 0.5f));
    b2ColliderDef collider;
    collider.shape = &ball;
    EXPECT_EQ(body->AddCollider(collider)->GetPartCount(), 2) << "no straight part, no box";
}

TEST_F(KitWorldTest, WakeUpFollowsOneRuleAndGravityWakesOnlyScaledBodies)
{
    TestOwner scaled, unscaled;
    b2RigidBody* a = AddDynamic(scaled, b2Vector(-2, 0.5f), Box(0.5f, 0.5f));
    b2RigidBody* b = AddDynamic(unscaled, b2Vector(2, 0.5f), Box(0.5f, 0.5f));
    b->SetGravityScale(0.0f);
    Run(120);
    // Both must be asleep first, otherwise the checks after the gravity wake-up would prove
    // nothing.
    ASSERT_FALSE(a->IsAwake());
    ASSERT_FALSE(b->IsAwake());
    m_World.WakeBodiesUnderGravity();
    EXPECT_TRUE(a->IsAwake());
    // Gravity scale 0 means a change of gravity cannot affect this body, so it is left asleep.
    EXPECT_FALSE(b->IsAwake());

    m_Ground->WakeUp();
    EXPECT_FALSE(m_Ground->IsAwake()) << "a static body stays asleep";
    EXPECT_EQ(m_Ground->GetLinearVelocity(), b2Vector());
}

TEST_F(KitWorldTest, StructuralChangesAndAZeroStepChangeNothingWhileNothingRuns)
{
    TestOwner owner;
    b2RigidBody* body = AddDynamic(owner, b2Vector(0, 5), Box(0.5f, 0.5f));
    Run(1, 0.0f);
    EXPECT_EQ(body->GetPosition().y, 5.0f) << "a step of 0 moves nothing";
    // The ground body counts too, hence 2 before the removal and 1 after it.
    EXPECT_EQ(m_World.GetBodyCount(), 2);
    EXPECT_TRUE(m_World.RemoveBody(body));
    EXPECT_EQ(m_World.GetBodyCount(), 1);
    EXPECT_FALSE(m_World.RemoveBody(nullptr));
}

TEST(Physics2DKit, WorldContactPointsComeFromAManifoldWithBothRadii)
{
    b2Pose identity;
    b2ContactManifold empty;
    b2WorldContactPoints out;
    // A marker value no calculation here would produce, so an unchanged normal shows that an empty
    // manifold returns before writing.
    out.normal = b2Vector(7.0f, 7.0f);
    ComputeWorldContactPoints(out, empty, identity, 1.0f, identity, 1.0f);
    EXPECT_EQ(out.normal, b2Vector(7.0f, 7.0f)) << "no points: untouched";

    b2ContactManifold circles;
    circles.kind = kPointToPoint;
    circles.numPoints = 1;
    ComputeWorldContactPoints(out, circles, identity, 1.0f, identity, 0.5f);
    EXPECT_EQ(out.normal, b2Vector(1.0f, 0.0f)) << "coincident centres";
    // The centres are 0 apart, so the separation is 0 - 1 - 0.5. With no direction between them
    // the normal falls back to +x.
    EXPECT_FLOAT_EQ(out.separations[0], -1.5f);

    b2Pose right;
    right.position = b2Vector(1.5f, 0.0f);
    ComputeWorldContactPoints(out, circles, identity, 1.0f, right, 1.0f);
    EXPECT_FLOAT_EQ(out.normal.x, 1.0f);
    // A's surface is at x = 1 and B's at 1.5 - 1 = 0.5, so the midpoint is 0.75 and the overlap is
    // 0.5.
    EXPECT_FLOAT_EQ(out.points[0].x, 0.75f) << "midway between the two surfaces";
    EXPECT_FLOAT_EQ(out.separations[0], -0.5f);

    // A's face y = 0 (turned a quarter by A's pose: the face normal becomes -x), B's point 0.1 beyond it.
    b2ContactManifold face;
    face.kind = kFaceOfA;
    face.numPoints = 2;
    face.refNormal = b2Vector(0.0f, 1.0f);
    // For a face of A the anchors are in B's frame, which is the world here. The point at x = -0.1
    // lies 0.1 along the turned normal (-1, 0), and taking off both radii of 0.01 leaves a
    // separation of 0.08.
    face.points[0].anchor = b2Vector(-0.1f, 0.0f);
    face.points[1].anchor = b2Vector(-0.1f, 1.0f);
    b2Pose turned;
    turned.rotation = b2Rotation(1.5707964f);
    ComputeWorldContactPoints(out, face, turned, 0.01f, identity, 0.01f);
    EXPECT_NEAR(out.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(out.separations[0], 0.08f, 1e-6f);
    EXPECT_NEAR(out.separations[1], 0.08f, 1e-6f);
    EXPECT_NEAR(out.points[1].y, 1.0f, 1e-6f);
}

namespace
{
// Counts the world's events and keeps marked contacts disabled as the engine's listener does.
struct RecordingListener final : b2WorldContactListener
{
    void OnTouchBegin(b2Contact* contact) override
    {
        ++begins;
        if (keepNewContactsDisabled)
            b2SetContactKeptDisabled(contact, true);
    }
    void OnTouchEnd(b2Contact* contact) override
    {
        ++ends;
        // Reads the mark while the contact is ending, so the flag has to survive until this call.
        markedAtEnd += (b2GetContactFlags(contact) & kKeepDisabled) != 0 ? 1 : 0;
    }
    void BeforeSolve(b2Contact* contact, const b2Manifold*) override
    {
        ++preSolves;
        // Counted before the contact is disabled again below; the other order would count none of
        // the marked contacts.
        reEnabledByRefresh += b2IsContactEnabled(contact) ? 1 : 0;
        if (b2IsContactKeptDisabled(contact))
            b2SetContactEnabled(contact, false);
    }
    int begins = 0, ends = 0, preSolves = 0, reEnabledByRefresh = 0, markedAtEnd = 0;
    bool keepNewContactsDisabled = false;
};

struct RefuseAll final : b2WorldContactFilter
{
    // Counts each question and refuses it, so a test can tell a refused pair from one that was not
    // offered.
    bool AcceptPair(b2Collider*, b2Collider*) override
    {
        ++asked;
        return false;
    }
    int asked = 0;
};
} // namespace

TEST_F(KitWorldTest, AKeptDisabledContactStaysDisabledThroughRefreshesUntilItEnds)
{
    RecordingListener listener;
    listener.keepNewContactsDisabled = true;
    m_World.InstallContactListener(&listener);
    TestOwner owner;
    // The box starts 0.1 above the ground, so the touch begins while the listener is installed and
    // is marked from its first moment.
    b2RigidBody* box = AddDynamic(owner, b2Vector(0.0f, 0.6f), Box(0.5f, 0.5f));
    Run(90);
    EXPECT_LT(box->GetPosition().y, -2.0f) << "fell through the ground";
    EXPECT_EQ(listener.begins, 1);
    EXPECT_EQ(listener.ends, 1);
    EXPECT_GT(listener.preSolves, 2);
    EXPECT_EQ(listener.reEnabledByRefresh, listener.preSolves) << "the solver enables the contact at each refresh";
    EXPECT_EQ(listener.markedAtEnd, 1) << "the mark lasts until the end";
    // The listener is a local while the world belongs to the fixture, so the pointer must be taken
    // back before the test returns.
    m_World.InstallContactListener(nullptr);
}

TEST_F(KitWorldTest, TheDefaultFilterComparesGroupsThenMasksAndAnInstalledOneDecides)
{
    struct Case
    {
        int16_t groupA, groupB;
        uint16_t maskA;
        bool collides;
    };
    const Case cases[] = {
        {-1, -1, 0xFFFF, false}, // the same negative group never collides
        {2, 2, 0x0000, true},    // the same positive group always collides
        {0, 0, 0x0000, false},
        {1, 2, 0xFFFF, true},
    };
    for (const Case& c : cases)
    {
        TestOwner owner;
        // The box overlaps the ground by 0.05 in each case, so the filters alone decide whether a
        // contact is made.
        b2RigidBody* box = AddDynamic(owner, b2Vector(0.0f, 0.45f), Box(0.5f, 0.5f));
        b2CollisionFilter a;
        a.groupIndex = c.groupA;
        // A's mask is the only one varied. Group 0, or two different groups such as 1 and 2,
        // leaves the decision to the masks.
        a.maskBits = c.maskA;
        b2CollisionFilter b;
        b.groupIndex = c.groupB;
        box->GetColliders()->SetFilter(a);
        box->GetColliders()->RefreshFilter();
        m_Ground->GetColliders()->SetFilter(b);
        m_Ground->GetColliders()->RefreshFilter();
        Run(1);
        EXPECT_EQ(m_World.GetContactCount(), c.collides ? 1 : 0) << c.groupA << " " << c.groupB;
        m_World.RemoveBody(box);
    }
    // The last case left group 2 on the ground; the default is restored so that the installed
    // filter is tested against an ordinary pair.
    m_Ground->GetColliders()->SetFilter(b2CollisionFilter());

    RefuseAll filter;
    m_World.InstallContactFilter(&filter);
    TestOwner owner;
    AddDynamic(owner, b2Vector(0.0f, 0.45f), Box(0.5f, 0.5f));
    Run(1);
    EXPECT_EQ(filter.asked, 1);
    EXPECT_EQ(m_World.GetContactCount(), 0);
    m_World.InstallContactFilter(nullptr);
}

TEST_F(KitWorldTest, DiscardedPairsMakeNoContactUntilAProxyMovesAgain)
{
    TestOwner owner;
    b2RigidBody* box = AddDynamic(owner, b2Vector(0.0f, 0.45f), Box(0.5f, 0.5f));
    m_World.DiscardPendingPairs();
    // Without gravity the box stays where it is, and without sleep it stays awake, so the missing
    // contact can be put down to the discarded pairs alone.
    box->SetSleepAllowed(false);
    m_World.SetGravity(b2Vector());
    Run(3);
    EXPECT_EQ(m_World.GetContactCount(), 0) << "the new collider's pairs were discarded";
    box->SetPose(b2Vector(0.3f, 0.45f), 0.0f); // out of its fattened box
    Run(1);
    EXPECT_EQ(m_World.GetContactCount(), 1) << "a move searches again";
}

TEST_F(KitWorldTest, AnAxisJointLetsABodyMoveOnlyAlongItsAxis)
{
    TestOwner owner;
    b2RigidBody* box = AddDynamic(owner, b2Vector(2.0f, 5.0f), Box(0.5f, 0.5f));
    // The axis has length 3 on purpose: its direction matters, and callers need not pass a unit
    // vector.
    b2Joint* joint = m_World.AddAxisJoint(m_Ground, box, box->GetWorldCenter(), b2Vector(0.0f, 3.0f));
    ASSERT_NE(joint, nullptr);
    box->SetLinearVelocity(b2Vector(4.0f, 0.0f));
    Run(30);
    EXPECT_NEAR(box->GetPosition().x, 2.0f, 1e-3f) << "x is held";
    EXPECT_LT(box->GetPosition().y, 4.0f) << "free along the axis";
    EXPECT_TRUE(m_World.RemoveJoint(joint));
    // The same sideways push as before, now without the joint, shows that the joint was what held
    // x.
    box->SetLinearVelocity(b2Vector(4.0f, 0.0f));
    Run(10);
    EXPECT_GT(box->GetPosition().x, 2.5f);
    EXPECT_EQ(m_World.AddAxisJoint(m_Ground, box, b2Vector(), b2Vector()), nullptr) << "a zero axis is refused";
}

namespace
{
// Names each ended touch by its colliders' owners, read from the collider records as the engine's
// listener reads them: a record freed before its touches end shows here (and to the sanitizer).
struct EndedTouchLog final : b2WorldContactListener
{
    void OnTouchEnd(b2Contact* contact) override
    {
        std::string a = OwnerName(b2GetContactCollider(contact, 0));
        std::string b = OwnerName(b2GetContactCollider(contact, 1));
        // The smaller name goes first, so the text does not depend on which collider the contact
        // lists first.
        ended.push_back(a < b ? a + "|" + b : b + "|" + a);
    }
    static std::string OwnerName(const b2Collider* collider)
    {
        const char* owner = collider != nullptr ? static_cast<const char*>(collider->GetOwner()) : nullptr;
        // A collider without an owner, such as the fixture's ground, is shown as "?".
        return owner != nullptr ? owner : "?";
    }
    std::vector<std::string> Sorted() const
    {
        // Sorts a copy: the order in which touches end is not part of what the tests check, and
        // the log itself stays as recorded.
        std::vector<std::string> sorted = ended;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    std::vector<std::string> ended;
};

b2Collider* AddNamedCollider(b2RigidBody* body, const b2ShapeGeometry& shape, const char* name, float density = 1.0f)
{
    b2ColliderDef definition;
    definition.shape = &shape;
    definition.density = density;
    // Only the pointer is handed over and OwnerName reads it back when a touch ends, so the name
    // must outlive the collider. String literals do.
    definition.owner = const_cast<char*>(name);
    return body->AddCollider(definition);
}

int TouchingContacts(const b2PhysicsWorld& world)
{
    int touching = 0;
    for (b2Contact* contact = world.GetFirstContact(); contact != nullptr; contact = b2GetNextContact(contact))
        touching += b2IsContactTouching(contact) ? 1 : 0;
    return touching;
}
} // namespace

TEST_F(KitWorldTest, RemovingABodyEndsEachOfItsTouchesWhileItsCollidersAreStillThere)
{
    EndedTouchLog log;
    m_World.InstallContactListener(&log);
    // Two boxes side by side on one body on the (unnamed) ground, a third body resting across both.
    TestOwner lowerOwner, upperOwner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.position = b2Vector(0.0f, 0.5f);
    definition.owner = &lowerOwner;
    b2RigidBody* lower = m_World.AddBody(definition);
    // Left spans x from -1 to 0 and right from 0 to 1, with their tops at y = 1. The top box spans
    // -0.5 to 0.5 and so rests on both.
    const b2ShapeGeometry left = Box(0.5f, 0.5f, b2Vector(-0.5f, 0.0f));
    const b2ShapeGeometry right = Box(0.5f, 0.5f, b2Vector(0.5f, 0.0f));
    AddNamedCollider(lower, left, "left");
    AddNamedCollider(lower, right, "right");
    definition.position = b2Vector(0.0f, 1.5f);
    definition.owner = &upperOwner;
    const b2ShapeGeometry top = Box(0.5f, 0.5f);
    AddNamedCollider(m_World.AddBody(definition), top, "top");
    Run(30);
    ASSERT_TRUE(log.ended.empty()) << "everything rests in its place";
    // Ground with left, ground with right, left with top and right with top. Left and right share
    // a body and make no contact with each other.
    ASSERT_EQ(TouchingContacts(m_World), 4);

    ASSERT_TRUE(m_World.RemoveBody(lower));
    // No step runs between the removal and this check, so the touches must end inside RemoveBody
    // itself.
    EXPECT_EQ(log.Sorted(), (std::vector<std::string>{"?|left", "?|right", "left|top", "right|top"}))
        << "each touch of the removed body ends once, its colliders readable";

    log.ended.clear();
    Run(30);
    EXPECT_TRUE(log.ended.empty()) << "the top lands on the ground and stays";
    EXPECT_EQ(TouchingContacts(m_World), 1);
    m_World.InstallContactListener(nullptr);
}

TEST(Physics2DKit, RemovingTheGroundWithTouchingStaticCollidersEndsEachTouchOnce)
{
    // The world's teardown: the ground body goes with its static colliders on it and bodies resting on them.
    EndedTouchLog log;
    b2PhysicsWorld world(b2Vector(0.0f, -9.81f));
    world.InstallContactListener(&log);
    b2RigidBodyDef groundDefinition;
    b2RigidBody* ground = world.AddBody(groundDefinition);
    // The two floors cover x from -4 to 0 and from 0 to 4 with their tops at y = 0, so boxes of
    // half height 0.5 placed at y = 0.5 start at rest on them.
    const b2ShapeGeometry westFloor = Box(2.0f, 0.5f, b2Vector(-2.0f, -0.5f));
    const b2ShapeGeometry eastFloor = Box(2.0f, 0.5f, b2Vector(2.0f, -0.5f));
    AddNamedCollider(ground, westFloor, "west", 0.0f);
    AddNamedCollider(ground, eastFloor, "east", 0.0f);
    TestOwner westOwner, eastOwner;
    b2RigidBodyDef definition;
    definition.kind = kDynamicBody;
    definition.owner = &westOwner;
    definition.position = b2Vector(-2.0f, 0.5f);
    const b2ShapeGeometry box = Box(0.5f, 0.5f);
    AddNamedCollider(world.AddBody(definition), box, "westBox");
    definition.owner = &eastOwner;
    definition.position = b2Vector(2.0f, 0.5f);
    AddNamedCollider(world.AddBody(definition), box, "eastBox");
    for (int i = 0; i < 30; ++i)
        world.StepWorld(kStep, 8, 3);
    ASSERT_EQ(TouchingContacts(world), 2);

    ASSERT_TRUE(world.RemoveBody(ground));
    EXPECT_EQ(log.Sorted(), (std::vector<std::string>{"east|eastBox", "west|westBox"}));
    // Removing the ground takes its colliders and contacts, but the two boxes that rested on it
    // remain.
    EXPECT_EQ(world.GetBodyCount(), 2);
    world.InstallContactListener(nullptr);
}
