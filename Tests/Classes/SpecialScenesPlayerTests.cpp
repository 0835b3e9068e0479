#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;
using namespace LevelSpecialScenes;
using SceneFlowBuild::BuildWithProbe;
using SceneFlowBuild::Flow;

// The whole build of Content/Levels, made once for the suite.
class SpecialScenesPlayer : public SceneFlowBuild::SharedBuild<SpecialScenesPlayer>
{
public:
    static void SetUpTestSuite() { BuildWithProbe(Harness(), TAVIX_LEVELS_DIR); }
};
} // namespace

// The scene-flow table: each special scene opened on its own, what the player does there, and the
// scenes that follow until the menu. The end card (which the build's last level opens) loads the
// finale's end scene after a second, which returns to the menu; the tap-to-continue card (chapter
// 2's last level) steps back to chapter 1's intro reveal at a release in its bottom left corner and
// on to chapter 3's ending goal in its bottom right, or returns to the menu when left alone; the
// intro reveal opens its chest and returns to the menu; the ending goal takes one tap onto it,
// resets the current level and goes back to the menu.
TEST_F(SpecialScenesPlayer, EachSpecialSceneLeadsOnUntilTheMenu)
{
    const LevelView::Camera endingCamera(std::array<float, 3>{3, 8, -6}.data(), 3);
    const auto goal = endingCamera.ScreenPoint(LevelView::FaceCentre({0, 0, 1}, LevelGrid::Direction::PlusY));
    struct Case
    {
        int scene;
        std::string events;
        int quitFrame;
        std::vector<int> flow;
    };
    const Case kCases[] = {
        {kEndCardScene, "", 480, {kEndCardScene, kFinaleEndScene, 1}},
        {kTapToContinueScene, ScenePlayHarness::TapEvents(60, 20, 1120), 600, {kTapToContinueScene, kIntroRevealScene, 1}},
        {kTapToContinueScene, ScenePlayHarness::TapEvents(60, 620, 1120), 200, {kTapToContinueScene, kEndingGoalScene}},
        {kTapToContinueScene, "", 420, {kTapToContinueScene, 1}},
        {kEndingGoalScene, ScenePlayHarness::TapEvents(60, goal[0], goal[1]), 420, {kEndingGoalScene, 1}},
    };
    for (const Case& c : kCases)
    {
        std::string log;
        EXPECT_EQ(Flow(Harness(), c.scene, c.events, c.quitFrame, log), c.flow) << "from scene " << c.scene << "\n" << log;
        // The ending goal stored 0 under the current level before the menu came up.
        const size_t menu = log.find("scene 1 active");
        if (c.scene == kEndingGoalScene && menu != std::string::npos)
        {
            EXPECT_EQ(log.compare(log.find("current level", menu), 15, "current level 0"), 0) << log;
        }
    }
}

// The build's last level finishes through the finale: a build of one two-move level, whose goal is
// the staged finale; the solver's taps reach it, and 6.1 seconds later its loading screen opens the
// end card, then the finale's end scene and the menu follow.
TEST(SpecialScenesFinale, TheLastLevelFinishesThroughTheFinaleIntoTheEndCard)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path folder = harness.Scratch() / "Sources";
    fs::create_directories(folder);
    std::ofstream(folder / "level-00.json") << R"({"level": 0, "title": "Row",
      "tiles": [{"at": [0, 0, -1]}, {"at": [0, 0, 0]}, {"at": [0, 0, 1], "kind": "goal"}],
      "character": {"tile": [0, 0, -1], "up": "+y", "facing": "+z"},
      "goal": {"tile": [0, 0, 1], "face": "+y"},
      "camera": {"position": [3, 8, -6], "size": 5}, "par": 2})";
    BuildWithProbe(harness, folder.string());
    LevelSource::Level level;
    LevelSource::Error error;
    ASSERT_TRUE(LevelSource::ReadFile((folder / "level-00.json").string(), level, error)) << error.Message();
    const LevelSolver::Result solved = LevelFraming::SolveFramed(level);
    std::string taps;
    int frame = 60;
    for (const LevelSolver::Step& step : solved.solution)
    {
        taps += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        frame += 25;
    }
    std::string log;
    const std::vector<int> flow = Flow(harness, LevelScene::kFirstLevelScene, taps, 780, log);
    EXPECT_EQ(flow, (std::vector<int>{LevelScene::kFirstLevelScene, kEndCardScene, kFinaleEndScene, 1})) << log;
    // The end card came no sooner than the finale's 6.1 seconds (183 frames) after the last tap.
    const std::string cardActive = "scene " + std::to_string(kEndCardScene) + " active at frame ";
    const size_t card = log.find(cardActive);
    ASSERT_NE(card, std::string::npos) << log;
    EXPECT_GE(std::atoi(log.c_str() + card + cardActive.size()), frame + 183 - 25) << log;
}

// The intro reveal's chest, lit and turned to show its top, at rest with its lid swung open: the
// middle of its top shows the gold inside, its front face the lit wood, well apart from the dark
// background (unlit, seen square-on with its lid turning in place, it was a dark square).
TEST_F(SpecialScenesPlayer, TheIntroRevealsChestShowsItsLidOpening)
{
    // The glide and the lid's turn are over by this frame; the menu's return has not come yet.
    constexpr int kOpenFrame = 130;
    constexpr int kInside[2] = {320, 590};
    constexpr int kFront[2] = {260, 670};
    const ScenePlayHarness::Play play = SceneFlowBuild::PlayFrom(Harness(), kIntroRevealScene, "", kOpenFrame + 2, R"("CurrentLevel": 5)", kOpenFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;
    const uint8_t* inside = play.frame.Pixel(kInside[0], kInside[1]);
    EXPECT_TRUE(inside[0] > 200 && inside[1] > 170 && inside[2] < 130) << int(inside[0]) << " " << int(inside[1]) << " " << int(inside[2]);
    const uint8_t* front = play.frame.Pixel(kFront[0], kFront[1]);
    const uint8_t* background = play.frame.Pixel(kFront[0], LevelView::kScreenHeight - 100);
    EXPECT_GT(front[0], background[0] + 50) << int(front[0]) << " " << int(front[1]) << " " << int(front[2]);
    EXPECT_GT(front[0], front[2] + 40) << "wood, not grey: " << int(front[0]) << " " << int(front[1]) << " " << int(front[2]);
}
