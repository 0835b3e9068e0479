#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelView.h"

// What the bundled levels show at the start besides the puzzle, played in the player as the level
// tool builds them: level 7's ground far below and its goal's pad on a side face, level 39 (the last,
// with the finale's staging) before its finale.
namespace
{
using SceneFlowBuild::PlayFrom;

// By this frame the loading screen's overlay has faded from the level.
constexpr int kShownFrame = 45;
constexpr int kQuitFrame = kShownFrame + 2;

class LevelStagingPlayer : public SceneFlowBuild::SharedBuild<LevelStagingPlayer>
{
public:
    static void SetUpTestSuite() { SceneFlowBuild::BuildBundledWithProbe(Harness(), {"level-07.json", "level-39.json"}); }

protected:
    static ScenePlayHarness::Frame StartOf(int level)
    {
        const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene + level, "", kQuitFrame, R"("CurrentLevel": 5)", kShownFrame);
        EXPECT_GT(play.frame.width, 0) << play.log;
        return play.frame;
    }
};

bool Dark(const uint8_t* p)
{
    constexpr int kDarkest = 80;
    return std::max({p[0], p[1], p[2]}) < kDarkest;
}

std::string Describe(const uint8_t* p)
{
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
}
} // namespace

// Level 7 from its first frame: the ground fills the view, so both top corners show it, lit grey, not
// the dark clear colour; the goal's pad lies on the +x face of its tile, seen nearly edge-on, and
// its flag stands upright before that face: the middle of the pole, projected through the level's
// camera, is the marker's yellow.
TEST_F(LevelStagingPlayer, LevelSevensGroundFillsTheViewAndItsGoalsFlagStands)
{
    const ScenePlayHarness::Frame frame = StartOf(7);
    ASSERT_GT(frame.width, 0);
    for (int x : {4, LevelView::kScreenWidth - 4})
    {
        const uint8_t* corner = frame.Pixel(x, 4);
        EXPECT_FALSE(Dark(corner)) << "top corner at " << x << ": " << Describe(corner);
    }
    const LevelSource::Level level = BundledLevel(7);
    ASSERT_EQ(level.goalFace, LevelGrid::Direction::PlusX);
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    const LevelView::Vec3 centre = LevelView::FlagCentre(level.goalFace);
    const auto pole = camera.ScreenPoint({level.goalTile.x + centre[0], level.goalTile.y + centre[1], level.goalTile.z + centre[2]});
    const uint8_t* p = frame.Pixel(pole[0], pole[1]);
    EXPECT_TRUE(p[0] > 150 && p[1] > 110 && p[2] < 90) << "the flag's middle at " << pole[0] << ", " << pole[1] << ": " << Describe(p);
}

// Level 39 before its finale shows the puzzle alone: the pillars wait under the view, so the strip
// along the bottom edge and the left of the board, where a pillar stood, are the dark background.
TEST_F(LevelStagingPlayer, LevelThirtyNinesFinaleStagingWaitsOutOfTheView)
{
    const ScenePlayHarness::Frame frame = StartOf(39);
    ASSERT_GT(frame.width, 0);
    struct Strip
    {
        const char* name;
        int left, right, top, bottom;
    };
    const Strip kStrips[] = {
        {"the bottom edge", 0, LevelView::kScreenWidth - 1, LevelView::kScreenHeight - 24, LevelView::kScreenHeight - 1},
        {"left of the board", 8, 160, 300, 600},
    };
    constexpr int kStep = 4;
    for (const Strip& s : kStrips)
    {
        SCOPED_TRACE(s.name);
        int shown = 0;
        std::string first;
        for (int y = s.top; y <= s.bottom; y += kStep)
            for (int x = s.left; x <= s.right; x += kStep)
                if (!Dark(frame.Pixel(x, y)) && shown++ == 0)
                    first = std::to_string(x) + ", " + std::to_string(y) + ": " + Describe(frame.Pixel(x, y));
        EXPECT_EQ(shown, 0) << "first lit pixel at " << first;
    }
}
