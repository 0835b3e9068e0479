/*
 * Carries score reports, score loads and leaderboard views between the script layer and the
 * platform's game service. A load builds a query in a shared leaderboard object, hands it to the
 * service, and comes back through one delivery function that converts the scores and answers
 * either an owning script object or a plain loader callback. Script objects and callbacks cross
 * the asynchronous gap as GC handles, which the delivery step frees or passes on. A script-side
 * leaderboard must have its native handle stored in its first field before its load starts,
 * because the player lookup compares that field before it records the leaderboard. One mutex
 * covers the loading flags and the stored leaderboard.
 */
#include "Runtime/Platform/iOS/GameCenterLeaderboards.h"

#include <mutex>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
// Guards the handles' leaderboards and the leaderboards' state: completions run on the worker.
std::mutex g_Mutex;

// Both view functions at the end pass this same slot, so they share one wrapper.
std::unique_ptr<GameCenterViewWrapper> s_LeaderboardView;

// Serves as both first rank and count in the loader's query, which therefore asks for rank 1 and
// nothing after it.
constexpr int32_t kOneScore = 1;

// Gives an empty text when there is no error, so a lookup that returned neither an error nor a
// result can still be logged.
std::string ErrorText(const ShellGameError& error)
{
    return error ? *error : std::string();
}

// The address of the owner's first field, where it keeps its handle; null when it has none.
GcLeaderboardHandle** HandleField(ScriptingObject* owner)
{
    if (owner == nullptr)
        return nullptr;
    // Which field comes first matters: the handle is found by position, not by name, so a field
    // declared ahead of it in the script class would be overwritten with a native pointer.
    dynamic_array<ScriptingField*> fields;
    ScriptingClassGetFields(ScriptingObjectGetClass(owner), fields);
    if (fields.empty())
        return nullptr;
    return reinterpret_cast<GcLeaderboardHandle**>(reinterpret_cast<char*>(owner) + ScriptingFieldGetOffset(fields[0]));
}

// Takes the class the manager already holds and falls back to a lookup by name when there is no
// manager or its entry is null.
ScriptingClass* UInt32Class()
{
    if (const ScriptingManager* manager = GetScriptingManager(); manager != nullptr && manager->GetCommonClasses().uInt32 != nullptr)
        return manager->GetCommonClasses().uInt32;
    return ScriptingClassFromName(ScriptingGetCorlib(), "System", "UInt32");
}

// Calls the owner's method of that name with what fill adds; an exception is logged by the call.
template <class Fill>
void InvokeOwner(ScriptingObject* owner, const char* name, int parameterCount, const Fill& fill)
{
    // The lookup accepts any parameter count and the count is compared afterwards, so an owner
    // whose class lacks the method, or has it with another signature, is skipped silently.
    ScriptingMethod* method = ScriptingFindMethod(ScriptingObjectGetClass(owner), name, kScriptingAnyParameterCount);
    if (method == nullptr || ScriptingMethodGetParamCount(method) != parameterCount)
        return;
    ScriptingInvocation invocation(owner, method);
    fill(invocation);
    // The exception stays in this local, so a setter that throws does not stop the setters after
    // it.
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// What a load answers through: an owner (held strongly until its results are out) or the loader.
struct ScoreLoadTarget
{
    uint32_t ownerHandle = kScriptingGCHandleNone;
    uint32_t callbackHandle = kScriptingGCHandleNone;
};

// Ends a load for both kinds of target. An owner handle selects owner mode: results go through the
// owner's setters, then an integer callback reports 1 or 0. Without one, the callback itself
// receives the array.
void DeliverScores(const std::shared_ptr<GameCenterLeaderboard>& leaderboard, const ScoreLoadTarget& target,
                   const std::optional<ShellScoreLoad>& load, ShellGameError error)
{
    {
        // The flag drops before any script code is told, so a callback that asks for the loading
        // state does not see this load as running. The lock ends here too, so script code runs
        // without the mutex held.
        std::lock_guard<std::mutex> lock(g_Mutex);
        leaderboard->loading = false;
    }
    const bool ownerMode = target.ownerHandle != kScriptingGCHandleNone;
    ScriptingThreadAttachScope attached;
    if (!attached.IsAttached())
    {
        // No managed array can be built on an unattached thread, so this path keeps to posting the
        // result 0 and freeing handles. The posted callback handle goes along with the post and is
        // not freed here.
        if (ownerMode)
        {
            GameCenterPostCallbackAndInteger("LeaderboardCallbackWrapper", target.callbackHandle, 0);
            ScriptingGCHandleFree(target.ownerHandle);
        }
        else
            ScriptingGCHandleFree(target.callbackHandle);
        return;
    }
    // An answer with neither error nor load becomes an error, which lets the code below
    // dereference the load whenever there is no error.
    if (!error && !load)
        error = std::string(kGameCenterNotSupported);
    // On an error the count is 0, so the loader's callback receives an empty array. The array is
    // null when the element class is unknown, and the loop below then does nothing.
    const size_t count = !error ? load->scores.size() : 0;
    ScriptingClass* element = GetCoreScriptingClasses().gcScoreData;
    ScriptingArray* array = element != nullptr ? ScriptingArrayNew(element, sizeof(GcScoreData), count) : nullptr;
    if (error)
    {
        LogString(Format("Failed to load scores %s", ErrorText(error).c_str()));
        if (ownerMode)
            GameCenterPostCallbackAndInteger("LeaderboardCallbackWrapper", target.callbackHandle, 0);
    }
    else
    {
        for (size_t i = 0; i < count && array != nullptr; ++i)
        {
            const ShellScore& score = load->scores[i];
            LogString(Format("Nr %d: %s - %s - %s", static_cast<int>(i), NSStringToStdString(&score.playerID).c_str(),
                             NSStringToStdString(&score.formattedValue).c_str(), GameCenterDateDescription(score.date).c_str()));
            *static_cast<GcScoreData*>(ScriptingArrayElementPtr(array, i, sizeof(GcScoreData))) = GameCenterScoreData(score);
        }
        if (ownerMode)
        {
            // The strong handle has kept the owner alive since the load began, so the target is
            // looked up here rather than held as a raw pointer across the wait.
            ScriptingObject* owner = ScriptingGCHandleGetTarget(target.ownerHandle);
            InvokeOwner(owner, "SetScores", 1, [array](ScriptingInvocation& invocation) { invocation.AddArray(array); });
            // Without a local score the setter is not called, and the owner keeps whatever local
            // score it had.
            if (load->localPlayerScore)
            {
                GcScoreData local = GameCenterScoreData(*load->localPlayerScore);
                InvokeOwner(owner, "SetLocalScore", 1, [&local](ScriptingInvocation& invocation) { invocation.AddStruct(&local); });
            }
            const uint32_t maxRange = load->maxRange;
            // The setter takes an object, so the number is boxed as a UInt32 first.
            InvokeOwner(owner, "SetMaxRange", 1,
                        [maxRange](ScriptingInvocation& invocation) { invocation.AddObject(ScriptingValueBox(UInt32Class(), &maxRange)); });
            const core::string title = NSStringToStdString(&load->title);
            InvokeOwner(owner, "SetTitle", 1, [&title](ScriptingInvocation& invocation) { invocation.AddString(title.c_str()); });
            // Posted after the setters, so the owner is already filled when the script hears of
            // success.
            GameCenterPostCallbackAndInteger("LeaderboardCallbackWrapper", target.callbackHandle, 1);
        }
    }
    // Freed last, since the setters above still needed the owner.
    if (ownerMode)
        ScriptingGCHandleFree(target.ownerHandle);
    else
    {
        // Runs after a failure as well, so the loader hears back with an empty array. The handle
        // is freed once the callback has been invoked.
        ScriptingArguments arguments;
        arguments.AddObject(ScriptingGCHandleGetTarget(target.callbackHandle));
        arguments.AddArray(array);
        GameCenterInvokeCallback("ScoreLoaderCallbackWrapper", arguments);
        ScriptingGCHandleFree(target.callbackHandle);
    }
}

void LoadScoresOf(const std::shared_ptr<GameCenterLeaderboard>& leaderboard, const ScoreLoadTarget& target)
{
    ShellGameService* service = GameKitService();
    ShellScoreQuery query;
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        // Set before the service is asked: a completion that arrived first would clear the flag,
        // and setting it afterwards would leave it true for good.
        leaderboard->loading = service != nullptr;
        query = leaderboard->query;
    }
    if (service == nullptr)
    {
        // Without a service the same delivery runs at once on the calling thread, so the handles
        // are released in one place.
        DeliverScores(leaderboard, target, std::nullopt, std::string(kGameCenterNotSupported));
        return;
    }
    // The lambda holds its own reference to the leaderboard, which keeps it alive after its handle
    // is disposed.
    service->LoadScores(std::move(query), [leaderboard, target](const std::optional<ShellScoreLoad>& load, const ShellGameError& error) {
        DeliverScores(leaderboard, target, load, error);
    });
}

// A null array gives nullopt, meaning no player filter, while an empty array gives an empty list.
// A null element becomes an empty text, so an array of three with a null in the middle still gives
// three texts.
std::optional<std::vector<std::string>> IdentifierTexts(ScriptingArray* identifiers)
{
    if (identifiers == nullptr)
        return std::nullopt;
    std::vector<std::string> texts;
    const uint32_t count = ScriptingArrayLength(identifiers);
    for (uint32_t i = 0; i < count; ++i)
    {
        auto* identifier = static_cast<ScriptingString*>(ScriptingArrayGetRef(identifiers, i));
        texts.push_back(identifier != nullptr ? StdStringToNSString(ScriptingStringToUtf8(identifier)) : std::string());
    }
    return texts;
}
} // namespace

namespace LeaderboardWrapper
{
using LeaderboardCallback = std::function<void(std::shared_ptr<GameCenterLeaderboard>)>;

// A new leaderboard for the players (none: all); a failed player lookup falls back to none.
void performCreateLeaderboard(const std::optional<std::vector<std::string>>& players, LeaderboardCallback callback)
{
    // The callback runs before this returns, except when a player lookup is needed; then it runs
    // from the lookup's completion.
    ShellGameService* service = GameKitService();
    if (!players || service == nullptr)
    {
        callback(std::make_shared<GameCenterLeaderboard>());
        return;
    }
    auto withPlayers = [](std::vector<std::string> identifiers) {
        auto leaderboard = std::make_shared<GameCenterLeaderboard>();
        leaderboard->query.players = std::move(identifiers);
        return leaderboard;
    };
    if (!service->RespondsToLoadFriendPlayers())
    {
        // The older service makes the leaderboard from the identifiers as they are.
        callback(withPlayers(*players));
        return;
    }
    // Both lambdas are captured by copy because the completion can outlive this call.
    service->LoadPlayersForIdentifiers(*players, [callback, withPlayers](const std::optional<std::vector<ShellGamePlayer>>& found,
                                                                          const ShellGameError& error) {
        if (error || !found)
        {
            LogString(Format("Failed to init leaderboard with player ids %s", ErrorText(error).c_str()));
            callback(std::make_shared<GameCenterLeaderboard>());
            return;
        }
        // The query gets the identifiers of the players found, not the ones asked for.
        std::vector<std::string> identifiers;
        for (const ShellGamePlayer& player : *found)
            identifiers.push_back(player.playerID);
        callback(withPlayers(std::move(identifiers)));
    });
}
} // namespace LeaderboardWrapper

// --- Scores ------------------------------------------------------------------------------------------

GcScoreData GameCenterScoreData(const ShellScore& score)
{
    // Splitting goes through unsigned so that the shift and mask act on the plain bits. 5000000000
    // gives low 705032704 and high 1; -2 gives low 4294967294 and high -1.
    const uint64_t value = static_cast<uint64_t>(score.value);
    GcScoreData data{};
    data.leaderboardID = GameCenterManagedTextOrNull(score.leaderboardID);
    data.valueLow = static_cast<uint32_t>(value & 0xffffffffu);
    data.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    data.date = static_cast<int32_t>(score.date);
    data.formattedValue = GameCenterManagedTextOrNull(score.formattedValue);
    data.playerID = GameCenterManagedTextOrNull(score.playerID);
    data.rank = score.rank;
    return data;
}

void GameCenterReportScore(int64_t score, const core::string& leaderboardID, ScriptingObject* callback)
{
    GetGameCenterManager();
    // Keeps the callback reachable until the service answers; each path below hands the handle to
    // exactly one post.
    const uint32_t handle = ScriptingGCHandleNew(callback);
    ShellGameService* service = GameKitGKScoreClass() != nullptr ? GameKitService() : nullptr;
    if (service == nullptr)
    {
        // No score can be made; the script layer still hears that nothing was reported.
        GameCenterPostCallbackAndInteger("ScoreCallbackWrapper", handle, 0);
        return;
    }
    // The script receives 1 when the service reports no error and 0 otherwise.
    service->ReportScore(StdStringToNSString(leaderboardID), score,
                         [handle](const ShellGameError& error) { GameCenterPostCallbackAndInteger("ScoreCallbackWrapper", handle, error ? 0 : 1); });
}

void GameCenterLoadScores(const core::string& leaderboardID, ScriptingObject* callback)
{
    GetGameCenterManager();
    auto leaderboard = std::make_shared<GameCenterLeaderboard>();
    leaderboard->query.leaderboardID = StdStringToNSString(leaderboardID);
    leaderboard->query.timeScope = kShellTimeScopeAllTime;
    leaderboard->query.firstRank = kOneScore;
    leaderboard->query.count = kOneScore;
    // The empty owner handle is what makes the delivery treat this as a plain loader.
    LoadScoresOf(leaderboard, ScoreLoadTarget{kScriptingGCHandleNone, ScriptingGCHandleNew(callback)});
}

// --- Script-side leaderboards ------------------------------------------------------------------------

GcLeaderboardHandle* GcLeaderboardHandle::Init()
{
    // The caller owns the result until it is stored in the owner's field; Dispose then deletes it.
    return new GcLeaderboardHandle();
}

void GcLeaderboardHandle::LoadScores(const core::string& identifier, int32_t firstRank, int32_t count, ScriptingArray* playerIDs,
                                     int32_t playerScope, int32_t timeScope, ScriptingObject* callback)
{
    const std::string leaderboardID = StdStringToNSString(identifier);
    // Taken now, on the calling thread: the owner stays alive and the callback held until the results
    // are out, whatever happens to this handle meanwhile.
    const ScoreLoadTarget target{ScriptingGCHandleNew(owner), ScriptingGCHandleNew(callback)};
    LeaderboardWrapper::performCreateLeaderboard(IdentifierTexts(playerIDs), [this, leaderboardID, firstRank, count, playerScope, timeScope,
                                                                              target](std::shared_ptr<GameCenterLeaderboard> leaderboard) {
        // The leaderboard was just made and nothing else refers to it yet, so its query is filled
        // without the mutex.
        leaderboard->query.leaderboardID = leaderboardID;
        leaderboard->query.timeScope = timeScope;
        leaderboard->query.playerScope = playerScope;
        leaderboard->query.firstRank = firstRank;
        leaderboard->query.count = count;
        {
            // The handle may have been disposed while the players were looked up: only a handle the
            // owner still holds takes the leaderboard.
            std::lock_guard<std::mutex> lock(g_Mutex);
            ScriptingObject* current = ScriptingGCHandleGetTarget(target.ownerHandle);
            GcLeaderboardHandle** field = HandleField(current);
            if (field != nullptr && *field == this)
                this->leaderboard = leaderboard;
        }
        // Runs even when the handle is gone: the target's own handles are enough to reach the
        // owner and the callback.
        LoadScoresOf(leaderboard, target);
    });
}

bool GcLeaderboardHandle::IsLoading() const
{
    // While the players are still being looked up no leaderboard is stored, so the answer is false
    // until the load itself begins.
    std::lock_guard<std::mutex> lock(g_Mutex);
    return leaderboard != nullptr && leaderboard->loading;
}

void GcLeaderboardHandle::Dispose(ScriptingObject* owner)
{
    GcLeaderboardHandle** field = HandleField(owner);
    if (field == nullptr || *field == nullptr)
        return;
    GcLeaderboardHandle* handle = nullptr;
    {
        // Clearing the field under the mutex orders this against the lookup's completion: that
        // either finds the handle in the field and stores its leaderboard before the delete, or
        // finds the field changed and leaves the handle alone.
        std::lock_guard<std::mutex> lock(g_Mutex);
        handle = *field;
        *field = nullptr;
    }
    // Drops just this handle's reference to the leaderboard; a load in flight keeps its own.
    delete handle;
}

void GcLeaderboardLoadScores(ScriptingObject* owner, const core::string& leaderboardID, int32_t firstRank, int32_t count,
                             ScriptingArray* playerIDs, int32_t playerScope, int32_t timeScope, ScriptingObject* callback)
{
    GetGameCenterManager();
    GcLeaderboardHandle** field = HandleField(owner);
    if (field == nullptr)
        return;
    // A handle from an earlier load is released first rather than lost.
    GcLeaderboardHandle::Dispose(owner);
    // The handle goes into the field before the load starts, because a lookup that completes at
    // once already checks the field for it.
    GcLeaderboardHandle* handle = GcLeaderboardHandle::Init();
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        *field = handle;
    }
    // Must be set before the load, which makes its strong GC handle from this pointer.
    handle->owner = owner;
    handle->LoadScores(leaderboardID, firstRank, count, playerIDs, playerScope, timeScope, callback);
}

bool GcLeaderboardIsLoading(ScriptingObject* owner)
{
    GcLeaderboardHandle** field = HandleField(owner);
    // The field changes on the main thread only, where this runs.
    return field != nullptr && *field != nullptr && (*field)->IsLoading();
}

// --- The view ----------------------------------------------------------------------------------------

void GameCenterShowLeaderboardUI()
{
    GetGameCenterManager();
    // The empty lambda leaves the view with no particular leaderboard selected.
    GameCenterShowServiceView(s_LeaderboardView, ShellGameCenterView::kLeaderboards, [](ShellGameCenterView&) {});
}

void GameCenterShowSpecificLeaderboardUI(const core::string& leaderboardID, int32_t timeScope)
{
    GetGameCenterManager();
    const std::string identifier = StdStringToNSString(leaderboardID);
    // The identifier is captured by reference, so the lambda has to run before this function
    // returns.
    GameCenterShowServiceView(s_LeaderboardView, ShellGameCenterView::kLeaderboards, [&identifier, timeScope](ShellGameCenterView& view) {
        view.SetLeaderboardIdentifier(identifier);
        view.SetLeaderboardTimeScope(timeScope);
    });
}
