/*
 * Drives bodies, colliders, transforms and cloth through their script objects and checks the
 * effect on the engine side, or the other way round. Objects are made natively by the fixture,
 * ScriptOf fetches the script object, and the result is read from the component, its physics actor
 * or a raycast. Several tests query right after a write without a step between, because a change
 * from a script has to reach the physics scene at once. The last tests cover script objects whose
 * engine object is destroyed, and a null receiver.
 */
#include <cmath>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Vortan/InternalCalls/PhysicsBindings.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/Physics/PhysicsApiTestSupport.h"

using namespace PhysicsApiTests;
namespace Api = TavixEngine;

namespace
{
class PhysicsComponentApiTest : public PhysicsApiTest
{
protected:
    // A body without gravity with a unit box collider, at position.
    Rigidbody* MakeBody(const char* name, const Vector3f& position = Vector3f::zero)
    {
        // Gravity is off so that a body stays where a test puts it, however many steps run.
        GameObject* gameObject = MakeObject(name, position);
        Rigidbody* body = Add<Rigidbody>(gameObject);
        Add<BoxCollider>(gameObject);
        body->SetUseGravity(false);
        return body;
    }
};

TEST_F(PhysicsComponentApiTest, RigidbodyMembersReachTheEngineBody)
{
    Rigidbody* body = MakeBody("Body");
    Api::Rigidbody* script = ScriptOf<Api::Rigidbody>(body);
    script->set_velocity(Api::Vector3(1.0f, 2.0f, 3.0f));
    script->set_angularVelocity(Api::Vector3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(body->GetAngularVelocity().y, 0.5f, kTolerance);

    // The unit box's mass follows its density.
    script->SetDensity(4.0f);
    EXPECT_NEAR(body->GetActor()->getMass(), 4.0f, kTolerance);

    // Switching collision detection off and on again leaves the rest of the body alone.
    script->set_detectCollisions(false);
    EXPECT_FALSE(body->GetDetectCollisions());
    script->set_detectCollisions(true);
    EXPECT_TRUE(body->GetDetectCollisions());
    // The velocity and mass set above are read again, since switching detection must not reset
    // them.
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_NEAR(body->GetActor()->getMass(), 4.0f, kTolerance);
}

// The game's drag handlers switch detection off on the piece they hold: the pick ray then finds what lies behind it.
TEST_F(PhysicsComponentApiTest, ScriptRaycastsLookThroughABodyThatDetectsNoCollisions)
{
    // Along the ray the piece fills z = 2.5 to 3.5 and the box behind it 5.5 to 6.5, so the piece
    // hides the other box as long as it can be hit.
    GameObject* piece = MakeObject("Piece", Vector3f(0.0f, 0.0f, 3.0f));
    Rigidbody* body = Add<Rigidbody>(piece);
    BoxCollider* pieceBox = Add<BoxCollider>(piece);
    body->SetIsKinematic(true);
    BoxCollider* behind = MakeBox("Behind", Vector3f(0.0f, 0.0f, 6.0f));
    Api::Rigidbody* script = ScriptOf<Api::Rigidbody>(body);
    const Api::Ray ray(Api::Vector3(0.0f, 0.0f, 0.0f), Api::Vector3(0.0f, 0.0f, 1.0f));
    // The second false checks that detection can be switched off again after it was on, not just
    // from the initial state.
    for (const bool detect : {false, true, false})
    {
        script->set_detectCollisions(detect);
        Api::RaycastHit hit;
        ASSERT_TRUE(Api::Physics::Raycast(ray, hit, 100.0f)) << detect;
        EXPECT_EQ(hit.GetCollider(), ScriptOf<Api::Collider>(detect ? pieceBox : behind)) << detect;
        // The piece must drop out of the full list too, not merely lose its place as the nearest
        // hit.
        EXPECT_EQ(Api::Physics::RaycastAll(ray)->Length(), detect ? 2 : 1) << detect;
    }
}

// A static box moved, turned and scaled through its local pose: each query right after the write
// finds it where and as large as the script put it.
TEST_F(PhysicsComponentApiTest, LocalPoseWritesFromScriptsMoveTurnAndResizeTheCollider)
{
    BoxCollider* box = MakeBox("Box", Vector3f(0.0f, 0.0f, 0.0f));
    Api::Transform* transform = ScriptOf<Api::Collider>(box)->get_transform();
    // Rays along +z from z = -10 at the given x.
    auto distanceAt = [](float x) {
        Api::RaycastHit hit;
        return Api::Physics::Raycast(Api::Ray(Api::Vector3(x, 0.0f, -10.0f), Api::Vector3(0.0f, 0.0f, 1.0f)), hit, 100.0f)
                   ? hit.GetDistance()
                   : -1.0f;
    };
    // From z = -10 to the front face at -0.5 is 9.5.
    ASSERT_NEAR(distanceAt(0.0f), 9.5f, kTolerance);

    transform->set_localPosition(Api::Vector3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(distanceAt(0.0f), -1.0f) << "still at the origin";
    EXPECT_NEAR(distanceAt(5.0f), 9.5f, kTolerance);

    // Scaled by 4, the box reaches 2 from its centre at x = 5, so it covers x = 3 to 7 with its
    // front face at z = -2. The ray at 6.5 hits after 8 units, and the one at 7.5 passes by.
    transform->set_localScale(Api::Vector3(4.0f, 4.0f, 4.0f));
    EXPECT_NEAR(distanceAt(6.5f), 8.0f, kTolerance) << "the size of 4";
    EXPECT_EQ(distanceAt(7.5f), -1.0f);

    // Turned by 45 degrees about z, its corner reaches 2 * sqrt(2) from the centre along x.
    transform->set_localRotation(Api::Quaternion::AngleAxis(45.0f, Api::Vector3(0.0f, 0.0f, 1.0f)));
    // The corner now reaches x = 5 + 2.83 = 7.83, so the ray that missed before hits. A turn about
    // z leaves the front face where it was, hence 8 again.
    EXPECT_NEAR(distanceAt(7.5f), 8.0f, kTolerance);
}

// The body's next write-back starts from where the script put it.
TEST_F(PhysicsComponentApiTest, ALocalPositionFromAScriptMovesTheDynamicBody)
{
    Rigidbody* body = MakeBody("Body");
    // The step before the write lets the body run through the simulation at its old position
    // first, so a stale pose would show up in the steps that follow.
    Step();
    Api::Transform* transform = ScriptOf<Api::Rigidbody>(body)->get_transform();
    transform->set_localPosition(Api::Vector3(5.0f, 1.0f, 0.0f));
    Step(2);
    ExpectNear(transform->get_position(), Api::Vector3(5.0f, 1.0f, 0.0f));
    // The actor is checked as well as the transform: if just one of them had moved, the two would
    // disagree from here on.
    const Vector3f actor = body->GetActor()->getGlobalPose().p;
    ExpectNear(Api::Vector3(actor.x, actor.y, actor.z), Api::Vector3(5.0f, 1.0f, 0.0f));
}

// Managed code may hand a true that is any non-zero byte.
TEST_F(PhysicsComponentApiTest, AManagedTrueOfAnyByteSwitchesCollisionDetectionOn)
{
    Rigidbody* body = MakeBody("Body");
    body->SetDetectCollisions(false);
    // The setter is looked up and invoked through the runtime because a direct C++ call would turn
    // the argument into a proper bool first.
    VortanMethod* setter = VortanApiClassGetMethodFromName(Api::Rigidbody::StaticClass(), "set_detectCollisions", 1);
    ASSERT_NE(setter, nullptr);
    // The value 2 counts as true without being the 1 that C++ stores for it. The invocation takes
    // a pointer to the raw byte.
    unsigned char managedTrue = 2;
    void* arguments[] = {&managedTrue};
    System::Exception* exception = nullptr;
    VortanApiRuntimeInvoke(setter, ScriptOf<Api::Rigidbody>(body), arguments, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_TRUE(body->GetDetectCollisions());
}

TEST_F(PhysicsComponentApiTest, MovesPlaceAFreeBodyAtOnceAndAKinematicOneAtTheNextStep)
{
    Rigidbody* free = MakeBody("Free");
    // The free body is at its target before any step has run.
    ScriptOf<Api::Rigidbody>(free)->MovePosition(Api::Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_NEAR(free->GetActor()->getGlobalPose().p.y, 3.0f, kTolerance);

    // It stands 5 units aside, so the two bodies cannot touch during the step.
    Rigidbody* kinematic = MakeBody("Kinematic", Vector3f(5.0f, 0.0f, 0.0f));
    kinematic->SetIsKinematic(true);
    Api::Rigidbody* script = ScriptOf<Api::Rigidbody>(kinematic);
    script->MovePosition(Api::Vector3(5.0f, 1.0f, 0.0f));
    script->MoveRotation(Api::Quaternion::AngleAxis(90.0f, Api::Vector3(0.0f, 1.0f, 0.0f)));
    // For a kinematic body the move is only a target so far: the actor is still at y = 0 and gets
    // to 1 in the step below.
    EXPECT_NEAR(kinematic->GetActor()->getGlobalPose().p.y, 0.0f, kTolerance);
    Step();
    EXPECT_NEAR(free->GetTransform()->GetPosition().y, 3.0f, kTolerance);
    EXPECT_NEAR(kinematic->GetTransform()->GetPosition().y, 1.0f, 1e-3f);
    const Quaternionf turned = kinematic->GetTransform()->GetRotation();
    // A quarter turn about y has a y part of sin(45 degrees), the square root of 0.5. The sign is
    // dropped because a quaternion and its negative are the same rotation.
    EXPECT_NEAR(std::abs(turned.y), std::sqrt(0.5f), 1e-3f);

    // A rotation that is not a unit quaternion is reported by the engine.
    LogCapture log;
    script->MoveRotation(Api::Quaternion(0.0f, 0.0f, 0.0f, 3.0f));
    EXPECT_EQ(log.CountContaining("Rotation quaternions must be unit length."), 1u);
}

TEST_F(PhysicsComponentApiTest, CollidersEnableSizeAndNameTheirBody)
{
    Rigidbody* body = MakeBody("Body");
    BoxCollider* attached = static_cast<BoxCollider*>(body->GetGameObjectPtr()->FindComponentOfType(TypeOf<BoxCollider>()));
    ASSERT_NE(attached, nullptr);
    BoxCollider* alone = MakeBox("Alone", Vector3f(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(ScriptOf<Api::BoxCollider>(attached)->get_attachedRigidbody(), ScriptOf<Api::Rigidbody>(body));
    EXPECT_EQ(ScriptOf<Api::BoxCollider>(alone)->get_attachedRigidbody(), nullptr);

    Api::BoxCollider* script = ScriptOf<Api::BoxCollider>(alone);
    // With a depth of 3 the box at z = 5 begins at 3.5, so a ray from z = 2 travels 1.5.
    script->set_size(Api::Vector3(1.0f, 1.0f, 3.0f));
    EXPECT_EQ(alone->GetSize(), Vector3f(1.0f, 1.0f, 3.0f));
    Api::RaycastHit hit;
    ASSERT_TRUE(Api::Physics::Raycast(Api::Vector3(0.0f, 0.0f, 2.0f), Api::Vector3(0.0f, 0.0f, 1.0f), hit));
    EXPECT_NEAR(hit.GetDistance(), 1.5f, kTolerance);

    // The ray starts beyond the body at the origin, so the lone box is all it can hit. Disabled,
    // the box must vanish from queries at once, and enabling it must bring it back.
    script->set_enabled(false);
    EXPECT_FALSE(alone->GetEnabled());
    EXPECT_FALSE(Api::Physics::Raycast(Api::Vector3(0.0f, 0.0f, 2.0f), Api::Vector3(0.0f, 0.0f, 1.0f)));
    script->set_enabled(true);
    EXPECT_TRUE(Api::Physics::Raycast(Api::Vector3(0.0f, 0.0f, 2.0f), Api::Vector3(0.0f, 0.0f, 1.0f)));
}

TEST_F(PhysicsComponentApiTest, ClothExternalAccelerationRoundTripsThroughTheEngine)
{
    Tavix::Cloth* cloth = Add<Tavix::Cloth>(MakeObject("Flag"));
    ASSERT_NE(cloth, nullptr);
    Api::Cloth* script = ScriptOf<Api::Cloth>(cloth);
    ExpectNear(script->get_externalAcceleration(), Api::Vector3(0.0f, 0.0f, 0.0f));
    script->set_externalAcceleration(Api::Vector3(2.0f, 0.0f, -1.0f));
    EXPECT_EQ(cloth->GetExternalAcceleration(), Vector3f(2.0f, 0.0f, -1.0f));
    ExpectNear(script->get_externalAcceleration(), Api::Vector3(2.0f, 0.0f, -1.0f));
    // The script object outlives the engine's cloth, so the call below reaches the binding and
    // raises there, with an empty message.
    Api::Object::DestroyImmediate(script, false);
    EXPECT_EQ(EngineApiTests::Raised([&] { script->get_externalAcceleration(); }), "System.NullReferenceException: ");
}

TEST_F(PhysicsComponentApiTest, NullAndDestroyedReceiversRaiseAnEmptyNullReference)
{
    Rigidbody* body = MakeBody("Body");
    // The script objects are fetched before the destruction, as they cannot be looked up from an
    // engine object that is gone.
    Api::Rigidbody* script = ScriptOf<Api::Rigidbody>(body);
    Api::Collider* collider = ScriptOf<Api::Collider>(MakeBox("Box", Vector3f(4.0f, 0.0f, 0.0f)));
    Api::Object::DestroyImmediate(script, false);
    Api::Object::DestroyImmediate(collider, false);
    // These bindings raise with no message after the colon, unlike the collision getters, whose
    // exception carries the full sentence.
    const std::string expected = "System.NullReferenceException: ";
    EXPECT_EQ(EngineApiTests::Raised([&] { script->set_velocity(Api::Vector3(1.0f, 0.0f, 0.0f)); }), expected);
    EXPECT_EQ(EngineApiTests::Raised([&] { script->MoveRotation(Api::Quaternion::Identity()); }), expected);
    EXPECT_EQ(EngineApiTests::Raised([&] { collider->set_enabled(true); }), expected);
    EXPECT_EQ(EngineApiTests::Raised([&] { collider->get_attachedRigidbody(); }), expected);
    // A null receiver, as a script calling through a null reference reaches the engine.
    Vector3f size(1.0f, 1.0f, 1.0f);
    // The binding is called directly, since a C++ member call on a null pointer would be
    // undefined.
    EXPECT_EQ(EngineApiTests::Raised([&] { VortanCallInternal<BoxCollider_set_size>(nullptr, size); }), expected);
}
} // namespace
