#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"

// The game-service platform: every request goes to the engine through an internal call and comes back
// later through one of the static methods below, which the engine calls by name on the main thread with
// the callback object the request passed and plain records.
namespace TavixEngine::SocialPlatforms::GameCenter
{
// Dates travel as seconds since 1970 and become dates of unspecified kind.
System::DateTime DateFromServiceSeconds(int32_t seconds);

struct GcUserProfileData
{
    VORTAN_STRUCT(GcUserProfileData)

    UserProfile* ToUserProfile();
    // Stores the profile at index; an index outside the array is logged and stores nothing.
    void StoreInArray(System::ArrayOf<UserProfile*>* array, int32_t index);

    System::String* userName;
    System::String* userID;
    int32_t isFriend; // only 1 is a friend
    Texture2D* image;
};

struct GcAchievementData
{
    VORTAN_STRUCT(GcAchievementData)

    Achievement* ToAchievement();

    System::String* identifier;
    double percentCompleted;
    int32_t completed; // any non-zero value is completed
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcAchievementDescriptionData
{
    VORTAN_STRUCT(GcAchievementDescriptionData)

    AchievementDescription* ToAchievementDescription();

    System::String* identifier;
    System::String* title;
    Texture2D* m_Image;
    System::String* achievedDescription;
    System::String* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcScoreData
{
    VORTAN_STRUCT(GcScoreData)

    Score* ToScore();
    int64_t Value() const { return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(valueHigh)) << 32) | valueLow); }

    System::String* leaderboardID;
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    System::String* formattedValue;
    System::String* playerID;
    int32_t rank;
};

// Hands the flag of an answer with an error text to a callback that takes only the flag.
class AuthenticateAdapter : public System::Object
{
    VORTAN_CLASS(AuthenticateAdapter, System::Object)

public:
    explicit AuthenticateAdapter(FlagCallback* callback) : m_Callback(callback) {}
    void Invoke(bool success, System::String* error);

    FlagCallback* m_Callback = nullptr;
};

// One leaderboard's score request: the engine's handle and the leaderboard it fills.
class GcLeaderboard : public System::Object
{
    VORTAN_CLASS(GcLeaderboard, System::Object)

public:
    explicit GcLeaderboard(Leaderboard* board) : m_GenericLeaderboard(board) {}
    bool Matches(Leaderboard* board) { return m_GenericLeaderboard == board; }
    void Internal_LoadScores(System::String* leaderboardID, int32_t from, int32_t count, System::ArrayOf<System::String*>* userIDs,
                             int32_t userScope, int32_t timeScope, System::Object* callback);
    bool Loading();
    void Dispose();
    void Finalize();

    // What the engine calls on the object once scores came.
    void SetScores(System::ArrayOf<GcScoreData>* scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(System::Object* maxRange);
    void SetTitle(System::String* title);

    intptr_t nativeLeaderboard = 0;
    Leaderboard* m_GenericLeaderboard = nullptr;
};

class GameCenterPlatform : public System::Object
{
    VORTAN_CLASS(GameCenterPlatform, System::Object)

public:
    // The social platform's operations.
    LocalUserInterface* GetLocalUser();
    void Authenticate(LocalUserInterface* user, FlagCallback* callback);
    void AuthenticateWithText(LocalUserInterface* user, FlagTextCallback* callback);
    void LoadFriends(LocalUserInterface* user, FlagCallback* callback);
    void LoadAchievementDescriptions(AchievementDescriptionsCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportProgress(System::String* id, double progress, FlagCallback* callback);
    void ReportScore(int64_t score, System::String* board, FlagCallback* callback);
    void LoadScores(System::String* board, ScoresCallback* callback);
    void LoadLeaderboardScores(LeaderboardInterface* board, FlagCallback* callback);
    void LoadUsers(System::ArrayOf<System::String*>* userIDs, UserProfilesCallback* callback);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    bool IsLeaderboardLoading(LeaderboardInterface* board);
    Leaderboard* CreateLeaderboard() { return VortanNew<Leaderboard>(); }
    Achievement* CreateAchievement() { return VortanNew<Achievement>(); }
    static void ShowLeaderboardUI(System::String* board, LeaderboardTimeScope timeScope);
    static void ShowDefaultAchievementBanner(bool show);
    static void ResetAllAchievements(FlagCallback* callback);

    // What the engine calls by name.
    static void AuthenticateCallbackWrapper(int32_t result, System::String* error);
    static void PopulateLocalUser();
    static void ClearFriends(int32_t size);
    static void ClearUsers(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void SafeSetUserImage(System::ArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result);
    static void TriggerUsersCallbackWrapper(System::Object* callback);
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(System::Object* callback);
    static void AchievementCallbackWrapper(System::Object* callback, System::ArrayOf<GcAchievementData>* achievements);
    static void ProgressCallbackWrapper(System::Object* callback, int32_t success);
    static void ScoreCallbackWrapper(System::Object* callback, int32_t success);
    static void LeaderboardCallbackWrapper(System::Object* callback, int32_t success);
    static void ScoreLoaderCallbackWrapper(System::Object* callback, System::ArrayOf<GcScoreData>* scores);
    static void TriggerResetAchievementCallback(int32_t success);

    static bool RequireAuthentication();
    // The one local user, made on first use.
    static LocalUser* CachedLocalUser();
    static void ResizeProfileArray(System::ArrayOf<UserProfile*>*& array, int32_t size);

    static FlagTextCallback* s_AuthenticateCallback;
    static System::ArrayOf<AchievementDescription*>* s_AchievementDescriptions;
    static System::ArrayOf<UserProfile*>* s_Friends;
    static System::ArrayOf<UserProfile*>* s_Users;
    static FlagCallback* s_ResetCallback;
    static LocalUser* s_LocalUser;
    static System::Collections::Generic::List<GcLeaderboard*>* s_Leaderboards;
};

// The log texts of the platform.
struct GameCenterTexts
{
    static constexpr const char* kNotAuthenticated = "Not authenticated with the game service";
    static constexpr const char* kNoAchievements = "The game service returned no achievements";
    static constexpr const char* kNoDescriptions = "The game service returned no achievement descriptions";
    static constexpr const char* kDescriptionImageOutOfRange = "Achievement description image index out of range: ";
    static constexpr const char* kProfileOutOfRange = "User profile index out of range: ";
    static constexpr const char* kUserImageOutOfRange = "User image index out of range: ";
    static constexpr const char* kUserImagePlaceholder = "Using a blank image for the user at ";
};
} // namespace TavixEngine::SocialPlatforms::GameCenter
