#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSolver.h"

// The mechanics of chapters 4 and 5 in the player: a level's scene as the level tool generates it,
// put at build index 2 where the start scene goes, played by the solver's taps at the pixels it
// gives. The key's switch flies the key home, the marker steps aside, the dock carries the
// character across, the failing tap of the move limit reloads the level at the saved checkpoint;
// each level ends finished.
namespace
{
namespace fs = std::filesystem;

// The start loader opens the level a second in; its overlay has faded by frame 100.
constexpr int kFirstTapFrame = 105;
constexpr int kFramesBetweenTaps = 25;
// Past the key's two-second flight, with the taps given back.
constexpr int kFramesAfterKeySwitch = 75;
// The reload waits 0.75 s past the failing step, then the scene's overlay fades again.
constexpr int kFramesAfterReload = 150;
// The goal finishes the level two seconds after the last step.
constexpr int kFramesToFinish = 100;

// The taps of a solution; with a move limit and a checkpoint the tap past the limit fails the
// level, and the next waits for the reload.
std::string ReplayOf(const LevelSource::Level& level, const LevelSolver::Result& solved)
{
    const int limit = level.moveLimitStages ? *level.moveLimitStages - 2 : -1;
    std::string events = R"({"events": [)";
    int frame = kFirstTapFrame;
    for (size_t i = 0; i < solved.solution.size(); ++i)
    {
        const LevelSolver::Step& step = solved.solution[i];
        EXPECT_EQ(step.kind, LevelSolver::Step::Kind::Tap) << "the levels played here have no turns";
        events += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        const bool flies = level.keyRotator && step.tile == level.keyRotator->keySwitch;
        frame += level.checkpoint && int(i) == limit ? kFramesAfterReload : flies ? kFramesAfterKeySwitch : kFramesBetweenTaps;
    }
    return events + R"({"frame": )" + std::to_string(frame + kFramesToFinish) + R"(, "type": "quit"}]})";
}

// Plays the level's solution and expects it finished.
void PlayToTheFinish(int index, const char* mechanic)
{
    const LevelSource::Level level = BundledLevel(index);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_NE(std::find(solved.mechanicsUsed.begin(), solved.mechanicsUsed.end(), mechanic), solved.mechanicsUsed.end());

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    harness.UseGeneratedFolder(GeneratedLevelFirst(harness.Scratch(), index));
    std::string log;
    ASSERT_TRUE(harness.Build({}, {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(ReplayOf(level, solved));
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    EXPECT_NE(stored.find(R"("LevelFinished":1)"), std::string::npos) << stored << "\n" << play.log;
}
} // namespace

// The switch's contact sends the fly message; the taps wait out the flight and cross the key.
TEST(PlacedMechanicsPlayer, TheKeySwitchFliesTheKeyHomeAndLevel24IsFinished)
{
    PlayToTheFinish(24, "key rotator");
}

// The step forwarder moves the marker off the square's corner each move, as the solver has it.
TEST(PlacedMechanicsPlayer, TheMarkerStepsAsTheSolverSaysAndLevel27IsFinished)
{
    PlayToTheFinish(27, "pivot rotator");
}

// The dock puts the character on the far island at the anchor's tile.
TEST(PlacedMechanicsPlayer, TheDockCarriesTheCharacterAcrossAndLevel32IsFinished)
{
    PlayToTheFinish(32, "docking trigger");
}

// The first life saves the checkpoint and fails on the move limit; the reload starts the second
// life there, and the preference keeps the checkpoint.
TEST(PlacedMechanicsPlayer, TheReloadStartsAtTheSavedCheckpointAndLevel36IsFinished)
{
    PlayToTheFinish(36, "checkpoint");
}
