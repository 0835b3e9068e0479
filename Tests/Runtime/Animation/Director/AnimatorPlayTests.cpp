#include <gtest/gtest.h>

#include <cmath>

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
    // Transition frame j (1-based): Move has played j steps; the blend weighs it by the steps before.
    for (int j = 1; j <= 36; ++j)
    {
        Frame();
        const float moveTime = float(j) * kStep;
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

} // namespace
