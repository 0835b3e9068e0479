// The replay-clock scene played headless on a replay: its probe draws from the engine's generator and
// from a tick-seeded one, plays a 0.3 s sound, holds the main thread 0.6 s on the wall, then paints two
// cubes from what it found; above them a particle system with a seed of its own sprays sparks. What a
// replay's frame shows follows the replay alone: the sound still plays four frames (0.13 s of the
// replay's clock) after it started, however long the wall took, and two runs started in different
// seconds draw the same frame.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
constexpr int kShotFrame = 8;
constexpr int kQuitFrame = 10;
// Screen points of the two cubes' centres on the 640 x 1136 surface (camera at z -10, cubes at x -1.5
// and 1.5).
constexpr int kEngineCubeX = 172;
constexpr int kTickCubeX = 468;
constexpr int kCubeY = 568;

struct Painted
{
    std::vector<int> engineCube;
    std::vector<int> tickCube;
    // The sparks' band above the cubes, every pixel.
    std::vector<uint8_t> sparks;
};

constexpr int kSparksTop = 150;
constexpr int kSparksBottom = 420;

Painted PlayOnce(ScenePlayHarness& harness)
{
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("replay clock probe: playing"), std::string::npos) << play.log;
    if (play.frame.rgba.empty())
        return {};
    const auto rgb = [&](int x) {
        const uint8_t* pixel = play.frame.Pixel(x, kCubeY);
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    const uint8_t* band = play.frame.Pixel(0, kSparksTop);
    return {rgb(kEngineCubeX), rgb(kTickCubeX), std::vector<uint8_t>(band, band + static_cast<size_t>(kSparksBottom - kSparksTop) * play.frame.width * 4)};
}

// Returns once the wall clock's second has changed: the engine's generator is seeded from it.
void WaitForTheNextSecond()
{
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
} // namespace

TEST(ReplayClockPlayer, SoundsAndDrawsFollowTheReplayNotTheWallClock)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const std::filesystem::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "ReplayClockAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "ReplayClockScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const Painted first = PlayOnce(harness);
    ASSERT_EQ(first.engineCube.size(), 3u);
    EXPECT_EQ(first.engineCube[0], 255) << "the sound had stopped: its mix ran on the wall clock";
    WaitForTheNextSecond();
    const Painted second = PlayOnce(harness);
    ASSERT_EQ(second.engineCube.size(), 3u);
    EXPECT_EQ(second.engineCube, first.engineCube) << "the engine's draws followed the second the run started in";
    EXPECT_EQ(second.tickCube, first.tickCube) << "the tick-seeded draws followed the system's tick count";
    EXPECT_TRUE(second.sparks == first.sparks) << "the sparks' seed followed the second the run started in";
}
