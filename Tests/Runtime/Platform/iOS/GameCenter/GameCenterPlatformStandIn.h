#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Texture.h"

// Stand-ins for the script layer's game-service classes until the script layer has its own: static
// methods under the callback names that record what they receive (arguments, records, thread).
namespace TavixEngine::SocialPlatforms::GameCenter
{
struct GcUserProfileData
{
    VORTAN_STRUCT(GcUserProfileData)

    System::String* userName;
    System::String* userID;
    int32_t isFriend;
    Texture2D* image;
};

struct GcAchievementData
{
    VORTAN_STRUCT(GcAchievementData)

    System::String* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcAchievementDescriptionData
{
    VORTAN_STRUCT(GcAchievementDescriptionData)

    System::String* identifier;
    System::String* title;
    Texture2D* image;
    System::String* achievedDescription;
    System::String* unachievedDescription;
    int32_t hidden;
    int32_t points;
};

struct GcScoreData
{
    VORTAN_STRUCT(GcScoreData)

    System::String* leaderboardID;
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    System::String* formattedValue;
    System::String* playerID;
    int32_t rank;
};

// A script-side leaderboard: its first field holds the native handle; the owner methods record what
// they receive under "GcLeaderboard.<method>".
class GcLeaderboard : public System::Object
{
    VORTAN_CLASS(GcLeaderboard, System::Object)

public:
    intptr_t m_InternalLeaderboard = 0;

    void SetScores(System::ArrayOf<GcScoreData>* scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(System::Object* maxRange);
    void SetTitle(System::String* title);
};

// An owner whose "SetScores" takes two parameters and whose "SetMaxRange" throws.
class GcLeaderboardOddOwner : public System::Object
{
    VORTAN_CLASS(GcLeaderboardOddOwner, System::Object)

public:
    intptr_t m_InternalLeaderboard = 0;

    void SetScores(System::ArrayOf<GcScoreData>* scores, int32_t extra);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(System::Object* maxRange);
    void SetTitle(System::String* title);
};

class GameCenterPlatform : public System::Object
{
    VORTAN_CLASS(GameCenterPlatform, System::Object)

public:
    static void AuthenticateCallbackWrapper(int32_t result, System::String* message);
    static void ClearFriends(int32_t count);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result);
    static void ClearUsers(int32_t count);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerUsersCallbackWrapper(System::Object* callback);
    static void ProgressCallbackWrapper(System::Object* callback, int32_t result);
    static void AchievementCallbackWrapper(System::Object* callback, System::ArrayOf<GcAchievementData>* achievements);
    static void ClearAchievementDescriptions(int32_t count);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback(System::Object* callback);
    static void TriggerResetAchievementCallback(int32_t result);
    static void ScoreCallbackWrapper(System::Object* callback, int32_t result);
    static void ScoreLoaderCallbackWrapper(System::Object* callback, System::ArrayOf<GcScoreData>* scores);
    static void LeaderboardCallbackWrapper(System::Object* callback, int32_t result);
    // A callback that throws, for the delivery's exception path.
    static void ThrowingCallback(int32_t value);
};
} // namespace TavixEngine::SocialPlatforms::GameCenter

// What one call received, in plain engine values.
struct GameCenterCall
{
    std::string name;
    bool mainThread = false;
    std::vector<int32_t> ints;
    // Texts and strings of records ("<null>" for a null string); a callback object's text.
    std::vector<std::string> texts;
    // Achievement percentages; score values joined from their halves, one per record.
    std::vector<double> numbers;
    std::vector<int64_t> values;
    // A texture argument's or record image's size; -1 x -1: null.
    int textureWidth = -1;
    int textureHeight = -1;
};

std::vector<GameCenterCall> TakeGameCenterCalls();
std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls);
void LinkGameCenterStandIn();
