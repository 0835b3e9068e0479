#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/PlayThroughReplay.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;
using PlayThroughReplay::kCarouselX;
using PlayThroughReplay::kCarouselY;
namespace Texts = Game::Texts;
using GameScreenPoints::PreferenceEntry;

// The second run: the menu opens on the newest unlocked level (2); a swipe towards the previous one
// centres level 1, whose stars are at rest by the stars' frame; a second swipe centres level 0 and a
// tap opens it.
constexpr int kSecondSwipeFrame = 120;
constexpr int kOpenTapFrame = 160;
// The carousel's next item (level 2 beside the centred level 1): an unlocked level's picture shows
// at the neighbours' alpha, a locked one's nearly not at all. Its box on the screen:
constexpr int kNextItemLeft = 480, kNextItemRight = 560, kNextItemTop = 528, kNextItemBottom = 608;
// The brightest pixel of a shown picture stands this far above the background (summed channels).
constexpr int kShownPictureContrast = 150;
constexpr int kBackgroundSum = GameScreenPoints::kBackground[0] + GameScreenPoints::kBackground[1] + GameScreenPoints::kBackground[2];

int BrightestIn(const ScenePlayHarness::Frame& frame, int left, int right, int top, int bottom)
{
    int brightest = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const uint8_t* p = frame.Pixel(x, y);
            brightest = std::max(brightest, p[0] + p[1] + p[2]);
        }
    return brightest;
}

} // namespace

// Two runs on one library folder. The first plays levels 0 and 1 at their pars from a first start,
// the second through the menu, so the current-level key ends at 1 (a finish stores the finished
// level's own index). The second run opens at the menu, not in level 0: a swipe back centres level 1
// with its three stored stars and level 2 shown unlocked beside it; a second swipe and a tap open
// level 0, which finished again with two moves more than before keeps the lower record.
TEST(RestartPlayer, ASecondRunOpensAtTheMenuWithTheStoredStarsAndKeepsTheLowerRecord)
{
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences/com.tavix.puzzle.json";
    fs::create_directories(home);
    ScopedHome scopedHome(home);

    const std::vector<LevelSolver::Step> levelZero = PlayThroughReplay::Solved(0).solution;
    ASSERT_EQ(levelZero.size(), 2u);
    PlayThroughReplay::Chain first;
    std::string error;
    ASSERT_TRUE(PlayThroughReplay::Write({{0, levelZero}, {1, PlayThroughReplay::Solved(1).solution}}, PlayThroughReplay::FirstLevelStart(), PlayThroughReplay::kMenuShownFrames,
                                         first, error))
        << error;
    const ScenePlayHarness::Play firstRun = harness.Run(LevelReplay::Json(first.replay));
    ASSERT_EQ(firstRun.status, 0) << firstRun.log;
    EXPECT_NE(firstRun.log.find("in scene 1\n"), std::string::npos) << "the replay ends on the menu: " << firstRun.log;
    const std::string stored = ScenePlayHarness::ReadText(preferences);
    for (const std::string& entry : {PreferenceEntry(Texts::kBestMovesKeys[0], 2), PreferenceEntry(Texts::kBestMovesKeys[1], 3), PreferenceEntry(Texts::kUnlockedLevelKey, 2),
                                    PreferenceEntry(Texts::kCurrentLevelKey, 1)})
        ASSERT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;

    // Level 0 again, two moves longer than its solution.
    PlayThroughReplay::Chain second;
    ASSERT_TRUE(PlayThroughReplay::Write({{0, PlayThroughReplay::LevelZeroWithDetour()}}, PlayThroughReplay::StartAfterMenuTap(kOpenTapFrame),
                                         PlayThroughReplay::kMenuShownFrames, second, error))
        << error;
    std::string events = LevelReplay::Json(second.replay);
    using PlayThroughReplay::kPreviousSwipeFromX;
    using PlayThroughReplay::kPreviousSwipeToX;
    events.insert(events.find('[') + 1, ScenePlayHarness::SwipeEvents(PlayThroughReplay::kMenuSwipeFrame, kPreviousSwipeFromX, kPreviousSwipeToX, kCarouselY) +
                                            ScenePlayHarness::SwipeEvents(kSecondSwipeFrame, kPreviousSwipeFromX, kPreviousSwipeToX, kCarouselY) +
                                            ScenePlayHarness::TapEvents(kOpenTapFrame, kCarouselX, kCarouselY));
    const ScenePlayHarness::Play secondRun = harness.Run(events, PlayThroughReplay::kStarsAfterSwipeFrame);
    ASSERT_EQ(secondRun.status, 0) << secondRun.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(secondRun.log, "Exception"), 0u) << secondRun.log;
    EXPECT_NE(secondRun.log.find("in scene 1\n"), std::string::npos) << "back on the menu after level 0: " << secondRun.log;
    EXPECT_EQ(secondRun.log.find("-> replay ended before the load"), std::string::npos) << secondRun.log;
    ASSERT_GT(secondRun.frame.width, 0) << secondRun.log;
    for (int star = 0; star < 3; ++star)
        EXPECT_TRUE(GameScreenPoints::StarShown(secondRun.frame, star)) << "level 1's stored star " << star;
    EXPECT_GT(BrightestIn(secondRun.frame, kNextItemLeft, kNextItemRight, kNextItemTop, kNextItemBottom), kBackgroundSum + kShownPictureContrast)
        << "level 2's picture shows unlocked";

    const std::string again = ScenePlayHarness::ReadText(preferences);
    // Finished again (the finish sets the flag the start loader cleared, and the current level), the
    // record still 2.
    for (const std::string& entry : {PreferenceEntry(Texts::kBestMovesKeys[0], 2), PreferenceEntry(Texts::kLevelFinishedKey, 1), PreferenceEntry(Texts::kCurrentLevelKey, 0),
                                    PreferenceEntry(Texts::kUnlockedLevelKey, 2)})
        EXPECT_NE(again.find(entry), std::string::npos) << entry << " in " << again;
}
