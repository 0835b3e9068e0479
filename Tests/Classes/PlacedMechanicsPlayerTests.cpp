#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelScene.h"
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

LevelSource::Level ReadLevel(const char* file)
{
    LevelSource::Level level;
    LevelSource::Error error;
    EXPECT_TRUE(LevelSource::ReadFile(std::string(TAVIX_LEVELS_DIR) + "/" + file, level, error)) << error.Message();
    return level;
}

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

// The build's generated scenes with the level's own at build index 2.
fs::path GeneratedWithLevelFirst(const fs::path& scratch, LevelSource::Level level)
{
    const fs::path generated = scratch / "Generated";
    fs::copy(fs::path(TAVIX_BUILT_DATA).parent_path() / "Levels", generated, fs::copy_options::recursive);
    level.index = 0;
    const LevelScene::Sources sources = LevelScene::Generate(level, LevelScene::ParTable{});
    std::ofstream(generated / "level2.json", std::ios::trunc) << sources.scene;
    std::ofstream(generated / "sharedassets2.assets.json", std::ios::trunc) << sources.assets;
    return generated;
}

// Plays the level's solution and expects it finished.
void PlayToTheFinish(const char* file, const char* mechanic)
{
    const LevelSource::Level level = ReadLevel(file);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_NE(std::find(solved.mechanicsUsed.begin(), solved.mechanicsUsed.end(), mechanic), solved.mechanicsUsed.end());

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    harness.UseGeneratedFolder(GeneratedWithLevelFirst(harness.Scratch(), level));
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
    PlayToTheFinish("level-24.json", "key rotator");
}

// The step forwarder moves the marker off the square's corner each move, as the solver has it.
TEST(PlacedMechanicsPlayer, TheMarkerStepsAsTheSolverSaysAndLevel27IsFinished)
{
    PlayToTheFinish("level-27.json", "pivot rotator");
}

// The dock puts the character on the far island at the anchor's tile.
TEST(PlacedMechanicsPlayer, TheDockCarriesTheCharacterAcrossAndLevel32IsFinished)
{
    PlayToTheFinish("level-32.json", "docking trigger");
}

// The first life saves the checkpoint and fails on the move limit; the reload starts the second
// life there, and the preference keeps the checkpoint.
TEST(PlacedMechanicsPlayer, TheReloadStartsAtTheSavedCheckpointAndLevel36IsFinished)
{
    PlayToTheFinish("level-36.json", "checkpoint");
}
