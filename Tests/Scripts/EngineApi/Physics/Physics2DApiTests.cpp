/*
 * Checks the 2D queries and collision records as scripts see them. The query tests place circles
 * in the scene and cast rays through the script API, comparing colliders by their script objects.
 * The landing test steps the scene until Collision2DListener has stored a record in its static
 * fields, and the last test builds a record by hand for CreateScriptCollision2DObject. The fixture
 * holds the time and 2D settings managers in their slots for the whole test and resets the
 * listener's fields in SetUp.
 */
#include <cstring>
#include <string>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Physics2D/Collision2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Physics2D.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Physics2D/Physics2DTestFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;

namespace Physics2DApiTests
{
// Keeps the last 2D collision record a message handed it (static data, seen by the collector).
class Collision2DListener : public Api::VortanBehaviour
{
    VORTAN_CLASS(Collision2DListener, Api::VortanBehaviour)

public:
    void OnCollisionEnter2D(Api::Collision2D* collision)
    {
        s_Enter = collision;
        ++s_EnterCount;
    }
    static Api::Collision2D* s_Enter;
    static int s_EnterCount;
};
Api::Collision2D* Collision2DListener::s_Enter = nullptr;
int Collision2DListener::s_EnterCount = 0;
} // namespace Physics2DApiTests

VORTAN_CLASS_BEGIN(Physics2DApiTests::Collision2DListener, "PhysicsApiTests.dll", "Game", "Collision2DListener",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(OnCollisionEnter2D, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using Physics2DApiTests::Collision2DListener;

namespace
{
constexpr float kTolerance = 1e-4f;
const Api::Vector2 kOrigin(0.0f, 0.0f);
const Api::Vector2 kRight(1.0f, 0.0f);

// The cast is unchecked, so T must be the object's script class or a base of it.
template <class T>
T* ScriptOf(Object* native)
{
    return static_cast<T*>(GetScriptingObjectForNative(native));
}

// The 2D scene with the clock and the 2D settings the step reads.
class Physics2DApiTest : public Physics2DSceneTest
{
protected:
    // The count is the loop condition of the landing test, so a value left by another test would
    // stop it before the first step.
    void SetUp() override
    {
        Physics2DSceneTest::SetUp();
        Collision2DListener::s_Enter = nullptr;
        Collision2DListener::s_EnterCount = 0;
    }
    void TearDown() override
    {
        Physics2DSceneTest::TearDown();
        Collision2DListener::s_Enter = nullptr;
    }
    // The circles keep their default radius, which the raycasts below show to be 0.5: a circle
    // centred at x = 3.5 is hit at x = 3.
    TestCircleCollider2D* MakeCircle(const char* name, Vector3f position)
    {
        return Add<TestCircleCollider2D>(Make(name, position));
    }

    // As members, the managers are in their slots before SetUp runs and stay there until after
    // TearDown.
    NewManagerInSlot<TimeManager> m_Time{kTimeManagerSlot};
    NewManagerInSlot<Physics2DSettings> m_Settings{kPhysics2DSettingsSlot};
};

TEST_F(Physics2DApiTest, RaycastReturnsTheFirstHitWithItsFractionOfTheRay)
{
    TestCircleCollider2D* near = MakeCircle("Near", Vector3f(3.5f, 0.0f, 0.0f));
    MakeCircle("Far", Vector3f(8.5f, 0.0f, 0.0f));
    // An unlimited ray runs 100000 units; its fraction comes back as the distance travelled.
    const Api::RaycastHit2D hit = Api::Physics2D::Raycast(kOrigin, kRight);
    ASSERT_EQ(hit.GetCollider(), ScriptOf<Api::Collider2D>(near));
    EXPECT_NEAR(hit.GetFraction(), 3.0f, 1e-2f);
    EXPECT_NEAR(hit.GetPoint().x, 3.0f, kTolerance);
    EXPECT_NEAR(hit.GetNormal().x, -1.0f, kTolerance);
    EXPECT_NEAR(hit.m_Distance, 3.0f, kTolerance);

    // The direction's length does not count, just the distance: 3 of 10 units gives 0.3. Taken as
    // 4 times 10 units, the ray would give 0.075.
    const Api::RaycastHit2D limited = Api::Physics2D::Raycast(kOrigin, Api::Vector2(4.0f, 0.0f), 10.0f);
    EXPECT_NEAR(limited.GetFraction(), 0.3f, kTolerance);
    EXPECT_EQ(limited.GetCollider(), hit.GetCollider());

    // A miss is a record of zeroes.
    const Api::RaycastHit2D miss = Api::Physics2D::Raycast(kOrigin, kRight, 2.0f);
    const Api::RaycastHit2D zero{};
    // The comparison covers the whole record byte by byte, so a field left unset on a miss would
    // show even if no getter reads it.
    EXPECT_EQ(std::memcmp(&miss, &zero, sizeof(miss)), 0);
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, Api::Vector2(0.0f, 0.0f)).GetCollider(), nullptr);
}

TEST_F(Physics2DApiTest, LayersAndTheDepthRangeFilterTheHits)
{
    TestCircleCollider2D* deep = MakeCircle("Deep", Vector3f(3.5f, 0.0f, 5.0f));
    TestCircleCollider2D* hidden = MakeCircle("Hidden", Vector3f(1.5f, 0.0f, 0.0f));
    // The hidden circle is the nearer one, so it is the first hit unless the mask leaves it out.
    // The default mask skips layer 2.
    hidden->GetGameObjectPtr()->SetLayer(2);
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, kRight).GetCollider(), ScriptOf<Api::Collider2D>(deep));
    // A mask of -1 has each bit set and lets layer 2 through. The -5 used below is the same
    // without bit 2, whose value is 4.
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, kRight, 100.0f, -1).GetCollider(), ScriptOf<Api::Collider2D>(hidden));
    // The depth is the object's z. The deep circle lies at 5, below the minimum of 6, and the
    // hidden one is still masked out.
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, kRight, 100.0f, -5, 6.0f).GetCollider(), nullptr);
    // Limits given the wrong way round are swapped.
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, kRight, 100.0f, -5, 10.0f, 4.0f).GetCollider(), ScriptOf<Api::Collider2D>(deep));
    EXPECT_EQ(Api::Physics2D::Raycast(kOrigin, kRight, 100.0f, -5, 10.0f, 6.0f).GetCollider(), nullptr);
}

TEST_F(Physics2DApiTest, GetRayIntersectionAllFindsTheCollidersAThreeDimensionalRayCrosses)
{
    TestCircleCollider2D* front = MakeCircle("Front", Vector3f(1.0f, 1.0f, 2.0f));
    TestCircleCollider2D* back = MakeCircle("Back", Vector3f(1.0f, 1.0f, 6.0f));
    MakeCircle("Aside", Vector3f(5.0f, 1.0f, 2.0f));
    // The ray runs along z through x = 1, y = 1, crossing the front circle after 12 units and the
    // back one after 16. The circle at x = 5 begins at 4.5 and is passed by.
    const Api::Ray ray(Api::Vector3(1.0f, 1.0f, -10.0f), Api::Vector3(0.0f, 0.0f, 1.0f));
    System::ArrayOf<Api::RaycastHit2D>* hits = Api::Physics2D::GetRayIntersectionAll(ray);
    ASSERT_EQ(hits->Length(), 2);
    // The hits come in order along the ray, nearest first.
    EXPECT_EQ((*hits)[0].GetCollider(), ScriptOf<Api::Collider2D>(front));
    EXPECT_EQ((*hits)[1].GetCollider(), ScriptOf<Api::Collider2D>(back));
    // Each of these calls returns an array of its own, so a script may keep an earlier result.
    EXPECT_NE(Api::Physics2D::GetRayIntersectionAll(ray), hits);
    // Five units from z = -10 reach z = -5, short of the front circle at 2. A mask of 0 admits no
    // layer. Both give an empty array rather than null.
    EXPECT_EQ(Api::Physics2D::GetRayIntersectionAll(ray, 5.0f)->Length(), 0);
    EXPECT_EQ(Api::Physics2D::GetRayIntersectionAll(ray, 100.0f, 0)->Length(), 0);
    const Api::Ray elsewhere(Api::Vector3(-20.0f, 1.0f, -10.0f), Api::Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Api::Physics2D::GetRayIntersectionAll(elsewhere)->Length(), 0);
}

TEST_F(Physics2DApiTest, ALandingBodyHearsTheGroundInItsCollisionRecord)
{
    TestBoxCollider2D* ground = AddGround();
    GameObject* falling = Make("Falling", Vector3f(0.0f, 1.0f, 0.0f));
    AddBody(falling);
    Add<TestCircleCollider2D>(falling);
    ScriptOf<Api::GameObject>(falling)->AddComponentOfType<Collision2DListener>();
    // Refreshed once the listener is on the object, so that the mask takes in its handler before
    // the first step.
    falling->RefreshNotificationMask();
    // Stops with the step that brings the message. After 100 steps without one the record is still
    // null, and the assertion below ends the test.
    for (int i = 0; i < 100 && Collision2DListener::s_EnterCount == 0; ++i)
        Simulate(1);
    Api::Collision2D* collision = Collision2DListener::s_Enter;
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->get_collider(), ScriptOf<Api::Collider2D>(ground));
    EXPECT_EQ(collision->get_rigidbody(), nullptr);
    EXPECT_TRUE(collision->get_enabled());
    EXPECT_EQ(collision->get_transform(), ScriptOf<Api::Transform>(ground->GetGameObjectPtr()->FindTransform()));
    EXPECT_EQ(collision->get_gameObject(), ScriptOf<Api::GameObject>(ground->GetGameObjectPtr()));
    System::ArrayOf<Api::ContactPoint2D>* contacts = collision->get_contacts();
    ASSERT_NE(contacts, nullptr);
    ASSERT_GT(contacts->Length(), 0);
    EXPECT_EQ(collision->get_contacts(), contacts);
    // In a 2D contact the collider is the other side's and the other collider is the receiver's
    // own, the reverse of what the second name suggests.
    EXPECT_EQ((*contacts)[0].m_Collider, collision->get_collider());
    EXPECT_EQ((*contacts)[0].m_OtherCollider, ScriptOf<Api::Collider2D>(falling->FindComponentOfType(TypeOf<TestCircleCollider2D>())));
    // Only the axis is checked here; the normal's sign is covered by the hand-built record in the
    // next test.
    EXPECT_NEAR(std::abs((*contacts)[0].m_Normal.y), 1.0f, 1e-3f);
}

TEST_F(Physics2DApiTest, TheRecordIsSeenFromTheReceivingSide)
{
    TestCircleCollider2D* a = MakeCircle("A", Vector3f(0.0f, 0.0f, 0.0f));
    TestCircleCollider2D* b = MakeCircle("B", Vector3f(3.0f, 0.0f, 0.0f));
    // The circles are 3 apart and do not touch; they only identify the two sides, and the
    // remaining values are invented.
    Collision2D record;
    record.colliderA = a;
    record.colliderB = b;
    record.contactPointCount = 1;
    record.points[0] = Vector2f(0.5f, 0.0f);
    record.normal = Vector2f(1.0f, 0.0f);
    record.relativeVelocity = Vector2f(2.0f, 0.0f);
    record.enabled = true;
    // Flipped makes A the receiver: B becomes the other collider, and both the relative velocity
    // and the normal are negated, 2 to -2 and 1 to -1.
    record.flipped = true;
    auto* flipped = static_cast<Api::Collision2D*>(CreateScriptCollision2DObject(record));
    ASSERT_NE(flipped, nullptr);
    EXPECT_EQ(flipped->get_collider(), ScriptOf<Api::Collider2D>(b));
    EXPECT_NEAR(flipped->get_relativeVelocity().x, -2.0f, kTolerance);
    // The length follows contactPointCount, which is 1, and not the capacity of the points array.
    ASSERT_EQ(flipped->get_contacts()->Length(), 1);
    EXPECT_NEAR((*flipped->get_contacts())[0].m_Normal.x, -1.0f, kTolerance);
    EXPECT_EQ((*flipped->get_contacts())[0].m_OtherCollider, ScriptOf<Api::Collider2D>(a));
    // Neither a body nor a collider: the selection raises.
    auto* empty = VortanNew<Api::Collision2D>();
    EXPECT_EQ(EngineApiTests::Raised([&] { empty->get_transform(); }),
              "System.NullReferenceException: Object reference not set to an instance of an object");
}
} // namespace
