#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's explosion scene played headless on the replay's virtual 30 Hz clock: a cube with a
// combined-mode mesh exploder and one with a fragment-mode exploder, both exploded at frame 5 by the
// scene's recorder, which logs what they left after every frame.
namespace
{
struct Sample
{
    int vertices = 0;
    float extent = 0;
    int fragments = 0;
    float lowest = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "explosion ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        if (std::sscanf(log.c_str() + at, "explosion %d: combined %d %f fragments %d %f", &frame, &s.vertices, &s.extent, &s.fragments,
                        &s.lowest) == 5)
            samples[frame] = s;
    }
    return samples;
}

constexpr int kExplosionFrame = 5;
constexpr int kCubeTriangles = 12;
constexpr int kFramesPerSecond = 30;
constexpr float kFadeSeconds = 0.5f + 1.0f; // the scene's fade delay and duration
} // namespace

TEST(ExplosionPlayer, BothCubesBurstIntoPiecesThatMoveApartFadeAndGo)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ExplosionAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ExplosionScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 85, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("exploded at 5"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("no fade counterpart"), std::string::npos) << "the lit shader fades: " << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 70u) << play.log;

    const Sample& burst = samples.at(kExplosionFrame);
    EXPECT_EQ(burst.vertices, 6 * kCubeTriangles) << "six vertices a triangle";
    EXPECT_EQ(burst.fragments, kCubeTriangles) << "one body a triangle";

    // While the pieces live the combined mesh's bounds grow and the fragments fall.
    const int gone = kExplosionFrame + static_cast<int>(kFadeSeconds * kFramesPerSecond) + 2;
    float extent = burst.extent;
    float lowest = burst.lowest;
    for (int frame = kExplosionFrame + 1; frame < gone - 3; ++frame)
    {
        const Sample& s = samples.at(frame);
        ASSERT_EQ(s.vertices, 6 * kCubeTriangles) << frame;
        EXPECT_GT(s.extent, extent) << frame;
        EXPECT_EQ(s.fragments, kCubeTriangles) << frame;
        ASSERT_TRUE(std::isfinite(s.lowest)) << frame;
        extent = s.extent;
        lowest = s.lowest;
    }
    EXPECT_LT(lowest, burst.lowest - 1.0f) << "the fragments fell under gravity";

    // After the fade delay and duration both are removed: the faded objects and the timed ones.
    for (int frame = gone; frame <= 80; ++frame)
    {
        EXPECT_EQ(samples.at(frame).vertices, -1) << frame;
        EXPECT_EQ(samples.at(frame).fragments, 0) << frame;
    }
}
