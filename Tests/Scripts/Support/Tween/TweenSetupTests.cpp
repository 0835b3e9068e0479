/*
 * Checks how a tween turns its argument table into endpoints, a duration and a step function, and
 * what a single step then writes to the host. Prepared() queues and attaches a tween and prepares
 * it by hand, so the working arrays can be read without running frames. For plain tweens index 0
 * of such an array is the start and index 1 the end, while paths fill it with their points. Steps
 * are made by setting the progress and calling ApplyStep directly. The angle wrap and the impulse
 * curve are static functions and are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace EngineApiTests;
using namespace Support;
using namespace TweenTests;
namespace Api = TavixEngine;
using System::Collections::Hashtable;
using TavixEngine::Vector3;

namespace
{
class TweenSetup : public TweenFrames
{
protected:
    // A woken tween of that kind and variant over the table, set up at once.
    Tweener* Prepared(Api::GameObject* host, const char* kind, const char* variant, Hashtable* table)
    {
        // Kind and variant must be in the table before it is normalised, because the tween works
        // on the result. A null variant leaves its key out altogether.
        table->set_Item(TweenText(KeyKind), Text(kind));
        if (variant != nullptr)
            table->set_Item(TweenText(KeyVariant), Text(variant));
        Tweener::QueueAndAttach(host, Tweener::NormaliseArguments(table));
        // A host may carry tweens from earlier calls in the same test; the last component is the
        // one just attached.
        Tweener* tween = Newest(host);
        tween->PrepareEndpoints();
        return tween;
    }
    static void ExpectVector(Vector3 actual, Vector3 expected)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f);
        EXPECT_NEAR(actual.y, expected.y, 1e-4f);
        EXPECT_NEAR(actual.z, expected.z, 1e-4f);
    }
};
} // namespace

TEST(TweenAngles, TheWrapTakesTheEndWithinHalfATurnOfTheStart)
{
    struct Case
    {
        float start, end, expected;
    };
    // A difference of more than 180 degrees is taken the other way round: 350 to 10 is -340, so
    // the end becomes 10 + 360 = 370. Exactly half a turn stays as it is in both directions, while
    // 181 already becomes -179.
    const Case cases[] = {{350.0f, 10.0f, 370.0f}, {10.0f, 350.0f, -10.0f}, {0.0f, 180.0f, 180.0f},
                          {0.0f, -180.0f, -180.0f}, {0.0f, 181.0f, -179.0f}, {90.0f, 100.0f, 100.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(Tweener::WrapAngleLerp(c.start, c.end, 1.0f), c.expected) << c.start << " -> " << c.end;
    EXPECT_EQ(Tweener::WrapAngleLerp(350.0f, 10.0f, 0.5f), 360.0f);
}

TEST(TweenImpulse, TheCurveStartsAndEndsAtRestAndDecays)
{
    EXPECT_EQ(Tweener::ImpulseCurve(3.0f, 0.0f), 0.0f);
    EXPECT_EQ(Tweener::ImpulseCurve(-3.0f, 1.0f), 0.0f);
    // At 0.075 the swing is at its first peak, and what remains is the decay: 2^(-10 * 0.075) =
    // 2^-0.75 = 0.5946. A negative amplitude mirrors the curve.
    EXPECT_NEAR(Tweener::ImpulseCurve(1.0f, 0.075f), 0.5946f, 1e-4f);
    EXPECT_NEAR(Tweener::ImpulseCurve(-1.0f, 0.075f), -0.5946f, 1e-4f);
    EXPECT_LT(std::fabs(Tweener::ImpulseCurve(1.0f, 0.99f)), 0.002f);
}

TEST_F(TweenSetup, EachKindAndVariantChoosesItsSetupAndWorkingArray)
{
    struct Case
    {
        const char* kind;
        const char* variant;
        int vectors3; // expected length of vectors3, 0 for none
    };
    // The three rows with length 0 have no setup: "TO" because variants are compared with their
    // case, "hover" because the kind is unknown, and the last because it has no variant. The other
    // rows show that a setup also works on a table without any values.
    const Case cases[] = {
        {KindMove, VariantTo, 3},          {KindMove, VariantBy, 5},         {KindMove, VariantAdd, 5},
        {KindScale, VariantTo, 3},         {KindScale, VariantBy, 3},        {KindScale, VariantAdd, 3},
        {KindRotate, VariantTo, 3},        {KindRotate, VariantAdd, 4},      {KindRotate, VariantBy, 4},
        {KindShake, VariantPosition, 3},   {KindShake, VariantScale, 3},     {KindShake, VariantRotation, 3},
        {KindImpulse, VariantPosition, 5}, {KindImpulse, VariantRotation, 4}, {KindImpulse, VariantScale, 3},
        {KindMove, "TO", 0},               {"hover", VariantTo, 0},          {KindMove, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        Tweener* tween = Prepared(Host(), c.kind, c.variant, Table({}));
        // Without a setup the missing step function is the only sign, as preparing such a tween
        // raises nothing.
        if (c.vectors3 == 0)
        {
            EXPECT_EQ(tween->applyStep, nullptr) << c.kind << " " << (c.variant ? c.variant : "none");
            continue;
        }
        ASSERT_NE(tween->vectors3, nullptr) << c.kind << " " << c.variant;
        EXPECT_EQ(tween->vectors3->Length(), c.vectors3) << c.kind << " " << c.variant;
        EXPECT_NE(tween->applyStep, nullptr);
    }
}

TEST_F(TweenSetup, EndsFollowTheWholeValueOrThePerAxisKeys)
{
    Api::GameObject* host = Host();
    host->get_transform()->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
    // Scaling by a value multiplies each axis, and an axis without a key keeps its size: 2 * 3 = 6
    // for y, 2 for the others.
    Tweener* by = Prepared(host, KindScale, VariantBy, Table({{KeyY, Box(3.0f)}}));
    ExpectVector(by->vectors3->Data()[1], Vector3(2.0f, 6.0f, 2.0f));
    // The whole value wins over a single axis: x becomes 2 + 1 = 3 and the 9 is ignored.
    Tweener* add = Prepared(host, KindScale, VariantAdd, Table({{KeyAmount, V3(1.0f, 1.0f, 1.0f)}, {KeyX, Box(9.0f)}}));
    ExpectVector(add->vectors3->Data()[1], Vector3(3.0f, 3.0f, 3.0f));
    // The amount of a rotation by is in whole turns, so 1 becomes 360 degrees. It is not shortened
    // to the nearest equal angle as the rotation below is.
    Tweener* turns = Prepared(host, KindRotate, VariantBy, Table({{KeyAmount, V3(0.0f, 1.0f, 0.0f)}}));
    ExpectVector(turns->vectors3->Data()[1], Vector3(0.0f, 360.0f, 0.0f));
    host->get_transform()->SetEulerDegrees(Vector3(0.0f, 350.0f, 0.0f));
    // From 350 the end 10 is stored as 370, so the tween covers 20 degrees forward instead of 340
    // back.
    Tweener* to = Prepared(host, KindRotate, VariantTo, Table({{KeyRotation, V3(0.0f, 10.0f, 0.0f)}}));
    EXPECT_NEAR(to->vectors3->Data()[1].y - to->vectors3->Data()[0].y, 20.0f, 1e-3f) << "the shorter way";
}

TEST_F(TweenSetup, ARateReplacesTheDurationAndARateOfZeroMakesItInfinite)
{
    Api::GameObject* host = Host();
    // The duration is the distance divided by the rate: (3, 4, 0) is 5 long, and 5 / 2 = 2.5 s. A
    // rate of 0 divides to infinity, so such a tween does not reach its end.
    Tweener* moving = Prepared(host, KindMove, VariantBy, Table({{KeyAmount, V3(3.0f, 4.0f, 0.0f)}, {KeyRate, Box(2.0f)}}));
    EXPECT_EQ(moving->duration, 2.5f);
    Tweener* stalled = Prepared(host, KindMove, VariantBy, Table({{KeyAmount, V3(3.0f, 4.0f, 0.0f)}, {KeyRate, Box(0.0f)}}));
    EXPECT_EQ(stalled->duration, std::numeric_limits<float>::infinity());
    Tweener* shake = Prepared(host, KindShake, VariantPosition, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}, {KeyRate, Box(2.0f)}}));
    EXPECT_EQ(shake->duration, TweenDefaults::duration) << "shakes take no rate";
}

TEST_F(TweenSetup, PathsGetTheirApproachPointAndOuterPoints)
{
    auto* waypoints = Vector3Array::New(3);
    waypoints->Data()[0] = Vector3(0.0f, 0.0f, 0.0f);
    waypoints->Data()[1] = Vector3(1.0f, 0.0f, 0.0f);
    waypoints->Data()[2] = Vector3(2.0f, 0.0f, 0.0f);
    // The host already stands on the first waypoint, so no approach point is added. The two outer
    // points mirror the neighbours of the ends: 0 - (1 - 0) = -1 and 2 + (2 - 1) = 3, which makes
    // 3 + 2 = 5 points.
    Tweener* onPath = Prepared(Host(), KindMove, VariantTo, Table({{KeyWaypoints, waypoints}}));
    ASSERT_EQ(onPath->vectors3->Length(), 5);
    ExpectVector(onPath->vectors3->Data()[0], Vector3(-1.0f, 0.0f, 0.0f));
    ExpectVector(onPath->vectors3->Data()[4], Vector3(3.0f, 0.0f, 0.0f));
    EXPECT_NE(onPath->pathSpline->points, onPath->vectors3) << "the path keeps a copy";

    Api::GameObject* above = Host("Above");
    above->get_transform()->set_position(Vector3(0.0f, 5.0f, 0.0f));
    // This host is away from the path, so its position goes in before the waypoints: 1 + 3 + 2 = 6
    // points. The outer point is then mirrored from it, 5 + (5 - 0) = 10 in y.
    Tweener* approaching = Prepared(above, KindMove, VariantTo, Table({{KeyWaypoints, waypoints}}));
    ASSERT_EQ(approaching->vectors3->Length(), 6);
    ExpectVector(approaching->vectors3->Data()[0], Vector3(0.0f, 10.0f, 0.0f));
    ExpectVector(approaching->vectors3->Data()[1], Vector3(0.0f, 5.0f, 0.0f));
    // The outer points only shape the curve. Progress 0 is the host's position and progress 1 the
    // last waypoint.
    ExpectVector(approaching->pathSpline->PointAt(0.0f), Vector3(0.0f, 5.0f, 0.0f));
    ExpectVector(approaching->pathSpline->PointAt(1.0f), Vector3(2.0f, 0.0f, 0.0f));
    Tweener* jumping = Prepared(above, KindMove, VariantTo, Table({{KeyWaypoints, waypoints}, {KeyApproachPath, VortanBoxValue(false)}}));
    EXPECT_EQ(jumping->vectors3->Length(), 5);
}

TEST_F(TweenSetup, ASingleWaypointOrAFaceWithoutTargetDisposesOfTheTween)
{
    LogCapture log;
    auto* single = Vector3Array::New(1);
    // Preparing disposes of the tween here, so the returned pointer is not used.
    Prepared(Host(), KindMove, VariantTo, Table({{KeyWaypoints, single}}));
    Prepared(Host(), KindFace, VariantTo, Table({}));
    EXPECT_EQ(log.CountContaining("at least two waypoints", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("no face target", kLogTypeError), 1u);
    EXPECT_EQ(Tweener::CountAll(), 0);
}

TEST_F(TweenSetup, ColourEndsTakeTheOpacityKeysOverTheColoursAlpha)
{
    Api::GameObject* lamp = Host();
    lamp->AddComponentOfType<Api::Light>()->set_color(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // Three entries compete for the alpha: 1 from the colour, 0.25 from the opacity and 0.5 from
    // the amount. The amount wins, and blue still comes from the colour.
    Tweener* tween = Prepared(lamp, KindColour, VariantTo,
                              Table({{KeyColour, VortanBoxValue(Api::Color(0.0f, 0.0f, 1.0f, 1.0f))},
                                     {KeyOpacity, Box(0.25f)},
                                     {KeyAmount, Box(0.5f)}}));
    const Api::Color end = (*(*tween->colours)[0])[1];
    EXPECT_EQ(end.b, 1.0f);
    EXPECT_EQ(end.a, 0.5f);
    EXPECT_EQ((*(*tween->colours)[0])[0].r, 1.0f);
    tween->progress = 1.0f;
    tween->ApplyStep();
    EXPECT_EQ(lamp->GetComponentOfType<Api::Light>()->get_color().a, 0.5f);
}

TEST_F(TweenSetup, StepsSnapAbsoluteEndsAndApplyOnlyDifferencesForRelativeOnes)
{
    Api::GameObject* host = Host();
    // The exponential default does not reach its end at 1: the absolute step snaps, the relative does not.
    Tweener* to = Prepared(host, KindMove, VariantTo, Table({{KeyPosition, V3(1.0f, 0.0f, 0.0f)}}));
    to->progress = 1.0f;
    to->ApplyStep();
    EXPECT_EQ(Position(host).x, 1.0f);

    Api::GameObject* other = Host("Other");
    Tweener* by = Prepared(other, KindMove, VariantBy, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}}));
    by->progress = 1.0f;
    by->ApplyStep();
    // An exponential ease-out gives 1 - 2^-10, about 0.99902, at progress 1, and a relative step
    // applies just that share of the offset.
    EXPECT_NEAR(Position(other).x, 0.999f, 1e-3f);
    EXPECT_LT(Position(other).x, 1.0f);
    // Moving the host by hand shows that a relative step adds the change since its last step and
    // does not write a position. At progress 0 that change is -0.999, so 5 becomes 4.001.
    other->get_transform()->set_position(Vector3(5.0f, 0.0f, 0.0f));
    by->ApplyStep();
    EXPECT_NEAR(Position(other).x, 5.0f, 1e-6f) << "the same progress again adds nothing";
    by->progress = 0.0f;
    by->ApplyStep();
    EXPECT_NEAR(Position(other).x, 4.001f, 1e-3f) << "progress 0 takes the whole offset back";
}

TEST_F(TweenSetup, ShakesStayWithinTheDecayingAmplitudeOfTheirBase)
{
    Api::GameObject* host = Host();
    host->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
    Tweener* shake = Prepared(host, KindShake, VariantPosition, Table({{KeyAmount, V3(1.0f, 0.0f, 0.0f)}}));
    // The allowed distance shrinks with the progress: at 0.25 the host may be 0.75 away from x 1,
    // at 0.9 only 0.1. An offset added to the previous step's position instead of the base could
    // leave this range. The amounts for y and z are 0, so those axes must match exactly.
    for (float p : {0.0f, 0.25f, 0.5f, 0.9f})
    {
        shake->progress = p;
        shake->ApplyStep();
        const Vector3 at = Position(host);
        EXPECT_LE(std::fabs(at.x - 1.0f), 1.0f - p + 1e-6f);
        EXPECT_EQ(at.y, 2.0f);
        EXPECT_EQ(at.z, 3.0f);
    }
    shake->progress = 1.0f;
    shake->ApplyStep();
    EXPECT_EQ(Position(host).x, 1.0f) << "at the end the host rests on its base";
}
