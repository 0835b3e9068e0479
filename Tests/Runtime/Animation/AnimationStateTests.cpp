/*
 * Checks the playback arithmetic of AnimationState: wrapping a time into a clip's range, the time
 * at which a state stops, fade speeds and what Stop resets. The wrapping tests call a free
 * function, and the Init and fade tests use a state on its own. The last test goes through the
 * fixture's Animation component, because a state's time advances there by playing and stepping.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationState.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationWrapTime, EachModeMapsTimesIntoTheRange)
{
    struct Case
    {
        int mode;
        double time;
        float expected;
    };
    // With start 1 and length 2, Loop takes 5.5 to 1 + (4.5 mod 2) = 1.5, and 0.5 to 2.5 by
    // wrapping backwards. PingPong mirrors every second pass: 3.5 is 0.5 past the end and gives
    // 2.5. In Loop the end itself maps to the start, while the bare mode 3 passes 9.0 through.
    const std::pair<float, float> range{1.0f, 3.0f};
    const Case cases[] = {
        {kWrapModeDefault, 2.5, 2.5f},    {kWrapModeDefault, 7.0, 7.0f},      {kWrapModeOnce, 7.0, 3.0f},
        {kWrapModeOnce, -4.0, 1.0f},      {kWrapModeClampForever, 3.0, 3.0f}, {kWrapModeLoop, 3.0, 1.0f},
        {kWrapModeLoop, 5.5, 1.5f},       {kWrapModeLoop, 0.5, 2.5f},         {kWrapModePingPong, 3.5, 2.5f},
        {kWrapModePingPong, 5.5, 1.5f},   {kWrapModePingPong, 0.5, 1.5f},     {3, 9.0, 9.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapAnimationTime(range, c.mode, c.time), c.expected) << c.mode << " " << c.time;
}

TEST(AnimationWrapTime, ARangeOfNoLengthWrapsToItsStartInsteadOfDividingByZero)
{
    for (int mode : {kWrapModeLoop, kWrapModePingPong})
    {
        // Covers times below the range and exactly on it. Wrapping by a length of zero could
        // otherwise give NaN, which the isfinite check reports separately.
        for (double t : {0.0, 0.5, 2.0, -1.0})
        {
            const float wrapped = WrapAnimationTime({2.0f, 2.0f}, mode, t);
            EXPECT_TRUE(std::isfinite(wrapped));
            EXPECT_EQ(wrapped, 2.0f) << mode << " " << t;
        }
    }
}

using AnimationStateTest = LegacyAnimationTest;

TEST_F(AnimationStateTest, InitTakesTheClipRangeAndStopTimeFollowsWrapModeAndSpeed)
{
    AnimationClip* clip = PositionClip("Walk", Vector3f(0, 0, 0), Vector3f(2, 0, 0), 2.0f, 0);
    AnimationState state;
    state.Init("Walk", clip, kWrapModeOnce, false, 5.0);
    EXPECT_EQ(state.GetClipRange(), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(state.GetLastTime(), 5.0);
    EXPECT_EQ(state.GetStopTime(), 2.0f);
    EXPECT_EQ(state.GetDirtyMask(), AnimationState::kDirtyRebind | AnimationState::kDirtySort);
    // Playing backwards, a clip that runs once stops at the start of its range. A looping clip
    // never stops by itself, so its stop time is infinite with the sign of the speed.
    state.SetSpeed(-1.0f);
    EXPECT_EQ(state.GetStopTime(), 0.0f);
    state.SetWrapMode(kWrapModeLoop);
    EXPECT_EQ(state.GetStopTime(), -kInf);
    state.SetSpeed(2.0f);
    EXPECT_EQ(state.GetStopTime(), kInf);
}

TEST_F(AnimationStateTest, FadeSpeedsFollowTheFadeLength)
{
    AnimationClip* clip = PositionClip("Walk", Vector3f(0, 0, 0), Vector3f(2, 0, 0), 2.0f, 0);
    AnimationState state;
    state.Init("Walk", clip, kWrapModeLoop, false, 0.0);

    state.SetupFade(false, 1.0f, 0.001f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), AnimationState::kInstantFadeSpeed) << "0.001 is immediate";
    state.SetWeight(0.0f);
    // Clearing kFading makes the next SetupFade start afresh. With the flag set and the same
    // target, the rule tested below would keep the faster earlier speed.
    state.SetFlag(AnimationState::kFading, false);
    state.SetupFade(false, 1.0f, 0.0011f);
    EXPECT_NEAR(state.GetFadeSpeed(), 1.0f / 0.0011f, 0.01f);

    // A running fade towards the same target keeps its faster speed.
    state.SetWeight(0.0f);
    state.SetFlag(AnimationState::kFading, false);
    // From weight 0 to 1 in 0.5 gives a speed of 2; the second call would give 0.5, which is
    // slower and so is ignored.
    state.SetupFade(false, 1.0f, 0.5f);
    state.SetupFade(false, 1.0f, 2.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), 2.0f);
    // Towards another target the new speed is taken.
    state.SetupFade(true, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(state.GetFadeSpeed(), AnimationState::kInstantFadeSpeed) << "a speed of zero becomes instant";
    EXPECT_TRUE(state.HasFlag(AnimationState::kStopWhenFaded));
}

TEST_F(AnimationStateTest, StopKeepsTheWeightAndRewinds)
{
    AnimationClip* clip = PositionClip("Walk", Vector3f(0, 0, 0), Vector3f(2, 0, 0), 2.0f, 0);
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Walk");
    ASSERT_NE(state, nullptr);
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    // The two steps bring the time to 0.5, so the rewind to 0 after Stop is a real change. The
    // weight stays at 1 although the state is disabled.
    Step(0.0);
    Step(0.5);
    EXPECT_DOUBLE_EQ(state->GetTime(), 0.5);
    state->Stop();
    EXPECT_FALSE(state->GetEnabled());
    EXPECT_EQ(state->GetTime(), 0.0);
    EXPECT_EQ(state->GetWeight(), 1.0f);
}
} // namespace
