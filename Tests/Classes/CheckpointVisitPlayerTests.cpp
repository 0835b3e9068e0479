#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelMenuButton.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;
using SceneFlowBuild::PlayFrom;
using SceneFlowBuild::ScenesOf;

// Level 36 of the bundled levels (build index 38): six moves a life, the checkpoint at (0, 0, -2).
constexpr int kLevel = 36;
constexpr int kScene = LevelScene::kFirstLevelScene + kLevel;
constexpr int kFirstTapFrame = 60;
constexpr int kFramesBetweenTaps = 25;
constexpr const char* kSaved = R"("Checkpoint": 1, "CurrentLevel": 5)";

// Through the level's camera as the build frames it.
std::string TapsOnTops(const std::vector<LevelGrid::Cell>& tiles)
{
    const LevelSource::Level level = BundledLevel(kLevel);
    return SceneFlowBuild::TapsOnTops(LevelView::Camera(level.cameraPosition, level.cameraSize, level.cameraTarget), tiles, kFirstTapFrame,
                                      kFramesBetweenTaps);
}

class CheckpointVisitPlayer : public SceneFlowBuild::SharedBuild<CheckpointVisitPlayer>
{
public:
    // Level 37 comes along so that 36 finishes through its own goal, not the finale.
    static void SetUpTestSuite() { SceneFlowBuild::BuildBundledWithProbe(Harness(), {"level-36.json", "level-37.json"}); }
};
} // namespace

// A checkpoint saved in level 36 puts the character there when the level loads, through the level's
// own reloads; leaving the level forgets it. From the checkpoint five taps reach the goal (from the
// start they would not: the finish shows where the character stood). Seven taps to and fro use up the
// life's six moves: the move limit reloads the level, and the checkpoint stays. The menu button's way
// back, like the finish, stores it as 0.
TEST_F(CheckpointVisitPlayer, TheCheckpointHoldsThroughReloadsAndIsForgottenOnTheWaysOut)
{
    const std::string toGoal = TapsOnTops({{0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}});
    std::vector<LevelGrid::Cell> toAndFro;
    for (int i = 0; i < 7; ++i)
        toAndFro.push_back(i % 2 == 0 ? LevelGrid::Cell{0, 0, -1} : LevelGrid::Cell{0, 0, -2});
    const std::string back = ScenePlayHarness::TapEvents(kFirstTapFrame, LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonCentre[1]) +
                             ScenePlayHarness::TapEvents(kFirstTapFrame + 30, LevelMenuButton::kCardCentre[0], LevelMenuButton::kCardCentre[1]);
    struct Case
    {
        const char* name;
        std::string events;
        int quitFrame;
        bool finishes;          // the level's goal is reached: a best of moves is stored
        bool leaves;            // another scene follows the level
        bool reloads;           // the move limit ran out and the level loaded again
        const char* checkpoint; // the stored entry at the end
    };
    const Case cases[] = {
        {"the finish from the checkpoint", toGoal, 360, true, true, false, R"("Checkpoint":0)"},
        {"the move limit's reload", TapsOnTops(toAndFro), 360, false, false, true, R"("Checkpoint":1)"},
        {"the menu button's way back", back, 150, false, true, false, R"("Checkpoint":0)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScenePlayHarness::Play play = PlayFrom(Harness(), kScene, c.events, c.quitFrame, kSaved);
        const std::vector<int> scenes = ScenesOf(play.log);
        ASSERT_FALSE(scenes.empty()) << play.log;
        EXPECT_EQ(scenes.front(), kScene) << play.log;
        EXPECT_EQ(scenes.size() > 1, c.leaves) << play.log;
        // The restorer logs the checkpoint it places the character on, after the reload again.
        const size_t failed = play.log.find(Game::Texts::kLastStageText);
        EXPECT_EQ(failed != std::string::npos, c.reloads) << play.log;
        if (c.reloads && failed != std::string::npos)
        {
            EXPECT_NE(play.log.find("\n1\n", failed), std::string::npos) << play.log;
        }
        const std::string stored = ScenePlayHarness::ReadText(SceneFlowBuild::Preferences(Harness()) / "com.tavix.puzzle.json");
        EXPECT_NE(stored.find(c.checkpoint), std::string::npos) << stored;
        EXPECT_EQ(stored.find(std::string("\"") + Game::Texts::kBestMovesKeys[kLevel] + "\"") != std::string::npos, c.finishes) << stored;
    }
}

// Level 36's record counts the moves after the move limit's reload at the checkpoint (its par, 5), as
// no first life reaches the goal: the first life's six moves drop no star, while six moves from the
// saved checkpoint drop the par star. The first star's centre is read a few frames after the sixth
// move, before any reload.
TEST_F(CheckpointVisitPlayer, TheStarsCountTheMovesOfTheLifeTheRecordCounts)
{
    constexpr int kSixthMoveDone = kFirstTapFrame + 5 * kFramesBetweenTaps + 16;
    constexpr int kFirstStar[2] = {LevelView::kScreenWidth / 2 - LevelView::kStarOffsetX, LevelView::kStarCentreY};
    std::vector<LevelGrid::Cell> toAndFro;
    for (int i = 0; i < 6; ++i)
        toAndFro.push_back(i % 2 == 0 ? LevelGrid::Cell{0, 0, -1} : LevelGrid::Cell{0, 0, -2});
    struct Case
    {
        const char* name;
        const char* preferences;
        std::string events;
        bool starShown;
    };
    const Case cases[] = {
        {"the first life, over the checkpoint", R"("CurrentLevel": 5)", TapsOnTops({{-1, 0, -2}, {0, 0, -2}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}}),
         true},
        {"resumed at the checkpoint", kSaved, TapsOnTops(toAndFro), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ScenePlayHarness::Play play = PlayFrom(Harness(), kScene, c.events, kSixthMoveDone + 2, c.preferences, kSixthMoveDone);
        ASSERT_GT(play.frame.width, 0) << play.log;
        EXPECT_EQ(play.log.find(Game::Texts::kLastStageText), std::string::npos) << "no reload yet: " << play.log;
        const uint8_t* star = play.frame.Pixel(kFirstStar[0], kFirstStar[1]);
        const bool yellow = star[0] > 200 && star[1] > 180 && star[2] < 110;
        EXPECT_EQ(yellow, c.starShown) << int(star[0]) << " " << int(star[1]) << " " << int(star[2]);
    }
}
