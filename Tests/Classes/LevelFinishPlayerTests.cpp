#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Scripts/Game/LoadingScreen.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"

// Every level of the build played to its finish in the real player, headless, from its replay as
// `tavix-levels replay` writes it. Level 0 opens from the start scene with fresh preferences; every
// other level from preferences that unlock it and make it the current one: the start loader opens
// the menu on it and a tap on the carousel's centre opens it through the loading screen.
namespace
{
namespace fs = std::filesystem;

// The start loader waits a second, then loads level 0 on the next frames.
constexpr int kStartLoaderFrame = 30;
constexpr int kSceneSwitchFrames = 2;
// By this frame the menu's overlay has faded; its carousel's centre, y from the top.
constexpr int kMenuTapFrame = 60;
constexpr int kCarouselCentreX = 320;
constexpr int kCarouselCentreY = 568;

// The frame the level's scene starts on, by the road the player takes to it.
int LevelStartFrame(int index)
{
    if (index == 0)
        return kStartLoaderFrame + kSceneSwitchFrames;
    // The tap ends a frame later; the loading screen fades to black before it releases the load.
    return kMenuTapFrame + 1 + LevelReplay::FadeOutFrames() + kSceneSwitchFrames;
}

// The preferences entry "Key":value as the player stores them.
std::string Entry(const char* key, int value)
{
    return "\"" + std::string(key) + "\":" + std::to_string(value);
}

class LevelFinishPlayer : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P(LevelFinishPlayer, TheReplayOfItsSolutionFinishesTheLevel)
{
    const int index = GetParam();
    const LevelSource::Level level = BundledLevel(index);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << "level " << index << ": " << solved.reason;
    LevelReplay::Replay replay;
    std::string error;
    ASSERT_TRUE(LevelReplay::Write(level, solved.solution, LevelStartFrame(index), replay, error)) << "level " << index << ": " << error;
    std::string events = LevelReplay::Json(replay);
    if (index > 0)
        events.insert(events.find('[') + 1, ScenePlayHarness::TapEvents(kMenuTapFrame, kCarouselCentreX, kCarouselCentreY));

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    fs::create_directories(preferences);
    if (index > 0)
        std::ofstream(preferences / "com.tavix.puzzle.json", std::ios::trunc)
            << "{" << Entry(Game::Texts::kCurrentLevelKey, index) << ", " << Entry(Game::Texts::kUnlockedLevelKey, index) << "}";
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(events);
    const std::string stored = ScenePlayHarness::ReadText(preferences / "com.tavix.puzzle.json");

    // Where the run stopped, for a failure's message: the steps the replay had begun by the frame
    // of the last stored record, and the log's end.
    std::string steps;
    for (size_t k = 0; k < solved.solution.size(); ++k)
        steps += "\n  frame " + std::to_string(replay.stepFrames[k]) + ": " + LevelSolver::StepText(solved.solution[k]);
    const std::string context = "level " + std::to_string(index) + " (replay of " + std::to_string(replay.quitFrame) + " frames):" + steps +
                                "\nstored " + stored + "\nlog " + play.log.substr(play.log.size() > 3000 ? play.log.size() - 3000 : 0);

    ASSERT_EQ(play.status, 0) << context;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << context;
    EXPECT_EQ(play.log.find("-> replay ended before the load of scene"), std::string::npos) << "the replay ended before the finish's load was released; " << context;
    // The loading screen's FinishLevel logs the level's number, counted from 1.
    EXPECT_NE(play.log.find("\n" + std::to_string(index + 1) + "\n"), std::string::npos) << "FinishLevel never ran; " << context;
    EXPECT_NE(stored.find(Entry(Game::Texts::kBestMovesKeys[index], solved.moves)), std::string::npos) << "the par of " << solved.moves << "; " << context;
    EXPECT_NE(stored.find(Entry(Game::Texts::kUnlockedLevelKey, index + 1)), std::string::npos) << context;
    EXPECT_NE(stored.find(Entry(Game::Texts::kLevelFinishedKey, 1)), std::string::npos) << context;
    const int exit = LevelSpecialScenes::ExitSceneOf(index, LevelSource::kLevelCount - 1);
    const int exitScene = exit == 0 ? Game::LoadingScreen::kMenuScene : exit;
    EXPECT_NE(play.log.find("in scene " + std::to_string(exitScene) + "\n"), std::string::npos) << "the exit is scene " << exitScene << "; " << context;
    std::printf("level %d: %zu steps, replay of %d frames\n", index, solved.solution.size(), replay.quitFrame);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFinishPlayer, testing::Range(0, LevelSource::kLevelCount),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
