/*
 * Declares the data that the game service and scripts exchange: enums, default values, callback
 * types and the classes for achievements, profiles, scores and leaderboards. Callbacks deliver
 * arrays typed by element interfaces, and the data classes derive from those interfaces, so their
 * objects fit into the arrays. LocalUser and Leaderboard are different: their operation interfaces
 * are not C++ bases, so using one as its interface takes a cast. Accessors store and return
 * pointers as given, without copying or checking them, so a caller's later changes to an array
 * show through.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Texture.h"

// The game service's objects as scripts see them: the operation sets the platform implements, the
// callbacks it answers through and the plain data it hands back.
namespace TavixEngine::SocialPlatforms
{
// The numbers are written out because they are visible outside: Leaderboard::ToString prints
// FriendsOnly as 1.
enum class LeaderboardUserScope : int32_t
{
    Global = 0,
    FriendsOnly = 1,
};

// A new leaderboard starts at AllTime, the last value, and not at the zero value Today.
enum class LeaderboardTimeScope : int32_t
{
    Today = 0,
    Week = 1,
    AllTime = 2,
};

// A profile made without arguments starts as OnlineAndBusy, which its text form shows as 3. Zero
// means Offline, so a zeroed state is not the same as the default one.
enum class ProfileState : int32_t
{
    Offline = 0,
    Online = 1,
    OnlineAndAway = 2,
    OnlineAndBusy = 3,
    Playing = 4,
};
} // namespace TavixEngine::SocialPlatforms

// The namespace is closed and reopened around these declarations so that they stand at global
// scope, with the enum names fully qualified.
VORTAN_DECLARE_ENUM(TavixEngine::SocialPlatforms::LeaderboardUserScope)
VORTAN_DECLARE_ENUM(TavixEngine::SocialPlatforms::LeaderboardTimeScope)
VORTAN_DECLARE_ENUM(TavixEngine::SocialPlatforms::ProfileState)

namespace TavixEngine::SocialPlatforms
{
// The fixed texts the data classes start with; the placeholder id is also what tells the platform
// that its local user has not been filled in yet.
struct SocialTexts
{
    // Also the user id of a score built from just a leaderboard id and a value.
    static constexpr const char* kPlaceholderId = "0";
    static constexpr const char* kDefaultUserName = "Uninitialized";
    static constexpr const char* kLeaderboardDefault = "unknown";
    static constexpr const char* kDefaultAchievementId = "unknown";
    // A fixed text and not derived from the score's value; it stays until a score is built with
    // its own formatted text.
    static constexpr const char* kDefaultFormattedScore = "-1";
    static constexpr const char* kSeparator = " - ";
};

// Used for both width and height of the texture a default profile creates.
constexpr int32_t kDefaultProfileImageSize = 32;
// Ranges count from 1: the default start of 1 with a count of 10 covers positions 1 to 10.
constexpr int32_t kDefaultRangeFrom = 1;
constexpr int32_t kDefaultRangeCount = 10;
// Below any position counted from 1, so it cannot be confused with a real rank. This is why the
// rank is a signed number.
constexpr int32_t kUnrankedScore = -1;

// The element interfaces of the arrays callbacks receive.
class AchievementInterface : public System::Object
{
    VORTAN_CLASS(AchievementInterface, System::Object)
};
// Has no operations, in C++ or in its registration. It exists as the common element type, and a
// description converts to it without a cast because it derives from it.
class AchievementDescriptionInterface : public System::Object
{
    VORTAN_CLASS(AchievementDescriptionInterface, System::Object)
};
class ScoreInterface : public System::Object
{
    VORTAN_CLASS(ScoreInterface, System::Object)
};
class UserProfileInterface : public System::Object
{
    VORTAN_CLASS(UserProfileInterface, System::Object)
};

// The callbacks requests take.
class FlagCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(FlagCallback, System::MulticastDelegate)

public:
    // The template arguments spell out the delegate's signature, return type first and then the
    // parameters. They must agree with the parameters of Invoke itself, as in each callback type
    // below.
    void Invoke(bool success) { VortanDelegateCall<void, bool>(this, success); }
};
class FlagTextCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(FlagTextCallback, System::MulticastDelegate)

public:
    // Carries a text next to the flag, for the sign-in variant that reports an error message.
    void Invoke(bool success, System::String* error) { VortanDelegateCall<void, bool, System::String*>(this, success, error); }
};
class AchievementsCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(AchievementsCallback, System::MulticastDelegate)

public:
    void Invoke(System::ArrayOf<AchievementInterface*>* items) { VortanDelegateCall<void, System::ArrayOf<AchievementInterface*>*>(this, items); }
};
class AchievementDescriptionsCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(AchievementDescriptionsCallback, System::MulticastDelegate)

public:
    void Invoke(System::ArrayOf<AchievementDescriptionInterface*>* items) { VortanDelegateCall<void, System::ArrayOf<AchievementDescriptionInterface*>*>(this, items); }
};
class ScoresCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(ScoresCallback, System::MulticastDelegate)

public:
    void Invoke(System::ArrayOf<ScoreInterface*>* items) { VortanDelegateCall<void, System::ArrayOf<ScoreInterface*>*>(this, items); }
};
class UserProfilesCallback : public System::MulticastDelegate
{
    VORTAN_CLASS(UserProfilesCallback, System::MulticastDelegate)

public:
    void Invoke(System::ArrayOf<UserProfileInterface*>* items) { VortanDelegateCall<void, System::ArrayOf<UserProfileInterface*>*>(this, items); }
};

// The local user's and the leaderboard's operation sets, dispatched in this order.
class LocalUserInterface : public System::Object
{
    VORTAN_CLASS(LocalUserInterface, System::Object)
};
// Leaderboard is registered as implementing this but derives from System::Object in C++, so there
// is no implicit conversion between the two pointer types.
class LeaderboardInterface : public System::Object
{
    VORTAN_CLASS(LeaderboardInterface, System::Object)
};

// A value type: a leaderboard's get_range returns a copy, and changing that copy has no effect
// until it is passed to set_range. A default Range is 0, 0, unlike the 1, 10 a leaderboard starts
// with. Negative values are not rejected.
struct Range
{
    VORTAN_STRUCT(Range)

    Range() = default;
    Range(int32_t fromValue, int32_t countValue) : from(fromValue), count(countValue) {}
    int32_t from = 0;
    int32_t count = 0;
};

class Achievement : public AchievementInterface
{
    VORTAN_CLASS(Achievement, AchievementInterface)

public:
    Achievement(System::String* id, double percent, bool completed, bool hidden, System::DateTime date);
    Achievement(System::String* id, double percent);
    Achievement();

    System::String* ToString();
    System::String* get_id() { return m_Id; }
    void set_id(System::String* id) { m_Id = id; }
    double get_percentCompleted() { return m_PercentCompleted; }
    // Stores the number as given, with no limit to 0 through 100. Reaching 100 does not set the
    // completed flag, which only the full constructor takes as an argument.
    void set_percentCompleted(double percent) { m_PercentCompleted = percent; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    System::DateTime get_lastReportedDate() { return m_LastReportedDate; }

    bool m_Completed = false;
    bool m_Hidden = false;
    System::DateTime m_LastReportedDate{};
    System::String* m_Id = nullptr;
    double m_PercentCompleted = 0.0;
};

// Has no default constructor, so each description is created with all its texts, flag and points.
// The class keeps the texts for the earned and unearned states side by side and leaves the choice
// between them to the caller.
class AchievementDescription : public AchievementDescriptionInterface
{
    VORTAN_CLASS(AchievementDescription, AchievementDescriptionInterface)

public:
    AchievementDescription(System::String* id, System::String* title, Texture2D* image, System::String* achievedDescription,
                           System::String* unachievedDescription, bool hidden, int32_t points);

    System::String* ToString();
    void SetImage(Texture2D* image) { m_Image = image; }
    System::String* get_id() { return m_Id; }
    void set_id(System::String* id) { m_Id = id; }
    System::String* get_title() { return m_Title; }
    Texture2D* get_image() { return m_Image; }
    System::String* get_achievedDescription() { return m_AchievedDescription; }
    System::String* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }

    System::String* m_Title = nullptr;
    Texture2D* m_Image = nullptr;
    System::String* m_AchievedDescription = nullptr;
    System::String* m_UnachievedDescription = nullptr;
    bool m_Hidden = false;
    int32_t m_Points = 0;
    System::String* m_Id = nullptr;
};

// Name, id and image can be replaced after construction, which lets a placeholder profile be
// filled in later. The friend flag and state have no setters.
class UserProfile : public UserProfileInterface
{
    VORTAN_CLASS(UserProfile, UserProfileInterface)

public:
    UserProfile();
    UserProfile(System::String* userName, System::String* id, bool isFriend, ProfileState state, Texture2D* image);

    System::String* ToString();
    void SetUserName(System::String* name) { m_UserName = name; }
    void SetUserID(System::String* id) { m_ID = id; }
    void SetImage(Texture2D* image) { m_Image = image; }
    System::String* get_userName() { return m_UserName; }
    System::String* get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    ProfileState get_state() { return m_State; }
    Texture2D* get_image() { return m_Image; }

    System::String* m_UserName = nullptr;
    System::String* m_ID = nullptr;
    bool m_IsFriend = false;
    ProfileState m_State = ProfileState::OnlineAndBusy;
    Texture2D* m_Image = nullptr;
};

class LocalUser : public UserProfile
{
    VORTAN_CLASS(LocalUser, UserProfile)

public:
    LocalUser();

    // Through the active platform, which may answer before this returns.
    void Authenticate(FlagCallback* callback);
    // Keeps the caller's array itself, and get_friends hands the same one back. Passing null
    // replaces the empty array the constructor made.
    void SetFriends(System::ArrayOf<UserProfileInterface*>* friends) { m_Friends = friends; }
    // Only records the result. It neither contacts the platform nor runs a callback.
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    System::ArrayOf<UserProfileInterface*>* get_friends() { return m_Friends; }

    System::ArrayOf<UserProfileInterface*>* m_Friends = nullptr;
    bool m_Authenticated = false;
    bool m_Underage = false;
};

class Score : public ScoreInterface
{
    VORTAN_CLASS(Score, ScoreInterface)

public:
    Score(System::String* leaderboardID, int64_t value);
    Score(System::String* leaderboardID, int64_t value, System::String* userID, System::DateTime date, System::String* formattedValue,
          int32_t rank);

    System::String* ToString();
    System::String* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(System::String* id) { m_LeaderboardID = id; }
    int64_t get_value() { return m_Value; }
    // Leaves the formatted text alone: a score changed from 250 to 300 still returns its earlier
    // text from get_formattedValue.
    void set_value(int64_t value) { m_Value = value; }
    System::DateTime get_date() { return m_Date; }
    System::String* get_formattedValue() { return m_FormattedValue; }
    System::String* get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }

    System::DateTime m_Date{};
    System::String* m_FormattedValue = nullptr;
    System::String* m_UserID = nullptr;
    // Both constructors overwrite this zero; the short one with -1 for unranked.
    int32_t m_Rank = 0;
    System::String* m_LeaderboardID = nullptr;
    int64_t m_Value = 0;
};

class Leaderboard : public System::Object
{
    VORTAN_CLASS(Leaderboard, System::Object)

public:
    // Creates a placeholder score with the leaderboard id "unknown" and value 0, plus empty score
    // and user arrays. The arrays are therefore never null on a new leaderboard, which ToString
    // depends on.
    Leaderboard();

    // A missing scores array raises the null-reference exception.
    System::String* ToString();
    void SetLocalUserScore(ScoreInterface* score) { m_LocalUserScore = score; }
    // Stored only; it neither trims the scores array nor limits m_Range.
    void SetMaxRange(uint32_t maxRange) { m_MaxRange = maxRange; }
    // Accepts null without complaint, and the exception then comes later, when ToString is called.
    // Pass an empty array to say that there are no scores.
    void SetScores(System::ArrayOf<ScoreInterface*>* scores) { m_Scores = scores; }
    void SetTitle(System::String* title) { m_Title = title; }
    // Returns the live array, not a copy, so writing to an element changes this leaderboard's
    // filter.
    System::ArrayOf<System::String*>* GetUserFilter() { return m_UserIDs; }
    System::String* get_id() { return m_ID; }
    void set_id(System::String* id) { m_ID = id; }
    LeaderboardUserScope get_userScope() { return m_UserScope; }
    void set_userScope(LeaderboardUserScope scope) { m_UserScope = scope; }
    Range get_range() { return m_Range; }
    void set_range(Range range) { m_Range = range; }
    LeaderboardTimeScope get_timeScope() { return m_TimeScope; }
    void set_timeScope(LeaderboardTimeScope scope) { m_TimeScope = scope; }
    bool get_loading() { return m_Loading; }
    ScoreInterface* get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    System::ArrayOf<ScoreInterface*>* get_scores() { return m_Scores; }
    System::String* get_title() { return m_Title; }

    bool m_Loading = false;
    ScoreInterface* m_LocalUserScore = nullptr;
    uint32_t m_MaxRange = 0;
    System::ArrayOf<ScoreInterface*>* m_Scores = nullptr;
    System::String* m_Title = nullptr;
    System::ArrayOf<System::String*>* m_UserIDs = nullptr;
    System::String* m_ID = nullptr;
    LeaderboardUserScope m_UserScope = LeaderboardUserScope::Global;
    // Overrides Range's own zero defaults, so a leaderboard that nobody configures asks for the
    // first ten positions.
    Range m_Range{kDefaultRangeFrom, kDefaultRangeCount};
    LeaderboardTimeScope m_TimeScope = LeaderboardTimeScope::AllTime;
};
} // namespace TavixEngine::SocialPlatforms
