#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Scripts/Game/Staging/AnimationClipTiming.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;
using Game::AnimationTimeSetter;
using Game::AnimationWindowPlayer;

namespace
{
class AnimationClipTimingTest : public TapToMoveScene
{
public:
    void TearDown() override
    {
        TapToMoveScene::TearDown();
        for (AnimationClip* clip : m_Clips)
            DestroyAndFreeObject(clip);
    }
    // An object whose legacy animation has one clip of the given name.
    Api::GameObject* Animated(const char* clipName, ::Animation** animation)
    {
        Api::GameObject* object = Object("Animated");
        *animation = AddLegacyAnimation(object, clipName, m_Clips);
        return object;
    }
    ::AnimationState* Shared(::Animation* animation) { return animation->GetState(Texts::kSharedClipName); }
    // The empty test clip would end at once: this one holds its last pose and goes on playing.
    void PlayOnPastTheEnd(::Animation* animation) { Shared(animation)->SetWrapMode(kWrapModeClampForever); }

    std::vector<AnimationClip*> m_Clips;
    LogCapture m_Log;
};
} // namespace

// The two comparisons, in their order: not below the end goes to the end (NaN too), then not above
// the start goes to the start.
TEST_F(AnimationClipTimingTest, EveryFrameHoldsTheSharedClipsTimeInsideTheWindow)
{
    ::Animation* animation = nullptr;
    Api::GameObject* object = Animated(Texts::kSharedClipName, &animation);
    auto* player = object->AddComponentOfType<AnimationWindowPlayer>();
    Frame(); // start
    ASSERT_TRUE(animation->IsPlaying());
    PlayOnPastTheEnd(animation);
    EXPECT_EQ(player->animation->get_gameObject(), object);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float time;
        float held;
    } cases[] = {{7.3f, 5.0f}, {5.0f, 5.0f}, {4.999f, 4.999f}, {2.5f, 2.5f}, {-0.2f, 0.0f}, {0.0f, 0.0f}, {nan, 5.0f}, {inf, 5.0f}, {-inf, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        Shared(animation)->SetTime(c.time);
        Frame();
        EXPECT_EQ(Shared(animation)->GetTime(), c.held);
        EXPECT_TRUE(animation->IsPlaying());
    }
}

TEST_F(AnimationClipTimingTest, AScheduledStopLeavesTheClampRunningForATenthOfASecondThenStops)
{
    ::Animation* animation = nullptr;
    Api::GameObject* object = Animated(Texts::kSharedClipName, &animation);
    auto* player = object->AddComponentOfType<AnimationWindowPlayer>();
    Frame();
    PlayOnPastTheEnd(animation);
    player->ScheduleStop();
    player->ScheduleStop(); // a second request only stops again
    Shared(animation)->SetTime(9.0f);
    int playedFrames = 0;
    while (playedFrames < 30)
    {
        Frame();
        if (!animation->IsPlaying())
            break;
        EXPECT_EQ(Shared(animation)->GetTime(), 5.0f) << "the clamp runs until the stop";
        ++playedFrames;
    }
    // Scheduled between the fixture's frames, the call comes due a few frames early; it never waits longer.
    EXPECT_GE(playedFrames, 2);
    EXPECT_LE(playedFrames * kFrameTime, AnimationWindowPlayer::kStopDelaySeconds + 0.5 * kFrameTime);
    Frames(3);
    EXPECT_FALSE(animation->IsPlaying());
    // The engine's animation classes the script layer does not hold yet are reported once per process,
    // by whichever test first evaluates an animation: only the game's own failures count here.
    EXPECT_EQ(m_Log.CountContaining("Exception"), 0u);
}

// Its trigger entry asks for the stop through the same operation.
TEST_F(AnimationClipTimingTest, TheObjectsTriggerSchedulesTheStop)
{
    ::Animation* animation = nullptr;
    Api::GameObject* object = Animated(Texts::kSharedClipName, &animation);
    object->AddComponentOfType<AnimationWindowPlayer>();
    Api::GameObject* toucher = Object("Toucher");
    MakeToucher(toucher);
    Frame();
    Touch(toucher, object);
    EXPECT_TRUE(animation->IsPlaying());
    FramesFor(AnimationWindowPlayer::kStopDelaySeconds + kFrameTime);
    EXPECT_FALSE(animation->IsPlaying());
}

TEST_F(AnimationClipTimingTest, WithoutAnAnimationOrWithoutTheSharedClipEveryFrameFails)
{
    Api::GameObject* bare = Object("Bare");
    auto* player = bare->AddComponentOfType<AnimationWindowPlayer>();
    EXPECT_EQ(Raised([&] { player->PlayAtStart(); }), kNullReference);
    EXPECT_EQ(player->animation, nullptr);
    EXPECT_EQ(Raised([&] { player->Update(); }), kNullReference);

    ::Animation* animation = nullptr;
    Api::GameObject* other = Animated("Other", &animation);
    auto* otherPlayer = other->AddComponentOfType<AnimationWindowPlayer>();
    otherPlayer->PlayAtStart();
    EXPECT_TRUE(animation->IsPlaying()) << "the default clip plays whatever its name";
    EXPECT_EQ(Raised([&] { otherPlayer->Update(); }), kNullReference);
}

// Six seconds, past the end of any shorter clip, and nothing plays.
TEST_F(AnimationClipTimingTest, TheTimeSetterParksTheSharedClipAtSixSecondsWithoutPlaying)
{
    ::Animation* animation = nullptr;
    Api::GameObject* object = Animated(Texts::kSharedClipName, &animation);
    object->AddComponentOfType<AnimationTimeSetter>();
    Frame();
    EXPECT_EQ(Shared(animation)->GetTime(), AnimationTimeSetter::kParkedTime);
    EXPECT_FALSE(animation->IsPlaying());

    Api::GameObject* bare = Object("Bare");
    auto* setter = bare->AddComponentOfType<AnimationTimeSetter>();
    EXPECT_EQ(Raised([&] { setter->ParkAtStart(); }), kNullReference);
}
