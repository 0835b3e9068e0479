#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;

// The start loader opens the level at build index 2 a second in; by frame 100 its overlay is gone.
constexpr int kFirstTapFrame = 105;
constexpr int kFramesBetweenTaps = 25;
// After a step onto a pressure switch its door takes 4.3 s to go down; a swap's slides take 0.8 s.
constexpr int kDoorFrames = 140;
constexpr int kSwapFrames = 40;
// A reload restarts the level 0.9 s after the step; its overlay fades as at the start.
constexpr int kReloadFrames = kFirstTapFrame + 30;
// The raise switch sinks for a second and raises its tiles for two.
constexpr int kRaiseFrames = 120;
// The goal finishes the level two seconds after the last step.
constexpr int kFramesToFinish = 90;

struct Played
{
    std::string log;
    std::string stored; // the player's preferences
};

// Taps at the solver's pixels, waiting after a step onto a tile of the kind given as long as its
// mechanism takes; the level plays at build index 2.
Played PlayTaps(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& taps, int frame = kFirstTapFrame)
{
    std::string events = R"({"events": [)";
    for (const LevelSolver::Step& step : taps)
    {
        EXPECT_EQ(step.kind, LevelSolver::Step::Kind::Tap) << LevelSolver::StepText(step);
        events += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        const int tile = level.TileAt(step.tile);
        const LevelSource::TileKind kind = tile < 0 ? LevelSource::TileKind::Plain : level.tiles[size_t(tile)].kind;
        frame += kFramesBetweenTaps + (kind == LevelSource::TileKind::PressureSwitch ? kDoorFrames : 0) +
                 (kind == LevelSource::TileKind::SlideSwap ? kSwapFrames : 0) + (kind == LevelSource::TileKind::Reload ? kReloadFrames : 0) +
                 (kind == LevelSource::TileKind::RaiseSwitch ? kRaiseFrames : 0);
    }
    events += R"({"frame": )" + std::to_string(frame + kFramesToFinish) + R"(, "type": "quit"}]})";

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    harness.UseGeneratedFolder(GeneratedLevelFirst(harness.Scratch(), level.index));
    Played played;
    if (!harness.Build({}, {}, played.log))
    {
        ADD_FAILURE() << played.log;
        return played;
    }
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(events);
    played.log = play.log;
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    if (fs::is_directory(preferences) && fs::directory_iterator(preferences) != fs::directory_iterator())
        played.stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    return played;
}

std::string BestMovesEntry(int moves)
{
    // The level plays at build index 2, level 0's place.
    return "\"BestMoves1\":" + std::to_string(moves);
}
} // namespace

// Level 8's goal lies under the door. From the tile beside it the tap on the goal meets the door and
// nothing happens; from the switch, with the door down, the solver's five taps finish the level.
TEST(LaterChaptersPlayer, ThePressureSwitchsDoorOpensTheGoalOnlyWhileTheCharacterHoldsIt)
{
    const LevelSource::Level level = BundledLevel(8);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_EQ(solved.moves, 5);
    ASSERT_EQ(LevelSolver::StepText(solved.solution[3]), "tap (0, 0, -1) +y"); // onto the switch
    const Played finished = PlayTaps(level, solved.solution);
    EXPECT_NE(finished.stored.find(BestMovesEntry(5)), std::string::npos) << finished.stored << finished.log;

    // Along the row to (1, 0, 0), beside the goal, and a tap on the goal's top there: the door is up.
    std::vector<LevelSolver::Step> blocked(solved.solution.begin(), solved.solution.begin() + 3);
    LevelSolver::Step aside = blocked.back();
    aside.tile = {1, 0, 0};
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    auto pixel = camera.ScreenPoint(LevelView::FaceCentre(aside.tile, LevelGrid::Direction::PlusY));
    aside.screenX = pixel[0];
    aside.screenY = pixel[1];
    LevelSolver::Step goal = solved.solution.back();
    blocked.push_back(aside);
    blocked.push_back(goal);
    const Played shut = PlayTaps(level, blocked);
    EXPECT_EQ(shut.stored.find("BestMoves1"), std::string::npos) << shut.stored;
    EXPECT_EQ(shut.stored.find("\"LevelFinished\":1"), std::string::npos) << shut.stored;
}

// Level 16: the bridge waits hidden far below the gap; the step onto the swap tile brings it in, and
// the solver's taps walk across it into the goal.
TEST(LaterChaptersPlayer, TheSlideSwapBringsTheHiddenBridgeIntoTheGap)
{
    const LevelSource::Level level = BundledLevel(16);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_EQ(solved.mechanicsUsed, std::vector<std::string>{"slide swap"});
    const Played played = PlayTaps(level, solved.solution);
    EXPECT_NE(played.stored.find(BestMovesEntry(solved.moves)), std::string::npos) << played.stored << played.log;
}

// Level 21: a step onto a reload tile restarts the level, with the character back at its start,
// from where the solver's whole solution finishes it at par.
TEST(LaterChaptersPlayer, AStepOntoAReloadTileRestartsTheLevel)
{
    const LevelSource::Level level = BundledLevel(21);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    std::vector<LevelSolver::Step> taps;
    LevelGrid::Cell at = level.characterTile;
    // Along the solution to the first tile beside a reload tile, and onto it.
    for (size_t k = 0; k <= solved.solution.size() && taps.empty(); ++k)
    {
        if (k > 0)
            at = solved.solution[k - 1].tile;
        for (const LevelSource::Tile& t : level.tiles)
        {
            const LevelGrid::Cell d = t.at - at;
            if (t.kind != LevelSource::TileKind::Reload || std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1)
                continue;
            taps.assign(solved.solution.begin(), solved.solution.begin() + long(k));
            LevelSolver::Step onto = solved.solution.front();
            onto.tile = t.at;
            const auto pixel = camera.ScreenPoint(LevelView::FaceCentre(t.at, LevelGrid::Direction::PlusY));
            onto.screenX = pixel[0];
            onto.screenY = pixel[1];
            taps.push_back(onto);
            break;
        }
    }
    ASSERT_FALSE(taps.empty()) << "no reload tile beside the solution's way";
    taps.insert(taps.end(), solved.solution.begin(), solved.solution.end());
    const Played played = PlayTaps(level, taps);
    EXPECT_EQ(ScenePlayHarness::CountIn(played.log, Game::Texts::kReloadText), 1u) << played.log;
    EXPECT_NE(played.stored.find(BestMovesEntry(solved.moves)), std::string::npos) << played.stored << played.log;
}
