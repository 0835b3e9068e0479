/*
 * Steps small scenes frame by frame at 60 frames a second and checks how the scenery components
 * turn, settle, animate, scale, bob and blow over time. Tests attach a component, set its fields
 * before the first frame, then advance with Frame, Frames or FramesFor and read the transform,
 * animation or cloth back. Exceptions raised during a frame do not reach the test; they end up in
 * the log, which m_Log counts. Loops over several settings destroy their object at the end of each
 * pass, so that it takes no part in the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Physics/Cloth.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Staging/SceneryMotion.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
class SceneryMotionTest : public TapToMoveScene
{
public:
    void TearDown() override
    {
        // The scene goes first because its animations still refer to the clips, which are freed
        // only afterwards.
        TapToMoveScene::TearDown();
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }
    static GameObject* Native(Api::GameObject* object) { return static_cast<GameObject*>(ScriptingObjectToNative(object)); }
    // In (-180, 180].
    static float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }
    ::Animation* Animated(Api::GameObject* object) { return AddLegacyAnimation(object, Texts::kRiseClipName, m_Clips); }

    // Filled by AddLegacyAnimation through Animated; the fixture owns the clips until TearDown.
    std::vector<AnimationClip*> m_Clips;
    LogCapture m_Log;
};
} // namespace

// One turn per minute is 6 degrees per second, about the local y axis.
TEST_F(SceneryMotionTest, TheSpinnerTurnsSixDegreesPerSecondPerTurnPerMinute)
{
    for (float turns : {8.0f, 1.0f, -2.5f})
    {
        SCOPED_TRACE(turns);
        Api::GameObject* wheel = Object("Wheel");
        // With the spin axis along world z, the right axis sweeps the world x-y plane, so atan2 of
        // its y and x gives the turned angle directly.
        wheel->get_transform()->SetEulerDegrees(Api::Vector3(90.0f, 0.0f, 0.0f)); // local y along world z
        const Api::Vector3 up = wheel->get_transform()->GetUpAxis();
        auto* spinner = wheel->AddComponentOfType<Game::TapToMove::Spinner>();
        EXPECT_EQ(spinner->turnsPerMinute, 8.0f);
        spinner->turnsPerMinute = turns;
        Frames(30);
        const Api::Vector3 axis = wheel->get_transform()->GetUpAxis();
        EXPECT_NEAR(axis.z, up.z, 1e-4f) << "the turn keeps the local y axis";
        const Api::Vector3 side = wheel->get_transform()->GetRightAxis();
        const float turned = std::atan2(side.y, side.x) * 180.0f / 3.14159265f;
        // Thirty frames are half a second: 8 turns per minute make 48 degrees a second, so 24
        // degrees here. Absolute values are compared, so the direction of the turn is not checked.
        EXPECT_NEAR(std::fabs(turned), std::fabs(turns) * 6.0f * 0.5f, 1e-2f);
        Api::Object::DestroyImmediate(wheel, false);
    }
}

// After 5.5 s the step ramps up: about 15 degrees in the first half second at 60 Hz, then 1 degree per
// frame, until the z angle is 1 degree or less.
TEST_F(SceneryMotionTest, TheSettlerWaitsThenRampsUpToOneDegreePerFrameAndStops)
{
    Api::GameObject* sign = Object("Sign");
    sign->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 0.0f, 90.0f));
    sign->AddComponentOfType<Game::RotationSettler>();
    auto z = [&] { return sign->get_transform()->GetEulerDegrees().z; };
    int frame = 0;
    // Ends at the first frame that moves the sign by more than the rounding margin. The limit of
    // 400 lies beyond the expected 330 frames, so a sign that never moves fails the next check and
    // does not hang the test.
    while (z() > 90.0f - 1e-4f && frame < 400)
    {
        Frame();
        ++frame;
    }
    EXPECT_NEAR(frame, Game::RotationSettler::kDelaySeconds * 60.0, 2.0);
    // The loop above already took the first step, so 29 more make 30. If the step grows evenly to
    // 1 degree, they add up to about 15, leaving z near 75.
    Frames(29); // the first half second's 30 steps
    EXPECT_NEAR(90.0f - z(), 15.0f, 1.0f);
    const float ramped = z();
    Frames(10);
    EXPECT_NEAR(ramped - z(), 10.0f, 1e-2f);
    // From about 65 degrees, some 64 steps of 1 degree reach the limit, so 80 frames are enough.
    Frames(80);
    EXPECT_LE(z(), 1.0f);
    // A step is taken only from above 1 degree and is at most 1 degree, so the angle cannot pass
    // 0.
    EXPECT_GT(z(), 0.0f);
    const float settled = z();
    Frames(10);
    EXPECT_EQ(z(), settled);
}

TEST_F(SceneryMotionTest, ASettlerAlreadyWithinOneDegreeEndsAtOnce)
{
    // Exactly 1 degree belongs to the settled range, so it must not cause one last step.
    for (float angle : {1.0f, 0.25f, 0.0f})
    {
        SCOPED_TRACE(angle);
        Api::GameObject* sign = Object("Sign");
        sign->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, 0.0f, angle));
        // Read back from the transform and not taken from angle, because the conversion to a
        // rotation and back may round and the later comparison is exact.
        const float before = sign->get_transform()->GetEulerDegrees().z;
        sign->AddComponentOfType<Game::RotationSettler>();
        FramesFor(Game::RotationSettler::kDelaySeconds + 0.5);
        EXPECT_EQ(sign->get_transform()->GetEulerDegrees().z, before);
        Api::Object::DestroyImmediate(sign, false);
    }
}

// The threshold lies in [-2, 0); the animation starts once, in the first frame above it, at a random
// speed in [0.4, 1].
TEST_F(SceneryMotionTest, TheHeightAnimationStartsOnceWhenItsObjectRisesAboveTheThreshold)
{
    // The threshold is random, so the test heights lie outside its whole range: -3 is below any
    // possible value and 0.5 above any.
    Api::GameObject* plant = Object("Plant", {}, Vector3f(0.0f, -3.0f, 0.0f));
    ::Animation* animation = Animated(plant);
    auto* trigger = plant->AddComponentOfType<Game::HeightTriggeredAnimation>();
    Frames(20);
    EXPECT_GE(trigger->triggerHeight, -2.0f);
    EXPECT_LT(trigger->triggerHeight, 0.0f);
    EXPECT_TRUE(trigger->animationPending);
    EXPECT_FALSE(animation->IsPlaying());

    plant->get_transform()->set_position(Api::Vector3(0.0f, 0.5f, 0.0f));
    Frame();
    EXPECT_FALSE(trigger->animationPending);
    EXPECT_TRUE(animation->IsPlaying());
    AnimationState* state = animation->GetState(Texts::kRiseClipName);
    ASSERT_NE(state, nullptr);
    EXPECT_GE(state->GetSpeed(), 0.4f);
    EXPECT_LE(state->GetSpeed(), 1.0f);

    // A speed of 3 cannot come out of the random range, so a second start would overwrite it and
    // show up after the object has sunk and risen again.
    state->SetSpeed(3.0f);
    plant->get_transform()->set_position(Api::Vector3(0.0f, -3.0f, 0.0f));
    Frame();
    plant->get_transform()->set_position(Api::Vector3(0.0f, 0.5f, 0.0f));
    Frames(3);
    EXPECT_EQ(state->GetSpeed(), 3.0f) << "started once";
}

TEST_F(SceneryMotionTest, AnObjectThatNeverRisesNeverAnimatesAndAMissingAnimationRaisesEachFrame)
{
    Api::GameObject* low = Object("Low", {}, Vector3f(0.0f, -2.5f, 0.0f));
    ::Animation* animation = Animated(low);
    low->AddComponentOfType<Game::HeightTriggeredAnimation>();
    Api::GameObject* bare = Object("Bare", {}, Vector3f(0.0f, 1.0f, 0.0f));
    auto* unanimated = bare->AddComponentOfType<Game::HeightTriggeredAnimation>();
    Frames(5);
    EXPECT_FALSE(animation->IsPlaying());
    // One exception for each of the five frames: the pending flag is still set after the failure,
    // so the start is tried again in the next frame. The low object adds none, as -2.5 is below
    // every threshold.
    EXPECT_EQ(m_Log.CountContaining("NullReferenceException"), 5u);
    EXPECT_TRUE(unanimated->animationPending);
}

// Both ways the z scale stays 1; the 0.1 side is the start when growing and the end when shrinking.
TEST_F(SceneryMotionTest, TheScaleToggleGrowsOrShrinksAfterItsDelayWithZKeptAtOne)
{
    for (bool shrink : {false, true})
    {
        SCOPED_TRACE(shrink ? "shrink" : "grow");
        Api::GameObject* bush = Object("Bush");
        // 0.5 is neither end of the scaling, so reading it unchanged shows that nothing has been
        // written yet.
        bush->get_transform()->set_localScale(Api::Vector3(0.5f, 0.5f, 0.5f));
        auto* toggle = bush->AddComponentOfType<Game::ScaleToggle>();
        EXPECT_EQ(toggle->toggleDuration, 2.5f);
        toggle->startDelay = 0.5f;
        toggle->shrink = shrink;
        toggle->toggleDuration = 1.0f;
        // Stops three frames short of the delay; the four frames that follow carry it just past
        // the start. At an even pace one frame changes the scale by 0.9 / 60 = 0.015, so the 0.05
        // margin covers a few frames.
        FramesFor(0.5 - 3 * kFrameTime);
        EXPECT_EQ(bush->get_transform()->get_localScale().x, 0.5f) << "still waiting";
        Frames(4);
        const Api::Vector3 from = bush->get_transform()->get_localScale();
        EXPECT_NEAR(from.x, shrink ? 1.0f : 0.1f, 0.05f);
        EXPECT_EQ(from.z, 1.0f);
        // Seventy frames outlast the 60 of the one-second scaling, so the end value is reached,
        // and z is checked on the way as well as at both ends.
        for (int i = 0; i < 70; ++i)
        {
            Frame();
            EXPECT_NEAR(bush->get_transform()->get_localScale().z, 1.0f, 1e-5f);
        }
        const Api::Vector3 to = bush->get_transform()->get_localScale();
        EXPECT_NEAR(to.x, shrink ? 0.1f : 1.0f, 1e-4f);
        EXPECT_NEAR(to.y, shrink ? 0.1f : 1.0f, 1e-4f);
        Api::Object::DestroyImmediate(bush, false);
    }
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

// Half a second still, then to the bob height in a second and back, without end.
TEST_F(SceneryMotionTest, TheBobFloatsToItsHeightAndBackWithoutEnd)
{
    Api::GameObject* buoy = Object("Buoy", {}, Vector3f(0.0f, 1.0f, 0.0f));
    auto* bob = buoy->AddComponentOfType<Game::BobbingMotion>();
    EXPECT_EQ(bob->bobHeight, -0.7f);
    auto y = [&] { return buoy->get_transform()->get_position().y; };
    // Stops one frame before the delay ends, while the buoy must still be exactly at its starting
    // height.
    FramesFor(Game::BobbingMotion::kDelaySeconds - kFrameTime);
    EXPECT_EQ(y(), 1.0f);
    // Over four and a half legs: two trips down past the middle, both reaching the bob height.
    constexpr float kMiddle = 0.15f;
    // The middle is halfway between 1 and -0.7. The 270 frames are 4.5 s, which ends the run
    // before the third trip down crosses it, so two descents are expected.
    int descents = 0;
    float lowest = 1.0f;
    float highestAfterLow = -1.0f;
    float last = y();
    for (int i = 0; i < 270; ++i)
    {
        Frame();
        const float now = y();
        EXPECT_GE(now, -0.7f - 1e-4f);
        EXPECT_LE(now, 1.0f + 1e-4f);
        // Counts the crossing itself, from at or above the middle to below it, so the frames spent
        // underneath add nothing.
        descents += last >= kMiddle && now < kMiddle ? 1 : 0;
        lowest = std::min(lowest, now);
        // Heights count only once the bottom has been reached; otherwise the starting height of 1
        // would pass for a return to the top.
        if (lowest < -0.69f)
            highestAfterLow = std::max(highestAfterLow, now);
        last = now;
    }
    EXPECT_EQ(descents, 2);
    EXPECT_NEAR(lowest, -0.7f, 1e-3f);
    EXPECT_NEAR(highestAfterLow, 1.0f, 1e-3f);
}

// The strong gust repeats every 2 s on the engine's clock; between gusts the wind holds.
TEST_F(SceneryMotionTest, TheClothWindGustsEveryTwoSecondsAndHoldsBetween)
{
    Api::GameObject* flag = Object("Flag", {"SkinnedMeshRenderer", "Cloth"});
    Api::Cloth* cloth = flag->GetComponentOfType<Api::Cloth>();
    ASSERT_NE(cloth, nullptr);
    auto* windMaker = flag->AddComponentOfType<Game::ClothWind>();
    Api::Vector3 wind = cloth->get_externalAcceleration();
    std::vector<int> gustFrames;
    // Seven seconds hold the gusts near frames 120, 240 and 360; the next would come near 480.
    for (int frame = 1; frame <= 7 * 60; ++frame)
    {
        Frame();
        const Api::Vector3 now = cloth->get_externalAcceleration();
        // Any difference from the last wind is taken as a gust, so a wind that drifted between
        // gusts would add entries and break the count of three.
        if (now == wind)
            continue;
        gustFrames.push_back(frame);
        for (float component : {now.x, now.y, now.z})
        {
            EXPECT_GE(component, -Game::ClothWind::kStrongGust);
            EXPECT_LE(component, Game::ClothWind::kStrongGust);
        }
        wind = now;
    }
    ASSERT_EQ(gustFrames.size(), 3u);
    EXPECT_NEAR(gustFrames[0], 120, 2);
    // The first gust may be off by a frame or two from the start-up, but the spacing after it must
    // be exact.
    EXPECT_EQ(gustFrames[1] - gustFrames[0], 120);
    EXPECT_EQ(gustFrames[2] - gustFrames[1], 120);

    // Called directly, since the repeating call uses the strong gust. Its result must stay within
    // the smaller bound.
    windMaker->GentleGust(); // by name only; not the repeated one
    const Api::Vector3 gentle = cloth->get_externalAcceleration();
    for (float component : {gentle.x, gentle.y, gentle.z})
        EXPECT_LE(std::fabs(component), Game::ClothWind::kGentleGust);
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

// The level's spinner: turnsPerMinute x 6 degrees a second about its own up axis (60 by default), and
// from 0.5 s on an endless bob to y 0.2 and back, a second each way.
TEST_F(SceneryMotionTest, TheLevelSpinnerTurnsAndBobsEndlesslyFromHalfASecond)
{
    // Zero turns leave only the bob, showing that it does not depend on the spin.
    for (float turns : {10.0f, -5.0f, 0.0f})
    {
        SCOPED_TRACE(turns);
        Api::GameObject* top = Object("Top", {}, Vector3f(0.0f, -1.0f, 0.0f));
        auto* spinner = top->AddComponentOfType<Game::Spinner>();
        EXPECT_EQ(spinner->turnsPerMinute, 10.0f);
        spinner->turnsPerMinute = turns;
        Frames(6); // a tenth of a second, the first frame's start included
        const Api::Vector3 side = top->get_transform()->GetRightAxis();
        // A positive turn about y carries the right axis from x towards negative z, hence the
        // minus sign. At 10 turns per minute the six frames make 60 x 0.1 = 6 degrees.
        const float turned = -std::atan2(side.z, side.x) * 180.0f / 3.14159265f;
        EXPECT_NEAR(turned, turns * 6.0f * 0.1f, 1e-2f) << "about y, counterclockwise seen from above for positive turns";
        // With the six frames above this comes to about 0.4 s, still short of the bob's start.
        FramesFor(Game::Spinner::kBobDelaySeconds - 0.2);
        EXPECT_EQ(top->get_transform()->get_position().y, -1.0f) << "the bob waits";
        // Three seconds of bobbing reach both ends, and the last second still moves.
        float lowest = 0.0f;
        float highest = -1.0f;
        float lastSecondLow = 1.0f;
        float lastSecondHigh = -1.0f;
        for (int frame = 0; frame < 200; ++frame)
        {
            Frame();
            const float y = top->get_transform()->get_position().y;
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
            // Frames 140 to 199 are the last second. A bob that had stopped would show no
            // difference between its high and low there, while a running one covers much of its
            // 1.2 span.
            if (frame >= 140)
            {
                lastSecondLow = std::min(lastSecondLow, y);
                lastSecondHigh = std::max(lastSecondHigh, y);
            }
        }
        EXPECT_NEAR(highest, Game::Spinner::kBobHeight, 1e-3f);
        EXPECT_NEAR(lowest, -1.0f, 1e-3f);
        EXPECT_GT(lastSecondHigh - lastSecondLow, 0.5f) << "on and on";
        Api::Object::DestroyImmediate(top, false);
    }
}
