/*
 * Steps the game frame by frame with an idle motion on a bare object, tracking the extremes of
 * position and scale and counting the Tweener components the motion leaves on its host.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Scripts/Game/Staging/IdleMotions.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/ScriptFrames.h"

using Game::DelayedIdleBob;
using Game::RandomHover;
namespace Api = TavixEngine;

namespace
{
class IdleMotionsTest : public ScriptFrames
{
public:
    static int32_t Tweens(Api::GameObject* host) { return host->GetComponentsOfType<Support::Tweener>()->Length(); }
};
} // namespace

// The bob's two tweens start in the frame its delay ends (the first frame for none); then the object
// sinks slightly and grows slightly, back and forth.
TEST_F(IdleMotionsTest, TheIdleBobStartsAfterItsDelayAndBreathes)
{
    for (const float delay : {0.0f, 1.0f})
    {
        SCOPED_TRACE(delay);
        // Gives the second delay a fresh scene, since both cases share one test body.
        TearDown();
        SetUp();
        Api::GameObject* host = Host("Bob");
        host->get_transform()->set_position(Api::Vector3(0.0f, 2.0f, 0.0f));
        host->AddComponentOfType<DelayedIdleBob>()->startDelay = delay;
        Frame();
        if (delay > 0.0f)
        {
            // One frame has already run, so half the delay still ends before the tweens are due;
            // the second half plus a frame crosses that point.
            Frames(static_cast<int>(delay / kFrameTime / 2.0f));
            EXPECT_EQ(Tweens(host), 0);
            Frames(static_cast<int>(delay / kFrameTime / 2.0f) + 1);
        }
        EXPECT_EQ(Tweens(host), 2);
        float lowest = 2.0f, largest = 1.0f;
        // Two tween lengths cover the way out and back, so the extreme falls inside the loop.
        for (int i = 0; i < static_cast<int>(2.0f * DelayedIdleBob::kSeconds / kFrameTime); ++i)
        {
            Frame();
            lowest = std::min(lowest, Position(host).y);
            largest = std::max(largest, Scale(host).x);
        }
        EXPECT_NEAR(lowest, 2.0f - DelayedIdleBob::kSink, 1e-2f);
        EXPECT_NEAR(largest, DelayedIdleBob::kGrownScale, 1e-2f);
    }
}

TEST_F(IdleMotionsTest, AHoverRisesByARandomHeightAndComesBack)
{
    Api::GameObject* host = Host("Hover");
    host->AddComponentOfType<RandomHover>();
    float highest = 0.0f;
    for (int i = 0; i < static_cast<int>(2.0 * RandomHover::kSecondsMax / kFrameTime); ++i)
    {
        Frame();
        highest = std::max(highest, Position(host).y);
        EXPECT_NEAR(Position(host).x, 0.0f, 1e-6f);
    }
    // Heights are sampled once per frame and can miss the peak, so the lower bound is looser than
    // the upper one.
    EXPECT_GE(highest, RandomHover::kHeightMin - 0.05f);
    EXPECT_LE(highest, RandomHover::kHeightMax + 1e-3f);
    EXPECT_EQ(Tweens(host), 1);
}
