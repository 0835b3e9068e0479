/*
 * Checks what scripts read from a collision: who the other side is, its contacts, and how the
 * signs turn with the receiver. Two tests let the physics step produce the record.
 * CollisionListener, placed on one object by Listen, stores it in static fields, and
 * StepUntilEnter polls those while stepping. The other tests skip the step and either build an
 * engine record for CreateScriptCollisionObject or fill a script object's fields by hand. The
 * static fields outlive a test, so the fixture clears them in SetUp.
 */
#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptCollision.h"
#include "Scripts/EngineApi/Collision.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/Physics/PhysicsApiTestSupport.h"

using namespace PhysicsApiTests;
namespace Api = TavixEngine;

namespace PhysicsApiTests
{
// A script behaviour that keeps the last collision record each message handed it. Static data, so the
// collector sees the records.
class CollisionListener : public Api::VortanBehaviour
{
    VORTAN_CLASS(CollisionListener, Api::VortanBehaviour)

public:
    // The count goes up even for a null record, so StepUntilEnter stops on the message itself and
    // its caller can tell a null record from silence by looking at the count.
    void OnCollisionEnter(Api::Collision* collision)
    {
        s_Enter = collision;
        ++s_EnterCount;
    }
    static Api::Collision* s_Enter;
    static int s_EnterCount;
};
Api::Collision* CollisionListener::s_Enter = nullptr;
int CollisionListener::s_EnterCount = 0;
} // namespace PhysicsApiTests

// The metadata calls the handler private although the C++ method is public, so the stepping tests
// also show that a private handler gets its message.
VORTAN_CLASS_BEGIN(PhysicsApiTests::CollisionListener, "PhysicsApiTests.dll", "Game", "CollisionListener", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnCollisionEnter, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// The exception's type name, a colon and its message, in the form EngineApiTests::Raised returns
// them.
const std::string kNullReference = "System.NullReferenceException: Object reference not set to an instance of an object";

class CollisionRecordApiTest : public PhysicsApiTest
{
protected:
    // A count left by an earlier test would end StepUntilEnter before its first step, so both
    // fields are reset here.
    void SetUp() override
    {
        PhysicsApiTest::SetUp();
        CollisionListener::s_Enter = nullptr;
        CollisionListener::s_EnterCount = 0;
    }
    // The record is dropped before the base class tears down, so the static field no longer keeps
    // the script object alive. The count can stay, as SetUp resets it.
    void TearDown() override
    {
        CollisionListener::s_Enter = nullptr;
        PhysicsApiTest::TearDown();
    }
    // The mask is refreshed after the listener is added, so that it is worked out with the new
    // handler on the object. Call this before stepping, or the first contact may pass unheard.
    CollisionListener* Listen(GameObject* gameObject)
    {
        CollisionListener* listener = ScriptOf<Api::GameObject>(gameObject)->AddComponentOfType<CollisionListener>();
        gameObject->RefreshNotificationMask();
        return listener;
    }
    // A unit box body without gravity at position, moving at velocity.
    Rigidbody* MakeMovingBox(const char* name, const Vector3f& position, const Vector3f& velocity)
    {
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody* body = Add<Rigidbody>(gameObject);
        Add<BoxCollider>(gameObject);
        body->SetUseGravity(false);
        body->SetVelocity(velocity);
        return body;
    }
    // Steps until the listener heard "OnCollisionEnter" (at most a second of steps).
    Api::Collision* StepUntilEnter()
    {
        // The loop ends with the step that brings the first message. If 50 steps pass without one,
        // the result is the null that SetUp stored, so callers assert on it before reading.
        for (int i = 0; i < 50 && CollisionListener::s_EnterCount == 0; ++i)
            Step();
        return CollisionListener::s_Enter;
    }
};

TEST_F(CollisionRecordApiTest, ABodyLandingHearsTheGroundAsTheOtherSide)
{
    // The ground's top is at y = -0.5 + 0.5 = 0 and the box's underside starts at 1 - 0.5 = 0.5.
    // Without gravity the speed stays 5, so they meet after about 0.1 seconds, well inside the
    // limit of StepUntilEnter.
    BoxCollider* ground = MakeBox("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f));
    Rigidbody* body = MakeMovingBox("Falling", Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
    Listen(body->GetGameObjectPtr());

    Api::Collision* collision = StepUntilEnter();
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(CollisionListener::s_EnterCount, 1);
    EXPECT_EQ(collision->get_collider(), ScriptOf<Api::Collider>(ground));
    EXPECT_EQ(collision->get_rigidbody(), nullptr); // the ground has no body
    EXPECT_EQ(collision->get_transform(), ScriptOf<Api::Transform>(ground->GetGameObjectPtr()->FindTransform()));
    EXPECT_EQ(collision->get_gameObject(), ScriptOf<Api::GameObject>(ground->GetGameObjectPtr()));
    // With no body on the other side, the legacy getter gives the collider. The next test covers
    // the case with a body.
    EXPECT_EQ(collision->get_legacyOther(), collision->get_collider());
    ExpectNear(collision->get_legacyImpactForce(), collision->get_relativeVelocity());
    ExpectNear(collision->get_legacyFrictionForce(), Api::Vector3(0.0f, 0.0f, 0.0f));

    System::ArrayOf<Api::ContactPoint>* contacts = collision->get_contacts();
    ASSERT_NE(contacts, nullptr);
    ASSERT_GT(contacts->Length(), 0);
    // The same array object comes back on a second read, so the reference taken below stays in
    // step with later reads.
    EXPECT_EQ(collision->get_contacts(), contacts);
    EXPECT_EQ(VortanClassFullName(VortanApiObjectGetClass(contacts)), "TavixEngine.ContactPoint[]");
    const Api::ContactPoint& first = (*contacts)[0];
    ExpectNear(first.m_Normal, Api::Vector3(0.0f, 1.0f, 0.0f)); // towards the receiver
    // The first id belongs to the receiver's own collider and the second to the other side,
    // whichever way round the engine kept the pair.
    EXPECT_EQ(first.m_FirstColliderInstanceID,
              body->GetGameObjectPtr()->FindComponentOfType(TypeOf<BoxCollider>())->GetInstanceID());
    EXPECT_EQ(first.m_SecondColliderInstanceID, ground->GetInstanceID());
    // The tolerance is wide because a box moving 5 units per second covers about 0.1 in a step of
    // 0.02 seconds, so the contact can be found somewhat off the surface.
    EXPECT_NEAR(first.m_Point.y, 0.0f, 0.15f);

    // The enumerator walks the same contacts, each boxed.
    System::Object* enumerator = collision->GetEnumerator();
    int count = 0;
    while (System::Collections::IEnumerator::MoveNext(enumerator))
    {
        System::Object* boxed = System::Collections::IEnumerator::Current(enumerator);
        ASSERT_EQ(VortanClassFullName(VortanApiObjectGetClass(boxed)), "TavixEngine.ContactPoint");
        Api::ContactPoint point;
        // Unboxing yields a pointer to the value inside the boxed object; the bytes are copied out
        // to read them as a plain struct.
        std::memcpy(&point, VortanApiObjectUnbox(boxed), sizeof(point));
        EXPECT_EQ(point.m_SecondColliderInstanceID, (*contacts)[count].m_SecondColliderInstanceID);
        ++count;
    }
    EXPECT_EQ(count, contacts->Length());
}

TEST_F(CollisionRecordApiTest, TheGroundHearsTheBodyWithItsRigidbody)
{
    BoxCollider* ground = MakeBox("Ground", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f));
    Rigidbody* body = MakeMovingBox("Falling", Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, -5.0f, 0.0f));
    // The scene is the one above with the listener on the ground. Now the other side has a body,
    // so the legacy getter and the transform go through it, and the normal points down towards the
    // ground.
    Listen(ground->GetGameObjectPtr());

    Api::Collision* collision = StepUntilEnter();
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->get_rigidbody(), ScriptOf<Api::Rigidbody>(body));
    EXPECT_EQ(collision->get_legacyOther(), ScriptOf<Api::Component>(body));
    EXPECT_EQ(collision->get_transform(), ScriptOf<Api::Transform>(body->GetTransform()));
    ASSERT_GT(collision->get_contacts()->Length(), 0);
    const Api::ContactPoint& first = (*collision->get_contacts())[0];
    ExpectNear(first.m_Normal, Api::Vector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(first.m_FirstColliderInstanceID, ground->GetInstanceID());
}

// The record as the engine builds it for each side of one pair.
TEST_F(CollisionRecordApiTest, TheEngineBuildsEachSidesViewOfARecord)
{
    // The boxes stand 3 apart and never touch. They only lend their identities to the record,
    // whose numbers are made up so that a changed sign shows.
    BoxCollider* a = MakeBox("A", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* b = MakeBox("B", Vector3f(3.0f, 0.0f, 0.0f));
    CollisionRecord record;
    record.collider1 = a;
    record.collider2 = b;
    record.impulse = Vector3f(0.0f, 2.0f, 0.0f);
    record.relativeVelocity = Vector3f(1.0f, 0.0f, 0.0f);
    ContactPointRecord contact;
    contact.collider1 = a;
    contact.collider2 = b;
    contact.point = Vector3f(1.5f, 0.0f, 0.0f);
    contact.normal = Vector3f(-1.0f, 0.0f, 0.0f);
    contact.separation = -0.01f;
    record.contacts.push_back(contact);

    // Side 1 makes collider2 the receiver: it sees a as the other collider, the ids swap and the
    // normal turns from -1 to 1, while the relative velocity and impulse keep their signs.
    record.side = 1;
    auto* seenByB = static_cast<Api::Collision*>(CreateScriptCollisionObject(record));
    ASSERT_NE(seenByB, nullptr);
    EXPECT_EQ(seenByB->get_collider(), ScriptOf<Api::Collider>(a));
    ExpectNear(seenByB->get_relativeVelocity(), Api::Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(seenByB->get_impulse(), Api::Vector3(0.0f, 2.0f, 0.0f));
    ASSERT_EQ(seenByB->get_contacts()->Length(), 1);
    const Api::ContactPoint& fromB = (*seenByB->get_contacts())[0];
    ExpectNear(fromB.m_Normal, Api::Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(fromB.m_FirstColliderInstanceID, b->GetInstanceID());
    EXPECT_EQ(fromB.m_SecondColliderInstanceID, a->GetInstanceID());
    EXPECT_FLOAT_EQ(fromB.m_Separation, -0.01f);

    // Side 0 makes collider1 the receiver, and here it is the relative velocity that turns, from 1
    // to -1. Without contacts the script still gets an array, of length 0 and not null.
    record.side = 0;
    record.contacts.clear();
    auto* seenByA = static_cast<Api::Collision*>(CreateScriptCollisionObject(record));
    EXPECT_EQ(seenByA->get_collider(), ScriptOf<Api::Collider>(b));
    ExpectNear(seenByA->get_relativeVelocity(), Api::Vector3(-1.0f, 0.0f, 0.0f));
    ASSERT_NE(seenByA->get_contacts(), nullptr);
    EXPECT_EQ(seenByA->get_contacts()->Length(), 0);
}

TEST_F(CollisionRecordApiTest, SelectionFallsBackToTheColliderAndRaisesWithNeither)
{
    Rigidbody* gone = MakeMovingBox("Gone", Vector3f(0.0f, 5.0f, 0.0f), Vector3f::zero);
    BoxCollider* other = MakeBox("Other", Vector3f(3.0f, 0.0f, 0.0f));
    auto* collision = VortanNew<Api::Collision>();
    collision->m_Rigidbody = ScriptOf<Api::Rigidbody>(gone);
    collision->m_Collider = ScriptOf<Api::Collider>(other);
    EXPECT_EQ(collision->get_gameObject(), ScriptOf<Api::GameObject>(gone->GetGameObjectPtr()));
    // The field still holds the script object once its engine body is destroyed. The getters must
    // treat such an object like null and go on to the collider.
    Api::Object::DestroyImmediate(collision->m_Rigidbody, false);
    EXPECT_EQ(collision->get_transform(), ScriptOf<Api::Transform>(other->GetGameObjectPtr()->FindTransform()));
    EXPECT_EQ(collision->get_legacyOther(), collision->get_collider());

    // With neither set, the getters that need an object raise, and so does the enumerator, which
    // has no contacts to walk. The legacy getter just returns null.
    auto* empty = VortanNew<Api::Collision>();
    EXPECT_EQ(EngineApiTests::Raised([&] { empty->get_transform(); }), kNullReference);
    EXPECT_EQ(EngineApiTests::Raised([&] { empty->get_gameObject(); }), kNullReference);
    EXPECT_EQ(EngineApiTests::Raised([&] { empty->GetEnumerator(); }), kNullReference);
    EXPECT_EQ(empty->get_legacyOther(), nullptr);
}

TEST_F(CollisionRecordApiTest, ControllerHitsReadThroughTheirCollider)
{
    Rigidbody* body = MakeMovingBox("Body", Vector3f::zero, Vector3f::zero);
    auto* hit = VortanNew<Api::ControllerColliderHit>();
    // A hit holds no body of its own, so without a collider even the rigidbody getter raises,
    // where a collision returns null for a side that has no body.
    EXPECT_EQ(EngineApiTests::Raised([&] { hit->get_rigidbody(); }), kNullReference);
    EXPECT_EQ(EngineApiTests::Raised([&] { hit->get_gameObject(); }), kNullReference);
    EXPECT_EQ(EngineApiTests::Raised([&] { hit->get_transform(); }), kNullReference);
    // Setting the collider is enough: body, game object and transform are all reached through it.
    hit->m_Collider = ScriptOf<Api::Collider>(body->GetGameObjectPtr()->FindComponentOfType(TypeOf<BoxCollider>()));
    hit->m_MoveDirection = Api::Vector3(0.0f, 0.0f, 1.0f);
    hit->m_MoveLength = 0.25f;
    EXPECT_EQ(hit->get_rigidbody(), ScriptOf<Api::Rigidbody>(body));
    EXPECT_EQ(hit->get_gameObject(), ScriptOf<Api::GameObject>(body->GetGameObjectPtr()));
    EXPECT_EQ(hit->get_transform(), ScriptOf<Api::Transform>(body->GetTransform()));
    ExpectNear(hit->get_moveDirection(), Api::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(hit->get_moveLength(), 0.25f);
    EXPECT_FALSE(hit->get_push());
    hit->set_push(true);
    EXPECT_TRUE(hit->get_push());
}
} // namespace
