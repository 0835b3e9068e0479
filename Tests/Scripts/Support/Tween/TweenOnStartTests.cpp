/*
 * Checks the components that start a tween from their own Start: first that their easing and loop
 * texts parse into the library's enums, then how the host moves over simulated frames. Both motion
 * tests run two frames before reading the tween, since the first one only runs Start and queues
 * it. Their loops keep the furthest value reached, so they do not depend on the frame in which the
 * peak falls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Scripts/Support/Motion/TweenOnStart.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/Support/Tween/TweenFrames.h"

using namespace Support;
using namespace TweenTests;

namespace
{
class TweenOnStart : public TweenFrames
{
};
} // namespace

TEST_F(TweenOnStart, TheTextsNameTheLibrarysMembers)
{
    EaseCurve curve = EaseCurve::None;
    EXPECT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(System::String::New(kIdleBobEasing), curve));
    EXPECT_EQ(curve, EaseCurve::SineInOut);
    EXPECT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(System::String::New(kTurnEasing), curve));
    EXPECT_EQ(curve, EaseCurve::QuadraticInOut);
    RepeatMode mode = RepeatMode::None;
    EXPECT_TRUE(VortanCorlib::EnumTryParseIgnoreCase(System::String::New(kBobLooping), mode));
    EXPECT_EQ(mode, RepeatMode::PingPong);
}

TEST_F(TweenOnStart, MoveByBobsTwoAlongXAndBack)
{
    TavixEngine::GameObject* host = Host("Bob");
    // The move is relative: x goes from 1 to 1 + 2 = 3. With y and z away from 0, a tween that
    // wrote absolute values to them would be noticed.
    host->get_transform()->set_position(TavixEngine::Vector3(1.0f, 3.0f, -1.0f));
    host->AddComponentOfType<MoveByTweenOnStart>();
    Frame(); // Start runs and queues the tween
    Frame();
    Tweener* tween = Newest(host);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->easeCurve, EaseCurve::SineInOut);
    EXPECT_EQ(tween->repeatMode, RepeatMode::PingPong);
    EXPECT_FLOAT_EQ(tween->startDelay, 0.1f);
    EXPECT_EQ(tween->duration, TweenDefaults::duration);

    // Out over the default duration after the delay, then back again.
    float furthest = 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        furthest = std::max(furthest, Position(host).x);
        EXPECT_FLOAT_EQ(Position(host).y, 3.0f);
        EXPECT_FLOAT_EQ(Position(host).z, -1.0f);
    }
    EXPECT_NEAR(furthest, 3.0f, 0.05f);
    // The sine curve does not overshoot, so only rounding may carry the host past its end.
    EXPECT_LE(furthest, 3.0f + 1e-4f);
    Frames(6);
    EXPECT_LT(Position(host).x, 2.5f) << "ping-pong comes back";
}

TEST_F(TweenOnStart, QuarterTurnTurnsNinetyDegreesAboutX)
{
    TavixEngine::GameObject* host = Host("Turn");
    host->AddComponentOfType<QuarterTurnTweenOnStart>();
    Frame();
    Frame();
    Tweener* tween = Newest(host);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->easeCurve, EaseCurve::QuadraticInOut);
    EXPECT_EQ(tween->repeatMode, RepeatMode::PingPong);
    EXPECT_FLOAT_EQ(tween->startDelay, 0.4f);
    float furthest = 0.0f;
    for (int i = 0; i < 14; ++i)
    {
        Frame();
        // A turn by a about x takes the up axis to (0, cos a, sin a). At 90 degrees that is (0, 0,
        // 1), and atan2(1, 0) gives 90 again, while the x component stays 0 all the way.
        const TavixEngine::Vector3 up = host->get_transform()->GetUpAxis();
        // The angle the object's up axis has turned about x, from its z and y components.
        const float degrees = std::atan2(up.z, up.y) * 57.29578f;
        furthest = std::max(furthest, degrees);
        EXPECT_NEAR(up.x, 0.0f, 1e-4f);
    }
    EXPECT_NEAR(furthest, 90.0f, 1.0f);
}
