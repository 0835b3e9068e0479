#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/AnimatorTestScene.h"

using namespace state_machine_test;

namespace
{
constexpr float kMoveDistance = 3.0f;
constexpr float kBlend = 0.25f; // the transition's length: a quarter of the 1 s state

// Idle (still at 0) goes to Move (x from 0 to 3 over a second, looping) while the flag is set, and
// comes back at Move's exit time once it is cleared.
Machine IdleAndMove()
{
    Machine machine;
    machine.parameters = {Parameter{kFlag, kBoolType}};
    Transition back = ExitAt(0, 0.5f);
    back.conditions = {Condition{2, kFlag}};
    machine.states = {State{{When(1, {Condition{1, kFlag}}, kBlend)}}, State{{back}}};
    return machine;
}

using AnimatorPlay = AnimatorTest;

TEST_F(AnimatorPlay, TheBoolStartsTheMoveAndTheCubeFollowsTheCurveAndTheTransitionWeight)
{
    AnimatorController* controller = Controller({IdleAndMove()}, {LayerSpec{}}, {StillClip(0.0f), MoveClip(kMoveDistance)});
    Animator* animator = AddAnimator(controller);
    ASSERT_TRUE(animator->IsBound());
    ASSERT_NE(animator->GetGraph(), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(CubeX(), 0.0f) << "idle holds the cube";

    EXPECT_EQ(animator->SetBool(kFlag, true), kParameterDone);
    // Transition frame j (1-based): Move has played the steps since the frame that started the blend,
    // and the blend weighs it by the same steps.
    for (int j = 1; j <= 36; ++j)
    {
        Frame();
        const float moveTime = float(j - 1) * kStep;
        const float weight = std::min(1.0f, float(j - 1) * kStep / kBlend);
        ASSERT_NEAR(CubeX(), weight * kMoveDistance * std::fmod(moveTime, 1.0f), 1e-4f) << "frame " << j;
    }
    bool flag = true;
    EXPECT_EQ(animator->GetBool(kFlag, flag), kParameterDone);
    EXPECT_TRUE(flag);

    // Cleared: Move plays on to its exit time (half of its cycle, at 1.5 s) and Idle takes over.
    EXPECT_EQ(animator->SetBool(kFlag, false), kParameterDone);
    int j = 36;
    while (CubeX() != 0.0f && j < 200)
    {
        Frame();
        ++j;
    }
    // The frame that crosses 1.5 s starts the transition, the next one shows Idle alone.
    EXPECT_GT(float(j) * kStep, 1.5f);
    EXPECT_LE(float(j) * kStep, 1.5f + 2.0f * kStep + 1e-4f);
    for (int k = 0; k < 10; ++k)
    {
        Frame();
        EXPECT_EQ(CubeX(), 0.0f);
    }
}

// The current state's clip playable, as the controller built it.
AnimationClipPlayable* CurrentClip(Animator* animator, int state)
{
    AnimatorControllerPlayable* controller = animator->GetOwnControllerPlayable();
    if (controller == nullptr || controller->GetLayerTreeCount() == 0)
        return nullptr;
    Playable* currentMixer = controller->GetLayerTrees()[0].mixers[0]->GetInput(0);
    return dynamic_cast<AnimationClipPlayable*>(currentMixer->GetInput(state));
}

// Through the director the clip stays where the state machine puts it: its time is the state's time
// (the clip is a second long), never a frame ahead, and with the animator's speed at 0 the pose holds.
TEST_F(AnimatorPlay, TheClipPlaysAtItsStatesTimeAndHoldsAtSpeedZero)
{
    AnimatorController* controller = Controller({IdleOnly()}, {LayerSpec{}}, {MoveClip(kMoveDistance)});
    Animator* animator = AddAnimator(controller);
    ASSERT_TRUE(animator->IsBound());
    AnimationClipPlayable* clip = CurrentClip(animator, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetPlayState(), kPlayStatePaused);
    AnimatorStateInfoRecord state;
    float previous = 0.0f;
    for (int f = 1; f <= 20; ++f)
    {
        Frame();
        ASSERT_TRUE(animator->GetOwnControllerPlayable()->GetStateInfo(0, 0, state));
        ASSERT_NEAR(clip->GetTime(), state.normalizedTime, 1e-6) << "frame " << f;
        ASSERT_NEAR(CubeX(), kMoveDistance * state.normalizedTime, 1e-4f) << "frame " << f;
        if (f > 1)
        {
            ASSERT_NEAR(state.normalizedTime - previous, kStep, 1e-5f) << "one step a frame, frame " << f;
        }
        previous = state.normalizedTime;
    }

    animator->SetSpeed(0.0f);
    Frame();
    const float held = CubeX();
    const double heldTime = clip->GetTime();
    for (int f = 0; f < 10; ++f)
    {
        Frame();
        ASSERT_EQ(CubeX(), held) << "frame " << f;
        ASSERT_EQ(clip->GetTime(), heldTime) << "frame " << f;
    }
    ASSERT_TRUE(animator->GetOwnControllerPlayable()->GetStateInfo(0, 0, state));
    EXPECT_NEAR(clip->GetTime(), state.normalizedTime, 1e-6);
}

// A controller without its constant is reported once for the animator, not at every rebind of every
// frame; another broken controller on the same animator is reported once too.
TEST_F(AnimatorPlay, AnInvalidControllerIsReportedOncePerAnimatorAndController)
{
    auto* broken = NewObject<AnimatorController>();
    m_Controllers.push_back(broken);
    broken->SetName("Broken");
    LogCapture log;
    Animator* animator = AddAnimator(broken);
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_EQ(log.CountContaining("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);

    auto* other = NewObject<AnimatorController>();
    m_Controllers.push_back(other);
    other->SetName("Other");
    animator->SetRuntimeAnimatorController(other);
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_EQ(log.CountContaining("The Animator Controller (Other) you have used is not valid"), 1u);

    // A second animator with the first controller has its own report.
    GameObject* second = m_Scene.Add("Second", m_Scene.Root())->GetGameObjectPtr();
    AddAnimator(broken, second);
    for (int f = 0; f < 10; ++f)
        Frame();
    EXPECT_EQ(log.CountContaining("The Animator Controller (Broken) you have used is not valid"), 2u);
}

} // namespace
