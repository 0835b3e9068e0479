#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelMenuButton.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;
using SceneFlowBuild::PlayFrom;
using SceneFlowBuild::ScenesOf;

constexpr int kFirstTapFrame = 60;
constexpr int kFramesBetweenTaps = 25;
// The button's tween takes 0.7 s (21 frames at the player's 30 Hz).
constexpr int kOpenShotFrame = kFirstTapFrame + 30;
constexpr int kQuitFrame = 330;
// The card's left end, 3 pixels in (left of the back control), and its middle row.
constexpr int kCardX = LevelMenuButton::kCardCentre[0] - LevelMenuButton::kCardSize[0] / 2 + 3;
constexpr int kCardY = LevelMenuButton::kCardCentre[1];
// Named points of the open panel: just inside the second star's right point, the card's top left
// and top right corners 3 pixels in, and the gap between the grown button's bottom and the card.
constexpr int kStarPoint[2] = {386, 111};
constexpr int kCardTop = LevelMenuButton::kCardCentre[1] - LevelMenuButton::kCardSize[1] / 2 + 3;
constexpr int kCardRight = LevelMenuButton::kCardCentre[0] + LevelMenuButton::kCardSize[0] / 2 - 3;
constexpr int kButtonGap[2] = {LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonGrownBottom + LevelMenuButton::kCardGap / 2};

bool IsCard(const uint8_t* p)
{
    return p[2] > p[0] + 30 && p[2] < 120;
}

std::string TapOnButton(int frame)
{
    return ScenePlayHarness::TapEvents(frame, LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonCentre[1]);
}

// Chapter 1's first three levels built by the level tool, as the game's build writes them.
class LevelMenuButtonPlayer : public SceneFlowBuild::SharedBuild<LevelMenuButtonPlayer>
{
public:
    static void SetUpTestSuite() { SceneFlowBuild::BuildBundledWithProbe(Harness(), {"level-00.json", "level-01.json", "level-02.json"}); }
};
} // namespace

// Level 0 as generated: a tap in the top right corner opens the panel (its card comes down under the
// button with the back control on it); with the card left open the solver's taps on the board still
// walk the character into the goal, none of them taken for the back control: the best of 2 moves is
// stored and the finish, not the way back, opens the menu.
TEST_F(LevelMenuButtonPlayer, TheCornerTapOpensThePanelAndTheBoardStillTakesTaps)
{
    const LevelSolver::Result solved = LevelSolver::Solve(BundledLevel(0));
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    std::string events = TapOnButton(kFirstTapFrame);
    int frame = kOpenShotFrame + 10;
    for (const LevelSolver::Step& step : solved.solution)
    {
        events += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        frame += kFramesBetweenTaps;
    }
    const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene, events, kQuitFrame, "", kOpenShotFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;

    // The card is blue-grey at its left end, the back control on its centre orange-red.
    const uint8_t* card = play.frame.Pixel(kCardX, kCardY);
    EXPECT_GT(card[2], card[0] + 30) << int(card[0]) << " " << int(card[1]) << " " << int(card[2]);
    const uint8_t* back = play.frame.Pixel(kCardX + 60, kCardY);
    EXPECT_GT(back[0], back[2] + 80) << int(back[0]) << " " << int(back[1]) << " " << int(back[2]);
    // The open card keeps clear of the stars and of the grown button: the second star's point is
    // yellow, both top corners of the card are the card's, the gap under the button is neither.
    const uint8_t* star = play.frame.Pixel(kStarPoint[0], kStarPoint[1]);
    EXPECT_TRUE(star[0] > 200 && star[1] > 180 && star[2] < 110) << int(star[0]) << " " << int(star[1]) << " " << int(star[2]);
    for (int x : {kCardX, kCardRight})
    {
        const uint8_t* corner = play.frame.Pixel(x, kCardTop);
        EXPECT_TRUE(IsCard(corner)) << "card corner at " << x << ": " << int(corner[0]) << " " << int(corner[1]) << " " << int(corner[2]);
    }
    const uint8_t* gap = play.frame.Pixel(kButtonGap[0], kButtonGap[1]);
    EXPECT_FALSE(IsCard(gap) || gap[0] > 150) << "under the button: " << int(gap[0]) << " " << int(gap[1]) << " " << int(gap[2]);

    // The finish returns to the menu.
    EXPECT_EQ(ScenesOf(play.log), (std::vector<int>{LevelScene::kFirstLevelScene, 1})) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(SceneFlowBuild::Preferences(Harness()) / "com.tavix.puzzle.json");
    EXPECT_NE(stored.find(R"("BestMoves1":2)"), std::string::npos) << stored;
}

// Level 1 as generated: the corner tap opens the panel and a tap on its back control stores the
// level being left (1) under the current level and opens the menu scene.
TEST_F(LevelMenuButtonPlayer, ThePanelsBackControlStoresTheLevelAndOpensTheMenu)
{
    const std::string events = TapOnButton(kFirstTapFrame) + ScenePlayHarness::TapEvents(kOpenShotFrame, kCardX + 60, kCardY);
    const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene + 1, events, kOpenShotFrame + 60);
    EXPECT_EQ(ScenesOf(play.log), (std::vector<int>{LevelScene::kFirstLevelScene + 1, 1})) << play.log;
    const size_t menu = play.log.find("scene 1 active");
    ASSERT_NE(menu, std::string::npos) << play.log;
    EXPECT_EQ(play.log.compare(play.log.find("current level", menu), 15, "current level 1"), 0) << play.log;
}
