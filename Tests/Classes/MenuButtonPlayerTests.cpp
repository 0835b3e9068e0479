#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/LevelFlowSources.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// The three scenes with the level probe's schedule replaced by `schedule` (its JSON fields).
ScenePlayHarness::Play PlayMenuButton(ScenePlayHarness& harness, const std::string& schedule, const std::string& replay)
{
    std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
    const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "MenuButtonData";
    for (const char* stem : {"globalgamemanagers.assets", "level0", "level1", "level2"})
        sources[stem] = ScenePlayHarness::ReadText(data / (std::string(stem) + ".json"));
    if (!schedule.empty())
        sources["level2"] = ReplacedOnce(sources["level2"], R"("firstReportFrame": 40, "turnAtFrame": 45, "secondReportFrame": 75, "backAtFrame": 80)", schedule);
    std::string log;
    EXPECT_TRUE(harness.Build(sources, {}, log)) << log;
    ScenePlayHarness::Play play = harness.Run(replay);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "does not exist"), 0u) << play.log;
    return play;
}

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
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = PlayMenuButton(harness, "", kReplay);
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

// The panel follows the animator's parameter, not the open flag: after Open (parameter true, the flag
// and the scale untouched) a toggle hides the panel yet sets the flag and swells the button; the next
// turn shrinks it and clears both; a turn while closed changes nothing.
TEST(MenuButtonPlayer, AfterOpenAToggleHidesThePanelButSetsTheFlagAndTurnsOnlyCloseAnOpenMenu)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = PlayMenuButton(
        harness,
        R"("openAtFrame": 5, "firstReportFrame": 8, "toggleAtFrame": 10, "secondReportFrame": 40, "turnAtFrame": 45, "secondTurnAtFrame": 80, "thirdReportFrame": 100)",
        R"({"events": [{"frame": 120, "type": "quit"}]})");
    const size_t opened = LevelFlowSources::At(play.log, "menu button at frame 8: scale 1 open False parameter True");
    const size_t toggled = LevelFlowSources::At(play.log, "menu button at frame 40: scale 2 open True parameter False");
    const size_t closed = LevelFlowSources::At(play.log, "menu button at frame 100: scale 0.5 open False parameter False");
    EXPECT_LT(opened, toggled);
    EXPECT_LT(toggled, closed);
}
