/*
 * Implements the game-service script classes so that each method records its arguments instead of
 * acting on them. A call from the engine is flattened into a GameCenterCall by small helpers, then
 * Record notes the thread and appends it to a mutex-guarded list, in order of arrival.
 * TakeGameCenterCalls hands the list to the test and empties it. Nothing is cached between calls:
 * the Clear, Set and Trigger methods leave only their entries behind, so a test checks the
 * engine's sequence and arguments rather than any resulting state. Two methods throw after
 * recording, which shows how the caller copes with a failing script method.
 */
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterPlatformStandIn.h"

#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace GC = TavixEngine::SocialPlatforms::GameCenter;

// The four data types that come first are sealed and register fields only. The two leaderboard
// classes add methods to one field, and the platform class registers methods alone.
VORTAN_CLASS_BEGIN(GC::GcUserProfileData, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcUserProfileData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(userName, kVortanFieldAttrPublic);
    VORTAN_FIELD(userID, kVortanFieldAttrPublic);
    VORTAN_FIELD(isFriend, kVortanFieldAttrPublic);
    VORTAN_FIELD(image, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GcAchievementData, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcAchievementData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(identifier, kVortanFieldAttrPublic);
    VORTAN_FIELD(percentCompleted, kVortanFieldAttrPublic);
    VORTAN_FIELD(completed, kVortanFieldAttrPublic);
    VORTAN_FIELD(hidden, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastReportedDate, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GcAchievementDescriptionData, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(identifier, kVortanFieldAttrPublic);
    VORTAN_FIELD(title, kVortanFieldAttrPublic);
    VORTAN_FIELD(image, kVortanFieldAttrPublic);
    VORTAN_FIELD(achievedDescription, kVortanFieldAttrPublic);
    VORTAN_FIELD(unachievedDescription, kVortanFieldAttrPublic);
    VORTAN_FIELD(hidden, kVortanFieldAttrPublic);
    VORTAN_FIELD(points, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GcScoreData, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcScoreData",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(leaderboardID, kVortanFieldAttrPublic);
    // The score is split into two 32-bit halves, which AddScore joins again.
    VORTAN_FIELD(valueLow, kVortanFieldAttrPublic);
    VORTAN_FIELD(valueHigh, kVortanFieldAttrPublic);
    VORTAN_FIELD(date, kVortanFieldAttrPublic);
    VORTAN_FIELD(formattedValue, kVortanFieldAttrPublic);
    VORTAN_FIELD(playerID, kVortanFieldAttrPublic);
    VORTAN_FIELD(rank, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GcLeaderboard, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcLeaderboard", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_InternalLeaderboard, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SetScores, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetLocalScore, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetMaxRange, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetTitle, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GcLeaderboardOddOwner, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GcLeaderboardOddOwner",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(m_InternalLeaderboard, kVortanFieldAttrPrivate);
    // Registered under the same name as the method of GcLeaderboard, though this one takes an
    // extra int32 parameter.
    VORTAN_METHOD(SetScores, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetLocalScore, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetMaxRange, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetTitle, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GC::GameCenterPlatform, "TavixEngine.dll", "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(AuthenticateCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClearFriends, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetFriends, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetFriendImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerFriendsCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClearUsers, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetUser, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetUserImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerUsersCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ProgressCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AchievementCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ClearAchievementDescriptions, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetAchievementDescription, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetAchievementDescriptionImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerAchievementDescriptionCallback, kVortanMethodAttrPrivate);
    VORTAN_METHOD(TriggerResetAchievementCallback, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ScoreCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ScoreLoaderCallbackWrapper, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LeaderboardCallbackWrapper, kVortanMethodAttrPrivate);
    // Registered like the other callbacks, but its body throws once it has recorded the value.
    VORTAN_METHOD(ThrowingCallback, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Held for each access to g_Calls, because the engine's calls and the test's collecting may come
// from different threads.
std::mutex g_Mutex;
std::vector<GameCenterCall> g_Calls;

// Keeps a null string distinct from an empty one, which stays empty.
std::string TextOf(System::String* text)
{
    return text != nullptr ? text->ToUtf8() : "<null>";
}

// Takes the entry by value so that it can be moved into the list. The thread flag is set here,
// whatever the caller put in its place.
void Record(GameCenterCall call)
{
    call.mainThread = CurrentThreadIsMainThread();
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Calls.push_back(std::move(call));
}

void RecordTexture(GameCenterCall& call, TavixEngine::Texture2D* texture)
{
    // The entry keeps its default size of -1 x -1, so a null image needs no field of its own.
    if (texture == nullptr)
        return;
    const Texture2D* native = static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
    // Both sides become -2 when the script object exists but has no native texture.
    call.textureWidth = native != nullptr ? native->GetDataWidth() : -2;
    call.textureHeight = native != nullptr ? native->GetDataHeight() : -2;
}

// Shared by SetFriends and SetUser, whose entries differ in name only. The ints are the friend
// flag as received and then the index.
void RecordProfile(const char* name, const GC::GcUserProfileData& data, int32_t index)
{
    GameCenterCall call{name};
    call.ints = {data.isFriend, index};
    call.texts = {TextOf(data.userName), TextOf(data.userID)};
    RecordTexture(call, data.image);
    Record(std::move(call));
}

// Serves the three image setters. The index is the only int, and the size shows whether the right
// texture came through.
void RecordImage(const char* name, TavixEngine::Texture2D* texture, int32_t index)
{
    GameCenterCall call{name};
    call.ints = {index};
    RecordTexture(call, texture);
    Record(std::move(call));
}

// The tests' callback objects are strings naming them.
std::string CallbackText(System::Object* callback)
{
    // A null callback and a cast that yields null both end up as "<null>", so a test that needs to
    // tell them apart must pass a string object.
    return callback != nullptr ? TextOf(VortanAs<System::String>(callback)) : "<null>";
}
// One score record: ints are rank and date, texts leaderboard, formatted value and player.
void AddScore(GameCenterCall& call, const GC::GcScoreData& score)
{
    // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
    // undefined. High 1 and low 5 give 4294967301; high -1 with the low bits 0xFFFFFFFE gives -2.
    call.values.push_back(static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(score.valueHigh)) << 32) | score.valueLow));
    call.ints.push_back(score.rank);
    // Stored as received, with no conversion from ticks.
    call.ints.push_back(score.date);
    call.texts.push_back(TextOf(score.leaderboardID));
    call.texts.push_back(TextOf(score.formattedValue));
    call.texts.push_back(TextOf(score.playerID));
}

void RecordScore(const char* name, const GC::GcScoreData& score)
{
    GameCenterCall call{name};
    AddScore(call, score);
    Record(std::move(call));
}

// Builds the entry without recording it, so that ScoreLoaderCallbackWrapper can still add the
// callback's name.
GameCenterCall ScoresCall(const char* name, System::ArrayOf<GC::GcScoreData>* scores)
{
    GameCenterCall call{name};
    if (scores == nullptr)
    {
        // Marks a null array, which would otherwise look like an empty one: empty leaves texts
        // with no element, null leaves this single one.
        call.texts.push_back("<null array>");
        return call;
    }
    for (int64_t i = 0; i < scores->Length(); ++i)
        AddScore(call, scores->Data()[i]);
    return call;
}

// Names the run-time class of the box, so a test can check which type the engine boxed and not
// just the number inside.
std::string BoxClassName(System::Object* box)
{
    return box != nullptr ? ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObject*>(box))) : "<null>";
}

uint32_t UnboxedRange(System::Object* box)
{
    // Null gives the largest uint32, which turns into -1 once the callers cast it to int32. A real
    // range of 4294967295 would look the same in the ints.
    return box != nullptr ? VortanUnbox<uint32_t>(box) : 0xffffffffu;
}
} // namespace

void GC::GcLeaderboard::SetScores(System::ArrayOf<GcScoreData>* scores)
{
    Record(ScoresCall("GcLeaderboard.SetScores", scores));
}
void GC::GcLeaderboard::SetLocalScore(GcScoreData score)
{
    RecordScore("GcLeaderboard.SetLocalScore", score);
}
void GC::GcLeaderboard::SetMaxRange(System::Object* maxRange)
{
    // The class name in the texts settles the case of -1, since it reads "<null>" only when no box
    // was passed.
    Record(GameCenterCall{"GcLeaderboard.SetMaxRange", false, {static_cast<int32_t>(UnboxedRange(maxRange))}, {BoxClassName(maxRange)}});
}
void GC::GcLeaderboard::SetTitle(System::String* title)
{
    Record(GameCenterCall{"GcLeaderboard.SetTitle", false, {}, {TextOf(title)}});
}
// The extra parameter is left unnamed and does not appear in the entry, so the record shows the
// scores alone.
void GC::GcLeaderboardOddOwner::SetScores(System::ArrayOf<GcScoreData>* scores, int32_t)
{
    Record(ScoresCall("GcLeaderboardOddOwner.SetScores", scores));
}
void GC::GcLeaderboardOddOwner::SetLocalScore(GcScoreData score)
{
    RecordScore("GcLeaderboardOddOwner.SetLocalScore", score);
}
// Records first and then throws, so the entry proves that the call arrived. Unlike GcLeaderboard,
// it leaves out the class name of the box.
void GC::GcLeaderboardOddOwner::SetMaxRange(System::Object* maxRange)
{
    Record(GameCenterCall{"GcLeaderboardOddOwner.SetMaxRange", false, {static_cast<int32_t>(UnboxedRange(maxRange))}});
    VortanThrow<System::InvalidOperationException>("the owner failed");
}
void GC::GcLeaderboardOddOwner::SetTitle(System::String* title)
{
    Record(GameCenterCall{"GcLeaderboardOddOwner.SetTitle", false, {}, {TextOf(title)}});
}

// The result is kept as the integer received, not reduced to a flag, so a test sees the exact
// value the engine passed.
void GC::GameCenterPlatform::ProgressCallbackWrapper(System::Object* callback, int32_t result)
{
    Record(GameCenterCall{"ProgressCallbackWrapper", false, {result}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::AchievementCallbackWrapper(System::Object* callback, System::ArrayOf<GcAchievementData>* achievements)
{
    // The callback's name is the first text, so the identifier of achievement i is at texts[1 +
    // i], while its three ints start at 3i and its percentage is at numbers[i].
    GameCenterCall call{"AchievementCallbackWrapper", false, {}, {CallbackText(callback)}};
    // A null array is recorded like an empty one here, with no marker such as ScoresCall adds.
    for (int64_t i = 0; achievements != nullptr && i < achievements->Length(); ++i)
    {
        const GcAchievementData& data = achievements->Data()[i];
        call.texts.push_back(TextOf(data.identifier));
        call.numbers.push_back(data.percentCompleted);
        call.ints.push_back(data.completed);
        call.ints.push_back(data.hidden);
        call.ints.push_back(data.lastReportedDate);
    }
    Record(std::move(call));
}
// Records the count and clears nothing; entries made earlier stay in the list.
void GC::GameCenterPlatform::ClearAchievementDescriptions(int32_t count)
{
    Record(GameCenterCall{"ClearAchievementDescriptions", false, {count}});
}
void GC::GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    // The order matters to the tests: hidden, points and index as ints, then identifier, title,
    // achieved and unachieved description as texts.
    GameCenterCall call{"SetAchievementDescription", false, {data.hidden, data.points, index},
                        {TextOf(data.identifier), TextOf(data.title), TextOf(data.achievedDescription), TextOf(data.unachievedDescription)}};
    // Notes only whether an image came with the data: 0 for present, -1 for null. The height stays
    // -1 in both cases, so 0 x -1 is not a measured size.
    call.textureWidth = data.image == nullptr ? -1 : 0;
    Record(std::move(call));
}
void GC::GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    RecordImage("SetAchievementDescriptionImage", texture, index);
}
void GC::GameCenterPlatform::TriggerAchievementDescriptionCallback(System::Object* callback)
{
    Record(GameCenterCall{"TriggerAchievementDescriptionCallback", false, {}, {CallbackText(callback)}});
}
// No callback is passed in, so the result is all there is to record and the texts stay empty.
void GC::GameCenterPlatform::TriggerResetAchievementCallback(int32_t result)
{
    Record(GameCenterCall{"TriggerResetAchievementCallback", false, {result}});
}
void GC::GameCenterPlatform::ScoreCallbackWrapper(System::Object* callback, int32_t result)
{
    Record(GameCenterCall{"ScoreCallbackWrapper", false, {result}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::ScoreLoaderCallbackWrapper(System::Object* callback, System::ArrayOf<GcScoreData>* scores)
{
    GameCenterCall call = ScoresCall("ScoreLoaderCallbackWrapper", scores);
    // Goes in front of whatever ScoresCall added. A null array thus gives the callback's name
    // followed by "<null array>", and the texts of score n start at 1 + 3n.
    call.texts.insert(call.texts.begin(), CallbackText(callback));
    Record(std::move(call));
}
void GC::GameCenterPlatform::LeaderboardCallbackWrapper(System::Object* callback, int32_t result)
{
    Record(GameCenterCall{"LeaderboardCallbackWrapper", false, {result}, {CallbackText(callback)}});
}

// Takes a message in place of a callback object, so the first text is that message, or "<null>"
// without one.
void GC::GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, System::String* message)
{
    Record(GameCenterCall{"AuthenticateCallbackWrapper", false, {result}, {TextOf(message)}});
}
// The count is the whole record; as no friends are stored here, there is nothing to empty.
void GC::GameCenterPlatform::ClearFriends(int32_t count)
{
    Record(GameCenterCall{"ClearFriends", false, {count}});
}
void GC::GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    RecordProfile("SetFriends", data, index);
}
void GC::GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    RecordImage("SetFriendImage", texture, index);
}
void GC::GameCenterPlatform::TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result)
{
    Record(GameCenterCall{"TriggerFriendsCallbackWrapper", false, {result}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::ClearUsers(int32_t count)
{
    Record(GameCenterCall{"ClearUsers", false, {count}});
}
void GC::GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    RecordProfile("SetUser", data, index);
}
void GC::GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    RecordImage("SetUserImage", texture, index);
}
// Has no result parameter, unlike TriggerFriendsCallbackWrapper, so its entry has no ints.
void GC::GameCenterPlatform::TriggerUsersCallbackWrapper(System::Object* callback)
{
    Record(GameCenterCall{"TriggerUsersCallbackWrapper", false, {}, {CallbackText(callback)}});
}
void GC::GameCenterPlatform::ThrowingCallback(int32_t value)
{
    // Must come before the throw, or the failing call would leave no trace.
    Record(GameCenterCall{"ThrowingCallback", false, {value}});
    VortanThrow<System::InvalidOperationException>("the callback failed");
}

// Swaps the list with an empty one while holding the lock, so an entry recorded meanwhile lands
// either in this batch or in the next.
std::vector<GameCenterCall> TakeGameCenterCalls()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    std::vector<GameCenterCall> calls;
    calls.swap(g_Calls);
    return calls;
}

// Keeps order and repeats, so a test can compare the whole sequence of calls at once.
std::vector<std::string> GameCenterCallNames(const std::vector<GameCenterCall>& calls)
{
    std::vector<std::string> names;
    for (const GameCenterCall& call : calls)
        names.push_back(call.name);
    return names;
}

// Touches each class registered above, so that code linked from a static library is kept when a
// test calls this function. A class added to the registrations needs a line here as well.
void LinkGameCenterStandIn()
{
    GC::GameCenterPlatform::StaticClass();
    GC::GcUserProfileData::StaticClass();
    GC::GcAchievementData::StaticClass();
    GC::GcAchievementDescriptionData::StaticClass();
    GC::GcScoreData::StaticClass();
    GC::GcLeaderboard::StaticClass();
    GC::GcLeaderboardOddOwner::StaticClass();
}
