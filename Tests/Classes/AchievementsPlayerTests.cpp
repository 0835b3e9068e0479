#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Tests/Classes/LevelFlowSources.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
namespace fs = std::filesystem;

// The game's two scenes of the road (Tests/Classes/GameTest/AchievementsData): the banner enabler's
// scene, whose probe loads the second at frame 30, and the reporter's with a signed-in-only button.
constexpr const char* kScenes = R"("scenes": ["Assets/Scenes/Banner.tavix", "Assets/Scenes/Reporter.tavix"])";
// Frames enough for the probe's waits on the service (Tests/Classes/GameTest/AchievementsProbe.cpp).
constexpr const char* kQuit = R"({"events": [{"frame": 150, "type": "quit"}]})";
// Chapter 1 completed at its few-moves limit (18), chapter 3 one above its limit (79), chapter 2
// stored as 2 (not completed), chapter 4 above its limit (112) but for a damaged record of -3.
constexpr const char* kProgress = R"({"ChapterComplete1": 1, "ChapterComplete2": 2, "ChapterComplete3": 1, "ChapterComplete4": 1,
  "BestMoves1": 11, "BestMoves2": 1, "BestMoves3": 1, "BestMoves4": 1, "BestMoves5": 1, "BestMoves6": 1, "BestMoves7": 1, "BestMoves8": 1,
  "BestMoves9": 1, "BestMoves17": 72, "BestMoves18": 1, "BestMoves19": 1, "BestMoves20": 1, "BestMoves21": 1, "BestMoves22": 1,
  "BestMoves23": 1, "BestMoves24": 1, "BestMoves25": 112, "BestMoves26": -3})";

class AchievementsPlayer : public testing::Test
{
protected:
    void SetUp() override
    {
        std::map<std::string, std::string> sources = LevelFlowSources::Managers(TAVIX_CONTENT_DIR);
        std::string& managers = sources["globalgamemanagers"];
        managers.replace(managers.find(LevelFlowSources::kScenes), std::string(LevelFlowSources::kScenes).size(), kScenes);
        const fs::path data = fs::path(TAVIX_GAMETEST_DATA).parent_path() / "AchievementsData";
        for (const char* stem : {"globalgamemanagers.assets", "level0", "level1"})
            sources[stem] = ScenePlayHarness::ReadText(data / (std::string(stem) + ".json"));
        std::string log;
        ASSERT_TRUE(m_Harness.Build(sources, {}, log)) << log;
        const fs::path preferences = Home() / ".local/share/tavix3d/Library/Preferences";
        fs::create_directories(preferences);
        std::ofstream(preferences / "com.tavix.puzzle.json") << kProgress;
    }
    fs::path Home() const { return m_Harness.Scratch() / "home"; }
    // Runs with the game's own service file, the sign-in accepted or refused.
    ScenePlayHarness::Play Run(bool accept)
    {
        std::string service = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "GameService.json");
        if (!accept)
            service = ReplacedOnce(service, R"("accept": true)", R"("accept": false)");
        const fs::path file = m_Harness.Scratch() / "GameService.json";
        std::ofstream(file) << service;
        ScopedHome home(Home());
        ScenePlayHarness::Play play = m_Harness.Run(kQuit, 0, {"-game-service", file.string()});
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        return play;
    }
    std::string Store() const { return ScenePlayHarness::ReadText(Home() / ".local/share/tavix3d/Library/GameServiceStore.json"); }

    ScenePlayHarness m_Harness{TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};

bool StoredCompleted(const std::string& store, const std::string& id)
{
    return store.find(R"({"id":")" + id + R"(","percent":100.0,"completed":true)") != std::string::npos;
}
} // namespace

// Signed in by the first scene: the second reports exactly what the rule earns (chapter 1's few-moves
// and completion, chapter 3's and chapter 4's completion: the damaged record is ignored with the menus'
// warning), the descriptions of the game's ten achievements are counted, and the signed-in-only button
// shows.
TEST_F(AchievementsPlayer, SignedInTheStoredProgressReachesTheServiceAtOneHundred)
{
    const ScenePlayHarness::Play play = Run(true);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Signed in to the game service"), 1u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Achievement descriptions loaded: 10 in all"), 1u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Achievement reported"), 4u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, R"(The stored value -3 of "BestMoves26" is outside)"), 1u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "achievements button shown True"), 1u) << play.log;
    const std::string store = Store();
    for (const char* id : {"FewMoves1", "ChapterComplete1", "ChapterComplete3", "ChapterComplete4"})
        EXPECT_TRUE(StoredCompleted(store, id)) << id << " in " << store;
    for (const char* id : {"FewMoves2", "ChapterComplete2", "FewMoves3", "FewMoves4", "ChapterFiveExtra", "ChapterComplete5"})
        EXPECT_EQ(store.find(std::string("\"") + id + "\""), std::string::npos) << id << " in " << store;
}

// The sign-in refused: each of the four reports logs its failure once, nothing reaches the store and
// the button stays hidden.
TEST_F(AchievementsPlayer, SignedOutEveryReportFailsOnceAndTheButtonHides)
{
    const ScenePlayHarness::Play play = Run(false);
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Signing in to the game service failed"), 1u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Achievement report failed"), 4u) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "achievements button shown False"), 1u) << play.log;
    EXPECT_EQ(Store().find("ChapterComplete"), std::string::npos) << Store();
}
