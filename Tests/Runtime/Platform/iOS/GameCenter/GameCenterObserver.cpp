/*
 * Turns what the platform's script callbacks receive, and what its static caches hold, into plain
 * GameCenterCall entries that a test can compare. The Answer functions wrap lambdas as script
 * delegates; when the platform runs one, it flattens its arguments and passes them to Record,
 * which notes the thread and appends to one mutex-guarded list. TakeGameCenterCalls hands that
 * list over and leaves it empty. The Cached functions and ScoresOf read script objects directly
 * and return their entries without touching the list, so what they report never shows up among the
 * recorded calls.
 */
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterObserver.h"

#include <mutex>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"

using namespace TavixEngine::SocialPlatforms;
using namespace TavixEngine::SocialPlatforms::GameCenter;

VORTAN_CLASS_BEGIN(TavixTests::GcLeaderboardOddOwner, "TavixEngine.dll", "TavixTests", "GcLeaderboardOddOwner", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_InternalLeaderboard, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SetScores, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetLocalScore, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetMaxRange, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetTitle, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// DateTime ticks are 100 nanoseconds long, hence ten million to the second; this is the tick count
// at the start of 1970.
constexpr int64_t kTicksAt1970 = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

// Guards g_Calls, since a callback may record from a thread other than the one that collects.
std::mutex g_Mutex;
std::vector<GameCenterCall> g_Calls;

std::string TextOf(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : "<null>";
}

void Record(GameCenterCall call)
{
    // Overwrites the false that callers put in their initializers, so the flag tells which thread
    // ran the callback.
    call.mainThread = CurrentThreadIsMainThread();
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Calls.push_back(std::move(call));
}

// Adds one value, two ints and three texts per score, so score n has its rank at ints[2n] and its
// date at ints[2n + 1].
void AddScore(GameCenterCall& call, Score* score)
{
    call.values.push_back(score->get_value());
    call.ints.push_back(score->get_rank());
    call.ints.push_back(SecondsSince1970(score->get_date()));
    call.texts.push_back(TextOf(score->get_leaderboardID()));
    call.texts.push_back(TextOf(score->get_formattedValue()));
    call.texts.push_back(TextOf(score->get_userID()));
}

GameCenterCall CountOf(const char* kind, const char* name, int64_t count)
{
    return GameCenterCall{kind, false, {static_cast<int32_t>(count)}, {name}};
}

// The odd owner's score records, read as they arrive.
void AddScoreRecord(GameCenterCall& call, const GcScoreData& score)
{
    call.values.push_back(score.Value());
    call.ints.push_back(score.rank);
    // Already an integer in this record, so it is stored as it is, without the tick conversion
    // that AddScore needs.
    call.ints.push_back(score.date);
    call.texts.push_back(TextOf(score.leaderboardID));
    call.texts.push_back(TextOf(score.formattedValue));
    call.texts.push_back(TextOf(score.playerID));
}
} // namespace

// Drops fractions of a second: 25,000,000 ticks after the start of 1970 give 2. The result is 32
// bits wide, so only dates from December 1901 to January 2038 fit.
int32_t SecondsSince1970(System::DateTime date)
{
    return static_cast<int32_t>((date.get_Ticks() - kTicksAt1970) / kTicksPerSecond);
}

void TextureSize(GameCenterCall& call, TavixEngine::Texture2D* texture)
{
    // Leaves the size at its default of -1 x -1, which stands for a null image.
    if (texture == nullptr)
        return;
    const Texture2D* native = static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
    // A size of -2 marks a script texture with no native object behind it, which keeps that case
    // apart from a null reference.
    call.textureWidth = native != nullptr ? native->GetDataWidth() : -2;
    call.textureHeight = native != nullptr ? native->GetDataHeight() : -2;
}

ScriptingObject* FlagAnswer(const char* name)
{
    // The lambda captures the pointer, not the characters, so the name must outlive the delegate,
    // as a string literal does. The same holds for the other functions here that take a name.
    return VortanDelegateForCallable<FlagCallback, void, bool>(
        [name](bool value) { Record(GameCenterCall{Answered::kFlag, false, {value ? 1 : 0}, {name}}); });
}

ScriptingObject* ThrowingFlagAnswer(const char* name)
{
    return VortanDelegateForCallable<FlagCallback, void, bool>([name](bool value) {
        // Recorded before the throw, so the test can still see that the callback ran.
        Record(GameCenterCall{Answered::kFlag, false, {value ? 1 : 0}, {name}});
        VortanThrow<System::InvalidOperationException>("the callback failed");
    });
}

ScriptingObject* AchievementsAnswer(const char* name)
{
    return VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
        [name](System::ArrayOf<AchievementInterface*>* items) {
            GameCenterCall call{Answered::kAchievements, false, {}, {name}};
            // The array and its items must not be null here. Each item adds one text, one number
            // and three ints, so item i has its id at texts[1 + i] and its completed flag at
            // ints[3i].
            for (AchievementInterface* item : *items)
            {
                // An unchecked cast: the platform has to deliver Achievement objects behind the
                // interface type.
                auto* achievement = reinterpret_cast<Achievement*>(item);
                call.texts.push_back(TextOf(achievement->get_id()));
                call.numbers.push_back(achievement->get_percentCompleted());
                call.ints.push_back(achievement->get_completed() ? 1 : 0);
                call.ints.push_back(achievement->get_hidden() ? 1 : 0);
                call.ints.push_back(SecondsSince1970(achievement->get_lastReportedDate()));
            }
            Record(std::move(call));
        });
}

ScriptingObject* DescriptionsAnswer(const char* name)
{
    return VortanDelegateForCallable<AchievementDescriptionsCallback, void, System::ArrayOf<AchievementDescriptionInterface*>*>(
        [name](System::ArrayOf<AchievementDescriptionInterface*>* items) { Record(CountOf(Answered::kDescriptions, name, items->Length())); });
}

ScriptingObject* ScoresAnswer(const char* name)
{
    return VortanDelegateForCallable<ScoresCallback, void, System::ArrayOf<ScoreInterface*>*>(
        [name](System::ArrayOf<ScoreInterface*>* items) {
            // ScoresOf accepts a null array, so null and empty are both recorded with the
            // callback's name as the only text.
            GameCenterCall call = ScoresOf(items);
            call.name = Answered::kScores;
            // Put in front to keep the name first, which moves the texts of score n to start at
            // index 1 + 3n.
            call.texts.insert(call.texts.begin(), name);
            Record(std::move(call));
        });
}

ScriptingObject* UsersAnswer(const char* name)
{
    return VortanDelegateForCallable<UserProfilesCallback, void, System::ArrayOf<UserProfileInterface*>*>(
        [name](System::ArrayOf<UserProfileInterface*>* items) { Record(CountOf(Answered::kUsers, name, items->Length())); });
}

void ExpectAuthentication(const char* name)
{
    // Replaces whatever callback was pending. The error text comes second, after the name, and
    // reads "<null>" when the platform passes none.
    GameCenterPlatform::s_AuthenticateCallback = VortanDelegateForCallable<FlagTextCallback, void, bool, System::String*>(
        [name](bool value, System::String* error) {
            Record(GameCenterCall{Answered::kAuthenticated, false, {value ? 1 : 0}, {name, TextOf(error)}});
        });
}

void ExpectReset(const char* name)
{
    // Reuses the flag callback, so a reset is recorded under the kind "flag" and only the name in
    // its texts tells it from other flags.
    GameCenterPlatform::s_ResetCallback = VortanCast<FlagCallback>(FlagAnswer(name));
}

std::vector<GameCenterCall> CachedProfiles(System::ArrayOf<UserProfile*>* cache)
{
    std::vector<GameCenterCall> profiles;
    // A null cache ends the loop at once and gives the same empty result as a cache of length
    // zero.
    for (int64_t i = 0; cache != nullptr && i < cache->Length(); ++i)
    {
        UserProfile* profile = cache->Data()[i];
        if (profile == nullptr)
        {
            // The index stays in second place as in a filled entry, so an empty slot 2 gives the
            // ints 0 and 2.
            profiles.push_back(GameCenterCall{"<null>", false, {0, static_cast<int32_t>(i)}});
            continue;
        }
        GameCenterCall entry{"profile", false, {profile->get_isFriend() ? 1 : 0, static_cast<int32_t>(i)},
                             {TextOf(profile->get_userName()), TextOf(profile->get_id())}};
        TextureSize(entry, profile->get_image());
        profiles.push_back(std::move(entry));
    }
    return profiles;
}

std::vector<GameCenterCall> CachedFriends()
{
    return CachedProfiles(GameCenterPlatform::s_Friends);
}

std::vector<GameCenterCall> CachedUsers()
{
    return CachedProfiles(GameCenterPlatform::s_Users);
}

std::vector<GameCenterCall> CachedDescriptions()
{
    std::vector<GameCenterCall> descriptions;
    System::ArrayOf<AchievementDescription*>* cache = GameCenterPlatform::s_AchievementDescriptions;
    for (int64_t i = 0; cache != nullptr && i < cache->Length(); ++i)
    {
        AchievementDescription* description = cache->Data()[i];
        if (description == nullptr)
        {
            // Two zeros hold the places of hidden and points, so the index is the third int here
            // too.
            descriptions.push_back(GameCenterCall{"<null>", false, {0, 0, static_cast<int32_t>(i)}});
            continue;
        }
        GameCenterCall entry{"description",
                             false,
                             {description->get_hidden() ? 1 : 0, description->get_points(), static_cast<int32_t>(i)},
                             {TextOf(description->get_id()), TextOf(description->get_title()), TextOf(description->get_achievedDescription()),
                              TextOf(description->get_unachievedDescription())}};
        TextureSize(entry, description->get_image());
        descriptions.push_back(std::move(entry));
    }
    return descriptions;
}

GameCenterCall ScoresOf(System::ArrayOf<ScoreInterface*>* scores)
{
    GameCenterCall call{"scores"};
    for (int64_t i = 0; scores != nullptr && i < scores->Length(); ++i)
        AddScore(call, reinterpret_cast<Score*>(scores->Data()[i]));
    return call;
}

// The second parameter is ignored; a null array is recorded as a call without scores.
void TavixTests::GcLeaderboardOddOwner::SetScores(System::ArrayOf<GcScoreData>* scores, int32_t)
{
    GameCenterCall call{"GcLeaderboardOddOwner.SetScores"};
    for (int64_t i = 0; scores != nullptr && i < scores->Length(); ++i)
        AddScoreRecord(call, scores->Data()[i]);
    Record(std::move(call));
}
void TavixTests::GcLeaderboardOddOwner::SetLocalScore(GcScoreData score)
{
    GameCenterCall call{"GcLeaderboardOddOwner.SetLocalScore"};
    AddScoreRecord(call, score);
    Record(std::move(call));
}
void TavixTests::GcLeaderboardOddOwner::SetMaxRange(System::Object* maxRange)
{
    // A null range is recorded as -1. The entry is made first because the throw below ends the
    // method.
    Record(GameCenterCall{"GcLeaderboardOddOwner.SetMaxRange", false, {maxRange != nullptr ? static_cast<int32_t>(VortanUnbox<uint32_t>(maxRange)) : -1}});
    VortanThrow<System::InvalidOperationException>("the owner failed");
}
void TavixTests::GcLeaderboardOddOwner::SetTitle(System::String* title)
{
    Record(GameCenterCall{"GcLeaderboardOddOwner.SetTitle", false, {}, {TextOf(title)}});
}

// Takes the list and empties it under one lock, so no entry is lost or returned twice. A second
// call returns nothing until something new is recorded.
std::vector<GameCenterCall> TakeGameCenterCalls()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return std::exchange(g_Calls, {});
}

std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls)
{
    std::vector<std::string> names;
    for (const GameCenterCall& call : calls)
        names.push_back(call.name);
    return names;
}

void ResetGameCenterPlatform()
{
    SocialTests::ResetSocialPlatform();
}

// Refers to the class so that a linker taking this code from a static library has a reason to keep
// it, together with the registration above.
void LinkGameCenterObserver()
{
    TavixTests::GcLeaderboardOddOwner::StaticClass();
}
