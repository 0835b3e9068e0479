/*
 * Checks the time range and motion figures a clip reports, and how a playing state follows changes
 * to its clip. The ClipTest cases fill a clip's lists or muscle constant directly and query it;
 * the last test plays a clip through an Animation component, then reloads and destroys it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"
#include "Tests/Runtime/Animation/LegacyAnimationTestSupport.h"

namespace
{
TEST_F(ClipTest, TheRangeCoversCurvesReferenceKeysAndFiniteEvents)
{
    AnimationClip* empty = NewClip();
    // A clip without content still reports one second, not an empty range.
    EXPECT_EQ(empty->GetRange(), std::make_pair(0.0f, 1.0f));

    AnimationClip* references = NewClip();
    references->SetSampleRate(30.0f);
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe{2.0f, 0});
    references->GetPPtrCurves().push_back(curve);
    // A reference key lasts one sample, so a single key at 2 with 30 samples a second ends at 2 +
    // 1/30.
    EXPECT_EQ(references->GetRange(), std::make_pair(2.0f, 2.0f + 1.0f / 30.0f));

    AnimationClip* events = NewClip();
    AnimationEvent early;
    early.time = -std::numeric_limits<float>::infinity();
    AnimationEvent late;
    late.time = 3.0f;
    events->GetEvents().push_back(early);
    events->GetEvents().push_back(late);
    FloatCurve floats;
    floats.curve = LinearFloatCurve(0.0f, 1.0f, 1.5f);
    events->GetFloatCurves().push_back(floats);
    // The float curve gives 0 to 1.5 and the event at 3 moves the end.
    EXPECT_EQ(events->GetRange(), std::make_pair(0.0f, 3.0f)) << "an infinite event time does not widen";
}

TEST_F(ClipTest, OnlyClipsForTheStateMachineTakeTheirRangeFromTheMuscleConstant)
{
    for (bool legacy : {false, true})
    {
        AnimationClip* clip = NewClip();
        clip->SetLegacy(legacy);
        ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
        ASSERT_NE(constant, nullptr);
        constant->m_StartTime = 0.5f;
        constant->m_StopTime = 4.0f;
        Vector3Curve curve;
        curve.curve = LinearVectorCurve(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 2.0f);
        clip->GetPositionCurves().push_back(curve);
        // The legacy clip ends with its curve at 2. The other takes the stop time 4 but still
        // starts at 0, not at m_StartTime.
        EXPECT_EQ(clip->GetRange(), legacy ? std::make_pair(0.0f, 2.0f) : std::make_pair(0.0f, 4.0f)) << legacy;
        // Stop minus start, 4.0 - 0.5, whether or not the clip is legacy.
        EXPECT_EQ(clip->GetAverageDuration(), 3.5f);
    }
}

TEST_F(ClipTest, MotionQueriesReadTheMuscleConstant)
{
    AnimationClip* clip = NewClip();
    // Before the muscle constant exists the queries answer zero and false.
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    ClipMuscleConstant* constant = clip->GetOrCreateMuscleClip();
    constant->m_AverageSpeed.x = 3.0f;
    constant->m_AverageSpeed.z = 4.0f;
    constant->m_AverageAngularSpeed = 1.0f;
    constant->m_LoopTime = true;
    // |(3, 0, 4)| * (1 + (1 / 2)^2)
    EXPECT_FLOAT_EQ(clip->GetApparentSpeed(), 6.25f);
    EXPECT_TRUE(clip->IsLooping());
}

using ClipChanges = LegacyAnimationTest;

TEST_F(ClipChanges, StatesRereadTheClipAfterALoadAndDropItWhenDestroyed)
{
    AnimationClip* clip = PositionClip("Walk", Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f, kWrapModeLoop);
    AddClips({clip});
    AnimationState* state = m_Animation->GetState("Walk");
    m_Animation->Play(*state, Animation::kPlaySameLayer);
    // Binds the curves once, so the later checks see a change from a bound state.
    Step(0.0);
    ASSERT_FALSE(m_Animation->GetBoundCurves().empty());

    clip->GetPositionCurves()[0].curve = LinearVectorCurve(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 2.0f);
    AnimationEvent event;
    event.time = 1.0f;
    clip->GetEvents().push_back(event);
    // The edits above went straight into the clip's lists; this call is what passes them on to the
    // state.
    clip->OnAfterLoad(0);
    EXPECT_EQ(state->GetClipRange(), std::make_pair(0.0f, 2.0f));
    EXPECT_TRUE(state->HasFlag(AnimationState::kClipHasEvents));
    EXPECT_NE(state->GetDirtyMask() & AnimationState::kDirtyRebind, 0);

    // Cleared before the clip is freed, so the list keeps no pointer to it.
    m_Clips.clear();
    DestroyAndFreeObject(clip);
    EXPECT_EQ(state->GetClip(), nullptr);
    // Advancing time leaves the rebind pending; SampleAndApply below carries it out.
    Step(0.5);
    EXPECT_NE(m_Animation->GetDirtyFlags() & Animation::kDirtyRebind, 0) << "the next sample rebinds first";
    m_Animation->SampleAndApply();
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty()) << "rebound without the clip's curves";
}
} // namespace
