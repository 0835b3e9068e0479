#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's motion scene played headless in the test player on the replay's virtual 30 Hz clock:
// the poses its recorder logs after every frame's updates are compared with the linear curves, frame by
// frame, from the last frame that still showed the start.
namespace
{
struct Pose
{
    float moverX = 0, moverTurn = 0, turner = 0, pulser = 0, body = 0, stopped = 0;
    int tweens = 0;
};

std::map<int, Pose> Poses(const std::string& log)
{
    std::map<int, Pose> poses;
    const std::string mark = "pose ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Pose pose;
        if (std::sscanf(log.c_str() + at, "pose %d: mover %f %f turner %f pulser %f body %f stopped %f tweens %d", &frame, &pose.moverX,
                        &pose.moverTurn, &pose.turner, &pose.pulser, &pose.body, &pose.stopped, &pose.tweens) == 8)
            poses[frame] = pose;
    }
    return poses;
}

constexpr int kFramesPerSecond = 30;
constexpr float kTolerance = 1e-4f;
} // namespace

TEST(TweenScenePlayer, TheGamesTweensMoveTurnScaleStopAndFadeOnTheFrameClock)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "TweenMotionAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "TweenMotionScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 90, "type": "quit"}]})", 85);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("tweens started at frame 5: 6, body stepped in the fixed update True"), std::string::npos) << play.log;

    const std::map<int, Pose> poses = Poses(play.log);
    ASSERT_GT(poses.size(), 60u) << play.log;
    // The frame whose update applied progress 0: the last with the mover still at its start.
    int start = -1;
    for (const auto& [frame, pose] : poses)
        if (pose.moverX == 0.0f)
            start = frame;
    ASSERT_GE(start, 5) << play.log;

    for (const auto& [frame, pose] : poses)
    {
        if (frame < start)
            continue;
        SCOPED_TRACE(frame);
        const float t = std::min(1.0f, static_cast<float>(frame - start) / kFramesPerSecond);
        EXPECT_NEAR(pose.moverX, 3.0f * t, kTolerance);
        EXPECT_NEAR(pose.turner, 90.0f * t, 1e-2f);
        if (frame - start < 15)
        {
            EXPECT_NEAR(pose.pulser, 1.0f + (frame - start) / 15.0f, kTolerance) << "the first pass of the ping-pong";
        }
        EXPECT_GE(pose.pulser, 1.0f - kTolerance);
        EXPECT_LE(pose.pulser, 2.0f + kTolerance);
        if (frame >= 10)
        {
            EXPECT_EQ(pose.stopped, poses.at(10).stopped) << "stopped at frame 10, it stays";
        }
    }
    EXPECT_LT(poses.at(10).stopped, 0.0f);
    EXPECT_GT(poses.at(10).stopped, -3.0f);

    // The move's completion message starts the quarter turn; the turn's message comes in the same frame.
    const int done = start + kFramesPerSecond;
    EXPECT_NE(play.log.find("mover done at frame " + std::to_string(done) + " with arrived"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("turner done at frame " + std::to_string(done)), std::string::npos) << play.log;
    for (int frame = done; frame <= done + 20; ++frame)
    {
        SCOPED_TRACE(frame);
        const float t = std::min(1.0f, static_cast<float>(frame - done - 1) / 15.0f);
        if (frame > done)
        {
            EXPECT_NEAR(poses.at(frame).moverTurn, 90.0f * std::max(0.0f, t), 1e-2f);
        }
    }
    // The rigid body was moved through physics to its end; the ping-pong never ends.
    EXPECT_NEAR(poses.at(80).body, 2.0f, kTolerance);
    EXPECT_EQ(poses.at(80).tweens, 1) << "only the ping-pong is left";

    ASSERT_GT(play.frame.width, 8);
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{play.frame.width / 2, play.frame.height / 2}})
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(play.frame.Pixel(x, y)[channel], 2) << "the faded screen is black at " << x << "," << y;
}
