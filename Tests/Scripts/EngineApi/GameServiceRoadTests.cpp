/*
 * Sends platform requests through the engine to a local service configured by a JSON file and
 * checks what returns to the script callbacks. A test writes its configuration first, then issues
 * a request and delivers the waiting answers, so one step's result is in place before the next
 * builds on it. Both tests share a fixture that gives each its own folder and resets the platform
 * and engine state on both sides. The second test turns the service off and gets its answer
 * without any delivery.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"

using namespace EngineApiTests;
using namespace SocialTests;

namespace
{
// The service's data for the signed-in test. G:3 is a known player but not a friend, so loading
// friends and loading users by id must give different results.
constexpr const char* kSignedIn = R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1", "alias": "Ann"},
  "friends": ["G:2"], "players": [{"id": "G:2", "alias": "Bo"}, {"id": "G:3", "alias": "Cy"}],
  "achievements": [{"id": "gold", "title": "Gold", "points": 10}],
  "leaderboards": [{"id": "moves", "title": "Fewest moves"}]})";

// The platform's requests through the engine and our local service, their answers delivered as the
// player loop delivers them. Each test has its own service configuration in a scratch folder.
class GameServiceRoad : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/gameservice-road-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ResetSocialPlatform();
        ResetGameCenterForTesting();
        AchievementWrapper::ResetForTesting();
        SetGameServiceFiles(m_Folder + "/GameService.json", m_Folder + "/GameServiceStore.json");
    }
    void TearDown() override
    {
        // State is reset before the folder is removed, so the service no longer points at files in
        // it when they disappear.
        ResetGameCenterForTesting();
        AchievementWrapper::ResetForTesting();
        SetGameServiceFiles("", "");
        ResetSocialPlatform();
        std::filesystem::remove_all(m_Folder);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return. Both tests call this before their first request.
    void Configure(const char* json) const { std::ofstream(m_Folder + "/GameService.json") << json; }

    static void Deliver() { DeliverGameServiceAnswers(); }

    FlagCallback* Flag(const char* name) { return m_Answers.Flag(name); }

    GameCenterPlatform* Platform() { return reinterpret_cast<GameCenterPlatform*>(SocialPlatformSelector::GetInstance()); }

    std::string m_Folder;
    Answers m_Answers;
    // Refers to the collector's own list, so lambdas that build their own text and the flag
    // callbacks share one sequence. It is declared after m_Answers because members are initialised
    // in declaration order.
    std::vector<std::string>& answers = m_Answers.list;
};
} // namespace

// Walks through one signed-in session in which later steps depend on earlier ones: signing in
// allows the requests, the reported progress shows up among the achievements, and the reported
// score fills the leaderboard.
TEST_F(GameServiceRoad, SignedInEveryRequestComesBackToItsCallback)
{
    Configure(kSignedIn);
    auto* user = reinterpret_cast<LocalUser*>(TavixEngine::Social::GetLocalUser());
    user->Authenticate(Flag("authenticate"));
    Deliver();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(Utf8(user->get_id()), "G:1");
    EXPECT_EQ(Utf8(user->get_userName()), "Ann");

    GameCenterPlatform* platform = Platform();
    platform->LoadFriends(nullptr, Flag("friends"));
    Deliver();
    ASSERT_EQ(user->get_friends()->Length(), 1);
    EXPECT_EQ(Utf8(reinterpret_cast<UserProfile*>(user->get_friends()->Data()[0])->get_id()), "G:2");

    // The ids are asked for in the reverse of their order in the configuration, and the expected
    // "users Cy Bo" shows that the answer follows the request.
    auto* ids = System::ArrayOf<System::String*>::New(2);
    ids->Data()[0] = Text("G:3");
    ids->Data()[1] = Text("G:2");
    platform->LoadUsers(ids, VortanDelegateForCallable<UserProfilesCallback, void, System::ArrayOf<UserProfileInterface*>*>(
                                 [this](System::ArrayOf<UserProfileInterface*>* users) {
                                     std::string text = "users";
                                     for (UserProfileInterface* profile : *users)
                                         text += " " + Utf8(reinterpret_cast<UserProfile*>(profile)->get_userName());
                                     answers.push_back(text);
                                 }));
    Deliver();

    platform->LoadAchievementDescriptions(
        VortanDelegateForCallable<AchievementDescriptionsCallback, void, System::ArrayOf<AchievementDescriptionInterface*>*>(
            [this](System::ArrayOf<AchievementDescriptionInterface*>* items) {
                // The description texts that the configuration leaves out print as nothing between
                // the dashes, giving "gold - Gold -  -  - 10 - False".
                answers.push_back("descriptions " + Utf8(reinterpret_cast<AchievementDescription*>(items->Data()[0])->ToString()));
            }));
    Deliver();
    TavixEngine::Social::ReportProgress(Text("gold"), 100.0, Flag("progress"));
    Deliver();
    // Reporting the same achievement at 100 a second time answers false, since it adds no
    // progress.
    TavixEngine::Social::ReportProgress(Text("gold"), 100.0, Flag("progress again"));
    Deliver();
    TavixEngine::Social::LoadAchievements(VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
        [this](System::ArrayOf<AchievementInterface*>* items) {
            auto* first = reinterpret_cast<Achievement*>(items->Data()[0]);
            answers.push_back("achievements " + Utf8(first->get_id()) + (first->get_completed() ? " completed" : " open"));
        }));
    Deliver();

    // The value needs more than 32 bits, 4294967296 + 5 = 4294967301, so losing the high half on
    // the way there or back would show as 5.
    platform->ReportScore((int64_t{1} << 32) + 5, Text("moves"), Flag("score"));
    Deliver();
    platform->LoadScores(Text("moves"), VortanDelegateForCallable<ScoresCallback, void, System::ArrayOf<ScoreInterface*>*>(
                                            [this](System::ArrayOf<ScoreInterface*>* scores) {
                                                answers.push_back("scores " + std::to_string(scores->Length()) + " first " +
                                                                  std::to_string(reinterpret_cast<Score*>(scores->Data()[0])->get_value()));
                                            }));
    Deliver();
    auto* board = VortanNew<Leaderboard>();
    board->set_id(Text("moves"));
    platform->LoadLeaderboardScores(reinterpret_cast<LeaderboardInterface*>(board), Flag("leaderboard"));
    // The request is listed while its answer is still waiting, which is what the loading query
    // after the delivery looks at.
    EXPECT_EQ(GameCenterPlatform::s_Leaderboards->get_Count(), 1);
    Deliver();
    EXPECT_FALSE(platform->IsLeaderboardLoading(reinterpret_cast<LeaderboardInterface*>(board)));
    EXPECT_EQ(Utf8(board->get_title()), "Fewest moves");
    // One score has been reported so far, so it is both the whole list and the local player's own
    // score.
    ASSERT_EQ(board->get_scores()->Length(), 1);
    EXPECT_EQ(reinterpret_cast<Score*>(board->get_localUserScore())->get_value(), (int64_t{1} << 32) + 5);
    // The finished request is still in the list. Disposing it twice checks that the second call
    // copes with a native object already released.
    GameCenterPlatform::s_Leaderboards->get_Item(0)->Dispose();
    GameCenterPlatform::s_Leaderboards->get_Item(0)->Dispose();

    GameCenterPlatform::ResetAllAchievements(Flag("reset"));
    Deliver();

    // One line per callback, in the order of the requests, which also shows that none was called
    // twice.
    EXPECT_EQ(answers, (std::vector<std::string>{"authenticate true", "friends true", "users Cy Bo", "descriptions gold - Gold -  -  - 10 - False",
                                                 "progress true", "progress again false", "achievements gold completed", "score true",
                                                 "scores 1 first 4294967301", "leaderboard true", "reset true"}));
}

TEST_F(GameServiceRoad, WithoutTheServiceTheSignInFailsAtOnceAndTheEngineAnswersNeutrally)
{
    Configure(R"({"available": false})");
    auto* user = reinterpret_cast<LocalUser*>(TavixEngine::Social::GetLocalUser());
    std::vector<std::string> texts;
    // Calls the platform's interface method directly to get the callback that also carries the
    // error text, which the local user's one-flag version does not pass on.
    SocialPlatformInterface::AuthenticateWithTextOn(
        reinterpret_cast<System::Object*>(Platform()), reinterpret_cast<LocalUserInterface*>(user),
        VortanDelegateForCallable<FlagTextCallback, void, bool, System::String*>(
            [&texts](bool success, System::String* error) { texts.push_back((success ? "true " : "false ") + Utf8(error)); }));
    // Answered inside the call, the local user refreshed first.
    EXPECT_EQ(texts, (std::vector<std::string>{"false GameCenter is not supported"}));
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(Utf8(user->get_id()), "");
    // The leaderboard's calls without a native object answer nothing and dispose harmlessly.
    auto* request = VortanNew<GcLeaderboard>(VortanNew<Leaderboard>());
    EXPECT_FALSE(request->Loading());
    request->Dispose();
    request->Dispose();
    // The handle is 0 after both calls, so nothing is left to release.
    EXPECT_EQ(request->nativeLeaderboard, 0);
}
