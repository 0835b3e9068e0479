#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelMenuButton.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;
using GameScreenPoints::At;
using GameScreenPoints::Describe;
using GameScreenPoints::Near;
using GameScreenPoints::Rgb;
using SceneFlowBuild::PlayFrom;

// The overlays have faded by then.
constexpr int kShotFrame = 70;
constexpr int kTolerance = 30;
constexpr Rgb kTextColour = {255, 230, 179};
constexpr Rgb kChapterButtonColour = {89, 115, 153};
constexpr Rgb kCardColour = {38, 51, 89};
constexpr Rgb kBackColour = {242, 102, 77};
constexpr Rgb kPipColour = {140, 217, 255};
constexpr Rgb kWhite = {255, 255, 255};
constexpr int kMoveLimitLevel = 5;

// The menu's chapter buttons and sound switch, y from the top.
constexpr int kChapterButtonX[] = {80, 240, 400, 560};
constexpr int kChapterButtonY = 998;
constexpr int kChapterButtonHalf[] = {75, 42};
constexpr int kSoundSwitch[] = {580, 1088};
// The level's stars, y from the top, and the 48-pixel square each once was.
constexpr int kLevelStarX[] = {280, 360};
constexpr int kLevelStarY = 120;
constexpr int kOldLevelStarHalf = 24;

// With TAVIX_SHOTS_DIR set, the last screenshot is kept there under the name.
void KeepShot(ScenePlayHarness& harness, const char* name)
{
    if (const char* folder = std::getenv("TAVIX_SHOTS_DIR"))
        fs::copy_file(harness.Scratch() / "frame.png", fs::path(folder) / (std::string(name) + ".png"), fs::copy_options::overwrite_existing);
}

// The pixels of the rectangle (centre, half sizes) near the colour.
int CountNear(const ScenePlayHarness::Frame& frame, int x, int y, int halfWidth, int halfHeight, const Rgb& colour)
{
    int count = 0;
    for (int py = y - halfHeight; py <= y + halfHeight; ++py)
    {
        for (int px = x - halfWidth; px <= x + halfWidth; ++px)
            count += Near(At(frame, px, py), colour, kTolerance) ? 1 : 0;
    }
    return count;
}

// Chapter 1 as the game's build writes it, with its card after the last level.
class GameControlsPlayer : public SceneFlowBuild::SharedBuild<GameControlsPlayer>
{
public:
    static void SetUpTestSuite()
    {
        SceneFlowBuild::BuildBundledWithProbe(Harness(), {"level-00.json", "level-01.json", "level-02.json", "level-03.json", "level-04.json",
                                                          "level-05.json", "level-06.json", "level-07.json"});
    }
};
} // namespace

// The menu with chapter 2 open and level 0's best at its par: each chapter button shows its label's
// pixels over the button's colour; each star is a star, its top point past the square it replaced
// and that square's corner the background; the sound switch shows the speaker with its waves, and
// after a tap on it the speaker with a cross.
TEST_F(GameControlsPlayer, TheMenuLabelsItsButtonsDrawsStarsAndShowsTheSoundSetting)
{
    // The sound is on, as the start loader stores it at every start.
    const std::string preferences = R"("CurrentLevel": 0, "UnlockedLevel": 8, "BestMoves1": 2, ")" + std::string(Game::Texts::kSoundPreferenceKey) + R"(": 1)";
    ScenePlayHarness::Play play = PlayFrom(Harness(), 1, "", kShotFrame + 10, preferences, kShotFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "menu");
    for (int b = 0; b < 4; ++b)
    {
        SCOPED_TRACE("chapter button " + std::to_string(b + 2));
        // The button's colour at its top edge, the label's pixels within it.
        const Rgb edge = At(play.frame, kChapterButtonX[b], kChapterButtonY - kChapterButtonHalf[1] + 3);
        EXPECT_FALSE(Near(edge, kTextColour, kTolerance)) << Describe(edge);
        EXPECT_GT(CountNear(play.frame, kChapterButtonX[b], kChapterButtonY, kChapterButtonHalf[0] - 4, kChapterButtonHalf[1] - 4, kTextColour), 150);
    }
    for (int s = 0; s < 3; ++s)
    {
        SCOPED_TRACE("star " + std::to_string(s));
        const int x = GameScreenPoints::kStarX[s], y = GameScreenPoints::kStarY;
        EXPECT_TRUE(GameScreenPoints::StarShown(play.frame, s)) << Describe(At(play.frame, x, y));
        EXPECT_TRUE(Near(At(play.frame, x, y - 33), GameScreenPoints::kStarColour, kTolerance)) << Describe(At(play.frame, x, y - 33));
        EXPECT_TRUE(Near(At(play.frame, x + 27, y - 27), GameScreenPoints::kBackground, kTolerance)) << Describe(At(play.frame, x + 27, y - 27));
    }
    // The icon spans the 80-pixel switch: the speaker's body at 0.3 of its width, the cross's stroke
    // at 0.7, between the two waves.
    const int left = kSoundSwitch[0] - 40;
    const int speaker = left + 24, cross = left + 56, y = kSoundSwitch[1];
    EXPECT_TRUE(Near(At(play.frame, speaker, y), kWhite, kTolerance)) << Describe(At(play.frame, speaker, y));
    EXPECT_FALSE(Near(At(play.frame, cross, y), kWhite, kTolerance)) << Describe(At(play.frame, cross, y));

    const std::string tap = ScenePlayHarness::TapEvents(kShotFrame, kSoundSwitch[0], kSoundSwitch[1]);
    play = PlayFrom(Harness(), 1, tap, kShotFrame + 30, preferences, kShotFrame + 20);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "menu-sound-off");
    EXPECT_TRUE(Near(At(play.frame, speaker, y), kWhite, kTolerance)) << Describe(At(play.frame, speaker, y));
    EXPECT_TRUE(Near(At(play.frame, cross, y), kWhite, kTolerance)) << Describe(At(play.frame, cross, y));
}

// Level 5, with its move limit: both stars are stars past their old squares; the stage pips are pale
// blue dots in their own row in the top left corner, level with the counter, none of them yellow
// and none near the stars; the menu button shows its three bars.
TEST_F(GameControlsPlayer, AMoveLimitLevelDrawsItsStarsAndItsStagePipsApart)
{
    const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene + kMoveLimitLevel, "", kShotFrame + 10, "", kShotFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "level-05");
    for (int x : kLevelStarX)
    {
        SCOPED_TRACE("star at " + std::to_string(x));
        EXPECT_TRUE(Near(At(play.frame, x, kLevelStarY), GameScreenPoints::kStarColour, kTolerance));
        EXPECT_TRUE(Near(At(play.frame, x, kLevelStarY - kOldLevelStarHalf - 3), GameScreenPoints::kStarColour, kTolerance))
            << Describe(At(play.frame, x, kLevelStarY - kOldLevelStarHalf - 3));
        EXPECT_TRUE(Near(At(play.frame, x + kOldLevelStarHalf - 2, kLevelStarY - kOldLevelStarHalf + 2), GameScreenPoints::kBackground, kTolerance));
    }
    // Level 5 has 9 stages: 7 pips at first, 17 pixels apart from x = 21.
    for (int p = 0; p < 7; ++p)
        EXPECT_TRUE(Near(At(play.frame, 21 + 17 * p, 60), kPipColour, kTolerance)) << p << " " << Describe(At(play.frame, 21 + 17 * p, 60));
    EXPECT_TRUE(Near(At(play.frame, 21 + 17 * 7, 60), GameScreenPoints::kBackground, kTolerance));
    EXPECT_EQ(CountNear(play.frame, 60, 60, 60, 30, GameScreenPoints::kStarColour), 0);
    EXPECT_EQ(CountNear(play.frame, 320, 120, 80, 34, kPipColour), 0);
    // The icon's middle bar is dark, the button around it light.
    const int bx = LevelView::kMenuButtonCentre[0], by = LevelView::kMenuButtonCentre[1];
    EXPECT_LT(At(play.frame, bx, by)[0], 100) << Describe(At(play.frame, bx, by));
    EXPECT_GT(At(play.frame, bx, by - 6)[0], 200) << Describe(At(play.frame, bx, by - 6));
}

// The chapter card: its title's two words on two lines, each drawn; the prompt that names the bottom
// corners above them, and in each corner a marker with its arrow, inside the zone (64 x 113 pixels)
// where a release steps on and clear of the rest of the bottom band, where a release does nothing.
TEST_F(GameControlsPlayer, TheChapterCardShowsBothWordsOfItsTitleAndMarksTheCornersItAsksToTap)
{
    const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelSpecialScenes::kTapToContinueScene, "", kShotFrame + 10, "", kShotFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "chapter-card");
    // The title's box is centred 200 pixels above the screen's centre, 151 high: "Chapter" stands on
    // a baseline 8 pixels above the middle, "complete" on one 76 below it. One line cut to "Chapter"
    // would stand between the two bands: its capitals from 18 above the middle, its descender to 50
    // below.
    const int middle = LevelView::kScreenHeight / 2 - 200;
    EXPECT_GT(CountNear(play.frame, 320, middle - 42, 300, 17, kTextColour), 400);
    EXPECT_GT(CountNear(play.frame, 320, middle + 63, 300, 10, kTextColour), 400);
    // The prompt 410 pixels below the centre, above the corners' band.
    EXPECT_GT(CountNear(play.frame, 320, LevelView::kScreenHeight / 2 + 410, 280, 18, kTextColour), 300);
    constexpr int kZoneWidth = 64;
    constexpr int kZoneHeight = 113;
    const int zoneTop = LevelView::kScreenHeight - kZoneHeight;
    const int markerY = LevelView::kScreenHeight - kZoneHeight / 2;
    for (int x : {kZoneWidth / 2, LevelView::kScreenWidth - kZoneWidth / 2})
    {
        SCOPED_TRACE("the corner at x " + std::to_string(x));
        EXPECT_TRUE(Near(At(play.frame, x, zoneTop + 8), kChapterButtonColour, kTolerance)) << Describe(At(play.frame, x, zoneTop + 8));
        EXPECT_TRUE(Near(At(play.frame, x, LevelView::kScreenHeight - 8), kChapterButtonColour, kTolerance));
        EXPECT_GT(CountNear(play.frame, x, markerY, 20, 30, kTextColour), 60) << "the arrow";
        EXPECT_TRUE(Near(At(play.frame, x, zoneTop - 3), GameScreenPoints::kBackground, kTolerance)) << Describe(At(play.frame, x, zoneTop - 3));
        const int beside = x < LevelView::kScreenWidth / 2 ? kZoneWidth + 3 : LevelView::kScreenWidth - kZoneWidth - 3;
        EXPECT_TRUE(Near(At(play.frame, beside, markerY), GameScreenPoints::kBackground, kTolerance)) << Describe(At(play.frame, beside, markerY));
    }
    EXPECT_EQ(CountNear(play.frame, 320, markerY, 240, 50, kChapterButtonColour), 0) << "nothing marks the band between the corners";
}

// Level 0: the corner tap opens the card under the button with its labelled back control, before any
// move and again while the goal's zoom runs after the solution (the scene darkening as it ends): the
// back control's left and top edges at the same pixels each time, told by hue.
TEST_F(GameControlsPlayer, TheMenuButtonOpensThePanelAtOnePlaceBeforeAndDuringTheGoalsZoom)
{
    const LevelSolver::Result solved = LevelSolver::Solve(BundledLevel(0));
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    const int backLeft = LevelMenuButton::kCardCentre[0] - LevelMenuButton::kBackSize[0] / 2;
    const int backTop = LevelMenuButton::kCardCentre[1] - LevelMenuButton::kBackSize[1] / 2;
    const int cardY = LevelMenuButton::kCardCentre[1];
    auto tap = [](int frame) { return ScenePlayHarness::TapEvents(frame, LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonCentre[1]); };
    auto card = [](const Rgb& c) { return c[2] > 1.9 * c[0] && c[2] > c[1]; };
    auto back = [](const Rgb& c) { return c[0] > 2.5 * c[2] && c[0] > c[1]; };
    auto check = [&](const ScenePlayHarness::Frame& frame) {
        EXPECT_TRUE(card(At(frame, backLeft - 4, cardY))) << Describe(At(frame, backLeft - 4, cardY));
        EXPECT_TRUE(back(At(frame, backLeft + 4, cardY))) << Describe(At(frame, backLeft + 4, cardY));
        EXPECT_TRUE(card(At(frame, backLeft + 40, backTop - 4))) << Describe(At(frame, backLeft + 40, backTop - 4));
        EXPECT_TRUE(back(At(frame, backLeft + 40, backTop + 4))) << Describe(At(frame, backLeft + 40, backTop + 4));
    };

    ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene, tap(40), kShotFrame + 10, "", kShotFrame);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "level-00-menu-open");
    {
        SCOPED_TRACE("before any move");
        check(play.frame);
        // The label's white letters on the back control.
        EXPECT_GT(CountNear(play.frame, LevelMenuButton::kCardCentre[0], cardY, LevelMenuButton::kBackSize[0] / 2 - 4,
                            LevelMenuButton::kBackSize[1] / 2 - 4, kWhite),
                  150);
    }
    // The second tap's move arrives 12 frames later; the zoom runs from there.
    std::string events;
    int frame = 40;
    for (const LevelSolver::Step& step : solved.solution)
    {
        events += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        frame += 25;
    }
    const int zoomTap = frame - 5;
    play = PlayFrom(Harness(), LevelScene::kFirstLevelScene, events + tap(zoomTap), zoomTap + 40, "", zoomTap + 25);
    ASSERT_GT(play.frame.width, 0) << play.log;
    KeepShot(Harness(), "level-00-menu-open-zoom");
    {
        SCOPED_TRACE("during the goal's zoom");
        check(play.frame);
    }
}
