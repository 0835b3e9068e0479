#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;

// The start loader opens level 0 a second in; by frame 100 its overlay has faded away.
constexpr int kFirstTapFrame = 105;
constexpr int kFramesBetweenTaps = 25;
constexpr int kShotFrame = 100;
// The goal finishes the level two seconds after the last step; the menu follows.
constexpr int kQuitFrame = 260;

// The replay of a solution's taps at the pixels the solver gives, y from the top.
std::string ReplayOf(const LevelSolver::Result& solution)
{
    std::string events = R"({"events": [)";
    int frame = kFirstTapFrame;
    for (const LevelSolver::Step& step : solution.solution)
    {
        EXPECT_EQ(step.kind, LevelSolver::Step::Kind::Tap) << "level 0 is walked";
        events += ScenePlayHarness::TapEvents(frame, step.screenX, step.screenY);
        frame += kFramesBetweenTaps;
    }
    return events + R"({"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})";
}
} // namespace

// The build's own Data, as `make run` plays it: the start scene opens level 0 (build index 2), whose
// generated scene draws the tiles where the solver sees them, and the solver's two taps walk the
// character into the goal. The finish stores level 0's best of 2 moves and unlocks the next.
TEST(ChapterOnePlayer, TheStartSceneOpensLevelZeroAndTheSolversTapsFinishIt)
{
    const LevelSource::Level level = BundledLevel(0);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_EQ(solved.moves, 2);

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(ReplayOf(solved), kShotFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;

    // Before the first tap: the first tapped face is a plain tile's top (light), the last is the
    // goal's pad (yellow).
    ASSERT_GT(play.frame.width, 0) << play.log;
    const LevelSolver::Step& first = solved.solution.front();
    const LevelSolver::Step& last = solved.solution.back();
    const uint8_t* tile = play.frame.Pixel(first.screenX, first.screenY);
    EXPECT_GT(tile[0], 150);
    EXPECT_GT(tile[2], 150);
    const uint8_t* pad = play.frame.Pixel(last.screenX, last.screenY);
    EXPECT_GT(pad[0], 200);
    EXPECT_GT(pad[1], 150);
    EXPECT_LT(pad[2], 120);

    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    for (const char* entry : {R"("BestMoves1":2)", R"("UnlockedLevel":1)", R"("LevelFinished":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}

namespace
{
constexpr int kPressFrame = 110;
constexpr int kDragFrames = 12;
constexpr int kDragPixelsPerFrame = 12;
// The press lies this far below the face, so that the drag onto it points at 90 degrees: on a side
// face whose normal is along x, a vertical drag turns the z slice.
constexpr int kPressOffset = 40;
constexpr int kFirstTapAfterTurn = 145;
constexpr int kBridgeQuitFrame = 330;

std::string Touch(int frame, const char* type, int x, int y)
{
    return R"({"frame": )" + std::to_string(frame) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) +
           R"(, "y": )" + std::to_string(y) + "},";
}

} // namespace

// Level 1's solution in the player: only the column's foot at the origin carries a handle; an upward
// drag on its +x face swings the column down about the z axis into the gap, as the solver's
// "turn z=0 -" says, and the solver's three taps, at the pixels it gives for the turned board, walk
// across it into the goal.
TEST(ChapterOnePlayer, TheBridgeLevelsTurnIsADragAndItsTapsCrossTheTurnedColumn)
{
    const LevelSource::Level level = BundledLevel(1);
    const LevelSolver::Result solved = LevelSolver::Solve(level);
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    ASSERT_EQ(solved.solution.size(), 4u);
    ASSERT_EQ(LevelSolver::StepText(solved.solution[0]), "turn z=0 -");

    const LevelView::Camera camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
    const auto face = camera.ScreenPoint(LevelView::FaceCentre({0, 0, 0}, LevelGrid::Direction::PlusX));
    std::string events = R"({"events": [)" + Touch(kPressFrame, "touchBegan", face[0], face[1] + kPressOffset) +
                         Touch(kPressFrame + 1, "touchMoved", face[0], face[1]);
    int y = face[1];
    for (int frame = kPressFrame + 2; frame < kPressFrame + 2 + kDragFrames; ++frame)
        events += Touch(frame, "touchMoved", face[0], y -= kDragPixelsPerFrame);
    events += Touch(kPressFrame + 2 + kDragFrames, "touchEnded", face[0], y);
    int frame = kFirstTapAfterTurn;
    for (size_t i = 1; i < solved.solution.size(); ++i, frame += kFramesBetweenTaps)
        events += ScenePlayHarness::TapEvents(frame, solved.solution[i].screenX, solved.solution[i].screenY);
    events += R"({"frame": )" + std::to_string(kBridgeQuitFrame) + R"(, "type": "quit"}]})";

    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    harness.UseGeneratedFolder(GeneratedLevelFirst(harness.Scratch(), 1));
    std::string log;
    ASSERT_TRUE(harness.Build({}, {}, log)) << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(events);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << play.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    // Finished at build index 2 with three moves: the turn was free.
    for (const char* entry : {R"("BestMoves1":3)", R"("LevelFinished":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}
