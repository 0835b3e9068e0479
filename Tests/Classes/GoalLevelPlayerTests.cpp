#include <gtest/gtest.h>

#include <string>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/LevelFlowSources.h"

namespace
{
namespace fs = std::filesystem;
namespace Texts = Game::Texts;
using LevelFlowSources::At;

// The level is finished two seconds after the third tap's step; the menu comes well before this.
constexpr int kQuitFrame = 420;
// The level's overlay has faded in and no tap has come yet.
constexpr int kGradientFrame = 66;
// One early tap onto the fade goal's tile, entered some ten frames later; 0.3 s on, its 101 frames
// of fade run, and the frame is read before the player moves again.
constexpr const char* kFadeReplay = R"({"events": [
    {"frame": 30, "type": "touchBegan", "finger": 0, "x": 320, "y": 663},
    {"frame": 31, "type": "touchEnded", "finger": 0, "x": 320, "y": 663},
    {"frame": 210, "type": "quit"}]})";
constexpr int kFadedFrame = 200;
// A full channel and an empty one, as read back: the screenshot carries a faint constant tint, so
// the bounds leave room.
constexpr int kStrong = 180;
constexpr int kWeak = 60;

std::string Display(int moves, int firstStar, int secondStar)
{
    return std::string(Texts::kMoveLabelPrefix) + std::to_string(moves) + Texts::kMoveLabelSeparator + "2, stars " + std::to_string(firstStar) +
           " " + std::to_string(secondStar);
}

// The start and menu scenes of the level flow and the goal level at build index 2
// (Tests/Classes/GameTest/GoalLevelData): a gradient background (red over blue) behind a row of four
// tiles, the character on the first, a background-fade goal on the second, a level goal on the last,
// the move display with a par of 2. Each test plays the build once, with a home of its own.
class GoalLevelPlayer : public ::testing::Test
{
public:
    ScenePlayHarness::Play Play(const std::string& replay, int screenshotFrame)
    {
        const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path();
        std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
        for (const char* stem : {"level0", "level1"})
            sources[stem] = ScenePlayHarness::ReadText(data / "LevelFlowData" / (std::string(stem) + ".json"));
        for (const char* stem : {"globalgamemanagers.assets", "level2"})
            sources[stem] = ScenePlayHarness::ReadText(data / "GoalLevelData" / (std::string(stem) + ".json"));
        std::string log;
        EXPECT_TRUE(m_Harness.Build(sources, {}, log)) << log;
        fs::create_directories(Home());
        ScopedHome scopedHome(Home());
        ScenePlayHarness::Play play = m_Harness.Run(replay, screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_GT(play.frame.width, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        return play;
    }
    fs::path Home() const { return m_Harness.Scratch() / "home"; }
    // Red, green and blue in the middle of the top and of the bottom row.
    static std::vector<int> Top(const ScenePlayHarness::Play& play) { return play.frame.RgbFromBottom(play.frame.width / 2, play.frame.height - 1); }
    static std::vector<int> Bottom(const ScenePlayHarness::Play& play) { return play.frame.RgbFromBottom(play.frame.width / 2, 0); }
    static void ExpectChannels(const std::vector<int>& rgb, bool red, bool green, bool blue)
    {
        const bool wanted[] = {red, green, blue};
        for (int i = 0; i < 3; ++i)
        {
            if (wanted[i])
                EXPECT_GT(rgb[i], kStrong) << "channel " << i << " of " << rgb[0] << " " << rgb[1] << " " << rgb[2];
            else
                EXPECT_LT(rgb[i], kWeak) << "channel " << i << " of " << rgb[0] << " " << rgb[1] << " " << rgb[2];
        }
    }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// Three replayed taps walk the character into the level goal: the move display counts them against
// the scene's par of 2 and drops its first star on the third, the goal finishes the level two
// seconds later with the offset of 1, and the menu follows. Before the taps the background camera
// draws the gradient: red at the top row, blue at the bottom.
TEST_F(GoalLevelPlayer, TapsWalkIntoTheGoalOverTheGradientAndTheMenuFollows)
{
    const ScenePlayHarness::Play play = Play(LevelFlowSources::ThreeTaps(kQuitFrame), kGradientFrame);
    ASSERT_GT(play.frame.width, 0);
    ExpectChannels(Top(play), true, false, false);
    ExpectChannels(Bottom(play), false, false, true);

    const size_t level = At(play.log, "scene 2 started");
    const size_t first = At(play.log, Display(1, 1, 1));
    const size_t second = At(play.log, Display(2, 1, 1));
    const size_t third = At(play.log, Display(3, 0, 1));
    const size_t menu = At(play.log, "scene 1 started");
    EXPECT_LT(level, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, menu);

    const fs::path preferences = Home() / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    // Finished with the offset of 1: the menu comes back at the finished level itself.
    for (const char* entry : {R"("BestMoves1":3)", R"("CurrentLevel":0)", R"("UnlockedLevel":1)", R"("LevelFinished":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}

// The character stepping onto the fade goal's tile fades the gradient over 101 frames to the goal's
// colours: green at the top, yellow at the bottom.
TEST_F(GoalLevelPlayer, PassingTheFadeGoalTurnsTheBackgroundToItsGoalColours)
{
    const ScenePlayHarness::Play play = Play(kFadeReplay, kFadedFrame);
    ASSERT_GT(play.frame.width, 0);
    ExpectChannels(Top(play), false, true, false);
    ExpectChannels(Bottom(play), true, true, false);
}
