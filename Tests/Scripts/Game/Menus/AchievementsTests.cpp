#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Menus/Achievements.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"
#include "Tests/Scripts/Game/Menus/PreferencesScene.h"

using namespace TapToMoveTests;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// Every achievement of the game, signed in or not, as the game's own service file lists them.
std::string ServiceFile(bool signedIn)
{
    std::ifstream content(std::string(TAVIX_CONTENT_DIR) + "/GameService.json");
    std::string text((std::istreambuf_iterator<char>(content)), std::istreambuf_iterator<char>());
    const std::string from = R"("signedIn": false)";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos && signedIn)
        text.replace(at, from.size(), R"("signedIn": true)");
    return text;
}

// The game-service components against our local service: its configuration and store in a scratch
// folder, its answers delivered as the player loop delivers them.
class AchievementsTest : public PreferencesScene
{
public:
    void SetUp() override
    {
        PreferencesScene::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / ("tavix-achievements-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        SocialTests::ResetSocialPlatform();
        ResetGameCenterForTesting();
        AchievementWrapper::ResetForTesting();
        SetGameServiceFiles((m_Folder / "GameService.json").string(), (m_Folder / "GameServiceStore.json").string());
    }
    void TearDown() override
    {
        ResetGameCenterForTesting();
        AchievementWrapper::ResetForTesting();
        SetGameServiceFiles("", "");
        SocialTests::ResetSocialPlatform();
        std::filesystem::remove_all(m_Folder);
        PreferencesScene::TearDown();
    }
    void Configure(bool signedIn) const { std::ofstream(m_Folder / "GameService.json") << ServiceFile(signedIn); }
    // Signs the local user in through the platform, as the banner enabler would.
    void SignIn()
    {
        auto* user = reinterpret_cast<Api::SocialPlatforms::LocalUser*>(Api::Social::GetLocalUser());
        user->Authenticate(m_Answers.Flag("signed in"));
        Deliver();
    }
    static void Deliver() { SocialTests::DeliverGameServiceAnswers(); }
    // The identifiers stored completed, sorted (the service takes reports on its own thread).
    std::vector<std::string> Completed() const
    {
        std::ifstream store(m_Folder / "GameServiceStore.json");
        const std::string text((std::istreambuf_iterator<char>(store)), std::istreambuf_iterator<char>());
        std::vector<std::string> ids;
        for (size_t at = text.find(R"({"id":")"); at != std::string::npos; at = text.find(R"({"id":")", at + 1))
        {
            const size_t start = at + 7;
            const size_t end = text.find('"', start);
            if (text.find(R"("completed":true)", end) < text.find('}', end))
                ids.push_back(text.substr(start, end - start));
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static void Set(const char* key, int32_t value) { Api::PlayerPrefs::SetIntOrThrow(Text(key), value); }
    // Chapter `chapter` (0-based) completed, its eight best-moves values giving `sum` (the first level
    // carries the rest).
    static void Chapter(int chapter, int32_t completion, int32_t sum)
    {
        Set(Texts::kChapterCompleteKeys[chapter], completion);
        for (int level = 0; level < 8; ++level)
            Set(Texts::kBestMovesKeys[chapter * 8 + level], level == 0 ? sum - 7 : 1);
    }
    void Report()
    {
        Object("Reporter")->AddComponentOfType<Game::AchievementReporter>();
        Frame();
        Deliver();
    }

    std::filesystem::path m_Folder;
    SocialTests::Answers m_Answers;
};
} // namespace

TEST_F(AchievementsTest, TheStoredProgressEarnsItsAchievementsChapterByChapter)
{
    struct Case
    {
        const char* name;
        std::vector<std::array<int32_t, 3>> chapters; // chapter, completion key, best-moves sum
        std::vector<std::string> reported;
        std::vector<std::pair<const char*, int32_t>> records = {}; // stored after the chapters' own
    };
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}},
        {"chapter 1 at its limit", {{0, 1, 18}}, {"FewMoves1", "ChapterComplete1"}},
        {"chapter 1 one above", {{0, 1, 19}}, {"ChapterComplete1"}},
        {"chapters 2-4 at and above", {{1, 1, 58}, {2, 1, 79}, {3, 1, 110}}, {"FewMoves2", "ChapterComplete2", "ChapterComplete3", "FewMoves4", "ChapterComplete4"}},
        {"chapter 3 alone", {{2, 1, 78}}, {"FewMoves3", "ChapterComplete3"}},
        {"a completion key of 2", {{0, 2, 8}}, {}},
        {"chapter 1 under its limit only by a negative record", {{0, 1, 20}}, {"ChapterComplete1"}, {{"BestMoves2", -5}}},
        {"chapter 2 wrapped under its limit", {{1, 1, 8}}, {"ChapterComplete2"}, {{"BestMoves9", INT32_MAX}, {"BestMoves10", INT32_MAX}}},
        {"chapter 5: its levels never count", {{4, 1, 9999}}, {"ChapterFiveExtra", "ChapterComplete5"}},
        {"every chapter earned",
         {{0, 1, 8}, {1, 1, 8}, {2, 1, 8}, {3, 1, 8}, {4, 1, 8}},
         {"FewMoves1", "ChapterComplete1", "FewMoves2", "ChapterComplete2", "FewMoves3", "ChapterComplete3", "FewMoves4", "ChapterComplete4",
          "ChapterFiveExtra", "ChapterComplete5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Configure(true);
        SignIn();
        for (const auto& [chapter, completion, sum] : c.chapters)
            Chapter(chapter, completion, sum);
        for (const auto& [key, value] : c.records)
            Set(key, value);
        LogCapture log;
        Report();
        std::vector<std::string> reported = c.reported;
        std::sort(reported.begin(), reported.end());
        EXPECT_EQ(Completed(), reported);
        EXPECT_EQ(log.CountContaining(Texts::kReportSucceededText), c.reported.size());
        EXPECT_EQ(log.CountContaining(Texts::kReportFailedText), 0u);
    }
}

// A level never finished adds 0, and so does a record out of the menus' range (with the menus'
// warning); no record, however large, wraps the sum back under a limit.
TEST_F(AchievementsTest, SumsAddTheRecordsTheMenusReadWithoutWrapping)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> bests; // chapter 1's levels from the first, the rest never finished
        int32_t sum;
        size_t ignored; // records out of range
    };
    const std::vector<Case> cases = {
        {"one level finished", {10}, 10, 0},
        {"a negative record", {10, -3}, 10, 1},
        {"the lowest int", {10, INT32_MIN, 4}, 14, 1},
        {"past the largest int", {10, INT32_MAX, 1}, INT32_MAX, 0},
        {"two largest ints", {INT32_MAX, INT32_MAX}, INT32_MAX, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (size_t level = 0; level < c.bests.size(); ++level)
            Set(Texts::kBestMovesKeys[level], c.bests[level]);
        LogCapture log;
        EXPECT_EQ(Game::AchievementReporter::ChapterMovesSum(0), c.sum);
        EXPECT_EQ(log.CountContaining("is ignored"), c.ignored);
    }
}

// Not signed in: each report fails at once with one failure text, and the pass goes on to the next.
TEST_F(AchievementsTest, SignedOutEveryReportLogsItsFailureAndThePassGoesOn)
{
    Configure(false);
    Chapter(0, 1, 8);
    Chapter(4, 1, 0);
    Report();
    EXPECT_EQ(m_Log.CountContaining(Texts::kReportFailedText), 4u);
    EXPECT_TRUE(Completed().empty());
}

TEST_F(AchievementsTest, TheBannerEnablerSignsInAndCountsTheDescriptions)
{
    for (bool signedIn : {true, false})
    {
        SCOPED_TRACE(signedIn);
        TearDown();
        SetUp();
        // A refused sign-in: the service is available, the player declines the view.
        std::string service = ServiceFile(signedIn);
        if (!signedIn)
            service.replace(service.find(R"("accept": true)"), 14, R"("accept": false)");
        std::ofstream(m_Folder / "GameService.json") << service;
        LogCapture log;
        Api::GameObject* enabler = Object("Banner");
        enabler->AddComponentOfType<Game::AchievementBannerEnabler>();
        Frame();
        Deliver();
        EXPECT_EQ(log.CountContaining(Texts::kSignedInText), signedIn ? 1u : 0u);
        EXPECT_EQ(log.CountContaining(Texts::kSignInFailedText), signedIn ? 0u : 1u);
        EXPECT_EQ(log.CountContaining(std::string(Texts::kDescriptionCountPrefix) + "10" + Texts::kDescriptionCountSuffix), signedIn ? 1u : 0u);
    }
}

TEST_F(AchievementsTest, TheSignedInObjectShowsOnlyWhileSignedInReadOnce)
{
    Configure(false); // the sign-in comes when asked for
    Api::GameObject* hidden = Object("Achievements Button");
    hidden->AddComponentOfType<Game::SignedInVisibility>();
    Frame();
    EXPECT_FALSE(hidden->get_activeSelf()) << "not signed in when it started";
    SignIn();
    Frame();
    EXPECT_FALSE(hidden->get_activeSelf()) << "read once";

    Api::GameObject* shown = Object("Second Button");
    shown->AddComponentOfType<Game::SignedInVisibility>();
    Frame();
    EXPECT_TRUE(shown->get_activeSelf());
}
