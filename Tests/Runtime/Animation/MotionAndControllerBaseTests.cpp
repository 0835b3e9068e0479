/*
 * Checks how a controller is tied to its clips and what it answers when asked. One test refreshes
 * the clip dependencies twice, then destroys a clip and the controller in turn, reading the links
 * from both ends. The other fills the name table and the clip list by hand and reads them back,
 * partly through the controller's base class. Both tests free their own objects at the end.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectLifetime.h"

TEST(MotionAndControllerBases, ControllersAreLinkedToEveryClipReferenceThatResolves)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    AnimationClip* other = NewObject<AnimationClip>();
    AnimationClip* gone = NewObject<AnimationClip>();
    // Made while the clip is still alive, because the constructor takes the object; once the clip
    // is freed, this reference is all that may still be used of it.
    const PPtr<AnimationClip> dangling(gone);
    DestroyAndFreeObject(gone);
    AnimatorController* controller = NewObject<AnimatorController>();
    dynamic_array<PPtr<AnimationClip>>& clips = controller->GetAnimationClips();
    clips.push_back(PPtr<AnimationClip>(clip));
    clips.push_back(dangling);
    clips.push_back(PPtr<AnimationClip>(other));
    clips.push_back(PPtr<AnimationClip>(clip));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round); // a second refresh replaces the links, it does not add to them
        controller->UpdateClipDependencies();
        // Four entries are listed and one resolves to nothing: clip, other and clip again give the
        // 3 links.
        EXPECT_EQ(controller->GetDependencies().GetSize(), 3u) << "the dangling reference is skipped";
        ASSERT_EQ(clip->GetObjectUsers().GetSize(), 2u) << "listed twice, linked (and told) twice";
        EXPECT_EQ(clip->GetObjectUsers().GetUserOwner(0), controller);
        EXPECT_EQ(clip->GetObjectUsers().GetUserOwner(1), controller);
        EXPECT_EQ(other->GetObjectUsers().GetSize(), 1u);
    }

    DestroyAndFreeObject(other);
    // 3 links less the one to other leaves the two to clip.
    EXPECT_EQ(controller->GetDependencies().GetSize(), 2u) << "a destroyed clip lets go of the controller";
    DestroyAndFreeObject(controller);
    EXPECT_EQ(clip->GetObjectUsers().GetSize(), 0u) << "a destroyed controller no longer hears its clips";
    DestroyAndFreeObject(clip);
}

TEST(MotionAndControllerBases, TheControllerAnswersItsOperations)
{
    AnimatorController* controller = NewObject<AnimatorController>();
    controller->GetTOS() = {{0, "Root"}, {7, "Jump"}};
    EXPECT_EQ(controller->StringFromID(7), "Jump");
    EXPECT_EQ(controller->StringFromID(0), "Root");
    // An ID that is not in the table gives an empty string, not an error.
    EXPECT_EQ(controller->StringFromID(8), "");
    AnimationClip* clip = NewObject<AnimationClip>();
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    const RuntimeAnimatorController& base = *controller;
    const dynamic_array<PPtr<AnimationClip>> copy = base.GetAnimationClipsCopy();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0], PPtr<AnimationClip>(clip));
    EXPECT_EQ(copy.get_label(), base.GetAnimationClips().get_label());
    EXPECT_EQ(base.GetControllerConstant(), nullptr);
    EXPECT_EQ(base.GetClipBindingSet(), nullptr);
    EXPECT_TRUE(base.GetMultiThreadedStateMachine());
    EXPECT_FALSE(base.IsStandInController());
    const Motion& motion = *clip;
    EXPECT_FALSE(motion.IsHumanMotion());
    EXPECT_EQ(motion.GetAverageDuration(), 0.0f);
    DestroyAndFreeObject(controller);
    DestroyAndFreeObject(clip);
}
