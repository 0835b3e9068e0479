/*
 * Reports achievement progress, loads achievements and their descriptions with images, and resets
 * or shows them, with a script callback told of most outcomes. A process-wide cache of the last
 * known progress decides whether a report is worth sending; it is filled by a successful load,
 * which the first report triggers if needed. Each script callback is held by a GC handle from the
 * request until its delivery, and exactly one path must release it. Achievements are delivered at
 * once on the completing thread, while progress, reset and final description callbacks go through
 * the queue.
 */
#include "Runtime/Platform/iOS/GameCenterAchievements.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

namespace
{
// An achievement as the cache keeps it between reports.
struct CachedAchievement
{
    // The highest progress accepted for a report, or the value of the last load that filled the
    // cache.
    double percentComplete = 0.0;
    bool showsCompletionBanner = false;
};

// The process-wide cache (absent until the first successful load) and the banner flag.
struct AchievementState
{
    // Not recursive, unlike the engine mutex of the callback queue: a function that locks it must
    // not call another that does, such as HasCache or FillCache, while holding it.
    std::mutex mutex;
    // An absent cache means nothing is known and a report loads first; an empty one means a load
    // found no achievements, and reports are judged at once.
    std::optional<std::unordered_map<std::string, CachedAchievement>> cache;
    // Copied into each report as it is made, so a change affects later reports only.
    bool showsCompletionBanner = false;
};

AchievementState& State()
{
    // Lives for the process: completions may still run while it goes down.
    static AchievementState* const s_State = new AchievementState;
    return *s_State;
}

// One batch of description images: its own count, so overlapping batches never count into each other.
struct ImageBatch
{
    int total = 0;
    // Atomic because a load can complete on the service's thread or, without a service, directly
    // on the requesting thread.
    std::atomic<int> completed{0};
    uint32_t callbackHandle = kScriptingGCHandleNone;
};

// Lives as long as the process, as GameCenterShowServiceView needs: the view's delegate refers to
// this very pointer.
std::unique_ptr<GameCenterViewWrapper> s_AchievementsView;

std::string ErrorText(const ShellGameError& error)
{
    return error ? *error : std::string();
}

// With replace an explicit load overwrites everything cached. Without it an existing cache wins,
// so progress accepted since the load began is not set back to older values. An identifier listed
// twice keeps its last entry.
void FillCache(const std::vector<ShellAchievement>& achievements, bool replace)
{
    AchievementState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.cache && !replace)
        return;
    state.cache.emplace();
    state.cache->reserve(achievements.size());
    for (const ShellAchievement& achievement : achievements)
        (*state.cache)[achievement.identifier] = CachedAchievement{achievement.percentComplete, false};
}

// Calls done once: with false right here when there is no service, otherwise from the completion
// with true when no error came.
void reportSingleAchievement(ShellAchievementReport report, const AchievementWrapper::Done& done)
{
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        done(false);
        return;
    }
    service->ReportAchievements({std::move(report)}, [done](const ShellGameError& error) { done(!error); });
}

ScriptingArray* NewAchievementArray(size_t count)
{
    // Without the element class the result is null, and the callback is then given a null array
    // instead of an empty one.
    ScriptingClass* element = GetCoreScriptingClasses().gcAchievementData;
    return element != nullptr ? ScriptingArrayNew(element, sizeof(GcAchievementData), count) : nullptr;
}

void DeliverAchievements(uint32_t callbackHandle, const std::optional<std::vector<ShellAchievement>>& achievements,
                         const ShellGameError& error)
{
    // Managed arrays and strings are made below, so the attachment has to cover all of it and not
    // just the call. If it fails the callback is not called, but its handle is still freed at the
    // end.
    ScriptingThreadAttachScope attached;
    if (attached.IsAttached())
    {
        ScriptingArray* array = nullptr;
        if (error || !achievements)
        {
            LogString(Format("Failed to load achievements %s", ErrorText(error).c_str()));
            // A failed load still reaches the script, as an array of length zero, so the caller is
            // not left waiting.
            array = NewAchievementArray(0);
        }
        else
        {
            array = NewAchievementArray(achievements->size());
            // Done before the array is looked at, so the cache is refreshed even when no array
            // could be made.
            FillCache(*achievements, true);
            for (size_t i = 0; i < achievements->size() && array != nullptr; ++i)
            {
                const ShellAchievement& achievement = (*achievements)[i];
                LogString(Format("Nr %d: %s - %d - %s", static_cast<int>(i), NSStringToStdString(&achievement.identifier).c_str(),
                                 achievement.completed ? 1 : 0, GameCenterDateDescription(achievement.lastReportedDate).c_str()));
                auto* element = static_cast<GcAchievementData*>(ScriptingArrayElementPtr(array, i, sizeof(GcAchievementData)));
                element->identifier = GameCenterManagedTextOrNull(achievement.identifier);
                element->percentCompleted = achievement.percentComplete;
                element->completed = achievement.completed ? 1 : 0;
                element->hidden = achievement.hidden ? 1 : 0;
                element->lastReportedDate = static_cast<int32_t>(achievement.lastReportedDate);
            }
        }
        ScriptingArguments arguments;
        arguments.AddObject(ScriptingGCHandleGetTarget(callbackHandle));
        arguments.AddArray(array);
        GameCenterInvokeCallback("AchievementCallbackWrapper", arguments);
    }
    // The call above has returned by now, so nothing needs the callback object any longer. This is
    // the only release on this path, whether or not anything was delivered.
    ScriptingGCHandleFree(callbackHandle);
}

void LoadDescriptionImage(const std::string& identifier, int index, const std::shared_ptr<ImageBatch>& batch)
{
    // Holds the batch by shared pointer, so the count outlives DeliverDescriptions, which returns
    // before the images arrive.
    auto complete = [index, batch](const std::optional<std::vector<uint8_t>>& png, const ShellGameError& error) {
        // Counted first, as every load of the batch counts, failed or not.
        const int completed = batch->completed.fetch_add(1) + 1;
        const std::optional<GameCenterImage> image = GameCenterImageFromPhoto(png);
        // A failed load or bytes that are no PNG leave the record's image null; no placeholder is
        // sent.
        if (!error && image)
        {
            ScriptingThreadAttachScope attached;
            if (attached.IsAttached())
                GameCenterInvokeObjectAndIndex("SetAchievementDescriptionImage", GameCenterTextureFromImage(image), index);
        }
        // The completion that brings the count to the total ends the batch: with three images the
        // counts are 1, 2 and 3, and the third posts the trigger even if its own image failed.
        // Posting it more than once would free the handle twice.
        if (completed == batch->total)
            GameCenterPostCallbackOnly("TriggerAchievementDescriptionCallback", batch->callbackHandle);
    };
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        // Completing with an error keeps the count right when the service has gone in the
        // meantime; otherwise the batch would never reach its total and the handle would never be
        // freed.
        complete(std::nullopt, std::string(kGameCenterNotSupported));
        return;
    }
    service->LoadAchievementImage(identifier, std::move(complete));
}

// Every way out posts the trigger once, and that post is what hands the callback handle over for
// release. A new early return has to do the same.
void DeliverDescriptions(uint32_t callbackHandle, const std::optional<std::vector<GameServiceAchievementDescription>>& descriptions,
                         const ShellGameError& error)
{
    if (error || !descriptions)
    {
        LogString(Format("Failed to load achievement descriptions %s", ErrorText(error).c_str()));
        // Both steps are queued here, so they arrive in this order and the thread needs no
        // attachment.
        GameCenterPostInteger("ClearAchievementDescriptions", 0);
        GameCenterPostCallbackOnly("TriggerAchievementDescriptionCallback", callbackHandle);
        return;
    }
    const int count = static_cast<int>(descriptions->size());
    {
        ScriptingThreadAttachScope attached;
        if (!attached.IsAttached())
        {
            GameCenterPostCallbackOnly("TriggerAchievementDescriptionCallback", callbackHandle);
            return;
        }
        // Runs before any record is sent and passes the number of records that follow.
        GameCenterInvokeInt("ClearAchievementDescriptions", count);
        // With no descriptions there is no image whose completion could post the trigger, so it is
        // posted here.
        if (count == 0)
        {
            GameCenterPostCallbackOnly("TriggerAchievementDescriptionCallback", callbackHandle);
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            const GameServiceAchievementDescription& description = (*descriptions)[static_cast<size_t>(i)];
            GcAchievementDescriptionData record;
            record.identifier = GameCenterManagedTextOrNull(description.identifier);
            record.title = GameCenterManagedTextOrNull(description.title);
            // Filled in later by SetAchievementDescriptionImage, which finds the record by the
            // index passed with both calls.
            record.image = nullptr;
            record.achievedDescription = GameCenterManagedTextOrNull(description.achievedDescription);
            record.unachievedDescription = GameCenterManagedTextOrNull(description.unachievedDescription);
            record.hidden = description.hidden ? 1 : 0;
            record.points = description.points;
            ScriptingArguments arguments;
            arguments.AddStruct(&record);
            arguments.AddInt(i);
            GameCenterInvokeCallback("SetAchievementDescription", arguments);
        }
    }
    // The images are asked for once every record is out: the batch is whole before any image counts.
    auto batch = std::make_shared<ImageBatch>();
    batch->total = count;
    batch->callbackHandle = callbackHandle;
    for (int i = 0; i < count; ++i)
        LoadDescriptionImage((*descriptions)[static_cast<size_t>(i)].identifier, i, batch);
}
} // namespace

// --- Progress ----------------------------------------------------------------------------------------

void GameCenterReportProgress(const core::string& identifier, double progress, ScriptingObject* callback)
{
    // Called for its side effect: making the record starts the service on first use, and
    // GameKitService alone would return null before that. The other entry points here that need
    // the service begin the same way.
    GetGameCenterManager();
    const uint32_t handle = ScriptingGCHandleNew(callback);
    // Has to run exactly once on every path, because the queued entry takes the handle and frees
    // it after delivery.
    AchievementWrapper::Done done = [handle](bool success) { GameCenterPostCallbackAndInteger("ProgressCallbackWrapper", handle, success ? 1 : 0); };
    const std::string text = StdStringToNSString(identifier);
    // A cache lets the report be judged at once. Without one the achievements are loaded first, so
    // that progress already reached is not reported again.
    if (AchievementWrapper::HasCache())
    {
        AchievementWrapper::reportProgressWithCache(progress, text, std::move(done));
        return;
    }
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        done(false);
        return;
    }
    service->LoadAchievements([progress, text, done](const std::optional<std::vector<ShellAchievement>>& achievements, const ShellGameError& error) {
        // The cache stays absent after a failed load, so the next report tries the load again.
        if (error || !achievements)
        {
            done(false);
            return;
        }
        // Another report's load may have made the cache meanwhile: that one stays.
        FillCache(*achievements, false);
        AchievementWrapper::reportProgressWithCache(progress, text, done);
    });
}

void AchievementWrapper::reportProgressWithCache(double progress, const std::string& identifier, Done done)
{
    // Carries the decision out of the locked block. The report is sent, or done called, only after
    // the lock is released, so neither runs while other threads wait for the cache.
    std::optional<ShellAchievementReport> report;
    {
        AchievementState& state = State();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The cache was seen or filled under an earlier lock and may have been reset since;
        // starting empty treats the identifier as new.
        if (!state.cache)
            state.cache.emplace();
        auto entry = state.cache->find(identifier);
        if (entry != state.cache->end())
        {
            CachedAchievement& cached = entry->second;
            // Refuses progress that brings nothing new. With 50 cached, 40 and 50 are refused
            // while 60 is cached and sent; once the cached value has reached
            // kAchievementCompletePercent, any further report is refused.
            if (!(cached.percentComplete >= kAchievementCompletePercent || cached.percentComplete >= progress))
            {
                cached.showsCompletionBanner = state.showsCompletionBanner;
                // Raised before the report goes out, so the same progress reported again while the
                // first is under way is already refused.
                cached.percentComplete = progress;
                report = ShellAchievementReport{identifier, progress, cached.showsCompletionBanner};
            }
        }
        else
        {
            (*state.cache)[identifier] = CachedAchievement{progress, state.showsCompletionBanner};
            // An unknown identifier is sent without comparison, so a first report of 0 goes out,
            // whereas 0 for an achievement cached at 0 is refused.
            report = ShellAchievementReport{identifier, progress, state.showsCompletionBanner};
        }
    }
    if (!report)
    {
        // A refused report ends like a failed one: the script gets 0 and nothing is sent to the
        // service.
        done(false);
        return;
    }
    reportSingleAchievement(std::move(*report), done);
}

std::optional<double> AchievementWrapper::CachedProgress(const std::string& identifier)
{
    AchievementState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The result is empty both without a cache and for an identifier the cache does not hold;
    // HasCache tells the two apart.
    if (!state.cache)
        return std::nullopt;
    auto entry = state.cache->find(identifier);
    return entry != state.cache->end() ? std::optional<double>(entry->second.percentComplete) : std::nullopt;
}

bool AchievementWrapper::HasCache()
{
    AchievementState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    // True only for the moment of the lock, so callers must cope with the cache appearing or going
    // afterwards.
    return state.cache.has_value();
}

void AchievementWrapper::ResetForTesting()
{
    AchievementState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.cache.reset();
    state.showsCompletionBanner = false;
}

// --- Loads -------------------------------------------------------------------------------------------

void GameCenterLoadAchievements(ScriptingObject* callback)
{
    GetGameCenterManager();
    const uint32_t handle = ScriptingGCHandleNew(callback);
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        // Takes the path of a failed load, so the script gets an empty array and the handle is
        // freed. The callback then runs before this function returns.
        DeliverAchievements(handle, std::nullopt, std::string(kGameCenterNotSupported));
        return;
    }
    // The completion captures the handle, not the object pointer, since the handle keeps the
    // callback alive until the service answers.
    service->LoadAchievements([handle](const std::optional<std::vector<ShellAchievement>>& achievements, const ShellGameError& error) {
        DeliverAchievements(handle, achievements, error);
    });
}

void GameCenterLoadAchievementDescriptions(ScriptingObject* callback)
{
    GetGameCenterManager();
    const uint32_t handle = ScriptingGCHandleNew(callback);
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        // Shares the failure path too, but that one only queues, so here the callback comes with a
        // later GameCenterProcessCallbacks and not before the return.
        DeliverDescriptions(handle, std::nullopt, std::string(kGameCenterNotSupported));
        return;
    }
    service->LoadAchievementDescriptions(
        [handle](const std::optional<std::vector<GameServiceAchievementDescription>>& descriptions, const ShellGameError& error) {
            DeliverDescriptions(handle, descriptions, error);
        });
}

// --- Reset, banner, view -----------------------------------------------------------------------------

void GameCenterResetAllAchievements()
{
    GetGameCenterManager();
    ShellGameService* service = GameKitService();
    if (service == nullptr)
    {
        // The script method gets 1 for a successful reset and 0 for a failed one; a missing
        // service counts as failed. No callback handle is involved.
        GameCenterPostInteger("TriggerResetAchievementCallback", 0);
        return;
    }
    // The cache stays as it is: later reports are still judged against it.
    service->ResetAchievements([](const ShellGameError& error) { GameCenterPostInteger("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void GameCenterShowDefaultAchievementBanner(bool show)
{
    AchievementState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.showsCompletionBanner = show;
}

void GameCenterShowAchievementsUI()
{
    GetGameCenterManager();
    // The achievements view needs no setup beyond its view state, so the configure step is empty.
    GameCenterShowServiceView(s_AchievementsView, ShellGameCenterView::kAchievements, [](ShellGameCenterView&) {});
}
