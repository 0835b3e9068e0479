#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/PlayThroughReplay.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"

namespace
{
namespace fs = std::filesystem;
namespace Texts = Game::Texts;
using GameScreenPoints::PreferenceEntry;

constexpr int kChapterLevels = 8;
// Level 0 is played with a detour of two moves: 4 against its par of 2.
constexpr int kDetourMoves = 2;
// The menu runs that read each level's stars quit right after the stars' frame.
constexpr int kStarsQuitFrame = PlayThroughReplay::kStarsAfterSwipeFrame + 5;

// The best-moves record each level of the chapter holds after the play-through: its par, level 0's
// two moves more.
std::vector<int> ChapterRecords()
{
    std::vector<int> records;
    for (int index = 0; index < kChapterLevels; ++index)
        records.push_back(PlayThroughReplay::Solved(index).moves + (index == 0 ? kDetourMoves : 0));
    return records;
}
} // namespace

// Chapter 1 from the first scene with fresh preferences, as a player meets it: the start loader
// opens level 0, and after each finish the menu's automatic advance centres the newly unlocked
// level, which a tap on the carousel opens through the loading screen (were the advance missing, the
// tap would open the level just played and the next level's replay would not finish it). Level 7
// leads through its special scene back to the menu. Every level but the first is finished at its
// par, level 0 two moves above it: the records the menu's stars are read from below.
TEST(PlayThroughPlayer, ChapterOnePlayedThroughTheMenuStoresEachLevelsRecord)
{
    std::vector<PlayThroughReplay::Level> levels;
    for (int index = 0; index < kChapterLevels; ++index)
        levels.push_back({index, PlayThroughReplay::Solved(index).solution, LevelSpecialScenes::ExitSceneOf(index, LevelSource::kLevelCount - 1) != 0});
    levels[0].steps = PlayThroughReplay::LevelZeroWithDetour();
    PlayThroughReplay::Chain chain;
    std::string error;
    ASSERT_TRUE(PlayThroughReplay::Write(levels, PlayThroughReplay::FirstLevelStart(), PlayThroughReplay::kMenuShownFrames, chain, error)) << error;

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences/com.tavix.puzzle.json";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(LevelReplay::Json(chain.replay));
    const std::string stored = ScenePlayHarness::ReadText(preferences);
    std::string frames;
    for (int i = 0; i < kChapterLevels; ++i)
        frames += "\n  level " + std::to_string(i) + " starts at frame " + std::to_string(chain.levelStarts[size_t(i)]) + ", finishes by " +
                  std::to_string(chain.finishFrames[size_t(i)]);
    const std::string context = "replay of " + std::to_string(chain.replay.quitFrame) + " frames:" + frames + "\nstored " + stored + "\nlog " +
                                play.log.substr(play.log.size() > 3000 ? play.log.size() - 3000 : 0);
    ASSERT_EQ(play.status, 0) << context;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << context;
    EXPECT_NE(play.log.find("in scene " + std::to_string(Game::LoadingScreen::kMenuScene) + "\n"), std::string::npos) << "ends on the menu; " << context;
    EXPECT_EQ(play.log.find("-> replay ended before the load"), std::string::npos) << context;
    const std::vector<int> records = ChapterRecords();
    for (int i = 0; i < kChapterLevels; ++i)
        EXPECT_NE(stored.find(PreferenceEntry(Texts::kBestMovesKeys[i], records[size_t(i)])), std::string::npos) << "level " << i << "; " << context;
    EXPECT_NE(stored.find(PreferenceEntry(Texts::kUnlockedLevelKey, kChapterLevels)), std::string::npos) << context;
    EXPECT_NE(stored.find(PreferenceEntry(LevelSpecialScenes::CompletionKeyOf(kChapterLevels - 1), 1)), std::string::npos) << context;
}

namespace
{
class PlayThroughMenuStars : public testing::TestWithParam<int>
{
};
} // namespace

// The menu with the chapter's records as the play-through leaves them shows a level's rating: three
// stars for a level at par, two for level 0 four moves against its par of 2 (the near-par and finish
// stars; the par star is hidden).
TEST_P(PlayThroughMenuStars, TheMenuShowsTheLevelsStarsByItsRecord)
{
    const int level = GetParam();
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences/com.tavix.puzzle.json";
    fs::create_directories(preferences.parent_path());
    ScopedHome scopedHome(home);
    // Level 0 as the current level would open itself, not the menu: the menu opens one on and swipes
    // back. A current level just before the newest unlocked one opens that one.
    const int current = std::max(level, 1);
    const int opened = current + 1 == kChapterLevels ? kChapterLevels : current;
    const std::vector<int> records = ChapterRecords();
    std::string stored = "{" + PreferenceEntry(Texts::kUnlockedLevelKey, kChapterLevels) + ", " + PreferenceEntry(Texts::kCurrentLevelKey, current);
    for (int i = 0; i < kChapterLevels; ++i)
        stored += ", " + PreferenceEntry(Texts::kBestMovesKeys[i], records[size_t(i)]);
    std::ofstream(preferences, std::ios::trunc) << stored << "}";

    std::string replay = R"({"events": [)";
    for (int swipe = 0; swipe < opened - level; ++swipe)
        replay += ScenePlayHarness::SwipeEvents(PlayThroughReplay::kMenuSwipeFrame, PlayThroughReplay::kPreviousSwipeFromX,
                                                PlayThroughReplay::kPreviousSwipeToX, PlayThroughReplay::kCarouselY);
    replay += R"({"frame": )" + std::to_string(kStarsQuitFrame) + R"(, "type": "quit"}]})";
    const ScenePlayHarness::Play menu = harness.Run(replay, PlayThroughReplay::kStarsAfterSwipeFrame);
    ASSERT_EQ(menu.status, 0) << menu.log;
    ASSERT_GT(menu.frame.width, 0) << menu.log;
    for (int star = 0; star < 3; ++star)
    {
        // Level 0's record is above par: its par star is hidden, and the two it has fill from the left.
        const bool shown = star != 2 || level != 0;
        EXPECT_TRUE(shown ? GameScreenPoints::StarShown(menu.frame, star) : GameScreenPoints::StarHidden(menu.frame, star))
            << "level " << level << ", star " << star << (shown ? " shown: " : " hidden: ")
            << GameScreenPoints::Describe(GameScreenPoints::At(menu.frame, GameScreenPoints::kStarX[star], GameScreenPoints::kStarY));
    }
}

INSTANTIATE_TEST_SUITE_P(ChapterOne, PlayThroughMenuStars, testing::Range(0, kChapterLevels),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });
