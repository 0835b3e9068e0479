#include <gtest/gtest.h>

#include <string>

#include "Scripts/Game/GameTexts.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;
namespace Texts = Game::Texts;

// The start and menu scenes of the level flow and the goal level at build index 2
// (Tests/Classes/GameTest/GoalLevelData): a gradient background behind a row of four tiles, the
// character on the first, a background-fade goal on the second, a level goal on the last, the move
// display with a par of 2.
constexpr const char* kScenes = R"("scenes": ["Assets/Scenes/Start.tavix", "Assets/Scenes/Menu.tavix", "Assets/Scenes/Level1.tavix"])";

// Taps on the tiles at z = 1, 2 and 3 of the level, seen from above (the replay's y runs downwards).
constexpr const char* kReplay = R"({"events": [
    {"frame": 70, "type": "touchBegan", "finger": 0, "x": 320, "y": 663},
    {"frame": 71, "type": "touchEnded", "finger": 0, "x": 320, "y": 663},
    {"frame": 90, "type": "touchBegan", "finger": 0, "x": 320, "y": 473},
    {"frame": 91, "type": "touchEnded", "finger": 0, "x": 320, "y": 473},
    {"frame": 110, "type": "touchBegan", "finger": 0, "x": 320, "y": 284},
    {"frame": 111, "type": "touchEnded", "finger": 0, "x": 320, "y": 284},
    {"frame": 420, "type": "quit"}]})";

// The level's overlay has faded in and no tap has come yet.
constexpr int kGradientFrame = 66;
// A full channel and an empty one, as read back.
constexpr int kStrong = 180;
constexpr int kWeak = 60;
// One early tap onto the fade goal's tile, entered some ten frames later; 0.3 s on, its 101 frames
// of fade run, and the frame is read before the player moves again.
constexpr const char* kFadeReplay = R"({"events": [
    {"frame": 30, "type": "touchBegan", "finger": 0, "x": 320, "y": 663},
    {"frame": 31, "type": "touchEnded", "finger": 0, "x": 320, "y": 663},
    {"frame": 210, "type": "quit"}]})";
constexpr int kFadedFrame = 200;

std::map<std::string, std::string> Sources()
{
    const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path();
    std::string managers = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    const std::string oneScene = R"("scenes": ["Assets/Scenes/Start.tavix"])";
    const std::string images = R"("m_AssemblyNames": ["TavixEngine.dll")";
    EXPECT_NE(managers.find(oneScene), std::string::npos);
    EXPECT_NE(managers.find(images), std::string::npos);
    managers.replace(managers.find(oneScene), oneScene.size(), kScenes);
    managers.replace(managers.find(images), images.size(), R"("m_AssemblyNames": ["TavixEngine.dll", "TavixEngine.UI.dll", "GameTest.dll")");
    std::map<std::string, std::string> sources = {{"globalgamemanagers", managers}};
    for (const char* stem : {"level0", "level1"})
        sources[stem] = ScenePlayHarness::ReadText(data / "LevelFlowData" / (std::string(stem) + ".json"));
    for (const char* stem : {"globalgamemanagers.assets", "level2"})
        sources[stem] = ScenePlayHarness::ReadText(data / "GoalLevelData" / (std::string(stem) + ".json"));
    return sources;
}

size_t At(const std::string& log, const std::string& line)
{
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    return at;
}

std::string Display(int moves, int firstStar, int secondStar)
{
    return std::string(Texts::kMoveLabelPrefix) + std::to_string(moves) + Texts::kMoveLabelSeparator + "2, stars " + std::to_string(firstStar) +
           " " + std::to_string(secondStar);
}
} // namespace

// Three replayed taps walk the character into the level goal: the move display counts them against
// the scene's par of 2 and drops its first star on the third, the goal finishes the level two
// seconds later with the offset of 1, and the menu follows. Before the taps the background camera
// draws the gradient: red at the top row, blue at the bottom.
TEST(GoalLevelPlayer, TapsWalkIntoTheGoalOverTheGradientAndTheMenuFollows)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(Sources(), {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(kReplay, kGradientFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;

    const int middle = play.frame.width / 2;
    const std::vector<int> top = play.frame.RgbFromBottom(middle, play.frame.height - 1);
    const std::vector<int> bottom = play.frame.RgbFromBottom(middle, 0);
    // Read back as drawn: the screenshot carries a faint constant tint, so the bounds leave room.
    EXPECT_GT(top[0], kStrong) << top[0] << " " << top[1] << " " << top[2];
    EXPECT_LT(top[1], kWeak);
    EXPECT_LT(top[2], kWeak);
    EXPECT_GT(bottom[2], kStrong) << bottom[0] << " " << bottom[1] << " " << bottom[2];
    EXPECT_LT(bottom[0], kWeak);
    EXPECT_LT(bottom[1], kWeak);

    const size_t level = At(play.log, "scene 2 started");
    const size_t first = At(play.log, Display(1, 1, 1));
    const size_t second = At(play.log, Display(2, 1, 1));
    const size_t third = At(play.log, Display(3, 0, 1));
    const size_t menu = At(play.log, "scene 1 started");
    EXPECT_LT(level, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, menu);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;

    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    // Finished with the offset of 1: the menu comes back at the finished level itself.
    for (const char* entry : {R"("BestMoves1":3)", R"("CurrentLevel":0)", R"("UnlockedLevel":1)", R"("LevelFinished":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}

// The background-fade goal on the first tile: the character stepping onto it fades the gradient over
// 101 frames to its goal colours (green at the top, yellow at the bottom).
TEST(GoalLevelPlayer, PassingTheFadeGoalTurnsTheBackgroundToItsGoalColours)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(Sources(), {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(kFadeReplay, kFadedFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_GT(play.frame.width, 0) << play.log;
    const int middle = play.frame.width / 2;
    const std::vector<int> top = play.frame.RgbFromBottom(middle, play.frame.height - 1);
    const std::vector<int> bottom = play.frame.RgbFromBottom(middle, 0);
    EXPECT_LT(top[0], kWeak) << top[0] << " " << top[1] << " " << top[2];
    EXPECT_GT(top[1], kStrong);
    EXPECT_LT(top[2], kWeak);
    EXPECT_GT(bottom[0], kStrong) << bottom[0] << " " << bottom[1] << " " << bottom[2];
    EXPECT_GT(bottom[1], kStrong);
    EXPECT_LT(bottom[2], kWeak);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
}
