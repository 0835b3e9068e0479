#include <gtest/gtest.h>

#include <string>

#include "Tests/Classes/LevelFlowSources.h"

namespace
{
namespace fs = std::filesystem;

// The level is finished at frame 115; ten frames later its overlay fades to black.
constexpr int kShotFrame = 125;
constexpr uint8_t kDarkenedGrey = 30;
constexpr int kQuitFrame = 170;

// The three scenes of the level flow (Tests/Classes/GameTest/LevelFlowData): the start, the menu and
// level 1 at build index 2.
std::map<std::string, std::string> Sources()
{
    const fs::path scene = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "LevelFlowData";
    std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
    for (const char* stem : {"globalgamemanagers.assets", "level0", "level1", "level2"})
        sources[stem] = ScenePlayHarness::ReadText(scene / (std::string(stem) + ".json"));
    return sources;
}
using LevelFlowSources::At;
} // namespace

// The game's road in the player: the start scene asks for level 1 behind the loading screen's fade,
// three replayed taps move the player tile by tile, each step message reaches the loading screen's
// count, the goal finishes the level, and the menu follows. The preferences hold the level's best of
// 3 moves and the progress keys.
TEST(LevelFlowPlayer, ThreeTapsFinishLevelOneAndTheMenuFollowsWithTheBestMovesStored)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(Sources(), {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(LevelFlowSources::ThreeTaps(kQuitFrame), kShotFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    // Ten frames into the fade to black the overlay hides most of the grey clear colour (51).
    const uint8_t centre = play.frame.Pixel(play.frame.width / 2, play.frame.height / 2)[0];
    EXPECT_LT(centre, kDarkenedGrey) << int(centre);

    const size_t start = At(play.log, "scene 0 started");
    const size_t level = At(play.log, "scene 2 started");
    const size_t goal = At(play.log, "goal reached");
    const size_t menu = At(play.log, "scene 1 started");
    EXPECT_LT(start, level);
    EXPECT_LT(level, goal);
    EXPECT_LT(goal, menu);
    EXPECT_NE(play.log.find("level complete 0, best of level 1 0"), std::string::npos) << play.log; // cleared by the load
    EXPECT_NE(play.log.find("scene 1 started at frame"), std::string::npos);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;

    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    for (const char* entry : {R"("BestMoves1":3)", R"("CurrentLevel":1)", R"("UnlockedLevel":1)", R"("LevelFinished":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
    // The menu scene's probe reads the record the level left.
    EXPECT_NE(play.log.find("level complete 1, best of level 1 3"), std::string::npos) << play.log;
}
