#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/LevelFlowSources.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// A tap on the level's menu button at the screen's centre (Tests/Classes/GameTest/MenuButtonData): the
// level is build index 2, the probe reports at its frames 40 and 75, posts the turn-started message at
// 45 and takes the way back to the menu at 80.
constexpr const char* kReplay = R"({"events": [
    {"frame": 10, "type": "touchBegan", "finger": 0, "x": 320, "y": 568},
    {"frame": 11, "type": "touchEnded", "finger": 0, "x": 320, "y": 568},
    {"frame": 130, "type": "quit"}]})";
} // namespace

// The tap opens the panel: 0.7 s later the button is at twice its size, open, and the panel's animator
// parameter is true; a turn starting closes it (half size, parameter false); the way back stores the
// level's index 0 and the menu scene follows.
TEST(MenuButtonPlayer, ATapOpensThePanelATurnClosesItAndTheWayBackStoresTheLevel)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
    const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "MenuButtonData";
    for (const char* stem : {"globalgamemanagers.assets", "level0", "level1", "level2"})
        sources[stem] = ScenePlayHarness::ReadText(data / (std::string(stem) + ".json"));
    std::string log;
    ASSERT_TRUE(harness.Build(sources, {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);

    const ScenePlayHarness::Play play = harness.Run(kReplay);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "does not exist"), 0u) << play.log;
    const size_t opened = LevelFlowSources::At(play.log, "menu button at frame 40: scale 2 open True parameter True");
    const size_t closed = LevelFlowSources::At(play.log, "menu button at frame 75: scale 0.5 open False parameter False");
    const size_t menu = LevelFlowSources::At(play.log, "scene 1 started");
    EXPECT_LT(opened, closed);
    EXPECT_LT(closed, menu);

    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    EXPECT_NE(stored.find(R"("CurrentLevel":0)"), std::string::npos) << stored;
}
