#include <gtest/gtest.h>

#include <sstream>

#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// Runs the social road scene (Tests/Classes/GameTest/SocialRoad.cpp) against a service configuration
// written by the test, with the player's home in the scratch folder so its store stays there.
class SocialRoadPlay
{
public:
    SocialRoadPlay() : m_Harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR)
    {
        const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "SocialRoadData";
        std::map<std::string, std::string> sources;
        for (const char* name : {"globalgamemanagers.assets", "level0"})
            sources[name] = ScenePlayHarness::ReadText(data / (std::string(name) + ".json"));
        m_Built = m_Harness.Build(sources, {"GameTest.dll"}, m_BuildLog);
        m_Home = m_Harness.Scratch() / "home";
        fs::create_directories(m_Home);
    }

    bool Built(std::string& log) const
    {
        log = m_BuildLog;
        return m_Built;
    }

    ScenePlayHarness::Play Run(const std::string& service, const std::string& replay)
    {
        const fs::path file = m_Harness.Scratch() / "GameService.json";
        std::ofstream(file) << service;
        ScopedHome home(m_Home);
        return m_Harness.Run(replay, 0, {"-game-service", file.string()});
    }

    std::string Store() const { return ScenePlayHarness::ReadText(m_Home / ".local/share/tavix3d/Library/GameServiceStore.json"); }

private:
    ScenePlayHarness m_Harness;
    bool m_Built = false;
    std::string m_BuildLog;
    fs::path m_Home;
};

void ExpectInOrder(const std::string& log, std::initializer_list<const char*> lines)
{
    size_t at = 0;
    for (const char* line : lines)
    {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
        at = found + 1;
    }
}

constexpr const char* kAchievement = R"("achievements": [{"id": "puzzle.solved", "title": "Solved", "points": 10}])";
// The service answers from its own thread: the view is closed and the player quits well after the
// answers can come, also on a loaded machine (until the report's answer the road's frames wait 5 ms
// each on the wall clock, then pass on the virtual clock, fast).
constexpr const char* kCloseView = R"({"events": [{"frame": 90, "type": "gameServiceViewDone"}, {"frame": 100, "type": "quit"}]})";
} // namespace

// Signed in: the answers come in the road's order, the report at 100 reaches the store completed, the
// achievements view comes and goes with the focus. A second run's report of the same achievement is
// answered false without reaching the service, and leaves the store as it was.
TEST(SocialRoadPlayer, SignedInTheReportIsStoredAndASecondReportIsRefused)
{
    SocialRoadPlay road;
    std::string log;
    ASSERT_TRUE(road.Built(log)) << log;
    const std::string service = std::string(R"({"available": true, "signedIn": true, "localPlayer": {"id": "T:7", "alias": "Tester"}, )") +
                                kAchievement + "}";

    const ScenePlayHarness::Play first = road.Run(service, kCloseView);
    ASSERT_EQ(first.status, 0) << first.log;
    // The start-up finds every game-service class and method the engine calls.
    std::istringstream lines(first.log);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.rfind("Unable to find", 0) == 0 && line.find("SocialPlatforms") != std::string::npos) << line;
    ExpectInOrder(first.log, {"social road: local user ", "social road: authenticated True as T:7 (Tester)", "social road: 0 achievements loaded",
                              "social road: report returned", "social road: report answered True", "-> presented GameServiceAchievements\n",
                              "social road: focus False", "-> dismissed GameServiceAchievements\n", "social road: focus True"});
    const std::string stored = road.Store();
    EXPECT_NE(stored.find(R"({"id":"puzzle.solved","percent":100.0,"completed":true,"lastReported":)"), std::string::npos) << stored;

    const ScenePlayHarness::Play second = road.Run(service, kCloseView);
    ASSERT_EQ(second.status, 0) << second.log;
    ExpectInOrder(second.log, {"social road: 1 achievements loaded", "social road: achievement puzzle.solved - 100 - True - False - ",
                               "social road: report returned", "social road: report answered False"});
    EXPECT_EQ(road.Store(), stored);
}

// Not yet signed in: the sign-in view is shown and the replay accepts it; the answer then comes from
// the result queue, after Authenticate has returned.
TEST(SocialRoadPlayer, TheSignInViewFinishedByTheReplayAuthenticates)
{
    SocialRoadPlay road;
    std::string log;
    ASSERT_TRUE(road.Built(log)) << log;
    const std::string service = std::string(R"({"available": true, "signIn": {"view": true}, "localPlayer": {"id": "T:8", "alias": "Newcomer"}, )") +
                                kAchievement + "}";
    const ScenePlayHarness::Play play = road.Run(
        service, R"({"events": [{"frame": 6, "type": "gameServiceSignIn", "accept": true}, {"frame": 110, "type": "gameServiceViewDone"},
                                {"frame": 120, "type": "quit"}]})");
    ASSERT_EQ(play.status, 0) << play.log;
    ExpectInOrder(play.log, {"social road: local user 0 authenticated False", "social road: authenticate returned",
                             "social road: authenticated True as T:8 (Newcomer)", "social road: report answered True",
                             "-> presented GameServiceAchievements\n", "-> dismissed GameServiceAchievements\n"});
    EXPECT_NE(road.Store().find(R"({"id":"puzzle.solved","percent":100.0,"completed":true,)"), std::string::npos) << road.Store();
}
