/*
 * Runs 2D contacts through simulation steps and compares the messages logged by probe components
 * with the state of the pair map and the answers of the contact filter. Step() clears the shared
 * log, simulates once and returns the trace of one receiver, so another receiver's messages from
 * the same step have to be read with Trace() before the next Step(). Tests that need a contact at
 * once place a box so that it already overlaps the ground; others let it move there within a
 * bounded number of steps. The layer matrix belongs to the shared settings, so SetUp copies it and
 * TearDown puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DPose.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Tests/Runtime/Physics2D/Physics2DMessageProbe.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"

namespace
{
class Physics2DContactTest : public Physics2DSceneTest
{
protected:
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        // The log is static and outlives a test, so entries of an earlier one would be counted
        // here.
        Physics2DMessageProbe::s_Log.clear();
        const Physics2DSettings* settings = GetPhysics2DSettings();
        // The line below reads through this pointer, so a missing settings object has to end the
        // setup here.
        ASSERT_NE(settings, nullptr);
        // Copied by value, because the tests clear bits of the matrix in place.
        m_SavedMatrix.assign(settings->m_LayerCollisionMatrix.begin(), settings->m_LayerCollisionMatrix.end());
    }
    void TearDown() override
    {
        // The scene is taken down first and the settings are restored after it, so the settings
        // object must still exist when the base class is done.
        Physics2DSceneTest::TearDown();
        RestoreSettings();
    }
    // The layer matrix and the callback switch as they were (a full Reset would also rewrite the
    // process-wide tuning values).
    void RestoreSettings()
    {
        Physics2DSettings* settings = GetPhysics2DSettings();
        settings->m_LayerCollisionMatrix.assign(m_SavedMatrix.data(), m_SavedMatrix.data() + m_SavedMatrix.size());
        // The switch has no saved copy; false is the value put back.
        settings->m_ChangeStopsCallbacks = false;
    }
    // The probe logs under the name of its game object, which is why traces are asked for by names
    // such as "Box".
    Physics2DMessageProbe* Probe(GameObject* gameObject) { return Add<Physics2DMessageProbe>(gameObject); }
    // A unit box with a body at position, without gravity unless asked.
    PhysicsBody2D* MakeBox(const char* name, Vector3f position, bool gravity = false)
    {
        GameObject* gameObject = Make(name, position);
        // The body comes first, so the collider is built on it and not on the ground body.
        PhysicsBody2D* body = AddBody(gameObject);
        Add<TestBoxCollider2D>(gameObject);
        // Without gravity the box stays where it was placed until a velocity or a contact moves
        // it.
        if (!gravity)
            body->SetGravityScale(0.0f);
        return body;
    }
    // One Simulate; the messages of one receiver in it.
    std::string Step(const char* receiver)
    {
        // Cleared before the step, so the trace holds the messages of this step alone. Tests that
        // call Simulate() directly keep collecting into the log.
        Physics2DMessageProbe::s_Log.clear();
        m_Manager->Simulate();
        return Physics2DMessageProbe::Trace(receiver);
    }
    // Returns null when the map has no such pair, as after its Exit was dispatched.
    Collision2D* Pair(const Collider2D* a, const Collider2D* b) { return m_Context->listener.FindPair(a, b); }

    std::vector<uint32_t> m_SavedMatrix;
};

// Finds the collider on the body's own game object, which is where MakeBox puts it; a collider on
// a child is not found.
Collider2D* ColliderOf(PhysicsBody2D* body)
{
    return body->GetGameObjectPtr()->GetComponent<Collider2D>();
}
} // namespace

// Follows one pair through its whole life: Enter on landing, a Stay for each step while the box is
// awake, silence while it sleeps, and Stay again after waking, without a second Enter.
TEST_F(Physics2DContactTest, ABoxLandsStaysUntilItSleepsAndStaysAgainOnceWoken)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.6f, 0.0f), true);
    Probe(box->GetGameObjectPtr());

    std::string first;
    int steps = 0;
    // The number of steps until landing is not fixed, so the loop ends at the first message, or
    // after 50 steps, when the assertion below fails on an empty string.
    while (first.empty() && steps++ < 50)
        first = Step("Box");
    ASSERT_EQ(first, "CollisionEnter") << "one message: the collider on the body's game object hears it through the body";
    EXPECT_EQ(Physics2DMessageProbe::Trace("Ground"), "CollisionEnter");
    EXPECT_EQ(Pair(ground, ColliderOf(box))->state, kPairTouching);

    steps = 0;
    while (!box->IsSleeping() && steps++ < 500)
    {
        const std::string trace = Step("Box");
        // Only steps that leave the box awake must have sent a Stay; the trace of the step in
        // which it falls asleep is left open.
        if (!box->IsSleeping())
        {
            ASSERT_EQ(trace, "CollisionStay");
        }
    }
    ASSERT_TRUE(box->IsSleeping());
    EXPECT_EQ(Step("Box"), "") << "no Stay while every body of the pair sleeps";
    EXPECT_EQ(Physics2DMessageProbe::Trace("Ground"), "");
    EXPECT_EQ(Pair(ground, ColliderOf(box))->state, kPairTouching) << "still touching";

    // Writing a velocity wakes the box. The pair was touching all the time, so the next step
    // continues with Stay.
    box->SetVelocity(Vector2f(0.5f, 0.0f));
    EXPECT_EQ(Step("Box"), "CollisionStay") << "woken by the velocity written after the step";
}

TEST_F(Physics2DContactTest, EachSideSeesTheOtherColliderTheNormalTowardsItselfAndItsOwnApproach)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    // A unit box at 0.7 has its lower edge at 0.2, so the first Simulate below runs without
    // contact and the approach speed is still whole when the box arrives.
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.7f, 0.0f));
    Probe(box->GetGameObjectPtr());
    box->SetVelocity(Vector2f(0.0f, -3.0f));
    m_Manager->Simulate(); // the velocity reaches the body after this step
    int steps = 0;
    // Waits for an entry of any receiver. Both sides are told in the same step, hence the two
    // entries expected next.
    while (Physics2DMessageProbe::s_Log.empty() && steps++ < 10)
        Step("Box");
    ASSERT_EQ(Physics2DMessageProbe::s_Log.size(), 2u);
    for (const Physics2DMessageProbe::Entry& entry : Physics2DMessageProbe::s_Log)
    {
        const bool isBox = entry.receiver == "Box";
        SCOPED_TRACE(entry.receiver);
        EXPECT_EQ(entry.message, "CollisionEnter");
        EXPECT_EQ(entry.other, isBox ? static_cast<const Collider2D*>(ground) : ColliderOf(box)) << "the other collider";
        EXPECT_EQ(entry.self, isBox ? ColliderOf(box) : static_cast<const Collider2D*>(ground));
        // The ground has no body component, so the box is told of none, while the ground is told
        // of the box's body.
        EXPECT_EQ(entry.body, isBox ? nullptr : box) << "the other side's body";
        EXPECT_GE(entry.contacts, 1);
        // The normal points from the other collider towards the receiver; the relative velocity is the
        // receiver's own motion against the other.
        EXPECT_NEAR(entry.normal.y, isBox ? 1.0f : -1.0f, 1e-4f);
        // The box comes down at 3, so its own relative velocity is about -3 in y and the ground's
        // about +3. Negating the ground's value lets one bound serve both sides.
        EXPECT_LT(isBox ? entry.relativeVelocity.y : -entry.relativeVelocity.y, -1.0f);
    }
}

// The body and the collider sit on different game objects here, so both objects receive the
// message. Where they share one, as in MakeBox, that object hears it once.
TEST_F(Physics2DContactTest, EachSideIsReachedThroughItsBodyThenItsColliderOnAnotherGameObject)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    GameObject* parent = Make("Parent", Vector3f(0.0f, 0.45f, 0.0f));
    AddBody(parent)->SetGravityScale(0.0f);
    Probe(parent);
    // The child is at the parent's place. Its box overlaps the ground and, with no body on the
    // child, is attached to the parent's.
    GameObject* child = MakeChild("Child", parent, Vector3f(0.0f, 0.45f, 0.0f));
    Add<TestBoxCollider2D>(child);
    Probe(child);
    m_Manager->Simulate();
    std::string order;
    // Lists the receivers in the order they were called. Which collider is side A is not fixed, so
    // two orders pass, but Parent has to come directly before Child in both.
    for (const Physics2DMessageProbe::Entry& entry : Physics2DMessageProbe::s_Log)
        order += (order.empty() ? "" : ",") + entry.receiver;
    // Side A's body, side A's collider, side B's body (none for the ground), side B's collider.
    EXPECT_TRUE(order == "Parent,Child,Ground" || order == "Ground,Parent,Child") << order;
}

// Messages are sent from the pair's recorded state after a step, so a contact that began and ended
// between two dispatches is still reported in full and in order.
TEST_F(Physics2DContactTest, APairThatTouchesAndSeparatesBeforeADispatchGetsEnterThenExit)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.45f, 0.0f));
    // Steps the library's world directly and so goes round the manager, which is what sends the
    // messages. The pair therefore stays in the began state.
    m_Context->world->StepWorld(0.02f, 8, 3); // touches, no dispatch
    ASSERT_NE(Pair(ground, ColliderOf(box)), nullptr);
    EXPECT_EQ(Pair(ground, ColliderOf(box))->state, kPairBegan);
    // Moves the box far away before the next step, so the contact ends within that step and its
    // dispatch has both a beginning and an end to report.
    box->GetBody()->SetPose(b2Vector(0.0f, 40.0f), 0.0f);
    EXPECT_EQ(Step("Ground"), "CollisionEnter,CollisionExit");
    EXPECT_EQ(Pair(ground, ColliderOf(box)), nullptr) << "the ended pair left the map";
    EXPECT_EQ(Step("Ground"), "");
}

TEST_F(Physics2DContactTest, ABodyFallingThroughATriggerGetsEnterStaysAndExitWithTheOtherCollider)
{
    GameObject* zone = Make("Zone", Vector3f::zero);
    TestBoxCollider2D* trigger = Add<TestBoxCollider2D>(zone);
    trigger->SetSize(Vector2f(4.0f, 1.0f));
    trigger->SetIsTrigger(true);
    Probe(zone);
    // The box's lower edge starts at 0.7 and the zone's upper edge is at 0.5, so the first steps
    // are without contact and the Enter is seen as a change.
    PhysicsBody2D* ball = MakeBox("Ball", Vector3f(0.0f, 1.2f, 0.0f));
    Probe(ball->GetGameObjectPtr());
    ball->SetVelocity(Vector2f(0.0f, -5.0f));

    std::string trace;
    for (int i = 0; i < 40; ++i)
    {
        const std::string step = Step("Ball");
        EXPECT_LE(step.find(','), std::string::npos) << "at most one message per step";
        if (!step.empty())
            trace += (trace.empty() ? "" : "|") + step;
        // Each receiver is given the collider of the opposite side, in Enter, Stay and Exit alike.
        for (const Physics2DMessageProbe::Entry& entry : Physics2DMessageProbe::s_Log)
            EXPECT_EQ(entry.other, entry.receiver == "Ball" ? static_cast<const Collider2D*>(trigger) : ColliderOf(ball));
    }
    // The cuts below need at least an Enter and an Exit in the trace, so a shorter one ends the
    // test here.
    ASSERT_GE(trace.size(), std::string("TriggerEnter|TriggerExit").size());
    EXPECT_EQ(trace.substr(0, 13), "TriggerEnter|");
    EXPECT_EQ(trace.substr(trace.size() - 12), "|TriggerExit");
    // Cuts off "TriggerEnter|" (13 characters) and "|TriggerExit" (12), 25 in all. A trace with
    // two stays has 48 characters and leaves the 23 of "TriggerStay|TriggerStay", which the loop
    // reads at 0 and 12.
    const std::string middle = trace.substr(13, trace.size() - 25);
    for (size_t at = 0; at < middle.size(); at += std::string("TriggerStay|").size())
        EXPECT_EQ(middle.substr(at, 11), "TriggerStay");
    // Below -1 the upper edge of the unit box is under the zone's lower edge at -0.5, so the ball
    // has passed through completely.
    EXPECT_LT(ball->GetGameObjectPtr()->FindTransform()->GetPosition().y, -1.0f) << "a trigger stops nothing";
}

// The library keeps a contact for each part of the capsule, while messages go out per pair of
// colliders. The pair counts its touching contacts, and that count decides when Enter and Exit are
// due.
TEST_F(Physics2DContactTest, ACapsuleOnItsSideTouchesThroughSeveralLibraryContactsAsOnePair)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    GameObject* lying = Make("Capsule", Vector3f(0.0f, 0.5f, 0.0f));
    // A quarter turn (pi / 2) lays the capsule along the ground, so that its straight part and its
    // two ends touch together.
    lying->FindTransform()->SetPositionAndRotation(Vector3f(0.0f, 0.49f, 0.0f), RotationAboutZ(1.5707964f));
    PhysicsBody2D* body = AddBody(lying);
    body->SetGravityScale(0.0f);
    TestCapsuleCollider2D* capsule = Add<TestCapsuleCollider2D>(lying);
    capsule->SetSize(3.0f, 0.5f);

    EXPECT_EQ(Step("Ground"), "CollisionEnter");
    const Collision2D* pair = Pair(ground, capsule);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->touchCount, 3) << "the straight part and both end circles";
    // Three library contacts still give a single Stay for the step.
    EXPECT_EQ(Step("Ground"), "CollisionStay");

    body->GetBody()->SetPose(b2Vector(0.0f, 30.0f), 0.0f);
    EXPECT_EQ(Step("Ground"), "CollisionExit") << "one Exit once every library contact ended";
}

TEST_F(Physics2DContactTest, RebuildingAToucherGoesOnWithStayWhenItStillTouchesAndExitsOtherwise)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.49f, 0.0f));
    // A sleeping pair sends no Stay, so the box is kept awake for the checks on the following
    // steps.
    box->GetBody()->SetSleepAllowed(false);
    EXPECT_EQ(Step("Ground"), "CollisionEnter");
    Transform* groundTransform = ground->GetGameObjectPtr()->FindTransform();

    // A copy, since the placement is compared after the transform has changed. Element 12 is the x
    // translation, as the move to x = 0.1 below shows.
    const Matrix4x4f placement = ground->GetPlacement();
    groundTransform->SetPosition(Vector3f(0.000001f, -0.5f, 0.0f));
    EXPECT_EQ(ground->GetPlacement()[12], placement[12]) << "below the tolerance: not rebuilt";

    groundTransform->SetPosition(Vector3f(0.1f, -0.5f, 0.0f));
    EXPECT_NEAR(ground->GetPlacement()[12], 0.1f, 1e-6f) << "rebuilt at the new place";
    // A rebuild destroys the library's collider but keeps the pair, marked in this state until the
    // next step decides: touching again continues with Stay, otherwise the Exit is sent.
    EXPECT_EQ(Pair(ground, ColliderOf(box))->state, kPairColliderGone);
    EXPECT_EQ(Step("Ground"), "CollisionStay") << "touching again within the step: no new Enter";

    // This move rebuilds the ground as well, but far below the box, so no new contact takes the
    // old one's place.
    groundTransform->SetPosition(Vector3f(0.1f, -20.0f, 0.0f));
    EXPECT_EQ(Step("Ground"), "CollisionExit");

    // Deactivated, the collider keeps nothing and reports nothing.
    groundTransform->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
    EXPECT_EQ(Step("Ground"), "CollisionEnter");
    // Unlike a rebuild, a deactivation drops the pair without an Exit.
    ground->GetGameObjectPtr()->SetActive(false);
    EXPECT_TRUE(ground->GetLibraryColliders().empty());
    EXPECT_EQ(Step("Ground"), "") << "a silent end";
    ground->GetGameObjectPtr()->SetActive(true);
}

TEST_F(Physics2DContactTest, AToucherThatLosesItsBodyComponentHearsTheExitThroughItsCollider)
{
    TestBoxCollider2D* ground = AddGround();
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.45f, 0.0f));
    Probe(box->GetGameObjectPtr());
    EXPECT_EQ(Step("Box"), "CollisionEnter");
    // Fetched while the body component still exists, because ColliderOf goes through it.
    Collider2D* collider = ColliderOf(box);
    // Only the body component is destroyed. Its collider is rebuilt on the ground body, and two
    // colliders on the same body do not collide, so the touching pair has to end. The pointer box
    // must not be used from here on.
    DestroyObjectChecked(box, true); // the collider moves to the ground body, beside the ground
    EXPECT_EQ(collider->GetCollider()->GetBody(), m_Context->groundBody);
    EXPECT_EQ(Step("Box"), "CollisionExit") << "once, to the collider: the freed body is named nowhere";
    EXPECT_EQ(Pair(ground, collider), nullptr);
}

TEST_F(Physics2DContactTest, AReceiverThatDisablesACollidersStopsTheRestOnlyUnderChangeStopsCallbacks)
{
    // The first pass ends with both colliders disabled, since both probes heard the Enter, so what
    // it leaves behind cannot touch the objects of the second pass at the same place.
    for (bool stops : {false, true})
    {
        SCOPED_TRACE(stops);
        GetPhysics2DSettings()->m_ChangeStopsCallbacks = stops;
        Physics2DMessageProbe::s_Log.clear();
        TestBoxCollider2D* ground = AddGround(stops ? "GroundStops" : "Ground");
        PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.45f, 0.0f));
        // Whoever hears the Enter first disables its own collider: the record names it.
        Probe(ground->GetGameObjectPtr())->disableOnEnter = ground;
        Probe(box->GetGameObjectPtr())->disableOnEnter = ColliderOf(box);
        m_Manager->Simulate();
        // With the switch on, the first receiver's change ends the dispatch for that pair and the
        // other side hears nothing; with it off, both sides are told although a collider is
        // already disabled.
        EXPECT_EQ(Physics2DMessageProbe::s_Log.size(), stops ? 1u : 2u);
        Physics2DMessageProbe::s_Log.clear();
        m_Manager->Simulate();
        EXPECT_TRUE(Physics2DMessageProbe::s_Log.empty()) << "the disabled collider's pair ended silently";
    }
}

// The solver never pairs two non-dynamic bodies, so the kinematic cases show the filter's answer only.
TEST_F(Physics2DContactTest, TheFilterFollowsBodyKindsSensorsLayersModifierMasksAndIgnoredPairs)
{
    // The order counts: the test treats kDynamic and everything after it as cases with a dynamic
    // body, so a new non-dynamic case belongs before kDynamic.
    enum Setup
    {
        kStaticAndKinematic,
        kStaticAndKinematicWithContacts,
        kStaticAndKinematicSensor,
        kDynamic,
        kMatrixClearedLayers,
        kMatrixClearedButModifierMaskAccepts,
        kModifierMaskLacksTheLayer,
        kModifierIgnoresTheOther,
        kIgnoredPair,
    };
    struct Case
    {
        Setup setup;
        bool accepts;
    };
    const Case cases[] = {
        {kStaticAndKinematic, false},
        {kStaticAndKinematicWithContacts, true},
        {kStaticAndKinematicSensor, true},
        {kDynamic, true},
        {kMatrixClearedLayers, false},
        {kMatrixClearedButModifierMaskAccepts, true},
        {kModifierMaskLacksTheLayer, false},
        {kModifierIgnoresTheOther, false},
        {kIgnoredPair, false},
    };
    Physics2DSettings* settings = GetPhysics2DSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.setup));
        // Earlier cases clear bits of the matrix, so each case starts from the saved one.
        RestoreSettings();
        GameObject* still = Make("Still", Vector3f::zero);
        TestBoxCollider2D* stillBox = Add<TestBoxCollider2D>(still);
        Probe(still);
        // Two unit boxes 0.9 apart overlap by 0.1, so an accepted pair touches in the first step.
        GameObject* mover = Make("Mover", Vector3f(0.0f, 0.9f, 0.0f));
        PhysicsBody2D* body = AddBody(mover);
        body->SetGravityScale(0.0f);
        TestBoxCollider2D* moverBox = Add<TestBoxCollider2D>(mover);
        const bool dynamic = c.setup >= kDynamic;
        switch (c.setup)
        {
        case kStaticAndKinematic:
            body->SetKind(PhysicsBody2D::kKinematic);
            break;
        case kStaticAndKinematicWithContacts:
            body->SetKind(PhysicsBody2D::kKinematic);
            // Allows this kinematic body contacts with non-dynamic ones; without it the same pair
            // is refused, as the first case shows.
            body->SetKinematicContacts(true);
            break;
        case kStaticAndKinematicSensor:
            body->SetKind(PhysicsBody2D::kKinematic);
            stillBox->SetIsTrigger(true);
            break;
        case kDynamic:
            break;
        case kMatrixClearedLayers:
        case kMatrixClearedButModifierMaskAccepts:
        case kModifierMaskLacksTheLayer:
        case kModifierIgnoresTheOther:
        {
            still->SetLayer(8);
            mover->SetLayer(9);
            // The matrix has a row per layer with a bit per other layer, so the pair 8 and 9 is
            // cleared in both rows to keep it symmetric.
            settings->m_LayerCollisionMatrix[8] &= ~(1u << 9);
            settings->m_LayerCollisionMatrix[9] &= ~(1u << 8);
            if (c.setup == kMatrixClearedLayers)
                break;
            auto* modifier = Add<TestContactModifier2D>(still);
            modifier->SetUseMask(true);
            // With the mask in use it replaces the matrix: bit 9 (512) stands for the mover's
            // layer and lets the pair through although the matrix refuses it, while the inverted
            // mask accepts every layer but that one.
            modifier->SetMask(c.setup == kModifierMaskLacksTheLayer ? ~(1u << 9) : (1u << 9));
            // The mask accepts the mover's layer in this case, so the refusal comes from the
            // ignored collider alone.
            if (c.setup == kModifierIgnoresTheOther)
                modifier->IgnoreCollider(moverBox, true);
            // A modifier counts for a collider that is marked as using one; merely sitting on the
            // same game object is not enough.
            stillBox->SetUsedByModifier(true);
            break;
        }
        case kIgnoredPair:
            m_Manager->IgnoreCollision(stillBox, moverBox, true);
            break;
        }
        // Asked in both orders, because the answer must not depend on which collider the library
        // passes first.
        EXPECT_EQ(m_Context->filter.AcceptPair(stillBox->GetCollider(), moverBox->GetCollider()), c.accepts);
        EXPECT_EQ(m_Context->filter.AcceptPair(moverBox->GetCollider(), stillBox->GetCollider()), c.accepts);
        if (dynamic)
        {
            Physics2DMessageProbe::s_Log.clear();
            EXPECT_EQ(Step("Still"), c.accepts ? "CollisionEnter" : "");
        }
        // Taken back while both colliders still exist, as the next lines destroy them.
        if (c.setup == kIgnoredPair)
            m_Manager->IgnoreCollision(stillBox, moverBox, false);
        DestroyObjectChecked(still, true);
        DestroyObjectChecked(mover, true);
        // The list still holds the two objects destroyed above, and the fixture must not meet them
        // again.
        m_Objects.clear();
    }
}

// A disabled contact pushes nothing back, yet it still begins and ends, so the messages and the
// modifier's records go on as for a solid contact.
TEST_F(Physics2DContactTest, AModifierThatKeepsContactsDisabledLetsABodyFallThroughYetHearsItsContacts)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    auto* modifier = Add<TestContactModifier2D>(ground->GetGameObjectPtr());
    modifier->SetKeepContactsDisabled(true);
    // Both steps are needed: the modifier sits on the ground's game object, and the collider is
    // told to use it.
    ground->SetUsedByModifier(true);
    ASSERT_EQ(ground->GetModifier(), modifier);
    // The lower edge starts at 0.05 and there is no gravity, so the box keeps its speed of 2
    // unless the contact acts on it.
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.55f, 0.0f));
    box->SetVelocity(Vector2f(0.0f, -2.0f));

    std::string trace;
    bool recordsWhileTouching = false;
    for (int i = 0; i < 60; ++i)
    {
        const std::string step = Step("Ground");
        if (!step.empty())
            trace += (trace.empty() ? "" : "|") + step;
        if (step == "CollisionStay")
        {
            // Overwritten in each Stay, so the check after the loop speaks for the last step in
            // which the two touched.
            recordsWhileTouching = modifier->GetRecords().size() == 1;
            const Collision2D* pair = Pair(ground, ColliderOf(box));
            ASSERT_NE(pair, nullptr);
            EXPECT_FALSE(pair->enabled) << "disabled before every solve";
        }
    }
    EXPECT_LT(box->GetGameObjectPtr()->FindTransform()->GetPosition().y, -1.0f) << "nothing pushed it back";
    // "CollisionEnter" has 14 characters and "CollisionExit" 13; the Stays between them were
    // checked inside the loop.
    EXPECT_EQ(trace.substr(0, 14), "CollisionEnter");
    EXPECT_EQ(trace.substr(trace.size() - 13), "CollisionExit");
    EXPECT_TRUE(recordsWhileTouching);
    EXPECT_TRUE(modifier->GetRecords().empty()) << "the record left with the contact";
    EXPECT_EQ(modifier->begins, 1);
    EXPECT_EQ(modifier->preSolves, 0) << "a kept-disabled contact skips the pre-solve call";

    // Removing a modifier clears the cache even when another remains (attached past the one-per-object
    // rule of AddComponent, as a file may hold it).
    auto* second = NewObject<TestContactModifier2D>();
    // Attached directly, as AddComponent would not put a second one on the object. The first
    // modifier stays the one in use as long as it exists.
    ground->GetGameObjectPtr()->AttachComponent(second);
    EXPECT_EQ(ground->GetModifier(), modifier);
    DestroyObjectChecked(modifier, true);
    EXPECT_EQ(ground->GetModifier(), nullptr);
}

// A collider is built in the frame of the body that owns it. Whenever that body changes, the
// collider is rebuilt with new local coordinates, while its place in the world must stay the same.
TEST_F(Physics2DContactTest, ColliderPlacementFollowsTheNearestActiveBody)
{
    GameObject* parent = Make("Parent", Vector3f(2.0f, 3.0f, 0.0f));
    parent->FindTransform()->SetPositionAndRotation(Vector3f(2.0f, 3.0f, 0.0f), RotationAboutZ(0.5f));
    GameObject* child = MakeChild("Child", parent, Vector3f(3.0f, 3.0f, 0.0f));
    TestCircleCollider2D* circle = Add<TestCircleCollider2D>(child);
    ASSERT_NE(circle->GetCollider(), nullptr);
    EXPECT_EQ(circle->GetCollider()->GetBody(), m_Context->groundBody);
    // The circle's centre is at (3, 3): the first point is 0.2 away and inside, the second 0.8
    // away and outside.
    EXPECT_TRUE(circle->OverlapPoint(Vector2f(3.2f, 3.0f)));
    EXPECT_FALSE(circle->OverlapPoint(Vector2f(2.2f, 3.0f)));

    PhysicsBody2D* body = AddBody(parent);
    body->SetGravityScale(0.0f);
    ASSERT_NE(circle->GetCollider(), nullptr);
    EXPECT_EQ(circle->GetCollider()->GetBody(), body->GetBody()) << "rebuilt on the ancestor's body";
    EXPECT_EQ(circle->GetAttachedBody(false), body);
    // In the parent's frame the child sits one unit along x, turned back by the parent's angle.
    const b2Vector centre = circle->GetCollider()->GetShape().center1;
    // The world offset (1, 0) turned by -0.5 is (cos 0.5, -sin 0.5), about (0.878, -0.479).
    EXPECT_NEAR(centre.x, std::cos(0.5f), 1e-5f);
    EXPECT_NEAR(centre.y, -std::sin(0.5f), 1e-5f);
    EXPECT_TRUE(circle->OverlapPoint(Vector2f(3.2f, 3.0f))) << "the same place in the world";

    // Re-parented under another body: rebuilt on it; away from every body: back on the ground body.
    GameObject* other = Make("Other", Vector3f(-4.0f, 0.0f, 0.0f));
    PhysicsBody2D* otherBody = AddBody(other);
    otherBody->SetGravityScale(0.0f);
    // Re-parenting keeps the world position, so the same point must still be inside the circle
    // although its local centre is now different.
    child->FindTransform()->SetParent(other->FindTransform());
    EXPECT_EQ(circle->GetCollider()->GetBody(), otherBody->GetBody());
    EXPECT_TRUE(circle->OverlapPoint(Vector2f(3.2f, 3.0f)));
    child->FindTransform()->SetParent(nullptr);
    // Without a parent the child is no longer destroyed along with one, so it is listed for the
    // teardown on its own.
    m_Objects.push_back(child);
    EXPECT_EQ(circle->GetCollider()->GetBody(), m_Context->groundBody);
    EXPECT_EQ(FindActiveBodyComponent(child, nullptr), nullptr);
    // The parent has no other body and no ancestor, so leaving out this component leaves nothing
    // to find.
    EXPECT_EQ(FindActiveBodyComponent(parent, body), nullptr) << "the excluded component does not count";
}

TEST_F(Physics2DContactTest, ALayerChangeRefiltersWithoutRebuilding)
{
    TestBoxCollider2D* ground = AddGround();
    Probe(ground->GetGameObjectPtr());
    PhysicsBody2D* box = MakeBox("Box", Vector3f(0.0f, 0.45f, 0.0f));
    box->GetBody()->SetSleepAllowed(false);
    EXPECT_EQ(Step("Ground"), "CollisionEnter");
    Physics2DSettings* settings = GetPhysics2DSettings();
    // Refuses layer 0 against layer 9 in both rows. The touching pair is still on layer 0 on both
    // sides, so nothing changes until the box moves to layer 9.
    settings->m_LayerCollisionMatrix[0] &= ~(1u << 9);
    settings->m_LayerCollisionMatrix[9] &= ~1u;
    const Matrix4x4f placement = ColliderOf(box)->GetPlacement();
    box->GetGameObjectPtr()->SetLayer(9);
    // A rebuild would have put the pair into the state kPairColliderGone, as in the test that
    // moves the ground.
    EXPECT_EQ(Pair(ground, ColliderOf(box))->state, kPairTouching) << "no rebuild, no Exit queued";
    // Compared byte by byte, without a tolerance: the placement must not have been written anew
    // with even slightly different values.
    EXPECT_EQ(std::memcmp(&placement, &ColliderOf(box)->GetPlacement(), sizeof(Matrix4x4f)), 0);
    EXPECT_EQ(Step("Ground"), "CollisionExit") << "the refiltered pair is refused at the next step";
}

// A static trigger that starts to accept a sleeping body after a layer change: the new pair wakes the
// body (a sensor on a static body wakes both), so the enter message comes.
TEST_F(Physics2DContactTest, ASleepingBodyEntersATriggerThatStartsToAcceptIt)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    settings->m_LayerCollisionMatrix[0] &= ~(1u << 9);
    settings->m_LayerCollisionMatrix[9] &= ~1u;
    GameObject* triggerObject = Make("Trigger", Vector3f(0.0f, 0.0f, 0.0f));
    TestBoxCollider2D* trigger = Add<TestBoxCollider2D>(triggerObject);
    trigger->SetIsTrigger(true);
    // Set before the ball exists, so the two have no contact from the start even though they
    // overlap.
    triggerObject->SetLayer(9);
    Probe(triggerObject);
    PhysicsBody2D* ball = MakeBox("Ball", Vector3f(0.2f, 0.0f, 0.0f));
    Probe(ball->GetGameObjectPtr());
    int steps = 0;
    // The refused trigger must stay silent in each of these steps. The bound of 500 keeps a ball
    // that never sleeps from hanging the test.
    while (!ball->IsSleeping() && steps++ < 500)
        EXPECT_EQ(Step("Ball"), "") << "the trigger refuses the ball's layer";
    ASSERT_TRUE(ball->IsSleeping());

    // The matrix still accepts layer 0 against itself, so this change alone makes the pair
    // acceptable; the ball is neither moved nor woken by the test.
    triggerObject->SetLayer(0);
    // The pair is made at the end of the next step and touches in the one after.
    EXPECT_EQ(Step("Ball"), "");
    EXPECT_FALSE(ball->IsSleeping()) << "the new pair woke the ball";
    EXPECT_EQ(Step("Ball"), "TriggerEnter");
    // Read from the log of the same step, so both sides must have been told together.
    EXPECT_EQ(Physics2DMessageProbe::Trace("Trigger"), "TriggerEnter");
}
