#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// A scene whose one camera clears with the render settings' six-sided sky (Tests/Classes/SkyScene:
// a solid colour per face), played headless in the test player. The camera at the origin looks along
// +z, so the whole frame shows the front face; without the sky it would be the grey background.
namespace
{
TEST(SkyScenePlayer, CameraClearingWithTheSkyShowsItsFrontFace)
{
    ScenePlayHarness harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
    const std::filesystem::path scene = std::filesystem::path(TAVIX_UI_SCENES).parent_path().parent_path() / "SkyScene";
    for (const char* face : {"front", "back", "left", "right", "up", "down"})
        harness.AddContentFile(scene / ("sky-" + std::string(face) + ".png"), "Textures/sky-scene-" + std::string(face) + ".png");
    std::string log;
    ASSERT_TRUE(harness.Build({{"level0", ScenePlayHarness::ReadText(scene / "level0.json")}}, {}, log)) << log;

    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 6, "type": "quit"}]})", 3);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{play.frame.width / 2, play.frame.height / 2}, {20, 20},
                                                                {play.frame.width - 20, play.frame.height - 20}})
    {
        const std::vector<int> rgb = play.frame.RgbFromBottom(x, y);
        EXPECT_GE(rgb[0], 250) << "at " << x << ", " << y;
        EXPECT_LE(rgb[1], 5) << "at " << x << ", " << y;
        EXPECT_LE(rgb[2], 5) << "at " << x << ", " << y;
    }
}
} // namespace
