/*
 * Exercises the social script API at three levels: default values and text forms of its data
 * classes, forwarding of static calls to the active platform, and the date arithmetic behind the
 * dates they print. The forwarding tests use a recording platform, declared to the script runtime
 * as an implementation of the platform interface, which logs calls in one static list and answers
 * callbacks before it returns. The fixture clears the list, holds the platform with a GC handle
 * and makes it active before the test body, then releases it in the opposite order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanFormat.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"

using namespace EngineApiTests;
using namespace SocialTests;

namespace
{
// One tick is 100 nanoseconds, so a millisecond is 10,000 ticks.
constexpr int64_t kTicksPerSecond = 10000000LL;
// Ticks from the start of year 1 to the start of 1970: 719,162 days of 864,000,000,000 ticks.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

System::DateTime Date(int64_t ticks, int32_t kind = System::DateTime::kKindUnspecified)
{
    return System::DateTime::FromTicks(ticks, kind);
}

// A platform that writes down what the social API forwards to it.
class RecordingPlatform : public System::Object
{
    VORTAN_CLASS(RecordingPlatform, System::Object)

public:
    LocalUserInterface* GetLocalUser()
    {
        calls.push_back("GetLocalUser");
        // Created on first request and kept, so repeated calls return the same user while still
        // adding a log entry.
        if (m_User == nullptr)
            m_User = VortanNew<LocalUser>();
        // The cast leaves the address unchanged, so interface pointers can later be compared with
        // the object itself.
        return reinterpret_cast<LocalUserInterface*>(m_User);
    }
    void ReportProgress(System::String* id, double percent, FlagCallback* callback)
    {
        // The empty format gives the shortest plain form here: 100.0 is logged as "100" and 50.5
        // as "50.5".
        calls.push_back("ReportProgress " + Utf8(id) + " " + VortanFormatDouble(percent, ""));
        if (callback != nullptr)
            callback->Invoke(true);
    }
    void LoadAchievements(AchievementsCallback* callback)
    {
        calls.push_back("LoadAchievements");
        // The array is made with the concrete element type and only viewed as an array of
        // interfaces when handed to the callback.
        auto* achievements = System::ArrayOf<Achievement*>::New(1);
        achievements->Data()[0] = VortanNew<Achievement>(Text("first"), 100.0);
        callback->Invoke(reinterpret_cast<System::ArrayOf<AchievementInterface*>*>(achievements));
    }
    void ShowAchievementsUI() { calls.push_back("ShowAchievementsUI"); }
    void AuthenticateFlag(LocalUserInterface* user, FlagCallback* callback)
    {
        // Tells whether the user that came back is the very object GetLocalUser handed out, not
        // merely an equal one.
        calls.push_back(std::string("Authenticate flag, own user: ") + (reinterpret_cast<LocalUser*>(user) == m_User ? "yes" : "no"));
        // Answers false, so a delegate shared with ReportProgress, which answers true, shows which
        // call invoked it.
        callback->Invoke(false);
    }
    void AuthenticateText(LocalUserInterface*, FlagTextCallback* callback)
    {
        calls.push_back("Authenticate text");
        // The null error text checks that a missing message passes through the delegate as null.
        callback->Invoke(false, nullptr);
    }

    // Static, so tests can read the log without a platform instance; it also outlives the
    // platform, which is why SetUp has to clear it.
    static std::vector<std::string> calls;
    // Null until the first GetLocalUser; an authentication before that would log "no" for any real
    // user.
    LocalUser* m_User = nullptr;
};
std::vector<std::string> RecordingPlatform::calls;

using AuthenticateWithFlag = void (RecordingPlatform::*)(LocalUserInterface*, FlagCallback*);
using AuthenticateWithText = void (RecordingPlatform::*)(LocalUserInterface*, FlagTextCallback*);
} // namespace

VORTAN_CLASS_BEGIN(RecordingPlatform, "SocialApiTests.dll", "SocialApiTests", "RecordingPlatform", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(SocialPlatformInterface);
    VORTAN_FIELD(m_User, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetLocalUser, kVortanMethodSlot);
    VORTAN_METHOD(ReportProgress, kVortanMethodSlot);
    VORTAN_METHOD(LoadAchievements, kVortanMethodSlot);
    VORTAN_METHOD(ShowAchievementsUI, kVortanMethodSlot);
    // C++ member pointers need an unambiguous name, so the two overloads are named apart here and
    // share the script name "Authenticate"; their callback parameter types distinguish them.
    VORTAN_METHOD_NAMED(AuthenticateFlag, "Authenticate", kVortanMethodSlot);
    VORTAN_METHOD_NAMED(AuthenticateText, "Authenticate", kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
// Installs a recording platform as the active one for the test and takes it away afterwards.
class SocialApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RecordingPlatform::calls.clear();
        m_Platform = VortanNew<RecordingPlatform>();
        // The fixture is native memory, so this handle, not m_Platform, is what holds the managed
        // platform for the length of the test.
        m_Handle = VortanApiGCHandleNew(m_Platform, false);
        SocialPlatformSelector::s_Active = reinterpret_cast<SocialPlatformInterface*>(m_Platform);
    }
    void TearDown() override
    {
        // Cleared before the handle is freed, so the selector does not refer to a platform that
        // nothing holds any longer.
        SocialPlatformSelector::s_Active = nullptr;
        VortanApiGCHandleFree(m_Handle);
    }
    RecordingPlatform* m_Platform = nullptr;
    VortanGCHandle m_Handle{};
};
} // namespace

TEST(SocialData, DefaultsOfTheDataClasses)
{
    auto* board = VortanNew<Leaderboard>();
    EXPECT_EQ(Utf8(board->get_id()), SocialTexts::kLeaderboardDefault);
    EXPECT_EQ(Utf8(board->get_title()), SocialTexts::kLeaderboardDefault);
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_timeScope(), LeaderboardTimeScope::AllTime);
    EXPECT_EQ(board->get_userScope(), LeaderboardUserScope::Global);
    EXPECT_EQ(board->get_scores()->Length(), 0);
    EXPECT_EQ(board->GetUserFilter()->Length(), 0);
    auto* localScore = reinterpret_cast<Score*>(board->get_localUserScore());
    EXPECT_EQ(localScore->get_value(), 0);
    EXPECT_EQ(localScore->get_rank(), -1);
    EXPECT_EQ(Utf8(localScore->get_userID()), SocialTexts::kPlaceholderId);
    EXPECT_EQ(Utf8(localScore->get_formattedValue()), SocialTexts::kDefaultFormattedScore);
    EXPECT_EQ(localScore->get_date().get_Kind(), System::DateTime::kKindLocal);

    auto* achievement = VortanNew<Achievement>(Text("wood"), 50.0);
    EXPECT_FALSE(achievement->get_completed());
    EXPECT_FALSE(achievement->get_hidden());
    // dateData packs the ticks in its low bits and the kind above them, so zero means both tick 0
    // and the unspecified kind, unlike the default score's local date.
    EXPECT_EQ(achievement->get_lastReportedDate().dateData, 0u);
    EXPECT_EQ(Utf8(VortanNew<Achievement>()->get_id()), SocialTexts::kDefaultAchievementId);

    auto* profile = VortanNew<UserProfile>();
    EXPECT_FALSE(profile->get_isFriend());
    EXPECT_EQ(profile->get_state(), ProfileState::OnlineAndBusy);
    // The number is pinned as well as the name because the profile's text form prints the state as
    // a number.
    EXPECT_EQ(static_cast<int32_t>(profile->get_state()), 3);
    EXPECT_EQ(Utf8(profile->get_id()), SocialTexts::kPlaceholderId);
    EXPECT_EQ(Utf8(profile->get_userName()), SocialTexts::kDefaultUserName);
    // The getter returns the script wrapper; the size is checked on the engine texture behind it.
    auto* image = static_cast<::Texture2D*>(ScriptingObjectToNative(profile->get_image()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDataWidth(), 32);
    EXPECT_EQ(image->GetDataHeight(), 32);

    auto* user = VortanNew<LocalUser>();
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_FALSE(user->get_underage());
    EXPECT_EQ(user->get_friends()->Length(), 0);
    // The empty friends array must still carry UserProfile as its runtime element class, which its
    // static type alone would not prove.
    EXPECT_EQ(VortanApiClassGetElementClass(user->get_friends()->m_VortanClass), UserProfile::StaticClass());
}

TEST(SocialData, TextForms)
{
    // One day plus 3661 seconds (1 h, 1 min, 1 s) after the epoch gives 01/02/1970 01:01:01 in the
    // texts below.
    const System::DateTime date = Date(kUnixEpochTicks + 86400 * kTicksPerSecond + 3661 * kTicksPerSecond);
    struct Case
    {
        System::String* text;
        const char* expected;
    };
    auto* board = VortanNew<Leaderboard>();
    board->set_id(Text("moves"));
    // Two null entries are enough, because the board's text prints the number of scores and does
    // not look into them.
    board->SetScores(reinterpret_cast<System::ArrayOf<ScoreInterface*>*>(System::ArrayOf<Score*>::New(2)));
    // Null strings print as empty text while their separators stay, as in " - 0 - False". Enum
    // values print as numbers, and the range prints as start and count, so [1,10] means ten
    // entries from rank 1.
    const Case cases[] = {
        {VortanNew<Achievement>(Text("gold"), 12.5, true, false, date)->ToString(), "gold - 12.5 - True - False - 01/02/1970 01:01:01"},
        {VortanNew<Achievement>(nullptr, 0.0)->ToString(), " - 0 - False - False - 01/01/0001 00:00:00"},
        {VortanNew<AchievementDescription>(Text("gold"), Text("Gold"), nullptr, Text("won"), nullptr, true, 40)->ToString(),
         "gold - Gold - won -  - 40 - True"},
        {VortanNew<UserProfile>(Text("Ann"), Text("G:7"), true, ProfileState::Online, nullptr)->ToString(), "G:7 - Ann - True - 1"},
        {VortanNew<Score>(Text("moves"), -5, Text("G:7"), date, Text("5"), 3)->ToString(),
         "Rank: '3' Value: '-5' Category: 'moves' PlayerID: 'G:7' Date: '01/02/1970 01:01:01"},
        {board->ToString(),
         "ID: 'moves' Title: 'unknown' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '2' UserScope: '0' TimeScope: '2' UserFilter: 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(c.text), c.expected);

    // Without an array there is no length to print, so the text form raises instead of showing
    // zero scores.
    board->SetScores(nullptr);
    EXPECT_EQ(Raised([&] { board->ToString(); }), "System.NullReferenceException: Object reference not set to an instance of an object");
}

TEST_F(SocialApi, ForwardsEveryCallToTheActivePlatform)
{
    LocalUserInterface* first = TavixEngine::Social::GetLocalUser();
    // Both requests must reach the platform, which the two log entries confirm, and both must
    // return one user.
    EXPECT_EQ(TavixEngine::Social::GetLocalUser(), first);
    EXPECT_EQ(TavixEngine::Social::GetActive(), reinterpret_cast<SocialPlatformInterface*>(m_Platform));

    std::vector<std::string> answers;
    // The delegate writes to answers by reference, so that list has to outlive the calls. It
    // serves both progress and authentication.
    auto* flag = VortanDelegateForCallable<FlagCallback, void, bool>([&answers](bool value) { answers.push_back(value ? "true" : "false"); });
    TavixEngine::Social::ReportProgress(Text("gold"), 100.0, flag);
    // A null callback is allowed: the call is still logged but adds no answer.
    TavixEngine::Social::ReportProgress(Text("silver"), 50.5, nullptr);
    auto* loaded = VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
        [&answers](System::ArrayOf<AchievementInterface*>* items) {
            answers.push_back("achievement " + Utf8(reinterpret_cast<Achievement*>(items->Data()[0])->get_id()));
        });
    TavixEngine::Social::LoadAchievements(loaded);
    TavixEngine::Social::ShowAchievementsUI();
    // Starts at the user rather than at the static API; the log shows that the call reaches the
    // active platform with this same user as its argument.
    reinterpret_cast<LocalUser*>(first)->Authenticate(flag);
    SocialPlatformInterface::AuthenticateWithTextOn(TavixEngine::Social::GetActive(), first,
                                                    VortanDelegateForCallable<FlagTextCallback, void, bool, System::String*>(
                                                        [&answers](bool, System::String* error) { answers.push_back("text " + Utf8(error)); }));

    // Comparing the whole list checks order, arguments and the absence of extra calls together.
    EXPECT_EQ(RecordingPlatform::calls,
              (std::vector<std::string>{"GetLocalUser", "GetLocalUser", "ReportProgress gold 100", "ReportProgress silver 50.5",
                                        "LoadAchievements", "ShowAchievementsUI", "Authenticate flag, own user: yes", "Authenticate text"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"true", "achievement first", "false", "text <null>"}));
}

TEST_F(SocialApi, AnActiveObjectWithoutThePlatformOperationsIsRefused)
{
    // A string is a valid managed object that lacks the interface. Storing it raises nothing; the
    // refusal comes when an operation is called on it.
    SocialPlatformSelector::s_Active = reinterpret_cast<SocialPlatformInterface*>(Text("not a platform"));
    // rfind with position 0 can match only at the start, so this tests the exception's type and
    // leaves its message open.
    EXPECT_EQ(Raised([] { TavixEngine::Social::ShowAchievementsUI(); }).rfind("System.InvalidCastException", 0), 0u);
}

TEST(RuntimeDateTime, ArithmeticKindsAndLimits)
{
    struct Case
    {
        int64_t ticks;
        double seconds;
        int64_t expectedTicks;
    };
    // Offsets are rounded to whole milliseconds before they become ticks: 0.0015 s is 1.5 ms,
    // rounded to 2 ms, or 20,000 ticks.
    const Case cases[] = {
        {kUnixEpochTicks, 86400.0, kUnixEpochTicks + 86400 * kTicksPerSecond},
        {kUnixEpochTicks, -1.0, kUnixEpochTicks - kTicksPerSecond},
        {kUnixEpochTicks, 0.0004, kUnixEpochTicks},        // below a millisecond rounds away
        {kUnixEpochTicks, 0.0015, kUnixEpochTicks + 20000}, // half a millisecond rounds up
        {0, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        System::DateTime date = Date(c.ticks, System::DateTime::kKindUtc);
        const System::DateTime moved = date.AddSeconds(c.seconds);
        // The mask drops the kind bits; without it the Utc kind would make the raw value differ
        // from the plain tick count.
        EXPECT_EQ(moved.dateData & System::DateTime::kTicksMask, static_cast<uint64_t>(c.expectedTicks)) << c.seconds;
        // The kind has to survive the addition.
        EXPECT_EQ(moved.dateData >> System::DateTime::kKindShift, static_cast<uint64_t>(System::DateTime::kKindUtc));
    }

    System::DateTime epoch = Date(kUnixEpochTicks);
    // The epoch lies 62,135,596,800 seconds after the start of year 1, so going back 64e9 seconds
    // falls before the first date. The infinite and NaN offsets must be refused too.
    for (double seconds : {-1e300, 1e300, -64e9, 1.0 / 0.0, 0.0 / 0.0})
        EXPECT_EQ(Raised([&] { epoch.AddSeconds(seconds); }).rfind("System.ArgumentOutOfRangeException", 0), 0u) << seconds;
    // Kinds run from 0 to 2, so 3 is the first value refused.
    EXPECT_EQ(Raised([] { Date(0, 3); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);

    // SpecifyKind relabels the date without a time zone conversion, so the ticks must stay equal.
    System::DateTime local = System::DateTime::SpecifyKind(epoch, System::DateTime::kKindLocal);
    EXPECT_EQ(local.get_Kind(), System::DateTime::kKindLocal);
    EXPECT_EQ(local.get_Ticks(), kUnixEpochTicks);
    EXPECT_EQ(Utf8(Date(System::DateTime::kMaxTicks).ToString()), "12/31/9999 23:59:59");
    // A boxed date in a format item takes the date's own text form.
    System::Object* box = VortanApiValueBox(System::DateTime::StaticClass(), &epoch);
    EXPECT_EQ(VortanFormatArgument(box, u""), u"01/01/1970 00:00:00");
}
