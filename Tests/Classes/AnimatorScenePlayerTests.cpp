#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
constexpr int kQuitFrame = 20;
// The mover's cube (half a metre, orange) slides from x -1 to 1 at y -2.5 in half a second: seen from
// (0, 1, -10) with a 50 degree view on 640 x 1136, its centre stands at row 994 and columns 198 to 442.
constexpr int kCubeRow = 994;
constexpr int kLeftColumn = 198;
constexpr int kRightColumn = 442;
constexpr int kEarlyFrame = 2;  // the blend has barely begun: the cube at the left
constexpr int kLateFrame = 15;  // half a second on the 30 Hz clock: the slide's right end

bool IsBackground(const ScenePlayHarness::Frame& frame, int x, int y)
{
    const uint8_t* p = frame.Pixel(x, y);
    return std::abs(p[0] - 31) <= 3 && std::abs(p[1] - 38) <= 3 && std::abs(p[2] - 56) <= 3;
}

// The demonstration level's animator plays in the headless player: its cube is at the slide's left end
// early on and at its right end half a second later.
TEST(AnimatorScenePlayer, TheLevelsAnimatorSlidesItsCubeAcrossTheScreen)
{
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build({}, {}, log)) << log;
    const std::string replay = R"({"events": [{"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})";
    const ScenePlayHarness::Play early = harness.Run(replay, kEarlyFrame);
    ASSERT_EQ(early.status, 0) << early.log;
    ASSERT_GT(early.frame.width, 0) << early.log;
    const ScenePlayHarness::Play late = harness.Run(replay, kLateFrame);
    ASSERT_EQ(late.status, 0) << late.log;
    ASSERT_GT(late.frame.width, 0) << late.log;

    EXPECT_FALSE(IsBackground(early.frame, kLeftColumn, kCubeRow)) << "the cube starts at the left";
    EXPECT_TRUE(IsBackground(early.frame, kRightColumn, kCubeRow));
    EXPECT_TRUE(IsBackground(late.frame, kLeftColumn, kCubeRow)) << "the cube has slid away";
    EXPECT_FALSE(IsBackground(late.frame, kRightColumn, kCubeRow)) << "and stands at the right";
    const uint8_t* cube = late.frame.Pixel(kRightColumn, kCubeRow);
    EXPECT_GT(cube[0], cube[2]) << "the orange material: " << int(cube[0]) << " " << int(cube[1]) << " " << int(cube[2]);
}
} // namespace
