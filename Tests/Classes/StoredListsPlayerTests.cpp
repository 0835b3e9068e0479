#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// The game test's stored-lists scene played twice on one user folder: the first run writes typed
// values and lists through the extended preferences and saves; the second, a new player process,
// reads them back. Both runs show the turning hypercube and a tree grown without jitter.
namespace
{
namespace fs = std::filesystem;

constexpr const char* kQuitAtFrame40 = R"({"events": [{"frame": 40, "type": "quit"}]})";
// Depth 0 to 4 of a two-way tree whose scale never drops under the minimum: 2^5 - 1.
constexpr int kTreeSegments = 31;

std::string CornerLine(const std::string& log)
{
    const std::string mark = "hypercube corner 0 (";
    const size_t at = log.find(mark);
    return at == std::string::npos ? std::string() : log.substr(at, log.find(')', at) - at + 1);
}
} // namespace

TEST(StoredListsPlayer, ValuesWrittenInOneRunReadBackEqualInTheNextAndTheMeshesShow)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path data(TAVIX_GAMETEST_DATA);
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers.assets", ScenePlayHarness::ReadText(data / "StoredListsAssets.json")},
                               {"level0", ScenePlayHarness::ReadText(data / "StoredListsScene.json")}},
                              {"GameTest.dll"}, log))
        << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);

    const ScenePlayHarness::Play first = harness.Run(kQuitAtFrame40);
    ASSERT_EQ(first.status, 0) << first.log;
    EXPECT_NE(first.log.find("stored lists written True"), std::string::npos) << first.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(first.log, "stored bool"), 0u) << "nothing to read on the first run";
    // The saved file holds the packed int list as its fixed text: kind 1, then 7, -2 and 2^30 little-endian.
    const fs::path preferences = home / ".local/share/tavix3d/Library/Preferences";
    ASSERT_TRUE(fs::is_directory(preferences)) << first.log;
    const std::string stored = ScenePlayHarness::ReadText(fs::directory_iterator(preferences)->path());
    EXPECT_NE(stored.find(R"("Stored.Ints":"AQcAAAD+////AAAAQA==")"), std::string::npos) << stored;

    const ScenePlayHarness::Play second = harness.Run(kQuitAtFrame40);
    ASSERT_EQ(second.status, 0) << second.log;
    EXPECT_EQ(second.log.find("stored lists written"), std::string::npos) << second.log;
    for (const char* kind : {"bool", "vector3", "colour", "ints", "strings", "bools"})
        EXPECT_NE(second.log.find(std::string("stored ") + kind + " equal"), std::string::npos) << kind << "\n" << second.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(second.log, " differ"), 0u) << second.log;

    for (const ScenePlayHarness::Play* play : {&first, &second})
    {
        EXPECT_NE(play->log.find("hypercube vertices 276 at frame 30"), std::string::npos) << play->log;
        EXPECT_NE(play->log.find("tree segments " + std::to_string(kTreeSegments)), std::string::npos) << play->log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play->log, "Exception"), 0u) << play->log;
    }
    // The turning is per frame, so both runs log the same corner.
    EXPECT_FALSE(CornerLine(first.log).empty()) << first.log;
    EXPECT_EQ(CornerLine(first.log), CornerLine(second.log));
}
