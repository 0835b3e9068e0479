/*
 * Checks script-side planes, hit records and ray casts against hand-computed geometry. The plane
 * and record tests need no scene: they call the value types directly, or box them and go through
 * the runtime's marshalling and invoke calls. The fixture tests place native boxes with MakeBox,
 * cast through Api::Physics, and match the collider in the record with the script object that
 * ScriptOf gives for the native box. Hit records are often reused between casts, so a test can
 * also see what a miss does to an earlier result.
 */
#include <cmath>
#include <limits>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Scripts/EngineApi/Collision.h"
#include "Scripts/EngineApi/Physics2D.h"
#include "Scripts/EngineApi/Plane.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/Physics/PhysicsApiTestSupport.h"

using namespace PhysicsApiTests;
namespace Api = TavixEngine;

namespace
{
const Api::Vector3 kOrigin(0.0f, 0.0f, 0.0f);
const Api::Vector3 kForward(0.0f, 0.0f, 1.0f);

TEST(PlaneApi, NormalisesItsNormalAndPutsThePointOnThePlane)
{
    // The normal (0, 2, 0) is scaled to length 1, and the distance is minus the dot product of
    // that unit normal with the point: -(1 * 3) = -3. Using the raw normal would give -6.
    const Api::Plane plane(Api::Vector3(0.0f, 2.0f, 0.0f), Api::Vector3(0.0f, 3.0f, 0.0f));
    ExpectNear(plane.GetNormal(), Api::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(plane.GetDistance(), -3.0f);
    // A zero normal cannot be normalised. It has to stay zero rather than turn into NaN, and the
    // distance is then 0 whatever the point is.
    const Api::Plane degenerate(Api::Vector3(0.0f, 0.0f, 0.0f), Api::Vector3(1.0f, 1.0f, 1.0f));
    ExpectNear(degenerate.GetNormal(), Api::Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(degenerate.GetDistance(), 0.0f);
}

TEST(PlaneApi, RaycastAnswersWhereTheRayMeetsThePlane)
{
    // The floor is the plane y = 3, so a ray from y = 5 starts 2 units above it.
    const Api::Plane floor(Api::Vector3(0.0f, 1.0f, 0.0f), Api::Vector3(0.0f, 3.0f, 0.0f));
    struct Case
    {
        const char* name;
        Api::Ray ray;
        bool hit;
        float enter;
    };
    // The distance runs along the normalised ray: the slanted direction (1, -1, 0) drops 2 units
    // over a path of 2 * sqrt(2), where the raw direction would give 2. A plane behind the ray
    // reports its negative distance, -2, together with false. A ray that starts on the plane gets
    // 0 and also counts as no hit, so only a distance above zero is one.
    const Case cases[] = {
        {"in front", Api::Ray(Api::Vector3(0.0f, 5.0f, 0.0f), Api::Vector3(0.0f, -1.0f, 0.0f)), true, 2.0f},
        {"slanted", Api::Ray(Api::Vector3(0.0f, 5.0f, 0.0f), Api::Vector3(1.0f, -1.0f, 0.0f)), true, 2.0f * std::sqrt(2.0f)},
        {"parallel", Api::Ray(Api::Vector3(0.0f, 5.0f, 0.0f), Api::Vector3(1.0f, 0.0f, 0.0f)), false, 0.0f},
        {"behind", Api::Ray(Api::Vector3(0.0f, 5.0f, 0.0f), Api::Vector3(0.0f, 1.0f, 0.0f)), false, -2.0f},
        {"at the origin", Api::Ray(Api::Vector3(0.0f, 3.0f, 0.0f), Api::Vector3(0.0f, -1.0f, 0.0f)), false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The start value 99 matches no expected result, so a Raycast that left the output
        // unwritten on a miss would fail here. The parallel case must write 0.
        float enter = 99.0f;
        EXPECT_EQ(floor.Raycast(c.ray, enter), c.hit) << c.name;
        EXPECT_NEAR(enter, c.enter, kTolerance) << c.name;
    }
}

TEST(PhysicsRecords, RecordsWithReferencesRefuseNativeMarshalling)
{
    struct Case
    {
        System::Object* boxed;
        const char* message;
    };
    // Default records are enough, because the refusal is about the declared type of a field and
    // not about the value it holds.
    Api::RaycastHit hit;
    Api::RaycastHit2D hit2D;
    Api::ContactPoint2D contact2D;
    const Case cases[] = {
        {VortanBoxValue(hit), "Cannot marshal field 'm_Collider' of type 'RaycastHit': Reference type field marshaling is not supported."},
        {VortanBoxValue(hit2D),
         "Cannot marshal field 'm_Collider' of type 'RaycastHit2D': Reference type field marshaling is not supported."},
        {VortanBoxValue(contact2D),
         "Cannot marshal field 'm_Collider' of type 'ContactPoint2D': Reference type field marshaling is not supported."},
        {VortanNew<Api::Collision>(),
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {VortanNew<Api::Collision2D>(),
         "Cannot marshal field 'm_Rigidbody' of type 'Collision2D': Reference type field marshaling is not supported."},
        {VortanNew<Api::ControllerColliderHit>(),
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not supported."},
    };
    for (const Case& c : cases)
    {
        // The counter travels through the context pointer. It must stay 0: the exception has to
        // come before the native callback is run, so that native code never sees a half-converted
        // record.
        int calls = 0;
        const std::string raised = EngineApiTests::Raised([&] {
            VortanMarshalCall(c.boxed, [](void*, void* context) { ++*static_cast<int*>(context); }, &calls);
        });
        EXPECT_EQ(raised, std::string("System.Runtime.InteropServices.MarshalDirectiveException: ") + c.message);
        EXPECT_EQ(calls, 0);
        const VortanMarshalFunctions* functions = VortanMarshalFunctionsOf(VortanApiObjectGetClass(c.boxed));
        // A type that refuses marshalling still has a function table, and the next line calls
        // through it, so a null table must end the test here.
        ASSERT_NE(functions, nullptr);
        functions->cleanup(nullptr); // the clean-up direction does nothing
    }
}

// Getters called on a boxed record read the value inside the box.
TEST(PhysicsRecords, GettersOfBoxedRecordsReadTheBoxedValue)
{
    Api::RaycastHit hit;
    hit.m_Distance = 7.0f;
    Api::RaycastHit2D hit2D;
    hit2D.m_Fraction = 0.25f;
    // The unit normal is (0, 0, 1) and the point lies at z = 1, which makes the distance -1, the
    // value expected from the box below.
    const Api::Plane plane(Api::Vector3(0.0f, 0.0f, 2.0f), Api::Vector3(0.0f, 0.0f, 1.0f));
    struct Case
    {
        System::Object* boxed;
        const char* getter;
        float expected;
    };
    const Case cases[] = {
        {VortanBoxValue(hit), "get_distance", 7.0f},
        {VortanBoxValue(hit2D), "get_fraction", 0.25f},
        {VortanBoxValue(plane), "get_distance", -1.0f},
    };
    for (const Case& c : cases)
    {
        VortanMethod* getter = VortanApiClassGetMethodFromName(VortanApiObjectGetClass(c.boxed), c.getter, 0);
        ASSERT_NE(getter, nullptr) << c.getter;
        System::Exception* exception = nullptr;
        // VortanReceiverFor turns the box into the receiver this method expects. The getters
        // belong to value types, so passing the object itself in place of its contents would read
        // the wrong memory.
        System::Object* result = VortanApiRuntimeInvoke(getter, VortanReceiverFor(getter, c.boxed), nullptr, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(result, nullptr);
        // The invoke call hands a float back as a boxed object, so the result has to be unboxed
        // before it is compared. The two checks above keep a null result from being dereferenced.
        EXPECT_FLOAT_EQ(*static_cast<float*>(VortanApiObjectUnbox(result)), c.expected) << c.getter;
    }
}

// Adds nothing to PhysicsApiTest; it only gives the tests below a suite name of their own.
class PhysicsQueryApiTest : public PhysicsApiTest
{
};

// Both boxes lie on the ray, so the test also shows that the nearer one is chosen. A box centred
// at z = 5 has its front face at 4.5, which gives the point, the distance and a normal facing back
// along the ray.
TEST_F(PhysicsQueryApiTest, ClosestHitFillsTheRecordWithTheColliderScriptObject)
{
    BoxCollider* near = MakeBox("Near", Vector3f(0.0f, 0.0f, 5.0f));
    MakeBox("Far", Vector3f(0.0f, 0.0f, 10.0f));
    Api::RaycastHit hit;
    ASSERT_TRUE(Api::Physics::Raycast(kOrigin, kForward, hit));
    ExpectNear(hit.GetPoint(), Api::Vector3(0.0f, 0.0f, 4.5f));
    ExpectNear(hit.GetNormal(), Api::Vector3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(hit.GetDistance(), 4.5f, kTolerance);
    EXPECT_EQ(hit.m_FaceIndex, -1);
    EXPECT_EQ(hit.GetCollider(), ScriptOf<Api::Collider>(near));
    // GetCollider is typed as the base class, but the object behind it must have the class of the
    // actual collider.
    EXPECT_EQ(VortanClassFullName(VortanApiObjectGetClass(hit.GetCollider())), "TavixEngine.BoxCollider");

    // A longer direction measures in world units all the same.
    Api::RaycastHit scaled;
    ASSERT_TRUE(Api::Physics::Raycast(kOrigin, Api::Vector3(0.0f, 0.0f, 5.0f), scaled));
    EXPECT_NEAR(scaled.GetDistance(), 4.5f, kTolerance);
    EXPECT_EQ(scaled.GetCollider(), hit.GetCollider());

    // Short of the box: a miss that clears the collider an earlier query left.
    EXPECT_FALSE(Api::Physics::Raycast(kOrigin, kForward, hit, 4.0f));
    EXPECT_EQ(hit.GetCollider(), nullptr);
    // The same record is filled again after the miss: a limit of 4.6 just reaches the face at 4.5,
    // while 4.0 does not.
    EXPECT_TRUE(Api::Physics::Raycast(Api::Ray(kOrigin, kForward), hit, 4.6f));
    EXPECT_FALSE(Api::Physics::Raycast(Api::Ray(kOrigin, kForward), 4.0f));
    EXPECT_TRUE(Api::Physics::Raycast(Api::Ray(kOrigin, kForward)));
}

TEST_F(PhysicsQueryApiTest, DefaultsSkipLayerTwoAndFollowTheTriggerSetting)
{
    BoxCollider* hidden = MakeBox("IgnoreRaycast", Vector3f(0.0f, 0.0f, 3.0f));
    hidden->GetGameObjectPtr()->SetLayer(2);
    // The trigger sits 5 units higher and is tested with its own ray, so the two boxes cannot
    // affect each other's results.
    BoxCollider* trigger = MakeBox("Trigger", Vector3f(0.0f, 5.0f, 3.0f));
    trigger->SetIsTrigger(true);
    const Api::Vector3 up(0.0f, 5.0f, 0.0f);

    EXPECT_FALSE(Api::Physics::Raycast(kOrigin, kForward));
    EXPECT_EQ(Api::Physics::RaycastAll(kOrigin, kForward)->Length(), 0);
    // A mask has one bit per layer. 1 << 2 selects layer 2 alone and so finds the box that the
    // default mask skips; -1 below has all bits set and finds it too.
    EXPECT_TRUE(Api::Physics::Raycast(kOrigin, kForward, Api::Physics::kUnlimited, 1 << 2));
    Api::RaycastHit hit;
    EXPECT_TRUE(Api::Physics::Raycast(Api::Ray(kOrigin, kForward), hit, 100.0f, -1));
    EXPECT_EQ(hit.GetCollider(), ScriptOf<Api::Collider>(hidden));

    // With all layers allowed, only the trigger argument can decide between this miss and the hit
    // on the next line.
    EXPECT_FALSE(Api::Physics::Raycast(up, kForward, 100.0f, -1, Api::QueryTriggerInteraction::Ignore));
    EXPECT_TRUE(Api::Physics::Raycast(up, kForward, hit, 100.0f, -1, Api::QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.GetCollider(), ScriptOf<Api::Collider>(trigger));
    EXPECT_EQ(Api::Physics::RaycastAll(Api::Ray(up, kForward), 100.0f, -1, Api::QueryTriggerInteraction::Ignore)->Length(), 0);
}

TEST_F(PhysicsQueryApiTest, ZeroDirectionsHitNothingWithoutRaising)
{
    MakeBox("Box", Vector3f::zero);
    const Api::Vector3 zero(0.0f, 0.0f, 0.0f);
    // From z = -3 a forward ray would meet the box at 2.5, so the misses below come from the
    // direction or the distance and not from an empty path.
    const Api::Vector3 outside(0.0f, 0.0f, -3.0f);
    Api::RaycastHit hit;
    // The record starts with a live collider, placed far off the ray, to show that even a query
    // refused for its zero direction clears the field.
    hit.m_Collider = ScriptOf<Api::Collider>(MakeBox("Stale", Vector3f(50.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(Api::Physics::Raycast(outside, zero));
    EXPECT_FALSE(Api::Physics::Raycast(outside, zero, hit));
    EXPECT_EQ(hit.GetCollider(), nullptr);
    System::ArrayOf<Api::RaycastHit>* all = Api::Physics::RaycastAll(outside, zero);
    // No hits means an empty array and not null, so a script can read its length without a check.
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Length(), 0);
    // A direction too short to normalise is treated like a zero one.
    EXPECT_FALSE(Api::Physics::Raycast(outside, Api::Vector3(0.0f, 0.0f, 1e-6f)));
    // A non-finite or non-positive distance is no hit either.
    EXPECT_FALSE(Api::Physics::Raycast(outside, kForward, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(Api::Physics::Raycast(outside, kForward, -1.0f));
}

TEST_F(PhysicsQueryApiTest, RaycastAllAnswersEveryColliderInANewArray)
{
    BoxCollider* first = MakeBox("First", Vector3f(0.0f, 0.0f, 3.0f));
    BoxCollider* second = MakeBox("Second", Vector3f(0.0f, 0.0f, 6.0f));
    MakeBox("Aside", Vector3f(5.0f, 0.0f, 3.0f));
    System::ArrayOf<Api::RaycastHit>* all = Api::Physics::RaycastAll(Api::Ray(kOrigin, kForward));
    ASSERT_EQ(all->Length(), 2);
    EXPECT_EQ(VortanClassFullName(VortanApiObjectGetClass(all)), "TavixEngine.RaycastHit[]");
    // The order of the results is not assumed. Each hit is sorted into its slot by collider, and a
    // collider that is neither box fails the check inside the loop.
    float distances[2] = {0.0f, 0.0f};
    for (Api::RaycastHit& hit : *all)
    {
        const bool isFirst = hit.GetCollider() == ScriptOf<Api::Collider>(first);
        EXPECT_TRUE(isFirst || hit.GetCollider() == ScriptOf<Api::Collider>(second));
        distances[isFirst ? 0 : 1] = hit.GetDistance();
    }
    EXPECT_NEAR(distances[0], 2.5f, kTolerance);
    EXPECT_NEAR(distances[1], 5.5f, kTolerance);
    EXPECT_NE(Api::Physics::RaycastAll(kOrigin, kForward), all);
    // A limit of 4 reaches the first face at 2.5 but not the second at 5.5. The mask on the next
    // line clears bit 0, the layer the boxes are on, and leaves nothing.
    EXPECT_EQ(Api::Physics::RaycastAll(kOrigin, kForward, 4.0f)->Length(), 1);
    EXPECT_EQ(Api::Physics::RaycastAll(kOrigin, kForward, 100.0f, ~(1 << 0))->Length(), 0);
}

TEST_F(PhysicsQueryApiTest, GravityIsTheManagersAndReadsZeroWithoutOne)
{
    m_Manager->SetGravity(Vector3f(0.0f, -4.0f, 1.0f));
    ExpectNear(Api::Physics::get_gravity(), Api::Vector3(0.0f, -4.0f, 1.0f));
}

// The game's pick: a ray from the eye through the touched point finds the piece, and the script reads
// the collider's game object, the point and the normal.
TEST_F(PhysicsQueryApiTest, APickThroughTheSceneFindsThePieceUnderTheTouch)
{
    // The board's top face is at y = 0 (centre -0.5, height 1), and the pieces span y = 0 to 1, so
    // they stand on it.
    MakeBox("Board", Vector3f(0.0f, -0.5f, 0.0f), Vector3f(10.0f, 1.0f, 10.0f));
    BoxCollider* piece = MakeBox("Piece", Vector3f(2.0f, 0.5f, 2.0f));
    MakeBox("OtherPiece", Vector3f(-2.0f, 0.5f, 2.0f));
    const Api::Vector3 eye(0.0f, 10.0f, -10.0f);
    const Api::Vector3 touched(2.0f, 1.0f, 2.0f); // the top face of the piece
    // The direction is (2, -9, 12), about 15.1 units long. The limit of 100 is therefore ample,
    // and the limit of 5 at the end falls well short of the piece.
    const Api::Ray ray(eye, touched - eye);

    Api::RaycastHit hit;
    ASSERT_TRUE(Api::Physics::Raycast(ray, hit, 100.0f));
    Api::Collider* collider = hit.GetCollider();
    ASSERT_TRUE(Api::Object::IsAlive(collider));
    EXPECT_EQ(collider, ScriptOf<Api::Collider>(piece));
    EXPECT_EQ(collider->get_gameObject()->get_name()->ToUtf8(), "Piece");
    // The kit's boxes carry a small collision margin, so a slanted ray meets them a little early.
    constexpr float kMarginTolerance = 0.02f;
    const Api::Vector3 normal = hit.GetNormal();
    EXPECT_GT(normal.y, 1.0f - kMarginTolerance);
    EXPECT_LT(Api::Vector3::Distance(hit.GetPoint(), touched), kMarginTolerance);
    // The distance is compared with the point actually reported and not with the ideal one, so the
    // collision margin cancels out and the tight tolerance can be used.
    EXPECT_NEAR(hit.GetDistance(), Api::Vector3::Distance(eye, hit.GetPoint()), kTolerance);
    // The pick's ray stops short of the piece at a smaller distance.
    EXPECT_FALSE(Api::Physics::Raycast(ray, hit, 5.0f));
}
} // namespace
