#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;

// The key flies from (0, 0, 20) home to (0, 0, 1), the gap before the goal; its switch (1, 0, 1)
// lies beside the home's face, so the character standing there meets the key as it lands. The
// column at x = -1 leads round to the goal without the key.
constexpr const char* kHazardLevel = R"({"level": 0, "title": "Hazard",
  "tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1]}, {"at": [0, 0, 2], "kind": "goal"},
    {"at": [1, 0, 0]}, {"at": [1, 0, 1]}, {"at": [-1, 0, -1]}, {"at": [-1, 0, 0]}, {"at": [-1, 0, 1]}, {"at": [-1, 0, 2]}],
  "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"}, "goal": {"tile": [0, 0, 2], "face": "+y"},
  "mechanics": ["hazard", {"name": "key rotator", "key": [0, 0, 1], "switch": [1, 0, 1]}],
  "camera": {"position": [3, 8, -6], "size": 5}, "par": 5})";
constexpr int kFirstTapFrame = 60;
constexpr int kFramesBetweenTaps = 25;
constexpr int kQuitFrame = 330;

} // namespace

// The generated level in the player, the hazard's trigger on the character: the solver's five taps
// round the column walk past tiles and the goal's and switch's triggers without setting the hazard
// off, and finish the level.
TEST(HazardLevelPlayer, TheSolversWayRoundTheKeyNeverSetsTheHazardOff)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path sources = harness.Scratch() / "Sources";
    fs::create_directories(sources);
    std::ofstream(sources / "level-00.json") << kHazardLevel;
    // A second level, so that this one finishes through its own goal rather than the finale.
    fs::copy_file(fs::path(TAVIX_LEVELS_DIR) / "level-01.json", sources / "level-01.json");
    SceneFlowBuild::BuildWithProbe(harness, sources.string());

    LevelSource::Level level;
    LevelSource::Error error;
    ASSERT_TRUE(LevelSource::ReadFile((sources / "level-00.json").string(), level, error)) << error.Message();
    // Framed as the build frames it: the solver's camera is the scene's.
    const LevelSolver::Result solved = LevelFraming::SolveFramed(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    std::vector<LevelGrid::Cell> solution;
    for (const LevelSolver::Step& step : solved.solution)
        solution.push_back(step.tile);
    // The way through the switch is as short, but the key would land beside the character.
    EXPECT_EQ(std::count(solution.begin(), solution.end(), LevelGrid::Cell{1, 0, 1}), 0);

    const ScenePlayHarness::Play play = SceneFlowBuild::PlayFrom(harness, LevelScene::kFirstLevelScene, SceneFlowBuild::TapsOnTops(LevelView::Camera(level.cameraPosition, level.cameraSize, level.cameraTarget), solution, kFirstTapFrame, kFramesBetweenTaps), kQuitFrame);
    EXPECT_EQ(play.log.find(Game::Texts::kHazardText), std::string::npos) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(SceneFlowBuild::Preferences(harness) / "com.tavix.puzzle.json");
    EXPECT_NE(stored.find(std::string("\"") + Game::Texts::kBestMovesKeys[0] + "\":5"), std::string::npos) << stored;
}
