#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "Tests/Classes/RunGuard.h"

extern char** environ;

namespace
{
namespace fs = std::filesystem;

class RunGuardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = fs::temp_directory_path() / ("tavix-guard-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "Data" / "Replays");
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    std::string Replay(const std::string& name, const std::string& text) const
    {
        std::ofstream(m_Folder / name) << text;
        return (m_Folder / name).string();
    }

    // Starts the program with its progress file and its output in log; -1 when it cannot start.
    static pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& progress, const fs::path& log)
    {
        const std::string progressEntry = std::string(RunGuard::kProgressVariable) + "=" + progress.string();
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            environment.push_back(*entry);
        environment.push_back(const_cast<char*>(progressEntry.c_str()));
        environment.push_back(nullptr);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = -1;
        const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? child : -1;
    }

    fs::path m_Folder;
};
} // namespace

// The limit follows the frames a run plays, whichever option says how many; a run no option
// bounds (a tool, --help) gets the start-up allowance alone.
TEST_F(RunGuardTest, TheLimitFollowsTheFramesTheRunPlays)
{
    const std::string level = Replay("level.json", R"({"events": [{"frame": 61, "type": "touchBegan", "finger": 0, "x": 1, "y": 2},
        {"frame":634,"type":"quit"}, {"frame" : 90, "type": "touchEnded", "finger": 0, "x": 1, "y": 2}]})");
    const std::string early = Replay("early.json", R"({"events": [{"frame": 40, "type": "quit"}]})");
    std::ofstream(m_Folder / "Data" / "Replays" / "Demonstration.json") << R"({"events": [{"frame": 380, "type": "quit"}]})";
    const std::string data = (m_Folder / "Data").string();
    struct Case
    {
        std::vector<std::string> arguments;
        long long frames;
    };
    const Case cases[] = {
        {{"tavix-player", "--data", data, "--headless", "--input", level}, 634},
        {{"tavix-player", "--headless", "--frames", "5"}, 5},
        {{"tavix-player", "--input", early, "--screenshot", "x.png", "--screenshot-frame", "370"}, 370},
        {{"tavix-player", "--headless", "--demo", "--data", data}, 380},
        {{"tavix-player", "--input", (m_Folder / "missing.json").string()}, -1},
        {{"tavix-player", "--help"}, -1},
        {{"tavix-content", "--content", "Content", "--out", data}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunGuard::PlannedFrames(c.arguments), c.frames) << c.arguments.back();
    EXPECT_EQ(RunGuard::LimitFor(-1), RunGuard::kStartAllowance);
    EXPECT_EQ(RunGuard::LimitFor(3900), std::chrono::seconds(180 + 1950));
}

// A run past its limit is killed and said to be, with the limit it was given, the frames its options
// planned and the frames the player had played: a replay without a quit plays on past its last event.
// The test then ends on that line and the log's last lines instead of on what the run never did.
TEST_F(RunGuardTest, ARunPastItsLimitIsKilledAndSaysHowFarItPlayed)
{
    struct Case
    {
        const char* name;
        const char* replay;
        long long planned;
    };
    const Case cases[] = {
        {"a quit far ahead", R"({"events": [{"frame": 100000, "type": "quit"}]})", 100000},
        {"no quit", R"({"events": [{"frame": 5, "type": "touchBegan", "finger": 0, "x": 1, "y": 2},
            {"frame": 6, "type": "touchEnded", "finger": 0, "x": 1, "y": 2}]})", 6},
    };
    // Well into the replay (past the last event of the one without a quit) before the guard's, here
    // short, limit runs out.
    constexpr long long kWatchedFrames = 10;
    constexpr std::chrono::seconds kLimit{1};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string replay = Replay("replay.json", c.replay);
        const fs::path progress = m_Folder / "progress";
        const fs::path log = m_Folder / "run.log";
        fs::remove(progress);
        const std::vector<std::string> arguments = {TAVIX_PLAYER, "--data", TAVIX_BUILT_DATA, "--headless", "--input", replay};
        const pid_t child = Spawn(arguments, progress, log);
        ASSERT_GT(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + RunGuard::kStartAllowance;
        while (RunGuard::ReachedFrame(progress) < kWatchedFrames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::string killed;
        const int status = RunGuard::WaitWithin(child, kLimit, arguments, progress, killed);
        EXPECT_EQ(status, 128 + SIGKILL);
        long long seconds = -1, limit = -1, planned = -1, played = -1;
        char rest = 0;
        ASSERT_EQ(std::sscanf(killed.c_str(), "tavix-player killed after %lld s, past its limit of %lld s for %lld frames, with %lld frames played%c",
                              &seconds, &limit, &planned, &played, &rest),
                  4)
            << killed;
        EXPECT_GE(seconds, kLimit.count());
        EXPECT_EQ(limit, kLimit.count());
        EXPECT_EQ(planned, c.planned);
        EXPECT_GE(played, kWatchedFrames);
        EXPECT_LT(played, 100000);

        const std::string text = RunGuard::ReadText(log);
        try
        {
            RunGuard::ReportKilled(killed, text);
            ADD_FAILURE() << "a killed run must end the test";
        }
        catch (const RunGuard::Killed& report)
        {
            const std::string what = report.what();
            EXPECT_EQ(what.rfind(killed + "\n", 0), 0u) << what;
            EXPECT_NE(what.find(RunGuard::LogTail(text)), std::string::npos) << what;
        }
    }
}

// A program that never keeps a frame, with no frames its options plan, is said to have been killed
// past the start-up allowance before any frame.
TEST_F(RunGuardTest, ARunKilledBeforeItsFirstFrameSaysSo)
{
    const std::vector<std::string> arguments = {"/bin/sleep", "30"};
    const pid_t child = Spawn(arguments, m_Folder / "progress", m_Folder / "run.log");
    ASSERT_GT(child, 0);
    std::string killed;
    EXPECT_EQ(RunGuard::WaitWithin(child, std::chrono::seconds(1), arguments, m_Folder / "progress", killed), 128 + SIGKILL);
    long long seconds = -1;
    char rest[96] = {};
    ASSERT_EQ(std::sscanf(killed.c_str(), "sleep killed after %lld s%95[^\n]", &seconds, rest), 2) << killed;
    EXPECT_GE(seconds, 1);
    EXPECT_STREQ(rest, ", past its limit of 1 s for start-up alone, before its first frame");
}

TEST(RunGuard, TheLogsTailIsItsLastLines)
{
    EXPECT_EQ(RunGuard::LogTail("", 2), "");
    EXPECT_EQ(RunGuard::LogTail("one\n", 2), "one\n");
    EXPECT_EQ(RunGuard::LogTail("a\nb\nc\n", 2), "b\nc\n");
    EXPECT_EQ(RunGuard::LogTail("a\nb\nc", 2), "b\nc");
}
