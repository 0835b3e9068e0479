/*
 * Registers the social enums, interfaces, delegates and data classes with the script runtime, then
 * defines the constructors and text forms declared in the header. Registration pairs a C++ type
 * with its script name, its access flags and the interfaces it implements. The shorter
 * constructors delegate to the full ones or rely on the header's initialisers, so a default object
 * starts with placeholder texts and empty arrays. Text forms are built in a local TextJoin and
 * returned as a new script string. Signing in is the one operation that leaves these classes: it
 * goes to the platform the selector returns.
 */
#include "Scripts/EngineApi/SocialPlatforms/SocialData.h"

#include <string>

#include "Platform/ScriptRuntime/VortanFormat.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"

using namespace TavixEngine::SocialPlatforms;

namespace
{
constexpr const char* kNamespace = "TavixEngine.SocialPlatforms";
// The interface types carry the abstract flag as well as the interface flag. Their operations,
// where they have any, are registered as abstract methods and implemented by the data classes
// further down.
constexpr uint32_t kInterface = kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract;
// The callback types are sealed, so scripts can create and combine them but not derive from them.
constexpr uint32_t kDelegate = kVortanTypeAttrPublic | kVortanTypeAttrSealed;
} // namespace

VORTAN_ENUM_BEGIN(LeaderboardUserScope, TavixEngine::kImage, kNamespace, "LeaderboardUserScope", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Global);
    // The number behind each name is set in the header. Leaderboard::ToString writes that number
    // rather than the name, so renumbering a value also changes the text form.
    VORTAN_ENUM_VALUE(FriendsOnly);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(LeaderboardTimeScope, TavixEngine::kImage, kNamespace, "LeaderboardTimeScope", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Today);
    VORTAN_ENUM_VALUE(Week);
    VORTAN_ENUM_VALUE(AllTime);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(ProfileState, TavixEngine::kImage, kNamespace, "ProfileState", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Offline);
    VORTAN_ENUM_VALUE(Online);
    VORTAN_ENUM_VALUE(OnlineAndAway);
    VORTAN_ENUM_VALUE(OnlineAndBusy);
    VORTAN_ENUM_VALUE(Playing);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(AchievementInterface, TavixEngine::kImage, kNamespace, "AchievementInterface", kInterface)
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(AchievementDescriptionInterface, TavixEngine::kImage, kNamespace, "AchievementDescriptionInterface", kInterface)
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(ScoreInterface, TavixEngine::kImage, kNamespace, "ScoreInterface", kInterface)
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(UserProfileInterface, TavixEngine::kImage, kNamespace, "UserProfileInterface", kInterface)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LocalUserInterface, TavixEngine::kImage, kNamespace, "LocalUserInterface", kInterface)
    VORTAN_ABSTRACT_METHOD(Authenticate, void(FlagCallback*), kVortanMethodAttrPublic);
    // LocalUser gives both of these operations a body. The header states that they are dispatched
    // in the order listed, so a new operation must not be put between them without changing
    // whoever calls by position.
    VORTAN_ABSTRACT_METHOD(get_authenticated, bool(), kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LeaderboardInterface, TavixEngine::kImage, kNamespace, "LeaderboardInterface", kInterface)
    VORTAN_ABSTRACT_METHOD(get_id, System::String*(), kVortanMethodProperty);
    // The four leaderboard operations are all getters. They describe what is being asked for (id,
    // scope, range and period), while the results, such as scores and title, are reachable only
    // through the Leaderboard class itself.
    VORTAN_ABSTRACT_METHOD(get_userScope, LeaderboardUserScope(), kVortanMethodProperty);
    VORTAN_ABSTRACT_METHOD(get_range, Range(), kVortanMethodProperty);
    VORTAN_ABSTRACT_METHOD(get_timeScope, LeaderboardTimeScope(), kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(FlagCallback, TavixEngine::kImage, kNamespace, "FlagCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(FlagTextCallback, TavixEngine::kImage, kNamespace, "FlagTextCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(AchievementsCallback, TavixEngine::kImage, kNamespace, "AchievementsCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(AchievementDescriptionsCallback, TavixEngine::kImage, kNamespace, "AchievementDescriptionsCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(ScoresCallback, TavixEngine::kImage, kNamespace, "ScoresCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()
VORTAN_CLASS_BEGIN(UserProfilesCallback, TavixEngine::kImage, kNamespace, "UserProfilesCallback", kDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Range, TavixEngine::kImage, kNamespace, "Range", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(from, kVortanFieldAttrPublic);
    // Range has no accessors, so its two fields are registered as public. The data classes below
    // keep their fields private or protected and expose methods instead.
    VORTAN_FIELD(count, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Achievement, TavixEngine::kImage, kNamespace, "Achievement", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(AchievementInterface);
    // The fields stand in the same order as the header declares them, as they do for each class in
    // this list. Keep the two orders in step when a field is added or moved.
    VORTAN_FIELD(m_Completed, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Hidden, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LastReportedDate, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Id, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PercentCompleted, kVortanFieldAttrPrivate);
    // The header declares ToString without the virtual keyword, so the slot flag given here is
    // what marks it as filling a virtual method for scripts.
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(get_id, kVortanMethodProperty);
    VORTAN_METHOD(set_id, kVortanMethodProperty);
    VORTAN_METHOD(get_percentCompleted, kVortanMethodProperty);
    // Only the id and the percentage have setters. The completed and hidden flags and the date are
    // read-only to scripts once the constructor has filled them.
    VORTAN_METHOD(set_percentCompleted, kVortanMethodProperty);
    VORTAN_METHOD(get_completed, kVortanMethodProperty);
    VORTAN_METHOD(get_hidden, kVortanMethodProperty);
    VORTAN_METHOD(get_lastReportedDate, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AchievementDescription, TavixEngine::kImage, kNamespace, "AchievementDescription", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(AchievementDescriptionInterface);
    VORTAN_FIELD(m_Title, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Image, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_AchievedDescription, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UnachievedDescription, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Hidden, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Points, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Id, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    // The image is replaced through a plain method, not a property setter, so scripts see
    // get_image as a read-only property with SetImage beside it.
    VORTAN_METHOD(SetImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_id, kVortanMethodProperty);
    VORTAN_METHOD(set_id, kVortanMethodProperty);
    VORTAN_METHOD(get_title, kVortanMethodProperty);
    VORTAN_METHOD(get_image, kVortanMethodProperty);
    VORTAN_METHOD(get_achievedDescription, kVortanMethodProperty);
    VORTAN_METHOD(get_unachievedDescription, kVortanMethodProperty);
    VORTAN_METHOD(get_hidden, kVortanMethodProperty);
    VORTAN_METHOD(get_points, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(UserProfile, TavixEngine::kImage, kNamespace, "UserProfile", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UserProfileInterface);
    // Registered as protected, not private as in the other classes, because LocalUser derives from
    // this class and script subclasses may need to reach the fields.
    VORTAN_FIELD(m_UserName, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_ID, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_IsFriend, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_State, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_Image, kVortanFieldAttrFamily);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(SetUserName, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUserID, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_userName, kVortanMethodProperty);
    VORTAN_METHOD(get_id, kVortanMethodProperty);
    VORTAN_METHOD(get_isFriend, kVortanMethodProperty);
    VORTAN_METHOD(get_state, kVortanMethodProperty);
    VORTAN_METHOD(get_image, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LocalUser, TavixEngine::kImage, kNamespace, "LocalUser", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LocalUserInterface);
    // Only what LocalUser adds is listed. The name, id, state and image come from the UserProfile
    // registration through the base class.
    VORTAN_FIELD(m_Friends, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Authenticated, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Underage, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Authenticate, kVortanMethodSlot);
    VORTAN_METHOD(SetFriends, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAuthenticated, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUnderage, kVortanMethodAttrPublic);
    // LocalUserInterface declares this getter, so it carries the virtual flag that lets it fill
    // the interface's operation. The two getters after it belong to LocalUser alone and go
    // without.
    VORTAN_METHOD(get_authenticated, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(get_underage, kVortanMethodProperty);
    VORTAN_METHOD(get_friends, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Score, TavixEngine::kImage, kNamespace, "Score", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(ScoreInterface);
    VORTAN_FIELD(m_Date, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_FormattedValue, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UserID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Rank, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LeaderboardID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Value, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(get_leaderboardID, kVortanMethodProperty);
    VORTAN_METHOD(set_leaderboardID, kVortanMethodProperty);
    VORTAN_METHOD(get_value, kVortanMethodProperty);
    VORTAN_METHOD(set_value, kVortanMethodProperty);
    VORTAN_METHOD(get_date, kVortanMethodProperty);
    VORTAN_METHOD(get_formattedValue, kVortanMethodProperty);
    VORTAN_METHOD(get_userID, kVortanMethodProperty);
    VORTAN_METHOD(get_rank, kVortanMethodProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Leaderboard, TavixEngine::kImage, kNamespace, "Leaderboard", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(LeaderboardInterface);
    VORTAN_FIELD(m_Loading, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_LocalUserScore, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_MaxRange, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Scores, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Title, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UserIDs, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_ID, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_UserScope, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Range, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_TimeScope, kVortanFieldAttrPrivate);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    VORTAN_METHOD(SetLocalUserScore, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMaxRange, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScores, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTitle, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetUserFilter, kVortanMethodAttrPublic);
    // The virtual flag marks the getters that LeaderboardInterface declares: id, user scope, range
    // and time scope. Dropping it from one of them would leave that interface operation without a
    // virtual method behind it. The matching setters are not part of the interface and are plain
    // properties.
    VORTAN_METHOD(get_id, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_id, kVortanMethodProperty);
    VORTAN_METHOD(get_userScope, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_userScope, kVortanMethodProperty);
    VORTAN_METHOD(get_range, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_range, kVortanMethodProperty);
    VORTAN_METHOD(get_timeScope, kVortanMethodProperty | kVortanMethodAttrVirtual);
    VORTAN_METHOD(set_timeScope, kVortanMethodProperty);
    VORTAN_METHOD(get_loading, kVortanMethodProperty);
    VORTAN_METHOD(get_localUserScore, kVortanMethodProperty);
    VORTAN_METHOD(get_maxRange, kVortanMethodProperty);
    VORTAN_METHOD(get_scores, kVortanMethodProperty);
    VORTAN_METHOD(get_title, kVortanMethodProperty);
VORTAN_CLASS_END()

namespace
{
// Each call asks for a new script string, so two objects built from the same constant do not rely
// on sharing one.
System::String* Text(const char* text)
{
    return System::String::New(text);
}

// Text forms join values as the runtime writes them; an absent string is empty.
class TextJoin
{
public:
    // Returns the join itself so that calls can be chained. A null string adds nothing, but the
    // separators around it are still written: a profile with id 7 and no name begins with "7 -  -
    // False".
    TextJoin& Add(System::String* text)
    {
        if (text != nullptr)
            m_Text += text->ToUtf8();
        return *this;
    }
    TextJoin& Add(const char* text)
    {
        m_Text += text;
        return *this;
    }
    // Kept apart from Add so that a number or flag is never mistaken for text. The value needs a
    // matching formatter among the private overloads; a scoped enum has none, which is why callers
    // cast enums to int32_t first.
    template <class Value>
    TextJoin& AddValue(Value value)
    {
        // Name lookup stops at the class, so only the five private overloads below are candidates,
        // even if a function of the same name is visible outside.
        return Add(VortanFormatArgumentText(value));
    }
    TextJoin& Add(System::DateTime date) { return Add(date.ToString()); }
    // Leaves the collected text as it was, so more could be added after a result has been taken.
    System::String* Result() const { return System::String::New(m_Text.c_str()); }

private:
    // Capitalised as .NET writes its booleans, unlike the lower-case C++ keywords.
    static System::String* VortanFormatArgumentText(bool value) { return Text(value ? "True" : "False"); }
    static System::String* VortanFormatArgumentText(double value) { return Text(VortanFormatDouble(value, "").c_str()); }
    static System::String* VortanFormatArgumentText(int64_t value) { return Text(VortanFormatInt64(value, "").c_str()); }
    static System::String* VortanFormatArgumentText(int32_t value) { return Text(VortanFormatInt64(value, "", 4).c_str()); }
    // Unsigned values have their own formatter so that large ones stay positive: 4294967295 is
    // written as such and not as -1.
    static System::String* VortanFormatArgumentText(uint32_t value) { return Text(VortanFormatUInt64(value, "", 4).c_str()); }
    // Collected as UTF-8; script strings are converted on the way in and the whole is turned back
    // into one in Result.
    std::string m_Text;
};

// Used by the achievement, description and profile texts. Score and Leaderboard write labelled,
// quoted values instead.
constexpr const char* S = SocialTexts::kSeparator;
} // namespace

// --- Achievement ------------------------------------------------------------------------------------
Achievement::Achievement(System::String* id, double percent, bool completed, bool hidden, System::DateTime date)
    : m_Completed(completed), m_Hidden(hidden), m_LastReportedDate(date), m_Id(id), m_PercentCompleted(percent)
{
}

Achievement::Achievement(System::String* id, double percent) : Achievement(id, percent, false, false, System::DateTime{})
{
}

// Goes through the two-argument constructor, giving the id "unknown", zero percent, both flags
// false and a default date.
Achievement::Achievement() : Achievement(Text(SocialTexts::kDefaultAchievementId), 0.0)
{
}

// Writes id, percentage, completed, hidden and date in that order, so a default achievement begins
// with "unknown - 0 - False - False - " and ends with its date.
System::String* Achievement::ToString()
{
    TextJoin text;
    text.Add(m_Id).Add(S).AddValue(m_PercentCompleted).Add(S).AddValue(m_Completed).Add(S).AddValue(m_Hidden).Add(S).Add(m_LastReportedDate);
    return text.Result();
}

// --- AchievementDescription -------------------------------------------------------------------------
AchievementDescription::AchievementDescription(System::String* id, System::String* title, Texture2D* image,
                                               System::String* achievedDescription, System::String* unachievedDescription,
                                               bool hidden, int32_t points)
    : m_Title(title), m_Image(image), m_AchievedDescription(achievedDescription), m_UnachievedDescription(unachievedDescription),
      m_Hidden(hidden), m_Points(points), m_Id(id)
{
}

// Points come before the hidden flag here, the reverse of the constructor's order, and the image
// is left out. Both descriptions are written, whether or not the achievement has been earned.
System::String* AchievementDescription::ToString()
{
    TextJoin text;
    text.Add(m_Id).Add(S).Add(m_Title).Add(S).Add(m_AchievedDescription).Add(S).Add(m_UnachievedDescription).Add(S).AddValue(m_Points);
    text.Add(S).AddValue(m_Hidden);
    return text.Result();
}

// --- UserProfile and LocalUser ----------------------------------------------------------------------
UserProfile::UserProfile()
    : UserProfile(Text(SocialTexts::kDefaultUserName), Text(SocialTexts::kPlaceholderId), false, ProfileState::OnlineAndBusy,
                  VortanNew<Texture2D>(kDefaultProfileImageSize, kDefaultProfileImageSize))
{
}

// The default constructor also ends here, passing "Uninitialized", id "0", not a friend,
// OnlineAndBusy and a new 32 by 32 texture. Each default profile therefore allocates its own
// image.
UserProfile::UserProfile(System::String* userName, System::String* id, bool isFriend, ProfileState state, Texture2D* image)
    : m_UserName(userName), m_ID(id), m_IsFriend(isFriend), m_State(state), m_Image(image)
{
}

// The id comes first although the constructor takes the name first, and the state is written as
// its number. A default profile reads "0 - Uninitialized - False - 3".
System::String* UserProfile::ToString()
{
    TextJoin text;
    text.Add(m_ID).Add(S).Add(m_UserName).Add(S).AddValue(m_IsFriend).Add(S).AddValue(static_cast<int32_t>(m_State));
    return text.Result();
}

// The UserProfile default constructor runs first, so a new local user has the placeholder id "0".
// The friends list starts as an empty array rather than null. It is created with UserProfile
// elements, and the cast changes only the C++ pointer type, not the array's own element type.
LocalUser::LocalUser() : m_Friends(reinterpret_cast<System::ArrayOf<UserProfileInterface*>*>(System::ArrayOf<UserProfile*>::New(0)))
{
}

// Passes this object and the callback on unchanged and sets no field itself. The signed-in flag
// changes only when someone calls SetAuthenticated, so get_authenticated must not be taken as the
// outcome merely because this call has returned.
void LocalUser::Authenticate(FlagCallback* callback)
{
    // The interface is a metadata type: this object stands for it as it is.
    SocialPlatformInterface::AuthenticateOn(SocialPlatformSelector::GetInstance(), reinterpret_cast<LocalUserInterface*>(this), callback);
}

// --- Score ------------------------------------------------------------------------------------------
Score::Score(System::String* leaderboardID, int64_t value)
    : Score(leaderboardID, value, Text(SocialTexts::kPlaceholderId), System::DateTime::get_Now(), Text(SocialTexts::kDefaultFormattedScore),
            kUnrankedScore)
{
}

// The two-argument constructor delegates here with user id "0", the current time, formatted text
// "-1" and rank -1. A score made with the value 250 that way holds 250 as its value but "-1" as
// its formatted text.
Score::Score(System::String* leaderboardID, int64_t value, System::String* userID, System::DateTime date, System::String* formattedValue,
             int32_t rank)
    : m_Date(date), m_FormattedValue(formattedValue), m_UserID(userID), m_Rank(rank), m_LeaderboardID(leaderboardID), m_Value(value)
{
}

// The label Category precedes the leaderboard id and PlayerID the user id. The raw value is
// written, and the formatted text does not appear.
System::String* Score::ToString()
{
    TextJoin text;
    text.Add("Rank: '").AddValue(m_Rank).Add("' Value: '").AddValue(m_Value).Add("' Category: '").Add(m_LeaderboardID);
    text.Add("' PlayerID: '").Add(m_UserID).Add("' Date: '").Add(m_Date);
    return text.Result();
}

// --- Leaderboard ------------------------------------------------------------------------------------
Leaderboard::Leaderboard()
    : m_LocalUserScore(VortanNew<Score>(Text(SocialTexts::kLeaderboardDefault), 0)),
      m_Scores(reinterpret_cast<System::ArrayOf<ScoreInterface*>*>(System::ArrayOf<Score*>::New(0))),
      m_Title(Text(SocialTexts::kLeaderboardDefault)), m_UserIDs(System::ArrayOf<System::String*>::New(0)),
      m_ID(Text(SocialTexts::kLeaderboardDefault))
{
}

// A new leaderboard reads "ID: 'unknown' Title: 'unknown' Loading: 'False' Range: [1,10] MaxRange:
// '0' Scores: '0' UserScope: '0' TimeScope: '2' UserFilter: 0". The local user's score is not part
// of the text.
System::String* Leaderboard::ToString()
{
    // Both arrays are checked before any text is built because their lengths are read further
    // down. A null id or title needs no check, since TextJoin writes it as empty.
    VortanNotNull(m_Scores);
    VortanNotNull(m_UserIDs);
    TextJoin text;
    text.Add("ID: '").Add(m_ID).Add("' Title: '").Add(m_Title).Add("' Loading: '").AddValue(m_Loading);
    text.Add("' Range: [").AddValue(m_Range.from).Add(",").AddValue(m_Range.count).Add("] MaxRange: '").AddValue(m_MaxRange);
    // Only the number of scores is written, not the scores. The casts to int32_t here and below
    // pick one formatter overload for lengths and scopes alike.
    text.Add("' Scores: '").AddValue(static_cast<int32_t>(m_Scores->Length())).Add("' UserScope: '");
    text.AddValue(static_cast<int32_t>(m_UserScope)).Add("' TimeScope: '").AddValue(static_cast<int32_t>(m_TimeScope));
    text.Add("' UserFilter: ").AddValue(static_cast<int32_t>(m_UserIDs->Length()));
    return text.Result();
}
