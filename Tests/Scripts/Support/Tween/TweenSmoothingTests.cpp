#include <gtest/gtest.h>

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
using TavixEngine::Vector3;

namespace
{
using TweenSmoothing = TweenFrames;
} // namespace

TEST_F(TweenSmoothing, ApproachesScaleByTheFrameTimeWithoutClamping)
{
    Frame();
    EXPECT_EQ(Tweener::ApproachFloat(0.0f, 10.0f, 2.0f), 2.5f);
    EXPECT_EQ(Tweener::ApproachFloat(0.0f, 10.0f, 16.0f), 20.0f) << "speed times frame time above 1 overshoots";
    const Api::Rect rect = Tweener::ApproachRect(Api::Rect(0.0f, 0.0f, 4.0f, 4.0f), Api::Rect(4.0f, 4.0f, 0.0f, 8.0f), 4.0f);
    EXPECT_EQ(rect.m_Width, 2.0f);
    EXPECT_EQ(rect.m_Height, 6.0f);
}

TEST_F(TweenSmoothing, RepeatedCallsApproachTheTargetWithoutPassingIt)
{
    Api::GameObject* host = Host();
    Frame();
    float previous = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        Tweener::SmoothPositionTowards(host, Vector3(10.0f, 0.0f, 0.0f), 10.0f); // smoothing time 0.5 s
        const float x = Position(host).x;
        EXPECT_GT(x, previous);
        EXPECT_LE(x, 10.0f);
        previous = x;
    }
    EXPECT_GT(previous, 8.0f) << "about 9 % of the rest per call";
}

TEST_F(TweenSmoothing, OpacityAndFacePathWriteIntoTheCallersTable)
{
    Api::GameObject* lamp = Host();
    Api::Light* light = lamp->AddComponentOfType<Api::Light>();
    light->set_color(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    Frame();
    System::Collections::Hashtable* fade = Table({{KeyOpacity, VortanBoxValue(0)}});
    Tweener::SmoothOpacityTowards(lamp, fade);
    EXPECT_TRUE(fade->ContainsKey(TweenText(KeyAlphaPart)));
    EXPECT_TRUE(VortanIsBoxOf<float>(fade->get_Item(TweenText(KeyOpacity)))) << "numbers become floats in place";
    EXPECT_LT(light->get_color().a, 1.0f);
    EXPECT_EQ(light->get_color().r, 1.0f);

    System::Collections::Hashtable* move = Table({{KeyPosition, V3(0.0f, 0.0f, 5.0f)}, {KeyFacePath, VortanBoxValue(true)}});
    Tweener::SmoothPositionTowards(Host("Walker"), move);
    ASSERT_TRUE(move->ContainsKey(TweenText(KeyFaceTarget)));
    EXPECT_GT(VortanUnbox<Vector3>(move->get_Item(TweenText(KeyFaceTarget))).z, 0.0f);
}

TEST_F(TweenSmoothing, FacingKeepsTheOtherAxesWhenOneIsNamedAndNeedsATarget)
{
    Api::GameObject* host = Host();
    host->get_transform()->SetEulerDegrees(Vector3(20.0f, 0.0f, 0.0f));
    Frame();
    Tweener::SmoothFacingTowards(host, Table({{KeyFaceTarget, V3(5.0f, 0.0f, 0.0f)}, {KeySingleAxis, Text(KeyY)}}));
    EXPECT_NEAR(Angles(host).x, 20.0f, 1e-3f);
    EXPECT_GT(Angles(host).y, 0.0f);
    LogCapture log;
    Tweener::SmoothFacingTowards(host, Table({}));
    EXPECT_EQ(log.CountContaining("no face target", kLogTypeError), 1u);
}
