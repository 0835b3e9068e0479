// The game's start-up log, as `make run` shows it: a fresh start through the start scene into level
// 0 shows no failure, not even a lookup of a script class that nothing defines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// The start loader waits a second, so by then level 0 has started too.
constexpr int kStartupFrames = 60;

// Words of a failure in any log line.
const char* const kFailureWords[] = {"Unable to", "Exception", "Error", "issing", "ailed"};

std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size())
    {
        const size_t end = std::min(log.find('\n', start), log.size());
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
} // namespace

TEST(StartupLogPlayer, AFreshStartLogsNoFailure)
{
    ScenePlayHarness harness(TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    fs::copy(TAVIX_BUILT_DATA, harness.Scratch() / "Data", fs::copy_options::recursive);
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": )" + std::to_string(kStartupFrames) + R"(, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    EXPECT_NE(play.log.find("applicationWillTerminate"), std::string::npos) << "the whole run logged: " << play.log;
    for (const std::string& line : Lines(play.log))
        for (const char* word : kFailureWords)
            EXPECT_EQ(line.find(word), std::string::npos) << "a failure in the start-up log: " << line;
}
