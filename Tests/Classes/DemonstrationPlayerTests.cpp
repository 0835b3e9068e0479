#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSolver.h"

namespace
{
namespace fs = std::filesystem;

constexpr const char* kDemonstration = "Replays/Demonstration.json";
// The demonstration ends on the menu paged back to level 0; this frame shows its stars at rest.
constexpr int kStarsFrame = 370;
// A player that would replay the demonstration ends within seconds; one with a window is still up.
constexpr auto kWindowRunTime = std::chrono::seconds(12);
// A video driver no machine has: the window cannot open, as on a machine without a display.
constexpr const char* kNoSuchVideoDriver = "no-such-driver";
constexpr const char* kStoredProgress = R"({"CurrentLevel": 5, "UnlockedLevel": 5})";

// The build's own Data, as `make run` plays it, with a library folder of the test's holding some
// progress of a player's.
class DemonstrationPlayer : public ::testing::Test
{
public:
    void SetUp() override
    {
        fs::copy(TAVIX_BUILT_DATA, m_Harness.Scratch() / "Data", fs::copy_options::recursive);
        fs::create_directories(Preferences().parent_path());
        std::ofstream(Preferences()) << kStoredProgress;
    }
    fs::path Home() const { return m_Harness.Scratch() / "home"; }
    fs::path Preferences() const { return Home() / ".local/share/tavix3d/Library/Preferences/com.tavix.puzzle.json"; }

    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// The bundled demonstration taps the solver's own points for level 0: the level and its replay
// cannot drift apart unnoticed.
TEST(Demonstration, TapsTheSolversPointsOfLevelZero)
{
    const LevelSolver::Result solved = LevelSolver::Solve(BundledLevel(0));
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    const std::string replay = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / kDemonstration);
    size_t from = 0;
    for (const LevelSolver::Step& step : solved.solution)
    {
        ASSERT_EQ(step.kind, LevelSolver::Step::Kind::Tap);
        const std::string press = R"("type": "touchBegan", "finger": 0, "x": )" + std::to_string(step.screenX) + R"(, "y": )" + std::to_string(step.screenY);
        const size_t at = replay.find(press, from);
        ASSERT_NE(at, std::string::npos) << press << " after " << from << " in " << replay;
        from = at + press.size();
    }
}

// Without a display the demonstration plays headless: level 0 is finished from the start, as on a
// first run, whatever the library folder holds, the menu shows level 0's three stars, the run ends
// by itself with 0, and the player's own preferences are left as they were.
TEST_F(DemonstrationPlayer, WithoutADisplayItFinishesLevelZeroOnItsOwnPreferencesAndEndsOnTheStars)
{
    ScopedHome home(Home());
    ScopedVariable driver("SDL_VIDEODRIVER", kNoSuchVideoDriver);
    const ScenePlayHarness::Play play = m_Harness.RunWithOptions({"--demo"}, kStarsFrame);
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("No display for a window"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find(std::string("-> demonstration replay ") + (m_Harness.Scratch() / "Data" / kDemonstration).string()), std::string::npos)
        << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
    // Its last lines say what it showed and how to see it.
    const size_t end = play.log.find("-> applicationWillTerminate()\n-> the demonstration played ");
    ASSERT_NE(end, std::string::npos) << play.log;
    const std::string closing = play.log.substr(end);
    EXPECT_NE(closing.find("the title, level 0 played to its finish"), std::string::npos) << closing;
    EXPECT_NE(closing.find("\n   to watch it, run the player where there is a display"), std::string::npos) << closing;
    EXPECT_NE(closing.find(" --demo --headless --screenshot shot.png --screenshot-frame 100\n"), std::string::npos) << closing;
    ASSERT_GT(play.frame.width, 0) << play.log;
    for (int star = 0; star < 3; ++star)
        EXPECT_TRUE(GameScreenPoints::StarShown(play.frame, star)) << "star " << star;
    EXPECT_TRUE(GameScreenPoints::Near(GameScreenPoints::At(play.frame, GameScreenPoints::kBetweenStarsX, GameScreenPoints::kStarY),
                                       GameScreenPoints::kBackground, GameScreenPoints::kStarTolerance));
    EXPECT_EQ(ScenePlayHarness::ReadText(Preferences()), kStoredProgress);
}

// With a window the game plays on the player's own preferences and has no frame limit: the
// demonstration's end never comes, and a termination ends the run cleanly.
TEST_F(DemonstrationPlayer, WithAWindowTheGameRunsUntilItIsEnded)
{
    ScopedHome home(Home());
    ScopedVariable driver("SDL_VIDEODRIVER", "dummy");
    const fs::path log = m_Harness.Scratch() / "window.log";
    const std::string data = (m_Harness.Scratch() / "Data").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        execl(TAVIX_PLAYER, TAVIX_PLAYER, "--data", data.c_str(), "--demo", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(kWindowRunTime);
    int raw = 0;
    const bool running = waitpid(child, &raw, WNOHANG) == 0;
    if (running)
    {
        kill(child, SIGTERM);
        waitpid(child, &raw, 0);
    }
    const std::string text = ScenePlayHarness::ReadText(log);
    EXPECT_TRUE(running) << text;
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << text;
    EXPECT_NE(text.find("-> window 320x568 (dummy)"), std::string::npos) << text;
    EXPECT_EQ(text.find("demonstration replay"), std::string::npos) << text;
    EXPECT_NE(text.find("-> applicationWillTerminate()"), std::string::npos) << text;
}

// As a new user plays in the window: the title, then level 0, finished by two clicks on the faces
// the solver names (the window is half the headless surface: its points are half the pixels).
TEST_F(DemonstrationPlayer, InAWindowTheTitleOpensLevelZeroAndTwoClicksFinishIt)
{
    constexpr int kFirstClickFrame = 90;
    constexpr int kFramesBetweenClicks = 25;
    constexpr int kQuitFrame = 330;
    constexpr int kPixelsPerWindowPoint = 2;
    const LevelSolver::Result solved = LevelSolver::Solve(BundledLevel(0));
    ASSERT_EQ(solved.status, LevelSolver::Status::Solvable);
    std::string replay = R"({"events": [)";
    int frame = kFirstClickFrame;
    for (const LevelSolver::Step& step : solved.solution)
    {
        replay += ScenePlayHarness::TapEvents(frame, step.screenX / kPixelsPerWindowPoint, step.screenY / kPixelsPerWindowPoint);
        frame += kFramesBetweenClicks;
    }
    const fs::path file = m_Harness.Scratch() / "clicks.json";
    std::ofstream(file) << replay << R"({"frame": )" << kQuitFrame << R"(, "type": "quit"}]})";
    fs::remove(Preferences());
    ScopedHome home(Home());
    ScopedVariable driver("SDL_VIDEODRIVER", "dummy");
    const ScenePlayHarness::Play play = m_Harness.RunWithOptions({"--input", file.string()});
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("-> window 320x568 (dummy)"), std::string::npos) << play.log;
    EXPECT_NE(play.log.find("-> replay ended at frame " + std::to_string(kQuitFrame) + " in scene 1\n"), std::string::npos) << "back on the menu: " << play.log;
    const std::string stored = ScenePlayHarness::ReadText(Preferences());
    for (const char* entry : {R"("BestMoves1":2)", R"("LevelFinished":1)", R"("UnlockedLevel":1)"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in " << stored;
}

// A demonstration beside another replay is refused as bad options; a data folder without the
// bundled replay is a start-up failure with the reason, never a run without input.
TEST_F(DemonstrationPlayer, ConflictingOptionsAndAMissingReplayAreRefused)
{
    ScopedHome home(Home());
    const ScenePlayHarness::Play both = m_Harness.RunWithOptions({"--headless", "--demo", "--input", "replay.json"});
    EXPECT_EQ(both.status, 2) << both.log;
    EXPECT_NE(both.log.find("--demo and --input both name a replay"), std::string::npos) << both.log;

    fs::remove(m_Harness.Scratch() / "Data" / kDemonstration);
    const ScenePlayHarness::Play missing = m_Harness.RunWithOptions({"--headless", "--demo"});
    EXPECT_EQ(missing.status, 1) << missing.log;
    EXPECT_NE(missing.log.find("Input replay refused"), std::string::npos) << missing.log;
    EXPECT_EQ(ScenePlayHarness::ReadText(Preferences()), kStoredProgress);
}
