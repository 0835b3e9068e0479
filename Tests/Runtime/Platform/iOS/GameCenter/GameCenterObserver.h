#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/ScriptingTypes.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

// What the engine's deliveries do to the game-service platform, as the suites observe it: the script
// callbacks the platform answers (recorded as they run) and its caches (read when asked).

// One observation, in plain engine values.
struct GameCenterCall
{
    std::string name;
    bool mainThread = false;
    std::vector<int32_t> ints;
    // The callback's name first, then the texts of what it received ("<null>" for a null string).
    std::vector<std::string> texts;
    // Achievement percentages; score values, one per record.
    std::vector<double> numbers;
    std::vector<int64_t> values;
    // An image's size; -1 x -1: null.
    int textureWidth = -1;
    int textureHeight = -1;
};

// The names of what answered: the script callbacks by the kind of their delegate.
namespace Answered
{
inline constexpr const char* kFlag = "flag";
inline constexpr const char* kAuthenticated = "authenticated";
inline constexpr const char* kAchievements = "achievements";
inline constexpr const char* kDescriptions = "descriptions";
inline constexpr const char* kScores = "scores";
inline constexpr const char* kUsers = "users";
} // namespace Answered

// Script callbacks that record what the platform hands them under their name. Achievements record
// completed, hidden and the date in 1970 seconds per item; scores rank and date, with leaderboard,
// formatted value and player as texts; users and descriptions the count they received.
ScriptingObject* FlagAnswer(const char* name);
ScriptingObject* ThrowingFlagAnswer(const char* name);
ScriptingObject* AchievementsAnswer(const char* name);
ScriptingObject* DescriptionsAnswer(const char* name);
ScriptingObject* ScoresAnswer(const char* name);
ScriptingObject* UsersAnswer(const char* name);
// Install the pending authentication or reset callback the platform answers the engine's result to.
void ExpectAuthentication(const char* name);
void ExpectReset(const char* name);

// The platform's caches: one entry per profile (ints isFriend and index, texts name and id, the
// image's size) or per description (ints hidden, points and index; texts id, title, achieved and
// unachieved description; the image's size); "<null>" names an empty slot.
std::vector<GameCenterCall> CachedProfiles(System::ArrayOf<TavixEngine::SocialPlatforms::UserProfile*>* cache);
std::vector<GameCenterCall> CachedFriends();
std::vector<GameCenterCall> CachedUsers();
std::vector<GameCenterCall> CachedDescriptions();
// A leaderboard's scores as one entry: values, ints rank and date, texts leaderboard, formatted
// value and player per score.
GameCenterCall ScoresOf(System::ArrayOf<TavixEngine::SocialPlatforms::ScoreInterface*>* scores);
int32_t SecondsSince1970(System::DateTime date);
void TextureSize(GameCenterCall& call, TavixEngine::Texture2D* texture);

std::vector<GameCenterCall> TakeGameCenterCalls();
std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls);
// The platform as at its first use: no local user, empty caches, nothing pending.
void ResetGameCenterPlatform();

namespace TavixTests
{
// A leaderboard owner of the tests' own whose "SetScores" takes two parameters and whose
// "SetMaxRange" throws: the engine calls what fits and goes on past what fails.
class GcLeaderboardOddOwner : public System::Object
{
    VORTAN_CLASS(GcLeaderboardOddOwner, System::Object)

public:
    intptr_t m_InternalLeaderboard = 0;

    void SetScores(System::ArrayOf<TavixEngine::SocialPlatforms::GameCenter::GcScoreData>* scores, int32_t extra);
    void SetLocalScore(TavixEngine::SocialPlatforms::GameCenter::GcScoreData score);
    void SetMaxRange(System::Object* maxRange);
    void SetTitle(System::String* title);
};
} // namespace TavixTests

void LinkGameCenterObserver();
