#include <gtest/gtest.h>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// The service the run starts: the local player signed in, one achievement and one board.
constexpr const char* kService = R"({"available": true, "signedIn": true, "localPlayer": {"id": "T:7", "alias": "Tester"},
  "achievements": [{"id": "puzzle.solved", "title": "Solved", "points": 10}],
  "leaderboards": [{"id": "puzzle.moves", "title": "Moves"}]})";
} // namespace

// The game's road through the game service in the player (Tests/Classes/GameTest/GameServiceShow.cpp,
// scene in GameServiceData): signed in, it reports its achievement at 100 and a score, shows the
// achievements view on the root controller (the focus goes), the replay closes it (the focus comes
// back), then the named leaderboard view, which the replay closes too. The store keeps the achievement
// completed at 100 with its date and the score in its two halves' value.
TEST(GameServiceProcess, AReportAt100IsStoredCompletedAndTheViewsComeAndGoWithTheFocus)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    const fs::path test = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "GameServiceData";
    std::map<std::string, std::string> sources;
    for (const char* name : {"globalgamemanagers.assets", "level0"})
        sources[name] = ScenePlayHarness::ReadText(test / (std::string(name) + ".json"));
    std::string log;
    ASSERT_TRUE(harness.Build(sources, {"GameTest.dll"}, log)) << log;
    const fs::path service = harness.Scratch() / "GameService.json";
    std::ofstream(service) << kService;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);

    const ScenePlayHarness::Play play =
        harness.Run(R"({"events": [{"frame": 8, "type": "gameServiceViewDone"}, {"frame": 12, "type": "gameServiceViewDone"},
                                   {"frame": 14, "type": "gameServiceViewDone"}, {"frame": 16, "type": "quit"}]})",
                    0, {"-game-service", service.string()});
    ASSERT_EQ(play.status, 0) << play.log;
    const char* const inOrder[] = {
        "\nreported puzzle.solved and a score at frame", "-> presented GameServiceAchievements\n", "\ngame service focus False",
        "-> dismissed GameServiceAchievements\n",        "\ngame service focus True",               "-> presented GameServiceLeaderboards\n",
        "\ngame service focus False",                    "-> dismissed GameServiceLeaderboards\n",  "\ngame service focus True",
        // The third close finds no view.
        "Input replay: no game-service view is shown.",
    };
    size_t at = 0;
    for (const char* line : inOrder)
    {
        const size_t found = play.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << play.log;
        at = found;
    }
    const std::string store = ScenePlayHarness::ReadText(home / ".local/share/tavix3d/Library/GameServiceStore.json");
    EXPECT_NE(store.find(R"({"id":"puzzle.solved","percent":100.0,"completed":true,"lastReported":)"), std::string::npos) << store;
    EXPECT_EQ(store.find(R"("lastReported":0})"), std::string::npos) << store;
    EXPECT_NE(store.find(R"({"leaderboard":"puzzle.moves","player":"T:7","value":4294967301,"date":)"), std::string::npos) << store;
}
