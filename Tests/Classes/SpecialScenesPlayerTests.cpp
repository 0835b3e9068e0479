#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelPicture.h"
#include "Tools/LevelTool/LevelReplay.h"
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
// ending goal after a second, which takes one tap onto it, resets the current level and goes back to
// the menu; the chapter card (every other chapter's last level opens it) steps to the next chapter's
// reveal beside it at a release in either bottom corner, and a release anywhere else does nothing: left
// alone, or tapped in its middle, it returns to the menu after its 11 seconds; the reveal opens its
// chest and returns to the menu.
TEST_F(SpecialScenesPlayer, EachSpecialSceneLeadsOnUntilTheMenu)
{
    const LevelSource::Level ending = EndingLevel();
    const LevelView::Camera endingCamera(ending.cameraPosition, ending.cameraSize, ending.cameraTarget);
    const auto goal = endingCamera.ScreenPoint(LevelView::FaceCentre(ending.goalTile, LevelGrid::Direction::PlusY));
    // The card's timed return, in frames from its start.
    constexpr int kCardReturnFrames = 11 * 30;
    struct Case
    {
        const char* what;
        int scene;
        std::string events;
        int quitFrame;
        std::vector<int> flow;
        int menuNoSooner; // the frame before which the menu must not come
    };
    const Case kCases[] = {
        {"the end card", kEndCardScene, ScenePlayHarness::TapEvents(90, goal[0], goal[1]), 480, {kEndCardScene, kEndingGoalScene, 1}, 0},
        {"the card's left corner", kTapToContinueScene, ScenePlayHarness::TapEvents(60, 20, 1120), 600, {kTapToContinueScene, kIntroRevealScene, 1}, 0},
        {"the card's right corner", kTapToContinueScene, ScenePlayHarness::TapEvents(60, 620, 1120), 600,
         {kTapToContinueScene, kNextChapterRevealScene, 1}, 0},
        {"the card left alone", kTapToContinueScene, "", 420, {kTapToContinueScene, 1}, kCardReturnFrames},
        {"the card's middle", kTapToContinueScene, ScenePlayHarness::TapEvents(60, 320, 568) + ScenePlayHarness::TapEvents(90, 320, 1120), 420,
         {kTapToContinueScene, 1}, kCardReturnFrames},
        {"the ending goal", kEndingGoalScene, ScenePlayHarness::TapEvents(60, goal[0], goal[1]), 420, {kEndingGoalScene, 1}, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        std::string log;
        EXPECT_EQ(Flow(Harness(), c.scene, c.events, c.quitFrame, log), c.flow) << log;
        EXPECT_GE(ScenePlayHarness::FrameOf(log, "scene 1 active"), c.menuNoSooner) << log;
        // The ending goal stored 0 under the current level before the menu came up.
        const size_t menu = log.find("scene 1 active");
        if (c.flow[1] == kEndingGoalScene || c.scene == kEndingGoalScene)
        {
            ASSERT_NE(menu, std::string::npos) << log;
            EXPECT_EQ(log.compare(log.find("current level", menu), 15, "current level 0"), 0) << log;
        }
    }
}

namespace
{
// A replay's events as the scene-flow runs take them: without its quit, each ending in a comma.
std::string EventsOf(LevelReplay::Replay replay)
{
    replay.events.pop_back();
    const std::string json = LevelReplay::Json(replay);
    const size_t open = json.find('[') + 1;
    return json.substr(open, json.rfind(']') - open) + ",";
}
} // namespace

// Each chapter's road on: its last level, replayed to its finish, opens the chapter card, whose
// bottom corner (the left after odd chapters, the right after even ones) steps to the next chapter's
// reveal; that returns to the menu, where the automatic advance centres the next chapter's first
// level, its picture in the centre item. The last chapter ends through the end card on the ending
// goal, whose tap starts the game over: the menu on level 0.
TEST_F(SpecialScenesPlayer, EachChaptersLastLevelLeadsOnToTheNextChaptersFirstLevelInTheMenu)
{
    // The probe opens the stored scene on its first frames.
    constexpr int kProbeSceneStart = 2;
    // The exit scene shown this long before its tap: the card at once, the ending goal after the end
    // card's second and its own fade-in.
    constexpr int kCardTapAfter = 30;
    constexpr int kEndingTapAfter = 90;
    // From the card's tap: the reveal's glide, its lid and its timed return, the menu's advance.
    constexpr int kRevealToSettledMenu = 660;
    // From the ending goal's tap: its two fades, then the menu.
    constexpr int kEndingToMenu = 420;
    // The menu's automatic advance: the stars' dismissal, the scroll, the settle.
    constexpr int kAdvanceFrames = 75;
    constexpr double kMatched = 12;
    const LevelSource::Level ending = EndingLevel();
    const auto goal = LevelView::Camera(ending.cameraPosition, ending.cameraSize, ending.cameraTarget)
                          .ScreenPoint(LevelView::FaceCentre(ending.goalTile, LevelGrid::Direction::PlusY));
    struct Road
    {
        int level;
        std::array<int, 2> tap; // where the exit scene is tapped
        std::vector<int> specials;
        int centred;
    };
    const Road kRoads[] = {
        {7, {20, 1120}, {kTapToContinueScene, kIntroRevealScene}, 8},
        {15, {620, 1120}, {kTapToContinueScene, kNextChapterRevealScene}, 16},
        {23, {20, 1120}, {kTapToContinueScene, kIntroRevealScene}, 24},
        {31, {620, 1120}, {kTapToContinueScene, kNextChapterRevealScene}, 32},
        {39, {goal[0], goal[1]}, {kEndCardScene, kEndingGoalScene}, 0},
    };
    for (const Road& r : kRoads)
    {
        SCOPED_TRACE("level " + std::to_string(r.level));
        const LevelSource::Level level = BundledLevel(r.level);
        const LevelSolver::Result solved = LevelSolver::Solve(level);
        ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << solved.reason;
        LevelReplay::Replay replay;
        std::string error;
        ASSERT_TRUE(LevelReplay::Write(level, solved.solution, kProbeSceneStart, replay, error)) << error;
        const bool last = r.specials.front() == kEndCardScene;
        const int tapFrame = replay.quitFrame + (last ? kEndingTapAfter : kCardTapAfter);
        const int shotFrame = tapFrame + (last ? kEndingToMenu : kRevealToSettledMenu);
        const std::string events = EventsOf(replay) + ScenePlayHarness::TapEvents(tapFrame, r.tap[0], r.tap[1]);
        const std::string stored = "\"CurrentLevel\": " + std::to_string(r.level) + ", \"UnlockedLevel\": " + std::to_string(r.level);
        const ScenePlayHarness::Play play =
            SceneFlowBuild::PlayFrom(Harness(), LevelScene::kFirstLevelScene + r.level, events, shotFrame + 1, stored, shotFrame);
        std::vector<int> flow = {LevelScene::kFirstLevelScene + r.level};
        flow.insert(flow.end(), r.specials.begin(), r.specials.end());
        flow.push_back(1);
        const std::vector<int> scenes = SceneFlowBuild::ScenesOf(play.log);
        EXPECT_EQ(scenes, flow) << play.log;
        const int menuFrame = ScenePlayHarness::FrameOf(play.log, "scene 1 active");
        EXPECT_LE(menuFrame + (last ? 0 : kAdvanceFrames), shotFrame) << "the menu settled before the shot";
        EXPECT_GT(play.frame.width, 0);
        // The pictures say nothing past a wrong road or a missing shot.
        if (scenes != flow || play.frame.width == 0)
            continue;
        const double centred = GameScreenPoints::CentreItemMismatch(play.frame, LevelPicture::Draw(BundledLevel(r.centred)));
        EXPECT_LT(centred, kMatched) << "level " << r.centred << "'s picture in the centre";
        EXPECT_GT(GameScreenPoints::CentreItemMismatch(play.frame, LevelPicture::Draw(level)), centred + kMatched) << "the finished level's";
    }
}

// The build's last level finishes through the finale: a build of one two-move level, whose goal is
// the staged finale; the solver's taps reach it, and 6.1 seconds later its loading screen opens the
// end card, then the ending goal follows.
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
    EXPECT_EQ(flow, (std::vector<int>{LevelScene::kFirstLevelScene, kEndCardScene, kEndingGoalScene})) << log;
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
