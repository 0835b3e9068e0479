/*
 * Poses script objects through transform calls and compares what the getters answer with values
 * worked out by hand. Every test builds its own objects, moves, turns or reparents them and reads
 * the result back, so a step often depends on the pose left by the one before it. Vectors are
 * compared component by component, rotations in a way that ignores the quaternion's sign. Failing
 * calls are checked by the text of the exception they raise, and warnings by a log capture that
 * must be alive before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
constexpr float kTolerance = 1e-5f;

void ExpectNear(Api::Vector3 actual, Api::Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Same rotation: q and -q turn alike.
void ExpectSameRotation(Api::Quaternion actual, Api::Quaternion expected)
{
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations, so 1 or -1 means no difference. Near that peak the cosine is flat: a tolerance of
    // 1e-5 lets through a difference of about half a degree.
    EXPECT_NEAR(std::abs(Api::Quaternion::Dot(actual, expected)), 1.0f, kTolerance);
}
} // namespace

TEST(TransformApi, PosesRoundTripThroughTheEngineInWorldAndLocalTerms)
{
    ScriptGameObject parent("Parent");
    ScriptGameObject child("Child");
    Api::Transform* p = parent->get_transform();
    Api::Transform* c = child->get_transform();
    p->set_position(Api::Vector3(1.0f, 2.0f, 3.0f));
    p->set_localScale(Api::Vector3(2.0f, 2.0f, 2.0f));
    c->SetParent(p, false);
    EXPECT_EQ(c->GetParent(), p);
    c->set_localPosition(Api::Vector3(1.0f, 0.0f, 0.0f));
    // The local offset is scaled by the parent and then moved: 1 * 2 + 1 = 3 on x. One more local
    // unit in the child's space adds another 2, which gives the 5 that TransformPoint expects
    // below.
    ExpectNear(c->get_position(), Api::Vector3(3.0f, 2.0f, 3.0f));
    ExpectNear(c->get_lossyScale(), Api::Vector3(2.0f, 2.0f, 2.0f));
    ExpectNear(c->TransformPoint(Api::Vector3(1.0f, 0.0f, 0.0f)), Api::Vector3(5.0f, 2.0f, 3.0f));
    ExpectNear(c->InverseTransformPoint(Api::Vector3(5.0f, 2.0f, 3.0f)), Api::Vector3(1.0f, 0.0f, 0.0f));
    const TavixEngine::Matrix4x4 worldToLocal = c->get_worldToLocalMatrix();
    // The inverse of a scale of 2, with no rotation set yet, has 1 / 2 in its first element. This
    // check must stay ahead of the turn below, which would change m00.
    EXPECT_NEAR(worldToLocal.m00, 0.5f, kTolerance);

    p->set_rotation(Api::Quaternion::AngleAxis(90.0f, Api::Vector3(0.0f, 1.0f, 0.0f)));
    // A quarter turn about +y takes +x to -z and +z to +x. The result has length 1 although the
    // world scale is 2, so directions take the rotation and leave the scale out.
    ExpectNear(c->TransformDirection(Api::Vector3(1.0f, 0.0f, 0.0f)), Api::Vector3(0.0f, 0.0f, -1.0f));
    ExpectNear(c->InverseTransformDirection(Api::Vector3(0.0f, 0.0f, -1.0f)), Api::Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(c->GetRightAxis(), Api::Vector3(0.0f, 0.0f, -1.0f));
    ExpectNear(c->GetForwardAxis(), Api::Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(c->GetEulerDegrees(), Api::Vector3(0.0f, 90.0f, 0.0f));
    ExpectSameRotation(c->get_localRotation(), Api::Quaternion::Identity());
    c->SetUpAxis(Api::Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(c->GetUpAxis(), Api::Vector3(1.0f, 0.0f, 0.0f));
}

TEST(TransformApi, ParentingKeepsTheWorldOrTheLocalPoseAsAsked)
{
    ScriptGameObject parent("Parent");
    ScriptGameObject child("Child");
    Api::Transform* p = parent->get_transform();
    Api::Transform* c = child->get_transform();
    p->set_position(Api::Vector3(10.0f, 0.0f, 0.0f));
    c->set_position(Api::Vector3(1.0f, 0.0f, 0.0f));
    c->AssignParent(p); // keeps the world pose
    ExpectNear(c->get_position(), Api::Vector3(1.0f, 0.0f, 0.0f));
    c->AssignParent(nullptr);
    ExpectNear(c->get_position(), Api::Vector3(1.0f, 0.0f, 0.0f)); // a root reads its stored position
    // Small changes to these values would slip past the tolerance of ExpectNear, so they are
    // compared exactly. The sign bit is tested because -0.0f == 0.0f is true, and 1e-30f would
    // vanish in a sum with any ordinary offset.
    c->set_position(Api::Vector3(0.1f, -0.0f, 1e-30f));
    const Api::Vector3 read = c->get_position();
    EXPECT_TRUE(read.x == 0.1f && std::signbit(read.y) && read.z == 1e-30f) << "a root's position reads back unchanged";
    c->set_position(Api::Vector3(1.0f, 0.0f, 0.0f));
    c->SetParent(p, false); // keeps the local values
    ExpectNear(c->get_position(), Api::Vector3(11.0f, 0.0f, 0.0f));
    EXPECT_TRUE(c->IsChildOf(p));
    EXPECT_TRUE(c->IsChildOf(c)) << "a transform is a child of itself";
    EXPECT_FALSE(p->IsChildOf(c));
    EXPECT_EQ(Raised([&] { c->IsChildOf(nullptr); }), "System.NullReferenceException: ");
}

TEST(TransformApi, RelativeMovesAndTurns)
{
    ScriptGameObject go("Mover");
    Api::Transform* t = go->get_transform();
    t->set_rotation(Api::Quaternion::AngleAxis(90.0f, Api::Vector3(0.0f, 1.0f, 0.0f)));
    t->TranslateBy(Api::Vector3(1.0f, 0.0f, 0.0f), Api::Space::Self);
    ExpectNear(t->get_position(), Api::Vector3(0.0f, 0.0f, -1.0f)); // along the transform's own x axis
    t->TranslateBy(Api::Vector3(1.0f, 0.0f, 0.0f), Api::Space::World);
    ExpectNear(t->get_position(), Api::Vector3(1.0f, 0.0f, -1.0f));
    // The quarter turn maps the own z axis to world +x, so x grows from 1 to 2 while z stays.
    t->TranslateBy(Api::Vector3(0.0f, 0.0f, 1.0f), static_cast<Api::Space>(7)); // any non-world space is the own one
    ExpectNear(t->get_position(), Api::Vector3(2.0f, 0.0f, -1.0f));

    // World-space rotation ends as e * r.
    const Api::Quaternion r = t->get_rotation();
    const Api::Quaternion e = Api::Quaternion::FromEulerDegrees(30.0f, 0.0f, 0.0f);
    t->RotateEuler(Api::Vector3(30.0f, 0.0f, 0.0f), Api::Space::World);
    ExpectSameRotation(t->get_rotation(), Api::Quaternion::Multiply(e, r));
    // Restoring r gives both turns the same start. The world turn puts e on the left of r and the
    // own-space turn puts it on the right; the two products differ, so swapped spaces would fail
    // here.
    t->set_rotation(r);
    t->RotateLocal(Api::Vector3(30.0f, 0.0f, 0.0f));
    ExpectSameRotation(t->get_localRotation(), Api::Quaternion::Multiply(r, e));

    // 90 degrees about +y through the origin: (1,0,0) goes to (0,0,-1) and the transform turns too.
    t->set_position(Api::Vector3(1.0f, 0.0f, 0.0f));
    t->set_rotation(Api::Quaternion::Identity());
    t->RotateAroundPoint(Api::Vector3(0.0f, 0.0f, 0.0f), Api::Vector3(0.0f, 1.0f, 0.0f), 90.0f);
    ExpectNear(t->get_position(), Api::Vector3(0.0f, 0.0f, -1.0f));
    ExpectSameRotation(t->get_rotation(), Api::Quaternion::AngleAxis(90.0f, Api::Vector3(0.0f, 1.0f, 0.0f)));
    const Api::Quaternion before = t->get_rotation();
    t->RotateAround(Api::Vector3(0.0f, 0.0f, 0.0f), 1.0f);
    ExpectSameRotation(t->get_rotation(), before); // a zero axis turns nothing
}

TEST(TransformApi, LookAtTurnsTheForwardAxisAndIgnoresItsOwnPosition)
{
    ScriptGameObject go("Looker");
    ScriptGameObject target("Target");
    Api::Transform* t = go->get_transform();
    target->get_transform()->set_position(Api::Vector3(5.0f, 0.0f, 0.0f));
    t->LookAtTarget(target->get_transform(), Api::Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(t->GetForwardAxis(), Api::Vector3(1.0f, 0.0f, 0.0f));
    const Api::Quaternion turned = t->get_rotation();
    // Looking at its own position leaves a zero direction to aim along, and the rotation must stay
    // as it was.
    t->LookAt(t->get_position(), Api::Vector3(0.0f, 1.0f, 0.0f));
    ExpectSameRotation(t->get_rotation(), turned);
    // Straight up with an up vector along the direction: the from-to rotation still aims forward.
    t->LookAt(Api::Vector3(0.0f, 3.0f, 0.0f), Api::Vector3(0.0f, 1.0f, 0.0f));
    ExpectNear(t->GetForwardAxis(), Api::Vector3(0.0f, 1.0f, 0.0f));
    Api::GameObject* gone = VortanNew<Api::GameObject>(Text("Gone"));
    Api::Transform* goneTransform = gone->get_transform();
    // goneTransform is fetched before the destruction, so a script pointer is left whose object is
    // gone. LookAtTarget must then keep the rotation instead of raising.
    Api::Object::DestroyImmediate(gone, false);
    const Api::Quaternion kept = t->get_rotation();
    t->LookAtTarget(goneTransform, Api::Vector3(0.0f, 1.0f, 0.0f));
    ExpectSameRotation(t->get_rotation(), kept);
}

TEST(TransformApi, ChildrenByIndexAndByEnumerator)
{
    ScriptGameObject root("Root");
    Api::Transform* r = root->get_transform();
    Api::Transform::ChildEnumerator* empty = r->GetChildEnumerator();
    EXPECT_FALSE(empty->MoveNext());
    empty->Reset();
    EXPECT_FALSE(System::Collections::IEnumerator::MoveNext(empty)) << "through the enumerator interface";

    ScriptGameObject a("A");
    ScriptGameObject b("B");
    a->get_transform()->SetParent(r, true);
    b->get_transform()->SetParent(r, true);
    EXPECT_EQ(r->get_childCount(), 2);
    for (int32_t index : {-1, 2})
        EXPECT_EQ(Raised([&] { r->GetChild(index); }), "TavixEngine.TavixException: Transform child out of bounds");
    b->get_transform()->SetAsFirstSibling();
    EXPECT_EQ(r->GetChild(0), b->get_transform());

    // Taken after B was moved to the front, so the walk meets B first and A second.
    Api::Transform::ChildEnumerator* children = r->GetChildEnumerator();
    std::vector<System::Object*> seen;
    while (System::Collections::IEnumerator::MoveNext(children))
        seen.push_back(System::Collections::IEnumerator::Current(children));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], b->get_transform());
    children->Reset();
    EXPECT_TRUE(children->MoveNext()) << "Reset starts over";
    children->m_Outer = nullptr;
    // rfind with position 0 can match only at the start, so the result is 0 when the text begins
    // with the type name.
    EXPECT_EQ(Raised([&] { children->get_Current(); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST(TransformApi, TheParentSetterWarnsForLayoutTransformsAndStillReparents)
{
    ScriptGameObject parent("Canvas");
    ScriptGameObject child("Panel");
    ASSERT_NE(AddComponentByName(NativeOfGameObject(child.Get()), "RectTransform", nullptr), nullptr);
    // The transform is fetched only after the component was added; the cast shows that the
    // object's transform is now the RectTransform.
    auto* rect = VortanCast<TavixEngine::RectTransform>(child->get_transform());
    ASSERT_NE(rect, nullptr);
    LogCapture log;
    rect->AssignParent(parent->get_transform());
    EXPECT_EQ(log.CountContaining("Parent of RectTransform is being set with parent property", kLogTypeWarning), 1u);
    EXPECT_EQ(rect->GetParent(), parent->get_transform());
    rect->SetParentKeepWorld(nullptr);
    // The total is still the 1 from AssignParent, so the detaching call added no entry of its own.
    EXPECT_EQ(log.Count(), 1u) << "SetParent never warns";

    rect->set_sizeDelta(TavixEngine::Vector2(100.0f, 50.0f));
    rect->set_pivot(TavixEngine::Vector2(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 100.0f);
    const TavixEngine::Rect area = rect->get_rect();
    EXPECT_FLOAT_EQ(area.GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(area.GetHeight(), 50.0f);
}
