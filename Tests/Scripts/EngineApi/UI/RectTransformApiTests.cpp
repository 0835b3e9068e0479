/*
 * Checks rect transform layout arithmetic and the screen-point helpers through the script-side
 * API. Tests build their objects with ScriptRect, which adds a native RectTransform to a game
 * object and then drives it through the script class, so native state and script accessors are
 * exercised together. A typical test applies a layout in one call, performs one operation and
 * compares the numbers that come back, mostly within a fixed tolerance. The handler test is the
 * one that shares state: its callbacks write through two namespace-level pointers, and it works on
 * a static handler list that it has to leave empty.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Runtime/Objects/AddComponent.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
using Edge = Api::RectTransform::Edge;
using Axis = Api::RectTransform::Axis;

namespace
{
// An absolute tolerance. Results such as 1 - 0.4 have no exact float form, so an exact comparison
// of flipped anchors could fail by a rounding step.
constexpr float kTolerance = 1e-4f;

// The components are checked one by one with non-fatal expectations, so a wrong vector reports
// each axis that is off and the test carries on.
void ExpectNear(Api::Vector2 actual, Api::Vector2 expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
}

void ExpectNear(Api::Vector3 actual, Api::Vector3 expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// A game object whose transform is a rect transform, driven through the script class.
class ScriptRect
{
public:
    explicit ScriptRect(const char* name) : m_Object(name)
    {
        // The native component has to be added before the transform is read: the cast below relies
        // on the object's transform being a RectTransform by then.
        EXPECT_NE(AddComponentByName(NativeOfGameObject(m_Object.Get()), "RectTransform", nullptr), nullptr);
        m_Rect = VortanCast<Api::RectTransform>(m_Object->get_transform());
    }
    Api::RectTransform* operator->() const { return m_Rect; }
    Api::RectTransform* Get() const { return m_Rect; }

    // Anchors, pivot, size and position in one go.
    void Layout(Api::Vector2 anchorMin, Api::Vector2 anchorMax, Api::Vector2 pivot, Api::Vector2 sizeDelta, Api::Vector2 position)
    {
        // With both anchors at one point, sizeDelta is the size itself. With the anchors apart, it
        // is what remains after the parent's share between them has been taken off.
        m_Rect->set_anchorMin(anchorMin);
        m_Rect->set_anchorMax(anchorMax);
        m_Rect->set_pivot(pivot);
        m_Rect->set_sizeDelta(sizeDelta);
        // The position is that of the pivot, measured from the anchors, so a centred pivot at zero
        // puts the rect evenly around its anchor point.
        m_Rect->set_anchoredPosition(position);
    }

private:
    ScriptGameObject m_Object;
    // Points at the transform of m_Object and is usable only as long as that object lives.
    Api::RectTransform* m_Rect = nullptr;
};

// Serves as anchor and as pivot. With it in all three places a rect of 100 by 50 reaches from -50
// to 50 and from -25 to 25.
const Api::Vector2 kCentre(0.5f, 0.5f);
const Api::Vector2 kZero(0.0f, 0.0f);
} // namespace

TEST(RectTransformApi, CornersRunFromBottomLeftClockwiseAndShortArraysLogInstead)
{
    ScriptRect rect("Panel");
    rect.Layout(kCentre, kCentre, kCentre, Api::Vector2(100.0f, 50.0f), kZero);
    // One element more than there are corners, with a marker in the last, so that a write past the
    // fourth corner would show.
    auto* corners = System::ArrayOf<Api::Vector3>::New(5);
    (*corners)[4] = Api::Vector3(7.0f, 7.0f, 7.0f);
    rect->GetLocalCorners(corners);
    ExpectNear((*corners)[0], Api::Vector3(-50.0f, -25.0f, 0.0f));
    ExpectNear((*corners)[1], Api::Vector3(-50.0f, 25.0f, 0.0f));
    ExpectNear((*corners)[2], Api::Vector3(50.0f, 25.0f, 0.0f));
    ExpectNear((*corners)[3], Api::Vector3(50.0f, -25.0f, 0.0f));
    ExpectNear((*corners)[4], Api::Vector3(7.0f, 7.0f, 7.0f), "a fifth element is left alone");

    rect->set_position(Api::Vector3(10.0f, 0.0f, 5.0f));
    rect->set_localScale(Api::Vector3(2.0f, 2.0f, 1.0f));
    // Each local corner is scaled and then moved by the position: 10 + 2 * -50 = -90 and 2 * -25 =
    // -50 for the first, 10 + 2 * 50 = 110 and 2 * 25 = 50 for the third.
    rect->GetWorldCorners(corners);
    ExpectNear((*corners)[0], Api::Vector3(-90.0f, -50.0f, 5.0f));
    ExpectNear((*corners)[2], Api::Vector3(110.0f, 50.0f, 5.0f));

    // Capturing starts only here, so the count below covers just the two bad calls.
    LogCapture log;
    auto* shortArray = System::ArrayOf<Api::Vector3>::New(3);
    rect->GetLocalCorners(shortArray);
    rect->GetWorldCorners(nullptr);
    // Two messages in total and one error under each method's name: neither call may log twice or
    // log for the other.
    ASSERT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.CountContaining("GetLocalCorners", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("GetWorldCorners", kLogTypeError), 1u);
    // Zero is what the new array held, so even the three corners that would have fitted are left
    // out.
    ExpectNear((*shortArray)[0], Api::Vector3(0.0f, 0.0f, 0.0f), "a short array is not written");
}

// An offset is the place of a corner relative to its anchor. Moving one corner changes the size by
// the distance moved, and the pivot takes its share of that, since it must keep its relative place
// in the larger rect.
TEST(RectTransformApi, OffsetSettersMoveOneCornerAndKeepTheOther)
{
    struct Case
    {
        const char* what;
        // Selects the setter: true for offsetMin, false for offsetMax.
        bool lower;
        Api::Vector2 value;
        Api::Vector2 sizeDelta;
        Api::Vector2 position;
    };
    // The start rect has its corners at (-50, -25) and (50, 25). Pulling the lower one to x = -60
    // adds 10 to the width, 100 to 110, and moves the pivot by -10 * 0.5 = -5. Pushing the upper
    // one to 60 adds the same width but moves the pivot by +5. Setting a corner where it already
    // is must change nothing.
    const Case cases[] = {
        {"offsetMin", true, Api::Vector2(-60.0f, -25.0f), Api::Vector2(110.0f, 50.0f), Api::Vector2(-5.0f, 0.0f)},
        {"offsetMax", false, Api::Vector2(60.0f, 25.0f), Api::Vector2(110.0f, 50.0f), Api::Vector2(5.0f, 0.0f)},
        {"offsetMin at the corner", true, Api::Vector2(-50.0f, -25.0f), Api::Vector2(100.0f, 50.0f), kZero},
    };
    for (const Case& c : cases)
    {
        // A new rect for each case, as the setters work from the current size and position.
        ScriptRect rect("Panel");
        rect.Layout(kCentre, kCentre, kCentre, Api::Vector2(100.0f, 50.0f), kZero);
        if (c.lower)
            rect->set_offsetMin(c.value);
        else
            rect->set_offsetMax(c.value);
        ExpectNear(rect->get_sizeDelta(), c.sizeDelta, c.what);
        ExpectNear(rect->get_anchoredPosition(), c.position, c.what);
    }
}

// The chosen edge fixes both anchors of its axis, and the position then has to hold the pivot far
// enough inside: inset + size * pivot = 10 + 30 * 0.5 = 25, counted positive from the left or
// bottom and negative from the right or top.
TEST(RectTransformApi, InsetFromAParentEdgeAnchorsToThatEdge)
{
    struct Case
    {
        Edge edge;
        // Index for GetComponent: 0 is x and 1 is y.
        int axis;
        float anchor;
        float position;
    };
    // inset 10, size 30, pivot 0.5 on both axes
    const Case cases[] = {
        {Edge::Left, 0, 0.0f, 25.0f},
        {Edge::Right, 0, 1.0f, -25.0f},
        {Edge::Top, 1, 1.0f, -25.0f},
        {Edge::Bottom, 1, 0.0f, 25.0f},
        {static_cast<Edge>(7), 0, 0.0f, 25.0f}, // outside the four: the left edge
    };
    for (const Case& c : cases)
    {
        ScriptRect rect("Panel");
        // The start values differ from the expected results, so a value the call failed to write
        // cannot pass by chance.
        rect.Layout(Api::Vector2(0.2f, 0.2f), Api::Vector2(0.8f, 0.8f), kCentre, Api::Vector2(5.0f, 5.0f), Api::Vector2(3.0f, 3.0f));
        rect->SetInsetAndSizeFromParentEdge(c.edge, 10.0f, 30.0f);
        // Turns 0 into 1 and 1 into 0.
        const int other = 1 - c.axis;
        EXPECT_FLOAT_EQ(rect->get_anchorMin().GetComponent(c.axis), c.anchor) << int(c.edge);
        EXPECT_FLOAT_EQ(rect->get_anchorMax().GetComponent(c.axis), c.anchor) << int(c.edge);
        // Both anchors now lie on the edge, so no parent share is left in the size and sizeDelta
        // equals the requested 30.
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().GetComponent(c.axis), 30.0f) << int(c.edge);
        EXPECT_FLOAT_EQ(rect->get_anchoredPosition().GetComponent(c.axis), c.position) << int(c.edge);
        EXPECT_FLOAT_EQ(rect->get_anchorMin().GetComponent(other), 0.2f) << "the other axis stays";
        EXPECT_FLOAT_EQ(rect->get_sizeDelta().GetComponent(other), 5.0f) << "the other axis stays";
    }
}

// The stored value is size - parentSize * (anchorMax - anchorMin), taken on the one axis that is
// passed in.
TEST(RectTransformApi, SizeWithCurrentAnchorsSubtractsTheAnchoredShareOfTheParent)
{
    ScriptRect parent("Parent");
    parent.Layout(kCentre, kCentre, kCentre, Api::Vector2(400.0f, 300.0f), kZero);
    ScriptRect child("Child");
    child->SetParent(parent.Get(), false);
    child.Layout(Api::Vector2(0.25f, 0.5f), Api::Vector2(0.75f, 0.5f), kCentre, kZero, kZero);
    // The anchors span half of the 400 wide parent, and 200 - 400 * 0.5 = 0. On y they coincide,
    // so nothing is subtracted and 40 stays 40.
    child->SetSizeWithCurrentAnchors(Axis::Horizontal, 200.0f);
    EXPECT_FLOAT_EQ(child->get_sizeDelta().x, 0.0f);
    child->SetSizeWithCurrentAnchors(Axis::Vertical, 40.0f);
    EXPECT_FLOAT_EQ(child->get_sizeDelta().y, 40.0f) << "anchors together on y";

    ScriptRect orphan("Orphan");
    orphan.Layout(Api::Vector2(0.25f, 0.0f), Api::Vector2(0.75f, 1.0f), kCentre, kZero, kZero);
    // The anchors again span half, but of a parent size of zero: 200 - 0 * 0.5 = 200.
    orphan->SetSizeWithCurrentAnchors(Axis::Horizontal, 200.0f);
    EXPECT_FLOAT_EQ(orphan->get_sizeDelta().x, 200.0f) << "without a rect parent the parent size is zero";

    ScriptGameObject plain("Plain");
    // Having a parent is not enough, it must be a rect transform: 120 - 0 * 0.5 = 120.
    orphan->SetParent(plain->get_transform(), false);
    orphan->SetSizeWithCurrentAnchors(Axis::Horizontal, 120.0f);
    EXPECT_FLOAT_EQ(orphan->get_sizeDelta().x, 120.0f) << "a plain transform parent counts as no size";

    // The axis value ends up as a vector index, so 2 is refused with the vector's own message. The
    // exception comes before the size is stored, which is why 120 is still there afterwards.
    EXPECT_EQ(Raised([&] { orphan->SetSizeWithCurrentAnchors(static_cast<Axis>(2), 1.0f); }),
              "System.IndexOutOfRangeException: Vector2 index out of range (0 to 1)");
    EXPECT_FLOAT_EQ(orphan->get_sizeDelta().x, 120.0f);
}

namespace
{
// Where the handlers note their calls. It points to a local of the running test, so it is valid
// only until that test ends.
std::vector<int>* s_Order = nullptr;
// The transform the first handler was last called with.
Api::RectTransform* s_Driven = nullptr;
} // namespace

// The handler list is static and shared by the whole process, so the handlers added here have to
// be gone when the test ends.
TEST(RectTransformApi, ReapplyDrivenPropertiesCallsHandlersInOrderUntilRemoved)
{
    ScriptRect rect("Driven");
    std::vector<int> order;
    s_Order = &order;
    using Handler = Api::RectTransform::ReapplyDrivenProperties;
    Handler* first = VortanDelegateForCallable<Handler, void, Api::RectTransform*>([](Api::RectTransform* driven) {
        s_Order->push_back(1);
        s_Driven = driven;
    });
    Handler* second = VortanDelegateForCallable<Handler, void, Api::RectTransform*>([](Api::RectTransform*) { s_Order->push_back(2); });
    // Never added, it is there to be removed in vain.
    Handler* stranger = VortanDelegateForCallable<Handler, void, Api::RectTransform*>([](Api::RectTransform*) { s_Order->push_back(3); });

    Api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_TRUE(order.empty()) << "no handler, no call";

    Api::RectTransform::add_reapplyDrivenProperties(first);
    Api::RectTransform::add_reapplyDrivenProperties(second);
    Api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(s_Driven, rect.Get());

    // The comparison is by pointer: a removal that finds nothing must leave the same delegate in
    // place, not an equal copy.
    Handler* before = Api::RectTransform::reapplyDrivenProperties;
    Api::RectTransform::remove_reapplyDrivenProperties(stranger);
    EXPECT_EQ(Api::RectTransform::reapplyDrivenProperties, before) << "removing a stranger changes nothing";
    Api::RectTransform::remove_reapplyDrivenProperties(first);
    // Drops the 1 and 2 of the earlier send, so that the next check sees one send only.
    order.clear();
    Api::RectTransform::SendReapplyDrivenProperties(rect.Get());
    EXPECT_EQ(order, (std::vector<int>{2}));
    Api::RectTransform::remove_reapplyDrivenProperties(second);
    // Removing the last handler leaves null and not an empty delegate, the same state in which the
    // first send made no call.
    EXPECT_EQ(Api::RectTransform::reapplyDrivenProperties, nullptr);
    // The vector is about to go out of scope, and the pointer must not outlive it.
    s_Order = nullptr;
}

TEST(RectTransformUtilityApi, ScreenPointsWithoutACameraRunAlongZFromInFront)
{
    // Without a camera, screen units are taken as world units. The ray starts 100 in front of the
    // z = 0 plane and runs towards positive z.
    const Api::Ray ray = Api::RectTransformUtility::ScreenPointToRay(nullptr, Api::Vector2(10.0f, 20.0f));
    ExpectNear(ray.GetOrigin(), Api::Vector3(10.0f, 20.0f, -100.0f));
    ExpectNear(ray.GetDirection(), Api::Vector3(0.0f, 0.0f, 1.0f));

    ScriptRect rect("Panel");
    rect.Layout(kCentre, kCentre, kCentre, Api::Vector2(100.0f, 100.0f), kZero);
    rect->set_position(Api::Vector3(5.0f, 5.0f, 0.0f));
    // The nines are markers: they show that the call really writes its output.
    Api::Vector3 world(9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(Api::RectTransformUtility::ScreenToWorldInRect(rect.Get(), Api::Vector2(10.0f, 20.0f), nullptr, world));
    ExpectNear(world, Api::Vector3(10.0f, 20.0f, 0.0f));
    Api::Vector2 local(9.0f, 9.0f);
    // The ray meets the plane at (10, 20, 0), and the rect's pivot lies at (5, 5, 0), which gives
    // (5, 15) locally.
    EXPECT_TRUE(Api::RectTransformUtility::ScreenToLocalInRect(rect.Get(), Api::Vector2(10.0f, 20.0f), nullptr, local));
    ExpectNear(local, Api::Vector2(5.0f, 15.0f));

    // Behind the ray's start: no hit, the outputs at zero.
    rect->set_position(Api::Vector3(0.0f, 0.0f, -200.0f));
    // The plane at z = -200 lies behind the start at z = -100, and the ray only runs forward.
    EXPECT_FALSE(Api::RectTransformUtility::ScreenToWorldInRect(rect.Get(), Api::Vector2(10.0f, 20.0f), nullptr, world));
    ExpectNear(world, Api::Vector3(0.0f, 0.0f, 0.0f));
    // Marked again, so the zero below must come from the failed call.
    local = Api::Vector2(9.0f, 9.0f);
    EXPECT_FALSE(Api::RectTransformUtility::ScreenToLocalInRect(rect.Get(), Api::Vector2(10.0f, 20.0f), nullptr, local));
    ExpectNear(local, kZero);
}

TEST(RectTransformUtilityApi, EngineTestsAndSnapsHandleNullArguments)
{
    ScriptRect rect("Panel");
    rect.Layout(kCentre, kCentre, kCentre, Api::Vector2(100.0f, 50.0f), kZero);
    rect->set_position(Api::Vector3(400.0f, 300.0f, 0.0f));
    // The rect covers x from 350 to 450 and y from 275 to 325. The first point is inside, the
    // second is 10 units past the right edge, and a null rect contains nothing and does not raise.
    EXPECT_TRUE(Api::RectTransformUtility::RectangleContainsScreenPoint(rect.Get(), Api::Vector2(440.0f, 320.0f), nullptr));
    EXPECT_FALSE(Api::RectTransformUtility::RectangleContainsScreenPoint(rect.Get(), Api::Vector2(460.0f, 300.0f), nullptr));
    EXPECT_FALSE(Api::RectTransformUtility::RectangleContainsScreenPoint(nullptr, Api::Vector2(400.0f, 300.0f), nullptr));

    // Without a pixel-perfect canvas nothing snaps.
    ExpectNear(Api::RectTransformUtility::PixelAdjustPoint(Api::Vector2(1.25f, 2.5f), rect.Get(), nullptr), Api::Vector2(1.25f, 2.5f));
    // The result is the rect in its own space, hence x = -50 from the centred pivot and not the
    // 350 it has in the world.
    const Api::Rect snapped = Api::RectTransformUtility::PixelAdjustRect(rect.Get(), nullptr);
    EXPECT_FLOAT_EQ(snapped.GetX(), -50.0f);
    EXPECT_FLOAT_EQ(snapped.GetWidth(), 100.0f);
}

TEST(RectTransformUtilityApi, FlipsMirrorChildrenFullyAndTransposeBackAfterTwo)
{
    ScriptRect parent("Parent");
    parent.Layout(Api::Vector2(0.1f, 0.2f), Api::Vector2(0.3f, 0.6f), Api::Vector2(0.25f, 0.75f), Api::Vector2(40.0f, 20.0f),
                  Api::Vector2(7.0f, 3.0f));
    ScriptRect child("Child");
    child->SetParent(parent.Get(), false);
    child.Layout(Api::Vector2(0.0f, 0.1f), Api::Vector2(0.4f, 0.9f), Api::Vector2(0.2f, 0.5f), Api::Vector2(10.0f, 30.0f),
                 Api::Vector2(-4.0f, 6.0f));

    // Mirrors axis 0. A pivot becomes 1 - pivot, 0.25 to 0.75 here. The child's anchors are
    // mirrored and also change places, so that min stays below max: 0.0 to 0.4 turns into 0.6 to
    // 1.0. Its x position changes sign, -4 to 4, while y values stay.
    Api::RectTransformUtility::FlipLayoutOnAxis(parent.Get(), 0, true, true);
    ExpectNear(parent->get_pivot(), Api::Vector2(0.75f, 0.75f));
    ExpectNear(parent->get_anchorMin(), Api::Vector2(0.1f, 0.2f), "keepPositioning keeps the parent's anchors");
    ExpectNear(parent->get_anchoredPosition(), Api::Vector2(7.0f, 3.0f));
    ExpectNear(child->get_pivot(), Api::Vector2(0.8f, 0.5f));
    ExpectNear(child->get_anchorMin(), Api::Vector2(0.6f, 0.1f), "children flip their anchors whatever the caller passed");
    ExpectNear(child->get_anchorMax(), Api::Vector2(1.0f, 0.9f));
    ExpectNear(child->get_anchoredPosition(), Api::Vector2(4.0f, 6.0f));

    // Swaps x and y of the parent's values: the size (40, 20) becomes (20, 40) and the upper
    // anchor (0.3, 0.6) becomes (0.6, 0.3).
    Api::RectTransformUtility::FlipLayoutAxes(parent.Get(), false, true);
    ExpectNear(parent->get_sizeDelta(), Api::Vector2(20.0f, 40.0f));
    ExpectNear(parent->get_anchorMax(), Api::Vector2(0.6f, 0.3f));
    Api::RectTransformUtility::FlipLayoutAxes(parent.Get(), false, true);
    // This pivot looks the same swapped or not, so the position (7, 3) is what shows that the
    // parent is back.
    ExpectNear(parent->get_pivot(), Api::Vector2(0.75f, 0.75f));
    ExpectNear(parent->get_anchoredPosition(), Api::Vector2(7.0f, 3.0f));
    ExpectNear(child->get_anchorMin(), Api::Vector2(0.6f, 0.1f), "two transpositions restore the child");
    ExpectNear(child->get_sizeDelta(), Api::Vector2(10.0f, 30.0f));

    // A null rect is ignored without an exception, whereas a bad axis on a real rect raises.
    Api::RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true);
    EXPECT_EQ(Raised([&] { Api::RectTransformUtility::FlipLayoutOnAxis(parent.Get(), 3, false, false); }),
              "System.IndexOutOfRangeException: Vector2 index out of range (0 to 1)");
}

TEST(RectTransformUtilityApi, WithACameraScreenPointsFollowTheCamerasRay)
{
    ScriptGameObject eye("Eye");
    ASSERT_NE(AddComponentByName(NativeOfGameObject(eye.Get()), "Camera", nullptr), nullptr);
    auto* camera = VortanCast<Api::Camera>(eye->GetComponentOfType<Api::Camera>());
    ASSERT_NE(camera, nullptr);
    const Api::Vector2 centre(400.0f, 300.0f); // of the 800 x 600 screen
    const Api::Ray ray = Api::RectTransformUtility::ScreenPointToRay(camera, centre);
    // The camera's own ray serves as the reference, so the test need not know where on the
    // camera's axis it starts.
    const Api::Ray expected = camera->ScreenPointToRay(Api::Vector3(centre.x, centre.y, 0.0f));
    ExpectNear(ray.GetOrigin(), expected.GetOrigin());
    ExpectNear(ray.GetDirection(), Api::Vector3(0.0f, 0.0f, 1.0f));

    ScriptRect rect("Panel");
    rect.Layout(kCentre, kCentre, kCentre, Api::Vector2(100.0f, 100.0f), kZero);
    // The eye stands unturned at the origin, so the centre ray meets this plane at (0, 0, 10).
    // Seen from the pivot at (2, 1, 10) that is (-2, -1).
    rect->set_position(Api::Vector3(2.0f, 1.0f, 10.0f));
    Api::Vector2 local;
    ASSERT_TRUE(Api::RectTransformUtility::ScreenToLocalInRect(rect.Get(), centre, camera, local));
    ExpectNear(local, Api::Vector2(-2.0f, -1.0f));
    Api::Vector3 world;
    rect->set_position(Api::Vector3(0.0f, 0.0f, -10.0f));
    EXPECT_FALSE(Api::RectTransformUtility::ScreenToWorldInRect(rect.Get(), centre, camera, world)) << "behind the camera";
}
