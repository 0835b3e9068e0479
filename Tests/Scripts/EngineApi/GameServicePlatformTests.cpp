/*
 * Drives the game service platform by hand, calling the static entry points the engine would call
 * and checking what reaches script callbacks, caches and the log. Callbacks made by the answers
 * collector append one line of text each, and taking the list compares their content and order in
 * one step. The platform keeps its state in statics shared by the whole process, so the fixture
 * resets it around each test. Since the player is not signed in, requests made through the
 * platform object are expected to be refused, while the callback wrappers are fed records
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
using namespace SocialTests;

namespace
{
// Builds a score with fixed texts and rank 7, leaving the player id null, so a case varies just
// the two halves of the value and the date in seconds.
GcScoreData ScoreRecord(uint32_t low, int32_t high, int32_t date)
{
    return GcScoreData{Text("moves"), low, high, date, Text("shown"), nullptr, 7};
}

// Every test starts from the platform's first use: no local user, empty caches, no pending callbacks,
// and no service (nothing configured), so the player is never signed in.
class GameServicePlatform : public testing::Test
{
protected:
    void SetUp() override { ResetSocialPlatform(); }
    // Resets again afterwards because the statics outlive the fixture. The members are destroyed
    // after TearDown, so callbacks still pending are dropped before the collector they write to is
    // gone.
    void TearDown() override { SetUp(); }

    GameCenterPlatform* Platform() { return reinterpret_cast<GameCenterPlatform*>(SocialPlatformSelector::GetInstance()); }

    Answers answers;
    LogCapture log;
};
} // namespace

TEST_F(GameServicePlatform, TheSelectorMakesOnePlatformWhoseLocalUserStays)
{
    SocialPlatformInterface* platform = TavixEngine::Social::GetActive();
    ASSERT_NE(platform, nullptr);
    // The interface pointer is viewed as a plain object to compare its exact class, which a cast
    // alone would not verify.
    EXPECT_EQ(reinterpret_cast<System::Object*>(platform)->m_VortanClass, GameCenterPlatform::StaticClass());
    EXPECT_EQ(TavixEngine::Social::GetActive(), platform);
    LocalUserInterface* user = TavixEngine::Social::GetLocalUser();
    EXPECT_EQ(TavixEngine::Social::GetLocalUser(), user);
    EXPECT_FALSE(reinterpret_cast<LocalUser*>(user)->get_authenticated());
}

TEST_F(GameServicePlatform, RecordsBecomeTheSocialObjects)
{
    // The value is the signed high half times 2^32 plus the unsigned low half, and the date counts
    // seconds from the start of 1970, negative ones before it.
    struct ScoreCase
    {
        uint32_t low;
        int32_t high;
        int32_t date;
        int64_t value;
        const char* date_text;
    };
    // The first row fails if the low half is sign-extended, giving -1 instead of 4294967295. In
    // the second, -1 * 2^32 + 4294967295 is -1. The third gives 4294967296 + 5 and a date one
    // second before 1970. The last two take the date to both ends of 32 bits, in 2038 and 1901,
    // and the fourth also reaches the smallest 64-bit value.
    const ScoreCase scores[] = {
        {0xFFFFFFFFu, 0, 0, 4294967295LL, "01/01/1970 00:00:00"},
        {0xFFFFFFFFu, -1, 86400, -1, "01/02/1970 00:00:00"},
        {5, 1, -1, (int64_t{1} << 32) + 5, "12/31/1969 23:59:59"},
        {0, INT32_MIN, INT32_MAX, INT64_MIN, "01/19/2038 03:14:07"},
        {0, 0, INT32_MIN, 0, "12/13/1901 20:45:52"},
    };
    for (const ScoreCase& c : scores)
    {
        Score* score = ScoreRecord(c.low, c.high, c.date).ToScore();
        EXPECT_EQ(score->get_value(), c.value) << c.low << " " << c.high;
        EXPECT_EQ(Utf8(score->get_date().ToString()), c.date_text) << c.date;
        EXPECT_EQ(score->get_date().get_Kind(), System::DateTime::kKindUnspecified);
        EXPECT_EQ(score->get_rank(), 7);
        // A null player id stays null in the score and is not turned into an empty text; Utf8
        // shows it as "<null>".
        EXPECT_EQ(Utf8(score->get_userID()), "<null>");
        EXPECT_EQ(Utf8(score->get_formattedValue()), "shown");
    }

    // Integer flags are read in two ways: completed and hidden are true for anything but 0, while
    // the friend flag is true for exactly 1. The values 2 and -1 tell the two rules apart.
    struct FlagCase
    {
        int32_t flag;
        bool completed;
        bool isFriend;
    };
    for (const FlagCase& c : {FlagCase{0, false, false}, FlagCase{1, true, true}, FlagCase{2, true, false}, FlagCase{-1, true, false}})
    {
        Achievement* achievement = GcAchievementData{nullptr, 50.0, c.flag, c.flag, 0}.ToAchievement();
        EXPECT_EQ(achievement->get_completed(), c.completed) << c.flag;
        EXPECT_EQ(achievement->get_hidden(), c.completed) << c.flag;
        EXPECT_EQ(Utf8(achievement->get_id()), "<null>");
        UserProfile* profile = GcUserProfileData{Text("Bo"), nullptr, c.flag, nullptr}.ToUserProfile();
        EXPECT_EQ(profile->get_isFriend(), c.isFriend) << c.flag;
        // The state is the same in all four cases, so it does not follow the friend flag.
        EXPECT_EQ(profile->get_state(), ProfileState::OnlineAndBusy);
        AchievementDescription* description =
            GcAchievementDescriptionData{Text("gold"), nullptr, nullptr, Text("won"), nullptr, c.flag, 30}.ToAchievementDescription();
        EXPECT_EQ(description->get_hidden(), c.completed) << c.flag;
        EXPECT_EQ(description->get_points(), 30);
    }
}

TEST_F(GameServicePlatform, ResultCallbacksConvertAndSkipWhatIsMissing)
{
    // The two records have opposite completed and hidden flags, so swapping the fields would show
    // in the text. The second also has a null id, which prints as nothing between the bracket and
    // the dash.
    auto* records = System::ArrayOf<GcAchievementData>::New(2);
    records->Data()[0] = GcAchievementData{Text("gold"), 100.0, 1, 0, 86400};
    records->Data()[1] = GcAchievementData{nullptr, 20.0, 0, 1, 0};
    GameCenterPlatform::AchievementCallbackWrapper(answers.Achievements(), records);
    // An empty array and a null one are treated alike: the callback still gets an empty list, and
    // each call logs the message once, hence the count of 2.
    GameCenterPlatform::AchievementCallbackWrapper(answers.Achievements(), System::ArrayOf<GcAchievementData>::New(0));
    GameCenterPlatform::AchievementCallbackWrapper(answers.Achievements(), nullptr);
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kNoAchievements), 2u);
    // No callback, or an object that is none: nothing at all, not even the empty-list message.
    GameCenterPlatform::AchievementCallbackWrapper(nullptr, System::ArrayOf<GcAchievementData>::New(0));
    // The callback arrives as a plain object, so its type has to be checked before it is invoked;
    // a string stands for the wrong type here.
    GameCenterPlatform::AchievementCallbackWrapper(Text("no callback"), records);
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kNoAchievements), 2u);

    auto* scores = System::ArrayOf<GcScoreData>::New(1);
    scores->Data()[0] = ScoreRecord(9, 0, 0);
    GameCenterPlatform::ScoreLoaderCallbackWrapper(answers.Scores(), scores);
    // A null score array answers with an empty list, while a null callback adds no line at all,
    // which is why the expected list holds two score entries for three calls.
    GameCenterPlatform::ScoreLoaderCallbackWrapper(answers.Scores(), nullptr);
    GameCenterPlatform::ScoreLoaderCallbackWrapper(nullptr, scores);

    GameCenterPlatform::ProgressCallbackWrapper(answers.Flag("progress"), 1);
    GameCenterPlatform::ScoreCallbackWrapper(answers.Flag("score"), 0);
    GameCenterPlatform::LeaderboardCallbackWrapper(answers.Flag("leaderboard"), 1);
    GameCenterPlatform::ProgressCallbackWrapper(nullptr, 1);
    // No users have been loaded since the reset, so the trigger hands over an empty list.
    GameCenterPlatform::TriggerUsersCallbackWrapper(answers.Users());
    GameCenterPlatform::TriggerUsersCallbackWrapper(Text("no callback"));

    // The list follows the order of the calls above; the calls without a usable callback leave no
    // gap or entry in it.
    EXPECT_EQ(answers.Take(),
              (std::vector<std::string>{
                  "achievements 2 [gold - 100 - True - False - 01/02/1970 00:00:00] [ - 20 - False - True - 01/01/1970 00:00:00]",
                  "achievements 0", "achievements 0",
                  "scores 1 [Rank: '7' Value: '9' Category: 'moves' PlayerID: '' Date: '01/01/1970 00:00:00]", "scores 0",
                  "progress true", "score false", "leaderboard true", "users 0"}));
}

TEST_F(GameServicePlatform, CachesCheckTheirIndices)
{
    // Clearing to the size the cache already has keeps the same array, and another size allocates
    // a new one. The pointer comparisons below rely on that: 3 then 3 is the same array, 3 then 2
    // is a different one.
    GameCenterPlatform::ClearFriends(3);
    System::ArrayOf<UserProfile*>* friends = GameCenterPlatform::s_Friends;
    GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(GameCenterPlatform::s_Friends, friends);
    GameCenterPlatform::ClearFriends(2);
    EXPECT_NE(GameCenterPlatform::s_Friends, friends);
    EXPECT_EQ(GameCenterPlatform::s_Friends->Length(), 2);

    GameCenterPlatform::SetFriends(GcUserProfileData{Text("Bo"), Text("G:2"), 1, nullptr}, 1);
    // With two slots the valid indices are 0 and 1, so this tries one below, the first one past
    // the end and the largest integer. Each is logged and ignored instead of raising.
    for (int32_t index : {-1, 2, INT32_MAX})
    {
        GameCenterPlatform::SetFriends(GcUserProfileData{Text("Cy"), Text("G:3"), 1, nullptr}, index);
        GameCenterPlatform::SetFriendImage(nullptr, index);
    }
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kProfileOutOfRange), 3u);
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kUserImageOutOfRange), 3u);
    // A missing image and a bad index are reported separately, so each of the three image calls
    // logs both messages.
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kUserImagePlaceholder), 3u);
    // An image for a slot no profile has reached yet is dropped quietly.
    GameCenterPlatform::SetFriendImage(nullptr, 0);
    // Slot 0 was never filled, so it must still be null: the image call may not create a profile
    // there.
    EXPECT_EQ(GameCenterPlatform::s_Friends->Data()[0], nullptr);
    EXPECT_EQ(Utf8(GameCenterPlatform::s_Friends->Data()[1]->get_id()), "G:2");

    // The friends reach the local user with the trigger; only exactly 1 is success.
    TavixEngine::Social::GetLocalUser();
    GameCenterPlatform::TriggerFriendsCallbackWrapper(answers.Flag("friends"), 2);
    GameCenterPlatform::TriggerFriendsCallbackWrapper(answers.Flag("friends"), 1);
    // The local user has to exist before the trigger, since the friends are stored on it; that is
    // why it is requested above with its result unused. The length is the cache size of 2,
    // including the empty slot.
    EXPECT_EQ(GameCenterPlatform::s_LocalUser->get_friends()->Length(), 2);

    GameCenterPlatform::ClearAchievementDescriptions(1);
    GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData{Text("gold"), Text("Gold"), nullptr, nullptr, nullptr, 0, 5}, 0);
    // Unlike the friends cache, storing a description past the end raises the array's own
    // exception: index 1 with a single slot.
    EXPECT_EQ(Raised([] {
                  GameCenterPlatform::SetAchievementDescription(
                      GcAchievementDescriptionData{Text("x"), nullptr, nullptr, nullptr, nullptr, 0, 0}, 1);
              }),
              "System.IndexOutOfRangeException: Index was outside the bounds of the array.");
    // Images for descriptions do have a logged range check, so an index on either side of the
    // single slot is reported and nothing is raised.
    GameCenterPlatform::SetAchievementDescriptionImage(nullptr, -1);
    GameCenterPlatform::SetAchievementDescriptionImage(nullptr, 1);
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kDescriptionImageOutOfRange), 2u);
    GameCenterPlatform::TriggerAchievementDescriptionCallback(answers.Descriptions());
    // Shrinking the cache to zero makes the second trigger answer with an empty list and log the
    // message. The third has no callback and logs nothing, so the count stays at 1.
    GameCenterPlatform::ClearAchievementDescriptions(0);
    GameCenterPlatform::TriggerAchievementDescriptionCallback(answers.Descriptions());
    GameCenterPlatform::TriggerAchievementDescriptionCallback(nullptr);
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kNoDescriptions), 1u);

    EXPECT_EQ(answers.Take(), (std::vector<std::string>{"friends false", "friends true", "descriptions 1", "descriptions 0"}));
}

// Each request refuses inside the call, with false or an empty list, so the answers can be taken
// without any delivery step.
TEST_F(GameServicePlatform, WithoutSignInRequestsAnswerAtOnce)
{
    GameCenterPlatform* platform = Platform();
    auto* board = VortanNew<Leaderboard>();
    platform->ReportProgress(Text("gold"), 100.0, answers.Flag("progress"));
    platform->ReportScore(5, Text("moves"), answers.Flag("score"));
    platform->LoadFriends(nullptr, answers.Flag("friends"));
    platform->LoadLeaderboardScores(reinterpret_cast<LeaderboardInterface*>(board), answers.Flag("leaderboard"));
    platform->LoadAchievements(answers.Achievements());
    platform->LoadScores(Text("moves"), answers.Scores());
    platform->LoadUsers(System::ArrayOf<System::String*>::New(0), answers.Users());
    platform->LoadAchievementDescriptions(answers.Descriptions());
    platform->ShowAchievementsUI();
    platform->ShowLeaderboardUI();
    // With no callback to answer, the refusal still has to be logged and must not fail on the
    // null.
    platform->ReportProgress(Text("gold"), 100.0, nullptr);
    // A string passed as a leaderboard gets the sign-in refusal too, so its type does not matter
    // at this point.
    EXPECT_FALSE(platform->IsLeaderboardLoading(reinterpret_cast<LeaderboardInterface*>(Text("not a leaderboard"))));
    EXPECT_EQ(answers.Take(), (std::vector<std::string>{"progress false", "score false", "friends false", "leaderboard false",
                                                        "achievements 0", "scores 0", "users 0", "descriptions 0"}));
    // Eight requests with callbacks, two calls that show a screen, one report without a callback
    // and one loading query make 12 messages, one per call.
    EXPECT_EQ(log.CountContaining(GameCenterTexts::kNotAuthenticated), 12u);
}

TEST_F(GameServicePlatform, AuthenticationCallsBackOnceWithTheFlag)
{
    // No service: the engine answers inside the call, after the local user has been refreshed.
    auto* user = reinterpret_cast<LocalUser*>(TavixEngine::Social::GetLocalUser());
    user->Authenticate(answers.Flag("signed in"));
    EXPECT_EQ(answers.Take(), (std::vector<std::string>{"signed in false"}));
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(Utf8(user->get_id()), "");

    // A later answer reaches the pending callback once; only exactly 1 is success.
    std::vector<std::string> texts;
    // Makes a fresh two-argument callback that records the flag and the error text. It writes to
    // the local list by reference, so it must not be called after this test ends.
    auto pending = [&texts] {
        return VortanDelegateForCallable<FlagTextCallback, void, bool, System::String*>(
            [&texts](bool success, System::String* error) { texts.push_back((success ? "true " : "false ") + Utf8(error)); });
    };
    GameCenterPlatform::s_AuthenticateCallback = pending();
    GameCenterPlatform::AuthenticateCallbackWrapper(2, Text("odd"));
    // The previous answer has already used up and cleared the callback, so this one finds none and
    // adds no text, even though it reports success.
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    GameCenterPlatform::s_AuthenticateCallback = pending();
    GameCenterPlatform::AuthenticateCallbackWrapper(1, nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"false odd", "true <null>"}));
    EXPECT_EQ(GameCenterPlatform::s_AuthenticateCallback, nullptr);
}

// Unlike the authentication callback, the reset callback stays registered after an answer, so one
// request can be followed by several triggers that all reach it.
TEST_F(GameServicePlatform, ResetKeepsItsCallback)
{
    GameCenterPlatform::ResetAllAchievements(answers.Flag("reset"));
    // Dropping whatever came back so far leaves just the two triggers below in the compared list.
    answers.Take(); // without a service the engine may answer at once
    GameCenterPlatform::TriggerResetAchievementCallback(1);
    GameCenterPlatform::TriggerResetAchievementCallback(0);
    EXPECT_EQ(answers.Take(), (std::vector<std::string>{"reset true", "reset false"}));
}

// The request object holds the leaderboard it was made for and writes each answer straight into
// it, so the results are read back from the board and not from the request.
TEST_F(GameServicePlatform, LeaderboardRequestsFillTheirLeaderboard)
{
    auto* board = VortanNew<Leaderboard>();
    auto* request = VortanNew<GcLeaderboard>(board);
    auto* scores = System::ArrayOf<GcScoreData>::New(2);
    scores->Data()[0] = ScoreRecord(1, 0, 0);
    scores->Data()[1] = ScoreRecord(2, 0, 0);
    request->SetScores(scores);
    request->SetLocalScore(ScoreRecord(3, 0, 0));
    uint32_t range = 40;
    // The range is passed as a boxed object, so the box must hold an unsigned 32-bit value to
    // match the type the board stores.
    request->SetMaxRange(VortanApiValueBox(VortanClassOf<uint32_t>(), &range));
    request->SetTitle(Text("Fewest moves"));
    EXPECT_EQ(board->get_scores()->Length(), 2);
    EXPECT_EQ(reinterpret_cast<Score*>(board->get_localUserScore())->get_value(), 3);
    EXPECT_EQ(board->get_maxRange(), 40u);
    EXPECT_EQ(Utf8(board->get_title()), "Fewest moves");
    EXPECT_TRUE(request->Matches(board));
    // Matching goes by object: another new leaderboard is not accepted, even though it is of the
    // same type.
    EXPECT_FALSE(request->Matches(VortanNew<Leaderboard>()));
    // Searching backwards from position 0 tests just the start of the text, so the exception type
    // is pinned and its message is left open. Null scores raise here because there is a
    // leaderboard to fill; the orphan below ignores the same null.
    EXPECT_EQ(Raised([&] { request->SetScores(nullptr); }).rfind("System.NullReferenceException", 0), 0u);

    // Without its leaderboard the engine's calls change nothing; disposing twice is harmless.
    auto* orphan = VortanNew<GcLeaderboard>(nullptr);
    orphan->SetScores(nullptr);
    orphan->SetTitle(Text("lost"));
    orphan->Dispose();
    orphan->Dispose();
    EXPECT_EQ(orphan->nativeLeaderboard, 0);
    EXPECT_FALSE(orphan->Loading());
}

// Passes boxed records through the marshaller. A score has only numbers and strings and gets
// through, while the three other types each contain a reference field that cannot be converted and
// raise an exception naming it.
TEST_F(GameServicePlatform, ScoreRecordsCrossWithNativeStringsAndRecordsWithReferencesRefuse)
{
    GcScoreData score = ScoreRecord(0xFFFFFFFFu, 1, 86400);
    System::Object* box = VortanApiValueBox(GcScoreData::StaticClass(), &score);
    std::string seen;
    // What the engine sees: the record with its strings as native UTF-8 texts.
    struct NativeScore
    {
        char* leaderboardID;
        uint32_t valueLow;
        int32_t valueHigh;
        int32_t date;
        char* formattedValue;
        char* playerID;
        int32_t rank;
    };
    // The lambda captures nothing, so the target string travels through the context pointer. The
    // texts are copied into it during the call, and the null player id is tested first because a
    // std::string cannot be built from a null pointer.
    VortanMarshalCall(box, [](void* record, void* context) {
        const auto* native = static_cast<const NativeScore*>(record);
        *static_cast<std::string*>(context) = std::string(native->leaderboardID) + " " + native->formattedValue + " " +
                                              (native->playerID == nullptr ? "<null>" : native->playerID) + " " +
                                              std::to_string(native->valueLow) + " " + std::to_string(native->valueHigh);
    }, &seen);
    EXPECT_EQ(seen, "moves shown <null> 4294967295 1");
    // The boxed record must be unchanged by the crossing: 4294967296 + 4294967295 is 8589934591.
    EXPECT_EQ(reinterpret_cast<GcScoreData*>(VortanApiObjectUnbox(box))->Value(), (int64_t{1} << 32) + 0xFFFFFFFF);

    GcUserProfileData profile{Text("Bo"), Text("G:2"), 1, nullptr};
    GcAchievementDescriptionData description{};
    struct Case
    {
        System::Object* box;
        const char* expected;
    };
    // The refusal depends on the declared field type and not on its content, since the reference
    // fields are null in all three objects.
    const Case refusals[] = {
        {VortanApiValueBox(GcUserProfileData::StaticClass(), &profile),
         "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'image' of type 'GcUserProfileData': Reference type "
         "field marshaling is not supported."},
        {VortanApiValueBox(GcAchievementDescriptionData::StaticClass(), &description),
         "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_Image' of type 'GcAchievementDescriptionData': "
         "Reference type field marshaling is not supported."},
        {VortanNew<GcLeaderboard>(nullptr),
         "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_GenericLeaderboard' of type 'GcLeaderboard': "
         "Reference type field marshaling is not supported."},
    };
    for (const Case& c : refusals)
        EXPECT_EQ(Raised([&] { VortanMarshalCall(c.box, [](void*, void*) {}, nullptr); }), c.expected);
}
