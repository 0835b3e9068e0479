#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/CharacterControllers.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptCollision.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Runtime/Physics/PhysicsMessageProbe.h"
#include "Tests/Runtime/Physics/PhysicsTestFixture.h"

namespace
{
constexpr unsigned kMaskCollisionEnterExit = 2;
constexpr unsigned kMaskTriggerStay = 0x200;

class PhysicsReportTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        PhysicsMessageProbe::s_Log.clear();
    }
    PhysicsMessageProbe* AddProbe(GameObject* gameObject, unsigned mask)
    {
        PhysicsMessageProbe* probe = Add<PhysicsMessageProbe>(gameObject);
        probe->mask = mask;
        gameObject->RefreshNotificationMask();
        return probe;
    }
    // A static unit trigger box at the origin.
    BoxCollider* MakeTrigger(const char* name = "Trigger")
    {
        BoxCollider* trigger = Make<BoxCollider>(name);
        trigger->SetIsTrigger(true);
        return trigger;
    }
    // A sphere body without gravity at position, moving at velocity.
    Rigidbody* MakeMovingSphere(const char* name, const Vector3f& position, const Vector3f& velocity)
    {
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody* body = Add<Rigidbody>(gameObject);
        Add<SphereCollider>(gameObject);
        body->SetUseGravity(false);
        body->SetAngularDrag(0.0f);
        body->SetVelocity(velocity);
        return body;
    }
    // The messages one game object received, as "Message" strings per step, steps joined by "|".
    std::string StepTrace(const char* receiver, int steps)
    {
        std::string trace;
        for (int i = 0; i < steps; ++i)
        {
            PhysicsMessageProbe::s_Log.clear();
            Step();
            std::string step;
            for (const PhysicsMessageProbe::Entry& entry : PhysicsMessageProbe::s_Log)
            {
                if (entry.receiver == receiver)
                    step += (step.empty() ? "" : ",") + entry.message.substr(std::string("OnTrigger").size());
            }
            if (!step.empty())
                trace += (trace.empty() ? "" : "|") + step;
        }
        return trace;
    }
};

std::string Repeat(const std::string& item, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "|" + item;
    return out;
}
} // namespace

// A sphere passing through a trigger: enter and stay in the first step of overlap, stay in every later
// one, exit in the step that separates them, and no stay after it.
TEST_F(PhysicsReportTest, TriggerSequenceWithAStayHandler)
{
    BoxCollider* trigger = MakeTrigger();
    AddProbe(trigger->GetGameObjectPtr(), kMaskTriggerStay);
    MakeMovingSphere("Sphere", Vector3f(0, 2, 0), Vector3f(0, -10, 0));
    const std::string trace = StepTrace("Trigger", 25);
    ASSERT_EQ(trace.rfind("Enter,Stay", 0), 0u) << trace;
    const size_t stays = static_cast<size_t>(std::count(trace.begin(), trace.end(), '|'));
    EXPECT_EQ(trace, "Enter,Stay" + Repeat("Stay", static_cast<int>(stays) - 1) + "|Exit") << trace;
    EXPECT_GE(stays, 5u);
}

// Without a stay handler: enter and exit only; a handler added while they touch gets stays from the
// next step on.
TEST_F(PhysicsReportTest, TriggerStayFollowsTheHandler)
{
    BoxCollider* trigger = MakeTrigger();
    PhysicsMessageProbe* probe = AddProbe(trigger->GetGameObjectPtr(), 0);
    MakeMovingSphere("Sphere", Vector3f(0, 2, 0), Vector3f(0, -10, 0));
    std::string trace = StepTrace("Trigger", 7);
    EXPECT_EQ(trace, "Enter") << trace;
    probe->mask = kMaskTriggerStay;
    trigger->GetGameObjectPtr()->RefreshNotificationMask();
    trace = StepTrace("Trigger", 2);
    EXPECT_EQ(trace, "Stay|Stay") << trace;
    trace = StepTrace("Trigger", 20);
    EXPECT_EQ(trace.substr(trace.size() - 5), "|Exit") << trace;
}

// Disabling the trigger while they touch forgets the pair (no exit); enabling it again enters again.
TEST_F(PhysicsReportTest, DisablingATouchingTriggerSendsNoExit)
{
    BoxCollider* trigger = MakeTrigger();
    AddProbe(trigger->GetGameObjectPtr(), 0);
    MakeMovingSphere("Sphere", Vector3f(0, 0.5f, 0), Vector3f::zero);
    EXPECT_EQ(StepTrace("Trigger", 2), "Enter");
    trigger->SetEnabled(false);
    EXPECT_EQ(StepTrace("Trigger", 2), "");
    trigger->SetEnabled(true);
    EXPECT_EQ(StepTrace("Trigger", 2), "Enter");
}

// A trigger on the child of a body: the body's game object hears it too, with the other collider.
TEST_F(PhysicsReportTest, TriggerMessagesFanOutToTheTriggersBody)
{
    GameObject* holder = MakeObject("Holder", Vector3f(0, 0, 0));
    Rigidbody* holderBody = Add<Rigidbody>(holder);
    holderBody->SetIsKinematic(true);
    GameObject* child = MakeObject("Child", Vector3f(0, 0, 0), holder);
    BoxCollider* trigger = Add<BoxCollider>(child);
    trigger->SetIsTrigger(true);
    AddProbe(holder, 0);
    AddProbe(child, 0);
    Rigidbody* sphere = MakeMovingSphere("Sphere", Vector3f(0, 0.9f, 0), Vector3f::zero);
    AddProbe(sphere->GetGameObjectPtr(), 0);
    Step();
    std::vector<std::string> receivers;
    for (const PhysicsMessageProbe::Entry& entry : PhysicsMessageProbe::s_Log)
    {
        EXPECT_EQ(entry.message, "OnTriggerEnter");
        receivers.push_back(entry.receiver);
        const void* expected = entry.receiver == "Sphere" ? static_cast<const void*>(trigger) : sphere->GetGameObjectPtr()->GetComponent<SphereCollider>();
        EXPECT_EQ(entry.argument, expected) << entry.receiver;
    }
    EXPECT_EQ(receivers, (std::vector<std::string>{"Child", "Sphere", "Holder"}));
}

// Two bodies meeting: "OnCollisionEnter" once to each, participant 1 (side 0) first.
TEST_F(PhysicsReportTest, TwoBodiesCollide)
{
    Rigidbody* left = MakeMovingSphere("Left", Vector3f(-1.2f, 0, 0), Vector3f(5, 0, 0));
    Rigidbody* right = MakeMovingSphere("Right", Vector3f(1.2f, 0, 0), Vector3f(-5, 0, 0));
    AddProbe(left->GetGameObjectPtr(), kMaskCollisionEnterExit);
    AddProbe(right->GetGameObjectPtr(), kMaskCollisionEnterExit);
    std::vector<PhysicsMessageProbe::Entry> enters;
    for (int i = 0; i < 20 && enters.empty(); ++i)
    {
        Step();
        for (const PhysicsMessageProbe::Entry& entry : PhysicsMessageProbe::s_Log)
        {
            if (entry.message == "OnCollisionEnter")
                enters.push_back(entry);
        }
    }
    ASSERT_EQ(enters.size(), 2u);
    EXPECT_EQ(enters[0].side, 0);
    EXPECT_EQ(enters[1].side, 1);
    EXPECT_NE(enters[0].receiver, enters[1].receiver);
    EXPECT_GT(enters[0].contacts, 0u);
    const Rigidbody* first = static_cast<const Rigidbody*>(enters[0].body1);
    EXPECT_EQ(enters[0].receiver, first->GetGameObjectPtr()->GetName());
}

// A body landing on a static collider: the collider's own game object hears it; the relative velocity
// is the body's velocity seen from participant 1. Destroying immediately from the handler is refused.
TEST_F(PhysicsReportTest, ABodyHitsAStaticCollider)
{
    BoxCollider* ground = Make<BoxCollider>("Ground", Vector3f(0, -0.5f, 0));
    ground->SetSize(Vector3f(10, 1, 10));
    PhysicsMessageProbe* probe = AddProbe(ground->GetGameObjectPtr(), kMaskCollisionEnterExit);
    Rigidbody* body = MakeMovingSphere("Ball", Vector3f(0, 1, 0), Vector3f(0, -5, 0));
    probe->destroyInCollisionEnter = ground;
    LogCapture log;
    const PhysicsMessageProbe::Entry* enter = nullptr;
    for (int i = 0; i < 20 && enter == nullptr; ++i)
    {
        PhysicsMessageProbe::s_Log.clear();
        Step();
        for (const PhysicsMessageProbe::Entry& entry : PhysicsMessageProbe::s_Log)
        {
            if (entry.message == "OnCollisionEnter")
                enter = &entry;
        }
    }
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->receiver, "Ground");
    const Vector3f velocity = body->GetVelocity();
    const Vector3f expected = enter->body1 == body ? velocity : -velocity;
    EXPECT_NEAR(enter->relativeVelocity.y, expected.y, 1e-4f);
    EXPECT_GT(std::fabs(enter->impulse.y), 0.0f);
    EXPECT_EQ(log.CountContaining("Destroying components immediately is not permitted during physics trigger/contact"), 1u);
    EXPECT_EQ(ground->GetGameObjectPtr()->GetComponent<BoxCollider>(), ground);
}

// A scene of static colliders is never stepped, so overlapping statics report nothing.
TEST_F(PhysicsReportTest, StaticOnlyScenesReportNothing)
{
    BoxCollider* trigger = MakeTrigger();
    AddProbe(trigger->GetGameObjectPtr(), kMaskTriggerStay);
    Make<BoxCollider>("Static", Vector3f(0, 0.2f, 0));
    Step(3);
    EXPECT_TRUE(PhysicsMessageProbe::s_Log.empty());
}

// A broken joint: "OnJointBreak" with the length of its linear force, then the joint component goes.
TEST_F(PhysicsReportTest, JointBreakReportsTheForceAndDestroysTheJoint)
{
    GameObject* gameObject = MakeObject("Jointed");
    PhysicsMessageProbe* joint = AddProbe(gameObject, 0);
    const int32_t id = joint->GetInstanceID();
    PhysicsKit::Joint kitJoint;
    kitJoint.userData = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    kitJoint.SetForce(Vector3f(3, 4, 0), Vector3f(1, 0, 0));
    PhysicsKit::ConstraintInfo info;
    info.externalReference = &kitJoint;
    m_Manager->onConstraintBreak(&info, 1);
    m_Manager->DispatchReports();
    ASSERT_EQ(PhysicsMessageProbe::s_Log.size(), 1u);
    EXPECT_EQ(PhysicsMessageProbe::s_Log[0].message, "OnJointBreak");
    EXPECT_FLOAT_EQ(PhysicsMessageProbe::s_Log[0].value, 5.0f);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);

    Vector3f linear(9, 9, 9), angular(9, 9, 9);
    GetJointForces(nullptr, linear, angular);
    EXPECT_EQ(linear, Vector3f::zero);
    EXPECT_EQ(angular, Vector3f::zero);
}

// The script's view of a record depends on the side it is delivered to.
TEST_F(PhysicsReportTest, CollisionRecordsConvertForTheReceivingSide)
{
    BoxCollider* a = Make<BoxCollider>("A");
    BoxCollider* b = Make<BoxCollider>("B", Vector3f(5, 0, 0));
    CollisionRecord record;
    record.collider1 = a;
    record.collider2 = b;
    record.impulse = Vector3f(0, 7, 0);
    record.relativeVelocity = Vector3f(1, 2, 3);
    ContactPointRecord contact;
    contact.collider1 = nullptr;
    contact.collider2 = b;
    contact.point = Vector3f(1, 1, 1);
    contact.normal = Vector3f(0, 1, 0);
    contact.separation = -0.01f;
    record.contacts.push_back(contact);

    struct Case
    {
        uint8_t side;
        Vector3f relativeVelocity;
        Vector3f normal;
        int32_t thisID, otherID;
        const Collider* otherCollider;
    };
    const Case cases[] = {
        {0, Vector3f(-1, -2, -3), Vector3f(0, 1, 0), 0, b->GetInstanceID(), b},
        {1, Vector3f(1, 2, 3), Vector3f(0, -1, 0), b->GetInstanceID(), 0, a},
    };
    for (const Case& c : cases)
    {
        record.side = c.side;
        ScriptCollisionData data;
        ConvertCollisionToScripting(record, data);
        EXPECT_EQ(data.relativeVelocity, c.relativeVelocity);
        EXPECT_EQ(data.impulse, Vector3f(0, 7, 0));
        EXPECT_EQ(data.otherCollider, c.otherCollider);
        ASSERT_EQ(data.contacts.size(), 1u);
        EXPECT_EQ(data.contacts[0].normal, c.normal);
        EXPECT_EQ(data.contacts[0].thisColliderInstanceID, c.thisID);
        EXPECT_EQ(data.contacts[0].otherColliderInstanceID, c.otherID);
        EXPECT_FLOAT_EQ(data.contacts[0].separation, -0.01f);
    }
}

// Two controllers on layers whose matrix bit is clear never collide, whatever their ignore sets; hits
// are kept only for a game object that handles "OnControllerColliderHit".
TEST_F(PhysicsReportTest, ControllerCallbacks)
{
    ASSERT_NE(GetControllerManager(), nullptr);
    BoxCollider* a = Make<BoxCollider>("A");
    BoxCollider* b = Make<BoxCollider>("B", Vector3f(3, 0, 0));
    PhysicsKit::Controller controllerA(a->GetShape()->getActor());
    PhysicsKit::Controller controllerB(b->GetShape()->getActor());
    controllerA.setUserData(a);
    controllerB.setUserData(b);
    ControllerFilterCallback& filter = GetControllerFilterCallback();
    EXPECT_TRUE(filter.filter(controllerA, controllerB));
    a->IgnoreCollision(*b, true);
    EXPECT_FALSE(filter.filter(controllerA, controllerB));
    EXPECT_FALSE(filter.filter(controllerB, controllerA));
    a->IgnoreCollision(*b, false);
    b->GetGameObjectPtr()->SetLayer(5);
    m_Manager->IgnoreLayerCollision(0, 5, true);
    EXPECT_FALSE(filter.filter(controllerA, controllerB));

    ControllerHitReport report;
    PhysicsKit::ControllerShapeHit hit;
    hit.controller = &controllerA;
    hit.shape = b->GetShape();
    hit.worldPos.y = 2.0;
    report.onShapeHit(hit);
    EXPECT_TRUE(report.GetHits().empty());
    AddProbe(a->GetGameObjectPtr(), 0);
    report.onShapeHit(hit);
    ASSERT_EQ(report.GetHits().size(), 1u);
    EXPECT_EQ(report.GetHits()[0].other, b);
    EXPECT_EQ(report.GetHits()[0].point, Vector3f(0, 2, 0));
}

// A shape replaced while its collider stays: the old pair exits through the removed-shape path, the new
// shape enters, and the stays go on for the new pair.
TEST_F(PhysicsReportTest, AReplacedShapeExitsAndEntersAgain)
{
    BoxCollider* trigger = MakeTrigger();
    AddProbe(trigger->GetGameObjectPtr(), kMaskTriggerStay);
    Rigidbody* sphere = MakeMovingSphere("Sphere", Vector3f(0, 0.5f, 0), Vector3f::zero);
    EXPECT_EQ(StepTrace("Trigger", 2), "Enter,Stay|Stay");
    sphere->GetGameObjectPtr()->GetComponent<SphereCollider>()->ReCreate();
    EXPECT_EQ(StepTrace("Trigger", 2), "Exit,Enter,Stay|Stay");
}

// The step keeps each pair's filter decision, so every input of the filter is changed between steps
// here, one at a time: the touching pair is suppressed at the very next step (exit) and comes back at
// the step after the change is undone (enter). Changes that rebuild no solver object (the layer matrix,
// another manager in the slot) are the ones only the kept decision's generation can notice.
TEST_F(PhysicsReportTest, EveryFilterInputChangeIsSeenAtTheNextStep)
{
    BoxCollider* ground = Make<BoxCollider>("Ground", Vector3f(0, -0.5f, 0));
    ground->SetSize(Vector3f(10, 1, 10));
    AddProbe(ground->GetGameObjectPtr(), kMaskCollisionEnterExit);
    Rigidbody* ball = MakeMovingSphere("Ball", Vector3f(0, 0.45f, 0), Vector3f::zero);
    // Gravity keeps it on the ground: each resolved touch pushes it up.
    ball->SetUseGravity(true);
    SphereCollider* ballCollider = ball->GetGameObjectPtr()->GetComponent<SphereCollider>();
    PhysicsManager* other = NewObject<PhysicsManager>();
    other->IgnoreLayerCollision(0, 0, true);
    m_Manager->IgnoreLayerCollision(0, 3, true);
    // A new manager takes the scene's reports: they stay with the one stepped here.
    GetKitScene()->setSimulationEventCallback(m_Manager);

    struct Case
    {
        const char* input;
        std::function<void()> change;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"layer matrix", [&] { m_Manager->IgnoreLayerCollision(0, 0, true); }, [&] { m_Manager->IgnoreLayerCollision(0, 0, false); }},
        {"manager in the slot", [&] { SetManagerBySlot(kPhysicsManagerSlot, other); },
         [&] { SetManagerBySlot(kPhysicsManagerSlot, m_Manager); }},
        {"ignore sets", [&] { ballCollider->IgnoreCollision(*ground, true); ground->IgnoreCollision(*ballCollider, true); },
         [&] { ballCollider->IgnoreCollision(*ground, false); ground->IgnoreCollision(*ballCollider, false); }},
        {"layer of a shape", [&] { ball->GetGameObjectPtr()->SetLayer(3); }, [&] { ball->GetGameObjectPtr()->SetLayer(0); }},
        {"filter data", [&] {
             PhysicsKit::FilterData data = ground->GetShape()->getSimulationFilterData();
             data.word2 |= 16; // collisions disabled
             ground->GetShape()->setSimulationFilterData(data);
         },
         [&] {
             PhysicsKit::FilterData data = ground->GetShape()->getSimulationFilterData();
             data.word2 &= ~16u;
             ground->GetShape()->setSimulationFilterData(data);
         }},
    };
    // The ball is kept awake: a sleeping body's new pair gets no contact until it wakes.
    const auto stepMessages = [&] {
        PhysicsMessageProbe::s_Log.clear();
        ball->WakeUp();
        Step();
        std::string step;
        for (const PhysicsMessageProbe::Entry& entry : PhysicsMessageProbe::s_Log)
        {
            if (entry.receiver == "Ground")
                step += (step.empty() ? "" : ",") + entry.message.substr(std::string("OnCollision").size());
        }
        return step;
    };
    ASSERT_EQ(stepMessages(), "Enter");
    for (const Case& c : cases)
    {
        EXPECT_EQ(stepMessages(), "") << c.input;
        c.change();
        EXPECT_EQ(stepMessages(), "Exit") << c.input;
        EXPECT_EQ(stepMessages(), "") << c.input;
        c.undo();
        EXPECT_EQ(stepMessages(), "Enter") << c.input;
    }

    // A layer out of range is an error at every decision, kept decisions or not.
    LogCapture log;
    PhysicsKit::FilterData data = ground->GetShape()->getSimulationFilterData();
    data.word0 = (data.word0 & ~0xFFu) | 40u;
    ground->GetShape()->setSimulationFilterData(data);
    size_t errors = 0;
    for (int i = 0; i < 3; ++i)
    {
        Step();
        const size_t now = log.CountContaining("layer numbers must be between 0 and 31");
        EXPECT_GT(now, errors) << "step " << i;
        errors = now;
    }
    SetManagerBySlot(kPhysicsManagerSlot, m_Manager);
    DestroyAndFreeObject(other);
}
