#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelReplay.h"
#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSpecialScenes.h"
#include "Tools/LevelTool/LevelView.h"

// Every level of the build played to its finish in the real player, headless, from its replay as
// `tavix-levels replay` writes it. Level 0 opens from the start scene with fresh preferences; every
// other level from preferences that unlock it and make it the current one: the start loader opens
// the menu on it and a tap on the carousel's centre opens it through the loading screen.
namespace
{
namespace fs = std::filesystem;

// The start loader waits a second, then loads level 0 on the next frames.
constexpr int kStartLoaderFrame = 30;
constexpr int kSceneSwitchFrames = 2;
// By this frame the menu's overlay has faded; its carousel's centre, y from the top.
constexpr int kMenuTapFrame = 60;
constexpr int kCarouselCentreX = 320;
constexpr int kCarouselCentreY = 568;

// The frame the level's scene starts on, by the road the player takes to it.
int LevelStartFrame(int index)
{
    if (index == 0)
        return kStartLoaderFrame + kSceneSwitchFrames;
    // The tap ends a frame later; the loading screen fades to black before it releases the load.
    return kMenuTapFrame + 1 + LevelReplay::FadeOutFrames() + kSceneSwitchFrames;
}

// The preferences entry "Key":value as the player stores them.
std::string Entry(const char* key, int value)
{
    return "\"" + std::string(key) + "\":" + std::to_string(value);
}

// Where a run stopped, for a failure's message: the character's tile as the player logged it at the
// replay's end, the step of the solution that left it there (the last tap onto that tile), and the
// steps with their frames.
std::string Whereabouts(int index, const LevelSolver::Result& solved, const LevelReplay::Replay& replay, const std::string& log)
{
    const std::string mark = "-> replay ended with " + std::string(Game::Texts::kCharacterTag) + " at (";
    const size_t at = log.find(mark);
    std::string text = "level " + std::to_string(index) + " (replay of " + std::to_string(replay.quitFrame) + " frames): ";
    LevelGrid::Cell tile{};
    bool found = false;
    if (at != std::string::npos)
    {
        float x = 0, y = 0, z = 0;
        if (std::sscanf(log.c_str() + at + mark.size(), "%f, %f, %f", &x, &y, &z) == 3)
        {
            tile = {int(std::lround(x)), int(std::lround(y)), int(std::lround(z))};
            found = true;
        }
    }
    if (!found)
        text += "the character was not found at the replay's end";
    else
    {
        int reached = -1;
        for (size_t k = 0; k < solved.solution.size(); ++k)
            if (solved.solution[k].kind == LevelSolver::Step::Kind::Tap && solved.solution[k].tile == tile)
                reached = int(k);
        text += "the character ended on " + LevelGrid::CellText(tile) +
                (reached < 0 ? std::string(", where no tap of the solution leads") : ", reached by step " + std::to_string(reached + 1));
    }
    for (size_t k = 0; k < solved.solution.size(); ++k)
        text += "\n  step " + std::to_string(k + 1) + " at frame " + std::to_string(replay.stepFrames[k]) + ": " + LevelSolver::StepText(solved.solution[k]);
    return text;
}

// What some levels are there to show, checked on the solution the run then plays: the mechanic it
// must use, or (where the later chapters' mechanics meet) a walk without a turn finished at the
// whole par, in one life.
struct LevelShows
{
    int level;
    const char* mechanic; // nullptr: a meeting of mechanics
    const char* what;
};
constexpr LevelShows kLevelsShowing[] = {
    {6, nullptr, "the raise switch, whose trigger took its own tile for the character"},
    {12, nullptr, "the door, an obstacle and the move limit"},
    {13, nullptr, "the raise switch and the door"},
    {19, nullptr, "the door and the slide swap"},
    {24, "key rotator", "the key's switch flies the key home"},
    {27, "pivot rotator", "the marker steps aside each move"},
    {32, "docking trigger", "the dock carries the character to the far island"},
    {36, "checkpoint", "the move limit's reload starts the second life at the saved checkpoint"},
};

const LevelShows* ShowingOf(int index)
{
    for (const LevelShows& shows : kLevelsShowing)
        if (shows.level == index)
            return &shows;
    return nullptr;
}

class LevelFinishPlayer : public testing::TestWithParam<int>
{
};
} // namespace

TEST_P(LevelFinishPlayer, TheReplayOfItsSolutionFinishesTheLevel)
{
    const int index = GetParam();
    const LevelSource::Level level = BundledLevel(index);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << "level " << index << ": " << solved.reason;
    const LevelShows* shows = ShowingOf(index);
    if (shows != nullptr)
    {
        SCOPED_TRACE(shows->what);
        if (shows->mechanic != nullptr)
        {
            ASSERT_NE(std::find(solved.mechanicsUsed.begin(), solved.mechanicsUsed.end(), shows->mechanic), solved.mechanicsUsed.end());
        }
        else
        {
            ASSERT_EQ(solved.turns, 0);
        }
    }
    LevelReplay::Replay replay;
    std::string error;
    ASSERT_TRUE(LevelReplay::Write(level, solved.solution, LevelStartFrame(index), replay, error)) << "level " << index << ": " << error;
    std::string events = LevelReplay::Json(replay);
    if (index > 0)
        events.insert(events.find('[') + 1, ScenePlayHarness::TapEvents(kMenuTapFrame, kCarouselCentreX, kCarouselCentreY));

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    fs::create_directories(preferences);
    if (index > 0)
        std::ofstream(preferences / "com.tavix.puzzle.json", std::ios::trunc)
            << "{" << Entry(Game::Texts::kCurrentLevelKey, index) << ", " << Entry(Game::Texts::kUnlockedLevelKey, index) << "}";
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(events, 0, {"--report-tag", Game::Texts::kCharacterTag});
    const std::string stored = ScenePlayHarness::ReadText(preferences / "com.tavix.puzzle.json");

    EXPECT_EQ(play.status, 0);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u);
    EXPECT_EQ(play.log.find("-> replay ended before the load of scene"), std::string::npos) << "the replay ended before the finish's load was released";
    // The loading screen's FinishLevel logs the level's number, counted from 1.
    EXPECT_NE(play.log.find("\n" + std::to_string(index + 1) + "\n"), std::string::npos) << "FinishLevel never ran";
    // The par counts every tap; the loading screen counts those since the scene's last load, so after
    // the move limit's reload only the last life's taps are stored.
    int lastLifeMoves = 0;
    for (const LevelSolver::Step& step : solved.solution)
        lastLifeMoves = (step.events & LevelRules::kReloaded) ? 0 : lastLifeMoves + (step.kind == LevelSolver::Step::Kind::Tap ? 1 : 0);
    EXPECT_NE(stored.find(Entry(Game::Texts::kBestMovesKeys[index], lastLifeMoves)), std::string::npos)
        << "the moves of " << lastLifeMoves << " (a par of " << solved.moves << ")";
    if (shows != nullptr && shows->mechanic == nullptr)
    {
        EXPECT_EQ(lastLifeMoves, solved.moves) << shows->what << ": finished at the whole par, in one life";
    }
    EXPECT_NE(stored.find(Entry(Game::Texts::kUnlockedLevelKey, index + 1)), std::string::npos) << "the highest level";
    EXPECT_NE(stored.find(Entry(Game::Texts::kLevelFinishedKey, 1)), std::string::npos) << "the finished flag";
    const int exit = LevelSpecialScenes::ExitSceneOf(index, LevelSource::kLevelCount - 1);
    const int exitScene = exit == 0 ? Game::LoadingScreen::kMenuScene : exit;
    EXPECT_NE(play.log.find("in scene " + std::to_string(exitScene) + "\n"), std::string::npos) << "the exit is scene " << exitScene;
    if (HasFailure())
        ADD_FAILURE() << Whereabouts(index, solved, replay, play.log) << "\nstored " << stored << "\nlog "
                      << play.log.substr(play.log.size() > 3000 ? play.log.size() - 3000 : 0);
    std::printf("level %d: %zu steps, replay of %d frames\n", index, solved.solution.size(), replay.quitFrame);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFinishPlayer, testing::Range(0, LevelSource::kLevelCount),
                         [](const testing::TestParamInfo<int>& info) { return "Level" + std::to_string(info.param); });

// A replay that stops short of the goal leaves the run in the level: the player's report of the
// character at the replay's end gives the tile the last tap reached, which a failure names.
TEST(LevelFinishPlayerReport, AReplayCutShortNamesTheCharactersTileAndTheStepReached)
{
    const LevelSource::Level level = BundledLevel(0);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable) << solved.reason;
    ASSERT_GE(solved.solution.size(), 2u);
    ASSERT_EQ(solved.solution[0].kind, LevelSolver::Step::Kind::Tap);
    LevelReplay::Replay replay;
    std::string error;
    ASSERT_TRUE(LevelReplay::Write(level, {solved.solution[0]}, LevelStartFrame(0), replay, error)) << error;

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(LevelReplay::Json(replay), 0, {"--report-tag", Game::Texts::kCharacterTag});
    ASSERT_EQ(play.status, 0) << play.log;
    const std::string where = Whereabouts(0, solved, replay, play.log);
    EXPECT_NE(where.find("the character ended on " + LevelGrid::CellText(solved.solution[0].tile) + ", reached by step 1"), std::string::npos)
        << where << "\n" << play.log;
}

// The framing as the player draws it, on levels 1 and 5 (whose goal used to start off the screen or
// land 15 px from its edge): on the first board and on the board before the last tap, the goal's pad
// centre shows the pad's yellow inside the screen and below the top band; the board's leftmost,
// rightmost and lowest tiles show their colour inside the margins; and the row just above the band's
// lower edge shows only the background.
TEST(LevelFinishPlayerFraming, TheFirstAndLastBoardsShowThePadAndTheEdgesInsideTheScreenBelowTheBand)
{
    for (int index : {1, 5})
    {
        const LevelSource::Level level = BundledLevel(index);
        const LevelSolver::Result solved = LevelSolver::Solve(level);
        ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
        const std::vector<LevelSolver::Board> boards = LevelSolver::Boards(level, solved.solution);
        ASSERT_EQ(boards.size(), solved.solution.size() + 1);
        LevelReplay::Replay replay;
        std::string error;
        ASSERT_TRUE(LevelReplay::Write(level, solved.solution, LevelStartFrame(index), replay, error)) << error;
        std::string events = LevelReplay::Json(replay);
        events.insert(events.find('[') + 1, ScenePlayHarness::TapEvents(kMenuTapFrame, kCarouselCentreX, kCarouselCentreY));
        const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
        // The start, and the board the last tap is made on.
        const std::pair<size_t, int> shots[] = {{0, replay.stepFrames.front() - 1}, {boards.size() - 2, replay.stepFrames.back() - 1}};
        for (const auto& [board, frame] : shots)
        {
            SCOPED_TRACE("level " + std::to_string(index) + ", board " + std::to_string(board) + " at frame " + std::to_string(frame));
            ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
            fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
            const fs::path home = harness.Scratch() / "home";
            const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
            fs::create_directories(preferences);
            std::ofstream(preferences / "com.tavix.puzzle.json", std::ios::trunc)
                << "{" << Entry(Game::Texts::kCurrentLevelKey, index) << ", " << Entry(Game::Texts::kUnlockedLevelKey, index) << "}";
            ScopedHome scopedHome(home);
            const ScenePlayHarness::Play play = harness.Run(events, frame);
            ASSERT_GT(play.frame.width, 0) << play.log;
            const LevelSolver::Board& b = boards[board];
            const GameScreenPoints::Rgb background = GameScreenPoints::At(play.frame, 4, LevelView::kScreenHeight - 4);

            const LevelGrid::Cell goal = b.tiles[size_t(level.TileAt(level.goalTile))];
            const LevelGrid::Cell n = LevelGrid::VectorOf(b.goalFace);
            const auto pad = camera.ScreenPoint({goal.x + 0.51 * n.x, goal.y + 0.51 * n.y, goal.z + 0.51 * n.z});
            ASSERT_GE(pad[0], 0);
            ASSERT_LT(pad[0], LevelView::kScreenWidth);
            ASSERT_GE(pad[1], LevelFraming::kTopBand);
            ASSERT_LT(pad[1], LevelView::kScreenHeight);
            const GameScreenPoints::Rgb shown = GameScreenPoints::At(play.frame, pad[0], pad[1]);
            EXPECT_GT(shown[0], 200) << "the pad at " << pad[0] << ", " << pad[1] << ": " << GameScreenPoints::Describe(shown);
            EXPECT_GT(shown[1], 150) << GameScreenPoints::Describe(shown);
            EXPECT_LT(shown[2], 120) << GameScreenPoints::Describe(shown);

            // The shown tiles furthest left, right and down on the screen, by their centres.
            std::array<int, 2> left{LevelView::kScreenWidth, 0}, right{-1, 0}, low{0, -1};
            for (size_t i = 0; i < b.tiles.size(); ++i)
            {
                if (!b.shown[i])
                    continue;
                const auto p = camera.ScreenPoint({double(b.tiles[i].x), double(b.tiles[i].y), double(b.tiles[i].z)});
                left = p[0] < left[0] ? p : left;
                right = p[0] > right[0] ? p : right;
                low = p[1] > low[1] ? p : low;
            }
            for (const auto& edge : {left, right, low})
            {
                EXPECT_GE(edge[0], LevelFraming::kMargin);
                EXPECT_LE(edge[0], LevelView::kScreenWidth - LevelFraming::kMargin);
                EXPECT_LE(edge[1], LevelView::kScreenHeight - LevelFraming::kMargin);
                const GameScreenPoints::Rgb tile = GameScreenPoints::At(play.frame, edge[0], edge[1]);
                EXPECT_FALSE(GameScreenPoints::Near(tile, background, GameScreenPoints::kStarTolerance))
                    << "a tile's centre at " << edge[0] << ", " << edge[1] << " shows the background " << GameScreenPoints::Describe(tile);
            }
            // Below the stars, inside the band.
            constexpr int kBandRow = LevelFraming::kTopBand - 4;
            for (int x = 8; x < LevelView::kScreenWidth; x += 16)
            {
                const GameScreenPoints::Rgb row = GameScreenPoints::At(play.frame, x, kBandRow);
                EXPECT_TRUE(GameScreenPoints::Near(row, background, GameScreenPoints::kStarTolerance))
                    << "at " << x << ", " << kBandRow << ": " << GameScreenPoints::Describe(row);
            }
        }
    }
}
