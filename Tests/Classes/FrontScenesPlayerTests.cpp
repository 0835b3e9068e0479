#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelPicture.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;

// The menu's layout on the 640 x 1136 screen, y from the top: the carousel's centre item (160
// pixels showing a 64-pixel picture) and the sound switch.
constexpr int kCentreX = 320;
constexpr int kCentreY = 568;
constexpr int kItemSize = 160;
constexpr int kSoundSwitchX = 580;
constexpr int kSoundSwitchY = 1088;
// The start loader waits a second; by frame 60 the menu's overlay has faded.
constexpr int kMenuReadyFrame = 60;

bool Yellow(const uint8_t* p)
{
    return p[0] > 200 && p[1] > 150 && p[2] < 120;
}

// The screen pixel of a level's goal pad, where its scene draws the pad in yellow.
std::array<int, 2> GoalPad(const LevelSource::Level& level)
{
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    return camera.ScreenPoint(LevelView::FaceCentre(level.goalTile, level.goalFace));
}

std::string Swipe(int frame, int fromX, int toX)
{
    return ScenePlayHarness::SwipeEvents(frame, fromX, toX, kCentreY);
}

std::string Quit(int frame)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": "quit"}]})";
}

// The build's own Data, as `make run` plays it, with the player's preferences in a home of its own.
class FrontScenesPlayer : public ::testing::Test
{
public:
    void SetUp() override
    {
        fs::copy(TAVIX_BUILT_DATA, m_Harness.Scratch() / "Data", fs::copy_options::recursive);
        fs::create_directories(Preferences());
    }
    fs::path Home() const { return m_Harness.Scratch() / "home"; }
    fs::path Preferences() const { return Home() / ".local/share/tavix3d/Library/Preferences"; }
    // Plays from the start scene with these preferences stored (a JSON object, empty for none); a
    // screenshot frame of 0 takes none.
    ScenePlayHarness::Play Play(const std::string& preferences, const std::string& replay, int screenshotFrame)
    {
        for (const auto& entry : fs::directory_iterator(Preferences()))
            fs::remove(entry.path());
        if (!preferences.empty())
            std::ofstream(Preferences() / "com.tavix.puzzle.json", std::ios::trunc) << preferences;
        return PlayOn(replay, screenshotFrame);
    }
    // Plays again over the preferences the last run left.
    ScenePlayHarness::Play PlayOn(const std::string& replay, int screenshotFrame)
    {
        ScopedHome scopedHome(Home());
        ScenePlayHarness::Play play = m_Harness.Run(replay, screenshotFrame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "issing"), 0u) << play.log;
        if (screenshotFrame > 0)
        {
            EXPECT_GT(play.frame.width, 0) << play.log;
        }
        return play;
    }
    std::string Stored() const
    {
        for (const auto& entry : fs::directory_iterator(Preferences()))
            return ScenePlayHarness::ReadText(entry.path());
        return "";
    }

    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// A fresh start lands in level 0; the solver's taps finish it and the loading screen returns to the
// menu, whose sound switch is on the screen at the end.
TEST_F(FrontScenesPlayer, AFreshStartPlaysLevelZeroAndItsFinishReturnsToTheMenu)
{
    constexpr int kFirstTap = 90;
    constexpr int kFramesBetweenTaps = 25;
    constexpr int kShotFrame = 330;
    const LevelSource::Level level = BundledLevel(0);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    std::string replay = R"({"events": [)";
    int frame = kFirstTap;
    for (const LevelSolver::Step& step : solved.solution)
    {
        replay += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        frame += kFramesBetweenTaps;
    }
    const ScenePlayHarness::Play play = Play("", replay + Quit(kShotFrame + 1), kShotFrame);
    const std::string stored = Stored();
    for (const char* entry : {R"("BestMoves1":2)", R"("LevelFinished":1)", R"("UnlockedLevel":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
    ASSERT_GT(play.frame.width, 0);
    // The switch's colour, in its corner clear of the speaker icon.
    const uint8_t* soundSwitch = play.frame.Pixel(kSoundSwitchX - 30, kSoundSwitchY - 30);
    EXPECT_GT(soundSwitch[2], 130) << "the menu is up";
    EXPECT_LT(soundSwitch[0], 120);
    EXPECT_FALSE(Yellow(play.frame.Pixel(GoalPad(level)[0], GoalPad(level)[1]))) << "level 0 is gone";
}

// A stored current level 1 opens the menu centred on level 1: its picture's goal cell is drawn in
// the centre item; a tap on the sound switch turns the sound off.
TEST_F(FrontScenesPlayer, AStoredLevelOpensTheMenuOnItsPictureAndTheSoundSwitchTurnsTheSoundOff)
{
    constexpr int kShotFrame = 80;
    const std::string replay = R"({"events": [)" + ScenePlayHarness::TapEvents(90, kSoundSwitchX, kSoundSwitchY) + Quit(120);
    const ScenePlayHarness::Play play = Play(R"({"CurrentLevel": 1, "UnlockedLevel": 1})", replay, kShotFrame);
    ASSERT_GT(play.frame.width, 0);

    // The picture's most goal-coloured pixel, where the centre item shows it.
    const LevelPicture::Image picture = LevelPicture::Draw(BundledLevel(1));
    int best = -1000, bestX = 0, bestY = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
        {
            const uint8_t* p = &picture.rgba[size_t(y * picture.width + x) * 4];
            if (p[1] - p[0] > best)
                best = p[1] - p[0], bestX = x, bestY = y;
        }
    const double scale = double(kItemSize) / picture.width;
    const uint8_t* shown = play.frame.Pixel(int(kCentreX - kItemSize / 2 + (bestX + 0.5) * scale), int(kCentreY - kItemSize / 2 + (bestY + 0.5) * scale));
    EXPECT_GT(shown[1], shown[0] + 40) << "the goal's green";
    EXPECT_GT(shown[1], shown[2] + 30);
    EXPECT_NE(Stored().find(R"("Sound":0)"), std::string::npos) << Stored();
}

// The sound switched off in one run stays off in the next: the start loader writes its default only
// when no choice is stored.
TEST_F(FrontScenesPlayer, SoundSwitchedOffStaysOffAfterARestart)
{
    const std::string tap = R"({"events": [)" + ScenePlayHarness::TapEvents(kMenuReadyFrame + 30, kSoundSwitchX, kSoundSwitchY) + Quit(120);
    Play(R"({"CurrentLevel": 1, "UnlockedLevel": 1})", tap, 0);
    ASSERT_NE(Stored().find(R"("Sound":0)"), std::string::npos) << Stored();

    PlayOn(R"({"events": [)" + Quit(kMenuReadyFrame + 30), 0);
    const std::string stored = Stored();
    EXPECT_NE(stored.find(R"("Sound":0)"), std::string::npos) << stored;
    EXPECT_EQ(stored.find(R"("Sound":1)"), std::string::npos) << stored;

    // With no choice stored the start writes the default, sound on.
    Play(R"({"CurrentLevel": 1})", R"({"events": [)" + Quit(kMenuReadyFrame), 0);
    EXPECT_NE(Stored().find(R"("Sound":1)"), std::string::npos) << Stored();
}

// A preferences file the player cannot read, in any of its damaged forms, is named in the log and
// kept beside the new one byte for byte; a number out of range loses its key alone.
TEST_F(FrontScenesPlayer, DamagedPreferencesAreKeptAsideWithALineAndAHugeNumberLosesOnlyItsKey)
{
    const fs::path file = Preferences() / "com.tavix.puzzle.json";
    const std::string quit = R"({"events": [)" + Quit(kMenuReadyFrame + 10);
    const struct
    {
        const char* what;
        std::string bytes;
    } forms[] = {{"empty", ""},
                 {"binary", std::string("\x00\x01\xFF\xFE\x80{\x00}", 8)},
                 {"garbage", "sound off, level 7"},
                 {"truncated", R"({"Sound": 0, "CurrentLev)"}};
    for (const auto& form : forms)
    {
        SCOPED_TRACE(form.what);
        for (const auto& entry : fs::directory_iterator(Preferences()))
            fs::remove(entry.path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << form.bytes;
        const ScenePlayHarness::Play play = PlayOn(quit, 0);
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "PlayerPrefs: the stored preferences cannot be read: " + file.string() + ": "), 1u)
            << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "; kept as " + file.string() + ".unreadable"), 1u) << play.log;
        ASSERT_TRUE(fs::exists(file.string() + ".unreadable"));
        EXPECT_EQ(ScenePlayHarness::ReadText(file.string() + ".unreadable"), form.bytes);
        EXPECT_NE(ScenePlayHarness::ReadText(file).find(R"("Sound":1)"), std::string::npos) << "a new file beside it";
    }

    const ScenePlayHarness::Play play = Play(R"({"Sound": 0, "UnlockedLevel": 1e400, "CurrentLevel": 1})", quit, 0);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "the number of \"UnlockedLevel\" is out of range and was left out"), 1u) << play.log;
    const std::string stored = Stored();
    EXPECT_NE(stored.find(R"("Sound":0)"), std::string::npos) << stored;
    EXPECT_NE(stored.find(R"("CurrentLevel":1)"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("UnlockedLevel"), std::string::npos) << stored;
    EXPECT_FALSE(fs::exists(file.string() + ".unreadable"));
}

// Centred on level 1 with level 1 the unlocked one: a swipe towards the next level is refused and a
// tap opens level 1; a swipe towards the previous pages to level 0, which the tap opens, as does the
// previous arrow held past its first repeat.
TEST_F(FrontScenesPlayer, ASwipePagesAsTheUnlockedLevelAllowsAndATapOpensTheCentreLevel)
{
    // The previous arrow's place, y from the top; held 1.2 s, past the repeat's first second.
    constexpr int kArrowX = 120;
    constexpr int kArrowY = 908;
    constexpr int kHoldFrames = 36;
    const std::string hold = R"({"frame": )" + std::to_string(kMenuReadyFrame) + R"(, "type": "touchBegan", "finger": 0, "x": )" +
                             std::to_string(kArrowX) + R"(, "y": )" + std::to_string(kArrowY) + R"(}, {"frame": )" +
                             std::to_string(kMenuReadyFrame + kHoldFrames) + R"(, "type": "touchEnded", "finger": 0, "x": )" + std::to_string(kArrowX) +
                             R"(, "y": )" + std::to_string(kArrowY) + "},";
    struct Case
    {
        const char* what;
        std::string gesture;
        int opened;
    };
    const Case kCases[] = {{"next refused", Swipe(kMenuReadyFrame, 500, 200), 1},
                           {"previous", Swipe(kMenuReadyFrame, 140, 440), 0},
                           {"previous arrow held", hold, 0}};
    constexpr int kTapFrame = kMenuReadyFrame + 40;
    constexpr int kShotFrame = kTapFrame + 90;
    for (const Case& c : kCases)
    {
        const std::string replay = R"({"events": [)" + c.gesture + ScenePlayHarness::TapEvents(kTapFrame, kCentreX, kCentreY) + Quit(kShotFrame + 1);
        const ScenePlayHarness::Play play = Play(R"({"CurrentLevel": 1, "UnlockedLevel": 1})", replay, kShotFrame);
        ASSERT_GT(play.frame.width, 0) << c.what;
        const auto pad = GoalPad(BundledLevel(c.opened));
        const auto other = GoalPad(BundledLevel(1 - c.opened));
        EXPECT_TRUE(Yellow(play.frame.Pixel(pad[0], pad[1]))) << c.what << ": level " << c.opened << "'s goal pad";
        EXPECT_FALSE(Yellow(play.frame.Pixel(other[0], other[1]))) << c.what;
    }
}

// More than 40 presses on the menu's title flip the hidden progress toggle: every level unlocked.
TEST_F(FrontScenesPlayer, MoreThanFortyTapsOnTheTitleUnlockEveryLevel)
{
    constexpr int kTitleY = 98;
    constexpr int kTaps = 41;
    constexpr int kFramesPerTap = 3;
    std::string replay = R"({"events": [)";
    for (int i = 0; i < kTaps; ++i)
        replay += ScenePlayHarness::TapEvents(kMenuReadyFrame + i * kFramesPerTap, kCentreX, kTitleY);
    Play(R"({"CurrentLevel": 1, "UnlockedLevel": 1})", replay + Quit(kMenuReadyFrame + kTaps * kFramesPerTap + 20), 0);
    EXPECT_NE(Stored().find(R"("UnlockedLevel":40)"), std::string::npos) << Stored();
}

// The chapter buttons open by the stored progress: with level 8 unlocked the chapter 2 button is
// drawn in its normal tint, the chapter 3 button still in the dimmed tint of a button that cannot
// be pressed; with nothing stored both are dimmed alike.
TEST_F(FrontScenesPlayer, TheChapterButtonsOpenByTheStoredProgress)
{
    // The buttons' centres on the screen, y from the top.
    constexpr int kChapterTwoX = 80;
    constexpr int kChapterThreeX = 240;
    constexpr int kButtonY = 1008;
    constexpr int kShotFrame = 80;
    struct Case
    {
        const char* preferences;
        bool chapterTwoOpen;
    };
    for (const Case& c : {Case{R"({"CurrentLevel": 7, "UnlockedLevel": 8})", true}, Case{R"({"CurrentLevel": 1, "UnlockedLevel": 1})", false}})
    {
        const ScenePlayHarness::Play play = Play(c.preferences, R"({"events": [)" + Quit(kShotFrame + 1), kShotFrame);
        ASSERT_GT(play.frame.width, 0) << c.preferences;
        const uint8_t* two = play.frame.Pixel(kChapterTwoX, kButtonY);
        const uint8_t* three = play.frame.Pixel(kChapterThreeX, kButtonY);
        if (c.chapterTwoOpen)
        {
            EXPECT_GT(two[2], three[2] + 20) << c.preferences << ": " << int(two[2]) << " against " << int(three[2]);
        }
        else
        {
            EXPECT_NEAR(two[2], three[2], 2) << c.preferences;
        }
    }
}

// A tap on an open chapter's button centres the chapter's first level: the centre item shows its
// picture, and a tap on the carousel then opens it. A locked chapter's button does nothing: the menu
// stays on the level it opened at. Chapters 2 and 3 are open (level 20 unlocked), the menu opens at 3.
TEST_F(FrontScenesPlayer, AnOpenChaptersButtonCentresItsFirstLevelAndALockedOneDoesNothing)
{
    // The buttons of chapters 2 to 5, y from the top.
    constexpr int kChapterButtonX[] = {80, 240, 400, 560};
    constexpr int kChapterButtonY = 998;
    constexpr int kOpenedAt = 3;
    constexpr int kShotFrame = kMenuReadyFrame + 20;
    constexpr int kCarouselTapFrame = kShotFrame + 5;
    const int quitFrame = kCarouselTapFrame + LevelReplay::FadeOutFrames() + 10;
    // A picture matched drifts a few levels of grey with the filtering; another level's lies far off.
    constexpr double kMatched = 12;
    const struct
    {
        int chapter;
        int centred;
    } kCases[] = {{3, 16}, {2, 8}, {4, kOpenedAt}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter) + "'s button");
        const std::string replay = R"({"events": [)" + ScenePlayHarness::TapEvents(kMenuReadyFrame, kChapterButtonX[c.chapter - 2], kChapterButtonY) +
                                   ScenePlayHarness::TapEvents(kCarouselTapFrame, kCentreX, kCentreY) + Quit(quitFrame);
        const ScenePlayHarness::Play play = Play(R"({"CurrentLevel": 3, "UnlockedLevel": 20})", replay, kShotFrame);
        ASSERT_GT(play.frame.width, 0);
        const double centred = GameScreenPoints::CentreItemMismatch(play.frame, LevelPicture::Draw(BundledLevel(c.centred)));
        const int other = c.centred == kOpenedAt ? 16 : kOpenedAt;
        EXPECT_LT(centred, kMatched) << "level " << c.centred << "'s picture in the centre";
        EXPECT_GT(GameScreenPoints::CentreItemMismatch(play.frame, LevelPicture::Draw(BundledLevel(other))), centred + kMatched) << "level " << other;
        EXPECT_NE(play.log.find("in scene " + std::to_string(LevelScene::kFirstLevelScene + c.centred) + "\n"), std::string::npos)
            << "the carousel's tap opens level " << c.centred << "\n" << play.log;
    }
}

// Past the last level: with level 39 finished and its finish consumed (level 40 unlocked, 39 the
// current one, no finish pending) the menu opens on the entry past it, which shows the ending goal's
// picture and its title rather than a blank item and no title; a tap on it opens the ending goal.
TEST_F(FrontScenesPlayer, TheEntryPastTheLastLevelShowsTheEndingAndOpensIt)
{
    constexpr int kShotFrame = kMenuReadyFrame + 20;
    constexpr int kCarouselTapFrame = kShotFrame + 5;
    // The level title's line, y from the top, and its text colour.
    constexpr int kTitleLabelY = 758;
    constexpr GameScreenPoints::Rgb kTextColour = {255, 230, 179};
    constexpr int kTolerance = 30;
    constexpr double kMatched = 12;
    const int quitFrame = kCarouselTapFrame + LevelReplay::FadeOutFrames() + 10;
    const std::string replay = R"({"events": [)" + ScenePlayHarness::TapEvents(kCarouselTapFrame, kCentreX, kCentreY) + Quit(quitFrame);
    const ScenePlayHarness::Play play = Play(R"({"CurrentLevel": 39, "UnlockedLevel": 40, "LevelFinished": 0})", replay, kShotFrame);
    ASSERT_GT(play.frame.width, 0);
    const double ending = GameScreenPoints::CentreItemMismatch(play.frame, LevelPicture::Draw(LevelSpecialScenes::EndingLevel()));
    EXPECT_LT(ending, kMatched) << "the ending goal's picture in the centre";
    int titlePixels = 0;
    for (int y = kTitleLabelY - 20; y <= kTitleLabelY + 20; ++y)
        for (int x = 20; x < 620; ++x)
            titlePixels += GameScreenPoints::Near(GameScreenPoints::At(play.frame, x, y), kTextColour, kTolerance) ? 1 : 0;
    EXPECT_GT(titlePixels, 150) << "the title's letters";
    EXPECT_NE(play.log.find("in scene " + std::to_string(LevelSpecialScenes::kEndingGoalScene) + "\n"), std::string::npos) << play.log;
}
