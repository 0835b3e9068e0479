/*
 * Exercises the tween path helpers: padding control points, sampling and measuring the curve
 * through them, placing an object on it and drawing it. Points are wrapped in managed arrays by
 * Points and compared by ExpectNear within a tolerance. A path can be an array of positions or of
 * transforms. Sampling with SamplePathCurve needs the padded array, while PathPoint, MeasurePath
 * and the drawing calls take the plain points. The drawing test reads a shared gizmo record, which
 * it empties before each group of calls.
 */
#include <gtest/gtest.h>

#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenTestSupport.h"

using namespace EngineApiTests;
using Support::Tweener;
using Support::Vector3Array;
using TavixEngine::Vector3;

namespace
{
// An empty list gives an array of length zero, which the failure tests rely on.
Vector3Array* Points(std::initializer_list<Vector3> points)
{
    Vector3Array* array = Vector3Array::New(static_cast<int64_t>(points.size()));
    int32_t i = 0;
    for (const Vector3& point : points)
        array->Data()[i++] = point;
    return array;
}

// The tolerance is absolute and applies to each component by itself; comparisons of small finite
// differences pass their own value.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The step from kA to kB is (4, 0, 3), so their distance is exactly 5 and the midpoint is (3, 2,
// 1.5).
const Vector3 kA(1.0f, 2.0f, 0.0f);
const Vector3 kB(5.0f, 2.0f, 3.0f);
} // namespace

TEST(TweenPaths, TwoPointsPadIntoAStraightEvenSegment)
{
    // One point is added at each end, so two become four. The front one is 2 * (1, 2, 0) - (5, 2,
    // 3) = (-3, 2, -3).
    Vector3Array* padded = Tweener::PadPathControlPoints(Points({kA, kB}));
    ASSERT_EQ(padded->Length(), 4);
    ExpectNear(padded->Data()[0], Vector3(-3.0f, 2.0f, -3.0f)); // 2A - B
    ExpectNear(padded->Data()[3], Vector3(9.0f, 2.0f, 6.0f));   // 2B - A
    // The four padded points lie on one line, each (4, 0, 3) after the last, so the curve is
    // straight and t is proportional to distance: t = 0.25 gives (2, 2, 0.75).
    for (const float t : {0.0f, 0.25f, 0.5f, 1.0f})
        ExpectNear(Tweener::SamplePathCurve(padded, t), Vector3(1.0f + 4.0f * t, 2.0f, 3.0f * t));
    EXPECT_NEAR(Tweener::MeasurePath(Points({Vector3(0, 0, 0), Vector3(0, 10, 0)})), 10.0f, 1e-4f);
}

TEST(TweenPaths, TheCurvePassesEveryPointAtEvenFractionsAndExtrapolatesPastTheEnd)
{
    Vector3Array* points = Points({Vector3(0, 0, 0), Vector3(2, 1, 0), Vector3(4, -1, 1), Vector3(7, 0, 2)});
    // Four points make three sections, and point k sits at t = k / 3 however far apart the points
    // are. Fractions therefore count sections, not distance.
    for (int k = 0; k < 4; ++k)
        ExpectNear(Tweener::PathPoint(points, static_cast<float>(k) / 3.0f), points->Data()[k]);
    // Past 1 the last section goes on beyond the last point, along its end tangent (c - b at u = 1,
    // with the outer point mirrored: d - c = c - b).
    const Vector3 beyond = Tweener::PathPoint(points, 1.0f + 1.0f / 3.0f);
    // Only the direction is checked: x is 7 at the last point and grows by 3 over the last chord,
    // so going on along the tangent must exceed 7.
    EXPECT_GT(beyond.x, 7.0f);
    // The measured length lies between the chord sum through the points and a little above it.
    const float chords = Vector3::Distance(points->Data()[0], points->Data()[1]) + Vector3::Distance(points->Data()[1], points->Data()[2]) +
                         Vector3::Distance(points->Data()[2], points->Data()[3]);
    // A curve through the points cannot be shorter than the chords joining them; the 1e-4 allows
    // for float rounding. The upper bound would catch length counted beyond the end points.
    const float length = Tweener::MeasurePath(points);
    EXPECT_GE(length, chords - 1e-4f);
    EXPECT_LT(length, chords * 1.2f);
}

TEST(TweenPaths, AClosedPathContinuesSmoothlyThroughItsClosingPoint)
{
    const Vector3 p0(0, 0, 0), p1(4, 0, 0), p2(4, 4, 0), p3(0, 4, 0);
    // A square with side 4 whose last point repeats the first. That equality is what makes the
    // path closed.
    Vector3Array* points = Points({p0, p1, p2, p3, p0});
    // For a closed path the outer points are the neighbours around the loop. Mirroring, as on an
    // open path, would put 2 * p0 - p1 = (-4, 0, 0) in front instead of p3 and leave a corner at
    // the joint.
    Vector3Array* padded = Tweener::PadPathControlPoints(points);
    ExpectNear(padded->Data()[0], p3); // the point before the closing point
    ExpectNear(padded->Data()[6], p1); // the second point
    // The tangent leaving the closing point at t = 1 equals the one leaving the start at t = 0.
    const float h = 1e-3f;
    const Vector3 endTangent = Vector3::Subtract(Tweener::SamplePathCurve(padded, 1.0f), Tweener::SamplePathCurve(padded, 1.0f - h));
    const Vector3 startTangent = Vector3::Subtract(Tweener::SamplePathCurve(padded, h), Tweener::SamplePathCurve(padded, 0.0f));
    ExpectNear(endTangent, startTangent, 2e-3f);
}

TEST(TweenPaths, ShortPathsAndNegativeFractionsRaiseTheIndexFailure)
{
    // A path needs at least two points: none and one both fail, whether the path is padded,
    // sampled or measured.
    EXPECT_EQ(Raised([] { Tweener::PadPathControlPoints(Points({})); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(Raised([] { Tweener::PathPoint(Points({kA}), 0.5f); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(Raised([] { Tweener::MeasurePath(Points({kA})); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    // Two points are enough here, so the negative fraction alone causes the failure. Fractions
    // above 1 extrapolate instead, as tested above.
    EXPECT_EQ(Raised([] { Tweener::PathPoint(Points({kA, kB}), -0.1f); }), "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    // The cast gives the null a type and so names the form taking a points array. A null path
    // raises a different exception from a short one.
    EXPECT_EQ(Raised([] { Tweener::PathPoint(static_cast<Vector3Array*>(nullptr), 0.5f); }), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST(TweenPaths, PlacingOnAPathOfTransformsReadsTheirPositionsNow)
{
    ScriptGameObject first("First");
    ScriptGameObject second("Second");
    ScriptGameObject mover("Mover");
    first->get_transform()->set_position(kA);
    second->get_transform()->set_position(kB);
    auto* path = Support::TransformArray::New(2);
    path->Data()[0] = first->get_transform();
    path->Data()[1] = second->get_transform();
    // Halfway between kA and kB, read from the two transforms at the time of the call.
    Tweener::PlaceOnPath(mover.Get(), path, 0.5f);
    ExpectNear(mover->get_transform()->get_position(), Vector3(3.0f, 2.0f, 1.5f));
    // The array still holds the same transform. Its new place is 4 from kA, whereas the old one
    // was 5 away, so the length measured below shows which position was read.
    second->get_transform()->set_position(Vector3(1.0f, 2.0f, 4.0f));
    // This form takes a transform as the target and plain points as the path, so moving the second
    // object has no effect on it and t = 1 lands on kB.
    Tweener::PlaceOnPath(mover->get_transform(), Points({kA, kB}), 1.0f);
    ExpectNear(mover->get_transform()->get_position(), kB);
    EXPECT_NEAR(Tweener::MeasurePath(path), 4.0f, 1e-4f) << "the moved transform is read";
    // A null element raises; it is not left out of the path.
    path->Data()[1] = nullptr;
    EXPECT_EQ(Raised([&] { Tweener::PlaceOnPath(mover.Get(), path, 0.5f); }), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST(TweenPaths, DrawingEntriesDrawGizmoLinesOrLogOncePerSegmentForHandles)
{
    TweenTests::GizmoRecord& gizmos = TweenTests::Gizmos();
    // The record is shared, so counts are meaningful only after a reset.
    gizmos = {};
    Tweener::ShowPolyline(Vector3Array::New(0));
    Tweener::ShowPathCurveGizmo(Support::TransformArray::New(0), TavixEngine::Color(1, 0, 0, 1));
    EXPECT_TRUE(gizmos.colours.empty()) << "an empty array returns before the colour is set";

    Vector3Array* points = Points({kA, kB, Vector3(5, 6, 3)});
    Tweener::ShowPolylineGizmo(points);
    ASSERT_EQ(gizmos.colours.size(), 1u);
    EXPECT_EQ(gizmos.colours[0].r, 1.0f) << "white by default";
    // A polyline of n points draws n - 1 lines, in path order.
    ASSERT_EQ(gizmos.lines.size(), 2u);
    ExpectNear(gizmos.lines[1].first, kB);
    ExpectNear(gizmos.lines[1].second, Vector3(5, 6, 3));

    gizmos = {};
    Tweener::ShowPathCurve(points, TavixEngine::Color(0, 1, 0, 1));
    ASSERT_EQ(gizmos.colours.size(), 1u);
    EXPECT_EQ(gizmos.colours[0].r, 0.0f);
    // The curve is sampled by number of points, not sections: 3 * 20 = 60 lines, the last ending
    // exactly at t = 1.
    ASSERT_EQ(gizmos.lines.size(), 60u) << "n x 20 samples";
    ExpectNear(gizmos.lines[0].second, kA); // each line runs from the new sample back to the previous
    ExpectNear(gizmos.lines[59].first, Vector3(5, 6, 3));

    gizmos = {};
    LogCapture log;
    Tweener::ShowPolylineEditorHandles(points);
    Tweener::ShowPathCurveEditorHandles(points);
    EXPECT_TRUE(gizmos.lines.empty());
    // The handle forms draw nothing and log an error per segment instead: two for the polyline of
    // three points and 60 for the curve.
    EXPECT_EQ(log.CountContaining("editor handles", kLogTypeError), 2u + 60u);
    gizmos = {};
    // The upper-case text matches no drawing mode, yet the colour is still set, so one colour is
    // recorded without a line.
    Tweener::DrawPolyline(points, TavixEngine::Color(1, 1, 1, 1), System::String::New("GIZMO"));
    EXPECT_TRUE(gizmos.lines.empty()) << "modes are exact texts";
    EXPECT_EQ(gizmos.colours.size(), 1u);
}
