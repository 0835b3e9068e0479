#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's level-mechanics scene played headless on the replay's virtual 30 Hz clock: a touch
// drags the lid at the centre open (its press reaches the scroller as the pointer-down message on
// its collider), a player falls through a scaling pad and a count-gated trigger, and a ripple grows
// in from its mirrored scale. A recorder logs the poses after every frame.
namespace
{
struct Sample
{
    float lid = 0, grown = 0, offset = 0, padX = 0, padZ = 0, ripple = 0, player = 0;
    int way = 0, wall = 0, obstacle = 0;
};

std::map<int, Sample> Samples(const std::string& log)
{
    std::map<int, Sample> samples;
    const std::string mark = "mechanics ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        int frame = 0;
        Sample s;
        if (std::sscanf(log.c_str() + at, "mechanics %d: lid %f grown %f offset %f pad %f %f way %d wall %d ripple %f player %f obstacle %d", &frame,
                        &s.lid, &s.grown, &s.offset, &s.padX, &s.padZ, &s.way, &s.wall, &s.ripple, &s.player, &s.obstacle) == 11)
            samples[frame] = s;
    }
    return samples;
}

// The lid's centre on the 640 x 1136 frame; the drag goes 200 pixels up from it (half of a full drag).
constexpr int kCentreX = 320;
constexpr int kCentreY = 568;
constexpr int kDragPixels = 200;
constexpr int kCurtainX = 503;
constexpr int kObstacleY = 873; // 2.5 below the lid
constexpr int kPress = 40, kMove = 43, kRelease = 46;
constexpr float kTolerance = 1e-3f;

std::string Touch(int frame, const char* type, int x, int y)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) + R"(, "y": )" +
           std::to_string(y) + "},";
}

bool IsClearColour(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* pixel = frame.Pixel(x, y);
    return std::abs(pixel[0] - 64) <= 1 && std::abs(pixel[1] - 128) <= 1 && std::abs(pixel[2] - 191) <= 1;
}
} // namespace

TEST(MechanicsScenePlayer, TheLidOpensByDragThePadAndGateAnswerTheFallingPlayerAndTheRippleGrowsIn)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "MechanicsAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "MechanicsScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    EXPECT_EQ(log.find("Error while reading"), std::string::npos) << log;
    const std::string events = Touch(kPress, "touchBegan", kCentreX, kCentreY) + Touch(kMove, "touchMoved", kCentreX, kCentreY - kDragPixels) +
                               Touch(kRelease, "touchEnded", kCentreX, kCentreY - kDragPixels) + R"({"frame": 95, "type": "quit"})";
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [)" + events + "]}", 90);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(play.log.find("Exception"), std::string::npos) << play.log;
    const std::map<int, Sample> samples = Samples(play.log);
    ASSERT_GT(samples.size(), 80u) << play.log;

    // Before the press the lid is whole and the texture still; halfway through the drag it is half.
    const Sample before = samples.at(kPress - 1);
    EXPECT_EQ(before.lid, 1.0f);
    EXPECT_EQ(before.offset, 0.0f);
    const Sample dragged = samples.at(kRelease - 1);
    EXPECT_NEAR(dragged.lid, 0.5f, kTolerance) << play.log;
    EXPECT_NEAR(dragged.grown, 0.5f, kTolerance);
    EXPECT_NEAR(dragged.offset, 3.0f * 0.5f - 1.67f, kTolerance);
    EXPECT_EQ(dragged.obstacle, 1);

    // The reference faces 0: the release opens, removes the obstacle and scrolls the texture on.
    const Sample late = samples.at(85);
    EXPECT_NEAR(late.lid, 0.0001f, kTolerance);
    EXPECT_EQ(late.obstacle, 0);
    EXPECT_NEAR(samples.at(85).offset - samples.at(75).offset, 10 * 0.05f, kTolerance);

    // The player fell through the pad (flattened and spread) and the gate (the way opened at count 0).
    EXPECT_LT(late.player, -3.0f);
    EXPECT_NEAR(late.padX, 1.035555f, kTolerance);
    EXPECT_NEAR(late.padZ, 0.001f, kTolerance);
    EXPECT_EQ(late.way, 1);
    EXPECT_EQ(late.wall, 0);
    EXPECT_EQ(samples.at(1).way, 0);

    // The ripple starts mirrored and has grown in after its delay and its second.
    EXPECT_NEAR(samples.at(1).ripple, -16.11f, kTolerance);
    EXPECT_NEAR(late.ripple, 0.99999994f, kTolerance);

    ASSERT_EQ(play.frame.width, 640) << play.log;
    EXPECT_TRUE(IsClearColour(play.frame, kCentreX, kObstacleY)) << "the obstacle is gone";
    EXPECT_FALSE(IsClearColour(play.frame, kCurtainX, kCentreY)) << "the curtain is still drawn";
}
